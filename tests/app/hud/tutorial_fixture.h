/*
 * Builds the small world that tutorial tests start from and offers helpers to change it. Town's
 * constructor lays out islands, players and the home city through make(); a test then adds
 * buildings, roads and ships to `world` and calls run() for a simulation of the result. Changes
 * belong before run(), which replaces the simulation of the call before. settlement() does the
 * whole round with a new Tutorial and so replaces it too.
 */
#pragma once

// A home island with the player's Kontor, a second island and three players
// (player 2 plays pirates), for the tutorial's tests and benchmarks.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "app/hud/tutorial.h"
#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/sim/ship_figures.h"
#include "tests/sim/world_fixture.h"

namespace tavro_test::tutorial {

namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;
namespace ta = tavro::assets;
using tavro::app::Tutorial;
using tavro::app::TutorialFacts;
using tavro::app::TutorialView;

constexpr std::uint32_t kHut = 22001;     // 1 x 1
constexpr std::uint32_t kFisher = 21075;  // 2 x 2
constexpr std::uint32_t kWeaver = 20507;  // 2 x 2
constexpr std::uint32_t kSheep = 21515;   // 1 x 1
constexpr std::uint32_t kYard = 20341;    // the standard table's 3 x 3 shipyard
// Buildings are placed in island cells and ships on world tiles; the corner converts between them,
// so the Kontor's cell (12, 40) is world tile (22, 50).
constexpr std::int32_t kIslandX = 10;     // the home island's world corner
constexpr std::int32_t kIslandY = 10;
constexpr std::uint32_t kKontorX = 12;  // the home Kontor, island cells
constexpr std::uint32_t kKontorY = 40;
constexpr std::uint16_t kCavalryFigure = 50;
constexpr std::uint16_t kMusketFigure = 51;
constexpr std::uint16_t kSwordFigure = 52;

inline ta::BuildingTable tutorial_table() {
    fx::TableBuilder b(fx::standard_table());
    b.add(kHut, 1, 1, fx::kKindBuilding, 1);
    b.add(kFisher, 2, 2, fx::kKindBuilding, 1);
    b.add(kWeaver, 2, 2, fx::kKindBuilding, 1);
    b.add(kSheep, 1, 1, fx::kKindBuilding, 1);
    return b.table;
}

inline ta::FigureTable tutorial_figures() {
    ta::FigureTable figures = fx::ship_figures();
    // Figures are looked up by number, so the table must reach past 52. Slots that nobody fills,
    // such as 45, serve as figures the table lacks.
    figures.types.resize(60);
    const std::pair<std::uint16_t, std::int32_t> fighters[] = {
        {kCavalryFigure, 2}, {kMusketFigure, 3}, {kSwordFigure, 1}};
    for (const auto& [number, kind] : fighters) {
        figures.types[number].number = number;
        figures.types[number].kind = kind;
        figures.types[number].present = true;
        figures.types[number].health = 3200;
    }
    return figures;
}

// A large island whose ten left columns are sea, the player's Kontor on its
// west coast; a small island of nobody to the east; player 2 plays pirates.
struct Town {
    ta::BuildingTable table = tutorial_table();
    ta::FigureTable figures = tutorial_figures();
    ts::World world{220, 160};
    // Declared last and therefore destroyed first, before the world, table and figures it was
    // built from.
    std::unique_ptr<ts::Simulation> simulation;

    // The work sits in make() because a fatal gtest assertion returns from its function, which
    // needs a void function and does not compile in a constructor.
    Town() { make(); }
    Town(const Town&) = delete;
    Town& operator=(const Town&) = delete;

    void make() {
        ts::WorldIsland home = fx::make_island(1, kIslandX, kIslandY, 110, 100, table.by_id(fx::kGrass));
        // Turns columns 0 to 9 into sea, which puts the west coast at column 10 and leaves ships
        // room inside the island's bounds. The map is finished before the island is moved into the
        // world.
        for (std::uint32_t y = 0; y < 100; ++y) {
            for (std::uint32_t x = 0; x < 10; ++x)
                ASSERT_TRUE(home.map
                                .load(*table.by_id(fx::kSea), static_cast<std::int32_t>(x),
                                      static_cast<std::int32_t>(y), 0, 0, 255, 255, true, 0)
                                .ok());
        }
        ASSERT_TRUE(world.add_island(std::move(home), &table).ok());
        ts::WorldIsland east = fx::make_island(2, 160, 20, 30, 30, table.by_id(fx::kGrass));
        for (std::uint32_t y = 0; y < 30; ++y) {
            for (std::uint32_t x = 0; x < 10; ++x)
                ASSERT_TRUE(east.map
                                .load(*table.by_id(fx::kSea), static_cast<std::int32_t>(x),
                                      static_cast<std::int32_t>(y), 0, 0, 255, 255, true, 0)
                                .ok());
        }
        // Added second, so it is island 1; build() and the tests address islands by this index.
        ASSERT_TRUE(world.add_island(std::move(east), &table).ok());
        world.factions = {ts::Faction{}, ts::Faction{}};
        world.factions[1].behaviour = ts::FactionBehaviour::pirates;
        world.players = {fx::make_player(ts::PlayerKind::human), fx::make_player(ts::PlayerKind::computer),
                         fx::make_player(ts::PlayerKind::computer, 1)};
        // Relations are set up from the players and factions, so both lists have to be filled
        // first.
        world.diplomacy.reset(world.players, world.factions);
        build(fx::kKontor, kKontorX, kKontorY);
        ts::City city = fx::make_city(0, 0, 0);
        city.kontor_x = static_cast<std::uint16_t>(kKontorX);
        city.kontor_y = static_cast<std::uint16_t>(kKontorY);
        // Tutorial::start compares cities by residents, so a test that adds another city for
        // player 0 competes with these 40.
        city.residents = {40};
        world.add_city(city);
    }

    // Takes island cells, and `id` must be in the table. A failed load ends this call and marks
    // the test failed, but the test itself runs on.
    void build(std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t owner = 0,
               std::uint8_t rotation = 0, std::uint16_t island = 0) {
        ASSERT_TRUE(world.islands[island]
                        .map
                        .load(*table.by_id(id), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                              rotation, 0, owner, 0, false, 0)
                        .ok());
    }
    // A road of the player from (x0, y) to (x1, y), both ends included.
    void road(std::uint32_t x0, std::uint32_t x1, std::uint32_t y) {
        for (std::uint32_t x = x0; x <= x1; ++x) build(fx::kRoad, x, y);
    }

    // The reference holds until the next run() or settlement(), or until `simulation` is reset.
    ts::Simulation& run() {
        simulation = std::make_unique<ts::Simulation>(world, table, figures, ts::Rules{});
        return *simulation;
    }

    TutorialFacts::Settlement settlement() {
        Tutorial tutorial(1);
        tutorial.start(world, 0);
        return tutorial.facts(TutorialView{}, run(), table, figures, 0).settlement;
    }

    // Takes world tiles, not island cells. The id is read from the back of the list, where the
    // ship just added stands.
    std::uint32_t ship_at(std::uint8_t owner, std::int32_t x, std::int32_t y) {
        world.add_ship(fx::ship_on_tile(owner, x, y, fx::kSloop, fx::kSloopHealth));
        return world.ships.back().id;
    }
};

}  // namespace tavro_test::tutorial
