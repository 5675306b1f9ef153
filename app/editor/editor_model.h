#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/editor/editor_cities.h"
#include "app/editor/editor_files.h"
#include "app/editor/editor_goals.h"
#include "app/editor/editor_markers.h"
#include "app/editor/editor_players.h"
#include "app/editor/editor_rules.h"
#include "app/editor/editor_terrain.h"
#include "app/editor/map_check.h"
#include "app/editor/object_palette.h"
#include "app/editor_panel/editor_tools.h"

namespace tavro::sim {
struct PackageIsland;
}

namespace tavro::app {

// One row of the selection page: the translated name and its value.
struct EditorProperty {
    std::string name;
    std::string value;

    friend bool operator==(const EditorProperty&, const EditorProperty&) = default;
};

// What the editor panel shows, made anew every frame from the session and
// the edited world, so that the panel never looks at either. Texts are in
// Windows-1252. The members that only one page shows are filled only while
// that page is open and keep their defaults otherwise.
struct EditorModel {
    // The selected island.
    struct Island {
        std::uint64_t index = 0;
        bool free = false;  // nothing of a game refers to it
        std::uint32_t crops = 0;
        bool south = false;
        bool random_fertility = false;
        std::uint32_t climate_crops = 0;  // the crops its climate lets grow half

        friend bool operator==(const Island&, const Island&) = default;
    };
    // The selected placeholder that no island fills yet.
    struct Placeholder {
        std::uint16_t index = 0;
        std::uint8_t climate = 0;  // 0 north, 1 south, 2 by its place
        std::uint8_t size_class = 0;

        friend bool operator==(const Placeholder&, const Placeholder&) = default;
    };
    // A campaign of the package the map belongs to: its name without the
    // package's prefix and its scenarios' full ids in part order.
    struct Campaign {
        std::string name;
        std::vector<std::string> parts;

        friend bool operator==(const Campaign&, const Campaign&) = default;
    };

