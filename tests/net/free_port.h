#pragma once

#include <cstdint>

namespace tavro::net::fixture {

// A UDP port that was free a moment ago (bound to port 0, read back, closed),
// never the game's own 17190 or 17191. Another program may take it first:
// callers retry on a collision.
std::uint16_t free_udp_port();

}  // namespace tavro::net::fixture
