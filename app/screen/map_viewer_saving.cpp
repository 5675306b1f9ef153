/*
 * Writes the running game to disk, by hand or as an autosave, and keeps the slot list and the
 * settings file. Both kinds of save pass through prepare_save, which resolves the path, refuses
 * the installation folder and copies the unit groups into the world. A save by hand encodes and
 * writes before it returns, while an autosave encodes in the frame and leaves packing and writing
 * to a task held in autosave_job. finish_autosave collects that task, and save_game waits for it
 * before it writes. A slot enters the list through remember_slot only after its write has
 * succeeded.
 */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>

#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "halvkit/core/files.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// Changes A to Z alone, whatever the locale: ".GAM" becomes ".gam", and the bytes of other letters
// stay as they are.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Whether the path lies in the folder or is the folder: by their names, or
// through a link, by some folder on the way up that is the same folder.
bool inside(const fs::path& target, const fs::path& folder) {
    // Works on names alone: from /game to /game/saves/a the way is saves/a, which lies inside, and
    // to /home/a it is ../home/a, which does not. The folder itself gives "." and counts as
    // inside.
    const fs::path relative = target.lexically_relative(folder);
    if (!relative.empty() && *relative.begin() != "..") return true;
    // One folder can have two names, so each level of the path is also compared on disk. A level
    // that does not exist yet, such as a new file, gives an error and the walk goes on with its
    // parent.
    fs::path step = target;
    while (!step.empty()) {
        std::error_code error;
        if (fs::equivalent(step, folder, error) && !error) return true;
        const fs::path parent = step.parent_path();
        // The root is its own parent; without this check the loop would not end there.
        if (parent == step) break;
        step = parent;
    }
    return false;
}

}  // namespace

hc::Result<hc::Ok> write_save_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (path.has_parent_path()) {
        std::error_code ignored;
        fs::create_directories(path.parent_path(), ignored);
    }
    return hc::write_file_atomic(path, bytes);
}

fs::path MapViewer::save_folder() const {
    return data_folder() / "saves";
}

std::uint8_t MapViewer::human_players() const {
    const auto& players = state->world.players;
    return static_cast<std::uint8_t>(std::count_if(players.begin(), players.end(), [](const sim::Player& p) {
        return p.kind == sim::PlayerKind::human;
    }));
}

// A failed write is only logged, so callers are not told and the settings in memory stay in force.
void MapViewer::save_settings() {
    const std::string text = write_settings(settings);
    const fs::path path = data_folder() / "settings.cfg";
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const auto written = hc::write_file_atomic(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written.ok()) std::fprintf(stderr, "settings: %s\n", written.error().message.c_str());
}

// Returns the resolved path to write to. The target need not exist yet, which is why
// weakly_canonical is used. All checks come before the world is touched, so a refused save changes
// nothing in it.
hc::Result<fs::path> MapViewer::prepare_save(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::absolute(path, error);
    if (!error) target = fs::weakly_canonical(target, error);
    fs::path install;
    if (!error) install = fs::weakly_canonical(directory.root, error);
    // A path that cannot be resolved cannot be compared with the installation either, so it is
    // refused rather than let through.
    if (error || target.empty() || install.empty()) {
        const std::string reason = error ? error.message() : std::string("the path is empty");
        return hc::Error{hc::ErrorKind::not_found, "cannot check the savegame's path " +
                                                       hc::path_to_utf8(path) +
                                                       " against the installation: " + reason};
    }
    if (inside(target, install)) {
        return hc::Error{hc::ErrorKind::unsupported,
                         "will not write into the game's installation: " + hc::path_to_utf8(target)};
    }
    // The groups live in the input's selection, but the encoders are given only the world, so they
    // are copied into it just before saving.
    if (local_player != sim::kNoPlayer && input) {
        state->world.set_unit_groups(local_player, input->selection.saved_groups());
    }
    return target;
}

hc::Result<hc::Ok> MapViewer::save_game(const fs::path& path) {
    // Blocks until a running autosave is written and noted, so that two writes do not overlap.
    finish_autosave(true);
    HALVKIT_TRY(const fs::path target, prepare_save(path));
    std::vector<std::uint8_t> bytes;
    // The extension picks the format, whatever its case: "a.GAM" goes through write_savegame, any
    // other name through encode and pack.
    if (lower_ascii(target.extension().string()) == ".gam") {
        HALVKIT_TRY(bytes, sim::write_savegame(state->world, buildings, &state->simulation));
    } else {
        // The same encoding, packing and writing as the autosave's.
        HALVKIT_TRY(const std::vector<std::uint8_t> raw,
                    seams.autosave.encode(state->world, buildings, &state->simulation));
        HALVKIT_TRY(bytes, seams.autosave.pack(raw, sim::SaveOptions{true, true}));
        if (seams.autosave.write) return seams.autosave.write(target, bytes);
    }
    return write_save_file(target, bytes);
}

