#pragma once

// What ships and land units do after their current order: their queues of
// further targets, and the two stances that change how they fight by
// themselves. Both are kept by unit id and found again once the units are in
// the World.

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/orders/target.h"
#include "sim/save/payload.h"

namespace tavro::sim {
struct World;
}

namespace tavro::sim::save {

using SavedQueues = std::vector<std::pair<std::uint32_t, std::vector<Target>>>;
using SavedStances = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

// Units with an empty queue are left out.
void write_queues(Writer& out, const World& world);
// Appends the ships' and the land units' entries; a queue beyond 16 targets
// keeps its first 16.
void read_queues(Reader& in, SavedQueues& ships, SavedQueues& soldiers);

// Bit 0 the engage stance, bit 1 the hold stance; units with neither are
// left out.
void write_stances(Writer& out, const World& world);
void read_stances(Reader& in, SavedStances& ships, SavedStances& soldiers);

}  // namespace tavro::sim::save
