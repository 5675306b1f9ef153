/*
 * Checks the orders a computer player gives for its town: single builds, demolitions, road lines
 * and branches, the square ring, fields and the market tower. A test sets up a small painted map,
 * calls one engine method and compares the returned count with the orders collected through
 * watch_builds and, in places, with the tiles of the map. That list has to be fetched before the
 * call under test, and it keeps growing, so a later call in the same test is read at the next
 * index. Orders hold what was asked for, while return values and tiles tell what was really
 * placed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

// Keeps the sequence of the items, so comparing its result checks the order in which tiles were
// chosen as well as their positions. Items that the map refused are included.
std::vector<std::pair<std::int32_t, std::int32_t>> cells_of(const BuildOrder& order) {
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
    for (const BuildItem& item : order.items) cells.emplace_back(item.x, item.y);
    return cells;
}

TEST(TownBuilds, ABuildIsOneOrderOfThePlayerAndAnEmptyOneNone) {
    TownGame t;
    auto& builds = t.watch_builds();
    EXPECT_EQ(t.e().build(t.p(), {}, false), 0u);
    EXPECT_TRUE(builds.empty());
    BuildItem house;
    house.building = kHouse;
    house.x = 10;
    house.y = 10;
    BuildItem refused = house;
    refused.x = 11;  // on the first
    // The count is of buildings placed, not of items: the second house overlaps the first and is
    // refused, yet the order recorded below still carries both.
    EXPECT_EQ(t.e().build(t.p(), {house, refused}, true), 1u);
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].player, kComputer);
    EXPECT_EQ(builds[0].island, kIsland);
    EXPECT_TRUE(builds[0].face_road);
    EXPECT_EQ(builds[0].items.size(), 2u);
    EXPECT_EQ(t.e().tile(kIsland, 10, 10).type->id, kHouse);
}

TEST(TownBuilds, ADemolitionOfAnEmptyCellRemovesNothing) {
    std::vector<std::string> rows = plain_rows();
    rows[3][3] = ' ';
    TownGame t(rows);
    t.watch_builds();
    EXPECT_EQ(t.e().demolish_tile(t.p(), 3, 3), 0u);
    // The order goes out even though nothing stands there, with both corners on the one cell; only
    // the returned count says that nothing was removed.
    ASSERT_EQ(t.demolitions.size(), 1u);
    EXPECT_EQ(t.demolitions[0].from, (TilePos{3, 3}));
    EXPECT_EQ(t.demolitions[0].to, (TilePos{3, 3}));
    t.put(kHouse, 10, 10);
    // Any tile of a building will do: (11, 11) is the far corner of the house whose origin is (10,
    // 10), and the whole house goes.
    EXPECT_EQ(t.e().demolish_tile(t.p(), 11, 11), 1u);
    EXPECT_NE(t.e().tile(kIsland, 10, 10).prod_kind, town_prod::kHouse);
}

// The road lines of the table: where they start, which way they run and
// what they lay.
TEST(TownBuilds, ARoadLineLaysOpenGroundAndMeetsRoads) {
    struct Case {
        const char* what;
        std::int32_t x, y, length;
        std::uint8_t direction;
        std::vector<std::pair<std::int32_t, std::int32_t>> laid;
    };
    // Expected tiles of a line of n running east from (x0, y), in laying order.
    const auto run = [](std::int32_t x0, std::int32_t y, std::int32_t n) {
        std::vector<std::pair<std::int32_t, std::int32_t>> cells;
        for (std::int32_t i = 0; i < n; ++i) cells.emplace_back(x0 + i, y);
        return cells;
    };
    // The length counts the start tile, even when it is a road already: 4 south from the road at
    // (10, 8) lays only rows 9 to 11. A line going north stops at that same road however much
    // length is left. If it would end one tile before the road it lays that tile too, so 4 from
    // (10, 13) become 5. Directions seen here are 0 east, 1 south and 3 north, and 4 wraps to 0.
    const Case cases[] = {
        {"east", 5, 15, 4, 0, run(5, 15, 4)},
        {"held at 13", 5, 20, 20, 4, run(5, 20, 13)},  // only the low two bits count
        {"nothing", 5, 15, 0, 0, {}},
        {"negative", 5, 15, -3, 0, {}},
        {"from a road", 10, 8, 4, 1, {{10, 9}, {10, 10}, {10, 11}}},
        {"into a road", 10, 12, 8, 3, {{10, 12}, {10, 11}, {10, 10}, {10, 9}}},
        {"one short", 10, 13, 4, 3, {{10, 13}, {10, 12}, {10, 11}, {10, 10}, {10, 9}}},
        {"off the island", 35, 15, 8, 0, {{35, 15}, {36, 15}, {37, 15}, {38, 15}, {39, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new town for each case, because several cases share column 10 and a road left by one
        // would stop or shorten the next.
        Town t;
        auto& builds = t.watch_builds();
        const int placed = t.e().road_line(t.p(), c.x, c.y, c.length, c.direction, false);
        EXPECT_EQ(placed, static_cast<int>(c.laid.size()));
        // A line that lays nothing must send no order at all, not an order without items.
        if (c.laid.empty()) {
            EXPECT_TRUE(builds.empty());
            continue;
        }
        ASSERT_EQ(builds.size(), 1u);
        EXPECT_EQ(cells_of(builds[0]), c.laid);
        EXPECT_FALSE(builds[0].face_road);
        for (const BuildItem& item : builds[0].items) EXPECT_EQ(item.building, kDirtRoad);
    }
}

TEST(TownBuilds, ARoadLineBridgesARiverWhenItHasTheBridge) {
    std::vector<std::string> rows = plain_rows();
    // Water in column 12 crosses the eastward line of row 15, and water in row 25 crosses the
    // southward one of column 30.
    for (std::size_t y = 10; y <= 20; ++y) rows[y][12] = 'w';
    rows[25].replace(0, 40, std::string(40, 'w'));
    {
        TownGame t(rows);
        auto& builds = t.watch_builds();
        t.e().road_line(t.p(), 9, 15, 6, 0, false);
        ASSERT_EQ(builds.size(), 1u);
        ASSERT_EQ(builds[0].items.size(), 6u);
        // The line covers x 9 to 14, so its fourth item is the river tile at x 12. The bridge
        // takes the rotation of the line: 0 going east, 1 going south below.
        EXPECT_EQ(builds[0].items[3].building, kBridge);
        EXPECT_EQ(builds[0].items[3].rotation, 0);
        t.e().road_line(t.p(), 30, 23, 4, 1, false);  // south over the river of row 25
        ASSERT_EQ(builds.size(), 2u);
        EXPECT_EQ(builds[1].items[2].building, kBridge);
        EXPECT_EQ(builds[1].items[2].rotation, 1);
    }
    // Without the bridge type the line ends on the bank at x 11, and the three tiles before the
    // water are still laid.
    TownGame t(rows, {}, [](assets::BuildingTable& table) { drop_type(table, kBridge); });
    auto& builds = t.watch_builds();
    t.e().road_line(t.p(), 9, 15, 6, 0, false);
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(cells_of(builds[0]),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, 15}, {10, 15}, {11, 15}}));

    TownGame no_road(plain_rows(), {}, [](assets::BuildingTable& table) { drop_type(table, kDirtRoad); });
    EXPECT_EQ(no_road.e().road_line(no_road.p(), 9, 15, 6, 0, false), 0);
}

TEST(TownBuilds, ALongBranchLetsTheMissedSlotsTryAgain) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        Rules rules;
        rules.bugs.classic_ai = classic;
        TownGame t(plain_rows(), rules);
        CityPlan& plan = t.e().plan_of(t.p(), kIsland, 0);
        // Every slot starts with 3 fails and 1 strike, so a cleared counter shows. Slot 22 then
        // gets a second strike, which sets it apart under the own rules.
        for (SlotState& slot : plan.slots) slot = {0, 3, 1};
        plan.slots[22].strikes = 2;
        // The extra low bit proves that only the market flag is taken away.
        plan.flags = CityPlan::kMarketPlaced | 1;
        t.p().tasks.clear();
        // Three arms from open ground: the first lays the point itself, the
        // others walk over it.
        EXPECT_EQ(t.e().road_three(t.p(), 20, 20, 0, 2, 2, 2, false), 4);
        // Four new tiles are too few to count as a long branch: no task is pushed and the fails
        // stay.
        EXPECT_TRUE(t.p().tasks.empty());
        EXPECT_EQ(plan.slots[5].fails, 3);
        // The first arm lays 3 tiles, the other two share its start and add 2 each: 3 + 2 + 2 = 7,
        // which is long enough.
        EXPECT_EQ(t.e().road_three(t.p(), 10, 14, 0, 3, 3, 3, false), 7);
        EXPECT_EQ(t.p().tasks, (std::vector<std::uint8_t>{Engine::kLayout}));
        EXPECT_EQ(plan.flags, 1u);
        EXPECT_EQ(plan.slots[5].fails, 0);
        // Only the fails are forgiven; the strike stays on record.
        EXPECT_EQ(plan.slots[5].strikes, 1);
        // The own rules leave the fails of slots 39 to 41 and of the twice struck slot 22 alone,
        // while the classic rules clear them as well.
        for (const std::size_t tower : {39u, 40u, 41u}) EXPECT_EQ(plan.slots[tower].fails, classic ? 0 : 3);
        EXPECT_EQ(plan.slots[22].fails, classic ? 0 : 3);
    }
}

TEST(TownBuilds, ThePlazaRingsTheKontorOnOpenGround) {
    TownGame t;
    auto& builds = t.watch_builds();
    t.kontor(10, 10);
    t.e().plaza_ring(t.p());
    ASSERT_EQ(builds.size(), 1u);
    // The ring runs from (9, 9) to (13, 13), a square of 5 x 5 round the 3 x 3 building: 25 - 9 =
    // 16 tiles.
    EXPECT_EQ(builds[0].items.size(), 16u);
    EXPECT_EQ(builds[0].items.front().x, 9);
    EXPECT_EQ(builds[0].items.front().y, 9);
    EXPECT_EQ(builds[0].items.back().x, 13);
    EXPECT_EQ(builds[0].items.back().y, 13);
    for (const BuildItem& item : builds[0].items) EXPECT_EQ(item.building, kSquare);
    // The ring is laid: nothing is open ground any more.
    t.e().plaza_ring(t.p());
    EXPECT_EQ(builds.size(), 1u);

    TownGame none;
    auto& nothing = none.watch_builds();
    none.e().plaza_ring(none.p());  // no Kontor
    EXPECT_TRUE(nothing.empty());
}

TEST(TownBuilds, WoodcuttersNearAreThePlayersOwn) {
    TownGame t;
    t.put(kWoodcutter, 10, 10);
    t.put(kWoodcutter, 20, 10, 0, 1);                                         // turned: 2 x 2 still
    ASSERT_TRUE(t.map().build(t.type(kWoodcutter), 5, 20, 0, 0, 0, 0).ok());  // another player's, on the city
    const std::vector<WoodReach> near = t.e().woodcutters_near(t.p(), 14, 10, 15, 11, 0);
    // The other player's woodcutter is left out. The last number of a result is the reach, counted
    // from the edges of the building.
    EXPECT_EQ(near, (std::vector<WoodReach>{{10, 10, 11, 11, 4}, {20, 10, 21, 11, 4}}));
    // The last argument shifts the search distance: 0 finds both woodcutters, -16 neither.
    EXPECT_TRUE(t.e().woodcutters_near(t.p(), 14, 10, 15, 11, -16).empty());
    // The first woodcutter covers x and y 10 to 11, so with a reach of 4 the tiles at x 15 and at
    // y 15 are the last ones in. The corner (15, 15) is 4 away both ways and is out: the reach is
    // no full square.
    EXPECT_TRUE(in_wood_reach(near, 15, 10));
    EXPECT_TRUE(in_wood_reach(near, 10, 15));
    EXPECT_FALSE(in_wood_reach(near, 15, 15));
    EXPECT_FALSE(in_wood_reach({}, 10, 10));
}

TEST(TownBuilds, FieldsGoOnGrassAndTreesNoWoodcutterWorks) {
    // Trees all round the farm at (10, 10); a woodcutter of the player at
    // (4, 10) works those west of it.
    std::vector<std::string> rows(30, std::string(40, 't'));
    // The one grass tile lies within the woodcutter's reach, to tell the rule for grass from the
    // rule for trees.
    rows[10][8] = 'g';
    TownGame t(rows, {}, [](assets::BuildingTable& table) {
        // The replay of the random stream at the end draws below(2) to match this count.
        fixture::type_of(table, fixture::kFieldGrowing).edge_count = 2;
    });
    auto& builds = t.watch_builds();
    t.put(kWoolFarm, 10, 10);
    t.put(kWoodcutter, 4, 10);
    // A copy, taken after the buildings are put and just before the fields are chosen, so that
    // only the draws of fill_fields lie between the two states.
    const halvkit::core::Random before = t.w().random[Engine::kComputerStream];
    t.e().fill_fields(t.p(), 10, 10, 11, 11, 3, fixture::kCropWare, 3);
    ASSERT_EQ(builds.size(), 1u);
    const std::vector<WoodReach> near = t.e().woodcutters_near(t.p(), 10, 10, 11, 11, 3);
    // With an empty list in_wood_reach is false everywhere, and the loop below would pass without
    // testing anything.
    ASSERT_FALSE(near.empty());
    for (const BuildItem& item : builds[0].items) {
        if (item.x != 8 || item.y != 10) {
            EXPECT_FALSE(in_wood_reach(near, item.x, item.y)) << item.x << "," << item.y;
        }
        EXPECT_EQ(item.building, fixture::kFieldGrowing);
    }
    // The grass in reach of the woodcutter is planted, and trees outside it.
    const auto cells = cells_of(builds[0]);
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(8, 10)), cells.end());
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(12, 9)), cells.end());
    EXPECT_EQ(std::find(cells.begin(), cells.end(), std::make_pair(7, 10)), cells.end());
    // One draw per planted tile.
    halvkit::core::Random expected = before;
    for (std::size_t i = 0; i < builds[0].items.size(); ++i) (void)expected.below(2);
    EXPECT_EQ(t.w().random[Engine::kComputerStream], expected);

    // For trees the woodcutters do not count; with no rings nothing is issued.
    TownGame none;
    auto& nothing = none.watch_builds();
    none.e().fill_fields(none.p(), 10, 10, 11, 11, 0, fixture::kCropWare, 3);
    none.e().fill_fields(none.p(), 10, 10, 11, 11, 3, 99, 3);  // no crop of that ware
    EXPECT_TRUE(nothing.empty());
}

TEST(TownBuilds, AFullListOfFieldsTakesOneTileOfEachFurtherRing) {
    std::vector<std::string> rows(30, std::string(40, 'g'));
    TownGame t(rows);
    auto& builds = t.watch_builds();
    t.put(kWoolFarm, 18, 13);
    // Rings of 12, 20, 28, 36 tiles: the 64th item comes in ring 4, rings 5
    // and 6 add one each.
    t.e().fill_fields(t.p(), 18, 13, 19, 14, 6, fixture::kCropWare, 10);
    ASSERT_EQ(builds.size(), 1u);
    // Rings 1 to 3 give 12 + 20 + 28 = 60 items, ring 4 fills up to 64 with 4 of its 36 tiles, and
    // rings 5 and 6 bring the total to 66.
    EXPECT_EQ(builds[0].items.size(), 66u);
    // A ring starts at its upper left corner: 5 out from the farm at (18, 13) is (13, 8), 6 out is
    // (12, 7).
    EXPECT_EQ(cells_of(builds[0])[64], std::make_pair(13, 8));  // ring 5's first tile
    EXPECT_EQ(cells_of(builds[0])[65], std::make_pair(12, 7));
}

// The market's stone tower on the rings round it, by the map.
TEST(TownBuilds, TheMarketTowerGoesOnTheBestCellOfItsRings) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, char>> paint;
        std::pair<std::int32_t, std::int32_t> tower;  // -1, -1: none
    };
    // A tree in the inner ring beats grass in the outer one. Grass and a ruin in the same ring
    // score alike, and the cell met first, here (9, 9), keeps the place.
    const Case cases[] = {
        {"bare ground scores nothing", {}, {-1, -1}},
        {"trees of the inner ring", {{{14, 12}, 't'}, {{15, 13}, 'g'}}, {14, 12}},
        {"grass of the outer ring", {{{15, 13}, 'g'}}, {15, 13}},
        {"a ruin, the earlier of a tie", {{{9, 9}, 'g'}, {{14, 9}, 'u'}}, {9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = plain_rows();
        for (const auto& [at, what] : c.paint)
            rows[static_cast<std::size_t>(at.second)][static_cast<std::size_t>(at.first)] = what;
        TownGame t(rows);
        t.put(kMarketplace, 10, 10);
        auto& builds = t.watch_builds();
        const bool built = t.e().market_tower(t.p(), t.city(), 10, 10);
        EXPECT_EQ(built, c.tower.first >= 0);
        if (!built) continue;
        ASSERT_EQ(builds.size(), 1u);
        EXPECT_EQ(cells_of(builds[0]), (std::vector<std::pair<std::int32_t, std::int32_t>>{c.tower}));
        // The order alone would not show that the map accepted the tower, so the tile is looked up
        // too.
        EXPECT_EQ(t.e().tile(kIsland, c.tower.first, c.tower.second).type->id, kStoneTower);
    }
    // A shipyard met in the inner ring sets the best back: the trees before
    // it no longer count, the grass after it does.
    std::vector<std::string> rows = plain_rows();
    // This tree comes before the yard's tile on the walk round the inner ring. In the table above
    // an inner tree wins over outer grass; here the yard turns that round and the tower goes to
    // (15, 14).
    rows[9][9] = 't';
    rows[14][15] = 'g';
    TownGame t(rows);
    t.put(kMarketplace, 10, 10);
    t.put(kYard, 14, 8);  // its tile (14, 9) lies in the inner ring
    auto& builds = t.watch_builds();
    EXPECT_TRUE(t.e().market_tower(t.p(), t.city(), 10, 10));
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(cells_of(builds[0]).front(), std::make_pair(15, 14));
}

}  // namespace
}  // namespace tavro::sim::ai
