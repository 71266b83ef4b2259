/*
 * Runs the steps for one photo in a fixed order: number check, field collection, camera wait, XMP
 * write, name choice and move. The bookkeeping after the move relies on the move having succeeded.
 */
#include "RenameAndMoveImage.h"

#include "CameraWait.h"
#include "CompanionFiles.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "Misc.h"
#include "MoveFileWithRetry.h"
#include "NewName.h"
#include "Paths.h"
#include "WriteCsvRecord.h"
#include "Xmp.h"

AnsiString RenameAndMoveImage(WatchingHost& host, const AnsiString& name, const AnsiString& catalogNumber,
                              bool writeCsvRow, std::vector<RenameRecord>& list) {
    if (!CheckBaseName(catalogNumber, name)) {
        // The next pass would meet the same photo and the same number again.
        host.setContinueWatching(false);
        return {};
    }
    const bool renameOnly = host.watchingMode() == WatchMode::RenameOnly;
    const AnsiString target = TargetFolder(host);
    AnsiString extension;
    // The old base name goes into the record, so companions still named like the photo can be
    // matched after it has moved.
    const AnsiString base = SplitFileName(name, extension);

    // The photo's XMP gets this photo's values, never what the last photo left in the fields.
    if (!renameOnly) host.output().collectFieldsFromPhotoForm();

    // Waiting comes before the XMP write and the name choice, so the photo is not touched while
    // the camera still writes.
    WaitForCameraFiles(host.watchedFolder());

    if (!renameOnly && IsJpegName(name) && !WriteXmp(host.output(), JoinPath(host.watchedFolder(), name)))
        WriteLog("XMP Data not added to " + name);

    const NewName newName = ChooseNewName(
        name, catalogNumber, host.suffixAllImages(), [&] { return host.suffixStart(); },
        [&](int n) { return host.formatSuffix(n); },
        [&](const AnsiString& candidate) { return FileExistsNoCase(target, candidate); });

    if (!MoveFileWithRetry(host, name, newName.Name)) return {};

    // A record exists only for a photo that actually moved, and MoveCompanionFiles uses its
    // catalog number and suffix.
    AddRenameRecord(list, {base, catalogNumber, newName.Suffix});
    if (writeCsvRow && host.writeCsv()) WriteCsvRecord(host.output());
    MoveCompanionFiles(host);
    return newName.Name;
}
