#pragma once
// Helpers shared by the file-move tests: a stand-in for the main window, files with settled
// times, the log's lines, a child process that holds a file open, and a folder on another disk.
#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "Misc.h"
#include "TempDir.h"
#include "WatchHost.h"

struct FakeWatchHost : WatchHost {
    std::string watched, destination;
    int mode = WatchMode::RenameAndMove;
    bool sidecar = true;
    bool running = true;

    AnsiString watchedFolder() const override { return watched; }
    AnsiString destinationFolder() const override { return destination; }
    int watchingMode() const override { return mode; }
    bool sidecarOutput() const override { return sidecar; }
    bool continueWatching() const override { return running; }
    void setContinueWatching(bool on) override { running = on; }
};

// A modification time long past, with nanoseconds, so that copies can be seen to keep it.
inline constexpr timespec SettledTime{1700000000, 123456789};

inline void SetTimes(const std::string& path, timespec mtime) { SetFileTimes(path, mtime); }

// A file as a finished camera leaves it: its last change well in the past.
inline void WriteSettledFile(const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, bytes);
    SetTimes(path, SettledTime);
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Every entry of a folder, hidden ones included, sorted.
inline std::vector<std::string> AllEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The log's entries without their time of day.
inline std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    if (!Exists(LogFilePath())) return texts;
    const std::string log = ReadFileBytes(LogFilePath());
    std::size_t start = 0;
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = log.substr(start, end - start);
        const auto sep = line.find(": ");
        texts.push_back(sep == std::string::npos ? line : line.substr(sep + 2));
    }
    return texts;
}

// Runs `move` in a child process whose test hooks kill it at the step under test: success only
// when the child died by SIGKILL, so a hook that never fired cannot pass for a killed move.
inline ::testing::AssertionResult KilledDuring(const std::function<void()>& move) {
    const pid_t child = ::fork();
    if (child < 0) return ::testing::AssertionFailure() << "fork failed";
    if (child == 0) {
        move();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "waitpid failed";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return ::testing::AssertionFailure() << "the move was not killed";
    return ::testing::AssertionSuccess();
}

// A child process that opens a file (for writing or reading) and holds it until released.
class ChildHoldingFile {
public:
    ChildHoldingFile(const std::string& path, int flags) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), flags);
            char c = fd >= 0 ? 'y' : 'n';
            if (::write(ready[1], &c, 1) != 1) ::_exit(2);
            if (::read(release[0], &c, 1) < 0) ::_exit(3);
            ::close(fd);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 'n';
        opened_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~ChildHoldingFile() { letGo(); }
    bool opened() const { return opened_; }
    // Closes the file in the child and waits until the child has ended.
    void letGo() {
        if (pid_ <= 0) return;
        const char c = 'x';
        if (::write(release_, &c, 1) != 1) ::kill(pid_, SIGKILL);
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool opened_ = false;
};

// A fresh folder on /dev/shm, or none when that is missing or on the same device as `near`.
class OtherDiskDir {
public:
    explicit OtherDiskDir(const std::string& near) {
        std::string pattern = "/dev/shm/quenwick-test-XXXXXX";
        struct stat a {}, b {};
        if (::stat(near.c_str(), &a) != 0 || ::mkdtemp(pattern.data()) == nullptr) return;
        if (::stat(pattern.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
            ::rmdir(pattern.c_str());
            return;
        }
        path_ = pattern;
    }
    ~OtherDiskDir() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    OtherDiskDir(const OtherDiskDir&) = delete;
    OtherDiskDir& operator=(const OtherDiskDir&) = delete;
    bool available() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Bytes that differ from position to position, so a cut or shifted copy shows.
inline std::string PatternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Lets permission bits hold for this process while it lives, also when the tests run as root:
// takes the capabilities that let root read and search any folder out of the effective set.
class PermissionBitsHold {
public:
    PermissionBitsHold() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (const unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) reduced[cap / 32].effective &= ~(1u << (cap % 32));
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionBitsHold() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionBitsHold(const PermissionBitsHold&) = delete;
    PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;

private:
    __user_cap_header_struct header_ {};
    __user_cap_data_struct saved_[2] {};
    bool changed_ = false;
};

inline bool CanList(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir) ::closedir(dir);
    return dir != nullptr;
}
