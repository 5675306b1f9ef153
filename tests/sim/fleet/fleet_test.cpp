#include "sim/fleet/fleet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/simulation.h"
#include "tests/sim/simulation_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Game;

Ship ship_of(std::uint8_t owner, std::string name = {}, std::uint8_t free_trader = 0) {
    Ship ship;
    ship.owner = owner;
    ship.name = std::move(name);
    ship.free_trader = free_trader;
    return ship;
}

std::vector<std::string> names_of(const World& world) {
    std::vector<std::string> names;
    for (const Ship& ship : world.ships) names.push_back(ship.name);
    return names;
}

TEST(FleetNames, UnnamedShipsOfPeopleComputersTradersAndPiratesGetTheNextFreeName) {
    Game game(1, 0);
    World& world = game.world;
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer),
                     fixture::make_player(PlayerKind::nobody, 2),
                     fixture::make_player(PlayerKind::nobody, 4)};
    world.add_ship(ship_of(0));
    world.add_ship(ship_of(1, "B"));
    world.add_ship(ship_of(2));         // the pirates
    world.add_ship(ship_of(3));         // a player that does not settle
    world.add_ship(ship_of(3, "", 1));  // but its free trader
    world.add_ship(ship_of(9));         // no such player
    Fleet fleet(world, game.buildings, game.figures, Rules{});
    fleet.set_ship_names({"A", "B", "C"});
    fleet.name_unnamed_ships();
    // A; then B is taken, so C; then all are taken and the cursor's own comes again.
    EXPECT_EQ(names_of(world), (std::vector<std::string>{"A", "B", "C", "", "A", ""}));
    EXPECT_EQ(fleet.name_cursor, 4u);
}

TEST(FleetNames, WithoutNamesNothingIsNamed) {
    Game game(1, 1);
    game.world.add_ship(ship_of(0));
    Fleet fleet(game.world, game.buildings, game.figures, Rules{});
    EXPECT_EQ(fleet.next_ship_name(), "");
    fleet.name_unnamed_ships();
    EXPECT_EQ(names_of(game.world), std::vector<std::string>{""});
}

TEST(FleetNames, TheSimulationTakesOfferedNamesOnlyOnce) {
    Game game(1, 1);
    game.world.add_ship(ship_of(0));
    Simulation sim(game.world, game.buildings, game.figures, Rules{});
    sim.offer_names({"Harbour"}, {"Swift"});
    EXPECT_EQ(sim.city_names, std::vector<std::string>{"Harbour"});
    EXPECT_EQ(sim.fleet.ship_names, std::vector<std::string>{"Swift"});
    EXPECT_EQ(names_of(game.world), std::vector<std::string>{"Swift"});

    sim.offer_names({"Other"}, {"Other"});
    EXPECT_EQ(sim.city_names, std::vector<std::string>{"Harbour"});
    EXPECT_EQ(sim.fleet.ship_names, std::vector<std::string>{"Swift"});

    // One list is enough to keep the offer out.
    Game other(1, 1);
    Simulation kept(other.world, other.buildings, other.figures, Rules{});
    kept.city_names = {"Kept"};
    kept.offer_names({"New"}, {"New"});
    EXPECT_EQ(kept.city_names, std::vector<std::string>{"Kept"});
    EXPECT_TRUE(kept.fleet.ship_names.empty());
}

}  // namespace
}  // namespace tavro::sim
