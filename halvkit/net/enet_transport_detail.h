#pragma once

// What the tests see of the ENet transport beyond its interface.

#include <cstddef>
#include <cstdint>

#include "halvkit/net/enet_library.h"

namespace halvkit::net::detail {

// The largest message, and the most data a peer may have waiting.
inline constexpr std::size_t kEnetMessageLimit = 0x110000;
// Peers a listening host takes from one IP address.
inline constexpr std::size_t kPeersPerAddress = 4;
inline constexpr std::uint32_t kPeerTimeoutMinimumMs = 5000;
inline constexpr std::uint32_t kPeerTimeoutMaximumMs = 15000;

}  // namespace halvkit::net::detail
