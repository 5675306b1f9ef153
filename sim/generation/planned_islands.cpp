/*
 * Checks an island plan against a world's size, and finds out whether a file's plan goes beyond
 * the islands it stores. stored_islands groups the file's chunks into islands purely by their
 * order, and plans_islands compares the numbers of those islands with the planned ones.
 */
#include "sim/generation/planned_islands.h"

#include <algorithm>

namespace tavro::sim {

namespace {

bool is_header_chunk(const std::string& name) {
    return name == "INSEL3" || name == "INSEL4" || name == "INSEL5";
}

bool is_island_data_chunk(const std::string& name) {
    return name == "TAVROISL" || name == "INSELHAUS" || name == "TAVROHAUS";
}

}  // namespace

std::vector<std::string> check_planned_islands(const PlannedIslands& islands, std::uint32_t width,
                                               std::uint32_t height) {
    std::vector<std::string> problems;
    const auto& list = islands.plan.islands;
    if (list.size() > assets::kMaxPlanIslands) {
        problems.push_back("more than " + std::to_string(assets::kMaxPlanIslands) + " islands");
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& island = list[i];
        const std::string name = "island " + std::to_string(island.number);
        // Looks only at earlier islands, so a number used three times is reported for the second
        // and the third, not the first.
        const bool repeated = std::any_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const auto& other) { return other.number == island.number; });
        if (repeated) {
            problems.push_back(name + " twice");
        }
        if (island.climate > 2) {
            problems.push_back(name + ": no climate " + std::to_string(island.climate));
        }
        if (island.size_class > 4) {
            problems.push_back(name + ": no size class " + std::to_string(island.size_class));
        }
        // Tiles count from 0, so x equal to the width is already outside.
        if (island.x >= width || island.y >= height) {
            problems.push_back(name + ": outside the world");
        }
    }
    return problems;
}

std::vector<StoredIsland> stored_islands(const assets::ChunkFile& file) {
    std::vector<StoredIsland> stored;
    for (const auto& chunk : file.chunks) {
        if (is_header_chunk(chunk.name)) {
            StoredIsland island;
            // An empty header chunk has no first byte to read and gives the number 0.
            island.number = chunk.size > 0 ? file.bytes[chunk.offset] : 0;
            island.chunks.push_back(&chunk);
            stored.push_back(std::move(island));
        } else if (is_island_data_chunk(chunk.name) && !stored.empty()) {
            // A data chunk before the first header has no island to join and is passed over.
            stored.back().chunks.push_back(&chunk);
        }
    }
    return stored;
}

bool plans_islands(const assets::ChunkFile& file) {
    auto plan = assets::load_scenario_plan(file);
    // A plan that does not load counts as no plan.
    if (!plan.ok()) {
        return false;
    }
    const auto& maybe = plan.value();
    if (!maybe || maybe->islands.empty()) {
        return false;
    }
    const std::vector<StoredIsland> stored = stored_islands(file);
    if (stored.empty()) {
        return true;
    }
    // Plan 1, 2, 3 with 1 and 2 stored gives true because of 3; stored islands that the plan does
    // not name make no difference.
    return std::any_of(maybe->islands.begin(), maybe->islands.end(), [&](const auto& island) {
        return std::none_of(stored.begin(), stored.end(),
                            [&](const StoredIsland& kept) { return kept.number == island.number; });
    });
}

}  // namespace tavro::sim