hc::Result<hc::Ok> MapViewer::save_slot(std::size_t slot, std::string name) {
    // A failed save returns here, so the slot keeps its old name and player count in the list.
    HALVKIT_TRY(std::ignore, save_game(slot_file(save_folder(), slot)));
    log_state_hash("at saving slot " + std::to_string(slot));
    remember_slot(slot, std::move(name), human_players());
    return hc::Ok{};
}

void MapViewer::autosave_if_due() {
    // Collects a finished task first, which frees autosave_job for the next autosave.
    finish_autosave(false);
    // A test game leaves nothing behind.
    if (autosave_job || !hud || hud->menu_open || pending_load || in_test_game()) return;
    // An ended or held-up session's game is not the one the others play.
    if (net_session && (net_session->ended || net_session->stalled)) return;

    const std::uint64_t now = state->simulation.clock_ms;
    const std::int32_t minutes = settings.display.autosave;
    // A changed interval starts counting afresh, and so does a clock that has gone back behind the
    // mark. Without the second test the unsigned difference below would wrap to a huge value and
    // save at once.
    if (minutes != autosave_interval || now < autosave_clock) {
        autosave_clock = now;
        autosave_interval = minutes;
        return;
    }
    // With 10 minutes the save is due once the clock is 600000 ms past the mark. Zero or less
    // turns the autosave off.
    if (minutes <= 0 || now - autosave_clock < static_cast<std::uint64_t>(minutes) * 60000u) return;
    // The mark moves before the attempt, so a failed autosave is tried again after a full interval
    // and not in the next frame.
    autosave_clock = now;
    const auto started = std::chrono::steady_clock::now();

    auto target = prepare_save(slot_file(save_folder(), 0));
    if (!target.ok()) {
        std::fprintf(stderr, "autosave: %s\n", target.error().message.c_str());
        return;
    }
    auto encoded = seams.autosave.encode(state->world, buildings, &state->simulation);
    if (!encoded.ok()) {
        std::fprintf(stderr, "autosave: %s\n", encoded.error().message.c_str());
        return;
    }
    AutosaveJob job;
    // Counted now, because the slot list should describe the encoded state and players may change
    // before the task ends.
    job.humans = human_players();
    job.minutes = minutes;
    job.encode_us = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count());
    job.started = started;

    // The writer owns copies of all it touches, never the game's state.
    auto task = [path = std::move(target).value(), raw = std::move(encoded).value(),
                 pack = seams.autosave.pack, write = seams.autosave.write]() -> hc::Result<hc::Ok> {
        HALVKIT_TRY(const std::vector<std::uint8_t> bytes, pack(raw, sim::SaveOptions{true, true}));
        return write ? write(path, bytes) : write_save_file(path, bytes);
    };
    // std::async throws when it cannot start a thread. The job then never reaches autosave_job, so
    // a later autosave is not held up.
    try {
        job.result = std::async(std::launch::async, std::move(task));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "autosave: the savegame could not be written: %s\n", failure.what());
        return;
    }
    autosave_job = std::move(job);
}

// Without wait it returns at once unless the task is done, so a frame is not held up; with wait
// the get below blocks until the end.
void MapViewer::finish_autosave(bool wait) {
    if (!autosave_job) return;
    if (!wait && autosave_job->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // The job leaves the member before its result is read, so a failure too leaves room for the
    // next autosave.
    AutosaveJob job = std::move(*autosave_job);
    autosave_job.reset();
    hc::Result<hc::Ok> result = hc::Ok{};
    // get throws again what the task threw; here it becomes an error and is logged like any other.
    try {
        result = job.result.get();
    } catch (const std::exception& failure) {
        result = hc::Error{hc::ErrorKind::platform,
                           std::string("the savegame could not be written: ") + failure.what()};
    }
    if (!result.ok()) {
        std::fprintf(stderr, "autosave: %s\n", result.error().message.c_str());
        return;
    }
    remember_slot(0, "lastgame", job.humans);
    const auto all =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - job.started);
    std::fprintf(
        stderr, "autosave: kept as %s after %d minutes of game time (%.1f ms in the frame, %lld ms in all)\n",
        "lastgame", job.minutes, static_cast<double>(job.encode_us) / 1000.0,
        static_cast<long long>(all.count()));
}

// Updates the list in memory first and writes slots.cfg last, so when that write fails the new
// entry still holds while the program runs.
void MapViewer::remember_slot(std::size_t slot, std::string name, std::uint8_t humans) {
    const fs::path folder = save_folder();
    slots.set(slot, std::move(name), humans);
    read_slot_meta(slots, folder, slot);
    ++slot_generation;
    show_slots();
    const std::string text = write_slots(slots);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const auto written = hc::write_file_atomic(
        folder / "slots.cfg", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written.ok()) std::fprintf(stderr, "slots: %s\n", written.error().message.c_str());
}

}  // namespace tavro::app
