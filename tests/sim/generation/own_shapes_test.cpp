/*
 * Tests islands that the generator shapes itself instead of reading a template. Made holds a
 * generator with its random source, warnings and slots; add() enters an island both in the
 * generator's list and as a slot. From there own_request() turns a slot and the landscape into a
 * shape request, and give_own_shape() or make_own_shapes() fill in tiles, deposits and, where
 * asked for, a native village. The last village tests write small templates into a temporary
 * folder and use hand-made meadow islands, so that the room for a village is known to the tile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/game_directory.h"
#include "assets/island_shape_ids.h"
#include "assets/island_templates.h"
#include "halvkit/core/files.h"
#include "sim/generation/generator.h"
#include "sim/generation/shapes/island_shape.h"
#include "tests/sim/sample_world.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/scenario_records.h"

namespace tavro::sim::own_shapes_test {
namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;
namespace ids = tavro::assets::id::island_shape;
namespace templates = tavro::assets::templates;

// Bits of an island's flags: without kOwn there is no shape request, and kHome brings a mountain
// of each size even on a small island.
constexpr std::uint8_t kHome = 2;
constexpr std::uint8_t kOwn = 4;

const sample::Installation& installed() {
    return sample::Installation::get();
}

// A generator over the sample installation (or another folder) with the given own islands.
struct Made {
    PlanRandom random = PlanRandom::from_seed(0);
    std::vector<std::string> warnings;
    Generator generator;

    explicit Made(const ta::GameDirectory& directory = installed().directory) {
        // The generator keeps addresses of the directory passed in and of this object's own
        // members, so the directory must outlive it and a Made must not be copied or moved.
        generator.directory = &directory;
        generator.buildings = &installed().buildings;
        generator.random = &random;
        generator.warnings = &warnings;
        generator.seed = 11;
        generator.seed_streams();
        slots.reserve(8);  // the tests hold references to the slots added
    }

    Slot& add(std::uint8_t number, std::uint16_t width, std::uint16_t height, std::uint8_t flags = kOwn,
              std::uint8_t village = 0, std::uint8_t volcano = 0) {
        // The number links the two entries, as own_request() finds the own island by it. Volcano
        // comes before village here, the other way round than in the parameters.
        generator.own_islands.push_back(WorldPlan::OwnIsland{number, width, height, volcano, village});
        slots.emplace_back(ta::ScenarioPlan::Island{0, 2, flags, number, 0xFFFF, 40, 30});
        return slots.back();
    }

    std::vector<Slot> slots;
};

TEST(OwnRequest, FollowsTheOwnIslandAndTheLandscape) {
    // The rows with a side of 47 or 40 tiles have no lakes and lake_mountains 255, while those of
    // 48 and more have a count there. With 300 x 300 tiles the lakes follow their setting in
    // proportion: 15 at 100, 30 at 200.
    const struct {
        const char* name;
        std::uint16_t width, height;
        std::uint8_t flags;
        std::uint16_t mountains, lakes;
        std::uint8_t big, small, lakes_made, lake_mountains;
    } cases[] = {
        {"narrow: no lakes", 47, 100, kOwn, 100, 100, 1, 2, 0, 255},
        {"48 x 48: no lake, none with a mountain", 48, 48, kOwn, 100, 100, 0, 1, 0, 0},
        {"home island: a mountain of each size", 40, 40, kOwn | kHome, 100, 100, 1, 1, 0, 255},
        {"not a home island", 40, 40, kOwn, 100, 100, 0, 1, 0, 255},
        {"large and mountainous", 300, 300, kOwn, 200, 100, 51, 90, 15, 15},
        {"lakes without mountains", 300, 300, kOwn, 0, 200, 0, 0, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Made made;
        made.generator.landscape.mountains = c.mountains;
        made.generator.landscape.lakes = c.lakes;
        made.generator.landscape.coast = shapes::Roughness::rugged;
        made.generator.landscape.outline = WorldSettings::Landscape::Outline::branched;
        made.generator.landscape.forest = 2;
        const Slot& slot = made.add(9, c.width, c.height, c.flags, 0, 1);
        const auto request = made.generator.own_request(slot);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->width, c.width);
        EXPECT_EQ(request->height, c.height);
        EXPECT_EQ(request->number, 9);
        EXPECT_EQ(request->size_class, 2);
        EXPECT_EQ(request->seed, 11u);
        EXPECT_EQ(request->big_mountains, c.big);
        EXPECT_EQ(request->small_mountains, c.small);
        EXPECT_EQ(request->lakes, c.lakes_made);
        EXPECT_EQ(request->lake_mountains, c.lake_mountains);
        EXPECT_EQ(request->volcano, 1);
        EXPECT_EQ(request->coast, shapes::Roughness::rugged);
        EXPECT_TRUE(request->branched);
        EXPECT_EQ(request->forest, 2);
        EXPECT_EQ(request->land_share, made.generator.landscape.fill());
        EXPECT_TRUE(request->trees.empty());
    }
}

TEST(OwnRequest, NoneWithoutTheFlagOrTheOwnIsland) {
    Made made;
    const Slot& template_island = made.add(1, 60, 60, 0);
    EXPECT_FALSE(made.generator.own_request(template_island));
    // Flagged as an own island, but the generator's list holds only number 1, so there is no size
    // to ask for.
    Slot stray(ta::ScenarioPlan::Island{0, 1, kOwn, 2, 0xFFFF, 0, 0});
    EXPECT_FALSE(made.generator.own_request(stray));
}

TEST(OwnRequest, APackageClimateBringsItsTreesAndGround) {
    Climate heath;
    heath.id = "moor:heath";
    heath.trees = {21401, 21402};
    heath.ground = {22701};
    const std::vector<Climate> climates = {Climate{}, heath};
    Made made;
    made.generator.climates = climates;
    Slot& slot = made.add(3, 60, 60);
    // A slot's climate counts from 1, so 2 picks heath, the second entry of the list.
    slot.climate = 2;
    const auto request = made.generator.own_request(slot);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->trees, heath.trees);
    EXPECT_EQ(request->ground, heath.ground);
}

TEST(GiveOwnShape, DepositSlotsGrowWithTheAreaAndTheVeins) {
    // The same 100 x 100 tiles hold 5 slots at a vein setting of 100; at 30 the exact share would
    // be 1.5, and 2 are expected.
    for (const auto& [veins, capacity] : {std::pair<std::uint16_t, std::size_t>{100, 5}, {30, 2}}) {
        SCOPED_TRACE(veins);
        Made made;
        made.generator.landscape.veins = veins;
        Slot& slot = made.add(4, 100, 100);
        made.generator.give_own_shape(slot);
        EXPECT_TRUE(slot.shape_made);
        EXPECT_EQ(slot.deposit_capacity, capacity);
        // The three arrays run in parallel and already have their full length, though no deposit
        // is counted yet.
        EXPECT_EQ(slot.deposits.size(), capacity);
        EXPECT_EQ(slot.deposit_x_high.size(), capacity);
        EXPECT_EQ(slot.deposit_y_high.size(), capacity);
        EXPECT_EQ(slot.deposit_count, 0);
        EXPECT_TRUE(slot.header_bytes.empty());
        ASSERT_TRUE(slot.map);
        EXPECT_EQ(slot.map->width, 100u);
    }
}

TEST(GiveOwnShape, DeepWaterTakesItsPhaseFromTheWorldPosition) {
    const ta::BuildingType* water = installed().buildings.by_id(ids::kDeepWater);
    ASSERT_NE(water, nullptr);
    // With a single frame the phase would be 0 everywhere and the test would show nothing.
    ASSERT_GE(water->anim_count, 2u);
    Made made;
    Slot& slot = made.add(5, 80, 60);
    made.generator.give_own_shape(slot);
    std::size_t deep = 0;
    for (const ta::IslandTile& tile : slot.island.layers.at(0)) {
        if (tile.id != ids::kDeepWater - 20000) continue;
        ++deep;
        // The island stands at (40, 30), so tile (2, 1) gives 42 * 3 + 31 = 157 before the
        // remainder is taken. Bits 2 to 5 of the tile hold the result.
        const std::uint32_t phase = ((tile.x + 40u) * 3 + (tile.y + 30u)) % water->anim_count;
        ASSERT_EQ((tile.bits >> 2) & 15u, phase) << tile.x << ", " << tile.y;
    }
    EXPECT_GT(deep, 0u);
}

TEST(MakeOwnShapes, TheScheduleNeverChangesAShape) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        Made made;
        made.add(1, 60, 40);
        // Swapped, island 2 has the same size as island 1; otherwise its sides are exchanged. The
        // area is 2400 tiles both ways.
        made.add(2, swapped ? 60 : 40, swapped ? 40 : 60);
        made.add(3, 20, 20, 0);  // no request
        made.add(4, 30, 30);
        made.generator.make_own_shapes(made.slots);
        for (const Slot& slot : made.slots) {
            const auto request = made.generator.own_request(slot);
            EXPECT_EQ(slot.shape_made, request.has_value());
            if (request) {
                // The reference is made by a direct call, outside the schedule. The request is
                // asked for again here, so making the shapes must not change what own_request()
                // returns.
                EXPECT_EQ(slot.island, shapes::make_island(*request));
            }
        }
    }
}

TEST(NativeVillage, WithoutNativeTemplatesEachIslandIsWarnedAbout) {
    tavro_test::TempFolder folder("own_shapes_no_natives");
    ta::GameDirectory empty;
    empty.root = folder.path;
    Made made(empty);
    Slot& first = made.add(6, 40, 40, kOwn, 1);
    made.generator.give_own_shape(first);
    Slot& second = made.add(8, 40, 40, kOwn, 1);
    made.generator.give_own_shape(second);
    Slot& third = made.add(9, 40, 40, kOwn, 0);  // asks for none
    made.generator.give_own_shape(third);
    EXPECT_EQ(made.warnings, (std::vector<std::string>{"no room for a native village on island 6",
                                                       "no room for a native village on island 8"}));
    EXPECT_FALSE(first.native_island);
}

TEST(NativeVillage, StaysInTheFirst255ColumnsAndRowsOfALargeIsland) {
    Made made;
    Slot& slot = made.add(7, 400, 400, kOwn, 1);
    made.generator.give_own_shape(slot);
    // front() on an empty list is undefined, hence the check while the message is built.
    ASSERT_TRUE(slot.native_island) << (made.warnings.empty() ? "" : made.warnings.front());
    ASSERT_TRUE(slot.native_file);
    EXPECT_EQ(slot.native_island->header.number, 7);
    EXPECT_EQ(slot.native_island->header.width, 400);
    const ta::BuildingTable& table = installed().buildings;
    for (const ta::IslandTile& tile : slot.native_island->layers.at(0)) {
        const ta::BuildingType* type = table.by_id(tile.id + 20000u);
        ASSERT_NE(type, nullptr);
        // The whole building counts, not just its first tile: position plus size stays below 255
        // even though the island is 400 wide.
        EXPECT_LT(tile.x + type->size_x, 255u);
        EXPECT_LT(tile.y + type->size_y, 255u);
        EXPECT_GE(tile.x, 1u);
        EXPECT_GE(tile.y, 1u);
    }
    EXPECT_EQ(slot.map->width, 400u);
}

// A folder whose only native templates hold the given villages; own
// islands of plain meadow made by hand.
struct Villages {
    tavro_test::TempFolder folder{"own_shapes_villages"};
    ta::GameDirectory directory;

    Villages() {
        directory.root = folder.path;
        std::filesystem::create_directories(folder.path / "NordNat");
    }
    // Writes one native template of 40 x 10 tiles under the given number. ASSERT_TRUE leaves only
    // this function, so the calling test goes on after a failed write.
    void put(std::uint16_t number, const std::vector<ta::IslandTile>& tiles) const {
        ta::Island island;
        island.header.chunk = "INSEL5";
        island.header.width = 40;
        island.header.height = 10;
        island.layers.push_back(tiles);
        hw::ChunkFileWriter out;
        hw::add_island(out, island);
        const auto written =
            halvkit::core::write_file(folder.path / templates::template_path(0, 0, number, true), out.bytes);
        ASSERT_TRUE(written.ok());
    }
};

// The road starts at (5, 3) and not in the corner, so placing it has to allow for the template's
// own offset. road(20) covers x 5 to 24.
std::vector<ta::IslandTile> road(std::uint16_t length) {
    std::vector<ta::IslandTile> tiles;
    for (std::uint16_t x = 0; x < length; ++x)
        tiles.push_back(
            ta::IslandTile{hw::kSampleRoad, static_cast<std::uint16_t>(x + 5), 3, hw::tile_bits(3, 0)});
    return tiles;
}

ta::Island meadow(std::uint16_t width, std::uint16_t height) {
    ta::Island island;
    island.header.chunk = "INSEL5";
    island.header.width = width;
    island.header.height = height;
    island.layers.emplace_back();
    for (std::uint16_t y = 0; y < height; ++y) {
        for (std::uint16_t x = 0; x < width; ++x)
            island.layers[0].push_back(ta::IslandTile{
                static_cast<std::uint16_t>(ids::kMeadowNorth[0].id - 20000), x, y, hw::tile_bits(7, 7)});
    }
    return island;
}

Slot& meadow_slot(Made& made, std::uint16_t width, std::uint16_t height) {
    Slot& slot = made.add(2, width, height, kOwn, 1);
    slot.island = meadow(width, height);
    // Marks the meadow as finished, so that give_own_shape() works on it as it is and the room for
    // a village stays known.
    slot.shape_made = true;
    return slot;
}

TEST(NativeVillage, NeedsAMarginOfOneTileAllRound) {
    const ta::BuildingType* road_type = installed().buildings.by_id(hw::kSampleRoad + 20000u);
    ASSERT_NE(road_type, nullptr);
    ASSERT_EQ(road_type->kind, 1);
    const Villages villages;
    villages.put(0, road(20));
    {
        Made made(villages.directory);
        // 22 columns less a margin of 1 on each side leave 20, just the road's length. Of the 5
        // rows, 1 to 3 are free.
        Slot& slot = meadow_slot(made, 22, 5);
        made.generator.give_own_shape(slot);
        ASSERT_TRUE(slot.native_island) << made.warnings.front();
        // Only x = 1 fits: the road's first tile was at 5.
        EXPECT_EQ(slot.native_dx, 1 - 5);
        EXPECT_EQ(slot.native_island->layers.at(0).front().x, 1);
        EXPECT_GE(slot.native_dy, 1 - 3);
        EXPECT_LE(slot.native_dy, 3 - 3);
    }
    {
        Made made(villages.directory);
        // One column fewer leaves 19 for 20 tiles, so the village is dropped with a warning.
        Slot& slot = meadow_slot(made, 21, 5);
        made.generator.give_own_shape(slot);
        EXPECT_FALSE(slot.native_island);
        EXPECT_EQ(made.warnings, (std::vector<std::string>{"no room for a native village on island 2"}));
    }
}

TEST(NativeVillage, AnUnknownBuildingPassesTheCandidateOver) {
    const Villages villages;
    std::vector<ta::IslandTile> odd = road(4);
    // Tile id 9999 stands for building 29999, which the table is expected not to have.
    odd.push_back(ta::IslandTile{9999, 12, 3, hw::tile_bits(3, 0)});
    villages.put(0, odd);
    villages.put(1, road(6));
    Made made(villages.directory);
    Slot& slot = meadow_slot(made, 30, 10);
    made.generator.give_own_shape(slot);
    ASSERT_TRUE(slot.native_island);
    // Six tiles identify template 1, as template 0 has five. Passing a candidate over gives no
    // warning when another one fits.
    EXPECT_EQ(slot.native_island->layers.at(0).size(), 6u);
    EXPECT_TRUE(made.warnings.empty());
}

}  // namespace
}  // namespace tavro::sim::own_shapes_test
