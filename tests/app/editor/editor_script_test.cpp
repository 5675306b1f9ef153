/*
 * Checks how a script file gets into a map in the editor, how it is compiled for errors, and how
 * the map finds its file again. A load puts the text into the world's scenario_script as one undo
 * step and keeps the path in the session. A save writes that path as a "script=" line into the
 * world's editor_state, and entering the editor reads the line back. ScriptScreen drives both ways
 * in, the direct load and the requests of a frame, and a test must call its open() before either.
 * The tests work on real files in the scripts folder under the data folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor/editor_script.h"
#include "app/startup/data_folder.h"
#include "halvkit/core/files.h"
#include "tests/app/editor/editor_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;

constexpr std::size_t kMiB = 1'048'576;
// The UTF-8 byte order mark, three bytes long. A load counts it towards the size limit but leaves
// it out of the script.
const std::string kBom = "\xEF\xBB\xBF";

fs::path script_folder() {
    return tapp::data_folder() / "scripts";
}

// Makes the missing folders first, so it also works for a sub-folder or after the scripts folder
// was removed. The ASSERT leaves just this helper when the write fails; the calling test runs on.
void write_script(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(hc::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end())).ok());
}

std::string state_text(const ts::World& world) {
    return std::string(world.editor_state.begin(), world.editor_state.end());
}

// A Lua comment of exactly `size` bytes.
std::string comment_of(std::size_t size) {
    // `size` must be at least 2, since the subtraction is unsigned and would wrap round. For
    // 1,048,576 bytes it makes the two dashes and 1,048,574 letters.
    return "--" + std::string(size - 2, 'x');
}

// The editor on a sea, with its log of one request at a time.
struct ScriptScreen {
    // Must stay declared before `e`: members are initialised in the order of declaration, and
    // seams() copies this pointer while `e` is being built.
    std::shared_ptr<std::uint32_t> checks = std::make_shared<std::uint32_t>(0);
    EditorScreen e{seams()};

    tapp::MapViewer::Seams seams() const {
        tapp::MapViewer::Seams made;
        // The lambda holds its own share of the counter and not `this`, so it does not depend on
        // where the ScriptScreen lives.
        made.script_check = [checks = checks] { ++*checks; };
        return made;
    }
    // Enters the editor on a fresh sea, which also starts a new history. The state has to be in
    // the world before that, because the "script=" line is looked for on entering.
    bool open(std::vector<std::uint8_t> state = {}) {
        if (!e.viewer) return false;
        ts::World sea = e.sea();
        sea.editor_state = std::move(state);
        return e.enter(std::move(sea)).ok();
    }
    // Calls the viewer directly to get at the result, which the way through a frame does not give.
    // The result tells whether the file was taken, not whether its script compiles.
    bool load(const fs::path& path) {
        testing::internal::CaptureStderr();
        const bool loaded = e.viewer->editor_load_script(path);
        e.log = testing::internal::GetCapturedStderr();
        return loaded;
    }
    // `index` matters just to the requests that pick from a list, such as script_load; the others
    // leave it at 0.
    void request(Kind kind, std::uint64_t index = 0) {
        EditorRequest asked(kind);
        asked.index = index;
        e.frame({asked});
    }
    // Counts the steps that can be undone, which shows whether a load changed the map or left it
    // alone.
    std::size_t steps() { return e.session().document.history.undo_list().size(); }
    const std::string& script() { return e.world().scenario_script; }
};

std::vector<std::uint8_t> state_bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(ScriptProblem, TheSyntaxMessageWithItsLine) {
    EXPECT_EQ(tapp::script_problem(""), "");
    EXPECT_EQ(tapp::script_problem("x = 1\nfunction on_start() end\n"), "");
    const std::string problem = tapp::script_problem("x = 1\ny = = 2\n");
    // The message names the chunk "scenario" and then the line between colons. The second "="
    // stands in the second line, hence ":2:".
    EXPECT_NE(problem.find("scenario"), std::string::npos) << problem;
    EXPECT_NE(problem.find(":2:"), std::string::npos) << problem;
    EXPECT_EQ(tapp::script_problem("error('never run')"), "") << "compiled, not run";
}

// Files ending in ".lua" in any case are listed in path order; folders,
// other endings and what lies in sub-folders are not. The folder is made
// when it is missing.
TEST(EditorScript, TheListing) {
    ScriptScreen s;
    ASSERT_TRUE(s.open());
    std::error_code ignored;
    // The error code keeps a folder that does not exist yet from throwing, and the test goes on
    // either way.
    fs::remove_all(script_folder(), ignored);
    s.request(Kind::script_files);
    EXPECT_TRUE(fs::is_directory(script_folder()));
    EXPECT_TRUE(s.e.viewer->editor_entries.empty());

    write_script(script_folder() / "b.lua", "");
    write_script(script_folder() / "A.LUA", "");
    write_script(script_folder() / "\xC3\xA9t\xC3\xA9.lua", "");
    write_script(script_folder() / "notes.txt", "");
    write_script(script_folder() / "sub" / "deep.lua", "");
    // A folder with the right ending: the listing has to look at the kind of entry as well as at
    // its name.
    fs::create_directories(script_folder() / "x.lua");
    s.request(Kind::script_files);
    // The order goes by character code, so the capital A comes before the small b and the accented
    // letter after both.
    EXPECT_EQ(s.e.viewer->editor_files,
              (std::vector<fs::path>{script_folder() / "A.LUA", script_folder() / "b.lua",
                                     script_folder() / "\xC3\xA9t\xC3\xA9.lua"}));
    // The names for the screen are in a single-byte encoding: the accented letter, two bytes in
    // UTF-8, is the one byte E9 here. The paths in editor_files keep their own form.
    EXPECT_EQ(s.e.viewer->editor_entries,
              (std::vector<tapp::EditorFile>{
                  {"A.LUA", "Own scripts"}, {"b.lua", "Own scripts"}, {"\xE9t\xE9.lua", "Own scripts"}}));

    // The index counts from 0 in the list made by the last script_files request. With three
    // entries 1 is "b.lua", and 3 lies just past the end and must change nothing.
    s.request(Kind::script_load, 1);
    EXPECT_EQ(s.e.session().script_file, script_folder() / "b.lua");
    s.request(Kind::script_load, 3);
    EXPECT_EQ(s.e.session().script_file, script_folder() / "b.lua") << "no entry 3";
}

// The size and encoding rules; a refused file leaves script and file as
// they were.
TEST(EditorScript, WhatALoadTakes) {
    struct Case {
        const char* name;
        std::string bytes;
        bool taken;
        std::string script;
        std::string notice;
        bool problem;
        std::string log;
    };
    // The limit itself is still allowed. In "the mark counts" the text alone would fit, but 3 +
    // 1,048,574 bytes make 1,048,577, one too many. In "not UTF-8" the byte E9 would have to begin
    // a longer sequence, and a quote follows it. An empty file is a valid script and replaces the
    // old one.
    const Case cases[] = {
        {"a megabyte", comment_of(kMiB), true, comment_of(kMiB), "Script loaded: t.lua", false,
         "editor: script loaded\n"},
        {"a byte more", comment_of(kMiB + 1), false, "before", "Script not loaded, larger than 1 MB: t.lua",
         true, "editor: a script larger than 1 MiB\n"},
        {"the mark counts", kBom + comment_of(kMiB - 2), false, "before",
         "Script not loaded, larger than 1 MB: t.lua", true, "editor: a script larger than 1 MiB\n"},
        {"the mark dropped", kBom + "x = 1\n", true, "x = 1\n", "Script loaded: t.lua", false,
         "editor: script loaded\n"},
        {"not UTF-8", "x = '\xE9'\n", false, "before", "Script not loaded, it is not UTF-8: t.lua", true,
         "editor: a script not in UTF-8\n"},
        {"an empty file", "", true, "", "Script loaded: t.lua", false, "editor: script loaded\n"},
    };
    // One screen for every row: each enters the editor again on its own map.
    ScriptScreen s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s.open());
        // Set past the history, so that steps() counts the load alone. The text differs from what
        // each row loads, which keeps the "unchanged" case out of this test, for the empty file
        // too.
        s.e.world().scenario_script = "before";
        s.e.session().script_file = "kept.lua";
        const fs::path file = script_folder() / "t.lua";
        write_script(file, c.bytes);
        EXPECT_EQ(s.load(file), c.taken);
        EXPECT_EQ(s.script(), c.script);
        EXPECT_EQ(s.e.session().script_file, c.taken ? file : fs::path("kept.lua"));
        EXPECT_EQ(s.e.session().notice, c.notice);
        EXPECT_EQ(s.e.session().notice_problem, c.problem);
        EXPECT_EQ(s.e.log, c.log);
        // Each open() starts a new history, so the count does not add up over the rows.
        EXPECT_EQ(s.steps(), c.taken ? 1u : 0u);
    }
}

TEST(EditorScript, FilesThatCannotBeRead) {
    ScriptScreen s;
    ASSERT_TRUE(s.open());
    // A folder passes for a script by its name and fails when it is read, in the same way as the
    // missing file.
    fs::create_directories(script_folder() / "x.lua");
    for (const fs::path& path : {script_folder() / "missing.lua", script_folder() / "x.lua"}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(s.load(path));
        // The notice has room for the file name alone, while the log gives the whole path.
        EXPECT_EQ(s.e.session().notice, "Script not loaded: " + path.filename().string());
        EXPECT_TRUE(s.e.session().notice_problem);
        EXPECT_NE(s.e.log.find(path.string()), std::string::npos) << s.e.log;
        EXPECT_TRUE(s.e.session().script_file.empty());
        EXPECT_EQ(s.steps(), 0u);
    }
}

TEST(EditorScript, TheSameFileTwiceIsOneStep) {
    ScriptScreen s;
    ASSERT_TRUE(s.open());
    write_script(script_folder() / "a.lua", "print(1)\n");
    ASSERT_TRUE(s.load(script_folder() / "a.lua"));
    // Loading the same text again still counts as a success. It leaves no second step, so one undo
    // takes the script away.
    EXPECT_TRUE(s.load(script_folder() / "a.lua"));
    EXPECT_EQ(s.e.session().notice, "The script is unchanged: a.lua");
    EXPECT_FALSE(s.e.session().notice_problem);
    EXPECT_EQ(s.e.log, "editor: script unchanged\n");
    EXPECT_EQ(s.steps(), 1u);
    EXPECT_EQ(s.e.session().document.history.next_undo(), "script");
}

// A script that does not compile is taken all the same, so that it can be
// mended in its file and reloaded.
TEST(EditorScript, ASyntaxErrorIsLoadedWithItsMessage) {
    ScriptScreen s;
    ASSERT_TRUE(s.open());
    const std::string text = "x = 1\ny = = 2\n";
    write_script(script_folder() / "bad.lua", text);
    ASSERT_TRUE(s.load(script_folder() / "bad.lua"));
    const std::string problem = tapp::script_problem(text);
    ASSERT_NE(problem.find(":2:"), std::string::npos) << problem;
    EXPECT_EQ(s.script(), text);
    EXPECT_EQ(s.e.session().notice, "Error in the script: " + problem);
    EXPECT_TRUE(s.e.session().notice_problem);
    EXPECT_EQ(s.e.log, "editor: script loaded with an error: " + problem + "\n");
    const tapp::EditorModel model = s.e.viewer->editor_model();
    EXPECT_EQ(model.script_lines, 2u);
    EXPECT_EQ(model.script_size, text.size());

    // The reload reads the path the session kept, so mending the file on disk is enough. The
    // mended text is a step of its own, the second.
    write_script(script_folder() / "bad.lua", "x = 1\nfunction mended() end\n");
    s.request(Kind::script_reload);
    EXPECT_EQ(s.e.session().notice, "Script loaded: bad.lua");
    EXPECT_EQ(s.steps(), 2u);
}

TEST(EditorScript, TheModel) {
    ScriptScreen s;
    ASSERT_TRUE(s.open());
    struct Case {
        std::string script;
        std::uint64_t lines;
    };
    // A line feed ends a line and does not begin another, so two lines count as 2 with or without
    // the last feed. A lone feed is one line, and an empty script has none.
    const Case cases[] = {{"a = 1\nb = 2", 2}, {"a = 1\nb = 2\n", 2}, {"", 0}, {"\n", 1}, {"a", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        s.e.world().scenario_script = c.script;
        const tapp::EditorModel model = s.e.viewer->editor_model();
        EXPECT_EQ(model.script_lines, c.lines);
        EXPECT_EQ(model.script_size, c.script.size());
    }
    tapp::EditorModel model = s.e.viewer->editor_model();
    EXPECT_EQ(model.script_file_name, "");
    EXPECT_FALSE(model.script_file_exists);
    // The path is set by hand and nothing is on the disk yet: the name shows at once, but the file
    // counts as existing only after it is written.
    s.e.session().script_file = script_folder() / "\xC3\xA9t\xC3\xA9.lua";
    model = s.e.viewer->editor_model();
    EXPECT_EQ(model.script_file_name, "\xE9t\xE9.lua");
    EXPECT_FALSE(model.script_file_exists);
    write_script(s.e.session().script_file, "");
    EXPECT_TRUE(s.e.viewer->editor_model().script_file_exists);
    s.e.session().script_file = script_folder();
    EXPECT_FALSE(s.e.viewer->editor_model().script_file_exists) << "a folder";
}

// The check compiles only while the script page shows, and only once per
// text however many frames show it.
TEST(EditorScript, TheProblemIsFoundOncePerText) {
    ScriptScreen s;
    ASSERT_TRUE(s.open());
    s.e.world().scenario_script = "x = = 1";
    // With another page open the script stays unchecked, broken as it is: the model gives no
    // problem and the counter stays at 0.
    s.e.panel().page = tapp::EditorPanel::Page::markers;
    EXPECT_EQ(s.e.viewer->editor_model().script_problem, "");
    EXPECT_EQ(*s.checks, 0u);
    s.e.panel().page = tapp::EditorPanel::Page::script;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(s.e.viewer->editor_model().script_problem, tapp::script_problem("x = = 1"));
    }
    EXPECT_EQ(*s.checks, 1u);
    s.e.world().scenario_script = "x = 1";
    EXPECT_EQ(s.e.viewer->editor_model().script_problem, "");
    // Only the text checked last is remembered. Going back to the first text compiles it again,
    // which makes 1 + 1 + 1 = 3 checks.
    s.e.world().scenario_script = "x = = 1";
    EXPECT_NE(s.e.viewer->editor_model().script_problem, "");
    EXPECT_EQ(*s.checks, 3u);
}

// Removing the script drops its line at the next save, other lines are
// kept; undoing the removal brings the line back.
TEST(EditorScript, RemovedSavedAndUndone) {
    ScriptScreen s;
    // The state holds an empty line, an old script line and a last line without a feed. The save
    // drops the first two, ends "view=2" with a feed and puts the new script line last.
    ASSERT_TRUE(s.open(state_bytes("zoom=3\n\nscript=old.lua\nview=2")));
    const fs::path file = script_folder() / "a.lua";
    write_script(file, "print(1)\n");
    ASSERT_TRUE(s.load(file));
    // The save itself brings editor_state up to date, so the state is read from the world after
    // the frame and not from the file.
    const auto saved_state = [&] {
        EditorRequest as(Kind::save_as);
        as.text = "Scripted";
        s.e.frame({as});
        return state_text(s.e.world());
    };
    const std::string line = "script=" + hc::path_to_utf8(file) + "\n";
    EXPECT_EQ(saved_state(), "zoom=3\nview=2\n" + line);

    s.request(Kind::script_remove);
    EXPECT_EQ(s.script(), "");
    EXPECT_EQ(s.e.session().notice, "Script removed");
    EXPECT_EQ(s.e.log, "editor: script removed\n");
    EXPECT_EQ(s.e.session().script_file, file) << "kept for a reload";
    EXPECT_EQ(saved_state(), "zoom=3\nview=2\n");

    // The script is already empty, so the request makes no step. The undo below therefore takes
    // back the real removal.
    s.request(Kind::script_remove);
    EXPECT_EQ(s.e.log, "") << "nothing to remove";
    s.request(Kind::undo);
    EXPECT_EQ(s.script(), "print(1)\n");
    // Undo brings back only the text. The line can return because the session kept the path when
    // the script was removed.
    EXPECT_EQ(saved_state(), "zoom=3\nview=2\n" + line);

    // A file whose name holds a line feed would write a line of its own.
    const fs::path odd = script_folder() / "a\nscript=odd.lua";
    write_script(odd, "print(2)\n");
    // The load succeeds, since the name is no trouble to the file system. At the save the line is
    // left out, and the one for a.lua goes too, as that is no longer the script's file.
    ASSERT_TRUE(s.load(odd));
    EXPECT_EQ(saved_state(), "zoom=3\nview=2\n");
}

// The file the map names is taken only from the own scripts folder, with a
// ".lua" ending; of several lines the last one taken wins. In the states
// "@" stands for that folder and "&" for the data folder.
TEST(EditorScript, TheFileTheMapNames) {
    // No `file` means that the session must end up without one. `ignored` tells whether the log
    // must say that a line was passed over, which an empty path or a missing line does not cause.
    struct Case {
        const char* name;
        std::string state;
        std::optional<std::string> file;  // in the folder
        bool ignored;
    };
    // Paths are judged after "." and ".." are worked out: "@/./sub/../c.lua" is c.lua in the
    // folder itself, while "@/../a.lua" ends up one level above it. In the last row the bad line
    // is logged but does not undo the good one before it.
    const Case cases[] = {
        {"two lines", "script=@/a.lua\nscript=@/b.lua\n", "b.lua", false},
        {"capitals", "script=@/B.LUA", "B.LUA", false},
        {"the same folder written otherwise", "script=@/./sub/../c.lua", "c.lua", false},
        {"no path", "script=\n", std::nullopt, false},
        {"no line", "zoom=3\n", std::nullopt, false},
        {"outside", "script=&/a.lua", std::nullopt, true},
        {"a sub-folder", "script=@/sub/a.lua", std::nullopt, true},
        {"out of it", "script=@/../a.lua", std::nullopt, true},
        {"relative", "script=a.lua", std::nullopt, true},
        {"another ending", "script=@/a.txt", std::nullopt, true},
        {"a bad last line", "script=@/a.lua\nscript=@/sub/a.lua\n", "a.lua", true},
    };
    // One screen for every row: each enters the editor again, which looks
    // for the map's file anew. The files the rows without one write stay for
    // the rows after, where they must be passed over all the same.
    ScriptScreen s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string state;
        // The folders are known only at run time, so they are put in here, in the same UTF-8 form
        // a save writes.
        for (const char letter : c.state) {
            if (letter == '@') {
                state += hc::path_to_utf8(script_folder());
            } else if (letter == '&') {
                state += hc::path_to_utf8(tapp::data_folder());
            } else {
                state += letter;
            }
        }
        ASSERT_TRUE(s.open(state_bytes(state)));
        // Searched for and not compared whole, because entering the editor logs a line about the
        // map as well.
        const bool logged =
            s.e.log.find("editor: script file of the map ignored: not in the scripts folder\n") !=
            std::string::npos;
        EXPECT_EQ(logged, c.ignored) << s.e.log;
        if (c.file) {
            // The session may hold the path as the map wrote it, "./sub/.." included, so it is
            // brought to its plain form first.
            EXPECT_EQ(s.e.session().script_file.lexically_normal(), script_folder() / *c.file);
            continue;
        }
        EXPECT_TRUE(s.e.session().script_file.empty());
        for (const fs::path& other : {tapp::data_folder() / "a.lua", script_folder() / "sub" / "a.lua"})
            write_script(other, "print('not mine')\n");
        // With no file kept, a reload must do nothing and say nothing. The files just written
        // would give themselves away by their text if a refused path were still used.
        s.request(Kind::script_reload);
        EXPECT_EQ(s.script(), "");
        EXPECT_EQ(s.e.session().notice, "");
        EXPECT_EQ(s.e.viewer->editor_model().script_file_name, "");
    }
}

}  // namespace
