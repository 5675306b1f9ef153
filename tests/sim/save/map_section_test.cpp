/*
 * Checks the map section, which stores each island's tiles plane by plane, and the fingerprints
 * that hash the map and the building table. Worlds go through write_map and read_map and are
 * compared, while hand-built payloads reach the older form and the damaged input that the writer
 * does not produce. The hand-built parts nest: a world head, then an island head, then a cell
 * layer and a ground layer. Every helper that writes bytes has to follow the reader's field order
 * exactly, since nothing in the payload names its fields. The fingerprint tests recompute the
 * expected hashes from their own description of the bytes.
 */
#include "sim/save/map_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/checksums.h"
#include "tests/sim/build_site.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

// A block's hash as the fingerprint defines it: the building layer, then the
// ground layer, row by row, each tile as its building's id (u32), its part
// of it (u16), stage << 2 | rotation, owner, city and variant.
std::uint64_t expected_block(const IslandMap& map, const assets::BuildingTable& table, std::uint32_t bx,
                             std::uint32_t by) {
    halvkit::core::ByteWriter out;
    for (const std::vector<MapCell>* layer : {&map.cells, &map.ground}) {
        // Blocks are 16 x 16 tiles, cut off at the island's edge. On a map 24 wide, block 1 covers
        // x 16 to 23 only, and no padding is hashed for the missing columns.
        for (std::uint32_t y = by * 16; y < std::min(map.height, by * 16 + 16); ++y) {
            for (std::uint32_t x = bx * 16; x < std::min(map.width, bx * 16 + 16); ++x) {
                const MapCell& cell = (*layer)[static_cast<std::size_t>(y) * map.width + x];
                // An empty cell and a graphic that belongs to no building both become id 0 and
                // part 0, so the hash cannot tell them apart.
                const assets::BuildingType* type =
                    cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(table, cell.graphic);
                out.u32(type != nullptr ? type->id : 0);
                // The part is the distance from the building's first graphic, which keeps the hash
                // free of the graphic numbers themselves.
                out.u16(static_cast<std::uint16_t>(type != nullptr ? cell.graphic - type->gfx : 0));
                // Rotation takes the low two bits and stage the bits above: stage 9 with rotation
                // 3 gives 9 * 4 + 3 = 39.
                out.u8(static_cast<std::uint8_t>((cell.stage << 2) | cell.rotation));
                out.u8(cell.owner);
                out.u8(cell.city);
                out.u8(cell.variant);
            }
        }
    }
    return halvkit::core::xxh64(out.bytes, 0);
}

// Every field of a tile set somewhere, in both blocks (the second a narrow
// one) and both layers, with an empty cell and a graphic no building owns
// between ordinary ones.
TEST(MapFingerprint, EachBlockHashesItsTilesTenBytesEach) {
    fixture::Settlements s;
    s.stand(fixture::kHouse, 8, 1, fixture::Settlements::kHome);
    IslandMap& map = s.map();
    // Both layers are stored row by row, so a tile is found at y * width + x.
    const auto at = [&](std::vector<MapCell>& layer, std::uint32_t x, std::uint32_t y) -> MapCell& {
        return layer[static_cast<std::size_t>(y) * map.width + x];
    };
    at(map.cells, 5, 3).variant = 17;
    at(map.cells, 5, 3).stage = 9;
    at(map.cells, 5, 3).rotation = 3;
    at(map.cells, 20, 4).graphic = 0xFFF0;
    at(map.cells, 18, 2).graphic = MapCell::kEmpty;
    at(map.ground, 23, 15).variant = 31;
    at(map.ground, 2, 14).stage = 15;
    at(map.ground, 2, 14).owner = 4;
    at(map.ground, 3, 14).city = 3;

    // Starts empty and is filled by the call: the outer list has an entry per island, the inner
    // one an entry per block.
    std::vector<std::vector<BlockHash>> cache;
    halvkit::core::ByteWriter bytes;
    save::Writer out{bytes};
    save::write_map_fingerprint(out, s.world, s.table, cache);

    ASSERT_EQ(cache.size(), 1u);
    ASSERT_EQ(cache[0].size(), static_cast<std::size_t>(map.blocks_x()) * map.blocks_y());
    // Tiles up to x 23 are set above, so two blocks in all means two side by side in a single row,
    // and the loop can keep block y at 0.
    ASSERT_EQ(cache[0].size(), 2u);
    for (std::uint32_t bx = 0; bx < map.blocks_x(); ++bx) {
        SCOPED_TRACE(bx);
        EXPECT_EQ(cache[0][bx].hash, expected_block(map, s.table, bx, 0));
    }
}

