#pragma once

// The sample installation's building and figure tables, read from the bytes
// the sample writer makes, for the readers of package files that copy or
// redraw the installed game's buildings and figures.

#include <cstdlib>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_test {

inline tavro::assets::BuildingTable sample_buildings() {
    namespace ta = tavro::assets;
    auto table = ta::BuildingTable::from_cod(
        ta::cod::parse(ta::decode_cod(halvwrite::sample_haeuser_cod()), ta::cod_predefined_haeuser()));
    if (!table.ok()) std::abort();
    return std::move(table).value();
}

inline tavro::assets::FigureTable sample_figures() {
    namespace ta = tavro::assets;
    auto table = ta::FigureTable::from_cod(
        ta::cod::parse(ta::decode_cod(halvwrite::sample_figuren_cod()), ta::cod_predefined_figuren()));
    if (!table.ok()) std::abort();
    return std::move(table).value();
}

}  // namespace tavro_test
