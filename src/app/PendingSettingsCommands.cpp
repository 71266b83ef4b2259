// Settings file, suffix display, about box, help window and log viewer: these bodies come
// with the settings work (which replaces this file with its own).
#include "Renamer.h"

void TForm1::LoadSettings() {}          // reads ConfigFilePath() into the controls
void TForm1::UpdateSuffixDisplay() {}   // normalises the up-downs and shows the first suffix
void TForm1::SaveSettings1Click() {}
void TForm1::OnesUpDownClick() {}
void TForm1::SuffixFormatEditChange() {}
void TForm1::ViewLogFile1Click() {}
void TForm1::Help2Click() {}
void TForm1::About1Click() {}
