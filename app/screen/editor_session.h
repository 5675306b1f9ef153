#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editor/terrain_stroke.h"
#include "sim/orders/command.h"

namespace tavro::app {

// The terrain page's settings.
struct EditorTerrain {
    static constexpr std::uint8_t kBrush = 0;
    static constexpr std::uint8_t kPaste = 9;

    std::uint8_t tool = kBrush;
    std::uint8_t group = 0;   // ground, forest, rock, slope, river, beach, coast, sea
    std::uint64_t piece = 0;  // index in the group's pieces
    std::uint8_t rotation = 0;
    std::uint8_t brush = 0;  // index into the brush sizes
    std::uint8_t shape = 0;
    std::uint8_t paste_exact = 0;
    std::uint8_t open_edge = 0;
};

// The map editor while it is open on the game screen's world.
struct EditorSession {
    static constexpr std::uint8_t kTerrainPage = 11;

    std::string name;  // Windows-1252; empty for a new map
    bool changed = false;
    EditorTerrain terrain;
    bool stroke_running = false;
    std::uint64_t stroke_counter = 0;
    editor::TerrainClip clip;
    bool paste_refused = false;
    // The side panel's page.
    std::uint8_t page = 0;
    // What the object tool would place at the tile under the mouse; the
    // object palette keeps it up to date as the mouse moves.
    std::optional<sim::BuildOrder> object_order;
};

}  // namespace tavro::app