using Bytes = std::vector<std::uint8_t>;

// Returns whatever read_map returns and does not look for bytes left over, so a payload that is
// too long does not show up here.
halvkit::core::Result<World> read_back(const Bytes& payload, const assets::BuildingTable& table,
                                       std::uint16_t version = 2) {
    halvkit::core::ByteReader bytes(payload);
    StateIn state(bytes);
    save::Reader in{state};
    return save::read_map(in, table, version);
}

// Writes the version 2 form, the one read_back expects by default.
Bytes map_of(const World& world, const assets::BuildingTable& table) {
    return fixture::payload_of([&](save::Writer& w) { save::write_map(w, world, table); });
}

// The header fields of an island record in version 2 (or 1: narrow number
// and header size) with an empty chunk name, its place and its size.
void island_head(save::Writer& w, std::uint16_t number, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                 std::uint32_t height, std::uint16_t version = 2) {
    w.string("");
    // In version 1 the number and size are cut to one byte, so a caller has to keep them below
    // 256.
    if (version >= 2) {
        w.u16(number);
        w.u16(static_cast<std::uint16_t>(width));
        w.u16(static_cast<std::uint16_t>(height));
    } else {
        w.u8(static_cast<std::uint8_t>(number));
        w.u8(static_cast<std::uint8_t>(width));
        w.u8(static_cast<std::uint8_t>(height));
    }
    w.u8(0);
    // Place and size appear twice: narrow fields of the island's header here, and the full u32
    // values at the end. The header's x can differ from the island's real place.
    w.u16(static_cast<std::uint16_t>(x));
    w.u16(static_cast<std::uint16_t>(y));
    w.u16(0xFFFF);
    w.u16(0);
    w.u8(0);
    w.boolean(false);
    w.u32(x);
    w.u32(y);
    w.u32(width);
    w.u32(height);
}

// One layer of `tiles` tiles, every plane one run of the given values.
void uniform_layer(save::Writer& w, std::uint32_t tiles, std::uint32_t id, std::uint16_t part = 0) {
    // A plane as a single run: mode 1, a run count of 1, the length, then the value. The type of
    // the argument decides how wide the value is written, which is why the calls below pass exact
    // types.
    const auto run = [&](auto value) {
        w.u8(1);
        w.u32(1);
        w.u32(tiles);
        if constexpr (sizeof(value) == 4) {
            w.u32(value);
        } else if constexpr (sizeof(value) == 2) {
            w.u16(value);
        } else {
            w.u8(value);
        }
    };
    run(id);
    run(part);
    // The four one-byte planes after id and part: rotation with stage, owner, city and variant,
    // all 0 here.
    for (int plane = 0; plane < 4; ++plane) run(std::uint8_t{0});
}

// A world of width x height with island 7 of w x h placed at (1, 1). To lie inside, the island
// must be at least one tile smaller than the world in each direction. `layers` has to write both
// the cell and the ground layer.
Bytes one_island(std::uint32_t width, std::uint32_t height, std::uint32_t w, std::uint32_t h,
                 const std::function<void(save::Writer&)>& layers) {
    return fixture::payload_of([&](save::Writer& out) {
        out.u32(width);
        out.u32(height);
        out.u32(1);
        island_head(out, 7, 1, 1, w, h);
        layers(out);
    });
}

