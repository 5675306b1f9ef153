#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town/ground_fixture.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::ground::Hill;
using fixture::town::kDirtRoad;
using fixture::town::kIsland;
using fixture::town::kMarketplace;
using fixture::town::TownGame;

constexpr std::uint8_t kGroundCattleSlot = 18;

std::vector<std::tuple<std::int32_t, std::int32_t>> item_cells(const std::vector<BuildItem>& items) {
    std::vector<std::tuple<std::int32_t, std::int32_t>> cells;
    for (const BuildItem& item : items) {
        EXPECT_EQ(item.building, kDirtRoad);
        EXPECT_EQ(item.rotation, 0u);
        cells.emplace_back(item.x, item.y);
    }
    return cells;
}

// --- the walk ---------------------------------------------------------------------

TEST(GroundWalks, TheWalkVisitsRoadsFirstThenGroundByItsStepsEachCellOnce) {
    TownGame t(fixture::ground::corridor_rows());
    Engine::GroundWalk& walk = t.e().ground;
    std::vector<int> order;
    ASSERT_TRUE(t.e().walk_ground(t.p(), walk, [&](int index, int x, int y) {
        EXPECT_EQ(index, y * walk.width + x);
        order.push_back(index);
    }));
    ASSERT_EQ(walk.width, 50);
    const auto at = [](int x, int y) { return y * 50 + x; };
    // The road tile, then the corridor east to the cell 40 steps out; the
    // cell beyond it and the cells of another city or of none stay out.
    ASSERT_EQ(order.size(), 41u);
    EXPECT_EQ(order.front(), at(0, 5));
    for (int x = 1; x <= 40; ++x) {
        EXPECT_EQ(order[static_cast<std::size_t>(x)], at(x, 5));
        EXPECT_EQ(walk.steps[static_cast<std::size_t>(at(x, 5))], x);
        EXPECT_EQ(walk.parent[static_cast<std::size_t>(at(x, 5))], at(x - 1, 5));
    }
    EXPECT_EQ(walk.parent[static_cast<std::size_t>(at(0, 5))], -1);
    EXPECT_EQ(walk.steps[static_cast<std::size_t>(at(0, 5))], 0);
    for (const auto& [x, y] : {std::pair{41, 5}, std::pair{1, 4}, std::pair{1, 6}, std::pair{3, 3}}) {
        EXPECT_EQ(walk.parent[static_cast<std::size_t>(at(x, y))], -2) << x << "," << y;
        EXPECT_EQ(walk.steps[static_cast<std::size_t>(at(x, y))], 0);
    }

    // Without the island there is no walk.
    t.p().city_island = 200;
    EXPECT_FALSE(t.e().walk_ground(t.p(), walk, [](int, int, int) { ADD_FAILURE(); }));
}

TEST(GroundWalks, AnOpenFieldIsWalkedInRingsOfSteps) {
    // A road piece in the middle of the town's ground: every cell within 40
    // steps once, the steps never falling, each one more than its parent's.
    fixture::town::TownGame t(fixture::town::plain_rows(40, 30));
    t.put(kDirtRoad, 20, 15);
    Engine::GroundWalk& walk = t.e().ground;
    std::vector<int> order;
    ASSERT_TRUE(t.e().walk_ground(t.p(), walk, [&](int index, int, int) { order.push_back(index); }));
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no cell twice";
    EXPECT_EQ(order.size(), 40u * 30u);
    for (std::size_t k = 1; k < order.size(); ++k) {
        const auto i = static_cast<std::size_t>(order[k]);
        ASSERT_GE(walk.steps[i], walk.steps[static_cast<std::size_t>(order[k - 1])]);
        ASSERT_EQ(walk.steps[i], walk.steps[static_cast<std::size_t>(walk.parent[i])] + 1);
    }
    // East before south before west before north: (21, 16) comes by (21, 15).
    EXPECT_EQ(walk.parent[static_cast<std::size_t>(16 * 40 + 21)], 15 * 40 + 21);
}

