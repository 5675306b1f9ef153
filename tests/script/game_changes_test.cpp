/*
 * Scripts change the world here, and both the answers they get and the world they leave behind are
 * checked. Changing functions work only inside a tick, so expect_calls_in_tick wraps the calls in
 * on_second, moves the clock to the next second and runs the host once. The calls of one list run
 * in order over the same world, so each case builds on those before it and reordering them changes
 * the expected answers. ChangeGame adds stores, land units and missions to the reading tests'
 * game, while BuildGame brings towns to build in.
 */
#include "script/game_api.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/forces/military.h"
#include "sim/outcome/mission.h"
#include "sim/simulation.h"
#include "tests/script/api_game.h"
#include "tests/sim/build_site.h"

namespace tavro::script {
namespace {

using namespace fixture;
namespace hs = halvkit::script;

constexpr std::string_view kOnlyWhileRunning = ": only while the game runs, not at the top level";

// The calls made one after the other inside a tick, from the handler of the
// second that has just begun, over the Simulation's World.
void expect_calls_in_tick(sim::Simulation& simulation, const std::vector<Case>& cases,
                          const std::string& package = "harbour") {
    // The helpers are defined at the top level and the calls go into the handler, so building the
    // host changes nothing yet.
    std::string script = std::string(kShow) + "function on_second()\n";
    Lines expected;
    for (const Case& c : cases) {
        script += "check(function() return " + std::string(c.call) + " end)\n";
        expected.emplace_back(c.seen);
    }
    script += "end\n";
    // Every use gets a fresh host: Lua variables do not last from one list of cases to the next,
    // but the world's changes do.
    GameScripts host({{package, script, ""}}, simulation.world);
    // Moves to the next full second even from a full one: 61999 gives 62000, and a second use in
    // the same test gives 63000, so the handler runs each time.
    simulation.world.time_ms = (simulation.world.time_ms / 1000 + 1) * 1000;
    host.after_tick(simulation, {});
    const Lines seen = printed(host);
    // A handler that broke off would print fewer lines or an error note, so the count is checked
    // before lines and cases are paired by index.
    ASSERT_EQ(seen.size(), expected.size()) << ::testing::PrintToString(seen);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << cases[i].call;
}

// The reading functions' game with what the changing ones need: Ren&eacute;'s
// city holds 10 t of tools in a store of 30 t and holds 3.5 t back; land
// units of every state; a mission that players 0 and 3 share and one of
// Halvoria's with goals that scripts cannot name.
struct ChangeGame : ApiGame {
    static constexpr std::uint8_t kTools = 22;

    // The base constructor has run by now, so the cities and players changed here already exist.
    ChangeGame() {
        sim::World& w = game.world;
        sim::City& city = *w.city(1, 0);
        // The base game gave this city a stock of ten entries only; the ware needs its place
        // before index 22 is written.
        city.ensure_ware(kTools);
        city.stock[kTools] = 10 * 32;
        // 3 * 32 + 16 = 112 32nds are 3.5 t. With a full store of 30 t that leaves 26.5 t to take,
        // and scripts get 26 whole tons of it.
        city.reserved[kTools] = 3 * 32 + 16;
        city.capacity = 30 * 32;
        sim::City& hill = *w.city(2, 0);
        hill.ensure_ware(kTools);
        // 100 - 69 = 31 32nds of room, one short of a ton, so a delivery must add nothing here.
        hill.capacity = 100;
        hill.stock[kTools] = 69;

        // Adds a land unit and returns the id found on the stored soldier, because the local one
        // has been moved away.
        const auto unit = [&](std::uint8_t owner, std::uint8_t activity, std::int32_t x, std::int32_t y) {
            sim::Soldier s;
            s.owner = owner;
            s.figure = 40;
            s.x = x;
            s.y = y;
            // A unit without an owner also has no island, and its table in a script then shows
            // neither player nor island.
            s.island = owner == 255 ? 0xFFFF : 0;
            // 20 * 32 + 31 = 671, just short of 21 points, which scripts must read as 20.
            s.health = 20 * 32 + 31;
            s.activity = activity;
            w.add_soldier(std::move(s));
            return w.soldiers.back().id;
        };
        // Positions count 4096 to a tile, so the extra 1024 is a quarter tile and the script still
        // sees x = 10.
        standing = unit(0, sim::Military::kIdle, 10 * 4096 + 1024, 3 * 4096);
        dying = unit(0, sim::Military::kDying, 4096, 4096);
        housed = unit(0, sim::Military::kHealing, 2 * 4096, 4096);
        stray = unit(255, sim::Military::kIdle, 5 * 4096, 5 * 4096);
        // Player 1 is already defeated in the base game, so orders to this unit are refused.
        beaten = unit(1, sim::Military::kIdle, 6 * 4096, 6 * 4096);

        sim::Mission shared;
        shared.goals = sim::kGoalCities;
        shared.cities = 5;
        // The literal is split because the d after \xE4 is itself a hex digit and would be read as
        // part of the escape.
        shared.text =
            "F\xFCnf St\xE4"
            "dte";
        // The islands goal has no name in a script's table; game.mission reports it as other=true
        // beside the inhabitants.
        sim::Mission halvoria;
        halvoria.goals = sim::kGoalIslands1 | sim::kGoalInhabitants;
        halvoria.inhabitants = 800;
        halvoria.losses = 1;
        // Players refer to missions by index. Players 0 and 3 share entry 0, so a change for one
        // of them must not reach the other, and 255 means no mission.
        w.missions = {shared, halvoria};
        w.players[0].mission = 0;
        w.players[3].mission = 0;
        w.players[1].mission = 1;
        w.players[2].mission = 255;
    }

