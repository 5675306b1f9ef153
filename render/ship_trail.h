#pragma once

#include <cstdint>

#include "render/tick_trail.h"

namespace tavro::sim {
struct Ship;
struct World;
}  // namespace tavro::sim

namespace tavro::render {

// Where a ship is drawn without blending: its fine position, or its tile's
// centre when it has none.
void ship_place(const sim::Ship& ship, double& x, double& y);

// Where the ships stood before the latest tick, keyed by ship id, so that
// they glide between ticks.
struct ShipTrail {
    TickTrail trail;

    // Records every ship with a fine position, in the world's order.
    void capture(const sim::World& world);
    // Empties the trail, fraction 1: for a game that is taken over.
    void clear() { trail.clear(); }
    // The drawing position: the fine position blended through the trail, or
    // the tile's centre, never blended, for a ship without a fine position.
    void position(const sim::Ship& ship, double& x, double& y) const;
    void position(const sim::Ship& ship, double& x, double& y, std::uint64_t& hint) const;
};

}  // namespace tavro::render
