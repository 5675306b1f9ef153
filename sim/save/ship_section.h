#pragma once

// The short form of the ships that a stream completing Halvoria's chunks
// carries: name, tile, figure, owner, heading and the loaded holds.

#include <vector>

#include "sim/save/payload.h"
#include "sim/world/ship.h"

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

// The smallest entry: an empty name, position, figure, owner, heading and a
// hold count of 0.
inline constexpr std::uint32_t kShortShipSize = 14;
inline constexpr std::uint32_t kShortHoldSize = 5;

void write_ships(Writer& out, const World& world);
// The ships read before the first failure, with id 0 and their fine
// position at the centre of their tile.
std::vector<Ship> read_ships(Reader& in);

}  // namespace tavro::sim::save
