#pragma once
// A stand-in for the windows while watching: plain settings, a scan that reads the label a test
// gave each photo, a data-entry window that runs the test's "operator", and a record of every
// call on the windows in order.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OutputTestSupport.h"
#include "WatchingHost.h"

class FakeWatchingHost : public WatchingHost {
public:
    FakeWatchingHost(const std::string& watchedFolder, const std::string& destinationFolder);

    // Main window.
    std::string watched, destination;
    int mode = WatchMode::RenameAndMove;
    bool running = true;
    bool abort = false;
    bool suffixAll = false;
    int start = 1;
    bool startFails = false;  // the suffix start edit holds no number
    std::string suffixFormatText = "_#";
    std::string format = "QZX0######";
    int code = 0;
    bool csv = true;
    int database = 0;
    bool stopCaption = false;  // the button reads "Stop Watching"
    FakeOutputHost out;        // the entry boxes; csvName and sidecar live here

    // The label each photo carries ("" or missing: none read), and the operator at the
    // data-entry window, which the hand-off shows as the watching mode asks.
    std::map<std::string, std::string> labels;
    std::function<void(const std::string& photo)> atWindow;
    // Runs during each scan (e.g. the operator clicks Stop meanwhile, which cuts the scan short:
    // nothing is handed off).
    std::function<void(const std::string& photo)> duringScan;
    // Photos that do not load, and how (NotReady, Unreadable); the others load.
    std::map<std::string, PhotoOutcome> failing;

    std::vector<std::string> calls;  // "load IMG_1.jpg", "window IMG_1.jpg", "wait a|b", "hideWorkForms", ...
    int count(const std::string& call) const;

    // The data-entry window's buttons as the operator uses them.
    void typeNumberAndContinue(const std::string& number);
    void pressAbort();

    AnsiString watchedFolder() const override { return watched; }
    AnsiString destinationFolder() const override { return destination; }
    int watchingMode() const override { return mode; }
    bool sidecarOutput() const override { return out.sidecar; }
    bool continueWatching() const override { return running; }
    void setContinueWatching(bool on) override { running = on; }

    bool suffixAllImages() const override { return suffixAll; }
    int suffixStart() const override;
    AnsiString formatSuffix(int n) const override;
    AnsiString suffixFormat() const override { return suffixFormatText; }
    AnsiString catalogFormat() const override { return format; }
    int codeType() const override { return code; }
    bool writeCsv() const override { return csv; }
    AnsiString csvFileName() const override { return out.csvName; }
    int databaseChoice() const override { return database; }
    bool abortRequested() const override { return abort; }
    void setAbortRequested(bool on) override { abort = on; }

    void showWait(const AnsiString& upper, const AnsiString& lower) override;
    void closeWaitWindow() override { calls.push_back("closeWait"); }
    void hideWaitWindow() override { calls.push_back("hideWait"); }
    void hideWorkForms() override { calls.push_back("hideWorkForms"); }
    void bringMainWindowForward() override { calls.push_back("forward"); }
    void stopWatching() override;
    bool watchButtonStops() const override { return stopCaption; }
    void showWatchingLook() override;
    void disableMenus() override { calls.push_back("disableMenus"); }
    void openFieldSelection() override { calls.push_back("selectFields"); }
    void setDatabaseLabel(const AnsiString& name) override { calls.push_back("databaseLabel " + name); }

    PhotoOutcome loadAndScanPhoto(const AnsiString& name) override;
    OutputHost& output() override { return out; }
};
