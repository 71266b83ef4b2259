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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OwnWrites.h"
#include "Paths.h"
#include "SetAside.h"
#include "Temporaries.h"
#include "UniqueFd.h"
#include "WriteAll.h"

namespace {

std::int64_t copyFaultAfterBytes = -1;    // test hooks, off
std::function<void()> beforeCopyCheck;
bool pretendNoRefusingRename = false;
bool pretendNoHardLinks = false;
bool pretendNoModeChange = false;
std::function<void()> beforePublishNoReplace;
std::function<void()> beforeSourceRemoval;
std::function<void()> duringFinalCheck;
std::function<void()> beforeSourceDelete;
std::function<void(bool marked)> duringReservation;
std::function<void()> afterRenameOverReservation;

// rename that refuses to replace; fails with EINVAL where the file system (or a test) lacks it
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (pretendNoRefusingRename) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

// link; fails with EPERM where the file system (or a test) has no hard links
int HardLink(const std::string& from, const std::string& to) {
    if (pretendNoHardLinks) {
        errno = EPERM;
        return -1;
    }
    return ::link(from.c_str(), to.c_str());
}

unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The file holds what it held: same size, modification and change times.
bool Unchanged(const struct stat& before, const struct stat& now) {
    return now.st_size == before.st_size && SameTime(now.st_mtim, before.st_mtim) && SameTime(now.st_ctim, before.st_ctim);
}

// The spellings of `name` without regard to case among the folder's entries. 0, FolderNotListable
// when the folder cannot be read (a clash cannot be ruled out), or the errno of a folder that is gone.
int EntriesNamedNoCase(const std::string& folder, const std::string& name, std::vector<std::string>& found) {
    found.clear();
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return errno == ENOENT || errno == ENOTDIR ? errno : FolderNotListable;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get()))
        if (SameNameNoCase(entry->d_name, name)) found.emplace_back(entry->d_name);
    return errno == 0 ? 0 : FolderNotListable;
}

