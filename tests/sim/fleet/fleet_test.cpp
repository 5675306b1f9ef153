#include "sim/fleet/fleet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fleet/harbour_reach.h"
#include "sim/fleet/sea_map.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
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

// The sample game in a running Simulation.
struct SampleSea : testing::Test {
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    assets::FigureTable figures;
    World world{0, 0};

    void SetUp() override {
        const sample::Loaded loaded = sample::load(halvwrite::sample_game());
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        world = loaded.value();
        auto read = assets::FigureTable::load(sample::Installation::get().directory);
        ASSERT_TRUE(read.ok());
        figures = std::move(read).value();
    }

    SeaMap fresh() const {
        SeaMap map;
        map.rebuild(world, table);
        return map;
    }
};

TEST_F(SampleSea, TheFleetsSeaMapFollowsConstruction) {
    Simulation sim(world, table, figures, Rules{});
    EXPECT_EQ(sim.fleet.sea_map, fresh());
    // Both bays are open sea.
    EXPECT_EQ(sim.fleet.sea_map.sailable[sim.fleet.sea_map.index(30, 30)], 1);
    EXPECT_EQ(sim.fleet.sea_map.sailable[sim.fleet.sea_map.index(60, 36)], 1);
    EXPECT_EQ(sim.fleet.sea_map.sailable[sim.fleet.sea_map.index(25, 25)], 0);

    const City& city = world.cities.front();
    BuildOrder build;
    build.player = city.owner;
    build.island = city.island;
    for (std::int32_t x = 1; x <= 12; ++x) build.items.push_back(BuildItem{20301, x, 2, 0, 0});
    build.items.push_back(BuildItem{22201, 9, 6, 0, 0});
    ASSERT_GT(sim.execute(build).plan->accepted, 0u);
    EXPECT_EQ(sim.fleet.sea_map, fresh());
    ASSERT_EQ(sim.execute(DemolishOrder{city.owner, city.island, {9, 6}, {9, 6}}).demolished, 1u);
    EXPECT_EQ(sim.fleet.sea_map, fresh());

    // A cell of the town's bay made land by hand, told as a placed building.
    const SeaMap before = sim.fleet.sea_map;
    const assets::BuildingType& ground = *table.by_id(20000 + halvwrite::kSampleGround);
    ASSERT_TRUE(world.islands[city.island].map.load(ground, 10, 10, 0, 0, 255, 255, true, 0).ok());
    ConstructionEvent placed;
    placed.island = city.island;
    placed.x = 10;
    placed.y = 10;
    placed.type = &ground;
    sim.handle({placed}, 0);
    EXPECT_EQ(sim.fleet.sea_map.sailable[sim.fleet.sea_map.index(30, 30)], 0);
    EXPECT_NE(sim.fleet.sea_map, before);
    EXPECT_EQ(sim.fleet.sea_map, fresh());
}

TEST_F(SampleSea, AFoundingQuestionNeedsLandNearTheShip) {
    Simulation sim(world, table, figures, Rules{});
    const std::uint8_t person = first_human_player(world);
    Ship* ship = nullptr;
    for (Ship& s : world.ships) {
        if (s.owner == person) ship = &s;
    }
    ASSERT_NE(ship, nullptr);
    const DiplomacyOrder question{person, 1, DiplomacyOrder::kFoundingQuestion, 0, false, 0, ship->id, 0};
    EXPECT_FALSE(sim.execute(question).accepted) << "on the open sea";
    // In the second island's bay, on one of its cells.
    ship->x = 60;
    ship->y = 36;
    EXPECT_EQ(kontor_site_near(world, table, 60, 36), (KontorSite{1, 1, 3}));
    EXPECT_TRUE(sim.execute(question).accepted);
}

}  // namespace
}  // namespace tavro::sim
