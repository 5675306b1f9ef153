// Two game screens in one process play one game on loopback: the host opens
// a lobby from its menu, the other screen joins it by address, and both play
// the same world in lockstep. Each has its own user data folder, and neither
// searches or shows itself on the local network.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/menus/host_setup.h"
#include "app/menus/multiplayer_menu.h"
#include "app/menus/multiplayer_texts.h"
#include "app/screen/map_viewer.h"
#include "app/windows/chat_window.h"
#include "halvkit/net/transport.h"
#include "halvkit/platform/clock.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/lan.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/screen/loopback_screens.h"
#include "tests/app/viewer_fixture.h"
#include "tests/net/free_port.h"
#include "ui/catalogue.h"

namespace two_screens_cases {

namespace hc = halvkit::core;
namespace tn = tavro::net;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro::app::MultiplayerEvent;
using tavro::app::MultiplayerMenu;
using tavro_test::viewer::DataFolder;
using TwoScreensKind = MultiplayerEvent::Kind;

constexpr unsigned kTwoScreensFrameMs = 16;

// One game screen over the sample installation with the menus and the chat
// window, its own user data folder, and everything it logged.
struct TwoScreensSide {
    DataFolder data;
    std::unique_ptr<MapViewer> viewer;
    std::string log;
    // The state hash after each frame, by the simulation's clock.
    std::map<std::uint64_t, std::uint64_t> hashes;

    explicit TwoScreensSide(const std::string& name) {
        viewer = tavro_test::viewer::sample_viewer();
        if (!viewer) return;
        viewer->hud = std::make_unique<Hud>();
        Hud& hud = *viewer->hud;
        tavro_test::main_menu::give_main_menu(hud);
        hud.multiplayer_menu = std::make_unique<MultiplayerMenu>();
        hud.chat_window = std::make_unique<tavro::app::ChatWindow>();
        viewer->lan_browser_opener = tavro_test::loopback::open_no_games;
        viewer->lan_beacon_opener = []() -> hc::Result<std::unique_ptr<tn::LanBeacon>> {
            return hc::Error{hc::ErrorKind::io, "no local network in this test"};
        };
        enter();
        viewer->open_multiplayer_menu();
        hud.open_multiplayer({});
        hud.multiplayer_menu->name = name;
    }
    // The user data folder is read from the environment where it is used.
    void enter() const { SDL_setenv_unsafe("XDG_DATA_HOME", data.temp.path.c_str(), 1); }
    Hud& hud() const { return *viewer->hud; }
    void push(MultiplayerEvent event) const { viewer->hud->multiplayer_events.push_back(std::move(event)); }
    // One frame as the frame loop runs it: the menu's events, then the game.
    void frame() {
        enter();
        testing::internal::CaptureStderr();
        if (hud().multiplayer_shown()) viewer->apply_multiplayer_menu();
        viewer->update(kTwoScreensFrameMs);
        log += testing::internal::GetCapturedStderr();
        if (viewer->state && viewer->net_session && viewer->net_session->lobby.running)
            hashes[viewer->state->simulation.clock_ms] = viewer->state->simulation.state_hash();
    }
};

MultiplayerEvent two_screens_event(TwoScreensKind kind) {
    MultiplayerEvent event;
    event.kind = kind;
    return event;
}

// A host and a guest over the sample installation, on one clock.
struct TwoScreensGame {
    tavro_test::loopback::FixedClock clock{kTwoScreensFrameMs};
    TwoScreensSide host{"Hostess"};
    TwoScreensSide guest{"Guest"};
    std::uint16_t port = 0;

    bool run(int frames, const std::function<bool()>& done) {
        return tavro_test::loopback::run_both(host, guest, frames, done);
    }

    bool open_lobby() { return tavro_test::loopback::open_lobby(host, port, "Evening"); }

    // The guest joins by address, takes the first open seat once the lobby
    // has come, and is ready.
    bool join_and_sit() {
        guest.hud().multiplayer_menu->page = MultiplayerMenu::Page::browse;
        MultiplayerEvent join = two_screens_event(TwoScreensKind::join);
        join.host = "127.0.0.1";
        join.port = port;
        guest.push(join);
        return tavro_test::loopback::sit_and_ready(host, guest, 600);
    }

    // The host starts; both load and leave the menu when the game begins.
    bool start() {
        host.push(two_screens_event(TwoScreensKind::start));
        return run(3000, [&] {
            return !host.hud().menu_open && !guest.hud().menu_open && guest.viewer->loaded_from_host &&
                   host.log.find("it begins") != std::string::npos &&
                   guest.log.find("it begins") != std::string::npos;
        });
    }

