#pragma once

#include <cstdint>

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

}  // namespace tavro::app