// Whether the folder holds an entry whose name equals `name` without regard to case and is not
// `self` under another spelling (renaming a file to other letter case in its own folder is
// allowed): EEXIST when one does, 0 when none does, else as EntriesNamedNoCase.
int NameTaken(const std::string& folder, const std::string& name, const struct stat* self) {
    std::vector<std::string> found;
    if (const int error = EntriesNamedNoCase(folder, name, found)) return error;
    for (const std::string& entry : found) {
        if (entry == name || self == nullptr) return EEXIST;
        struct stat st {};
        if (::lstat(JoinPath(folder, entry).c_str(), &st) != 0 || !SameFile(st, *self)) return EEXIST;
    }
    return 0;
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

bool LinksUnsupported(int error) {
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// `to` is taken by `from` itself: one file renamed to other letter case in its own folder, on a
// file system that folds letter case (the folder lists `from` and no entry spelled as `to`).
// Inode numbers cannot tell: through FUSE each spelling may get a number of its own.
bool TakenBySelf(const std::string& from, const std::string& to) {
    const std::string folder = FolderOfPath(to), fromName = NameOfPath(from), toName = NameOfPath(to);
    if (FolderOfPath(from) != folder || fromName == toName || !SameNameNoCase(fromName, toName)) return false;
    std::vector<std::string> found;
    return EntriesNamedNoCase(folder, toName, found) == 0 && found == std::vector<std::string>{fromName};
}

// The last way to give a name without replacing: take the name with a file of our own (O_EXCL
// refuses a taken one) and rename over that. The file is locked from its creation and holds the
// reservation mark while we hold it, so that the clean-up at the next start knows a killed move's
// leftover and leaves a live one alone. Until the mark is in, only a note of the name tells the
// empty reservation from an operator's file; the note goes before the rename, so that it never
// names the file that took the name.
int RenameOverReservation(const std::string& from, const std::string& to) {
    HiddenTemporary note(FolderOfPath(to), ReservationNotePrefix);
    if (note.fd() < 0) return note.error();
    if (const int error = WriteAll(note.fd(), NameOfPath(to))) return error;
    const Fd reservation(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (reservation.get() < 0) return errno;
    // Locked at once; while it is still empty, the locked note keeps the clean-up away from it too.
    // Where there are no locks, the clean-up cannot take one either.
    ::flock(reservation.get(), LOCK_EX | LOCK_NB);
    if (duringReservation) duringReservation(false);
    struct stat reserved {};
    // Only our own reservation may be replaced.
    const auto stillOurs = [&] {
        struct stat named {};
        return ::lstat(to.c_str(), &named) == 0 && SameFile(named, reserved) &&
               named.st_size == static_cast<off_t>(ReservationMark.size());
    };
    int error = WriteAll(reservation.get(), ReservationMark);
    if (error == 0 && ::fstat(reservation.get(), &reserved) != 0) error = errno;
    if (error == 0 && !stillOurs()) return EEXIST;
    if (error == 0) {
        if (duringReservation) duringReservation(true);
        note.discard();  // the mark tells the reservation from here on
        if (::rename(from.c_str(), to.c_str()) == 0) {
            if (afterRenameOverReservation) afterRenameOverReservation();
            return 0;
        }
        error = errno;
    }
    struct stat open {}, named {};
    if (::fstat(reservation.get(), &open) == 0 && ::lstat(to.c_str(), &named) == 0 && SameFile(open, named))
        ::unlink(to.c_str());
    return error;
}

// Opens a source to read: never follows a link, never waits on a FIFO (O_NONBLOCK until the
// open file is seen to be regular). Anything but a regular file gives EINVAL. 0 or an errno.
int OpenRegularFile(const std::string& path, struct stat& st, int& fd) {
    Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return errno;
    if (::fstat(file.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    fd = file.release();
    return 0;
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

// A read lease on a file opened read-only, held while it lives. It cannot be taken while another
// open file description has the file open for writing, and a writer that opens the file while it
// is held breaks it and waits until we let go. Where leases are not to be had (FUSE, a file of
// another user), none is held and no writer can be told.
class ReadLease {
public:
    explicit ReadLease(int readOnlyFd) : fd_(readOnlyFd) {
        // A breaking writer signals us; SIGURG is ignored by default, unlike SIGIO, which would
        // end the program.
        ::fcntl(fd_, F_SETSIG, SIGURG);
        held_ = ::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0;
        writerHadItOpen_ = !held_ && errno == EAGAIN;
    }
    ~ReadLease() { release(); }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    // A writer had the file open when the lease was asked for, or has opened it since.
    bool writerCame() const { return writerHadItOpen_ || (held_ && ::fcntl(fd_, F_GETLEASE) != F_RDLCK); }
    // Lets a waiting writer go on.
    void release() {
        if (held_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        held_ = false;
    }

private:
    int fd_;
    bool held_ = false;
    bool writerHadItOpen_ = false;
};

// Whether another open file description has the file open for writing. Where leases are not to
// be had, false.
bool HeldOpenForWriting(int readOnlyFd) { return ReadLease(readOnlyFd).writerCame(); }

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
    return NameTaken(folder, name, nullptr) == EEXIST;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string MoveErrorText(int error, const std::string& targetFolder) {
    if (error == FolderNotListable)
        return "Cannot list the folder " + targetFolder + " to rule out a file of that name in other letter case";
    return SystemErrorText(error);
}

int PublishNoReplace(const std::string& from, const std::string& to) {
    if (beforePublishNoReplace) beforePublishNoReplace();
    int error = RenameNoReplace(from, to) == 0 ? 0 : errno;
    if (NoReplaceUnsupported(error)) {
        // No refusing rename here: a second name for the file, then the old one goes.
        error = HardLink(from, to) == 0 ? DropOldName(::unlink(from.c_str()), [&] { ::unlink(to.c_str()); }) : errno;
        if (LinksUnsupported(error)) error = RenameOverReservation(from, to);
    }
    // A file system that folds letter case finds the new spelling taken by the file itself.
    if (error == EEXIST && TakenBySelf(from, to)) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    return error;
}

int ChangeModeWherePossible(int fd, mode_t mode) {
    if (pretendNoModeChange)
        errno = ENOSYS;
    else if (::fchmod(fd, mode) == 0)
        return 0;
    const int error = errno;
    return error == ENOSYS || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP ? 0 : error;
}

int MoveFileNoReplace(const std::string& source, const std::string& target, std::string* kept) {
    struct stat sourceStat {};
    if (::lstat(source.c_str(), &sourceStat) != 0) return errno;
    if (const int error = NameTaken(FolderOfPath(target), NameOfPath(target), &sourceStat)) return error;
    const int error = PublishNoReplace(source, target);
    if (error == EXDEV) return MoveByCopy(source, target, kept);
    return error;
}

int MoveByCopy(const std::string& source, const std::string& target, std::string* kept) {
    const std::string folder = FolderOfPath(target);
    const std::string name = NameOfPath(target);
    struct stat before {};
    int inFd = -1;
    if (const int error = OpenRegularFile(source, before, inFd)) return error;
    const Fd in(inFd);
    if (const int error = NameTaken(folder, name, nullptr)) return error;

    HiddenTemporary copy(folder, MoveTemporaryPrefix);
    if (copy.fd() < 0) return copy.error();
    bool published = false;
    struct stat copyStat {};

    // Every way out below that is not a success comes through here; the temporary goes with `copy`.
    const auto fail = [&](int error) {
        if (published) {
            // Take back only our own copy, never a file someone put there meanwhile.
            struct stat now {};
            if (::lstat(target.c_str(), &now) == 0 && SameFile(now, copyStat)) RemoveFileOfOurs(target);
        }
        return error;
    };

    std::int64_t copied = 0;
    if (const int error = CopyContents(in.get(), copy.fd(), copied)) return fail(error);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (::futimens(copy.fd(), times) != 0) return fail(errno);
    if (const int error = copy.keepMode(before.st_mode & 07777)) return fail(error);
    if (const int error = copy.sync()) return fail(error);

    // A camera or a copy still writing shows as a change of size or times while we read.
    if (beforeCopyCheck) beforeCopyCheck();
    struct stat after {};
    if (::fstat(in.get(), &after) != 0) return fail(errno);
    if (::fstat(copy.fd(), &copyStat) != 0) return fail(errno);
    if (!Unchanged(before, after) || copied != before.st_size || copyStat.st_size != before.st_size)
        return fail(EBUSY);

    if (const int error = NameTaken(folder, name, nullptr)) return fail(error);
    if (const int error = copy.publish(name, false)) return fail(error);
    published = true;
    if (const int error = copy.syncFolder()) return fail(error);

    // The source is set aside under a hidden name in its own folder before it is checked and
    // deleted: a version saved over its path from then on is a new file that stays. What is set
    // aside must be the very file copied, unchanged and held open by no writer; else it goes back
    // and the next try moves the new version.
    if (beforeSourceRemoval) beforeSourceRemoval();
    if (::flock(in.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return fail(EBUSY);
    struct stat openNow {}, named {};
    if (::fstat(in.get(), &openNow) != 0) return fail(errno);
    if (!Unchanged(before, openNow)) return fail(EBUSY);
    SetAsideSource aside;
    // A source someone else removed meanwhile leaves our copy the only one: keep it.
    if (const int error = aside.setAside(source, target)) return error == ENOENT ? 0 : fail(error);
    // The lease comes first and is held until the set-aside is gone: a writer that had the file
    // open fails it, so none can write and close after size and time were looked at, and one that
    // opens the file meanwhile breaks it and waits until we let go.
    ReadLease lease(in.get());
    if (duringFinalCheck) duringFinalCheck();
    // The rename changed the file's change time; size and modification time still tell a write.
    const bool copiedAsItIs = ::fstat(in.get(), &openNow) == 0 && ::lstat(aside.path().c_str(), &named) == 0 &&
                              SameFile(named, openNow) && openNow.st_size == before.st_size &&
                              SameTime(openNow.st_mtim, before.st_mtim);
    if (beforeSourceDelete) beforeSourceDelete();
    int error = EBUSY;
    if (copiedAsItIs && !lease.writerCame()) {
        error = aside.remove();
        if (error == 0) return 0;
    }
    lease.release();
    const std::string where = aside.putBack();
    // Someone else took the set-aside away: our copy is the only one left, and stays.
    if (where.empty()) return 0;
    if (where != source && kept) *kept = where;
    // The copy is taken back only while the source is whole under a name of its folder.
    if (where == aside.path()) return error;
    return fail(error);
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
    return HeldOpenForWriting(fd.get());
}

namespace FileSystemTestHooks {
void FailCopyAfterBytes(std::int64_t bytes) { copyFaultAfterBytes = bytes; }
void BeforeCopyCheck(std::function<void()> action) { beforeCopyCheck = std::move(action); }
void PretendNoRefusingRename(bool on) { pretendNoRefusingRename = on; }
void PretendNoHardLinks(bool on) { pretendNoHardLinks = on; }
void PretendNoModeChange(bool on) { pretendNoModeChange = on; }
void BeforePublishNoReplace(std::function<void()> action) { beforePublishNoReplace = std::move(action); }
void BeforeSourceRemoval(std::function<void()> action) { beforeSourceRemoval = std::move(action); }
void DuringFinalCheck(std::function<void()> action) { duringFinalCheck = std::move(action); }
void BeforeSourceDelete(std::function<void()> action) { beforeSourceDelete = std::move(action); }
void DuringReservation(std::function<void(bool marked)> action) { duringReservation = std::move(action); }
void AfterRenameOverReservation(std::function<void()> action) { afterRenameOverReservation = std::move(action); }
}  // namespace FileSystemTestHooks
