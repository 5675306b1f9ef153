/*
 * Checks the editor's advice on whether a scenario is fair and can be won. One part turns a world
 * into start areas, one for each player with a usable start, and compares those areas to report
 * who is worse off. The other part reads missions, players, cities and islands to report goals
 * that cannot work. Small worlds are built by hand so that each rule shows alone, and the last
 * test runs everything on one shared scenario.
 */
#include "editor/scenario_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/world/world.h"
#include "tests/editor/players_fixture.h"
#include "tests/sim/island_edit_fixture.h"

namespace tavro::editor {
namespace {

using sim::PlayerKind;
using sim::PlayerState;
using sim::fixture::kEditLand;
using sim::fixture::kEditSea;

// An empty 400 x 300 sea to put islands, players, cities and ships in.
struct StartWorld {
    assets::BuildingTable table = sim::fixture::edit_table();
    sim::World world{400, 300};

    // Returns the island's place in world.islands, which the other helpers take; its number is 10
    // higher and is not used for lookups here. EXPECT_TRUE is needed because ASSERT_TRUE cannot be
    // used in a function that returns a value. The island is filled with land, w times h tiles.
    std::uint16_t island(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        const auto index = static_cast<std::uint16_t>(world.islands.size());
        EXPECT_TRUE(world
                        .add_island(sim::fixture::make_island(static_cast<std::uint16_t>(10 + index), x, y, w,
                                                              h, table.by_id(kEditLand)),
                                    &table)
                        .ok());
        return index;
    }
    // Turns one tile of an island into sea. The coordinates count from the island's corner, not
    // from the map's.
    void sea(std::uint16_t island, std::uint32_t x, std::uint32_t y) {
        sim::WorldIsland& isle = world.islands[island];
        (void)isle.map.load(*table.by_id(kEditSea), static_cast<std::int32_t>(x),
                            static_cast<std::int32_t>(y), 0, 0, 255, 255, true, 0);
    }
    // Returns the new player's slot, so slots follow the order of the calls: 0, 1, 2.
    std::uint8_t player(PlayerKind kind = PlayerKind::human, PlayerState state = PlayerState::active) {
        world.players.push_back(sim::fixture::make_player(kind, 0, state));
        return static_cast<std::uint8_t>(world.players.size() - 1);
    }
    // The place counts from the island's corner and may be missing in part. The island index is
    // not checked, which lets a test put a city on an island that does not exist.
    void city(std::uint8_t owner, std::uint16_t island, std::optional<std::uint16_t> x,
              std::optional<std::uint16_t> y) {
        sim::City city =
            sim::fixture::make_city(island, static_cast<std::uint8_t>(world.cities.size()), owner);
        city.kontor_x = x;
        city.kontor_y = y;
        world.add_city(city);
    }
    // Figure 1 stands for any ship that is not a trade cart.
    void ship(std::uint8_t owner, std::uint16_t x, std::uint16_t y, std::uint16_t figure = 1,
              bool sunk = false) {
        sim::Ship ship;
        ship.owner = owner;
        ship.x = x;
        ship.y = y;
        ship.figure = figure;
        ship.sunk = sunk;
        world.add_ship(ship);
    }
    std::vector<StartArea> areas() const { return start_areas(world, table); }
};

// Sets just the player and the tile; a test fills in the counts it expects to differ from the
// defaults.
StartArea area_at(std::uint8_t player, std::uint32_t x, std::uint32_t y) {
    StartArea area;
    area.player = player;
    area.x = x;
    area.y = y;
    return area;
}

TEST(StartAreas, StartAtTheFirstPlacedCityElseTheFirstShipAtSea) {
    StartWorld f;
    const std::uint16_t isle = f.island(100, 100, 20, 10);
    const std::uint8_t settled = f.player();
    // The first two cities are passed over, so the start is the third: (5, 4) on the island at
    // (100, 100) gives (105, 104). The fourth is just as good but comes later.
    f.city(settled, isle, 3, std::nullopt);  // no place: half of one is none
    f.city(settled, 7, 1, 1);                // on no island
    f.city(settled, isle, 5, 4);
    f.city(settled, isle, 9, 9);
    const std::uint8_t sailing = f.player(PlayerKind::computer);
    // Half a place is none, so this player falls back on ships. The cart and the sunk ship do not
    // count, x 400 and y 300 are each one past the edge of a 400 by 300 map, and (13, 14) is the
    // first ship that remains.
    f.city(sailing, isle, std::nullopt, 2);
    f.ship(sailing, 10, 10, sim::Ship::kTradeCart);
    f.ship(sailing, 11, 11, 1, true);
    f.ship(sailing, 400, 12);
    f.ship(sailing, 12, 300);
    f.ship(sailing, 13, 14);
    f.ship(sailing, 15, 16);
    const std::uint8_t stranded = f.player();
    f.city(stranded, 7, 1, 1);
    const std::uint8_t carting = f.player();
    f.ship(carting, 20, 20, sim::Ship::kTradeCart);
    // A player who is gone and one of kind nobody get no start even with a ship at sea, while a
    // defeated player still gets one.
    const std::uint8_t gone = f.player(PlayerKind::human, PlayerState::gone);
    f.ship(gone, 30, 30);
    const std::uint8_t neutral = f.player(PlayerKind::nobody);
    f.ship(neutral, 40, 40);
    const std::uint8_t defeated = f.player(PlayerKind::computer, PlayerState::defeated);
    f.ship(defeated, 50, 50);

    const std::vector<StartArea> areas = f.areas();
    // Three of the seven players have a start, listed in the order of their slots.
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].player, settled);
    EXPECT_EQ(areas[0].x, 105u);
    EXPECT_EQ(areas[0].y, 104u);
    EXPECT_EQ(areas[1].player, sailing);
    EXPECT_EQ(areas[1].x, 13u);
    EXPECT_EQ(areas[1].y, 14u);
    EXPECT_EQ(areas[2].player, defeated);
}

