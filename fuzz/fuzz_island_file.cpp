// A climate byte and then any bytes read as an island file with the sample
// installation's tables (written and loaded once): an own island file or
// map, else one of Halvoria's island files. An island that loads is placed
// into an empty world of its size and saved again as an island file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/game_directory.h"
#include "editor/island_edits.h"
#include "editor/island_file.h"
#include "fuzz/sample_folders.h"
#include "sim/world/world.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro_fuzz::SampleFolder sample("fuzz-island-file");
    if (size == 0) return 0;
    const std::uint8_t climate = data[0];
    std::vector<std::string> warnings;
    auto loaded = tavro::editor::load_island(std::span<const std::uint8_t>(data + 1, size - 1),
                                             sample.buildings, &sample.directory, &warnings, climate);
    if (!loaded.ok()) {
        if (loaded.error().message.empty()) std::abort();
        return 0;
    }
    tavro::sim::WorldIsland& island = loaded.value();
    if (island.x != 0 || island.y != 0) std::abort();
    if (island.map.width > tavro::sim::World::kMaxSide || island.map.height > tavro::sim::World::kMaxSide) {
        return 0;
    }
    tavro::sim::World world(island.map.width, island.map.height);
    // The loaded island is not looked at again, so it is handed over whole.
    auto placed = tavro::editor::add_island(world, std::move(island), 0, 0, sample.buildings);
    if (!placed.ok()) {
        if (placed.error().message.empty()) std::abort();
        return 0;
    }
    placed.value()->apply(world);
    auto saved = tavro::editor::save_island(world, 0, sample.buildings);
    if (!saved.ok() && saved.error().message.empty()) std::abort();
    return 0;
}
