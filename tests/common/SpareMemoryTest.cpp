// The memory a photo's decode may take: what the address space, the memory cgroup and the
// machine have left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "AddressSpaceLimit.h"
#include "SpareMemory.h"
#include "TempDir.h"

namespace {

constexpr std::int64_t MB = std::int64_t{1} << 20;

// Under `ulimit -v` the spare memory is memory that can really be had: a process that may map only
// 64 MB more is told less than that, and gets a block of what it was told.
TEST(SpareMemory, AnAddressSpaceLimitBoundsTheSpareMemory) {
    if (!AddressSpaceLimit::Usable()) GTEST_SKIP() << "AddressSanitizer maps memory its own way";
    ASSERT_GT(SpareMemoryBytes(), 256 * MB);  // the machine's: far more than the limit below
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const AddressSpaceLimit limit(64 * MB);
        const std::int64_t spare = SpareMemoryBytes();
        if (spare <= 0 || spare >= 64 * MB) ::_exit(1);
        void* block = std::malloc(static_cast<std::size_t>(spare));
        ::_exit(block != nullptr ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the spare memory ignores the limit; 2: it cannot be had";
}

// A made-up /proc and /sys under a folder, read through the code that reads the machine's own.
class FakeMachine {
public:
    FakeMachine() { write("proc/meminfo", "MemTotal:       67108864 kB\nMemAvailable:   67108864 kB\n"); }
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(dir_.file(relative)).parent_path());
        WriteFileBytes(dir_.file(relative), text);
    }
    // A group's figures: its limit, its use and its page cache, in MB; the limit may be v1's
    // "no limit", 2^63 rounded down to a page.
    void version1Group(const std::string& folder, const std::string& limit, std::int64_t used, std::int64_t cache) const {
        write(folder + "/memory.limit_in_bytes", limit + "\n");
        write(folder + "/memory.usage_in_bytes", std::to_string(used * MB) + "\n");
        write(folder + "/memory.stat", "cache " + std::to_string(cache * MB) + "\nrss 0\ntotal_cache " +
                                           std::to_string(cache * MB) + "\ntotal_rss 0\n");
    }
    std::int64_t spare() const { return SpareMemoryBytesUnder(dir_.path()); }

private:
    TempDir dir_;
};

std::string Megabytes(std::int64_t mb) { return std::to_string(mb * MB); }

const std::string Version1Mounts =
    "25 1 0:23 / /sys/fs/cgroup rw,nosuid - tmpfs tmpfs ro,mode=755\n"
    "31 25 0:27 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "35 25 0:31 / /sys/fs/cgroup/memory rw,relatime shared:13 - cgroup cgroup rw,memory\n";

// Where the memory controller is a cgroup v1 one, its limit is the one the kernel enforces: the
// room under it and under each parent's limit (the page cache counts as room) bounds the spare
// memory; a limit of the unified hierarchy, which does not enforce one then, is not read.
TEST(SpareMemory, AVersion1CgroupLimitBoundsTheSpareMemory) {
    const std::int64_t machine = FakeMachine().spare();
    ASSERT_GT(machine, 256 * MB);
    const std::string v1Line = "4:memory:/photos/quenwick\n";
    struct Case {
        const char* name;
        std::string cgroups;  // /proc/self/cgroup
        std::string mounts;   // /proc/self/mountinfo
        std::string groupFolder, parentFolder;
        std::string groupLimit, parentLimit;  // "": no such files
        std::int64_t expected;                // -1: the machine's spare memory
    };
    const std::string noLimit = "9223372036854771712";
    const std::string top = "/sys/fs/cgroup/memory";
    const Case cases[] = {
        {"the group's limit", "12:pids:/\n" + v1Line + "0::/\n", Version1Mounts, top + "/photos/quenwick", top + "/photos",
         Megabytes(400), noLimit, (400 - 300 + 20) * MB / 4 * 3},
        {"the parent's limit", v1Line, Version1Mounts, top + "/photos/quenwick", top + "/photos", Megabytes(1000),
         Megabytes(340), (340 - 300 + 20) * MB / 4 * 3},
        {"no limit", v1Line, Version1Mounts, top + "/photos/quenwick", top + "/photos", noLimit, noLimit, -1},
        {"a mount that shows the group's parent as its top", v1Line,
         "35 25 0:31 /photos /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n", top + "/quenwick",
         "", Megabytes(400), "", (400 - 300 + 20) * MB / 4 * 3},
        {"a limit of the unified hierarchy beside v1's memory controller", "0::/photos\n" + v1Line, Version1Mounts,
         top + "/photos/quenwick", "", noLimit, "", -1},
        {"the unified hierarchy alone", "0::/photos/quenwick\n", "", "", "", "", "", (200 - 150) * MB / 4 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine fake;
        fake.write("proc/self/cgroup", c.cgroups);
        fake.write("proc/self/mountinfo", c.mounts);
        if (!c.groupLimit.empty()) fake.version1Group(c.groupFolder.substr(1), c.groupLimit, 300, 20);
        if (!c.parentLimit.empty()) fake.version1Group(c.parentFolder.substr(1), c.parentLimit, 300, 20);
        // A unified-hierarchy limit of 200 MB, 150 MB of it used: binding where that hierarchy has
        // the memory controller, never read where v1 has it.
        fake.write("sys/fs/cgroup/photos/memory.max", Megabytes(200) + "\n");
        fake.write("sys/fs/cgroup/photos/memory.current", Megabytes(150) + "\n");
        EXPECT_EQ(fake.spare(), c.expected >= 0 ? c.expected : machine);
    }
}

}  // namespace
