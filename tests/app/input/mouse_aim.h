#pragma once

// Moving the map input's mouse in tests: to a point, over a tile, off the map.

#include <SDL3/SDL.h>

#include "app/input/map_input.h"

namespace tavro_test::viewer {

namespace tapp = tavro::app;

// Moves the map input's mouse as a motion event does.
inline void move_mouse(tapp::MapInput& input, double x, double y) {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.x = static_cast<float>(x);
    event.motion.y = static_cast<float>(y);
    event.motion.xrel = static_cast<float>(x - input.mouse_x);
    event.motion.yrel = static_cast<float>(y - input.mouse_y);
    input.handle_event(event);
}

// Puts the mouse over a world tile, near the middle of its drawn ground
// (raised ground lies higher on the screen); false when no point there picks
// the tile.
inline bool aim_at_tile(tapp::MapInput& input, tavro::render::TilePos tile) {
    const auto [cx, cy] = input.screen_of(tile.x + 0.5, tile.y + 0.5);
    for (int step = 0; step <= 96; ++step) {
        for (const double dy : {-2.0 * step, 2.0 * step}) {
            move_mouse(input, cx, cy + dy);
            if (input.tile_at_mouse() == tile) return true;
        }
    }
    return false;
}

// The mouse far off the map: nothing lies under it.
inline void aim_off_map(tapp::MapInput& input) {
    move_mouse(input, -1.0e6, -1.0e6);
}

}  // namespace tavro_test::viewer
