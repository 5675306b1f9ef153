/*
 * Tests hosting a multiplayer game from the game screen, both through a lobby and straight from
 * the command line's options. A lobby reads a new world, a scenario or a savegame into a waiting
 * world, assigns seats and opens a session; starting it applies the seats and makes that world the
 * viewer's running game. The command line instead hosts the game already running. Hooks on the
 * viewer alter the world as it is read, replace the local network beacon and the random source,
 * and watch submitted orders. Each test declares its data folder before the viewer, so the folder
 * outlives it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "app/screen/map_viewer.h"
#include "app/startup/island_presets.h"
#include "app/startup/save_slots.h"
#include "assets/received_packages.h"
#include "halvkit/core/files.h"
#include "halvkit/net/transport.h"
#include "net/identity.h"
#include "sim/simulation.h"
#include "tests/app/viewer_fixture.h"
#include "tests/net/free_port.h"
#include "tools/halvwrite/game_dat_writer.h"
#include "tools/halvwrite/sample_packages.h"
#include "tools/halvwrite/seat_games.h"

namespace hosting_tests {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ts = tavro::sim;
namespace tn = tavro::net;
using tavro::app::HostSetup;
using tavro::app::MapViewer;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_viewer;
using Kind = tn::LobbySeat::Kind;

// The orders the game screen submits, as they go to the session.
struct Renames {
    std::vector<ts::PlayerRename> seen;
    void attach(MapViewer& viewer) {
        // The watch refers to this object, so it must stay where it is for as long as orders are
        // submitted. Orders other than renames are passed over.
        viewer.commands.watch = [this](const ts::Command& order) {
            if (const auto* rename = std::get_if<ts::PlayerRename>(&order)) seen.push_back(*rename);
        };
    }
};

// The six parties' savegame in the saves folder's slot of the same number.
void place_six_party_slot(const MapViewer& viewer) {
    // A failed ASSERT leaves this function only; the calling test goes on and then fails at
    // opening the lobby.
    const auto bytes = hc::read_file(Sample::get().root / halvwrite::savegame_path(halvwrite::kSixPartySlot));
    ASSERT_TRUE(bytes.ok());
    const fs::path file = tavro::app::slot_file(viewer.save_folder(), halvwrite::kSixPartySlot);
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(hc::write_file_atomic(file, bytes.value()).ok());
}

// Kind 0 is an endless game, 1 the scenario file and 2 the savegame slot. Both sources are filled
// in for every kind, and a port of 0 is a placeholder that open_lobby replaces.
HostSetup game_setup(std::uint8_t kind, std::uint16_t port) {
    HostSetup setup;
    setup.kind = kind;
    setup.port = port;
    setup.title = "Evening round";
    setup.description = "six parties";
    setup.show_on_lan = false;
    setup.savegame_slot = halvwrite::kSixPartySlot;
    setup.scenario_file = Sample::get().root / halvwrite::kSixPartyScenarioPath;
    return setup;
}

// Opens the lobby on a free port, trying another when one is taken meanwhile.
hc::Result<hc::Ok> open_lobby(MapViewer& viewer, HostSetup setup) {
    // Starting from an error lets the loop run its first attempt and gives a defined result.
    // `setup` is a copy, so the caller does not see the chosen port and has to take it from the
    // viewer's host_setup.
    hc::Result<hc::Ok> opened = hc::Error{hc::ErrorKind::io, "not tried"};
    for (int attempt = 0; attempt < 3 && !opened.ok(); ++attempt) {
        setup.port = tn::fixture::free_udp_port();
        // Googletest allows one stderr capture at a time, so a test must not be capturing when it
        // calls this. The log is thrown away; tests that check it call host_lobby directly.
        testing::internal::CaptureStderr();
        opened = viewer.host_lobby(setup);
        testing::internal::GetCapturedStderr();
        // With a session in place, or a game that is not supported, another port would not help,
        // so the error is returned at once.
        if (!opened.ok() && viewer.net_session) break;
        if (!opened.ok() && opened.error().kind == hc::ErrorKind::unsupported) break;
    }
    return opened;
}

std::vector<Kind> kinds_of(const tn::Lobby& lobby) {
    std::vector<Kind> kinds;
    for (const tn::LobbySeat& seat : lobby.seats) kinds.push_back(seat.kind);
    return kinds;
}

TEST(HostingLobby, SavegameOfSixPartiesSeatsUpToTheLastPartyStillPlaying) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    place_six_party_slot(*viewer);
    const auto opened = open_lobby(*viewer, game_setup(2, 0));
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    const tn::HostSession* host = viewer->host_session();
    ASSERT_NE(host, nullptr);
    // Bertram (1) and Cornelius (4) are gone, the pirates and natives no
    // seats for persons; Dietlinde, a computer without an owner, is last.
    // The host took Ilse's open seat.
    EXPECT_EQ(host->seat, 0);
    // Six seats, indexed by player: the host at 0, four that cannot be taken at 1 to 4, and the
    // computer at 5. Parties after the last one playing get no seat.
    EXPECT_EQ(kinds_of(host->lobby), (std::vector<Kind>{Kind::Person, Kind::Fixed, Kind::Fixed, Kind::Fixed,
                                                        Kind::Fixed, Kind::Computer}));
    // A savegame brings no banners, unlike the scenario in the blocked seat test.
    EXPECT_TRUE(host->lobby.banners.empty());
    EXPECT_EQ(host->lobby.name, "Evening round");
    EXPECT_EQ(host->lobby.summary, "six parties");
    // The loaded game waits here until the start; the viewer's current game is not replaced by
    // opening a lobby.
    EXPECT_TRUE(viewer->lobby_world.has_value());
    ASSERT_TRUE(viewer->host_setup.has_value());
    // From now on the orders of the game screen go through the session.
    EXPECT_EQ(viewer->commands.session, viewer->net_session.get());
}

TEST(HostingLobby, HostTakesTheSeatItsInstallationOwns) {
    // `seat` changes the world after it is read and before seats are assigned; `expected` is the
    // host's seat, with 255 for none.
    struct Case {
        const char* name;
        std::function<void(ts::World&, std::uint64_t own)> seat;
        bool host_only;
        std::uint8_t expected;
    };
    constexpr std::uint64_t kOther = 0x5EED;
    const std::vector<Case> cases = {
        {"its own open seat",
         [](ts::World& w, std::uint64_t own) {
             // Seat 0 comes first but belongs to another installation, so ownership must win over
             // order.
             w.players[0].player_id = kOther;
             w.players[5].player_id = own;
         },
         false, 5},
        {"the first seat nobody owns",
         [](ts::World& w, std::uint64_t) {
             // Seat 5 is a computer in the savegame. Made human without an owner, it is free,
             // while the earlier seat 0 is owned by another.
             w.players[0].player_id = kOther;
             w.players[5].kind = ts::PlayerKind::human;
         },
         false, 5},
        {"the first open seat when all are owned",
         [](ts::World& w, std::uint64_t) {
             // Neither owner is this installation, so nothing is left to prefer and the lowest
             // open seat is taken.
             w.players[0].player_id = kOther;
             w.players[5].player_id = kOther + 1;
         },
         false, 0},
        {"seat 0 without an open seat",
         [](ts::World& w, std::uint64_t) { w.players[0].kind = ts::PlayerKind::computer; }, false, 0},
        {"no seat when hosting without a player",
         [](ts::World& w, std::uint64_t own) { w.players[5].player_id = own; }, true, 255},
    };
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    place_six_party_slot(*viewer);
    // Worlds are matched against the verifier derived from the player id, not against the id in
    // the settings.
    const std::uint64_t own = tn::player_verifier(viewer->settings.player_id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced in each round, because the function refers to the loop's current case.
        viewer->seams.world_read = [&](ts::World& world) { c.seat(world, own); };
        HostSetup setup = game_setup(2, 0);
        setup.host_only = c.host_only;
        const auto opened = open_lobby(*viewer, setup);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        ASSERT_NE(viewer->host_session(), nullptr);
        EXPECT_EQ(viewer->host_session()->seat, c.expected);
        // A session that is still running would make the next round's host_lobby refuse.
        viewer->end_session();
    }
}

TEST(HostingLobby, HostWithoutAPlayerStartsWithoutRenamingAnySeat) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    place_six_party_slot(*viewer);
    HostSetup setup = game_setup(2, 0);
    setup.host_only = true;
    ASSERT_TRUE(open_lobby(*viewer, setup).ok());
    Renames renames;
    renames.attach(*viewer);
    testing::internal::CaptureStderr();
    const auto started = viewer->start_hosted_game();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started.ok()) << started.error().message;
    EXPECT_NE(log.find("multiplayer: the game starts\n"), std::string::npos);
    // With no seat of its own the host has no name to set; a host with a seat submits one rename,
    // as the test of the second start shows.
    EXPECT_TRUE(renames.seen.empty());
    ASSERT_NE(viewer->host_session(), nullptr);
    EXPECT_NE(viewer->host_session()->simulation, nullptr);
    // The session works on the viewer's own simulation, the one installed by the start, not on a
    // copy.
    EXPECT_EQ(viewer->host_session()->simulation, &viewer->state->simulation);
}

TEST(HostingLobby, SecondStartIsRefused) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // No lobby at all.
    auto refused = viewer->start_hosted_game();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "no lobby to start");
    ASSERT_TRUE(open_lobby(*viewer, game_setup(1, 0)).ok());
    Renames renames;
    renames.attach(*viewer);
    testing::internal::CaptureStderr();
    const auto first = viewer->start_hosted_game();
    // The first start used up the lobby, so the second gets the same answer as a viewer that never
    // had one.
    refused = viewer->start_hosted_game();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first.ok()) << first.error().message;
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(refused.error().message, "no lobby to start");
    // The host's own seat is named once, by the first start.
    ASSERT_EQ(renames.seen.size(), 1u);
    // The rename is for the host's seat; a second one would mean that the refused start had still
    // submitted orders.
    EXPECT_EQ(renames.seen[0].player, viewer->host_session()->seat);
}

TEST(HostingLobby, BlockedSeatLosesItsShipsBeforeTheGameIsInstalled) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(open_lobby(*viewer, game_setup(1, 0)).ok());
    tn::HostSession* host = viewer->host_session();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->lobby.seats.size(), 6u);
    EXPECT_FALSE(host->lobby.banners.empty());
    const auto owns_ship = [](const ts::World& world, std::uint8_t owner) {
        return std::any_of(world.ships.begin(), world.ships.end(),
                           [&](const ts::Ship& ship) { return ship.owner == owner; });
    };
    // Checked before blocking, so that the missing ships later are known to come from the blocked
    // seat and not from the scenario.
    ASSERT_TRUE(viewer->lobby_world && owns_ship(*viewer->lobby_world, halvwrite::kSixPartyLast));
    // The seat is changed directly in the lobby, between opening and starting, because the start
    // reads the seats as they are at that moment.
    host->lobby.seats[halvwrite::kSixPartyLast].kind = Kind::Blocked;
    testing::internal::CaptureStderr();
    const auto started = viewer->start_hosted_game();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started.ok()) << started.error().message;
    // The waiting world is given up by the start; the game is now in the viewer's state.
    EXPECT_FALSE(viewer->lobby_world.has_value());
    const ts::World& world = viewer->state->world;
    EXPECT_FALSE(owns_ship(world, halvwrite::kSixPartyLast));
    EXPECT_EQ(world.players[halvwrite::kSixPartyLast].state, ts::PlayerState::gone);
    // Seat 0 is the control: its ships and its party stay untouched by the blocking of another
    // seat.
    EXPECT_TRUE(owns_ship(world, 0));
    EXPECT_EQ(world.players[0].state, ts::PlayerState::active);
}

TEST(HostingLobby, BeaconThatCannotOpenLogsOneLineAndTheLobbyOpens) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    int opened = 0;
    // Counts its calls and then fails, so the test can tell a beacon that was tried once from one
    // that was never asked for or tried again.
    viewer->lan_beacon_opener = [&]() -> hc::Result<std::unique_ptr<tn::LanBeacon>> {
        ++opened;
        return hc::Error{hc::ErrorKind::io, "port in use"};
    };
    // The port is chosen here and not by open_lobby, since the log must be kept and names the
    // port.
    HostSetup setup = game_setup(1, tn::fixture::free_udp_port());
    setup.show_on_lan = true;
    testing::internal::CaptureStderr();
    const auto result = viewer->host_lobby(setup);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(opened, 1);
    // The failure costs the lobby its beacon and nothing else: hosting succeeds and the session
    // exists.
    EXPECT_FALSE(viewer->lan_beacon);
    EXPECT_NE(viewer->host_session(), nullptr);
    const std::string line = "multiplayer: not shown on the local network: port in use\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The second search starts one character after the first match, so finding nothing proves that
    // the line occurs once.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
    EXPECT_NE(log.find("multiplayer: lobby on UDP port " + std::to_string(setup.port) + "\n"),
              std::string::npos);
    // Without a beacon the frame's refresh does nothing.
    viewer->update_lan_beacon();
}

// A beacon that keeps what it was told.
struct HeardBeacon final : tn::LanBeacon {
    // The viewer owns the beacon, so what it hears is written to variables of the test. Both
    // pointers must be set before the beacon is used, as neither function checks them.
    std::vector<tn::GameInfo>* told = nullptr;
    int* updates = nullptr;
    void set_info(tn::GameInfo info) override { told->push_back(std::move(info)); }
    void update() override { ++*updates; }
};

TEST(HostingLobby, BeaconAnswersWithTheLobbyAsItIsNow) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    std::vector<tn::GameInfo> told;
    int updates = 0;
    viewer->lan_beacon_opener = [&]() -> hc::Result<std::unique_ptr<tn::LanBeacon>> {
        auto beacon = std::make_unique<HeardBeacon>();
        beacon->told = &told;
        beacon->updates = &updates;
        return std::unique_ptr<tn::LanBeacon>(std::move(beacon));
    };
    HostSetup setup = game_setup(0, 0);
    setup.show_on_lan = true;
    // Only the fact that there is a password may reach the beacon; the text itself is expected in
    // the session's configuration.
    setup.password = "tide";
    ASSERT_TRUE(open_lobby(*viewer, setup).ok());
    ASSERT_TRUE(viewer->lan_beacon);
    viewer->update_lan_beacon();
    // One refresh hands over the game's description once and updates the beacon once. The count of
    // one also shows that opening the lobby had not told it anything yet.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(updates, 1);
    const tn::HostSession* host = viewer->host_session();
    // The expected description is built from the lobby and members as they are now, with the port
    // from host_setup because open_lobby picked it.
    EXPECT_EQ(told[0], tn::game_info(host->lobby, host->members, viewer->host_setup->port));
    EXPECT_EQ(told[0].name, "Evening round");
    EXPECT_TRUE(told[0].password);
    EXPECT_EQ(host->config.password, "tide");
    // The lobby's host waits up to 60000 ms, one minute, at the start.
    EXPECT_EQ(host->config.start_wait_ms, 60000u);
}

// Every field of a configuration, to compare two whole.
auto config_fields(const tn::SessionConfig& c) {
    // The tuple holds references into `c`, so it must not be kept longer than the configuration. A
    // field added to SessionConfig has to be added here as well, or a difference in it goes
    // unnoticed.
    return std::tie(c.hash_interval, c.min_lead, c.max_lead, c.ahead_ms, c.stall_ms, c.resync_frames,
                    c.order_share, c.report_ms, c.spectators, c.max_spectators, c.join_running,
                    c.computer_takes_over, c.reserve_ms, c.host_speed, c.packing_wait_ms, c.start_wait_ms,
                    c.desync_resends, c.password, c.player, c.chats_per_second, c.spectator_chat,
                    c.spectator_speed, c.migrate_ms, c.reconnect_ms, c.share_limit);
}

TEST(HostingLobby, TheLobbysConfigurationDiffersOnlyByItsStartWaitPasswordAndSwitches) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // Every switch the other way round from the common configuration.
    HostSetup setup = game_setup(0, 0);
    setup.password = "tide";
    setup.allow_join_running = false;
    setup.allow_spectators = false;
    setup.allow_spectator_chat = false;
    setup.computer_takes_over = false;
    setup.host_controls_speed = true;
    setup.spectators_speed = true;
    ASSERT_TRUE(open_lobby(*viewer, setup).ok());
    const tn::HostSession* host = viewer->host_session();
    ASSERT_NE(host, nullptr);
    // Starting from the common configuration and changing eight fields means that a difference in
    // any other listed field fails the comparison.
    tn::SessionConfig expected = viewer->session_config();
    expected.start_wait_ms = 60000;
    expected.password = "tide";
    expected.join_running = false;
    expected.spectators = false;
    expected.spectator_chat = false;
    expected.computer_takes_over = false;
    // The switches have other names in the setup: host_controls_speed arrives as host_speed,
    // spectators_speed as spectator_speed, and the allow_ prefixes are dropped.
    expected.host_speed = true;
    expected.spectator_speed = true;
    EXPECT_TRUE(config_fields(host->config) == config_fields(expected));
    // The lobby's session has to end before the same viewer hosts again.
    viewer->end_session();

    // The command line's host takes the common configuration as it is.
    viewer->options.multiplayer =
        tavro::app::ViewerOptions::Multiplayer{false, "", tn::fixture::free_udp_port(), "Hilde", ""};
    testing::internal::CaptureStderr();
    const auto hosted = viewer->start_multiplayer();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(hosted.ok()) << hosted.error().message;
    ASSERT_NE(viewer->host_session(), nullptr);
    // The lobby's one minute start wait and its password must not have leaked into the common
    // configuration.
    EXPECT_TRUE(config_fields(viewer->host_session()->config) == config_fields(viewer->session_config()));
}

TEST(HostingLobby, EndlessLobbyGivesOpenSeatsToTheComputer) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    HostSetup setup = game_setup(0, 0);
    setup.world_number = 4;
    ASSERT_TRUE(open_lobby(*viewer, setup).ok());
    tn::HostSession* host = viewer->host_session();
    ASSERT_NE(host, nullptr);
    // The endless game has four seats, against six in the scenario and the savegame.
    ASSERT_EQ(host->lobby.seats.size(), 4u);
    const std::uint8_t own = host->seat;
    // Rules out 255, the value for no seat, before `own` is used as an index.
    ASSERT_LT(own, 4);
    testing::internal::CaptureStderr();
    const auto started = viewer->start_hosted_game();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started.ok()) << started.error().message << log;
    const ts::World& world = viewer->state->world;
    ASSERT_GE(world.players.size(), 4u);
    EXPECT_EQ(world.players[own].kind, ts::PlayerKind::human);
    // The host's party takes its name from the lobby's seat.
    EXPECT_EQ(world.players[own].name, host->lobby.seats[own].name);
    for (std::uint8_t i = 0; i < 4; ++i) {
        if (i == own) continue;
        SCOPED_TRACE(int{i});
        // Nobody joined, so the three remaining seats go to the computer, each with a name of its
        // own accord and not left blank.
        EXPECT_EQ(world.players[i].kind, ts::PlayerKind::computer);
        EXPECT_FALSE(world.players[i].name.empty());
    }
}

TEST(HostingLobby, SecondLobbyAndUnusableGamesAreRefused) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // A slot without a file is passed on as the file's error, and no session is made.
    auto missing = viewer->host_lobby(game_setup(2, tn::fixture::free_udp_port()));
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(viewer->net_session);
    // A game whose every party has left offers no seat.
    viewer->seams.world_read = [](ts::World& world) {
        for (ts::Player& player : world.players) player.state = ts::PlayerState::gone;
    };
    auto empty = viewer->host_lobby(game_setup(1, tn::fixture::free_udp_port()));
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message, "the game has no player slots");
    // Left in place, the hook would empty the next world as well and the lobby below could not
    // open.
    viewer->seams.world_read = nullptr;
    ASSERT_TRUE(open_lobby(*viewer, game_setup(0, 0)).ok());
    const tn::Session* running = viewer->net_session.get();
    // The port is free, so the refusal can only come from the session that is running.
    auto second = viewer->host_lobby(game_setup(0, tn::fixture::free_udp_port()));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message, "a multiplayer game runs already");
    EXPECT_EQ(viewer->net_session.get(), running);
    // An ended session is dropped first (the new one may take the old one's
    // place in memory, so it is told apart by its flag).
    viewer->net_session->ended = true;
    EXPECT_TRUE(open_lobby(*viewer, game_setup(0, 0)).ok());
    ASSERT_TRUE(viewer->net_session);
    EXPECT_FALSE(viewer->net_session->ended);
}

TEST(HostingLobby, RandomDeviceFailureBecomesTheLobbysError) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // Throws as a standard random device may. The exception has to come back from host_lobby as an
    // error value and must not escape.
    viewer->host_random = []() -> std::uint64_t {
        throw std::system_error(std::make_error_code(std::errc::no_such_device), "random device");
    };
    const std::uint16_t port = tn::fixture::free_udp_port();
    const auto result = viewer->host_lobby(game_setup(0, port));
    ASSERT_FALSE(result.ok());
    // The text given to std::system_error is part of its what(), so finding it shows that the
    // cause was passed on.
    EXPECT_NE(result.error().message.find("random device"), std::string::npos) << result.error().message;
    EXPECT_FALSE(viewer->net_session);
    // A failed attempt leaves neither a session nor a setup behind, so the viewer is as it was
    // before.
    EXPECT_FALSE(viewer->host_setup.has_value());
    // The port went with the transport.
    EXPECT_TRUE(halvkit::net::enet_listen(port, 1).ok());
}

TEST(HostingCommandLine, HostsTheRunningGameUnderItsName) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    Renames renames;
    renames.attach(*viewer);
    const std::uint16_t port = tn::fixture::free_udp_port();
    // The third and fourth values are the port to host on and the player's name.
    viewer->options.multiplayer = tavro::app::ViewerOptions::Multiplayer{false, "", port, "Hilde", ""};
    testing::internal::CaptureStderr();
    const auto hosted = viewer->start_multiplayer();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(hosted.ok()) << hosted.error().message;
    const tn::HostSession* host = viewer->host_session();
    ASSERT_NE(host, nullptr);
    // The simulation is attached at once, since the game already runs and there is no lobby to
    // start.
    EXPECT_NE(host->simulation, nullptr);
    EXPECT_EQ(host->seat, viewer->local_player);
    EXPECT_EQ(viewer->commands.session, host);
    ASSERT_EQ(renames.seen.size(), 1u);
    // The name is set through an order and not by writing to the world, so it travels the same way
    // as any other command.
    EXPECT_EQ(renames.seen[0], (ts::PlayerRename{viewer->local_player, "Hilde"}));
    EXPECT_NE(log.find("multiplayer: hosting on UDP port " + std::to_string(port) + " as player " +
                       std::to_string(viewer->local_player) + "\n"),
              std::string::npos)
        << log;
}

TEST(HostingCommandLine, WithoutALocalPlayerFailsAndClosesThePort) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // 255 stands for no local player, as it does for the seat of a host without one.
    viewer->local_player = 255;
    const std::uint16_t port = tn::fixture::free_udp_port();
    viewer->options.multiplayer = tavro::app::ViewerOptions::Multiplayer{false, "", port, "", ""};
    const auto hosted = viewer->start_multiplayer();
    ASSERT_FALSE(hosted.ok());
    EXPECT_EQ(hosted.error().kind, hc::ErrorKind::unsupported);
    EXPECT_EQ(hosted.error().message, "the game has no human player to host with");
    EXPECT_FALSE(viewer->net_session);
    // Orders must not be left pointing at a session that was given up.
    EXPECT_EQ(viewer->commands.session, nullptr);
    EXPECT_TRUE(halvkit::net::enet_listen(port, 1).ok());
}

TEST(HostingPackages, HostOffersEveryKnownPackageWithItsSize) {
    DataFolder data;
    ASSERT_TRUE(halvwrite::write_sample_packages(data.path / "mods").ok());
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    const std::vector<tavro::assets::ModPackage> known = viewer->known_packages();
    // An empty list would let the loop below pass without checking a single package.
    ASSERT_FALSE(known.empty());
    // Compared index by index, so the offered list must keep the order of the known one.
    const std::vector<tn::SharedPackage> shared = viewer->shared_packages();
    ASSERT_EQ(shared.size(), known.size());
    for (std::size_t i = 0; i < known.size(); ++i) {
        SCOPED_TRACE(known[i].id);
        EXPECT_EQ(shared[i].package.id, known[i].id);
        EXPECT_EQ(shared[i].package.version, known[i].version);
        EXPECT_EQ(shared[i].package.hash, known[i].hash);
        EXPECT_EQ(shared[i].path, known[i].folder);
        EXPECT_EQ(shared[i].size, tavro::assets::package_size(known[i].folder));
        // Two sizes of 0 would also be equal, so the size is checked to be a real one.
        EXPECT_GT(shared[i].size, 0u);
    }
    ASSERT_TRUE(open_lobby(*viewer, game_setup(0, 0)).ok());
    EXPECT_EQ(viewer->host_session()->shared_packages.size(), known.size());
    // The lobby offers all known packages and also states the same list as the content its game
    // was loaded with.
    EXPECT_EQ(viewer->host_session()->loaded_packages, tavro::assets::content_of(known));
    // The packages' island presets are the program's one list; the tests
    // after this one start without them.
    tavro::app::set_package_island_presets({});
}

}  // namespace hosting_tests
