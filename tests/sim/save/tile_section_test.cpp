// The tiles of an extension chunk: the cells in which the World differs
// from the islands of the Halvoria chunks in front of it.

#include "sim/save/tile_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/save/decoded.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/save/save_fixture.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds one sample game twice: as the bytes of its file and as the World loaded from them.
// tiles_of writes the cells in which a World differs from such bytes, and read turns that payload
// back into overrides. Both need the building table, since a record names a cell by building id
// and part and not by its graphic. The tests change copies of the loaded World, so the bytes stay
// the unchanged side of the comparison.
struct SampleTiles : ::testing::Test {
    // Must be declared before loaded, whose initializer reads it: members are initialized in the
    // order of their declaration.
    const Bytes original = halvwrite::game_bytes(halvwrite::sample_game(), true);
    const sample::Loaded loaded = sample::load(sample::file_of(original));
    const assets::BuildingTable& table = sample::Installation::get().buildings;

    Bytes tiles_of(const World& world, const Bytes& bytes) const {
        return fixture::payload_of([&](Writer& w) { write_tiles(w, world, table, bytes); });
    }
    fixture::ReadBack<std::vector<Decoded::TileOverride>> read(const Bytes& payload) const {
        return fixture::read_payload(payload, [&](Reader& in) { return read_tiles(in, table); });
    }
};

TEST_F(SampleTiles, AnUnchangedWorldHasNone) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // Four zero bytes are a count of 0 with no records behind it.
    EXPECT_EQ(tiles_of(loaded.value(), original), Bytes(4, 0));
}

TEST_F(SampleTiles, ChangedCellsAndIslandsOfAnotherSizeAreWritten) {
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    World world = loaded.value();
    IslandMap& first = world.islands[0].map;
    // Cells lie row by row, so this is the tile at x 2, y 3; ground[1] below is x 1, y 0.
    MapCell& cell = first.cells[3 * first.width + 2];
    // Flipping a bit changes the cell whatever the sample holds there.
    cell.variant = static_cast<std::uint8_t>(cell.variant ^ 1);
    first.ground[1].owner = 3;
    const auto one = read(tiles_of(world, original));
    ASSERT_TRUE(one.whole);
    ASSERT_EQ(one.value.size(), 2u);
    EXPECT_EQ(one.value[0].x, 1u);  // the ground cell comes first in tile order
    EXPECT_EQ(one.value[0].y, 0u);
    EXPECT_EQ(one.value[0].layer, 1);
    EXPECT_EQ(one.value[0].cell, first.ground[1]);
    EXPECT_EQ(one.value[1].island, world.islands[0].number);
    EXPECT_EQ(one.value[1].x, 2u);
    EXPECT_EQ(one.value[1].y, 3u);
    EXPECT_EQ(one.value[1].layer, 0);
    EXPECT_EQ(one.value[1].cell, cell);

    // An island one column wider than its source is written whole, row by
    // row, its building cell before its ground cell at each tile.
    World wider = loaded.value();
    // A reference into wider, so the assignment of grown below replaces the island's map itself.
    IslandMap& map = wider.islands[1].map;
    IslandMap grown(map.width + 1, map.height);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            // The two maps have different row lengths, so each side is indexed by its own width; a
            // straight copy would shift every row after the first.
            grown.cells[y * grown.width + x] = map.cells[y * map.width + x];
            grown.ground[y * grown.width + x] = map.ground[y * map.width + x];
        }
    }
    map = grown;
    const auto whole = read(tiles_of(wider, original));
    ASSERT_TRUE(whole.whole);
    // map is the grown one by now, so its width counts the added column, whose cells are written
    // as well: a map of 10 by 4 grown to 11 by 4 gives 2 * 11 * 4 = 88 records. The other islands
    // match their source and add none.
    ASSERT_EQ(whole.value.size(), 2u * map.width * map.height);
    for (std::size_t i = 0; i < whole.value.size(); ++i) {
        const Decoded::TileOverride& tile = whole.value[i];
        ASSERT_EQ(tile.island, wider.islands[1].number);
        // Two records to a tile: with a width of 11, record 25 belongs to tile 12, which is x 1, y
        // 1, and its odd index makes it the ground layer.
        ASSERT_EQ(tile.x, (i / 2) % map.width);
        ASSERT_EQ(tile.y, (i / 2) / map.width);
        ASSERT_EQ(tile.layer, i % 2);
        ASSERT_EQ(tile.cell, (i % 2 == 0 ? map.cells : map.ground)[i / 2]);
    }

    // Bytes that are no chunk file make every cell an override.
    std::size_t cells = 0;
    for (const WorldIsland& island : world.islands) cells += 2u * island.map.width * island.map.height;
    EXPECT_EQ(read(tiles_of(world, Bytes{1, 2, 3})).value.size(), cells);
}

TEST_F(SampleTiles, TheReaderNamesCellsByBuildingAndPart) {
    // A building of more than one tile.
    const auto found =
        std::find_if(table.types.begin(), table.types.end(),
                     [](const assets::BuildingType& t) { return t.id != 0 && t.size_x * t.size_y > 1; });
    ASSERT_NE(found, table.types.end());
    const assets::BuildingType& type = *found;
    const std::uint64_t parts = std::uint64_t{type.size_x} * type.size_y;
    // One record of 17 bytes: island, two coordinates, layer, building id, part, and five bytes
    // for the rest of the cell.
    const auto record = [&](std::uint32_t id, std::uint16_t part) {
        return fixture::payload_of([&](Writer& w) {
            w.u8(9);
            w.u16(1);
            w.u16(2);
            w.u8(1);
            w.u32(id);
            w.u16(part);
            for (std::uint8_t b = 1; b <= 5; ++b) w.u8(b);
        });
    };
    const auto list = [](const std::vector<Bytes>& records) {
        // With no zeros asked for, this is just the count that stands before the records.
        Bytes payload = fixture::counted_zeros(static_cast<std::uint32_t>(records.size()), 0);
        for (const Bytes& r : records) payload.insert(payload.end(), r.begin(), r.end());
        return payload;
    };
    // The highest part allowed, and an empty cell whose part of 77 is not checked.
    const auto last = read(list({record(type.id, static_cast<std::uint16_t>(parts - 1)), record(0, 77)}));
    ASSERT_TRUE(last.whole);
    EXPECT_EQ(last.value[0].island, 9u);
    // The graphic is the building's first one plus the part: for 2 by 2 tiles, part 3 gives gfx +
    // 3, and part 4 is refused below.
    EXPECT_EQ(last.value[0].cell, (MapCell{static_cast<std::uint16_t>(type.gfx + parts - 1), 1, 2, 3, 4, 5}));
    EXPECT_EQ(last.value[1].cell.graphic, MapCell::kEmpty);
    EXPECT_FALSE(read(list({record(type.id, static_cast<std::uint16_t>(parts))})).whole);
    EXPECT_FALSE(read(list({record(1, 0)})).whole);  // no building of that id

    // Two records take 2 * 17 = 34 bytes, so 33 is one short. Zeros will do as content, as id 0
    // needs no building.
    EXPECT_FALSE(read(fixture::counted_zeros(2, 33)).whole);
    EXPECT_TRUE(read(fixture::counted_zeros(2, 34)).whole);
}

}  // namespace
}  // namespace tavro::sim::save
