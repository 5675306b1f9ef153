/*
 * Takes the editor panel's requests, decides whether each may run now and passes it to the code
 * that serves it. A request other than a sound one first closes an unfinished drag, then has to
 * get past an open dice preview, and if it would throw changes away it may be parked while the
 * user is asked. The answer sends the parked request through the same entry again, this time as
 * confirmed. The handlers share the session, whose document holds world and history, and the file
 * list that listed requests index.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "app/editor/map_check.h"
#include "app/screen/map_viewer.h"
#include "editor/buildings.h"
#include "editor/fertility.h"
#include "editor/island_edits.h"
#include "editor/terrain_clip.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

// The kind is held as a byte, which lets in_range and the last-kind check compare it as a number.
EditorRequest::EditorRequest(Kind of) : kind(static_cast<std::uint8_t>(of)) {}
EditorRequest::EditorRequest(const EditorRequest& other) = default;
EditorRequest::EditorRequest(EditorRequest&& other) noexcept = default;
EditorRequest& EditorRequest::operator=(const EditorRequest& other) = default;
EditorRequest& EditorRequest::operator=(EditorRequest&& other) noexcept = default;
EditorRequest::~EditorRequest() = default;

namespace {

using Kind = EditorRequest::Kind;

bool of_kind(const EditorRequest& request, std::initializer_list<Kind> kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [&](Kind kind) { return request.is(kind); });
}

// Both ends count as inside. The test rests on the order of the enumerators in Kind, so a kind
// inserted between two ends is routed with that group.
bool in_range(const EditorRequest& request, Kind first, Kind last) {
    return request.kind >= static_cast<std::uint8_t>(first) &&
           request.kind <= static_cast<std::uint8_t>(last);
}

// The requests that throw the map's changes away.
bool discards(const EditorRequest& request) {
    // A kind listed here both asks before changes are lost and closes an open dice preview, so a
    // new request that replaces the map belongs in this list.
    return of_kind(request, {Kind::new_map, Kind::open_map, Kind::leave});
}

// The map picture is the screenshot's file with the program's name at its
// front replaced by "map", so that it keeps the date and a clash's number.
fs::path map_image_path(const fs::path& screenshot) {
    constexpr std::size_t kProgramName = 8;
    std::string name = hc::path_to_utf8(screenshot.filename());
    // Exactly the first eight bytes give way: "abcdefgh_01.png" would become "map_01.png". A name
    // shorter than that is replaced whole, since the count is capped at its length.
    name.replace(0, std::min(kProgramName, name.size()), "map");
    return screenshot.parent_path() / hc::path_from_utf8(name);
}

}  // namespace

// The order of the steps matters: the drag is closed before the test for changes, so its
// placements count as changes, and the preview is dealt with before the question. The confirmed
// flag skips the question only, not the steps before it.
void MapViewer::editor_request(const EditorRequest& request, bool confirmed) {
    // Kinds past the last one stop here, before serve_editor_request casts the byte back to Kind.
    if (!editor_session || request.kind > EditorRequest::kLastKind) return;
    // Sound requests leave before the drag is ended, so moving a volume slider neither closes a
    // stroke nor meets the preview's refusal.
    if (of_kind(request, {Kind::sound_switch, Kind::sound_volume, Kind::test_sound})) {
        editor_sound_request(request);
        return;
    }
    // A drag's placements are in the world already: they become their undo
    // step before any request can step, save or play the history.
    if (editor_session->stroke) editor_end_stroke();
    editor_end_objects();
    if (!editor_request_past_preview(request)) return;
    if (discards(request) && !editor_may_discard(request, confirmed)) return;
    serve_editor_request(request);
}

// Returns true if the request should go on to be served. While a plan is open, false means that it
// was handled here or refused with a notice, and the caller must not serve it again.
bool MapViewer::editor_request_past_preview(const EditorRequest& request) {
    if (!editor_session->plan) return true;
    if (discards(request)) {
        // A request that discards the map closes the preview at once, even if the user then says
        // no to the question that may follow.
        editor_end_preview();
        return true;
    }
    if (of_kind(request, {Kind::dice_roll, Kind::dice_back})) {
        editor_rules_request(request);
        return false;
    }
    if (request.is(Kind::key_help)) {
        if (input) input->show_key_help();
        return false;
    }
    editor_notice(ui::tr("editor.preview.busy"), true, "the dice preview shows a roll");
    return false;
}

// Returns true if the request may go ahead now. An unchanged map needs no question, and without a
// hud there is nobody to ask, so the changes are given up as if confirmed.
bool MapViewer::editor_may_discard(const EditorRequest& request, bool confirmed) {
    if (!editor_map_changed()) return true;
    if (!confirmed && hud) {
        // The request is copied because the caller's one may be gone when the answer arrives;
        // answer_editor_question picks this copy up.
        pending_request = request;
        hud->ask(ui::tr("editor.discard"));
        return false;
    }
    // The recovery goes only once the loss of the changes is settled, so it is still there while
    // the question stands open.
    drop_editor_recovery();
    return true;
}

// The groups with a page of their own are tried first as ranges of kinds, and the switch takes the
// single ones. A kind that falls within a range never reaches the switch, so a case for it there
// would be dead.
void MapViewer::serve_editor_request(const EditorRequest& request) {
    EditorSession& session = *editor_session;
    if (in_range(request, Kind::place_island, Kind::cancel_placing)) return editor_island_request(request);
    if (in_range(request, Kind::place_placeholder, Kind::change_placeholder))
        return editor_placeholder_request(request);
    if (in_range(request, Kind::city_name, Kind::city_trade_reset)) return editor_city_request(request);
    if (in_range(request, Kind::ship_cargo, Kind::ship_route)) return editor_ship_request(request);
    if (in_range(request, Kind::unit_patrol, Kind::unit_stop_patrol)) return editor_unit_request(request);
    if (in_range(request, Kind::player, Kind::neutral_relations)) return editor_players_request(request);
    if (in_range(request, Kind::rules_source, Kind::dice_back)) return editor_rules_request(request);
    if (in_range(request, Kind::add_goal, Kind::goal_text)) return editor_goals_request(request);
    if (in_range(request, Kind::scenario_step, Kind::scenario_text)) return editor_scenario_request(request);
    if (in_range(request, Kind::marker_rename, Kind::script_remove)) return editor_markers_request(request);
    switch (static_cast<Kind>(request.kind)) {
        case Kind::new_map:
            return editor_new_map(request.new_map);
        case Kind::open_map:
            return editor_open_listed(request.index);
        case Kind::save:
            return editor_save_request();
        case Kind::save_as:
            return editor_save_as(request.text);
        case Kind::undo:
            return editor_step(false);
        case Kind::redo:
            return editor_step(true);
        case Kind::leave:
            return leave_editor();
        case Kind::list_files:
            return list_editor_files();
        case Kind::view_toggle:
            return editor_view_toggle(request.index);
        case Kind::check:
            // The lines are kept in the session as well as summed up on stderr, so each check
            // replaces the result of the one before.
            session.check_lines = editor_check();
            std::fprintf(stderr, "editor: %s\n", check_summary(session.check_lines).c_str());
            return;
        case Kind::world_size:
            return editor_world_size(request.width, request.height);
        case Kind::fertility:
        case Kind::random_fertility:
            return editor_fertility(request);
        case Kind::save_island:
            return editor_save_island(request.index);
        case Kind::island_files:
            return list_island_files();
        case Kind::load_island:
            return editor_load_listed_island(request.index, request.island_climate);
        case Kind::terrain_brush:
            return editor_terrain_request(request);
        case Kind::copy_terrain:
            return editor_copy_terrain();
        case Kind::turn_terrain:
            session.clip = editor::turned(session.clip, buildings);
            return;
        case Kind::mirror_terrain:
            session.clip = editor::mirrored(session.clip, buildings);
            return;
        case Kind::object_brush:
            return editor_objects_request(request);
        case Kind::key_help:
            if (input) input->show_key_help();
            return;
        case Kind::test_play:
            // Index 0 means no particular slot, and others count from one: 1 gives slot 0 and 5
            // gives slot 4. The cap at 255 comes before the cast, so 257 gives 255 and doesn't
            // wrap round to 0.
            return editor_test_play(request.index == 0
                                        ? std::nullopt
                                        : std::optional<std::uint8_t>(static_cast<std::uint8_t>(
                                              std::min<std::uint64_t>(request.index - 1, 255))));
        case Kind::recover:
            return editor_recover();
        case Kind::go_to_island:
            return editor_go_to_island(request.index);
        case Kind::map_image:
            return editor_map_image();
        case Kind::find:
            return editor_go_to_found(request.index);
        case Kind::package_save:
            return editor_package_request(request);
        case Kind::campaign_add:
        case Kind::campaign_remove:
            return editor_campaign(request.text, request.is(Kind::campaign_add));
        default:
            return;
    }
}

// --- the kinds served here --------------------------------------------------

void MapViewer::editor_new_map(const EditorNewMap& map) {
    // The settings are remembered before the attempt, so they are kept even if making the map
    // fails.
    last_new_map = map;
    const auto made = editor_new(map);
    if (made.ok()) return;
    editor_notice(ui::tr("editor.new_failed", {ui::error_text(made.error(), "editor")}), true,
                  made.error().message);
}

void MapViewer::editor_open_listed(std::uint64_t index) {
    if (index >= editor_files.size()) return;
    // A copy, so the path stays valid even if the list is filled anew while the map opens.
    const fs::path path = editor_files[index];
    const auto opened = editor_open(path, editor_slot_of(path));
    if (opened.ok()) return;
    editor_notice(ui::tr("editor.open_failed", {ui::error_text(opened.error(), "editor")}), true,
                  opened.error().message);
}

void MapViewer::editor_save_request() {
    EditorSession& session = *editor_session;
    // The order decides where a map goes that has several homes: the game slot comes first, then
    // the package, then the file. A map with none of them makes the panel ask for a name.
    if (session.slot) return editor_save_game();
    if (!session.package.empty()) return editor_save_to_package(session.package, session.package_scenario);
    if (!session.file.empty()) {
        (void)editor_save(session.file);
        return;
    }
    if (hud && hud->editor_panel) hud->editor_panel->ask_name(session.name);
}

void MapViewer::editor_save_as(std::string_view text) {
    const std::string name = EditorPanel::clean_name(text);
    if (name.empty()) return;
    const fs::path file =
        own_scenario_folder() / hc::path_from_utf8(hc::cp1252_to_utf8(name) + std::string(kScenarioEnding));
    // Only a successful save drops the package, so after a failure the next plain save still goes
    // there. Left in place, the package would win over the file in editor_save_request.
    if (!editor_save(file) || !editor_session) return;
    editor_session->package.clear();
    editor_session->package_scenario.clear();
}

// Undo and redo differ only in the direction. The step's name and the old markers must be fetched
// before the history moves, since afterwards next_undo and next_redo speak of other steps.
void MapViewer::editor_step(bool forward) {
    EditorSession& session = *editor_session;
    editor::History& history = session.document.history;
    sim::World& world = *session.document.world;
    // The step's catalogue key is made from the operation's name.
    const std::string key = "editor.step." + std::string(forward ? history.next_redo() : history.next_undo());
    const std::string step = ui::tr(key);
    // A copy and not a reference, because the step may change world.markers and
    // editor_markers_stepped needs the state before it.
    const std::vector<sim::ScenarioMarker> markers = world.markers;
    if (!(forward ? history.redo(world) : history.undo(world))) return;
    editor_islands_changed();
    editor_markers_stepped(markers);
    editor_notice(ui::tr(forward ? "editor.redone" : "editor.undone", {step}), false,
                  forward ? "redo" : "undo");
}

void MapViewer::editor_view_toggle(std::uint64_t index) {
    // The panel's third switch is the coordinates: the frame rate has a key.
    constexpr std::array<std::size_t, 3> kSwitches = {0, 1, 3};
    // Index 2 flips entry 3, and entry 2 can't be reached from here. An index past the table does
    // nothing.
    if (index < kSwitches.size()) view_switches[kSwitches[index]] = !view_switches[kSwitches[index]];
}

void MapViewer::editor_world_size(std::uint32_t width, std::uint32_t height) {
    EditorSession& session = *editor_session;
    const sim::World& world = *session.document.world;
    if (world.island_use(0) == 4) {
        editor_notice(ui::tr("editor.islands.in_use.game"), true, "the map of a running game");
        return;
    }
    // The resized edit is built against the unchanged world, so a refusal leaves the map as it
    // was.
    editor::IslandEdit resized = editor::resize_world(world, width, height, buildings);
    if (!resized.ok()) {
        editor_notice(ui::tr("editor.world_size.failed"), true, resized.error().message);
        return;
    }
    session.document.perform(std::move(resized).value());
    editor_islands_changed();
    editor_notice(ui::tr("editor.world_size.done", {std::to_string(width), std::to_string(height)}), false,
                  "map size changed");
}

void MapViewer::editor_fertility(const EditorRequest& request) {
    EditorSession& session = *editor_session;
    const sim::World& world = *session.document.world;
    // The fertility field has two meanings: the value to set for one kind, and for the other a
    // switch in which anything but 0 means on.
    auto edit = request.is(Kind::fertility)
                    ? editor::set_fertility(world, request.index, request.fertility)
                    : editor::set_random_fertility(world, request.index, request.fertility != 0);
    // The page offers only what fits, so a refusal has nothing to tell.
    if (edit.ok()) session.document.perform(std::move(edit).value());
}

void MapViewer::list_island_files() {
    // Uses the same two lists that editor_open_listed reads, so an index is only good for the
    // listing filled last.
    editor_files.clear();
    editor_entries.clear();
    for (fs::path& path : files_in(own_island_folder(), {".tavro", ".scp"})) {
        editor_entries.push_back({shown_name(path), ui::tr("editor.islands.own_files")});
        // The path is moved away only after shown_name has read it. One entry goes into each list
        // per file, which keeps a shown row's index equal to its file's.
        editor_files.push_back(std::move(path));
    }
}

void MapViewer::editor_load_listed_island(std::uint64_t index, std::uint8_t climate) {
    if (index >= editor_files.size()) return;
    std::uint8_t south = climate;
    const std::vector<sim::Climate>& climates = editor_session->document.world->balance.climates;
    // Climates 0 and 1 stand for themselves, and from 2 on they count into the balance's list: 3
    // reads climates[1] and takes its like. A number past the list is kept, and the mask below
    // then leaves its lowest bit, so 5 gives 1.
    if (climate >= 2 && climate - 2u < climates.size()) south = climates[climate - 2u].like;
    editor_load_island(editor_files[index], static_cast<std::uint8_t>(south & 1));
}

void MapViewer::editor_copy_terrain() {
    EditorSession& session = *editor_session;
    // Without a selected area the clip from an earlier copy stays as it is.
    if (!session.area) {
        editor_notice(ui::tr("editor.terrain.refused.no_copy"), true, "nothing selected");
        return;
    }
    const EditorArea& area = *session.area;
    session.clip = editor::copy_terrain(*session.document.world, buildings, area.island, area.x0, area.y0,
                                        area.x1, area.y1);
    editor_notice(ui::tr("editor.terrain.copied",
                         {std::to_string(session.clip.width), std::to_string(session.clip.height)}),
                  false, "terrain copied");
}

void MapViewer::editor_go_to_island(std::uint64_t index) {
    const sim::World& world = *editor_session->document.world;
    if (index >= world.islands.size()) return;
    const sim::WorldIsland& island = world.islands[index];
    // The view goes to the middle of the island while the pick carries its corner: an island at x
    // 100 with a width of 40 is centred on x 120 and picked at 100.
    camera.center_on({island.x + island.map.width / 2, island.y + island.map.height / 2});
    editor_pick(EditorPick{EditorPick::island, static_cast<std::uint16_t>(index),
                           static_cast<std::int32_t>(island.x), static_cast<std::int32_t>(island.y), 0});
}

void MapViewer::editor_map_image() {
    const sim::World& world = *editor_session->document.world;
    const hc::PngImage picture = editor::map_image(world, buildings, 2);
    const fs::path file = map_image_path(next_screenshot_path());
    std::error_code ignored;
    // The error needs no report of its own: if the folder is missing, writing the file fails and
    // that is told below.
    fs::create_directories(file.parent_path(), ignored);
    // Counted in 64 bits from the first factor on, four bytes a pixel; a picture of 40000 by 40000
    // needs 6.4 billion bytes, more than 32 bits hold.
    const std::uint64_t bytes = std::uint64_t{picture.width} * picture.height * 4;
    // The size is compared before the span is made, so a picture with too few pixels becomes an
    // error and the writer doesn't read past the buffer.
    hc::Result<hc::Ok> written =
        bytes > picture.pixels.size()
            ? hc::Result<hc::Ok>(hc::Error{hc::ErrorKind::damaged, "the map picture is incomplete"})
            : hc::write_png_rgba(file, picture.width, picture.height,
                                 std::span<const std::uint8_t>(picture.pixels.data(), bytes));
    if (!written.ok()) {
        editor_notice(ui::tr("editor.export_image.failed", {ui::error_text(written.error(), "editor")}), true,
                      written.error().message);
        return;
    }
    editor_notice(ui::tr("editor.export_image.done", {hc::utf8_to_cp1252(hc::path_to_utf8(file.filename()))}),
                  false, "map picture " + hc::path_to_utf8(file));
}

void MapViewer::editor_go_to_found(std::uint64_t index) {
    const std::string text = hud && hud->editor_panel ? hud->editor_panel->find_text() : std::string();
    // The request brings only an index, so the search runs again with the panel's present text and
    // the index counts in that result.
    const std::vector<Found> found = editor_find(text);
    if (index >= found.size()) return;
    camera.center_on(found[index].tile);
    editor_pick(found[index].pick);
}

void MapViewer::editor_package_request(const EditorRequest& request) {
    // The candidates are gathered anew for each request, and an index past them saves nothing.
    const std::vector<std::string> candidates = editor_package_candidates();
    if (request.index < candidates.size()) editor_save_to_package(candidates[request.index], request.text);
}

// --- sound ------------------------------------------------------------------

void MapViewer::editor_sound_request(const EditorRequest& request) {
    if (request.is(Kind::test_sound)) {
        // The test plays without touching or saving the settings.
        if (sound) sound->test_effects();
        return;
    }
    audio::AudioSettings& audio = settings.audio;
    if (request.is(Kind::sound_switch)) {
        (request.index == 0 ? audio.music : audio.effects) = request.value != 0;
    } else if (request.is(Kind::sound_volume)) {
        // The slider's 0 to 4000 becomes -4000 to 0, so 1000 is stored as -3000. The cap comes
        // before the cast, which makes 9000 give 0, the top of the range.
        const std::int32_t volume =
            static_cast<std::int32_t>(std::min<std::uint32_t>(request.value, 4000)) - 4000;
        (request.index == 0 ? audio.music_volume : audio.effect_volume) = volume;
    } else {
        return;
    }
    if (sound) sound->set_settings(audio);
    // A live change is heard at once but not written out; it takes a request without the flag to
    // save the settings.
    if (!request.live) save_settings();
}

// --- the question -----------------------------------------------------------

bool MapViewer::answer_editor_question(std::int32_t value) {
    // False tells the caller that the answer belongs to no editor question.
    if (!pending_request) return false;
    const EditorRequest request = std::move(*pending_request);
    // Moving the request out leaves the optional filled, so it has to be emptied by hand, and
    // before the request runs, or a later answer would find it again.
    pending_request.reset();
    const bool yes = value != 0;
    if (yes && request.is(Kind::leave) && request.text == "quit") {
        drop_editor_recovery();
        std::fputs("quit: the key for quitting (Ctrl+Q), the editor's changes discarded\n", stderr);
        running = false;
    } else if (yes) {
        // Goes through the whole entry again, now confirmed, so editor_may_discard doesn't ask a
        // second time.
        editor_request(request, true);
    } else if (request.is(Kind::recover)) {
        // A no to recovering drops the recovery; a no to the other questions leaves everything as
        // it stands.
        drop_editor_recovery();
    }
    return true;
}

// Returns true if it has put the question and the quit must wait for the answer. It returns false
// when nothing has changed, when there is no hud or when a question is open already.
bool MapViewer::editor_quit_asked() {
    // During a test game the map waits in the stash, changes and all.
    const bool changed = editor_map_changed() || (test_play && test_play->session.document.changed());
    if (!changed || !hud || hud->question) return false;
    EditorRequest request(Kind::leave);
    // The text marks this leave as a quit: answer_editor_question ends the program on it, where a
    // plain leave only closes the editor.
    request.text = "quit";
    pending_request = std::move(request);
    hud->ask(ui::tr("editor.discard"));
    return true;
}

}  // namespace tavro::app
