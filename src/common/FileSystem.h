#pragma once
// Folder listing, names compared without regard to case, moves that never replace a file,
// and the busy-file test. Paths are UTF-8 byte strings joined with "/".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Moves a file to the target path without ever replacing a file there, also not one whose name
// differs only in letter case. Same file system: an atomic rename that refuses to replace, or a
// hard link plus unlink where the file system lacks that. Across file systems: see MoveByCopy.
// Returns 0 on success, else the errno of the failure (EEXIST for a taken name); on failure the
// source is as it was and nothing new is left in the target folder.
int MoveFileNoReplace(const std::string& source, const std::string& target);

// The move across file systems: copies to a hidden temporary in the target folder (O_EXCL),
// keeps mode and times, fsyncs, checks that the source did not change while it was copied and
// that the sizes agree, publishes the copy without replacing, fsyncs the folder and only then
// removes the source. Any failure removes the temporary and leaves the source. 0 or an errno.
int MoveByCopy(const std::string& source, const std::string& target);

// True when another process may still be writing the file: a read lease cannot be taken
// (someone holds it open for writing) or it was modified within the last second, unless it is
// exactly as a write of ours left it (OwnWrites.h).
bool IsFileBusy(const std::string& path);

// Prefix of the hidden temporaries MoveByCopy leaves for a moment in a target folder.
inline constexpr std::string_view MoveTemporaryPrefix = ".quenwick-move-";

namespace FileSystemTestHooks {
// Makes every copy fail with EIO once this many bytes have been written; negative turns it off.
void FailCopyAfterBytes(std::int64_t bytes);
// Runs between copying and checking the source (a writer that got in meanwhile); empty turns it off.
void BeforeCopyCheck(std::function<void()> action);
// Acts as a file system without the refusing rename, so the hard-link way is taken.
void PretendNoRefusingRename(bool on);
}  // namespace FileSystemTestHooks
