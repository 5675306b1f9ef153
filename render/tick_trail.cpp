/*
 * Blends a figure's present position with the one captured for its key, giving the place to draw
 * it; the points must be sorted before `position` searches them.
 */
#include "render/tick_trail.h"

#include <algorithm>
#include <cmath>

namespace tavro::render {

void tick_lerp(double captured_x, double captured_y, double present_x, double present_y, double fraction,
               double limit, double& x, double& y) {
    x = present_x;
    y = present_y;
    // Written so that a NaN anywhere keeps the present position.
    if (!(std::abs(present_x - captured_x) <= limit) || !(std::abs(present_y - captured_y) <= limit)) return;
    const double f = fraction >= 1.0 ? 1.0 : fraction > 0.0 ? fraction : 0.0;
    // Captured 4, present 5 and fraction 0.25 give 4.25.
    x = captured_x + (present_x - captured_x) * f;
    y = captured_y + (present_y - captured_y) * f;
}

void TickTrail::sort() {
    const auto by_key = [](const Point& a, const Point& b) { return a.key < b.key; };
    if (!std::is_sorted(points.begin(), points.end(), by_key))
        std::sort(points.begin(), points.end(), by_key);
}

void TickTrail::clear() {
    points.clear();
    fraction = 1.0;
}

void TickTrail::position(std::uint64_t key, double& x, double& y, std::uint64_t& hint) const {
    const std::uint64_t i =
        hinted_search(points, key, hint, kLinearSteps, [](const Point& p) { return p.key; });
    const std::uint64_t size = points.size();
    // A key without a captured point keeps its present position.
    if (i == size || points[i].key != key) return;
    // The present values are passed by copy, so x and y can serve as input and output at once.
    tick_lerp(points[i].x, points[i].y, x, y, fraction, kJump, x, y);
}

void TickTrail::position(std::uint64_t key, double& x, double& y) const {
    // Starts from the front: a few single steps, then halving.
    std::uint64_t hint = 0;
    position(key, x, y, hint);
}

}  // namespace tavro::render
