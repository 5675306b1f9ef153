/*
 * Puts the planner's rules to the test one by one on the small build world: which kind may replace
 * which, slopes and ore, map edges, city borders, units and enemies nearby. These go through
 * Check, which holds a world and an order that a test may alter before place builds a Planner from
 * them and asks can_place. The remaining tests call the helpers around it directly: hostility,
 * trade wares, defenceless cities, build priority and beach variants.
 */
#include "sim/construction/planner.h"

#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/build_check.h"
#include "sim/construction/ground_tiles.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::BuildWorld;
using R = BuildRefusal;

// A Planner for an order of player 0 on the build world's island.
struct Check {
    BuildWorld w;
    BuildOrder order;
    bool neutral = false;

    Check() {
        order.player = 0;
        order.island = 0;
    }
    R place(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t city = 0,
            std::uint8_t rotation = 0) {
        // The scratch is shared between calls, so it must be reset with the map's cell count
        // before each use. The planner is built anew for each question, so changes made to the
        // world, the order or neutral between two calls count.
        PlannerScratch& scratch = planner_scratch();
        scratch.reset(std::size_t{w.map().width} * w.map().height);
        const Planner planner{w.world, w.table, order, w.world.islands[0], scratch, neutral};
        return planner.can_place(*w.table.by_id(id), city, rotation, x, y);
    }
    void lay(std::uint32_t id, std::int32_t x, std::int32_t y) {
        ASSERT_TRUE(w.map().build(*w.table.by_id(id), x, y, 0, 0, 0, 0).ok());
    }
};

TEST(CanPlace, NewKindOverExistingKind) {
    using namespace fixture;
    // Each row asks whether building may go where existing stands. The direction matters for
    // walls: the dearer one goes on the cheaper, while the cheaper on the dearer, or one of equal
    // price, is refused.
    struct Case {
        const char* name;
        std::uint32_t building;
        std::uint32_t existing;
        R refusal;
    };
    // clang-format off
    const Case cases[] = {
        {"road on grass",               kRoad,       kGrass,       R::ok},
        {"road on a tree",              kRoad,       kTreeRipe,    R::ok},
        {"road on a ruin",              kRoad,       kRuin,        R::ok},
        {"road on its own family",      kRoad,       kRoad,        R::terrain},
        {"road on another family",      kRoadB,      kRoad,        R::ok},
        {"road on a house",             kRoad,       kChapel,      R::terrain},
        {"gate piece on a road",        kGate,       kRoad,        R::ok},
        {"wall on grass",               kWallCheap,  kGrass,       R::ok},
        {"wall on the beach",           kWallCheap,  kBeach,       R::ok},
        {"wall on its own family",      kWallCheap,  kWallCheap,   R::terrain},
        {"dearer wall on a cheaper",    kWallDear,   kWallCheap,   R::ok},
        {"cheaper wall on a dearer",    kWallCheap,  kWallDear,    R::terrain},
        {"wall on an equal one",        kWallEqual,  kWallDear,    R::terrain},
        {"wall on its own beach family", kWallDear,  kWallBeach,   R::ok},
        {"cheap wall on its beach wall", kWallCheap, kWallBeach,   R::terrain},
        {"wall on a tower",             kWallCheap,  kTower,       R::terrain},
        {"tower on a wall",             kTower,      kWallCheap,   R::ok},
        {"tower on sea",                kTower,      kSea,         R::terrain},
        {"bridge on the river",         kBridge,     kRiver,       R::ok},
        {"bridge on grass",             kBridge,     kGrass,       R::terrain},
        {"pier on the beach",           kPier,       kBeach,       R::ok},
        {"pier on a beach corner",      kPier,       kBeachCorner, R::ok},
        {"pier on another pier",        kPier2,      kPier,        R::ok},
        {"pier on the same pier",       kPier,       kPier,        R::terrain},
        {"pier on grass",               kPier,       kGrass,       R::terrain},
        {"beach house on the beach",    kBeachHouse, kBeach,       R::ok},
        {"beach house on a corner",     kBeachHouse, kBeachCorner, R::terrain},
        {"a house on a slope",          kCannonTower, kSlope,      R::terrain},
        {"mill on the river",           kMill,       kRiver,       R::ok},
        {"Kontor on a road",            kHq,         kRoad,        R::ok},
        {"Kontor on the beach",         kHq,         kBeach,       R::terrain},
        {"harbour on the beach",        kHarbour,    kBeach,       R::ok},
        {"harbour on a wall",           kHarbour,    kWallCheap,   R::ok},
        {"harbour on a beach corner",   kHarbour,    kBeachCorner, R::ok},
        {"house on a tree",             kChapel,     kTreeRipe,    R::ok},
        {"house on the river",          kChapel,     kRiver,       R::terrain},
        {"pine on a ripe tree",         kPine,       kTreeRipe,    R::terrain},
        {"pine on a ripe pine",         kPine,       kPineRipe,    R::terrain},
        {"field on a tree",             kFieldGrowing, kTreeRipe,  R::ok},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Check check;
        check.lay(c.existing, 24, 24);
        const assets::BuildingType& type = *check.w.table.by_id(c.building);
        // Only the one tile matters: every other tile of the footprint is grass.
        if (type.size_x > 1 || type.size_y > 1) {
            for (std::uint32_t dy = 0; dy < type.size_y; ++dy) {
                for (std::uint32_t dx = 0; dx < type.size_x; ++dx) {
                    // Lays the existing kind under the rest of the footprint too; offset (0, 0) is
                    // skipped because it was laid above. Both offsets are unsigned, so their sum
                    // is 0 only there.
                    if (dx + dy != 0)
                        check.lay(c.existing, 24 + static_cast<std::int32_t>(dx),
                                  24 + static_cast<std::int32_t>(dy));
                }
            }
        }
        EXPECT_EQ(check.place(c.building, 24, 24), c.refusal)
            << refusal_name(check.place(c.building, 24, 24));
    }
}

