#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "halvkit/net/enet_transport_detail.h"
#include "halvkit/net/transport.h"

namespace halvkit::net {

namespace detail {

bool initialise_enet() {
    return enet_initialize() == 0;
}
void deinitialise_enet() {
    enet_deinitialize();
}

}  // namespace detail

namespace {

using detail::EnetLibrary;

constexpr std::size_t kChannels = 1;
// The longest a closing transport waits for its closed connections to end.
constexpr auto kClosingWait = std::chrono::milliseconds(500);

// A peer's data word holds its id plus 1; 0 means it is no longer ours.
std::uint32_t peer_word(const ENetPeer* peer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(peer->data));
}
void set_peer_word(ENetPeer* peer, std::uint32_t word) {
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(word));
}

void add_received(ENetPeer* peer, ENetPacket* packet, std::vector<TransportEvent>& out) {
    if (peer_word(peer) != 0) {
        out.push_back({TransportEvent::Kind::Received, peer_word(peer) - 1,
                       std::vector<std::uint8_t>(packet->data, packet->data + packet->dataLength)});
    }
    enet_packet_destroy(packet);
}

// The events of the poll under way on this thread; the interception below
// has no other way to reach them.
thread_local std::vector<TransportEvent>* polled_events = nullptr;

// Called before each datagram is taken in. ENet drops a peer's messages that
// arrived but were not yet handed out when a datagram ending the connection
// comes in the same poll, so a message sent just before the other side
// closed (its goodbye) would be lost. They are handed out first.
int deliver_before_datagram(ENetHost* host, ENetEvent* /*event*/) {
    if (polled_events == nullptr) return 0;
    for (ENetListIterator node = enet_list_begin(&host->dispatchQueue);
         node != enet_list_end(&host->dispatchQueue); node = enet_list_next(node)) {
        // A peer's list node is its first member.
        auto* peer = reinterpret_cast<ENetPeer*>(node);
        // One whose Connected is not yet reported keeps its messages behind it.
        if (peer->state != ENET_PEER_STATE_CONNECTED || peer_word(peer) == 0) continue;
        while (ENetPacket* packet = enet_peer_receive(peer, nullptr))
            add_received(peer, packet, *polled_events);
    }
    return 0;
}

void set_limits(ENetHost* host) {
    host->maximumPacketSize = detail::kEnetMessageLimit;
    host->maximumWaitingData = detail::kEnetMessageLimit;
    host->intercept = deliver_before_datagram;
}

class EnetTransport final : public Transport {
public:
    explicit EnetTransport(ENetHost* host) : host_(host) {}
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    ~EnetTransport() override {
        for (auto& [id, peer] : peers_) {
            set_peer_word(peer, 0);
            enet_peer_disconnect_now(peer, 0);
        }
        enet_host_flush(host_);
        finish_closing();
        enet_host_destroy(host_);
        EnetLibrary::release();
    }

    // The host's peer of a connecting transport, known before it answers.
    void expect_host(ENetPeer* peer) {
        set_peer_word(peer, 1);
        peers_.emplace(0, peer);
    }

    void poll(std::vector<TransportEvent>& out) override {
        report_lost(out);
        polled_events = &out;
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    connected(event.peer, out);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    disconnected(event.peer, out);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    add_received(event.peer, event.packet, out);
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        polled_events = nullptr;
    }

    void send(std::uint32_t peer, std::span<const std::uint8_t> bytes) override {
        const auto found = peers_.find(peer);
        if (found == peers_.end()) return;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet != nullptr && enet_peer_send(found->second, 0, packet) == 0) return;
        if (packet != nullptr) enet_packet_destroy(packet);
        set_peer_word(found->second, 0);
        enet_peer_disconnect_later(found->second, 0);
        peers_.erase(found);
        lost_.push_back(peer);
    }

    void flush() override { enet_host_flush(host_); }

    void disconnect(std::uint32_t peer) override {
        const auto found = peers_.find(peer);
        if (found == peers_.end()) return;
        set_peer_word(found->second, 0);
        enet_peer_disconnect_later(found->second, 0);
        peers_.erase(found);
    }

    std::uint32_t round_trip_ms(std::uint32_t peer) const override {
        const auto found = peers_.find(peer);
        return found == peers_.end() ? 0 : found->second->roundTripTime;
    }

    std::string address(std::uint32_t peer) const override {
        const auto found = peers_.find(peer);
        if (found == peers_.end()) return {};
        char text[64] = {};
        if (enet_address_get_host_ip(&found->second->address, text, sizeof text) != 0) return {};
        return text;
    }

