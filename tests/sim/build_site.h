#pragma once

// The build check's island as a loaded game holds it, for carrying orders
// out: both Kontors with their production records, the cities with one
// resident class and its upgrade slots, and their land given to them as the
// editor gives it, so that no territory step takes it away.

#include <cstdint>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

struct BuildSite : BuildWorld {
    BuildSite() {
        for (const TilePos at : {TilePos{3, 2}, TilePos{55, 2}}) {
            Production kontor;
            kontor.x = static_cast<std::uint16_t>(at.x);
            kontor.y = static_cast<std::uint16_t>(at.y);
            kontor.in_use = 1;
            kontor.on = 1;
            world.set_production(kontor);
        }
        for (City& city : world.cities) {
            city.residents.assign(1, 0);
            city.upgrade_slots.assign(2, City::UpgradeSlot{});
        }
        table.classes.resize(1);
        WorldIsland& island = world.islands[0];
        island.claims.reserve(island.map.cells.size());
        for (const MapCell& cell : island.map.cells) island.claims.push_back(cell.city);
    }
};

}  // namespace tavro::sim::fixture
