/*
 * Loads the player's settings and savegame slots, keeps the options model in step with them, and
 * carries out the events that the options pages queue. load_options reads both files, picks the
 * language and then fills the models, which show translated texts. Afterwards apply_options takes
 * the queued events out of the interface and passes them one by one to apply_options_event, which
 * changes settings, saves, loads or quits. The same settings, slots and hud serve the smaller
 * helpers for load notices, announcements and layout. Interface, window, sound and input can each
 * be absent, which is why they are tested before use.
 */
#include <algorithm>
#include <cstdio>

#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "app/startup/display_settings.h"
#include "assets/chunk_file.h"
#include "assets/mod_package.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/clock.h"
#include "sim/generation/new_game.h"
#include "sim/world/load_world.h"
#include "ui/catalogue.h"
#include "ui/language_detection.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Nothing is returned for a file that cannot be read, and the callers then keep the values they
// already hold. An empty file gives an empty string, which is still parsed.
std::optional<std::string> read_options_text(const fs::path& path) {
    auto bytes = hc::read_file(path);
    if (!bytes.ok()) return std::nullopt;
    return std::string(bytes.value().begin(), bytes.value().end());
}

}  // namespace

// The language comes from the options first, then from the settings unless they say "auto", and
// last from the installation.
void MapViewer::apply_language() {
    std::string code = options.language;
    if (code.empty() && settings.language != "auto") code = settings.language;
    if (code.empty()) {
        // The texts are loaded just for this last choice. If that fails, a null pointer goes along
        // and the folder is left to decide.
        const auto texts = assets::TextTable::load(directory);
        code = ui::installation_language(directory, texts.ok() ? &texts.value() : nullptr);
    }
    ui::set_language(code, data_folder() / "locale", package_folders);
    language_applied = true;
    std::fprintf(stderr, "language: %s\n", ui::current_language().c_str());
}

// The order matters. The sound's own values are taken as the starting point, the file is read over
// them, and the result goes back to the sound. The language follows because it depends on the
// settings, and the models come last because they copy settings and slots.
void MapViewer::load_options() {
    if (sound) settings.audio = sound->settings();
    if (const auto text = read_options_text(data_folder() / "settings.cfg")) {
        settings = parse_settings(*text, settings);
        if (sound) sound->set_settings(settings.audio);
    }
    apply_language();
    ambient.set_sea_creatures_every(ambient_config());

    const fs::path folder = save_folder();
    // A missing slots file leaves slots as it was; the searches below still run on it.
    if (const auto text = read_options_text(folder / "slots.cfg")) slots = parse_slots(*text);
    find_last_game(slots, folder);
    read_slot_meta(slots, folder, std::nullopt);
    // Raised once the names and details are complete, so whoever compares the number sees finished
    // slots.
    ++slot_generation;
    fill_options_model();
    fill_main_menu();
}

void MapViewer::fill_options_model() {
    if (!hud) return;
    OptionsModel& model = hud->options_model;
    model.audio = settings.audio;
    model.mission_window = settings.mission_window;
    if (sound) model.tracks = sound->tracks();
    // Slot 0 is not offered for saving; apply_options_event refuses it as well.
    model.first_savable = 1;
    show_slots();
}

// The three lists are indexed by slot and are copied together, so a name does not end up beside
// another slot's details.
void MapViewer::show_slots() {
    if (!hud) return;
    OptionsModel& model = hud->options_model;
    model.slot_names = slots.names;
    model.slot_players = slots.humans;
    model.slot_details = slot_details(slots);
}

// A damaged simulation state counts as one problem more: two warnings and a damaged state give 3.
// The total is stored even when it is zero, which wipes the number of an earlier load.
void MapViewer::report_load_problems(std::size_t count) {
    const std::uint64_t total = std::uint64_t{count} + (state->simulation.state_damaged != 0 ? 1u : 0u);
    load_problems = total;
    if (total == 0) return;
    const std::string number = std::to_string(total);
    presenter.notify(ui::tr("notice.load_problems", {number}), "notice.load_problems " + number,
                     halvkit::platform::ticks_ms());
}

// Returns false and shows nothing when the table has no message with this id, so the caller can
// tell the two cases apart.
bool MapViewer::announce(std::string_view id, const MessageTable::Fields& fields,
                         std::optional<std::pair<double, double>> point, std::optional<std::uint8_t> banner) {
    const auto index = messages.find(id);
    if (!index) return false;
    Announcement announcement;
    announcement.message = *index;
    announcement.text = messages.text(*index, ui::current_language(), fields);
    announcement.place = point;
    announcement.banner = banner;
    show_notices({announcement});
    return true;
}

void MapViewer::lay_out() {
    if (!hud || !window) return;
    int width = 0;
    int height = 0;
    window->output_size(width, height);
    // The scale depends on the window's present size and display, so it is worked out anew for
    // each layout.
    const double scale = ui_scale_for(settings.display.ui_scale, width, height, window->display_scale());
    const ui::Rect map = hud->layout(width, height, scale);
    // The camera gets the map's rectangle, not the whole window, and keeps its own scale.
    camera.set_screen(map.w, map.h, camera.scale);
}

