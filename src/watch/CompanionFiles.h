#pragma once
#include <vector>
#include "RenameRecord.h"
#include "WatchHost.h"

// Records a renamed photo: earlier records of the same base name are dropped, so a companion
// file follows the most recent photo of that name (a camera that restarts its numbering must not
// send a raw file to an older specimen); the list is then sorted greatest suffix first.
void AddRenameRecord(std::vector<RenameRecord>& list, RenameRecord record);

// Moves every file of the watched folder that is the own companion (IsOwnCompanion) of a photo in
// RenameList to the record's catalog number + suffix + the file's whole extension: its base name
// is the photo's, or differs only in ASCII letter case from it and from no other photo's, renamed
// or still in the folder. Photos, names holding "tmp", hidden files and names without a base name
// stay where they are.
void MoveCompanionFiles(WatchHost& host);
