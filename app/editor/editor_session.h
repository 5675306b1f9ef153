#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_pick.h"
#include "app/editor/editor_terrain.h"
#include "app/editor/island_placing.h"
#include "app/editor/map_check.h"
#include "app/editor/object_palette.h"
#include "editor/document.h"
#include "editor/operation.h"
#include "editor/terrain_clip.h"
#include "editor/terrain_stroke.h"
#include "render/camera.h"
#include "sim/world/world.h"

namespace tavro::app {

// A world or island tile of the editor's tools.
using EditorTile = std::pair<std::uint32_t, std::uint32_t>;
using EditorMapTile = std::pair<std::int64_t, std::int64_t>;

// The terrain rectangle chosen for copying, in island coordinates, inclusive.
struct EditorArea {
    std::uint16_t island = 0;
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;

    friend bool operator==(const EditorArea&, const EditorArea&) = default;
};

// The drag that chooses the area, from its anchor's world tile.
struct EditorAreaDrag {
    bool active = false;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// The map editor while it is open on the game screen's world: the document
// with its undo history, the map's file and name, the notice line, the
// selection and the state of every tool. Moved whole while a test play runs.
struct EditorSession {
    explicit EditorSession(editor::Document edited) : document(std::move(edited)) {}

    editor::Document document;
    // The own file the map was opened from or saved to; empty for a new map,
    // a savegame slot or a file of another kind.
    std::filesystem::path file;
    std::string name;  // Windows-1252
    std::string notice;
    bool notice_problem = false;
    EditorPick selection;
    std::vector<EditorCheckLine> check_lines;
    std::optional<IslandPlacing> placing;
    std::uint32_t patrol_unit = 0;
    bool picking_patrol = false;
    EditorTerrain terrain;
    // The terrain stroke under way, the operations of making room applied
    // during it, its last painted tile, whether the right button began it,
    // the origin of its last large piece; the counter seeds the random
    // choices of every stroke.
    std::unique_ptr<editor::TerrainStroke> stroke;
    std::vector<std::unique_ptr<editor::Operation>> room_steps;
    std::optional<EditorTile> terrain_last;
    bool stroke_right = false;
    std::optional<EditorTile> last_large;
    std::uint64_t stroke_counter = 0;
    std::optional<EditorArea> area;
    EditorAreaDrag area_drag;
    editor::TerrainClip clip;
    bool paste_refused = false;
    EditorObjects objects;
    // The object stroke under way: its operations, applied but not yet in
    // the history, where it last placed, whether it gives land back, and
    // where it began.
    std::vector<std::unique_ptr<editor::Operation>> pending;
    std::optional<EditorMapTile> stroke_last;
    bool stroke_active = false;
    bool territory_back = false;
    std::optional<EditorMapTile> stroke_anchor;
    std::vector<EditorRecent> recent_objects;  // newest first
    // The island plan kept aside while the dice preview shows a roll.
    std::optional<sim::World> plan;
    std::uint32_t roll = 0;
    std::array<std::optional<render::Camera>, 10> bookmarks;
    std::optional<std::uint64_t> slot;
    std::optional<std::uint64_t> marker_selection;
    std::optional<EditorMapTile> marker_stroke_start;
    std::optional<EditorMapTile> marker_stroke_end;
    std::filesystem::path script_file;
    // The script text the script page last checked and what the check
    // found; the model remakes it only for another text.
    struct ScriptCheck {
        std::string script;
        std::string problem;
    };
    mutable std::optional<ScriptCheck> script_checked;
    std::string package;
    std::string package_scenario;
};

}  // namespace tavro::app