// Gives a world the content held by the screen, replacing what it had. start_endless calls it on
// the fresh world before that world is handed to the screen.
void MapViewer::give_mod_content(sim::World& world) const {
    world.set_factions(factions);
    world.replace_factions(faction_replacements);
    world.balance = balance;
    world.packages = assets::content_of(active_packages);
    world.set_own_buildings(own_buildings);
    world.set_own_figures(own_figures);
    world.set_goods(goods);
    world.set_resident_classes(resident_classes);
    world.set_infra_levels(infra_levels);
}

void MapViewer::exchange_keys() {
    if (!input) return;
    // The keys window's exchange goes through the interface the screen holds
    // now.
    input->parts.hud = hud.get();
    input->update_key_settings();
}

void MapViewer::apply_options() {
    if (!hud) return;
    OptionsModel& model = hud->options_model;
    if (sound) model.playing = sound->playing();
    model.fullscreen = settings.display.fullscreen;
    if (hud->display_changed) {
        // Cleared before the change is applied, so a change raised in the meantime is not wiped
        // out.
        hud->display_changed = false;
        apply_display(hud->display_model.settings);
    }
    exchange_keys();
    std::vector<OptionsEvent> events = std::move(hud->options_events);
    // A moved-from vector has no guaranteed content; clearing it makes sure no event is carried
    // out twice.
    hud->options_events.clear();
    for (const OptionsEvent& event : events) {
        apply_options_event(event);
        // An event can take the interface away, and apply_options_event uses hud without a test,
        // so the rest of the events are dropped then.
        if (!hud) return;
    }
}

// Needs a hud. The slot numbers in events are checked here before they are used as an index or a
// file name.
void MapViewer::apply_options_event(const OptionsEvent& event) {
    OptionsModel& model = hud->options_model;
    switch (event.kind) {
        case OptionsEvent::save: {
            if (event.value == 0 || event.value >= kMostSlots) return;  // slot 0 is the autosave's
            const std::size_t slot = static_cast<std::size_t>(event.value);
            // Slots count from 0 but are shown from 1, so slot 3 without a typed name gets the
            // default name with the number 4.
            std::string name =
                event.text.empty() ? ui::tr("save.default_name", {std::to_string(slot + 1)}) : event.text;
            const auto saved = save_slot(slot, std::move(name));
            if (!saved.ok()) {
                notify(ui::tr("notice.save_failed", {ui::error_text(saved.error(), "save")}),
                       "notice.save_failed");
                return;
            }
            if (sound) sound->speak(121, 2);
            // Reached after a successful save; a failed one returns above and leaves the page open
            // for another try.
            if (const auto action = hud->set_mode(Hud::kInformationPage)) apply_hud(*action);
            return;
        }
        case OptionsEvent::load: {
            if (event.value >= kMostSlots) return;
            const std::size_t slot = static_cast<std::size_t>(event.value);
            const fs::path file = slot_file(save_folder(), slot);
            // An error while looking counts as an empty slot, which is logged but brings up no
            // notice.
            std::error_code error;
            if (!fs::exists(file, error)) {
                std::fprintf(stderr, "load: slot %zu is empty\n", slot + 1);
                return;
            }
            const auto loaded = load_game(file, nullptr);
            if (!loaded.ok()) {
                notify(ui::tr("notice.load_failed", {ui::error_text(loaded.error(), "load")}),
                       "notice.load_failed");
                return;
            }
            // A load waiting for the player's seat says so when it ends.
            if (!pending_load) std::fprintf(stderr, "game loaded: %s\n", hc::path_to_utf8(file).c_str());
            return;
        }
        case OptionsEvent::quit:
            quit_asked = true;
            if (options.confirm) {
                hud->ask(ui::tr(in_test_game() ? "dialog.quit_test_game" : "dialog.quit_game"));
            } else {
                // Without the confirmation the answer 1 goes straight to apply_hud, so both ways
                // of quitting end in the same code.
                apply_hud(Hud::Action{.kind = Hud::Action::Kind::answer, .value = 1});
            }
            return;
        case OptionsEvent::display_mode: {
            // A copy with one field changed; apply_display gets the complete display settings and
            // the others keep their values.
            DisplaySettings display = settings.display;
            display.fullscreen = event.value != 0;
            apply_display(display);
            return;
        }
        case OptionsEvent::display_window:
            open_display_menu();
            return;
        case OptionsEvent::audio_changed:
            settings.audio = model.audio;
            // The sound follows the slider at once, while the file is written when the event's
            // value is 0. This spares a write for each step of the movement.
            if (sound) sound->set_settings(settings.audio);
            // A slider still moving changes the sound but writes nothing yet.
            if (event.value != 0) return;
            if (sound) model.tracks = sound->tracks();
            save_settings();
            return;
        case OptionsEvent::play_track:
            if (sound) sound->play_track(event.text);
            return;
        case OptionsEvent::test_effects:
            if (sound) sound->test_effects();
            return;
        case OptionsEvent::mission_window:
            settings.mission_window = model.mission_window;
            save_settings();
            return;
        default:
            return;
    }
}

void MapViewer::quit() {
    // In the editor the question about quitting comes first; while that is being asked, the
    // program keeps running.
    if (editor_quit_asked()) return;
    std::fputs("quit: the key for quitting (Ctrl+Q)\n", stderr);
    running = false;
}

}  // namespace tavro::app
