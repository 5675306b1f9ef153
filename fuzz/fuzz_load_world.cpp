// Whole files through the world loader, with the sample installation's
// building table: every chunk the loader reads, the extension chunk and the
// final check; then the sea map of the world and one way planned across it,
// from its first sailable cell to its last.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/game_directory.h"
#include "sim/fleet/sea_map.h"
#include "sim/fleet/sea_planner.h"
#include "sim/world/load_world.h"
#include "sim/world/validate.h"
#include "tools/halvwrite/sample_install.h"

namespace {

tavro::assets::BuildingTable sample_table() {
    auto table = tavro::assets::BuildingTable::from_cod(
        tavro::assets::cod::parse(halvwrite::sample_haeuser_text(), tavro::assets::cod_predefined_haeuser()));
    return table.ok() ? std::move(table).value() : tavro::assets::BuildingTable{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro::assets::BuildingTable table = sample_table();
    static const tavro::assets::GameDirectory directory = [] {
        tavro::assets::GameDirectory d;
        d.root = "/nonexistent/tavro-fuzz-installation";  // templates are never found
        return d;
    }();
    auto file = tavro::assets::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!file.ok()) {
        return 0;
    }
    std::vector<std::string> warnings;
    auto world = tavro::sim::load_world(file.value(), table, directory, &warnings, {});
    if (!world.ok()) {
        return 0;
    }
    if (!tavro::sim::validate(world.value()).ok()) {
        __builtin_trap();  // the loader only returns worlds that pass the check
    }
    tavro::sim::SeaMap sea;
    sea.rebuild(world.value(), table);
    const auto first = std::find(sea.sailable.begin(), sea.sailable.end(), 1);
    if (first == sea.sailable.end()) {
        return 0;
    }
    const auto last = std::find(sea.sailable.rbegin(), sea.sailable.rend(), 1);
    const auto from = static_cast<std::size_t>(first - sea.sailable.begin());
    const auto to = sea.sailable.size() - 1 - static_cast<std::size_t>(last - sea.sailable.rbegin());
    tavro::sim::SeaPlan plan;
    plan.x = static_cast<std::int32_t>(from % sea.width);
    plan.y = static_cast<std::int32_t>(from / sea.width);
    plan.radius = 40;
    plan.goal_x = static_cast<std::int32_t>(to % sea.width);
    plan.goal_y = static_cast<std::int32_t>(to / sea.width);
    plan.goal = [&plan](std::int32_t x, std::int32_t y) { return x == plan.goal_x && y == plan.goal_y; };
    plan.long_range = true;
    tavro::sim::SeaPlanner planner;
    const tavro::sim::SeaPath path = planner.plan(sea, plan);
    if (path.steps.size() > tavro::sim::SeaPlanner::kMaxStepBytes) {
        __builtin_trap();
    }
    return 0;
}
