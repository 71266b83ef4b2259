#pragma once
// What watching reads and changes of the main window: its folders, settings and run flag.
// The main window implements it; each value is read at the moment it is needed, never cached.
#include "TextTypes.h"
#include "WatchMode.h"

class WatchHost {
public:
    virtual ~WatchHost() = default;
    virtual AnsiString watchedFolder() const = 0;      // the source folder list's current folder
    virtual AnsiString destinationFolder() const = 0;  // the destination folder list's current folder
    virtual int watchingMode() const = 0;              // a WatchMode index, -1 when none is chosen
    virtual bool sidecarOutput() const = 0;            // "Create XMP Sidecar"
    virtual bool continueWatching() const = 0;         // the run flag (ContinueCheckBox)
    virtual void setContinueWatching(bool on) = 0;
};

// Where moves put files: the watched folder itself in Rename Only, else the destination folder.
inline AnsiString TargetFolder(const WatchHost& host) {
    return host.watchingMode() == WatchMode::RenameOnly ? host.watchedFolder() : host.destinationFolder();
}