TEST(GroundWalks, TheRoadToACellRunsFromTheRoadNetOutAndCrossesOnlyItsPath) {
    TownGame t(fixture::ground::corridor_rows());
    Engine::GroundWalk& walk = t.e().ground;
    ASSERT_TRUE(t.e().walk_ground(t.p(), walk, [](int, int, int) {}));
    const auto at = [](int x, int y) { return y * 50 + x; };
    EXPECT_EQ(item_cells(walk.road_to(at(3, 5))),
              (std::vector<std::tuple<std::int32_t, std::int32_t>>{{1, 5}, {2, 5}, {3, 5}}));
    EXPECT_TRUE(walk.road_to(at(0, 5)).empty()) << "a road tile needs no road";
    EXPECT_TRUE(walk.road_to(at(41, 5)).empty()) << "a cell the walk did not reach";
    EXPECT_TRUE(walk.road_to(-1).empty());
    EXPECT_TRUE(walk.road_to(50 * 12).empty());

    EXPECT_TRUE(walk.crosses(at(3, 5), 3, 5, 1, 1)) << "the cell itself";
    EXPECT_TRUE(walk.crosses(at(10, 5), 2, 4, 2, 3)) << "a cell on the way";
    EXPECT_FALSE(walk.crosses(at(10, 5), 11, 4, 4, 3)) << "beyond the cell";
    EXPECT_FALSE(walk.crosses(at(10, 5), 2, 6, 4, 3)) << "beside the path";
}

// --- joining a building -------------------------------------------------------------

TEST(GroundWalks, ABuildingIsJoinedAtASideNeverAtACorner) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::int32_t>> roads;
        bool joined;
        std::vector<std::tuple<std::int32_t, std::int32_t>> built;
    };
    // The 2 x 2 building stands at (10, 10).
    const std::vector<Case> cases = {
        {"a road beside its west side", {{9, 11}}, true, {}},
        {"a road below its bottom side", {{10, 12}}, true, {}},
        {"a road at its corner only", {{9, 9}}, true, {{10, 9}}},
        {"a road three cells east", {{14, 10}}, true, {{13, 10}, {12, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TownGame t;
        t.put(fixture::town::kHouse, 10, 10);
        for (const auto& [x, y] : c.roads) t.put(kDirtRoad, x, y);
        std::vector<BuildOrder>& orders = t.watch_builds();
        std::vector<BuildItem> road;
        ASSERT_EQ(t.e().join_path(t.p(), 10, 10, 2, 2, road), c.joined);
        EXPECT_EQ(item_cells(road), c.built);
        EXPECT_EQ(t.e().join_roads(t.p(), 10, 10, 2, 2), c.joined);
        if (c.built.empty()) {
            EXPECT_TRUE(orders.empty()) << "nothing to build";
        } else {
            ASSERT_EQ(orders.size(), 1u);
            EXPECT_EQ(item_cells(orders[0].items), c.built);
            for (const auto& [x, y] : c.built) EXPECT_EQ(t.e().tile(kIsland, x, y).kind, town_kind::kRoad);
        }
    }
}

TEST(GroundWalks, JoiningFailsWithoutAPathAndWhenTheRoadIsRefused) {
    // No road within the walk's reach: nothing is built.
    {
        TownGame t;
        t.put(fixture::town::kHouse, 10, 10);
        std::vector<BuildOrder>& orders = t.watch_builds();
        std::vector<BuildItem> road{item_at(kDirtRoad, 1, 1)};
        EXPECT_FALSE(t.e().join_path(t.p(), 10, 10, 2, 2, road));
        EXPECT_TRUE(road.empty());
        EXPECT_FALSE(t.e().join_roads(t.p(), 10, 10, 2, 2));
        EXPECT_FALSE(t.e().join_path(t.p(), 10, 10, 0, 2, road)) << "an empty footprint";
        EXPECT_TRUE(orders.empty());
    }
    // The road is walked but the player cannot pay for it: the join fails.
    {
        TownGame t(fixture::town::plain_rows(), Rules{}, [](assets::BuildingTable& table) {
            table.types[static_cast<std::size_t>(table.id_index[kDirtRoad - assets::id::kFirst])].cost_money =
                10;
        });
        t.put(fixture::town::kHouse, 10, 10);
        t.put(kDirtRoad, 14, 10);
        t.w().players[fixture::town::kComputer].gold = 0;
        std::vector<BuildOrder>& orders = t.watch_builds();
        EXPECT_FALSE(t.e().join_roads(t.p(), 10, 10, 2, 2));
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].items.size(), 2u);
    }
}

