/*
 * Turns fine ship positions, 4096 units to a tile, into tile coordinates and blends them with
 * those that `capture` recorded, so `capture` has to run before a tick moves the ships.
 */
#include "render/ship_trail.h"

#include "sim/world/world.h"

namespace tavro::render {

namespace {

constexpr double kFine = 4096.0;

}  // namespace

void ship_place(const sim::Ship& ship, double& x, double& y) {
    if (ship.fine_x == 0 && ship.fine_y == 0) {
        x = ship.x + 0.5;
        y = ship.y + 0.5;
        return;
    }
    x = ship.fine_x / kFine;
    y = ship.fine_y / kFine;
}

void ShipTrail::capture(const sim::World& world) {
    trail.points.clear();
    for (const sim::Ship& ship : world.ships) {
        if (ship.fine_x == 0 && ship.fine_y == 0) continue;
        trail.points.push_back(TickTrail::Point{ship.id, ship.fine_x / kFine, ship.fine_y / kFine});
    }
    trail.sort();
}

void ShipTrail::position(const sim::Ship& ship, double& x, double& y, std::uint64_t& hint) const {
    ship_place(ship, x, y);
    // Leaving here matters for a ship that lost its fine position during the tick: its captured
    // point would pull it off its tile's centre.
    if (ship.fine_x == 0 && ship.fine_y == 0) return;
    trail.position(ship.id, x, y, hint);
}

void ShipTrail::position(const sim::Ship& ship, double& x, double& y) const {
    std::uint64_t hint = 0;
    position(ship, x, y, hint);
}

}  // namespace tavro::render
