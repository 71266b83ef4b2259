#pragma once
#include <functional>
#include <vector>
#include "TextTypes.h"

// Folder of the running executable, with a trailing "/".
AnsiString ExecutableFolder();

// Creates the program's windows in their order and runs the event loop. Needs a QApplication
// and an installed Ui. A failure during start-up is shown and ends the process with code 1.
// The windows of the later layers (the field-selection dialog and the data-entry window) are
// made by `laterWindows`, in order, after the main window and its own windows: the
// executable names them, so this layer includes none of their headers.
int RunProgram(const AnsiString& programFolder, const std::vector<std::function<void()>>& laterWindows = {});