TEST(StartAreas, NothingWithoutAStart) {
    StartWorld f;
    f.island(100, 100, 20, 10);
    f.player();
    EXPECT_TRUE(f.areas().empty());
}

TEST(StartAreas, CountIslandsWithinSixtyTilesOfTheStart) {
    struct Case {
        std::uint16_t x, y;
        std::uint32_t islands;
    };
    // The island covers x 100 to 109 and y 100 to 104.
    const Case cases[] = {{40, 102, 1},  {39, 102, 0},  {169, 40, 1}, {170, 104, 0}, {105, 165, 0},
                          {105, 164, 1}, {105, 102, 1}, {40, 40, 1},  {39, 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        StartWorld f;
        f.island(100, 100, 10, 5);
        f.ship(f.player(), c.x, c.y);
        const std::vector<StartArea> areas = f.areas();
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_EQ(areas[0].islands, c.islands);
    }
}

TEST(StartAreas, SumWhatTheIslandsInReachOffer) {
    StartWorld f;
    const std::uint16_t fertile = f.island(100, 100, 10, 10);
    f.sea(fertile, 0, 0);
    f.sea(fertile, 9, 9);
    // Bits 1, 3 and 6 are tobacco, sugar cane and cocoa. Bits 0 and 7 are set to show that they
    // add nothing.
    f.world.islands[fertile].fertility = 1u << 1 | 1u << 3 | 1u << 6 | 1u << 0 | 1u << 7;
    // A deposit begins with its ware and ends with its amount; 2 is ore and 3 is gold. The gold
    // here is used up, yet a start area counts it all the same.
    f.world.islands[fertile].deposits = {{2, 1, 1, {}, 0, 100}, {3, 2, 2, {}, 0, 0}, {2, 3, 3, {}, 0, 5}};
    const std::uint16_t rolled = f.island(120, 100, 5, 4);
    f.world.islands[rolled].fertility = 1u << 2;
    // An island with random crops adds to random in place of its fertility, so its bit for spices
    // does not show in the sum.
    f.world.islands[rolled].random_fertility = true;
    f.world.islands[rolled].deposits = {{3, 1, 1, {}, 0, 100}, {5, 1, 2, {}, 0, 100}};
    // The gap from x 112 to x 300 is far beyond 60, so neither this island's land nor its crops
    // may appear.
    const std::uint16_t far = f.island(300, 100, 10, 10);
    f.world.islands[far].fertility = 0x7E;
    f.ship(f.player(), 112, 98);

    const std::vector<StartArea> areas = f.areas();
    ASSERT_EQ(areas.size(), 1u);
    StartArea expected = area_at(0, 112, 98);
    expected.islands = 2;
    // The first island has 100 tiles less the two made sea, the second 5 times 4.
    expected.land = 98 + 20;
    expected.tobacco = 1;
    expected.sugar_cane = 1;
    expected.cocoa = 1;
    expected.random = 1;
    expected.ore = 2;
    expected.gold = 2;
    EXPECT_EQ(areas[0], expected);
}

TEST(StartAreas, LandIsWhatThePreviewShowsAsLand) {
    StartWorld f;
    f.island(100, 100, 10, 10);
    f.ship(f.player(), 90, 90);
    // Without building types the preview shows nothing but sea.
    EXPECT_EQ(start_areas(f.world, assets::BuildingTable{})[0].land, 0u);
    EXPECT_EQ(f.areas()[0].land, 100u);
}

TEST(StartAreas, RivalIsTheNearestOtherStart) {
    StartWorld f;
    // The distance between starts is the longer gap plus a quarter of the shorter, rounded down.
    // From (10, 10) to (30, 18) that is 20 + 2 = 22, and from there to (33, 25) it is 7 + 0 = 7.
    f.ship(f.player(), 10, 10);
    f.ship(f.player(), 10, 10);  // the same tile counts for nothing
    f.ship(f.player(), 30, 18);  // 20 + 8 / 4 from the first two
    f.ship(f.player(), 33, 25);  // 7 + 3 / 4 from the third
    std::vector<std::uint32_t> rivals;
    for (const StartArea& area : f.areas()) rivals.push_back(area.rival);
    EXPECT_EQ(rivals, (std::vector<std::uint32_t>{22, 22, 7, 7}));

    // When the others all share one's own tile there is no rival, and that is told by 0.
    StartWorld alone;
    alone.ship(alone.player(), 10, 10);
    alone.ship(alone.player(), 10, 10);
    EXPECT_EQ(alone.areas()[0].rival, 0u);
    EXPECT_EQ(alone.areas()[1].rival, 0u);
}

// A start that lacks nothing: each crop, ore and gold is at least 1. Tests take away single
// values, so a reported loss can come from nowhere else. It has no random crops, which would
// silence the crop reports.
StartArea rich(std::uint8_t player) {
    StartArea area = area_at(player, 0, 0);
    area.islands = 3;
    area.land = 1000;
    area.tobacco = 1;
    area.spices = 2;
    area.sugar_cane = 1;
    area.cotton = 1;
    area.wine = 1;
    area.cocoa = 1;
    area.ore = 1;
    area.gold = 1;
    return area;
}

TEST(Unfairness, LandBelowSeventyPercentOfTheLargest) {
    // The largest start has 1000 land, so the limit is 700: 690 is reported and exactly 700 is
    // not.
    StartArea poor = rich(1);
    poor.land = 690;
    StartArea fair = rich(2);
    fair.land = 700;
    EXPECT_EQ(unfairness({rich(0), poor, fair}), (std::vector<Unfairness>{{Unfairness::kLand, 1, 0}}));
}

TEST(Unfairness, StartsWithoutIslandsDoNotCount) {
    // With no islands all its counts are zero, which would otherwise bring a report for land and
    // for each thing the rich start has.
    StartArea lonely = area_at(1, 0, 0);
    EXPECT_TRUE(unfairness({rich(0), lonely}).empty());
    StartArea poor = rich(2);
    poor.land = 1;
    // The report names the player, 2, and still finds the right one when a start before it is left
    // out. A single start has nothing to be compared with.
    EXPECT_EQ(unfairness({rich(0), lonely, poor}), (std::vector<Unfairness>{{Unfairness::kLand, 2, 0}}));
    EXPECT_TRUE(unfairness({poor}).empty());
    EXPECT_TRUE(unfairness({}).empty());
}

TEST(Unfairness, MissingCropsOreAndGoldInOrder) {
    StartArea poor = rich(1);
    poor.land = 100;
    poor.spices = 0;
    poor.cocoa = 0;
    poor.ore = 0;
    poor.gold = 0;
    StartArea other = rich(2);
    other.wine = 0;
    // Reports go start by start, and within a start in the order land, crops, ore, gold. The last
    // value of a crop report is the crop's number, one less than its fertility bit: spices 1, wine
    // 4, cocoa 5.
    const std::vector<Unfairness> expected = {{Unfairness::kLand, 1, 0}, {Unfairness::kCrop, 1, 1},
                                              {Unfairness::kCrop, 1, 5}, {Unfairness::kOre, 1, 0},
                                              {Unfairness::kGold, 1, 0}, {Unfairness::kCrop, 2, 4}};
    EXPECT_EQ(unfairness({rich(0), poor, other}), expected);

    // What no start has is nobody's loss.
    StartArea bare = rich(0);
    bare.ore = 0;
    bare.gold = 0;
    bare.cocoa = 0;
    EXPECT_TRUE(unfairness({bare, bare}).empty());
}

// One start with random crops is enough to drop the crop reports of all starts, even of one that
// has none in reach itself, since the missing crop may yet be rolled. Ore is still compared.
TEST(Unfairness, RandomFertilityAnywhereSilencesCrops) {
    StartArea poor = rich(1);
    poor.tobacco = 0;
    poor.ore = 0;
    StartArea rolled = rich(2);
    rolled.random = 1;
    EXPECT_EQ(unfairness({rich(0), poor, rolled}), (std::vector<Unfairness>{{Unfairness::kOre, 1, 0}}));
    EXPECT_EQ(unfairness({rich(0), poor}),
              (std::vector<Unfairness>{{Unfairness::kCrop, 1, 0}, {Unfairness::kOre, 1, 0}}));
}

TEST(ScenarioChecks, StartsFromAWorldBecomeUnfairness) {
    StartWorld f;
    // The first ship reaches just the island of 100 tiles, the second just the one of 16. That is
    // below 70 percent, and the ore lies on the larger island, so start 1 is short of both.
    f.island(100, 100, 10, 10);
    f.island(300, 100, 4, 4);
    f.world.islands[0].deposits = {{2, 1, 1, {}, 0, 100}};
    f.ship(f.player(), 90, 90);
    f.ship(f.player(), 310, 90);
    f.ship(f.player(), 50, 250);  // far from every island: left out
    EXPECT_EQ(unfairness(f.areas()),
              (std::vector<Unfairness>{{Unfairness::kLand, 1, 0}, {Unfairness::kOre, 1, 0}}));
}

}  // namespace
}  // namespace tavro::editor

