/*
 * Builds the whole game in one constructor, whose steps all change the world held by the scaled
 * game. Seats come first, because dealing out cities needs the owners' numbers; ships and soldiers
 * are then placed by the cities dealt, and treaties are written once the list of players is final.
 * The simulation is created last, over the finished world. A step that fails sets the error and
 * returns early, so a null simulation marks a game that cannot be used.
 */
#pragma once

// The game the computer players' benchmarks share: the scaled sample game
// (50 islands, 20 cities of 500 houses) with seven computer players of the
// settlers' faction (Bertram's seat, the two treaty partners' and four new
// ones), the 20 cities dealt two to each computer and six to the person, two
// ships and eight swordsmen for each computer, and peace between all
// settlers. Made before timing; `error` says what could not be made.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/scaled_game.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro_bench {

struct ComputerGame {
    static constexpr std::size_t kComputers = 7;
    static constexpr std::size_t kCitiesEach = 2;
    static constexpr std::size_t kShipsEach = 2;
    static constexpr std::size_t kSoldiersEach = 8;

    // Declared before the simulation and therefore destroyed after it, so the world outlives the
    // simulation that was built over it.
    ScaledGame scaled;
    std::vector<std::uint8_t> computers;  // their seats
    std::unique_ptr<tavro::sim::Simulation> simulation;
    std::string error;

    ComputerGame() {
        namespace ts = tavro::sim;
        if (!scaled.world) {
            error = scaled.error;
            return;
        }
        ts::World& world = *scaled.world;
        seat_computers(world);
        // Seven computers with two cities each need at least 14; the check also keeps the city
        // index used for arming within range.
        if (world.cities.size() < kComputers * kCitiesEach) {
            error = "the scaled game has too few cities";
            return;
        }
        for (std::size_t i = 0; i < world.cities.size(); ++i) {
            // Cities 0 and 1 go to the first computer, 12 and 13 to the seventh. From 14 on they
            // go to seat 0, the person's.
            const std::uint8_t owner = i < kComputers * kCitiesEach ? computers[i / kCitiesEach] : 0;
            give_city(world, world.cities[i], owner);
        }
        for (std::size_t c = 0; c < kComputers; ++c) {
            // Each computer is armed at the first of its two cities: 0, 2, 4 and so on up to 12.
            if (!arm(world, computers[c], world.cities[c * kCitiesEach])) {
                error = "no sea or land for a computer's ships and soldiers";
                return;
            }
        }
        // Must follow the seating, which adds players, and precede the loop, which writes peace
        // into the table this leaves.
        world.diplomacy.reset(world.players, world.factions);
        for (std::size_t a = 0; a < world.players.size(); ++a) {
            for (std::size_t b = 0; b < world.players.size(); ++b) {
                // The loops visit each pair in both orders, so peace is set from a to b and from b
                // to a.
                if (a == b || !world.acts_as(static_cast<std::uint8_t>(a), ts::FactionBehaviour::settlers) ||
                    !world.acts_as(static_cast<std::uint8_t>(b), ts::FactionBehaviour::settlers)) {
                    continue;
                }
                world.diplomacy.relation(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)).peace =
                    ts::treaty_in_force;
            }
        }
        simulation = std::make_unique<ts::Simulation>(world, scaled.buildings, scaled.figures, ts::Rules{});
    }
    // Declaring this also rules out copying and assignment, so the game stays at the address where
    // it was made.
    ComputerGame(ComputerGame&&) = delete;

private:
    void seat_computers(tavro::sim::World& world) {
        namespace ts = tavro::sim;
        // These three seats must already exist in the scaled game, as they are used below as
        // indexes into its players.
        computers = {1, halvwrite::kSampleTradeOffer, halvwrite::kSampleAtWar};
        while (computers.size() < kComputers) {
            ts::Player p;
            p.kind = ts::PlayerKind::computer;
            p.name = "Computer " + std::to_string(computers.size() + 1);
            p.gold = 5000;
            // The seat is the player count before the push, so this line has to come first: with 5
            // players, the new one sits at index 5.
            computers.push_back(static_cast<std::uint8_t>(world.players.size()));
            world.players.push_back(std::move(p));
        }
        // Covers old and new seats alike, so the three taken over from the sample become computers
        // of faction 0 too.
        for (const std::uint8_t c : computers) {
            world.players[c].kind = ts::PlayerKind::computer;
            world.players[c].faction = 0;
        }
    }

    // The city and its land change hands.
    static void give_city(tavro::sim::World& world, tavro::sim::City& city, std::uint8_t owner) {
        city.owner = owner;
        // City numbers are matched within this one island only. The cells must change along with
        // the record, or the two would disagree about the owner.
        for (tavro::sim::MapCell& cell : world.islands[city.island].map.cells) {
            if (cell.city == city.number) cell.owner = owner;
        }
    }

    // Ships in the open sea beside the city's island and swordsmen on it.
    static bool arm(tavro::sim::World& world, std::uint8_t owner, const tavro::sim::City& city) {
        namespace ts = tavro::sim;
        const ts::WorldIsland& island = world.islands[city.island];
        std::size_t ships = 0;
        for (std::uint32_t y = island.y; y < island.y + island.map.height && ships < kShipsEach; ++y) {
            // The island's last column is x + width - 1, so this one leaves three columns free
            // between. The bounds are tested before the cell is read.
            const std::uint32_t x = island.x + island.map.width + 3;
            if (x >= world.width || y >= world.height || world.cell(x, y).island != ts::kNoIsland) continue;
            ts::Ship ship;
            ship.owner = owner;
            ship.figure = halvwrite::kSampleSmallShip;
            ship.x = static_cast<std::uint16_t>(x);
            ship.y = static_cast<std::uint16_t>(y);
            // A cell is 4096 fine units wide and 2048 is its middle: x = 10 gives 43,008.
            ship.fine_x = static_cast<std::int32_t>(x * 4096 + 2048);
            ship.fine_y = static_cast<std::int32_t>(y * 4096 + 2048);
            world.add_ship(ship);
            ++ships;
            // With the loop's own step this puts ships at least three rows apart.
            y += 2;
        }
        std::size_t soldiers = 0;
        // Tries up to 32 cells, 8 to a row over 4 rows, for 8 soldiers; k = 13 is column 35, row
        // 31 of the island.
        for (std::uint32_t k = 0; k < 4 * kSoldiersEach && soldiers < kSoldiersEach; ++k) {
            const std::uint32_t x = island.x + 30 + k % 8;
            const std::uint32_t y = island.y + 30 + k / 8;
            if (world.cell(x, y).island == ts::kNoIsland) continue;
            ts::Soldier s;
            s.owner = owner;
            s.figure = halvwrite::kSampleSwordsman;
            // Half cells of 2048 units, and the middle of the first half: x = 10 gives 41,984, a
            // quarter of the way into the cell.
            s.x = static_cast<std::int32_t>(2 * x) * 2048 + 1024;
            s.y = static_cast<std::int32_t>(2 * y) * 2048 + 1024;
            s.island = world.cell(x, y).island;
            world.add_soldier(std::move(s));
            ++soldiers;
        }
        return ships == kShipsEach && soldiers == kSoldiersEach;
    }
};

}  // namespace tavro_bench