    // Ids as the world gave them, for the tests to put into their calls and to look the units up
    // afterwards.
    std::uint32_t standing = 0, dying = 0, housed = 0, stray = 0, beaten = 0;
};

// --- the top level ---------------------------------------------------------------------

TEST(GameChanges, AtTheTopLevelEveryChangingFunctionFailsWhateverItsArguments) {
    // The list mixes good, wrong and missing arguments on purpose: the error must be the same for
    // all, which shows that the check for a running game comes before any look at the arguments.
    ChangeGame g;
    const std::vector<std::pair<const char*, const char*>> calls = {
        {"set_peace", "0, 1, true"},
        {"set_trade", "'x'"},
        {"build", ""},
        {"demolish", "0, 0, 0, 0"},
        {"destroy", "-1, 2, 3"},
        {"move_ship", "7"},
        {"add_unit", "99"},
        {"add_ship", "0, 'halvoria:small_merchant_ship', 1, 2"},
        {"move_unit", "1.5"},
        {"attack_unit", ""},
        {"add_money", "'x'"},
        {"add_goods", "1, 0, 22, 5"},
        {"win", "0"},
        {"defeat", "nil"},
        {"set_mission", "0, {cities = 3}"},
    };
    std::vector<std::string> texts;
    std::vector<Case> cases;
    for (const auto& [name, arguments] : calls)
        texts.push_back("game." + std::string(name) + "(" + arguments + ")");
    std::vector<std::string> errors;
    for (const auto& [name, arguments] : calls)
        errors.push_back("error: game." + std::string(name) + std::string(kOnlyWhileRunning));
    // The pointers are taken only after both vectors are full, since a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (std::size_t i = 0; i < calls.size(); ++i) cases.push_back({texts[i].c_str(), errors[i].c_str()});
    // Reading still works at the top level. Four of the five units are listed, because one of
    // player 0's is left out.
    cases.push_back({"#game.units()", "4"});
    cases.push_back({"game.mission(0).cities", "5"});
    // Taken before the host runs the chunk, so any change that slipped through would show in the
    // second hash.
    const std::uint64_t before = g.simulation.state_hash_anew();
    expect_calls(g, cases);
    EXPECT_EQ(g.simulation.state_hash_anew(), before);
}

// The scripts run in the order of the list within one tick, and the first one's changes take
// effect at once: 5000 + 250 = 5250 is what the second already reads. Its print joins two values
// with a tab.
TEST(GameChanges, TheSecondScriptSeesTheWorldAsTheFirstOneLeftIt) {
    ChangeGame g;
    const std::string handler = "function on_second() ";
    GameScripts host(
        {{"first", handler + "print(game.add_money(0, 250)) game.set_peace(0, 3, false) end", ""},
         {"second", handler + "print(game.player(0).money, game.relation(0, 3).peace) end", ""}},
        g.game.world);
    // The base game stands at 61999 ms, so this begins the next second and lets after_tick run the
    // handlers.
    g.game.world.time_ms = 62000;
    host.after_tick(g.simulation, {});
    EXPECT_EQ(printed(host), (Lines{"5250", "5250\tnone"}));
}

// --- treaties and buildings --------------------------------------------------------------

TEST(GameChanges, TreatiesAreSetInBothDirections) {
    ChangeGame g;
    const char* kNeeded = "error: game.set_peace: two players' numbers and true or false are needed";
    // The answer tells whether anything changed: signing again, from either side, gives false. A
    // player with himself or an unknown player is also just false, while a missing or wrongly
    // typed argument is an error. Ending the peace leaves the trade treaty signed until it is
    // ended by its own call.
    expect_calls_in_tick(g.simulation,
                         {{"game.set_peace(0, 1, true)", "true"},
                          {"game.set_peace(0, 1, true)", "false"},
                          {"game.set_peace(1, 0, true)", "false"},
                          {"game.relation(1, 0).peace", "signed"},
                          {"game.set_peace(2, 2, true)", "false"},
                          {"game.set_peace(0, 99, true)", "false"},
                          {"game.set_peace(-1, 0, true)", "false"},
                          {"game.set_peace(0, 1, 1)", kNeeded},
                          {"game.set_peace(0, 1)", kNeeded},
                          {"game.set_peace(0, 1.0, true)", kNeeded},
                          {"game.set_peace(0, 1, false)", "true"},
                          {"game.relation(0, 1).peace .. ' ' .. game.relation(0, 1).trade", "none signed"},
                          {"game.set_trade(1, 0, false)", "true"},
                          {"game.relation(0, 1).trade", "none"},
                          {"game.set_trade(0, 3, true)", "true"},
                          {"game.relation(3, 0).trade", "signed"},
                          {"game.set_trade(0, 3, 'yes')",
                           "error: game.set_trade: two players' numbers and true or false are needed"}});
}

// The construction site's towns with a Simulation and a package building.
struct BuildGame {
    // Declared before the simulation, which is constructed from the site's world, table and
    // figures.
    sim::fixture::Settlements site;
    sim::Simulation simulation{site.world, site.table, site.figures, sim::Rules{}};

