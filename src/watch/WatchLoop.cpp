#include "WatchLoop.h"

#include "FileSystem.h"
#include "Globals.h"
#include "Misc.h"
#include "ReadyToWatch.h"
#include "Ui.h"
#include "WatchPasses.h"

namespace {
constexpr int PauseBetweenPassesMs = 10;
constexpr int PauseWhileEmptyMs = 50;
}  // namespace

std::vector<AnsiString> ListWatchedFiles(const AnsiString& folder) { return ListFolderFiles(folder); }

void PollWatchedFolder(WatchingHost& host) {
    while (host.continueWatching()) {
        ui().processEvents();
        while (!ListWatchedFiles(host.watchedFolder()).empty() && host.continueWatching()) {
            if (!IsProcessing) RunWatchPass(host);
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
        TablePrefix = UTF8String(DatabaseNames[choice].substr(0, 4));
        host.setDatabaseLabel(DatabaseNames[choice]);
    }
    if (!ListFolderFiles(host.watchedFolder(), "*.jpg").empty() &&
        !ui().askOkCancel("JPEG Images found in Source Directory. Program will attempt to process these.")) {
        host.stopWatching();
        return;
    }
    MarkLocation("WB4");
    IsNewSpecimen = true;
    ProcessedCount = 0;
    MarkLocation("WB5");
    host.showWatchingLook();
    MarkLocation("WB7");
    WriteLog("Watching folder...");
    PollWatchedFolder(host);
    MarkLocation("WB9");
}
