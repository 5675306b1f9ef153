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

// An island the file stores: its number and its chunks, header first, as
// pointers into the file, which outlives the list.
struct StoredIsland {
    std::uint8_t number = 0;
    std::vector<const assets::Chunk*> chunks;
};

// The file's stored islands in file order: each header chunk opens one, and
// the extra-data and tile chunks after it belong to it.
std::vector<StoredIsland> stored_islands(const assets::ChunkFile& file);

// Whether the file's plan names islands that no stored island covers.
bool plans_islands(const assets::ChunkFile& file);

}  // namespace tavro::sim
