#pragma once

// The inputs the simulation's benchmarks share: the sample installation's
// tables, and the sample game scaled up to 50 islands as a savegame, 20 of
// them settled with a city of 500 houses (10,000 houses in all).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "sim/world/load_world.h"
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

// The scaled game loaded as a World; no installation, so nothing of one is read.
inline halvkit::core::Result<tavro::sim::World> scaled_world(const ta::BuildingTable& buildings) {
    ta::GameDirectory directory;
    directory.root = "/nonexistent/tavro-bench-installation";
    return tavro::sim::load_world(scaled_savegame(), buildings, directory, nullptr, {});
}

// The sample's tables and the scaled game loaded with them, made once before
// timing; `error` says what could not be made, and `world` is then empty.
struct ScaledGame {
    ta::BuildingTable buildings;
    ta::FigureTable figures;
    std::optional<tavro::sim::World> world;
    std::string error;

    ScaledGame() {
        auto table = sample_buildings();
        auto figure_table = sample_figures();
        if (!table.ok() || !figure_table.ok()) {
            error = "the sample's tables do not load";
            return;
        }
        buildings = std::move(table).value();
        figures = std::move(figure_table).value();
        auto loaded = scaled_world(buildings);
        if (!loaded.ok()) {
            error = loaded.error().message;
            return;
        }
        world = std::move(loaded).value();
    }
};

}  // namespace tavro_bench