TEST(MapSection, IslandsRoundTripWithEveryRotationAndByteThree) {
    const fixture::SavedWorld saved;
    const auto back = read_back(map_of(saved.world, saved.table), saved.table);
    ASSERT_TRUE(back.ok()) << back.error().message;
    const World& world = back.value();
    EXPECT_EQ(world.width, 64u);
    EXPECT_EQ(world.height, 48u);
    ASSERT_EQ(world.islands.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const WorldIsland& was = saved.world.islands[i];
        const WorldIsland& now = world.islands[i];
        EXPECT_TRUE(now.map == was.map);
        EXPECT_EQ(now.x, was.x);
        EXPECT_EQ(now.y, was.y);
        EXPECT_EQ(now.number, was.number);
        EXPECT_EQ(now.header().width, was.header().width);
        EXPECT_EQ(now.header().x, was.header().x);
        // The rest of the island waits for its own section.
        EXPECT_TRUE(now.deposits.empty());
        EXPECT_EQ(now.census_step, 0);
    }
    // The payload has no grid for the world itself, so equal cells mean that reading laid the
    // islands into it again.
    EXPECT_EQ(world.cells, saved.world.cells);
    std::set<int> rotations;
    std::set<int> stages;
    for (const MapCell& cell : world.islands[0].map.cells) {
        rotations.insert(cell.rotation);
        stages.insert(cell.stage);
    }
    // The saved world uses all four rotations and all sixteen stages, so the comparison above
    // covers the full two bits and four bits they share in one byte.
    EXPECT_EQ(rotations.size(), 4u);
    EXPECT_EQ(stages.size(), 16u);

    // A world without islands is just its size and a count of 0.
    const auto empty = read_back(map_of(World(9, 5), saved.table), saved.table);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value().width, 9u);
    EXPECT_TRUE(empty.value().islands.empty());
}

// Each plane's mode byte, for an island of one row whose cells are all empty.
std::vector<std::uint8_t> plane_modes(std::uint32_t tiles) {
    const assets::BuildingTable table = fixture::standard_table();
    World world(20, 4);
    WorldIsland island = fixture::make_island(1, 0, 0, tiles, 1);
    EXPECT_TRUE(world.add_island(std::move(island), &table).ok());
    const Bytes bytes = map_of(world, table);
    halvkit::core::ByteReader in(bytes);
    std::vector<std::uint8_t> modes;
    (void)in.skip(12 + 4 + 17 + 16);
    // The skip above passes the world's 12 bytes, the empty name's length, 17 bytes of header
    // fields and the four u32 of place and size. The sizes here are those of id, part and the four
    // byte planes, in stored order; the ground layer is not looked at.
    for (const std::uint64_t size : {4, 2, 1, 1, 1, 1}) {
        // Mode 0 is followed by one value per tile, mode 1 by a run count, a length and a value,
        // the island's tiles all being alike. The next plane's mode is found only if the right
        // amount is skipped.
        const std::uint8_t mode = in.u8().value();
        modes.push_back(mode);
        (void)in.skip(mode == 0 ? size * tiles : 4 + 4 + size);
    }
    return modes;
}

// Runs take a u32 length and a value each, and are written only where that
// comes to less than the values.
TEST(MapSection, PlanesOfOneValueAreOneRunFromThreeFourAndSixTiles) {
    // For one run the u32 plane compares 4 + 4 = 8 with 4 a tile: a tie at 2 tiles stays raw, 12
    // at 3 tiles becomes a run. The u16 plane compares 6 with 2 a tile and changes at 4, the byte
    // planes 5 with 1 a tile and change at 6. The run count's own four bytes are left out of the
    // comparison; with them, six one-byte tiles would stay raw.
    const struct {
        std::uint32_t tiles;
        std::vector<std::uint8_t> modes;
    } cases[] = {
        {2, {0, 0, 0, 0, 0, 0}}, {3, {1, 0, 0, 0, 0, 0}}, {4, {1, 1, 0, 0, 0, 0}},
        {5, {1, 1, 0, 0, 0, 0}}, {6, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tiles);
        EXPECT_EQ(plane_modes(c.tiles), c.modes);
    }
}