// --- the market claim -------------------------------------------------------------------

TEST(GroundWalks, AClaimMarketNeverStandsOnItsOwnRoad) {
    // Towards (0, 11), west of the band: the nearest footprint (3..6) lies
    // on the road to the cell west of which it stands; the next one (4..7),
    // east of the band's first cell, is built with its one tile of road.
    TownGame t(fixture::ground::band_rows());
    t.kontor(30, 3);
    std::vector<BuildOrder>& orders = t.watch_builds();
    ASSERT_TRUE(t.e().claim_by_path(t.p(), 0, 11));
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(item_cells(orders[0].items), (std::vector<std::tuple<std::int32_t, std::int32_t>>{{3, 11}}));
    ASSERT_EQ(orders[1].items.size(), 1u);
    const BuildItem& market = orders[1].items[0];
    EXPECT_EQ(std::make_tuple(market.building, market.x, market.y, market.rotation),
              std::make_tuple(kMarketplace, 4, 10, 0u));
    EXPECT_EQ(t.e().plan_of(t.p(), kIsland, 0).slots[8].built, 1);
    EXPECT_EQ(t.p().tasks, std::vector<std::uint8_t>{Engine::kLayout});
}

TEST(GroundWalks, WithoutAMarketAnyFootprintIsCloseEnoughForAClaim) {
    // A target far off the island: with the Kontor near the band no
    // footprint comes three closer than it; without one the distance
    // starts at 32768.
    for (const bool kontor : {false, true}) {
        SCOPED_TRACE(kontor ? "with a Kontor" : "without");
        TownGame t(fixture::ground::band_rows());
        if (kontor) t.kontor(30, 3);
        EXPECT_EQ(t.e().market_distance(t.p(), 2000, 11), kontor ? 1972 : 32768);
        std::vector<BuildOrder>& orders = t.watch_builds();
        EXPECT_EQ(t.e().claim_by_path(t.p(), 2000, 11), !kontor);
        EXPECT_EQ(orders.size(), kontor ? 0u : 2u);
    }
}

// --- the farm site along a path ---------------------------------------------------------

TEST(GroundWalks, AFarmBeyondOpenGroundGetsItsRoadAndItsSiteInTheSearch) {
    fixture::ground::FarFields t;
    const assets::BuildingType& farm = t.type(fixture::town::kWoolFarm);
    // The segments offer no site.
    t.run(farm.id, kGroundCattleSlot, [&] { return t.e().search_farm(t.p(), false); });
    ASSERT_LT(t.p().search.best_score, 1);
    std::vector<BuildOrder>& orders = t.watch_builds();
    ASSERT_TRUE(t.e().farm_by_path(t.p(), farm, false));
    const Search& s = t.p().search;
    EXPECT_GT(s.best_score, 0);
    EXPECT_EQ(s.end_x - s.best_x, 1);
    EXPECT_EQ(s.end_y - s.best_y, 1);
    EXPECT_GE(s.best_y, 13) << "by the grass";
    EXPECT_EQ(std::make_pair(s.aux_x, s.aux_y), std::make_pair(-1, -1));
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_FALSE(orders[0].items.empty());
    // The road runs from the road along row 8 to the farm's side.
    const BuildItem& first = orders[0].items.front();
    EXPECT_EQ(first.y, 9);
    for (const BuildItem& item : orders[0].items)
        EXPECT_EQ(t.e().tile(kIsland, item.x, item.y).kind, town_kind::kRoad);
    std::vector<BuildItem> joined;
    EXPECT_TRUE(t.e().join_path(t.p(), s.best_x, s.best_y, 2, 2, joined));
    EXPECT_TRUE(joined.empty()) << "the farm's side touches the new road";
}

// --- the mine searches --------------------------------------------------------------------

constexpr std::uint8_t kWalkOreSlot = 30;

