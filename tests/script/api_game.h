/*
 * Lua call expressions are turned into scripts here, run by a script host over a prepared world,
 * and compared with the lines they print. ApiGame owns the world and the simulation, its host
 * method puts the Lua helpers before the script, and printed empties the host's notes. The chunk
 * runs while the host is being built, so a change to the world that top-level calls should see
 * must come before that.
 */
#pragma once

// The game that the tests of the table `game` run their scripts over, and a
// way to see what each call answers.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/game_scripts.h"
#include "sim/simulation.h"
#include "tests/sim/simulation_fixture.h"

namespace tavro::script::fixture {

using Lines = std::vector<std::string>;

// Prints each checked call's result as a sorted, one-line text, or its error.
inline constexpr std::string_view kShow = R"lua(
local function show(v)
  if type(v) ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. show(v[k]) end
  return "{" .. table.concat(parts, " ") .. "}"
end
function check(f)
  local ok, r = pcall(f)
  -- The error without the place in the chunk that the sandbox puts first.
  print(ok and show(r) or ("error: " .. (tostring(r):gsub("^[^:]*:%d+: ", ""))))
end
)lua";

// A game of four players, their cities, ships, markers and treaties, made
// for the reading functions.
struct ApiGame {
    sim::fixture::Game game{3, 0};
    sim::Simulation simulation{game.world, game.buildings, game.figures, sim::Rules{}};

    ApiGame() {
        sim::World& w = game.world;
        w.seed_random(77);
        sim::Faction settlers, smugglers;
        settlers.id = "halvoria:settlers";
        smugglers.id = "harbour:smugglers";
        // Players hold an index into this list: 1 makes player 0 a smuggler, while player 1's 9
        // lies past the end and reads as the first faction.
        w.factions = {settlers, smugglers};
        const auto player = [](sim::PlayerKind kind, const char* name, std::int32_t gold,
                               std::uint8_t faction) {
            sim::Player p = sim::fixture::make_player(kind);
            p.name = name;
            p.gold = gold;
            p.faction = faction;
            return p;
        };
        w.players = {player(sim::PlayerKind::human, "Ren\xE9", 5000, 1),
                     player(sim::PlayerKind::computer, "Bruno", -20, 9),
                     player(sim::PlayerKind::nobody, "Natives", 0, 0),
                     player(sim::PlayerKind::human, "Dora", 7, 0)};
        w.players[1].state = sim::PlayerState::defeated;
        w.players[3].won = 1;
        // The reset comes first so that the single relations below stand on top of its starting
        // state. The alliance value 9 is one that scripts read as none.
        w.diplomacy.reset(w.players, w.factions);
        w.diplomacy.relation(0, 1).peace = sim::treaty_offered;
        w.diplomacy.relation(1, 0).peace = sim::treaty_received;
        w.diplomacy.relation(0, 1).trade = sim::treaty_in_force;
        w.diplomacy.relation(1, 0).trade = sim::treaty_in_force;
        w.diplomacy.relation(0, 3).alliance = 9;

        const auto city = [](std::uint16_t island, std::uint8_t number, std::uint8_t owner, const char* name,
                             std::vector<std::uint32_t> residents) {
            sim::City c;
            c.island = island;
            c.number = number;
            c.owner = owner;
            c.name = name;
            c.residents = std::move(residents);
            return c;
        };
        // Player 0 has 10 + 20 + 5 = 35 inhabitants over two cities; owner 255 stands for no
        // player.
        std::vector<sim::City> cities = {city(1, 0, 0, "K\xF6nigshafen", {10, 20}),
                                         city(1, 1, 255, "Free", {4}), city(2, 0, 0, "Hill", {5}),
                                         city(3, 2, 1, "Fort", {})};
        // Stock counts 32nds of a ton and has entries only for wares 0 to 9: 95 reads as 2 tons,
        // 31 as 0, and ware 24, past the end, as 0.
        cities[0].stock.assign(10, 0);
        cities[0].stock[5] = 95;
        cities[0].stock[2] = 31;
        w.set_cities(std::move(cities));

        sim::Ship gull;
        gull.id = 7;
        gull.name = "M\xF6we";
        gull.owner = 0;
        gull.figure = 3;
        gull.x = 10;
        gull.y = 12;
        gull.cannons = 4;
        sim::Ship wreck = gull;
        wreck.id = 8;
        wreck.owner = 1;
        wreck.sunk = true;
        sim::Ship trader;
        trader.id = 9;
        trader.name = "Trader";
        trader.free_trader = 1;
        w.ships = {gull, wreck, trader};

        // The numbers are shape, x, y, width and height, so the bay covers x 10 to 12 and y 20 to
        // 21.
        w.markers = {{"harbour", 0, 5, 6, 1, 1}, {"bay", 1, 10, 20, 3, 2}};
        w.time_ms = 61999;
    }
    ~ApiGame() { simulation.script_host = nullptr; }

    GameScripts host(const std::string& script, const std::string& package = "harbour") {
        return GameScripts({{package, std::string(kShow) + script, ""}}, game.world);
    }
};

// Taking the notes empties the host, so a second call returns only what was printed since. Errors
// get "! " in front, which makes a failed chunk show up as a line that no case expects.
inline Lines printed(GameScripts& host) {
    Lines lines;
    for (const ScriptNote& note : host.take_notes()) lines.push_back((note.error ? "! " : "") + note.text);
    return lines;
}

// Each call at the top level of a chunk, with what the script sees.
struct Case {
    // Both pointers are borrowed: text built at run time must outlive the case.
    const char* call;
    const char* seen;
};

// Each check prints exactly one line, result or error, so line i belongs to case i. The sizes are
// compared first because the loop indexes expected and cases by the lines seen.
inline void expect_calls(ApiGame& g, const std::vector<Case>& cases) {
    std::string script;
    Lines expected;
    for (const Case& c : cases) {
        script += "check(function() return " + std::string(c.call) + " end)\n";
        expected.emplace_back(c.seen);
    }
    GameScripts host = g.host(script);
    const Lines seen = printed(host);
    ASSERT_EQ(seen.size(), expected.size()) << ::testing::PrintToString(seen);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << cases[i].call;
}

}  // namespace tavro::script::fixture
