#include "SpareMemory.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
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

// A cgroup figure in bytes; -1 for "max", a missing file or anything else.
std::int64_t cgroupFigure(const std::string& path) {
    const std::string text = readSmallFile(path);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || value < 0) return -1;
    return static_cast<std::int64_t>(value);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool listed(const std::string& commaList, const std::string& name) {
    return ("," + commaList + ",").find("," + name + ",") != std::string::npos;
}

// The files of a memory controller: its limit, its use, and the key of the page cache charged to
// the group in memory.stat.
struct MemoryFiles {
    const char* limit;
    const char* usage;
    const char* cache;
};
constexpr MemoryFiles UnifiedFiles{"memory.max", "memory.current", "file "};
constexpr MemoryFiles Version1Files{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_cache "};

// The least room under the limits of the group at `path` within the hierarchy mounted at `mount`
// and of every parent; -1 when none is limited. The page cache charged to a group is given back
// under pressure, so it counts as room, as MemAvailable counts it.
std::int64_t roomUnder(const std::string& mount, std::string path, const MemoryFiles& files) {
    std::int64_t room = -1;
    for (;;) {
        const std::string folder = mount + (path == "/" ? std::string() : path);
        const std::int64_t limit = cgroupFigure(folder + "/" + files.limit);
        const std::int64_t used = cgroupFigure(folder + "/" + files.usage);
        if (limit >= 0 && used >= 0) {
            const std::int64_t cache =
                std::max<std::int64_t>(0, figureAfter(readSmallFile(folder + "/memory.stat"), files.cache));
            const std::int64_t left = std::max<std::int64_t>(0, limit - used + cache);
            room = room < 0 ? left : std::min(room, left);
        }
        if (path.empty() || path == "/") break;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return room;
}

// Where the cgroup v1 hierarchy with the memory controller is mounted, from /proc/self/mountinfo,
// and the group path that its mount shows as its top; empty when it is not mounted.
struct Mount {
    std::string point;
    std::string top;
};
Mount memoryMount(const std::string& root) {
    for (const std::string& line : linesOf(readSmallFile(root + "/proc/self/mountinfo"))) {
        // id parent major:minor top point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, device, top, point, options, field;
        fields >> id >> parent >> device >> top >> point >> options;
        while (fields >> field && field != "-") {}
        std::string type, source, superOptions;
        fields >> type >> source >> superOptions;
        if (type == "cgroup" && listed(superOptions, "memory")) return {point, top};
    }
    return {};
}

// The room under this process's group's memory limits; -1 when none is limited or none is known.
// The memory controller sits in one hierarchy only: a v1 one when /proc/self/cgroup names it
// ("4:memory:/path"), else the unified one ("0::/path").
std::int64_t cgroupRoom(const std::string& root) {
    std::string unifiedPath;
    for (const std::string& line : linesOf(readSmallFile(root + "/proc/self/cgroup"))) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) unifiedPath = path;
        if (!listed(controllers, "memory")) continue;
        const Mount mount = memoryMount(root);
        if (mount.point.empty()) return -1;
        // A mount of part of the hierarchy shows that part as its top.
        if (mount.top != "/" && path.compare(0, mount.top.size(), mount.top) == 0) path = path.substr(mount.top.size());
        if (path.empty()) path = "/";
        return roomUnder(root + mount.point, path, Version1Files);
    }
    if (unifiedPath.empty()) return -1;
    return roomUnder(root + "/sys/fs/cgroup", unifiedPath, UnifiedFiles);
}

// The address space this process may still map: its RLIMIT_AS less what it maps now (VmSize);
// -1 when it has no such limit.
std::int64_t addressSpaceRoom(const std::string& root) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    const std::int64_t mappedKb = figureAfter(readSmallFile(root + "/proc/self/status"), "VmSize:");
    const std::int64_t mapped = mappedKb >= 0 ? mappedKb * 1024 : 0;
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(limit.rlim_cur) - mapped);
}

// A negative figure is unknown and left out.
std::int64_t spareOf(std::int64_t physical, std::int64_t available, std::int64_t cgroupRoom,
                     std::int64_t addressRoom) {
    std::int64_t spare = physical >= 0 ? physical / 2 : INT64_MAX;
    if (available >= 0) spare = std::min(spare, available / 4 * 3);
    if (cgroupRoom >= 0) spare = std::min(spare, cgroupRoom / 4 * 3);
    if (addressRoom >= 0) spare = std::min(spare, addressRoom / 4 * 3);
    return spare;
}

}  // namespace

std::int64_t SpareMemoryBytes() { return SpareMemoryBytesUnder(std::string()); }

std::int64_t SpareMemoryBytesUnder(const std::string& root) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::int64_t physical = pages > 0 && pageSize > 0 ? std::int64_t{pages} * pageSize : -1;
    const std::int64_t availableKb = figureAfter(readSmallFile(root + "/proc/meminfo"), "MemAvailable:");
    const std::int64_t available = availableKb >= 0 ? availableKb * 1024 : -1;
    return spareOf(physical, available, cgroupRoom(root), addressSpaceRoom(root));
}
