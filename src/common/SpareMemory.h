#pragma once
// How much memory one large allocation of this process (a photo's decode) may take on this
// machine now.
#include <cstdint>

// Half the machine's memory, and no more than three quarters of what is left: of the memory the
// kernel reckons available without swapping (MemAvailable) and of the room under the memory
// limits of this process's control group and its parents (cgroup v2), when there are any. Half:
// one photo never takes most of the machine; three quarters: under pressure, the rest of the
// program and the other programs keep some room.
std::int64_t SpareMemoryBytes();
