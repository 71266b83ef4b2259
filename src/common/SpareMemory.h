#pragma once
// How much memory one large allocation of this process (a photo's decode) may take on this
// machine now.
#include <cstdint>
#include <string>

// Half the machine's memory, and no more than three quarters of what is left: of the memory the
// kernel reckons available without swapping (MemAvailable), of the room under the memory limits
// of this process's control group and its parents, when there are any, and of the address space
// this process may still map (RLIMIT_AS, `ulimit -v`, less what is mapped now). The group's limit
// is read from the hierarchy that holds the memory controller: a cgroup v1 one where the process
// is in one (memory.limit_in_bytes), else the unified one (memory.max). Half: one photo never
// takes most of the machine; three quarters: under pressure, the rest of the program and the
// other programs keep some room.
std::int64_t SpareMemoryBytes();

// The same, with /proc and /sys read under `root` ("": the machine's own), so that the same code
// can be pointed at a tree of made-up files. The address-space limit is always this process's.
std::int64_t SpareMemoryBytesUnder(const std::string& root);