    bool play_to_start() { return open_lobby() && join_and_sit() && start(); }
    std::string logs() const { return "host:\n" + host.log + "guest:\n" + guest.log; }
};

TEST(TwoScreens, AGuestJoinsByAddressAndBothPlayTheSameWorld) {
    TwoScreensGame game;
    ASSERT_TRUE(game.host.viewer && game.guest.viewer);
    ASSERT_TRUE(game.open_lobby()) << game.logs();
    EXPECT_EQ(game.host.hud().multiplayer_menu->page, MultiplayerMenu::Page::lobby);
    ASSERT_TRUE(game.join_and_sit()) << game.logs();
    ASSERT_TRUE(game.start()) << game.logs();
    EXPECT_FALSE(game.host.hud().multiplayer_shown());
    EXPECT_FALSE(game.guest.hud().multiplayer_shown());
    EXPECT_EQ(game.guest.viewer->local_player, game.guest.viewer->client_session()->seat);
    EXPECT_EQ(game.guest.viewer->settings.remembered_hosts.front(), "127.0.0.1:" + std::to_string(game.port));

    game.host.hashes.clear();
    game.guest.hashes.clear();
    game.run(300, [] { return false; });
    // The screens run a tick apart at most; the newest tick both reached
    // must hash alike, and so must every other both reached.
    std::size_t common = 0;
    std::uint64_t newest = 0;
    for (const auto& [clock_ms, hash] : game.host.hashes) {
        const auto there = game.guest.hashes.find(clock_ms);
        if (there == game.guest.hashes.end()) continue;
        ++common;
        newest = clock_ms;
        EXPECT_EQ(hash, there->second) << "at " << clock_ms << " ms";
    }
    EXPECT_GT(common, 50u) << game.logs();
    EXPECT_GE(newest, 2000u) << "the game went on";
    EXPECT_EQ(game.guest.log.find("diverged"), std::string::npos) << game.guest.log;
    EXPECT_EQ(game.host.log.find("diverged"), std::string::npos) << game.host.log;
    game.host.viewer->end_session();
    game.guest.viewer->end_session();
}

TEST(TwoScreens, APrivateLineTypedInTheChatWindowReachesTheHostAsToYou) {
    TwoScreensGame game;
    ASSERT_TRUE(game.host.viewer && game.guest.viewer);
    ASSERT_TRUE(game.play_to_start()) << game.logs();
    game.run(5, [] { return false; });
    const std::uint8_t host_seat = game.host.viewer->host_session()->seat;
    Hud& hud = game.guest.hud();
    ASSERT_TRUE(hud.open_chat());
    ASSERT_TRUE(hud.chat_open());
    // Tab goes through the partners one by one, then back to everyone.
    const std::vector<std::uint8_t> to_host = {host_seat};
    for (std::size_t i = 0; i <= hud.chat_model.partners.size() && hud.chat_window->recipients != to_host;
         ++i)
        hud.type_key(9);
    ASSERT_EQ(hud.chat_window->recipients, to_host);
    hud.type_text("meet at the harbour");
    hud.type_key(13);

    const auto private_line = [&]() -> const tavro::app::ChatLine* {
        for (const tavro::app::ChatLine& line : game.host.hud().multiplayer_model->chat)
            if (line.text == "meet at the harbour") return &line;
        return nullptr;
    };
    ASSERT_TRUE(game.run(600, [&] { return private_line() != nullptr; })) << game.logs();
    const tavro::app::ChatLine& line = *private_line();
    EXPECT_TRUE(line.private_line);
    EXPECT_EQ(line.to, tavro::ui::tr("net.chat_to_you"));
    EXPECT_EQ(line.to, "to you");
    EXPECT_EQ(line.name, "Guest");
    EXPECT_EQ(line.seat, game.guest.viewer->client_session()->seat);
    // The text itself stays out of the log.
    EXPECT_EQ(game.host.log.find("meet at the harbour"), std::string::npos);
    EXPECT_NE(game.host.log.find("multiplayer: chat from Guest (19 bytes)"), std::string::npos)
        << game.host.log;
    game.host.viewer->end_session();
    game.guest.viewer->end_session();
}

TEST(TwoScreens, QuittingTheHostLeavesTheOnlyGuestHostingOnTheOldPort) {
    TwoScreensGame game;
    ASSERT_TRUE(game.host.viewer && game.guest.viewer);
    ASSERT_TRUE(game.play_to_start()) << game.logs();
    game.run(30, [] { return false; });
    const std::uint8_t seat = game.guest.viewer->client_session()->seat;
    const std::uint64_t clock_ms = game.guest.viewer->state->simulation.clock_ms;

    // The quitting host waits a moment for its guests to take the goodbye;
    // the guest plays on meanwhile, as it would on another computer.
    std::atomic<bool> quit{false};
    std::thread quitting([&] {
        game.host.viewer->end_session();
        quit = true;
    });
    MapViewer& guest = *game.guest.viewer;
    for (int frame = 0; frame < 2000 && !(quit && guest.host_session()); ++frame) {
        halvkit::platform::advance_fixed_clock();
        game.guest.frame();
        if (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    quitting.join();
    const tn::HostSession* hosting = guest.host_session();
    ASSERT_NE(hosting, nullptr) << game.guest.log;
    EXPECT_EQ(hosting->seat, seat) << "the guest keeps its party";
    EXPECT_NE(hosting->simulation, nullptr);
    EXPECT_GE(guest.state->simulation.clock_ms, clock_ms) << "the running game goes on";
    const std::string port = std::to_string(game.port);
    EXPECT_NE(game.guest.log.find("multiplayer: the host left; hosting the game on UDP port " + port + "\n"),
              std::string::npos)
        << game.guest.log;
    using tavro::app::MpText;
    EXPECT_NE(game.guest.log.find("multiplayer: " + tavro::app::mp_log(MpText::host_moved_you, {}) + "\n"),
              std::string::npos)
        << game.guest.log;
    const std::string told = tavro::app::mp_text(MpText::host_moved_you);
    EXPECT_EQ(told, "The host left; you host the game now.");
    EXPECT_EQ(guest.presenter.notice(), told);
    bool in_chat = false;
    for (const tavro::app::ChatLine& line : guest.hud->multiplayer_model->chat)
        in_chat = in_chat || (line.text == told && line.name.empty());
    EXPECT_TRUE(in_chat);
    // The old port is the guest's now.
    EXPECT_FALSE(halvkit::net::enet_listen(game.port, 1).ok());
    guest.end_session();
}

}  // namespace two_screens_cases
