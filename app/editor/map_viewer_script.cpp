/*
 * Loads Lua script files into a map's scenario_script, reports on the script to the editor model
 * and notes in the map which file it came from. Every load goes through editor_load_script, which
 * refuses an unreadable, oversized or non-UTF-8 file before the document is touched; a script that
 * does not compile is still taken, with a problem notice. A load by index picks from editor_files,
 * so list_script_files has to fill that list first. The path travels in the map's editor_state,
 * written by editor_keep_script_file and read back by editor_find_script_file.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor/editor_script.h"
#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "editor/script_edit.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/script/sandbox.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

using Kind = EditorRequest::Kind;

constexpr std::uint64_t kMostScriptBytes = 1'048'576;
constexpr std::uint64_t kCheckMemory = 33'554'432;
constexpr std::uint64_t kCheckInstructions = 10'000'000;
constexpr std::string_view kScriptLine = "script=";
constexpr std::string_view kScriptEnding = ".lua";

fs::path own_script_folder() {
    return data_folder() / "scripts";
}

// For display only: characters that cp1252 lacks cannot survive the conversion, so files are
// opened by their path and not by this name.
std::string shown_file_name(const fs::path& path) {
    return hc::utf8_to_cp1252(hc::path_to_utf8(path.filename()));
}

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        // Only A to Z change. Bytes above ASCII pass through, which keeps UTF-8 text whole, and
        // the locale plays no part.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return text;
}

bool script_ending(const fs::path& path) {
    // So ".LUA" counts as well. A file named just ".lua" does not, since the standard library sees
    // no extension in such a name.
    return lower_ascii(hc::path_to_utf8(path.extension())) == kScriptEnding;
}

// The map's editor state split at line feeds, the empty lines left out.
std::vector<std::string_view> state_lines(const std::vector<std::uint8_t>& state) {
    // The lines are views into state, so they are valid only until the caller changes it.
    const std::string_view text(reinterpret_cast<const char*>(state.data()), state.size());
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        // The last line may lack a line feed; find then returns npos, which min turns into the end
        // of the text. "a", an empty line and "b" give the two lines "a" and "b".
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (end > from) lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

std::uint64_t line_count(const std::string& script) {
    if (script.empty()) return 0;
    const auto feeds = static_cast<std::uint64_t>(std::count(script.begin(), script.end(), '\n'));
    // A last line without a line feed counts too: "a\nb" and "a\nb\n" are both two lines.
    return feeds + (script.back() == '\n' ? 0 : 1);
}

// --- listing ----------------------------------------------------------------

std::vector<fs::path> script_folder_entries() {
    const fs::path folder = own_script_folder();
    std::error_code ignored;
    // A failure here needs no handling of its own: if the folder is still missing, opening it
    // below sets error and the list stays empty.
    fs::create_directories(folder, ignored);
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    // The error-code form of increment does not throw for a failed read; the loop ends and the
    // entries found so far are kept.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error))
        entries.push_back(entry->path());
    return entries;
}

std::vector<fs::path> kept_script_files(std::vector<fs::path> entries) {
    std::erase_if(entries, [](const fs::path& path) {
        std::error_code error;
        // A file whose type cannot be read counts as not regular and is left out.
        return !script_ending(path) || !fs::is_regular_file(path, error);
    });
    // A directory is read in no fixed order; sorting gives the list a steady one.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void list_script_files(MapViewer& v) {
    // Both lists are filled in step, so that the position of a shown entry is also the index of
    // its path.
    v.editor_files.clear();
    v.editor_entries.clear();
    for (fs::path& path : kept_script_files(script_folder_entries())) {
        v.editor_entries.push_back({shown_file_name(path), ui::tr("editor.script.own_files")});
        v.editor_files.push_back(std::move(path));
    }
}

// --- loading ----------------------------------------------------------------

// The file's bytes when it is no larger than a script may be. Its size is
// asked first, so that a huge file is refused unread; one that grows after
// is read no further than one byte past the limit.
hc::Result<std::vector<std::uint8_t>> read_script_file(const fs::path& path, bool& too_large) {
    // The caller has to test this flag even when the result is ok, because a file over the limit
    // is not returned as an error.
    too_large = false;
    HALVKIT_TRY(auto head, hc::read_file_head(path, 0));
    if (head.size > kMostScriptBytes) {
        too_large = true;
        return std::vector<std::uint8_t>{};
    }
    HALVKIT_TRY(auto whole, hc::read_file_head(path, kMostScriptBytes + 1));
    too_large = whole.bytes.size() > kMostScriptBytes;
    return std::move(whole.bytes);
}

void take_script(MapViewer& v, std::string text, const std::string& shown) {
    EditorSession& session = *v.editor_session;
    sim::World& world = *session.document.world;
    // The same text again makes no edit, so the history gets no step that changes nothing.
    if (text == world.scenario_script) {
        v.editor_notice(ui::tr("editor.script.unchanged", {shown}), false, "script unchanged");
        return;
    }
    session.document.history.perform(
        world, std::make_unique<editor::ScriptEdit>(world.scenario_script, std::move(text)));
    // Reads the world's copy, as text was moved into the edit. A problem changes only the notice;
    // the script stays in the map.
    const std::string problem = script_problem(world.scenario_script);
    if (problem.empty()) {
        v.editor_notice(ui::tr("editor.script.loaded", {shown}), false, "script loaded");
    } else {
        v.editor_notice(ui::tr("editor.script.problem", {hc::utf8_to_cp1252(problem)}), true,
                        "script loaded with an error: " + problem);
    }
}

void remove_script(MapViewer& v) {
    EditorSession& session = *v.editor_session;
    sim::World& world = *session.document.world;
    // The session's script_file is not cleared by a removal, so a reload can still bring the
    // script back.
    if (world.scenario_script.empty()) return;
    session.document.history.perform(world, std::make_unique<editor::ScriptEdit>(world.scenario_script, ""));
    v.editor_notice(ui::tr("editor.script.removed"), false, "script removed");
}

// --- the file in the map's editor state -------------------------------------

// A map may come from anyone: the file it names is taken only where the
// editor itself loads scripts from, so that a reload never pulls another
// file of the user into a map that is passed on.
bool in_own_script_folder(const fs::path& path) {
    // Normalising resolves "..", so "scripts/../x.lua" does not pass. The parent has to be the
    // folder itself, which rules out subfolders too.
    return path.lexically_normal().parent_path() == own_script_folder().lexically_normal() &&
           script_ending(path);
}

}  // namespace

// Returns an empty string when the script compiles or is empty, otherwise the message. The script
// is compiled under the two limits above, not run.
std::string script_problem(const std::string& script) {
    if (script.empty()) return {};
    try {
        halvkit::script::Sandbox sandbox({.memory = kCheckMemory, .instructions = kCheckInstructions});
        const auto compiled = sandbox.compile("scenario", script);
        return compiled.ok() ? std::string() : compiled.error().message;
    } catch (const std::bad_alloc&) {
        return "not enough memory to check the script";
    }
}

// Returns whether the text was accepted, which includes an unchanged text and one that does not
// compile.
bool MapViewer::editor_load_script(const fs::path& path) {
    if (!editor_session) return false;
    const std::string shown = shown_file_name(path);
    bool too_large = false;
    const auto read = read_script_file(path, too_large);
    if (!read.ok()) {
        editor_notice(ui::tr("editor.script.failed", {shown}), true, read.error().message);
        return false;
    }
    if (too_large) {
        editor_notice(ui::tr("editor.script.too_large", {shown}), true, "a script larger than 1 MiB");
        return false;
    }
    const std::vector<std::uint8_t>& bytes = read.value();
    // The mark is skipped before the text is compared or stored, so a file saved with it equals
    // the same file without it. The view points into the bytes held by read.
    const std::string_view text =
        hc::skip_utf8_bom(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!hc::is_utf8(text)) {
        editor_notice(ui::tr("editor.script.not_utf8", {shown}), true, "a script not in UTF-8");
        return false;
    }
    // Set only after the refusals above, so a refused file does not replace the one remembered for
    // a reload.
    editor_session->script_file = path;
    take_script(*this, std::string(text), shown);
    return true;
}

void MapViewer::editor_script_request(const EditorRequest& request) {
    if (!editor_session) return;
    if (request.is(Kind::script_files)) return list_script_files(*this);
    if (request.is(Kind::script_load)) {
        if (request.index < editor_files.size()) editor_load_script(fs::path(editor_files[request.index]));
        return;
    }
    if (request.is(Kind::script_reload)) {
        // Passes a copy, so that the parameter does not refer to the member the load assigns to.
        if (!editor_session->script_file.empty()) editor_load_script(fs::path(editor_session->script_file));
        return;
    }
    if (request.is(Kind::script_remove)) remove_script(*this);
}

void MapViewer::editor_keep_script_file() {
    if (!editor_session) return;
    sim::World& world = *editor_session->document.world;
    // Built apart from editor_state, because the lines being copied are views into it.
    std::string kept;
    for (const std::string_view line : state_lines(world.editor_state)) {
        // Earlier script entries are dropped, so at most one is left; other keys are kept in their
        // order.
        if (line.starts_with(kScriptLine)) continue;
        kept.append(line);
        kept.push_back('\n');
    }
    // A file name may hold a line feed; written, it would end the line and
    // start another key, so such a file is not remembered.
    const std::string file = hc::path_to_utf8(editor_session->script_file);
    if (!file.empty() && !world.scenario_script.empty() && file.find('\n') == std::string::npos) {
        kept.append(kScriptLine);
        kept.append(file);
        kept.push_back('\n');
    }
    world.editor_state.assign(kept.begin(), kept.end());
}

void MapViewer::editor_find_script_file() {
    if (!editor_session) return;
    for (const std::string_view line : state_lines(editor_session->document.world->editor_state)) {
        // An entry with nothing after the equals sign names no file and is passed over.
        if (line.size() <= kScriptLine.size() || !line.starts_with(kScriptLine)) continue;
        fs::path file = hc::path_from_utf8(line.substr(kScriptLine.size()));
        if (!in_own_script_folder(file)) {
            std::fputs("editor: script file of the map ignored: not in the scripts folder\n", stderr);
            continue;
        }
        // The search goes on, so the last acceptable entry wins if there are several.
        editor_session->script_file = std::move(file);
    }
}

void MapViewer::editor_script_model(EditorModel& model) const {
    if (!editor_session) return;
    const EditorSession& session = *editor_session;
    const std::string& script = session.document.world->scenario_script;
    model.script_size = script.size();
    model.script_lines = line_count(script);
    if (!session.script_file.empty()) {
        model.script_file_name = shown_file_name(session.script_file);
        std::error_code error;
        // Asked again for each model, so a file deleted meanwhile shows as missing; an error
        // counts as missing too.
        model.script_file_exists = fs::is_regular_file(session.script_file, error);
    }
    if (!hud || !hud->editor_panel || hud->editor_panel->page != EditorPanel::Page::script) return;
    // The page is drawn every frame; a compile of up to a megabyte is made
    // only when the text changed since the last one.
    std::optional<EditorSession::ScriptCheck>& checked = session.script_checked;
    // The whole text is compared, not its size, so an edit of equal length is checked again as
    // well.
    if (!checked || checked->script != script) {
        // Called once for each compile, not for each frame.
        if (seams.script_check) seams.script_check();
        checked = EditorSession::ScriptCheck{script, script_problem(script)};
    }
    model.script_problem = hc::utf8_to_cp1252(checked->problem);
}

}  // namespace tavro::app
