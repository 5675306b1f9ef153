#include "app/map_input.h"

namespace tavro::app {

void MapInput::handle_event(const SDL_Event& event) {
    if (event.type != SDL_EVENT_MOUSE_WHEEL) return;
    float notches = event.wheel.y;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // A notch up zooms in, which makes the map larger.
    parts.host.zoom_by(-static_cast<double>(notches), event.wheel.mouse_x, event.wheel.mouse_y);
}

}  // namespace tavro::app
