// Two clients join a scripted host, load its running game sent in Parts on
// background threads and play it in lockstep with each other's orders:
// every state hash they report equals the other's and the host's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "assets/figure_table.h"
#include "net/client_session.h"
#include "net/codec.h"
#include "net/identity.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/net/client_game.h"
#include "tests/net/free_port.h"
#include "tests/net/lossy_relay.h"
#include "tests/net/memory_network.h"
#include "tests/net/scripted_host.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::net {
namespace {

using fixture::ClientGame;

using Connect = std::function<std::unique_ptr<halvkit::net::Transport>(int client)>;

// The host's game run 300 ticks, two clients joined through `connect`, the
// game sent to both padded into Parts, then `frames` frames played with
// both clients' orders. `live` waits a little between rounds, for a network.
void play(std::unique_ptr<halvkit::net::Transport> listening, const Connect& connect, std::uint64_t frames,
          bool live) {
    const sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = fixture::sample_figures();
    sim::World host_world = loaded.value();
    sim::Simulation host_game(host_world, sim::sample::Installation::get().buildings, figures, sim::Rules{});
    for (int i = 0; i < 300; ++i) host_game.tick();

    fixture::ScriptedHost host(std::move(listening), host_game);
    ClientGame games[2];
    std::unique_ptr<ClientSession> clients[2];
    for (int i = 0; i < 2; ++i) {
        Hello hello;
        hello.name = i == 0 ? "Ada" : "Bo";
        clients[i] = std::make_unique<ClientSession>(connect(i), hello, nullptr, SessionConfig{});
        clients[i]->background_loader = fixture::reading_loader(games[i], figures, fixture::packed_game);
    }
    const auto pause = [live] {
        if (live) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    for (int wait = 0; wait < 20000 && host.peers.size() < 2; ++wait) {
        for (auto& client : clients) client->update(16, {});
        host.poll();
        pause();
    }
    ASSERT_EQ(host.peers.size(), 2u);
    Lobby lobby;
    lobby.running = true;
    host.broadcast(lobby);
    for (const auto& peer : host.peers) host.send_game(peer.id, 0x110000);
    for (int wait = 0; wait < 20000; ++wait) {
        for (auto& client : clients) client->update(16, {});
        host.poll();
        if (clients[0]->simulation != nullptr && clients[1]->simulation != nullptr) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(clients[0]->ended) << static_cast<int>(clients[0]->end_reason);
    ASSERT_FALSE(clients[1]->ended) << static_cast<int>(clients[1]->end_reason);
    ASSERT_NE(clients[0]->simulation, nullptr);
    ASSERT_NE(clients[1]->simulation, nullptr);
    // The game came whole, in Parts, and loaded equal to the host's.
    for (const auto& client : clients) EXPECT_EQ(client->simulation->state_hash(), host_game.state_hash());

    sim::fixture::OrderStream stream(5);
    std::size_t submitted = 0;
    for (std::uint64_t f = 0; f < frames; ++f) {
        if (f % 5 == 0) {
            for (auto& client : clients) {
                for (int draw = 0; draw < 20; ++draw) {
                    sim::Command order = stream.next(client->simulation->world);
                    // Speed orders would make the hash period, and so the
                    // number of hashes compared, hang on the timing.
                    if (command_player(order) != client->seat ||
                        std::holds_alternative<sim::GameSpeedOrder>(order)) {
                        continue;
                    }
                    client->submit(std::move(order));
                    ++submitted;
                }
            }
        }
        host.poll();
        // The host stays at most a second ahead of the slower client.
        if (host.confirmed < std::min(clients[0]->frame, clients[1]->frame) + 20) host.close_frame();
        for (auto& client : clients) client->update(50, {});
        pause();
    }
    while (host.confirmed < frames) {
        host.poll();
        if (host.confirmed < std::min(clients[0]->frame, clients[1]->frame) + 20) host.close_frame();
        for (auto& client : clients) client->update(50, {});
        pause();
    }
    for (int rest = 0; rest < 20000; ++rest) {
        host.poll();
        for (auto& client : clients) client->update(50, {});
        if (clients[0]->frame == frames && clients[1]->frame == frames && rest > 200) break;
        pause();
    }
    host.poll();
    for (const auto& client : clients) {
        EXPECT_FALSE(client->ended) << static_cast<int>(client->end_reason);
        EXPECT_EQ(client->frame, frames);
    }
    EXPECT_GT(submitted, 50u);
    std::size_t compared[2] = {0, 0};
    for (const auto& report : host.reports) {
        ASSERT_TRUE(report.own.has_value()) << report.reported.frame;
        EXPECT_EQ(report.reported.hash, *report.own)
            << "peer " << report.peer << " frame " << report.reported.frame;
        ++compared[report.peer == host.peers[0].id ? 0 : 1];
    }
    EXPECT_EQ(compared[0], frames / 100);
    EXPECT_EQ(compared[1], frames / 100);
}

TEST(Lockstep, TwoClientsPlayTheHostsGameWithEqualHashes) {
    fixture::MemoryNetwork network;
    auto listening = network.listen("h");
    play(
        std::move(listening),
        [&network](int i) { return network.connect("h", "10.0.0." + std::to_string(2 + i)).transport; }, 2000,
        false);
}

// A host transport on a free port of 127.0.0.1; null when none was had.
std::unique_ptr<halvkit::net::Transport> listen_on_free_port(std::uint16_t& port) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        port = fixture::free_udp_port();
        auto made = halvkit::net::enet_listen(port, 8);
        if (made.ok()) return std::move(made).value();
    }
    return nullptr;
}

Connect connect_to(std::uint16_t port) {
    return [port](int) -> std::unique_ptr<halvkit::net::Transport> {
        auto made = halvkit::net::enet_connect("127.0.0.1", port);
        EXPECT_TRUE(made.ok());
        return made.ok() ? std::move(made).value() : nullptr;
    };
}

TEST(Lockstep, OverTheNetworkAndALossyLink) {
    std::uint16_t port = 0;
    std::unique_ptr<halvkit::net::Transport> listening = listen_on_free_port(port);
    ASSERT_NE(listening, nullptr);
    fixture::RelaySettings settings;
    settings.loss_percent = 5;
    settings.most_delay_ms = 10;
    settings.seed = 3;
    fixture::LossyRelay relay(port, settings);
    ASSERT_NE(relay.port(), 0);
    play(
        std::move(listening),
        [&](int i) {
            auto made = halvkit::net::enet_connect("127.0.0.1", i == 0 ? port : relay.port());
            EXPECT_TRUE(made.ok());
            return made.ok() ? std::move(made).value() : nullptr;
        },
        2000, true);
}

// Updates the clients and polls the hosts, a millisecond apart, until `done`
// or about ten seconds have passed; whether `done` came.
bool settle(std::initializer_list<ClientSession*> clients,
            std::initializer_list<fixture::ScriptedHost*> hosts, const std::function<bool()>& done) {
    for (int wait = 0; wait < 10000; ++wait) {
        for (ClientSession* client : clients) client->update(1, {});
        for (fixture::ScriptedHost* host : hosts) host->poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Two clients running the host's game over ENet: one whose link the host
// cuts gets back within its time with its seat; then the host leaves, the
// successor may host next and the other follows to a second host.
TEST(Lockstep, OverTheNetworkALostClientGetsBackAndTheGameFollowsTheNextHost) {
    const sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = fixture::sample_figures();
    sim::World host_world = loaded.value();
    sim::Simulation host_game(host_world, sim::sample::Installation::get().buildings, figures, sim::Rules{});
    std::uint16_t port = 0;
    std::unique_ptr<halvkit::net::Transport> listening = listen_on_free_port(port);
    ASSERT_NE(listening, nullptr);
    fixture::ScriptedHost host(std::move(listening), host_game);

    ClientGame games[2];
    std::unique_ptr<ClientSession> clients[2];
    for (int i = 0; i < 2; ++i) {
        Hello hello;
        hello.name = i == 0 ? "Ada" : "Bo";
        clients[i] = std::make_unique<ClientSession>(connect_to(port)(i), hello, nullptr, SessionConfig{});
        clients[i]->background_loader = fixture::reading_loader(games[i], figures, fixture::packed_game);
        clients[i]->retry_connection = [port] { return connect_to(port)(0); };
    }
    ClientSession& ada = *clients[0];
    ClientSession& bo = *clients[1];
    ASSERT_TRUE(settle({&ada, &bo}, {&host}, [&] { return ada.welcomed && bo.welcomed; }));
    Lobby lobby;
    lobby.running = true;
    host.broadcast(lobby);
    for (const auto& peer : host.peers) host.send_game(peer.id, 0);
    ASSERT_TRUE(
        settle({&ada, &bo}, {&host}, [&] { return ada.simulation != nullptr && bo.simulation != nullptr; }));
    for (int f = 0; f < 10; ++f) host.close_frame();
    ASSERT_TRUE(settle({&ada, &bo}, {&host}, [&] { return ada.frame == 10 && bo.frame == 10; }));

    // The link is cut: Bo tries again with its seat and token and is taken
    // back long before its time runs out.
    const std::uint8_t bo_seat = bo.seat;
    const std::uint64_t bo_token = bo.token;
    const std::size_t peers_before = host.peers.size();
    for (const auto& peer : host.peers) {
        if (peer.seat == bo_seat) host.transport->disconnect(peer.id);
    }
    host.transport->flush();
    std::uint32_t waited = 0;
    ASSERT_TRUE(settle({&ada, &bo}, {&host}, [&] {
        ++waited;
        return bo.reconnecting;
    }));
    ASSERT_TRUE(settle({&ada, &bo}, {&host}, [&] {
        ++waited;
        return bo.welcomed && !bo.reconnecting;
    }));
    EXPECT_LT(waited, SessionConfig{}.reconnect_ms);
    EXPECT_FALSE(bo.ended);
    EXPECT_EQ(bo.seat, bo_seat);
    ASSERT_EQ(host.peers.size(), peers_before + 1);
    EXPECT_EQ(host.peers.back().hello.seat, bo_seat);
    EXPECT_EQ(host.peers.back().hello.token, bo_token);
    EXPECT_FALSE(host.peers.back().hello.migrating);
    EXPECT_EQ(bo.frame, 10u);
    EXPECT_NE(bo.simulation, nullptr);

    // The host names Ada its successor, gives her the standby and leaves.
    const std::uint8_t ada_seat = ada.seat;
    host.broadcast(Roster{{Member{0, "host", 0, true}, Member{ada_seat, "Ada"}, Member{bo_seat, "Bo"}},
                          ada_seat,
                          "127.0.0.1",
                          false});
    for (const auto& peer : host.peers) {
        if (peer.seat == ada_seat && peer.connected)
            host.send(peer.id, Standby{{SeatToken{bo_seat, 5, 6}}, {}});
    }
    host.broadcast(HostLeaving{});
    ASSERT_TRUE(settle({&ada, &bo}, {&host},
                       [&] { return ada.standby.has_value() && ada.host_leaving && bo.host_leaving; }));
    for (const auto& peer : host.peers) {
        if (peer.connected) host.transport->disconnect(peer.id);
    }
    host.transport->flush();
    ASSERT_TRUE(settle({&ada, &bo}, {&host}, [&] { return ada.ended && bo.ended; }));
    EXPECT_EQ(ada.end_reason, EndReason::ConnectionEnded);
    EXPECT_EQ(bo.end_reason, EndReason::ConnectionEnded);
    EXPECT_TRUE(ada.hosts_next());
    EXPECT_FALSE(bo.hosts_next());
    EXPECT_TRUE(bo.can_migrate());

    // Bo follows to the next host, here a second scripted one.
    std::uint16_t next_port = 0;
    std::unique_ptr<halvkit::net::Transport> next_listening = listen_on_free_port(next_port);
    ASSERT_NE(next_listening, nullptr);
    fixture::ScriptedHost next_host(std::move(next_listening), host_game);
    ClientSession following(bo, [next_port] { return connect_to(next_port)(0); });
    ASSERT_TRUE(settle({&following}, {&next_host}, [&] { return following.welcomed; }));
    EXPECT_FALSE(following.ended);
    EXPECT_EQ(following.seat, bo_seat);
    ASSERT_EQ(next_host.peers.size(), 1u);
    EXPECT_TRUE(next_host.peers[0].hello.migrating);
    EXPECT_EQ(next_host.peers[0].hello.seat, bo_seat);
    EXPECT_EQ(next_host.peers[0].hello.token, bo.token);
}

// Updates the clients with the real milliseconds passed and polls the host
// until `done` or `most` of real time have passed; whether `done` came.
bool settle_in_real_time(std::initializer_list<ClientSession*> clients, fixture::ScriptedHost& host,
                         std::chrono::milliseconds most, const std::function<bool(std::uint32_t ms)>& done) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    while (Clock::now() - start < most) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Clock::time_point now = Clock::now();
        const auto ms = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        if (ms == 0) continue;
        last = now;
        for (ClientSession* client : clients) client->update(ms, {});
        host.poll();
        if (done(ms)) return true;
    }
    return false;
}

// A link that falls silent, nothing passing either way and no word of it,
// holds the client at the frames it has until the transport's time-out
// gives the host up; then it gets back within its time with its seat and
// the game goes on, equal to the host's.
TEST(Lockstep, OverTheNetworkALinkThatFallsSilentIsRejoined) {
    const sim::sample::Loaded loaded = sim::sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = fixture::sample_figures();
    sim::World host_world = loaded.value();
    sim::Simulation host_game(host_world, sim::sample::Installation::get().buildings, figures, sim::Rules{});
    std::uint16_t port = 0;
    std::unique_ptr<halvkit::net::Transport> listening = listen_on_free_port(port);
    ASSERT_NE(listening, nullptr);
    fixture::ScriptedHost host(std::move(listening), host_game);
    fixture::LossyRelay relay(port, {0, 0, 1});
    ASSERT_NE(relay.port(), 0);

    ClientGame games[2];
    std::unique_ptr<ClientSession> clients[2];
    for (int i = 0; i < 2; ++i) {
        Hello hello;
        hello.name = i == 0 ? "Ada" : "Bo";
        clients[i] = std::make_unique<ClientSession>(connect_to(i == 0 ? port : relay.port())(i), hello,
                                                     nullptr, SessionConfig{});
        clients[i]->background_loader = fixture::reading_loader(games[i], figures, fixture::packed_game);
        // Back to the host directly: the relay stays silent for good.
        clients[i]->retry_connection = [port] { return connect_to(port)(0); };
    }
    ClientSession& ada = *clients[0];
    ClientSession& bo = *clients[1];
    ASSERT_TRUE(settle({&ada, &bo}, {&host}, [&] { return ada.welcomed && bo.welcomed; }));
    Lobby lobby;
    lobby.running = true;
    host.broadcast(lobby);
    for (const auto& peer : host.peers) host.send_game(peer.id, 0);
    ASSERT_TRUE(
        settle({&ada, &bo}, {&host}, [&] { return ada.simulation != nullptr && bo.simulation != nullptr; }));
    for (int f = 0; f < 10; ++f) host.close_frame();
    ASSERT_TRUE(settle({&ada, &bo}, {&host}, [&] { return ada.frame == 10 && bo.frame == 10; }));
    (void)bo.take_events();

    const std::uint8_t bo_seat = bo.seat;
    const std::uint64_t bo_token = bo.token;
    const std::size_t peers_before = host.peers.size();
    relay.cut();
    // ENet gives a silent peer up after five to fifteen seconds.
    bool held = true;
    bool stalled = false;
    ASSERT_TRUE(settle_in_real_time({&ada, &bo}, host, std::chrono::seconds(30), [&](std::uint32_t) {
        if (!bo.reconnecting) {
            held = held && !bo.ended && bo.frame == 10 && bo.confirmed == 10;
            stalled = stalled || bo.stalled;
        }
        return bo.reconnecting || bo.ended;
    })) << "the silent link was never found lost";
    EXPECT_TRUE(held);
    EXPECT_TRUE(stalled);
    ASSERT_FALSE(bo.ended) << static_cast<int>(bo.end_reason);
    const std::vector<SessionEvent> events = bo.take_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, SessionEvent::Kind::Reconnecting);
    EXPECT_EQ(events.front().seat, bo_seat);