TEST(CanPlace, SlopesTakeOnlyMines) {
    using namespace fixture;
    Check check;
    EXPECT_EQ(check.place(kMine, 46, 30), R::ok) << "on the deposit's slope";
    EXPECT_EQ(check.place(kSlope, 20, 20), R::terrain) << "nothing stands a slope on grass";
    check.w.world.islands[0].deposits[0].x = 45;
    EXPECT_EQ(check.place(kMine, 46, 30), R::no_ore) << "the deposit must lie at the mountain's origin";
    // Changes the table that place reads, so the mine asks for another ware from here on.
    check.w.type(kMine).ware = 54;
    EXPECT_EQ(check.place(kMine, 50, 30), R::ok) << "stones need no deposit";
}

TEST(CanPlace, MapEdges) {
    using namespace fixture;
    Check check;
    // The house is 2 wide, so 62 + 2 = 64 just reaches the map's width; from 63 it would need
    // column 64.
    EXPECT_EQ(check.place(kHouseB, 62, 34, 1), R::ok) << "(width − 2, ...) fits";
    EXPECT_EQ(check.place(kHouseB, 63, 34, 1), R::outside_island);
    EXPECT_EQ(check.place(kHouseB, 10, 39, 255), R::outside_island);
    EXPECT_EQ(check.place(kHouseB, -1, 10), R::outside_island);
    // Adding the size to INT32_MAX would overflow std::int32_t, and the answer must still be a
    // plain refusal.
    EXPECT_EQ(check.place(kHouseB, INT32_MAX, INT32_MAX), R::outside_island);
    EXPECT_EQ(check.place(kHouseB, INT32_MIN, 0), R::outside_island);
    // Rotation 1 swaps the 3 x 2 footprint to 2 x 3. Turned, x = 62 covers columns 62 and 63 and
    // fits; unturned it needs 62 to 64.
    EXPECT_EQ(check.place(kWorkshop, 63, 33, 1, 1), R::outside_island) << "3 wide turned: 2 wide, 3 high";
    EXPECT_EQ(check.place(kWorkshop, 62, 33, 1, 1), R::ok);
    EXPECT_EQ(check.place(kWorkshop, 62, 33, 1, 0), R::outside_island);
}

TEST(CanPlace, EdgeRuleForMarketsAndWithBuildingRadius) {
    using namespace fixture;
    // A 3 x 2 market and workshop with their top row in city 0 (row 35), the
    // bottom row in no city.
    Check check;
    EXPECT_EQ(check.place(kMarket, 10, 35), R::ok);
    EXPECT_EQ(check.place(kWorkshop, 10, 35), R::outside_city);
    EXPECT_EQ(check.place(kMarket, 10, 36), R::outside_city) << "no edge in the city";
    // With this rule on, a workshop needs just one whole edge inside the city, as the market did
    // above. Here the top row 35 lies in the city while row 36 does not.
    check.w.world.rule_copy.bugs.building_radius = true;
    EXPECT_EQ(check.place(kWorkshop, 10, 35), R::ok);
    // The middle tile of the top row (10 to 12) leaves the city, so no edge is whole any more.
    check.w.map().cell(11, 35).city = 255;
    EXPECT_EQ(check.place(kWorkshop, 10, 35), R::outside_city) << "the top row broken";
    // With (10, 36) in the city, the left column of (10, 35) and (10, 36) is whole and takes the
    // place of the broken row.
    check.w.map().cell(10, 36).city = 0;
    EXPECT_EQ(check.place(kWorkshop, 10, 35), R::ok) << "the left column whole";
    Check neutral;
    neutral.neutral = true;
    // The building_radius rule is not switched on here; the neutral flag alone allows the part
    // that lies in no city.
    EXPECT_EQ(neutral.place(kWorkshop, 10, 35), R::ok) << "neutral players build on open land";
    EXPECT_EQ(neutral.place(kWorkshop, 10, 37, 255), R::ok);
    EXPECT_EQ(neutral.place(kWorkshop, 52, 10, 0), R::outside_city) << "never into another city";
    EXPECT_EQ(check.place(kHq, 20, 36, 255), R::ok) << "the place flag founds";
    EXPECT_EQ(check.place(kChapel, 10, 37, 255), R::outside_city);
}

