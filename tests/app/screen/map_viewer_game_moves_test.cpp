// Game screens in one process play one game on loopback, each computer with
// its own user data folder: the game moves on when its host quits, to its
// only client or to one client with the other following in its seat; a lone
// watcher saves it instead.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "app/menus/multiplayer_texts.h"
#include "app/screen/map_viewer.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "tests/app/viewer_fixture.h"
#include "tests/net/free_port.h"
#include "tests/support/temp_folder.h"

namespace game_moves_tests {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace tn = tavro::net;
using tavro::app::MapViewer;
using tavro::app::MpText;

// One computer of the game: a user data folder and a game screen over the
// sample installation, made while that folder is the program's.
struct MovesSide {
    explicit MovesSide(const std::string& name) : temp("moves_" + name) {}
    tavro_test::TempFolder temp;
    fs::path data = temp.path / "Tavrolan";
    std::unique_ptr<MapViewer> viewer;
    // The state hash after each frame of the game, by its clock.
    std::map<std::uint64_t, std::uint64_t> hashes;

    void use() const { SDL_setenv_unsafe("XDG_DATA_HOME", temp.path.c_str(), 1); }
    void open() {
        use();
        viewer = tavro_test::viewer::sample_viewer();
        ASSERT_TRUE(viewer);
        // Nothing of these tests may answer or reach the LAN's fixed port.
        viewer->lan_beacon_opener = []() -> hc::Result<std::unique_ptr<tn::LanBeacon>> {
            return hc::Error{hc::ErrorKind::unsupported, "no LAN in this test"};
        };
        viewer->lan_browser_opener = []() -> hc::Result<std::unique_ptr<tn::LanBrowser>> {
            return hc::Error{hc::ErrorKind::unsupported, "no LAN in this test"};
        };
    }
};

// The sides of one game; the program's data folder is given back at the end.
struct MovesGame {
    tavro_test::viewer::DataFolder before;
    std::vector<std::unique_ptr<MovesSide>> sides;
    std::string log;
    bool hashing = false;  // the sides note their state hashes

