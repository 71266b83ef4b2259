#pragma once
// A lowered address-space limit (RLIMIT_AS, as `ulimit -v` sets it) for the tests of what the
// program does when memory cannot be had.
#include <cstdint>

#include <sys/resource.h>

class AddressSpaceLimit {
public:
    // What this process maps now and `headroom` bytes more; the old limit comes back with the
    // object's end.
    explicit AddressSpaceLimit(std::int64_t headroom);
    ~AddressSpaceLimit();
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    // False under AddressSanitizer, whose allocator maps its own way and ends the process when
    // memory runs out: such tests skip there.
    static bool Usable();
    // Bytes this process maps now (VmSize).
    static std::int64_t Mapped();

private:
    rlimit previous_{};
};
