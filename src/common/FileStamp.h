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

// Not `exists` when stat fails; errno then tells why.
FileStamp StampOf(const std::string& path);
