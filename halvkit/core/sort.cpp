/*
 * Sorts the caller's numbers in place, one overload per unsigned width; std::sort need not be
 * stable, but equal integers are indistinguishable, so that never shows.
 */
#include "halvkit/core/sort.h"

#include <algorithm>

namespace halvkit::core {

void sort_ascending(std::span<std::uint8_t> values) {
    std::sort(values.begin(), values.end());
}

void sort_ascending(std::span<std::uint16_t> values) {
    std::sort(values.begin(), values.end());
}

void sort_ascending(std::span<std::uint32_t> values) {
    std::sort(values.begin(), values.end());
}

void sort_ascending(std::span<std::uint64_t> values) {
    std::sort(values.begin(), values.end());
}

}  // namespace halvkit::core
