/*
 * Exercises the fleet's movement, planning, discoveries and arrivals in small made-up worlds. A
 * test builds a FleetWorld, adds ships and sets their fields, calls start(), and then either steps
 * the fleet with run_ticks or calls one Fleet method directly; start() comes before both. Results
 * are read back from the ships, the cities, the diplomacy events and fleet.events. The expected
 * values of a ship's activity are 1 while it runs, 2 while it turns, 3 while it waits and 4 while
 * it sinks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/fleet/fleet.h"
#include "tests/sim/fleet_fixture.h"

namespace tavro::sim {
namespace {

using fixture::city_target;
using fixture::FleetWorld;
using fixture::point_target;
using fixture::ship_target;

// Milliseconds, as is world.time_ms. Ships count in microseconds, so one tick uses up 50 000 of a
// ship's duration_us.
constexpr std::uint32_t kTick = 50;

// Ticks the fleet with the world's clock going on as the Simulation's does.
void run_ticks(FleetWorld& sea, int ticks) {
    // The clock moves after the tick, so the first tick still sees the time the test has set.
    for (int i = 0; i < ticks; ++i) {
        sea.fleet->tick(kTick);
        sea.world.time_ms += kTick;
    }
}

// count_if returns a signed difference; the cast lets the tests compare the result with unsigned
// literals.
std::size_t count_of(const Fleet& fleet, ShipEvent::Kind kind) {
    return static_cast<std::size_t>(std::count_if(fleet.events.begin(), fleet.events.end(),
                                                  [&](const ShipEvent& e) { return e.kind == kind; }));
}

// A square of land, side rows of side letters each, in the form in which FleetWorld takes an
// island.
std::vector<std::string> land_rows(int side) {
    return std::vector<std::string>(static_cast<std::size_t>(side),
                                    std::string(static_cast<std::size_t>(side), 'g'));
}

TEST(ShipRuns, RunTimes) {
    // One row gives the ship's state, a direction and a number of tiles; us is the time the whole
    // run must take. Direction 1 is a diagonal and costs the square root of 2 more: 400 000
    // becomes 565 685.
    struct Case {
        const char* name;
        std::uint16_t figure;
        std::uint32_t speed;
        std::uint8_t slowdown;
        std::uint32_t hit_points;
        std::vector<CargoSlot> cargo;
        std::uint8_t direction;
        std::uint8_t cells;
        std::uint32_t us;
    };
    // The condition rows measure hit points against this. The time grows from 400 000 at full to
    // 800 000 at a quarter and 1 200 000 at none, and hit points above full bring no gain.
    const std::uint32_t full = fixture::kSloopHealth;
    // Loads the three holds alike. The load labels are 128ths of a full 1600 per hold: 475 * 128 /
    // 1600 = 38 and 488 gives 39. Both expect 437 500, as the time rises in steps and not with
    // each unit. A full load doubles the time at a slowdown of 100 and adds half as much at 50.
    const auto filled = [](std::uint8_t ware, std::uint32_t each) {
        return std::vector<CargoSlot>(3, CargoSlot{ware, each, 0, 0});
    };
    // Three slots, the number that counts for figure 21: the row with cargo in a fourth slot
    // expects the time of an empty ship.
    const std::vector<CargoSlot> empty(3);
    // clang-format off
    const Case cases[] = {
        {"straight", 21, 500, 100, full, empty, 2, 1, 400000},
        {"diagonal", 21, 500, 100, full, empty, 1, 1, 565685},
        {"three tiles", 21, 500, 100, full, empty, 4, 3, 1200000},
        {"speed 0 is 500", 21, 0, 100, full, empty, 0, 1, 400000},
        {"no strength", 21, 500, 100, 0, empty, 0, 1, 1200000},
        {"condition 25", 21, 500, 100, 625, empty, 0, 1, 800000},
        {"condition 26", 21, 500, 100, 650, empty, 0, 1, 787500},
        {"condition 64", 21, 500, 100, 1600, empty, 0, 1, 600000},
        {"condition 96", 21, 500, 100, 2400, empty, 0, 1, 500000},
        {"above the most", 21, 500, 100, 2 * full, empty, 0, 1, 400000},
        {"load 38", 21, 500, 100, full, filled(5, 475), 0, 1, 437500},
        {"load 39", 21, 500, 100, full, filled(5, 488), 0, 1, 437500},
        {"load 64", 21, 500, 100, full, filled(5, 800), 0, 1, 500000},
        {"load 96", 21, 500, 100, full, filled(5, 1200), 0, 1, 600000},
        {"full at 100 %", 21, 500, 100, full, filled(5, 1600), 0, 1, 800000},
        {"full at 0 %", 21, 500, 0, full, filled(5, 1600), 0, 1, 400000},
        {"full at 50 %", 21, 500, 50, full, filled(5, 1600), 0, 1, 600000},
        {"land units count half", 21, 500, 100, full, filled(30, 1600), 0, 1, 500000},
        {"only the usable holds count", 21, 500, 100, full,
         {CargoSlot{}, CargoSlot{}, CargoSlot{}, CargoSlot{5, 1600, 0, 0}}, 0, 1, 400000},
        {"unknown figure, all slots", 300, 500, 100, 0, {CargoSlot{5, 1600, 0, 0}, CargoSlot{5, 1600, 0, 0}}, 0, 1, 800000},
        {"slow package ship held at the most", 21, 1, 100, 0, empty, 1, 6, 0xFFFFFFFFu},
        {"slow package ship below the most", 21, 1, 100, full, empty, 1, 15, 4242640800u},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row, so that no speed, slowdown or cargo carries over from the row
        // before.
        FleetWorld sea(32, 32);
        sea.figures.types[21].speed = c.speed;
        sea.figures.types[21].load_slowdown = c.slowdown;
        // Figure 300 has no entry of its own. Its row has 0 hit points yet expects just the
        // doubled time of a full load, so condition is left out there while both of its slots
        // count.
        const std::uint32_t id = sea.add(0, 5, 5, c.figure);
        Fleet& fleet = sea.start();
        Ship& ship = sea.ship(id);
        ship.hit_points = c.hit_points;
        ship.cargo = c.cargo;
        // The result must stop at the 32-bit maximum and not wrap. At speed 1 a diagonal tile
        // takes about 282.8 s: six tiles at the threefold time of a ship without strength make
        // about 5091 s, above the limit of about 4295 s, while fifteen at the simple time make
        // about 4243 s and fit.
        EXPECT_EQ(fleet.run_us(ship, c.direction, c.cells), c.us);
    }
}

// Checks the position at every tick, so a rounding error that builds up on the way shows at the
// tick where it first matters.
TEST(ShipRuns, ATwentyTileVoyageArrivesAtTheComputedTick) {
    FleetWorld sea(64, 64);
    const std::uint32_t id = sea.add(0, 10, 30);
    sea.ship(id).target = point_target(30, 30);
    Fleet& fleet = sea.start();
    // 20 tiles of 400 000 us: 160 ticks of 50 000 us.
    for (int k = 1; k <= 160; ++k) {
        run_ticks(sea, 1);
        const Ship& ship = sea.ship(id);
        // A tile is 4096 fine units and the ship starts at the middle, 2048. Eight ticks a tile
        // make 512 units a tick, so x turns from 10 to 11 at tick 4, halfway to the next middle.
        const std::int64_t fine = 10 * 4096 + 2048 + std::int64_t{k} * 512;
        ASSERT_EQ(ship.x, fine / 4096) << "tick " << k;
        ASSERT_EQ(ship.y, 30) << "tick " << k;
        ASSERT_EQ(count_of(fleet, ShipEvent::Kind::arrived), k < 160 ? 0u : 1u) << "tick " << k;
    }
    const Ship& ship = sea.ship(id);
    EXPECT_EQ(ship.fine_x, 30 * 4096 + 2048);
    // Arriving clears the target but keeps it as previous_target.
    EXPECT_EQ(ship.target.kind, Target::kNothing);
    EXPECT_EQ(ship.previous_target, point_target(30, 30));
    EXPECT_EQ(fleet.events[0].ship, id);
    EXPECT_EQ(fleet.events[0].player, 0);
}

// A turn takes 200 ms, four ticks, for each eighth after the first, which is made at once. Three
// eighths therefore take 2 * 4 = 8 ticks before the ship runs.
TEST(ShipRuns, TurnsWaitPerEighthButTheFirst) {
    struct Case {
        const char* name;
        std::uint8_t from;
        // The high four bits are the direction and the low four the number of tiles: 0x31 is one
        // tile in direction 3.
        std::uint8_t step;
        std::vector<std::pair<int, std::uint8_t>> directions;  // after so many ticks
        // Activity is 2 before this tick and 1 from it on.
        int running_from;                                      // ticks
    };
    const Case cases[] = {
        {"three eighths", 0, 0x31, {{1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}}, 8},
        {"a half turn goes counter-clockwise", 0, 0x41, {{1, 7}, {4, 6}, {8, 5}, {12, 4}}, 12},
        {"one eighth costs nothing", 2, 0x31, {{1, 3}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FleetWorld sea(64, 64);
        const std::uint32_t id = sea.add(0, 30, 30, fixture::kFrigate);
        sea.ship(id).direction = c.from;
        sea.ship(id).steps = {c.step};
        sea.start();
        int done = 0;
        for (const auto& [ticks, direction] : c.directions) {
            // The table counts ticks from the start, so just the difference is run; the entries of
            // a row must be in rising order.
            run_ticks(sea, ticks - done);
            done = ticks;
            EXPECT_EQ(sea.ship(id).direction, direction) << ticks;
            EXPECT_EQ(sea.ship(id).activity, ticks < c.running_from ? 2 : 1) << ticks;
        }
    }
}

// Setting a target does not wake a waiting ship; it is noticed when the running wait ends.
TEST(ShipDecisions, AnIdleShipDecidesOnceASecond) {
    FleetWorld sea(64, 64);
    const std::uint32_t id = sea.add(0, 30, 30);
    sea.start();
    run_ticks(sea, 5);
    EXPECT_EQ(sea.ship(id).activity, 3);
    EXPECT_EQ(sea.ship(id).duration_us, 1'000'000u);
    sea.ship(id).target = point_target(40, 30);
    // 5 + 14 ticks are 950 ms, the last moment at which the ship must still be idle.
    run_ticks(sea, 14);
    EXPECT_TRUE(sea.ship(id).steps.empty());
    EXPECT_EQ(sea.ship(id).activity, 3);
    run_ticks(sea, 1);  // the second is over
    EXPECT_FALSE(sea.ship(id).steps.empty());
    EXPECT_EQ(sea.ship(id).activity, 1);
}

TEST(ShipDecisions, EightPlansATickTheNinthShipWaitsATick) {
    FleetWorld sea(128, 128);
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 9; ++i) {
        // The ships lie ten rows apart and head east side by side, so none has another in its way
        // and each needs one plan.
        ids.push_back(sea.add(0, 10, 10 + 10 * i));
        sea.ship(ids.back()).target = point_target(100, static_cast<std::uint32_t>(10 + 10 * i));
    }
    Fleet& fleet = sea.start();
    run_ticks(sea, 1);
    // All eight plans of this tick are spent, which leaves the last ship added without one.
    EXPECT_EQ(fleet.plan_budget, 0);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(sea.ship(ids[static_cast<std::size_t>(i)]).steps.empty()) << i;
    const Ship& ninth = sea.ship(ids[8]);
    EXPECT_TRUE(ninth.steps.empty());
    EXPECT_EQ(ninth.activity, 3);
    // The wait is exactly one tick, not the full second of an idle ship.
    EXPECT_EQ(ninth.duration_us, 50'000u);
    run_ticks(sea, 1);
    EXPECT_FALSE(sea.ship(ids[8]).steps.empty());
    // The budget is filled up to 8 again each tick, and the ninth ship alone takes from it: the
    // others follow the steps they have.
    EXPECT_EQ(fleet.plan_budget, 7);
}

// A city whose trading post lies in the middle of a large island, out of
// every ship's reach.
struct Unreachable {
    // The land covers 20 to 39 both ways. The post at 10, 10 is counted from the island's corner
    // and so lies at 30, 30, ten tiles from the nearest water.
    FleetWorld sea{64, 64, {{20, 20, land_rows(20)}}, 0};
    std::uint32_t id = 0;

    // With route set, the ship has both a route and a queue, which shows which of the two takes
    // over after a give-up.
    explicit Unreachable(bool route) {
        sea.world.players = {fixture::make_player(PlayerKind::human),
                             fixture::make_player(PlayerKind::computer)};
        // Comes after the players are filled in, as it takes them as its input.
        sea.world.diplomacy.reset(sea.world.players, sea.world.factions);
        City city = fixture::make_city(0, 1, 1);
        city.kontor_x = 10;
        city.kontor_y = 10;
        sea.world.add_city(city);
        id = sea.add(0, 5, 30);
        Ship& ship = sea.ship(id);
        ship.target = ship.order_target = city_target(0, 1);
        ship.queue = {point_target(5, 5)};
        ship.route_active = route;
        // A route of this one stop: its next stop is the same town again.
        if (route) ship.route.stops[0].target = city_target(0, 1);
        sea.start();
    }
};

// A failed plan is tried again after 2 s; the third failure in a row raises no_way, counts against
// the city and moves the ship on to its next target.
TEST(ShipDecisions, ThreeFailedPlansGiveUp) {
    for (const bool route : {false, true}) {
        SCOPED_TRACE(route);
        Unreachable game(route);
        FleetWorld& sea = game.sea;
        run_ticks(sea, 1);
        EXPECT_EQ(sea.ship(game.id).plan_failures, 1);
        EXPECT_EQ(sea.ship(game.id).duration_us, 2'000'000u);
        run_ticks(sea, 78);  // the second failure after 2 s, the third after 4 s
        // 79 ticks are 3.95 s, one tick short of the third failure at 4 s.
        EXPECT_EQ(count_of(*sea.fleet, ShipEvent::Kind::no_way), 0u);
        EXPECT_EQ(sea.ship(game.id).plan_failures, 2);
        run_ticks(sea, 1);
        ASSERT_EQ(count_of(*sea.fleet, ShipEvent::Kind::no_way), 1u);
        EXPECT_EQ(sea.world.city(0, 1)->give_up_count, 1);
        const Ship& ship = sea.ship(game.id);
        if (route) {
            // The route moves on instead; the queue is left alone.
            EXPECT_EQ(ship.target, city_target(0, 1));
            EXPECT_EQ(ship.queue.size(), 1u);
        } else {
            EXPECT_EQ(ship.previous_target, city_target(0, 1));
            EXPECT_EQ(ship.target, point_target(5, 5));
            // The new target starts with a clean count, so it gets its own three tries.
            EXPECT_EQ(ship.plan_failures, 0);
        }
    }
}

// Gives the player's first ships_nearby event, or an empty one whose type 0 the callers read as no
// complaint.
DiplomacyEvent complaint_of(const World& world, std::uint8_t player) {
    for (const DiplomacyEvent& e : world.diplomacy.events(player)) {
        if (e.type == static_cast<std::uint8_t>(DiplomacyEventType::ships_nearby)) return e;
    }
    return DiplomacyEvent{};
}

// Calls gave_up_city directly and never ticks, so the ships stay where they are put and the count
// of give-ups is exact.
TEST(ShipDecisions, EveryFourthGiveUpMakesAComputerCityComplainOnce) {
    struct Case {
        const char* name;
        PlayerKind owner_kind;
        // The order matters in the first row: player 3's ship is added first and is nearer, yet
        // player 2 is named, so the choice goes by player number and not by ship or distance.
        std::vector<std::pair<std::uint8_t, std::int32_t>> ships;  // owner, tiles east of the post
        std::uint8_t complains_of;                                 // 255 none
    };
    // Players: 0 the city's owner, 1 a person at war, 2 and 3 persons at peace, 4 a computer.
    const Case cases[] = {
        {"the first person at peace", PlayerKind::computer, {{3, 3}, {2, 15}, {1, 1}, {4, 2}}, 2},
        {"16 tiles is too far", PlayerKind::computer, {{2, 16}, {3, 15}}, 3},
        {"none at war", PlayerKind::computer, {{1, 3}}, 255},
        {"none of a computer", PlayerKind::computer, {{4, 3}}, 255},
        {"a person's city does not complain", PlayerKind::human, {{2, 3}}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FleetWorld sea(64, 64, {{20, 20, {"gggg", "gggg"}}}, 0);
        sea.world.players = {fixture::make_player(c.owner_kind), fixture::make_player(PlayerKind::human),
                             fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::human),
                             fixture::make_player(PlayerKind::computer)};
        sea.world.diplomacy.reset(sea.world.players, sea.world.factions);
        // Set after the reset, so that the war with player 1 stands when the city looks for
        // someone to blame.
        sea.world.diplomacy.relation(0, 1).peace = treaty_none;
        sea.world.time_ms = 777;
        City city = fixture::make_city(0, 1, 0);
        city.kontor_x = 1;
        city.kontor_y = 1;
        sea.world.add_city(city);
        for (const auto& [owner, east] : c.ships) sea.add(owner, 21 + east, 21);
        // A trade cart of player 2 one tile from the post. It must not count as a ship, or the
        // rows that expect player 3 or nobody would name player 2.
        sea.add(2, 22, 22, Ship::kTradeCart);
        Fleet& fleet = sea.start();
        for (int i = 0; i < 3; ++i) fleet.gave_up_city(city_target(0, 1));
        EXPECT_EQ(sea.world.city(0, 1)->give_up_count, 3);
        EXPECT_EQ(complaint_of(sea.world, 0).type, 0);
        fleet.gave_up_city(city_target(0, 1));
        // The count starts over at the fourth give-up even when no complaint follows.
        EXPECT_EQ(sea.world.city(0, 1)->give_up_count, 0);
        const DiplomacyEvent e = complaint_of(sea.world, 0);
        if (c.complains_of == 255) {
            EXPECT_EQ(e.type, 0);
            continue;
        }
        EXPECT_EQ(e.partner, c.complains_of);
        EXPECT_EQ(e.time, 777u);
        // complaint_of stops at the first match, so a doubled complaint would show in a count
        // alone.
        int complaints = 0;
        for (const DiplomacyEvent& any : sea.world.diplomacy.events(0)) complaints += any.type == 10;
        EXPECT_EQ(complaints, 1);
    }
}

// The leader lies still 90 tiles away. At 400 ms a tile the follower covers about 25 in these 200
// ticks, so it is under way during the whole test.
TEST(ShipDecisions, AFollowerPlansAgainAtMostEveryTwoSeconds) {
    FleetWorld sea(128, 64);
    const std::uint32_t leader = sea.add(1, 100, 30);
    const std::uint32_t id = sea.add(0, 10, 30);
    sea.ship(id).target = ship_target(leader);
    sea.start();
    std::vector<std::int64_t> replans;
    for (int k = 0; k < 200; ++k) {
        run_ticks(sea, 1);
        const std::int64_t at = sea.ship(id).replan_at_us;
        // Notes each new value once; 0 means that no time for planning again has been set.
        if (at != 0 && (replans.empty() || replans.back() != at)) replans.push_back(at);
    }
    // Without this, a follower that never plans again would pass, as the loop below would have
    // nothing to compare.
    ASSERT_GE(replans.size(), 3u);
    for (std::size_t i = 1; i < replans.size(); ++i) EXPECT_GE(replans[i] - replans[i - 1], 2'000'000);
}

TEST(ShipDecisions, AShipShowingTheWhiteFlagEndsItsWayAndTakesNoTarget) {
    FleetWorld sea(64, 64);
    const std::uint32_t id = sea.add(0, 30, 30);
    Ship& ship = sea.ship(id);
    ship.white_flag = true;
    // Already faces the way of its steps, so no time goes into turning.
    ship.direction = 2;
    ship.steps = {0x21, 0x21};
    ship.queue = {point_target(40, 40)};
    sea.start();
    // The two tiles take 16 ticks; the rest of the 2 s gives the ship time to decide, and it must
    // still leave the queue alone.
    run_ticks(sea, 40);
    EXPECT_EQ(sea.ship(id).x, 32);
    EXPECT_EQ(sea.ship(id).target.kind, Target::kNothing);
    EXPECT_EQ(sea.ship(id).queue.size(), 1u);
    EXPECT_EQ(sea.ship(id).activity, 3);
}

// Dropping the lost target, skipping the invalid entry, taking the next and planning a way to it
// all happen in one tick.
TEST(ShipDecisions, AGoneTargetGivesWayToTheNextValidOneOfTheQueue) {
    FleetWorld sea(64, 64);
    const std::uint32_t id = sea.add(0, 30, 30);
    Ship& ship = sea.ship(id);
    ship.target = ship_target(999);
    // No city is added to this world, so the first entry is invalid and is dropped for good; the
    // second becomes the target and the third stays queued.
    ship.queue = {city_target(0, 1), point_target(40, 30), point_target(50, 30)};
    sea.start();
    run_ticks(sea, 1);
    const Ship& after = sea.ship(id);
    EXPECT_EQ(after.previous_target, ship_target(999));
    EXPECT_EQ(after.target, point_target(40, 30));
    EXPECT_EQ(after.order_target, point_target(40, 30));
    EXPECT_EQ(after.queue, std::vector<Target>{point_target(50, 30)});
    EXPECT_FALSE(after.steps.empty());
}

// A draw whose low four bits are all 0 comes up once in 16 on average; the ship then waits half a
// second, and otherwise plans a way round.
TEST(ShipDecisions, OneShipInSixteenYieldsToAShipAhead) {
    for (const bool yields : {true, false}) {
        SCOPED_TRACE(yields);
        FleetWorld sea(64, 64);
        const std::uint32_t id = sea.add(0, 30, 30);
        sea.add(1, 32, 30);
        Ship& ship = sea.ship(id);
        ship.direction = 2;
        ship.steps.assign(20, 0x21);
        // A stream whose next draw has its low four bits 0, or not.
        halvkit::core::Random& stream = sea.world.random[6];
        while (((stream.peek() & 15) == 0) != yields) stream.next();
        // A copy moved on by one draw, taken before the tick. Comparing it with the world's stream
        // shows that exactly one number is drawn whichever way the decision falls.
        halvkit::core::Random after = stream;
        after.next();
        sea.start();
        run_ticks(sea, 1);
        EXPECT_EQ(sea.world.random[6], after);
        const Ship& moved = sea.ship(id);
        if (yields) {
            EXPECT_TRUE(moved.steps.empty());
            // Yielding throws away the old steps, so a new plan is needed after the wait.
            EXPECT_EQ(moved.activity, 3);
            EXPECT_EQ(moved.duration_us, 500'000u);
        } else {
            EXPECT_EQ(moved.activity, 1);
            EXPECT_NE(moved.steps, std::vector<std::uint8_t>(20, 0x21));  // a way round it
        }
    }
}

// Being sunk is not enough to be removed: the wreck that still has an owner and is not in activity
// 4 stays.
TEST(ShipTick, SunkShipsWithoutOwnerLeaveAtTheTicksEnd) {
    FleetWorld sea(64, 64);
    const std::uint32_t gone = sea.add(255, 10, 10);
    sea.ship(gone).sunk = true;
    const std::uint32_t wreck = sea.add(0, 12, 10);
    sea.ship(wreck).sunk = true;
    const std::uint32_t sinking = sea.add(0, 14, 10);
    Ship& s = sea.ship(sinking);
    s.sunk = true;
    s.activity = 4;
    // More than one tick and less than two: after the first 10 000 us are left and the ship keeps
    // its owner, and in the second it ends sinking and is removed at once.
    s.duration_us = 60'000;
    const std::uint32_t afloat = sea.add(0, 16, 10);
    sea.start();
    run_ticks(sea, 1);
    EXPECT_EQ(sea.world.ship(gone), nullptr);
    ASSERT_NE(sea.world.ship(sinking), nullptr);
    EXPECT_EQ(sea.ship(sinking).owner, 0);
    run_ticks(sea, 1);
    EXPECT_EQ(sea.world.ship(sinking), nullptr);
    EXPECT_NE(sea.world.ship(wreck), nullptr);
    EXPECT_NE(sea.world.ship(afloat), nullptr);
}

// Calls update_island by hand after moving the ship, so each step near, away and back is checked
// alone.
TEST(ShipDiscoveries, OncePerChangeOnlyForAnOwnerWhoDoesNotKnowTheIsland) {
    struct Case {
        const char* name;
        PlayerKind kind;
        bool known;
        std::vector<ShipEvent::Kind> events;
    };
    using K = ShipEvent::Kind;
    const Case cases[] = {
        {"a person", PlayerKind::human, false, {K::island_discovered, K::hideout_found, K::village_found}},
        {"a computer",
         PlayerKind::computer,
         false,
         {K::island_discovered, K::hideout_found, K::village_found}},
        {"nobody", PlayerKind::nobody, false, {}},
        {"a person who knows it", PlayerKind::human, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FleetWorld sea(64, 64, {{20, 20, {"gggg", "gggg"}}, {50, 50, {"gg"}}}, 0);
        sea.world.players = {fixture::make_player(c.kind), fixture::make_player(PlayerKind::nobody, 2),
                             fixture::make_player(PlayerKind::nobody, 3)};
        sea.world.add_city(fixture::make_city(0, 2, 1));  // the pirates' hideout
        sea.world.add_city(fixture::make_city(0, 3, 2));  // a native village
        sea.world.add_city(fixture::make_city(0, 4, 0));
        // Neither this city nor the ship owner's own city on island 0 may raise an event; the
        // comparison of the whole list would show it.
        sea.world.add_city(fixture::make_city(1, 1, 1));  // on another island
        if (c.known) sea.world.islands[0].set_explored(0);
        // Far from both islands, so that start() discovers nothing and the list begins empty.
        const std::uint32_t id = sea.add(0, 5, 5);
        Fleet& fleet = sea.start();
        ASSERT_TRUE(fleet.events.empty());
        Ship& ship = sea.ship(id);
        ship.x = 16;  // 4 west of the island: within 5
        ship.y = 22;
        fleet.update_island(ship);
        EXPECT_EQ(ship.near_island, 0);
        std::vector<K> kinds;
        for (const ShipEvent& e : fleet.events) kinds.push_back(e.kind);
        EXPECT_EQ(kinds, c.events);
        if (!c.events.empty()) {
            EXPECT_EQ(fleet.events[1].other, 2);
            EXPECT_EQ(fleet.events[2].other, 3);
            EXPECT_EQ(fleet.events[2].island, 0);
            // The knowledge is kept twice, as a flag per player and as a bit in the island's
            // header, and both must be set; player 0 has bit 0.
            EXPECT_TRUE(sea.world.islands[0].explored[0]);
            EXPECT_NE(sea.world.islands[0].header().explored & 1u, 0u);
        }
        // Emptied so that the check at the end sees just what staying, leaving and coming back
        // raise.
        fleet.events.clear();
        fleet.update_island(ship);  // staying near
        ship.x = 5;
        fleet.update_island(ship);  // away
        // 0xFFFF stands for no island near, as 0 is a valid island number.
        EXPECT_EQ(ship.near_island, 0xFFFF);
        ship.x = 16;
        fleet.update_island(ship);  // back
        EXPECT_TRUE(fleet.events.empty());
    }
}

struct PirateHome {
    FleetWorld sea{64, 64, {{20, 20, {"gggg", "gggg"}}}, 0};
    std::uint32_t id = 0;

    // The ship belongs to player 1, so city_owner 1 makes this its home and 0 a foreign city.
    explicit PirateHome(std::uint8_t city_owner) {
        sea.world.players = {fixture::make_player(PlayerKind::human),
                             fixture::make_player(PlayerKind::nobody, 2)};
        City city = fixture::make_city(0, 1, city_owner);
        city.kontor_x = 1;
        city.kontor_y = 1;
        // The limit holds for each ware by itself: ware 5 has room for 3200 - 3000 = 200 and ware
        // 7 for 20.
        city.capacity = 3200;
        city.ensure_ware(5);
        city.stock[5] = 3000;
        city.ensure_ware(7);
        city.stock[7] = 3180;  // less than a ton of room
        sea.world.add_city(city);
        // Three tiles west of the post at 21, 21, near enough to count as arrived without a tick.
        id = sea.add(1, 18, 21);
        Ship& ship = sea.ship(id);
        ship.target = city_target(0, 1);
        ship.cargo = {CargoSlot{5, 1000, 10, 0}, CargoSlot{6, 500, 10, 0}, CargoSlot{30, 100, 0, 0},
                      CargoSlot{7, 100, 10, 0}};
        sea.start();
    }
};

TEST(ShipArrivals, ThePiratesUnloadAtHomeAndRest) {
    PirateHome home(1);
    Fleet& fleet = *home.sea.fleet;
    Ship& ship = home.sea.ship(home.id);
    // The rest depends on player 1 being taken for the pirates, so the test stops here if the
    // setup does not give that.
    ASSERT_EQ(fleet.pirates(), 1);
    ASSERT_TRUE(fleet.at_target(ship, city_target(0, 1)));
    // The upper half holds a flag and the lower half the rest in milliseconds, 8000; a plain 0
    // means no wait.
    EXPECT_EQ(fleet.arrive_at_target(ship), (std::uint64_t{1} << 32) | 8000);
    const City& city = *home.sea.world.city(0, 1);
    EXPECT_EQ(city.stock[5], 3200u);
    EXPECT_EQ(city.stock[6], 500u);
    EXPECT_EQ(city.stock[7], 3180u);
    // The ledger books what went ashore, 200 of the 1000 on board, not what was offered.
    EXPECT_EQ(city.ledger.wares[5].running[2], 200u);
    EXPECT_EQ(city.ledger.wares[6].running[2], 500u);
    // Ware 5 keeps 1000 - 200 = 800, ware 6 is gone and its slot is wholly reset, and wares 30 and
    // 7 stay untouched.
    const std::vector<CargoSlot> left = {CargoSlot{5, 800, 10, 0}, CargoSlot{}, CargoSlot{30, 100, 0, 0},
                                         CargoSlot{7, 100, 10, 0}};
    EXPECT_EQ(ship.cargo, left);
    EXPECT_EQ(ship.target.kind, Target::kNothing);
    EXPECT_EQ(count_of(fleet, ShipEvent::Kind::arrived), 1u);

    // In the running game the ship then rests 8 s.
    PirateHome running(1);
    // A second world, since the direct call above has already unloaded the first one's ship.
    run_ticks(running.sea, 1);
    EXPECT_EQ(running.sea.ship(running.id).duration_us, 8'000'000u);

    PirateHome abroad(0);
    Ship& visitor = abroad.sea.ship(abroad.id);
    // In a city that is not its own the ship unloads nothing and does not rest.
    EXPECT_EQ(abroad.sea.fleet->arrive_at_target(visitor), 0u);
    EXPECT_EQ(visitor.cargo[0].amount, 1000u);
}

TEST(ShipArrivals, AFreeTradersCityIsNoLongerExpected) {
    FleetWorld sea(64, 64, {{20, 20, {"gggg", "gggg"}}});
    City city = fixture::make_city(0, 1, 0);
    city.kontor_x = 1;
    city.kontor_y = 1;
    city.trader_coming = 1;
    sea.world.add_city(city);
    const std::uint32_t id = sea.add(1, 18, 21);
    sea.ship(id).free_trader = 1;
    sea.ship(id).target = city_target(0, 1);
    Fleet& fleet = sea.start();
    // The arrival alone clears trader_coming; no trade is needed for it.
    EXPECT_EQ(fleet.arrive_at_target(sea.ship(id)), 0u);  // nothing traded yet: no wait
    EXPECT_EQ(sea.world.city(0, 1)->trader_coming, 0);
}

}  // namespace
}  // namespace tavro::sim
