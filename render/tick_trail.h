#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tavro::render {

// Moves a present position toward the captured one: unless either coordinate
// moved by more than `limit`, the position becomes captured + (present −
// captured) × f on each axis, f the fraction clamped to 0 to 1 (NaN as 0).
// A longer jump leaves the present position.
void tick_lerp(double captured_x, double captured_y, double present_x, double present_y, double fraction,
               double limit, double& x, double& y);

// The index of the first item whose key is not below `key` in a list
// ascending by key, or the list's length. The search starts at the hint when
// the item before it lies below the key (else at 0), takes up to `linear`
// single steps, then halves the rest; the hint becomes the index found.
template <class Item, class KeyOf>
std::uint64_t hinted_search(const std::vector<Item>& items, std::uint64_t key, std::uint64_t& hint,
                            std::uint64_t linear, KeyOf key_of) {
    const std::uint64_t size = items.size();
    std::uint64_t i = hint;
    if (i > size || (i > 0 && key_of(items[i - 1]) >= key)) i = 0;
    for (std::uint64_t steps = 0; i < size && key_of(items[i]) < key; ++i, ++steps) {
        if (steps == linear) {
            const auto from = items.begin() + static_cast<std::ptrdiff_t>(i);
            i = static_cast<std::uint64_t>(
                std::lower_bound(from, items.end(), key,
                                 [&key_of](const Item& item, std::uint64_t k) { return key_of(item) < k; }) -
                items.begin());
            break;
        }
    }
    hint = i;
    return i;
}

// Where moving figures stood just before the latest tick, so that they are
// drawn part of the way from there to where they stand now: one tick behind
// the simulation, gliding instead of jumping.
struct TickTrail {
    struct Point {
        std::uint64_t key = 0;
        double x = 0.0;  // world tiles
        double y = 0.0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    // A move of more than this many tiles in one tick is drawn as a jump.
    static constexpr double kJump = 2.0;
    // Entries stepped over one by one before the rest is halved.
    static constexpr std::uint64_t kLinearSteps = 7;

    std::vector<Point> points;  // ascending by key after `sort`
    double fraction = 1.0;      // how much of the current tick has passed

    // Orders the points by key unless they already are.
    void sort();
    // Empties the points and sets the fraction to 1: nothing is blended.
    void clear();
    // Replaces a present position by its drawing position. The hint makes a
    // walk through ascending keys cheap; it becomes the index of the first
    // point whose key is not below `key`, or the list's length.
    void position(std::uint64_t key, double& x, double& y, std::uint64_t& hint) const;
    void position(std::uint64_t key, double& x, double& y) const;
};

}  // namespace tavro::render
