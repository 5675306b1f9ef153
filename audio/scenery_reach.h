#pragma once

#include <optional>
#include <utility>

namespace tavro::audio {

// How far from the middle of the view ambient scenery is heard, as parts of
// the half view (horizontal, vertical), each 0 to 1; (1, 1) is the whole view.
struct SceneryReach {
    float horizontal = 1.0f;
    float vertical = 1.0f;
    friend bool operator==(const SceneryReach&, const SceneryReach&) = default;
};

// The reach for a view of that size in pixels at that magnification: birds
// and waves carry about 768 by 734 pixels at magnification 1, farther when
// the map is drawn smaller (down to a quarter).
SceneryReach scenery_reach(double width, double height, double magnification);

// A screen-relative place (-1 to 1 across the view) within the reach,
// stretched so that the reach spans the whole view for attenuation and pan;
// none outside it or for a reach of 0 or less.
std::optional<std::pair<float, float>> scenery_place(const SceneryReach& reach, float x, float y);

}  // namespace tavro::audio