namespace tavro::editor {
namespace {

using sim::Mission;

// Bits of a mission's goals. kCitiesLoss further down belongs to the separate losses field, so the
// two sets must not be mixed.
constexpr std::uint32_t kCitiesGoal = 1u << 5;
constexpr std::uint32_t kTargetCityGoal = 1u << 4;
constexpr std::uint32_t kOpponentsGoal = 1u << 9;
constexpr std::uint32_t kDefeatGoal = 1u << 10;
constexpr std::uint32_t kComputersGoal = 1u << 11;
constexpr std::uint32_t kGoods1Goal = 1u << 12;
constexpr std::uint32_t kGoods2Goal = 1u << 13;
// The two island goals are neighbouring bits; island_goal relies on this when it shifts the first
// by the goal's index.
constexpr std::uint32_t kIslands1Goal = 1u << 14;
constexpr std::uint32_t kIslands2Goal = 1u << 15;
constexpr std::uint32_t kCitiesLoss = 1u << 1;
// Marks the lack of a player in a problem, the lack of a mission in a player, and a city without a
// player as owner.
constexpr std::uint8_t kNone = 255;

// A human in slot 0 holding mission 0 (ten cities), computers in slots 1 and
// 2, and one island growing spices with a used-up gold and a full ore deposit.
struct GoalWorld : StartWorld {
    // The three calls fill slots 0 to 2 in turn, and the cases below name the players by these
    // numbers.
    GoalWorld() {
        player(PlayerKind::human);
        player(PlayerKind::computer);
        player(PlayerKind::computer);
        world.players[0].mission = 0;
        Mission mission;
        mission.goals = kCitiesGoal;
        mission.cities = 10;
        world.missions.push_back(mission);
        const std::uint16_t isle = island(100, 100, 10, 10);
        world.islands[isle].fertility = 1u << 2;
        world.islands[isle].deposits = {{3, 1, 1, {}, 0, 0}, {2, 2, 2, {}, 0, 40}};
    }
    // A reference into the vector of missions; adding a mission may move them, so call this again
    // afterwards.
    Mission& first() { return world.missions[0]; }
};

// A row names a change to a fresh GoalWorld and the problems expected after it, in order. As
// change is a plain function pointer, its lambdas cannot capture anything.
struct GoalCase {
    const char* name;
    void (*change)(GoalWorld&);
    std::vector<GoalProblem> problems;
};

// Asks for an island with the given resource, as island goal 0 or 1. Ware 2 is ore, 3 is gold, and
// a crop's ware is 45 plus its fertility bit.
void island_goal(GoalWorld& f, std::size_t goal, std::uint8_t resource) {
    f.first().goals |= kIslands1Goal << goal;
    f.first().islands[goal].resource = resource;
}

// A problem holds its kind, the mission, the player and a detail, which is the index of the goal
// or good, or the number of opponents there are.
const GoalCase kGoalCases[] = {
    {"a sound mission", [](GoalWorld&) {}, {}},
    {"held by nobody, asking only that computers win",
     [](GoalWorld& f) {
         // No player holds this second mission, but that is no problem when a win by the computers
         // is all it asks.
         Mission m;
         m.goals = kComputersGoal;
         f.world.missions.push_back(m);
     },
     {}},
    {"held by nobody",
     [](GoalWorld& f) { f.world.missions.push_back(f.first()); },
     {{GoalProblem::kNobodyHolds, 1, kNone, 0}}},
    {"held without goals, looked at no further",
     [](GoalWorld& f) {
         // For a holder, a win by the computers does not count as a goal. The loss condition could
         // not be met either, but checking stops at the missing goals.
         f.first().goals = kComputersGoal;
         f.first().losses = kCitiesLoss;
         f.first().protected_cities = 5;
     },
     {{GoalProblem::kNoGoals, 0, kNone, 0}}},
    {"held by nobody, still checked",
     [](GoalWorld& f) {
         // Goods are checked whether or not anyone holds the mission, so two problems are reported
         // for mission 1.
         Mission m;
         m.goals = kGoods1Goal;
         m.goods[0].ware = 30;
         f.world.missions.push_back(m);
     },
     {{GoalProblem::kNobodyHolds, 1, kNone, 0}, {GoalProblem::kUnknownGood, 1, kNone, 0}}},
    {"goods that are no trade good",
     [](GoalWorld& f) {
         f.first().goals |= kGoods1Goal | kGoods2Goal;
         // Ware 6 passes and ware 1 does not, so the one problem carries detail 1, the second
         // good.
         f.first().goods = {{{6, 320}, {1, 320}}};
     },
     {{GoalProblem::kUnknownGood, 0, kNone, 1}}},
    {"gold used up", [](GoalWorld& f) { island_goal(f, 1, 3); }, {{GoalProblem::kNoIsland, 0, kNone, 1}}},
    {"gold used up, but crops rolled at the start",
     [](GoalWorld& f) {
         island_goal(f, 1, 3);
         // One island with random crops is enough to hold back the report, even for a goal that
         // asks for gold.
         f.world.islands[f.island(200, 100, 5, 5)].random_fertility = true;
     },
     {}},
    {"gold used up, but islands still to be planned",
     [](GoalWorld& f) {
         island_goal(f, 1, 3);
         sim::PlannedIslands plan;
         // A single planned island has the same effect, as what it will bring is not known yet.
         // The next case shows that a plan without islands does not.
         plan.plan.islands.push_back({0, 1, 0, 40, 0xFFFF, 10, 30});
         f.world.set_planned_islands(plan);
     },
     {}},
    {"gold used up, an empty plan",
     [](GoalWorld& f) {
         island_goal(f, 0, 3);
         f.world.set_planned_islands(sim::PlannedIslands{});
     },
     {{GoalProblem::kNoIsland, 0, kNone, 0}}},
    {"ore and a grown crop",
     [](GoalWorld& f) {
         // The ore deposit still holds 40, and ware 47 is fertility bit 2, the one the island has.
         island_goal(f, 0, 2);
         island_goal(f, 1, 47);
     },
     {}},
    {"a crop nowhere and a ware no deposit can give",
     [](GoalWorld& f) {
         // Ware 48 would need bit 3, which no island has. Ware 5 is reported although a full
         // deposit of it is added, so a deposit helps just for the wares a goal can ask for.
         island_goal(f, 0, 48);
         island_goal(f, 1, 5);
         f.world.islands[0].deposits.push_back({5, 3, 3, {}, 0, 100});
     },
     {{GoalProblem::kNoIsland, 0, kNone, 0}, {GoalProblem::kNoIsland, 0, kNone, 1}}},
    {"no islands at all",
     [](GoalWorld& f) {
         island_goal(f, 0, 47);
         ASSERT_TRUE(f.world.remove_island(0, &f.table).ok());
     },
     {{GoalProblem::kNoIsland, 0, kNone, 0}}},
    {"defeat yourself alone",
     [](GoalWorld& f) {
         f.first().goals |= kDefeatGoal;
         // Player 2 is a fair opponent; player 0 is the mission's one holder and would have to
         // defeat itself.
         f.first().defeat = {2, 0};
     },
     {{GoalProblem::kDefeatSelf, 0, 0, 0}}},
    {"defeat one of two holders",
     [](GoalWorld& f) {
         f.first().goals |= kDefeatGoal;
         // Player 0 is a holder, but player 1 now holds the mission too and can defeat it, so the
         // goal can be reached.
         f.first().defeat = {0};
         f.world.players[1].mission = 0;
     },
     {}},
    {"defeat players goals may not name",
     [](GoalWorld& f) {
         f.first().goals |= kDefeatGoal;
         // Slot 9 does not exist, and slot 3 is the player added on the next line, who is gone.
         // The problems follow the order of the list, and player 1 is fine.
         f.first().defeat = {9, 1, 3};
         f.player(PlayerKind::human, PlayerState::gone);
     },
     {{GoalProblem::kNoPlayer, 0, 9, 0}, {GoalProblem::kNoPlayer, 0, 3, 0}}},
    {"a target goals may not name",
     [](GoalWorld& f) {
         // The target is looked at because this goal is set; the next case has the same target
         // without the goal and reports nothing.
         f.first().goals |= kTargetCityGoal;
         f.first().target = 7;
     },
     {{GoalProblem::kNoPlayer, 0, 7, 0}}},
    {"a target nothing looks at", [](GoalWorld& f) { f.first().target = 7; }, {}},
    {"three opponents of two",
     [](GoalWorld& f) {
         f.first().goals |= kOpponentsGoal;
         // Besides the holder there are two players to defeat, and the problem gives that number
         // as its detail.
         f.first().defeated = 3;
     },
     {{GoalProblem::kFewOpponents, 0, kNone, 2}}},
    {"two opponents of two",
     [](GoalWorld& f) {
         f.first().goals |= kOpponentsGoal;
         f.first().defeated = 2;
     },
     {}},
    {"the target has too few cities",
     [](GoalWorld& f) {
         f.first().losses = kCitiesLoss;
         f.first().target = 1;
         // Two cities are to be protected, but the target, player 1, has one; the city of player 2
         // does not help.
         f.first().protected_cities = 2;
         f.city(1, 0, 1, 1);
         f.city(2, 0, 2, 2);
     },
     {{GoalProblem::kTargetNoCity, 0, 1, 0}}},
    {"the target has enough cities",
     [](GoalWorld& f) {
         f.first().losses = kCitiesLoss;
         f.first().target = 1;
         f.first().protected_cities = 2;
         f.city(1, 0, 1, 1);
         f.city(1, 0, 2, 2);
     },
     {}},
    {"the others have too few cities",
     [](GoalWorld& f) {
         f.first().losses = kCitiesLoss;
         // Without a target the cities of the other players are added up. The holder's own city
         // and the one without a player do not count, which leaves two of the three needed.
         f.first().protected_cities = 3;
         f.city(0, 0, 1, 1);
         f.city(kNone, 0, 2, 2);
         f.city(1, 0, 3, 3);
         f.city(2, 0, 4, 4);
     },
     {{GoalProblem::kTargetNoCity, 0, kNone, 0}}},
    {"the others have enough cities",
     [](GoalWorld& f) {
         f.first().losses = kCitiesLoss;
         f.first().protected_cities = 2;
         f.city(1, 0, 3, 3);
         f.city(2, 0, 4, 4);
     },
     {}},
    {"too few cities, but nobody holds it",
     [](GoalWorld& f) {
         // The city count is skipped for a mission without a holder, unlike the check of goods
         // above, so one problem is left.
         f.first().losses = kCitiesLoss;
         f.first().protected_cities = 2;
         f.world.players[0].mission = kNone;
     },
     {{GoalProblem::kNobodyHolds, 0, kNone, 0}}},
    {"humans without a mission come last",
     [](GoalWorld& f) {
         f.world.missions.push_back(f.first());
         // Player 1 has no mission and player 2 names mission 9, which does not exist; both count
         // as going without. The human who is gone is not reported.
         f.world.players[1].kind = PlayerKind::human;
         f.world.players[2].kind = PlayerKind::human;
         f.world.players[2].mission = 9;
         f.player(PlayerKind::human, PlayerState::gone);
     },
     {{GoalProblem::kNobodyHolds, 1, kNone, 0},
      {GoalProblem::kHumanWithout, 0, 1, 0},
      {GoalProblem::kHumanWithout, 0, 2, 0}}},
    {"no human needs a mission while nobody holds one",
     [](GoalWorld& f) {
         // Mission 4 does not exist, so mission 0 has no holder, and the two humans are then not
         // reported for lacking one.
         f.world.players[0].mission = 4;
         f.world.players[1].kind = PlayerKind::human;
     },
     {{GoalProblem::kNobodyHolds, 0, kNone, 0}}},
};

TEST(GoalProblems, ReportWhatKeepsAMissionFromEndingTheGame) {
    for (const GoalCase& c : kGoalCases) {
        SCOPED_TRACE(c.name);
        // A new world for each row keeps one change from reaching the next.
        GoalWorld f;
        c.change(f);
        EXPECT_EQ(goal_problems(f.world), c.problems);
    }
}

TEST(GoalProblems, PlayersBeyondTheSlotsHoldNoMission) {
    // The free trader's seat and the neutral player's are no player slots.
    GoalWorld f;
    // Two more players make five, and the last, in slot 4, names mission 0. It must not pass for a
    // holder, so with player 0's mission taken away nobody is left.
    f.world.players[0].mission = kNone;
    f.player(PlayerKind::computer);
    f.player(PlayerKind::computer);
    f.world.players[4].mission = 0;
    EXPECT_EQ(goal_problems(f.world), (std::vector<GoalProblem>{{GoalProblem::kNobodyHolds, 0, kNone, 0}}));
}

}  // namespace
}  // namespace tavro::editor