    std::string name;
    bool changed = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t island_count = 0;
    std::uint64_t placeholder_count = 0;
    std::uint64_t player_count = 0;  // human and computer players still in the game
    // The markers and script pages: a row per marker in list order, the
    // selected one, and the map script's bytes, lines, file and syntax
    // error (the last only while the script page shows).
    std::vector<EditorMarkerRow> markers;
    std::optional<std::uint64_t> selected_marker;
    std::uint64_t script_size = 0;
    std::uint64_t script_lines = 0;  // line feeds, and one for an unended last line
    std::string script_file_name;
    bool script_file_exists = false;
    std::string script_problem;
    std::vector<EditorRule> required_packages;
    std::vector<std::string> folder_packages;  // loaded packages installed as folders
    std::uint64_t package_index = 0;           // the map's package among them
    std::string package_scenario_name;         // proposed for saving into a package
    std::vector<std::string> package_scenarios;
    std::string package_scenario;  // the map's loaded package scenario, or empty
    std::vector<Campaign> campaigns;
    bool from_slot = false;
    bool can_undo = false;
    bool can_redo = false;
    std::string notice;
    bool notice_problem = false;
    std::vector<EditorFile> files;
    std::vector<std::string> own_scenarios;  // the save page
    std::string selection_title;
    std::vector<EditorProperty> properties;
    bool show_owners = false;
    bool show_island_numbers = false;
    bool show_coordinates = false;
    std::vector<EditorCheckLine> check_lines;
    std::optional<Island> island;
    std::vector<std::string> landscapes;  // the new-map page
    std::vector<std::string> climates;
    std::string template_text;  // the islands page
    bool placing = false;
    bool has_plan = false;
    std::optional<Placeholder> placeholder;
    std::uint32_t used_width = 1;  // the map-size page
    std::uint32_t used_height = 1;
    // Without a session no settings are held, not even the round brush.
    EditorTerrain terrain{.shape = 0};
    std::uint64_t piece_count = 0;
    std::uint32_t piece_id = 0;
    std::string piece_name;
    std::uint32_t piece_width = 0;
    std::uint32_t piece_height = 0;
    bool piece_turns = false;
    bool area_selected = false;
    std::uint32_t clip_width = 0;
    std::uint32_t clip_height = 0;
    // The objects page: the object settings, the number of groups (the
    // special group included), of owners and of the active tool's entries,
    // the labels of the chosen group, entry and owner, whether the rotation
    // applies, whether the special group is chosen, whether the owner is the
    // neutral buildings' one, and the objects placed lately.
    EditorObjects objects;
    std::uint64_t object_groups = 0;
    std::uint64_t object_owners = 0;
    std::uint64_t object_count = 0;
    std::string object_group_label;
    std::string object_label;
    bool object_turns = false;
    bool object_special = false;
    std::string object_owner_label;
    bool object_owner_neutral = false;
    std::vector<EditorRecent> recent_objects;
    std::string hover_refusal;
    std::optional<EditorCity> city;  // the selected building's city
    std::optional<EditorShip> ship;  // the selected ship or trade cart
    std::optional<EditorUnit> unit;  // the selected land unit
    // The players, relations and neutral parties pages.
    std::vector<EditorPlayer> players;        // in the order of the slot list
    std::vector<std::uint8_t> slot_factions;  // the factions a player may take
    bool can_add_player = false;
    bool can_remove_player = false;
    std::vector<EditorNeutral> neutrals;  // natives, pirates, trader, those the map has
    bool native_villages = false;
    // The rules and random pages.
    bool rules_own = false;       // the map has rules of its own
    bool rules_original = false;  // and they are Halvoria's
    std::vector<EditorRule> rules;
    std::vector<EditorRandom> random;
    // The goals page: the missions in the world's order and the most a map
    // holds; the description page: its eight rows and the full texts of the
    // text rows, both indexed by `EditorScenarioRow`.
    std::vector<EditorMission> missions;
    std::uint64_t mission_limit = 0;
    std::vector<EditorRule> scenario_rows;
    std::vector<std::string> scenario_texts;
    std::vector<std::string> found;  // the find page
    // The dice preview: shown, the rolls since it began, the rolled islands.
    bool preview = false;
    std::uint32_t preview_roll = 0;
    std::uint64_t preview_islands = 0;
    bool music_on = true;
    bool effects_on = true;
    std::int32_t music_volume = 4000;  // 0 to 4000
    std::int32_t effects_volume = 4000;

    EditorModel() = default;
    // Copied, moved and destroyed in map_viewer_model.cpp: inline, every file
    // that holds a model would compile all of its members' copies and
    // destructors again.
    EditorModel(const EditorModel& other);
    EditorModel(EditorModel&& other) noexcept;
    EditorModel& operator=(const EditorModel& other);
    EditorModel& operator=(EditorModel&& other) noexcept;
    ~EditorModel();
};

inline constexpr std::size_t kEditorTools = static_cast<std::size_t>(EditorTool::marker) + 1;
inline constexpr std::size_t kEditorCommands = static_cast<std::size_t>(EditorCommand::sound) + 1;

// What the editor's title bar, tool strip and status line show: the key
// labels beside tools and commands, the tile under the mouse, and why the
// tool would refuse it.
struct EditorChromeModel {
    std::array<std::string, kEditorTools> tool_keys;
    std::array<std::string, kEditorCommands> command_keys;
    std::string status;
    std::string refusal;

    friend bool operator==(const EditorChromeModel&, const EditorChromeModel&) = default;
};

// The islands page's text for the template `number` picks among the
// `own_count` templates of the game for that climate and size class and the
// package templates of `islands` with the same: the number wraps round, and
// a package template is named.
std::string island_template_text(std::span<const sim::PackageIsland> islands, std::uint32_t own_count,
                                 std::uint8_t south, std::uint8_t size_class, std::uint64_t number);

}  // namespace tavro::app
