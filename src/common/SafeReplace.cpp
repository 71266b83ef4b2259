/*
 * Writes the new content to a hidden temporary beside the target, syncs it and renames it over the
 * target, so readers see either the old file or the whole new one. A failing step returns its
 * name, the path and the system's error text; success returns an empty text.
 */
#include "SafeReplace.h"

#include <sys/stat.h>

#include "Paths.h"
#include "Temporaries.h"
#include "WriteAll.h"

namespace {
std::string Failure(const std::string& what, const std::string& path, int savedErrno)
{
    return what + " " + path + ": " + SystemErrorText(savedErrno);
}
}  // namespace

std::string ReplaceFileContents(const std::string& path, std::string_view bytes)
{
    const std::string folder = FolderOfPath(path);
    HiddenTemporary temporary(folder, NewTemporaryPrefix);
    if (temporary.fd() < 0)
        return Failure("cannot create a temporary file in", folder, temporary.error());

    struct stat old {};
    // Only the 07777 permission bits carry over; a missing target gets the new-file default.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (const int err = temporary.keepMode(mode))
        return Failure("cannot set the mode of", temporary.path(), err);
    if (const int err = WriteAll(temporary.fd(), bytes))
        return Failure("cannot write", temporary.path(), err);
    if (const int err = temporary.sync())
        return Failure("cannot flush", temporary.path(), err);
    if (const int err = temporary.publish(NameOfPath(path), true))
        return Failure("cannot rename the new content over", path, err);
    // The new content is in place; syncing the folder only makes the rename durable.
    temporary.syncFolder();
    return {};
}
