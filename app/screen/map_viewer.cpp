/*
 * Builds the viewer around a loaded world, tears it down in a fixed order, and answers two
 * questions about the running game: where its view should start and how a player is labelled.
 * Construction keeps untouched copies of the building and figure tables, then has make_state write
 * the world's values into the live tables and build the game state over them. Orders and notices
 * are wired up only after that, because they reach into the finished state. The live tables and
 * the running state therefore belong together, and replacing one without the other leaves them out
 * of step.
 */
#include "app/screen/map_viewer.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "halvkit/core/files.h"
#include "halvkit/platform/clock.h"
#include "net/session.h"
#include "render/figure_sprites.h"
#include "sim/building_values.h"

namespace tavro::app {

namespace hc = halvkit::core;

// Members are initialised in the order the class declares them, so the base tables copy the live
// members, not the parameters, which have already been moved from.
MapViewer::MapViewer(assets::GameDirectory installation, assets::BuildingTable building_table,
                     sim::World world, assets::Palette colours, assets::FigureTable figure_table,
                     ViewerOptions viewer_options, Seams test_seams)
    : directory(std::move(installation)),
      buildings(std::move(building_table)),
      base_buildings(buildings),
      palette(colours),
      figures(std::move(figure_table)),
      base_figures(figures),
      debug_title_wanted(hc::environment_variable("TAVRO_DEBUG_TITLE").has_value()),
      options(std::move(viewer_options)),
      presenter([this](const sim::Player& player, std::uint8_t index) {
          // Looks up `state` at each call, so labels follow whichever game is running. The pointer
          // is null until the constructor body sets it, so no label may be requested before then.
          return player_label(player, index, banners, state->world);
      }),
      animation_clock(buildings),
      seams(std::move(test_seams)) {
    installed_buildings = base_buildings;
    installed_figures = base_figures;
    state = make_state(std::move(world), options.rules, false);
    // This points into the current state, so it must be set again whenever `state` is replaced.
    commands.simulation = &state->simulation;
    presenter.set_banners(&banners);
    presenter.set_messages(&messages);
    warn_if_state_damaged();
}

MapViewer::~MapViewer() {
    finish_autosave(true);
    // SDL ends here, so everything that holds SDL objects or the window goes
    // first; the rest follows in reverse order of declaration.
    const auto released = [this](std::string_view what) {
        // Calling an empty std::function throws, and an exception leaving a destructor ends the
        // program, hence the test.
        if (seams.released) seams.released(what);
    };
    preloader.reset();
    released("preloader");
    video.reset();
    released("video");
    hud.reset();
    released("hud");
    input.reset();
    released("input");
    // Both arrays hold three entries, so one index serves both. A renderer made ahead but not yet
    // installed is released here too, while the window still exists.
    for (std::size_t level = 0; level < zoom_graphics.size(); ++level) {
        zoom_graphics[level].reset();
        renderers_ahead[level].reset();
        released("zoom " + std::to_string(level));
    }
    map_canvas.reset();
    released("map canvas");
    cursors.reset();
    released("cursors");
    sound.reset();
    released("sound");
    window.reset();
    released("window");
    sdl.reset();
    released("sdl");
}

std::unique_ptr<GameState> MapViewer::make_state(sim::World world, const sim::Rules& rules, bool restoring) {
    if (!restoring && !world.scenario_rules) {
        sim::Balance values = world.balance;
        // A saved game names only buildings its reader finds: an
        // installation without one of them takes none of its values.
        std::vector<sim::BuildingValue> rule_values = sim::rule_building_values(rules);
        std::erase_if(rule_values,
                      [&](const sim::BuildingValue& v) { return buildings.by_id(v.building) == nullptr; });
        sim::add_building_values(values, rule_values);
        sim::add_figure_values(values, sim::rule_figure_values(rules));
        world.balance = std::move(values);
    }
    // The balance must be complete by now, as the tables take their values from it. From here on
    // an exception leaves the live tables with the new world's values while `state` still holds
    // the old game, so a caller that keeps that game has to put its values back.
    sim::apply_building_values(buildings, base_buildings, world.balance);
    sim::apply_resident_classes(buildings, base_buildings, world.resident_classes);
    sim::apply_infra_levels(buildings, base_buildings, world.levels);
    // The tool's list points into the table just replaced.
    build_tool.table_replaced();
    sim::apply_figure_values(figures, base_figures, world.balance);
    if (seams.making_state) seams.making_state();
    // Both returns move the world away, so anything that reads it has to come before this point.
    if (restoring) {
        return std::make_unique<GameState>(std::move(world), buildings, figures, rules,
                                           sim::Simulation::Parts{});
    }
    return std::make_unique<GameState>(std::move(world), buildings, figures, rules);
}

void MapViewer::warn_if_state_damaged() const {
    if (state->simulation.state_damaged == 0) return;
    std::fputs(
        "warning: the savegame's running state could not be read; the game continues from the world alone "
        "(computer players, walkers and clocks start anew)\n",
        stderr);
}

void MapViewer::notify(std::string text, std::string_view log) {
    presenter.notify(std::move(text), log, halvkit::platform::ticks_ms());
}

render::TilePos MapViewer::home_tile() const {
    const sim::World& world = state->world;
    for (const sim::City& city : world.cities) {
        // A city without a complete kontor position, or with an island number past the list, is
        // passed over and the search goes on with the next. The kontor position counts from the
        // island's corner: an island at (100, 60) with a kontor at (12, 7) gives (112, 67).
        if (city.owner != local_player || !city.kontor_x || !city.kontor_y ||
            city.island >= world.islands.size()) {
            continue;
        }
        const sim::WorldIsland& island = world.islands[city.island];
        return {island.x + *city.kontor_x, island.y + *city.kontor_y};
    }
    for (const sim::Ship& ship : world.ships) {
        if (ship.owner == local_player) return {ship.x, ship.y};
    }
    // Without a usable city or a ship, the view falls back to the middle of the first island,
    // rounded down: x 40 and width 25 give 52.
    if (!world.islands.empty()) {
        const sim::WorldIsland& island = world.islands.front();
        return {island.x + island.map.width / 2, island.y + island.map.height / 2};
    }
    return {world.width / 2, world.height / 2};
}

std::string player_label(const sim::Player& player, std::uint8_t index, const render::BannerTable& banners,
                         const sim::World& world) {
    std::string label = "player " + std::to_string(index);
    if (player.colour < banners.banners.size()) {
        const std::string& id = banners.banners[player.colour].id;
        // Only the text after the first colon is shown, so "base:red" gives "red" and an id
        // without a colon is used whole. An id ending in its colon gives no name, and no stray
        // space is added.
        const std::size_t colon = id.find(':');
        const std::string name = colon == std::string::npos ? id : id.substr(colon + 1);
        if (!name.empty()) label += " " + name;
    }
    label += " (";
    if (player.kind == sim::PlayerKind::nobody) {
        // A faction number past the list falls back to the first faction. With no factions at all
        // the brackets stay empty, as in "player 3 red ()".
        if (player.faction < world.factions.size()) {
            label += world.factions[player.faction].id;
        } else if (!world.factions.empty()) {
            label += world.factions.front().id;
        }
    } else {
        label += sim::role_name(player.kind);
    }
    label += ")";
    return label;
}

}  // namespace tavro::app
