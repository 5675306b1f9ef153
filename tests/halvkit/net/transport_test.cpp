// Whole messages between ENet transports on 127.0.0.1, also through a
// relay that loses and reorders datagrams: ids, order, losses reported once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "halvkit/net/enet_transport_detail.h"
#include "halvkit/net/transport.h"
#include "tests/net/free_port.h"
#include "tests/net/lossy_relay.h"
#include "tests/support/own_network.h"

namespace halvkit::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using Kind = TransportEvent::Kind;

// A null transport marks a listener that could not be opened. The port is kept beside it because
// clients and the relay need it to reach the host.
struct Listener {
    std::unique_ptr<Transport> transport;
    std::uint16_t port = 0;
};

// Returns a default Listener, with a null transport and port 0, once all twenty attempts have
// failed, so callers check the transport before they use it.
Listener listen_on_free_port(unsigned long slots = 32) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Finding a free port and binding it are two steps. Another process can take the port in
        // between, so a failed listen tries again with a newly picked one.
        const std::uint16_t port = tavro::net::fixture::free_udp_port();
        auto made = enet_listen(port, slots);
        if (made.ok()) return {std::move(made).value(), port};
    }
    return {};
}

// Success means only that the attempt has begun: the outcome comes later as a Connected or
// Disconnected event from poll. A failed creation is recorded here and returned as null, since the
// fatal ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<Transport> connect_to(std::uint16_t port) {
    auto made = enet_connect("127.0.0.1", port);
    EXPECT_TRUE(made.ok());
    return made.ok() ? std::move(made).value() : nullptr;
}

// Polls every transport into its own list of events until `done` holds or
// the time is up.
struct Polling {
    // Borrowed pointers, touched only inside until(). An entry may be null and is then skipped,
    // but a destroyed transport must be set to null before the next until(). Entry i belongs to
    // events[i], so whoever adds a transport adds an event list too.
    std::vector<Transport*> transports;
    std::vector<std::vector<TransportEvent>> events;

    // The size is taken from the member, because the parameter has already been moved from. This
    // relies on transports being declared before events.
    explicit Polling(std::vector<Transport*> t) : transports(std::move(t)), events(transports.size()) {}

    // Polls first, then tests the condition, then the clock, so even a zero limit gives one full
    // round, and a condition met in the last round still counts. With a condition that never holds
    // it simply keeps all sides served for the given time, and the false it returns is expected.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            for (std::size_t i = 0; i < transports.size(); ++i) {
                if (transports[i] != nullptr) transports[i]->poll(events[i]);
            }
            if (done()) return true;
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The peer is the id as transport i sees it: a client knows its host as 0, while the host
    // knows its clients as 1, 2 and so on.
    std::size_t count(std::size_t i, Kind kind, std::uint32_t peer) const {
        std::size_t n = 0;
        for (const auto& e : events[i]) n += e.kind == kind && e.peer == peer ? 1 : 0;
        return n;
    }

    std::size_t received_count(std::size_t i, std::uint32_t peer) const {
        return count(i, Kind::Received, peer);
    }

    // Keeps the order of arrival, so one comparison with the list of sent messages finds lost,
    // repeated, swapped and altered ones alike.
    std::vector<Bytes> received(std::size_t i, std::uint32_t peer) const {
        std::vector<Bytes> out;
        for (const auto& e : events[i]) {
            if (e.kind == Kind::Received && e.peer == peer) out.push_back(e.bytes);
        }
        return out;
    }
};

