#pragma once
// Hidden temporaries: a move's copy and the new content of a replaced or created file are
// written under a hidden name beside their target and get the target's name only when
// complete. Each is locked (flock) while its writer has it open, so a temporary nobody holds
// locked is what a killed writer left behind.
#include <string>
#include <string_view>
#include <sys/types.h>

inline constexpr std::string_view MoveTemporaryPrefix = ".quenwick-move-";
inline constexpr std::string_view NewTemporaryPrefix = ".quenwick-new-";

// A name our writers give their temporaries: one of the prefixes and six letters or digits.
// Starts with ".", so listings leave it out; holds no "tmp" and does not end in ".jpg".
bool IsTemporaryName(std::string_view name);

// Removes from the folder (not from its subfolders) every regular file with a temporary's name
// that no process holds locked: the leftovers of killed moves, replaces and creations. Touches
// nothing else: other names, links, folders and temporaries still being written stay. A folder
// that cannot be listed removes nothing. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder);

// The mode a new file gets: 0666 less the umask.
mode_t NewFileMode();

// One hidden temporary in a folder, created empty and locked. It is removed when the object
// goes unless it was published; the lock lasts as long as the object.
class HiddenTemporary {
public:
    HiddenTemporary(const std::string& folder, std::string_view prefix);
    ~HiddenTemporary();
    HiddenTemporary(const HiddenTemporary&) = delete;
    HiddenTemporary& operator=(const HiddenTemporary&) = delete;

    int fd() const { return fd_; }        // -1 when it could not be created
    int error() const { return error_; }  // the errno of that failure
    const std::string& path() const { return path_; }

    // fchmod, where the file system allows it (see ChangeModeWherePossible). 0 or an errno.
    int keepMode(mode_t mode) const;
    // fsync of the content. 0 or an errno.
    int sync() const;
    // Gives the temporary the name in its folder: over an existing file (replace), or never
    // replacing one (EEXIST when the name is taken). 0 or an errno.
    int publish(const std::string& name, bool replace);
    // fsync of the folder, making the publication durable. 0 or an errno; a file system that
    // cannot sync folders counts as done.
    int syncFolder() const;

private:
    std::string folder_;
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool published_ = false;
};
