#pragma once

#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::render {

// One small figure a building carries: a flag, smoke, a sign or an ore
// mountain. It holds nothing yet, so the draw list has no building figures.
struct BuildingFigure {};

// The figures standing on the buildings of every island; none yet.
inline std::vector<BuildingFigure> collect_building_figures(const sim::World&, const assets::BuildingTable&,
                                                            const assets::FigureTable&) {
    return {};
}

}  // namespace tavro::render
