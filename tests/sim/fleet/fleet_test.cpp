/*
 * Checks how a fleet names its ships, keeps its sea map, fits out the ships it finds when it is
 * built, answers questions about size, price and targets, and adds ships or hands them over. The
 * small tests put ships into a bare world and then build a Fleet on it, so whatever is set before
 * that point is what the building sees. The SampleSea tests run a whole Simulation on the sample
 * game, because there changes to the land have to reach the fleet through construction events.
 * Expected results are mostly a copy taken earlier or a map rebuilt from nothing.
 */
#include "sim/fleet/fleet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/fleet/harbour_reach.h"
#include "sim/fleet/sea_map.h"
#include "sim/simulation.h"
#include "tests/sim/fleet_fixture.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/world_compare.h"
#include "tools/halvwrite/sample_game.h"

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

// Follows the order of the world's ships and gives an empty string for an unnamed one, so a result
// shows which ships were passed over.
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
    // Building the fleet has already drawn a cursor from the random state; 0 makes the names below
    // predictable.
    fleet.name_cursor = 0;
    fleet.set_ship_names({"A", "B", "C"});
    fleet.name_unnamed_ships();
    // A; then B is taken, so C; then all are taken and the cursor's own comes again.
    EXPECT_EQ(names_of(world), (std::vector<std::string>{"A", "B", "C", "", "A", ""}));
    // The cursor runs on past the end of the list and its remainder by the length picks the name.
    // At 0 it gives A; at 1 it finds B taken and gives C, which leaves 3; 3 falls on A again and,
    // with all three in use, A is given a second time, which leaves 4.
    EXPECT_EQ(fleet.name_cursor, 4u);
}

TEST(FleetNames, WithoutNamesNothingIsNamed) {
    Game game(1, 1);
    game.world.add_ship(ship_of(0));
    Fleet fleet(game.world, game.buildings, game.figures, Rules{});
    // With an empty list there is no name to fall back on even when all are taken, so the answer
    // is the empty string and the ship stays unnamed.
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
    // The offer does more than store the lists: the ship that was there without a name has
    // received one.
    EXPECT_EQ(names_of(game.world), std::vector<std::string>{"Swift"});

    sim.offer_names({"Other"}, {"Other"});
    EXPECT_EQ(sim.city_names, std::vector<std::string>{"Harbour"});
    EXPECT_EQ(sim.fleet.ship_names, std::vector<std::string>{"Swift"});

    // One list is enough to keep the offer out.
    Game other(1, 1);
    Simulation kept(other.world, other.buildings, other.figures, Rules{});
    // City names alone are set here, and the later offer is dropped as a whole; the ship names are
    // not filled in from it although they are still empty.
    kept.city_names = {"Kept"};
    kept.offer_names({"New"}, {"New"});
    EXPECT_EQ(kept.city_names, std::vector<std::string>{"Kept"});
    EXPECT_TRUE(kept.fleet.ship_names.empty());
}

// The sample game in a running Simulation.
struct SampleSea : testing::Test {
    const assets::BuildingTable& table = sample::Installation::get().buildings;
    assets::FigureTable figures;
    // Empty until SetUp() puts the loaded game in. The Simulations work on this very object, so a
    // test can change an island or a ship here and the running simulation meets the change.
    World world{0, 0};

    void SetUp() override {
        const sample::Loaded loaded = sample::load(halvwrite::sample_game());
        // A failed assertion in SetUp() keeps the test's body from running, so the tests can rely
        // on a loaded world and figure table.
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        world = loaded.value();
        auto read = assets::FigureTable::load(sample::Installation::get().directory);
        ASSERT_TRUE(read.ok());
        figures = std::move(read).value();
    }

    // Builds a map from the world as it is now, without asking the fleet. Comparing with it shows
    // whether the fleet's map, brought up to date change by change, has missed one.
    SeaMap fresh() const {
        SeaMap map;
        map.rebuild(world, table);
        return map;
    }

