#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OwnWrites.h"
#include "Paths.h"
#include "WriteAll.h"

namespace {

std::int64_t copyFaultAfterBytes = -1;    // test hooks, off
std::function<void()> beforeCopyCheck;
bool pretendNoRefusingRename = false;

// rename that refuses to replace; fails with EINVAL where the file system (or a test) lacks it
int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    if (pretendNoRefusingRename) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}

unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Closes a descriptor when it leaves scope; release() hands it over.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct SplitPath {
    std::string folder;
    std::string name;
};

SplitPath SplitAtLastSlash(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A name in the folder that equals `name` without regard to case and is not `self` under
// another spelling (renaming a file to other letter case in its own folder is allowed).
bool NameTaken(const std::string& folder, const std::string& name, const struct stat* self) {
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view entryName(entry->d_name);
        if (!SameNameNoCase(entryName, name)) continue;
        if (entryName == name || self == nullptr) return true;
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(st, *self))
            return true;
    }
    return false;
}

// After a file got its new name as a second link: the old name goes, or, when it cannot, the
// new one is taken back. An old name already gone makes the new one the only one: it stays.
template <typename TakeBack>
int DropOldName(int unlinkResult, TakeBack takeBack) {
    if (unlinkResult == 0 || errno == ENOENT) return 0;
    const int error = errno;
    takeBack();
    return error;
}

bool NoReplaceUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Gives `from` the name `to` in the same folder descriptor without replacing anything.
int PublishNoReplace(int dirFd, const std::string& from, const std::string& to) {
    if (RenameNoReplace(dirFd, from.c_str(), dirFd, to.c_str()) == 0) return 0;
    const int error = errno;
    if (!NoReplaceUnsupported(error)) return error;
    if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) return errno;
    return DropOldName(::unlinkat(dirFd, from.c_str(), 0), [&] { ::unlinkat(dirFd, to.c_str(), 0); });
}

// Copies the whole of `from` into `to`; the test hook can cut it short. 0 or an errno.
int CopyContents(int from, int to, std::int64_t& copied) {
    std::vector<char> buffer(1 << 20);
    copied = 0;
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        std::size_t chunk = static_cast<std::size_t>(n);
        bool fault = false;
        if (copyFaultAfterBytes >= 0 && copied + n > copyFaultAfterBytes) {
            chunk = static_cast<std::size_t>(copyFaultAfterBytes - copied);
            fault = true;
        }
        if (const int error = WriteAll(to, std::string_view(buffer.data(), chunk))) return error;
        copied += static_cast<std::int64_t>(chunk);
        if (fault) return EIO;
    }
}

}  // namespace

bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

bool MatchesNamePattern(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;  // last "*" seen, for backtracking
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> ListFolderFiles(const std::string& folder, std::string_view pattern) {
    std::vector<std::string> names;
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        if (!MatchesNamePattern(entry->d_name, pattern)) continue;
        if (entry->d_type != DT_REG) {
            if (entry->d_type != DT_UNKNOWN) continue;  // folder, link, FIFO, device
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto upperLess = [](char x, char y) { return UpperAscii(x) < UpperAscii(y); };
        if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), upperLess)) return true;
        if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), upperLess)) return false;
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    return names;
}

