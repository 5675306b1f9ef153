/*
 * Checks how a world becomes its small map: one tile per cell, a count of land cells, a count of
 * islands and the start positions. kind_table supplies a building table with one type per kind,
 * and kind_world writes the graphics of those types into an island, so the preview has to trace
 * each graphic back to its kind. The outcome is compared with the list in expected. World and
 * preview have to share one table for this; one test passes an empty table to show what is left
 * without it.
 */
#include "sim/generation/world_preview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/building_table.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "sim/generation/new_game.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::world_preview_test {
namespace {

namespace hc = halvkit::core;
using Tile = WorldPreview::Tile;

constexpr std::int32_t kKinds = 41;  // 0 to 40

// One 1 x 1 type of each kind 0 to 40, id 20100 + kind.
assets::BuildingTable kind_table() {
    fixture::TableBuilder builder;
    for (std::int32_t kind = 0; kind < kKinds; ++kind) {
        builder.add(20100 + static_cast<std::uint32_t>(kind), 1, 1, kind);
    }
    return builder.table;
}

// What the small map shows for each kind, and whether it is land.
std::pair<Tile, bool> expected(std::int32_t kind) {
    switch (kind) {
        case 1:
        case 13:
        case 14:
        case 28:
        case 35:
            return {Tile::buildings, true};
        case 10:
            return {Tile::forest, true};
        case 15:
        case 31:
        case 32:
        case 33:
        case 34:
            return {Tile::rock, true};
        case 19:
            return {Tile::sea, false};
        case 20:
        case 21:
        case 22:
            return {Tile::surf, false};
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
            return {Tile::beach, true};
        // The 21 kinds without a case of their own, 0 among them, are plain ground and count as
        // land; the flag is false just for 19 to 22.
        default:
            return {Tile::ground, true};
    }
}

// A world of 45 x 3 cells: on row 0 an island from x 1 whose cells carry
// kinds 0 to 40, then an empty cell and a graphic the table lacks; row 1 of
// the island is empty, row 2 is open sea.
World kind_world(const assets::BuildingTable& table) {
    // The island is 43 cells wide from x 1, so columns 0 and 44 stay outside it. Kind k lies at
    // world x k + 1, the empty cell at x 42 and the unknown graphic at x 43.
    World world(kKinds + 4, 3);
    WorldIsland island = fixture::make_island(3, 1, 0, kKinds + 2, 2);
    for (std::int32_t kind = 0; kind < kKinds; ++kind) {
        island.map.cell(static_cast<std::uint32_t>(kind), 0).graphic =
            static_cast<std::uint16_t>(table.by_id(20100 + static_cast<std::uint32_t>(kind))->gfx);
    }
    // An index five past the size of sprite_owner has no entry there. Local x 41, just before it,
    // is never written and so stays empty.
    island.map.cell(kKinds + 1, 0).graphic = static_cast<std::uint16_t>(table.sprite_owner.size() + 5);
    EXPECT_TRUE(world.add_island(island, &table).ok());
    return world;
}

TEST(PreviewOf, EmptyWorldGivesNoTiles) {
    const World world(0, 0);
    const WorldPreview preview = preview_of(world, kind_table());
    EXPECT_EQ(preview.width, 0u);
    EXPECT_EQ(preview.height, 0u);
    EXPECT_TRUE(preview.tiles.empty());
    EXPECT_EQ(preview.land, 0u);
    EXPECT_EQ(preview.islands, 0u);
    EXPECT_TRUE(preview.starts.empty());
}

TEST(PreviewOf, EachKindShowsItsTile) {
    const assets::BuildingTable table = kind_table();
    const World world = kind_world(table);
    const WorldPreview preview = preview_of(world, table);
    ASSERT_EQ(preview.width, world.width);
    ASSERT_EQ(preview.height, 3u);
    ASSERT_EQ(preview.tiles.size(), world.width * 3u);
    EXPECT_EQ(preview.islands, 1u);
    std::uint64_t land = 0;
    for (std::int32_t kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const auto [tile, counts] = expected(kind);
        EXPECT_EQ(preview.tiles[static_cast<std::size_t>(kind) + 1], tile);
        if (counts) ++land;
    }
    // Kinds 19 to 22 are not land, so the 41 kinds give 37. The equality also shows that the empty
    // cell and the unknown graphic add nothing.
    EXPECT_EQ(preview.land, land);
    EXPECT_EQ(preview.tiles[0], Tile::sea);           // open sea
    EXPECT_EQ(preview.tiles[kKinds + 1], Tile::sea);  // an empty cell of the island
    EXPECT_EQ(preview.tiles[kKinds + 2], Tile::sea);  // a graphic the table lacks
    for (std::size_t i = world.width; i < preview.tiles.size(); ++i) EXPECT_EQ(preview.tiles[i], Tile::sea);
}

TEST(PreviewOf, WithoutBuildingRecordsEveryCellIsSea) {
    const assets::BuildingTable table = kind_table();
    const World world = kind_world(table);
    // The cells keep their graphics, but none can be traced to a kind, so land drops to 0. The
    // island count does not depend on the table and stays 1.
    const WorldPreview preview = preview_of(world, assets::BuildingTable{});
    EXPECT_EQ(preview.land, 0u);
    EXPECT_EQ(preview.islands, 1u);
    for (const Tile tile : preview.tiles) EXPECT_EQ(tile, Tile::sea);
}

TEST(PreviewOf, ShipsOnOneTileGiveOneStartInShipOrder) {
    World world(20, 20);
    const auto ship_at = [&world](std::uint16_t x, std::uint16_t y) {
        Ship ship;
        ship.x = x;
        ship.y = y;
        world.add_ship(ship);
    };
    ship_at(7, 3);
    ship_at(2, 9);
    ship_at(7, 3);
    // A ship at (0, 0) counts like the others. Four ships give three starts: the second one at (7,
    // 3) adds nothing, and the first one fixes the place in the list.
    ship_at(0, 0);
    const WorldPreview preview = preview_of(world, kind_table());
    EXPECT_EQ(preview.starts, (std::vector<WorldPreview::Start>{{7, 3}, {2, 9}, {0, 0}}));
}

TEST(PreviewWorld, FailedStartIsReturnedAsItIs) {
    NewGameOptions options;
    options.level = 4;
    const auto result = preview_world(assets::GameDirectory{}, kind_table(), assets::TextTable{}, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, hc::ErrorKind::invalid);
}

}  // namespace
}  // namespace tavro::sim::world_preview_test
