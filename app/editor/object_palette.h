#pragma once

#include <cstdint>
#include <string>

namespace tavro::app {

// The object tools' settings. Every index is kept as the user left it and
// brought into range where it is used.
struct EditorObjects {
    enum class Tool : std::uint8_t {
        build = 0,
        building_template = 1,
        ship = 2,
        unit = 3,
        resource = 4,
        remove = 5,
        territory = 6,
    };

    Tool tool = Tool::build;
    std::uint64_t group = 0;  // the number of groups: the special group
    std::uint64_t piece = 0;
    std::uint64_t building_template = 0;
    std::uint64_t ship = 0;
    std::uint64_t unit = 0;
    std::uint64_t resource = 0;
    std::uint8_t rotation = 0;  // quarter turns
    std::uint64_t owner = 0;
    std::uint64_t brush = 0;  // the territory tool's brush size

    friend bool operator==(const EditorObjects&, const EditorObjects&) = default;
};

// An object placed lately: the settings it was placed with and its label.
struct EditorRecent {
    EditorObjects objects;
    std::string label;

    friend bool operator==(const EditorRecent&, const EditorRecent&) = default;
};

}  // namespace tavro::app
