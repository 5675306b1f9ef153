#pragma once

#include <cstdint>

namespace tavro::net {

// The check value kept in a world's player record in place of an
// installation's player id: 0 for the id 0, never 0 for another.
std::uint64_t player_verifier(std::uint64_t player);

}  // namespace tavro::net