    // Gives an existing building type a name in the package harbour, so that scripts of that
    // package can call it just lookout.
    BuildGame() { site.world.set_own_buildings({{"harbour:lookout", sim::fixture::kLookout}}); }
};

TEST(GameChanges, BuildingsArePlacedDemolishedAndDestroyed) {
    BuildGame g;
    using S = sim::fixture::Settlements;
    // The building numbers come from the fixture, so these calls are put together at run time; the
    // strings must live until expect_calls_in_tick has returned, as the cases only point at them.
    const std::string lookout = std::to_string(sim::fixture::kLookout);
    const std::string house = std::to_string(sim::fixture::kHouse);
    const std::string pieces = "the island, x, y and the rotation (0 to 3) must be integers";
    const std::string bad = "error: game.build: " + pieces;
    const std::string halvoria_lookout = "game.build(0, 0, 'halvoria:" + lookout + "', 9, 5)";
    const std::string by_id = "game.build(0, 0, " + house + ", 1, 0, nil)";
    const std::string float_x = "game.build(0, 0, " + house + ", 1.0, 0)";
    const std::string rotation_4 = "game.build(0, 0, " + house + ", 1, 0, 4)";
    const std::string far_island = "game.build(0, 70000, " + house + ", 1, 0)";
    const std::string low_island = "game.build(0, -1, " + house + ", 1, 0)";
    // A bare number in quotes is completed to an id of the package harbour and finds nothing,
    // unlike the same number after "halvoria:".
    const std::string bare_number = "game.build(0, 0, '" + lookout + "', 9, 1)";
    // A malformed call raises an error, while a building that the game refuses is answered with
    // the reason as a text. The player is checked before the building and the building before the
    // place. 16777215 still reaches the game and comes back as unknown, but one more is refused as
    // no building at all. Demolishing acts for a player and answers with a count, so player 0 gets
    // 0 at 15, 4 where player 1 then gets 1; destroying needs no player.
    expect_calls_in_tick(
        g.simulation,
        {{"game.build(0, 0, 'lookout', 9, 1)", "true"},
         {"game.demolish(0, 0, 9, 1)", "1"},
         {halvoria_lookout.c_str(), "true"},
         {by_id.c_str(), "true"},
         {"game.build(0, 0, 'lookout', 9, 1, 3)", "true"},
         {bare_number.c_str(), "error: game.build: no such building"},
         {"game.build(0, 0, 'halvoria:lookout_tower_of_nobody', 9, 1)",
          "error: game.build: no such building"},
         {"game.build(0, 0, 16777216, 9, 1)", "error: game.build: no such building"},
         {"game.build(0, 0, 16777215, 3, 3)", "unknown building"},
         {"game.build(0, 0)", "error: game.build: no such building"},
         {"game.build(9, 0)", "error: game.build: no such player"},
         {"game.build(9, 0, 'lookout', 9, 1)", "error: game.build: no such player"},
         {"game.build(0, 0, true, 9, 1)", "error: game.build: no such building"},
         {float_x.c_str(), bad.c_str()},
         {rotation_4.c_str(), bad.c_str()},
         {far_island.c_str(), bad.c_str()},
         {low_island.c_str(), bad.c_str()},
         {"game.build(0, 0, 'lookout', 70000, 1)", bad.c_str()},
         {"game.build(1, 0, 'lookout', 9, 3)", "another player's city"},
         {"game.demolish(0, 0, 14, 12)", "0"},
         {"game.demolish(0, 0, 15, 4)", "0"},
         {"game.demolish(1, 0, 15, 4)", "1"},
         {"game.demolish(9, 0, 1, 1)", "error: game.demolish: no such player"},
         {"game.demolish(0, 0, 1)", "error: game.demolish: the island, x and y must be integers"},
         {"game.demolish(0, 65536, 1, 1)", "error: game.demolish: the island, x and y must be integers"},
         {"game.destroy(0, 13, 4)", "true"},
         {"game.destroy(0, 14, 12)", "false"},
         {"game.destroy(-1, 13, 4)", "false"},
         {"game.destroy(0, 13, -70000)", "false"},
         {"game.destroy(0, 13)", "error: game.destroy: the island, x and y must be integers"},
         {"game.destroy(0, 13, 4.0)", "error: game.destroy: the island, x and y must be integers"}});
    // Gives 0 for a tile without a building, so the comparisons below need no null check.
    const auto type_at = [&](std::int32_t x, std::int32_t y) {
        const assets::BuildingType* type = g.site.type_at(x, y);
        return type != nullptr ? type->id : 0;
    };
    // The tower was demolished and then built again with rotation 3, so it stands here at the end.
    EXPECT_EQ(type_at(9, 1), sim::fixture::kLookout);
    EXPECT_EQ(type_at(9, 5), sim::fixture::kLookout);
    EXPECT_EQ(type_at(1, 0), sim::fixture::kHouse);
    EXPECT_EQ(g.site.cell(1, 0).city, S::kHome);
    EXPECT_NE(type_at(15, 4), sim::fixture::kHouse);
    EXPECT_NE(type_at(13, 4), sim::fixture::kHouse);
    // After all these changes the simulation's hash must agree with one worked out from the start.
    EXPECT_EQ(g.simulation.state_hash(), g.simulation.state_hash_anew());
}

TEST(GameChanges, ABuildThatCannotBePaidOrIsNotAllowedAnswersWhyNot) {
    BuildGame g;
    // Only the price is raised, and with no gold in the next line the 10 cannot be paid, so the
    // answer must name the gold and not the place.
    g.site.edit(sim::fixture::kHouse).cost_money = 10;
    g.site.world.players[0].gold = 0;
    // A defeated player is known, so the call is no error, but the game refuses to build for him.
    g.site.world.players[1].state = sim::PlayerState::defeated;
    const std::string house = std::to_string(sim::fixture::kHouse);
    const std::string poor = "game.build(0, 0, " + house + ", 1, 0)";
    const std::string out = "game.build(1, 0, " + house + ", 13, 6)";
    expect_calls_in_tick(g.simulation, {{poor.c_str(), "not enough gold"}, {out.c_str(), "refused"}});
    EXPECT_TRUE(g.site.world.blueprints.empty()) << "a refused building leaves no blueprint";
    EXPECT_NE(g.site.type_at(1, 0)->id, sim::fixture::kHouse);
}

// --- ships and land units ------------------------------------------------------------------

TEST(GameChanges, ShipsAndUnitsAreOrderedInTheNameOfTheirOwners) {
    ChangeGame g;
    const std::string a = std::to_string(g.standing);
    // Writes a call with a unit's id as first argument, since the ids are known only once the game
    // is made.
    const auto call = [](std::string text, std::uint32_t id, const std::string& rest = "") {
        return text + "(" + std::to_string(id) + rest + ")";
    };
    const std::string ship_shape =
        "error: game.move_ship: the ship's id and a world tile x, y (or nil to stop) are needed";
    const std::string unit_shape =
        "error: game.move_unit: the unit's id, a world tile x, y (or nil to stop) and true or false are "
        "needed";
    const std::string attack_shape =
        "error: game.attack_unit: the ids of the unit and of the one it attacks are needed";
    // Calls and answers are two lists paired by position, so an entry added to one needs its
    // partner at the same place in the other. A wrong type is an error, while an unknown id, a
    // place off the map or a unit that takes no orders gives false. Leaving out x, or giving nil
    // for it, means stop, and y is then not looked at. 4294967296 is one more than 32 bits hold
    // and must not be cut to 0.
    const std::vector<std::string> calls = {"game.move_ship(7, 20, 21)",
                                            "game.move_ship(7)",
                                            "game.move_ship(7, nil, 'x')",
                                            "game.move_ship(7, 5)",
                                            "game.move_ship(7, 5.0, 7)",
                                            "game.move_ship('7', 1, 1)",
                                            "game.move_ship(7, 64, 3)",
                                            "game.move_ship(7, 3, -1)",
                                            "game.move_ship(70, 3, 3)",
                                            "game.move_ship(9, 3, 3)",
                                            "game.move_ship(-1)",
                                            call("game.move_unit", g.standing, ", 3, 4, true"),
                                            call("game.move_unit", g.standing, ", 3, 4, 1"),
                                            call("game.move_unit", g.standing, ", 3"),
                                            call("game.move_unit", g.standing, ", 64, 4"),
                                            call("game.move_unit", g.dying, ", 3, 4"),
                                            call("game.move_unit", g.housed, ", 3, 4"),
                                            call("game.move_unit", g.stray, ", 3, 4"),
                                            call("game.move_unit", g.beaten, ", 3, 4"),
                                            "game.move_unit(4294967296, 3, 4)",
                                            "game.move_unit(-1, 3, 4)",
                                            "game.move_unit(1.0, 3, 4)",
                                            call("game.attack_unit", g.standing, ", " + a),
                                            call("game.attack_unit", g.standing, ", 999"),
                                            call("game.attack_unit", g.standing, ", 4294967296"),
                                            call("game.attack_unit", g.standing),
                                            call("game.attack_unit", g.standing, ", 2.0"),
                                            "game.units(255)",
                                            "game.units(1.0)",
                                            "game.units(0)[1]"};
    // What game.units must show for the first unit: the quarter tile and the 31 32nds of health
    // are cut away.
    const std::string standing_table = "{figure=40 health=20 id=" + a + " island=0 player=0 x=10 y=3}";
    const std::string stray_table = "{1={figure=40 health=20 id=" + std::to_string(g.stray) + " x=5 y=5}}";
    const std::vector<std::string> seen = {"true",
                                           "true",
                                           "true",
                                           ship_shape,
                                           ship_shape,
                                           ship_shape,
                                           "false",
                                           "false",
                                           "false",
                                           "false",
                                           "false",
                                           "true",
                                           unit_shape,
                                           unit_shape,
                                           "false",
                                           "false",
                                           "false",
                                           "false",
                                           "false",
                                           "false",
                                           "false",
                                           unit_shape,
                                           "false",
                                           "false",
                                           "false",
                                           attack_shape,
                                           attack_shape,
                                           stray_table,
                                           "error: game.units: the player must be a number",
                                           standing_table};
    // Compared before the loop, which reads both lists with one index.
    ASSERT_EQ(calls.size(), seen.size());
    std::vector<Case> cases;
    for (std::size_t i = 0; i < calls.size(); ++i) cases.push_back({calls[i].c_str(), seen[i].c_str()});
    expect_calls_in_tick(g.simulation, cases);
    // Only the first three calls for ship 7 were accepted, and the last two of those stop it; the
    // refused ones must not have left a target.
    const sim::Ship& gull = *g.game.world.ship(7);
    EXPECT_EQ(gull.order_target.kind, sim::Target::kNothing) << "the last order stopped it";
}

TEST(GameChanges, TheOrdersCarryTheirTargetsAndFlags) {
    ChangeGame g;
    sim::World& w = g.game.world;
    const std::string a = std::to_string(g.standing), b = std::to_string(g.beaten);
    const std::string to = "game.move_unit(" + a + ", 3, 4)";
    // The flag that makes a unit attack on its way is left out here, so the order must leave it
    // unset.
    expect_calls_in_tick(g.simulation, {{"game.move_ship(7, 20, 21)", "true"}, {to.c_str(), "true"}});
    const sim::Ship& gull = *w.ship(7);
    // A ship's target keeps the world tile as given.
    EXPECT_EQ(gull.order_target, (sim::Target{sim::Target::kPoint, 0, 0, 20, 21, 0, 0}));
    EXPECT_FALSE(gull.engage);
    const sim::Soldier& unit = *w.soldier(g.standing);
    // A land unit's target counts half tiles, so tile 3, 4 is stored as 6, 8.
    EXPECT_EQ(unit.target, (sim::Target{sim::Target::kHalfPoint, 0, 0, 6, 8, 0, 0}));
    EXPECT_EQ(unit.aggressive, 0);

    // The same march with the flag set; the next order then stops the unit, and each runs in a
    // second of its own so that the state between them can be checked.
    const std::string moving = "game.move_unit(" + a + ", 3, 4, true)";
    const std::string stop = "game.move_unit(" + a + ", nil, nil, true)";
    expect_calls_in_tick(g.simulation, {{moving.c_str(), "true"}});
    EXPECT_NE(w.soldier(g.standing)->aggressive, 0) << "attack-move";
    expect_calls_in_tick(g.simulation, {{stop.c_str(), "true"}});
    EXPECT_EQ(w.soldier(g.standing)->target.kind, sim::Target::kNothing);
    // The base game has player 1 defeated; he is made active again before his unit is named as the
    // target of an attack.
    w.players[1].state = sim::PlayerState::active;
    const std::string attack = "game.attack_unit(" + a + ", " + b + ")";
    expect_calls_in_tick(g.simulation, {{attack.c_str(), "true"}});
    // An attack follows the other unit by its id and keeps no place, so the coordinates stay 0.
    EXPECT_EQ(w.soldier(g.standing)->target, (sim::Target{sim::Target::kSoldier, 0, 0, 0, 0, g.beaten, 0}));
}

TEST(GameChanges, UnitsAndShipsAreAddedByFigureOrName) {
    ChangeGame g;
    // The figure table knows none of these figures here, so even a well-formed call adds nothing
    // and gives false. The order of the checks shows in the answers: the player first, then x and
    // y, then the figure, so an unknown figure with y = 70000 is an error about the place. The
    // last call makes sure that no unit came in.
    expect_calls_in_tick(
        g.simulation,
        {{"game.add_unit(0, 70000, 10, 12)", "false"},
         {"game.add_unit(0, 70000, 10, 70000)", "error: game.add_unit: x and y must be integers"},
         {"game.add_unit(0, 1, 2)", "error: game.add_unit: x and y must be integers"},
         {"game.add_unit(0, 1, 2, 3.0)", "error: game.add_unit: x and y must be integers"},
         {"game.add_unit(99, 1, 2, 3)", "error: game.add_unit: no such player"},
         {"game.add_unit(-1, 1, 2, 3)", "error: game.add_unit: no such player"},
         {"game.add_unit()", "error: game.add_unit: no such player"},
         {"game.add_unit(0, 'nobody', 2, 3)", "false"},
         {"game.add_unit(0, true, 2, 3)", "false"},
         {"game.add_unit(0, -1, 2, 3)", "false"},
         {"game.add_unit(0, 1, 2, 3)", "false"},
         {"game.add_ship(0, 'nothing', 2, 3)", "false"},
         {"game.add_ship(0, 70000, 2, 3)", "false"},
         {"game.add_ship(0, 21, 2, 70000)", "error: game.add_ship: x and y must be integers"},
         {"game.add_ship(4, 21, 2, 3)", "error: game.add_ship: no such player"},
         {"#game.units()", "4"}});
}

// A figure table that knows the first swordsman and the small merchant ship,
// and a package's unit family named after the swordsman.
TEST(GameChanges, NamesOfFamiliesAndShipsAreCompletedWithThePackage) {
    ChangeGame g;
    // 22 entries make 21 the highest index, the one the ship needs; only entries 1 and 21 are
    // marked present, so figure 2 is within the table but still unknown.
    g.game.figures.types.resize(22);
    g.game.figures.types[1].present = true;
    g.game.figures.types[21].present = true;
    g.game.world.set_own_figures({{"harbour:guard", 1}, {"harbour:sloop", 21}});
    // A successful call answers with the new id, so the next free ids are read before the script
    // runs. The second unit must get the very next one.
    const std::string unit = std::to_string(g.game.world.next_soldier_id);
    const std::string ship = std::to_string(g.game.world.next_ship_id);
    const std::string next_unit = std::to_string(g.game.world.next_soldier_id + 1);
    const std::string land = "3, 3";  // a grass tile of the first island
    const std::string sea = "40, 40";
    // Each refusal has its own cause: a land unit at sea, a name from another package, a figure
    // not present, a tile off the map, a ship on land, and a land figure asked for as a ship. The
    // last call reads the first new unit back, third in player 0's list.
    const std::vector<std::string> calls = {"game.add_unit(0, 'guard', " + land + ")",
                                            "game.add_unit(0, 'halvoria:swordsman', " + land + ")",
                                            "game.add_unit(0, 'harbour:guard', " + sea + ")",
                                            "game.add_unit(0, 'other:guard', " + land + ")",
                                            "game.add_unit(0, 2, " + land + ")",
                                            "game.add_unit(0, 1, 64, 3)",
                                            "game.add_ship(3, 'sloop', " + sea + ")",
                                            "game.add_ship(0, 'halvoria:small_merchant_ship', " + land + ")",
                                            "game.add_ship(0, 1, " + sea + ")",
                                            "game.units(0)[3].x .. ',' .. game.units(0)[3].y"};
    const std::vector<std::string> seen = {unit,    next_unit, "false", "false", "false",
                                           "false", ship,      "false", "false", "3,3"};
    std::vector<Case> cases;
    for (std::size_t i = 0; i < calls.size(); ++i) cases.push_back({calls[i].c_str(), seen[i].c_str()});
    expect_calls_in_tick(g.simulation, cases);
    // The ship was asked for in the name of player 3, and the two later attempts for player 0
    // failed, so the last ship must still be his.
    EXPECT_EQ(g.game.world.ships.back().owner, 3);
    EXPECT_EQ(g.game.world.ships.back().figure, 21);
    EXPECT_EQ(g.game.world.soldiers.back().figure, 1);
}

// --- money, goods and the outcome ------------------------------------------------------------

TEST(GameChanges, MoneySaturatesAndGoodsMoveInWholeTons) {
    ChangeGame g;
    // This is 2147483000, so adding 1000 passes the largest 32-bit value by 353 and must stop at
    // the limit.
    g.game.world.players[3].gold = 2147483647 - 647;
    // The lowest 32-bit value is written as -2147483647 - 1 because 2147483648 itself does not fit
    // an int. With 648 added the gold is -2147483000, and taking 1000 must stop at the lower
    // limit.
    g.game.world.players[2].gold = -2147483647 - 1 + 648;
    const char* money_integers = "error: game.add_money: the player and the amount must be integers";
    const char* goods_integers = "error: game.add_goods: the island, the city and the tons must be integers";
    // Amounts are cut to what fits, and the answer is the new gold or the tons really moved. The
    // store has room for 30 - 10 = 20 of the 50 t offered. Taking 50 t then gives 26, as 3.5 t are
    // held back, and leaves 4 t, of which only half a ton is free, so one more ton gives 0. The
    // good is checked before the city, so (70000, 0, 1, 5) complains about the good.
    expect_calls_in_tick(g.simulation,
                         {{"game.add_money(3, 1000)", "2147483647"},
                          {"game.player(3).money", "2147483647"},
                          {"game.add_money(2, -1000)", "-2147483648"},
                          {"game.add_money(0, math.maxinteger)", "2147483647"},
                          {"game.add_money(0, math.mininteger)", "-2147483648"},
                          {"game.add_money(1, 7)", "-13"},
                          {"game.add_money(0, 1.5)", money_integers},
                          {"game.add_money(0)", money_integers},
                          {"game.add_money(9, 10)", "error: game.add_money: no such player"},
                          {"game.add_money(-1, 10)", "error: game.add_money: no such player"},
                          {"game.add_goods(1, 0, 'halvoria:tools', 50)", "20"},
                          {"game.goods(1, 0, 22)", "30"},
                          {"game.add_goods(1, 0, 22, 1)", "0"},
                          {"game.add_goods(1, 0, 22, -50)", "-26"},
                          {"game.goods(1, 0, 22)", "4"},
                          {"game.add_goods(1, 0, 22, -1)", "0"},
                          {"game.add_goods(1, 0, 22, math.maxinteger)", "26"},
                          {"game.add_goods(1, 0, 22, math.mininteger)", "-26"},
                          {"game.add_goods(2, 0, 22, 5)", "0"},
                          {"game.add_goods(1, 0, 22, 0)", "0"},
                          {"game.add_goods(70000, 0, 1, 5)", "error: game.add_goods: no such good"},
                          {"game.add_goods(1, 0, 'tools', 5)", "error: game.add_goods: no such good"},
                          {"game.add_goods(70000, 0, 22, 5)", "error: game.add_goods: no such city"},
                          {"game.add_goods(1, 9, 22, 5)", "error: game.add_goods: no such city"},
                          {"game.add_goods(1, 256, 22, 5)", "error: game.add_goods: no such city"},
                          {"game.add_goods(1, 0, 22, 5.0)", goods_integers},
                          {"game.add_goods(1, 0, 22)", goods_integers}});
    // The last two calls fill the store with 26 t and take the same 26 t out again, which ends at
    // 4 t in spite of the largest and smallest amounts a script can write.
    EXPECT_EQ(g.game.world.city(1, 0)->stock[ChangeGame::kTools], 4u * 32);
    EXPECT_EQ(g.game.world.city(2, 0)->stock[ChangeGame::kTools], 69u) << "31/32 t of room takes nothing";
}

TEST(GameChanges, ScriptsDecideTheGame) {
    ChangeGame g;
    const char* missing = "error: game.win: the player's number is missing";
    // False means that there was nothing to decide: player 1 is already defeated, player 2 belongs
    // to nobody and 99 does not exist. Player 3 can still be defeated although marked as a winner,
    // and can no longer win after that. Once player 0 has won, neither a second win nor a defeat
    // is accepted.
    expect_calls_in_tick(g.simulation,
                         {{"game.defeat(1)", "false"},
                          {"game.defeat(99)", "false"},
                          {"game.defeat(3)", "true"},
                          {"game.player(3).playing", "false"},
                          {"game.win(3)", "false"},
                          {"game.win(1)", "false"},
                          {"game.win(2)", "false"},
                          {"game.win(99)", "false"},
                          {"game.win(-1)", "false"},
                          {"game.win('0')", missing},
                          {"game.win()", missing},
                          {"game.defeat(0.0)", "error: game.defeat: the player's number is missing"},
                          {"game.win(0)", "true"},
                          {"game.player(0).won", "true"},
                          {"game.win(0)", "false"},
                          {"game.defeat(0)", "false"}});
    EXPECT_TRUE(g.game.world.outcome);
}

// --- missions ------------------------------------------------------------------------------------

TEST(GameChanges, MissionsAreReadAndSetFromTablesOfGoals) {
    // Without this good the name pearls would be refused in a goods goal, as gems is further down.
    ChangeGame g;
    ASSERT_TRUE(g.game.world.goods.restore({60, "harbour:pearls", 10, 2, "", {}}).ok());
    g.game.world.goods.list(60);
    // Builds the expected error text, so that each limit is written once and next to the goal it
    // belongs to.
    const auto range = [](const char* name, const char* from, const char* to) {
        return std::string("error: game.set_mission: ") + name + " must be a whole number from " + from +
               " to " + to;
    };
    const std::string inhabitants = range("inhabitants", "0", "2147483647");
    // The lowest 32-bit value is left out, so the range is the same on both sides of zero and
    // -2147483648 is refused.
    const std::string balance = range("balance", "-2147483647", "2147483647");
    const std::string cities = range("cities", "0", "2147483647");
    const std::string city_class = range("city.class", "0", "255");
    // The largest number of tons whose 32nds still fit 32 unsigned bits: 134217727 * 32 =
    // 4294967264, and one ton more would reach 2^32.
    const std::string tons = range("the tons of tools", "0", "134217727");
    const std::string goods = "error: game.set_mission: goods must be a table of goods' names and tons";
    // Player 0's new mission leaves the one he shared with player 3 as it was. A table without a
    // real goal, such as {}, only a text or castle = false, takes the mission away, yet an empty
    // city table counts as a goal with zeros. A refused table changes nothing, so the goods goal
    // is still there after the long run of errors. The goals are checked before the player: 99
    // with a wrong table is an error, with a good one just false.
    expect_calls_in_tick(
        g.simulation,
        {{"game.mission(0)",
          "{cities=5 text=F\xC3\xBCnf St\xC3\xA4"
          "dte}"},
         {"game.mission(1)", "{inhabitants=800 other=true text=}"},
         {"game.mission(2)", "nil"},
         {"game.mission(4)", "nil"},
         {"game.mission(-1)", "nil"},
         {"game.mission(1.0)", "error: game.mission: the player's number is missing"},
         {"game.set_mission(0, {cities = 3, text = 'Drei St\xC3\xA4"
          "dte'})",
          "true"},
         {"game.mission(0)",
          "{cities=3 text=Drei St\xC3\xA4"
          "dte}"},
         {"game.mission(3).cities", "5"},
         {"game.set_mission(0)", "true"},
         {"game.mission(0)", "nil"},
         {"game.set_mission(3, nil)", "true"},
         {"game.mission(3)", "nil"},
         {"game.set_mission(0, {cities = 1})", "true"},
         {"game.set_mission(0, {})", "true"},
         {"game.mission(0)", "nil"},
         {"game.set_mission(0, {cities = 1})", "true"},
         {"game.set_mission(0, {text = 'only words'})", "true"},
         {"game.mission(0)", "nil"},
         {"game.set_mission(0, {castle = false})", "true"},
         {"game.mission(0)", "nil"},
         {"game.set_mission(0, {castle = true})", "true"},
         {"game.mission(0)", "{castle=true text=}"},
         {"game.set_mission(0, {city = {}})", "true"},
         {"game.mission(0)", "{city={class=0 count=0 inhabitants=0} text=}"},
         {"game.set_mission(0, {city = {class = 2, count = 3, inhabitants = 400}, cathedral = true, "
          "balance = -5, trade_balance = 7, defeated = 2, inhabitants = 9})",
          "true"},
         {"game.mission(0)",
          "{balance=-5 cathedral=true city={class=2 count=3 inhabitants=400} defeated=2 inhabitants=9 text= "
          "trade_balance=7}"},
         {"game.set_mission(0, {goods = {['halvoria:tools'] = 5, pearls = 7}})", "true"},
         {"game.mission(0).goods", "{halvoria:tools=5 harbour:pearls=7}"},
         {"game.set_mission(0, {inhabitants = -1})", inhabitants.c_str()},
         {"game.set_mission(0, {balance = -2147483648})", balance.c_str()},
         {"game.set_mission(0, {cities = 2.0})", cities.c_str()},
         {"game.set_mission(0, {text = 5, balance = 'x'})", balance.c_str()},
         {"game.set_mission(0, {city = {class = 256}})", city_class.c_str()},
         {"game.set_mission(0, {city = {size = 1}})", "error: game.set_mission: a city goal has no size"},
         {"game.set_mission(0, {city = 5})", "error: game.set_mission: city must be a table"},
         {"game.set_mission(0, {goods = {tools = -1}})", tons.c_str()},
         {"game.set_mission(0, {goods = {5}})", goods.c_str()},
         {"game.set_mission(0, {goods = 'tools'})", goods.c_str()},
         {"game.set_mission(0, {goods = {a = 1, b = 2, c = 3}})",
          "error: game.set_mission: at most two goods"},
         {"game.set_mission(0, {goods = {['halvoria:tools'] = 5, gems = 1}})",
          "error: game.set_mission: the goal names harbour:gems, a good this game does not know"},
         {"game.set_mission(0, {castle = 1})", "error: game.set_mission: castle must be true or false"},
         {"game.set_mission(0, {text = 5})", "error: game.set_mission: text must be a string"},
         {"game.set_mission(0, {wealth = 1})", "error: game.set_mission: there is no goal wealth"},
         {"game.set_mission(0, 5)", "error: game.set_mission: the goals must be a table"},
         {"game.set_mission('0')", "error: game.set_mission: the player's number is missing"},
         {"game.mission(0).goods", "{halvoria:tools=5 harbour:pearls=7}"},
         {"game.set_mission(99, {cities = 1})", "false"},
         {"game.set_mission(99, {cities = 'x'})", cities.c_str()},
         {"game.set_mission(2, {cities = 1})", "false"},
         {"game.set_mission(1, {cities = 2})", "true"},
         {"game.mission(1)", "{cities=2 text=}"}});
    const sim::World& w = g.game.world;
    // Player 1 is a computer player, and his new mission carries this goal bit although the script
    // gave only cities; game.mission does not report it as other. The mission is found through the
    // player's index, as set_mission may have put it in another place.
    EXPECT_NE(w.missions[w.players[1].mission].goals & sim::kGoalComputers, 0u);
    // A player that belongs to nobody is refused a mission and must keep the mark for having none.
    EXPECT_EQ(w.players[2].mission, 255);
}

}  // namespace
}  // namespace tavro::script
