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
    const std::uint64_t size = points.size();
    std::uint64_t i = hint;
    if (i > size || (i > 0 && points[i - 1].key >= key)) i = 0;
    for (std::uint64_t steps = 0; i < size && points[i].key < key; ++i, ++steps) {
        if (steps == kLinearSteps) {
            const auto from = points.begin() + static_cast<std::ptrdiff_t>(i);
            i = static_cast<std::uint64_t>(
                std::lower_bound(from, points.end(), key,
                                 [](const Point& p, std::uint64_t k) { return p.key < k; }) -
                points.begin());
            break;
        }
    }
    hint = i;
    if (i == size || points[i].key != key) return;
    tick_lerp(points[i].x, points[i].y, x, y, fraction, kJump, x, y);
}

void TickTrail::position(std::uint64_t key, double& x, double& y) const {
    std::uint64_t hint = 0;
    position(key, x, y, hint);
}

}  // namespace tavro::render