// The first form: one-byte number and header size, raw planes.
Bytes first_form(const World& world, const assets::BuildingTable& table) {
    return fixture::payload_of([&](save::Writer& w) {
        w.u32(world.width);
        w.u32(world.height);
        w.u32(static_cast<std::uint32_t>(world.islands.size()));
        for (const WorldIsland& island : world.islands) {
            island_head(w, island.number, island.x, island.y, island.map.width, island.map.height, 1);
            // Each plane is written for the whole layer before the next begins, with no mode byte
            // between them. That makes 4 + 2 + 4 * 1 = 10 bytes a tile in each layer.
            for (const std::vector<MapCell>* layer : {&island.map.cells, &island.map.ground}) {
                for (const MapCell& cell : *layer) {
                    const assets::BuildingType* type =
                        cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(table, cell.graphic);
                    w.u32(type != nullptr ? type->id : 0);
                }
                for (const MapCell& cell : *layer) {
                    const assets::BuildingType* type =
                        cell.graphic == MapCell::kEmpty ? nullptr : type_of_graphic(table, cell.graphic);
                    w.u16(static_cast<std::uint16_t>(type != nullptr ? cell.graphic - type->gfx : 0));
                }
                for (const MapCell& cell : *layer)
                    w.u8(static_cast<std::uint8_t>(cell.rotation | cell.stage << 2));
                for (const MapCell& cell : *layer) w.u8(cell.owner);
                for (const MapCell& cell : *layer) w.u8(cell.city);
                for (const MapCell& cell : *layer) w.u8(cell.variant);
            }
        }
    });
}

TEST(MapSection, TheFirstFormReadsIntoTheSameWorld) {
    fixture::SavedWorld saved;
    // The first form knows only the header fields it shares with the second.
    for (WorldIsland& island : saved.world.islands) island.header().x = static_cast<std::uint16_t>(island.x);
    const auto second = read_back(map_of(saved.world, saved.table), saved.table, 2);
    const auto first = read_back(first_form(saved.world, saved.table), saved.table, 1);
    ASSERT_TRUE(second.ok()) << second.error().message;
    ASSERT_TRUE(first.ok()) << first.error().message;
    // Both forms are read by the same function, so the whole worlds are compared and a list of no
    // differences is expected.
    EXPECT_EQ(fixture::world_differences(first.value(), second.value()), std::vector<std::string>{});
    // The first form counts on 20 bytes a tile.
    Bytes cut = first_form(saved.world, saved.table);
    // 2000 bytes are the planes of 100 tiles, so the last island no longer has the bytes its size
    // asks for and is refused.
    cut.resize(cut.size() - 2000);
    const auto short_first = read_back(cut, saved.table, 1);
    ASSERT_FALSE(short_first.ok());
    EXPECT_EQ(short_first.error().message, "save: damaged island");
}

Bytes bare_map(std::uint32_t width, std::uint32_t height) {
    // The smallest payload that can be read, 12 bytes: a size and no islands. It leaves the limits
    // on the world's size as the only thing under test.
    return fixture::payload_of([&](save::Writer& w) {
        w.u32(width);
        w.u32(height);
        w.u32(0);
    });
}

// Islands of 2 x 2 sea cells, all at (0, 0) of a map of 2 x 2: sea may lie
// over sea, so only their area tells them apart.
Bytes sea_islands(std::uint32_t count) {
    return fixture::payload_of([&](save::Writer& w) {
        w.u32(2);
        w.u32(2);
        w.u32(count);
        // Every island covers 4 tiles on a map of 4. Four of them make 16 tiles and are read, a
        // fifth makes 20 and is refused. Each has its own number, so a repeated number cannot be
        // the reason.
        for (std::uint32_t i = 0; i < count; ++i) {
            island_head(w, static_cast<std::uint16_t>(i), 0, 0, 2, 2);
            uniform_layer(w, 4, fixture::kSea);
            uniform_layer(w, 4, fixture::kSea);
        }
    });
}

