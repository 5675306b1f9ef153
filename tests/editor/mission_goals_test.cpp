/*
 * Checks the editor's work on missions: stepping a goal field through its allowed values, reading
 * a field for display, and changing, adding, removing and assigning whole missions. Stepping works
 * directly on a Mission and takes the world only for the players and wares it may offer. The other
 * operations return an edit or an error, and the edit is applied to the world and tested for undo.
 * A goal is usually stored twice, as a value and as a bit that says whether it is asked, and the
 * tests insist that both change together.
 */
#include "editor/mission_goals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/history.h"
#include "sim/world/world.h"
#include "tests/editor/edit_checks.h"
#include "tests/editor/players_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor::goals_test {
namespace {

using halvkit::core::ErrorKind;
using sim::Mission;
using sim::fixture::world_differences;
using Differences = std::vector<std::string>;
using F = GoalField;

// The index must be below 32, or the shift is undefined. In goals, bits 0 to 4 stand for the city
// goals in array order, 5 for cities, 7 for inhabitants, 8 for balance, 9 and 10 for defeated
// opponents and the player to defeat, 11 for computers, 12 and 13 for goods, 14 and 15 for
// islands, 16 for trade balance, 17 for castle and 18 for cathedral. In losses, bit 0 is the
// protected city and bit 1 the number of protected cities.
constexpr std::uint32_t bit(unsigned index) {
    return std::uint32_t{1} << index;
}

using fixture::expect_undoable;

// The assertion leaves only this helper, so error() is not read from an edit that succeeded, and
// the calling test carries on with its next check.
void expect_refused(const MissionEdit& edit, ErrorKind kind, const std::string& text) {
    ASSERT_FALSE(edit.ok());
    EXPECT_EQ(edit.error().kind, kind);
    EXPECT_EQ(edit.error().message, text);
}

// The players the scenario world's goals may name: not the gone human in 3,
// the blanks or the neutral buildings' player.
const std::vector<std::uint8_t> kNameable = {0, 1, 2, 5, 6, 7, 9};

TEST(MissionGoals, NameTheLivingPlayersAndTheWorldsWares) {
    const fixture::ScenarioWorld scenario;
    EXPECT_EQ(goal_players(scenario.world), kNameable);
    // A world without players gives an empty list and not an error; stepping the player to defeat
    // has to cope with that.
    EXPECT_EQ(goal_players(sim::World(8, 8)), std::vector<std::uint8_t>{});
    // The order is part of the result, because stepping follows it: up from off gives 46, 51 is
    // followed by 2, and down from off gives 3.
    EXPECT_EQ(goal_resources(), (std::vector<std::uint8_t>{46, 47, 48, 49, 50, 51, 2, 3}));
    sim::World world = scenario.world;
    // A ware that only the world knows is added behind the fixed range 2 to 24, so the list
    // depends on the world passed in.
    world.goods.wares.push_back(60);
    std::vector<std::uint8_t> wares;
    for (std::uint8_t ware = 2; ware <= 24; ++ware) wares.push_back(ware);
    wares.push_back(60);
    EXPECT_EQ(goal_goods(world), wares);
}

// Stepping runs in a ring. For many fields off is one place in it: cities go off, 1, 2 up to 30
// and then off again, and down from off gives 30. Levels and tons have no off place and wrap from
// last to first. Reaching off must clear the value as well as the bit, while a value whose bit is
// not set counts as off: a stored 12 steps up to 1.
TEST(MissionGoals, StepEveryFieldThroughItsList) {
    const fixture::ScenarioWorld scenario;
    const sim::World nobody(8, 8);
    struct Case {
        const char* name;
        F field;
        bool up;
        // Puts a default mission into the state to step from. Fields left alone keep their
        // defaults, such as message 84 and no target, which is 255.
        std::function<void(Mission&)> before;
        // It names only what the step changes. Anything it leaves out is thereby expected to stay
        // as it was.
        std::function<void(Mission&)> after;  // applied to the mission before
        const sim::World* world = nullptr;    // the scenario world unless given
    };
    // As the start it means a default mission; as the result it means that stepping must change
    // nothing, as for F::none and for numbers beyond the last field.
    const auto none = [](Mission&) {};
    const auto cities = [](std::int32_t n) {
        // The count is captured by value, because the returned function is stored in the table and
        // runs long after this call has ended.
        return [n](Mission& m) {
            m.cities = n;
            m.goals |= bit(5);
        };
    };
    // 0 is a real balance goal here, so only bit 8 tells it from off: up from off gives 0 with the
    // bit set, and down from 0 clears the bit. A balance outside the list, such as 7, is treated
    // like off and goes to 0 or 5000. Inhabitants differ: 1200 steps down to the next listed
    // value, 1000.
    const auto balance = [](std::int32_t n) {
        return [n](Mission& m) {
            m.balance = n;
            m.goals |= bit(8);
        };
    };
    // The whole list is replaced, so stepping {1, 2} up starts from its first entry and leaves
    // just {2}. The ring is the nameable players: 2 is followed by 5, since 3 and 4 may not be
    // named. A stored player who may not be named, such as 3, counts as off, and in a world
    // without players the goal is cleared.
    const auto defeat = [](std::uint8_t p) {
        return [p](Mission& m) {
            m.defeat = {p};
            m.goals |= bit(10);
        };
    };
    // Level and count belong to the inhabitants goal. Stepping {50, 3, 200} down to off resets all
    // three, whereas stepping the count to 0 removes only the count and leaves the goal asked. The
    // level wraps between 0 and 4.
    const auto city1 = [](std::int32_t inhabitants, std::uint8_t level, std::uint32_t count) {
        return [=](Mission& m) {
            m.city_goals[0] = {inhabitants, level, count};
            m.goals |= bit(0);
        };
    };
    // Amounts are stored in 32nds of a ton, hence the shift by 5: 10 tons are 320 and 50 tons are
    // 1600. Switching a goal on with no amount sets 10 tons, while an amount already there is kept
    // from ware to ware, and even when the goal goes off.
    const auto goods1 = [](std::uint8_t ware, std::uint32_t tons) {
        return [=](Mission& m) {
            m.goods[0] = {ware, tons << 5};
            m.goals |= bit(12);
        };
    };
    // Sets the amount alone, without ware or bit 12, because tons can be stepped while the goal is
    // not asked. Values above the list come back into it: 2000 goes down to 1000 and up to 10.
    const auto tons1 = [](std::uint32_t tons) { return [=](Mission& m) { m.goods[0].amount = tons << 5; }; };
    // Clears one bit and touches no value, which suits goals that are nothing but a bit. For
    // those, up and down do the same: both switch over.
    const auto off = [](unsigned goal) { return [=](Mission& m) { m.goals &= ~bit(goal); }; };
    // The island numbers 4 and 7 are there to be lost. They belong to the chosen resource, so a
    // step from 48 to 49 must empty the list, and so must a step to off.
    const auto islands = [](std::uint8_t resource) {
        return [=](Mission& m) {
            m.islands[0] = {resource, {4, 7}};
            m.goals |= bit(14);
        };
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"cities from off up", F::cities, true, none, cities(1)},
        {"cities from 30 up", F::cities, true, cities(30), [](Mission& m) { m.cities = 0; m.goals &= ~bit(5); }},
        {"cities from off down", F::cities, false, none, cities(30)},
        {"cities from 17 up", F::cities, true, cities(17), cities(18)},
        {"cities from 17 down", F::cities, false, cities(17), cities(16)},
        {"cities from 1 down", F::cities, false, cities(1), [](Mission& m) { m.cities = 0; m.goals &= ~bit(5); }},
        {"a stored count not asked counts as off", F::cities, true, [](Mission& m) { m.cities = 12; }, cities(1)},
        {"inhabitants from off up", F::inhabitants, true, none, [](Mission& m) { m.inhabitants = 100; m.goals |= bit(7); }},
        {"inhabitants from 30000 up", F::inhabitants, true, [](Mission& m) { m.inhabitants = 30000; m.goals |= bit(7); },
         [](Mission& m) { m.inhabitants = 0; m.goals &= ~bit(7); }},
        {"inhabitants between two values down", F::inhabitants, false, [](Mission& m) { m.inhabitants = 1200; m.goals |= bit(7); },
         [](Mission& m) { m.inhabitants = 1000; }},
        {"balance from off up", F::balance, true, none, balance(0)},
        {"balance from 10 down", F::balance, false, balance(10), balance(0)},
        {"balance from 0 down", F::balance, false, balance(0), [](Mission& m) { m.balance = 0; m.goals &= ~bit(8); }},
        {"balance from off down", F::balance, false, none, balance(5000)},
        {"balance from 5000 up", F::balance, true, balance(5000), [](Mission& m) { m.balance = 0; m.goals &= ~bit(8); }},
        {"balance from an unlisted 7 up", F::balance, true, balance(7), balance(0)},
        {"balance from an unlisted 7 down", F::balance, false, balance(7), balance(5000)},
        {"trade balance from off up", F::trade_balance, true, none, [](Mission& m) { m.goals |= bit(16); }},
        {"trade balance from 25 up", F::trade_balance, true, [](Mission& m) { m.trade_balance = 25; m.goals |= bit(16); },
         [](Mission& m) { m.trade_balance = 50; }},
        {"opponents from off up", F::defeated, true, none, [](Mission& m) { m.defeated = 1; m.goals |= bit(9); }},
        {"opponents from 11 up", F::defeated, true, [](Mission& m) { m.defeated = 11; m.goals |= bit(9); },
         [](Mission& m) { m.defeated = 0; m.goals &= ~bit(9); }},
        {"defeat player from off up", F::defeat_player, true, none, defeat(0)},
        {"defeat player from off down", F::defeat_player, false, none, defeat(9)},
        {"defeat player 2 up skips the gone human", F::defeat_player, true, defeat(2), defeat(5)},
        {"defeat player after the last", F::defeat_player, true, defeat(9), [](Mission& m) { m.defeat.clear(); m.goals &= ~bit(10); }},
        {"defeat player before the first", F::defeat_player, false, defeat(0), [](Mission& m) { m.defeat.clear(); m.goals &= ~bit(10); }},
        {"defeat player gone counts as off", F::defeat_player, true, defeat(3), defeat(0)},
        {"defeat player keeps only the chosen", F::defeat_player, true, [](Mission& m) { m.defeat = {1, 2}; m.goals |= bit(10); }, defeat(2)},
        {"defeat player without players", F::defeat_player, true, defeat(1), [](Mission& m) { m.defeat.clear(); m.goals &= ~bit(10); }, &nobody},
        {"castle on", F::castle, true, none, [](Mission& m) { m.goals |= bit(17); }},
        {"castle off, stepped down", F::castle, false, [](Mission& m) { m.goals |= bit(17); }, off(17)},
        {"cathedral on, stepped down", F::cathedral, false, none, [](Mission& m) { m.goals |= bit(18); }},
        {"computers win too on", F::computers, true, none, [](Mission& m) { m.goals |= bit(11); }},
        {"goods from off sets 10 tons", F::goods1, true, none, goods1(2, 10)},
        {"goods from off down to the last ware", F::goods1, false, none, goods1(24, 10)},
        {"goods keep an amount", F::goods1, true, goods1(7, 50), goods1(8, 50)},
        {"goods after the last ware", F::goods1, true, goods1(24, 50), [](Mission& m) { m.goods[0].ware = 0; m.goals &= ~bit(12); }},
        {"goods 2 from off", F::goods2, true, none, [](Mission& m) { m.goods[1] = {2, 320}; m.goals |= bit(13); }},
        {"tons 1000 up", F::goods1_amount, true, tons1(1000), tons1(10)},
        {"tons 10 down", F::goods1_amount, false, tons1(10), tons1(1000)},
        {"tons 75 up, the goal not asked", F::goods1_amount, true, tons1(75), tons1(100)},
        {"tons above 1000 up", F::goods1_amount, true, tons1(2000), tons1(10)},
        {"tons above 1000 down", F::goods1_amount, false, tons1(2000), tons1(1000)},
        {"tons 2 from none", F::goods2_amount, true, none, [](Mission& m) { m.goods[1].amount = 320; }},
        {"island resource from off up", F::islands1, true, none, [](Mission& m) { m.islands[0].resource = 46; m.goals |= bit(14); }},
        {"island resource from off down", F::islands1, false, none, [](Mission& m) { m.islands[0].resource = 3; m.goals |= bit(14); }},
        {"island resource changed empties the islands", F::islands1, true, islands(48),
         [](Mission& m) { m.islands[0] = {49, {}}; }},
        {"island resource cleared empties the islands", F::islands1, true, islands(3),
         [](Mission& m) { m.islands[0] = {0, {}}; m.goals &= ~bit(14); }},
        {"island resource 2 from off", F::islands2, true, none, [](Mission& m) { m.islands[1].resource = 46; m.goals |= bit(15); }},
        {"city goal from off up", F::city1, true, none, city1(50, 0, 0)},
        {"city goal from 50 down clears level and count", F::city1, false, city1(50, 3, 200),
         [](Mission& m) { m.city_goals[0] = {}; m.goals &= ~bit(0); }},
        {"city goal from 8000 up", F::city1, true, city1(8000, 1, 10), [](Mission& m) { m.city_goals[0] = {}; m.goals &= ~bit(0); }},
        {"city goal from 750 up", F::city1, true, city1(750, 1, 10), city1(1000, 1, 10)},
        {"level 0 down wraps", F::city1_class, false, city1(200, 0, 10), city1(200, 4, 10)},
        {"level 4 up wraps", F::city1_class, true, city1(200, 4, 10), city1(200, 0, 10)},
        {"count from off up", F::city1_count, true, city1(200, 2, 0), city1(200, 2, 10)},
        {"count from 3000 up, the goal stays", F::city1_count, true, city1(200, 2, 3000), city1(200, 2, 0)},
        {"count off down", F::city1_count, false, city1(200, 2, 0), city1(200, 2, 3000)},
        {"city goal 2", F::city2, true, none, [](Mission& m) { m.city_goals[1].inhabitants = 50; m.goals |= bit(1); }},
        {"city goal 2 level", F::city2_class, true, none, [](Mission& m) { m.city_goals[1].class_ = 1; }},
        {"city goal 2 count", F::city2_count, true, none, [](Mission& m) { m.city_goals[1].count = 10; }},
        {"city goal 3", F::city3, false, none, [](Mission& m) { m.city_goals[2].inhabitants = 8000; m.goals |= bit(2); }},
        {"city goal 3 level", F::city3_class, false, none, [](Mission& m) { m.city_goals[2].class_ = 4; }},
        {"city goal 3 count", F::city3_count, false, none, [](Mission& m) { m.city_goals[2].count = 3000; }},
        {"every city", F::every_city, true, none, [](Mission& m) { m.city_goals[3].inhabitants = 50; m.goals |= bit(3); }},
        {"every city level", F::every_city_class, true, none, [](Mission& m) { m.city_goals[3].class_ = 1; }},
        {"every city count", F::every_city_count, true, none, [](Mission& m) { m.city_goals[3].count = 10; }},
        {"target from none up", F::target, true, none, [](Mission& m) { m.target = 0; }},
        {"target from none down", F::target, false, none, [](Mission& m) { m.target = 9; }},
        {"target after the last", F::target, true, [](Mission& m) { m.target = 9; }, [](Mission& m) { m.target = 255; }},
        {"target 6 down", F::target, false, [](Mission& m) { m.target = 6; }, [](Mission& m) { m.target = 5; }},
        {"target city", F::target_city, true, none, [](Mission& m) { m.city_goals[4].inhabitants = 50; m.goals |= bit(4); }},
        {"target city off clears its level", F::target_city, false,
         [](Mission& m) { m.city_goals[4] = {50, 2, 10}; m.goals |= bit(4); },
         [](Mission& m) { m.city_goals[4] = {}; m.goals &= ~bit(4); }},
        {"protected city", F::protected_city, true, none,
         [](Mission& m) { m.city_goals[5].inhabitants = 50; m.losses |= bit(0); }},
        {"protected cities from off up", F::protected_cities, true, none,
         [](Mission& m) { m.protected_cities = 1; m.losses |= bit(1); }},
        {"protected cities from 30 up", F::protected_cities, true,
         [](Mission& m) { m.protected_cities = 30; m.losses |= bit(1); },
         [](Mission& m) { m.protected_cities = 0; m.losses &= ~bit(1); }},
        {"message 84 to 107", F::message, true, none, [](Mission& m) { m.message = 107; }},
        {"message 107 to 84", F::message, false, [](Mission& m) { m.message = 107; }, [](Mission& m) { m.message = 84; }},
        {"no field", F::none, true, city1(200, 2, 10), none},
        {"beyond the fields", static_cast<F>(40), true, city1(200, 2, 10), none},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the case in a failure message; without it, all rows would fail at the same place
        // in the loop.
        SCOPED_TRACE(c.name);
        Mission mission;
        // The text has nothing to do with goals, so it shows that stepping leaves the rest of the
        // mission alone.
        mission.text = "kept";
        c.before(mission);
        // The copy is taken after the start state is set and before the step. Taken later, it
        // would already contain the result under test.
        Mission expected = mission;
        c.after(expected);
        step_goal(c.world != nullptr ? *c.world : scenario.world, mission, c.field, c.up);
        // Whole missions are compared, so a stray change in another field fails too. The two goal
        // values only make the message easier to read.
        EXPECT_EQ(mission, expected) << "value " << goal_value(mission, c.field) << ", expected "
                                     << goal_value(expected, c.field);
    }
}

