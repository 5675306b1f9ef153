/*
 * Drives a MapViewer through the life of a multiplayer session and checks what the viewer, its
 * settings, its menu and the session hold afterwards. Two kinds of session are used: a real client
 * made by join_game, whose connection stays pending, and SessionJoinHeld, which has no transport
 * and lets a test set its state by hand. The viewer owns the session in net_session and lends a
 * raw pointer to commands.session, so both have to change together when a session starts or ends.
 * A running session blocks another join or load, which is why tests that join repeatedly call
 * end_session first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "app/screen/map_viewer.h"
#include "net/client_session.h"
#include "sim/orders/command.h"
#include "sim/save/savegame.h"
#include "tests/app/viewer_fixture.h"
#include "tests/net/free_port.h"
#include "ui/catalogue.h"

namespace session_join_tests {

namespace ts = tavro::sim;
namespace tn = tavro::net;
using tavro::app::MapViewer;
using tavro_test::viewer::bare_viewer;
using tavro_test::viewer::DataFolder;

// A port nobody listens on: the client's connection stays pending, which is
// all that joining itself needs.
std::uint16_t session_join_port() {
    return tn::fixture::free_udp_port();
}

// Makes a viewer over the small world with a fixed player number. The joining tests expect the
// same 0x1234 again in the Hello and in the session configuration, so changing it here means
// changing it there too.
std::unique_ptr<MapViewer> session_join_viewer(tavro::app::ViewerOptions options = {}) {
    auto viewer = bare_viewer(tavro_test::viewer::small_world(), {}, std::move(options));
    viewer->settings.player_id = 0x1234;
    return viewer;
}

// Joins with the fixed password "secret" and requires success. Standard error is captured so that
// the log appears just in the failure message. An ASSERT in a helper leaves the helper and not the
// test, so callers that go on to use the client check the pointer themselves.
void session_join(MapViewer& viewer, const std::string& host, std::uint16_t port, bool watch = false) {
    testing::internal::CaptureStderr();
    const auto joined = viewer.join_game(host, port, "secret", false, watch);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(joined.ok()) << joined.error().message << log;
}

TEST(GameScreenJoining, RemembersEachAddressOnceNewestFirstAndEightAtMost) {
    DataFolder data;
    auto viewer = session_join_viewer();
    // Two older entries that are joined nowhere below. They show that a new address is put in
    // front of what is remembered and does not replace it.
    viewer->settings.remembered_hosts = {"old.example", "127.0.0.1:4000"};
    const std::uint16_t port = session_join_port();
    struct Case {
        std::string host;
        std::uint16_t port;
        std::string entry;
    };
    // The default port is left out of the entry; any other is written with ":".
    const std::vector<Case> cases = {{"127.0.0.1", tn::kGamePort, "127.0.0.1"},
                                     {"127.0.0.1", port, "127.0.0.1:" + std::to_string(port)}};
    for (const Case& c : cases) {
        // join_game refuses while a session runs, so the one from the previous pass has to go
        // first. On the first pass there is no session yet, and the call changes nothing the test
        // looks at.
        viewer->end_session();
        session_join(*viewer, c.host, c.port);
        ASSERT_FALSE(viewer->settings.remembered_hosts.empty());
        EXPECT_EQ(viewer->settings.remembered_hosts.front(), c.entry);
        EXPECT_EQ(viewer->last_host, c.host);
        EXPECT_EQ(viewer->last_port, c.port);
    }
    // The same address again stays once, at the front.
    viewer->end_session();
    session_join(*viewer, "127.0.0.1", tn::kGamePort);
    const std::vector<std::string> expected = {"127.0.0.1", "127.0.0.1:" + std::to_string(port),
                                               "old.example", "127.0.0.1:4000"};
    EXPECT_EQ(viewer->settings.remembered_hosts, expected);
    // The join itself has written the settings to the data folder, with no separate save by the
    // test.
    EXPECT_NE(data.read("settings.cfg").find("remembered_host = 127.0.0.1"), std::string::npos);

    // A ninth address pushes the oldest out.
    viewer->settings.remembered_hosts = {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8"};
    viewer->end_session();
    session_join(*viewer, "127.0.0.1", port);
    // The list was full with h1 to h8. The new entry takes the front, h1 to h7 move back one place
    // and h8, the last, falls out.
    const std::vector<std::string> eight = {
        "127.0.0.1:" + std::to_string(port), "h1", "h2", "h3", "h4", "h5", "h6", "h7"};
    EXPECT_EQ(viewer->settings.remembered_hosts, eight);
    viewer->end_session();
}

TEST(GameScreenJoining, TheHelloAsksForTheRememberedSeatUnlessWatching) {
    DataFolder data;
    auto viewer = session_join_viewer();
    const std::uint16_t port = session_join_port();
    // The first three fields are what is passed to the join, the last two what the Hello must then
    // contain.
    struct Case {
        std::string host;
        std::uint16_t port;
        bool watch;
        std::uint8_t seat;
        std::uint64_t token;
    };
    // The last row needs a neighbouring port that fits in 16 bits. Port 65535 plus one would be
    // cast to 0, so in that case the port below is taken.
    const std::vector<Case> cases = {
        {"127.0.0.1", port, false, 3, 0xABCDEF},
        // Watching never takes a seat, not even the one this computer had.
        {"127.0.0.1", port, true, tn::kNoSeat, 0},
        // Another address, or another port, is another game.
        {"localhost", port, false, tn::kNoSeat, 0},
        {"127.0.0.1", static_cast<std::uint16_t>(port == 65535 ? port - 1 : port + 1), false, tn::kNoSeat, 0},
    };
    for (const Case& c : cases) {
        viewer->end_session();
        // Set afresh in every pass and after end_session, so that no row depends on what an
        // earlier join or its end left here.
        viewer->rejoin = MapViewer::RejoinSeat{"127.0.0.1", port, 3, 0xABCDEF};
        // A valid seat to begin with, so that the 255 expected below can come only from the join.
        viewer->local_player = 0;
        session_join(*viewer, c.host, c.port, c.watch);
        const tn::ClientSession* client = viewer->client_session();
        // An ASSERT, because the next lines read through the pointer and a failed join would leave
        // it null.
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->hello.seat, c.seat) << c.host << " " << c.watch;
        EXPECT_EQ(client->hello.token, c.token);
        EXPECT_EQ(client->hello.watch, c.watch);
        EXPECT_EQ(client->hello.password, "secret");
        EXPECT_EQ(client->hello.player, 0x1234u);
        EXPECT_EQ(client->hello.fingerprint, viewer->content_fingerprint());
        EXPECT_EQ(viewer->local_player, 255) << "no seat until the Welcome";
        EXPECT_EQ(viewer->last_watch, c.watch);
        EXPECT_EQ(viewer->last_password, "secret");
        // commands.session does not own the session. It has to point to the one in net_session
        // while that lives, and after end_session it has to be null, or orders would go to a
        // destroyed object.
        EXPECT_EQ(viewer->commands.session, viewer->net_session.get());
    }
    viewer->end_session();
    EXPECT_EQ(viewer->commands.session, nullptr);
}

// A join is refused as long as net_session holds a session that has not ended, even for the same
// address. Once that session is marked as ended, the next join replaces it without a call to
// end_session.
TEST(GameScreenJoining, AnEndedSessionMakesWayAndARunningOneRefuses) {
    DataFolder data;
    auto viewer = session_join_viewer();
    const std::uint16_t port = session_join_port();
    session_join(*viewer, "127.0.0.1", port);
    // Kept to prove by address that the refused join neither replaced nor dropped the session.
    const tn::Session* running = viewer->net_session.get();
    ASSERT_NE(running, nullptr);

    testing::internal::CaptureStderr();
    // Called directly, since session_join would fail the test on the refusal that is wanted here.
    const auto refused = viewer->join_game("127.0.0.1", port, {}, false, false);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, halvkit::core::ErrorKind::unsupported);
    EXPECT_EQ(refused.error().message, "a multiplayer game runs already");
    EXPECT_EQ(viewer->net_session.get(), running) << "the running session is left as it was";

    // Marks the session as over by hand, with no network traffic. The flag set on the next line
    // stands for state the old session left in the viewer, which the new join must clear.
    viewer->net_session->ended = true;
    viewer->loaded_from_host = true;
    session_join(*viewer, "127.0.0.1", port);
    ASSERT_NE(viewer->client_session(), nullptr);
    // The new session is recognised by its cleared flag and not by a different address, because
    // the allocator may hand out the old session's memory again.
    EXPECT_FALSE(viewer->net_session->ended);
    EXPECT_FALSE(viewer->loaded_from_host) << "the ended session's state went with it";
    viewer->end_session();
}

// An empty name counts as not given. With "Guest" on the command line and "Saved" in the settings
// the first wins; clearing each in turn uncovers the next source, down to the translated default.
TEST(GameScreenJoining, TheHelloNameFallsBackFromCommandLineToSettingsToTheDefault) {
    DataFolder data;
    tavro::app::ViewerOptions options;
    options.multiplayer.emplace();
    options.multiplayer->join = true;
    options.multiplayer->name = "Guest";
    auto viewer = session_join_viewer(options);
    viewer->settings.player_name = "Saved";
    EXPECT_EQ(viewer->hello_name(), "Guest");
    // Changes the viewer's own options, as the local ones were copied when the viewer was made.
    // The multiplayer block stays set and just its name is empty, so it is the empty text that
    // causes the fallback.
    viewer->options.multiplayer->name.clear();
    EXPECT_EQ(viewer->hello_name(), "Saved");
    viewer->settings.player_name.clear();
    EXPECT_EQ(viewer->hello_name(), tavro::ui::tr("menu.default_name"));
}

// Pins the values that session_config gives, so that a changed default shows up as a failed test.
// A client made by joining is then compared with the same configuration on a few fields.
TEST(GameScreenJoining, EverySessionStartsFromTheSameConfiguration) {
    DataFolder data;
    auto viewer = session_join_viewer();
    const tn::SessionConfig config = viewer->session_config();
    // The names serve the failure message. Flags become 0 or 1 here, so that numbers and switches
    // fit in one list.
    const std::vector<std::pair<const char*, std::uint64_t>> values = {
        {"hash_interval", config.hash_interval},
        {"min_lead", config.min_lead},
        {"max_lead", config.max_lead},
        {"ahead_ms", config.ahead_ms},
        {"stall_ms", config.stall_ms},
        {"resync_frames", config.resync_frames},
        {"order_share", config.order_share},
        {"report_ms", config.report_ms},
        {"max_spectators", config.max_spectators},
        {"reserve_ms", config.reserve_ms},
        {"packing_wait_ms", config.packing_wait_ms},
        {"start_wait_ms", config.start_wait_ms},
        {"desync_resends", config.desync_resends},
        {"player", config.player},
        {"chats_per_second", config.chats_per_second},
        {"migrate_ms", config.migrate_ms},
        {"reconnect_ms", config.reconnect_ms},
        {"share_limit", config.share_limit},
        {"spectators", config.spectators},
        {"join_running", config.join_running},
        {"computer_takes_over", config.computer_takes_over},
        {"host_speed", config.host_speed},
        {"spectator_chat", config.spectator_chat},
        {"spectator_speed", config.spectator_speed},
    };
    // Matched to the list above by position: the fourteenth value, 0x1234, is the player. A new
    // row must go into the same place in both lists, or the values after it are compared with the
    // wrong names.
    const std::vector<std::uint64_t> expected = {100,   2,         50,   1000, 10000, 600,    256, 100,
                                                 8,     60000,     5000, 0,    2,     0x1234, 5,   30000,
                                                 10000, 268435456, 1,    1,    1,     0,      1,   0};
    // Stops the test when the lengths differ, since the loop would otherwise read past the end of
    // the shorter list.
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].second, expected[i]) << values[i].first;
    EXPECT_TRUE(config.password.empty());

    // The client's session gets the same values; its password goes in the Hello.
    session_join(*viewer, "127.0.0.1", session_join_port());
    // A reference into the session that net_session owns, so it may be used no later than
    // end_session.
    const tn::SessionConfig& client = viewer->net_session->config;
    EXPECT_EQ(client.start_wait_ms, config.start_wait_ms);
    EXPECT_EQ(client.share_limit, config.share_limit);
    EXPECT_EQ(client.player, config.player);
    EXPECT_TRUE(client.password.empty());
    viewer->end_session();
}

// The bytes of a small game as a host sends them.
std::vector<std::uint8_t> session_join_game(const MapViewer& viewer, std::int32_t gold) {
    // The gold marks the game: after a load, the amount in player 0's hands tells which of the
    // saved worlds is installed.
    ts::World world = tavro_test::viewer::small_world();
    world.players[0].gold = gold;
    auto bytes = ts::write_game(world, viewer.buildings, nullptr, ts::SaveOptions{});
    EXPECT_TRUE(bytes.ok());
    // A failed write is reported by the EXPECT above, which does not stop the helper, so value()
    // may be taken only after a second check. An empty vector tells the caller that there is no
    // game.
    return bytes.ok() ? std::move(bytes).value() : std::vector<std::uint8_t>{};
}

// Loading must be all or nothing. Bytes that cannot be read give null and a log line and leave the
// running world alone, while good bytes replace the world and give back the viewer's simulation.
TEST(GameScreenJoining, TheHostsGameIsInstalledOrADamagedOneLoggedAsNull) {
    DataFolder data;
    auto viewer = session_join_viewer();
    const std::vector<std::uint8_t> game = session_join_game(*viewer, 4321);
    ASSERT_FALSE(game.empty());

    std::vector<std::uint8_t> damaged = game;
    damaged.resize(damaged.size() / 2);
    // Two kinds of damage: three bytes that are no game at all, and the first half of a real one,
    // which begins correctly and breaks off later.
    for (const auto& bytes : {std::vector<std::uint8_t>{1, 2, 3}, damaged}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(viewer->load_from_host(bytes), nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("multiplayer: the host's game cannot be loaded: "), std::string::npos) << log;
        EXPECT_NE(viewer->state->world.players[0].gold, 4321) << "the running game stays";
    }

    testing::internal::CaptureStderr();
    ts::Simulation* loaded = viewer->load_from_host(game);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(loaded, nullptr);
    // The pointer handed to the session is the viewer's own simulation and not a copy, so the
    // session advances the world that the screen shows.
    EXPECT_EQ(loaded, &viewer->state->simulation);
    EXPECT_EQ(viewer->state->world.players[0].gold, 4321);

    // The background road reads first and installs only when called.
    auto finish = viewer->prepare_host_game(session_join_game(*viewer, 999));
    EXPECT_EQ(viewer->state->world.players[0].gold, 4321);
    testing::internal::CaptureStderr();
    const ts::Simulation* installed = finish();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(installed, &viewer->state->simulation);
    EXPECT_EQ(viewer->state->world.players[0].gold, 999);
}

// The same game is loaded twice. An ordinary load moves the camera away from where it was put, and
// a load during a migration leaves it there.
TEST(GameScreenJoining, AMigrationKeepsTheCamera) {
    DataFolder data;
    auto viewer = session_join_viewer();
    const std::vector<std::uint8_t> game = session_join_game(*viewer, 100);
    for (const bool migrating : {false, true}) {
        // Set again in each pass, because the first load moves the camera. Both numbers are exact
        // in binary, so comparing them with == further down is sound.
        viewer->camera.center_x = 3.25;
        viewer->camera.center_y = 7.5;
        viewer->migrating = migrating;
        testing::internal::CaptureStderr();
        ASSERT_NE(viewer->load_from_host(game), nullptr);
        testing::internal::GetCapturedStderr();
        const bool kept = viewer->camera.center_x == 3.25 && viewer->camera.center_y == 7.5;
        EXPECT_EQ(kept, migrating);
    }
}

// Records the names of the multiplayer steps through a seam and compares them with the wanted
// order. Without a session one update runs just the chat step; with one, six more steps run before
// it.
TEST(GameScreenJoining, EachFrameRunsTheSessionsStepsInOrder) {
    DataFolder data;
    tavro::app::ViewerSeams seams;
    std::vector<std::string> steps;
    // The lambda holds a reference to steps, which is declared before the viewer and therefore
    // outlives it.
    seams.multiplayer_step = [&steps](std::string_view step) { steps.emplace_back(step); };
    auto viewer = bare_viewer(tavro_test::viewer::small_world(), {}, {}, std::move(seams));

    // Filled beforehand so that the empty list expected after the update proves that it was
    // cleared.
    viewer->seen_player_kinds = {0, 0, 1};
    viewer->update(16);
    EXPECT_EQ(steps, std::vector<std::string>{"update_chat"});
    EXPECT_TRUE(viewer->seen_player_kinds.empty()) << "without a session the kinds are forgotten";

    session_join(*viewer, "127.0.0.1", session_join_port());
    // Drops the step recorded without a session, and whatever the join may have added, so that the
    // next comparison covers exactly one update.
    steps.clear();
    viewer->update(16);
    const std::vector<std::string> order = {
        "update",        "update_lan_beacon", "tick_fraction", "announce_take_overs", "apply_session_events",
        "join_to_model", "update_chat"};
    EXPECT_EQ(steps, order);
    viewer->end_session();
}

TEST(GameScreenJoining, SeatsAreNamedByLobbyPlayerOrNumber) {
    DataFolder data;
    auto viewer = session_join_viewer();
    viewer->state->world.players[0].name = "Player Nought";
    viewer->state->world.players[1].name = "Player One";
    viewer->state->world.players[2].name.clear();
    // Without a session the world's names count.
    EXPECT_EQ(viewer->seat_names({1, 0}), "Player One, Player Nought");

    session_join(*viewer, "127.0.0.1", session_join_port());
    viewer->net_session->lobby.seats.resize(3);
    viewer->net_session->lobby.seats[0].name = "Anna";
    viewer->net_session->lobby.seats[1].name.clear();
    viewer->net_session->lobby.seats[2].name.clear();
    // Seat 0 has a lobby name. Seat 1 has none there and takes the world's "Player One". Seat 2
    // has neither and is shown by its number, and so is 9, which lies beyond the three lobby
    // seats.
    EXPECT_EQ(viewer->seat_names({0, 1, 2, 9}), "Anna, Player One, 2, 9");
    EXPECT_EQ(viewer->seat_names({}), "");
    viewer->end_session();
}

// A session without a transport whose state the test sets.
class SessionJoinHeld : public tn::Session {
public:
    // There is no transport, so submit, update and say are overridden to do nothing. The viewer
    // can call them every frame and the state set by the test stays as it is.
    SessionJoinHeld() : Session(nullptr, {}) {}
    void submit(ts::Command) override {}
    void update(std::uint32_t, const std::function<bool()>&) override {}
    void say(std::string, std::vector<std::uint8_t>) override {}
    bool may_change_speed() const override { return speed_allowed; }
    bool speed_allowed = true;
};

// Puts the held session where a join would, both in net_session and in commands.session. The
// reference is taken before the move and stays valid after it, since moving a unique_ptr does not
// move the object; it ends with the session.
SessionJoinHeld& session_join_hold(MapViewer& viewer) {
    auto held = std::make_unique<SessionJoinHeld>();
    SessionJoinHeld& session = *held;
    viewer.net_session = std::move(held);
    viewer.commands.session = viewer.net_session.get();
    return session;
}

TEST(GameScreenJoining, TheMenuShowsTheConnectionAndLendsItsName) {
    DataFolder data;
    auto viewer = session_join_viewer();
    viewer->hud = std::make_unique<tavro::app::Hud>();
    viewer->hud->multiplayer_menu = std::make_unique<tavro::app::MultiplayerMenu>();
    ASSERT_NE(viewer->hud->multiplayer_model, nullptr);
    viewer->hud->multiplayer_model->chat.push_back(tavro::app::ChatLine{});
    // Both names are filled in and they differ, so that "Typed" in the Hello proves that the
    // menu's name comes before the saved one.
    viewer->hud->multiplayer_menu->name = "Typed";
    viewer->settings.player_name = "Saved";

    // The connecting page names the port even where the entry leaves it out.
    session_join(*viewer, "127.0.0.1", tn::kGamePort);
    EXPECT_EQ(viewer->hud->multiplayer_menu->page, tavro::app::MultiplayerMenu::Page::connecting);
    EXPECT_EQ(viewer->hud->multiplayer_menu->connecting_to, "127.0.0.1:17190");
    EXPECT_TRUE(viewer->hud->multiplayer_model->chat.empty()) << "a new join starts a new chat";
    EXPECT_EQ(viewer->client_session()->hello.name, "Typed");
    EXPECT_EQ(viewer->settings.remembered_hosts.front(), "127.0.0.1");

    // Ending drops the session from the model too.
    viewer->hud->multiplayer_model->session = viewer->net_session.get();
    viewer->hud->multiplayer_model->hosting = true;
    viewer->hud->multiplayer_model->chat.push_back(tavro::app::ChatLine{});
    // Whatever end_session has to reset is first given a value other than the cleared one, so the
    // checks after it cannot pass by chance.
    viewer->lobby_world = ts::World(8, 8);
    viewer->host_setup.emplace();
    viewer->last_search_ms = 77;
    viewer->migrating = true;
    viewer->end_session();
    EXPECT_EQ(viewer->net_session, nullptr);
    EXPECT_EQ(viewer->hud->multiplayer_model->session, nullptr);
    EXPECT_FALSE(viewer->hud->multiplayer_model->hosting);
    EXPECT_TRUE(viewer->hud->multiplayer_model->chat.empty());
    EXPECT_FALSE(viewer->lobby_world || viewer->host_setup || viewer->migrating);
    EXPECT_EQ(viewer->last_search_ms, 0u);
}

TEST(GameScreenJoining, TheTitleTellsPlayersAndWhetherTheGameEndedOrWaits) {
    DataFolder data;
    auto viewer = session_join_viewer();
    EXPECT_EQ(viewer->session_title(), "");
    SessionJoinHeld& session = session_join_hold(*viewer);
    session.members.resize(3);
    session.members[0].seat = 0;
    // Two of three members have a seat, so the title must say 2. The third keeps the default seat,
    // which is not counted as a player.
    session.members[1].seat = 2;  // the third is a spectator
    const std::string players = " | " + tavro::ui::tr("title.multiplayer", {"2"});
    struct Case {
        bool ended;
        bool stalled;
        std::string title;
    };
    // The last row sets both flags to show which one wins: a session that has ended is called
    // ended, even if it was also waiting.
    const std::vector<Case> cases = {
        {false, false, players},
        {false, true, players + ", " + tavro::ui::tr("title.multiplayer_waiting")},
        {true, true, players + ", " + tavro::ui::tr("title.multiplayer_ended")},
    };
    for (const Case& c : cases) {
        session.ended = c.ended;
        session.stalled = c.stalled;
        EXPECT_EQ(viewer->session_title(), c.title);
    }
}

TEST(GameScreenJoining, AnotherGameWaitsUntilTheSessionEnded) {
    DataFolder data;
    auto viewer = session_join_viewer();
    // Compares the kind and the message, because the missing file used below makes a load fail as
    // well. Only the refusal because of the session may count.
    const auto refused = [](const halvkit::core::Result<halvkit::core::Ok>& result) {
        return !result.ok() && result.error().kind == halvkit::core::ErrorKind::unsupported &&
               result.error().message == "no other game while a multiplayer game runs";
    };
    session_join_hold(*viewer);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(refused(viewer->load_game(data.path / "missing.tavro", nullptr)));
    EXPECT_TRUE(refused(viewer->start_endless(0, 0, "Anna", tavro::app::EndlessSetup{})));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(viewer->net_session, nullptr);

    // An ended one is dropped first, and the load goes on (here to the
    // missing file).
    viewer->net_session->ended = true;
    testing::internal::CaptureStderr();
    const auto loaded = viewer->load_game(data.path / "missing.tavro", nullptr);
    testing::internal::GetCapturedStderr();
    // The load may still fail on the missing file, but no longer because of the session, which has
    // been dropped by then.
    EXPECT_FALSE(refused(loaded));
    EXPECT_EQ(viewer->net_session, nullptr);
    EXPECT_EQ(viewer->commands.session, nullptr);
}

// Checks three things a session changes in the viewer: packages are not read again, an installed
// world is played from the session's seat, and the pause key sends orders when the player may not
// change the speed.
TEST(GameScreenJoining, ASessionKeepsThePackagesTheSeatAndThePauseRules) {
    DataFolder data;
    auto viewer = session_join_viewer();
    SessionJoinHeld& session = session_join_hold(*viewer);

    testing::internal::CaptureStderr();
    viewer->reload_packages();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("notice: notice.reload_multiplayer"), std::string::npos) << log;
    EXPECT_EQ(log.find("mods: reading the packages again"), std::string::npos) << log;

    // The game installed in a session plays the session's seat.
    session.seat = 1;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->replace_world(tavro_test::viewer::small_world(), {}, nullptr).ok());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(viewer->local_player, 1);

    // A player who may not change the speed asks for a pause every time.
    std::vector<ts::Command> sent;
    // With neither a session nor a simulation to receive them, the orders are seen just by the
    // watch function, which records them.
    viewer->commands.session = nullptr;
    viewer->commands.simulation = nullptr;
    viewer->commands.watch = [&sent](const ts::Command& order) { sent.push_back(order); };
    session.speed_allowed = false;
    // Pressed twice on purpose. Without the right to change the speed, the second press must ask
    // for a pause again and not for the opposite, so two equal orders are expected.
    viewer->toggle_pause_video();
    viewer->toggle_pause_video();
    ASSERT_EQ(sent.size(), 2u);
    for (const ts::Command& order : sent) {
        const auto* speed = std::get_if<ts::GameSpeedOrder>(&order);
        ASSERT_NE(speed, nullptr);
        EXPECT_EQ(speed->kind, ts::GameSpeedOrder::kPause);
        EXPECT_EQ(speed->player, 1);
    }
}

TEST(GameScreenJoining, OnlyAHostSlowsTheGameForAMessage) {
    DataFolder data;
    for (const bool client : {false, true}) {
        auto viewer = session_join_viewer();
        // The client is a real one made by joining. The held session is no ClientSession, and the
        // viewer treats it as the host's side.
        if (client) {
            session_join(*viewer, "127.0.0.1", session_join_port());
        } else {
            session_join_hold(*viewer);
        }
        // The game runs at 4 and the event setting asks for normal speed, so the message gives a
        // reason to send one speed order. A client hears the same message and must send none.
        viewer->state->simulation.speed = 4;
        viewer->settings.display.event_speed = tavro::app::EventSpeed::normal;
        std::vector<ts::Command> sent;
        viewer->commands.watch = [&sent](const ts::Command& order) { sent.push_back(order); };
        viewer->hear_message(47, 2, std::nullopt, std::nullopt, "Fire!");
        EXPECT_EQ(sent.size(), client ? 0u : 1u) << client;
        viewer->end_session();
    }
}

TEST(GameScreenJoining, NoAutosaveOfAnEndedOrWaitingSession) {
    DataFolder data;
    struct Case {
        bool ended;
        bool stalled;
        bool saved;
    };
    for (const Case& c : {Case{false, false, true}, Case{false, true, false}, Case{true, false, false}}) {
        // The installation is somewhere else than the saves.
        std::filesystem::create_directories(data.temp.path / "Halvoria");
        auto viewer = bare_viewer(tavro_test::viewer::small_world(), data.temp.path / "Halvoria");
        viewer->hud = std::make_unique<tavro::app::Hud>();
        SessionJoinHeld& session = session_join_hold(*viewer);
        session.ended = c.ended;
        session.stalled = c.stalled;
        viewer->settings.display.autosave = 1;
        // Two calls are needed: one at 1000 ms and one at 70000 ms. The 69 seconds between them
        // make a save due with the setting at 1, so a missing save in the other rows comes from
        // the ended or stalled flag.
        viewer->state->simulation.clock_ms = 1000;
        viewer->autosave_if_due();
        viewer->state->simulation.clock_ms = 70000;
        testing::internal::CaptureStderr();
        viewer->autosave_if_due();
        // Read before finish_autosave, because that call brings the job to its end.
        const bool saved = viewer->autosave_job.has_value();
        viewer->finish_autosave(true);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, c.saved) << c.ended << c.stalled << log;
    }
}

}  // namespace session_join_tests
