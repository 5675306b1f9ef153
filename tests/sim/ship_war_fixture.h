#pragma once

// A sea for the ships' orders, fights, yards and exploring: the path table
// with a small (3 wide) and a wide (4 wide) shipyard, the four ship figures
// armed (the warship of figure 23 carries up to 12 cannons), the Combat
// index, the Military that lands the shots and the Fleet over them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/construction/builder.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "sim/rules.h"
#include "sim/world/world.h"
#include "tests/sim/ship_figures.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

inline constexpr std::uint32_t kSmallYard = 20220;  // 3 x 2
inline constexpr std::uint32_t kWideYard = 20221;   // 4 x 2
inline constexpr std::uint8_t kYardWood = 23;
inline constexpr std::uint8_t kYardCloth = 10;
inline constexpr std::uint32_t kYardRaw = 32 * 8;   // wood per full cycle
inline constexpr std::uint32_t kYardWork = 32 * 4;  // cloth per full cycle
inline constexpr std::uint32_t kYardProduce = 32 * 10;
inline constexpr std::int32_t kYardInterval = 20;        // seconds of a full cycle
inline constexpr std::uint32_t kShipMaterial = 32 * 30;  // the work a ship takes
inline constexpr std::uint32_t kWarshipHealth = 32 * 100;
inline constexpr std::uint32_t kWarshipHit = 32 * 5;

inline assets::BuildingType yard_type(std::uint32_t id, std::uint32_t width) {
    assets::BuildingType type = building_type(id, width, 2, path_kind::kBuilding, production_kind::kShipyard);
    type.raw = kYardWood;
    type.work_ware = kYardCloth;
    type.raw_amount = kYardRaw;
    type.work_amount = kYardWork;
    type.produce_amount = kYardProduce;
    type.interval = kYardInterval;
    type.radius = 3;
    type.figure = kSloop;
    return type;
}

inline assets::BuildingTable yard_table() {
    TableBuilder builder(path_table());
    builder.add(yard_type(kSmallYard, 3));
    builder.add(yard_type(kWideYard, 4));
    return builder.table;
}

inline assets::FigureTable armed_ship_figures() {
    assets::FigureTable figures = ship_figures();
    for (const std::uint32_t number : assets::figure::kShips) {
        assets::FigureType& type = figures.types[number];
        type.health = kWarshipHealth;
        type.combat_health = kWarshipHealth;
        type.combat_hit = kWarshipHit;
        type.combat_range = 64;  // eight tiles
        type.cannons = 12;
        type.work_time = 6000;
        type.shot_time = 400;
        type.die_time = 2000;
        type.material_amount = kShipMaterial;
    }
    figures.types[kFrigate].turn_time = 200;
    return figures;
}

struct ShipWar {
    assets::BuildingTable table = yard_table();
    assets::FigureTable figures = armed_ship_figures();
    Rules rules;
    World world;
    std::optional<Combat> combat;
    std::optional<Military> military;
    std::optional<Fleet> fleet;

    // Open sea of that size with the painted islands; players 0 and 1
    // (people), at peace unless `war` says otherwise.
    explicit ShipWar(std::uint32_t side = 60,
                     const std::vector<std::pair<TilePos, std::vector<std::string>>>& islands = {})
        : world(side, side) {
        for (const auto& [at, rows] : islands) {
            const auto number = static_cast<std::uint16_t>(world.islands.size() + 1);
            // The painted islands fit the sea by construction.
            (void)world.add_island(painted_island(number, static_cast<std::uint32_t>(at.x),
                                                  static_cast<std::uint32_t>(at.y), table, rows),
                                   &table);
        }
        world.players = {make_player(PlayerKind::human), make_player(PlayerKind::human)};
        world.diplomacy.reset(world.players, world.factions);
    }

    void add_player(PlayerKind kind, std::uint8_t faction = 0) {
        world.players.push_back(make_player(kind, faction));
        world.diplomacy.reset(world.players, world.factions);
    }

    void war(std::uint8_t a, std::uint8_t b) {
        world.diplomacy.relation(a, b).peace = treaty_none;
        world.diplomacy.relation(b, a).peace = treaty_none;
    }

    std::uint32_t ship(std::uint8_t owner, std::int32_t x, std::int32_t y, std::uint16_t figure = kFrigate,
                       std::uint8_t cannons = 0) {
        Ship s = ship_on_tile(owner, x, y, figure, kWarshipHealth);
        s.cannons = cannons;
        world.add_ship(s);
        return world.ships.back().id;
    }

    // A yard of that type at the island's cell, owned by `owner`'s city 0.
    CostBuilding& yard(std::uint32_t id, std::uint16_t island, std::uint16_t x, std::uint16_t y,
                       std::uint8_t owner, std::uint8_t rotation = 0) {
        if (world.city(island, 0) == nullptr) world.add_city(make_city(island, 0, owner));
        const assets::BuildingType& type = *table.by_id(id);
        IslandMap& map = world.islands[island].map;
        const std::uint32_t w = (rotation & 1) != 0 ? type.size_y : type.size_x;
        const std::uint32_t h = (rotation & 1) != 0 ? type.size_x : type.size_y;
        for (std::uint32_t dy = 0; dy < h; ++dy) {
            for (std::uint32_t dx = 0; dx < w; ++dx) map.set_owner(x + dx, y + dy, owner, 0);
        }
        (void)map.load(type, x, y, rotation, 0, owner, 0, false, 0);
        CostBuilding c;
        c.kind = CostBuilding::shipyard;
        c.island = island;
        c.x = x;
        c.y = y;
        world.add_cost_building(c);
        return world.cost_buildings.back();
    }

    Fleet& start() {
        combat.emplace(world, table, figures);
        military.emplace(world, table, figures, rules, *combat);
        fleet.emplace(world, table, figures, rules);
        fleet->combat = &*combat;
        military->fleet = &*fleet;
        return *fleet;
    }

    Ship& get(std::uint32_t id) { return *world.ship(id); }

    // Ticks of 50 ms in the Simulation's order: the combat index, the
    // ships, then the landing shots.
    void run(std::uint32_t ticks) {
        std::vector<ConstructionEvent> out;
        for (std::uint32_t t = 0; t < ticks; ++t) {
            world.time_ms += 50;
            combat->update();
            fleet->tick(50);
            military->tick(50, &out);
        }
    }

    std::vector<ShipEvent> events_of(ShipEvent::Kind kind) const {
        std::vector<ShipEvent> found;
        for (const ShipEvent& e : fleet->events) {
            if (e.kind == kind) found.push_back(e);
        }
        return found;
    }
};

}  // namespace tavro::sim::fixture
