// The in-memory transports keep the ENet transport's rules, so that session
// tests over them mean what they would over the network.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/net/memory_network.h"

namespace tavro::net::fixture {
namespace {

using halvkit::net::TransportEvent;
using Kind = TransportEvent::Kind;
using Bytes = std::vector<std::uint8_t>;

// Collects the events of one poll in a fresh vector, so a comparison sees just what arrived since
// the previous poll. Tests also call it and drop the result, to take away Connected events that
// would otherwise turn up in a later comparison.
std::vector<TransportEvent> poll(halvkit::net::Transport& t) {
    std::vector<TransportEvent> out;
    t.poll(out);
    return out;
}

TEST(MemoryNetwork, IdsOrderAndAddresses) {
    MemoryNetwork network;
    auto host = network.listen("h", "10.0.0.1");
    auto a = network.connect("h", "10.0.0.2");
    auto b = network.connect("h", "10.0.0.3");
    // Ids follow the order of the connect calls: a is 1 and b is 2.
    EXPECT_EQ(poll(*host), (std::vector<TransportEvent>{{Kind::Connected, 1, {}}, {Kind::Connected, 2, {}}}));
    EXPECT_EQ(poll(*a.transport), (std::vector<TransportEvent>{{Kind::Connected, 0, {}}}));
    EXPECT_EQ(host->address(2), "10.0.0.3");
    EXPECT_EQ(a.transport->address(0), "10.0.0.1");
    // Id 9 was never given out. Asking for it gives an empty address here and a round trip of 0
    // below, not an error.
    EXPECT_EQ(host->address(9), "");
    network.set_round_trip(b.link, 40);
    EXPECT_EQ(host->round_trip_ms(2), 40u);
    EXPECT_EQ(host->round_trip_ms(9), 0u);
    a.transport->send(0, Bytes{1});
    a.transport->send(0, Bytes{2, 3});
    // A message without bytes is still a message: b must get a Received event with an empty
    // payload, behind the Connected it has not polled yet.
    host->send(2, Bytes{});
    EXPECT_EQ(poll(*host),
              (std::vector<TransportEvent>{{Kind::Received, 1, {1}}, {Kind::Received, 1, {2, 3}}}));
    EXPECT_EQ(poll(*b.transport),
              (std::vector<TransportEvent>{{Kind::Connected, 0, {}}, {Kind::Received, 0, {}}}));
    auto nowhere = network.connect("x", "10.0.0.4");
    EXPECT_EQ(poll(*nowhere.transport), (std::vector<TransportEvent>{{Kind::Disconnected, 0, {}}}));
}

TEST(MemoryNetwork, HeldCutRefusedAndClosedLinks) {
    MemoryNetwork network;
    auto host = network.listen("h");
    auto a = network.connect("h", "10.0.0.2");
    poll(*host);
    poll(*a.transport);
    network.hold(a.link, true);
    a.transport->send(0, Bytes{7});
    EXPECT_TRUE(poll(*host).empty());
    network.hold(a.link, false);
    EXPECT_EQ(poll(*host), (std::vector<TransportEvent>{{Kind::Received, 1, {7}}}));
    // Messages for the client can be let through one at a time.
    network.hold(a.link, true);
    // The hold works in both directions, so three messages wait now: two for the client and one
    // for the host. Passing one to the client must release {1} alone and leave the host's {8}
    // waiting until the hold ends.
    host->send(1, Bytes{1});
    host->send(1, Bytes{2});
    a.transport->send(0, Bytes{8});
    network.pass_to_client(a.link, 1);
    EXPECT_EQ(poll(*a.transport), (std::vector<TransportEvent>{{Kind::Received, 0, {1}}}));
    EXPECT_TRUE(poll(*host).empty());
    // Asking for more than is held is allowed: 5 are requested, and the one left, {2}, arrives.
    network.pass_to_client(a.link, 5);
    EXPECT_EQ(poll(*a.transport), (std::vector<TransportEvent>{{Kind::Received, 0, {2}}}));
    network.hold(a.link, false);
    EXPECT_EQ(poll(*host), (std::vector<TransportEvent>{{Kind::Received, 1, {8}}}));
    EXPECT_TRUE(poll(*a.transport).empty());
    network.refuse_sends(a.link, true);
    // The refused send shows up as an event of the next poll, on the sender's side as well as on
    // the client's.
    host->send(1, Bytes{1});
    EXPECT_EQ(poll(*host), (std::vector<TransportEvent>{{Kind::Disconnected, 1, {}}}));
    EXPECT_EQ(poll(*a.transport), (std::vector<TransportEvent>{{Kind::Disconnected, 0, {}}}));
    // Peer 1 is gone by now, so sending to it must have no effect and must not report the loss a
    // second time.
    host->send(1, Bytes{1});
    EXPECT_TRUE(poll(*host).empty());

    auto b = network.connect("h", "10.0.0.2");
    EXPECT_EQ(poll(*host), (std::vector<TransportEvent>{{Kind::Connected, 2, {}}})) << "a new id";
    poll(*b.transport);
    network.cut(b.link);
    EXPECT_EQ(poll(*host), (std::vector<TransportEvent>{{Kind::Disconnected, 2, {}}}));
    EXPECT_EQ(poll(*b.transport), (std::vector<TransportEvent>{{Kind::Disconnected, 0, {}}}));

    auto c = network.connect("h", "10.0.0.5");
    poll(*host);
    poll(*c.transport);
    // c was the third client to connect, so its id is 3. The host closes it itself and hears
    // nothing, while the client does see the loss.
    host->disconnect(3);
    EXPECT_TRUE(poll(*host).empty());
    EXPECT_EQ(poll(*c.transport), (std::vector<TransportEvent>{{Kind::Disconnected, 0, {}}}));
    auto d = network.connect("h", "10.0.0.6");
    poll(*host);
    // Destroying a client's transport counts as a loss for the host, which sees it for id 4.
    d.transport.reset();
    EXPECT_EQ(poll(*host), (std::vector<TransportEvent>{{Kind::Disconnected, 4, {}}}));
}

}  // namespace
}  // namespace tavro::net::fixture
