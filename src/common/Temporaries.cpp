#include "Temporaries.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem.h"
#include "Misc.h"
#include "Paths.h"
#include "SetAside.h"
#include "UniqueFd.h"

namespace {

constexpr int CreateAttempts = 100;

std::function<void(const std::string& name)> beforeLeftoverGoes;  // test hook, off

bool IsAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The path still names the open file: no clean-up took the name away meanwhile.
bool StillNamed(int fd, const std::string& path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(open, named);
}

// The open file's whole content is exactly these bytes.
bool HoldsExactly(int fd, std::string_view bytes) {
    std::string content(bytes.size() + 1, '\0');
    const ssize_t n = ::pread(fd, content.data(), content.size(), 0);
    return n == static_cast<ssize_t>(bytes.size()) && std::string_view(content.data(), bytes.size()) == bytes;
}

// The reservation a killed move's note names, when it is still empty or holds only the mark and
// nobody holds it locked. 1 when it was removed.
int RemoveNotedReservation(int dirFd, int noteFd) {
    std::string name(256, '\0');
    const ssize_t n = ::pread(noteFd, name.data(), name.size(), 0);
    if (n <= 0 || n >= static_cast<ssize_t>(name.size())) return 0;
    name.resize(static_cast<std::size_t>(n));
    if (name.find('/') != std::string::npos || name == "." || name == "..") return 0;
    const Fd file(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat open {}, named {};
    if (file.get() < 0 || ::fstat(file.get(), &open) != 0 || !S_ISREG(open.st_mode)) return 0;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return 0;
    if (open.st_size != 0 && !HoldsExactly(file.get(), ReservationMark)) return 0;
    if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(open, named)) return 0;
    TemporariesTestHooks::LeftoverGoes(name);
    return ::unlinkat(dirFd, name.c_str(), 0) == 0 ? 1 : 0;
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
    for (const std::string_view prefix :
         {MoveTemporaryPrefix, NewTemporaryPrefix, ReservationNotePrefix, SetAsidePrefix, SetAsideNotePrefix}) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        return rest.size() == 6 && std::all_of(rest.begin(), rest.end(), IsAsciiLetterOrDigit);
    }
    return false;
}

int RemoveStaleTemporaries(const std::string& folder, std::vector<std::string>* hiddenSources) {
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir.get());
    std::vector<std::pair<std::string, bool>> names;  // and whether it may be a reservation
    std::vector<std::string> asides, asideNotes;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (IsTemporaryName(name)) {
            if (name.starts_with(SetAsidePrefix)) asides.emplace_back(name);
            else if (name.starts_with(SetAsideNotePrefix)) asideNotes.emplace_back(name);
            else names.emplace_back(name, false);
            continue;
        }
        // Only the size is looked at here; the content is read below for a file of the mark's size.
        struct stat st {};
        if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) &&
            ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_size == static_cast<off_t>(ReservationMark.size()))
            names.emplace_back(entry->d_name, true);
    }

    // Temporaries and reservations first: a reservation left under a source's name is gone
    // before the source set aside gets that name back.
    int removed = 0;
    for (const auto& [name, reservation] : names) {
        // O_NONBLOCK: something other than a file under such a name must not hold us up.
        const Fd file(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat open {}, named {};
        if (file.get() < 0 || ::fstat(file.get(), &open) != 0 || !S_ISREG(open.st_mode)) continue;
        // A writer holds the lock as long as it lives; a killed writer's lock went with it.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (reservation && !HoldsExactly(file.get(), ReservationMark)) continue;
        if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(open, named)) continue;
        if (name.starts_with(ReservationNotePrefix)) removed += RemoveNotedReservation(dirFd, file.get());
        TemporariesTestHooks::LeftoverGoes(name);
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    std::vector<SettledSource> report;
    for (const std::string& name : asides) removed += SettleLeftSetAside(folder, name, report);
    for (const std::string& name : asideNotes) removed += RemoveLeftSetAsideNote(folder, name);
    // Written once the folder is done: the log may live in it.
    for (const SettledSource& settled : report) {
        WriteLog(settled.text);
        if (settled.hidden && hiddenSources) hiddenSources->push_back(settled.text);
    }
    return removed;
}

void RemoveFileOfOurs(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno != EACCES) return;
    const std::string folder = FolderOfPath(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IWUSR | S_IXUSR) != 0)
        return;
    ::unlink(path.c_str());
    ::chmod(folder.c_str(), st.st_mode & 07777);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

HiddenTemporary::HiddenTemporary(const std::string& folder, std::string_view prefix) : folder_(folder) {
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        std::string path = JoinPath(folder, std::string(prefix) + "XXXXXX");
        Fd fd(::mkostemp(path.data(), O_CLOEXEC));
        if (fd.get() < 0) {
            error_ = errno;
            return;
        }
        // Locked before a byte is written. A clean-up that got in first removes the name (or
        // holds it to do so): take another. Where the file system has no flock at all, the
        // clean-up cannot lock it either and leaves it alone.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
        if (!StillNamed(fd.get(), path)) continue;
        fd_ = fd.release();
        path_ = std::move(path);
        return;
    }
    error_ = EAGAIN;
}

HiddenTemporary::~HiddenTemporary() {
    if (fd_ < 0) return;
    if (!published_) RemoveFileOfOurs(path_);  // still locked, so the name is still ours
    ::close(fd_);
}

void HiddenTemporary::discard() {
    if (fd_ < 0) return;
    if (!published_) RemoveFileOfOurs(path_);
    ::close(fd_);
    fd_ = -1;
}

int HiddenTemporary::keepMode(mode_t mode) const { return ChangeModeWherePossible(fd_, mode); }

int HiddenTemporary::sync() const { return ::fsync(fd_) == 0 ? 0 : errno; }

int HiddenTemporary::publish(const std::string& name, bool replace) {
    const std::string target = JoinPath(folder_, name);
    int error = 0;
    if (replace)
        error = ::rename(path_.c_str(), target.c_str()) == 0 ? 0 : errno;
    else
        error = PublishNoReplace(path_, target);
    if (error == 0) published_ = true;
    return error;
}

int HiddenTemporary::syncFolder() const {
    const Fd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return errno;
    if (::fsync(dir.get()) == 0) return 0;
    const int error = errno;
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ? 0 : error;
}

namespace TemporariesTestHooks {
void BeforeLeftoverGoes(std::function<void(const std::string& name)> action) { beforeLeftoverGoes = std::move(action); }
void LeftoverGoes(const std::string& name) {
    if (beforeLeftoverGoes) beforeLeftoverGoes(name);
}
}  // namespace TemporariesTestHooks