    // A cell of the town's bay made land by hand, told as a placed building.
    void place_ground_by_hand(Simulation& sim, std::uint16_t island) {
        const assets::BuildingType& ground = *table.by_id(20000 + halvwrite::kSampleGround);
        // Writes straight into the island's map, past the build orders, so no event arises by
        // itself. Cell 10, 10 of the town's island is the world tile 30, 30 that the tests ask
        // about.
        ASSERT_TRUE(world.islands[island].map.load(ground, 10, 10, 0, 0, 255, 255, true, 0).ok());
        // The event names the island, the cell and the type, which is what the simulation is given
        // to pass the change on; the type points into the building table, which outlives the call.
        ConstructionEvent placed;
        placed.island = island;
        placed.x = 10;
        placed.y = 10;
        placed.type = &ground;
        sim.handle({placed}, 0);
    }
};

TEST_F(SampleSea, TheFleetsSeaMapFollowsConstruction) {
    Simulation sim(world, table, figures, Rules{});
    EXPECT_EQ(sim.fleet.sea_map(), fresh());
    // Both bays are open sea.
    EXPECT_EQ(sim.fleet.sea_map().sailable[sim.fleet.sea_map().index(30, 30)], 1);
    EXPECT_EQ(sim.fleet.sea_map().sailable[sim.fleet.sea_map().index(60, 36)], 1);
    EXPECT_EQ(sim.fleet.sea_map().sailable[sim.fleet.sea_map().index(25, 25)], 0);

    const City& city = world.cities.front();
    BuildOrder build;
    build.player = city.owner;
    build.island = city.island;
    for (std::int32_t x = 1; x <= 12; ++x) build.items.push_back(BuildItem{20301, x, 2, 0, 0});
    build.items.push_back(BuildItem{22201, 9, 6, 0, 0});
    // Makes sure that something was built; if every item were refused, the comparison after it
    // would hold without testing anything.
    ASSERT_GT(sim.execute(build).plan->accepted, 0u);
    EXPECT_EQ(sim.fleet.sea_map(), fresh());
    ASSERT_EQ(sim.execute(DemolishOrder{city.owner, city.island, {9, 6}, {9, 6}}).demolished, 1u);
    EXPECT_EQ(sim.fleet.sea_map(), fresh());

    // A copy and not a reference, since the fleet's map is about to change under the same name.
    const SeaMap before = sim.fleet.sea_map();
    place_ground_by_hand(sim, city.island);
    EXPECT_EQ(sim.fleet.sea_map().sailable[sim.fleet.sea_map().index(30, 30)], 0);
    EXPECT_NE(sim.fleet.sea_map(), before);
    EXPECT_EQ(sim.fleet.sea_map(), fresh());
}

// A lent map is read in place until a coast changes; then the fleet keeps a
// copy of its own current and the lent map stays as it was.
TEST_F(SampleSea, ALentSeaMapIsCopiedWhenACoastChanges) {
    // Declared before the Simulation and so destroyed after it, as the fleet reads this very
    // object for as long as no coast changes.
    const SeaMap lent = fresh();
    const SeaMap untouched = lent;
    Simulation sim(world, table, figures, Rules{}, Simulation::LentSeaMap{lent});
    // Compares addresses, not contents: an equal copy would pass a comparison by value and hide
    // that the map had been copied too early.
    EXPECT_EQ(&sim.fleet.sea_map(), &lent);
    place_ground_by_hand(sim, world.cities.front().island);
    EXPECT_NE(&sim.fleet.sea_map(), &lent);
    EXPECT_EQ(sim.fleet.sea_map().sailable[sim.fleet.sea_map().index(30, 30)], 0);
    EXPECT_EQ(sim.fleet.sea_map(), fresh());
    EXPECT_EQ(lent, untouched);
}

// The map is made on the first question: changes before it are not told to
// a map that is not there, and the one made then shows them all.
TEST_F(SampleSea, TheSeaMapFirstAskedAfterChangesShowsThem) {
    // Without the parts a running game starts, so nothing asks for the map first.
    Simulation sim(world, table, figures, Rules{}, Simulation::Parts{});
    // Taken by rebuilding, not through the fleet, whose map must stay unasked until the changes
    // are made.
    const SeaMap untouched = fresh();
    const City& city = world.cities.front();
    BuildOrder build;
    build.player = city.owner;
    build.island = city.island;
    for (std::int32_t x = 1; x <= 12; ++x) build.items.push_back(BuildItem{20301, x, 2, 0, 0});
    ASSERT_GT(sim.execute(build).plan->accepted, 0u);
    place_ground_by_hand(sim, city.island);

    // The first question to the fleet in this test; the map made here has to hold both the build
    // order and the cell placed by hand.
    EXPECT_EQ(sim.fleet.sea_map(), fresh());
    EXPECT_NE(sim.fleet.sea_map(), untouched);
    EXPECT_EQ(sim.fleet.sea_map().sailable[sim.fleet.sea_map().index(30, 30)], 0);
}

