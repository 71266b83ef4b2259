#pragma once
// The photos of the watched folder that were reported unreadable during one watching run, each
// with the size, inode and modification time it had then. Passes leave such a photo alone (no
// load, no message, no log entry) until one of those changes; then it counts as a new photo.
#include <map>
#include "FileStamp.h"
#include "TextTypes.h"

class UnreadablePhotos {
public:
    // `stamp`: the photo as it was before the load that found it unreadable.
    void remember(const AnsiString& name, const FileStamp& stamp) { photos_[name] = stamp; }
    // True while the photo at `path` is exactly as it was when reported; only a photo reported
    // before is looked at on disk.
    bool stillAsReported(const AnsiString& name, const std::string& path) const;
    void forget(const AnsiString& name) { photos_.erase(name); }

private:
    std::map<AnsiString, FileStamp> photos_;
};
