#include "halvkit/core/byte_io.h"

#include <gtest/gtest.h>

#include <limits>

namespace hc = halvkit::core;

using Bytes = std::vector<std::uint8_t>;

TEST(ByteWriter, LittleEndianValuesAndStrings) {
    hc::ByteWriter w;
    w.u16(0x1234);
    EXPECT_EQ(w.bytes, (Bytes{0x34, 0x12}));

    w.bytes.clear();
    w.i64(-1);
    EXPECT_EQ(w.bytes, Bytes(8, 0xFF));

    w.bytes.clear();
    w.u8(0xAB);
    w.u32(0x01020304);
    w.u64(0x1122334455667788ull);
    EXPECT_EQ(w.bytes, (Bytes{0xAB, 0x04, 0x03, 0x02, 0x01, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));

    w.bytes.clear();
    w.string("abc");
    EXPECT_EQ(w.bytes, (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
    w.bytes.clear();
    w.string("");
    EXPECT_EQ(w.bytes, (Bytes{0, 0, 0, 0}));
}

TEST(ByteWriter, PatchesAWrittenU32InPlace) {
    hc::ByteWriter w;
    w.u8(0xEE);
    const std::size_t at = w.bytes.size();
    w.u32(0);
    w.u16(0x0102);
    w.patch_u32(at, 0xA1B2C3D4);
    EXPECT_EQ(w.bytes, (Bytes{0xEE, 0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x01}));

    // Positions without four bytes behind them are left alone.
    const Bytes before = w.bytes;
    w.patch_u32(4, 0xFFFFFFFF);
    w.patch_u32(7, 0xFFFFFFFF);
    w.patch_u32(std::numeric_limits<std::size_t>::max(), 0xFFFFFFFF);
    EXPECT_EQ(w.bytes, before);
}

TEST(ByteReader, ReadsBackWhatTheWriterWrote) {
    hc::ByteWriter w;
    w.u8(200);
    w.u16(65000);
    w.u32(4000000000u);
    w.u64(std::numeric_limits<std::uint64_t>::max() - 5);
    w.i64(std::numeric_limits<std::int64_t>::min());
    hc::ByteReader r(w.bytes.data(), w.bytes.size());
    EXPECT_EQ(r.u8(), 200);
    EXPECT_EQ(r.u16(), 65000);
    EXPECT_EQ(r.u32(), 4000000000u);
    EXPECT_EQ(r.u64(), std::numeric_limits<std::uint64_t>::max() - 5);
    EXPECT_EQ(r.i64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_FALSE(r.u8());
}

TEST(ByteReader, AFailedReadLeavesThePosition) {
    const Bytes three{1, 2, 3};
    hc::ByteReader r(three.data(), three.size());
    EXPECT_FALSE(r.u32());
    EXPECT_EQ(r.pos, 0u);
    EXPECT_EQ(r.u8(), 1);
    EXPECT_FALSE(r.u64());
    EXPECT_FALSE(r.i64());
    EXPECT_FALSE(r.u32());
    EXPECT_EQ(r.pos, 1u);
    EXPECT_EQ(r.u8(), 2);
    EXPECT_EQ(r.u8(), 3);
    EXPECT_FALSE(r.u8());
    EXPECT_FALSE(r.u16());
    EXPECT_EQ(r.pos, 3u);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, EmptyInputFailsEveryWidth) {
    hc::ByteReader r(nullptr, 0);
    EXPECT_FALSE(r.u8());
    EXPECT_FALSE(r.u16());
    EXPECT_FALSE(r.u32());
    EXPECT_FALSE(r.u64());
    EXPECT_EQ(r.pos, 0u);
}
