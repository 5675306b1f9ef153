/*
 * Puts a computer player's record into a chosen state on a small world, runs one step and checks
 * the record and world it leaves. The back of `tasks` is the top of the stack: run_task acts on
 * that id, or drops the whole stack when the id needs a city the player does not hold. An empty
 * stack reads as id 0, the root task, which takes up the next city, follows a colonisation attempt
 * or pushes develop again. Some tests call root directly, so nothing left on the stack gets in the
 * way. Record 0 belongs to player 1, so owner 1 in the tables below means the player's own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/ai_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::kPirates;
using fixture::make_city;
using fixture::make_player;

// Index into the world's random streams. The tests compare this stream before and after a step,
// because one draw too many would shift all later draws from it.
constexpr std::size_t kComputersStream = 8;
// Must stay above the greatest age taken from it below: 5,000,000 - 3,600,001 still gives a
// positive start time.
constexpr std::uint64_t kNow = 5'000'000;

// A person (0), a computer (1) and the pirates (2); `pirates` false leaves
// the pirates out.
AiGame game(bool pirates = true, bool classic = false) {
    // The order of the players fixes the owner numbers used throughout: cities and ships name
    // their owner by position here, so the pirates must come last for owners 0 and 1 to mean the
    // same with and without them.
    Rules rules;
    rules.bugs.classic_ai = classic;
    std::vector<Player> players = {make_player(PlayerKind::human), make_player(PlayerKind::computer)};
    if (pirates) players.push_back(make_player(PlayerKind::nobody, kPirates));
    return AiGame(players, rules, kNow);
}

// The id stays unset here, so tests read it from the world after add_ship. The figure has to
// differ from Ship::kTradeCart, since carts are left out when ships are handed over.
Ship ship_of(std::uint8_t owner) {
    Ship ship;
    ship.owner = owner;
    ship.figure = 21;
    return ship;
}

// Gives the record a city without going through the root task, so no tasks are pushed and the push
// budget stays as it was.
void work_on(AiPlayer& p, std::uint16_t island, std::uint8_t number) {
    p.has_city = true;
    p.city_island = island;
    p.city_number = number;
}

// A push that is refused must change nothing, neither stack nor budget. Forcing gets round the
// budget only: an id already present and a stack of 256 ids still refuse it.
TEST(TaskStack, PushTakesAnIdOnceWithinTheBudgetUnlessForced) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stack;
        std::int32_t budget;
        bool forced;
        bool pushed;
        std::int32_t budget_after;
    };
    // Filled with 9 so that id 5 is not in it: a refusal can then only come from the size. The
    // vectors go straight into the record, as push would not take the same id twice.
    const std::vector<std::uint8_t> full(256, 9);
    const std::vector<std::uint8_t> nearly_full(255, 9);
    const Case cases[] = {
        {"on an empty stack", {}, 2, false, true, 1},
        {"without budget", {}, 0, false, false, 0},
        {"below no budget", {}, -3, false, false, -3},
        {"forced without budget", {}, 0, true, true, 0},
        {"forced keeps the budget", {7}, 2, true, true, 2},
        {"already on the stack", {5, 7}, 2, false, false, 2},
        {"already on the stack, forced", {7, 5}, 2, true, false, 2},
        {"255 ids there", nearly_full, 2, false, true, 1},
        {"256 ids there", full, 2, false, false, 2},
        {"256 ids there, forced", full, 2, true, false, 2},
    };
    // An ordinary push costs one, so a budget of 2 becomes 1, while a forced push onto {7} leaves
    // it at 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiPlayer p;
        p.tasks = c.stack;
        p.push_budget = c.budget;
        EXPECT_EQ(Engine::push(p, 5, c.forced), c.pushed);
        EXPECT_EQ(p.push_budget, c.budget_after);
        EXPECT_EQ(p.tasks.size(), c.stack.size() + (c.pushed ? 1 : 0));
        if (c.pushed) {
            EXPECT_EQ(Engine::top(p), 5);
        }
    }
    // An empty stack is a normal state: top gives 0, which is the root task's id, and pop leaves
    // the stack empty instead of failing.
    AiPlayer p;
    EXPECT_EQ(Engine::top(p), 0);
    Engine::pop(p);
    EXPECT_TRUE(p.tasks.empty());
    p.tasks = {4, 6};
    Engine::pop(p);
    EXPECT_EQ(p.tasks, (std::vector<std::uint8_t>{4}));
    Engine::clear_stack(p);
    EXPECT_TRUE(p.tasks.empty());
}

// Walks all 256 ids with both flags in both states, so an id moved to another task shows up even
// when no other test uses it.
TEST(TaskStack, EveryIdRunsItsTaskByTheTable) {
    for (const bool pirate : {false, true}) {
        for (const bool tutorial : {false, true}) {
            for (int id = 0; id < 256; ++id) {
                SCOPED_TRACE(std::to_string(id) + (pirate ? " pirate" : "") + (tutorial ? " tutorial" : ""));
                TaskRun expected = TaskRun::building;
                switch (id) {
                    case 0:
                        expected = tutorial ? TaskRun::nothing : TaskRun::root;
                        break;
                    case 1:
                        expected = TaskRun::pop;
                        break;
                    case 2:
                        expected = TaskRun::settle_area;
                        break;
                    case 3:
                        expected = TaskRun::settle_site;
                        break;
                    case 4:
                        expected = TaskRun::settle_land;
                        break;
                    case 5:
                        // The tutorial flag is asked before the pirate flag, so with both set id 5
                        // is still the tutorial's money task.
                        expected = tutorial ? TaskRun::tutorial_money
                                   : pirate ? TaskRun::pirate_develop
                                            : TaskRun::develop;
                        break;
                    case 6:
                        expected = TaskRun::roads;
                        break;
                    case 7:
                        expected = TaskRun::layout;
                        break;
                    case 8:
                        expected = TaskRun::survey;
                        break;
                    case 34:
                        expected = TaskRun::kontor_upgrade;
                        break;
                    case 35:
                        expected = TaskRun::paving;
                        break;
                    case 44:
                        expected = TaskRun::towers;
                        break;
                    case 46:
                        expected = TaskRun::abandon;
                        break;
                    case 51:
                        // Only pirates build with this id; for other computers it merely comes off
                        // the stack.
                        expected = pirate ? TaskRun::pirate_houses : TaskRun::pop;
                        break;
                    case 61:
                        expected = TaskRun::claim_land;
                        break;
                    default:
                        // Ids from 9 to 111 without a case of their own are building slots; from
                        // 112 on there is no task and the id is just popped.
                        expected = id >= 112 ? TaskRun::pop : TaskRun::building;
                        break;
                }
                const auto task = static_cast<std::uint8_t>(id);
                EXPECT_EQ(task_run(task, pirate, tutorial), expected);
                // Ids from 5 up need a valid city, which is what lets run_task drop the stack. In
                // a tutorial no id does, and the pirate flag plays no part.
                EXPECT_EQ(city_task(task, tutorial), !tutorial && id >= 5);
            }
        }
    }
}

// The tasks below the top were pushed for the same city, so they must not run once it is lost. The
// check looks at the id on top only: with 3 on top, the 5 beneath it survives although there is no
// city.
TEST(TaskStack, ATaskOfALostCityDropsTheWholeStack) {
    struct Case {
        const char* name;
        bool pirate;
        bool has_city;
        std::uint8_t owner;  // of the city worked on
        std::vector<std::uint8_t> stack;
        std::vector<std::uint8_t> after;
    };
    const Case cases[] = {
        {"no city", false, false, 1, {9, 5, 7}, {}},
        {"a city of another", false, true, 0, {9, 5, 7}, {}},
        {"a pirate's lost city", true, true, 0, {51, 5}, {}},
        {"the city still its own", false, true, 1, {9, 7, 5}, {9, 7}},
        {"below 5 no city is needed", false, false, 1, {5, 3}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiGame g = game();
        // The city exists in all the cases; only its owner or the record's has_city makes it
        // invalid.
        g.world().set_cities({make_city(0, 0, c.owner)});
        AiPlayer& p = g.record(0);
        p.pirate = c.pirate;
        p.has_city = c.has_city;
        p.push_budget = 4;
        p.tasks = c.stack;
        g.engine().run_task(p);
        EXPECT_EQ(p.tasks, c.after);
        // Dropping the stack also lets go of the city and sets the budget from 4 to 0. An ordinary
        // step keeps both, as with {9, 7, 5}, where only the 5 comes off.
        const bool dropped = c.after.empty();
        EXPECT_EQ(p.has_city, c.has_city && !dropped);
        EXPECT_EQ(p.push_budget, dropped ? 0 : 4);
        EXPECT_EQ(g.engine().city_valid(p, false), c.has_city && !dropped);
    }
}

TEST(TaskStack, IdsWithoutATaskAreTakenOffOneByOne) {
    AiGame g = game();
    g.world().set_cities({make_city(0, 0, 1)});
    AiPlayer& p = g.record(0);
    work_on(p, 0, 0);
    // Taken from the back: 1, 112, 255 and 51 have nothing to run for a computer that is no
    // pirate, and the layout task 7 then comes off as the last one.
    p.tasks = {7, 51, 255, 112, 1};
    // The loop has no condition of its own because `left` is unsigned: it must break at 0, before
    // the decrement would wrap round.
    for (std::size_t left = 4;; --left) {
        g.engine().run_task(p);
        ASSERT_EQ(p.tasks.size(), left);
        if (left == 0) break;
    }
    // Popping an id without a task is not the same as losing the city, which would have cleared
    // this.
    EXPECT_TRUE(p.has_city);
}

TEST(TaskStack, ATutorialsComputerRunsWithoutItsCity) {
    AiGame g = game();
    g.world().tutorial = 1;
    g.world().set_cities({make_city(0, 0, 1)});
    AiPlayer& p = g.record(0);
    // The develop task comes off and the tutorial money runs; the slot task
    // runs without a city.
    p.tasks = {9, 5};
    // A value other than 0 tells the two ways to an empty stack apart: had the stack been dropped
    // for want of a city, the budget would be 0 afterwards.
    p.push_budget = 3;
    g.engine().run_task(p);
    EXPECT_EQ(p.tasks, (std::vector<std::uint8_t>{9}));
    g.engine().run_task(p);
    EXPECT_TRUE(p.tasks.empty());
    EXPECT_EQ(p.push_budget, 3);
    // The root task does nothing there: the city is not taken up.
    g.engine().run_task(p);
    EXPECT_FALSE(p.has_city);
    EXPECT_FALSE(p.settled);
    EXPECT_TRUE(p.tasks.empty());
    // A pirate record is no tutorial's computer.
    p.pirate = true;
    // The same stack as before, but one step now empties it: the pirate needs a city for id 5, has
    // none, and so loses the 9 as well.
    p.tasks = {9, 5};
    g.engine().run_task(p);
    EXPECT_TRUE(p.tasks.empty());
}

// The tasks run from the back, so the order pushed is the reverse of the order wanted: layout,
// then survey, then develop. A city marked for abandoning gets the abandon task alone.
TEST(TaskStack, TakingUpACityPushesLayoutSurveyAndDevelop) {
    struct Case {
        const char* name;
        std::size_t own_cities;
        std::uint64_t flags;
        std::vector<std::uint8_t> tasks;
        std::int32_t budget;
    };
    const Case cases[] = {
        {"a city", 1, 0, {5, 8, 7}, 15},
        {"a surveyed city is surveyed anew", 1, CityPlan::kSurveyed | 4, {5, 8, 7}, 15},
        {"one of three cities", 3, 0, {5, 8, 7}, 7},
        {"a city marked for abandoning", 1, CityPlan::kAbandon | CityPlan::kSurveyed, {46}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiGame g = game();
        // The person's city takes position 0, so the player's first city is at position 1, and the
        // cursor must skip a city of another to reach it.
        std::vector<City> cities = {make_city(0, 0, 0)};
        for (std::size_t i = 0; i < c.own_cities; ++i)
            cities.push_back(make_city(static_cast<std::uint16_t>(i), 1, 1));
        g.world().set_cities(cities);
        AiPlayer& p = g.record(0);
        // Counts the cities and picks the home. It has to run before the root task, whose budget
        // depends on the number of cities: 15 with one, 7 with three.
        g.engine().init_player(p);
        ASSERT_EQ(p.city_count, c.own_cities);
        ASSERT_TRUE(p.has_home);
        g.engine().plan_of(p, 0, 1).flags = c.flags;
        g.engine().run_task(p);
        EXPECT_TRUE(p.has_city);
        EXPECT_TRUE(p.settled);
        EXPECT_EQ(p.city_island, 0);
        EXPECT_EQ(p.city_number, 1);
        EXPECT_EQ(p.city_cursor, 1u);
        EXPECT_EQ(p.tasks, c.tasks);
        // The budget is 15 after three pushes and after one alike, so the pushes made on taking up
        // a city do not show in it.
        EXPECT_EQ(p.push_budget, c.budget);
        const CityPlan& plan = g.engine().plan_of(p, 0, 1);
        if (c.tasks.size() == 3) {
            // The two lowest flag bits are cleared and the others kept: in the second case the bit
            // of value 4 must survive.
            EXPECT_EQ(plan.flags, c.flags & ~std::uint64_t{3});
            EXPECT_FALSE(p.layout_done);
        } else {
            EXPECT_EQ(plan.flags, c.flags);
        }
        if (c.tasks.size() != 3) {
            // Nothing stands in the given-up city: the abandon task lets it go
            // at its first step.
            g.engine().run_task(p);
            EXPECT_TRUE(p.tasks.empty());
            EXPECT_FALSE(p.has_city);
            EXPECT_EQ(p.city_count, c.own_cities - 1);
            EXPECT_EQ(g.engine().plan_of(p, 0, 1).flags & CityPlan::kAbandon, 0u);
            continue;
        }
        // The stack runs the layout, which asks for roads in a town without
        // streets, the roads, the survey and the develop task, then the root
        // task pushes develop again while the budget lasts.
        const int steps = 4;
        // Step by step from {5, 8, 7}: layout leaves {5, 8, 6}, roads {5, 8}, survey {5}, develop
        // an empty stack.
        for (int step = 0; step < steps; ++step) g.engine().run_task(p);
        EXPECT_TRUE(p.tasks.empty());
        g.engine().run_task(p);
        EXPECT_EQ(p.tasks, (std::vector<std::uint8_t>{5}));
        // One of the two went on the roads task, the other on the develop task pushed again: 15
        // becomes 13, and 7 becomes 5.
        EXPECT_EQ(p.push_budget, c.budget - 2);
    }
}

TEST(TaskStack, TheCitiesAreTakenUpInTurn) {
    AiGame g = game();
    // Own cities at positions 0, 2 and 3 of five.
    g.world().set_cities(
        {make_city(0, 0, 1), make_city(0, 1, 0), make_city(1, 0, 1), make_city(2, 0, 1), make_city(2, 1, 0)});
    AiPlayer& p = g.record(0);
    // The search begins one past the cursor: position 4 belongs to another, so it wraps round to
    // 0, and from there goes on to 2 and 3.
    p.city_cursor = 3;
    std::vector<std::uint32_t> taken;
    for (int round = 0; round < 5; ++round) {
        p.tasks.clear();
        // With budget left the root task would push develop for the current city again; at 0 it
        // moves on to the next one.
        p.push_budget = 0;
        p.has_city = false;
        g.engine().root(p);
        ASSERT_TRUE(p.has_city);
        taken.push_back(p.city_cursor);
        EXPECT_EQ(&g.world().cities[p.city_cursor], g.world().city(p.city_island, p.city_number));
    }
    EXPECT_EQ(taken, (std::vector<std::uint32_t>{0, 2, 3, 0, 2}));
    // A cursor beyond the list starts over; with no own city the cursor
    // stays on the last position tried.
    p.city_cursor = 99;
    p.tasks.clear();
    p.push_budget = 0;
    g.engine().root(p);
    EXPECT_EQ(p.city_cursor, 0u);
    for (City& city : g.world().cities) city.owner = 0;
    // Positions 3, 4, 0, 1 and 2 are tried in that order, so one full round ends where it began.
    p.city_cursor = 2;
    p.tasks.clear();
    p.push_budget = 0;
    g.engine().root(p);
    EXPECT_FALSE(p.has_city);
    EXPECT_EQ(p.city_cursor, 2u);
    EXPECT_TRUE(p.tasks.empty());
}

TEST(TaskStack, AnOldRecordIsMadeAnew) {
    // The limit itself still counts as young: at 3,600,000 the record is kept, and one more makes
    // it anew with the current time as its start.
    for (const std::int64_t age : {std::int64_t{3'600'000}, std::int64_t{3'600'001}}) {
        SCOPED_TRACE(age);
        AiGame g = game();
        AiPlayer& p = g.record(0);
        p.started_at = static_cast<std::int64_t>(kNow) - age;
        p.top_stage = 7;
        p.surveyed_cities = 3;
        const std::int64_t started = p.started_at;
        g.engine().root(p);
        const bool made_anew = age > 3'600'000;
        EXPECT_EQ(p.started_at, made_anew ? static_cast<std::int64_t>(kNow) : started);
        EXPECT_EQ(p.surveyed_cities, made_anew ? 0u : 3u);
    }
}

TEST(TaskStack, APlayerWithoutCityOrShipDoesNothing) {
    AiGame g = game();
    AiPlayer& p = g.record(0);
    // A copy of the whole record, so that a change to any field it compares is noticed, not only
    // to those this test could name.
    const AiPlayer before = p;
    const halvkit::core::Random stream = g.world().random[kComputersStream];
    g.engine().root(p);
    EXPECT_EQ(p, before);
    EXPECT_EQ(g.world().random[kComputersStream], stream);
}

TEST(TaskStack, APlayerWithShipsAndNoCityStartsAColonisationAttempt) {
    for (const bool pirate : {false, true}) {
        SCOPED_TRACE(pirate ? "pirate" : "computer");
        AiGame g = game();
        g.world().add_ship(ship_of(1));
        AiPlayer& p = g.record(0);
        p.pirate = pirate;
        // A leftover value that must not survive: a new attempt sets its own need.
        p.settlement.need = 5;
        // A copy, not a reference: it is advanced by one draw below and then compared with the
        // world's stream, which proves that the root task drew exactly once.
        halvkit::core::Random stream = g.world().random[kComputersStream];
        g.engine().root(p);
        const Settlement& s = p.settlement;
        EXPECT_TRUE(s.active);
        EXPECT_FALSE(s.exploring);
        // The search starts at once, from the drawn cursor 8, beyond the three
        // small islands: the computer's pass ends and asks for 50 tiles less;
        // the pirate starts a new pass and takes the first island.
        ASSERT_EQ(stream.next() & 15, 8u);
        EXPECT_EQ(s.island_cursor, pirate ? 0 : 0xFFFF);
        EXPECT_EQ(g.world().random[kComputersStream], stream);
        // The computer's 1750 is 1800 less the 50 taken off at the end of its pass. The pirate's
        // 150 lies below min_need, which is 300 for both.
        EXPECT_EQ(s.need, pirate ? 150 : 1750);
        EXPECT_EQ(s.min_need, 300);
        EXPECT_EQ(p.tasks,
                  pirate ? std::vector<std::uint8_t>{Engine::kSettleArea} : std::vector<std::uint8_t>{});
        // The built-in first crop of player 1 is spices; the pirate takes none.
        EXPECT_EQ(s.crop, pirate ? 0 : 47);
        EXPECT_EQ(g.world().ships[0].owner, 1);
        // The attempt waits for its island: nothing more is drawn.
        g.engine().root(p);
        EXPECT_TRUE(s.active);
        EXPECT_EQ(g.world().random[kComputersStream], stream);
    }
}

// Only ships afloat that are the player's own and no carts change hands. The last ship is there to
// show that the walk goes on past those it skips.
TEST(TaskStack, AnExploringPlayerWithoutCityGivesItsShipsToThePirates) {
    for (const bool pirates : {true, false}) {
        SCOPED_TRACE(pirates ? "with pirates" : "without pirates");
        AiGame g = game(pirates);
        g.world().add_ship(ship_of(1));
        g.world().add_ship(ship_of(0));
        Ship sunk = ship_of(1);
        sunk.sunk = true;
        g.world().add_ship(sunk);
        Ship cart = ship_of(1);
        cart.figure = Ship::kTradeCart;
        g.world().add_ship(cart);
        g.world().add_ship(ship_of(1));
        AiPlayer& p = g.record(0);
        p.settlement.exploring = true;
        g.engine().root(p);
        // The pirates are at position 2 in the player list. Without them there is no one to take
        // the ships, so they stay with player 1.
        const std::uint8_t mine = pirates ? 2 : 1;
        EXPECT_EQ(g.world().ships[0].owner, mine);
        EXPECT_EQ(g.world().ships[1].owner, 0);
        EXPECT_EQ(g.world().ships[2].owner, 1);
        EXPECT_EQ(g.world().ships[3].owner, 1);
        EXPECT_EQ(g.world().ships[4].owner, mine);
        EXPECT_FALSE(p.settlement.active);
    }
}

// While an attempt runs, it decides whether the root task gets as far as the cities. A busy ship
// holds up the classic AI only; the other one looks after its cities meanwhile.
TEST(TaskStack, TheRootTaskFollowsTheRunningAttempt) {
    struct Case {
        const char* name;
        bool classic;
        bool sailing;
        bool ship;  // the settling ship is there
        bool busy;  // it has a target
        bool exploring;
        bool takes_city;  // the root task goes on to the cities
        std::vector<std::uint8_t> tasks;
        bool still_active;
    };
    const Case cases[] = {
        {"the ship arrived", false, true, true, false, false, false, {4}, true},
        {"the ship is busy, own AI", false, true, true, true, false, true, {5, 8, 7}, true},
        {"the ship is busy, classic AI", true, true, true, true, false, false, {}, true},
        {"the ship is gone: the attempt ends", false, true, false, false, false, true, {5, 8, 7}, false},
        {"no island for it", false, false, false, false, true, true, {5, 8, 7}, false},
        {"looking for an island", false, false, false, false, false, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiGame g = game(true, c.classic);
        g.world().set_cities({make_city(1, 0, 1)});
        // A ship that is gone is played by one that changed owner: its id still resolves, so the
        // root task has to look at the owner as well.
        Ship ship = ship_of(c.ship ? 1 : 0);
        if (c.busy) ship.target.kind = Target::kPoint;
        g.world().add_ship(ship);
        AiPlayer& p = g.record(0);
        g.engine().init_player(p);
        Settlement& s = p.settlement;
        s.active = true;
        s.sailing = c.sailing;
        s.exploring = c.exploring;
        s.ship = g.world().ships[0].id;
        s.crop = 47;
        g.engine().root(p);
        EXPECT_EQ(p.tasks, c.tasks);
        EXPECT_EQ(p.has_city, c.takes_city);
        EXPECT_EQ(s.active, c.still_active);
        if (c.sailing && !c.ship) {
            EXPECT_EQ(s.ship, 0u);
        }
        // Giving up clears the ship and the crop but remembers the crop in last_crop, so 47 moves
        // from one field to the other.
        if (c.exploring) {
            EXPECT_EQ(s.ship, 0u);
            EXPECT_EQ(s.crop, 0);
            EXPECT_EQ(s.last_crop, 47);
        }
    }
}

TEST(TaskStack, ASlotIsGivenUpAtTheSecondStrike) {
    AiGame g = game();
    g.world().set_cities({make_city(0, 0, 1)});
    Engine& e = g.engine();
    AiPlayer& p = g.record(0);
    EXPECT_EQ(e.slot_fail(p, 9), 2);  // no plan: given up
    work_on(p, 0, 0);
    std::vector<std::uint16_t> results;
    for (int i = 0; i < 4; ++i) results.push_back(e.slot_fail(p, 9));
    // Four failures make two strikes, and a strike sets the failure count back to 0. From the
    // second strike on the answer is 2; a fifth failure is still counted but changes nothing in
    // that.
    EXPECT_EQ(results, (std::vector<std::uint16_t>{0, 0, 0, 2}));
    // A reference into the plan, so the checks further down see what the later calls do to the
    // slot.
    const SlotState& slot = e.current_plan(p)->slots[9];
    EXPECT_EQ(slot.strikes, 2);
    EXPECT_EQ(slot.fails, 0);
    EXPECT_EQ(e.slot_fail(p, 9), 2);
    EXPECT_EQ(slot.fails, 1);
    e.slot_ok(p, 9);
    EXPECT_EQ(slot, SlotState{});
    EXPECT_EQ(e.slot_fail(p, 9), 0);

    // Building is noted twice: as a count in the city's plan and as a mark for the whole player.
    // Without a city only the mark is set, as slot 12 shows.
    e.slot_built(p, 205);
    e.slot_built(p, 205);
    EXPECT_EQ(e.current_plan(p)->slots[205].built, 2);
    EXPECT_TRUE(p.built_slots[205]);
    p.has_city = false;
    e.slot_built(p, 12);
    EXPECT_TRUE(p.built_slots[12]);
    e.slot_ok(p, 9);  // without a plan nothing changes
    EXPECT_EQ(e.plan_of(p, 0, 0).slots[9].fails, 1);

    // A slot not found built is certain only when all cities are surveyed. With 1 of 2 surveyed
    // the answer is -1, unknown, even for slot 12, which is marked as built.
    p.city_count = 2;
    p.surveyed_cities = 1;
    EXPECT_EQ(Engine::slot_present(p, 12), -1);
    p.surveyed_cities = 2;
    EXPECT_EQ(Engine::slot_present(p, 12), 1);
    EXPECT_EQ(Engine::slot_present(p, 13), 0);
}

// A mission's value is the island number times 32 plus the city, with islands counted from 1,
// while a note's target is the island index times 256 plus the city. So 2 * 32 + 5 = 69 becomes
// 256 + 5 = 261. A patrol's value is the island number alone; 300 does not fit the note and is
// held at 255.
TEST(TaskStack, ShipJobsOfAHalvoriaFileBecomeNotes) {
    struct Case {
        const char* name;
        std::uint16_t kind;
        std::uint16_t value;
        bool route = false;
        bool once = false;
        ShipNote note;  // its ship filled in below
    };
    // Islands 1, 2 and 3 are at indexes 0, 1 and 2.
    const Case cases[] = {
        {"a mission to city 5 of island 2",
         1,
         2 * 32 + 5,
         false,
         false,
         {0, 1, 5 + 256, 9, 0, false, 0, 0, false}},
        {"kind 2", 2, 3 * 32 + 1, false, false, {0, 2, 1 + 512, 9, 0, false, 0, 0, false}},
        {"kind 5", 5, 1 * 32, false, false, {0, 5, 0, 9, 0, false, 0, 0, false}},
        {"kind 6", 6, 3 * 32 + 31, false, false, {0, 6, 31 + 512, 9, 0, false, 0, 0, false}},
        {"a mission to an island not there", 1, 9 * 32 + 5, false, false, {}},
        {"a patrol of island 3", 0, 3, true, false, {0, 0, 0, 9, 0, true, 2, 0, false}},
        {"a patrol whose route stops", 0, 3, true, true, {0, 0, 0, 0, 3, false, 0, 0, false}},
        {"a patrol without route", 0, 3, false, false, {0, 0, 0, 0, 3, false, 0, 0, false}},
        {"a patrol of an island not there", 0, 300, true, false, {0, 0, 0, 0, 255, false, 0, 0, false}},
        {"kind 3", 3, 70, false, false, {}},
        {"kind 4", 4, 70, false, false, {}},
        {"kind 7", 7, 70, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiGame g = game();
        Ship ship = ship_of(1);
        ship.job = ShipJob{c.kind, c.value, 9, 1};
        ship.route_active = c.route;
        ship.route_once = c.once;
        g.world().add_ship(ship);
        // Neither this finished job nor the other player's pending one may give a note, so exactly
        // one is left to find.
        Ship done = ship_of(1);
        done.job = ShipJob{1, 2 * 32, 9, 0};
        g.world().add_ship(done);
        Ship others = ship_of(0);
        others.job = ShipJob{1, 2 * 32, 9, 1};
        g.world().add_ship(others);
        AiPlayer& p = g.record(0);
        // The index holds positions in the list, so both are cleared together.
        p.ship_notes.clear();
        p.note_index.clear();
        g.engine().take_original_jobs(p);
        ASSERT_EQ(p.ship_notes.size(), 1u);
        ShipNote expected = c.note;
        expected.ship = g.world().ships[0].id;
        EXPECT_EQ(p.ship_notes[0], expected);
        // Marked as done, so the job is not taken a second time; the other player's stays pending.
        EXPECT_EQ(g.world().ships[0].job->pending, 0);
        EXPECT_EQ(g.world().ships[2].job->pending, 1);
        EXPECT_EQ(&Engine::note(p, expected.ship), &p.ship_notes[0]);
    }
}

TEST(TaskStack, ANoteIsFoundThroughItsIndexOrMade) {
    AiPlayer p;
    ShipNote& first = Engine::note(p, 7);
    // Written before note is called again, as a new note may move the entries of the list and
    // leave the reference dangling.
    first.timer = 3;
    Engine::note(p, 8).timer = 4;
    EXPECT_EQ(p.ship_notes.size(), 2u);
    EXPECT_EQ(Engine::note(p, 7).timer, 3);
    // A stale index entry is checked against the list.
    p.note_index[8] = 0;
    // Position 0 holds the note of ship 7, so the entry is rejected, the list searched and the
    // index put right.
    EXPECT_EQ(Engine::note(p, 8).timer, 4);
    EXPECT_EQ(p.note_index[8], 1u);
    p.note_index.clear();
    EXPECT_EQ(Engine::note(p, 7).timer, 3);
    EXPECT_EQ(p.ship_notes.size(), 2u);
}

// The candidates are the own cities with at least 50 residents, or all own cities if there are
// none, and always all for the classic AI and for pirates. Most land wins, except that a city with
// ten residents of class 2 takes over from an earlier one with more land. Later cities are then
// measured against its land: 100 against 100 does not win, 101 does.
TEST(TaskStack, TheHomeCity) {
    struct Town {
        std::uint32_t residents;
        std::uint32_t upper;  // of class 2
        std::uint32_t land;
        bool own = true;
    };
    struct Case {
        const char* name;
        bool classic;
        bool pirate;
        std::vector<Town> towns;
        int home;  // position in the list, -1 none
        std::uint32_t cursor;
    };
    const Case cases[] = {
        {"the most land of those with 50", false, false, {{60, 0, 100}, {40, 0, 500}, {50, 0, 200}}, 2, 1},
        {"no city with 50: all of them", false, false, {{49, 0, 100}, {40, 0, 500}, {10, 0, 200}}, 1, 0},
        {"the classic AI takes all", true, false, {{60, 0, 100}, {40, 0, 500}, {50, 0, 200}}, 1, 0},
        {"a pirate record takes all", false, true, {{60, 0, 100}, {40, 0, 500}, {50, 0, 200}}, 1, 0},
        {"ten of class 2 take it", false, false, {{60, 0, 500}, {50, 10, 100}, {50, 0, 100}}, 1, 0},
        {"nine of class 2 do not", false, false, {{60, 0, 500}, {50, 9, 100}, {50, 0, 300}}, 0, 2},
        {"a later city with more land than the people's",
         false,
         false,
         {{60, 0, 500}, {50, 10, 100}, {50, 0, 101}},
         2,
         1},
        {"another's city is never home", false, false, {{60, 0, 100, false}, {40, 0, 50}}, 1, 0},
        {"the first city: the cursor at the end",
         false,
         false,
         {{60, 0, 500}, {50, 0, 10}, {5, 0, 900, false}},
         0,
         2},
        {"no land anywhere", false, false, {{60, 0, 0}, {50, 0, 0}}, -1, 0},
        {"no own city", false, false, {{60, 0, 500, false}}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiGame g = game(true, c.classic);
        std::vector<City> cities;
        for (std::size_t i = 0; i < c.towns.size(); ++i) {
            City city = make_city(static_cast<std::uint16_t>(i), 0, c.towns[i].own ? 1 : 0);
            // The upper class is part of the total, not added to it: 50 residents with 10 upper
            // give 40, 0 and 10.
            city.residents = {c.towns[i].residents - c.towns[i].upper, 0, c.towns[i].upper};
            cities.push_back(city);
        }
        g.world().set_cities(cities);
        AiPlayer& p = g.record(0);
        p.pirate = c.pirate;
        // Set beforehand, so the cases without a home show that choose_home clears it. A city
        // without land is never chosen.
        p.has_home = true;
        for (std::size_t i = 0; i < c.towns.size(); ++i) {
            g.engine().plan_of(p, static_cast<std::uint16_t>(i), 0).land = c.towns[i].land;
        }
        g.engine().choose_home(p);
        EXPECT_EQ(p.has_home, c.home >= 0);
        if (c.home < 0) continue;
        EXPECT_EQ(p.home_island, c.home);
        EXPECT_EQ(p.home_number, 0);
        // The cursor stands one before the home, wrapping to the end of the list for position 0,
        // so that the root task takes up the home city first.
        EXPECT_EQ(p.city_cursor, c.cursor);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
