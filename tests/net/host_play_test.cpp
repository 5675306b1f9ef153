// A real host and client sessions playing one game in lockstep: the host
// packs its game for the joiners in the background, closes and sends the
// frames, and compares the state hashes they report; a lossy or held link,
// a newcomer that downloads a package, and the host leaving for the next.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "assets/mod_package.h"
#include "assets/received_packages.h"
#include "halvkit/core/files.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/identity.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/net/client_game.h"
#include "tests/net/free_port.h"
#include "tests/net/lossy_relay.h"
#include "tests/net/memory_network.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/sample_world.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::net::host_play_test {
namespace {

using fixture::ClientGame;

using Connect = std::function<std::unique_ptr<halvkit::net::Transport>(int client)>;

std::unique_ptr<halvkit::net::Transport> listen_on_free_port(std::uint16_t& port) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        port = fixture::free_udp_port();
        auto made = halvkit::net::enet_listen(port, 8);
        if (made.ok()) return std::move(made).value();
    }
    return nullptr;
}

std::unique_ptr<halvkit::net::Transport> connect_to(std::uint16_t port) {
    auto made = halvkit::net::enet_connect("127.0.0.1", port);
    EXPECT_TRUE(made.ok());
    return made.ok() ? std::move(made).value() : nullptr;
}

