/*
 * Counts the cores the calling thread may run on, preferring Linux's affinity mask to the hardware
 * count.
 */
#include "halvkit/core/concurrency.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace halvkit::core {

unsigned usable_cores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails if the kernel's mask is larger than cpu_set_t; the hardware count then serves.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    const unsigned hardware = std::thread::hardware_concurrency();
    // Zero means the count is unknown.
    return hardware == 0 ? 1 : hardware;
}

}  // namespace halvkit::core
