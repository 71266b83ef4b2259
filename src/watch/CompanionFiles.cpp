#include "CompanionFiles.h"

#include <algorithm>
#include <exception>

#include "CompanionOwnership.h"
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
    const std::vector<AnsiString> names = ListFolderFiles(host.watchedFolder());
    // The photos a companion could belong to: those renamed already and those still waiting.
    std::vector<std::string> photoBases;
    for (const RenameRecord& r : RenameList) photoBases.push_back(r.BaseName);
    for (const AnsiString& name : names) {
        AnsiString extension;
        if (IsJpegName(name)) photoBases.push_back(SplitFileName(name, extension));
    }
    for (const AnsiString& name : names) {
        if (name.find("tmp") != AnsiString::npos) continue;  // the camera is still writing
        if (IsJpegName(name)) continue;                       // photos are moved by renaming
        AnsiString extension;
        const AnsiString base = SplitFileName(name, extension);
        // No base name matches no photo; no log line here, this runs after every pass.
        if (base.empty()) continue;
        const auto record = std::find_if(RenameList.begin(), RenameList.end(), [&](const RenameRecord& r) {
            return IsOwnCompanion(r.BaseName, base, photoBases);
        });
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