    // `prepare` fills the side's data folder before its screen is made.
    MovesSide& add(const std::function<void(const fs::path&)>& prepare = {}) {
        sides.push_back(std::make_unique<MovesSide>("side" + std::to_string(sides.size())));
        fs::create_directories(sides.back()->data);
        if (prepare) prepare(sides.back()->data);
        sides.back()->open();
        return *sides.back();
    }
    // Frames of every side with a game screen until `done`, at most `most`
    // of them, each under its own data folder; false when `done` never held.
    // Loopback answers within a frame or two, and a quitting host's peers
    // hear of it at once: a few hundred frames reach every step here.
    bool frames_until(const std::function<bool()>& done, int most = 3000) {
        testing::internal::CaptureStderr();
        bool held = done();
        for (int frame = 0; frame < most && !held; ++frame) {
            for (const auto& side : sides) {
                if (!side->viewer) continue;
                side->use();
                side->viewer->update(16);
                if (hashing && side->viewer->state) {
                    const auto& simulation = side->viewer->state->simulation;
                    side->hashes[simulation.clock_ms] = simulation.state_hash();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            held = done();
        }
        log += testing::internal::GetCapturedStderr();
        return held;
    }
};

// How soon the others act on a host's quitting: within a few frames of its
// goodbye, long before a host that merely fell silent would count as lost.
constexpr int kMovesHeardFrames = 30000;

// The first side hosts its running game on a free port from the command line.
std::uint16_t moves_host(MovesSide& host) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint16_t port = tn::fixture::free_udp_port();
        host.use();
        host.viewer->options.multiplayer =
            tavro::app::ViewerOptions::Multiplayer{false, "", port, "Hilde", ""};
        testing::internal::CaptureStderr();
        const auto hosted = host.viewer->start_multiplayer();
        testing::internal::GetCapturedStderr();
        if (hosted.ok()) return port;
    }
    ADD_FAILURE() << "no port to host on";
    return 0;
}

hc::Result<hc::Ok> moves_join(MovesSide& side, std::uint16_t port, bool watch = false) {
    side.use();
    testing::internal::CaptureStderr();
    auto joined = side.viewer->join_game("127.0.0.1", port, "", false, watch);
    testing::internal::GetCapturedStderr();
    return joined;
}

// In the host's running game.
bool moves_playing(const MovesSide& side) {
    const tn::ClientSession* client = side.viewer->client_session();
    return client != nullptr && side.viewer->loaded_from_host && client->simulation != nullptr &&
           !client->ended;
}

// Playing a seat, with what a successor needs to take the game on.
bool moves_seated(const MovesSide& side) {
    const tn::ClientSession* client = side.viewer->client_session();
    return moves_playing(side) && client->seat != tn::kNoSeat && client->standby.has_value();
}

TEST(GameMoves, QuittingHostLeavesItsOnlyClientHostingOnTheOldPort) {
    MovesGame game;
    MovesSide& host = game.add();
    MovesSide& guest = game.add();
    const std::uint16_t port = moves_host(host);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(moves_join(guest, port).ok());
    ASSERT_TRUE(game.frames_until([&] { return moves_seated(guest); })) << game.log;
    const std::uint8_t seat = guest.viewer->client_session()->seat;
    EXPECT_EQ(guest.viewer->local_player, seat);

    // Quitting ends the host's session, which tells the peers who hosts next.
    host.use();
    host.viewer->end_session();
    host.viewer.reset();
    ASSERT_TRUE(game.frames_until([&] { return guest.viewer->host_session() != nullptr; }, kMovesHeardFrames))
        << game.log;
    EXPECT_NE(game.log.find("multiplayer: the host left; hosting the game on UDP port " +
                            std::to_string(port) + "\n"),
              std::string::npos)
        << game.log;
    const tn::HostSession* now = guest.viewer->host_session();
    EXPECT_EQ(now->seat, seat);
    EXPECT_EQ(guest.viewer->commands.session, now);
    EXPECT_EQ(guest.viewer->presenter.notice(), tavro::app::mp_text(MpText::host_moved_you));
    ASSERT_TRUE(guest.viewer->hud && guest.viewer->hud->multiplayer_model);
    const auto& chat = guest.viewer->hud->multiplayer_model->chat;
    EXPECT_TRUE(std::any_of(chat.begin(), chat.end(), [](const tavro::app::ChatLine& line) {
        return line.text == tavro::app::mp_text(MpText::host_moved_you);
    }));
    // The game plays on here, now without anyone to wait for.
    const std::uint64_t clock = guest.viewer->state->simulation.clock_ms;
    EXPECT_TRUE(game.frames_until([&] { return guest.viewer->state->simulation.clock_ms > clock + 500; }))
        << game.log;
    EXPECT_FALSE(fs::exists(guest.viewer->save_folder() / "hostleft.tavro"));
}

TEST(GameMoves, LoneWatcherSavesTheGameWhenTheHostQuits) {
    MovesGame game;
    MovesSide& host = game.add();
    MovesSide& watcher = game.add();
    const std::uint16_t port = moves_host(host);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(moves_join(watcher, port, true).ok());
    ASSERT_TRUE(game.frames_until([&] { return moves_playing(watcher); })) << game.log;
    ASSERT_EQ(watcher.viewer->client_session()->seat, tn::kNoSeat);

    host.use();
    host.viewer->end_session();
    host.viewer.reset();
    watcher.use();
    const fs::path saved = watcher.viewer->save_folder() / "hostleft.tavro";
    ASSERT_TRUE(game.frames_until([&] { return fs::exists(saved); }, kMovesHeardFrames)) << game.log;
    EXPECT_TRUE(fs::is_regular_file(saved));
    EXPECT_EQ(watcher.viewer->host_session(), nullptr);
    EXPECT_EQ(watcher.viewer->presenter.notice(),
              tavro::app::mp_text(MpText::host_left_saved, "hostleft.tavro"));
    EXPECT_NE(game.log.find("multiplayer: net.host_left_saved hostleft.tavro\n"), std::string::npos)
        << game.log;
    EXPECT_EQ(game.log.find("multiplayer: the host left; hosting"), std::string::npos) << game.log;
}

// Playing a seat in step, some frames into the game.
bool moves_in_step(const MovesSide& side) {
    const tn::ClientSession* client = side.viewer->client_session();
    return moves_playing(side) && client->seat != tn::kNoSeat && client->lobby.running && client->frame >= 20;
}

// Both see `next` named the successor, and it alone holds the standby, with
// the check of the other's seat token.
bool moves_next_named(const MovesSide& next, const MovesSide& other) {
    if (!moves_in_step(next) || !moves_in_step(other)) return false;
    const tn::ClientSession& named = *next.viewer->client_session();
    const tn::ClientSession& follower = *other.viewer->client_session();
    if (named.successor != named.seat || follower.successor != named.seat || !named.standby ||
        follower.standby) {
        return false;
    }
    const std::vector<tn::SeatToken>& checks = named.standby->tokens;
    return std::any_of(checks.begin(), checks.end(),
                       [&follower](const tn::SeatToken& check) { return check.seat == follower.seat; });
}

// How the game stands when its host quits.
struct MovesQuit {
    const char* what;
    // The first to join takes a later seat, so it holds the standby while
    // alone and gives it up to the second.
    bool later_next = false;
    // The follower's frames come before the new host's, which is not
    // listening yet when the follower first calls.
    bool follower_first = false;
    // The host quits as soon as the second has the game, before the lobby's
    // next broadcast.
    bool early = false;
};

void moves_two_clients(const MovesQuit& quit) {
    MovesGame game;
    MovesSide& host = game.add();
    MovesSide& first = game.add();
    MovesSide& second = game.add();
    const std::uint16_t port = moves_host(host);
    ASSERT_NE(port, 0);
    // A wish without a token: the seat is given when free.
    if (quit.later_next) first.viewer->rejoin = MapViewer::RejoinSeat{"127.0.0.1", port, 4, 0};
    ASSERT_TRUE(moves_join(first, port).ok());
    ASSERT_TRUE(game.frames_until([&] { return moves_seated(first); })) << game.log;
    ASSERT_TRUE(moves_join(second, port).ok());
    if (quit.early) {
        ASSERT_TRUE(game.frames_until([&] { return moves_playing(second); })) << game.log;
    } else {
        ASSERT_TRUE(game.frames_until([&] {
            return moves_next_named(first, second) || moves_next_named(second, first);
        })) << game.log;
    }
    // Early, only the first plays in step, and it is named.
    const bool first_next = quit.early || moves_next_named(first, second);
    EXPECT_EQ(first_next, !quit.later_next) << "the earlier seat hosts next";
    ASSERT_TRUE(first_next ? moves_seated(first) : moves_seated(second));
    MovesSide& next = first_next ? first : second;
    MovesSide& other = first_next ? second : first;
    const std::uint8_t next_seat = next.viewer->client_session()->seat;
    const std::uint8_t other_seat = other.viewer->client_session()->seat;
    const std::uint64_t other_token = other.viewer->client_session()->token;
    ASSERT_NE(next_seat, other_seat);
    const bool next_before = &next == &first;
    if (quit.follower_first == next_before) std::swap(game.sides[1], game.sides[2]);

    host.use();
    host.viewer->end_session();
    host.viewer.reset();
    ASSERT_TRUE(game.frames_until([&] { return next.viewer->host_session() != nullptr; }, kMovesHeardFrames))
        << game.log;
    EXPECT_EQ(next.viewer->host_session()->seat, next_seat);
    EXPECT_EQ(next.viewer->presenter.notice(), tavro::app::mp_text(MpText::host_moved_you));
    const std::string where = std::to_string(port);
    EXPECT_NE(game.log.find("multiplayer: the host left; hosting the game on UDP port " + where + "\n"),
              std::string::npos)
        << game.log;

    // The other follows to the old port and gets the game anew in its seat.
    const auto followed = [&] {
        const tn::ClientSession* client = other.viewer->client_session();
        return client != nullptr && client->welcomed && client->simulation != nullptr &&
               !other.viewer->migrating;
    };
    ASSERT_TRUE(game.frames_until(followed)) << game.log;
    EXPECT_NE(game.log.find("multiplayer: the host left; following 127.0.0.1:" + where + "\n"),
              std::string::npos)
        << game.log;
    const tn::ClientSession& follower = *other.viewer->client_session();
    EXPECT_TRUE(follower.hello.migrating);
    EXPECT_EQ(follower.hello.token, other_token);
    EXPECT_EQ(follower.seat, other_seat) << "the seat is kept by its token";
    EXPECT_EQ(other.viewer->local_player, other_seat);
    EXPECT_EQ(other.viewer->commands.session, &follower);
    const tn::HostSession& now = *next.viewer->host_session();
    ASSERT_EQ(now.peers.size(), 1u);
    EXPECT_EQ(now.peers[0]->seat, other_seat);

    // Both play the one game on: their worlds agree at every clock both saw.
    game.hashing = true;
    const auto common = [&] {
        std::size_t both = 0;
        for (const auto& [clock, hash] : next.hashes) both += other.hashes.count(clock);
        return both;
    };
    ASSERT_TRUE(game.frames_until([&] { return common() >= 20; })) << game.log;
    for (const auto& [clock, hash] : next.hashes) {
        const auto seen = other.hashes.find(clock);
        if (seen == other.hashes.end()) continue;
        EXPECT_EQ(seen->second, hash) << "at " << clock << " ms";
    }
    EXPECT_FALSE(next.viewer->host_session()->ended);
    EXPECT_FALSE(follower.ended);
    EXPECT_FALSE(fs::exists(other.viewer->save_folder() / "hostleft.tavro"));
}

const MovesQuit kMovesQuits[] = {
    {"the first to join hosts next", false, false, false},
    {"the second to join hosts next", true, false, false},
    {"the follower's frames come before the new host's", false, true, false},
    {"the host quits as soon as the second has the game", false, false, true},
};

// One case per way of quitting, each three screens playing on loopback, so
// that they spread over the test shards.
class GameMovesQuit : public testing::TestWithParam<MovesQuit> {};

TEST_P(GameMovesQuit, TheHostWithTwoClientsLeavesOneHostingAndTheOtherFollowingInItsSeat) {
    SCOPED_TRACE(GetParam().what);
    moves_two_clients(GetParam());
}

INSTANTIATE_TEST_SUITE_P(GameMoves, GameMovesQuit, testing::ValuesIn(kMovesQuits),
                         [](const testing::TestParamInfo<MovesQuit>& info) {
                             const MovesQuit& quit = info.param;
                             return std::string(quit.later_next       ? "second_hosts_next"
                                                : quit.follower_first ? "follower_first"
                                                : quit.early          ? "early"
                                                                      : "first_hosts_next");
                         });

}  // namespace game_moves_tests
