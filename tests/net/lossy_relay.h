#pragma once

// A UDP forwarder on 127.0.0.1 between one ENet client and its host that
// loses, delays and reorders datagrams, drawn from a seeded generator, and
// can cut the link altogether. The client connects to port() instead of the
// host's port.

#include <atomic>
#include <cstdint>
#include <thread>

namespace tavro::net::fixture {

struct RelaySettings {
    // Per datagram and direction. ENet gives a peer up once one reliable
    // command fails six times running, so long transfers at much more than
    // one in ten lose the peer now and then, as they would on such a link.
    std::uint32_t loss_percent = 10;
    std::uint32_t most_delay_ms = 30;  // each datagram waits 0 to this long
    std::uint64_t seed = 1;
};

class LossyRelay {
public:
    LossyRelay(std::uint16_t host_port, RelaySettings settings);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    // 0 when no socket could be opened.
    std::uint16_t port() const { return port_; }
    // From now on nothing passes either way.
    void cut() { cut_ = true; }

private:
    void run();

    std::uint16_t host_port_;
    RelaySettings settings_;
    int front_ = -1;  // faces the client
    int back_ = -1;   // faces the host
    std::uint16_t port_ = 0;
    std::atomic<bool> cut_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

}  // namespace tavro::net::fixture
