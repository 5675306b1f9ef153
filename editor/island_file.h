#pragma once

// Single islands in files. The program's own island file is one of its own
// savegames whose map is exactly as large as its one island; Halvoria's
// island files are read too.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
struct GameDirectory;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
struct WorldIsland;
}  // namespace tavro::sim

namespace tavro::editor {

// The bytes of an island file of the world's island; refused for an island
// in use.
halvkit::core::Result<std::vector<std::uint8_t>> save_island(const sim::World& world, std::uint64_t island,
                                                             const assets::BuildingTable& buildings);

// The island of an own island file (or the first island of any own map), or
// of one of Halvoria's island files, which does not tell its climate: that
// one gets bit 0 of `climate`. Own bytes are never retried as a chunk file.
halvkit::core::Result<sim::WorldIsland> load_island(std::span<const std::uint8_t> bytes,
                                                    const assets::BuildingTable& buildings,
                                                    const assets::GameDirectory* game,
                                                    std::vector<std::string>* warnings, std::uint8_t climate);

// A copy of the island free of its world and its game: at 0, 0, without the
// per-game values and with the deposits' found-by sets empty.
sim::WorldIsland detach_island(const sim::WorldIsland& island);

}  // namespace tavro::editor
