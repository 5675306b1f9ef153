/*
 * Works out which part of the view ambient scenery is heard in and rescales places inside that
 * part to -1 to 1.
 */
#include "audio/scenery_reach.h"

#include <algorithm>
#include <cmath>

namespace tavro::audio {

namespace {

float part_of(double carry, double size) {
    return carry < size ? static_cast<float>(carry / size) : 1.0f;
}

}  // namespace

SceneryReach scenery_reach(double width, double height, double magnification) {
    // Zero, negative, infinite and NaN values fall back to 0.25, which also keeps the divisions
    // below from dividing by zero.
    const double m =
        std::isnormal(magnification) && magnification > 0.0 ? std::clamp(magnification, 0.25, 1.0) : 0.25;
    // At magnification 0.5 the horizontal carry is 1536 pixels, which is 0.8 of a view 1920 wide.
    return {part_of(768.0 / m, width), part_of(734.0 / m, height)};
}

std::optional<std::pair<float, float>> scenery_place(const SceneryReach& reach, float x, float y) {
    if (reach.horizontal <= 0.0f || reach.vertical <= 0.0f) return std::nullopt;
    if (std::fabs(y) >= reach.vertical || std::fabs(x) >= reach.horizontal) return std::nullopt;
    // With a reach of 0.8, an x of 0.4 becomes 0.5.
    return std::make_pair(x / reach.horizontal, y / reach.vertical);
}

}  // namespace tavro::audio
