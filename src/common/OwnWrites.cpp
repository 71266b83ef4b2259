/*
 * Keeps, under one mutex, the exact states our own writes left files in, and matches a later stat
 * against them; a match needs device, inode, size and nanosecond modification time all equal, so
 * any later change by anyone no longer counts as ours.
 */
#include "OwnWrites.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

struct WriteState {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
};

bool Same(const WriteState& w, const struct stat& st) {
    return w.device == st.st_dev && w.inode == st.st_ino && w.size == st.st_size &&
           w.modified.tv_sec == st.st_mtim.tv_sec && w.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// Only the last writes matter: the busy test looks at changes of the last second.
constexpr std::size_t Kept = 64;
std::mutex guard;
std::deque<WriteState> writes;

}  // namespace

void RememberOwnWrite(const std::string& path, std::uint64_t size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != size) return;
    const std::lock_guard lock(guard);
    // One entry per file: a newer write of ours drops the state the older one left.
    std::erase_if(writes, [&](const WriteState& w) { return w.device == st.st_dev && w.inode == st.st_ino; });
    writes.push_back({st.st_dev, st.st_ino, st.st_size, st.st_mtim});
    if (writes.size() > Kept) writes.pop_front();
}

bool IsLeftByOwnWrite(const struct stat& st) {
    const std::lock_guard lock(guard);
    return std::any_of(writes.begin(), writes.end(), [&](const WriteState& w) { return Same(w, st); });
}
