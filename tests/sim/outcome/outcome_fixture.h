#pragma once

// A game of every kind of player for the outcome's tests: two people, a
// computer, pirates and natives; a city of each on four islands with
// residents of five classes; fertile islands and deposits; ships among them
// a sunk one and a trade cart; and two craters on the natives' island.

#include <cstdint>

#include "sim/outcome/mission.h"
#include "sim/world/faction.h"
#include "sim/world/world.h"
#include "tests/sim/ship_figures.h"
#include "tests/sim/simulation_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint8_t kFirstHuman = 0;
inline constexpr std::uint8_t kSecondHuman = 1;
inline constexpr std::uint8_t kComputer = 2;
inline constexpr std::uint8_t kPirates = 3;
inline constexpr std::uint8_t kNatives = 4;
inline constexpr std::uint8_t kPirateFaction = 2;
inline constexpr std::uint8_t kNativeFaction = 3;

struct OutcomeGame : Game {
    OutcomeGame() : Game(4, 0) {
        figures = ship_figures();
        figures.types[kSloop].cannons = 4;
        figures.types[assets::FigureTable::kUnitFamilies[0]].present = true;
        world.set_factions(base_factions());
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::human),
                         make_player(PlayerKind::computer), make_player(PlayerKind::nobody, kPirateFaction),
                         make_player(PlayerKind::nobody, kNativeFaction)};
        world.diplomacy.reset(world.players, world.factions);
        buildings.classes.resize(5);
        for (std::size_t k = 0; k < 5; ++k)
            buildings.classes[k].hiscore_weight = static_cast<std::uint32_t>(k + 1);
        const std::uint8_t owners[] = {kFirstHuman, kSecondHuman, kComputer, kNatives};
        for (std::uint16_t i = 0; i < 4; ++i) {
            City city = make_city(i, 0, owners[i]);
            city.residents = {100u * (i + 1u), 50, 20, 10, 5};
            city.capacity = 320;
            world.add_city(city);
            // The city covers the island's left half.
            for (std::uint32_t y = 0; y < kIslandSide; ++y) {
                for (std::uint32_t x = 0; x < kIslandSide / 2; ++x)
                    world.islands[i].map.set_owner(x, y, owners[i], 0);
            }
        }
        world.islands[0].fertility = 1u << 1;  // ware 46
        world.islands[2].fertility = (1u << 1) | (1u << 3);
        world.islands[1].deposits.push_back({2, 1, 1, {}, 0, 32});
        world.islands[3].deposits.push_back({2, 1, 1, {}, 0, 31});
        world.islands[3].craters = {{5, 5, 0}, {1, 5, 0}};
        add_ship(kFirstHuman, 21, false);
        add_ship(kSecondHuman, 21, true);
        add_ship(kComputer, Ship::kTradeCart, false);
    }

    std::uint32_t add_ship(std::uint8_t owner, std::uint16_t figure, bool sunk) {
        Ship ship;
        ship.owner = owner;
        ship.figure = figure;
        ship.sunk = sunk;
        ship.x = 40;
        ship.y = 40;
        const std::uint32_t id = world.next_ship_id;
        world.add_ship(ship);
        return id;
    }

    // Gives the player a mission of its own and answers it for setting up.
    Mission& give_mission(std::uint8_t player, std::uint32_t goals) {
        Mission m;
        m.goals = goals;
        world.missions.push_back(m);
        world.players[player].mission = static_cast<std::uint8_t>(world.missions.size() - 1);
        return world.missions.back();
    }
};

}  // namespace tavro::sim::fixture

namespace tavro::sim::outcome_names {

// The fixture's names as the outcome's tests use them.
using fixture::kComputer;
using fixture::kFirstHuman;
using fixture::kNatives;
using fixture::kPirates;
using fixture::kSecondHuman;
using fixture::make_city;
using fixture::make_island;
using fixture::make_player;

}  // namespace tavro::sim::outcome_names
