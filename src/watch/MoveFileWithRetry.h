#pragma once
#include "TextTypes.h"
#include "WatchHost.h"

// Moves the file `name` of the watched folder to `newName` in the target folder, with up to
// ten tries (10 ms pause before each, 100 ms after a failure, each failure logged). A move
// never replaces a file, also not one that differs only in letter case (a target folder that
// cannot be listed fails the try, and the report names it), and a busy file (still
// open for writing, or changed within the last second) fails the try, and so does a new name
// that is not one plain file name ("", "..", or holding "/"). After ten failures it
// logs and shows the error, switches the run flag off and returns false. A changed version that
// a try had to keep under a hidden name (its name taken meanwhile) is logged and shown, in the
// failure's message or, when a later try succeeds, in a message of its own.
// The photo's own sidecar (base name + ".xmp") is deleted instead of moved when sidecar output
// is on and the target already holds it, or when it is off and the file is ours
// (DeleteIfOurSidecar); true then, whether or not the delete worked.
bool MoveFileWithRetry(WatchHost& host, const AnsiString& name, const AnsiString& newName);
