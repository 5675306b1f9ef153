#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/startup/endless_setup.h"
#include "net/lobby.h"

namespace tavro::app {

// What the host of a multiplayer game chose: what is played, its rules and
// the session's options. It travels from the multiplayer menu to the game
// screen, which opens the lobby from it.
struct HostSetup {
    std::uint8_t kind = 0;  // 0 a new endless world, 1 a scenario, 2 a savegame
    std::uint8_t level = 1;
    std::uint32_t world_number = 0;
    std::uint8_t players = 4;
    std::filesystem::path scenario_file;
    std::uint64_t savegame_slot = 0;
    std::string description;
    std::string title;
    std::string password;  // empty lets anyone in
    bool show_on_lan = true;
    bool allow_join_running = true;
    bool allow_spectators = true;
    bool allow_spectator_chat = true;
    bool computer_takes_over = true;
    bool host_controls_speed = false;
    bool spectators_speed = false;
    bool host_only = false;  // the host takes no seat
    std::uint16_t port = net::kGamePort;
    EndlessSetup settings = EndlessSetup::defaults(SetupScope::multiplayer);

    SetupScope scope() const;
    // The setup the game is played with: the players' setup with the world
    // number as its seed, and no goals of its own for a scenario, whose map
    // brings them.
    EndlessSetup game_settings() const;
};

// A typed host address.
struct HostAddress {
    std::string host;
    std::uint16_t port = net::kGamePort;
    friend bool operator==(const HostAddress&, const HostAddress&) = default;
};

// The lobby setup: the rules as the other players read them, a line
// "game = <scope>", for a new world the seed and level lines, then the
// setup's own lines, each ended by a line feed.
std::vector<std::uint8_t> lobby_setup(const EndlessSetup& setup, SetupScope scope, std::uint8_t level);

// A lobby setup read back, as it comes from the network: nothing unless the
// first line names a scope exactly; unknown lines change nothing.
std::optional<std::pair<EndlessSetup, SetupScope>> read_lobby_setup(std::span<const std::uint8_t> text);
// The level of a lobby setup: 0 to 3 from its first level line, else 1.
std::uint8_t read_lobby_level(std::span<const std::uint8_t> text);

// Seats may be blocked only before the game runs and only in a new world.
bool may_block_seats(const net::Lobby& lobby);

// The seats of a new world: seat i has banner i; from five players on the
// banners of the pirates, the natives and the free trader are no seats.
std::vector<net::LobbySeat> endless_seats(std::size_t players);

// The banners players may choose, in the order offered.
std::vector<std::uint16_t> player_banners();

// The shown name of a banner by its content id ("<prefix>:<name>").
std::string banner_name(std::string_view id);

// "host", "host:port" with blanks around allowed; nothing for anything else
// (a host with a blank or a colon in it, a port outside 1 to 65535).
std::optional<HostAddress> parse_address(std::string_view text);

}  // namespace tavro::app
