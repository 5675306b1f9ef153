/*
 * Checks the reading of islands from a row of named chunks, and that islands written out read back
 * the same. A header chunk (INSEL3, INSEL4 or INSEL5) opens an island, and the tile and extension
 * chunks after it belong to the latest header, so the order of chunks carries meaning. Many
 * payloads come from fill(), whose values the tests work out again from the offset with at, u8,
 * u16, u32 and bits; a field read from the wrong place then shows up as a wrong value.
 */
#include "assets/island_file.h"

#include <gtest/gtest.h>

#include "tests/assets/record_pattern.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/scenario_records.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
using namespace record_pattern;

namespace {

// A failed load is recorded with its message and gives an empty list. Callers therefore use at(0),
// which throws on an empty list where [0] would be undefined.
std::vector<ta::Island> load_islands(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    auto r = ta::load_islands(file_of(chunks));
    EXPECT_TRUE(r.ok()) << (!r.ok() ? r.error().message : "");
    return r.ok() ? std::move(r).value() : std::vector<ta::Island>{};
}

// A header payload of `size` bytes: number, width and height, and the given
// deposit count and records.
Bytes header(std::size_t size, std::uint8_t width, std::uint8_t deposits = 0) {
    Bytes b(size, 0);
    b[0] = 9;
    b[1] = width;
    b[2] = width;
    // The deposit count is set only from 102 bytes on, the length at which the reader starts to
    // take deposits from a header.
    if (size >= 102) b[26] = deposits;
    return b;
}

}  // namespace

TEST(IslandGolden, Header) {
    using R = ta::IslandHeader;
    const Bytes b = fill(116);
    // INSEL4 is used because its size class is read as stored. An INSEL5 header may work the class
    // out from the width, and the value at offset 98 would not show.
    const auto islands = load_islands({{"INSEL4", b}});
    ASSERT_EQ(islands.size(), 1u);
    const R& h = islands[0].header;
    // flags is the whole of byte 3, while drought_start and flag2 are taken from that same byte,
    // so the three must agree.
    expect_fields(h, {
                         FIELD(R, number, u8(0)),
                         FIELD(R, width, u8(1)),
                         FIELD(R, height, u8(2)),
                         FIELD(R, flags, u8(3)),
                         FIELD(R, x, u16(4)),
                         FIELD(R, y, u16(6)),
                         FIELD(R, template_number, u16(96)),
                         FIELD(R, size_class, u16(98)),
                         FIELD(R, climate, u8(100)),
                         FIELD(R, no_template, 1),
                         FIELD(R, player_bits, u8(27)),
                         FIELD(R, state_a, bits(8, 0, 2)),
                         FIELD(R, epoch, bits(10, 0, 3)),
                         FIELD(R, fertility, u32(92)),
                         FIELD(R, drought, u8(102)),
                         FIELD(R, drought_time, u32(108)),
                         FIELD(R, explored, u32(104)),
                         FIELD(R, drought_start, bits(3, 0, 1)),
                         FIELD(R, flag2, bits(3, 2, 1)),
                     });
    EXPECT_EQ(h.chunk, "INSEL4");
    // Guards the test itself: if the pattern held two or less here, the size check below would say
    // nothing about the limit.
    ASSERT_EQ(u8(26), 27u);  // a count above two reads two
    ASSERT_EQ(h.deposits.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Deposit records are eight bytes long and start at offset 28, so the second one is at 36.
        const std::size_t o = 28 + 8 * i;
        const ta::IslandHeader::Deposit& d = h.deposits[i];
        EXPECT_EQ(d.kind, u8(o));
        EXPECT_EQ(d.x, u8(o + 1));
        EXPECT_EQ(d.y, u8(o + 2));
        EXPECT_EQ(d.known, ta::SlotSet(at(o + 3)));
        EXPECT_EQ(d.flag, u8(o + 4));
        EXPECT_EQ(d.value, u16(o + 6));
    }
    ASSERT_EQ(h.craters.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // Crater records start at 60 and are eight bytes long too, but their position begins one
        // byte into the record.
        const std::size_t o = 60 + 8 * i;
        EXPECT_EQ(h.craters[i],
                  (ta::IslandHeader::Crater{at(o + 1), at(o + 2), static_cast<std::uint16_t>(u16(o + 6))}));
    }
    EXPECT_EQ(h.raw, b);
    EXPECT_TRUE(islands[0].layers.empty());

    // Written back and read again, the fields are the same.
    ta::IslandHeader again = load_islands({{"INSEL4", halvwrite::island_header(h)}}).at(0).header;
    // The payload copy is set equal first, so that only the decoded fields decide the comparison.
    again.raw = h.raw;
    EXPECT_EQ(again, h);
}

