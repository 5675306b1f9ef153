#pragma once

// Whole messages, carried reliably and in order between this program and
// numbered peers. The sessions talk to a Transport and never to a socket, so
// they run alike over the network and over an in-memory link in tests.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/result.h"

namespace halvkit::net {

struct TransportEvent {
    enum class Kind : std::uint8_t { Connected = 0, Disconnected = 1, Received = 2 };

    Kind kind = Kind::Connected;
    std::uint32_t peer = 0;
    std::vector<std::uint8_t> bytes;  // the whole message, for Received only
    friend bool operator==(const TransportEvent&, const TransportEvent&) = default;
};

// Peer ids are never reused within one transport: a listening transport
// numbers its peers from 1; a connecting one knows only the host, as 0.
// Every loss of a peer is reported once, as Disconnected, except for a peer
// this side closed with disconnect().
class Transport {
public:
    virtual ~Transport() = default;

    // Appends every event pending now; never waits.
    virtual void poll(std::vector<TransportEvent>& out) = 0;
    // A peer that cannot take the message is given up and reported at the
    // next poll; an unknown id is ignored.
    virtual void send(std::uint32_t peer, std::span<const std::uint8_t> bytes) = 0;
    virtual void flush() = 0;
    virtual void disconnect(std::uint32_t peer) = 0;
    // 0 for an unknown peer.
    virtual std::uint32_t round_trip_ms(std::uint32_t peer) const = 0;
    // The peer's IP address as text; empty for an unknown peer.
    virtual std::string address(std::uint32_t peer) const = 0;
};

// A host: any local address, on the port, with room for `peer_slots` peers.
core::Result<std::unique_ptr<Transport>> enet_listen(std::uint16_t port, unsigned long peer_slots);
// A client of one host (a name or a dotted address). The connection is made
// later: a poll reports Connected, or Disconnected, for peer 0.
core::Result<std::unique_ptr<Transport>> enet_connect(const std::string& host, std::uint16_t port);

}  // namespace halvkit::net
