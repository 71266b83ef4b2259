#pragma once
#include <vector>
#include "WatchingHost.h"

// The watched folder's files (regular, not hidden); the poll only asks whether there are any.
std::vector<AnsiString> ListWatchedFiles(const AnsiString& folder);

// The Watch button. Reading "Stop Watching" it ends watching. Otherwise it checks readiness,
// asks before taking photos already in the folder, puts the main window in its watching look
// and polls the folder until the run flag goes off: a pass whenever files are there and none
// is running, with messages pumped between polls. However watching ends, the window is left in
// its idle look, as StopWatching leaves it.
void ClickWatchButton(WatchingHost& host);

// The polling loop on its own: every 50 ms while the folder is empty, passes back to back
// (10 ms apart) while it is not, until the run flag goes off. A photo reported unreadable is
// reported once in it, until it changes.
void PollWatchedFolder(WatchingHost& host);
