#pragma once

#include <cstdint>
#include <string>

namespace tavro::app {

// One line of the map check's list.
struct EditorCheckLine {
    enum Kind : std::uint8_t {
        heading = 0,
        fault = 1,  // the map cannot be saved as it is
        warning = 2,
        note = 3,
        fine = 4,
    };
    // Where a click on the line leads.
    enum Target : std::uint8_t {
        none = 0,
        island = 1,  // the island numbered `value`
        goal = 2,    // the goals page at mission `value`
        scenario = 3,
        players = 4,
        world_size = 5,
    };

    std::string text;
    std::uint8_t kind = heading;
    std::uint8_t target = none;
    std::uint64_t value = 0;

    friend bool operator==(const EditorCheckLine&, const EditorCheckLine&) = default;
};

}  // namespace tavro::app
