#pragma once

// The relations between the players, their remembered events and who last
// attacked each of them.

#include <cstdint>

#include "sim/forces/diplomacy.h"
#include "sim/save/payload.h"

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

// 2 when some relation carries an alliance state, else 1.
std::uint16_t diplomacy_version(const World& world);

void write_diplomacy(Writer& out, const World& world, std::uint16_t version);

// States keep their two low bits; an event of an unknown type reads as an
// empty slot.
Diplomacy read_diplomacy(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
