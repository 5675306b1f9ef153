/*
 * Saves the game to one fixed file in the save folder, loads it from there and tells the player
 * how it went. Saving and loading build the same path, so there is a single quick slot.
 */
#include <cstdio>

#include "app/screen/map_viewer.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

fs::path MapViewer::quick_save_path() const {
    return save_folder() / "quicksave.tavro";
}

void MapViewer::log_state_hash(std::string_view when) const {
    // Logs only when the frames option is not zero and a game exists.
    if (options.frames == 0 || !state) return;
    std::fprintf(stderr, "state hash %.*s: %016llx\n", static_cast<int>(when.size()), when.data(),
                 static_cast<unsigned long long>(state->simulation.state_hash()));
}

void MapViewer::quick_save() {
    if (in_test_game()) {
        // The key ends a test play rather than saving its game.
        editor_end_test_play();
        return;
    }
    const fs::path path = quick_save_path();
    const auto saved = save_game(path);
    if (!saved.ok()) {
        notify(ui::tr("notice.save_failed", {ui::error_text(saved.error(), "save")}), "notice.save_failed");
        return;
    }
    // Logged only after a successful save, so the hash belongs to a state that was written.
    log_state_hash("at quick save");
    // The log gets the name in UTF-8, the notice in cp1252.
    const std::string name = hc::path_to_utf8(path.filename());
    notify(ui::tr("notice.game_saved", {hc::utf8_to_cp1252(name)}), "notice.game_saved " + name);
}

void MapViewer::quick_load() {
    const fs::path path = quick_save_path();
    // Success does not yet mean that the game is running: the load may wait for an answer, which
    // is checked below before the notice.
    const auto loaded = load_game(path, nullptr);
    if (!loaded.ok()) {
        notify(ui::tr("notice.load_failed", {ui::error_text(loaded.error(), "load")}), "notice.load_failed");
        return;
    }
    // A seat question or the problems' notice stands instead.
    if (pending_load || load_problems != 0) return;
    const std::string name = hc::path_to_utf8(path.filename());
    notify(ui::tr("notice.game_loaded", {hc::utf8_to_cp1252(name)}), "notice.game_loaded " + name);
}

}  // namespace tavro::app
