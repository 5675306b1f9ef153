/*
 * Takes batches of simulation events and turns them into notices, sounds, effects and changed
 * building figures, and works out which part of the world is in view for the ambient scenery. Each
 * batch is reported by its size to an optional seam, then handed to its consumers. Production and
 * construction events share production_phases: a started or stopped cycle writes a phase there,
 * and placing or removing a building sets it back to 255. Construction also rebuilds the figures
 * of the islands it touched.
 */
#include <algorithm>
#include <limits>

#include "app/screen/map_viewer.h"
#include "halvkit/core/sort.h"
#include "halvkit/platform/clock.h"
#include "render/building_sprites.h"
#include "render/figure_sprites.h"
#include "sim/world/building_at.h"

namespace tavro::app {

namespace {

// The phase list grows on demand; new entries mean "the record's own phase".
void set_phase(std::vector<std::uint8_t>& phases, std::size_t index, std::uint8_t phase) {
    // Writing index 5 into a list of 3 grows it to 6: entries 3 and 4 hold 255 and entry 5 gets
    // the phase. Shorter lists are therefore valid, and readers must check the size first.
    if (index >= phases.size()) phases.resize(index + 1, 255);
    phases[index] = phase;
}

// Whether the player owns the ground of a building that was just placed,
// one with raw materials: a farm whose fields may be planted.
bool placed_by(const sim::World& world, const sim::ConstructionEvent& event, std::uint8_t player) {
    if (event.type == nullptr || event.type->raw == 0 || event.island >= world.islands.size()) return false;
    const sim::IslandMap& map = world.islands[event.island].map;
    // A negative coordinate turns into a huge unsigned number, -1 into 4294967295, so the single
    // upper bound check below rejects it as well.
    const auto x = static_cast<std::uint32_t>(event.x);
    const auto y = static_cast<std::uint32_t>(event.y);
    return x < map.width && y < map.height && map.cell(x, y).owner == player;
}

}  // namespace

void MapViewer::apply_production_events() {
    sim::Simulation& simulation = state->simulation;
    const sim::World& world = state->world;
    const std::vector<sim::ProductionEvent> events = simulation.production_events.take();
    if (seams.events_taken) seams.events_taken("production", events.size());
    show_notices(presenter.production_events(world, local_player, events));
    stock_notes.expire(stock_note_time());
    stock_notes.add(world, buildings, note_texts, events, local_player, stock_note_time());
    for (const sim::ProductionEvent& event : events) {
        using Kind = sim::ProductionEvent::Kind;
        if (event.kind != Kind::cycle_started && event.kind != Kind::cycle_stopped) continue;
        if (event.production >= world.productions.size()) continue;
        const sim::Production& record = world.productions[event.production];
        // The event names a production record, not a building, so the building is looked up by the
        // record's tile. If none stands there, the phase stays as it was.
        const auto at = sim::building_at(world, buildings, record.island, sim::TilePos{record.x, record.y});
        if (!at) continue;
        // A phase written earlier wins over the record's own. With the list {255, 3}, production 0
        // uses its record, production 1 uses 3, and production 2, past the end, uses its record
        // again.
        const std::uint8_t current =
            event.production < production_phases.size() && production_phases[event.production] != 255
                ? production_phases[event.production]
                : record.phase;
        const auto step = static_cast<std::uint8_t>(animation_clock.frame(*at->type));
        const std::uint8_t next =
            render::phase_after_change(*at->type, current, step, event.kind == Kind::cycle_started);
        // The mask keeps the stored phase within 0 to 15, so it can't collide with the 255 that
        // stands for the record's own phase.
        set_phase(production_phases, event.production, next & 15);
    }
    const std::vector<sim::CityEvent> cities = simulation.city_events.take();
    if (seams.events_taken) seams.events_taken("city", cities.size());
    show_notices(presenter.city_events(world, local_player, cities));
    const std::vector<sim::ShipEvent> ships = simulation.take_ship_events();
    if (seams.events_taken) seams.events_taken("ship", ships.size());
    show_notices(presenter.ship_events(world, local_player, ships));
    if (sound) sound->ships(world, figures, ships, local_player, world.time_ms);
    combat_effects.ships(world, figures, ships);
    const std::vector<sim::DisasterEvent> disasters = simulation.disaster_events.take();
    if (seams.events_taken) seams.events_taken("disaster", disasters.size());
    show_notices(presenter.disaster_events(world, local_player, disasters));
    const std::vector<sim::IslandEvent> islands = simulation.island_events.take();
    if (seams.events_taken) seams.events_taken("island", islands.size());
    show_notices(presenter.island_events(world, local_player, islands));
    const std::vector<sim::VolcanoEvent> volcanoes = simulation.volcano_events.take();
    if (seams.events_taken) seams.events_taken("volcano", volcanoes.size());
    show_notices(presenter.volcano_events(world, local_player, volcanoes));
}

// Turns the setting into milliseconds, with negative values counted as 0. The product is formed in
// 64 bits because 5000000 times 1000 would wrap in 32; here it gives 5000000000 and is then held
// at 4294967295.
std::uint32_t MapViewer::ambient_config() const {
    // The settings file allows an hour at most; a longer time set in code is
    // held at the longest interval 32 bits give.
    const std::uint64_t ms = static_cast<std::uint64_t>(std::max(settings.sea_creatures_every, 0)) * 1000u;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

// Adds the part of the current tick to the world time, counting a tick as 50 ms, so the time also
// moves between ticks: 12000 ms with a fraction of 0.5 gives 12025. Adding and expiring notes both
// use this clock and must keep doing so.
double MapViewer::stock_note_time() const {
    return static_cast<double>(state->world.time_ms) + 50.0 * tick_fraction.first;
}

void MapViewer::apply_game_events() {
    sim::Simulation& simulation = state->simulation;
    const std::vector<sim::MilitaryEvent> military = simulation.military_events.take();
    if (seams.events_taken) seams.events_taken("military", military.size());
    if (sound) sound->combat(state->world, figures, military, local_player, state->world.time_ms);
    combat_effects.military(state->world, buildings, figures, military);
    // Copied before the diplomacy notices are made, so a changed setting already applies to this
    // batch.
    presenter.rival_wars = settings.display.rival_wars;
    const std::vector<sim::DiplomacyNotice> diplomacy = state->world.diplomacy.notices.take();
    if (seams.events_taken) seams.events_taken("diplomacy", diplomacy.size());
    show_notices(presenter.diplomacy_notices(state->world, local_player, diplomacy));
    const std::vector<sim::GameEvent> game = simulation.game_events.take();
    if (seams.events_taken) seams.events_taken("game", game.size());
    // These notices get the platform's tick count, not the world time the combat sounds use.
    show_notices(presenter.game_events(state->world, local_player, game, halvkit::platform::ticks_ms()));
}

void MapViewer::update_ambient() {
    int width = 0;
    int height = 0;
    if (window) window->output_size(width, height);
    // The bounds start inside out, so the first corner replaces both. All four corners are tried
    // because which of them holds an extreme depends on how the camera maps the screen to the
    // world.
    render::Point low{1e300, 1e300};
    render::Point high{-1e300, -1e300};
    for (const auto& [x, y] : {std::pair{0, 0}, {width, 0}, {width, height}, {0, height}}) {
        const render::Point at = camera.point_at_screen(x, y);
        low = {std::min(low.x, at.x), std::min(low.y, at.y)};
        high = {std::max(high.x, at.x), std::max(high.y, at.y)};
    }
    // Widened by 6 on each side: corners between 10 and 40 give a box from 4 to 46.
    visible_box = {{low.x - 6.0, low.y - 6.0}, {high.x + 6.0, high.y + 6.0}};
    const sim::World& world = state->world;
    render::AmbientView& view = ambient_view;
    view.speed = state->simulation.speed;
    view.fraction = tick_fraction.first;
    view.player = local_player;
    view.min_x = visible_box.first.x;
    view.min_y = visible_box.first.y;
    view.max_x = visible_box.second.x;
    view.max_y = visible_box.second.y;
    // The tiles under nine points of the window; none hit leaves the rectangle empty.
    std::int64_t min_x = world.width;
    std::int64_t min_y = world.height;
    std::int64_t max_x = 0;
    std::int64_t max_y = 0;
    for (const int sx : {0, width / 2, width}) {
        for (const int sy : {0, height / 2, height}) {
            const std::optional<render::TilePos> tile = camera.tile_at_screen(sx, sy);
            if (!tile) continue;
            min_x = std::min<std::int64_t>(min_x, tile->x);
            min_y = std::min<std::int64_t>(min_y, tile->y);
            max_x = std::max<std::int64_t>(max_x, tile->x);
            max_y = std::max<std::int64_t>(max_y, tile->y);
        }
    }
    // Refilled on each call, so the flags follow the current number of islands and none is left
    // over from the previous view.
    view.islands.assign(world.islands.size(), false);
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const sim::WorldIsland& island = world.islands[i];
        const std::int64_t ix = island.x;
        const std::int64_t iy = island.y;
        // Overlap test with the far edge excluded. An island at x 100 with width 50 covers 100 to
        // 149: a view starting at 149 still touches it, one starting at 150 or ending at 99 does
        // not.
        view.islands[i] =
            max_x >= ix && min_x < ix + island.map.width && max_y >= iy && min_y < iy + island.map.height;
    }
    // The view must be complete before this call, and the sounds are taken after it so that they
    // include this frame's.
    ambient.frame(world, buildings, figures, view);
    const std::vector<render::AmbientSound> sounds = ambient.take_sounds();
    if (sound) sound->scenery(sounds);
}

void MapViewer::apply_construction() {
    sim::Simulation& simulation = state->simulation;
    const std::vector<sim::CommandResult> results = simulation.command_results.take();
    if (seams.events_taken) seams.events_taken("command results", results.size());
    presenter.command_results(results);
    const std::vector<sim::ConstructionEvent> events = simulation.construction_events.take();
    if (seams.events_taken) seams.events_taken("construction", events.size());
    const sim::World& world = state->world;
    show_notices(presenter.construction_events(world, local_player, events));
    // Goes up once per batch that holds events, not once per event.
    if (!events.empty()) ++construction_counter;
    if (sound) sound->construction(world, events);
    stock_notes.add_treasures(world, buildings, events, local_player, stock_note_time());
    if (events.empty()) return;
    std::vector<std::uint16_t> islands;
    for (const sim::ConstructionEvent& event : events) {
        islands.push_back(event.island);
        // The sign is checked before the casts to 16 bits, where -1 would become 65535 and name a
        // different tile.
        if (event.kind == sim::ConstructionEvent::Kind::placed && event.x >= 0 && event.y >= 0) {
            const auto index = world.production_index(event.island, static_cast<std::uint16_t>(event.x),
                                                      static_cast<std::uint16_t>(event.y));
            // Clears a phase left at this index, so the new building starts from its record's own
            // phase.
            if (index) set_phase(production_phases, *index, 255);
            if (settings.display.plant_fields && placed_by(world, event, local_player) && input) {
                input->plant_fields_at(event.island, event.x, event.y);
            }
        } else if (event.kind == sim::ConstructionEvent::Kind::removed && event.production) {
            set_phase(production_phases, *event.production, 255);
        }
    }
    // std::unique drops only neighbouring duplicates, hence the sort: 4, 2, 4 becomes 2, 4, 4 and
    // then 2, 4. Each island is thus rebuilt once, however many events it had.
    halvkit::core::sort_ascending(islands);
    islands.erase(std::unique(islands.begin(), islands.end()), islands.end());
    for (const std::uint16_t island : islands) {
        if (island < world.islands.size()) rebuild_building_figures(island);
    }
}

void MapViewer::rebuild_building_figures(std::uint16_t island) {
    if (seams.figures_rebuilt) seams.figures_rebuilt(island);
    // The list runs island by island: the island's own entries are replaced
    // in their place.
    std::vector<render::BuildingFigure> made;
    render::collect_island_building_figures(state->world, buildings, figures, island, made);
    // Searching for "not less than" finds the island's first entry or, if it has none, the place
    // where it belongs. With entries for islands 1, 1, 3 and island 2 rebuilt, both searches stop
    // at the 3, nothing is erased, and the new figures go in before it. This relies on ascending
    // island order.
    const auto first = std::find_if(building_figures.begin(), building_figures.end(),
                                    [island](const render::BuildingFigure& f) { return f.island >= island; });
    const auto last = std::find_if(first, building_figures.end(),
                                   [island](const render::BuildingFigure& f) { return f.island != island; });
    // Erasing invalidates first and last, so the insertion uses the returned position.
    const auto at = building_figures.erase(first, last);
    building_figures.insert(at, made.begin(), made.end());
}

}  // namespace tavro::app
