// A message that announces more entries than it holds is refused before
// anything is reserved for them: a peer cannot make this computer allocate
// by lying about a count.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "net/codec.h"
#include "tests/alloc/allocation_counter.h"

namespace tavro::net {
namespace {

TEST(NetCodecAllocations, AHugeCountWithTenBytesLeftReservesNothing) {
    // The kind byte and the fields before the first list of each kind that
    // has one, then the count and ten bytes.
    const struct {
        const char* name;
        std::vector<std::uint8_t> head;
    } kinds[] = {
        {"command batch", {1}},
        {"refused", {4, 9}},
        {"snapshot", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"turn", {6, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"roster", {7}},
        {"desync", {8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"lobby seats", {9, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"standby", {13}},
        {"hello name", {0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"package files", {18}},
        {"part", {17, 1, 0, 0x11, 0}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        halvkit::core::ByteWriter out;
        out.append(kind.head);
        out.u32(0xFFFFFFFF);
        out.append(std::vector<std::uint8_t>(10, 1));
        bool decoded = true;
        const auto stats = tavro_test::count_allocations([&] { decoded = decode(out.bytes).has_value(); });
        EXPECT_FALSE(decoded);
        EXPECT_EQ(stats.count, 0u);
    }
}

}  // namespace
}  // namespace tavro::net
