#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town/upkeep_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::upkeep;
using fixture::type_of;

bool has_item(const std::vector<BuildItem>& items, std::uint32_t id, std::int32_t x, std::int32_t y) {
    return std::any_of(items.begin(), items.end(),
                       [&](const BuildItem& i) { return i.building == id && i.x == x && i.y == y; });
}

TEST(CoastWalks, TheFreeRunCrossesOneRiverTileAndStopsAtAnythingElse) {
    struct Case {
        const char* name;
        std::string row;
        std::uint8_t direction;
        int run;
    };
    const Case cases[] = {
        {"ground, a river tile and ground", ".w.r", 0, 3},
        {"two river tiles stop before the second", ".ww.", 0, 2},
        {"a run of one counts nothing", ".r", 0, 0},
        {"roads, walls, trees, ruins and land of no city", "-Wtu,G.r", 0, 7},
        {"another city's land ends it", "..o..", 0, 2},
        {"westwards from the far end", "r.w..", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = plain_rows(20, 4);
        rows[1].replace(0, c.row.size(), c.row);
        rows[1][c.row.size()] = 'r';
        UpkeepGame t(rows);
        const int start = c.direction == 0 ? 0 : static_cast<int>(c.row.size()) - 1;
        EXPECT_EQ(t.e().free_run(kIsland, 0, start, 1, c.direction), c.run);
    }
    UpkeepGame t;
    EXPECT_EQ(t.e().free_run(kIsland, 0, -1, 1, 0), 0);  // off the grid
    EXPECT_EQ(t.e().free_run(kIsland, 0, 0, 1, 3), 2);   // up to the first row

    // Eighty free cells count 64, on an island wider than the town's world.
    fixture::AiGame wide(
        {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer)}, Rules{}, 0,
        [](fixture::Game& game) {
            game.buildings = town_table();
            World world(120, 20);
            world.factions = game.world.factions;
            world.players = game.world.players;
            world.diplomacy = game.world.diplomacy;
            WorldIsland island = fixture::make_island(0, 2, 2, 100, 3, game.buildings.by_id(kGround));
            EXPECT_TRUE(world.add_island(std::move(island), &game.buildings).ok());
            game.world = std::move(world);
        });
    EXPECT_EQ(wide.engine().free_run(0, 255, 10, 1, 0), 64);
    EXPECT_EQ(wide.engine().free_run(0, 255, 36, 1, 0), 64);
    EXPECT_EQ(wide.engine().free_run(0, 255, 37, 1, 0), 63);
}

TEST(CoastWalks, OpenLandCountsTheFieldGroundOfTheSquare) {
    std::vector<std::string> rows(20, std::string(20, 'g'));
    rows[10][10] = '.';  // bare ground bears nothing
    rows[10][11] = 'u';  // a ruin does
    rows[11][10] = 'o';  // another city's
    rows[12][10] = 't';
    UpkeepGame t(rows);
    EXPECT_EQ(t.e().open_land(kIsland, 0, 10, 10, 0), 0);
    EXPECT_EQ(t.e().open_land(kIsland, 0, 11, 10, 0), 1);
    EXPECT_EQ(t.e().open_land(kIsland, 0, 12, 12, 0), 1);
    EXPECT_EQ(t.e().open_land(kIsland, 0, 10, 12, 6), 169 - 2);
    EXPECT_EQ(t.e().open_land(kIsland, 0, 0, 0, 6), 49);  // cut to the map
    EXPECT_EQ(t.e().open_land(kIsland, 0, 10, 10, -1), 0);
    EXPECT_EQ(t.e().open_land(kIsland, 1, 10, 11, 0), 0);  // ground bears nothing
}

