#include "sim/forces/combat.h"

namespace tavro::sim {

Combat::Combat(World& world_, const assets::BuildingTable& buildings_, const assets::FigureTable& figures_)
    : world(world_), buildings(buildings_), figures(figures_) {}

void Combat::update() {}

void Combat::island_changed(std::uint16_t) {}

}  // namespace tavro::sim
