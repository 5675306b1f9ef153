/*
 * Checks what becomes of a network game when its host goes: the client follows the named
 * successor, hosts the game itself, or saves it and tells the player. host_left() plants a
 * finished client session in a sample game screen, so no real peer is needed to reach that moment.
 * Some tests then call migrate() directly and look at session, log and notice; others send an
 * Ended event through connection_ends() to see the choice between moving and saving. Outgoing
 * connections go through successor_connect, which the tests replace, while hosting binds real UDP
 * ports on this computer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "app/menus/multiplayer_texts.h"
#include "app/screen/map_viewer.h"
#include "halvkit/net/transport.h"
#include "sim/simulation.h"
#include "tests/app/viewer_fixture.h"
#include "tests/net/free_port.h"
#include "ui/catalogue.h"

namespace migration_tests {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hn = halvkit::net;
namespace ts = tavro::sim;
namespace tn = tavro::net;
using tavro::app::MapViewer;
using tavro::app::MpText;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::sample_viewer;

// A connection that carries nothing anywhere.
class SilentTransport final : public hn::Transport {
public:
    // The list is left as it came, so a session on this transport never hears of a connection, a
    // message or a disconnect. What happens in a test comes from the fields and events it sets
    // itself.
    void poll(std::vector<hn::TransportEvent>&) override {}
    void send(std::uint32_t, std::span<const std::uint8_t>) override {}
    void flush() override {}
    void disconnect(std::uint32_t) override {}
    std::uint32_t round_trip_ms(std::uint32_t) const override { return 0; }
    std::string address(std::uint32_t) const override { return {}; }
};

// A client session of a running game whose host has just left: this
// computer plays seat 1, the host seat 0; `successor` hosts next.
tn::ClientSession& host_left(MapViewer& viewer, std::uint8_t successor, std::string address,
                             bool loaded = true) {
    tn::Hello hello;
    hello.name = "Ilse";
    // The loader passed here returns null because no game is read from bytes: host_left() hands
    // the simulation over directly a few lines below.
    auto client = std::make_unique<tn::ClientSession>(
        std::make_unique<SilentTransport>(), hello,
        [](std::span<const std::uint8_t>) -> ts::Simulation* { return nullptr; }, tn::SessionConfig{});
    // Borrowed from the viewer's state, which goes on owning it. Null stands for a client that
    // never got past the menu, and such a client has no game to move.
    client->simulation = loaded ? &viewer.state->simulation : nullptr;
    client->lobby.running = true;
    // Seat 0 is the old host, 1 this computer and 2 Greta. A successor of 1 therefore means
    // hosting here, and 2 means following another computer.
    client->lobby.seats.resize(3);
    for (tn::LobbySeat& seat : client->lobby.seats) seat.kind = tn::LobbySeat::Kind::Person;
    client->seat = 1;
    client->successor = successor;
    client->successor_address = std::move(address);
    client->members = {tn::Member{0, "Old host", 0, true}, tn::Member{1, "Ilse"}, tn::Member{2, "Greta"}};
    client->standby = tn::Standby{};
    // These three fields together describe a host that left. The reason counts by itself as well:
    // with Refused in its place the move is expected not to happen.
    client->ended = true;
    client->end_reason = tn::EndReason::ConnectionEnded;
    client->host_leaving = true;
    // Taken before the pointer is moved. The session itself stays at its address, so the reference
    // holds until the viewer's net_session is replaced or reset.
    tn::ClientSession& held = *client;
    viewer.net_session = std::move(client);
    // commands.session is a plain pointer beside the owning net_session. The assignment above
    // destroys the session held before, so this pointer has to be set again right after it.
    viewer.commands.session = viewer.net_session.get();
    viewer.local_player = 1;
    return held;
}

TEST(Leaving, FollowsTheSuccessorToItsAddressOnTheOldPort) {
    struct Case {
        const char* successor;
        const char* followed;
    };
    // A loopback address names the successor's own computer: the old host's
    // address reaches it from here; "127" alone is an ordinary host name.
    const Case cases[] = {
        {"127.0.0.1", "localhost"},
        {"127.1.2.3", "localhost"},
        {"127", "127"},
        {"10.0.0.2", "10.0.0.2"},
    };
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.successor);
        std::vector<std::pair<std::string, std::uint16_t>> reached;
        viewer->successor_connect = [&](const std::string& host,
                                        std::uint16_t port) -> hc::Result<std::unique_ptr<hn::Transport>> {
            // Notes host and port of each attempt and lets it succeed, so the test sees where the
            // viewer wanted to go without using the network.
            reached.emplace_back(host, port);
            return std::unique_ptr<hn::Transport>(std::make_unique<SilentTransport>());
        };
        // Set anew in each round, because migrate() changes both last_host and migrating. Left
        // alone, the address followed in one case would be the old host of the next.
        viewer->last_host = "localhost";
        viewer->last_port = 27190;
        viewer->migrating = false;
        host_left(*viewer, 2, c.successor);
        const tn::Session* old = viewer->net_session.get();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(viewer->migrate());
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(reached.size(), 1u);
        EXPECT_EQ(reached[0], std::make_pair(std::string(c.followed), std::uint16_t{27190}));
        EXPECT_EQ(viewer->last_host, c.followed);
        EXPECT_TRUE(viewer->migrating);
        // The name comes from the member list, where seat 2 is Greta.
        EXPECT_EQ(viewer->new_host_name, "Greta");
        const tn::ClientSession* follower = viewer->client_session();
        ASSERT_NE(follower, nullptr);
        EXPECT_NE(static_cast<const tn::Session*>(follower), old);
        // Orders must go to the new session from now on, since the old one has been replaced in
        // net_session.
        EXPECT_EQ(viewer->commands.session, follower);
        // It asks the new host for its seat back.
        EXPECT_TRUE(follower->hello.migrating);
        EXPECT_EQ(follower->hello.seat, 1);
        EXPECT_NE(log.find("multiplayer: the host left; following " + std::string(c.followed) + ":27190\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(viewer->presenter.notice(), tavro::app::mp_text(MpText::host_moving, "Greta"));
    }
}

TEST(Leaving, NoMoveWithoutAGameOrASuccessor) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    int connects = 0;
    viewer->successor_connect = [&](const std::string&,
                                    std::uint16_t) -> hc::Result<std::unique_ptr<hn::Transport>> {
        // The count matters more than the error. migrate() would also return false after a failed
        // connection, so only a count of 0 proves that it did not even try.
        ++connects;
        return hc::Error{hc::ErrorKind::io, "unreachable"};
    };
    // Still in the menu: the host's game was never loaded here.
    host_left(*viewer, 2, "10.0.0.2", false);
    EXPECT_FALSE(viewer->migrate());
    // No successor named.
    host_left(*viewer, tn::kNoSeat, "");
    EXPECT_FALSE(viewer->migrate());
    // The session did not end by the host leaving.
    tn::ClientSession& refused = host_left(*viewer, 2, "10.0.0.2");
    // Seat, address and game would all allow a move here, so the reason of the end is the one
    // thing that stops it.
    refused.end_reason = tn::EndReason::Refused;
    EXPECT_FALSE(viewer->migrate());
    // A host session does not move.
    viewer->net_session.reset();
    // net_session is empty at this point, so migrate() has to return false without any session to
    // look at.
    EXPECT_FALSE(viewer->migrate());
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(viewer->migrating);
}

TEST(Leaving, SuccessorHereHostsOnTheOldPort) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    viewer->last_port = tn::fixture::free_udp_port();
    // The successor is this computer's own seat, so no address is needed and an empty one must not
    // prevent the move.
    host_left(*viewer, 1, "");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->migrate());
    const std::string log = testing::internal::GetCapturedStderr();
    const tn::HostSession* host = viewer->host_session();
    ASSERT_NE(host, nullptr);
    // Taking over the hosting does not change the seat: the new host keeps 1 and does not become
    // seat 0, so the player goes on with the same side.
    EXPECT_EQ(host->seat, 1);
    EXPECT_NE(host->simulation, nullptr);
    EXPECT_EQ(host->shared_packages.size(), viewer->known_packages().size());
    EXPECT_EQ(viewer->commands.session, host);
    // Hosting is complete as soon as migrate() returns. A follower, by contrast, stays in the
    // migrating state while it waits for the new host's game.
    EXPECT_FALSE(viewer->migrating);
    EXPECT_NE(log.find("multiplayer: the host left; hosting the game on UDP port " +
                       std::to_string(viewer->last_port) + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(viewer->presenter.notice(), tavro::app::mp_text(MpText::host_moved_you));
    // The port is the new host's now.
    EXPECT_FALSE(hn::enet_listen(viewer->last_port, 1).ok());
}

TEST(Leaving, TakenOldPortLeavesTheEndedSessionForTheSave) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    hc::Result<std::unique_ptr<hn::Transport>> taken = hc::Error{hc::ErrorKind::io, "not tried"};
    // Between finding a free port and listening on it another program can take it, so up to three
    // ports are tried. The first value of taken is an error merely to let the loop begin.
    for (int attempt = 0; attempt < 3 && !taken.ok(); ++attempt) {
        viewer->last_port = tn::fixture::free_udp_port();
        taken = hn::enet_listen(viewer->last_port, 1);
    }
    ASSERT_TRUE(taken.ok());
    host_left(*viewer, 1, "");
    const tn::Session* old = viewer->net_session.get();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(viewer->migrate());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("multiplayer: cannot host the game on: "), std::string::npos) << log;
    // The ended session stays in place after the failure. Whoever called migrate() still needs it
    // and the game to save what was played.
    EXPECT_EQ(viewer->net_session.get(), old);
}

TEST(Leaving, RandomDeviceFailureOnTakingOverMovesNothing) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    viewer->host_random = []() -> std::uint64_t {
        // std::random_device may throw just such an error when the system has no source to offer.
        // migrate() has to catch it and return false, as an escaping exception would fail the
        // test.
        throw std::system_error(std::make_error_code(std::errc::no_such_device), "random device");
    };
    viewer->last_port = tn::fixture::free_udp_port();
    host_left(*viewer, 1, "");
    const tn::Session* old = viewer->net_session.get();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(viewer->migrate());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("random device"), std::string::npos) << log;
    EXPECT_EQ(viewer->net_session.get(), old);
    // The port can be bound again, so the failed attempt left no listener behind.
    EXPECT_TRUE(hn::enet_listen(viewer->last_port, 1).ok());
}

TEST(Leaving, HostLeftSavegameKeepsThePersonsAsComputersWithTheirMarks) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    std::vector<ts::Player>& players = viewer->state->world.players;
    // The test goes on to index player 5, so at least six players are needed.
    ASSERT_GE(players.size(), 6u);
    viewer->local_player = 0;
    players[0].player_id = 0x11;
    // Players 1 and 5 become persons on other computers, each with an id of its own, while player
    // 0 is the one at this computer. The three ids differ so that a mix-up in the saved file would
    // show.
    players[1].kind = ts::PlayerKind::human;
    players[1].player_id = 0x22;
    players[5].kind = ts::PlayerKind::human;
    players[5].player_id = 0x55;
    testing::internal::CaptureStderr();
    viewer->save_after_host_left();
    const std::string log = testing::internal::GetCapturedStderr();
    const fs::path file = viewer->save_folder() / "hostleft.tavro";
    ASSERT_TRUE(fs::is_regular_file(file)) << log;
    const std::string shown = tavro::app::mp_text(MpText::host_left_saved, "hostleft.tavro");
    EXPECT_EQ(viewer->presenter.notice(), shown);
    EXPECT_NE(log.find("multiplayer: net.host_left_saved hostleft.tavro\n"), std::string::npos) << log;
    // The running game plays on with its persons.
    EXPECT_EQ(players[1].kind, ts::PlayerKind::human);
    EXPECT_EQ(players[5].kind, ts::PlayerKind::human);
    testing::internal::CaptureStderr();
    // Reads the file back, because the change from persons to computers is to be found in the save
    // alone. Player 0 stays human there, and the ids of 1 and 5 survive, so the save still tells
    // who played them.
    auto saved = viewer->read_world(file, nullptr);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const std::vector<ts::Player>& kept = saved.value().players;
    ASSERT_GE(kept.size(), 6u);
    EXPECT_EQ(kept[0].kind, ts::PlayerKind::human);
    EXPECT_EQ(kept[1].kind, ts::PlayerKind::computer);
    EXPECT_EQ(kept[1].player_id, 0x22u);
    EXPECT_EQ(kept[5].kind, ts::PlayerKind::computer);
    EXPECT_EQ(kept[5].player_id, 0x55u);
    ASSERT_TRUE(viewer->hud && viewer->hud->multiplayer_model);
    {
        ASSERT_FALSE(viewer->hud->multiplayer_model->chat.empty());
        EXPECT_EQ(viewer->hud->multiplayer_model->chat.back().text, shown);
        EXPECT_EQ(viewer->hud->multiplayer_model->chat.back().seat, 255);
    }
}

TEST(Leaving, FailedHostLeftSaveIsToldAndThePersonsStayHuman) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // The saves folder cannot be made: a file has its name.
    fs::create_directories(viewer->save_folder().parent_path());
    // The folder has to go and its parent has to exist, or the file of that name could not be
    // made. The inner block closes the stream at once, so the obstacle is on disk before the save
    // is tried.
    fs::remove_all(viewer->save_folder());
    { std::ofstream(viewer->save_folder()) << "in the way"; }
    std::vector<ts::Player>& players = viewer->state->world.players;
    viewer->local_player = 0;
    players[1].kind = ts::PlayerKind::human;
    testing::internal::CaptureStderr();
    viewer->save_after_host_left();
    const std::string log = testing::internal::GetCapturedStderr();
    // The save writes persons as computers, so the failing way out must leave the running game's
    // players human just as the successful one does.
    EXPECT_EQ(players[1].kind, ts::PlayerKind::human);
    const std::string failed_prefix = tavro::ui::tr("notice.save_failed", {""});
    EXPECT_EQ(viewer->presenter.notice().rfind(failed_prefix, 0), 0u) << viewer->presenter.notice();
    EXPECT_GT(viewer->presenter.notice().size(), failed_prefix.size());
    // The log holds the key of the text and not its translation, so this check does not depend on
    // the chosen language. The cause follows in a line of its own that begins with "save: ".
    EXPECT_NE(log.find("multiplayer: notice.save_failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("save: "), std::string::npos) << log;
}

// The host's connection ends during the frame, with the game shown.
void connection_ends(MapViewer& viewer) {
    tn::SessionEvent ended;
    ended.kind = tn::SessionEvent::Kind::Ended;
    ended.end = tn::EndReason::ConnectionEnded;
    // The event is queued as if the session had reported it, and apply_session_events() then
    // decides between moving, saving and leaving. The output is thrown away, so this must not be
    // called inside another stderr capture.
    viewer.net_session->events.push_back(ended);
    testing::internal::CaptureStderr();
    viewer.apply_session_events();
    testing::internal::GetCapturedStderr();
}

TEST(Leaving, FollowedHostLeavingBeforeItsGameLoadedSavesAtOnce) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // The game itself must be on screen: with the multiplayer menu shown the end of the session
    // would be a different case from the one tested here.
    ASSERT_FALSE(viewer->hud && viewer->hud->multiplayer_shown());
    int connects = 0;
    viewer->successor_connect = [&](const std::string&,
                                    std::uint16_t) -> hc::Result<std::unique_ptr<hn::Transport>> {
        ++connects;
        return std::unique_ptr<hn::Transport>(std::make_unique<SilentTransport>());
    };
    // The follower that never got the new host's game: still migrating.
    host_left(*viewer, 2, "10.0.0.2");
    viewer->loaded_from_host = true;
    // A move is already under way when this host leaves too. Although a successor with an address
    // is named, no further connection is tried: the game is saved and migrating is cleared.
    viewer->migrating = true;
    connection_ends(*viewer);
    EXPECT_FALSE(viewer->migrating);
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(fs::is_regular_file(viewer->save_folder() / "hostleft.tavro"));
    EXPECT_EQ(viewer->presenter.notice(), tavro::app::mp_text(MpText::host_left_saved, "hostleft.tavro"));
}

TEST(Leaving, HostLeavingInTheGameMovesItOrSavesIt) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // A successor elsewhere: followed, nothing saved.
    viewer->successor_connect = [](const std::string&,
                                   std::uint16_t) -> hc::Result<std::unique_ptr<hn::Transport>> {
        return std::unique_ptr<hn::Transport>(std::make_unique<SilentTransport>());
    };
    host_left(*viewer, 2, "10.0.0.2");
    viewer->loaded_from_host = true;
    connection_ends(*viewer);
    EXPECT_TRUE(viewer->migrating);
    EXPECT_FALSE(fs::exists(viewer->save_folder() / "hostleft.tavro"));
    // This computer hosts next, but the old port is taken: saved instead.
    hc::Result<std::unique_ptr<hn::Transport>> taken = hc::Error{hc::ErrorKind::io, "not tried"};
    for (int attempt = 0; attempt < 3 && !taken.ok(); ++attempt) {
        viewer->last_port = tn::fixture::free_udp_port();
        taken = hn::enet_listen(viewer->last_port, 1);
    }
    ASSERT_TRUE(taken.ok());
    // Left true from the first half, it would mean that a move was still going on. The game would
    // then be saved without any attempt to host, and the taken port would not be tested.
    viewer->migrating = false;
    host_left(*viewer, 1, "");
    viewer->loaded_from_host = true;
    connection_ends(*viewer);
    // The session is still the client's one, so the failed takeover put no host in its place
    // before the game was saved.
    EXPECT_NE(viewer->client_session(), nullptr);
    EXPECT_TRUE(fs::is_regular_file(viewer->save_folder() / "hostleft.tavro"));
}

TEST(Leaving, LeavingEndsTheSessionAndShowsTheBrowsePage) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    host_left(*viewer, 2, "10.0.0.2");
    viewer->leave_session("The host left.");
    EXPECT_FALSE(viewer->net_session);
    // Has to be cleared together with net_session, since it is a plain pointer and would otherwise
    // point to a destroyed session.
    EXPECT_EQ(viewer->commands.session, nullptr);
    ASSERT_TRUE(viewer->hud && viewer->hud->main_menu && viewer->hud->multiplayer_menu);
    {
        EXPECT_TRUE(viewer->hud->menu_open);
        EXPECT_TRUE(viewer->hud->multiplayer_open);
        EXPECT_EQ(viewer->hud->multiplayer_menu->page, tavro::app::MultiplayerMenu::Page::browse);
        EXPECT_EQ(viewer->hud->multiplayer_menu->status, "The host left.");
    }
}

}  // namespace migration_tests
