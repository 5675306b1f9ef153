/*
 * Keeps a copy of the edited map with unsaved changes on disk, so that it can be offered again
 * after a crash. editor_keep_recovery is meant to be called repeatedly: it compares the history's
 * serial with the saved one, then writes the map and a small text note, waits, or removes both
 * files. editor_offer_recovery asks about a file it finds, and editor_recover opens it and uses
 * the note to restore the map's name and origin. The members recovery_since, recovery_serial and
 * recovery_written carry the state between calls.
 */
#include "app/editor/editor_recovery.h"

#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/clock.h"
#include "sim/save/savegame.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

// A changed map is written at most this often.
constexpr std::uint64_t kRecoveryEvery = 60000;
// The note holds a path and a name; anything longer is no note of ours.
constexpr std::uint64_t kMostNoteBytes = 65536;

void log_no_recovery(const hc::Error& error) {
    std::fprintf(stderr, "editor: no recovery: %s\n", error.message.c_str());
}

}  // namespace

fs::path recovery_note(const fs::path& recovery_file) {
    fs::path note = recovery_file;
    note.replace_extension(".txt");
    return note;
}

EditorFile read_recovery_note(const fs::path& recovery_file) {
    const auto head = hc::read_file_head(recovery_note(recovery_file), kMostNoteBytes);
    // An overlong note is dropped whole, not cut, since a cut path would name another file.
    if (!head.ok() || head.value().size > kMostNoteBytes) return {};
    const std::vector<std::uint8_t>& bytes = head.value().bytes;
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.find('\n');
    // Without a line break the whole text is the origin path and the shown name stays empty.
    if (end == std::string::npos) return {text, {}};
    std::string name = text.substr(end + 1);
    // Removes the one line break the writer puts after the name: "a/b\nBay\n" gives the path "a/b"
    // and the name "Bay".
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return {text.substr(0, end), std::move(name)};
}

fs::path MapViewer::editor_recovery_file() const {
    return data_folder() / "editor-recovery.tavro";
}

std::uint64_t MapViewer::recovery_clock() const {
    // Real time, never the scripted fixed clock: a crash happens in real time.
    return seams.real_ms ? seams.real_ms() : halvkit::platform::real_ticks_ms();
}

void MapViewer::editor_keep_recovery(bool now) {
    if (!editor_session) return;
    // A file written now is the map as the history holds it.
    if (now) editor_end_objects();
    const EditorSession& session = *editor_session;
    const std::uint64_t serial = session.document.history.current_serial();
    // Equal serials mean nothing is unsaved, also after undoing back to the saved state. The copy
    // has no more use then, and the waiting time starts afresh with the next change.
    if (serial == session.document.saved_serial) {
        if (recovery_written) drop_editor_recovery();
        recovery_since = 0;
        return;
    }
    if (recovery_written && serial == recovery_serial) return;
    // 0 means no cycle, so the clock's first millisecond counts as the next.
    const std::uint64_t t = std::max<std::uint64_t>(recovery_clock(), 1);
    // A stroke or placement still under way is not in the history yet, so writing waits for a
    // later call.
    if (session.stroke || session.stroke_active || !session.pending.empty() || session.plan) return;
    if (!now) {
        // The first call that sees a change only starts the clock: seen at 5000, the map is
        // written by the first timed call at 65000 or later.
        if (recovery_since == 0) {
            recovery_since = t;
            return;
        }
        if (t - recovery_since < kRecoveryEvery) return;
    }
    // Set before the write is tried, so a failing disk is not tried again on the very next timed
    // call.
    recovery_since = t;
    recovery_serial = serial;
    const auto bytes =
        sim::write_game(*session.document.world, buildings, nullptr, sim::SaveOptions{true, false});
    if (!bytes.ok()) return log_no_recovery(bytes.error());
    const fs::path file = editor_recovery_file();
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    // A slot goes before a file. A map with neither leaves the note's first line empty.
    const fs::path origin = session.slot ? slot_file(save_folder(), *session.slot) : session.file;
    const std::string note = hc::path_to_utf8(origin) + "\n" + session.name + "\n";
    // The map is written before its note, and a failure of the note is ignored: without one, the
    // map can still be recovered as a new map.
    const auto written = hc::write_file_atomic(file, bytes.value());
    if (!written.ok()) return log_no_recovery(written.error());
    (void)hc::write_file_atomic(recovery_note(file),
                                std::span(reinterpret_cast<const std::uint8_t*>(note.data()), note.size()));
    recovery_written = true;
}

void MapViewer::drop_editor_recovery() {
    const fs::path file = editor_recovery_file();
    std::error_code ignored;
    // The message appears only if there was a file to remove; calling this without one does no
    // harm.
    if (fs::remove(file, ignored)) std::fputs("editor: recovery removed\n", stderr);
    fs::remove(recovery_note(file), ignored);
    recovery_written = false;
}

void MapViewer::editor_offer_recovery() {
    if (!editor_session || !hud) return;
    const fs::path file = editor_recovery_file();
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || !fs::exists(status)) return;
    const EditorFile note = read_recovery_note(file);
    // The question's answer acts on this stored request, so it is set before the question is
    // shown.
    pending_request = EditorRequest(EditorRequest::Kind::recover);
    hud->ask(
        ui::tr("editor.recover.ask", {note.group.empty() ? ui::tr("editor.recover.new_map") : note.group}));
}

void MapViewer::editor_recover() {
    const fs::path file = editor_recovery_file();
    const EditorFile note = read_recovery_note(file);
    // The note is outside input: it binds the map only to a slot or an own
    // file, and every later save still goes through prepare_save.
    const fs::path origin = hc::path_from_utf8(note.name);
    const std::optional<std::uint64_t> slot = editor_slot_of(origin);
    const auto opened = editor_open(file, slot);
    if (!opened.ok()) {
        editor_notice(ui::tr("editor.open_failed", {ui::error_text(opened.error(), "editor")}), true,
                      opened.error().message);
        return;
    }
    EditorSession& session = *editor_session;
    // The origin is kept as the file only if it is an own file and no slot; otherwise the path
    // stays empty.
    session.file = own_file(origin) && !slot ? origin : fs::path();
    session.name = note.group;
    // No serial the history reaches equals this value, so the map counts as unsaved and the next
    // editor_keep_recovery does not drop the file.
    session.document.saved_serial = std::numeric_limits<std::uint64_t>::max();
    // The opened file is still on disk; this mark lets editor_keep_recovery remove it once the map
    // has been saved.
    recovery_written = true;
    editor_notice(ui::tr("editor.recover.done"), false,
                  "recovered " + (note.name.empty() ? std::string("a new map") : note.name));
}

}  // namespace tavro::app
