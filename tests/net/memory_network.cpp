/*
 * Carries transport events between endpoints inside one process, with no sockets and no clock. The
 * network and its transports share one `State`, which refers to endpoints and links by index. A
 * send or a connect puts an event into the other endpoint's inbox, or into the link's own queue
 * while the link is held, and the owner collects its inbox with `poll`. The remaining calls of the
 * network let a test stall, break or relabel a single link. Nothing here locks the state, so calls
 * must not overlap between threads.
 */
#include "tests/net/memory_network.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tavro::net::fixture {

using halvkit::net::Transport;
using halvkit::net::TransportEvent;
using Kind = TransportEvent::Kind;

// Side 0 of a link is the host, side 1 the client.
struct Link {
    std::size_t ends[2] = {0, 0};        // endpoints
    std::uint32_t ids[2] = {0, 0};       // the id each side knows the other by
    bool open[2] = {true, true};         // each side still has the peer
    std::deque<TransportEvent> held[2];  // waiting for side i while held
    // While set, events for both sides wait in `held`; the open flags and peer maps still change
    // at once.
    bool holding = false;
    // While set, the next send from either side ends the link instead of delivering.
    bool refusing = false;
    std::uint32_t round_trip = 1;
    std::string address[2];  // the address of side i as the other sees it
};

// One per transport. The slot stays with `alive` false once the transport is destroyed, so the
// indexes of the others do not shift.
struct Endpoint {
    bool alive = true;
    std::vector<TransportEvent> inbox;
    std::map<std::uint32_t, std::size_t> peers;  // id -> link
    std::uint32_t next_peer = 1;
};

struct MemoryNetwork::State {
    // Endpoints and links are only ever appended: an index stays good, but a reference may dangle
    // after the next listen or connect.
    std::vector<Endpoint> endpoints;
    std::vector<Link> links;
    std::map<std::string, std::size_t> hosts;
    std::map<std::size_t, std::string> host_addresses;

    void deliver(std::size_t link, int side, TransportEvent event) {
        Link& l = links[link];
        // An endpoint whose transport is gone has nobody to poll it, so its events are dropped.
        if (!endpoints[l.ends[side]].alive) return;
        if (l.holding) {
            l.held[side].push_back(std::move(event));
        } else {
            endpoints[l.ends[side]].inbox.push_back(std::move(event));
        }
    }

    // Side `from` no longer has the peer; the other side learns of it.
    void close(std::size_t link, int from) {
        Link& l = links[link];
        const int other = 1 - from;
        if (l.open[from]) {
            l.open[from] = false;
            endpoints[l.ends[from]].peers.erase(l.ids[from]);
        }
        // The open flags make a repeated close harmless: the other side gets its Disconnected
        // once, and the closing side gets none from here.
        if (l.open[other]) {
            l.open[other] = false;
            endpoints[l.ends[other]].peers.erase(l.ids[other]);
            deliver(link, other, {Kind::Disconnected, l.ids[other], {}});
        }
    }
};

namespace {

class MemoryTransport final : public Transport {
public:
    MemoryTransport(std::shared_ptr<MemoryNetwork::State> state, std::size_t endpoint)
        : state_(std::move(state)), endpoint_(endpoint) {}
    MemoryTransport(const MemoryTransport&) = delete;
    MemoryTransport& operator=(const MemoryTransport&) = delete;

    ~MemoryTransport() override {
        Endpoint& self = state_->endpoints[endpoint_];
        // A copy, because `close` erases entries from `self.peers` while the loop runs.
        const auto peers = self.peers;
        for (const auto& [id, link] : peers) state_->close(link, side(link));
        self.alive = false;
        self.inbox.clear();
    }

    void poll(std::vector<TransportEvent>& out) override {
        Endpoint& self = state_->endpoints[endpoint_];
        // Mostly the caller's list is empty: the two lists trade places.
        if (out.empty()) {
            out.swap(self.inbox);
        } else {
            for (TransportEvent& event : self.inbox) out.push_back(std::move(event));
        }
        // After the loop above the inbox still holds moved-from events, which must not be handed
        // out again.
        self.inbox.clear();
    }

