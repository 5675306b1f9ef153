// A real host and client sessions playing one game in lockstep: the host
// packs its game for the joiners in the background, closes and sends the
// frames, and compares the state hashes they report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/identity.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/net/client_game.h"
#include "tests/net/free_port.h"
#include "tests/net/memory_network.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::net::host_play_test {
namespace {

using fixture::ClientGame;

using Connect = std::function<std::unique_ptr<halvkit::net::Transport>(int client)>;

// The host's game and two clients joined through `connect`; `frames` frames
// of the host's clock with random orders from every seat. With `late`, a
// third client joins half-way and plays on.
void play_hosted(std::unique_ptr<halvkit::net::Transport> listening, const Connect& connect,
                 std::uint64_t frames, bool live, bool late = false) {
    const sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = fixture::sample_figures();
    sim::World host_world = loaded.value();
    sim::Simulation host_game(host_world, sim::sample::Installation::get().buildings, figures, sim::Rules{});
    for (int i = 0; i < 100; ++i) host_game.tick();

    HostSession host(std::move(listening), host_game, sim::sample::Installation::get().buildings, 0, "Hosta",
                     0, SessionConfig{});
    ClientGame games[3];
    std::unique_ptr<ClientSession> clients[3];
    const auto join = [&](int i) {
        Hello hello;
        hello.name = std::string(1, static_cast<char>('A' + i)) + "da";
        clients[i] = std::make_unique<ClientSession>(connect(i), hello, nullptr, SessionConfig{});
        clients[i]->background_loader = fixture::reading_loader(games[i], figures);
    };
    join(0);
    join(1);
    const auto round = [&](std::uint32_t ms) {
        host.update(ms, {});
        for (auto& client : clients) {
            if (client) client->update(ms, {});
        }
        if (live) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto wait_for_game = [&](int count) {
        for (int wait = 0; wait < 20000; ++wait) {
            round(16);
            bool all = true;
            for (int i = 0; i < count; ++i) all = all && clients[i]->simulation != nullptr;
            if (all) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < count; ++i) {
            ASSERT_FALSE(clients[i]->ended) << static_cast<int>(clients[i]->end_reason);
            ASSERT_NE(clients[i]->simulation, nullptr);
            ASSERT_NE(clients[i]->seat, kNoSeat);
        }
    };
    wait_for_game(2);
    if (testing::Test::HasFatalFailure()) return;

    sim::fixture::OrderStream stream(7);
    std::size_t submitted = 0;
    const auto give = [&](Session& session, sim::World& world) {
        for (int draw = 0; draw < 20; ++draw) {
            sim::Command order = stream.next(world);
            // Speed orders would make the hash period hang on the timing.
            if (command_player(order) != session.seat || std::holds_alternative<sim::GameSpeedOrder>(order)) {
                continue;
            }
            session.submit(std::move(order));
            ++submitted;
        }
    };
    const std::uint64_t end = host.frame + frames;
    std::uint64_t compared_before_late = 0;
    for (int step = 0; host.frame < end && step < 200000; ++step) {
        if (late && !clients[2] && host.frame >= end - frames / 2) {
            compared_before_late = host.hashes_compared;
            join(2);
            wait_for_game(3);
            if (testing::Test::HasFatalFailure()) return;
        }
        if (step % 5 == 0) {
            give(host, host_game.world);
            for (auto& client : clients) {
                if (client && client->simulation != nullptr) give(*client, client->simulation->world);
            }
        }
        round(50);
    }
    for (int rest = 0; rest < 400; ++rest) round(0);

    EXPECT_GE(host.frame, end);
    EXPECT_GT(submitted, 50u);
    EXPECT_GE(host.hashes_compared, 2 * (frames / 100) - 4);
    EXPECT_EQ(host.hashes_matched, host.hashes_compared);
    for (const SessionEvent& report : host.take_events()) {
        EXPECT_NE(report.kind, SessionEvent::Kind::Diverged) << report.frame;
    }
    for (const auto& client : clients) {
        if (client) {
            EXPECT_FALSE(client->ended) << static_cast<int>(client->end_reason);
        }
    }
    EXPECT_EQ(host.peers.size(), late ? 3u : 2u);
    if (late) {
        // The late joiner's hashes count too: three players' worth after it came.
        EXPECT_GE(host.hashes_compared - compared_before_late, 3 * (frames / 200) - 6);
        EXPECT_GE(clients[2]->frame + 40, host.frame);
    }
}

TEST(HostPlay, AHostAndTwoClientsPlayInLockstepWithEqualHashes) {
    fixture::MemoryNetwork network;
    auto listening = network.listen("h");
    play_hosted(
        std::move(listening),
        [&network](int i) { return network.connect("h", "10.0.0." + std::to_string(2 + i)).transport; }, 2000,
        false);
}

TEST(HostPlay, APlayerJoiningTheRunningGameGetsItAndPlaysOn) {
    fixture::MemoryNetwork network;
    auto listening = network.listen("h");
    play_hosted(
        std::move(listening),
        [&network](int i) { return network.connect("h", "10.0.0." + std::to_string(2 + i)).transport; }, 2000,
        false, true);
}

TEST(HostPlay, OverTheLoopbackNetwork) {
    std::unique_ptr<halvkit::net::Transport> listening;
    std::uint16_t port = 0;
    for (int attempt = 0; attempt < 20 && listening == nullptr; ++attempt) {
        port = fixture::free_udp_port();
        auto made = halvkit::net::enet_listen(port, 8);
        if (made.ok()) listening = std::move(made).value();
    }
    ASSERT_NE(listening, nullptr);
    play_hosted(
        std::move(listening),
        [port](int) -> std::unique_ptr<halvkit::net::Transport> {
            auto made = halvkit::net::enet_connect("127.0.0.1", port);
            EXPECT_TRUE(made.ok());
            return made.ok() ? std::move(made).value() : nullptr;
        },
        600, true);
}

}  // namespace
}  // namespace tavro::net::host_play_test
