#pragma once

// The players' section: who plays each seat, its banner, money, name, first
// unlock word and its allowances of special buildings. The seat's kind and
// faction travel as one code: 0 a person, 1 a computer, 2 to 5 a party of a
// faction that does not settle (its behaviour + 1).

#include <vector>

#include "sim/save/payload.h"
#include "sim/world/city.h"

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

void write_players(Writer& out, const World& world);

// Players with only these fields read, every other field at its default; a
// party takes the base faction of its behaviour, which the faction section
// (when there is one) replaces. 256 players or more mark the reader failed.
std::vector<Player> read_players(Reader& in);

// Whether a player's faction (an index beyond the list counting as the
// first) is neutral.
bool has_neutral_player(const World& world);

}  // namespace tavro::sim::save
