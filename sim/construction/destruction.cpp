#include "sim/construction/destruction.h"

namespace tavro::sim {

// No city is given up until destruction and capture are written.
std::uint64_t give_up_razed_cities(World&, const assets::BuildingTable&, std::vector<ConstructionEvent>*) {
    return 0;
}

}  // namespace tavro::sim