TEST(IslandFile, ShortHeadersReadOnlyWhatTheyHold) {
    struct Case {
        std::size_t size;
        bool full, drought;
    };
    // The sizes lie on both sides of two limits. 101 bytes already contain the climate at offset
    // 100, yet the fields checked here stay at their defaults until 102. In the same way 111 bytes
    // contain the drought byte at 102, but it is read only when the four bytes of drought_time at
    // 108 fit as well, which takes 112.
    for (const Case& c : {Case{8, false, false}, Case{101, false, false}, Case{102, true, false},
                          Case{111, true, false}, Case{112, true, true}}) {
        SCOPED_TRACE(c.size);
        const ta::IslandHeader h = load_islands({{"INSEL5", fill(c.size)}}).at(0).header;
        EXPECT_EQ(h.number, u8(0));
        EXPECT_EQ(h.x, u16(4));
        EXPECT_EQ(h.y, u16(6));
        // A header too short for a template number gets 0xFFFF, which stands for no template; 0
        // would name a real one.
        EXPECT_EQ(h.template_number, c.full ? u16(96) : 0xFFFF);
        EXPECT_EQ(h.player_bits, c.full ? u8(27) : 0);
        EXPECT_EQ(h.deposits.size(), c.full ? 2u : 0u);
        EXPECT_EQ(h.climate, c.full ? u8(100) : 0);
        EXPECT_EQ(h.drought, c.drought ? u8(102) : 0);
        EXPECT_EQ(h.drought_time, c.drought ? u32(108) : 0);
        EXPECT_EQ(h.raw.size(), c.size);
    }
    const ta::IslandHeader eight = load_islands({{"INSEL5", header(8, 20)}}).at(0).header;
    EXPECT_EQ(eight.template_number, 0xFFFF);
    EXPECT_EQ(eight.size_class, 0);
    // Follows from the missing number: 0xFFFF gives an empty path, not a file numbered 65535.
    EXPECT_EQ(eight.template_path(), "");
}

TEST(IslandFile, Insel5WorksOutTheSizeClassFromTheWidth) {
    // Each limit is tested with the width on either side. Class 0 goes up to 32, class 1 to 42,
    // class 2 to 55, class 3 to 75 and class 4 to 110. A width above 110 has no class of its own
    // and keeps the stored one.
    const std::pair<std::uint8_t, std::uint16_t> cases[] = {
        {1, 0},  {32, 0}, {33, 1}, {42, 1},  {43, 2},   {55, 2},   {56, 3},
        {60, 3}, {75, 3}, {76, 4}, {110, 4}, {111, 77}, {255, 77},
    };
    for (const auto& [width, size_class] : cases) {
        SCOPED_TRACE(int{width});
        Bytes b = header(116, width);
        // 77 is none of the classes 0 to 4, so finding it in the result proves that the stored
        // value was used.
        put16(b, 98, 77);
        EXPECT_EQ(load_islands({{"INSEL5", b}}).at(0).header.size_class, size_class);
        EXPECT_EQ(load_islands({{"INSEL4", b}}).at(0).header.size_class, 77);
        EXPECT_EQ(load_islands({{"INSEL3", b}}).at(0).header.size_class, 77);
    }
}

TEST(IslandFile, DepositsOfTheHeader) {
    Bytes b = header(116, 20, 5);
    b[28] = 0;  // the first record holds no deposit
    b[29] = 1;
    b[36] = 3;
    b[37] = 4;
    b[44] = 2;  // a third record is never read
    // The header claims five records, but two are looked at and the empty one is left out. The
    // second record thus ends up at index 0: a place in this list is not a record number.
    const auto deposits = load_islands({{"INSEL5", b}}).at(0).header.deposits;
    ASSERT_EQ(deposits.size(), 1u);
    EXPECT_EQ(deposits[0].kind, 3);
    EXPECT_EQ(deposits[0].x, 4);
}

