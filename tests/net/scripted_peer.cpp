/*
 * Acts as a bare client for tests, with no session logic behind it. send encodes a message and
 * hands it to send_raw, which passes any bytes to peer 0, the host, unchecked, so a test can also
 * send malformed ones. poll keeps decoded messages in arrival order and turns the other events
 * into flags that it never clears.
 */
#include "tests/net/scripted_peer.h"

#include "net/codec.h"

namespace tavro::net::fixture {

ScriptedPeer::ScriptedPeer(std::unique_ptr<halvkit::net::Transport> transport_)
    : transport(std::move(transport_)) {}

void ScriptedPeer::send(const Message& message) {
    const std::vector<std::uint8_t> bytes = encode(message);
    send_raw(bytes);
}

void ScriptedPeer::send_raw(std::span<const std::uint8_t> bytes) {
    transport->send(0, bytes);
    transport->flush();
}

void ScriptedPeer::poll() {
    std::vector<halvkit::net::TransportEvent> events;
    transport->poll(events);
    for (const halvkit::net::TransportEvent& event : events) {
        switch (event.kind) {
            case halvkit::net::TransportEvent::Kind::Connected:
                connected = true;
                break;
            case halvkit::net::TransportEvent::Kind::Disconnected:
                disconnected = true;
                break;
            case halvkit::net::TransportEvent::Kind::Received:
                if (std::optional<Message> m = decode(event.bytes)) {
                    received.push_back(std::move(*m));
                } else {
                    // Only the fact is kept: the bytes are dropped and polling goes on with the
                    // next event.
                    undecodable = true;
                }
                break;
        }
    }
}

std::optional<RefuseReason> ScriptedPeer::refusal() const {
    const std::optional<Refused> refused = last<Refused>();
    if (!refused) return std::nullopt;
    return refused->reason;
}

}  // namespace tavro::net::fixture
