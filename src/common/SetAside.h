#pragma once
// A cross-device move's source, set aside under a hidden name in its own folder once its copy is
// published, while it is checked and deleted: a version saved over its path meanwhile is a new
// file that stays. Beside it a note holds the source's name and the published copy's path, so
// that the start-up clean-up can finish a killed move: the set-aside goes only when it holds the
// same bytes as the copy, else it gets its name back (or a kept name when that is taken).
//
// Both hidden names are locked from their creation until they are removed or renamed away. The
// placeholder's lock covers the name until the source is renamed onto it; from then on the
// mover's lock on the source itself does, as a lock follows the open file, not the name, and the
// note's lock covers a file saved over the source's path just before the rename, which the mover
// does not hold. The lock is flock, as for every hidden file of ours: flock and POSIX locks do
// not see each other on Linux, process-wide POSIX locks neither keep one process's clean-up off
// its own files nor survive its closing any other descriptor of the file, and NFS turns flock
// into a whole-file lock that reaches the server anyway. Where locks do not reach another
// station (a share mounted with local locks only), the bytes decide: a set-aside goes only when
// it equals its published copy, and a mover whose set-aside was taken keeps its copy.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view SetAsidePrefix = ".quenwick-aside-";
inline constexpr std::string_view SetAsideNotePrefix = ".quenwick-from-";
// A set-aside whose name was taken: never removed by a clean-up.
inline constexpr std::string_view KeptPrefix = ".quenwick-kept-";

// One source set aside. The caller holds the source's own lock (flock on an open descriptor of
// it) from before setAside until the set-aside is removed or put back.
class SetAsideSource {
public:
    SetAsideSource() = default;
    ~SetAsideSource();  // the note goes, unless the set-aside is left for the next start
    SetAsideSource(const SetAsideSource&) = delete;
    SetAsideSource& operator=(const SetAsideSource&) = delete;

    // Renames the source to a fresh locked placeholder beside it, after a note of its name and of
    // the published copy. 0 or an errno (ENOENT: the source is gone).
    int setAside(const std::string& source, const std::string& publishedCopy);
    const std::string& path() const { return path_; }
    // The move is done: the set-aside goes. 0 or an errno; one already gone counts as done.
    int remove();
    // Gives the set-aside its name back, never replacing a file saved there meanwhile, else a kept
    // name. Where the source is now: its own path, the kept path, the set-aside's path (neither
    // name could be given; it waits, with its note, for the next start), or empty when someone
    // else took the set-aside away.
    std::string putBack();

private:
    void dropNote();
    std::string source_, path_, notePath_;
    int placeholderFd_ = -1, noteFd_ = -1;
};

// Where the clean-up left a source it settled, for the log; `hidden` when that is a hidden name,
// which the operator must also be shown.
struct SettledSource {
    std::string text;
    bool hidden = false;
};

// The clean-up's part: settles the set-aside `name` in the folder that a killed move left, unless
// anyone holds it or its note locked. Removed when it holds the published copy's bytes (or is an
// empty placeholder the source never reached), else given its source's name back or a kept name.
// Adds where a source ended up to `report`. How many hidden names went.
int SettleLeftSetAside(const std::string& folder, const std::string& name, std::vector<SettledSource>& report);

// A note whose set-aside is gone, unless it is held locked. 1 when it was removed.
int RemoveLeftSetAsideNote(const std::string& folder, const std::string& name);

enum class SetAsideStep { PlaceholderMade, NoteWritten, SourceSetAside, SourceChecked, SourceGone };

namespace FileSystemTestHooks {
// Runs at each step of setting a source aside and removing or putting it back; empty turns it off.
void DuringSetAside(std::function<void(SetAsideStep)> action);
}  // namespace FileSystemTestHooks