TEST_F(SampleSea, AFoundingQuestionNeedsLandNearTheShip) {
    // The second island without its towns, whose Kontors and market reach all its land.
    halvwrite::SampleGame bare = halvwrite::sample_game();
    // The town's buildings are in the layers, while its cities, warehouses and productions are
    // separate records. They are taken out together, so that no record is left for a building that
    // is gone.
    bare.islands[1].layers.erase(bare.islands[1].layers.begin() + 1);
    bare.islands[1].layers.back().clear();
    bare.state.cities.resize(2);
    bare.state.warehouses.resize(2);
    std::erase_if(bare.state.productions, [](const assets::ProductionRecord& p) { return p.island == 2; });
    const sample::Loaded loaded = sample::load(bare);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    world = loaded.value();
    Simulation sim(world, table, figures, Rules{});
    const std::uint8_t person = first_human_player(world);
    Ship* ship = nullptr;
    for (Ship& s : world.ships) {
        // Runs through to the end, so with several ships of this player the last one is used.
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

CargoSlot laden_slot(std::uint8_t ware, std::uint32_t amount) {
    return CargoSlot{ware, amount, 10, 0};
}

// A row gives a ship as it is before the fleet is built, then what must be left of it. A sloop has
// three holds: too few slots are filled up with empty ones, while cargo beyond the third slot is
// moved into an empty slot below if there is one. In the first row of five, ware 4 moves from
// index 3 to index 1, and ware 5 stays at index 4 because no room is left. A figure missing from
// the table keeps its 7 hit points and gets one slot.
TEST(FleetBuilt, FitsOutEveryShipItFinds) {
    struct Case {
        const char* name;
        std::uint16_t figure;
        std::uint32_t hit_points;
        bool sunk;
        std::vector<CargoSlot> cargo;
        std::size_t steps;
        std::uint32_t expected_hit_points;
        std::vector<CargoSlot> expected_cargo;
        std::size_t expected_steps;
    };
    const CargoSlot e{};
    const std::uint32_t full = fixture::kSloopHealth;
    // clang-format off
    const Case cases[] = {
        {"no strength, afloat", fixture::kSloop, 0, false, {e, e, e}, 0, full, {e, e, e}, 0},
        {"no strength, sunk", fixture::kSloop, 0, true, {e, e, e}, 0, 0, {e, e, e}, 0},
        {"above the most", fixture::kSloop, full + 1, false, {e, e, e}, 0, full, {e, e, e}, 0},
        {"no holds", fixture::kSloop, full, false, {}, 0, full, {e, e, e}, 0},
        {"two holds of three", fixture::kSloop, full, false, {laden_slot(5, 1)}, 0, full, {laden_slot(5, 1), e, e}, 0},
        {"five slots, room below", fixture::kSloop, full, false,
         {laden_slot(2, 1), e, laden_slot(3, 1), laden_slot(4, 2), laden_slot(5, 3)}, 0, full,
         {laden_slot(2, 1), laden_slot(4, 2), laden_slot(3, 1), e, laden_slot(5, 3)}, 0},
        {"five slots, no room below", fixture::kSloop, full, false,
         {laden_slot(2, 1), laden_slot(6, 1), laden_slot(3, 1), laden_slot(4, 2), laden_slot(5, 3)}, 0, full,
         {laden_slot(2, 1), laden_slot(6, 1), laden_slot(3, 1), laden_slot(4, 2), laden_slot(5, 3)}, 0},
        {"unknown figure", 300, 7, false, {}, 0, 7, {e}, 0},
        {"255 step bytes kept", fixture::kSloop, full, false, {e, e, e}, 255, full, {e, e, e}, 255},
        {"256 step bytes planned anew", fixture::kSloop, full, false, {e, e, e}, 256, full, {e, e, e}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::FleetWorld sea(64, 64);
        const std::uint32_t id = sea.add(0, 30, 30, c.figure);
        Ship& ship = sea.ship(id);
        ship.hit_points = c.hit_points;
        ship.sunk = c.sunk;
        ship.cargo = c.cargo;
        ship.steps.assign(c.steps, 0x21);
        // Index 200 lies inside both 255 and 256 steps, so the length alone decides whether the
        // path is kept.
        ship.step_index = c.steps == 0 ? 0 : 200;
        sea.start();
        const Ship& fitted = sea.ship(id);
        EXPECT_EQ(fitted.hit_points, c.expected_hit_points);
        EXPECT_EQ(fitted.cargo, c.expected_cargo);
        EXPECT_EQ(fitted.steps.size(), c.expected_steps);
        if (c.expected_steps == 0) {
            // An index left at 200 would point past the end of the emptied path.
            EXPECT_EQ(fitted.step_index, 0);
        }
    }
}

TEST(FleetBuilt, NearIslandIsFoundOnlyForANewGame) {
    for (const bool restored : {false, true}) {
        SCOPED_TRACE(restored);
        fixture::FleetWorld sea(64, 64, {{10, 10, {"ggg", "ggg"}}});
        const std::uint32_t id = sea.add(0, 16, 11);  // 3 tiles east of the island
        // A wrong value on purpose. A new game looks the island up again, gets 0 and reports one
        // event; a restored one keeps the 7 and reports nothing.
        sea.ship(id).near_island = 7;
        // Any content here marks the world as restored from a saved game, so it has to be set
        // before start().
        if (restored) sea.world.simulation_state = {1};
        Fleet& fleet = sea.start();
        EXPECT_EQ(sea.ship(id).near_island, restored ? 7 : 0);
        EXPECT_EQ(fleet.events.size(), restored ? 0u : 1u);
    }
}

TEST(FleetBuilt, TheNameCursorIsStreamSixsNextOutputAndTheStreamStaysWhereItWas) {
    fixture::FleetWorld sea(32, 32);
    // Set before start(), because the cursor is worked out while the fleet is built.
    sea.world.random[6].state = 0x0123456789ABCDEFull;
    const halvkit::core::Random before = sea.world.random[6];
    Fleet& fleet = sea.start();
    const std::uint64_t s = before.state;
    // The output step of the PCG generator written out by hand: the state is mixed down to 32
    // bits, and its top five bits say how far to rotate them right. The same number is compared
    // with copy.next() at the end, so the cursor is checked both against the formula and against
    // the generator.
    const auto x = static_cast<std::uint32_t>((s >> 45) ^ (s >> 27));
    const auto r = static_cast<std::uint32_t>(s >> 59);
    // The mask matters for this very state, whose top five bits are 0: 32 - 0 would be a shift by
    // the full width of a 32-bit number, which C++ leaves undefined. Masked, it is a shift by 0
    // and the result is x itself.
    EXPECT_EQ(fleet.name_cursor, (x >> r) | (x << ((32 - r) & 31)));
    EXPECT_EQ(sea.world.random[6], before);
    halvkit::core::Random copy = before;
    EXPECT_EQ(fleet.name_cursor, copy.next());
}

TEST(FleetQueries, FleetSizeCountsSinkingShipsAndOrderedShipsButNoCart) {
    fixture::FleetWorld sea(64, 64, {{10, 10, {"ggggg", "ggggg", "ggggg"}}});
    sea.add(0, 30, 30);
    const std::uint32_t sinking = sea.add(0, 32, 30);
    sea.ship(sinking).sunk = true;
    sea.ship(sinking).activity = 4;
    sea.add(0, 34, 30, Ship::kTradeCart);
    sea.add(1, 36, 30);
    IslandMap& map = sea.world.islands[0].map;
    // The yards added below carry no owner of their own; a ship on order counts for the player who
    // owns the map cell the yard stands on.
    map.cell(0, 0).owner = 0;
    map.cell(3, 0).owner = 1;
    CostBuilding yard;
    yard.kind = CostBuilding::shipyard;
    yard.order = 0;
    sea.world.add_cost_building(yard);  // player 0's cell, building
    yard.x = 3;
    sea.world.add_cost_building(yard);  // another player's cell
    yard.x = 0;
    // 255 stands for no order, while the 0 used above is a real one; the test would fail if 0 were
    // taken for an idle yard.
    yard.order = 255;
    sea.world.add_cost_building(yard);  // nothing ordered
    // An order is set again so that the castle is left out for its kind and not for lack of an
    // order.
    yard.order = 1;
    yard.kind = CostBuilding::military;
    sea.world.add_cost_building(yard);  // a castle
    yard.kind = CostBuilding::shipyard;
    // The island is five cells wide, so column 9 has no cell to ask for an owner and the yard has
    // to be skipped.
    yard.x = 9;
    sea.world.add_cost_building(yard);  // off the island's map
    Fleet& fleet = sea.start();
    // Player 0 has the ship afloat, the sinking one and one on order, which makes 3; the cart is
    // left out. Player 1 has one ship and the order of the yard at column 3.
    EXPECT_EQ(fleet.fleet_size(0), 3u);
    EXPECT_EQ(fleet.fleet_size(1), 2u);
    EXPECT_EQ(fleet.fleet_size(2), 0u);
}

TEST(FleetQueries, SalePriceFollowsTheFactor) {
    fixture::FleetWorld sea(32, 32);
    const std::uint32_t id = sea.add(0, 5, 5);
    const std::uint32_t unknown = sea.add(0, 6, 5, 300);
    Fleet& fleet = sea.start();
    // The factor counts in 128ths of the plain price of 1000: 384 is three times as much and 64 is
    // half. A factor of 1 gives 1000 / 128 = 7.8, and the fraction is dropped.
    for (const auto& [factor, price] : {std::pair{128, 1000}, {384, 3000}, {64, 500}, {1, 7}}) {
        sea.ship(id).sale_factor = static_cast<std::uint16_t>(factor);
        EXPECT_EQ(fleet.sale_price(sea.ship(id)), price) << factor;
    }
    // The figure is not in the table, so there is no price to multiply and the answer is 0
    // whatever the factor.
    sea.ship(unknown).sale_factor = 384;
    EXPECT_EQ(fleet.sale_price(sea.ship(unknown)), 0);
}

TEST(FleetQueries, ChangeOwnerForgetsOrdersAndKeepsTheShip) {
    for (const std::uint8_t exploring : {0, 3}) {
        SCOPED_TRACE(int{exploring});
        fixture::FleetWorld sea(32, 32);
        const std::uint32_t id = sea.add(0, 5, 5);
        Fleet& fleet = sea.start();
        Ship& ship = sea.ship(id);
        ship.white_flag = true;
        ship.queue = {fixture::point_target(1, 1)};
        ship.in_repair = 1;
        ship.for_sale = true;
        ship.sale_factor = 300;
        ship.route.stops[0].target = fixture::point_target(2, 2);
        ship.route_stop = 3;
        ship.route_active = ship.route_once = ship.route_failed = true;
        ship.route_fail_rounds = 2;
        ship.engage = ship.hold = ship.plundered = true;
        ship.exploring = exploring;
        ship.target = ship.order_target = fixture::point_target(9, 9);
        ship.previous_target = fixture::point_target(3, 3);
        ship.steps = {0x21, 0x22};
        ship.step_index = 1;
        ship.cargo[0] = laden_slot(5, 100);
        ship.cannons = 4;
        ship.hit_points = 77;
        // The copy is changed by hand into the expected ship. Whatever is not touched below has to
        // survive the change of owner: the previous target, the plundered mark, the cargo, the
        // cannons and the hit points.
        Ship kept = ship;

        fleet.change_owner(ship, 1);
        kept.owner = 1;
        kept.white_flag = false;
        kept.queue.clear();
        kept.in_repair = 0;
        kept.for_sale = false;
        // Not 0 but 128, the factor at which the sale price is the plain price.
        kept.sale_factor = 128;
        kept.route = TradeRoute{};
        kept.route_stop = 0;
        kept.route_active = kept.route_once = kept.route_failed = false;
        kept.route_fail_rounds = 0;
        kept.engage = kept.hold = false;
        kept.exploring = 0;
        kept.target = kept.order_target = Target{};
        kept.steps.clear();
        kept.step_index = 0;
        EXPECT_EQ(ship, kept);
        // The end of an exploring is reported only when one was going on, and without an island,
        // since it was broken off and not finished.
        ASSERT_EQ(fleet.events.size(), exploring != 0 ? 1u : 0u);
        if (exploring != 0) {
            EXPECT_EQ(fleet.events[0].kind, ShipEvent::Kind::exploring_ended);
            EXPECT_EQ(fleet.events[0].island, 0xFFFF);
        }
    }
}

TEST(FleetQueries, AddShipRefusesBadArgumentsAndChangesNothing) {
    struct Case {
        const char* name;
        std::uint8_t player;
        std::uint32_t figure;
        std::int32_t x;
        std::int32_t y;
    };
    // Each row is wrong in one respect, so each check is needed on its own. The cart is a defined
    // figure but no ship, 64 is the first column past a map 64 wide, and 11, 11 lies on the
    // island's land.
    const Case refused[] = {
        {"figure past the table", 0, 400, 30, 30},
        {"figure not defined", 0, 5, 30, 30},
        {"not a ship", 0, Ship::kTradeCart, 30, 30},
        {"negative x", 0, 21, -1, 30},
        {"negative y", 0, 21, 30, -1},
        {"no such player", 2, 21, 30, 30},
        {"off the map", 0, 21, 64, 30},
        {"on land", 0, 21, 11, 11},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        fixture::FleetWorld sea(64, 64, {{10, 10, {"ggg", "ggg"}}});
        Fleet& fleet = sea.start();
        fleet.set_ship_names({"Sea"});
        // Copied after the fleet is built, so that the changes made by the building do not count
        // as differences.
        const World before = sea.world;
        EXPECT_FALSE(fleet.add_ship(c.player, c.figure, c.x, c.y));
        EXPECT_EQ(fixture::world_differences(sea.world, before), std::vector<std::string>{});
        EXPECT_TRUE(fleet.events.empty());
    }

    fixture::FleetWorld sea(64, 64, {{10, 10, {"ggg", "ggg"}}}, 2);
    sea.figures.ships.push_back({30, 0});
    sea.figures.types[30].present = true;
    // A ship type without holds still gets one cargo slot, which is checked at the end of this
    // test.
    sea.figures.types[30].holds = 0;
    Fleet& fleet = sea.start();
    fleet.set_ship_names({"Sea"});
    const auto id = fleet.add_ship(1, 21, 14, 11);
    ASSERT_TRUE(id);
    const Ship& ship = sea.ship(*id);
    EXPECT_EQ(ship.name, "Sea");
    EXPECT_EQ(ship.owner, 1);
    // A tile is 4096 fine units wide and the ship is put in its middle: 14 x 4096 + 2048 = 59392.
    EXPECT_EQ(ship.fine_x, 14 * 4096 + 2048);
    EXPECT_EQ(ship.fine_y, 11 * 4096 + 2048);
    EXPECT_EQ(ship.hit_points, fixture::kSloopHealth);
    EXPECT_EQ(ship.cargo.size(), 3u);
    EXPECT_EQ(ship.near_island, 0);
    EXPECT_EQ(ship.direction, 0);
    const auto packaged = fleet.add_ship(0, 30, 40, 40);
    ASSERT_TRUE(packaged);
    EXPECT_EQ(sea.ship(*packaged).cargo.size(), 1u);
}

TEST(FleetNames, TheSearchStartsAtTheCursorAndSkipsNamesInUse) {
    Game game(1, 1);
    game.world.add_ship(ship_of(0, "B"));
    Fleet fleet(game.world, game.buildings, game.figures, Rules{});
    fleet.set_ship_names({"A", "B", "C"});
    // The remainder of 4 by 3 names is 1, which is B and in use; 5 gives C. The cursor is left one
    // past the name it found, at 6.
    fleet.name_cursor = 4;
    EXPECT_EQ(fleet.next_ship_name(), "C");
    EXPECT_EQ(fleet.name_cursor, 6u);
}

// Validity and place are separate answers. A target off the map, a cart or a cell beyond the
// island is refused and still yields a point, so a point alone does not show that a ship may be
// sent there. No point comes back where there is nothing to look up, as with a missing island,
// ship or unit.
TEST(FleetTargets, ValidityAndPlacePerKind) {
    fixture::FleetWorld sea(64, 64, {{10, 10, {"ggggg", "ggggg", "ggggg"}}});
    sea.world.add_city(fixture::make_city(0, 1, 0));
    City with_post = fixture::make_city(0, 2, 0);
    with_post.kontor_x = 2;
    with_post.kontor_y = 1;
    sea.world.add_city(with_post);
    City half_post = fixture::make_city(0, 3, 0);
    // With y left unset the post is incomplete, and the city then counts as having none.
    half_post.kontor_x = 2;
    sea.world.add_city(half_post);
    const std::uint32_t other = sea.add(1, 40, 41);
    // A sunk ship stays a valid target for as long as it is in the world's list.
    sea.world.ship(other)->sunk = true;
    const std::uint32_t cart = sea.add(1, 12, 11, Ship::kTradeCart);
    Soldier unit;
    // The last of the 4096 fine units of tile 5, 24575 in all, so the division has to round down;
    // rounding to the nearest would give 6.
    unit.x = 4095 + 4096 * 5;
    unit.y = 4096 * 7;
    sea.world.add_soldier(unit);
    const std::uint32_t unit_id = sea.world.soldiers.back().id;
    Fleet& fleet = sea.start();
    const auto target = [](std::uint8_t kind, std::uint16_t island, std::uint8_t city, std::uint32_t x,
                           std::uint32_t y, std::uint32_t id) {
        Target t;
        t.kind = kind;
        t.island = island;
        t.city = city;
        t.x = x;
        t.y = y;
        t.id = id;
        // Filled in for every case to show that this field has no say in validity or place.
        t.extra = 99;
        return t;
    };
    struct Case {
        const char* name;
        Target target;
        bool valid;
        std::optional<TilePos> point;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing", target(0, 0, 0, 0, 0, 0), false, std::nullopt},
        {"tile", target(1, 0, 0, 63, 0, 0), true, TilePos{63, 0}},
        {"tile off the map", target(1, 0, 0, 64, 0, 0), false, TilePos{64, 0}},
        {"city with post", target(2, 0, 2, 0, 0, 0), true, TilePos{12, 11}},
        {"city without post", target(2, 0, 1, 0, 0, 0), false, std::nullopt},
        {"city with half a post", target(2, 0, 3, 0, 0, 0), false, std::nullopt},
        {"no such city", target(2, 0, 9, 0, 0, 0), false, std::nullopt},
        {"sunk ship", target(3, 0, 0, 0, 0, other), true, TilePos{40, 41}},
        {"cart", target(3, 0, 0, 0, 0, cart), false, TilePos{12, 11}},
        {"no such ship", target(3, 0, 0, 0, 0, 999), false, std::nullopt},
        {"building cell", target(4, 0, 0, 4, 2, 0), true, TilePos{14, 12}},
        {"cell off the island", target(4, 0, 0, 5, 2, 0), false, TilePos{15, 12}},
        {"no such island", target(4, 3, 0, 1, 1, 0), false, std::nullopt},
        {"land unit", target(5, 0, 0, 0, 0, unit_id), true, TilePos{5, 7}},
        {"no such unit", target(5, 0, 0, 0, 0, 999), false, std::nullopt},
        {"half tiles", target(6, 0, 0, 127, 9, 0), true, TilePos{63, 4}},
        {"half tiles off the map", target(6, 0, 0, 128, 9, 0), false, TilePos{64, 4}},
        {"kind 7", target(7, 0, 0, 1, 1, 1), false, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fleet.target_valid(c.target), c.valid);
        EXPECT_EQ(fleet.target_point(c.target), c.point);
    }
    // Equality leaves out the extra field and does count the id, even for a tile target, whose
    // place does not depend on it.
    Target a = target(1, 0, 0, 5, 5, 0);
    Target b = a;
    b.extra = 1234;
    EXPECT_EQ(a, b);
    b.id = 1;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tavro::sim
