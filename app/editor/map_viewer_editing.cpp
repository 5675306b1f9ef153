/*
 * Takes the viewer into and out of map editing and does the editor's work for each frame. Entering
 * builds a fresh game state, puts it in place of the running one and only then starts a session,
 * because the session's document edits that state's world. In each frame the panel's queued
 * requests run first, and then selection, patrol picking and placing are brought into line with
 * the page shown. Leaving ends the session and opens the main menu, or stops the viewer when there
 * is no hud.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <utility>

#include "app/editor/building_names.h"
#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "editor/document.h"
#include "editor/placeholders.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "render/figure_sprites.h"
#include "sim/generation/new_game.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// The pages on which the map's selection stays.
constexpr std::array kSelectionPages = {
    EditorPanel::Page::selection,  EditorPanel::Page::fertility,  EditorPanel::Page::city_name,
    EditorPanel::Page::city_goods, EditorPanel::Page::city_trade, EditorPanel::Page::city_ware,
    EditorPanel::Page::ship_cargo, EditorPanel::Page::ship_route,
};

// On any other page of an open panel, the selection is dropped at the next frame.
bool keeps_selection(EditorPanel::Page page) {
    return std::find(kSelectionPages.begin(), kSelectionPages.end(), page) != kSelectionPages.end();
}

}  // namespace

// --- entering ---------------------------------------------------------------

hc::Result<hc::Ok> MapViewer::enter_editor(sim::World world, const fs::path& path,
                                           std::optional<std::uint64_t> slot) {
    if (net_session) return hc::Error{hc::ErrorKind::unsupported, "no editor while a multiplayer game runs"};
    editor::forget_fallen_towers(world, buildings);
    std::unique_ptr<GameState> next;
    try {
        // The new state is made before the current one is touched, so running out of memory here
        // leaves the running game in place.
        next = make_state(std::move(world), options.rules, true);
    } catch (const std::bad_alloc&) {
        restore_tables();
        return hc::Error{hc::ErrorKind::platform, "not enough memory for the map"};
    }
    next->editing = true;
    finish_autosave(true);
    // The old session goes before the state is replaced, since its document works on the old
    // state's world.
    end_editor_state();
    adopt_state(std::move(next), path);
    sim::World& edited = state->world;
    // A map not opened from a slot gets empty scenario info if it has none; a world from a slot is
    // left as it came.
    if (!edited.scenario_info && !slot) edited.scenario_info = sim::ScenarioInfo{};
    start_session(path, slot);
    switch_to_editor();
    if (slot) centre_on_home_city();
    std::fprintf(stderr, "editor: %s, %ux%u, %zu islands\n",
                 path.empty() ? "new map" : hc::path_to_utf8(path).c_str(), edited.width, edited.height,
                 edited.islands.size());
    return hc::Ok{};
}

// Also resets the recovery clock and marker, so the next map does not carry on with the last
// one's.
void MapViewer::end_editor_state() {
    editor_session.reset();
    test_play.reset();
    recovery_since = 0;
    recovery_written = false;
    pending_request.reset();
}

void MapViewer::start_session(const fs::path& path, std::optional<std::uint64_t> slot) {
    std::string name = path.empty() ? std::string() : shown_name(path);
    // A slot's own name, if not empty, takes the place of the name made from the path.
    if (slot && *slot < slots.names.size() && !slots.names[*slot].empty()) name = slots.names[*slot];
    EditorSession& session =
        editor_session.emplace(editor::Document::edit(state->world, editor::Document::kBudget));
    // The file is remembered only when it passes own_file and no slot was given; otherwise
    // session.file stays empty.
    if (!slot && own_file(path)) session.file = path;
    session.name = std::move(name);
    session.slot = slot;
    if (auto package = editor_package_of(path); package && !slot) {
        session.package = std::move(package->first);
        session.package_scenario = std::move(package->second);
    }
    editor_find_script_file();
}

void MapViewer::switch_to_editor() {
    options.editor = true;
    if (input) input->editor_open = true;
    if (!hud) return;
    hud->menu_open = false;
    hud->set_editing(true);
    // Comes after the switch to editing, so that the layout is made for the editor.
    lay_out();
}

// Looks for the first human player's first city with a Kontor; without one the camera stays where
// it is.
void MapViewer::centre_on_home_city() {
    const sim::World& world = state->world;
    const std::uint8_t human = sim::first_human_player(world);
    if (human == sim::kNoPlayer) return;
    for (const sim::City& city : world.cities) {
        if (city.owner != human || !city.kontor_x || !city.kontor_y || city.island >= world.islands.size()) {
            continue;
        }
        const sim::WorldIsland& island = world.islands[city.island];
        // The Kontor's place counts from its island's corner: an island at 100, 80 with a Kontor
        // at 12, 7 centres the view on 112, 87.
        camera.center_on({island.x + *city.kontor_x, island.y + *city.kontor_y});
        return;
    }
}

// A file that fails to open is only logged, and the editor then starts on an empty sea of 500 by
// 350.
void MapViewer::start_editor() {
    if (!options.editor_file.empty()) {
        const fs::path& file = options.editor_file;
        const auto opened = editor_open(file, editor_slot_of(file));
        if (opened.ok()) return;
        std::fprintf(stderr, "error: --editor %s: %s\n", hc::path_to_utf8(file).c_str(),
                     opened.error().message.c_str());
    }
    const auto entered = enter_editor(sea_world(500, 350), {}, std::nullopt);
    if (!entered.ok()) std::fprintf(stderr, "error: editor: %s\n", entered.error().message.c_str());
}

// --- leaving ----------------------------------------------------------------

void MapViewer::leave_editor() {
    // Objects and preview are ended while the session still exists, as both belong to it.
    editor_end_objects();
    if (editor_session && editor_session->plan) editor_end_preview();
    drop_editor_recovery();
    editor_session.reset();
    pending_request.reset();
    options.editor = false;
    if (input) input->editor_open = false;
    if (hud) {
        hud->set_editing(false);
        lay_out();
        if (hud->main_menu) {
            hud->menu_open = true;
            hud->display_open = false;
            hud->main_menu->open();
        }
    } else {
        // Without a hud there is no menu to go back to, so the viewer stops.
        running = false;
    }
    std::fputs("editor: left\n", stderr);
}

// --- every frame ------------------------------------------------------------

void MapViewer::apply_editor() {
    if (!editor_session || !hud) return;
    // The queue is taken out whole, so a request queued while these run waits for the next frame
    // and does not disturb the loop.
    std::vector<EditorRequest> requests = std::exchange(hud->editor_requests, {});
    for (const EditorRequest& request : requests) {
        editor_request(request, false);
        // A request may end the session; the remaining ones are then dropped and the steps below,
        // which need a session, are skipped.
        if (!editor_session) return;
    }
    // This comes before the patrol check, so that losing the selection also ends the picking in
    // the same frame.
    keep_selection_to_page();
    follow_patrol_picking();
    drop_placing_off_page();
    editor_keep_recovery(false);
    move_editor_models();
}

void MapViewer::keep_selection_to_page() {
    // Without a panel the selection stays, whereas drop_placing_off_page drops the placing in that
    // case.
    if (!hud->editor_panel || keeps_selection(hud->editor_panel->page)) return;
    editor_session->selection = EditorPick{};
}

void MapViewer::follow_patrol_picking() {
    EditorSession& session = *editor_session;
    if (!session.picking_patrol) return;
    const EditorPick& selected = session.selection;
    if (selected.kind != EditorPick::unit || selected.id != session.patrol_unit)
        session.picking_patrol = false;
}

void MapViewer::drop_placing_off_page() {
    EditorSession& session = *editor_session;
    if (!session.placing) return;
    if (!hud->editor_panel || hud->editor_panel->page != session.placing->page) session.placing.reset();
}

// --- notices and edits ------------------------------------------------------

void MapViewer::editor_notice(std::string text, bool problem, std::string_view log) {
    // The length is passed along because a string_view need not end in a zero. The log line is
    // written even without a session.
    std::fprintf(stderr, "editor: %.*s\n", static_cast<int>(log.size()), log.data());
    if (!editor_session) return;
    editor_session->notice = std::move(text);
    editor_session->notice_problem = problem;
}

// Returns true only when the operation was performed; a refusal is shown and logged here, so
// callers need not report it again.
bool MapViewer::editor_perform(hc::Result<std::unique_ptr<editor::Operation>> result) {
    if (!editor_session) return false;
    if (!result.ok()) {
        const hc::Error& refusal = result.error();
        editor_notice(ui::tr("editor.refused", {hc::utf8_to_cp1252(refusal.message)}), true, refusal.message);
        return false;
    }
    EditorSession& session = *editor_session;
    session.document.history.perform(*session.document.world, std::move(result).value());
    editor_islands_changed();
    return true;
}

bool MapViewer::editor_map_changed() const {
    return editor_session && editor_session->document.changed();
}

// To be called after edits that change islands, owners or figures: it rebuilds what is drawn from
// the world and drops references to things that are gone.
void MapViewer::editor_islands_changed() {
    if (!editor_session) return;
    sim::World& world = state->world;
    building_figures = render::collect_building_figures(world, buildings, figures);
    soldier_figures.reset(world, buildings, figures);
    camera.set_world_size(world.width, world.height);
    if (hud) hud->minimap_rebuild = true;
    EditorSession& session = *editor_session;
    const EditorPick& selected = session.selection;
    // Islands are known by index, so with four left a selection of 4 is dropped and 3 stays.
    const bool island_gone = (selected.kind == EditorPick::island || selected.kind == EditorPick::building) &&
                             selected.index >= world.islands.size();
    const bool placeholder_gone =
        selected.kind == EditorPick::placeholder && !editor::placeholder_open(world, selected.index);
    if (island_gone || placeholder_gone) session.selection = EditorPick{};
    if (session.placing) {
        const IslandPlacing& placing = *session.placing;
        // Only moving and copying refer to an island already on the map, so any other placing
        // carries on.
        const bool of_island = placing.mode == IslandPlacing::Mode::moving_island ||
                               placing.mode == IslandPlacing::Mode::copying_island;
        if (of_island && placing.index >= world.islands.size()) session.placing.reset();
    }
}

// --- the map of a new editor ------------------------------------------------

sim::World MapViewer::sea_world(std::uint32_t width, std::uint32_t height) const {
    sim::World world(width, height);
    give_mod_content(world);
    world.set_planned_islands(sim::blank_plan(directory));
    return world;
}

std::string MapViewer::editor_building_name(const assets::BuildingType& type,
                                            const assets::BuildingTable& table,
                                            const assets::TextTable* texts) {
    return building_name(type, table, texts);
}

// --- what the editor's other tools fill -------------------------------------

std::vector<EditorCheckLine> MapViewer::editor_check() const {
    return {};
}

}  // namespace tavro::app