bool FileExistsNoCase(const std::string& folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(AT_FDCWD, JoinPath(folder, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    return NameTaken(folder, name, nullptr);
}

int MoveFileNoReplace(const std::string& source, const std::string& target) {
    struct stat sourceStat {};
    if (::lstat(source.c_str(), &sourceStat) != 0) return errno;
    const SplitPath to = SplitAtLastSlash(target);
    if (NameTaken(to.folder, to.name, &sourceStat)) return EEXIST;

    if (RenameNoReplace(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str()) == 0) return 0;
    int error = errno;
    if (NoReplaceUnsupported(error)) {
        // No refusing rename here: a second name for the file, then the old one goes.
        if (::link(source.c_str(), target.c_str()) == 0)
            return DropOldName(::unlink(source.c_str()), [&] { ::unlink(target.c_str()); });
        error = errno;
    }
    if (error == EXDEV) return MoveByCopy(source, target);
    return error;
}

int MoveByCopy(const std::string& source, const std::string& target) {
    const SplitPath to = SplitAtLastSlash(target);
    Fd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) return errno;
    struct stat before {};
    if (::fstat(in.get(), &before) != 0) return errno;
    if (!S_ISREG(before.st_mode)) return EINVAL;

    Fd dir(::open(to.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return errno;
    if (NameTaken(to.folder, to.name, nullptr)) return EEXIST;

    std::string temporaryPath = JoinPath(to.folder, std::string(MoveTemporaryPrefix) + "XXXXXX");
    Fd out(::mkostemp(temporaryPath.data(), O_CLOEXEC));
    if (out.get() < 0) return errno;
    const std::string temporaryName = SplitAtLastSlash(temporaryPath).name;
    bool published = false;
    struct stat copyStat {};

    // Every way out below that is not a success comes through here.
    const auto fail = [&](int error) {
        if (out.get() >= 0) ::close(out.release());
        if (!published) {
            ::unlinkat(dir.get(), temporaryName.c_str(), 0);
        } else {
            // Take back only our own copy, never a file someone put there meanwhile.
            struct stat now {};
            if (::fstatat(dir.get(), to.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, copyStat))
                ::unlinkat(dir.get(), to.name.c_str(), 0);
        }
        return error;
    };

    std::int64_t copied = 0;
    if (const int error = CopyContents(in.get(), out.get(), copied)) return fail(error);
    if (::fchmod(out.get(), before.st_mode & 07777) != 0) return fail(errno);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (::futimens(out.get(), times) != 0) return fail(errno);
    if (::fsync(out.get()) != 0) return fail(errno);

    // A camera or a copy still writing shows as a change of size or times while we read.
    if (beforeCopyCheck) beforeCopyCheck();
    struct stat after {};
    if (::fstat(in.get(), &after) != 0) return fail(errno);
    if (::fstat(out.get(), &copyStat) != 0) return fail(errno);
    if (after.st_size != before.st_size || !SameTime(after.st_mtim, before.st_mtim) ||
        !SameTime(after.st_ctim, before.st_ctim) || copied != before.st_size || copyStat.st_size != before.st_size)
        return fail(EBUSY);
    if (::close(out.release()) != 0) return fail(errno);

    if (NameTaken(to.folder, to.name, nullptr)) return fail(EEXIST);
    if (const int error = PublishNoReplace(dir.get(), temporaryName, to.name)) return fail(error);
    published = true;
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP) return fail(errno);
    // A source someone else removed meanwhile leaves our copy the only one: keep it.
    if (::unlink(source.c_str()) != 0 && errno != ENOENT) return fail(errno);
    return 0;
}

bool IsFileBusy(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double age = static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) +
                       static_cast<double>(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
    // A fresh change counts unless the file is exactly as our own write left it.
    if (age > -1.0 && age < 1.0 && !IsLeftByOwnWrite(st)) return true;

    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return errno == EWOULDBLOCK;  // a file server's write lease is in the way
    // A writer opening the file while we hold the lease would signal us; SIGURG is ignored
    // by default, unlike SIGIO, which would end the program.
    ::fcntl(fd.get(), F_SETSIG, SIGURG);
    if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) != 0) return errno == EAGAIN;
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    return false;
}

namespace FileSystemTestHooks {
void FailCopyAfterBytes(std::int64_t bytes) { copyFaultAfterBytes = bytes; }
void BeforeCopyCheck(std::function<void()> action) { beforeCopyCheck = std::move(action); }
void PretendNoRefusingRename(bool on) { pretendNoRefusingRename = on; }
}  // namespace FileSystemTestHooks
