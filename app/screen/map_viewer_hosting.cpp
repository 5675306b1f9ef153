/*
 * Hosts multiplayer games, either from the command options or through a lobby. start_multiplayer
 * joins a game or opens the one already loaded; host_lobby builds a lobby from a HostSetup and
 * keeps that setup, and a world read from a file, until start_hosted_game turns them into the
 * running game. In both hosting paths net_session owns the session and commands.session points at
 * it, so commands submitted afterwards can go through it. Port, lobby and file errors come back as
 * results.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "app/menus/multiplayer_menu.h"
#include "app/screen/map_viewer.h"
#include "app/startup/save_slots.h"
#include "app/windows/display_names.h"
#include "assets/received_packages.h"
#include "assets/text_table.h"
#include "halvkit/net/transport.h"
#include "net/identity.h"
#include "sim/world/game_identity.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hn = halvkit::net;

namespace {

constexpr unsigned long kLobbyPeerSlots = 32;
// A started lobby game waits this long for every player to load it.
constexpr std::uint32_t kLobbyStartWaitMs = 60000;

// Turns the exception a HostSession constructor may throw into the error result that the callers
// of both hosting paths expect.
hc::Error host_start_error(const std::system_error& error) {
    return hc::Error{hc::ErrorKind::platform, std::string("the host session cannot start: ") + error.what()};
}

// The lobby host's differences from the common configuration.
net::SessionConfig lobby_host_config(net::SessionConfig config, const HostSetup& setup) {
    config.start_wait_ms = kLobbyStartWaitMs;
    config.password = setup.password;
    config.join_running = setup.allow_join_running;
    config.spectators = setup.allow_spectators;
    config.spectator_chat = setup.allow_spectator_chat;
    config.computer_takes_over = setup.computer_takes_over;
    config.host_speed = setup.host_controls_speed;
    config.spectator_speed = setup.spectators_speed;
    return config;
}

// Looks at the kind alone. A party that is gone still passes, so world_seats tests the state
// separately.
bool plays_party(const sim::Player& player) {
    return player.kind == sim::PlayerKind::human || player.kind == sim::PlayerKind::computer;
}

// The seats of a game read from a file: one per party up to the last that
// still plays; who no person may take is fixed.
hc::Result<std::vector<net::LobbySeat>> world_seats(const sim::World& world) {
    // Seat numbers are held in a std::uint8_t, so no more than 255 players, numbers 0 to 254, are
    // looked at.
    const std::size_t considered = std::min<std::size_t>(world.players.size(), 255);
    // Ends as the last playing party's index plus one. With parties 0 and 2 playing and 1 and 3
    // gone, count is 3, and seat 1 stays in the list as Fixed, so seat and player numbers keep
    // matching.
    std::size_t count = 0;
    for (std::size_t i = 0; i < considered; ++i) {
        const sim::Player& player = world.players[i];
        if (plays_party(player) && player.state != sim::PlayerState::gone) count = i + 1;
    }
    if (count == 0) return hc::Error{hc::ErrorKind::unsupported, "the game has no player slots"};
    using Kind = net::LobbySeat::Kind;
    std::vector<net::LobbySeat> seats(count);
    for (std::size_t i = 0; i < count; ++i) {
        const sim::Player& player = world.players[i];
        net::LobbySeat& seat = seats[i];
        if (!plays_party(player) || player.state == sim::PlayerState::gone) {
            seat.kind = Kind::Fixed;
        } else if (player.kind == sim::PlayerKind::computer && player.player_id == 0) {
            // A computer party counts as Computer only without a player id. One that carries an id
            // becomes Open, with the id as its owner, so the person it belongs to can be matched
            // to it again.
            seat.kind = Kind::Computer;
        } else {
            seat.kind = Kind::Open;
        }
        seat.banner = player.colour;
        seat.owner = player.player_id;
    }
    return seats;
}

// The host's own seat: none when hosting without a player, else the open
// seat its installation owns, the first open seat nobody owns, the first
// open seat, seat 0.
std::uint8_t lobby_host_seat(const net::Lobby& lobby, bool host_only, std::uint64_t verifier) {
    if (host_only) return net::kNoSeat;
    const auto first_open = [&](auto&& wanted) -> std::optional<std::uint8_t> {
        for (std::size_t i = 0; i < lobby.seats.size() && i < net::kNoSeat; ++i) {
            const net::LobbySeat& seat = lobby.seats[i];
            if (seat.kind == net::LobbySeat::Kind::Open && wanted(seat)) return static_cast<std::uint8_t>(i);
        }
        return std::nullopt;
    };
    std::optional<std::uint8_t> found;
    // An owner of 0 means nobody, so a verifier of 0 must not be searched for; it would match any
    // unowned seat as if it were the host's.
    if (verifier != 0) found = first_open([&](const net::LobbySeat& seat) { return seat.owner == verifier; });
    if (!found) found = first_open([](const net::LobbySeat& seat) { return seat.owner == 0; });
    if (!found) found = first_open([](const net::LobbySeat&) { return true; });
    return found.value_or(0);
}

// The game id of a new lobby world: the local time and a fresh draw.
hc::Result<std::uint32_t> lobby_game_id(const RandomDraw32& draw) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        return hc::Error{hc::ErrorKind::platform, "the local time cannot be read"};
    }
    HALVKIT_TRY(const std::uint32_t random, draw());
    // std::tm counts years from 1900 and months from 0, so a tm_year of 124 and a tm_mon of 0 are
    // passed as 2024 and 1.
    return sim::new_game_id(
        static_cast<std::uint32_t>(local.tm_year + 1900), static_cast<std::uint32_t>(local.tm_mon + 1),
        static_cast<std::uint32_t>(local.tm_mday), static_cast<std::uint32_t>(local.tm_hour),
        static_cast<std::uint32_t>(local.tm_min), random);
}

}  // namespace

std::vector<net::SharedPackage> MapViewer::shared_packages() const {
    std::vector<net::SharedPackage> shared;
    for (const assets::ModPackage& package : known_packages()) {
        shared.push_back(net::SharedPackage{assets::ContentPackage{package.id, package.version, package.hash},
                                            package.folder, assets::package_size(package.folder)});
    }
    return shared;
}

// Without multiplayer options this succeeds and does nothing. Hosting here skips the lobby: the
// session is built on the simulation already loaded, with the local player as host.
hc::Result<hc::Ok> MapViewer::start_multiplayer() {
    if (!options.multiplayer) return hc::Ok{};
    const ViewerOptions::Multiplayer& wanted = *options.multiplayer;
    if (wanted.join) {
        std::fprintf(stderr, "multiplayer: joining %s:%u\n", wanted.host.c_str(), unsigned{wanted.port});
        return join_game(wanted.host, wanted.port, wanted.password, false, false);
    }
    // The port is opened first, so that a game without a player closes it
    // again with the transport.
    HALVKIT_TRY(std::unique_ptr<hn::Transport> transport, hn::enet_listen(wanted.port, kLobbyPeerSlots));
    if (local_player == net::kNoSeat) {
        return hc::Error{hc::ErrorKind::unsupported, "the game has no human player to host with"};
    }
    // The name given in the options wins, then the one in the settings, then the catalogue's
    // default.
    const std::string name = !wanted.name.empty()            ? wanted.name
                             : !settings.player_name.empty() ? settings.player_name
                                                             : ui::tr("menu.default_name");
    std::unique_ptr<net::HostSession> host;
    try {
        host = std::make_unique<net::HostSession>(std::move(transport), state->simulation, buildings,
                                                  local_player, name, content_fingerprint(), session_config(),
                                                  host_random);
    } catch (const std::system_error& error) {
        return host_start_error(error);
    }
    host->shared_packages = shared_packages();
    log_refusals(*host);
    net_session = std::move(host);
    // This pointer does not own the session, so it must be set again whenever net_session is
    // replaced. It is set before the rename is submitted, so that the rename is made with the
    // session in place.
    commands.session = net_session.get();
    commands.submit(sim::PlayerRename{local_player, name});
    std::fprintf(stderr, "multiplayer: hosting on UDP port %u as player %u\n", unsigned{wanted.port},
                 unsigned{local_player});
    return hc::Ok{};
}

// Kind 0 is a new endless game and leaves world empty. Kind 1 reads a scenario file and other
// kinds a save slot; both fill world, which the caller keeps for the start.
hc::Result<net::Lobby> MapViewer::lobby_of(const HostSetup& setup, std::optional<sim::World>& world) const {
    net::Lobby lobby;
    lobby.name = setup.title;
    lobby.summary = setup.description;
    if (setup.kind == 0) {
        lobby.seats = endless_seats(setup.players);
        lobby.banners = player_banners();
    } else {
        const fs::path file = setup.kind == 1
                                  ? setup.scenario_file
                                  : slot_file(save_folder(), static_cast<std::size_t>(setup.savegame_slot));
        HALVKIT_TRY(sim::World read, read_world(file, nullptr));
        HALVKIT_TRY(lobby.seats, world_seats(read));
        // A saved game gets no banner list. seat_players takes the empty list as the sign to keep
        // the colours stored in the file.
        if (setup.kind == 1) lobby.banners = player_banners();
        world = std::move(read);
    }
    if (setup.kind == 2) {
        EndlessSetup saved = EndlessSetup::defaults(SetupScope::savegame);
        // The world was filled in the branch above. Its own rules are shown if it has any, else
        // those of the current simulation.
        saved.rules = world->scenario_rules ? *world->scenario_rules : state->simulation.rules;
        lobby.setup = lobby_setup(saved, SetupScope::savegame, 1);
    } else {
        lobby.setup = lobby_setup(setup.game_settings(), setup.scope(), setup.level);
    }
    return lobby;
}

// An ended session is cleared away, a running one refuses the new lobby. The world is read and the
// lobby built before the port is opened, so an unreadable file leaves no port behind.
hc::Result<hc::Ok> MapViewer::host_lobby(const HostSetup& setup) {
    if (net_session && net_session->ended) end_session();
    if (net_session) return hc::Error{hc::ErrorKind::unsupported, "a multiplayer game runs already"};
    std::optional<sim::World> world;
    HALVKIT_TRY(net::Lobby lobby, lobby_of(setup, world));
    const std::uint8_t seat =
        lobby_host_seat(lobby, setup.host_only, net::player_verifier(settings.player_id));
    const net::SessionConfig config = lobby_host_config(session_config(), setup);
    HALVKIT_TRY(std::unique_ptr<hn::Transport> transport, hn::enet_listen(setup.port, kLobbyPeerSlots));
    const std::string name =
        hud && hud->multiplayer_menu ? hud->multiplayer_menu->name : settings.player_name;
    std::unique_ptr<net::HostSession> host;
    try {
        host = std::make_unique<net::HostSession>(std::move(transport), std::move(lobby), seat, name,
                                                  content_fingerprint(), config, host_random);
    } catch (const std::system_error& error) {
        return host_start_error(error);
    }
    // A world from a file may name its own packages, and those count; a new game, or a file
    // without such a list, uses the packages known here.
    host->loaded_packages =
        world && world->packages ? *world->packages : assets::content_of(known_packages());
    host->shared_packages = shared_packages();
    log_refusals(*host);
    net_session = std::move(host);
    commands.session = net_session.get();
    // Both are kept for start_hosted_game, and set only once the session exists, so a failed
    // attempt leaves the earlier values untouched.
    host_setup = setup;
    lobby_world = std::move(world);
    // Being shown on the local network is optional: if the beacon cannot be opened the lobby still
    // runs, and the reason is logged.
    if (setup.show_on_lan) {
        auto beacon = lan_beacon_opener();
        if (beacon.ok()) {
            lan_beacon = std::move(beacon.value());
        } else {
            std::fprintf(stderr, "multiplayer: not shown on the local network: %s\n",
                         beacon.error().message.c_str());
        }
    }
    std::fprintf(stderr, "multiplayer: lobby on UDP port %u\n", unsigned{setup.port});
    if (hud) {
        if (hud->multiplayer_model) hud->multiplayer_model->chat.clear();
        if (hud->multiplayer_menu) hud->multiplayer_menu->show_lobby();
    }
    return hc::Ok{};
}

hc::Result<sim::World> MapViewer::new_lobby_world(const HostSetup& setup, const EndlessSetup& game,
                                                  std::uint8_t seat, const net::Lobby& lobby) {
    HALVKIT_TRY(const assets::TextTable texts, assets::TextTable::load(directory));
    sim::NewGameOptions start;
    endless_world(start, options.world_start, game, setup.world_number);
    // The level is capped at 3. Seats 0 to 3 give their own number as colour and higher ones take
    // 0; a host without a place in the seat list leaves the player name at its default.
    start.level = std::min<std::uint8_t>(setup.level, 3);
    start.colour = seat < 4 ? seat : 0;
    if (seat < lobby.seats.size()) start.player_name = lobby.seats[seat].name;
    HALVKIT_TRY(start.game_id, lobby_game_id(random_draw));
    std::vector<std::string> notes;
    HALVKIT_TRY(sim::World world, sim::start_new_game(directory, buildings, texts, start, &notes));
    give_mod_content(world);
    log_world_notes(notes);
    name_more_players(world);
    return world;
}

// Carries the lobby's choices into the world, seat i to player i. Players beyond the shorter of
// the two lists stay as they are, as do those that are neither human nor computer.
void MapViewer::seat_players(sim::World& world, const net::Lobby& lobby, bool new_world) const {
    using Kind = net::LobbySeat::Kind;
    std::vector<std::string> colour_names;
    if (new_world) {
        const auto texts = assets::TextTable::load(directory);
        if (texts.ok()) colour_names = texts.value().section("PLAYCOL");
    }
    const std::size_t count = std::min(lobby.seats.size(), world.players.size());
    for (std::size_t i = 0; i < count; ++i) {
        sim::Player& player = world.players[i];
        if (!plays_party(player)) continue;
        const net::LobbySeat& seat = lobby.seats[i];
        if (!lobby.banners.empty()) player.colour = seat.banner;
        switch (seat.kind) {
            case Kind::Person:
                player.kind = sim::PlayerKind::human;
                player.name = seat.name;
                break;
            case Kind::Blocked:
            case Kind::Fixed:
                // The party is taken out together with its ships; otherwise they would remain in
                // the world with an owner that is gone.
                player.state = sim::PlayerState::gone;
                world.erase_ships([i](const sim::Ship& ship) { return ship.owner == i; });
                break;
            case Kind::Open:
            case Kind::Computer:
                // A seat still open at the start is played by the computer. Only a new world names
                // it after its colour; a game read from a file keeps the stored name.
                player.kind = sim::PlayerKind::computer;
                if (new_world) player.name = colour_player_name(seat.banner, colour_names);
                break;
        }
    }
}

// Works once per lobby: a host that already has a simulation is refused.
hc::Result<hc::Ok> MapViewer::start_hosted_game() {
    net::HostSession* host = host_session();
    if (host == nullptr || host->simulation != nullptr || !host_setup) {
        return hc::Error{hc::ErrorKind::unsupported, "no lobby to start"};
    }
    // Copies, so the steps below work with the lobby and setup as they were at the start, whatever
    // replacing the world does to the originals.
    const net::Lobby lobby = host->lobby;
    const std::uint8_t seat = host->seat;
    const HostSetup setup = *host_setup;
    const EndlessSetup game = setup.game_settings();
    const bool new_world = setup.kind == 0;
    std::optional<sim::World> world;
    if (new_world) {
        HALVKIT_TRY(world, new_lobby_world(setup, game, seat, lobby));
    } else {
        world = std::move(lobby_world);
        // A moved-from optional still counts as filled, so it is emptied explicitly.
        lobby_world.reset();
        if (!world) return hc::Error{hc::ErrorKind::not_found, "the game of the lobby is gone"};
    }
    seat_players(*world, lobby, new_world);
    // The world must be in place first, as the host is started on state->simulation. A saved game
    // passes no rules; new games and scenarios pass those chosen in the setup.
    HALVKIT_TRY(std::ignore, replace_world(std::move(*world), {}, setup.kind == 2 ? nullptr : &game.rules));
    host->start(state->simulation, buildings);
    if (seat < lobby.seats.size()) commands.submit(sim::PlayerRename{seat, lobby.seats[seat].name});
    std::fputs("multiplayer: the game starts\n", stderr);
    if (!host->starting) close_lobby();
    return hc::Ok{};
}

void MapViewer::log_refusals(net::HostSession& host) {
    // The handler captures nothing and uses just its arguments, so it depends on neither the
    // viewer nor the host staying where it is.
    host.refused = [](const net::HostSession::Peer& peer, net::RefuseReason reason) {
        const char* address = peer.address.empty() ? "a peer" : peer.address.c_str();
        std::fprintf(stderr, "multiplayer: refused %s with \"%s\"\n", address, net::describe(reason));
    };
}

void MapViewer::update_lan_beacon() {
    const net::HostSession* host = host_session();
    if (!lan_beacon || !host_setup || host == nullptr) return;
    // The info is built anew on each call, so the beacon follows the lobby and its members as they
    // change.
    lan_beacon->set_info(net::game_info(host->lobby, host->members, host_setup->port));
    lan_beacon->update();
}

}  // namespace tavro::app