private:
    // A connection closed with disconnect() ends only once its last messages
    // are acknowledged. Without a short wait for that, destroying the host
    // would leave the other side to find out by its time-out, seconds later.
    // A side that does not answer meanwhile (busy, or polled only after this
    // returns) is sent the end at once: the messages already sent reach it
    // first, and it need not wait for its time-out.
    void finish_closing() {
        const auto closing = [this] {
            for (std::size_t i = 0; i < host_->peerCount; ++i) {
                const ENetPeerState state = host_->peers[i].state;
                if (state != ENET_PEER_STATE_DISCONNECTED && state != ENET_PEER_STATE_ZOMBIE) return true;
            }
            return false;
        };
        const auto until = std::chrono::steady_clock::now() + kClosingWait;
        ENetEvent event;
        while (closing() && std::chrono::steady_clock::now() < until) {
            const int got = enet_host_service(host_, &event, 5);
            if (got < 0) break;
            if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        enet_host_flush(host_);
        // ENet leaves a connection that is already ending as it is.
        for (std::size_t i = 0; i < host_->peerCount; ++i) enet_peer_disconnect(&host_->peers[i], 0);
        enet_host_flush(host_);
    }

    void report_lost(std::vector<TransportEvent>& out) {
        for (const std::uint32_t id : lost_) out.push_back({TransportEvent::Kind::Disconnected, id, {}});
        lost_.clear();
    }

    void connected(ENetPeer* peer, std::vector<TransportEvent>& out) {
        std::uint32_t id = 0;
        if (peer_word(peer) != 0) {
            id = peer_word(peer) - 1;
        } else {
            id = next_peer_++;
            set_peer_word(peer, id + 1);
        }
        peers_.emplace(id, peer);
        enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, detail::kPeerTimeoutMinimumMs,
                          detail::kPeerTimeoutMaximumMs);
        out.push_back({TransportEvent::Kind::Connected, id, {}});
    }

    void disconnected(ENetPeer* peer, std::vector<TransportEvent>& out) {
        if (peer_word(peer) == 0) return;
        const std::uint32_t id = peer_word(peer) - 1;
        peers_.erase(id);
        set_peer_word(peer, 0);
        out.push_back({TransportEvent::Kind::Disconnected, id, {}});
    }

    ENetHost* host_;
    std::uint32_t next_peer_ = 1;
    std::unordered_map<std::uint32_t, ENetPeer*> peers_;
    std::vector<std::uint32_t> lost_;
};

core::Error platform_error(std::string message) {
    return core::Error{core::ErrorKind::platform, std::move(message)};
}

}  // namespace

core::Result<std::unique_ptr<Transport>> enet_listen(std::uint16_t port, unsigned long peer_slots) {
    if (!EnetLibrary::acquire()) return platform_error("ENet could not be initialised");
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    ENetHost* host = enet_host_create(&address, peer_slots, kChannels, 0, 0);
    if (host == nullptr) {
        EnetLibrary::release();
        return platform_error("cannot listen on UDP port " + std::to_string(port) + " (in use?)");
    }
    set_limits(host);
    host->duplicatePeers = detail::kPeersPerAddress;
    return std::unique_ptr<Transport>(std::make_unique<EnetTransport>(host));
}

core::Result<std::unique_ptr<Transport>> enet_connect(const std::string& host_name, std::uint16_t port) {
    if (!EnetLibrary::acquire()) return platform_error("ENet could not be initialised");
    ENetAddress address{};
    if (enet_address_set_host(&address, host_name.c_str()) != 0) {
        EnetLibrary::release();
        return core::Error{core::ErrorKind::not_found, "unknown host: " + host_name};
    }
    address.port = port;
    ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (host == nullptr) {
        EnetLibrary::release();
        return platform_error("cannot open a UDP socket");
    }
    set_limits(host);
    ENetPeer* peer = enet_host_connect(host, &address, kChannels, 0);
    if (peer == nullptr) {
        enet_host_destroy(host);
        EnetLibrary::release();
        return platform_error("cannot connect to " + host_name);
    }
    // A host that never answers is given up after the same 5 to 15 seconds as
    // a connected peer that falls silent, not after ENet's 30.
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, detail::kPeerTimeoutMinimumMs,
                      detail::kPeerTimeoutMaximumMs);
    auto transport = std::make_unique<EnetTransport>(host);
    transport->expect_host(peer);
    return std::unique_ptr<Transport>(std::move(transport));
}

}  // namespace halvkit::net
