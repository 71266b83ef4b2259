// The "Update Database" commands: these bodies come with the reference database updates
// (which replace this file).
#include "Renamer.h"

void TForm1::UpdateVascularClick() {}
void TForm1::UpdateLichenDataClick() {}
void TForm1::UpdateBryophyteDataClick() {}
void TForm1::UpdateLichenExsiccati1Click() {}
void TForm1::UpdateBryophyteExsiccati1Click() {}
void TForm1::UpdateCountries1Click() {}
void TForm1::UpdateAll1Click() {}
