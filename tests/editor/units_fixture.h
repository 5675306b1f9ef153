#pragma once

// Worlds and figures for the tests of ships, land units, carts, routes and
// patrols placed in the editor: the players' scenario world with a free
// trader, roads by its first city's market, sea and a beach on its first
// island; and the figure table of the game's ships, units and cart with one
// package family and one package ship.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "assets/figure_table.h"
#include "editor/operation.h"
#include "halvkit/core/result.h"
#include "sim/world/world.h"
#include "tests/editor/players_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor::fixture {

inline constexpr std::uint16_t kSloop = 21;
inline constexpr std::uint16_t kTraderShip = 29;
inline constexpr std::uint16_t kPirateShip = 31;
inline constexpr std::uint16_t kSpearman = 33;
inline constexpr std::uint16_t kPackageFamily = 41;  // 41 to 44
inline constexpr std::uint16_t kPackageShip = 45;
inline constexpr std::uint32_t kShipStrength = 3200;
inline constexpr std::uint32_t kUnitStrength = 640;
inline constexpr std::uint8_t kTraderSlot = 4;
inline constexpr std::uint8_t kPirateSlot = 5;
inline constexpr std::uint8_t kNativeSlot = 6;

inline assets::FigureTable unit_figures() {
    assets::FigureTable figures;
    figures.types.resize(50);
    const auto define = [&](std::uint16_t number, std::uint8_t holds) {
        assets::FigureType& type = figures.types[number];
        type.number = number;
        type.present = true;
        type.speed = 500;
        type.health = kShipStrength;
        type.combat_health = kUnitStrength;
        type.holds = holds;
    };
    for (std::uint16_t f = 1; f <= 16; ++f) define(f, 0);
    for (std::uint16_t f = 21; f <= 32; ++f) define(f, 3);
    define(kSpearman, 0);
    define(sim::Ship::kTradeCart, 0);
    for (std::uint16_t f = kPackageFamily; f < kPackageFamily + 4; ++f) define(f, 0);
    define(kPackageShip, 5);
    figures.unit_families.push_back(kPackageFamily);
    figures.ships.push_back({kPackageShip, 0});
    return figures;
}

// The players' scenario world with the free trader in slot 4, sea at island
// 0's tile (23, 13), a beach ruin at (23, 0) and a road at (9, 3) to (9, 5)
// beside the market of city 0 (world tiles are island tiles plus (10, 10)),
// and a lone road at (12, 12) that reaches no store.
struct UnitWorld : ScenarioWorld {
    assets::FigureTable figures = unit_figures();

    UnitWorld() {
        world.players[kTraderSlot] = party(6, sim::FactionBehaviour::free_trader);
        world.diplomacy.reset(world.players, world.factions);
        put(0, sim::fixture::kSea, 23, 13, 255, 255);
        put(0, sim::fixture::kRuinShore, 23, 0, 255, 255);
        for (std::uint32_t y = 3; y <= 5; ++y) put(0, sim::fixture::kRoad, 9, y, 0, 0);
        put(0, sim::fixture::kRoad, 12, 12, 0, 255);
    }
};

// The world an edit made; the edit must have succeeded.
inline sim::World edited(const sim::World& world,
                         const halvkit::core::Result<std::unique_ptr<Operation>>& edit) {
    sim::World copy = world;
    if (edit.ok()) edit.value()->apply(copy);
    return copy;
}

// What an edit answered: its refusal's text, or "accepted".
template <typename R>
std::string refusal_of(const R& result) {
    return result.ok() ? std::string("accepted") : result.error().message;
}

}  // namespace tavro::editor::fixture
