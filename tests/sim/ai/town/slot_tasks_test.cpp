/*
 * Runs the computer player's slot tasks on a small town whose search record is already filled in,
 * so that a task goes straight to its outcome: no site, a site the order accepts or one it
 * refuses. The tests then read the slot's built, fails and strikes, the flags of the city plan,
 * the task stack and the orders given. Many cases run under both the own AI and the classic one,
 * which differ mainly in how they count a refusal. Search fields set by hand must follow the call
 * of site(), since that starts a new search.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "halvkit/core/random.h"
#include "sim/ai/engine.h"
#include "tests/sim/ai/town/slot_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

constexpr std::uint8_t kMarketSlot = 8;

// Default Rules give the own AI; this flag is the one difference between the two runs of a case.
Rules classic_rules() {
    Rules rules;
    rules.bugs.classic_ai = true;
    return rules;
}

// Which slot task the dispatcher runs: each leaves its mark on the slot it
// counts when its search has no site.
TEST(SlotTasks, TheDispatcherRunsEachIdsTask) {
    struct Case {
        const char* what;
        std::uint8_t id;
        std::uint32_t building;
        std::uint8_t search_slot;
        std::optional<std::uint8_t> counted;  // the slot whose misses grow; none: popped only
    };
    // A row with no counted slot shows that the task leaves the stack and that no slot's fails has
    // changed.
    const Case cases[] = {
        {"57 is no task", 57, kHouse, 3, std::nullopt},
        {"15 through the slot list", 15, kChapel, 10, 10},
        {"14 the houses", 14, kHouse, 9, 9},
        {"70 a package's public building", kHallTask, kPackageHall, kHallSlot, kHallSlot},
        {"22 the market", 22, kMarketplace, kMarketSlot, kMarketSlot},
        {"11 a workshop", 11, kWorkshop, 11, 11},
        {"18 a farm", 18, kWoolFarm, 18, 18},
        {"50 the castle", 50, kCastle, 46, 46},
        {"16 a mine", 16, kWorkshop, 21, 21},
        {"40 the fisher", 40, kFisher, 31, 31},
        {"33 the shipyard", 33, kYard, 25, 25},
        {"59 the shipyard upgrade without a yard", 59, kYard, 25, std::nullopt},
        {"60 the monument leaves no count", 60, kMonumentType, 54, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlotTown t;
        // The score of 0 is what makes this a search without a site; the corners at (10, 10) are
        // filled in but not built on.
        t.site(c.building, c.search_slot, 10, 10, 0);
        t.run_task(c.id);
        // The mine's search scans the island a few rows a step before it gives up.
        for (int step = 0; step < 8 && t.p().tasks == std::vector<std::uint8_t>{c.id}; ++step)
            t.e().run_task(t.p());
        // A task that found no site may leave the road task behind when it is popped, so both
        // stacks are accepted.
        EXPECT_TRUE(t.p().tasks.empty() || t.p().tasks == std::vector<std::uint8_t>{Engine::kRoads});
        // Reads all the slots and not just the expected one, so that a miss counted in the wrong
        // slot is noticed.
        for (std::size_t n = 0; n < kSlotIds; ++n) {
            const std::uint16_t want = c.counted && n == *c.counted ? 1 : 0;
            EXPECT_EQ(t.slot(static_cast<std::uint8_t>(n)).fails, want) << n;
        }
    }
}

TEST(SlotTasks, ATaskStaysWhileItsSearchGoesOn) {
    SlotTown t;
    t.house(20, 10);
    // With segments the search has ground to walk and one call does not finish it, so the task has
    // to stay on the stack for the next call.
    t.segments();
    t.e().start_search(t.p(), t.type(kHouse), 9, false);
    t.p().tasks = {14};
    t.e().run_task(t.p());
    EXPECT_EQ(t.p().tasks, std::vector<std::uint8_t>{14});
}

// One row per task and outcome, under the own AI and the classic one: the
// slot's counters (misses and strikes start at 0 and 1), the road task and
// the market's counters (misses 1 before).
struct Outcome {
    std::uint16_t built = 0, fails = 0, strikes = 0;
    bool roads = false;
    // True when the market slot's fails must go from 1 to 0.
    bool market_cleared = false;
};

TEST(SlotTasks, TheProtocolCountsBuildsAndFailures) {
    // none is a score of 0, good the free ground at (10, 10), and refused the tile (20, 12), where
    // a house already stands.
    enum Site { none, good, refused };
    struct Case {
        const char* what;
        std::uint8_t id;
        std::uint32_t building;
        std::uint8_t slot;
        Site site;
        Outcome own, classic;
    };
    // One miss from fails 0 and strikes 1: fails becomes 1 and strikes stays, because a strike is
    // added only when a miss meets fails at 1.
    const Outcome failed{0, 1, 1, true, false};
    const Outcome failed_quietly{0, 1, 1, false, false};
    const Outcome untouched{0, 0, 1, false, false};
    // A build counts one, resets the slot's own fails and strikes, and clears the market's fails
    // too.
    const Outcome built{1, 0, 0, false, true};
    // The two AIs part on refusals: for the workshop, the chapel and the farm the own AI counts a
    // miss and the classic one nothing, while houses, castle and monument count no refusal under
    // either. Two rows stand out among the builds: a castle resets its strikes but is added to
    // built only under the own AI, and a monument is added to built but keeps its strikes at 1.
    const Case cases[] = {
        {"workshop, no site", 11, kWorkshop, 11, none, failed, failed},
        {"stonemason, no site: no roads", 17, kStonemason, 17, none, failed_quietly, failed_quietly},
        {"workshop built", 11, kWorkshop, 11, good, built, built},
        {"workshop refused", 11, kWorkshop, 11, refused, failed_quietly, untouched},
        {"houses, no site", 14, kHouse, 9, none, failed, failed},
        {"houses built", 14, kHouse, 9, good, built, built},
        {"houses refused", 14, kHouse, 9, refused, untouched, untouched},
        {"chapel, no site", 15, kChapel, 10, none, failed, failed},
        {"chapel built", 15, kChapel, 10, good, built, built},
        {"chapel refused", 15, kChapel, 10, refused, failed_quietly, untouched},
        {"farm, no site", 18, kWoolFarm, 18, none, failed, failed},
        {"farm built", 18, kWoolFarm, 18, good, built, built},
        {"farm refused", 18, kWoolFarm, 18, refused, failed_quietly, untouched},
        {"castle, no site", 50, kCastle, 46, none, failed, failed},
        {"castle built", 50, kCastle, 46, good, {1, 0, 0, false, false}, {0, 0, 0, false, false}},
        {"castle refused", 50, kCastle, 46, refused, untouched, untouched},
        {"monument, no site", 60, kMonumentType, 54, none, untouched, untouched},
        {"monument built", 60, kMonumentType, 54, good, {1, 0, 1, false, false}, {1, 0, 1, false, false}},
        {"monument refused", 60, kMonumentType, 54, refused, untouched, untouched},
    };
    for (const bool classic : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (classic ? ", classic" : ", own"));
            // Each row gets a fresh town, as counters, flags and buildings would otherwise carry
            // over to the next.
            SlotTown t(classic ? classic_rules() : Rules{});
            t.slot(c.slot).strikes = 1;
            t.slot(kMarketSlot).fails = 1;
            // A house stands on the refused site; a chapel there finds its houses.
            t.house(20, 12);
            const std::int32_t x = c.site == refused ? 20 : 10;
            const std::int32_t y = c.site == refused ? 12 : 10;
            t.site(c.building, c.slot, x, y, c.site == none ? 0 : 100);
            // For a public building this field is held against the slot's min_houses, as the test
            // of the package's hall below shows; 5 is enough for the chapel rows to get as far as
            // the order.
            t.p().search.market_distance = 5;
            t.run_task(c.id);
            const Outcome& want = classic ? c.classic : c.own;
            const SlotState& s = t.slot(c.slot);
            EXPECT_EQ(s.built, want.built);
            EXPECT_EQ(s.fails, want.fails);
            EXPECT_EQ(s.strikes, want.strikes);
            // Looks at the top of the stack instead of testing for an empty one, since a built
            // castle can leave the survey task there.
            const bool roads = !t.p().tasks.empty() && t.p().tasks.back() == Engine::kRoads;
            EXPECT_EQ(roads, want.roads);
            EXPECT_EQ(t.slot(kMarketSlot).fails, want.market_cleared ? 0 : 1);
        }
    }
}

TEST(SlotTasks, AMarketWithoutSiteAsksForRoadsOnlyForTheFirstMarket) {
    for (const std::uint16_t markets : {0, 1}) {
        SCOPED_TRACE(markets);
        SlotTown t;
        // The markets the city already has: with 0 a miss leads to the road task, with 1 the stack
        // ends up empty.
        t.slot(kMarketSlot).built = markets;
        t.site(kMarketplace, kMarketSlot, 10, 10, 0);
        t.run_task(22);
        EXPECT_EQ(t.slot(kMarketSlot).fails, 1);
        EXPECT_EQ(t.p().tasks.empty(), markets == 1);
        // The bit is set although the search found no site.
        EXPECT_NE(t.plan().flags & CityPlan::kMarketPlaced, 0u);
    }
    // Given up after repeated tries: no more roads.
    SlotTown t;
    // A miss that meets fails at 1 becomes a strike, so strikes goes from 1 to 2. At 2 no roads
    // are asked for, even though built is still 0.
    t.slot(kMarketSlot).strikes = 1;
    t.slot(kMarketSlot).fails = 1;
    t.site(kMarketplace, kMarketSlot, 10, 10, 0);
    t.run_task(22);
    EXPECT_EQ(t.slot(kMarketSlot).strikes, 2);
    EXPECT_TRUE(t.p().tasks.empty());
}

TEST(SlotTasks, AMarketIsBuiltOrCountsARefusalUnderTheOwnAiOnly) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        SlotTown t(classic ? classic_rules() : Rules{});
        // Starts at 1 so that the reset by the first build can be seen.
        t.slot(kMarketSlot).fails = 1;
        t.site(kMarketplace, kMarketSlot, 10, 10);
        t.run_task(22);
        EXPECT_EQ(t.slot(kMarketSlot).built, 1);
        EXPECT_EQ(t.slot(kMarketSlot).fails, 0);
        EXPECT_EQ(t.e().tile(kIsland, 10, 10).type->id, kMarketplace);
        t.site(kMarketplace, kMarketSlot, 11, 11);  // on the first
        t.run_task(22);
        EXPECT_EQ(t.slot(kMarketSlot).built, 1);
        // The first build left fails at 0, so the 1 under the own AI comes from the refusal alone.
        EXPECT_EQ(t.slot(kMarketSlot).fails, classic ? 0 : 1);
        EXPECT_TRUE(t.p().tasks.empty());
    }
}

TEST(SlotTasks, AFailedSearchOfTheFirstTaskEndsAfterPopAndRefund) {
    SlotTown t;
    t.site(kWorkshop, 11, 10, 10, 0);
    // Without a type the task stops before it counts, which is why the slot's fails stays 0 below
    // in spite of the score of 0.
    t.p().search.building = 20999;  // not in the table
    // The 500 were not taken from the player's gold here, so paying them back shows as a gain of
    // 500.
    t.p().reservation.gold = 500;
    t.p().reservation.city_island = kIsland;
    const std::int32_t gold = t.w().players[kComputer].gold;
    t.run_task(11);
    EXPECT_TRUE(t.p().tasks.empty());
    EXPECT_EQ(t.w().players[kComputer].gold, gold + 500);
    EXPECT_EQ(t.slot(11).fails, 0);
}

TEST(SlotTasks, APublicBuildingOfAPackageUsesItsOwnSlot) {
    for (const bool roads : {false, true}) {
        SCOPED_TRACE(roads);
        SlotTown t;
        t.w().balance.computer_slots = slot_list(2, roads);
        // The search is started for slot 0, so the count in slot 254 shows that the task goes by
        // the list entry with its own id and not by the slot in the search.
        t.site(kPackageHall, 0, 10, 10, 0);
        t.run_task(kHallTask);
        // The test never sets the mask itself; it has to match the services of the hall's list
        // entry.
        EXPECT_EQ(t.p().search.mask, kHallServices);
        EXPECT_EQ(t.slot(kHallSlot).fails, 1);
        EXPECT_EQ(t.plan().flags & kHallFlag, kHallFlag);
        // The entry's roads_on_fail alone decides whether a miss leads to the road task.
        EXPECT_EQ(t.p().tasks.empty(), !roads);
    }
    // A site that serves fewer houses than it asks for is not built.
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        SlotTown t(classic ? classic_rules() : Rules{});
        t.w().balance.computer_slots = slot_list(2, true);
        t.site(kPackageHall, 0, 10, 10, 40);
        // Holds the number of houses the site serves: 1 is below the entry's minimum of 2, so
        // nothing is built, while 2 further down is just enough.
        t.p().search.market_distance = 1;
        t.run_task(kHallTask);
        EXPECT_NE(t.e().tile(kIsland, 10, 10).type->id, kPackageHall);
        EXPECT_EQ(t.slot(kHallSlot).fails, classic ? 0 : 1);
        // The entry asks for roads on failure, yet a site turned down for too few houses leads to
        // none; that is kept for a search without any site.
        EXPECT_TRUE(t.p().tasks.empty());
        t.site(kPackageHall, 0, 10, 10, 40);
        t.p().search.market_distance = 2;
        t.run_task(kHallTask);
        EXPECT_EQ(t.e().tile(kIsland, 10, 10).type->id, kPackageHall);
        EXPECT_EQ(t.slot(kHallSlot).built, 1);
    }
}

TEST(SlotTasks, ACastleSearchWithANegativeScoreCountsNothing) {
    SlotTown t;
    // A score of 0 would count as a miss for the castle; one below 0 leaves all the counters
    // alone.
    t.site(kCastle, 46, 10, 10, -20);
    t.run_task(50);
    EXPECT_EQ(t.slot(46), SlotState{});
    EXPECT_TRUE(t.p().tasks.empty());
}

TEST(SlotTasks, ANewCastleGetsItsPlazaAndTheSurvey) {
    // Round the castle at (10, 10) to (11, 12): grass, trees and a ruin
    // above, grass beside it and grass two columns off.
    SlotTown t;
    auto& builds = t.watch_builds();
    t.put(kGrassTile, 9, 9);
    t.put(kTrees, 10, 9);
    t.put(fixture::kRuin, 11, 9);
    t.put(kGrassTile, 12, 11);
    t.put(kGrassTile, 13, 11);  // two columns off
    t.site(kCastle, 46, 10, 10);
    t.run_task(50);
    // The first order is the castle itself, the second its plaza.
    ASSERT_EQ(builds.size(), 2u);
    std::vector<std::pair<std::int32_t, std::int32_t>> squares;
    for (const BuildItem& item : builds[1].items) {
        EXPECT_EQ(item.building, kSquare);
        squares.emplace_back(item.x, item.y);
    }
    // The castle covers x 10 to 11 and y 10 to 12, so the tiles that touch it lie within x 9 to 12
    // and y 9 to 13. The four prepared there become squares, and (13, 11) lies just outside. The
    // comparison fixes their order as well.
    EXPECT_EQ(squares,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, 9}, {10, 9}, {11, 9}, {12, 11}}));
    EXPECT_EQ(t.p().tasks, std::vector<std::uint8_t>{Engine::kSurvey});
}

// A search read from a savegame may hold any corners: the castle and the
// farm are still built where the order allows, without plaza or fields.
TEST(SlotTasks, CornersOffTheIslandBuildWithoutPlazaOrFields) {
    for (const std::uint8_t id : {std::uint8_t{50}, std::uint8_t{18}}) {
        SCOPED_TRACE(int{id});
        // Grass everywhere, so it is the corners and not the ground that keep plaza and fields
        // away.
        SlotTown t({}, kKontor1, meadow_rows());
        auto& builds = t.watch_builds();
        t.site(id == 50 ? kCastle : kTobaccoFarm, id == 50 ? 46 : 18, 10, 10);
        // One tile past such a corner no longer fits the type, so a ring round the building cannot
        // be reckoned by plain addition. The building itself still goes to best_x and best_y,
        // which stay at (10, 10).
        t.p().search.end_x = std::numeric_limits<std::int32_t>::max();
        t.p().search.end_y = std::numeric_limits<std::int32_t>::max();
        t.run_task(id);
        // Just the building's own order; a plaza or fields would be a second one.
        EXPECT_EQ(builds.size(), 1u);
        EXPECT_EQ(t.slot(id == 50 ? 46 : 18).built, 1);
    }
}

TEST(SlotTasks, FarmsPlantTheirRingsOfFields) {
    struct Case {
        std::uint8_t id;
        std::uint32_t building;
        std::int32_t rings;
        std::uint32_t crop;
    };
    // The number of rings goes with the task and not with the building: the same farm gets 1, 3
    // and 2 rings under tasks 13, 37 and 18.
    const Case cases[] = {{13, kTobaccoFarm, 1, fixture::kFieldGrowing},
                          {9, kWoodcutter, 3, fixture::kTreeGrowing},
                          {37, kTobaccoFarm, 3, fixture::kFieldGrowing},
                          {18, kTobaccoFarm, 2, fixture::kFieldGrowing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.id});
        SlotTown t({}, kKontor1, meadow_rows());
        auto& builds = t.watch_builds();
        // Slot 3 in each case, whatever the task: the build is counted in the slot the search was
        // started for.
        t.site(c.building, 3, 14, 14);
        t.run_task(c.id);
        ASSERT_EQ(builds.size(), 2u);
        EXPECT_EQ(t.slot(3).built, 1);
        std::int32_t farthest = 0;
        for (const BuildItem& item : builds[1].items) {
            // The building covers 14 to 15 in both directions, so this is the distance beyond its
            // edge: a field at x = 17 gives 17 - 15 = 2, one at x = 12 gives 14 - 12 = 2.
            farthest = std::max({farthest, 14 - item.x, item.x - 15, 14 - item.y, item.y - 15});
            EXPECT_EQ(item.building, c.crop);
        }
        EXPECT_EQ(farthest, c.rings);
    }
}

TEST(SlotTasks, AFarmToMoveGoesToTheNewSiteOrIsPulledDown) {
    {
        SlotTown t;
        auto& builds = t.watch_builds();
        std::vector<MoveOrder> moves;
        // This assignment replaces whatever watcher was set before, so it has to collect the
        // builds itself along with the moves.
        t.e().order_watch = [&](const Command& order, const CommandResult&) {
            if (const auto* b = std::get_if<BuildOrder>(&order)) builds.push_back(*b);
            if (const auto* m = std::get_if<MoveOrder>(&order)) moves.push_back(*m);
        };
        t.put(kWoolFarm, 30, 12);
        t.slot(18).fails = 1;
        t.site(kWoolFarm, 18, 14, 14);
        // (14, 13) is the tile right above the site; the task's first order is then a single piece
        // of dirt road.
        t.p().search.aux_x = 14;
        t.p().search.aux_y = 13;
        // move_x and move_lack together give the tile of the farm to move: 30 and 12 are where the
        // move order starts from.
        t.p().search.move_x = 30;
        t.p().search.move_lack = 12;
        t.run_task(18);
        ASSERT_GE(builds.size(), 1u);
        EXPECT_EQ(builds[0].items.size(), 1u);
        EXPECT_EQ(builds[0].items[0].building, kDirtRoad);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].from, (TilePos{30, 12}));
        EXPECT_EQ(moves[0].to_x, 14u);
        EXPECT_EQ(moves[0].to_y, 14u);
        EXPECT_TRUE(moves[0].face_road);
        // The task resets the field to -1, so that the same farm is not moved again.
        EXPECT_EQ(t.p().search.move_x, -1);
        EXPECT_EQ(t.slot(18).fails, 0);
        // A moved farm is not a new one: the slot's fails are cleared, but built does not grow.
        EXPECT_EQ(t.slot(18).built, 0);
    }
    SlotTown t;
    t.watch_builds();
    t.put(kWoolFarm, 30, 12);
    t.site(kWoolFarm, 18, 3, 6);  // on the Kontor: the move is refused
    t.p().search.move_x = 30;
    t.p().search.move_lack = 12;
    t.run_task(18);
    // When the move is refused, the old farm at (30, 12) is pulled down instead.
    ASSERT_EQ(t.demolitions.size(), 1u);
    EXPECT_EQ(t.demolitions[0].from, (TilePos{30, 12}));
}

TEST(SlotTasks, AHouseIsAVariantDrawnFromTheComputersStream) {
    for (const std::uint16_t count : {0, 3}) {
        SCOPED_TRACE(count);
        SlotTown t;
        const_cast<assets::BuildingType*>(t.g.game.buildings.by_id(kVariantHouse))->edge_count = count;
        // The copy makes the expected draw ahead of the task. Comparing the streams at the end
        // also shows a draw too many or too few.
        halvkit::core::Random copy = t.w().random[Engine::kComputerStream];
        // A count of 0 is drawn as 1, which leaves offset 0 and so the plain type; a count of 3
        // gives 0, 1 or 2, matching the three records in a row.
        const std::uint32_t k = copy.below(count == 0 ? 1 : count);
        t.site(kVariantHouse, 9, 10, 10);
        t.run_task(14);
        EXPECT_EQ(t.e().tile(kIsland, 10, 10).type->id, kVariantHouse + k);
        EXPECT_EQ(t.w().random[Engine::kComputerStream], copy);
    }
}

TEST(SlotTasks, AHouseTimesAYoungTownsStageAndClearsThePublicBits) {
    // 20 is the last stage at which a new house moves stage_at from 5 to the current time; at 21
    // it keeps its 5.
    for (const std::uint8_t stage : {0, 20, 21}) {
        SCOPED_TRACE(int{stage});
        SlotTown t;
        t.w().time_ms = 90000;
        t.plan().stage = stage;
        t.plan().stage_at = 5;
        // With all the bits set, both a bit wrongly kept and a bit wrongly cleared can be seen.
        t.plan().flags = ~std::uint64_t{0};
        t.site(kHouse, 9, 10, 10);
        t.run_task(14);
        EXPECT_EQ(t.plan().stage_at, stage == 21 ? 5 : 90000);
        // No service reaches the new house: every public bit the task looks after goes.
        const std::uint64_t cleared = 8 | 64 | 32 | 4 | kHallFlag;
        EXPECT_EQ(t.plan().flags & cleared, 0u);
        // Putting the cleared bits back must give all ones, which shows that no other bit was
        // lost.
        EXPECT_EQ(t.plan().flags | cleared, ~std::uint64_t{0});
    }
}

TEST(SlotTasks, ThePublicBitsStayWhereTheNewHouseIsServed) {
    struct Case {
        const char* what;
        std::uint64_t services;
        std::uint64_t kept;
    };
    // Chapel and school each keep their bit for either of two services; the others hang on a
    // single one.
    const Case cases[] = {
        {"chapel by bit 2", 1u << 2, 8},
        {"chapel by bit 3", 1u << 3, 8},
        {"school by bit 5", 1u << 5, 64},
        {"school by bit 8", 1u << 8, 64},
        {"tavern", 1u << 4, 32},
        {"doctor", 1u << 9, 4},
        {"the package's hall", kHallServices, kHallFlag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlotTown t;
        t.house(10, 10, c.services);
        t.site(kHouse, 9, 10, 10);
        const std::uint64_t looked_after = 8 | 64 | 32 | 4 | kHallFlag;
        // The extra 1 belongs to no public building and has to survive in each case.
        t.plan().flags = looked_after | 1;
        // Called directly, without the task, so that the house at the site keeps the services
        // given to it above.
        t.e().house_follow_up(t.p());
        EXPECT_EQ(t.plan().flags, c.kept | 1);
    }
}

TEST(SlotTasks, TheKontorIsUpgradedFromLevelsOneToThree) {
    for (std::uint32_t level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        // Levels count from 1 and the array from 0: level 1 is kKontors[0] and becomes
        // kKontors[1], while level 4 is kKontors[3] and stays.
        SlotTown t({}, assets::id::kKontors[level - 1]);
        t.p().tasks = {Engine::kKontorUpgrade};
        t.e().task_kontor_upgrade(t.p());
        EXPECT_TRUE(t.p().tasks.empty());
        const std::uint32_t want = level < 4 ? assets::id::kKontors[level] : assets::id::kKontors[3];
        EXPECT_EQ(t.e().tile(kIsland, 2, 5).type->id, want);
        // For the Kontor built holds the level reached and not a number of builds: 2 after the
        // upgrade from level 1, and still 0 when nothing was upgraded.
        EXPECT_EQ(t.slot(0).built, level < 4 ? level + 1 : 0);
    }
}

TEST(SlotTasks, ALandClaimSetsTheAskingSlotsCounters) {
    struct Case {
        const char* what;
        std::uint8_t slot;
        bool site;
        // Expected for both fails and strikes, which start at 1: 0 is a reset and 1 means
        // untouched. A claim without a site gives 2 and 2, unlike a workshop's miss from the same
        // state, which gives fails 0 and strikes 2.
        std::uint16_t value;
    };
    const Case cases[] = {
        {"a field farm's claim", 18, true, 0},
        {"no site", 18, false, 2},
        {"not a field farm", 19, true, 1},  // left as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Under the classic AI, whose new market land leaves the counters be.
        SlotTown t(classic_rules());
        t.slot(c.slot) = SlotState{0, 1, 1};
        // The search is for a market but carries the slot that asked for the land, so the market
        // is counted in its own slot and the success or failure in the asking one.
        t.site(kMarketplace, c.slot, 10, 10, c.site ? 50 : 0);
        t.p().search.claim_x = 30;
        t.p().search.claim_y = 20;
        t.p().tasks = {Engine::kClaimLand};
        t.e().task_claim_land(t.p());
        EXPECT_EQ(t.slot(c.slot).fails, c.value);
        EXPECT_EQ(t.slot(c.slot).strikes, c.value);
        EXPECT_EQ(t.slot(kMarketSlot).built, c.site ? 1 : 0);
    }
}

TEST(SlotTasks, PirateHousesAreCountedWithoutTheMarket) {
    SlotTown t;
    t.p().pirate = true;
    t.slot(kMarketSlot).fails = 1;
    t.slot(47).fails = 1;
    t.site(kHouse, 47, 10, 10);
    t.run_task(Engine::kPirateHouses);
    EXPECT_EQ(t.slot(47), (SlotState{1, 0, 0}));
    // An ordinary house would have cleared this count.
    EXPECT_EQ(t.slot(kMarketSlot).fails, 1);
}

// City plans: the counters of repeated failures and a success.
TEST(CityPlans, RepeatedFailuresGiveASlotUpAndASuccessClearsIt) {
    SlotTown t;
    // Set before the first call of plan(), as a new plan takes its stage_at from the current time.
    t.w().time_ms = 4321;
    CityPlan want_fresh;
    want_fresh.island = kIsland;
    want_fresh.number = 0;
    want_fresh.stage_at = 4321;
    EXPECT_EQ(want_fresh.move_x, -1);
    EXPECT_EQ(want_fresh.move_lack, -1);
    EXPECT_EQ(t.plan(), want_fresh);
    // Six misses in a row: each second one turns into a strike and sets fails back to 0, until
    // strikes reaches 2. From then on fails just grows, so the sixth ends at fails 2.
    const std::vector<SlotState> want = {{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 2}, {0, 1, 2}, {0, 2, 2}};
    for (const SlotState& after : want) {
        t.site(kWorkshop, 11, 10, 10, 0);
        t.run_task(11);
        EXPECT_EQ(t.slot(11), after);
    }
    // The slot is already given up here, and one build still brings both counters back to 0.
    t.site(kWorkshop, 11, 10, 10);
    t.run_task(11);
    EXPECT_EQ(t.slot(11), (SlotState{1, 0, 0}));
}

TEST(CityPlans, TheMarketBitIsSetByTheMarketTaskAndClearedByARoadBranch) {
    SlotTown t;
    t.site(kMarketplace, kMarketSlot, 10, 10, 0);
    t.run_task(22);
    EXPECT_NE(t.plan().flags & CityPlan::kMarketPlaced, 0u);
    EXPECT_GE(t.e().road_three(t.p(), 20, 20, 0, 5, 5, 5, false), 7);
    // The failed market search above set the bit, so it is the road call that has taken it away.
    EXPECT_EQ(t.plan().flags & CityPlan::kMarketPlaced, 0u);
}

}  // namespace
}  // namespace tavro::sim::ai
