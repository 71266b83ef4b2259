#pragma once
// What renaming, the watching passes, the readiness check and the watch loop need of the
// windows beyond the moves: the remaining settings, the wait window, the main window's
// watching look and the data-entry window. The program implements it over its windows;
// tests use fakes. Every value is read at the moment it is needed, never cached.
#include "OutputHost.h"
#include "PhotoOutcome.h"
#include "TextTypes.h"
#include "WatchHost.h"

class WatchingHost : public WatchHost {
public:
    // Settings of the main window.
    virtual bool suffixAllImages() const = 0;          // "Suffix All Images"
    virtual int suffixStart() const = 0;               // throws when an edit holds no number
    virtual AnsiString formatSuffix(int n) const = 0;  // the suffix text of n
    virtual AnsiString suffixFormat() const = 0;       // the suffix format as typed
    virtual AnsiString catalogFormat() const = 0;      // "Barcode Text Format"
    virtual int codeType() const = 0;                  // 0 Code 39, 1 Code 128, -1 none chosen
    virtual bool writeCsv() const = 0;                 // "Write to CSV File"
    virtual AnsiString csvFileName() const = 0;        // as typed
    virtual int databaseChoice() const = 0;            // 0 Vascular, 1 Lichen, 2 Bryophyte, -1 none
    virtual bool abortRequested() const = 0;           // the hidden abort request
    virtual void setAbortRequested(bool on) = 0;

    // The wait window and the main window.
    virtual void showWait(const AnsiString& upper, const AnsiString& lower) = 0;  // "" keeps a line
    virtual void closeWaitWindow() = 0;
    virtual void hideWaitWindow() = 0;
    virtual void hideWorkForms() = 0;
    virtual void bringMainWindowForward() = 0;
    virtual void stopWatching() = 0;                   // back to the idle look; RenameList emptied
    virtual bool watchButtonStops() const = 0;         // the button reads "Stop Watching"
    virtual void showWatchingLook() = 0;               // "Stop Watching", the sign shown, mode locked
    virtual void disableMenus() = 0;
    virtual void openFieldSelection() = 0;             // File > Select Fields
    virtual void setDatabaseLabel(const AnsiString& name) = 0;

    // The data-entry window: loading and scanning a photo (the hand-off fills field 0 and
    // shows the window as the mode asks; the outcome says whether it ran), and its entry boxes
    // as the output code sees them.
    virtual PhotoOutcome loadAndScanPhoto(const AnsiString& name) = 0;
    virtual OutputHost& output() = 0;
};
