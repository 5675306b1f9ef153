#pragma once

// The players' state section: what changes about a player while a game runs
// and the players' section leaves out: mission, standing, defeat counters,
// trade totals, diplomatic character, and the values later programs added
// (gate mode, the seat's player id, the cheat switch). Written in the lowest
// of its five versions that holds the World's values.

#include <cstdint>
#include <vector>

#include "sim/save/payload.h"
#include "sim/world/city.h"

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

inline constexpr std::uint16_t kNewestPlayerState = 5;

std::uint16_t player_state_version(const World& world);

void write_player_state(Writer& out, const World& world, std::uint16_t version);

// One default player per entry with only these fields read; a standing
// above "not taking part" marks the reader failed.
std::vector<Player> read_player_state(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