namespace tavro::editor {
namespace {

// The shared scenario: players 0, 1 and 2 start at their cities, player 9 at
// its ship; player 7 has only a trade cart. Island 2 rolls its crops.
TEST(ScenarioChecks, OfTheSharedScenario) {
    const fixture::ScenarioWorld f;
    ASSERT_TRUE(f.built);
    const std::vector<StartArea> areas = start_areas(f.world, f.table);
    ASSERT_EQ(areas.size(), 4u);

    StartArea porto = area_at(0, 12, 12);
    porto.islands = 2;
    porto.land = 24 * 14 + 16 * 10;
    porto.tobacco = 1;
    porto.spices = 1;
    porto.sugar_cane = 1;
    porto.ore = 1;
    porto.gold = 1;
    // Porto and Lindholm lie 14 tiles apart in the same row. They reach the same islands, so the
    // second area is a copy but for player and x.
    porto.rival = 14;
    StartArea lindholm = porto;
    lindholm.player = 1;
    lindholm.x = 26;
    StartArea harrow = area_at(2, 133, 63);
    harrow.islands = 2;
    harrow.land = 12 * 10 + 14 * 10;
    harrow.cotton = 1;
    harrow.random = 1;
    harrow.ore = 2;
    harrow.gold = 1;
    // From (133, 63) to (100, 80) the gaps are 33 and 17, which makes 33 + 17 / 4 = 37 for both
    // starts.
    harrow.rival = 37;
    StartArea sailor = area_at(9, 100, 80);
    sailor.islands = 1;
    sailor.land = 14 * 10;
    sailor.cotton = 1;
    sailor.ore = 2;
    sailor.rival = 37;
    EXPECT_EQ(areas, (std::vector<StartArea>{porto, lindholm, harrow, sailor}));

    // The largest land is 336 + 160 = 496, so the limit lies just above 347, and both 260 and 140
    // fall below it. The sailor also lacks crops that others have, but the random ones near player
    // 2 silence those reports.
    EXPECT_EQ(unfairness(areas),
              (std::vector<Unfairness>{
                  {Unfairness::kLand, 2, 0}, {Unfairness::kLand, 9, 0}, {Unfairness::kGold, 9, 0}}));
    // Mission 3 is held by nobody, but its island goals wait for island 2's
    // crops; mission 4's target has one city of two; player 9 holds none.
    EXPECT_EQ(goal_problems(f.world), (std::vector<GoalProblem>{{GoalProblem::kNobodyHolds, 3, kNone, 0},
                                                                {GoalProblem::kTargetNoCity, 4, 2, 0},
                                                                {GoalProblem::kHumanWithout, 0, 9, 0}}));
}

}  // namespace
}  // namespace tavro::editor
