#include "halvkit/core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The advice changes how memory is backed, never what it holds, and any
// range is taken: none at all, a few bytes, or megabytes not on a 2 MiB line.
TEST(PreferHugePages, AnyRangeKeepsItsBytes) {
    std::vector<std::uint8_t> buffer((std::size_t{9} << 20) + 123, 0x5A);
    const struct {
        std::size_t offset;
        std::size_t size;
    } cases[] = {{0, 0}, {1, 10}, {3, (std::size_t{4} << 20) + 7}, {0, buffer.size()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        halvkit::core::prefer_huge_pages(buffer.data() + c.offset, c.size);
        for (std::size_t i = 0; i < buffer.size(); i += 4099) ASSERT_EQ(buffer[i], 0x5A) << i;
    }
    halvkit::core::prefer_huge_pages(nullptr, 1 << 22);
    halvkit::core::prefer_huge_pages(buffer.data() + 5, SIZE_MAX);
}

}  // namespace