// A ring with 20 roads in its top row is paved seven at a time, and only
// the city's unpaved roads and bridges are.
TEST(UpkeepTasks, PavingTakesSevenItemsASideAndTheRingStaysUntilItYieldsNothing) {
    UpkeepGame t;
    t.kontor(10, 10);
    t.plan().paving_ring = 8;  // x 1 to 21, y 1 to 21
    t.row(1, 2, 21);
    t.put(kDirtRoad, 1, 5, 1);   // another city's
    t.put(kPavedRoad, 21, 5);    // paved already
    t.put(kBridge, 1, 6, 0, 1);  // a bridge, turned
    t.put(kDirtRoad, 21, 21);    // the bottom row
    t.watch_builds();
    const std::size_t expected[] = {9, 8, 7};  // the bridge each time: its stone form is missing
    for (std::size_t run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        t.p().tasks = {Engine::kPaving};
        t.e().task_paving(t.p());
        EXPECT_TRUE(t.p().tasks.empty());
        ASSERT_EQ(t.builds.size(), run + 1);
        EXPECT_EQ(t.builds[run].items.size(), expected[run]);
        EXPECT_EQ(t.plan().paving_ring, 8);
    }
    const std::vector<BuildItem>& first = t.builds[0].items;
    EXPECT_EQ(first.front().building, kPavedRoad);
    EXPECT_EQ(first.front().x, 2);
    EXPECT_EQ(first[6].x, 8);
    EXPECT_TRUE(has_item(first, 21603, 1, 6));
    EXPECT_EQ(std::find_if(first.begin(), first.end(), [](const BuildItem& i) { return i.building == 21603; })
                  ->rotation,
              1);
    EXPECT_TRUE(has_item(first, kPavedRoad, 21, 21));
    for (const BuildOrder& order : t.builds) {
        EXPECT_FALSE(has_item(order.items, kPavedRoad, 1, 5));
        EXPECT_FALSE(has_item(order.items, kPavedRoad, 21, 5));
    }
    // The bridge's stone form is not in the table: the ring holds it until
    // it is paved, so the ring stays; without it the ring moves on.
    t.e().demolish_tile(t.p(), 1, 6);
    t.e().task_paving(t.p());
    EXPECT_EQ(t.plan().paving_ring, 9);
    // Past half the island's width the rings start over.
    t.plan().paving_ring = 20;
    t.e().task_paving(t.p());
    EXPECT_EQ(t.plan().paving_ring, 0);
}

// The beach of column 30 faces sea with fish east of it; the Kontor stands
// at (26, 10), so ring 1 runs through the beach.
std::vector<std::string> coast_rows() {
    std::vector<std::string> rows = plain_rows();
    for (std::string& row : rows) {
        row[30] = 'b';
        for (std::size_t x = 31; x < row.size(); ++x) row[x] = '~';
    }
    return rows;
}

struct Coast : UpkeepGame {
    explicit Coast(Rules rules = {}) : UpkeepGame(coast_rows(), std::move(rules)) {
        kontor(26, 10);
        plan().tower_ring = 1;
        p().search.building = kWoodTower;
        p().search.slot = 39;
    }
};

TEST(UpkeepTasks, ATowerGoesOnTheFirstBeachCellWithFishAndLandAndRoomFromOtherTowers) {
    {
        Coast t;
        t.watch_builds();
        t.e().task_towers(t.p());
        ASSERT_EQ(t.builds.size(), 1u);
        EXPECT_TRUE(has_item(t.builds[0].items, kWoodTower, 30, 8));
        EXPECT_EQ(t.plan().slots[39].built, 1);
        EXPECT_TRUE(t.p().built_slots[39]);
    }
    {
        // A tower 4 cells off is far enough while each tower slot counts one.
        Coast t;
        t.put(kTower, 26, 8);
        t.watch_builds();
        t.e().task_towers(t.p());
        ASSERT_EQ(t.builds.size(), 1u);
        EXPECT_TRUE(has_item(t.builds[0].items, kWoodTower, 30, 8));
    }
    {
        // Two wood towers ask for more than 8 cells: the ring has no site.
        Coast t;
        t.put(kTower, 26, 8);
        t.plan().slots[39].built = 2;
        t.watch_builds();
        t.e().task_towers(t.p());
        EXPECT_TRUE(t.builds.empty());
        EXPECT_EQ(t.plan().tower_ring, 2);
    }
    {
        // The pirates first bring the cannons the tower takes.
        Coast t;
        t.p().pirate = true;
        t.city().capacity = 100 * 32;
        t.city().stock[t.g.game.buildings.cannons_ware] = 31;
        t.watch_builds();
        t.e().task_towers(t.p());
        EXPECT_TRUE(t.builds.empty());
        EXPECT_EQ(t.city().stock[t.g.game.buildings.cannons_ware], 63u);
        t.e().task_towers(t.p());
        EXPECT_EQ(t.builds.size(), 1u);
    }
}

TEST(UpkeepTasks, TheTowerRingWrapsAtTwelveUnderTheOwnAiAndAtTheWidthUnderTheClassicOne) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        Rules rules;
        rules.bugs.classic_ai = classic;
        UpkeepGame t(plain_rows(), rules);
        t.kontor(10, 10);
        t.p().search.building = kWoodTower;
        t.p().search.slot = 39;
        t.plan().tower_ring = 12;
        t.e().task_towers(t.p());
        EXPECT_EQ(t.plan().tower_ring, classic ? 13 : 0);
        EXPECT_EQ(t.plan().slots[39].strikes, classic ? 0 : 2);
        EXPECT_EQ(t.plan().slots[39].fails, classic ? 0 : 2);
        t.plan().tower_ring = 40;
        t.e().task_towers(t.p());
        EXPECT_EQ(t.plan().tower_ring, 0);
    }
    // Without a type to build the task ends.
    UpkeepGame t;
    t.kontor(10, 10);
    t.p().search.building = 0;
    t.plan().tower_ring = 3;
    t.e().task_towers(t.p());
    EXPECT_EQ(t.plan().tower_ring, 3);
}

