#pragma once

// A site for the tests of construction: the standard table with families of
// connecting pieces, coast and river pieces, and an island of grass with three
// players (a person, a computer and a neutral town's) on which tests stand
// buildings as a loaded game would hold them. After every change the tests
// ask `sound()`: the World is consistent, its growth entries are, and its
// state hash kept between changes equals one made afresh.

#include <cstdint>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/paths/catchment.h"
#include "sim/simulation.h"
#include "sim/world/building_at.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/sim/growth_check.h"
#include "tests/sim/tile_table.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

// A building standing on island 0 as a loaded game holds it: its cells, owned
// by its city's owner, and its records (a production switched on, a house of
// five residents, a yard or castle).
inline void stand_building(World& world, const assets::BuildingTable& table, std::uint32_t id, std::int32_t x,
                           std::int32_t y, std::uint8_t city, std::uint8_t rotation = 0) {
    const assets::BuildingType& t = *table.by_id(id);
    const City* c = world.city(0, city);
    ASSERT_TRUE(world.islands[0].map.build(t, x, y, rotation, 0, c != nullptr ? c->owner : 255, city).ok());
    const std::int32_t k = t.production_kind;
    const auto ux = static_cast<std::uint16_t>(x);
    const auto uy = static_cast<std::uint16_t>(y);
    if ((k >= 1 && k <= 8) || (k >= 17 && k <= 27) || k == 30) {
        Production p;
        p.island = 0;
        p.x = ux;
        p.y = uy;
        p.in_use = 1;
        p.on = 1;
        world.set_production(p);
    } else if (k == kProdHouse) {
        House h;
        h.island = 0;
        h.x = ux;
        h.y = uy;
        h.city = city;
        h.resident_class = t.resident_class;
        h.residents = 64 * 5;
        world.add_house(h);
    } else if (k == kProdShipyard || k == kProdMilitary) {
        CostBuilding b;
        b.kind = k == kProdShipyard ? CostBuilding::shipyard : CostBuilding::military;
        b.island = 0;
        b.x = ux;
        b.y = uy;
        world.add_cost_building(b);
    }
}

// The site: island 0 (number 1) of 24 x 16 grass tiles at world tile (2, 2);
// player 0 a person, 1 a computer, 2 of the neutral faction, 1000 gold each.
struct Site {
    static constexpr std::uint32_t kWidth = 24;
    static constexpr std::uint32_t kHeight = 16;
    static constexpr std::uint8_t kNeutralFaction = 4;

    assets::BuildingTable table = tile_table();
    assets::FigureTable figures;
    World world{64, 64};
    std::unique_ptr<Simulation> simulation;

    Site() {
        EXPECT_TRUE(
            world.add_island(make_island(1, 2, 2, kWidth, kHeight, table.by_id(kGrass)), &table).ok());
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::computer),
                         make_player(PlayerKind::computer, kNeutralFaction)};
        for (Player& p : world.players) p.gold = 1000;
        world.diplomacy.reset(world.players, world.factions);
    }

    IslandMap& map() { return world.islands[0].map; }
    const MapCell& cell(std::int32_t x, std::int32_t y) {
        return map().cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
    // For tests that change a type before anything is built.
    assets::BuildingType& edit(std::uint32_t id) {
        return table.types[static_cast<std::size_t>(table.id_index[id - assets::id::kFirst])];
    }
    // The building covering a tile; the test fails when there is none.
    BuildingAt at(std::int32_t x, std::int32_t y) {
        const std::optional<BuildingAt> b = building_at(world, table, 0, {x, y});
        EXPECT_TRUE(b.has_value()) << "nothing at " << x << "," << y;
        return b.value_or(BuildingAt{});
    }
    const assets::BuildingType* type_at(std::int32_t x, std::int32_t y) {
        return type_of_cell(table, cell(x, y));
    }

    // City `number` of `owner` with one resident class and upgrade slots; its
    // Kontor position when given.
    City& add_city(std::uint8_t number, std::uint8_t owner, std::optional<TilePos> kontor = std::nullopt) {
        City city = make_city(0, number, owner);
        city.residents.assign(2, 0);
        city.tax_rates.assign(2, 128);
        city.class_satisfaction.assign(2, 0);
        city.upgrade_slots.assign(3, City::UpgradeSlot{});
        if (kontor) {
            city.kontor_x = static_cast<std::uint16_t>(kontor->x);
            city.kontor_y = static_cast<std::uint16_t>(kontor->y);
        }
        world.add_city(city);
        return *world.city(0, number);
    }

    // Gives the rectangle's cells (corners inclusive) to a city and its owner.
    void own(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint8_t city) {
        const City* c = world.city(0, city);
        for (std::uint32_t y = y0; y <= y1; ++y) {
            for (std::uint32_t x = x0; x <= x1; ++x) {
                map().set_owner(x, y, c != nullptr ? c->owner : 255, city);
            }
        }
    }

    // A building standing as a loaded game holds it: its cells and records.
    void stand(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t city,
               std::uint8_t rotation = 0) {
        stand_building(world, table, id, x, y, city, rotation);
    }

    // A piece of the ground layer, shown in the building layer too.
    void ground(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t stage = 0) {
        ASSERT_TRUE(map().load(type(id), x, y, 0, stage, 255, 255, true, 0).ok());
    }

    // The Simulation whose kept state hash `sound` compares; made at first need.
    Simulation& game() {
        if (!simulation)
            simulation = std::make_unique<Simulation>(world, table, figures, Rules{}, Simulation::Parts{});
        return *simulation;
    }

    ::testing::AssertionResult sound() {
        const auto valid = validate(world);
        if (!valid.ok()) return ::testing::AssertionFailure() << valid.error().message;
        if (auto growth = growth_entries_sound(world, table); !growth) return growth;
        const std::uint64_t kept = game().state_hash();
        if (kept != game().state_hash_anew())
            return ::testing::AssertionFailure() << "the kept state hash went stale";
        return ::testing::AssertionSuccess();
    }
};

}  // namespace tavro::sim::fixture
