#pragma once
#include <vector>
#include "RenameRecord.h"
#include "WatchingHost.h"

// Takes one photo of the watched folder to its new name once its catalog number is known: checks
// the number, waits for the camera's temporary files, takes the entry boxes into the fields and
// writes the specimen's XMP into the photo (not in Rename Only), chooses the new name with its
// suffix, moves the photo, records it in `list`, writes the specimen's CSV row when `writeCsvRow`
// is set and CSV output is on, and moves the photo's companion files.
// A refused number or a failed move leaves the photo where it is with no record, no CSV row and
// no companion moved, and switches the run flag off. Returns the new name, or "" when the photo
// stayed. Exceptions of the services (the suffix start, the writers) pass to the caller.
AnsiString RenameAndMoveImage(WatchingHost& host, const AnsiString& name, const AnsiString& catalogNumber,
                              bool writeCsvRow, std::vector<RenameRecord>& list);
