/*
 * Lowers the soft RLIMIT_AS of this process to its current VmSize plus a given headroom for as
 * long as the object lives, so any allocation past that headroom fails, and the destructor puts
 * the previous limit back. Usable reports false when the build uses AddressSanitizer, which is
 * detected at compile time through either the GCC macro or the Clang feature check.
 */
#include "AddressSpaceLimit.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUENWICK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENWICK_TEST_ASAN 1
#endif
#endif

bool AddressSpaceLimit::Usable()
{
#ifdef QUENWICK_TEST_ASAN
    return false;
#else
    return true;
#endif
}

std::int64_t AddressSpaceLimit::Mapped()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    ADD_FAILURE() << "no VmSize in /proc/self/status";
    return 0;
}

AddressSpaceLimit::AddressSpaceLimit(std::int64_t headroom)
{
    ::getrlimit(RLIMIT_AS, &previous_);
    rlimit lowered = previous_;
    // Only the soft limit changes and the hard limit is kept, which is what lets the destructor
    // raise the soft limit back again.
    lowered.rlim_cur = static_cast<rlim_t>(Mapped() + headroom);
    EXPECT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
}

AddressSpaceLimit::~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &previous_); }
