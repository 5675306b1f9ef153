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
#include <vector>

#include "assets/building_table.h"
#include "assets/game_directory.h"
#include "editor/island_edits.h"
#include "editor/island_file.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_install.h"

namespace fs = std::filesystem;

namespace {

// Removed with the object when the process ends.
struct SampleTables {
    fs::path root;
    tavro::assets::GameDirectory directory;
    tavro::assets::BuildingTable buildings;

    SampleTables() {
        root = fs::temp_directory_path() / ("tavro-fuzz-island-file-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(root, ec);
        if (!halvwrite::write_sample_installation(root).ok()) std::abort();
        auto opened = tavro::assets::GameDirectory::open(root);
        if (!opened.ok()) std::abort();
        directory = opened.value();
        auto table = tavro::assets::BuildingTable::load(directory);
        if (!table.ok()) std::abort();
        buildings = std::move(table).value();
    }
    ~SampleTables() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    SampleTables(const SampleTables&) = delete;
    SampleTables& operator=(const SampleTables&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SampleTables sample;
    if (size == 0) return 0;
    const std::uint8_t climate = data[0];
    std::vector<std::string> warnings;
    auto loaded = tavro::editor::load_island(std::span<const std::uint8_t>(data + 1, size - 1),
                                             sample.buildings, &sample.directory, &warnings, climate);
    if (!loaded.ok()) {
        if (loaded.error().message.empty()) std::abort();
        return 0;
    }
    const tavro::sim::WorldIsland& island = loaded.value();
    if (island.x != 0 || island.y != 0) std::abort();
    if (island.map.width > tavro::sim::World::kMaxSide || island.map.height > tavro::sim::World::kMaxSide) {
        return 0;
    }
    tavro::sim::World world(island.map.width, island.map.height);
    auto placed = tavro::editor::add_island(world, island, 0, 0, sample.buildings);
    if (!placed.ok()) {
        if (placed.error().message.empty()) std::abort();
        return 0;
    }
    placed.value()->apply(world);
    auto saved = tavro::editor::save_island(world, 0, sample.buildings);
    if (!saved.ok() && saved.error().message.empty()) std::abort();
    return 0;
}
