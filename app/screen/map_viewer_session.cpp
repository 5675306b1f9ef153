/*
 * Joins, drives and ends a multiplayer session and puts the host's game in place of the running
 * one. join_game connects and gives the client session callbacks that load the host's bytes,
 * reconnect and install packages. Both ways of loading read the bytes with the base tables, read
 * them again if cached package rules had to be added, and end in start_host_game.
 * update_multiplayer then advances the session and passes its results on to the chat, the menu and
 * the world. net_session owns the session, while commands.session and the menu's model hold plain
 * pointers that end_session must clear along with it.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/menus/multiplayer_menu.h"
#include "app/screen/map_viewer.h"
#include "assets/received_packages.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/net/transport.h"
#include "sim/save/savegame.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

// The packages the host's game names: the read world's, or, when the read
// failed (as it does without a package's tables), its PACK section's.
std::vector<assets::ContentPackage> named_packages(std::span<const std::uint8_t> bytes,
                                                   const hc::Result<sim::World>& world) {
    // A game that names no packages gives an empty list, just as one whose packages cannot be
    // read, so callers have one case to handle.
    if (world.ok()) return world.value().packages.value_or(std::vector<assets::ContentPackage>{});
    const auto named = sim::game_packages(bytes);
    if (!named.ok()) return {};
    return named.value().value_or(std::vector<assets::ContentPackage>{});
}

// Where the tests look on at the frame's multiplayer steps.
void step_taken(const ViewerSeams& seams, std::string_view name) {
    if (seams.multiplayer_step) seams.multiplayer_step(name);
}

}  // namespace

net::SessionConfig MapViewer::session_config() const {
    // Every session made here starts from the same values; only a lobby's
    // host changes a few of them.
    net::SessionConfig config;
    config.hash_interval = 100;
    config.min_lead = 2;
    config.max_lead = 50;
    config.ahead_ms = 1000;
    config.stall_ms = 10000;
    config.resync_frames = 600;
    config.order_share = 256;
    config.report_ms = 100;
    config.spectators = true;
    config.max_spectators = 8;
    config.join_running = true;
    config.computer_takes_over = true;
    config.reserve_ms = 60000;
    config.host_speed = false;
    config.packing_wait_ms = 5000;
    config.start_wait_ms = 0;
    config.desync_resends = 2;
    config.password.clear();
    config.player = settings.player_id;
    config.chats_per_second = 5;
    config.spectator_chat = true;
    config.spectator_speed = false;
    config.migrate_ms = 30000;
    config.reconnect_ms = 10000;
    config.share_limit = 268435456;
    return config;
}

// Null without a session as well as on a client, so callers need no separate test of net_session.
net::HostSession* MapViewer::host_session() const {
    return dynamic_cast<net::HostSession*>(net_session.get());
}

net::ClientSession* MapViewer::client_session() const {
    return dynamic_cast<net::ClientSession*>(net_session.get());
}

// Keeps the list newest first, at most 8 long and without duplicates: a host joined again moves to
// the front. The usual port is left out of the entry, so an address given with or without it is
// one entry.
void MapViewer::remember_host(const std::string& host, std::uint16_t port) {
    const std::string entry = port == net::kGamePort ? host : host + ":" + std::to_string(port);
    std::vector<std::string>& hosts = settings.remembered_hosts;
    std::erase(hosts, entry);
    hosts.insert(hosts.begin(), entry);
    if (hosts.size() > 8) hosts.resize(8);
    save_settings();
}

// The first name that is not empty wins: the menu's, the start options', the settings', and at
// last the catalogue's default.
std::string MapViewer::hello_name() const {
    if (hud && hud->multiplayer_menu && !hud->multiplayer_menu->name.empty())
        return hud->multiplayer_menu->name;
    if (options.multiplayer && !options.multiplayer->name.empty()) return options.multiplayer->name;
    if (!settings.player_name.empty()) return settings.player_name;
    return ui::tr("menu.default_name");
}

hc::Result<hc::Ok> MapViewer::join_game(const std::string& host, std::uint16_t port,
                                        const std::string& password, bool download, bool watch) {
    // An ended session still fills net_session and is cleared here; one that still runs refuses
    // the join.
    if (net_session && net_session->ended) end_session();
    if (net_session) return hc::Error{hc::ErrorKind::unsupported, "a multiplayer game runs already"};
    HALVKIT_TRY(std::unique_ptr<halvkit::net::Transport> transport, halvkit::net::enet_connect(host, port));
    // Reached only once a transport exists, so a failed connect leaves the last join and the list
    // of hosts as they were. offer_packages reads these fields to repeat the join, and the
    // Welcomed event stores them with the seat.
    last_host = host;
    last_port = port;
    remember_host(host, port);

    net::Hello hello;
    hello.protocol = 30;
    hello.fingerprint = content_fingerprint();
    // These two stand for a newcomer, unless a remembered seat replaces them below.
    hello.seat = net::kNoSeat;
    hello.token = 0;
    hello.migrating = false;
    const std::vector<assets::ModPackage> packages = known_packages();
    hello.packages = assets::content_of(packages);
    hello.download = download;
    hello.watch = watch;
    hello.player = settings.player_id;
    hello.name = hello_name();
    hello.password = password;
    last_watch = watch;
    last_download = download;
    last_password = password;
    // A watcher takes no seat, so it never asks for the one it had.
    if (!watch && rejoin && rejoin->host == host && rejoin->port == port) {
        // The seat and its token came with an earlier welcome, so they are sent only to the same
        // host and port that gave them.
        hello.seat = rejoin->seat;
        hello.token = rejoin->token;
    }
    local_player = 255;

    // The callbacks hold this, so the session must not outlive the viewer. It does not, as
    // net_session belongs to the viewer.
    auto client = std::make_unique<net::ClientSession>(
        std::move(transport), std::move(hello),
        [this](std::span<const std::uint8_t> bytes) { return load_from_host(bytes); }, session_config());
    client->background_loader = [this](std::vector<std::uint8_t> bytes) {
        return prepare_host_game(std::move(bytes));
    };
    // Takes host and port by value, because the session may call it long after join_game's
    // arguments are gone. Null stands for a failed attempt.
    client->retry_connection = [host, port]() -> std::unique_ptr<halvkit::net::Transport> {
        auto again = halvkit::net::enet_connect(host, port);
        if (!again.ok()) return nullptr;
        return std::move(again).value();
    };
    client->package_installer = [this](const assets::ContentPackage& package,
                                       std::span<const assets::PackageFile> files) {
        return install_package(package, files);
    };
    net_session = std::move(client);
    // client is empty after the move, so the pointer has to come from net_session.
    commands.session = net_session.get();

    if (hud && hud->multiplayer_menu) {
        if (hud->multiplayer_model) hud->multiplayer_model->chat.clear();
        hud->multiplayer_menu->show_connecting(host + ":" + std::to_string(port));
    }
    return hc::Ok{};
}

// Reads and starts the game in one call, where prepare_host_game splits the two between threads.
sim::Simulation* MapViewer::load_from_host(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> warnings;
    // The unchanged tables hold what the host's packages bring; the running
    // game's take it only when the host's game replaces it.
    hc::Result<sim::World> world = sim::read_game(bytes, base_buildings, &warnings, &base_figures);
    // The first read may have failed only for want of a package's rules. When cached ones have
    // been added the tables are new, so the bytes are read again, and the first attempt's warnings
    // are dropped lest they be reported too.
    if (use_cached_rules(named_packages(bytes, world))) {
        warnings.clear();
        world = sim::read_game(bytes, base_buildings, &warnings, &base_figures);
    }
    return start_host_game(std::move(world), warnings);
}

std::function<sim::Simulation*()> MapViewer::prepare_host_game(std::vector<std::uint8_t> bytes) {
    // Runs on the loading thread: only the tables are read, and they do not
    // change while a session runs.
    auto game = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    // A std::function must be copyable, so the results are shared through pointers rather than
    // moved into the lambda. The pointers also keep the bytes alive for a second read.
    auto warnings = std::make_shared<std::vector<std::string>>();
    auto world = std::make_shared<hc::Result<sim::World>>(
        sim::read_game(*game, base_buildings, warnings.get(), &base_figures));
    auto named = std::make_shared<std::vector<assets::ContentPackage>>(named_packages(*game, *world));
    return [this, game, world, warnings, named] {
        // Rarely, on the first join with a package of the cache: the tables
        // change only here, so the game is read again here.
        if (use_cached_rules(*named)) {
            warnings->clear();
            *world = sim::read_game(*game, base_buildings, warnings.get(), &base_figures);
        }
        // Replaces the running world, which is why it waits for the returned function and is not
        // done on the loading thread. The world is moved out, so that function serves for one call
        // only.
        return start_host_game(std::move(*world), *warnings);
    };
}

// Returns the simulation for the session to drive, or null when the game could not be read or put
// in place. The pointer leads into state, which the viewer goes on owning.
sim::Simulation* MapViewer::start_host_game(hc::Result<sim::World> world,
                                            const std::vector<std::string>& warnings) {
    if (!world.ok()) {
        std::fprintf(stderr, "multiplayer: the host's game cannot be loaded: %s\n",
                     world.error().message.c_str());
        return nullptr;
    }
    for (const std::string& warning : warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    // Copied before replace_world, so that the old view can be put back below.
    const render::Camera kept = camera;
    const auto replaced = replace_world(std::move(world).value(), {}, nullptr);
    if (!replaced.ok()) {
        std::fprintf(stderr, "multiplayer: %s\n", replaced.error().message.c_str());
        return nullptr;
    }
    // Across a host's migration the view stays where the player left it.
    if (migrating) camera = kept;
    report_load_problems(warnings.size());
    return &state->simulation;
}

std::uint64_t MapViewer::content_fingerprint() const {
    return assets::content_fingerprint(directory);
}

// Gives one entry for each seat, as names from the lobby, else from the world, else the bare
// number. If seat 0 is called "Red" and seat 3 has no name, the result is "Red, 3". Both lists are
// checked for length, since a seat may lie beyond either.
std::string MapViewer::seat_names(const std::vector<std::uint8_t>& seats) const {
    std::string names;
    for (const std::uint8_t seat : seats) {
        std::string name;
        if (net_session && seat < net_session->lobby.seats.size()) name = net_session->lobby.seats[seat].name;
        if (name.empty() && state && seat < state->world.players.size())
            name = state->world.players[seat].name;
        if (name.empty()) name = std::to_string(seat);
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

// Does nothing unless the multiplayer page is open, so both the Loaded and the Begins event may
// call it.
void MapViewer::close_lobby() {
    if (!hud || !hud->menu_open || !hud->multiplayer_open) return;
    hud->menu_open = false;
    hud->multiplayer_open = false;
    if (const std::optional<Hud::Action> action = hud->set_mode(30013)) apply_hud(*action);
}

// The loaded world stays, so the game can go on or be saved without the session. The last_ fields
// stay as well, because offer_packages reads them after this call. session_packages is left to
// forget_session_packages.
void MapViewer::end_session() {
    net_session.reset();
    loaded_from_host = false;
    migrating = false;
    commands.session = nullptr;
    lan_beacon.reset();
    host_setup.reset();
    lobby_world.reset();
    last_search_ms = 0;
    if (hud && hud->multiplayer_model) {
        hud->multiplayer_model->session = nullptr;
        hud->multiplayer_model->hosting = false;
        hud->multiplayer_model->chat.clear();
    }
}

// To be called before another game starts. A running session refuses first, so the rules of the
// joined game are dropped only when no session needs them any more.
hc::Result<hc::Ok> MapViewer::end_finished_session() {
    if (net_session && net_session->ended) end_session();
    if (net_session)
        return hc::Error{hc::ErrorKind::unsupported, "no other game while a multiplayer game runs"};
    forget_session_packages();
    return hc::Ok{};
}

void MapViewer::forget_session_packages() {
    // Another game starts here: the rules of a joined game's packages stay
    // out of it, as the packages stay out of its list.
    if (session_packages.empty()) return;
    // The list has to be changed before stage_package_rules runs, as that call is given no list of
    // its own.
    session_packages.clear();
    stage_package_rules();
}

std::string MapViewer::session_title() const {
    if (!net_session) return {};
    // The seats that hold a peer are the members that have one.
    const auto players = std::count_if(net_session->members.begin(), net_session->members.end(),
                                       [](const net::Member& member) { return member.seat != net::kNoSeat; });
    std::string title = " | " + ui::tr("title.multiplayer", {std::to_string(players)});
    // Ended is tested before stalled, so a session that is both shows only its end.
    if (net_session->ended) {
        title += ", " + ui::tr("title.multiplayer_ended");
    } else if (net_session->stalled) {
        title += ", " + ui::tr("title.multiplayer_waiting");
    }
    // The catalogue's texts are Windows-1252; the system wants UTF-8.
    return hc::cp1252_to_utf8(title);
}

// Logs only in runs with options.frames set. last_hash may stay the same over many updates, so
// logged_hash_frame keeps one frame's hash from being printed again.
void MapViewer::log_session_hash() {
    if (options.frames == 0 || !net_session || !net_session->last_hash) return;
    const net::FrameHash& hash = *net_session->last_hash;
    if (hash.frame == logged_hash_frame) return;
    logged_hash_frame = hash.frame;
    std::fprintf(stderr, "multiplayer: state hash at frame %llu: %016llx\n",
                 static_cast<unsigned long long>(hash.frame), static_cast<unsigned long long>(hash.hash));
}

void MapViewer::update_multiplayer(std::uint32_t ms, const std::function<bool()>& go_on) {
    if (net_session) {
        net_session->update(ms, go_on);
        log_session_hash();
        step_taken(seams, "update");
        update_lan_beacon();
        step_taken(seams, "update_lan_beacon");
        // net_session is tested afresh before each use in this block, because a step in between
        // may have reset it.
        if (net_session) {
            const double fraction = net_session->tick_fraction();
            tick_fraction = {fraction, fraction};
        }
        step_taken(seams, "tick_fraction");
        announce_take_overs();
        step_taken(seams, "announce_take_overs");
        // The events may end the session; the steps after them look again.
        if (net_session) apply_session_events();
        step_taken(seams, "apply_session_events");
        if (net_session) join_to_model();
        step_taken(seams, "join_to_model");
    } else {
        // With the kinds forgotten, the next session's first look only records its players and
        // reports no take-over against an older game.
        seen_player_kinds.clear();
    }
    // Needed without a session too, as it then closes the chat window and drops lines still
    // waiting to be sent.
    update_chat();
    step_taken(seams, "update_chat");
}

}  // namespace tavro::app
