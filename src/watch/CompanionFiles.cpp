#include "CompanionFiles.h"

#include <algorithm>
#include <exception>

#include "FileNames.h"
#include "FileSystem.h"
#include "Globals.h"
#include "MoveFileWithRetry.h"
#include "Ui.h"

void AddRenameRecord(std::vector<RenameRecord>& list, RenameRecord record) {
    std::erase_if(list, [&](const RenameRecord& r) { return RenameRecordMatchesBase(r, record.BaseName); });
    list.push_back(std::move(record));
    std::sort(list.begin(), list.end(), RenameRecordSuffixOrder);
}

void MoveCompanionFiles(WatchHost& host) {
    for (const AnsiString& name : ListFolderFiles(host.watchedFolder())) {
        if (name.find("tmp") != AnsiString::npos) continue;  // the camera is still writing
        if (IsJpegName(name)) continue;                       // photos are moved by renaming
        AnsiString extension;
        const AnsiString base = SplitFileName(name, extension);
        // No base name matches no photo; no log line here, this runs after every pass.
        if (base.empty()) continue;
        const auto record = std::find_if(RenameList.begin(), RenameList.end(),
                                         [&](const RenameRecord& r) { return RenameRecordMatchesBase(r, base); });
        if (record == RenameList.end()) continue;

        const AnsiString newName = record->CatalogNumber + record->Suffix + extension;
        try {
            MoveFileWithRetry(host, name, newName);
        } catch (const std::exception&) {
            ui().showMessage("Error moving " + name + " to " + newName);
            return;  // the rest waits for the next call
        }
    }
}
