#pragma once

// A home city that wants a colony: the needs town at stage 0x15 as the
// player's home, with 50 t each of wood, tools and bricks in store, gold
// above a colony's money, residents of three classes (the third asks for
// tobacco goods and spices besides alcohol), a sloop lying at its Kontor,
// and east of it an island of no city, explored, fully fertile for grapes:
// grass, then forest, a beach and sea in its last columns.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/world/world.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/town/needs_fixture.h"
#include "tests/sim/ship_figures.h"

namespace tavro::sim::fixture::colony {

using namespace fixture::needs;

inline constexpr std::uint8_t kWood = 23;
inline constexpr std::uint8_t kTools = 22;
inline constexpr std::uint8_t kFood = 14;
inline constexpr std::uint8_t kAlcohol = 18;
inline constexpr std::uint8_t kTobaccoGoods = 15;
inline constexpr std::uint8_t kSpiceGoods = 16;
inline constexpr std::uint8_t kGrapes = 50;
inline constexpr std::uint16_t kFertileIsland = 4;
inline constexpr std::uint32_t kFertileX = 50;
inline constexpr std::uint32_t kFertileY = 12;
inline constexpr std::uint32_t kFertileWidth = 47;
inline constexpr std::uint32_t kFertileHeight = 48;
inline constexpr std::uint32_t kColonyStock = 50 * 32;
inline constexpr std::int32_t kColonyGold = 60000;
// World tiles off the home city's Kontor.
inline constexpr std::int32_t kAtKontorX = 7;
inline constexpr std::int32_t kAtKontorY = 13;

// Citizens, a third class, drink and ask for tobacco goods and spices.
inline void add_citizens(assets::BuildingTable& table) {
    assets::ResidentClass citizens = table.classes.back();
    citizens.number = 2;
    citizens.service_class = 2;
    citizens.max_per_house = 10;
    citizens.tax = 32;
    citizens.needs = {{kFood, 4}, {kCloth, 3}, {kAlcohol, 2}, {kTobaccoGoods, 2}, {kSpiceGoods, 2}};
    table.classes.push_back(citizens);
}

// The island's crops grow surely there.
inline void make_fertile(WorldIsland& island, std::initializer_list<std::uint8_t> crops) {
    for (const std::uint8_t crop : crops) island.header().fertility |= std::uint32_t{1} << (crop - 45);
}

// The fertile island, added to the game after the town's.
inline void add_fertile_island(Game& game) {
    const std::uint32_t width = kFertileX + kFertileWidth + 10;
    const std::uint32_t height = kFertileY + kFertileHeight + 2;
    EXPECT_TRUE(
        game.world
            .resize(std::max(game.world.width, width), std::max(game.world.height, height), &game.buildings)
            .ok());
    WorldIsland island = make_island(10, kFertileX, kFertileY, kFertileWidth, kFertileHeight);
    island.size_class = 2;
    for (std::uint32_t y = 0; y < kFertileHeight; ++y) {
        for (std::uint32_t x = 0; x < kFertileWidth; ++x) {
            const std::uint32_t from_sea = kFertileWidth - 1 - x;
            const std::uint32_t id = from_sea < 6    ? town::kSea
                                     : from_sea == 6 ? town::kBeach
                                     : from_sea < 22 ? kTrees
                                                     : kGrassTile;
            (void)island.map.load(*game.buildings.by_id(id), static_cast<std::int32_t>(x),
                                  static_cast<std::int32_t>(y), 0, 0, 255, 255, true, 0);
        }
    }
    make_fertile(island, {kGrapes});
    island.set_explored(kComputer);
    EXPECT_TRUE(game.world.add_island(std::move(island), &game.buildings).ok());
}

struct ColonyTown : NeedsTown {
    // The game starts at `start_ms`.
    explicit ColonyTown(Rules rules = {}, const std::function<void(assets::BuildingTable&)>& adjust = {},
                        std::uint64_t start_ms = 0)
        : NeedsTown(
              std::move(rules),
              [&adjust](assets::BuildingTable& table) {
                  add_citizens(table);
                  if (adjust) adjust(table);
              },
              [start_ms](Game& game) {
                  game.figures = ship_figures();
                  add_fertile_island(game);
                  game.world.time_ms = start_ms;
              }) {
        at_home();
        plan().stage = 0x15;
        p().top_stage = 0x15;
        City& c = city();
        for (const std::uint8_t ware : {kWood, kTools, kBricks}) c.stock[ware] = kColonyStock;
        c.residents = {200, 100, 50};
        c.class_satisfaction.assign(3, 128);
        c.tax_rates.assign(3, 128);
        gold() = kColonyGold;
        w().add_ship(sloop_with(kComputer, {0, 0, 0, 0}, 0, kAtKontorX, kAtKontorY));
        ship_id = w().ships.back().id;
    }
    Ship& ship() { return *w().ship(ship_id); }
    ai::Settlement& s() { return p().settlement; }
    // The settlement ended long ago, so that the waits after it are over.
    void long_after_the_last() { s().changed_at = -100'000'000; }
    std::uint32_t ship_id = 0;
};

}  // namespace tavro::sim::fixture::colony