TEST(CanPlace, UnitsInTheWayByTheirPositions) {
    using namespace fixture;
    // A 2 x 2 house at (30, 10): world x from 40 × 4096 − 2048 to 42 × 4096 + 2048.
    const std::int64_t x1 = (BuildWorld::kOriginX + 30 + 2) * 4096 + 2048;
    // A tile is 4096 units. The blocked area reaches half a tile beyond the footprint on each
    // side, so a 2 x 2 house blocks a square of 3 tiles. The lower bound belongs to it and the
    // upper one does not: y0 blocks and y0 - 1 does not, while with x1 = 42 * 4096 + 2048 =
    // 174080, 174079 blocks and 174080 does not.
    const std::int64_t y0 = (BuildWorld::kOriginY + 10) * 4096 - 2048;
    struct Case {
        std::int64_t x, y;
        R refusal;
    };
    const Case cases[] = {
        {x1 - 1, y0, R::unit_in_way},
        {x1, y0, R::ok},
        {x1 - 1, y0 - 1, R::ok},
        {(BuildWorld::kOriginX + 30) * 4096 - 2048, y0 + 4096 * 3 - 1, R::unit_in_way},
        {(BuildWorld::kOriginX + 30) * 4096 - 2049, y0 + 4096, R::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Check check;
        Soldier unit;
        unit.x = static_cast<std::int32_t>(c.x);
        unit.y = static_cast<std::int32_t>(c.y);
        check.w.world.add_soldier(unit);
        EXPECT_EQ(check.place(kHouseB, 30, 10), c.refusal);
        EXPECT_EQ(check.place(kRoad, 30, 10), R::ok) << "roads do not mind units";
    }
}

TEST(CanPlace, WatchTowersKeepAwayFromEnemies) {
    using namespace fixture;
    // The enemy stands on the west edge of tile (40, 20): 8 tiles from a
    // tower's footprint at (31, 20), whose east edge is x = 32, and from one at
    // (48, 20); the tower's radius 6 + 2.
    struct Case {
        std::int32_t x;
        R refusal;
    };
    // From the tower at 31 the distance is 40 - 32 = 8, which is still too near; at 30 it is 9. On
    // the other side 48 - 40 = 8 is refused and 49 passes with 9.
    const Case cases[] = {
        {30, R::ok}, {31, R::enemy_near}, {44, R::enemy_near}, {48, R::enemy_near}, {49, R::ok}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Check check;
        check.w.world.soldiers[1].x -= 2048;  // the tile's west edge
        EXPECT_EQ(check.place(kWatchTower, c.x, 20), c.refusal);
    }
    // At (38, 20) the tower would be well within 8 tiles of the enemy at (40, 20), so the ok in
    // each of these four checks comes from the one setting changed before it.
    Check peace;
    peace.w.world.diplomacy.relation(0, 1).peace = treaty_in_force;
    EXPECT_EQ(peace.place(kWatchTower, 38, 20), R::ok) << "at peace";
    Check editor;
    editor.order.from_editor = true;
    EXPECT_EQ(editor.place(kWatchTower, 38, 20), R::ok);
    Check rule;
    rule.w.world.rule_copy.bugs.towers_near_enemies = true;
    EXPECT_EQ(rule.place(kWatchTower, 38, 20), R::ok);
    Check own;
    own.order.player = 1;
    EXPECT_EQ(own.place(kWatchTower, 38, 20), R::ok) << "its own units and player 0's units are no enemies";
}

TEST(Diplomacy, Hostile) {
    Diplomacy d;
    d.resize(3);
    // Relations are kept per direction. Only 0 towards 1 changes, so 1 towards 0 stays peaceful.
    d.relation(0, 1).peace = treaty_none;
    EXPECT_TRUE(d.hostile(0, 1));
    EXPECT_FALSE(d.hostile(1, 0)) << "1 keeps the peace";
    EXPECT_FALSE(d.hostile(0, 0));
    EXPECT_FALSE(d.hostile(0, 2));
    // The table holds players 0 to 2; a number past it must answer false rather than read beyond
    // the table.
    EXPECT_FALSE(d.hostile(0, 3)) << "outside the table";
    EXPECT_FALSE(d.hostile(255, 0));
}

TEST(Goods, TradeWares) {
    assets::Goods goods;
    EXPECT_FALSE(goods.is_trade(1));
    EXPECT_TRUE(goods.is_trade(2));
    EXPECT_TRUE(goods.is_trade(24));
    EXPECT_FALSE(goods.is_trade(45));
    // 258 cut to eight bits would be 2, which is a trade ware, so the number must be compared in
    // full.
    EXPECT_FALSE(goods.is_trade(256 + 2));
    goods.wares.push_back(60);
    EXPECT_TRUE(goods.is_trade(60));
}

TEST(CityDefenceless, TowersAndTradeBuildings) {
    using namespace fixture;
    BuildWorld w;
    EXPECT_TRUE(city_defenceless(w.world, w.table, 0, 1)) << "a destroyable Kontor";
    EXPECT_FALSE(city_defenceless(w.world, w.table, 1, 1));
    EXPECT_TRUE(city_defenceless(w.world, w.table, 0, 9)) << "an empty city";
    (void)w.map().build(*w.table.by_id(kMarket), 58, 10, 0, 0, 1, 1);
    EXPECT_FALSE(city_defenceless(w.world, w.table, 0, 1));
    // A second world, so that the watch tower alone is what defends city 1 and not the market laid
    // in the first.
    BuildWorld v;
    (void)v.map().build(*v.table.by_id(kWatchTower), 58, 10, 0, 0, 1, 1);
    EXPECT_FALSE(city_defenceless(v.world, v.table, 0, 1));
}

TEST(BuildPriority, RoadsAndWallsFirstThenFields) {
    using namespace fixture;
    const assets::BuildingTable table = build_table();
    EXPECT_EQ(build_priority(*table.by_id(kRoad)), 0);
    EXPECT_EQ(build_priority(*table.by_id(kWallCheap)), 0);
    EXPECT_EQ(build_priority(*table.by_id(kShoreWall)), 0);
    EXPECT_EQ(build_priority(*table.by_id(kFieldGrowing)), 1);
    // Towers share the number of houses, not of walls, though a tower may replace a wall.
    EXPECT_EQ(build_priority(*table.by_id(kTower)), 2);
    EXPECT_EQ(build_priority(*table.by_id(kHouseB)), 2);
}

TEST(BeachVariant, BeachPiecesAndMouths) {
    using namespace fixture;
    BuildWorld w;
    const assets::BuildingType& hq = *w.table.by_id(kHq);
    IslandMap& map = w.map();
    map.cell(1, 10).rotation = 3;
    auto [type, rotation] = beach_variant(w.table, map, hq, 1, 10, 0);
    EXPECT_EQ(type, w.table.by_id(kHqBeach));
    EXPECT_EQ(rotation, 3);
    std::tie(type, rotation) = beach_variant(w.table, map, hq, 1, 20, 1);
    EXPECT_EQ(type, w.table.by_id(kHqMouth)) << "a mouth under the beach";
    std::tie(type, rotation) = beach_variant(w.table, map, hq, 5, 10, 1);
    EXPECT_EQ(type, &hq) << "inland";
    EXPECT_EQ(rotation, 1);
    std::tie(type, rotation) = beach_variant(w.table, map, *w.table.by_id(kHouseB), 1, 10, 1);
    EXPECT_EQ(type, w.table.by_id(kHouseB)) << "no beach offset";
    // Off the map there is no cell to look at, so the asked type comes back unchanged.
    std::tie(type, rotation) = beach_variant(w.table, map, hq, -1, 10, 1);
    EXPECT_EQ(type, &hq);
    // A destroyable beach piece turns by the ground layer's cell.
    w.type(kBeach).destroy_flag = true;
    // Ground cells are stored row by row, so this is (1, 10). The map's own cell there keeps
    // rotation 3, which tells the two layers apart.
    map.ground[10 * map.width + 1].rotation = 2;
    std::tie(type, rotation) = beach_variant(w.table, map, hq, 1, 10, 0);
    EXPECT_EQ(rotation, 2);
    // The offset now leads to an id without a record, so the result falls back to the beach piece
    // instead of a null type.
    w.type(kHqBeach).mouth_offset = 250;
    std::tie(type, rotation) = beach_variant(w.table, map, hq, 1, 20, 1);
    EXPECT_EQ(type, w.table.by_id(kHqBeach)) << "a missing mouth record";
}

}  // namespace
}  // namespace tavro::sim
