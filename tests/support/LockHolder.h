#pragma once
#include <string>
#include <sys/types.h>

// Another process that holds the program's advisory lock (flock, exclusive) on a file until
// released, the way a second copy of the program writing the file would.
class LockHolder {
public:
    explicit LockHolder(const std::string& path);  // returns once the lock is held
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    void release();  // returns once the lock is gone

private:
    pid_t child_ = -1;
    int releaseFd_ = -1;
};
