#include "SetAside.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem.h"
#include "Paths.h"
#include "Temporaries.h"
#include "UniqueFd.h"
#include "WriteAll.h"

namespace {

constexpr int CreateAttempts = 100;
// A note holds a file name, a zero byte and a path.
constexpr std::size_t LongestNote = 8192;

std::function<void(SetAsideStep)> duringSetAside;  // test hook, off

void Reach(SetAsideStep step) {
    if (duringSetAside) duringSetAside(step);
}

// The path still names the open file: no clean-up took the name away meanwhile.
bool StillNamed(int fd, const std::string& path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(open, named);
}

// The clean-up's test: it locks the open file, which nobody else holds, and the path still names
// it. Where the file system has no locks, nothing is taken.
bool LockedAndNamed(int fd, const std::string& path) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path);
}

// The mover's: a file it just made is locked and still its own. Where the file system has no
// locks, the clean-up cannot take one either; one that holds it already is about to remove it.
bool MadeAndHeld(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    return StillNamed(fd, path);
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string NoteName(std::string_view asideName) {
    return std::string(SetAsideNotePrefix) + std::string(asideName.substr(SetAsidePrefix.size()));
}

std::string KeptName(std::string_view asideName) {
    return std::string(KeptPrefix) + std::string(asideName.substr(SetAsidePrefix.size()));
}

// What a note holds: the source's name in the set-aside's folder and the published copy's path.
struct SetAsideNote {
    std::string source, copy;
    bool valid() const { return !source.empty() && source != "." && source != ".." && source.find('/') == std::string::npos; }
};

SetAsideNote ReadNote(int fd) {
    std::string bytes(LongestNote, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    if (n <= 0 || n >= static_cast<ssize_t>(bytes.size())) return {};
    bytes.resize(static_cast<std::size_t>(n));
    const auto zero = bytes.find('\0');
    if (zero == std::string::npos) return {};
    return {bytes.substr(0, zero), bytes.substr(zero + 1)};
}

// The open file holds exactly the bytes of the regular file at `path`.
bool SameBytes(int fd, off_t size, const std::string& path) {
    const Fd other(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (other.get() < 0 || ::fstat(other.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
    std::vector<char> mine(1 << 20), theirs(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t a = ::pread(fd, mine.data(), mine.size(), at);
        const ssize_t b = ::pread(other.get(), theirs.data(), theirs.size(), at);
        if (a < 0 || a != b) return false;
        if (a == 0) return at == size;
        if (!std::equal(mine.begin(), mine.begin() + a, theirs.begin())) return false;
        at += a;
    }
}

}  // namespace

SetAsideSource::~SetAsideSource() {
    dropNote();
    CloseFd(placeholderFd_);
}

void SetAsideSource::dropNote() {
    if (noteFd_ < 0) return;
    ::unlink(notePath_.c_str());  // still locked, so the name is still ours
    CloseFd(noteFd_);
}

int SetAsideSource::setAside(const std::string& source, const std::string& publishedCopy) {
    const std::string folder = FolderOfPath(source);
    source_ = source;
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        std::string path = JoinPath(folder, std::string(SetAsidePrefix) + "XXXXXX");
        Fd placeholder(::mkostemp(path.data(), O_CLOEXEC));
        if (placeholder.get() < 0) return errno;
        // Locked before the source can reach the name, and held past the rename: a clean-up that
        // checked the empty placeholder must never get to remove the name once the source is there.
        // A clean-up that got in first removes the name: take another.
        if (!MadeAndHeld(placeholder.get(), path)) continue;
        Reach(SetAsideStep::PlaceholderMade);
        const std::string notePath = JoinPath(folder, NoteName(NameOfPath(path)));
        Fd note(::open(notePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        int error = note.get() < 0 && errno != EEXIST ? errno : 0;
        // A name taken, or a clean-up that got in first: take another.
        const bool noteOurs = note.get() >= 0 && MadeAndHeld(note.get(), notePath);
        std::string content = NameOfPath(source);
        content.push_back('\0');
        content += publishedCopy;
        if (noteOurs) error = WriteAll(note.get(), content);
        if (noteOurs && error == 0) {
            Reach(SetAsideStep::NoteWritten);
            if (::rename(source.c_str(), path.c_str()) == 0) {
                path_ = std::move(path);
                notePath_ = notePath;
                placeholderFd_ = placeholder.release();
                noteFd_ = note.release();
                Reach(SetAsideStep::SourceSetAside);
                return 0;
            }
            error = errno;
        }
        if (noteOurs) ::unlink(notePath.c_str());
        ::unlink(path.c_str());
        if (error != 0) return error;
    }
    return EAGAIN;
}

int SetAsideSource::remove() {
    Reach(SetAsideStep::SourceChecked);
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return errno;
    Reach(SetAsideStep::SourceGone);
    dropNote();
    return 0;
}

std::string SetAsideSource::putBack() {
    Reach(SetAsideStep::SourceChecked);
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0 && errno == ENOENT) {
        dropNote();
        return {};
    }
    std::string where = source_;
    if (PublishNoReplace(path_, where) != 0) {
        where = JoinPath(FolderOfPath(path_), KeptName(NameOfPath(path_)));
        if (PublishNoReplace(path_, where) != 0) {
            // Left with its note: the next start's clean-up tries again.
            CloseFd(noteFd_);
            return path_;
        }
    }
    Reach(SetAsideStep::SourceGone);
    dropNote();
    return where;
}

int SettleLeftSetAside(const std::string& folder, const std::string& name, std::vector<SettledSource>& report) {
    const std::string path = JoinPath(folder, name);
    const Fd aside(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat open {};
    if (aside.get() < 0 || ::fstat(aside.get(), &open) != 0 || !S_ISREG(open.st_mode)) return 0;
    // A live move holds its placeholder, and then the source renamed onto it, locked.
    if (!LockedAndNamed(aside.get(), path)) return 0;
    const std::string notePath = JoinPath(folder, NoteName(name));
    const Fd note(::open(notePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    SetAsideNote noted;
    if (note.get() >= 0) {
        if (!LockedAndNamed(note.get(), notePath)) return 0;
        noted = ReadNote(note.get());
    }
    int gone = 0;
    const auto went = [&](bool done) {
        if (!done) return gone;
        ++gone;
        if (note.get() >= 0 && ::unlink(notePath.c_str()) == 0) ++gone;
        return gone;
    };

    // The move had deleted it but for the last step, or the source never reached the placeholder.
    const bool emptyPlaceholder = open.st_size == 0 && (!noted.valid() || FileExistsNoCase(folder, noted.source));
    if ((noted.valid() && SameBytes(aside.get(), open.st_size, noted.copy)) || emptyPlaceholder) {
        TemporariesTestHooks::LeftoverGoes(name);
        return went(::unlink(path.c_str()) == 0);
    }
    TemporariesTestHooks::LeftoverGoes(name);
    if (noted.valid()) {
        const std::string source = JoinPath(folder, noted.source);
        if (PublishNoReplace(path, source) == 0) {
            report.push_back({"The source of an interrupted move is back at " + source, false});
            return went(true);
        }
    }
    const std::string kept = JoinPath(folder, KeptName(name));
    const std::string was = noted.valid() ? " (it was " + JoinPath(folder, noted.source) + ")" : std::string();
    if (PublishNoReplace(path, kept) == 0) {
        report.push_back({"The source of an interrupted move is kept as " + kept + was, true});
        return went(true);
    }
    report.push_back({"The source of an interrupted move is still at " + path + was, true});
    return 0;
}

int RemoveLeftSetAsideNote(const std::string& folder, const std::string& name) {
    const std::string path = JoinPath(folder, name);
    struct stat st {};
    // Its set-aside is still there: held by a live move, or left because no name could be given.
    const std::string asideName = std::string(SetAsidePrefix) + name.substr(SetAsideNotePrefix.size());
    if (::lstat(JoinPath(folder, asideName).c_str(), &st) == 0) return 0;
    const Fd note(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (note.get() < 0 || ::fstat(note.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if (!LockedAndNamed(note.get(), path)) return 0;
    TemporariesTestHooks::LeftoverGoes(name);
    return ::unlink(path.c_str()) == 0 ? 1 : 0;
}

namespace FileSystemTestHooks {
void DuringSetAside(std::function<void(SetAsideStep)> action) { duringSetAside = std::move(action); }
}  // namespace FileSystemTestHooks
