#pragma once
#include "WatchingHost.h"

// Watching over the program's windows: the main window's controls are the settings and the
// run and abort flags, the wait window shows the progress, the data-entry window loads, scans
// and shows each photo.
class ProgramWatchingHost : public WatchingHost {
public:
    AnsiString watchedFolder() const override;
    AnsiString destinationFolder() const override;
    int watchingMode() const override;
    bool sidecarOutput() const override;
    bool continueWatching() const override;
    void setContinueWatching(bool on) override;

    bool suffixAllImages() const override;
    int suffixStart() const override;
    AnsiString formatSuffix(int n) const override;
    AnsiString suffixFormat() const override;
    AnsiString catalogFormat() const override;
    int codeType() const override;
    bool writeCsv() const override;
    AnsiString csvFileName() const override;
    int databaseChoice() const override;
    bool abortRequested() const override;
    void setAbortRequested(bool on) override;

    void showWait(const AnsiString& upper, const AnsiString& lower) override;
    void closeWaitWindow() override;
    void hideWaitWindow() override;
    void hideWorkForms() override;
    void bringMainWindowForward() override;
    void stopWatching() override;
    bool watchButtonStops() const override;
    void showWatchingLook() override;
    void disableMenus() override;
    void openFieldSelection() override;
    void setDatabaseLabel(const AnsiString& name) override;

    PhotoOutcome loadAndScanPhoto(const AnsiString& name) override;
    OutputHost& output() override;
};
