#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace tavro::app {

// The tools of the editor's tool strip, in its order.
enum class EditorTool : std::uint8_t {
    select = 0,
    island = 1,
    placeholder = 2,
    land = 3,
    water = 4,
    coast = 5,
    brush = 6,
    random = 7,
    fill = 8,
    replace = 9,
    pipette = 10,
    area = 11,
    paste = 12,
    build = 13,
    building_template = 14,
    ship = 15,
    unit = 16,
    resource = 17,
    territory = 18,
    remove = 19,
    marker = 20,
};

// The commands of the editor's menus.
enum class EditorCommand : std::uint8_t {
    new_map = 0,
    open = 1,
    save = 2,
    save_as = 3,
    close = 4,
    undo = 5,
    redo = 6,
    view = 7,
    islands = 8,
    world_size = 9,
    random_edit = 10,
    random_roll = 11,
    players = 12,
    scenario = 13,
    rules = 14,
    goals = 15,
    check = 16,
    test_play = 17,
    export_image = 18,
    find = 19,
    script = 20,
    package_save = 21,
    campaign = 22,
    keys = 23,
    sound = 24,
};

// A tool of the strip and the number it stands for in the editor's terrain
// or object settings.
using EditorToolNumber = std::pair<EditorTool, std::uint8_t>;

// The terrain tools and their terrain tool numbers (the brush is 0).
inline constexpr std::array<EditorToolNumber, 10> kTerrainTools = {{
    {EditorTool::land, 1},
    {EditorTool::water, 2},
    {EditorTool::coast, 3},
    {EditorTool::brush, 0},
    {EditorTool::random, 4},
    {EditorTool::fill, 5},
    {EditorTool::replace, 6},
    {EditorTool::pipette, 7},
    {EditorTool::area, 8},
    {EditorTool::paste, 9},
}};

// The object tools and their object tool numbers; the strip shows
// territory before remove.
inline constexpr std::array<EditorToolNumber, 7> kObjectTools = {{
    {EditorTool::build, 0},
    {EditorTool::building_template, 1},
    {EditorTool::ship, 2},
    {EditorTool::unit, 3},
    {EditorTool::resource, 4},
    {EditorTool::remove, 5},
    {EditorTool::territory, 6},
}};

// Both tables read either way; none for a tool or number they lack.
template <std::size_t N>
constexpr std::optional<std::uint8_t> tool_number(const std::array<EditorToolNumber, N>& table,
                                                  EditorTool tool) {
    for (const auto& [t, n] : table) {
        if (t == tool) return n;
    }
    return std::nullopt;
}

template <std::size_t N>
constexpr std::optional<EditorTool> numbered_tool(const std::array<EditorToolNumber, N>& table,
                                                  std::uint64_t number) {
    for (const auto& [t, n] : table) {
        if (n == number) return t;
    }
    return std::nullopt;
}

}  // namespace tavro::app
