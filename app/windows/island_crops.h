#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/climate.h"

namespace tavro::sim {
struct WorldIsland;
}

namespace tavro::app {

// A plantation crop of an island: its ware and how well it grows there in
// percent (100, 50 or 0).
using IslandCrop = std::pair<std::uint8_t, std::uint32_t>;

// The crops of the island: those of its own climate, or the three of its
// zone whatever their fertility, then any other crop the island's own
// fertility allows; always in the order 46, 50, 48, 51, 49, 47 within each part.
std::vector<IslandCrop> island_crops(const sim::WorldIsland& island, std::span<const sim::Climate> climates);

// The crops of the island as "#46 100 %, #50 50 %"; empty without crops.
std::string crops_text(const sim::WorldIsland& island, std::span<const sim::Climate> climates);

}  // namespace tavro::app
