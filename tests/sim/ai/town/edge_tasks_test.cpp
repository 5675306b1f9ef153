// The mine, fisher and shipyard tasks: the road to the site, the fallback
// walks over open ground, the mine's placements, the yard's record and the
// small yard's replacement.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town/coast_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::coast;

// These ids go to run_task. The slot numbers further down index the plan's slots and are a
// separate numbering: the fisher is task 40 but slot 31, the yard task 33 but slot 25.
constexpr std::uint8_t kTaskOreMine = 16;
constexpr std::uint8_t kTaskFisher = 40;
constexpr std::uint8_t kTaskYard = 33;
constexpr std::uint8_t kTaskYardUpgrade = 59;
constexpr std::uint8_t kFisherSlotNumber = 31;
constexpr std::uint8_t kYardSlotNumber = 25;

Rules edge_classic() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

// The items of every build order issued, in order.
std::vector<BuildItem> edge_built_items(const std::vector<BuildOrder>& orders) {
    std::vector<BuildItem> items;
    for (const BuildOrder& o : orders) items.insert(items.end(), o.items.begin(), o.items.end());
    return items;
}

bool edge_has_item(const std::vector<BuildItem>& items, std::uint32_t id, std::int32_t x, std::int32_t y) {
    for (const BuildItem& i : items) {
        // The rotation takes no part in the match, so an item counts whichever way it is turned.
        if (i.building == id && i.x == x && i.y == y) return true;
    }
    return false;
}

TEST(EdgeTasks, AMineLaysItsRoadAndTakesTheFirstPlacementTheChecksAccept) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        OreHill t(classic ? edge_classic() : Rules{});
        // Set beforehand, so that the false checked at the end can come only from the mine's task.
        t.p().layout_done = true;
        t.watch_builds();
        EXPECT_EQ(t.run_task(kTaskOreMine), 1);
        // (27, 8) faces two rocks and (26, 8) is open ground: the third
        // placement, (0, -1) unturned, stands.
        EXPECT_TRUE(t.stands(kEdgeOreMine, 27, 7));
        // The road stops one cell short of the walk's end at (27, 8). The offset (0, -1) from that
        // end gives the mine's origin (27, 7).
        for (std::int32_t x = 21; x <= 26; ++x) EXPECT_TRUE(t.stands(kDirtRoad, x, 8)) << x;
        EXPECT_EQ(t.slot(kEdgeMineSlot).built, 1u);
        EXPECT_EQ(t.slot(kEdgeMineSlot).fails, 0u);
        EXPECT_TRUE(t.p().built_slots[kEdgeMineSlot]);
        EXPECT_FALSE(t.p().layout_done) << "the layout task follows a mine";
        // The search's end stays where the walk stopped; it does not move to the placement that
        // was accepted, which lies one row further north.
        EXPECT_EQ(t.s().end_x, 27);
        EXPECT_EQ(t.s().end_y, 8);
    }
}

// The extra rock spoils the one placement that succeeds in the test above. The road is laid before
// the placements are tried, so it remains after the failure, and the slot counts one failure with
// nothing built.
TEST(EdgeTasks, AMineWhosePlacementsAreAllRefusedCountsAFailureAndKeepsItsRoad) {
    OreHill t;
    t.paint(kRock, 26, 7);  // (27, 7) now faces two rocks as well
    t.run_task(kTaskOreMine);
    EXPECT_FALSE(t.stands(kEdgeOreMine, 27, 7));
    EXPECT_TRUE(t.stands(kDirtRoad, 26, 8));
    EXPECT_EQ(t.slot(kEdgeMineSlot).built, 0u);
    EXPECT_EQ(t.slot(kEdgeMineSlot).fails, 1u);
}

