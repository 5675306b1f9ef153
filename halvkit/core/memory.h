#pragma once

#include <cstddef>

namespace halvkit::core {

// Asks the system to back the whole 2 MiB stretches of [data, data + size)
// with huge pages, where it offers them on request: a buffer of many
// megabytes written for the first time then takes one page fault every 2 MiB
// rather than every 4 KiB. Call it before the buffer is first written; a
// hint only, ignored where the system has no such thing.
void prefer_huge_pages(void* data, std::size_t size);

}  // namespace halvkit::core
