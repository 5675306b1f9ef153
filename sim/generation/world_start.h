#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/scenario_chunks.h"
#include "halvkit/core/result.h"

namespace tavro::assets {
struct BuildingTable;
struct GameDirectory;
}  // namespace tavro::assets

namespace tavro::sim {

// How a world is started.
struct WorldStart {
    bool ignore_random_table = false;
    std::uint64_t seed = 0;
    bool resources = false;
    bool climate_crops = false;
    bool big_ore_veins = false;
    bool keep_plan = false;  // keep a scenario's island plan instead of generating its islands
    std::shared_ptr<std::atomic<bool>> cancel;  // shared with the owner of a background start
};

// The result of generating a scenario's planned islands.
struct GeneratedWorld {
    assets::ChunkFile file;
};

// A kept island plan: the scenario plan and the file's random table.
struct PlannedIslands {
    assets::ScenarioPlan plan;
    std::optional<assets::RandomTable> random_table;
    friend bool operator==(const PlannedIslands&, const PlannedIslands&) = default;
};

// The problems of the plan for a world of that size; empty when every planned
// island fits.
std::vector<std::string> check_planned_islands(const PlannedIslands& islands, std::uint32_t width,
                                               std::uint32_t height);

// Whether the file's plan names islands that no stored island covers.
bool plans_islands(const assets::ChunkFile& file);

// Generates the planned islands into a new file. World generation does not
// exist yet, so this is refused with kind "unsupported".
halvkit::core::Result<GeneratedWorld> generate_islands(const assets::ChunkFile& file,
                                                       const assets::GameDirectory& directory,
                                                       const assets::BuildingTable& buildings,
                                                       const WorldStart& start,
                                                       std::vector<std::string>* warnings);

}  // namespace tavro::sim
