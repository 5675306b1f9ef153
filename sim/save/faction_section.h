#pragma once

// The factions' section: the World's factions and each player's, for games
// whose factions are more than the five base ones (package factions, changed
// base factions, or a neutral player).

#include <cstdint>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

// The factions differ from the base ones (names count), or a player is of
// the neutral faction.
bool has_own_factions(const World& world);

// 2 when a faction is scripted, else 1.
std::uint16_t factions_version(const World& world);

// The factions without their names, then each player's faction as the World
// counts it (an index beyond the list is the first).
void write_factions(Writer& out, const World& world, std::uint16_t version);

// Refuses a behaviour above neutral, no faction or 256 of them, and a player
// of a faction that is not there.
Decoded::FactionPart read_factions(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
