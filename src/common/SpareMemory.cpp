#include "SpareMemory.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "ReadAll.h"
#include "UniqueFd.h"

namespace {

std::string readSmallFile(const std::string& path) {
    std::string text;
    const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ReadAll(file.get(), text) != 0) return {};
    return text;
}

// The number after `key` at the start of a line of `text` (/proc/meminfo, memory.stat); -1 when
// missing.
std::int64_t figureAfter(const std::string& text, const std::string& key) {
    std::size_t at = text.compare(0, key.size(), key) == 0 ? 0 : text.find("\n" + key);
    if (at == std::string::npos) return -1;
    if (text[at] == '\n') ++at;
    const char* figure = text.c_str() + at + key.size();
    char* end = nullptr;
    const long long value = std::strtoll(figure, &end, 10);
    if (end == figure || value < 0) return -1;
    return static_cast<std::int64_t>(value);
}

// A cgroup v2 figure in bytes; -1 for "max", a missing file or anything else.
std::int64_t cgroupFigure(const std::string& path) {
    const std::string text = readSmallFile(path);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || value < 0) return -1;
    return static_cast<std::int64_t>(value);
}

// The least room under memory.max of this process's cgroup and every parent; -1 when none is
// limited. Only the unified hierarchy ("0::/path") names the limit that the kernel enforces. The
// page cache charged to a group (memory.stat's "file") is given back under pressure, so it counts
// as room, as MemAvailable counts it.
std::int64_t cgroupRoom() {
    const std::string groups = readSmallFile("/proc/self/cgroup");
    std::size_t at = groups.rfind("0::", 0) == 0 ? 0 : groups.find("\n0::");
    if (at == std::string::npos) return -1;
    at += groups[at] == '\n' ? 4 : 3;
    std::string path = groups.substr(at, groups.find('\n', at) - at);
    std::int64_t room = -1;
    for (;;) {
        const std::string folder = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
        const std::int64_t limit = cgroupFigure(folder + "/memory.max");
        const std::int64_t used = cgroupFigure(folder + "/memory.current");
        if (limit >= 0 && used >= 0) {
            const std::int64_t cache = std::max<std::int64_t>(0, figureAfter(readSmallFile(folder + "/memory.stat"), "file "));
            const std::int64_t left = std::max<std::int64_t>(0, limit - used + cache);
            room = room < 0 ? left : std::min(room, left);
        }
        if (path.empty() || path == "/") break;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return room;
}

// A negative figure is unknown and left out.
std::int64_t spareOf(std::int64_t physical, std::int64_t available, std::int64_t cgroupRoom) {
    std::int64_t spare = physical >= 0 ? physical / 2 : INT64_MAX;
    if (available >= 0) spare = std::min(spare, available / 4 * 3);
    if (cgroupRoom >= 0) spare = std::min(spare, cgroupRoom / 4 * 3);
    return spare;
}

}  // namespace

std::int64_t SpareMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::int64_t physical = pages > 0 && pageSize > 0 ? std::int64_t{pages} * pageSize : -1;
    const std::int64_t availableKb = figureAfter(readSmallFile("/proc/meminfo"), "MemAvailable:");
    const std::int64_t available = availableKb >= 0 ? availableKb * 1024 : -1;
    return spareOf(physical, available, cgroupRoom());
}
