#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace halvkit::core {

// Whether two lists of records holding integers only are equal: a stretch
// whose bytes are equal is equal, and only a stretch whose bytes differ goes
// through the records' own comparison, since equal records may differ in the
// bytes between their members. Long lists that twin games compare after every
// tick (an island's cells, a town's ledger) would otherwise go record by
// record through sanitized comparisons. Records with floating point must not
// come here: a NaN has equal bytes and is unequal.
template <typename T>
bool equal_records(const std::vector<T>& a, const std::vector<T>& b) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_floating_point_v<T>);
    if (a.size() != b.size()) return false;
    constexpr std::size_t kStretch = std::max<std::size_t>(1, 4096 / sizeof(T));
    for (std::size_t at = 0; at < a.size(); at += kStretch) {
        const std::size_t count = std::min(kStretch, a.size() - at);
        if (std::memcmp(a.data() + at, b.data() + at, count * sizeof(T)) == 0) continue;
        const auto from = static_cast<std::ptrdiff_t>(at);
        const auto to = static_cast<std::ptrdiff_t>(at + count);
        if (!std::equal(a.begin() + from, a.begin() + to, b.begin() + from)) return false;
    }
    return true;
}

}  // namespace halvkit::core
