#pragma once

#include <cstdint>
#include <string>

#include "app/editor/editor_files.h"
#include "app/editor/editor_players.h"
#include "app/editor/editor_terrain.h"
#include "app/editor/object_palette.h"
#include "app/editor/ship_routes.h"
#include "sim/orders/command.h"

namespace tavro::app {

// One request of the editor panel or the editor's keys to the game screen:
// a kind and the values that kind needs.
struct EditorRequest {
    enum class Kind : std::uint8_t {
        new_map = 0,
        open_map = 1,
        save = 2,
        save_as = 3,
        undo = 4,
        redo = 5,
        leave = 6,
        list_files = 7,
        view_toggle = 8,
        check = 9,
        place_island = 10,
        move_island = 11,
        turn_island = 12,
        copy_island = 13,
        remove_island = 14,
        cancel_placing = 15,
        world_size = 16,
        fertility = 17,
        random_fertility = 18,
        save_island = 19,
        island_files = 20,
        load_island = 21,
        place_placeholder = 22,
        remove_placeholder = 23,
        change_placeholder = 24,
        terrain_brush = 25,
        copy_terrain = 26,
        turn_terrain = 27,
        mirror_terrain = 28,
        object_brush = 29,
        city_name = 30,
        city_goods = 31,
        city_owner = 32,
        city_trade = 33,
        city_trade_reset = 34,
        ship_cargo = 35,
        ship_route = 36,
        unit_patrol = 37,
        unit_stop_patrol = 38,
        player = 39,
        add_player = 40,
        remove_player = 41,
        relations = 42,
        neutral_relations = 43,
        rules_source = 44,
        rule = 45,
        random_count = 46,
        dice_roll = 47,
        dice_back = 48,
        key_help = 49,
        add_goal = 50,
        remove_goal = 51,
        goal_holder = 52,
        goal_step = 53,
        goal_text = 54,
        scenario_step = 55,
        scenario_text = 56,
        test_play = 57,
        recover = 58,
        go_to_island = 59,
        map_image = 60,
        find = 61,
        marker_rename = 62,
        marker_name = 63,
        marker_remove = 64,
        script_files = 65,
        script_load = 66,
        script_reload = 67,
        script_remove = 68,
        package_save = 69,
        campaign_add = 70,
        campaign_remove = 71,
        sound_switch = 72,
        sound_volume = 73,
        test_sound = 74,
    };
    // The kinds above it do nothing.
    static constexpr std::uint8_t kLastKind = static_cast<std::uint8_t>(Kind::test_sound);

    // Made, copied, moved and destroyed in map_viewer_requests.cpp: inline,
    // every file that passes one would compile its members' copies again.
    EditorRequest() = default;
    explicit EditorRequest(Kind of);
    EditorRequest(const EditorRequest& other);
    EditorRequest(EditorRequest&& other) noexcept;
    EditorRequest& operator=(const EditorRequest& other);
    EditorRequest& operator=(EditorRequest&& other) noexcept;
    ~EditorRequest();
    bool is(Kind of) const { return kind == static_cast<std::uint8_t>(of); }

    std::uint8_t kind = 0;
    // A list position, island, placeholder, good, slot, player, mission,
    // field or choice, as the kind says.
    std::uint64_t index = 0;
    // A name or text; "quit" for a `leave` of the program's quit key.
    std::string text;
    EditorNewMap new_map;
    std::uint8_t island_shape = 0;  // 0 a template, 1 an own generated shape
    bool island_placeholder = false;
    std::uint8_t island_climate = 0;  // 0 north, 1 south, from 2 the world's climate 2 less
    std::uint8_t island_size = 2;
    std::uint64_t island_template = 0;  // the template, or the own shape's seed
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fertility = 0;
    EditorTerrain terrain;
    EditorObjects object;
    EditorPlayer player;
    // An amount, a step direction (0 back), a slot, a switch or a volume.
    std::uint32_t value = 0;
    std::uint8_t good = 0;
    sim::TradeSetting trade;
    std::uint8_t route_action = 0;  // 0 a stop's city, 1 a stop's entry, 2 running from the start
    std::uint64_t route_stop = 0;
    std::uint64_t route_city = 0;
    std::uint64_t route_entry_index = 0;
    EditorRouteEntry route_entry;
    std::uint8_t route_running = 0;
    std::uint64_t goal_field = 0;
    // A sound slider is still being dragged.
    bool live = false;
};

}  // namespace tavro::app
