#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/world/scenario_info.h"

namespace tavro::app {

// One row of the markers page: the name and its place ("point 3, 4" or
// "area 3, 4, 5 × 2"), both in Windows-1252.
struct EditorMarkerRow {
    std::string name;
    std::string text;

    friend bool operator==(const EditorMarkerRow&, const EditorMarkerRow&) = default;
};

// The index of the smallest marker whose rectangle holds the tile; of equal
// sizes the earlier one. None when no marker holds it.
std::optional<std::size_t> marker_at(const std::vector<sim::ScenarioMarker>& markers, long long x,
                                     long long y);

// "marker_" and the least number from 1 that no marker's name has yet.
std::string free_marker_name(const std::vector<sim::ScenarioMarker>& markers);

}  // namespace tavro::app
