/*
 * Answers two callbacks which the start-up hooks in: the sound's listener calls hear_message, and
 * the interface asks building_allowed what it may offer. Both judge from the current world and the
 * local player.
 */
#include "app/screen/map_viewer.h"
#include "app/startup/endless_setup.h"
#include "halvkit/platform/clock.h"
#include "sim/construction/ownership.h"

namespace tavro::app {

void MapViewer::hear_message(std::uint32_t message, std::uint16_t flags,
                             std::optional<std::pair<double, double>> place,
                             std::optional<std::uint8_t> banner, std::string_view text) {
    const sim::World& world = state->world;
    const sim::Simulation& simulation = state->simulation;
    // Only a host or a lone player slows the game down; a client's order
    // would come once from every client.
    if ((flags & 2) != 0 && simulation.speed > 1 && !client_session() &&
        slows_down(settings.display.event_speed, message)) {
        // This stands before the check for an interface, so the game slows down without one too.
        // Speed 4 sends an order for 1; speed 1 sends none.
        commands.submit(sim::GameSpeedOrder{local_player, sim::GameSpeedOrder::kSpeed, 1});
    }
    if (!hud) return;
    std::uint16_t shown = 0;
    // The message's own banner wins, then the local player's colour, then 0.
    if (banner) {
        shown = *banner;
    } else if (local_player < world.players.size()) {
        shown = world.players[local_player].colour;
    }
    hud->message(message, shown, place, halvkit::platform::ticks_ms(), text);
}

bool MapViewer::building_allowed(std::uint32_t id) const {
    const sim::World& world = state->world;
    const assets::BuildingType* type = buildings.by_id(id);
    // An unknown building or a seat outside the player list is refused before either is used.
    return type != nullptr && local_player < world.players.size() &&
           sim::building_available(world.players[local_player], *type);
}

}  // namespace tavro::app
