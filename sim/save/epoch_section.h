#pragma once

// The epochs of the island events: the World's epoch (0 to 7, one step every
// 30 s) and the epoch each island has caught up to, so that a loaded game
// goes on staggering the islands exactly as the saved one.

#include <cstdint>

#include "sim/save/decoded.h"
#include "sim/save/payload.h"

namespace tavro::sim::save {

// 2 when an island's number needs two bytes, else 1.
std::uint16_t epochs_version(const World& world);

void write_epochs(Writer& out, const World& world, std::uint16_t version);

// Epochs keep their low three bits.
Decoded::EpochPart read_epochs(Reader& in, std::uint16_t version);

}  // namespace tavro::sim::save
