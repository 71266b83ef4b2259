// The countries import: its body comes with the browser window's import.
#include "Renamer.h"

void TForm1::UpdateCountries1Click() {}