// Starts the mine search as the mine task does, from the segments' starts.
void start_mine_search(Hill& t) {
    t.e().start_search(t.p(), t.type(fixture::mines::kOreMine), kWalkOreSlot, true);
}

bool deposit_known(Hill& t) {
    return t.w().islands[kIsland].deposits.front().known.contains(fixture::town::kComputer);
}

TEST(GroundWalks, ASlopeSixCellsFromTheRoadIsFoundByTheSegmentsSevenOnlyByTheIslandScan) {
    struct Case {
        std::int32_t cells;
        bool classic;
        int calls;
        std::int32_t score;
    };
    // Six cells: the segment walk finds it (128 - 16 x 6). Seven: beyond
    // the segment walk's reach; the island scan's 12 rows take two calls
    // after the segment ends and score it 112 - 8 x 7; the classic
    // computers end with the segments.
    for (const Case c :
         {Case{6, false, 1, 32}, Case{6, true, 1, 32}, Case{7, false, 3, 56}, Case{7, true, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.cells << " cells, " << (c.classic ? "classic" : "own"));
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        Hill t(c.cells, 12, rules);
        ASSERT_EQ(t.p().segments.size(), 1u);
        start_mine_search(t);
        int calls = 1;
        while (!t.e().search_mine(t.p(), fixture::mines::kIronOre) && calls < 20) ++calls;
        EXPECT_EQ(calls, c.calls);
        const Search& s = t.p().search;
        EXPECT_EQ(s.best_score, c.score);
        if (c.score == 0) continue;
        EXPECT_EQ(std::make_pair(s.end_x, s.end_y), std::make_pair(fixture::ground::slope_x(c.cells), 3));
        EXPECT_EQ(std::make_pair(s.best_x, s.best_y), std::make_pair(fixture::ground::kRoadColumn, 3));
        EXPECT_EQ(s.turned, 0u) << "east";
        EXPECT_EQ(s.market_distance, c.cells);
        EXPECT_TRUE(deposit_known(t));
    }
}

TEST(GroundWalks, TheIslandScanOfTwentyRowsCommitsItsBestSiteOnTheThirdCall) {
    Hill t(7, 20);
    start_mine_search(t);
    EXPECT_FALSE(t.e().search_mine_wide(t.p(), fixture::mines::kIronOre));
    EXPECT_EQ(t.p().search.progress, 8);
    EXPECT_EQ(t.p().search.best_score, 56) << "met in the first rows";
    EXPECT_FALSE(deposit_known(t)) << "not marked before it is committed";
    EXPECT_FALSE(t.e().search_mine_wide(t.p(), fixture::mines::kIronOre));
    EXPECT_EQ(t.p().search.progress, 16);
    EXPECT_TRUE(t.e().search_mine_wide(t.p(), fixture::mines::kIronOre));
    EXPECT_EQ(t.p().search.best_score, 56);
    EXPECT_EQ(std::make_pair(t.p().search.end_x, t.p().search.end_y),
              std::make_pair(fixture::ground::slope_x(7), 3));
    EXPECT_TRUE(deposit_known(t));
}

TEST(GroundWalks, AMinePathEndsBesideTheSlopeWithItsRoad) {
    // Seven cells out: the path search lays the seven cells before the slope.
    Hill t(7);
    start_mine_search(t);
    std::vector<BuildItem> road;
    ASSERT_TRUE(t.e().mine_path(t.p(), fixture::mines::kIronOre, road));
    std::vector<std::tuple<std::int32_t, std::int32_t>> expected;
    for (std::int32_t x = fixture::ground::kRoadColumn + 1; x < fixture::ground::slope_x(7); ++x)
        expected.emplace_back(x, 3);
    EXPECT_EQ(item_cells(road), expected);
    const Search& s = t.p().search;
    EXPECT_EQ(s.best_score, 1);
    EXPECT_EQ(std::make_pair(s.end_x, s.end_y), std::make_pair(fixture::ground::slope_x(7), 3));
    EXPECT_EQ(s.turned, 0u);
    EXPECT_TRUE(deposit_known(t));
}

}  // namespace
}  // namespace tavro::sim::ai
