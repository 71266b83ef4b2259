// The field-selection dialog and the database choice's effect on the data-entry window:
// these bodies come with the data-entry window (which replaces this file).
#include "Renamer.h"

void TForm1::SelectFields1Click() {}
void TForm1::DatabaseGroupClick() {}
