#pragma once
// Hidden temporaries: a move's copy and the new content of a replaced or created file are
// written under a hidden name beside their target and get the target's name only when
// complete. Each is locked (flock) while its writer has it open, so a temporary nobody holds
// locked is what a killed writer left behind.
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

inline constexpr std::string_view MoveTemporaryPrefix = ".quenwick-move-";
inline constexpr std::string_view NewTemporaryPrefix = ".quenwick-new-";
// A note that holds the name a reservation is about to take: a kill before the reservation
// holds its mark leaves an empty file, which only the note tells from an operator's.
inline constexpr std::string_view ReservationNotePrefix = ".quenwick-name-";

// The whole content of the empty-looking file that takes a name where a file system has no way
// to give a name without replacing (PublishNoReplace): a move killed before the file took the
// name leaves it there, and only these bytes tell it from a file of the operator's.
inline constexpr std::string_view ReservationMark = "quenwick: this name is reserved for a file being moved here\n";

// A name our writers give their temporaries: one of the prefixes and six letters or digits.
// Starts with ".", so listings leave it out; holds no "tmp" and does not end in ".jpg".
bool IsTemporaryName(std::string_view name);

// Removes from the folder (not from its subfolders) every regular file with a temporary's name,
// and every name reservation (a file holding exactly ReservationMark, or an empty file that a
// left note names), that no process holds locked: the leftovers of killed moves, replaces and
// creations. A source that a killed move set aside goes only when it holds its published copy's
// bytes; else it gets its name back, or a kept name, and the log says where it is (SetAside.h);
// the lines for a source left under a hidden name go to `hiddenSources` too, where given.
// Touches nothing else: other files, links, folders and temporaries and reservations still in
// use stay. A folder that cannot be listed removes nothing. Returns how many hidden names and
// reservations went.
int RemoveStaleTemporaries(const std::string& folder, std::vector<std::string>* hiddenSources = nullptr);

// Removes a file of ours; where its folder was made read-only meanwhile and its mode may be
// changed by us, the folder is opened for the removal and given back its mode.
void RemoveFileOfOurs(const std::string& path);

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
    // Removes the unpublished temporary now, and lets go of it.
    void discard();

private:
    std::string folder_;
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool published_ = false;
};

namespace TemporariesTestHooks {
// Runs when the clean-up has checked a leftover and is about to remove it or give it a name
// (another process may get in then); empty turns it off.
void BeforeLeftoverGoes(std::function<void(const std::string& name)> action);
// Called by the clean-up at that point.
void LeftoverGoes(const std::string& name);
}  // namespace TemporariesTestHooks
