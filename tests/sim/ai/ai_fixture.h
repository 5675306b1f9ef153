/*
 * Puts a World together in a fixed order, makes a Simulation over it and gives tests a short way
 * to the computer players' engine, state and records. AiGame owns both the game and the
 * Simulation, and its accessors for the computer players go through the Simulation. filled_record
 * needs no game: it makes a record from two numbers, for tests that save records and compare them.
 * A new saved field of AiPlayer needs a value there too, or a save that drops it would go
 * unnoticed.
 */
#pragma once

// A small running game for the computer players' tests: three grass islands,
// the five base factions and a sixth of settlers steered by a script, and the
// players a test names; and records filled in every saved field.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "sim/ai/ai_state.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/sim/simulation_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint8_t kSettlers = 0;
inline constexpr std::uint8_t kTraders = 1;
inline constexpr std::uint8_t kPirates = 2;
inline constexpr std::uint8_t kNatives = 3;
inline constexpr std::uint8_t kNeutral = 4;
// The place where the constructor's push_back puts the scripted faction; it holds only while
// base_factions() returns five entries.
inline constexpr std::uint8_t kScripted = 5;

struct AiGame {
    // Declared before sim so that it is built first and destroyed last, since sim refers into it.
    Game game{3, 0};
    std::unique_ptr<Simulation> sim;

    // `prepare` may change the game (its table, its islands) before the
    // Simulation is made over it.
    explicit AiGame(std::vector<Player> players, Rules rules = {}, std::uint64_t time_ms = 0,
                    const std::function<void(Game&)>& prepare = {}) {
        std::vector<Faction> factions = base_factions();
        // A copy and not a reference, because the push_back below may move the vector's elements.
        // Apart from its id and the scripted flag the faction stays as the settlers are.
        Faction scripted = factions[kSettlers];
        scripted.id = "test:scripted";
        scripted.scripted = true;
        factions.push_back(scripted);
        game.world.factions = std::move(factions);
        game.world.players = std::move(players);
        // Takes the players and factions, so both must be in the world by now. It is not repeated
        // after prepare, which has to reset the diplomacy itself if it changes either of them.
        game.world.diplomacy.reset(game.world.players, game.world.factions);
        game.world.time_ms = time_ms;
        // An empty std::function tests false; calling it would throw std::bad_function_call.
        if (prepare) prepare(game);
        sim = std::make_unique<Simulation>(game.world, game.buildings, game.figures, std::move(rules));
    }
    // The Simulation holds references into the game.
    AiGame(AiGame&&) = delete;

    World& world() { return game.world; }
    ai::Engine& engine() { return *sim->computers.engine; }
    ai::State& state() { return *sim->computers.state; }
    // The index counts the records of the computer players' state, not the world's players; at()
    // throws when there is no such record.
    ai::AiPlayer& record(std::size_t i) { return state().players.at(i); }
};