// Three questions are asked of each field: its value, whether its goal is asked, and whether it is
// to be shown. They are independent: a city goal that is off reads 0 and is still shown, so that
// it can be switched on.
TEST(MissionGoals, ReadEachFieldsValueAndWhetherItIsAskedAndShown) {
    const fixture::ScenarioWorld scenario;
    const std::vector<Mission>& missions = scenario.world.missions;
    Mission bare;
    // Stored as 75 * 32 = 2400 and expected back as 75.
    bare.goods[0].amount = 75 << 5;  // read even when not asked
    // Level and count without inhabitants. Both can still be read, as 3 and 25, but neither is
    // shown.
    bare.city_goals[0] = {0, 3, 25};
    // Inhabitants without the goal's bit read as 0. The count is shown because there are
    // inhabitants, but the level is not, because the count is 0.
    bare.city_goals[1] = {200, 3, 0};
    // Bit 10 is not set, so this entry must read as 0. When the goal is asked, the value is the
    // player's slot plus one, which keeps slot 0 apart from off: player 1 reads as 2.
    bare.defeat = {4};
    struct Case {
        const char* name;
        // A reference and not a copy, so the scenario and the bare mission must outlive the table,
        // as they do in this test.
        const Mission& mission;
        F field;
        std::int64_t value;
        bool asked;
        bool used;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"cities",                  missions[0], F::cities,           3,    true,  true},
        {"inhabitants",             missions[0], F::inhabitants,      1000, true,  true},
        {"balance",                 missions[0], F::balance,          50,   true,  true},
        {"trade balance",           missions[0], F::trade_balance,    25,   true,  true},
        {"cities not asked",        missions[1], F::cities,           0,    false, true},
        {"city goal 1",             missions[1], F::city1,            200,  true,  true},
        {"its level",               missions[1], F::city1_class,      1,    true,  true},
        {"its count",               missions[1], F::city1_count,      50,   true,  true},
        {"city goal 3",             missions[1], F::city3,            1000, true,  true},
        {"every city",              missions[1], F::every_city,       100,  true,  true},
        {"every city's level 0",    missions[1], F::every_city_class, 0,    true,  true},
        {"message 107",             missions[1], F::message,          107,  true,  true},
        {"target not shown",        missions[1], F::target,           0,    false, false},
        {"opponents",               missions[2], F::defeated,         2,    true,  true},
        {"player 1 to defeat",      missions[2], F::defeat_player,    2,    true,  true},
        {"castle",                  missions[2], F::castle,           1,    true,  true},
        {"cathedral",               missions[2], F::cathedral,        1,    true,  true},
        {"computers",               missions[2], F::computers,        1,    true,  true},
        {"goods 1",                 missions[3], F::goods1,           19,   true,  true},
        {"goods 1 in tons",         missions[3], F::goods1_amount,    50,   true,  true},
        {"goods 2 in tons",         missions[3], F::goods2_amount,    10,   true,  true},
        {"island resource 1",       missions[3], F::islands1,         3,    true,  true},
        {"island resource 2",       missions[3], F::islands2,         46,   true,  true},
        {"target",                  missions[4], F::target,           3,    true,  true},
        {"target city",             missions[4], F::target_city,      500,  true,  true},
        {"protected city",          missions[4], F::protected_city,   100,  true,  true},
        {"protected cities",        missions[4], F::protected_cities, 2,    true,  true},
        {"amount of a goal not asked", bare,     F::goods1_amount,    75,   false, false},
        {"level with no inhabitants", bare,      F::city1_class,      3,    false, false},
        {"count with no inhabitants", bare,      F::city1_count,      25,   false, false},
        {"level with no count",     bare,        F::city2_class,      3,    false, false},
        {"count with inhabitants",  bare,        F::city2_count,      0,    false, true},
        {"city goal not asked",     bare,        F::city2,            0,    false, true},
        {"defeat not asked",        bare,        F::defeat_player,    0,    false, true},
        {"message by default",      bare,        F::message,          84,   true,  true},
        {"no field",                bare,        F::none,             0,    true,  true},
        {"beyond the fields",       bare,        static_cast<F>(33),  0,    false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(goal_value(c.mission, c.field), c.value);
        EXPECT_EQ(goal_asked(c.mission, c.field), c.asked);
        EXPECT_EQ(goal_used(c.mission, c.field), c.used);
    }
    Mission losses;
    // The bit alone, with no number of cities stored, is enough for the target to be shown.
    losses.losses = bit(1);
    EXPECT_TRUE(goal_used(losses, F::target));
    Mission asked_empty;
    // The bit is set but the list of players is empty. The value must be 0, without reading a
    // first entry that does not exist.
    asked_empty.goals = bit(10);
    EXPECT_EQ(goal_value(asked_empty, F::defeat_player), 0);
    // The label does not carry the number of the city goal, and a field without a label gives an
    // empty string.
    EXPECT_EQ(goal_label(F::city2_class), "editor.goals.city_class");
    EXPECT_EQ(goal_label(F::protected_cities), "editor.goals.protected_cities");
    EXPECT_EQ(goal_label(F::none), "");
}

