#include "WatchLoop.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CsvFilePath.h"
#include "DatabaseChoice.h"
#include "FileSystem.h"
#include "Globals.h"
#include "Misc.h"
#include "Paths.h"
#include "ReadyToWatch.h"
#include "Temporaries.h"
#include "Ui.h"
#include "WatchPasses.h"

namespace {

constexpr int PauseBetweenPassesMs = 10;
constexpr int PauseWhileEmptyMs = 50;

// What killed moves and replaces of an earlier run left: in the folders of the photos, of the
// settings and of the CSV file. Temporaries still held by a writer stay. A photo's version left
// under a hidden name is shown, not only logged: the operator would never find it.
void RemoveLeftoverTemporaries(WatchingHost& host) {
    std::vector<AnsiString> folders{host.watchedFolder(), host.destinationFolder(), ProgramFolder,
                                    FolderOfPath(CsvFilePath(host.output()))};
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<std::string> hiddenSources;
    for (const AnsiString& folder : folders) RemoveStaleTemporaries(folder, &hiddenSources);
    for (const std::string& text : hiddenSources) ui().showMessage(text);
}

}  // namespace

std::vector<AnsiString> ListWatchedFiles(const AnsiString& folder) { return ListFolderFiles(folder); }

void PollWatchedFolder(WatchingHost& host) {
    UnreadablePhotos unreadable;  // reported once per watching run
    while (host.continueWatching()) {
        ui().processEvents();
        while (!ListWatchedFiles(host.watchedFolder()).empty() && host.continueWatching()) {
            if (!IsProcessing) RunWatchPass(host, unreadable);
            ui().processEvents();
            ui().sleepMs(PauseBetweenPassesMs);
        }
        ui().sleepMs(PauseWhileEmptyMs);
    }
}

void ClickWatchButton(WatchingHost& host) {
    if (host.watchButtonStops()) {
        MarkLocation("WB1 - Stop Watching");
        host.stopWatching();
        return;
    }
    if (!CheckReadyToWatch(host)) return;
    MarkLocation("WB3");
    host.setContinueWatching(true);
    host.setAbortRequested(false);
    const int choice = host.databaseChoice();
    if (choice >= 0 && choice < static_cast<int>(DatabaseNames.size())) {
        TablePrefix = TablePrefixFor(choice);
        host.setDatabaseLabel(DatabaseNames[choice]);
    }
    if (!ListFolderFiles(host.watchedFolder(), "*.jpg").empty() &&
        !ui().askOkCancel("JPEG Images found in Source Directory. Program will attempt to process these.")) {
        host.stopWatching();
        return;
    }
    MarkLocation("WB4");
    RemoveLeftoverTemporaries(host);
    IsNewSpecimen = true;
    ProcessedCount = 0;
    MarkLocation("WB5");
    host.showWatchingLook();
    MarkLocation("WB7");
    WriteLog("Watching folder...");
    // Whatever ended the loop (the run flag switched off by a failed move, a refused number, an
    // abort, or an error leaving a pass), the window must not go on saying "Watching". A click
    // that stopped and started again meanwhile has its own loop, which has ended by now.
    try {
        PollWatchedFolder(host);
    } catch (...) {
        if (host.watchButtonStops()) host.stopWatching();
        throw;
    }
    MarkLocation("WB9");
    if (host.watchButtonStops()) host.stopWatching();
}
