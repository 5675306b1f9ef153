#include "sim/blueprint.h"

namespace tavro::sim {

// Blueprints wait, and stay under what is built over them, until blueprints
// are written.
std::size_t build_auto_blueprints(World&, const assets::BuildingTable&, const std::vector<std::string>&,
                                  std::vector<ConstructionEvent>*) {
    return 0;
}

void drop_covered_blueprints(World&, const assets::BuildingTable&, std::span<const ConstructionEvent>) {}

}  // namespace tavro::sim
