/*
 * Checks a byte writer, a reader and a fixed-size record against literal byte lists and against
 * each other. The writer either appends to its bytes or is made at a given size and filled by
 * offset; the reader then walks or addresses those bytes and hands out records. Literal lists are
 * needed because a round trip alone would still pass if both sides shared the same wrong byte
 * order. Failures come in two kinds: a reader returns an empty or false result, while a record
 * access or a put outside the bounds ends the program.
 */
#include "halvkit/core/byte_io.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace hc = halvkit::core;

using Bytes = std::vector<std::uint8_t>;

TEST(ByteWriter, LittleEndianValuesAndStrings) {
    hc::ByteWriter w;
    w.u16(0x1234);
    EXPECT_EQ(w.bytes, (Bytes{0x34, 0x12}));

    w.bytes.clear();
    w.i64(-1);
    // Parentheses matter here: this is eight bytes of 0xFF, while braces would make the two bytes
    // 8 and 0xFF.
    EXPECT_EQ(w.bytes, Bytes(8, 0xFF));

    w.bytes.clear();
    w.u8(0xAB);
    w.u32(0x01020304);
    w.u64(0x1122334455667788ull);
    w.u32_be(0x01020304);
    EXPECT_EQ(w.bytes, (Bytes{0xAB, 0x04, 0x03, 0x02, 0x01, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                              0x01, 0x02, 0x03, 0x04}));

    w.bytes.clear();
    // A string is stored as a little-endian u32 length followed by its characters, with no
    // terminating zero.
    w.string("abc");
    EXPECT_EQ(w.bytes, (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
    w.bytes.clear();
    w.string("");
    EXPECT_EQ(w.bytes, (Bytes{0, 0, 0, 0}));
}

TEST(ByteWriter, PatchesAWrittenU32InPlace) {
    hc::ByteWriter w;
    w.u8(0xEE);
    // The offset must be taken before the placeholder is written. Here it is 1, so the patch
    // replaces bytes 1 to 4 and leaves 0xEE and the u16 as they were.
    const std::size_t at = w.bytes.size();
    w.u32(0);
    w.u16(0x0102);
    w.patch_u32(at, 0xA1B2C3D4);
    EXPECT_EQ(w.bytes, (Bytes{0xEE, 0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x01}));

    // Positions without four bytes behind them are left alone.
    const Bytes before = w.bytes;
    // With seven bytes the last patchable position is 3. For the largest size_t, position + 4
    // wraps to 3, so a bounds check written as that sum would let it through.
    w.patch_u32(4, 0xFFFFFFFF);
    w.patch_u32(7, 0xFFFFFFFF);
    w.patch_u32(std::numeric_limits<std::size_t>::max(), 0xFFFFFFFF);
    EXPECT_EQ(w.bytes, before);
}

TEST(ByteWriter, PutsIntoARecordMadeAtItsSize) {
    hc::ByteWriter w(12);
    w.put_u16(0, 0x0102);
    w.put_u32(2, 0x03040506);
    w.put_u8(6, 7);
    // The last argument is the field width: "abcdef" is cut to three characters and no zero is
    // added.
    w.put_text(7, "abcdef", 3);
    w.put_bytes(10, Bytes{9, 9});
    EXPECT_EQ(w.bytes, (Bytes{0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 7, 'a', 'b', 'c', 9, 9}));
    // Both writes would end at 13 in a record of 12. EXPECT_DEATH runs its statement in a child
    // process and matches the message on stderr.
    EXPECT_DEATH(w.put_u32(9, 1), "outside a record");
    EXPECT_DEATH(w.put_text(11, "xy", 2), "outside a record");
}

TEST(ByteReader, ReadsBackWhatTheWriterWrote) {
    hc::ByteWriter w;
    // The unsigned values have their top bit set, so a sign extension on the way back would show.
    // The reads must follow the order of the writes, as the bytes carry no type marks.
    w.u8(200);
    w.u16(65000);
    w.u32(4000000000u);
    w.u64(std::numeric_limits<std::uint64_t>::max() - 5);
    w.i64(std::numeric_limits<std::int64_t>::min());
    w.u32_be(0xA0B0C0D0);
    hc::ByteReader r(w.bytes);
    EXPECT_EQ(r.u8(), 200);
    EXPECT_EQ(r.u16(), 65000);
    EXPECT_EQ(r.u32(), 4000000000u);
    EXPECT_EQ(r.u64(), std::numeric_limits<std::uint64_t>::max() - 5);
    EXPECT_EQ(r.i64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r.u32_be(), 0xA0B0C0D0u);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_FALSE(r.u8());
}

TEST(ByteReader, AFailedReadLeavesThePosition) {
    const Bytes three{1, 2, 3};
    hc::ByteReader r(three);
    EXPECT_FALSE(r.u32());
    EXPECT_EQ(r.position(), 0u);
    EXPECT_EQ(r.u8(), 1);
    EXPECT_FALSE(r.u64());
    EXPECT_FALSE(r.i64());
    EXPECT_FALSE(r.u32());
    EXPECT_FALSE(r.u32_be());
    // Two bytes are left at this point, so a request for three must fail as a whole and not return
    // a shorter piece.
    EXPECT_FALSE(r.bytes(3));
    EXPECT_FALSE(r.record<3>());
    EXPECT_FALSE(r.skip(3));
    EXPECT_EQ(r.position(), 1u);
    EXPECT_EQ(r.u8(), 2);
    EXPECT_EQ(r.u8(), 3);
    EXPECT_FALSE(r.u8());
    EXPECT_FALSE(r.u16());
    EXPECT_EQ(r.position(), 3u);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_FALSE(r.seek(4));
    EXPECT_TRUE(r.seek(1));
    EXPECT_EQ(r.u16(), 0x0302);

    const hc::ByteReader empty;
    EXPECT_FALSE(empty.u8_at(0));
    EXPECT_FALSE(empty.bytes_at(0, 1));
    // An empty range at the very end is valid, even in a reader without data.
    EXPECT_TRUE(empty.bytes_at(0, 0));
}

TEST(ByteReader, ReadsAtOffsetsOnlyWhatLiesInside) {
    const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const hc::ByteReader r(bytes);
    struct Case {
        std::uint64_t offset;
        std::optional<std::uint32_t> u32;
        std::optional<std::uint16_t> u16_be;
    };
    // With nine bytes the last u32 starts at 5 and the last u16 at 7, so offset 6 has room only
    // for the u16. At the largest value less one, adding 4 wraps to 2, which a check on the sum
    // would accept.
    const Case cases[] = {
        {0, 0x04030201, 0x0102},
        {5, 0x09080706, 0x0607},
        {6, std::nullopt, 0x0708},
        {8, std::nullopt, std::nullopt},
        {9, std::nullopt, std::nullopt},
        {std::numeric_limits<std::uint64_t>::max() - 1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(r.u32_at(c.offset), c.u32);
        EXPECT_EQ(r.u16_be_at(c.offset), c.u16_be);
        EXPECT_EQ(r.record_at<4>(c.offset).has_value(), c.u32.has_value());
    }
    // Reads by offset do not move the position.
    EXPECT_EQ(r.position(), 0u);
    EXPECT_EQ(r.u64_at(1), 0x0908070605040302u);
    EXPECT_EQ(r.bytes_at(7, 2)->size(), 2u);
    EXPECT_FALSE(r.bytes_at(7, 3));
}

TEST(ByteRecord, ReadsAFixedRecordAndItsParts) {
    hc::ByteWriter w(24);
    w.put_u32(0, 0xDEADBEEF);
    // 513 is 0x0201, stored as 01 02, so the big-endian read gives 0x0102 and byte 5 is 2.
    w.put_u16(4, 513);
    w.put_text(8, "Name", 8);
    w.put_u64(16, 0x0102030405060708ull);
    hc::ByteReader r(w.bytes);
    const auto record = r.record<24>();
    ASSERT_TRUE(record);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(record->u32(0), 0xDEADBEEFu);
    EXPECT_EQ(record->u32_be(0), 0xEFBEADDEu);
    EXPECT_EQ(record->u16(4), 513);
    EXPECT_EQ(record->u16_be(4), 0x0102);
    EXPECT_EQ(record->u8(5), 2);
    EXPECT_EQ(record->text(8, 8), "Name");
    EXPECT_EQ(record->text(8, 2), "Na");
    EXPECT_EQ(record->u64(16), 0x0102030405060708ull);
    // Offsets in a nested record count from its own start: byte 7 here is byte 23 of the outer
    // one, the high byte of the u64.
    const hc::ByteRecord<8> tail = record->record<8>(16);
    EXPECT_EQ(tail.u8(7), 1);
    EXPECT_EQ(record->span(4, 2).size(), 2u);

    // A text that fills its whole field has no zero.
    const Bytes full{'a', 'b', 'c'};
    EXPECT_EQ(hc::ByteReader(full).record_at<3>(0)->text(0, 3), "abc");
}

TEST(ByteRecord, AReadBeyondItsSizeEndsTheProgram) {
    const std::array<std::uint8_t, 8> bytes{};
    const hc::ByteRecord<8> record{std::span<const std::uint8_t, 8>(bytes)};
    // Four bytes from 5 end at 9, one past the record.
    EXPECT_DEATH((void)record.u32(5), "outside a record");
    EXPECT_DEATH((void)record.u8(8), "outside a record");
    EXPECT_DEATH((void)record.text(4, 5), "outside a record");
    EXPECT_DEATH((void)record.record<4>(6), "outside a record");
    // The largest size_t plus 8 wraps to 7, which looks in range, so the check must hold without
    // relying on that sum.
    EXPECT_DEATH((void)record.u64(std::numeric_limits<std::size_t>::max()), "outside a record");
}
