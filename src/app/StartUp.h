#pragma once
#include "TextTypes.h"

// Folder of the running executable, with a trailing "/".
AnsiString ExecutableFolder();

// Creates the program's windows in their order and runs the event loop. Needs a QApplication
// and an installed Ui. A failure during start-up is shown and ends the process with code 1.
int RunProgram(const AnsiString& programFolder);