TEST(MapSection, DamagedMapsAreRefusedWithTheirReason) {
    const assets::BuildingTable table = fixture::standard_table();
    // The house is 2 x 2, so its parts run from 0 to 3 and size_x * size_y = 4 is the first one
    // outside.
    const assets::BuildingType& house = *table.by_id(fixture::kHouse);
    // Cells of one building and part over an empty ground layer. The 12 tiles fit the 4 x 3
    // islands below; for the islands of other sizes the refusal is expected whatever the planes
    // hold.
    const auto layers = [](std::uint32_t id, std::uint16_t part) {
        return [=](save::Writer& w) {
            uniform_layer(w, 12, id, part);
            uniform_layer(w, 12, 0);
        };
    };
    // Gives the id plane runs of the chosen lengths, each with value 0, and keeps everything
    // behind it well formed, so that a refusal can only come from the runs or the mode byte.
    const auto runs = [](std::vector<std::uint32_t> lengths, std::uint8_t mode = 1) {
        return [=](save::Writer& w) {
            w.u8(mode);
            w.u32(static_cast<std::uint32_t>(lengths.size()));
            for (const std::uint32_t length : lengths) {
                w.u32(length);
                w.u32(0);
            }
            // The layer's other planes, then the ground layer.
            w.u8(0);
            // Raw planes for the part and the four byte values, 12 tiles each, to complete the
            // cell layer.
            for (int tile = 0; tile < 12; ++tile) w.u16(0);
            for (int plane = 0; plane < 4; ++plane) {
                w.u8(0);
                for (int tile = 0; tile < 12; ++tile) w.u8(0);
            }
            uniform_layer(w, 12, 0);
        };
    };
    struct Case {
        const char* what;
        Bytes payload;
        std::string error;  // empty: read
    };
    // The run cases all work on 12 tiles. Lengths 5 + 6 = 11 and 6 + 7 = 13 miss the total, while
    // 0 + 12 meets it and is still refused, because a run may not be empty. In the last case an
    // island 4 wide at x 1 ends at 5 in a world 4 wide: its size alone is allowed, its place is
    // not.
    const std::vector<Case> cases = {
        {"a world of 4096 x 1", bare_map(4096, 1), ""},
        {"a world of 1 x 4096", bare_map(1, 4096), ""},
        {"a world 4097 wide", bare_map(4097, 1), "save: impossible world size"},
        {"a world 0 high", bare_map(5, 0), "save: impossible world size"},
        {"a size cut off", Bytes{5, 0, 0, 0, 5, 0}, "save: impossible world size"},
        {"more islands than the bytes can hold", Bytes{5, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0},
         "save: damaged map"},
        {"an island of no width", one_island(20, 20, 0, 3, layers(0, 0)), "save: damaged island"},
        {"an island wider than the world", one_island(5, 20, 6, 2, layers(0, 0)), "save: damaged island"},
        {"four islands of the map's area", sea_islands(4), ""},
        {"a fifth", sea_islands(5), "save: damaged island"},
        {"a plane of mode 2", one_island(20, 20, 4, 3, runs({12}, 2)), "save: damaged island"},
        {"runs one tile short", one_island(20, 20, 4, 3, runs({5, 6})), "save: damaged island"},
        {"runs one tile over", one_island(20, 20, 4, 3, runs({6, 7})), "save: damaged island"},
        {"a run of no tiles", one_island(20, 20, 4, 3, runs({0, 12})), "save: damaged island"},
        {"more runs than tiles", one_island(20, 20, 4, 3, runs(std::vector<std::uint32_t>(13, 1))),
         "save: damaged island"},
        {"runs that add up", one_island(20, 20, 4, 3, runs({5, 7})), ""},
        {"an unknown building", one_island(20, 20, 4, 3, layers(23456, 0)),
         "save: building 23456 is not in the game's data"},
        {"a part outside its building",
         one_island(20, 20, 4, 3, layers(fixture::kHouse, house.size_x * house.size_y)),
         "save: part 4 outside building 20004"},
        {"the last part of a building", one_island(20, 20, 4, 3, layers(fixture::kHouse, 3)), ""},
        {"an empty tile with a part", one_island(20, 20, 4, 3, layers(0, 9)), ""},
        {"an island leaving the world", one_island(4, 20, 4, 3, layers(0, 0)),
         "island 7 leaves the world map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_back(c.payload, table);
        // An empty text means the payload must be read; otherwise the message has to match
        // exactly, so changing a message in the reader breaks this table.
        if (c.error.empty()) {
            EXPECT_TRUE(read.ok()) << read.error().message;
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().message, c.error);
        }
    }
    // With id 0 the part is ignored, even 9: the tile becomes an empty cell and no graphic is
    // worked out from the part.
    const auto empty_tile = read_back(one_island(20, 20, 4, 3, layers(0, 9)), table);
    ASSERT_TRUE(empty_tile.ok());
    EXPECT_EQ(empty_tile.value().islands[0].map.cells[5].graphic, MapCell::kEmpty);
    const auto last_part = read_back(one_island(20, 20, 4, 3, layers(fixture::kHouse, 3)), table);
    ASSERT_TRUE(last_part.ok());
    // All 12 tiles carry part 3, which no whole house would look like. The reader checks each part
    // against the building's size only, not whether neighbouring tiles make a complete building.
    EXPECT_EQ(last_part.value().islands[0].map.cells[0].graphic, house.gfx + 3);
}