TEST(UpkeepTasks, ATownWithoutStreetsGetsThreeArmsFromTheKontorsFrontAndItsPlaza) {
    for (const bool pirate : {false, true}) {
        SCOPED_TRACE(pirate);
        UpkeepGame t;
        t.kontor(10, 10);  // rotation 0: the front cell is (9, 11)
        t.p().pirate = pirate;
        t.watch_builds();
        t.p().tasks = {Engine::kRoads};
        t.e().task_roads(t.p());
        EXPECT_EQ(t.id_at(9, 11), kDirtRoad);
        // The straight arm runs west, the others south and north.
        EXPECT_EQ(t.id_at(pirate ? 4 : 3, 11), kDirtRoad);
        EXPECT_NE(t.id_at(pirate ? 3 : 2, 11), kDirtRoad);
        EXPECT_EQ(t.id_at(9, pirate ? 15 : 17), kDirtRoad);
        EXPECT_NE(t.id_at(9, pirate ? 16 : 18), kDirtRoad);
        EXPECT_EQ(t.id_at(9, pirate ? 7 : 5), kDirtRoad);
        EXPECT_NE(t.id_at(9, pirate ? 6 : 4), kDirtRoad);
        EXPECT_EQ(t.id_at(10, 9) == kSquare, !pirate);
        EXPECT_EQ(t.id_at(13, 13) == kSquare, !pirate);
    }
}

TEST(UpkeepTasks, TheRoadTaskContinuesTheBestSegmentBeyondItsStart) {
    UpkeepTown t;
    t.segments();
    ASSERT_EQ(t.p().segments.size(), 1u);  // row 8 from 37 back to 2
    t.watch_builds();
    t.e().task_roads(t.p());
    // Two free cells east, 9 north and 22 south of (38, 8): the straight arm
    // is 2 long, the side arms the style's cap.
    EXPECT_EQ(t.id_at(38, 8), kDirtRoad);
    EXPECT_EQ(t.id_at(39, 8), kDirtRoad);
    EXPECT_EQ(t.id_at(38, 1), kDirtRoad);
    EXPECT_EQ(t.id_at(38, 0) == kDirtRoad, t.e().town_style_of(t.p()).road_length >= 8);
    EXPECT_EQ(t.id_at(38, 15), kDirtRoad);

    // Walled in, no segment scores: every segment is closed.
    std::vector<std::string> rows(10, std::string(10, 'r'));
    rows[5] = "rr....rrrr";
    UpkeepGame w(rows);
    w.kontor(0, 0);
    w.row(5, 2, 5);
    w.segments();
    ASSERT_FALSE(w.p().segments.empty());
    w.watch_builds();
    w.e().task_roads(w.p());
    EXPECT_TRUE(w.builds.empty());
    for (const Segment& s : w.p().segments) EXPECT_FALSE(s.flag);
}

TEST(UpkeepTasks, ARoadOverARiverStartsOnTheSegmentsOwnEnd) {
    std::vector<std::string> rows = plain_rows();
    rows[8][38] = 'w';
    UpkeepTown t(rows);
    t.segments();
    t.watch_builds();
    t.e().task_roads(t.p());
    ASSERT_FALSE(t.builds.empty());
    // The branch is laid from (37, 8): its side arms start there.
    EXPECT_EQ(t.id_at(37, 7), kDirtRoad);
    EXPECT_EQ(t.id_at(37, 9), kDirtRoad);
}

TEST(UpkeepTasks, FarmPressureWeighsTheOpenLandAheadOfASegment) {
    // One stretch seen from both ends: the longer run east wins, unless
    // farm pressure counts the meadows west of it.
    std::vector<std::string> rows = plain_rows();
    for (std::size_t y = 0; y < 30; ++y) {
        for (std::size_t x = 0; x < 9; ++x) rows[y][x] = 'g';
    }
    for (const bool pressure : {false, true}) {
        SCOPED_TRACE(pressure);
        UpkeepGame t(rows);
        t.kontor(18, 2);
        t.row(15, 10, 20);
        if (pressure) t.plan().slots[3].fails = 1;
        t.segments();
        ASSERT_EQ(t.p().segments.size(), 1u);
        t.p().segments.push_back(t.p().segments[0]);
        // The same stretch seen the other way: from (10, 15) westwards.
        t.p().segments[1].x0 = 10;
        t.p().segments[1].x1 = 20;
        t.p().segments[1].kind = 0;
        t.p().segments[1].dx = 1;
        t.watch_builds();
        t.e().task_roads(t.p());
        EXPECT_EQ(t.id_at(9, 15) == kDirtRoad, pressure);
        EXPECT_EQ(t.id_at(21, 15) == kDirtRoad, !pressure);
    }
}

