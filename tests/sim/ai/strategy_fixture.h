#pragma once

// A game for the computer players' strategy, war and diplomacy tests: a
// person and computers (players 1 and up) at 100 s of game time, with the
// army figures, optionally the pirates last. The planner's home city lies on
// island 0 with its Kontor; the land units stand on island 2, where nobody
// lives, so that they spoil no mood.

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ai/engine.h"
#include "sim/forces/diplomacy.h"
#include "sim/orders/command.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint8_t kStrategyPerson = 0;
inline constexpr std::uint8_t kStrategyPlanner = 1;
inline constexpr std::uint8_t kStrategyOther = 2;
inline constexpr std::uint64_t kStrategyStart = 100000;

// The orders of one kind among those a test's engine gave, in order.
template <typename T>
std::vector<T> orders_of(const std::vector<Command>& orders) {
    std::vector<T> list;
    for (const Command& c : orders) {
        if (const T* o = std::get_if<T>(&c)) list.push_back(*o);
    }
    return list;
}

struct StrategyGame {
    AiGame g;

    // `prepare` may change the game further before the Simulation is made.
    explicit StrategyGame(std::size_t computers = 2, Rules rules = {}, bool pirates = false,
                          const std::function<void(Game&)>& prepare = {})
        : g(players(computers, pirates), rules, kStrategyStart, [&](Game& game) {
              game.figures = army_figures();
              if (prepare) prepare(game);
          }) {}

    static std::vector<Player> players(std::size_t computers, bool pirates) {
        std::vector<Player> list = {make_player(PlayerKind::human)};
        for (std::size_t i = 0; i < computers; ++i) list.push_back(make_player(PlayerKind::computer));
        if (pirates) list.push_back(make_player(PlayerKind::nobody, kPirates));
        return list;
    }

    ai::Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    ai::AiPlayer& record(std::uint8_t player) {
        for (ai::AiPlayer& p : g.state().players) {
            if (p.player == player) return p;
        }
        ADD_FAILURE() << "no record of player " << int{player};
        return g.state().players.front();
    }
    // The planner, settled in its home city with 5000 gold.
    ai::AiPlayer& planner() { return settle(kStrategyPlanner, 0, 0); }
    // A computer settled in its home city, (island, number), with 5000 gold.
    ai::AiPlayer& settle(std::uint8_t player, std::uint16_t island, std::uint8_t number) {
        ai::AiPlayer& p = record(player);
        if (w().city(island, number) == nullptr) {
            City home = make_city(island, number, player);
            home.kontor_x = 2;
            home.kontor_y = 2;
            w().add_city(home);
        }
        w().players[player].gold = 5000;
        p.settled = true;
        p.has_home = true;
        p.home_island = island;
        p.home_number = number;
        p.city_count = 1;
        return p;
    }
    // A city of the other player on island 1, a few seconds' sail away.
    void neighbour(std::uint8_t owner) { w().add_city(make_city(1, owner, owner)); }
    void swordsmen(std::uint8_t owner, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            w().add_soldier(soldier_at(owner, kSwordsman, 2, 22, 2));
        }
    }
    // The mood of a toward b, -100 to 0 or 10 to 110, through the damage b did and
    // the tribute b paid.
    void mood(std::uint8_t a, std::uint8_t b, std::int32_t mood) {
        Relation& r = w().diplomacy.relation(a, b);
        r.tribute = mood > 0 ? 1u << 30 : 0;
        r.damage = static_cast<std::uint32_t>(mood > 0 ? (110 - mood) * 4 : -mood * 4);
        ASSERT_EQ(w().diplomacy.mood(w(), a, b, 0, w().time_ms), mood);
    }
    void war(std::uint8_t a, std::uint8_t b) {
        w().diplomacy.relation(a, b).peace = treaty_none;
        w().diplomacy.relation(b, a).peace = treaty_none;
    }
    // Both sides of a pair in one state of a treaty.
    void alliance(std::uint8_t a, std::uint8_t b) {
        w().diplomacy.relation(a, b).alliance = treaty_in_force;
        w().diplomacy.relation(b, a).alliance = treaty_in_force;
    }
};

}  // namespace tavro::sim::fixture