TEST(IslandFile, TileLayers) {
    Bytes small = fill(16);
    // Each tile chunk adds a layer, even one without bytes, so the layers keep the order of the
    // chunks. The unknown chunk between them and the end is passed over whatever its length.
    const auto islands = load_islands(
        {{"INSEL5", header(8, 20)}, {"INSELHAUS", small}, {"INSELHAUS", {}}, {"OTHER", Bytes(3, 0)}});
    ASSERT_EQ(islands.size(), 1u);
    ASSERT_EQ(islands[0].layers.size(), 2u);
    ASSERT_EQ(islands[0].layers[0].size(), 2u);
    EXPECT_TRUE(islands[0].layers[1].empty());
    for (int i = 0; i < 2; ++i) {
        // Eight bytes a tile, with x and y in one byte each, so this form reaches no further than
        // position 255.
        const std::size_t o = 8 * i;
        EXPECT_EQ(islands[0].layers[0][i],
                  (ta::IslandTile{static_cast<std::uint16_t>(u16(o)), at(o + 2), at(o + 3),
                                  static_cast<std::uint32_t>(u32(o + 4))}));
    }
    // Writing the tiles gives the same bytes again, which shows that no part of a tile is lost in
    // reading.
    EXPECT_EQ(halvwrite::island_tiles(islands[0].layers[0]), small);

    const Bytes large = fill(20);
    const auto big = load_islands({{"INSEL5", header(8, 20)}, {"TAVROHAUS", large}});
    ASSERT_EQ(big.at(0).layers.size(), 1u);
    for (int i = 0; i < 2; ++i) {
        // Here x and y take two bytes each, which moves the last word from offset 4 to 6 and makes
        // a tile ten bytes long.
        const std::size_t o = 10 * i;
        EXPECT_EQ(
            big[0].layers[0][i],
            (ta::IslandTile{static_cast<std::uint16_t>(u16(o)), static_cast<std::uint16_t>(u16(o + 2)),
                            static_cast<std::uint16_t>(u16(o + 4)), static_cast<std::uint32_t>(u32(o + 6))}));
    }
    EXPECT_EQ(ta::large_tile_bytes(big[0].layers[0]), large);

    // Tiles go to the island whose header came last.
    const auto two =
        load_islands({{"INSEL5", header(8, 20)}, {"INSEL5", header(8, 30)}, {"INSELHAUS", Bytes(8, 0)}});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[0].layers.empty());
    EXPECT_EQ(two[1].layers.size(), 1u);
}

