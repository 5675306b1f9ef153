#pragma once

// What lives outside the towns and ships: the animals on the islands, the
// fires and plagues that are running, and the volcanoes with their eruptions
// and the lava in flight.

#include <cstdint>
#include <vector>

#include "sim/save/payload.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

void write_animals(Writer& out, const World& world);
std::vector<Animal> read_animals(Reader& in);

void write_disasters(Writer& out, const World& world);
std::vector<Disaster> read_disasters(Reader& in);

// 2 when a crater's tile that is written needs two bytes, else 1.
std::uint16_t volcanoes_version(const World& world);
void write_volcanoes(Writer& out, const World& world, std::uint16_t version);
// The last crater is kept only when it is marked set; any byte of the mark
// other than 0 sets it, its bit 1 also passes the crater over once.
VolcanoState read_volcanoes(Reader& in, std::uint16_t version);

// A crater's tile coordinate: one byte in version 1, two from version 2 on.
void io_coordinate(Writer& out, const std::uint16_t& value, std::uint16_t version);
void io_coordinate(Reader& in, std::uint16_t& value, std::uint16_t version);

}  // namespace tavro::sim::save
