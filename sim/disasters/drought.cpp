#include "sim/disasters/drought.h"

namespace tavro::sim {

// Islands know no drought until its rules are written.
void advance_island_events(World&, const assets::BuildingTable&, const Rules&,
                           const std::function<bool(std::uint16_t, TilePos)>&, std::vector<IslandEvent>*,
                           const std::vector<bool>*) {}

}  // namespace tavro::sim
