#include "app/input/map_input.h"

#include "app/input/command_sink.h"

namespace tavro::app {

void MapInput::handle_event(const SDL_Event& event) {
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        mouse_x = event.motion.x;
        mouse_y = event.motion.y;
        return;
    }
    if (event.type != SDL_EVENT_MOUSE_WHEEL) return;
    float notches = event.wheel.y;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // A notch up zooms in, which makes the map larger.
    parts.host.zoom_by(-static_cast<double>(notches), event.wheel.mouse_x, event.wheel.mouse_y);
}

void MapInput::submit_orders(std::vector<sim::Command> orders) {
    for (sim::Command& order : orders) parts.commands.submit(std::move(order));
}

}  // namespace tavro::app
