#include "halvkit/core/concurrency.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

TEST(UsableCores, AreTheProcessorsTheProcessMayRunOn) {
    EXPECT_GE(halvkit::core::usable_cores(), 1u);
#if defined(__linux__)
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(halvkit::core::usable_cores(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    // Pinned to one of them, as a measuring run pins a program, one is left.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(halvkit::core::usable_cores(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
#endif
}

}  // namespace
