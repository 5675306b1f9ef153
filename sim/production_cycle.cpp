#include "sim/production_cycle.h"

namespace tavro::sim {

// Workshops, farms and mines stand idle until their cycles are written.
void advance_production(World&, const assets::BuildingTable&, std::vector<ProductionEvent>*,
                        const assets::FigureTable*) {}

}  // namespace tavro::sim
