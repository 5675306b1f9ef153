// Game screens in one process play one game on loopback, each computer with
// its own user data folder: the game moves on when its host quits, a lone
// watcher saves it instead.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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

    // `prepare` fills the side's data folder before its screen is made.
    MovesSide& add(const std::function<void(const fs::path&)>& prepare = {}) {
        sides.push_back(std::make_unique<MovesSide>("side" + std::to_string(sides.size())));
        fs::create_directories(sides.back()->data);
        if (prepare) prepare(sides.back()->data);
        sides.back()->open();
        return *sides.back();
    }
    // Frames of every side with a game screen until `done`, each under its
    // own data folder; false when `done` never held. A quitting host's peers
    // learn of it when its connection times out, some seconds later: the
    // wait is long.
    bool frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        testing::internal::CaptureStderr();
        bool held = done();
        while (!held && std::chrono::steady_clock::now() < deadline) {
            for (const auto& side : sides) {
                if (!side->viewer) continue;
                side->use();
                side->viewer->update(16);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            held = done();
        }
        log += testing::internal::GetCapturedStderr();
        return held;
    }
};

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
    ASSERT_TRUE(game.frames_until([&] { return guest.viewer->host_session() != nullptr; })) << game.log;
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
    ASSERT_TRUE(game.frames_until([&] { return fs::exists(saved); })) << game.log;
    EXPECT_TRUE(fs::is_regular_file(saved));
    EXPECT_EQ(watcher.viewer->host_session(), nullptr);
    EXPECT_EQ(watcher.viewer->presenter.notice(),
              tavro::app::mp_text(MpText::host_left_saved, "hostleft.tavro"));
    EXPECT_NE(game.log.find("multiplayer: net.host_left_saved hostleft.tavro\n"), std::string::npos)
        << game.log;
    EXPECT_EQ(game.log.find("multiplayer: the host left; hosting"), std::string::npos) << game.log;
}

}  // namespace game_moves_tests
