#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/scenario_chunks.h"

namespace tavro::sim {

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

}  // namespace tavro::sim