// Walls everywhere but a road tile at (5, 15) and a bent way of five open
// cells from it to a slope at (8, 12), with rock behind it at (9, 12): no
// straight walk from the road reaches the slope.
struct HiddenOre : EdgeTown {
    explicit HiddenOre(Rules rules = {})
        : EdgeTown(std::vector<std::string>(30, std::string(40, 'W')), rules) {
        // The map must be complete before plan and start run below. The open cells lead three
        // steps north and then two east, and this bend is what defeats a straight walk.
        paint(kDirtRoad, 5, 15);
        for (const Point& c : {Point{5, 14}, Point{5, 13}, Point{5, 12}, Point{6, 12}, Point{7, 12}})
            paint(kGround, c.x, c.y);
        paint(kSlope, 8, 12);
        paint(kSlope, 8, 11);
        paint(kRock, 9, 12);
        deposit(kEdgeOre, 9, 12);
        plan();
        start(kEdgeOreMine, kEdgeMineSlot, true);
    }
};

TEST(EdgeTasks, AMineFoundByAPathBuildsThatRoadAndNoStraightOne) {
    HiddenOre t;
    // Watching starts after the town is set up, so builds holds just the orders the task issues.
    t.watch_builds();
    t.run_task(kTaskOreMine);
    ASSERT_GE(t.builds.size(), 2u);
    // The road is ordered before the mine and its items follow the walk: the first is (5, 14),
    // next to the existing road tile, and the last is (7, 12), next to the slope.
    const std::vector<BuildItem>& road = t.builds.front().items;
    ASSERT_EQ(road.size(), 5u);
    EXPECT_EQ(road.front().x, 5);
    EXPECT_EQ(road.front().y, 14);
    EXPECT_EQ(road.back().x, 7);
    EXPECT_EQ(road.back().y, 12);
    EXPECT_EQ(t.builds.size(), 2u) << "the path's road and the mine, nothing else";
    EXPECT_TRUE(t.stands(kEdgeOreMine, 8, 12));
    // The whole mask is compared, so the deposit must be known to the computer and to no other
    // player.
    EXPECT_EQ(t.deposit_at(0).known.bits, 1u << kComputer);
    EXPECT_EQ(t.slot(kEdgeMineSlot).built, 1u);

    // A fresh town is needed, because the first one already has its road and mine. With the same
    // ground and only the rules changed, the search fails and the slot counts it.
    HiddenOre classic(edge_classic());
    classic.run_task(kTaskOreMine);
    EXPECT_FALSE(classic.stands(kEdgeOreMine, 8, 12)) << "the classic AI walks no path";
    EXPECT_EQ(classic.slot(kEdgeMineSlot).fails, 1u);
}

TEST(EdgeTasks, AFisherOnTheCoastGetsARoadBranchFromItsSegment) {
    CoastTown t;
    t.plan();
    t.start(kFisher, kFisherSlotNumber);
    t.watch_builds();
    t.run_task(kTaskFisher);
    EXPECT_TRUE(t.stands(kFisher, 38, 4));
    // The branch starts one step east of the segment's start (37, 8) and
    // runs north towards the fisher.
    EXPECT_TRUE(edge_has_item(edge_built_items(t.builds), kDirtRoad, 38, 7));
    EXPECT_EQ(t.slot(kFisherSlotNumber).built, 1u);
    EXPECT_EQ(t.slot(kFisherSlotNumber).fails, 0u);
}

// The fisher path town: sea on rows 0 and 1, the city's beach on row 2, a
// market at (12, 10) and a single road tile twelve open cells south of the
// beach, so that no segment leads anywhere.
struct FisherByPath : EdgeTown {
    explicit FisherByPath(Rules rules = {}) : EdgeTown(shore_rows(2), std::move(rules)) {
        market(12, 10);
        put(kDirtRoad, 5, 15);
        plan();
        start(kFisher, kFisherSlotNumber);
    }
};

TEST(EdgeTasks, AFisherFoundByAPathGetsThatRoadButNoBranch) {
    FisherByPath t;
    t.watch_builds();
    t.run_task(kTaskFisher);
    EXPECT_TRUE(t.stands(kFisher, 5, 2));
    ASSERT_EQ(t.builds.size(), 2u) << "the path's road and the fisher";
    // The road fills column 5 from row 14 up to row 3, between the old road tile on row 15 and the
    // fisher on row 2: twelve tiles in a single order.
    EXPECT_EQ(t.builds[0].items.size(), 12u);
    EXPECT_EQ(t.s().market_distance, -1);
    EXPECT_EQ(t.slot(kFisherSlotNumber).built, 1u);
}

