#pragma once

// A small game with something for every order of the Simulation's own to act
// on: two players with a city, a production building and a ship each, on
// islands 0 and 1, and two classes of residents.

#include <cstdint>

#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/sim/simulation_fixture.h"

namespace tavro::sim::fixture {

struct Town : Game {
    // Per player p: city p on island p, a 3 x 2 production building with its
    // origin at (2, 3) of that island, and ship 10 + p.
    static constexpr std::uint16_t kWorkshopX = 2;
    static constexpr std::uint16_t kWorkshopY = 3;
    static constexpr std::uint8_t kClasses = 2;

    Town() : Game(3, 2) {
        buildings.classes.resize(kClasses);
        const assets::BuildingType& workshop = *buildings.by_id(kMarket);
        for (std::uint8_t p = 0; p < 2; ++p) {
            City city = make_city(p, p, p);
            city.name = p == 0 ? "Nordhafen" : "Südhafen";
            city.tax_rates.assign(kClasses, 128);
            city.class_satisfaction.assign(kClasses, 100);
            city.stock.assign(40, 0);
            world.add_city(city);

            IslandMap& map = world.islands[p].map;
            EXPECT_TRUE(map.build(workshop, kWorkshopX, kWorkshopY, 0, 0, p, p).ok());
            Production production;
            production.island = p;
            production.x = kWorkshopX;
            production.y = kWorkshopY;
            production.in_use = 1;
            world.set_production(production);

            Ship ship;
            ship.id = 10u + p;
            ship.owner = p;
            ship.x = static_cast<std::uint16_t>(20 + p);
            ship.y = 30;
            world.add_ship(ship);
        }
        world.players[1].kind = PlayerKind::computer;
    }

    Production& production(std::uint16_t island) {
        return world.productions[*world.production_index(island, kWorkshopX, kWorkshopY)];
    }
};

}  // namespace tavro::sim::fixture