TEST(MissionGoals, MissionsAreChangedAndAddedUpToSixteen) {
    fixture::ScenarioWorld scenario;
    sim::World& world = scenario.world;
    Mission fresh;
    fresh.goals = bit(5);
    fresh.cities = 3;
    sim::World expected = world;
    expected.missions.push_back(fresh);
    // The scenario has six missions, 0 to 5, so index 6 is the end of the list and adds one. The
    // helper leaves the edit applied, and for that reason the expected world is copied afresh
    // before each later edit.
    expect_undoable(world, set_mission(world, 6, fresh), expected, "mission_change");
    expected = world;
    expected.missions[2] = fresh;
    expect_undoable(world, set_mission(world, 2, fresh), expected, "mission_change");
    // There are seven missions by now. Index 7 would be the next to add, but 8 would leave a gap
    // and is refused.
    expect_refused(set_mission(world, 8, fresh), ErrorKind::not_found, "no mission 8");

    world.missions.resize(kMaxMissions);
    // With a full list, the index just behind the end gives a limit error and not the not_found of
    // a gap. Index 15 can still be replaced, as the next edit shows.
    expect_refused(set_mission(world, 16, fresh), ErrorKind::limit, "no more missions");
    expected = world;
    expected.missions[15] = fresh;
    expect_undoable(world, set_mission(world, 15, fresh), expected, "mission_change");

    Mission long_text;
    // Ten bytes a line, since the line break counts, make exactly 1000 after 100 lines. That is
    // the longest text accepted, and it also shows that line breaks are allowed.
    for (int line = 0; line < 100; ++line) long_text.text += "ninebytes\n";
    ASSERT_EQ(long_text.text.size(), 1000u);
    expected = world;
    expected.missions[0] = long_text;
    expect_undoable(world, set_mission(world, 0, long_text), expected, "mission_change");
    // One byte too many, a tab and a carriage return: each of them is refused on its own, with the
    // same error.
    for (const std::string& text : {long_text.text + "x", std::string("a\tb"), std::string("a\rb")}) {
        Mission bad;
        bad.text = text;
        expect_refused(set_mission(world, 0, bad), ErrorKind::damaged,
                       "a mission's text the game cannot show");
    }
}

