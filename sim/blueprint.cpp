#include "sim/blueprint.h"

namespace tavro::sim {

// Blueprints wait until automatic building is written.
std::size_t build_auto_blueprints(World&, const assets::BuildingTable&, const std::vector<std::string>&,
                                  std::vector<ConstructionEvent>*) {
    return 0;
}

}  // namespace tavro::sim
