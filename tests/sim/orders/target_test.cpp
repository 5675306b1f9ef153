/*
 * Pins the little-endian record of a target by writing one and reading it back, then feeds the
 * reader kinds around its limit and every truncated length to fix both its result and the values
 * it leaves behind.
 */
#include "sim/orders/target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace tavro::sim {
namespace {

using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;

TEST(TargetForm, TwentyBytesInFieldOrder) {
    // Every byte differs, so a swapped field or byte order shows up: 0x0102 must come out as 02
    // 01.
    const Target target{4, 0x0102, 0x03, 0x04050607, 0x08090A0B, 0x0C0D0E0F, 0x10111213};
    ByteWriter out;
    write_target(out, target);
    const std::vector<std::uint8_t> expected = {0x04, 0x02, 0x01, 0x03, 0x07, 0x06, 0x05, 0x04, 0x0B, 0x0A,
                                                0x09, 0x08, 0x0F, 0x0E, 0x0D, 0x0C, 0x13, 0x12, 0x11, 0x10};
    EXPECT_EQ(out.bytes, expected);
    EXPECT_EQ(out.bytes.size(), kTargetBytes);

    ByteReader in(out.bytes);
    Target read;
    EXPECT_TRUE(read_target(in, read));
    EXPECT_EQ(read, target);
    EXPECT_EQ(read.extra, target.extra);  // not compared by ==
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(TargetForm, KindsAboveSixAndShortBytesFail) {
    for (const std::uint8_t kind : {0, 6, 7, 255}) {
        std::vector<std::uint8_t> bytes(kTargetBytes, 0);
        bytes[0] = kind;
        // Byte 12 is the low byte of the id, which must still be read after a rejected kind.
        bytes[12] = 9;
        ByteReader in(bytes);
        Target read;
        EXPECT_EQ(read_target(in, read), kind <= 6) << int(kind);
        // The value stays as read, for a reader that reports damage itself.
        EXPECT_EQ(read.kind, kind);
        EXPECT_EQ(read.id, 9u);
    }
    const std::vector<std::uint8_t> bytes(kTargetBytes, 1);
    for (std::size_t length = 0; length < kTargetBytes; ++length) {
        ByteReader in(std::span<const std::uint8_t>(bytes).first(length));
        // Starting from 3 tells a cleared field from an untouched one. Even at 19 bytes, extra
        // must be 0 rather than a value built from the bytes present.
        Target read{3, 3, 3, 3, 3, 3, 3};
        EXPECT_FALSE(read_target(in, read)) << length;
        EXPECT_EQ(read.extra, 0u) << length;
    }
}

}  // namespace
}  // namespace tavro::sim
