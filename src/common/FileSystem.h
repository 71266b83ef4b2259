#pragma once
// Folder listing, names compared without regard to case, moves that never replace a file,
// and the busy-file test. Paths are UTF-8 byte strings joined with "/".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

// ASCII letters compared without regard to case; every other byte as it is.
bool SameNameNoCase(std::string_view a, std::string_view b);

// True when the name matches a pattern of literal bytes, "*" (any run) and "?" (one byte),
// ASCII letters without regard to case: "*.jpg" matches "A.JPG".
bool MatchesNamePattern(std::string_view name, std::string_view pattern);

// Names (no folder) of the regular files in the folder that match the pattern. Symbolic
// links, FIFOs, devices, folders and names starting with "." are left out. Sorted by bytes
// after ASCII upper-casing, ties by the raw bytes, so runs repeat in camera order.
// A folder that cannot be listed gives an empty list.
std::vector<std::string> ListFolderFiles(const std::string& folder, std::string_view pattern = "*");

// True when the folder holds an entry whose name equals the name without regard to ASCII case:
// the photos end up on shares and cards where "A.JPG" and "a.jpg" are one file.
bool FileExistsNoCase(const std::string& folder, const std::string& name);

// True when both name one file (device and inode).
bool SameFile(const struct stat& a, const struct stat& b);

// What a move returns, in place of an errno, when the target folder cannot be listed: a file
// whose name differs only in letter case cannot be ruled out, so nothing is moved.
inline constexpr int FolderNotListable = 0x10000;

// The text for a move's failure: the system's text for an errno, and for FolderNotListable one
// that names the folder.
std::string MoveErrorText(int error, const std::string& targetFolder);

// Moves a file to the target path without ever replacing a file there, also not one whose name
// differs only in letter case. Same file system: an atomic rename that refuses to replace, or a
// hard link plus unlink where the file system lacks that. Across file systems: see MoveByCopy.
// Returns 0 on success, else the errno of the failure (EEXIST for a taken name) or
// FolderNotListable; on failure the source is as it was and nothing new is left in the target
// folder, but for a changed source that could not get its name back (see MoveByCopy).
int MoveFileNoReplace(const std::string& source, const std::string& target, std::string* kept = nullptr);

// The move across file systems: copies a regular file (never waiting on a FIFO or following a
// link) to a hidden temporary in the target folder, keeps mode and times, fsyncs, checks that
// the source did not change while it was copied and that the sizes agree, publishes the copy
// without replacing and fsyncs the folder. The source is removed only when its path still names
// the very file copied, unchanged, and no writer had it open or opened it until it was gone
// (where the file system has read leases); else the published copy is taken back and the try fails
// (EBUSY), so a version saved over the source meanwhile is moved by the next try. Any failure
// removes the temporary and leaves the source. 0, an errno or FolderNotListable. A source that
// changed while set aside and finds its name taken by a file saved there meanwhile is kept under
// a hidden name; `kept`, where given, gets its path (SetAside.h).
int MoveByCopy(const std::string& source, const std::string& target, std::string* kept = nullptr);

// Gives the file `from` the name `to` without ever replacing a file there: the refusing rename,
// else a hard link plus unlink, else (file systems such as exFAT through FUSE refuse both) a
// reservation of the name made with O_CREAT | O_EXCL, which the file is then renamed over (a
// kill in between leaves the reservation, which RemoveStaleTemporaries knows by its content).
// 0, or an errno: EEXIST for a taken name, EXDEV across file systems.
int PublishNoReplace(const std::string& from, const std::string& to);

// fchmod; a file system that refuses mode changes (some FUSE file systems) leaves the mode as it
// is, which counts as done. 0 or an errno.
int ChangeModeWherePossible(int fd, mode_t mode);

// True when another process may still be writing the file: a read lease cannot be taken
// (someone holds it open for writing) or it was modified within the last second, unless it is
// exactly as a write of ours left it (OwnWrites.h).
bool IsFileBusy(const std::string& path);

namespace FileSystemTestHooks {
// Makes every copy fail with EIO once this many bytes have been written; negative turns it off.
void FailCopyAfterBytes(std::int64_t bytes);
// Runs between copying and checking the source (a writer that got in meanwhile); empty turns it off.
void BeforeCopyCheck(std::function<void()> action);
// Acts as a file system without the refusing rename, so the hard-link way is taken.
void PretendNoRefusingRename(bool on);
// Acts as a file system without hard links (link fails with EPERM, as on exFAT through FUSE).
void PretendNoHardLinks(bool on);
// Acts as a file system that refuses mode changes (fchmod fails with ENOSYS).
void PretendNoModeChange(bool on);
// Runs just before a name is given without replacing (another writer creating it meanwhile).
void BeforePublishNoReplace(std::function<void()> action);
// Runs after a cross-device copy was published, just before its source is set aside to be removed.
void BeforeSourceRemoval(std::function<void()> action);
// Runs once the source set aside is under the read lease, before its size and time are compared.
void DuringFinalCheck(std::function<void()> action);
// Runs after the source set aside was checked, just before it is deleted.
void BeforeSourceDelete(std::function<void()> action);
// Runs when a name has been reserved: at once (still empty), and once more when the reservation
// holds its mark, just before the file is renamed over it.
void DuringReservation(std::function<void(bool marked)> action);
// Runs when the file has been renamed over its reservation.
void AfterRenameOverReservation(std::function<void()> action);
}  // namespace FileSystemTestHooks