TEST(IslandFile, Insel5WorksOutTheSizeClassFromTheWidenedWidth) {
    // A wide island's header holds only the low byte of its width: 300 tiles
    // would otherwise read as the 44 tiles of class 2.
    const struct {
        std::uint16_t width;
        std::uint16_t size_class;
    } cases[] = {{300, 4}, {256, 4}, {100, 4}, {40, 1}, {111, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Bytes b = header(116, static_cast<std::uint8_t>(c.width & 0xFF));
        // The stored class 4 must stay for the widths above 110. For 100 the same 4 is worked out,
        // and 40 must give 1 in spite of the stored value. The class can be right only if it is
        // settled with the width from TAVROISL, which comes after the header.
        put16(b, 98, 4);
        Bytes extra(5, 0);
        put16(extra, 0, c.width);
        put16(extra, 2, 20);
        EXPECT_EQ(load_islands({{"INSEL5", b}, {"TAVROISL", extra}}).at(0).header.size_class, c.size_class);
        // An INSEL4 header keeps its stored class, here 2, even when the extra chunk widens the
        // island.
        put16(b, 98, 2);
        EXPECT_EQ(load_islands({{"INSEL4", b}, {"TAVROISL", extra}}).at(0).header.size_class, 2);
    }
}

TEST(IslandFile, ExtraChunkWidensTheIsland) {
    Bytes h = header(116, 20, 2);
    h[28] = 2;
    h[29] = 5;
    h[36] = 3;
    h[37] = 6;
    // 300 x 280, four positions, then the records of deposits 3 and 4.
    Bytes extra(5 + 16 + 16, 0);
    // The chunk holds width and height in two bytes each, the number of positions in one byte,
    // then four bytes for each position. Records of eight bytes follow for the deposits beyond the
    // two in the header. With four positions that makes 5 + 16 + 16 = 37 bytes.
    put16(extra, 0, 300);
    put16(extra, 2, 280);
    extra[4] = 4;
    // The first two replace the positions in the header, where the x bytes are 5 and 6; 290 would
    // not fit into such a byte.
    const std::uint16_t positions[4][2] = {{290, 270}, {1, 2}, {100, 200}, {7, 8}};
    for (int i = 0; i < 4; ++i) {
        put16(extra, 5 + 4 * i, positions[i][0]);
        put16(extra, 7 + 4 * i, positions[i][1]);
    }
    const std::size_t records = 5 + 16;
    extra[records] = 2;       // deposit 3: ore
    extra[records + 1] = 99;  // its own x and y are ignored
    extra[records + 2] = 98;
    extra[records + 3] = 0x11;
    extra[records + 4] = 1;
    put16(extra, records + 6, 1234);
    extra[records + 8] = 0;  // deposit 4 holds nothing
    const ta::IslandHeader island = load_islands({{"INSEL5", h}, {"TAVROISL", extra}}).at(0).header;
    EXPECT_EQ(island.width, 300);
    EXPECT_EQ(island.height, 280);
    // Four positions give three deposits, because the fourth has an empty record and is left out
    // together with its position (7, 8).
    ASSERT_EQ(island.deposits.size(), 3u);
    EXPECT_EQ(island.deposits[0].kind, 2);
    EXPECT_EQ(island.deposits[0].x, 290);
    EXPECT_EQ(island.deposits[0].y, 270);
    EXPECT_EQ(island.deposits[1].kind, 3);
    EXPECT_EQ(island.deposits[1].x, 1);
    EXPECT_EQ(island.deposits[2].kind, 2);
    EXPECT_EQ(island.deposits[2].x, 100);
    EXPECT_EQ(island.deposits[2].y, 200);
    EXPECT_EQ(island.deposits[2].known, ta::SlotSet(0x11));
    EXPECT_EQ(island.deposits[2].flag, 1);
    EXPECT_EQ(island.deposits[2].value, 1234);

    // The largest world's side is accepted, anything larger is refused.
    Bytes side(5, 0);
    put16(side, 0, 4096);
    put16(side, 2, 4096);
    EXPECT_EQ(load_islands({{"INSEL5", header(8, 20)}, {"TAVROISL", side}}).at(0).header.width, 4096);
}

TEST(IslandFile, LargeIslandWrittenBackAndReadAgain) {
    ta::Island island;
    island.header.chunk = "INSEL4";
    island.header.number = 3;
    island.header.width = 300;
    island.header.height = 280;
    island.header.template_number = 0xFFFF;
    // Four deposits are two more than a header holds, so the others must go through the extra
    // chunk. Their x runs 250, 260, 270, 280, past what one byte can store. The kind is 2 or 3 and
    // never 0, since a deposit of kind 0 would be missing after reading.
    for (std::uint16_t i = 0; i < 4; ++i) {
        ta::IslandHeader::Deposit d;
        d.kind = static_cast<std::uint8_t>(2 + i % 2);
        d.x = static_cast<std::uint16_t>(250 + 10 * i);
        d.y = static_cast<std::uint16_t>(5 + 60 * i);
        d.known = ta::SlotSet(static_cast<std::uint32_t>(1u << i));
        d.value = static_cast<std::uint16_t>(100 * i);
        island.header.deposits.push_back(d);
    }
    island.layers.resize(2);
    // The tiles cover the edges of the 300 x 280 island and both sides of the step from 255 to
    // 256, where a position cut to one byte would fall back to 0. The last word contains x, so
    // tiles of different columns also differ there.
    for (std::uint16_t y : {0, 140, 279}) {
        for (std::uint16_t x : {0, 255, 256, 299}) {
            island.layers[0].push_back(ta::IslandTile{1201, x, y, 0x01C0C000u | x});
        }
    }
    island.layers[1].push_back(ta::IslandTile{2101, 260, 270, 3});

    halvwrite::ChunkFileWriter out;
    halvwrite::add_island(out, island);
    const ta::ChunkFile file = ta::ChunkFile::from_bytes(out.bytes).value();
    std::vector<std::string> names;
    for (const ta::Chunk& c : file.chunks) names.push_back(c.name);
    // The size chunk stands between the header and the tiles, and each of the two layers becomes a
    // chunk of its own.
    EXPECT_EQ(names, (std::vector<std::string>{"INSEL4", "TAVROISL", "TAVROHAUS", "TAVROHAUS"}));

    auto read = ta::load_islands(file);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value().size(), 1u);
    ta::Island back = read.value()[0];
    // The island built by hand has no payload copy, but reading fills one in; it is cleared so
    // that the rest can be compared.
    back.header.raw.clear();
    EXPECT_EQ(back, island);
}