// Every block of a read island gets a revision of its own, so that no cache
// takes it for a block seen before.
TEST(MapSection, ReadBlocksAreNew) {
    const fixture::SavedWorld saved;
    const auto back = read_back(map_of(saved.world, saved.table), saved.table);
    ASSERT_TRUE(back.ok());
    const IslandMap& map = back.value().islands[1].map;
    // The second island fits into one block, so it has a single revision.
    ASSERT_EQ(map.revisions.size(), 1u);
    // Reading back must not reuse a revision of the saved map: a cache that compares revisions
    // would otherwise take the new block for one it has already hashed.
    for (const std::uint64_t revision : saved.world.islands[1].map.revisions) {
        EXPECT_GT(map.revisions[0], revision);
    }
}

TEST(MapFingerprint, OneChangedTileChangesOneBlockHash) {
    fixture::SavedWorld saved;
    // Every call works on the cache it is given, so later calls start from the hashes of earlier
    // ones.
    const auto fingerprint = [&](std::vector<std::vector<BlockHash>>& cache) {
        return fixture::payload_of(
            [&](save::Writer& w) { save::write_map_fingerprint(w, saved.world, saved.table, cache); });
    };
    std::vector<std::vector<BlockHash>> cache;
    const Bytes first = fingerprint(cache);
    const std::vector<std::vector<BlockHash>> before = cache;
    // A second call on the filled cache, with nothing changed, has to give the same bytes as the
    // first on an empty one.
    EXPECT_EQ(fingerprint(cache), first);
    IslandMap& map = saved.world.islands[0].map;
    ASSERT_EQ(map.blocks_x(), 2u);
    // x 17 / 16 = 1 and y 3 / 16 = 0, so the tile belongs to block 1 of the first row.
    map.set_owner(17, 3, 1, 1);  // in the island's second block
    const Bytes second = fingerprint(cache);
    // The payload's length does not depend on what the tiles hold, so only hash bytes can differ.
    EXPECT_EQ(second.size(), first.size());
    EXPECT_NE(second, first);
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0][0].hash, before[0][0].hash);
    EXPECT_NE(cache[0][1].hash, before[0][1].hash);
    // The other island's entries are compared whole, not just by hash, so nothing stored for it
    // may change.
    EXPECT_EQ(cache[1], before[1]);
}

TEST(BuildingsFingerprint, FnvOverEachTypesIdGraphicAndSize) {
    const assets::BuildingTable empty;
    // Over no types the hash is its starting value, the 64-bit FNV offset basis.
    EXPECT_EQ(save::buildings_fingerprint(empty), 0xcbf29ce484222325ull);
    EXPECT_EQ(save::original_buildings_fingerprint(empty), 0xcbf29ce484222325ull);

    assets::BuildingTable table = fixture::standard_table();
    const auto fnv = [](const Bytes& bytes) {
        // The FNV-1a order: xor the byte in first, then multiply by the prime, wrapping at 64
        // bits. Swapping the two steps gives a different hash.
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
        return hash;
    };
    // Each type adds 4 + 4 + 2 + 2 = 12 bytes in table order, so reordering the types changes the
    // fingerprint too.
    const auto twelve_bytes = [&](std::size_t count) {
        halvkit::core::ByteWriter out;
        for (std::size_t i = 0; i < count; ++i) {
            const assets::BuildingType& type = table.types[i];
            out.u32(type.id);
            out.u32(type.gfx);
            out.u16(static_cast<std::uint16_t>(type.size_x));
            out.u16(static_cast<std::uint16_t>(type.size_y));
        }
        return out.bytes;
    };
    // installed_count limits only the second fingerprint, here to the first three types; the first
    // one takes in the whole table whatever the count.
    table.installed_count = 3;
    EXPECT_EQ(save::buildings_fingerprint(table), fnv(twelve_bytes(table.types.size())));
    EXPECT_EQ(save::original_buildings_fingerprint(table), fnv(twelve_bytes(3)));
    // A count of 0 means no types, with the same result as for an empty table; it does not fall
    // back to hashing all of them.
    table.installed_count = 0;
    EXPECT_EQ(save::original_buildings_fingerprint(table), 0xcbf29ce484222325ull);
}

}  // namespace
}  // namespace tavro::sim
