#pragma once

// Who an order speaks for, what it costs, and the check values that stand in
// for identities where they are stored or passed on.

#include <cstdint>

#include "sim/orders/command.h"

namespace tavro::sim {
struct World;
}

namespace tavro::net {

// The player the order is given for (255 for none): the sessions drop
// orders for another seat than the sender's.
std::uint8_t command_player(const sim::Command& order);

// What an order costs of a frame's budget, at least 1: builds by their
// items, unit orders by their units, demolitions by the tiles of the island
// they cover, a castle's release of all its units at a fixed price.
std::uint64_t command_work(const sim::World& world, const sim::Command& order);

// The check value of a seat token under a host's salt: the next host keeps
// it in place of the token. May be 0.
std::uint64_t token_verifier(std::uint64_t token, std::uint64_t salt);

// The check value kept in a world's player record in place of an
// installation's player id: 0 for the id 0, never 0 for another.
std::uint64_t player_verifier(std::uint64_t player);

}  // namespace tavro::net