    void send(std::uint32_t peer, std::span<const std::uint8_t> bytes) override {
        Endpoint& self = state_->endpoints[endpoint_];
        const auto found = self.peers.find(peer);
        if (found == self.peers.end()) return;
        const std::size_t link = found->second;
        Link& l = state_->links[link];
        if (l.refusing) {
            state_->close(link, side(link));
            // `close` tells only the other side, so the sender's own notice is added here. It goes
            // straight to the inbox, even on a held link.
            self.inbox.push_back({Kind::Disconnected, peer, {}});
            return;
        }
        const int other = 1 - side(link);
        // The event carries the receiver's id for the sender, not the id passed in: what a host's
        // second client sends to peer 0 reaches the host as coming from peer 2.
        state_->deliver(
            link, other,
            {Kind::Received, l.ids[other], std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }

    void flush() override {}

    void disconnect(std::uint32_t peer) override {
        Endpoint& self = state_->endpoints[endpoint_];
        const auto found = self.peers.find(peer);
        if (found != self.peers.end()) state_->close(found->second, side(found->second));
    }

    std::uint32_t round_trip_ms(std::uint32_t peer) const override {
        const Endpoint& self = state_->endpoints[endpoint_];
        const auto found = self.peers.find(peer);
        return found == self.peers.end() ? 0 : state_->links[found->second].round_trip;
    }

    std::string address(std::uint32_t peer) const override {
        const Endpoint& self = state_->endpoints[endpoint_];
        const auto found = self.peers.find(peer);
        if (found == self.peers.end()) return {};
        const Link& l = state_->links[found->second];
        return l.address[1 - side(found->second)];
    }

private:
    // Meaningful only for links this endpoint belongs to; any other link would come out as side 1.
    int side(std::size_t link) const { return state_->links[link].ends[0] == endpoint_ ? 0 : 1; }

    std::shared_ptr<MemoryNetwork::State> state_;
    std::size_t endpoint_;
};

}  // namespace

MemoryNetwork::MemoryNetwork() : state_(std::make_shared<State>()) {}
MemoryNetwork::~MemoryNetwork() = default;

std::unique_ptr<Transport> MemoryNetwork::listen(const std::string& name, const std::string& address) {
    state_->endpoints.emplace_back();
    const std::size_t endpoint = state_->endpoints.size() - 1;
    // Listening again under a used name sends later connections to the new endpoint; links to the
    // earlier one stay as they are.
    state_->hosts[name] = endpoint;
    state_->host_addresses[endpoint] = address;
    return std::make_unique<MemoryTransport>(state_, endpoint);
}

MemoryNetwork::Connection MemoryNetwork::connect(const std::string& name, const std::string& address) {
    state_->endpoints.emplace_back();
    const std::size_t client = state_->endpoints.size() - 1;
    Connection connection{std::make_unique<MemoryTransport>(state_, client), 0};
    const auto host = state_->hosts.find(name);
    if (host == state_->hosts.end() || !state_->endpoints[host->second].alive) {
        // With no living host the caller still gets a transport, and its first poll reports the
        // end. No link is made.
        state_->endpoints[client].inbox.push_back({Kind::Disconnected, 0, {}});
        return connection;
    }
    // Taken only after the client's endpoint was added, since growing the vector could leave an
    // earlier reference dangling.
    Endpoint& h = state_->endpoints[host->second];
    Link link;
    link.ends[0] = host->second;
    link.ends[1] = client;
    // A host numbers its clients 1, 2, 3 and so on without reusing an id, while a client has a
    // single peer, always 0.
    link.ids[0] = h.next_peer++;
    link.ids[1] = 0;
    link.address[0] = state_->host_addresses[host->second];
    link.address[1] = address;
    state_->links.push_back(std::move(link));
    connection.link = state_->links.size() - 1;
    h.peers[state_->links.back().ids[0]] = connection.link;
    state_->endpoints[client].peers[0] = connection.link;
    state_->deliver(connection.link, 0, {Kind::Connected, state_->links.back().ids[0], {}});
    state_->deliver(connection.link, 1, {Kind::Connected, 0, {}});
    return connection;
}

// Holding does not touch events already in an inbox. Releasing moves the queued ones over in their
// order, after whatever the inbox still contains.
void MemoryNetwork::hold(std::size_t link, bool held) {
    Link& l = state_->links.at(link);
    l.holding = held;
    if (held) return;
    for (int side = 0; side < 2; ++side) {
        Endpoint& end = state_->endpoints[l.ends[side]];
        for (TransportEvent& event : l.held[side]) {
            if (end.alive) end.inbox.push_back(std::move(event));
        }
        l.held[side].clear();
    }
}

// Lets a few events through while the link stays held: with five waiting and a `count` of 2, the
// oldest two reach the client and three remain. A larger count just empties the queue.
void MemoryNetwork::pass_to_client(std::size_t link, std::size_t count) {
    Link& l = state_->links.at(link);
    Endpoint& client = state_->endpoints[l.ends[1]];
    for (; count > 0 && !l.held[1].empty(); --count) {
        if (client.alive) client.inbox.push_back(std::move(l.held[1].front()));
        l.held[1].pop_front();
    }
}

// Unlike `close`, this tells both sides. On a held link the Disconnected waits behind earlier
// events, yet the peer entries are gone at once, so sends in the meantime do nothing.
void MemoryNetwork::cut(std::size_t link) {
    Link& l = state_->links.at(link);
    for (int side = 0; side < 2; ++side) {
        if (!l.open[side]) continue;
        l.open[side] = false;
        state_->endpoints[l.ends[side]].peers.erase(l.ids[side]);
        state_->deliver(link, side, {Kind::Disconnected, l.ids[side], {}});
    }
}

void MemoryNetwork::refuse_sends(std::size_t link, bool refuse) {
    state_->links.at(link).refusing = refuse;
}

void MemoryNetwork::set_round_trip(std::size_t link, std::uint32_t ms) {
    state_->links.at(link).round_trip = ms;
}

// Changes what the host sees as the client's address; the client's view of the host stays the
// same.
void MemoryNetwork::set_address(std::size_t link, const std::string& address) {
    state_->links.at(link).address[1] = address;
}

}  // namespace tavro::net::fixture
