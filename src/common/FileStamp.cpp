/*
 * Reads size, inode and modification time in seconds and nanoseconds with one stat call, so two
 * stamps of the same path can be compared with ==.
 */
#include "FileStamp.h"

#include <sys/stat.h>

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    // A failed stat returns the default stamp, not existing and all zeros, and leaves errno as
    // stat set it.
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, info.st_size, info.st_ino, static_cast<long long>(info.st_mtim.tv_sec),
            static_cast<long long>(info.st_mtim.tv_nsec)};
}
