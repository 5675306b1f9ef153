/*
 * Raises the number of starting players of a loaded world beyond the file's four, and lets a
 * player trade colours with another. add_players makes its checks before it changes anything, so
 * when one fails the world is as it was; it then extends the player list and gives each added seat
 * a ship at its start area. Both steps place a seat through list_index, which keeps a new ship's
 * owner in line with its player.
 */
#include "sim/generation/new_players.h"

#include <string>
#include <vector>

#include "sim/generation/world_plan.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

// Halvoria's four seats with a start, then its three special players.
constexpr std::uint8_t kFileStarts = 4;
constexpr std::size_t kFileSeats = 7;
constexpr std::uint8_t kMaxStarts = 12;
constexpr std::uint8_t kTemplatePlayer = 1;

// A seat's index in the player list: the special players stand between the
// fourth seat and the added ones.
std::uint8_t list_index(std::uint8_t seat) {
    // Seat 4 becomes 4 + 7 - 4 = 7, and seat 11 becomes 14.
    return static_cast<std::uint8_t>(seat + kFileSeats - kFileStarts);
}

hc::Result<hc::Ok> check_room(const World& world, const WorldPlan& plan, std::uint8_t players) {
    // Two players are the least because index 1 is the template; more than seven would push the
    // added seats off the places list_index gives them. start_areas is indexed by seat, so it
    // needs an entry for each player.
    if (players > kMaxStarts || world.players.size() < 2 || world.players.size() > kFileSeats ||
        plan.start_areas.size() < players) {
        return hc::Error{hc::ErrorKind::limit, "no room for " + std::to_string(players) + " players"};
    }
    return hc::Ok{};
}

const Ship* template_ship(const World& world) {
    for (const Ship& ship : world.ships) {
        if (ship.owner == kTemplatePlayer) return &ship;
    }
    return nullptr;
}

Player empty_player() {
    Player player;
    player.kind = PlayerKind::human;
    player.mission = 255;
    player.state = PlayerState::gone;
    return player;
}

std::vector<Player> grown_players(const World& world, std::uint8_t players) {
    std::vector<Player> list = world.players;
    // Copied by value, as the growing list may move its elements. A short list is filled up to
    // seven next, so that seat 4 lands at index 7.
    const Player model = list[kTemplatePlayer];
    while (list.size() < kFileSeats) list.push_back(empty_player());
    for (std::uint8_t seat = kFileStarts; seat < players; ++seat) {
        Player player = model;
        player.kind = PlayerKind::computer;
        player.colour = list_index(seat);
        player.name.clear();
        list.push_back(std::move(player));
    }
    return list;
}

void add_start_ships(World& world, const Ship& model, const WorldPlan& plan, std::uint8_t players) {
    for (std::uint8_t seat = kFileStarts; seat < players; ++seat) {
        const StartArea& area = plan.start_areas[seat];
        Ship ship = model;
        ship.id = 0;
        ship.owner = list_index(seat);
        ship.name.clear();
        ship.x = static_cast<std::uint16_t>(area.x);
        ship.y = static_cast<std::uint16_t>(area.y);
        // The added half cell puts the ship in the middle of its start cell; the product is formed
        // in 64 bits before it is narrowed.
        ship.fine_x = static_cast<std::int32_t>(static_cast<std::int64_t>(area.x) * World::kFinePerCell +
                                                World::kFinePerCell / 2);
        ship.fine_y = static_cast<std::int32_t>(static_cast<std::int64_t>(area.y) * World::kFinePerCell +
                                                World::kFinePerCell / 2);
        world.add_ship(std::move(ship));
    }
}

}  // namespace

hc::Result<hc::Ok> add_players(World& world, const WorldPlan& plan, std::uint8_t players) {
    if (players <= kFileStarts) return hc::Ok{};
    if (auto room = check_room(world, plan, players); !room.ok()) return std::move(room).error();
    const Ship* found = template_ship(world);
    if (found == nullptr) {
        return hc::Error{hc::ErrorKind::not_found, "the level has no ship of a computer player to copy"};
    }
    // A copy: the ship list grows below.
    const Ship model = *found;
    world.set_players(grown_players(world, players));
    add_start_ships(world, model, plan, players);
    return hc::Ok{};
}

// Swaps colours: if player 0 with colour 2 takes 5 from player 3, player 3 gets 2 and the result
// is 3. An empty result can still mean a change, when nobody else had the colour.
std::optional<std::uint8_t> take_banner(World& world, std::uint8_t player, std::uint16_t banner) {
    if (player >= world.players.size() || world.players[player].colour == banner) return std::nullopt;
    const std::uint16_t old = world.players[player].colour;
    world.players[player].colour = banner;
    for (std::size_t other = 0; other < world.players.size(); ++other) {
        if (other != player && world.players[other].colour == banner) {
            world.players[other].colour = old;
            return static_cast<std::uint8_t>(other);
        }
    }
    return std::nullopt;
}

}  // namespace tavro::sim