TEST(MissionGoals, RemovingAMissionRenumbersTheHolders) {
    fixture::ScenarioWorld scenario;
    sim::World& world = scenario.world;
    // Three missions are left, but player 7 still holds number 4, which now lies behind the end of
    // the list.
    world.missions.resize(3);
    // 255 means no mission. It is greater than the removed index, so lowering every higher number
    // without an exception would turn it into 254.
    world.players[9].mission = 255;
    sim::World expected = world;
    expected.missions.erase(expected.missions.begin() + 1);
    expected.players[1].mission = 255;  // held the removed one
    // This player held 2. The third mission has moved to index 1, and the number has to follow it,
    // or the player would hold a mission that is gone.
    expected.players[2].mission = 1;
    expected.players[7].mission = 3;  // beyond the list, still one lower
    expect_undoable(world, remove_mission(world, 1), expected, "mission_remove");
    // A number below the removed one stays, because missions in front of the gap do not move.
    EXPECT_EQ(world.players[0].mission, 0);
    EXPECT_EQ(world.players[9].mission, 255);
    // Two missions remain after the edit above, so index 2, valid before, is now refused.
    expect_refused(remove_mission(world, 2), ErrorKind::not_found, "no mission 2");
}

TEST(MissionGoals, MissionsGoToHumansAndComputers) {
    fixture::ScenarioWorld scenario;
    sim::World& world = scenario.world;
    sim::World expected = world;
    expected.players[9].mission = 5;
    // 5 is the last of the six missions and thus the highest number a player can be given.
    expect_undoable(world, set_mission_holder(world, 9, 5), expected, "mission_holder");
    expected = world;
    expected.players[0].mission = 255;
    // 255 is accepted although no such mission exists, since it takes the mission away from the
    // player.
    expect_undoable(world, set_mission_holder(world, 0, 255), expected, "mission_holder");
    // A goal may name the player in slot 5, yet that player cannot hold a mission: being nameable
    // and being human or computer are separate conditions. Slot 40 is refused in the same way,
    // with an error and no access beyond the players.
    expect_refused(set_mission_holder(world, 5, 0), ErrorKind::not_found, "no human or computer in slot 5");
    expect_refused(set_mission_holder(world, 15, 0), ErrorKind::not_found, "no human or computer in slot 15");
    expect_refused(set_mission_holder(world, 40, 0), ErrorKind::not_found, "no human or computer in slot 40");
    // The slot is a valid one here, so the refusal comes from the mission number, which is one
    // past the end.
    expect_refused(set_mission_holder(world, 1, 6), ErrorKind::not_found, "no mission 6");
}

}  // namespace
}  // namespace tavro::editor::goals_test