    std::uint64_t reconnecting_ms = 0;
    ASSERT_TRUE(settle_in_real_time({&ada, &bo}, host, std::chrono::seconds(20), [&](std::uint32_t ms) {
        reconnecting_ms += ms;
        return (bo.welcomed && !bo.reconnecting) || bo.ended;
    }));
    EXPECT_FALSE(bo.ended) << static_cast<int>(bo.end_reason);
    EXPECT_LT(reconnecting_ms, SessionConfig{}.reconnect_ms);
    EXPECT_EQ(bo.seat, bo_seat);
    ASSERT_EQ(host.peers.size(), peers_before + 1);
    EXPECT_EQ(host.peers.back().hello.seat, bo_seat);
    EXPECT_EQ(host.peers.back().hello.token, bo_token);
    EXPECT_FALSE(host.peers.back().hello.migrating);
    EXPECT_EQ(bo.frame, 10u);
    ASSERT_NE(bo.simulation, nullptr);

    // The game goes on for both, equal to the host's.
    for (int f = 0; f < 10; ++f) host.close_frame();
    ASSERT_TRUE(settle({&ada, &bo}, {&host}, [&] { return ada.frame == 20 && bo.frame == 20; }));
    EXPECT_FALSE(ada.ended);
    EXPECT_FALSE(bo.ended);
    EXPECT_EQ(ada.simulation->state_hash(), host_game.state_hash());
    EXPECT_EQ(bo.simulation->state_hash(), host_game.state_hash());
}

}  // namespace
}  // namespace tavro::net
