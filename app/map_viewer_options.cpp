/*
 * Loads the player's settings and save slots from disk and applies them to the viewer: sound,
 * language, sea creature interval and the HUD's slot list. load_options drives this and calls
 * apply_language only after parsing, because the language may come from the settings. The other
 * methods turn load damage and named messages into notices, fit the HUD and camera to the window,
 * and clear the running flag.
 */
#include <algorithm>
#include <cstdio>

#include "app/data_folder.h"
#include "app/display_settings.h"
#include "app/map_viewer.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/clock.h"
#include "ui/catalogue.h"
#include "ui/language_detection.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// An unreadable file gives nullopt, so load_options keeps the values it has; an empty file gives
// an empty string, which is still parsed.
std::optional<std::string> read_text(const fs::path& path) {
    auto bytes = hc::read_file(path);
    if (!bytes.ok()) return std::nullopt;
    return std::string(bytes.value().begin(), bytes.value().end());
}

}  // namespace

void MapViewer::apply_language() {
    // The option wins over the setting; "auto" or an empty code falls through to detection from
    // the installation.
    std::string code = options.language;
    if (code.empty() && settings.language != "auto") code = settings.language;
    if (code.empty()) {
        const auto texts = assets::TextTable::load(directory);
        // A text table that fails to load is passed as null, leaving detection with the directory.
        code = ui::installation_language(directory, texts.ok() ? &texts.value() : nullptr);
    }
    ui::set_language(code, data_folder() / "locale", package_folders);
    language_applied = true;
    std::fprintf(stderr, "language: %s\n", ui::current_language().c_str());
}

void MapViewer::load_options() {
    if (sound) settings.audio = sound->settings();
    if (const auto text = read_text(data_folder() / "settings.cfg")) {
        settings = parse_settings(*text, settings);
        if (sound) sound->set_settings(settings.audio);
    }
    apply_language();
    // Negative settings count as 0. The value is widened before the multiplication, so it cannot
    // overflow: 30 becomes 30000.
    ambient.set_sea_creatures_every(static_cast<std::uint64_t>(std::max(settings.sea_creatures_every, 0)) *
                                    1000u);

    const fs::path folder = save_folder();
    if (const auto text = read_text(folder / "slots.cfg")) slots = parse_slots(*text);
    find_last_game(slots, folder);
    read_slot_meta(slots, folder, std::nullopt);
    ++slot_generation;
    if (hud) {
        hud->slot_names = slots.names;
        hud->slot_humans = slots.humans;
        hud->slot_details = slot_details(slots);
    }
}

void MapViewer::report_load_problems(std::size_t count) {
    // A damaged simulation state counts as one more problem: 3 with damage are reported as 4.
    const std::uint64_t total = std::uint64_t{count} + (state->simulation.state_damaged != 0 ? 1u : 0u);
    load_problems = total;
    if (total == 0) return;
    const std::string number = std::to_string(total);
    presenter.notify(ui::tr("notice.load_problems", {number}), "notice.load_problems " + number,
                     halvkit::platform::ticks_ms());
}

bool MapViewer::announce(std::string_view id, const MessageTable::Fields& fields,
                         std::optional<std::pair<double, double>> point, std::optional<std::uint8_t> player) {
    // The result tells whether the id is known, not whether anything was shown.
    const auto index = messages.find(id);
    if (!index) return false;
    Announcement announcement;
    announcement.message = *index;
    announcement.text = messages.text(*index, ui::current_language(), fields);
    if (point) {
        announcement.x = point->first;
        announcement.y = point->second;
        announcement.has_point = true;
    }
    announcement.player = player;
    show_notices({announcement});
    return true;
}

void MapViewer::show_notices(const std::vector<Announcement>&) {
    // The sound, which speaks a message and asks for its video, plays
    // nothing yet; there is nothing else to show.
}

void MapViewer::lay_out() {
    if (!hud || !window) return;
    int width = 0;
    int height = 0;
    window->output_size(width, height);
    const double scale = ui_scale_for(settings.display.ui_scale, width, height, window->display_scale());
    const auto [map_width, map_height] = hud->layout(width, height, scale);
    // The camera gets the map area the HUD leaves, not the window's size.
    camera.set_screen(map_width, map_height, camera.scale);
}

void MapViewer::quit() {
    // No map editor exists yet, so there is never an edited map to keep.
    std::fputs("quit: the key for quitting (Ctrl+Q)\n", stderr);
    running = false;
}

}  // namespace tavro::app
