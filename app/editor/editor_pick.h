#pragma once

#include <cstdint>

namespace tavro::app {

// What is picked on the map in the editor, and what the editor holds
// selected.
struct EditorPick {
    enum Kind : std::uint8_t {
        none = 0,
        sea = 1,          // x, y: the world tile
        island = 2,       // index: the island; x, y: the world tile clicked
        building = 3,     // index: the island; x, y: the origin on the island
        ship = 4,         // id: the ship
        unit = 5,         // id: the land unit
        placeholder = 6,  // index: the island plan's entry
    };

    std::uint8_t kind = none;
    std::uint16_t index = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t id = 0;

    friend bool operator==(const EditorPick&, const EditorPick&) = default;
};

}  // namespace tavro::app
