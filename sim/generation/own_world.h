#pragma once

#include <cstdint>
#include <span>

#include "halvkit/core/result.h"
#include "sim/world/climate.h"

namespace tavro::assets {
struct ChunkFile;
}  // namespace tavro::assets

namespace tavro::sim {

struct GeneratedIsland;
struct World;
struct WorldPlan;

// The new game's scenario readied for the islands of an own world: the ships
// of the first min(players, 4) owners moved to their start areas, the
// others dropped; the file's islands and map size left out, the plan's size
// recorded unless it is Halvoria's own.
halvkit::core::Result<assets::ChunkFile> own_world_scenario(const assets::ChunkFile& file,
                                                            const WorldPlan& plan, std::uint8_t players);

// Installs the packages' climates in the world's balance and gives each
// generated island its package climate. An empty list changes nothing.
void give_climates(World& world, std::span<const Climate> climates, std::span<const GeneratedIsland> islands);

}  // namespace tavro::sim
