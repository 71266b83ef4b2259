#pragma once
#include "WatchingHost.h"

// Checks that the settings allow watching; the first check that fails shows its message and
// answers false. On success writes the opening log entry of the watching run (the date, time,
// version and settings file) and disables the main menus until watching stops.
bool CheckReadyToWatch(WatchingHost& host);

// Whether two folder paths name one folder: the same device and inode, or, when either cannot
// be looked at, the same text.
bool SameFolder(const AnsiString& a, const AnsiString& b);

// Whether a file can be created in the folder: a hidden temporary of a fresh name is created
// exclusively and removed again, so no file of the operator's is ever touched.
bool FolderIsWritable(const AnsiString& folder);