// The sample game run 100 ticks and hosted at seat 0, and up to three
// client sessions that join it through `connect`.
struct Hosted {
    sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_game());
    assets::FigureTable figures = fixture::sample_figures();
    sim::World host_world = loaded.ok() ? loaded.value() : sim::World{1, 1};
    sim::Rules rules;
    sim::Simulation host_game{host_world, sim::sample::Installation::get().buildings, figures, rules};
    std::unique_ptr<HostSession> host;
    ClientGame games[3];
    std::unique_ptr<ClientSession> clients[3];
    Connect connect;
    bool live = false;  // waits a little between rounds, for a network
    sim::fixture::OrderStream stream{7};
    std::size_t submitted = 0;

    Hosted(std::unique_ptr<halvkit::net::Transport> listening, Connect connect_, bool live_,
           sim::Rules rules_ = {})
        : rules(rules_), connect(std::move(connect_)), live(live_) {
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        for (int i = 0; i < 100; ++i) host_game.tick();
        host = std::make_unique<HostSession>(std::move(listening), host_game,
                                             sim::sample::Installation::get().buildings, 0, "Hosta", 0,
                                             SessionConfig{});
    }

    void join(int i, Hello hello = {}) {
        hello.name = std::string(1, static_cast<char>('A' + i)) + "da";
        clients[i] = std::make_unique<ClientSession>(connect(i), std::move(hello), nullptr, SessionConfig{});
        clients[i]->background_loader = fixture::reading_loader(games[i], figures);
    }

    void round(std::uint32_t ms) {
        if (host) host->update(ms, {});
        for (auto& client : clients) {
            if (client) client->update(ms, {});
        }
        if (live) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Until the first `count` clients run the game.
    void wait_for_game(int count) {
        for (int wait = 0; wait < 20000; ++wait) {
            // Over a network the host's clock keeps to the real one here: a
            // newcomer has its handshake time to get in.
            round(live ? 2 : 16);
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
    }

    void give(Session& session, sim::World& world) {
        for (int draw = 0; draw < 20; ++draw) {
            sim::Command order = stream.next(world);
            // Speed orders would make the hash period hang on the timing.
            if (command_player(order) != session.seat || std::holds_alternative<sim::GameSpeedOrder>(order)) {
                continue;
            }
            session.submit(std::move(order));
            ++submitted;
        }
    }

    // `frames` frames of the host's clock with random orders from every seat;
    // `between` runs before every round.
    void play(std::uint64_t frames, const std::function<void()>& between = {}) {
        const std::uint64_t end = host->frame + frames;
        for (int step = 0; host->frame < end && step < 200000; ++step) {
            if (between) between();
            if (testing::Test::HasFatalFailure()) return;
            if (step % 5 == 0) {
                give(*host, host->simulation->world);
                for (auto& client : clients) {
                    if (client && client->simulation != nullptr) give(*client, client->simulation->world);
                }
            }
            round(50);
        }
        EXPECT_GE(host->frame, end);
    }

    void settle() {
        for (int rest = 0; rest < 400; ++rest) round(0);
    }

    // Every hash compared matched, none diverged and no client ended.
    void expect_in_step() {
        EXPECT_GT(submitted, 50u);
        EXPECT_GT(host->hashes_compared, 0u);
        EXPECT_EQ(host->hashes_matched, host->hashes_compared);
        for (const SessionEvent& report : host->take_events()) {
            EXPECT_NE(report.kind, SessionEvent::Kind::Diverged) << report.frame;
        }
        for (const auto& client : clients) {
            if (client) {
                EXPECT_FALSE(client->ended) << static_cast<int>(client->end_reason);
            }
        }
    }
};

// The host and two clients play `frames` frames; with `late`, a third
// client joins half-way and plays on.
void play_hosted(std::unique_ptr<halvkit::net::Transport> listening, const Connect& connect,
                 std::uint64_t frames, bool live, bool late = false) {
    // A late joiner takes a computer's seat: with the computers on, the two
    // treaty partners, who find no island for a city, would give their ships
    // to the pirates and leave the game before it comes.
    sim::Rules rules;
    if (late) rules.computers = 1;
    Hosted hosted(std::move(listening), connect, live, rules);
    hosted.join(0);
    hosted.join(1);
    hosted.wait_for_game(2);
    if (testing::Test::HasFatalFailure()) return;
    const std::uint64_t half = hosted.host->frame + frames / 2;
    std::uint64_t compared_before_late = 0;
    hosted.play(frames, [&] {
        if (late && !hosted.clients[2] && hosted.host->frame >= half) {
            compared_before_late = hosted.host->hashes_compared;
            hosted.join(2);
            hosted.wait_for_game(3);
        }
    });
    if (testing::Test::HasFatalFailure()) return;
    hosted.settle();
    hosted.expect_in_step();
    HostSession& host = *hosted.host;
    EXPECT_GE(host.hashes_compared, 2 * (frames / 100) - 4);
    EXPECT_EQ(host.peers.size(), late ? 3u : 2u);
    if (late) {
        // The late joiner's hashes count too: three players' worth after it came.
        EXPECT_GE(host.hashes_compared - compared_before_late, 3 * (frames / 200) - 6);
        EXPECT_GE(hosted.clients[2]->frame + 40, host.frame);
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
    std::uint16_t port = 0;
    std::unique_ptr<halvkit::net::Transport> listening = listen_on_free_port(port);
    ASSERT_NE(listening, nullptr);
    play_hosted(
        std::move(listening), [port](int) { return connect_to(port); }, 600, true);
}

TEST(HostPlay, OverALossyLinkToOneClient) {
    std::uint16_t port = 0;
    std::unique_ptr<halvkit::net::Transport> listening = listen_on_free_port(port);
    ASSERT_NE(listening, nullptr);
    fixture::RelaySettings settings;
    settings.loss_percent = 5;
    settings.most_delay_ms = 10;
    settings.seed = 5;
    fixture::LossyRelay relay(port, settings);
    ASSERT_NE(relay.port(), 0);
    play_hosted(
        std::move(listening), [&](int i) { return connect_to(i == 0 ? port : relay.port()); }, 1000, true);
}

// A link that holds everything for 12 s: the host waits for that client,
// marks it lagging after 10 s and goes on; let go, it catches up.
TEST(HostPlay, AClientHeldBackIsMarkedLaggingAndCatchesUpOnceLetGo) {
    fixture::MemoryNetwork network;
    std::vector<std::size_t> links;
    Hosted hosted(
        network.listen("h"),
        [&](int i) {
            auto connection = network.connect("h", "10.0.0." + std::to_string(2 + i));
            links.push_back(connection.link);
            return std::move(connection.transport);
        },
        false);
    hosted.join(0);
    hosted.join(1);
    hosted.wait_for_game(2);
    if (testing::Test::HasFatalFailure()) return;
    hosted.play(200);
    HostSession& host = *hosted.host;
    ClientSession& held = *hosted.clients[1];
    (void)host.take_events();
    const std::uint64_t held_at = host.frame;

    network.hold(links[1], true);
    std::uint32_t lagging_after = 0;
    for (std::uint32_t spent = 50; spent <= 12000; spent += 50) {
        hosted.round(50);
        for (const SessionEvent& report : host.take_events()) {
            if (report.kind == SessionEvent::Kind::Lagging && lagging_after == 0) {
                EXPECT_EQ(report.seat, held.seat);
                lagging_after = spent;
            }
        }
    }
    EXPECT_GE(lagging_after, 10000u);
    EXPECT_LE(lagging_after, 10000u + 2000u);
    EXPECT_GT(host.frame, held_at + 20) << "the game went on without it";
    ASSERT_EQ(host.peers.size(), 2u);
    EXPECT_TRUE(host.peers[1]->lagging);

    network.hold(links[1], false);
    const std::uint64_t compared = host.hashes_compared;
    hosted.play(400);
    hosted.settle();
    EXPECT_FALSE(host.peers[1]->lagging);
    EXPECT_GE(held.frame + 40, host.frame);
    EXPECT_GE(host.hashes_compared, compared + 6);
    hosted.expect_in_step();
    ASSERT_NE(held.simulation, nullptr);
    EXPECT_EQ(held.load_number, 1u) << "it caught up by itself";
}

// A newcomer that lacks the game's package downloads it before it is
// admitted, keeps it in its cache, and plays.
TEST(HostPlay, ANewcomerDownloadsTheMissingPackageAndIsAdmitted) {
    tavro_test::TempFolder temp("host_play_package");
    const std::filesystem::path folder = temp.path / "isles";
    std::filesystem::create_directories(folder / "images");
    const std::string manifest = "id = \"isles\"\nname = \"Isles\"\nversion = \"1.0\"\n";
    ASSERT_TRUE(halvkit::core::write_file(folder / "mod.toml",
                                          std::vector<std::uint8_t>(manifest.begin(), manifest.end()))
                    .ok());
    ASSERT_TRUE(
        halvkit::core::write_file(folder / "images" / "sea.png", std::vector<std::uint8_t>(5000, 7)).ok());
    const assets::ContentPackage package{"isles", "1.0", assets::package_hash(folder)};

    std::uint16_t port = 0;
    std::unique_ptr<halvkit::net::Transport> listening = listen_on_free_port(port);
    ASSERT_NE(listening, nullptr);
    Hosted hosted(
        std::move(listening), [port](int) { return connect_to(port); }, true);
    HostSession& host = *hosted.host;
    ASSERT_FALSE(host.simulation->world.packages.has_value());
    host.loaded_packages = {package};
    host.shared_packages = {SharedPackage{package, folder, assets::package_size(folder)}};

    const std::filesystem::path cache = temp.path / "cache";
    std::vector<assets::ContentPackage> installed;
    Hello hello;
    hello.download = true;
    hello.packages = {};
    hosted.join(0, hello);
    hosted.clients[0]->package_installer = [&](const assets::ContentPackage& got,
                                               std::span<const assets::PackageFile> files) {
        installed.push_back(got);
        return assets::store_package(cache, got, files).ok();
    };
    hosted.wait_for_game(1);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(installed, (std::vector<assets::ContentPackage>{package}));
    const std::filesystem::path stored = assets::cached_package_folder(cache, package);
    EXPECT_EQ(assets::package_hash(stored), package.hash);
    bool reported = false;
    for (const SessionEvent& report : hosted.clients[0]->take_events()) {
        reported = reported || report.kind == SessionEvent::Kind::PackageInstalled;
    }
    EXPECT_TRUE(reported);
    hosted.play(300);
    hosted.settle();
    hosted.expect_in_step();
}

// The host goes away at frame 1500: the successor hosts the game on a new
// port, the other client follows it with its seat, the old host's party
// goes to the computer, and 500 more frames run in step.
TEST(HostPlay, WhenTheHostLeavesItsSuccessorHostsAndTheOtherFollows) {
    std::uint16_t port = 0;
    std::unique_ptr<halvkit::net::Transport> listening = listen_on_free_port(port);
    ASSERT_NE(listening, nullptr);
    Hosted hosted(
        std::move(listening), [port](int) { return connect_to(port); }, true);
    hosted.join(0);
    hosted.join(1);
    hosted.wait_for_game(2);
    if (testing::Test::HasFatalFailure()) return;
    const std::uint64_t leave_at = 1500;
    ASSERT_LT(hosted.host->frame, leave_at);
    hosted.play(leave_at - hosted.host->frame);
    hosted.expect_in_step();
    if (testing::Test::HasFatalFailure()) return;

    const std::uint8_t host_seat = hosted.host->seat;
    const int next = hosted.clients[0]->seat < hosted.clients[1]->seat ? 0 : 1;
    const int other = 1 - next;
    ASSERT_EQ(hosted.host->successor, hosted.clients[next]->seat);
    ASSERT_TRUE(hosted.clients[next]->standby.has_value()) << "the successor was kept ready";
    const std::uint8_t other_seat = hosted.clients[other]->seat;
    const std::uint64_t other_token = hosted.clients[other]->token;
    // The host closes its connections as the game screen would, while the
    // clients, elsewhere, go on polling.
    std::unique_ptr<HostSession> leaving = std::move(hosted.host);
    std::thread closing([&leaving] { leaving.reset(); });
    for (int wait = 0; wait < 5000 && !(hosted.clients[0]->ended && hosted.clients[1]->ended); ++wait) {
        hosted.round(1);
    }
    closing.join();
    ASSERT_TRUE(hosted.clients[next]->ended && hosted.clients[other]->ended);
    ASSERT_TRUE(hosted.clients[next]->hosts_next());
    ASSERT_TRUE(hosted.clients[other]->can_migrate());

    std::uint16_t next_port = 0;
    std::unique_ptr<halvkit::net::Transport> next_listening = listen_on_free_port(next_port);
    ASSERT_NE(next_listening, nullptr);
    ASSERT_NE(next_port, port);
    hosted.host = std::make_unique<HostSession>(std::move(next_listening), *hosted.clients[next],
                                                sim::sample::Installation::get().buildings);
    hosted.clients[next].reset();
    auto following = std::make_unique<ClientSession>(*hosted.clients[other],
                                                     [next_port] { return connect_to(next_port); });
    following->background_loader = fixture::reading_loader(hosted.games[other], hosted.figures);
    hosted.clients[other] = std::move(following);
    HostSession& host = *hosted.host;
    ClientSession& follower = *hosted.clients[other];
    for (int wait = 0; wait < 20000 && follower.simulation == nullptr && !follower.ended; ++wait) {
        hosted.round(16);
    }
    ASSERT_FALSE(follower.ended) << static_cast<int>(follower.end_reason);
    ASSERT_NE(follower.simulation, nullptr);
    EXPECT_EQ(follower.seat, other_seat);
    EXPECT_TRUE(follower.hello.migrating);
    EXPECT_EQ(follower.hello.token, other_token);
    ASSERT_EQ(host.peers.size(), 1u);
    EXPECT_EQ(host.peers[0]->seat, other_seat);

    hosted.play(500);
    hosted.settle();
    hosted.expect_in_step();
    EXPECT_GE(host.hashes_compared, 4u);
    EXPECT_EQ(host.simulation->world.players.at(host_seat).kind, sim::PlayerKind::computer);
    EXPECT_EQ(follower.simulation->world.players.at(host_seat).kind, sim::PlayerKind::computer);
}

// The host quits while its client, busy elsewhere, does not poll: the
// client's next updates find the goodbye and the end of the connection, and
// it is ready to host the game on long before a silent host would count as
// lost.
TEST(HostPlay, AClientThatWasBusyWhileItsHostQuitHearsOfItAtOnce) {
    std::uint16_t port = 0;
    std::unique_ptr<halvkit::net::Transport> listening = listen_on_free_port(port);
    ASSERT_NE(listening, nullptr);
    Hosted hosted(
        std::move(listening), [port](int) { return connect_to(port); }, true);
    hosted.join(0);
    hosted.wait_for_game(1);
    if (testing::Test::HasFatalFailure()) return;
    hosted.play(100);
    ClientSession& client = *hosted.clients[0];
    ASSERT_EQ(hosted.host->successor, client.seat);
    ASSERT_TRUE(client.standby.has_value());

    hosted.host.reset();
    // About a second of rounds; a host that just went silent is given up
    // only after several.
    for (int wait = 0; wait < 1000 && !client.ended; ++wait) hosted.round(1);
    ASSERT_TRUE(client.ended);
    EXPECT_EQ(client.end_reason, EndReason::ConnectionEnded);
    EXPECT_TRUE(client.host_leaving) << "the goodbye came before the end";
    EXPECT_FALSE(client.reconnecting);
    EXPECT_TRUE(client.hosts_next());
}

}  // namespace
}  // namespace tavro::net::host_play_test
