#pragma once

// Seven computer players founding and building their towns: the sample's
// rival game (tools/halvwrite/rival_game.h) with its island, Neuland, laid
// out seven times over the world, each copy known to one computer only, and
// a settler like Bertram's, cargo and all, west of each. The seats are laid
// out as in an endless game: the person, three computers, the free traders,
// the pirates and the natives, then four more computers copied from the
// first; all settlers at peace. Loaded from the sample installation before
// timing; `error` says what could not be made.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "bench/installations.h"
#include "sim/forces/diplomacy.h"
#include "sim/rules.h"
#include "sim/simulation.h"
#include "sim/world/load_world.h"
#include "sim/world/world.h"
#include "tools/halvwrite/endless_games.h"
#include "tools/halvwrite/rival_game.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro_bench {

struct SevenRivals {
    static constexpr std::size_t kComputers = 7;
    static constexpr std::size_t kFileSeats = 7;  // the seats a scenario file holds
    // The computers' seats, in the islands' order.
    static constexpr std::array<std::uint8_t, kComputers> kSeats = {1, 2, 3, 7, 8, 9, 10};
    // The copies' top-left corners: four columns, two rows, 50 tiles of sea
    // between them; the first is the rival game's own.
    static constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, kComputers> kIslandsAt = {
        {{20, 12}, {140, 12}, {260, 12}, {380, 12}, {20, 170}, {140, 170}, {260, 170}}};

    tavro::assets::BuildingTable buildings;
    tavro::assets::FigureTable figures;
    std::unique_ptr<tavro::sim::World> world;
    std::unique_ptr<tavro::sim::Simulation> simulation;
    std::vector<std::uint8_t> computers{kSeats.begin(), kSeats.end()};
    std::string error;

    SevenRivals() {
        namespace ta = tavro::assets;
        namespace ts = tavro::sim;
        const auto directory = ta::GameDirectory::open(installation_root(Installation::sample));
        if (!directory.ok()) {
            error = directory.error().message;
            return;
        }
        auto table = ta::BuildingTable::load(directory.value());
        auto figure_table = ta::FigureTable::load(directory.value());
        if (!table.ok() || !figure_table.ok()) {
            error = "the sample's tables do not load";
            return;
        }
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
        auto file = ta::ChunkFile::from_bytes(halvwrite::game_bytes(game(), true));
        if (!file.ok()) {
            error = file.error().message;
            return;
        }
        auto loaded = ts::load_world(file.value(), buildings, directory.value(), nullptr, {});
        if (!loaded.ok()) {
            error = loaded.error().message;
            return;
        }
        world = std::make_unique<ts::World>(std::move(loaded).value());
        if (!seat_more_computers(*world)) {
            error = "the rival game's settler did not load";
            return;
        }
        make_peace(*world);
        simulation = std::make_unique<ts::Simulation>(*world, buildings, figures, ts::Rules{});
    }
    SevenRivals(SevenRivals&&) = delete;

private:
    // The settler's place beside the copy at (x, y), as Bertram's lies beside Neuland.
    static std::pair<std::uint16_t, std::uint16_t> settler_at(
        std::pair<std::uint16_t, std::uint16_t> island) {
        const auto [ix, iy] = halvwrite::kRivalIslandAt;
        const auto [sx, sy] = halvwrite::kRivalComputerShipAt;
        return {static_cast<std::uint16_t>(island.first + sx - ix),
                static_cast<std::uint16_t>(island.second + sy - iy)};
    }

