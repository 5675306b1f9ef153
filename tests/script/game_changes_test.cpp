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
    std::string script = std::string(kShow) + "function on_second()\n";
    Lines expected;
    for (const Case& c : cases) {
        script += "check(function() return " + std::string(c.call) + " end)\n";
        expected.emplace_back(c.seen);
    }
    script += "end\n";
    GameScripts host({{package, script, ""}}, simulation.world);
    simulation.world.time_ms = (simulation.world.time_ms / 1000 + 1) * 1000;
    host.after_tick(simulation, {});
    const Lines seen = printed(host);
    ASSERT_EQ(seen.size(), expected.size()) << ::testing::PrintToString(seen);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << cases[i].call;
}

// The reading functions' game with what the changing ones need: Ren&eacute;'s
// city holds 10 t of tools in a store of 30 t and holds 3.5 t back; land
// units of every state; a mission that players 0 and 3 share and one of
// Halvoria's with goals that scripts cannot name.
struct ChangeGame : ApiGame {
    static constexpr std::uint8_t kTools = 22;

    ChangeGame() {
        sim::World& w = game.world;
        sim::City& city = *w.city(1, 0);
        city.ensure_ware(kTools);
        city.stock[kTools] = 10 * 32;
        city.reserved[kTools] = 3 * 32 + 16;
        city.capacity = 30 * 32;
        sim::City& hill = *w.city(2, 0);
        hill.ensure_ware(kTools);
        hill.capacity = 100;
        hill.stock[kTools] = 69;

        const auto unit = [&](std::uint8_t owner, std::uint8_t activity, std::int32_t x, std::int32_t y) {
            sim::Soldier s;
            s.owner = owner;
            s.figure = 40;
            s.x = x;
            s.y = y;
            s.island = owner == 255 ? 0xFFFF : 0;
            s.health = 20 * 32 + 31;
            s.activity = activity;
            w.add_soldier(std::move(s));
            return w.soldiers.back().id;
        };
        standing = unit(0, sim::Military::kIdle, 10 * 4096 + 1024, 3 * 4096);
        dying = unit(0, sim::Military::kDying, 4096, 4096);
        housed = unit(0, sim::Military::kHealing, 2 * 4096, 4096);
        stray = unit(255, sim::Military::kIdle, 5 * 4096, 5 * 4096);
        beaten = unit(1, sim::Military::kIdle, 6 * 4096, 6 * 4096);

        sim::Mission shared;
        shared.goals = sim::kGoalCities;
        shared.cities = 5;
        shared.text =
            "F\xFCnf St\xE4"
            "dte";
        sim::Mission halvoria;
        halvoria.goals = sim::kGoalIslands1 | sim::kGoalInhabitants;
        halvoria.inhabitants = 800;
        halvoria.losses = 1;
        w.missions = {shared, halvoria};
        w.players[0].mission = 0;
        w.players[3].mission = 0;
        w.players[1].mission = 1;
        w.players[2].mission = 255;
    }

    std::uint32_t standing = 0, dying = 0, housed = 0, stray = 0, beaten = 0;
};

// --- the top level ---------------------------------------------------------------------

TEST(GameChanges, AtTheTopLevelEveryChangingFunctionFailsWhateverItsArguments) {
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
    for (std::size_t i = 0; i < calls.size(); ++i) cases.push_back({texts[i].c_str(), errors[i].c_str()});
    cases.push_back({"#game.units()", "4"});
    cases.push_back({"game.mission(0).cities", "5"});
    const std::uint64_t before = g.simulation.state_hash_anew();
    expect_calls(g, cases);
    EXPECT_EQ(g.simulation.state_hash_anew(), before);
}

TEST(GameChanges, TheSecondScriptSeesTheWorldAsTheFirstOneLeftIt) {
    ChangeGame g;
    const std::string handler = "function on_second() ";
    GameScripts host(
        {{"first", handler + "print(game.add_money(0, 250)) game.set_peace(0, 3, false) end", ""},
         {"second", handler + "print(game.player(0).money, game.relation(0, 3).peace) end", ""}},
        g.game.world);
    g.game.world.time_ms = 62000;
    host.after_tick(g.simulation, {});
    EXPECT_EQ(printed(host), (Lines{"5250", "5250\tnone"}));
}

// --- treaties and buildings --------------------------------------------------------------

TEST(GameChanges, TreatiesAreSetInBothDirections) {
    ChangeGame g;
    const char* kNeeded = "error: game.set_peace: two players' numbers and true or false are needed";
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
    sim::fixture::Settlements site;
    sim::Simulation simulation{site.world, site.table, site.figures, sim::Rules{}};

    BuildGame() { site.world.set_own_buildings({{"harbour:lookout", sim::fixture::kLookout}}); }
};

TEST(GameChanges, BuildingsArePlacedDemolishedAndDestroyed) {
    BuildGame g;
    using S = sim::fixture::Settlements;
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
    const std::string bare_number = "game.build(0, 0, '" + lookout + "', 9, 1)";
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
    const auto type_at = [&](std::int32_t x, std::int32_t y) {
        const assets::BuildingType* type = g.site.type_at(x, y);
        return type != nullptr ? type->id : 0;
    };
    EXPECT_EQ(type_at(9, 1), sim::fixture::kLookout);
    EXPECT_EQ(type_at(9, 5), sim::fixture::kLookout);
    EXPECT_EQ(type_at(1, 0), sim::fixture::kHouse);
    EXPECT_EQ(g.site.cell(1, 0).city, S::kHome);
    EXPECT_NE(type_at(15, 4), sim::fixture::kHouse);
    EXPECT_NE(type_at(13, 4), sim::fixture::kHouse);
    EXPECT_EQ(g.simulation.state_hash(), g.simulation.state_hash_anew());
}

TEST(GameChanges, ABuildThatCannotBePaidOrIsNotAllowedAnswersWhyNot) {
    BuildGame g;
    g.site.edit(sim::fixture::kHouse).cost_money = 10;
    g.site.world.players[0].gold = 0;
    g.site.world.players[1].state = sim::PlayerState::defeated;
    const std::string house = std::to_string(sim::fixture::kHouse);
    const std::string poor = "game.build(0, 0, " + house + ", 1, 0)";
    const std::string out = "game.build(1, 0, " + house + ", 13, 6)";
    expect_calls_in_tick(g.simulation, {{poor.c_str(), "not enough gold"}, {out.c_str(), "refused"}});
    EXPECT_TRUE(g.site.world.blueprints.empty()) << "a refused building leaves no blueprint";
    EXPECT_NE(g.site.type_at(1, 0)->id, sim::fixture::kHouse);
}

}  // namespace
}  // namespace tavro::script
