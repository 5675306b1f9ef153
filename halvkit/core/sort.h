#pragma once

#include <cstdint>
#include <span>

namespace halvkit::core {

// Sorts the numbers ascending, as std::sort would. Compiled once for each
// width in sort.cpp: std::sort inline is some twenty kilobytes of
// instrumented code in the sanitizer build for every file that calls it.
void sort_ascending(std::span<std::uint8_t> values);
void sort_ascending(std::span<std::uint16_t> values);
void sort_ascending(std::span<std::uint32_t> values);
void sort_ascending(std::span<std::uint64_t> values);

}  // namespace halvkit::core