TEST(UpkeepTasks, TheLayoutAsksForRoadsOnlyWithoutSegments) {
    UpkeepGame bare;
    bare.kontor(10, 10);
    bare.p().push_budget = 3;
    bare.p().tasks = {Engine::kLayout};
    bare.e().task_layout(bare.p());
    EXPECT_EQ(bare.p().tasks, (std::vector<std::uint8_t>{Engine::kRoads}));
    EXPECT_EQ(bare.p().push_budget, 2);

    UpkeepTown streets;
    streets.p().push_budget = 3;
    streets.p().tasks = {Engine::kLayout};
    streets.e().task_layout(streets.p());
    EXPECT_TRUE(streets.p().tasks.empty());
    EXPECT_FALSE(streets.p().segments.empty());
}

TEST(UpkeepTasks, ARazedKontorIsRestoredFromTheSecondLevelWhenAffordable) {
    struct Case {
        const char* name;
        std::uint32_t kontor;
        std::uint8_t era;
        std::uint16_t level;
        bool poor;
        std::uint32_t after;
    };
    const Case cases[] = {
        {"restored at the plan's level", kRazedKontor, 2, 3, false, 22105},
        {"level 0 counts as 1", kRazedKontor, 4, 0, false, 22101},
        {"above 4 counts as 4", kRazedKontor, 2, 9, false, 22107},
        {"not before the second level", kRazedKontor, 1, 3, false, kRazedKontor},
        {"a standing Kontor stays", kKontor1, 2, 3, false, kKontor1},
        {"not without the means", kRazedKontor, 2, 3, true, kRazedKontor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpkeepGame t(plain_rows(), {}, [](assets::BuildingTable& table) {
            type_of(table, 22105).cost_wood = 64;
            type_of(table, 22101).cost_wood = 64;
            type_of(table, 22107).cost_wood = 64;
        });
        t.producing(c.kontor, 10, 10);
        t.city().kontor_x = 10;
        t.city().kontor_y = 10;
        t.p().era = c.era;
        t.plan().slots[0] = SlotState{c.level, 1, 1};
        if (c.poor) t.city().stock[t.g.game.buildings.wood_ware] = 10;
        t.e().kontor_restore(t.p());
        EXPECT_EQ(t.id_at(10, 10), c.after);
        if (c.after != c.kontor) {
            EXPECT_EQ(t.plan().slots[0], (SlotState{static_cast<std::uint16_t>(c.after == 22101   ? 1
                                                                               : c.after == 22107 ? 4
                                                                                                  : 3),
                                                    0, 0}));
        } else {
            EXPECT_EQ(t.plan().slots[0], (SlotState{c.level, 1, 1}));
        }
    }
}

TEST(UpkeepTasks, OpenWaterIsTheSeaJoinedToTheMapsEdge) {
    std::vector<std::string> rows = plain_rows(20, 12);
    for (std::size_t x = 0; x < 20; ++x) rows[0][x] = '~';
    rows[1][5] = '~';  // a bay two cells deep
    rows[2][5] = '~';
    rows[6][10] = '~';  // an inland lake
    rows[6][11] = '~';
    UpkeepGame t(rows);
    EXPECT_TRUE(t.e().open_water(kIsland, 3, 0));
    EXPECT_TRUE(t.e().open_water(kIsland, 5, 1));
    EXPECT_FALSE(t.e().open_water(kIsland, 10, 6));
    EXPECT_FALSE(t.e().open_water(kIsland, 3, 3));
    EXPECT_FALSE(t.e().open_water(kIsland, 20, 0));
    EXPECT_FALSE(t.e().open_water(kIsland, -1, 0));
    EXPECT_FALSE(t.e().open_water(99, 0, 0));
    EXPECT_TRUE(t.e().open_water(kIsland, 5, 2));
    // Land across the bay's mouth: the grid is filled anew.
    ASSERT_TRUE(t.map().load(t.type(kGround), 5, 1, 0, 0, 255, 255, true, 0).ok());
    t.map().touch(5, 1);
    EXPECT_FALSE(t.e().open_water(kIsland, 5, 1));
    EXPECT_FALSE(t.e().open_water(kIsland, 5, 2));
    // A pier is open water too.
    ASSERT_TRUE(t.map().load(t.type(kPier), 5, 1, 0, 0, 255, 255, true, 0).ok());
    t.map().touch(5, 1);
    EXPECT_TRUE(t.e().open_water(kIsland, 5, 2));
}

}  // namespace
}  // namespace tavro::sim::ai
