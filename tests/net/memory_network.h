#pragma once

// Linked in-memory transports for session tests, with the ENet transport's
// rules: a host numbers its peers from 1 and never reuses an id, a client
// knows only its host, as 0; a message arrives whole and in order at the
// other side's next poll; every loss of a peer is reported once, and none
// for a peer this side closed itself. A link can be held (its messages wait
// until it is let go), cut (both sides see Disconnected) or made to refuse
// sends (the sender gives the peer up, as the ENet transport does).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "halvkit/net/transport.h"

namespace tavro::net::fixture {

class MemoryNetwork {
public:
    struct Connection {
        std::unique_ptr<halvkit::net::Transport> transport;
        std::size_t link = 0;
    };

    MemoryNetwork();
    ~MemoryNetwork();
    MemoryNetwork(const MemoryNetwork&) = delete;
    MemoryNetwork& operator=(const MemoryNetwork&) = delete;

    // A listening transport known by `name`; its peers see `address`.
    std::unique_ptr<halvkit::net::Transport> listen(const std::string& name,
                                                    const std::string& address = "10.0.0.1");
    // A client of the host called `name`, seen there at `address`; with no
    // such host the client's first poll reports Disconnected for peer 0.
    Connection connect(const std::string& name, const std::string& address);

    void hold(std::size_t link, bool held);
    // Lets the oldest `count` messages held for the client of `link` through,
    // the link staying held.
    void pass_to_client(std::size_t link, std::size_t count);
    void cut(std::size_t link);
    void refuse_sends(std::size_t link, bool refuse);
    void set_round_trip(std::size_t link, std::uint32_t ms);
    // What the host sees of its client.
    void set_address(std::size_t link, const std::string& address);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace tavro::net::fixture
