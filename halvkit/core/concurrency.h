#pragma once

namespace halvkit::core {

// The processors this process may run on: the count of its affinity mask
// where the system keeps one (a process pinned to two cores of eight gets
// 2), else the hardware's concurrency; at least 1.
unsigned usable_cores();

}  // namespace halvkit::core
