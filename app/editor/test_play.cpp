/*
 * Plays the edited map as a game and brings the editor back afterwards. editor_test_play has
 * test_world build a separate world, moves the game state and the editor session into a stash and
 * then swaps the new world in; editor_end_test_play moves both back. The building and figure
 * tables are shared by the two worlds, so apply_world_values has to set them again whenever the
 * edited world returns, also after a failed start.
 */
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen/map_viewer.h"
#include "editor/players.h"
#include "halvkit/core/files.h"
#include "sim/building_values.h"
#include "sim/generation/new_game.h"
#include "sim/save/savegame.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

// Slots beyond the player list are passed over, so the list may be shorter than the slots suggest.
bool has_human(const sim::World& world, const std::vector<std::uint8_t>& slots) {
    return std::any_of(slots.begin(), slots.end(), [&](std::uint8_t slot) {
        return slot < world.players.size() && world.players[slot].kind == sim::PlayerKind::human;
    });
}

}  // namespace

// The map exactly as it would load from its file, started as a scenario,
// played as `player` when given.
hc::Result<sim::World> MapViewer::test_world(const sim::World& map,
                                             std::optional<std::uint8_t> player) const {
    // Writing and reading back happens on bytes in memory, and the edited map is only read, so the
    // test game can't change it.
    HALVKIT_TRY(const std::vector<std::uint8_t> bytes,
                sim::write_game(map, buildings, nullptr, sim::SaveOptions{true, false}));
    std::vector<std::string> warnings;
    HALVKIT_TRY(sim::World read, sim::read_game(bytes, buildings, &warnings, &figures));
    std::vector<std::string> notes;
    HALVKIT_TRY(sim::World world,
                sim::start_scenario(std::move(read), directory, buildings, options.world_start, &notes));
    for (const std::string& warning : warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    log_world_notes(notes);
    // Done last, on the started world, so the choice of player reaches neither the map nor its
    // bytes.
    if (player) editor::test_as(world, *player);
    return world;
}

void MapViewer::editor_test_play(std::optional<std::uint8_t> player) {
    if (!editor_session || !state || net_session) return;
    editor_end_objects();
    const sim::World& map = *editor_session->document.world;
    const std::vector<std::uint8_t> slots = editor::player_slots(map);
    // A given player that has no slot on this map counts as none given, and the map then needs a
    // human player of its own.
    const bool as_chosen = player && std::find(slots.begin(), slots.end(), *player) != slots.end();
    if (!as_chosen && !has_human(map, slots)) {
        editor_notice(ui::tr("editor.test_play.no_human"), true, "no human player to test with");
        return;
    }
    const auto failed = [this](const hc::Error& error) {
        editor_notice(ui::tr("editor.test_play.failed", {ui::error_text(error, "editor")}), true,
                      error.message);
    };
    auto made = test_world(map, as_chosen ? player : std::nullopt);
    if (!made.ok()) return failed(made.error());
    // Must come before the session is moved away below, and only once the test world has been
    // made.
    editor_keep_recovery(true);
    // Copied because `map` refers into the session's document, which is moved into the stash next,
    // while replace_world still needs the rules.
    const std::optional<sim::Rules> rules = map.scenario_rules;

    TestPlay stash{std::move(state), std::move(*editor_session), camera, options.game_file, true};
    // Moving the session out leaves the optional engaged with a moved-from value, so it has to be
    // emptied explicitly.
    editor_session.reset();
    const auto replaced = replace_world(std::move(made).value(), {}, rules ? &*rules : nullptr);
    if (!replaced.ok()) {
        // Undoes the swap: state, session and camera return from the stash, then the shared tables
        // take the values of the restored world.
        state = std::move(stash.state);
        editor_session.emplace(std::move(stash.session));
        camera = stash.camera;
        apply_world_values(state->world);
        return failed(replaced.error());
    }
    // Set only after success, so editor_end_test_play finds nothing to undo when the start failed.
    test_play.emplace(std::move(stash));
    pending_request.reset();
    // Not the editor while its map is played, or the frame would open it anew.
    options.editor = false;
    if (input) input->editor_open = false;
    if (hud) {
        hud->set_editing(false);
        lay_out();
    }
    std::string key = input ? input->key_of(ui::KeyAction::quick_save) : std::string();
    if (key.empty()) key = "F5";
    notify(ui::tr("notice.test_play", {key}), "notice.test_play");
    std::fputs("editor: test game started\n", stderr);
}

void MapViewer::editor_end_test_play() {
    if (!test_play) return;
    // The stash is taken out and the member cleared first, so that the calls below already run
    // with no test game, and a second call returns at once.
    TestPlay stash = std::move(*test_play);
    test_play.reset();
    if (!stash.state) return;
    finish_autosave(true);
    // Reads the stashed state and therefore has to stand before the next line, which moves it
    // away.
    apply_world_values(stash.state->world);
    adopt_state(std::move(stash.state), stash.game_file);
    editor_session.reset();
    editor_session.emplace(std::move(stash.session));
    options.editor = true;
    if (input) input->editor_open = true;
    view_switches[2] = false;
    if (hud) {
        hud->menu_open = false;
        hud->display_open = false;
        hud->set_editing(true);
        // The camera is set before lay_out runs, so the layout already meets the editor's view.
        camera = stash.camera;
        lay_out();
    } else {
        camera = stash.camera;
    }
    editor_islands_changed();
    editor_notice(ui::tr("editor.test_play.back"), false, "back from the test game");
}

// Needed whenever another world takes over, since the tables are members and not part of the
// world. Each step is given the base table beside the working one.
void MapViewer::apply_world_values(const sim::World& world) {
    sim::apply_building_values(buildings, base_buildings, world.balance);
    sim::apply_resident_classes(buildings, base_buildings, world.resident_classes);
    sim::apply_infra_levels(buildings, base_buildings, world.levels);
    // The build tool's list points into the table just replaced.
    build_tool.table_replaced();
    sim::apply_figure_values(figures, base_figures, world.balance);
}

}  // namespace tavro::app