TEST(EdgeTasks, NoFisherPathForAPirateTheClassicAiOrACityWithAFisher) {
    struct Case {
        const char* what;
        bool pirate;
        bool classic;
        std::uint16_t fishers;
    };
    // Each case changes one condition of the town that gets its fisher in the test above, so each
    // must rule out the path by itself. As no segment leads to the beach either, nothing is
    // ordered and one failure is counted.
    const Case cases[] = {
        {"a pirate", true, false, 0},
        {"the classic AI", false, true, 0},
        {"a city with a fisher", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FisherByPath t(c.classic ? edge_classic() : Rules{});
        t.p().pirate = c.pirate;
        t.slot(kFisherSlotNumber).built = c.fishers;
        t.watch_builds();
        t.run_task(kTaskFisher);
        EXPECT_TRUE(t.builds.empty());
        EXPECT_EQ(t.slot(kFisherSlotNumber).fails, 1u);
    }
}

// The yard town: plain ground, a small yard of the city at (10, 10) on the
// player's record, and the large yard's search given its site at (20, 10).
struct YardTown : EdgeTown {
    explicit YardTown(Rules rules = {}, std::int32_t score = 3)
        : EdgeTown(plain_rows(), std::move(rules), EdgeOptions{ai::town_kind::kBuilding}) {
        put(kEdgeSmallYard, 10, 10);
        p().has_yard = true;
        p().yard_island = kIsland;
        p().yard_x = 10;
        p().yard_y = 10;
        // The slot holds the yard's size: 1 for the small yard, 2 for the large one.
        slot(kYardSlotNumber).built = 1;
        e().start_search(p(), type(kEdgeLargeYard), kYardSlotNumber, false);
        // The result is written in after start_search, so that starting the search cannot
        // overwrite it and the task goes straight to the site at (20, 10).
        s().best_score = score;
        s().best_x = 20;
        s().best_y = 10;
    }
};

TEST(EdgeTasks, TheSmallYardGoesBeforeTheLargeOneOnlyWhenDemolishingPaysBack) {
    struct Case {
        const char* what;
        std::uint8_t refund;
        std::uint8_t percent;
        bool before;
    };
    // Refund 2 pays whatever the percentage, while refund 1 pays only with a percentage above 0.
    // That is why the third case, 1 with 0 percent, behaves like no refund at all.
    const Case cases[] = {
        {"a full refund", 2, 50, true},
        {"a partial refund", 1, 50, true},
        {"a refund of 0 percent", 1, 0, false},
        {"no refund", 0, 50, false},
    };
    for (const Case& c : cases) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (refused ? ", the large yard refused" : ""));
            Rules rules;
            rules.refund = c.refund;
            rules.refund_percent = c.percent;
            YardTown t(rules);
            // The house occupies the site already chosen, so the refusal comes when the large yard
            // is ordered and not while searching.
            if (refused) t.put(kHouse, 20, 10);
            std::vector<std::string> order;
            // The result is ignored, so the list shows the sequence in which orders were issued,
            // including refused ones.
            t.e().order_watch = [&order](const Command& command, const CommandResult&) {
                if (std::holds_alternative<DemolishOrder>(command)) order.push_back("demolish");
                if (std::holds_alternative<BuildOrder>(command)) order.push_back("build");
            };
            t.run_task(kTaskYard);
            const bool gone = !t.stands(kEdgeSmallYard, 10, 10);
            if (!refused) {
                EXPECT_TRUE(t.stands(kEdgeLargeYard, 20, 10));
                EXPECT_TRUE(gone);
                ASSERT_GE(order.size(), 2u);
                EXPECT_EQ(order.front(), c.before ? "demolish" : "build");
                EXPECT_TRUE(t.p().has_yard);
                EXPECT_EQ(t.p().yard_x, 20);
                EXPECT_EQ(t.slot(kYardSlotNumber).built, 2u);
                EXPECT_EQ(t.slot(kYardSlotNumber).fails, 0u);
                continue;
            }
            // Refused: a yard pulled down first leaves the city without one.
            EXPECT_EQ(gone, c.before);
            EXPECT_EQ(t.p().has_yard, !c.before);
            // The recorded position stays at 10 even when the yard is gone, so yard_x means
            // something only while has_yard is true.
            EXPECT_EQ(t.p().yard_x, 10);
            EXPECT_EQ(t.slot(kYardSlotNumber).built, c.before ? 0u : 1u);
            EXPECT_EQ(t.slot(kYardSlotNumber).fails, 1u);
        }
    }
}

