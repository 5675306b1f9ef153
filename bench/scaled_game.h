#pragma once

// The inputs the simulation's benchmarks share: the sample installation's
// tables, and the sample game scaled up to 50 islands as a savegame, 20 of
// them settled with a city of 500 houses (10,000 houses in all).

#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/full_install.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_bench {

namespace ta = tavro::assets;

inline ta::ChunkFile scaled_savegame() {
    auto file = ta::ChunkFile::from_bytes(halvwrite::game_bytes(halvwrite::full_game(), true));
    return std::move(file).value();
}

// The building and figure tables of the sample installation; empty when they
// cannot be read (the benchmarks then report the error).
inline halvkit::core::Result<ta::BuildingTable> sample_buildings() {
    return ta::BuildingTable::from_cod(
        ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()));
}

inline halvkit::core::Result<ta::FigureTable> sample_figures() {
    return ta::FigureTable::from_cod(
        ta::cod::parse(halvwrite::minimal_figuren_text(), ta::cod_predefined_figuren()));
}

}  // namespace tavro_bench