    // The file's part: the islands, the seven seats and the settlers of the
    // computers among them.
    static halvwrite::SampleGame game() {
        namespace ta = tavro::assets;
        halvwrite::SampleGame g = halvwrite::rival_game();
        const ta::Island neuland = g.islands.front();
        const ta::ScenarioPlan::Island planned = g.plan.islands.front();
        g.islands.clear();
        g.plan.islands.clear();
        for (std::size_t i = 0; i < kComputers; ++i) {
            ta::Island copy = neuland;
            copy.header.number = static_cast<std::uint16_t>(halvwrite::kRivalIsland + i);
            copy.header.x = kIslandsAt[i].first;
            copy.header.y = kIslandsAt[i].second;
            copy.header.explored = 1u << kSeats[i];
            copy.header.raw.clear();
            g.islands.push_back(std::move(copy));
            ta::ScenarioPlan::Island plan = planned;
            plan.number = static_cast<std::uint8_t>(halvwrite::kRivalIsland + i);
            g.plan.islands.push_back(plan);
        }
        const ta::PlayerRecord person = g.players[halvwrite::kRivalPerson];
        const ta::PlayerRecord computer = g.players[halvwrite::kRivalComputer];
        const std::vector<ta::PlayerRecord> endless = halvwrite::endless_game(1, 0, false).players;
        g.players.clear();
        for (std::size_t seat = 0; seat < kFileSeats; ++seat) {
            ta::PlayerRecord p = seat == 0 ? person : seat <= 3 ? computer : endless[seat];
            if (seat >= 1 && seat <= 3) {
                p.name = "Rival " + std::to_string(seat);
                p.byte_7 = static_cast<std::uint8_t>(seat);
            }
            g.players.push_back(p);
        }
        const ta::ShipRecord person_ship = g.ships.front();
        const ta::ShipRecord settler = g.ships.back();
        g.ships = {person_ship};
        for (std::size_t i = 0; i < kComputers && kSeats[i] < kFileSeats; ++i) {
            ta::ShipRecord ship = settler;
            ship.owner = kSeats[i];
            ship.id = static_cast<std::uint16_t>(g.ships.size());
            std::tie(ship.x, ship.y) = settler_at(kIslandsAt[i]);
            g.ships.push_back(ship);
        }
        return g;
    }

    // The computers beyond the file's seats: copies of the first, each with a
    // copy of its settler beside its island.
    static bool seat_more_computers(tavro::sim::World& world) {
        namespace ts = tavro::sim;
        const ts::Ship* first = nullptr;
        for (const ts::Ship& ship : world.ships) {
            if (ship.owner == kSeats[0]) first = &ship;
        }
        if (first == nullptr || world.players.size() != kFileSeats) return false;
        const ts::Ship settler = *first;
        for (std::size_t i = 0; i < kComputers; ++i) {
            if (kSeats[i] < kFileSeats) continue;
            ts::Player p = world.players[kSeats[0]];
            p.name = "Rival " + std::to_string(kSeats[i]);
            world.players.push_back(std::move(p));
            ts::Ship ship = settler;
            ship.id = 0;
            ship.owner = kSeats[i];
            std::tie(ship.x, ship.y) = settler_at(kIslandsAt[i]);
            ship.fine_x =
                static_cast<std::int32_t>(ship.x * ts::World::kFinePerCell + ts::World::kFinePerCell / 2);
            ship.fine_y =
                static_cast<std::int32_t>(ship.y * ts::World::kFinePerCell + ts::World::kFinePerCell / 2);
            world.add_ship(ship);
        }
        return world.players.size() == kSeats.back() + 1u;
    }

    static void make_peace(tavro::sim::World& world) {
        namespace ts = tavro::sim;
        world.diplomacy.reset(world.players, world.factions);
        for (std::size_t a = 0; a < world.players.size(); ++a) {
            for (std::size_t b = 0; b < world.players.size(); ++b) {
                if (a == b || !world.acts_as(static_cast<std::uint8_t>(a), ts::FactionBehaviour::settlers) ||
                    !world.acts_as(static_cast<std::uint8_t>(b), ts::FactionBehaviour::settlers)) {
                    continue;
                }
                world.diplomacy.relation(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)).peace =
                    ts::treaty_in_force;
            }
        }
    }
};

}  // namespace tavro_bench
