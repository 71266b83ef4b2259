#include "Temporaries.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem.h"
#include "Paths.h"
#include "UniqueFd.h"

namespace {

constexpr int CreateAttempts = 100;

bool IsAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The path still names the open file: no clean-up took the name away meanwhile.
bool StillNamed(int fd, const std::string& path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(open, named);
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
    for (const std::string_view prefix : {MoveTemporaryPrefix, NewTemporaryPrefix}) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        return rest.size() == 6 && std::all_of(rest.begin(), rest.end(), IsAsciiLetterOrDigit);
    }
    return false;
}

int RemoveStaleTemporaries(const std::string& folder) {
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get()))
        if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);

    const int dirFd = ::dirfd(dir.get());
    int removed = 0;
    for (const std::string& name : names) {
        // O_NONBLOCK: something other than a file under such a name must not hold us up.
        const Fd file(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat open {}, named {};
        if (file.get() < 0 || ::fstat(file.get(), &open) != 0 || !S_ISREG(open.st_mode)) continue;
        // A writer holds the lock as long as it lives; a killed writer's lock went with it.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(open, named)) continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    return removed;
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
    if (!published_) ::unlink(path_.c_str());  // still locked, so the name is still ours
    ::close(fd_);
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