// A record whose every saved field differs from its default, for player
// `player` of a world with at least `players` players.
inline ai::AiPlayer filled_record(std::uint8_t player, std::uint8_t players) {
    ai::AiPlayer p;
    p.player = player;
    p.pirate = true;
    // Negative numbers, here and in the moods, show whether a save keeps the sign.
    p.step_timer = -123;
    p.logistics_timer = 4567;
    p.recruit_timer = 890;
    p.started_at = 11111;
    p.developed_at = 22222;
    p.city_count = 3;
    p.surveyed_cities = 2;
    p.tasks = {5, 9, 111};
    p.push_budget = 7;
    ai::Settlement& s = p.settlement;
    s.active = true;
    s.exploring = true;
    s.changed_at = 333;
    s.need = 1750;
    s.min_need = 250;
    s.ship = 42;
    s.island_cursor = 9;
    s.rounds = 4;
    s.crop = 47;
    s.last_crop = 46;
    s.island = 2;
    s.site_x = 12;
    s.site_y = 13;
    s.site_rotation = 3;
    s.approach_tries = 5;
    s.sailing = true;
    s.regions = {{1, 2, 3, 4, 500}, {6, 7, 8, 9, 1}};
    s.load_started = 777;
    s.load_mode = true;
    s.colony_crop = 255;
    s.colony_since = 888;
    s.colony_ship = 43;
    p.no_colony_island = true;
    p.has_city = true;
    p.city_island = 1;
    p.city_number = 2;
    p.settled = true;
    p.city_cursor = 6;
    p.has_home = true;
    p.home_island = 2;
    p.home_number = 1;
    p.layout_done = true;
    p.top_stage = 0x21;
    p.era = 3;
    // Slots 0 and 54 are the ends of the 55 entries a saved array has at least; 60 and 210 lie
    // beyond them and make the array longer.
    p.built_slots[0] = true;
    p.built_slots[54] = true;
    p.built_slots[60] = true;
    p.built_slots[210] = true;
    ai::CityPlan plan;
    plan.island = 1;
    plan.number = 2;
    plan.sweep_index = 3;
    plan.sweep_round = 4;
    plan.tower_ring = 5;
    plan.paving_ring = 6;
    plan.stage = 0x16;
    plan.stage_at = 4444;
    plan.land = 900;
    plan.land2 = 40;
    // Bit 32 is set on purpose: a version that keeps 32 bits of the flags brings back 0x13.
    plan.flags = 0x1'0000'0013;
    plan.slots[0] = {2, 0, 0};
    plan.slots[54] = {1, 2, 1};
    plan.slots[77] = {3, 1, 2};
    plan.slots[254] = {1, 1, 1};
    // A post at (0, 0) is not the same as no post, so a save must not use zeros to mean that the
    // tile is absent.
    plan.doctor_tile = ai::GuardPost{0, 0};
    plan.markets = {{3, 4}, {5, 6}};
    plan.market_cursor = 1;
    plan.move_x = 7;
    plan.move_lack = 8;
    ai::CityPlan second;
    second.island = 2;
    second.number = 1;
    second.flags = 2;
    // The plans are copied here, so later changes to plan or second would not reach the record.
    p.plans = {plan, second};
    ai::Search& q = p.search;
    q.segment = 1;
    q.x = 2;
    q.y = 3;
    q.left = -4;
    q.start_x = 5;
    q.start_y = 6;
    q.placement = 7;
    q.building = 22101;
    // Cut to 32 bits this becomes 1, as bit 33 is lost.
    q.mask = 0x2'0000'0001;
    q.slot = 212;
    q.progress = 9;
    q.best_x = 10;
    q.best_y = 11;
    q.end_x = 12;
    q.end_y = 13;
    q.best_score = 14;
    q.market_distance = 15;
    q.turned = 1;
    q.aux_x = 16;
    q.aux_y = 17;
    q.claim_x = 18;
    q.claim_y = 19;
    q.move_x = 20;
    q.move_lack = 21;
    p.segments = {{1, 2, 5, 2, 1, 0, 0, 4, true}, {3, 9, 3, 4, 0, -1, 3, 5, false}};
    p.reservation = {1234, 1, 2, 3, 4, 1, 2};
    p.has_yard = true;
    p.yard_wanted = true;
    p.style_seed = 0xABCDEF;
    p.yard_island = 1;
    p.yard_x = 14;
    p.yard_y = 15;
    p.castle_island = 1;
    p.castles = {{1, 2, -1, 4}};
    p.recruit_turn = 2;
    p.recruit_cursor = 3;
    p.scan_cursor = 4;
    // moods, relations_seen and stances get one entry for each player of the world, the record's
    // own player included.
    p.moods.assign(players, -17);
    p.diplomacy_timer = 1234;
    p.relations_seen.assign(players, 0x30);
    p.relations_changed = true;
    p.ship_notes = {{42, 5, 513, 80, 3, true, 2, 1, true}, {43, 0, 0, 0, 0, false, 0, 0, false}};
    p.fleet_target = 4;
    p.ships_per_city = 2;
    p.fleet_changed_at = 5555;
    p.left_islands = {{2, 6666}};
    p.character = 2;
    p.goal = 3;
    p.next_strategy = 7777;
    p.goal_changed_at = 8888;
    p.stances.assign(players, 1);
    // Player 0 gets 1 and the others get 0, so a record never names its own player as the target.
    p.war_target = static_cast<std::uint8_t>(player == 0 ? 1 : 0);
    p.war_started = 9999;
    p.war_next_look = 10000;
    p.war_looks = 2;
    p.war_measure = 321;
    p.war_ended = 12345;
    p.arming = true;
    return p;
}

}  // namespace tavro::sim::fixture
