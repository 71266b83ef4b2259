/*
 * Reads file stamps and times with stat; a failed stat yields the default value, with exists or
 * known false.
 */
#include "FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, info.st_size, info.st_ino, static_cast<long long>(info.st_mtim.tv_sec),
            static_cast<long long>(info.st_mtim.tv_nsec)};
}

FileTimes TimesOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, info.st_atim, info.st_mtim};
}

bool SetTimes(const std::string& path, const FileTimes& times) {
    const timespec both[2] = {times.access, times.modification};
    // Flag 0 follows symbolic links, so the link's target gets its times back.
    return ::utimensat(AT_FDCWD, path.c_str(), both, 0) == 0;
}
