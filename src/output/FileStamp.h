#pragma once
// Size, inode and modification time of a file: what shows that another program wrote it
// between our read and our rewrite.
#include <string>
#include <sys/types.h>
#include <time.h>

struct FileStamp {
    bool exists = false;
    off_t size = 0;
    ino_t inode = 0;
    long long mtimeSec = 0;
    long long mtimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

// Access and modification times of a file, taken before our rewrite and put back after it.
struct FileTimes {
    bool known = false;
    timespec access{};
    timespec modification{};
};

FileTimes TimesOf(const std::string& path);
// Sets the file's access and modification times; false (errno set) when that failed.
bool SetTimes(const std::string& path, const FileTimes& times);