TEST(EdgeTasks, TheYardSlotRecordsTheYardsSizeNotACount) {
    for (const std::uint32_t yard : {kEdgeSmallYard, kEdgeLargeYard}) {
        SCOPED_TRACE(yard);
        YardTown t;
        t.p().has_yard = false;
        // A count would turn 5 into 6. Starting from a value that is neither 1 nor 2 shows that
        // the task overwrites it with the size.
        t.slot(kYardSlotNumber).built = 5;
        // The constructor began a search for the large yard; it is started again here for the yard
        // under test, and the site must then be set anew.
        t.e().start_search(t.p(), t.type(yard), kYardSlotNumber, false);
        t.s().best_score = 3;
        t.s().best_x = 20;
        t.s().best_y = 10;
        t.run_task(kTaskYard);
        EXPECT_TRUE(t.stands(yard, 20, 10));
        EXPECT_TRUE(t.stands(kEdgeSmallYard, 10, 10)) << "no record, nothing replaced";
        EXPECT_EQ(t.slot(kYardSlotNumber).built, yard == kEdgeLargeYard ? 2u : 1u);
        EXPECT_TRUE(t.p().built_slots[kYardSlotNumber]);
        EXPECT_TRUE(t.p().has_yard);
        EXPECT_EQ(t.p().yard_island, kIsland);
    }
}

TEST(EdgeTasks, TheUpgradeRebuildsTheYardLargeWhereItStood) {
    struct Case {
        const char* what;
        std::uint16_t island;
        bool blocked;  // every one of the four places refuses the large yard
        bool demolished;
        std::uint16_t built;
        std::uint16_t fails;
    };
    // In the second case the small yard is pulled down before the places are tried, so the city
    // ends with no yard, size 0 and one failure. In the third the record names another island, so
    // the yard here stays and no failure is counted.
    const Case cases[] = {
        {"upgraded", kIsland, false, true, 2, 0},
        {"all four places refused", kIsland, true, true, 0, 1},
        {"a yard on another island", 0, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YardTown t;
        t.p().yard_island = c.island;
        if (c.blocked) {
            // The walls ring (10, 10) and leave that cell alone, so the small yard still stands to
            // be demolished, while each larger footprint covering the cell meets a wall.
            for (const Point& at : {Point{9, 9}, Point{10, 9}, Point{11, 9}, Point{9, 10}, Point{11, 10},
                                    Point{9, 11}, Point{10, 11}, Point{11, 11}})
                t.paint(kWall, at.x, at.y);
        }
        EXPECT_EQ(t.run_task(kTaskYardUpgrade), 1);
        EXPECT_TRUE(t.p().tasks.empty());
        EXPECT_EQ(!t.stands(kEdgeSmallYard, 10, 10), c.demolished);
        // The upgrade builds at the recorded place (10, 10), not at (20, 10), the site the
        // constructor gave the search.
        EXPECT_EQ(t.stands(kEdgeLargeYard, 10, 10), c.demolished && !c.blocked);
        EXPECT_EQ(t.p().has_yard, !c.blocked);
        EXPECT_EQ(t.slot(kYardSlotNumber).built, c.built);
        EXPECT_EQ(t.slot(kYardSlotNumber).fails, c.fails);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
