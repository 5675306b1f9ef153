#pragma once

#include <span>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "halvkit/core/result.h"
#include "sim/generation/world_start.h"
#include "sim/world/world.h"

namespace tavro::sim {

// The World of one of Halvoria's scenario or savegame files: islands, players,
// diplomacy, towns, units, ships and missions, seeded and validated. Records
// that do not fit are dropped with a warning in `warnings` (may be null).
halvkit::core::Result<World> load_world(const assets::ChunkFile& file, const assets::BuildingTable& buildings,
                                        const assets::GameDirectory& directory,
                                        std::vector<std::string>* warnings, const WorldStart& start);

// Whether the World load_world read from `file` took up the file's Tavrolan
// extension: the file holds one and none of `warnings` (what that load
// warned) says it was left out. Such a World carries its own rules.
bool took_extension(const assets::ChunkFile& file, std::span<const std::string> warnings);

}  // namespace tavro::sim
