#pragma once

// The eleven Targets a ship holds outside its queue: its own three and one per
// stop of its trade route.

#include "sim/world/ship.h"

namespace tavro::sim {

template <typename Visit>
void for_each_ship_target(Ship& ship, const Visit& visit) {
    visit(ship.target);
    visit(ship.order_target);
    visit(ship.previous_target);
    for (RouteStop& stop : ship.route.stops) {
        visit(stop.target);
    }
}

}  // namespace tavro::sim
