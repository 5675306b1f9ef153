#pragma once

// The players' section: who plays each seat, its banner, money, name, first
// unlock word and its allowances of special buildings.

#include "sim/save/payload.h"

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

void write_players(Writer& out, const World& world);

}  // namespace tavro::sim::save
