// Whole files through the world loader, with the sample installation's
// building table: every chunk the loader reads, the extension chunk and the
// final check, which every World the loader returns must pass.
//
// The sea map and a way across it are not made here: they are the fleet's
// reading of a World, not the loader's, and cost three quarters of an input
// (a sea map labels every cell of a 500 x 350 world); the sea map's and the
// route planner's tests cover islands on the world's edges and random maps,
// and the order targets plan ways over the sample's sea map.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/game_directory.h"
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
    return 0;
}