// The same size and seed give the same bytes in every run, and size 0 gives an empty message. The
// arithmetic wraps at 32 bits on purpose, and the top byte is taken because the low bits of such a
// generator repeat quickly. Seed 0 starts with x = 1, which becomes 1015568748, so the first byte
// is 60.
Bytes message(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

// An upper bound for a slow machine, not a fixed delay: until() returns as soon as its condition
// holds.
constexpr auto kConnectTime = std::chrono::seconds(10);

TEST(EnetTransport, PeersGetIdsInOrderAndTheHostIsZero) {
    Listener host = listen_on_free_port();
    ASSERT_NE(host.transport, nullptr);
    std::vector<std::unique_ptr<Transport>> clients;
    Polling polling({host.transport.get()});
    // Each client is connected before the next one starts; otherwise the order in which the host
    // meets them, and so their ids, would be open.
    for (std::uint32_t id = 1; id <= 3; ++id) {
        clients.push_back(connect_to(host.port));
        ASSERT_NE(clients.back(), nullptr);
        polling.transports.push_back(clients.back().get());
        polling.events.emplace_back();
        // The host sits at index 0, so the first client gets index 1, the second 2, the third 3.
        const std::size_t client = polling.transports.size() - 1;
        ASSERT_TRUE(polling.until(
            [&] {
                return polling.count(0, Kind::Connected, id) == 1 &&
                       polling.count(client, Kind::Connected, 0) == 1;
            },
            kConnectTime));
        EXPECT_EQ(host.transport->address(id), "127.0.0.1");
        EXPECT_EQ(clients.back()->address(0), "127.0.0.1");
    }
    // One Connected for each client and nothing else.
    EXPECT_EQ(polling.events[0].size(), 3u);
    // Unknown ids give an empty address and a round trip of 0 instead of an error. On a client
    // that holds for 1 as well, since it knows only peer 0.
    EXPECT_EQ(host.transport->address(4), "");
    EXPECT_EQ(host.transport->round_trip_ms(4), 0u);
    EXPECT_EQ(clients[0]->address(1), "");
    EXPECT_EQ(clients[0]->round_trip_ms(1), 0u);
}

struct Pair {
    Listener host;
    std::unique_ptr<Transport> client;
};

// Leaves the Polling in `keep`, which owns it, and a plain pointer to it in `out`. If no port
// could be opened, both stay unset and the client is null, so callers check the client before they
// touch the Polling. Its pointers outlive the return, because moving a unique_ptr does not move
// the transport.
Pair connected_pair(Polling*& out, std::unique_ptr<Polling>& keep) {
    Pair pair;
    pair.host = listen_on_free_port();
    if (pair.host.transport == nullptr) return pair;
    pair.client = connect_to(pair.host.port);
    keep = std::make_unique<Polling>(std::vector<Transport*>{pair.host.transport.get(), pair.client.get()});
    out = keep.get();
    const bool connected = keep->until(
        [&] { return keep->count(0, Kind::Connected, 1) == 1 && keep->count(1, Kind::Connected, 0) == 1; },
        kConnectTime);
    EXPECT_TRUE(connected);
    // Drops the Connected events but keeps one list per transport, so tests start counting from
    // nothing.
    keep->events = {{}, {}};
    return pair;
}

TEST(EnetTransport, MessagesUpToTheLimitArriveWholeAndInOrderBothWays) {
    Polling* polling = nullptr;
    std::unique_ptr<Polling> keep;
    Pair pair = connected_pair(polling, keep);
    ASSERT_NE(pair.client, nullptr);
    // Covers the empty message, both sides of 65536 and the largest size allowed.
    const std::vector<std::size_t> sizes = {0,    1,     2,     100,      1400,
                                            4096, 65536, 65537, 0x100000, detail::kEnetMessageLimit};
    std::vector<Bytes> sent;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        sent.push_back(message(sizes[i], static_cast<std::uint32_t>(i)));
    for (const Bytes& m : sent) {
        pair.host.transport->send(1, m);
        pair.client->send(0, m);
        // One large message at a time: a peer may hold at most the limit unread.
        ASSERT_TRUE(polling->until(
            [&] {
                // The pointer difference is the position of m in `sent`, counted from 1: for the
                // third message both sides must have received 3. It works because m is a reference
                // into `sent`, which no longer grows here.
                return polling->received_count(1, 0) == polling->received_count(0, 1) &&
                       polling->received_count(0, 1) == static_cast<std::size_t>(&m - sent.data() + 1);
            },
            std::chrono::seconds(20)));
    }
    EXPECT_EQ(polling->received(1, 0), sent);
    EXPECT_EQ(polling->received(0, 1), sent);
}

TEST(EnetTransport, RoundTripFallsAfterManyMessages) {
    Polling* polling = nullptr;
    std::unique_ptr<Polling> keep;
    Pair pair = connected_pair(polling, keep);
    ASSERT_NE(pair.client, nullptr);
    // A strict exchange, one message at a time each way, so that every round gives ENet a fresh
    // acknowledgement to measure.
    for (std::size_t i = 1; i <= 100; ++i) {
        pair.client->send(0, message(16, static_cast<std::uint32_t>(i)));
        pair.client->flush();
        ASSERT_TRUE(
            polling->until([&] { return polling->received_count(0, 1) == i; }, std::chrono::seconds(10)));
        pair.host.transport->send(1, message(16, 0));
        pair.host.transport->flush();
        ASSERT_TRUE(
            polling->until([&] { return polling->received_count(1, 0) == i; }, std::chrono::seconds(10)));
    }
    // ENet starts a peer with an estimate of 500 ms, so a value below that shows that real
    // measurements have replaced it.
    EXPECT_LT(pair.client->round_trip_ms(0), 500u);
    EXPECT_LT(pair.host.transport->round_trip_ms(1), 500u);
}

TEST(EnetTransport, AnOversizedSendGivesThePeerUpOnce) {
    Listener host = listen_on_free_port();
    ASSERT_NE(host.transport, nullptr);
    auto first = connect_to(host.port);
    auto second = connect_to(host.port);
    Polling polling({host.transport.get(), first.get(), second.get()});
    // Both clients connect at once, so either may become peer 1. The conditions therefore add up
    // both ids, or both clients, instead of naming one.
    ASSERT_TRUE(polling.until(
        [&] { return polling.count(0, Kind::Connected, 1) + polling.count(0, Kind::Connected, 2) == 2; },
        kConnectTime));
    // Each side learns of the connection on its own, so the host's events do not show that the
    // clients are ready.
    ASSERT_TRUE(polling.until(
        [&] { return polling.count(1, Kind::Connected, 0) + polling.count(2, Kind::Connected, 0) == 2; },
        kConnectTime));
    polling.events = {{}, {}, {}};
    // A message of the other peer waits in ENet when the host gives peer 1 up.
    first->send(0, message(10, 1));
    second->send(0, message(10, 2));
    first->flush();
    second->flush();
    // Nothing polls during this sleep: both messages reach the host's socket but are not yet
    // reported when peer 1 is given up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // One byte over the limit. The send itself returns nothing to check; the loss shows up as an
    // event of the next poll.
    host.transport->send(1, message(detail::kEnetMessageLimit + 1, 3));
    // A separate list holds the result of exactly one poll, which proves that the loss is reported
    // at once and before any waiting message.
    std::vector<TransportEvent> events;
    host.transport->poll(events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, Kind::Disconnected);
    EXPECT_EQ(events[0].peer, 1u);
    // Put back into the shared list, so that the counts below include this first report and would
    // show a second one.
    polling.events[0] = events;
    // The given-up peer hears of it; the host reports nothing more of it.
    ASSERT_TRUE(polling.until(
        [&] {
            return polling.count(1, Kind::Disconnected, 0) + polling.count(2, Kind::Disconnected, 0) == 1;
        },
        std::chrono::seconds(20)));
    polling.until([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(polling.count(0, Kind::Disconnected, 1), 1u);
    EXPECT_EQ(polling.received_count(0, 1), 0u) << "nothing more from a peer given up";
    // Giving up one peer must not cost the other its waiting message.
    EXPECT_EQ(polling.received_count(0, 2), 1u);
    // Sends to it, or to an id never handed out, do nothing.
    host.transport->send(1, message(4, 4));
    host.transport->send(77, message(4, 4));
    polling.events[0].clear();
    polling.until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(polling.events[0].empty());
}

TEST(EnetTransport, DisconnectReportsNothingHereAndAReturningPeerGetsANewId) {
    Polling* polling = nullptr;
    std::unique_ptr<Polling> keep;
    Pair pair = connected_pair(polling, keep);
    ASSERT_NE(pair.client, nullptr);
    pair.host.transport->disconnect(1);
    ASSERT_TRUE(polling->until([&] { return polling->count(1, Kind::Disconnected, 0) == 1; },
                               std::chrono::seconds(20)));
    // Allows time for a late event to appear before the host's list is checked to be empty.
    polling->until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(polling->events[0].empty());
    EXPECT_EQ(pair.host.transport->address(1), "");
    // Disconnecting an id that is already gone must do no harm.
    pair.host.transport->disconnect(1);
    auto again = connect_to(pair.host.port);
    polling->transports.push_back(again.get());
    polling->events.emplace_back();
    // The returning peer is 2, not 1: an id is not handed out again, so a late send to 1 cannot
    // reach the newcomer.
    ASSERT_TRUE(polling->until([&] { return polling->count(0, Kind::Connected, 2) == 1; }, kConnectTime));
}

// The other side polls only after the closing side is gone, as a program
// does that was busy meanwhile: the last messages still come, in order, and
// then the end, without waiting for a time-out.
TEST(EnetTransport, TheLastMessagesAndTheEndReachASideThatPollsOnlyAfterTheCloserIsGone) {
    for (const bool closed_first : {true, false}) {
        SCOPED_TRACE(closed_first ? "closed, then destroyed" : "destroyed with the connection open");
        Polling* polling = nullptr;
        std::unique_ptr<Polling> keep;
        Pair pair = connected_pair(polling, keep);
        ASSERT_NE(pair.client, nullptr);
        // The middle message is too large for one datagram at ENet's default MTU, so it travels in
        // fragments between two small ones.
        const std::vector<Bytes> last = {message(30, 1), message(3000, 2), message(5, 3)};
        for (const Bytes& bytes : last) pair.host.transport->send(1, bytes);
        pair.host.transport->flush();
        if (closed_first) pair.host.transport->disconnect(1);
        pair.host.transport.reset();
        // The transport is destroyed, so polling it through the old pointer would be undefined.
        // Null makes until() skip it and serve the client alone.
        polling->transports[0] = nullptr;
        // Well below the time-out after which a silent peer counts as lost.
        ASSERT_TRUE(polling->until([&] { return polling->count(1, Kind::Disconnected, 0) == 1; },
                                   std::chrono::milliseconds(detail::kPeerTimeoutMinimumMs / 5)));
        // Compared as a plain bool, so a failure prints how many messages came instead of
        // thousands of bytes.
        EXPECT_TRUE(polling->received(1, 0) == last) << polling->received_count(1, 0) << " of 3 came";
        ASSERT_FALSE(polling->events[1].empty());
        EXPECT_EQ(polling->events[1].back().kind, Kind::Disconnected) << "the end comes after the messages";
    }
}

TEST(EnetTransport, AFifthPeerFromOneAddressAndAnUnheardPortBothEndDisconnected) {
    Listener host = listen_on_free_port();
    ASSERT_NE(host.transport, nullptr);
    std::vector<std::unique_ptr<Transport>> clients;
    Polling polling({host.transport.get()});
    for (int i = 0; i < 4; ++i) {
        clients.push_back(connect_to(host.port));
        polling.transports.push_back(clients.back().get());
        polling.events.emplace_back();
    }
    // The four must be in before the fifth starts, or it could take one of their places and
    // another client would be refused.
    ASSERT_TRUE(polling.until([&] { return polling.events[0].size() == 4; }, kConnectTime));
    clients.push_back(connect_to(host.port));
    polling.transports.push_back(clients.back().get());
    polling.events.emplace_back();
    auto unheard = connect_to(tavro::net::fixture::free_udp_port());
    polling.transports.push_back(unheard.get());
    polling.events.emplace_back();
    // Index 0 is the host and 1 to 4 are the accepted clients, so the fifth is at 5 and the one
    // calling the unheard port at 6.
    const std::size_t fifth = 5;
    const std::size_t nobody = 6;
    ASSERT_TRUE(polling.until(
        [&] {
            return polling.count(fifth, Kind::Disconnected, 0) == 1 &&
                   polling.count(nobody, Kind::Disconnected, 0) == 1;
        },
        // Unanswered, both are given up within the peers' time-out (ENet's own
        // would take 30 s), with room for a slow machine.
        std::chrono::milliseconds(detail::kPeerTimeoutMaximumMs + 8000)));
    // A single event means that Disconnected came without a Connected before it.
    EXPECT_EQ(polling.events[fifth].size(), 1u);
    EXPECT_EQ(polling.events[nobody].size(), 1u);
    EXPECT_EQ(polling.events[0].size(), 4u) << "the listener heard nothing of the fifth";
}

TEST(EnetTransport, CreationErrors) {
    Listener host = listen_on_free_port();
    ASSERT_NE(host.transport, nullptr);
    // The first listener still holds the port, so this bind has to fail.
    const auto second = enet_listen(host.port, 4);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().kind, core::ErrorKind::platform);
    EXPECT_EQ(second.error().message,
              "cannot listen on UDP port " + std::to_string(host.port) + " (in use?)");
}

TEST(EnetTransport, AnUnknownHostIsNotFound) {
    std::string why_not;
    // The function reports by number which check failed: 1 for a connection that was made, 2 for
    // the wrong kind of error, 3 for the wrong message, 0 for success. No result at all means it
    // could not be run, and the test is skipped with the reason.
    const std::optional<int> result = tavro_test::in_own_network(
        [] {
            // The .invalid domain is reserved and never resolves.
            const auto made = enet_connect("no-such-host.invalid", 40000);
            if (made.ok()) return 1;
            if (made.error().kind != core::ErrorKind::not_found) return 2;
            return made.error().message == "unknown host: no-such-host.invalid" ? 0 : 3;
        },
        why_not);
    if (!result) GTEST_SKIP() << why_not;
    EXPECT_EQ(*result, 0);
}

TEST(EnetTransport, EnetStartsOnceWhileAnyTransportLives) {
    // Runs both orders of destruction, since the count must not depend on whether the listener or
    // the client goes first.
    for (const bool first_goes_first : {true, false}) {
        SCOPED_TRACE(first_goes_first);
        // The count is shared by the whole process, so a transport left over from elsewhere would
        // already show here.
        ASSERT_EQ(detail::EnetLibrary::count(), 0u);
        Listener a = listen_on_free_port();
        auto b = connect_to(a.port);
        ASSERT_NE(a.transport, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(detail::EnetLibrary::count(), 2u);
        if (first_goes_first) {
            a.transport.reset();
        } else {
            b.reset();
        }
        EXPECT_EQ(detail::EnetLibrary::count(), 1u);
        // One of the two is already empty by now, and resetting an empty unique_ptr does nothing.
        a.transport.reset();
        b.reset();
        EXPECT_EQ(detail::EnetLibrary::count(), 0u);
    }
    detail::EnetLibrary::release();
    EXPECT_EQ(detail::EnetLibrary::count(), 0u) << "a release at 0 does nothing";
}

TEST(EnetTransportThroughLosses, EverythingArrivesInOrderBothWays) {
    Listener host = listen_on_free_port();
    ASSERT_NE(host.transport, nullptr);
    // One datagram in twenty lost each way, so that about one round trip in
    // ten fails: at one in five, and now and then at one in ten on a loaded
    // machine, one of the thousands of reliable commands here fails six
    // times running, and ENet gives the peer up after its five-second
    // minimum as it should.
    tavro::net::fixture::LossyRelay relay(host.port, {5, 30, 7});
    ASSERT_NE(relay.port(), 0);
    auto client = connect_to(relay.port());
    ASSERT_NE(client, nullptr);
    Polling polling({host.transport.get(), client.get()});
    ASSERT_TRUE(polling.until(
        [&] {
            return polling.count(0, Kind::Connected, 1) == 1 && polling.count(1, Kind::Connected, 0) == 1;
        },
        std::chrono::seconds(20)));
    std::vector<Bytes> sent;
    for (std::uint32_t i = 0; i < 300; ++i) {
        // Every fiftieth message, at i = 49, 99 and so on, is 200 KiB and needs many datagrams.
        // The others run from 1 to 4096 bytes: i = 5 gives 1 + 4885 % 4096 = 790.
        const std::size_t size = i % 50 == 49 ? 200 * 1024 : 1 + (i * 977) % 4096;
        sent.push_back(message(size, i));
    }
    // Index of the next message to send, shared by both directions. It lives outside the condition
    // because until() calls that again every round.
    std::size_t next = 0;
    ASSERT_TRUE(polling.until(
        [&] {
            // Keep a few messages in flight, both ways.
            while (next < sent.size() && next < polling.received_count(0, 1) + 8) {
                // Sending stays at most eight messages ahead of what the host has received: with
                // 10 arrived, it stops at 18. Only the host's count drives this, so the client may
                // lag further behind.
                host.transport->send(1, sent[next]);
                client->send(0, sent[next]);
                ++next;
            }
            host.transport->flush();
            client->flush();
            // A lost peer ends the wait at once, since nothing more can arrive. The test does not
            // pass by this: the comparisons below then find messages missing.
            if (polling.count(0, Kind::Disconnected, 1) + polling.count(1, Kind::Disconnected, 0) != 0)
                return true;
            return polling.received_count(0, 1) == sent.size() && polling.received_count(1, 0) == sent.size();
        },
        std::chrono::seconds(120)))
        << "the host got " << polling.received_count(0, 1) << ", client got " << polling.received_count(1, 0)
        << ", sent " << next << ", events " << polling.events[0].size() << " " << polling.events[1].size();
    EXPECT_EQ(polling.received(0, 1), sent);
    EXPECT_EQ(polling.received(1, 0), sent);
    // From here on neither side can hear the other, so each has to notice the loss by itself, with
    // a message left unacknowledged, and report it exactly once.
    relay.cut();
    host.transport->send(1, message(10, 1));
    client->send(0, message(10, 2));
    EXPECT_TRUE(polling.until(
        [&] {
            return polling.count(0, Kind::Disconnected, 1) == 1 &&
                   polling.count(1, Kind::Disconnected, 0) == 1;
        },
        std::chrono::seconds(20)));
}

}  // namespace
}  // namespace halvkit::net
