/*
 * Holds an exclusive flock on a file from a forked child process, so the test process meets the
 * lock as another process's lock. Two pipes coordinate the two processes. On the ready pipe the
 * child reports 'y' or 'n' for the lock. The child then blocks reading the hold pipe until the
 * parent closes the write end. release closes that end and waits for the child, whose exit drops
 * the lock.
 */
#include "LockHolder.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

LockHolder::LockHolder(const std::string& path)
{
    int ready[2];
    int hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0)
        throw std::runtime_error("pipe failed");
    child_ = ::fork();
    if (child_ < 0)
        throw std::runtime_error("fork failed");
    if (child_ == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        // The read ends with EOF once the parent closes its end in release or exits, and only then
        // does the child exit and give up the lock.
        char byte;
        (void)!::read(hold[0], &byte, 1);  // until released or the parent ends
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    releaseFd_ = hold[1];
    char ok = 'n';
    // A failed read, such as the child dying before it writes, counts as not held, just as an 'n'
    // does.
    const bool held = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
    if (!held) {
        release();
        throw std::runtime_error("could not lock " + path);
    }
}

void LockHolder::release()
{
    // Because child_ is set to -1 after waiting, a second release, from the destructor or after
    // the constructor's failure path, does nothing.
    if (child_ <= 0)
        return;
    ::close(releaseFd_);
    int status = 0;
    ::waitpid(child_, &status, 0);  // the lock goes with the process
    child_ = -1;
}

LockHolder::~LockHolder()
{
    release();
}