TEST(IslandFile, Errors) {
    const Bytes good = header(116, 20);
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, Bytes>> chunks;
        std::string message;
    };
    Bytes huge(5, 0);
    // One more than the largest side allowed. The other case uses 65535, the largest 16-bit value,
    // which must not be taken for a negative and so small height.
    put16(huge, 0, 4097);
    put16(huge, 2, 10);
    Bytes tall(5, 0);
    put16(tall, 0, 10);
    put16(tall, 2, 65535);
    Bytes three(5 + 12, 0);  // three positions but no record for the third deposit
    three[4] = 3;
    // Two positions need eight bytes, and only seven follow the count.
    Bytes two_positions(5 + 7, 0);
    two_positions[4] = 2;
    // One bad chunk fails the whole load, even after a sound island. A tile chunk without bytes
    // still needs a header in front of it. The messages are compared in full, including the name
    // of the chunk.
    const Case cases[] = {
        {"short INSEL5", {{"INSEL5", Bytes(7, 0)}}, "INSEL5 chunk too small"},
        {"short INSEL3 after a sound island", {{"INSEL5", good}, {"INSEL3", {}}}, "INSEL3 chunk too small"},
        {"tiles first",
         {{"INSELHAUS", Bytes(8, 0)}, {"INSEL5", good}},
         "INSELHAUS chunk without preceding island header"},
        {"large tiles first", {{"TAVROHAUS", {}}}, "TAVROHAUS chunk without preceding island header"},
        {"extra first", {{"TAVROISL", Bytes(5, 0)}}, "TAVROISL chunk without preceding island header"},
        {"12 tile bytes",
         {{"INSEL5", good}, {"INSELHAUS", Bytes(12, 0)}},
         "INSELHAUS size is not a multiple of 8"},
        {"15 large tile bytes",
         {{"INSEL5", good}, {"TAVROHAUS", Bytes(15, 0)}},
         "TAVROHAUS size is not a multiple of 10"},
        {"4 extra bytes", {{"INSEL5", good}, {"TAVROISL", Bytes(4, 0)}}, "TAVROISL chunk too small"},
        {"positions missing", {{"INSEL5", good}, {"TAVROISL", two_positions}}, "TAVROISL chunk too small"},
        {"record missing", {{"INSEL5", good}, {"TAVROISL", three}}, "TAVROISL chunk too small"},
        {"too wide", {{"INSEL5", good}, {"TAVROISL", huge}}, "TAVROISL island size 4097 x 10 exceeds 4096"},
        {"too tall", {{"INSEL5", good}, {"TAVROISL", tall}}, "TAVROISL island size 10 x 65535 exceeds 4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = ta::load_islands(file_of(c.chunks));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::damaged);
        EXPECT_EQ(r.error().message, c.message);
    }
    EXPECT_TRUE(load_islands({}).empty());
    // Chunk names must match as a whole. These only resemble known ones and are passed over,
    // although their lengths would be errors in the real chunks.
    EXPECT_TRUE(
        load_islands({{"INSEL6", Bytes(2, 0)}, {"INSEL", Bytes(2, 0)}, {"INSELHAUS2", Bytes(3, 0)}}).empty());
}

TEST(IslandFile, TemplatePath) {
    struct Case {
        std::uint16_t number;
        std::uint16_t size_class;
        std::uint8_t climate;
        bool no_template;
        const char* path;
    };
    // The climate picks the folder, Nord for 0 and 2 and Sued for 1 and 3. The size class picks
    // lit, mit, med, big or lar, and the number is padded to at least two digits: climate 1, class
    // 2 and number 7 give Sued/med07.scp. The path is empty for number 0xFFFF, for an island
    // marked as having no template, and for a climate or class past the last one.
    const Case cases[] = {
        {3, 0, 0, false, "Nord/lit03.scp"},
        {7, 2, 1, false, "Sued/med07.scp"},
        {12, 1, 2, false, "Nord/mit12.scp"},
        {0, 3, 3, false, "Sued/big00.scp"},
        {123, 4, 0, false, "Nord/lar123.scp"},
        {0xFFFF, 0, 0, false, ""},
        {3, 0, 0, true, ""},
        {3, 0, 4, false, ""},
        {3, 5, 0, false, ""},
        {65534, 4, 3, false, "Sued/lar65534.scp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ta::IslandHeader h;
        h.template_number = c.number;
        h.size_class = c.size_class;
        h.climate = c.climate;
        h.no_template = c.no_template;
        EXPECT_EQ(h.template_path(), c.path);
    }
}
