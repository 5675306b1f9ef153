/*
 * Checks the editor's special pieces (field stages, ruins and unused buildings) and its natural
 * resources (ore deposits, treasure and deer spots). The fits functions only answer with a refusal
 * code, while the place and remove functions return either an error carrying a message or an
 * operation. The world changes when that operation's apply is called, and revert takes the change
 * back. The tests therefore check the result first, then apply it and read the map cell, growth
 * list, deposits or deer slots it should have touched.
 */
#include "editor/special_pieces.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/operation.h"
#include "sim/world/world.h"
#include "tests/editor/objects_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor {
namespace {

using fixture::ObjectsWorld;
using sim::TilePos;
namespace f = fixture;

// Index of the island most tests build on. Island 0 serves for the case on a city's land.
constexpr std::uint16_t kFree = ObjectsWorld::kFree;

// Keeps the list's order and its duplicates. The stage test compares by index, and the shared
// growing type is expected to appear more than once with the same stage.
std::vector<SpecialPiece> pieces_of(const std::vector<SpecialPiece>& list, std::uint32_t id) {
    std::vector<SpecialPiece> found;
    std::copy_if(list.begin(), list.end(), std::back_inserter(found),
                 [&](const SpecialPiece& p) { return p.building == id; });
    return found;
}

// The category comes second here but last in SpecialPiece. The stage, the stage count and the
// category are all 8-bit numbers, so a swapped pair would still compile. The defaults describe a
// piece with a single stage.
SpecialPiece piece(std::uint32_t id, std::uint8_t category, std::uint8_t stage = 0, std::uint8_t stages = 1) {
    return SpecialPiece{id, stage, stages, category};
}

// Puts a soldier in the middle of a tile given in the free island's own coordinates. The offsets
// 100 and 10 lead to world tiles, each 4096 units wide, and 2048 is half a tile: x = 25 becomes
// 125 * 4096 + 2048 = 514048.
void put_unit(sim::World& world, std::int32_t x, std::int32_t y) {
    sim::Soldier unit;
    unit.owner = 0;
    unit.island = kFree;
    unit.x = (100 + x) * 4096 + 2048;
    unit.y = (10 + y) * 4096 + 2048;
    world.add_soldier(unit);
}

TEST(SpecialPieces, FieldsInEveryStageRuinsAndTheUnusedBuildings) {
    ObjectsWorld w;
    const std::vector<SpecialPiece> list = special_pieces(w.table);

    const std::vector<SpecialPiece> growing = pieces_of(list, f::kLongGrowing);
    // The stage count is capped, and each listed piece must carry the capped 16 rather than the
    // type's 20. The assertion also protects the indexing in the loop below.
    ASSERT_EQ(growing.size(), 16u) << "20 phases are shown as 16";
    for (std::uint8_t s = 0; s < 16; ++s)
        EXPECT_EQ(growing[s], piece(f::kLongGrowing, SpecialPiece::growing, s, 16));
    EXPECT_EQ(pieces_of(list, f::kLongRipe),
              std::vector<SpecialPiece>{piece(f::kLongRipe, SpecialPiece::ripe)});
    EXPECT_EQ(pieces_of(list, f::kLongWithered),
              std::vector<SpecialPiece>{piece(f::kLongWithered, SpecialPiece::withered)});

    // The shared growing type: stage 0 once, stages 1 and 2 for each ripe type.
    const std::vector<SpecialPiece> shared = pieces_of(list, f::kSharedGrowing);
    EXPECT_EQ(std::count(shared.begin(), shared.end(), piece(f::kSharedGrowing, SpecialPiece::growing, 0, 3)),
              1);
    EXPECT_EQ(std::count(shared.begin(), shared.end(), piece(f::kSharedGrowing, SpecialPiece::growing, 1, 3)),
              2);
    EXPECT_EQ(std::count(shared.begin(), shared.end(), piece(f::kSharedGrowing, SpecialPiece::growing, 2, 3)),
              2);

    EXPECT_EQ(pieces_of(list, f::kTallRuin),
              std::vector<SpecialPiece>{piece(f::kTallRuin, SpecialPiece::ruin)});
    EXPECT_EQ(pieces_of(list, f::kBeachRuin),
              std::vector<SpecialPiece>{piece(f::kBeachRuin, SpecialPiece::ruin)});
    // Without two entries, size() - 2 would wrap round and index far outside the list. The unused
    // buildings are expected at the very end, in this order.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[list.size() - 2], piece(f::kOutpost, SpecialPiece::unused_building));
    EXPECT_EQ(list.back(), piece(f::kUnused, SpecialPiece::unused_building));

    // Listing and is_special must agree: whatever the list offers has to be recognised again from
    // its building type alone. The market and the grass below are the counterexamples.
    for (const SpecialPiece& p : list) {
        SCOPED_TRACE(p.building);
        EXPECT_TRUE(is_special(w.table, *w.table.by_id(p.building)));
    }
    EXPECT_FALSE(is_special(w.table, *w.table.by_id(sim::fixture::kMarket)));
    EXPECT_FALSE(is_special(w.table, *w.table.by_id(sim::fixture::kGrass)));
}

TEST(SpecialFits, FootprintGroundCityAndUnits) {
    ObjectsWorld w;
    ASSERT_TRUE(w.built);
    const SpecialPiece tall = piece(f::kTallRuin, SpecialPiece::ruin);
    const SpecialPiece beach_ruin = piece(f::kBeachRuin, SpecialPiece::ruin);
    const SpecialPiece outpost = piece(f::kOutpost, SpecialPiece::unused_building);
    const SpecialPiece ruin = piece(sim::fixture::kRuinLarge, SpecialPiece::ruin);
    // Stands inside the outpost's footprint when that is placed at 24,14 but outside it at 22,14,
    // which the last rows rely on.
    put_unit(w.world, 25, 15);
    struct Case {
        const char* name;
        std::uint16_t island;
        TilePos tile;
        SpecialPiece piece;
        std::uint8_t rotation;
        SpecialRefusal expected;
    };
    // The island is 30 columns wide. Turned, the tall ruin covers three columns, so from 27 it
    // ends on 29 and fits, while from 28 it would need column 30. An unknown type and a missing
    // island share the refusal for a tile off the island. A unit blocks an unused building but not
    // a ruin.
    const Case cases[] = {
        {"unknown type", kFree, {5, 5}, piece(12345, SpecialPiece::ruin), 0, SpecialRefusal::not_on_island},
        {"no such island", 2, {5, 5}, tall, 0, SpecialRefusal::not_on_island},
        {"negative tile", kFree, {-1, 5}, tall, 0, SpecialRefusal::not_on_island},
        {"upright at the edge", kFree, {28, 17}, tall, 0, SpecialRefusal::fits},
        {"turned: 3 columns leave the map", kFree, {28, 17}, tall, 1, SpecialRefusal::not_on_island},
        {"turned inside", kFree, {27, 18}, tall, 1, SpecialRefusal::fits},
        {"beach ruin on ground", kFree, {5, 5}, beach_ruin, 0, SpecialRefusal::not_on_open_land},
        {"beach ruin on beach", kFree, {1, 5}, beach_ruin, 0, SpecialRefusal::fits},
        {"ruin on beach", kFree, {1, 5}, tall, 0, SpecialRefusal::not_on_open_land},
        {"ruin on the sea", kFree, {0, 5}, ruin, 0, SpecialRefusal::not_on_open_land},
        {"ruin on forest", kFree, {12, 12}, tall, 0, SpecialRefusal::fits},
        {"ruin on the ore mountain", kFree, {20, 4}, ruin, 0, SpecialRefusal::not_on_open_land},
        {"on a city's land", 0, {20, 20}, ruin, 0, SpecialRefusal::city_land_or_built},
        {"unused building over a unit", kFree, {24, 14}, outpost, 0, SpecialRefusal::land_unit},
        {"a ruin over the unit", kFree, {24, 14}, ruin, 0, SpecialRefusal::fits},
        {"unused building beside it", kFree, {22, 14}, outpost, 0, SpecialRefusal::fits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(special_fits(w.world, w.table, c.island, c.tile, c.piece, c.rotation), c.expected);
    }
}

TEST(PlaceSpecial, WritesNobodysPieceAndAGrowthEntry) {
    ObjectsWorld w;
    // A full copy, so that comparing the worlds would reveal any change, not just one in the cell
    // looked at.
    const sim::World before = w.world;
    const auto refused =
        place_special(w.world, w.table, kFree, {5, 5}, piece(f::kBeachRuin, SpecialPiece::ruin), 0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "not on open land");

    const SpecialPiece field = piece(f::kLongGrowing, SpecialPiece::growing, 5, 16);
    // Asks for rotation 3 on purpose: a field ignores the request and is stored with 0.
    auto placed = place_special(w.world, w.table, kFree, {6, 7}, field, 3);
    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(placed.value()->kind(), "special_place");
    EXPECT_EQ(sim::fixture::world_differences(w.world, before), std::vector<std::string>{})
        << "the world under edit stays";
    placed.value()->apply(w.world);
    const sim::MapCell& cell = w.free_map().cell(6, 7);
    // The cell stores a graphic, not a building id, so the type has to be looked up from it. The
    // growth stage is held separately in the cell.
    EXPECT_EQ(sim::type_of_graphic(w.table, cell.graphic)->id, f::kLongGrowing);
    EXPECT_EQ(cell.stage, 5);
    EXPECT_EQ(cell.rotation, 0) << "the field does not turn";
    // 255 in both owner and city marks a piece that belongs to nobody.
    EXPECT_EQ(cell.owner, 255);
    EXPECT_EQ(cell.city, 255);
    // A growing field needs its entry in the world's growth list besides the map cell. The entry
    // repeats island, tile and stage, so cell and entry must be written and reverted together.
    ASSERT_EQ(w.world.growth.entries.size(), before.growth.entries.size() + 1);
    const sim::GrowthEntry& entry = w.world.growth.entries.back();
    EXPECT_EQ(entry.island, kFree);
    EXPECT_EQ(entry.x, 6);
    EXPECT_EQ(entry.y, 7);
    EXPECT_EQ(entry.stage, 5);
    placed.value()->revert(w.world);
    EXPECT_EQ(sim::fixture::world_differences(w.world, before), std::vector<std::string>{});

    // Rotation wraps after four quarter turns, so 5 is stored as 1. That is the turned footprint,
    // which just fits at column 27. The revert above restored the growth list, so its size can be
    // compared with the first copy.
    auto ruin = place_special(w.world, w.table, kFree, {27, 18}, piece(f::kTallRuin, SpecialPiece::ruin), 5);
    ASSERT_TRUE(ruin.ok()) << ruin.error().message;
    ruin.value()->apply(w.world);
    EXPECT_EQ(w.free_map().cell(27, 18).rotation, 1);
    EXPECT_EQ(w.world.growth.entries.size(), before.growth.entries.size()) << "a ruin does not grow";
}

TEST(ResourceFits, OreMountainsGroundAndForest) {
    ObjectsWorld w;
    sim::WorldIsland& island = w.world.islands[kFree];
    // Fills seven of the eight deer slots with the tiles 10,10 to 10,16. This makes 10,12 a used
    // spot and leaves one slot for the eighth deer.
    for (int i = 0; i < 7; ++i)
        island.slots[static_cast<std::size_t>(i)] = {1, 10, static_cast<std::uint16_t>(10 + i), 0};
    struct Case {
        const char* name;
        TilePos tile;
        Resource resource;
        ResourceRefusal expected;
    };
    // Each resource has its own ground: ore needs the mountain, deer need forest, and treasure
    // needs open ground, for which forest does not count. A resource value outside the enum is
    // refused as not on the island.
    const Case cases[] = {
        {"outside", {30, 0}, Resource::gold, ResourceRefusal::not_on_island},
        {"negative", {0, -1}, Resource::deer, ResourceRefusal::not_on_island},
        {"gold on grass", {5, 5}, Resource::gold, ResourceRefusal::no_ore_mountain},
        {"vein on the mountain", {21, 5}, Resource::big_vein, ResourceRefusal::none},
        {"treasure on forest", {12, 12}, Resource::treasure, ResourceRefusal::no_open_ground},
        {"treasure on grass", {5, 5}, Resource::treasure, ResourceRefusal::none},
        {"deer on grass", {5, 5}, Resource::deer, ResourceRefusal::no_forest},
        {"deer on a used spot", {10, 12}, Resource::deer, ResourceRefusal::one_already},
        {"the eighth deer spot", {12, 12}, Resource::deer, ResourceRefusal::none},
        {"an unknown resource", {5, 5}, static_cast<Resource>(9), ResourceRefusal::not_on_island},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resource_fits(w.world, w.table, kFree, c.tile, c.resource), c.expected);
    }
    EXPECT_EQ(resource_fits(w.world, w.table, 7, {0, 0}, Resource::gold), ResourceRefusal::not_on_island);
    // Takes the last slot. A new forest tile now meets the full list, but a tile that already has
    // deer must still report that first.
    island.slots[7] = {1, 11, 10, 0};
    EXPECT_EQ(resource_fits(w.world, w.table, kFree, {12, 12}, Resource::deer),
              ResourceRefusal::deer_spots_full);
    EXPECT_EQ(resource_fits(w.world, w.table, kFree, {11, 10}, Resource::deer), ResourceRefusal::one_already)
        << "a used tile before a full list";
}

TEST(PlaceResource, DepositsAtTheMountainsOriginAndDeerSpots) {
    ObjectsWorld w;
    // Any tile of the mountain may be picked. The deposit is stored at the mountain's origin, so
    // 21,5 becomes 20,4.
    auto gold = place_resource(w.world, w.table, kFree, {21, 5}, Resource::gold);
    ASSERT_TRUE(gold.ok()) << gold.error().message;
    EXPECT_EQ(gold.value()->kind(), "resource_place");
    gold.value()->apply(w.world);
    ASSERT_EQ(w.world.islands[kFree].deposits.size(), 1u);
    const assets::IslandHeader::Deposit stored = w.world.islands[kFree].deposits[0];
    EXPECT_EQ(stored.kind, 3);
    EXPECT_EQ(stored.x, 20) << "at the mountain's origin";
    EXPECT_EQ(stored.y, 4);
    EXPECT_EQ(stored.flag, 1);
    EXPECT_EQ(stored.value, 1600);
    // One mountain holds one deposit, whichever ore it is: the gold placed above blocks the vein.
    const auto vein = place_resource(w.world, w.table, kFree, {20, 4}, Resource::big_vein);
    ASSERT_FALSE(vein.ok());
    EXPECT_EQ(vein.error().message, "there is one already");

    struct Case {
        Resource resource;
        TilePos tile;
        std::uint8_t ware;
        std::uint8_t flag;
        std::uint16_t value;
    };
    const Case cases[] = {{Resource::big_vein, {20, 4}, 2, 0, 7680},
                          {Resource::small_vein, {21, 4}, 2, 1, 2560},
                          {Resource::treasure, {5, 6}, 58, 0, 1000}};
    for (const Case& c : cases) {
        // A fresh world for each case, as a deposit left from the case before would occupy the
        // mountain.
        ObjectsWorld v;
        auto edit = place_resource(v.world, v.table, kFree, c.tile, c.resource);
        ASSERT_TRUE(edit.ok()) << edit.error().message;
        edit.value()->apply(v.world);
        ASSERT_EQ(v.world.islands[kFree].deposits.size(), 1u);
        const assets::IslandHeader::Deposit& d = v.world.islands[kFree].deposits[0];
        EXPECT_EQ(d.kind, c.ware);
        EXPECT_EQ(d.flag, c.flag);
        EXPECT_EQ(d.value, c.value);
        // Treasure stays on the tile picked, while ore moves to the origin. The small vein shows
        // the difference, picked at column 21 and stored at 20.
        EXPECT_EQ(d.x, c.resource == Resource::treasure ? 5 : 20);
    }

    // Marks slot 0 as taken, so the new deer must go to slot 1.
    w.world.islands[kFree].slots[0].present = 1;
    auto deer = place_resource(w.world, w.table, kFree, {13, 14}, Resource::deer);
    ASSERT_TRUE(deer.ok());
    deer.value()->apply(w.world);
    EXPECT_EQ(w.world.islands[kFree].slots[1], (sim::WorldIsland::DeerSpot{1, 13, 14, 0}))
        << "the first free spot";
}

TEST(RemoveResource, TreasureBeforeDeerThenTheMountainsDeposits) {
    ObjectsWorld w;
    sim::WorldIsland& island = w.world.islands[kFree];
    // Deer and treasure share tile 5,5, so the order of removal becomes visible. The 77 shows
    // later that the slot is cleared completely, not merely marked absent.
    island.slots[2] = {1, 5, 5, 77};
    assets::IslandHeader::Deposit treasure;
    treasure.kind = 58;
    treasure.x = 5;
    treasure.y = 5;
    assets::IslandHeader::Deposit gold = treasure;
    gold.kind = 3;
    gold.x = 20;
    gold.y = 4;
    assets::IslandHeader::Deposit vein = gold;
    vein.kind = 2;
    assets::IslandHeader::Deposit other = gold;
    other.kind = 25;
    // The deposit that must survive sits between those to be removed, so a removal that reorders
    // the list would show up.
    island.deposits = {gold, treasure, other, vein};

    // Applies each removal to the same world, so the calls below build on one another. The early
    // return keeps value() from being read when there is only an error.
    const auto remove = [&](TilePos tile) {
        auto edit = remove_resource(w.world, w.table, kFree, tile);
        EXPECT_TRUE(edit.ok()) << edit.error().message;
        if (!edit.ok()) return;
        EXPECT_EQ(edit.value()->kind(), "resource_remove");
        edit.value()->apply(w.world);
    };
    remove({5, 5});
    EXPECT_EQ(w.world.islands[kFree].deposits, (std::vector{gold, other, vein})) << "the treasure only";
    EXPECT_EQ(w.world.islands[kFree].slots[2].present, 1);
    remove({5, 5});
    EXPECT_EQ(w.world.islands[kFree].slots[2], sim::WorldIsland::DeerSpot{});
    // One call takes both the gold and the vein, since both lie at the origin of the mountain
    // covering 21,5. The deposit of kind 25 at the same origin stays.
    remove({21, 5});
    EXPECT_EQ(w.world.islands[kFree].deposits, std::vector{other}) << "the others keep their order";

    // The remaining deposit of kind 25 does not count as removable, so the same tile now gives
    // not_found.
    const auto nothing = remove_resource(w.world, w.table, kFree, {21, 5});
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.error().kind, halvkit::core::ErrorKind::not_found);
    EXPECT_EQ(nothing.error().message, "no deposit, treasure or deer there");
    const auto off = remove_resource(w.world, w.table, kFree, {40, 5});
    ASSERT_FALSE(off.ok());
    EXPECT_EQ(off.error().message, "not on an island");
}

TEST(RefusalName, TheTablesAndUnknown) {
    // A number outside either enum must still give a name, so the cast 7 yields "unknown" in both
    // tables.
    EXPECT_EQ(refusal_name(SpecialRefusal::fits), "fits");
    EXPECT_EQ(refusal_name(SpecialRefusal::land_unit), "a land unit stands there");
    EXPECT_EQ(refusal_name(static_cast<SpecialRefusal>(7)), "unknown");
    EXPECT_EQ(refusal_name(ResourceRefusal::deer_spots_full), "the island has 8 deer spots");
    EXPECT_EQ(refusal_name(ResourceRefusal::none), "none");
    EXPECT_EQ(refusal_name(static_cast<ResourceRefusal>(7)), "unknown");
}

}  // namespace
}  // namespace tavro::editor
