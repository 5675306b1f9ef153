/*
 * Tests how a world grows to more than four players, how a player changes banner, and what
 * replacing the player list does to diplomacy. world_of() and plan_of() build a small world and
 * start areas whose values tell their sources apart. add_players() then appends copies of player 1
 * and of that player's first ship, and places each new ship on the start area of its seat. Seats
 * from 4 on belong to the player three places higher, because players 4 to 6 are kept apart.
 */
#include "sim/generation/new_players.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/generation/world_plan.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::new_players_test {
namespace {

namespace hc = halvkit::core;

// A world of `count` players, the computer of seat 1 with its own faction,
// gold and id, and ships of owners 0 and 1 (player 1's carrying cargo).
World world_of(std::size_t count, bool computer_ship = true) {
    World world(100, 100);
    std::vector<Player> players;
    for (std::size_t i = 0; i < count; ++i) {
        Player player = fixture::make_player(i == 0 ? PlayerKind::human : PlayerKind::computer);
        player.colour = static_cast<std::uint16_t>(i);
        player.name = "seat " + std::to_string(i);
        players.push_back(player);
    }
    if (count > 1) {
        players[1].faction = 2;
        players[1].gold = 1234;
        players[1].player_id = 77;
    }
    world.set_players(players);
    Ship human;
    human.owner = 0;
    human.name = "human";
    world.add_ship(human);
    if (computer_ship) {
        Ship computer;
        computer.owner = 1;
        computer.name = "computer";
        // Figures 5 and 9 tell the two computer ships apart, so a test can see which one was
        // copied.
        computer.figure = 5;
        computer.cargo = {CargoSlot{22, 320, 0, 0}};
        world.add_ship(computer);
        Ship second = computer;
        second.figure = 9;
        world.add_ship(second);
    }
    return world;
}

WorldPlan plan_of(std::size_t areas) {
    WorldPlan plan;
    for (std::size_t i = 0; i < areas; ++i) {
        // Each area has its own x and y: area 4 lies at (90, 50), area 11 at (230, 85).
        plan.start_areas.push_back(StartArea{static_cast<std::int32_t>(10 + 20 * i),
                                             static_cast<std::int32_t>(30 + 5 * i), 255, 60});
    }
    return plan;
}

TEST(AddPlayers, FourOrFewerLeaveAnyWorldAlone) {
    for (std::uint8_t players = 0; players <= 4; ++players) {
        for (std::size_t count : {0u, 1u, 4u, 9u}) {
            SCOPED_TRACE(std::to_string(players) + " on " + std::to_string(count));
            // The plan has no start areas and the small worlds no computer ship, yet the call
            // succeeds: with up to four players neither is needed.
            World world = world_of(count, count > 1);
            const std::size_t ships = world.ships.size();
            ASSERT_TRUE(add_players(world, plan_of(0), players).ok());
            EXPECT_EQ(world.players.size(), count);
            EXPECT_EQ(world.ships.size(), ships);
        }
    }
}

TEST(AddPlayers, FiveOnSevenPlayersAddsOneSeatAtSeven) {
    World world = world_of(7);
    const WorldPlan plan = plan_of(5);
    ASSERT_TRUE(add_players(world, plan, 5).ok());
    ASSERT_EQ(world.players.size(), 8u);
    const Player& added = world.players[7];
    EXPECT_EQ(added.kind, PlayerKind::computer);
    EXPECT_EQ(added.colour, 7);
    EXPECT_EQ(added.name, "");
    EXPECT_EQ(added.faction, 2);
    EXPECT_EQ(added.gold, 1234);
    EXPECT_EQ(added.player_id, 77u);
    ASSERT_EQ(world.ships.size(), 4u);
    const Ship& ship = world.ships.back();
    // Seat 4 is the fifth player; its owner number is 4 + 3 = 7, while its start area keeps index
    // 4.
    EXPECT_EQ(ship.owner, 7);
    EXPECT_EQ(ship.figure, 5);  // the first ship of player 1
    EXPECT_EQ(ship.name, "");
    // Three ships were there before, so the next id is 4, and ship(4) has to find the appended one
    // by it.
    EXPECT_EQ(ship.id, 4u);
    EXPECT_EQ(ship.cargo, (std::vector<CargoSlot>{CargoSlot{22, 320, 0, 0}}));
    EXPECT_EQ(ship.x, plan.start_areas[4].x);
    EXPECT_EQ(ship.y, plan.start_areas[4].y);
    EXPECT_EQ(world.ship(4), &ship);
    EXPECT_EQ(world.diplomacy.player_count, 8u);
}

TEST(AddPlayers, TwelveOnFourPlayersFillsTheSpecialSeatsFirst) {
    World world = world_of(4);
    const WorldPlan plan = plan_of(12);
    ASSERT_TRUE(add_players(world, plan, 12).ok());
    // Four players, three filler seats at 4 to 6 and eight computers at 7 to 14 make 15.
    ASSERT_EQ(world.players.size(), 15u);
    for (std::size_t i = 4; i < 7; ++i) {
        SCOPED_TRACE(i);
        const Player& empty = world.players[i];
        EXPECT_EQ(empty.kind, PlayerKind::human);
        EXPECT_EQ(empty.name, "");
        EXPECT_EQ(empty.mission, 255);
        EXPECT_EQ(empty.state, PlayerState::gone);
        EXPECT_EQ(empty.colour, 0);
        EXPECT_EQ(empty.faction, 0);
        EXPECT_EQ(empty.gold, 0);
    }
    ASSERT_EQ(world.ships.size(), 3u + 8u);
    for (std::size_t seat = 4; seat < 12; ++seat) {
        SCOPED_TRACE(seat);
        EXPECT_EQ(world.players[seat + 3].colour, seat + 3);
        EXPECT_EQ(world.players[seat + 3].kind, PlayerKind::computer);
        // The new ships follow the three old ones in seat order: seat 4 is ship 3, seat 11 is ship
        // 10 with owner 14.
        const Ship& ship = world.ships[3 + seat - 4];
        EXPECT_EQ(ship.owner, seat + 3);
        EXPECT_EQ(ship.x, plan.start_areas[seat].x);
        EXPECT_EQ(ship.y, plan.start_areas[seat].y);
    }
}

TEST(AddPlayers, ShipStandsInTheMiddleOfItsStartTile) {
    World world = world_of(7);
    WorldPlan plan = plan_of(5);
    plan.start_areas[4] = StartArea{10, 20, 255, 60};
    ASSERT_TRUE(add_players(world, plan, 5).ok());
    const Ship& ship = world.ships.back();
    // A tile is 4096 fine units wide and the ship gets half a tile more: 10.5 * 4096 = 43008, 20.5
    // * 4096 = 83968.
    EXPECT_EQ(ship.fine_x, 43008);
    EXPECT_EQ(ship.fine_y, 83968);
}

TEST(AddPlayers, RefusalsLeaveTheWorldUnchanged) {
    struct Case {
        std::size_t count;
        std::size_t areas;
        std::uint8_t players;
        bool computer_ship;
        hc::ErrorKind kind;
        std::string message;
    };
    // One cause per row: more than 12 players, fewer start areas than players, a world without a
    // player 1, a world already past seven players, and no computer ship to copy.
    const Case cases[] = {
        {7, 13, 13, true, hc::ErrorKind::limit, "no room for 13 players"},
        {7, 5, 6, true, hc::ErrorKind::limit, "no room for 6 players"},
        {1, 12, 5, true, hc::ErrorKind::limit, "no room for 5 players"},
        {8, 12, 5, true, hc::ErrorKind::limit, "no room for 5 players"},
        {7, 12, 5, false, hc::ErrorKind::not_found, "the level has no ship of a computer player to copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " on " + std::to_string(c.count));
        World world = world_of(c.count, c.computer_ship);
        const World before = world;
        const auto result = add_players(world, plan_of(c.areas), c.players);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(world.players.size(), before.players.size());
        EXPECT_EQ(world.ships.size(), before.ships.size());
        EXPECT_EQ(world.diplomacy.player_count, before.diplomacy.player_count);
    }
}

TEST(TakeBanner, SwapsWithTheHolderOrTakesAFreeBanner) {
    World world = world_of(5);
    EXPECT_EQ(take_banner(world, 0, 0), std::nullopt);
    EXPECT_EQ(world.players[0].colour, 0);

    // Player 3 holds colour 3 and gets player 0's old colour 0 in exchange, so the two never end
    // up with the same banner.
    EXPECT_EQ(take_banner(world, 0, 3), std::optional<std::uint8_t>(3));
    EXPECT_EQ(world.players[0].colour, 3);
    EXPECT_EQ(world.players[3].colour, 0);

    EXPECT_EQ(take_banner(world, 1, 9), std::nullopt);
    EXPECT_EQ(world.players[1].colour, 9);
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(world.players[i].colour, i == 3 ? 0 : i);

    // Index 5 is one past the last of five players; like the empty world below, it gives no value.
    EXPECT_EQ(take_banner(world, 5, 1), std::nullopt);
    World empty(10, 10);
    EXPECT_EQ(take_banner(empty, 0, 1), std::nullopt);
}

TEST(SetPlayers, KeepsTheRelationsForAsManyPlayers) {
    World world = world_of(4);
    world.diplomacy.relation(1, 2).trade = treaty_in_force;
    world.set_players(world.players);
    EXPECT_EQ(world.diplomacy.relation(1, 2).trade, treaty_in_force);

    // A fifth player changes the count, so the relations start anew and the treaty set above is
    // lost.
    std::vector<Player> more = world.players;
    more.push_back(fixture::make_player(PlayerKind::computer));
    world.set_players(more);
    EXPECT_EQ(world.players.size(), 5u);
    EXPECT_EQ(world.diplomacy.player_count, 5u);
    Diplomacy fresh;
    fresh.reset(world.players, world.factions);
    EXPECT_EQ(world.diplomacy.relation(1, 2), fresh.relation(1, 2));
    // Without this line the comparison above would also hold if a fresh table had the treaty in
    // force.
    EXPECT_NE(world.diplomacy.relation(1, 2).trade, treaty_in_force);
}

}  // namespace
}  // namespace tavro::sim::new_players_test
