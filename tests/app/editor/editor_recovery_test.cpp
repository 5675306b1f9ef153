/*
 * Checks the copy of an unsaved map that the editor keeps for recovery, and the note beside it
 * that says where the map came from. `Recovering` puts an editor on a clock the tests set by hand,
 * so the minute between writes is tested to the millisecond without waiting. The tests follow the
 * file through its life: written after a change, held back or retried, removed once the map is
 * saved or given up, offered on entering from the menu and read back. Time moves on only with
 * `at`, which sets the clock and runs one frame; `editor_keep_recovery(true)` writes without
 * waiting for the minute.
 */
#include "app/editor/editor_recovery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "tests/app/editor/editor_fixture.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace tapp = tavro::app;
namespace ts = tavro::sim;
using tapp::EditorFile;
using tapp::EditorRequest;
using tavro_test::editing::EditorScreen;
using Kind = EditorRequest::Kind;

tapp::MapViewer::Seams clocked(const std::shared_ptr<std::uint64_t>& clock) {
    tapp::MapViewer::Seams seams;
    // The function holds its own share of the clock, so the clock lives as long as the viewer may
    // ask it, and a test moves the time by writing to the shared number.
    seams.real_ms = [clock] { return *clock; };
    return seams;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    // Two iterators in braces are taken as a range here, since they cannot turn into single bytes.
    return {text.begin(), text.end()};
}

// The editor on a controllable real clock, with a changed map.
struct Recovering {
    // Declared before the editor because members are set up in this order and the editor's clock
    // function needs it.
    std::shared_ptr<std::uint64_t> clock = std::make_shared<std::uint64_t>(5000);
    EditorScreen e{clocked(clock)};
    std::uint32_t applied = 0;
    std::uint32_t reverted = 0;

    fs::path file() const { return e.viewer->editor_recovery_file(); }
    fs::path note() const { return tapp::recovery_note(file()); }
    // File and note belong together, so one without the other does not count as written.
    bool written() const { return fs::exists(file()) && fs::exists(note()); }
    void change() { e.change(applied, reverted); }
    // One editor frame at that time of the real clock.
    void at(std::uint64_t ms, std::vector<EditorRequest> requests = {}) {
        *clock = ms;
        // The clock is set first, since the frame reads the time while it runs.
        e.frame(std::move(requests));
    }
    std::string note_text() const {
        const auto bytes = hc::read_file(note());
        // An unreadable note gives "(none)", which keeps it apart from a note that is there but
        // empty.
        return bytes.ok() ? std::string(bytes.value().begin(), bytes.value().end()) : std::string("(none)");
    }
};

TEST(RecoveryNote, ItsPathAndReading) {
    // The note lies beside the file under the same name, with its ending replaced by .txt.
    EXPECT_EQ(tapp::recovery_note("/d/editor-recovery.tavro"), fs::path("/d/editor-recovery.txt"));
    tavro_test::viewer::DataFolder data;
    const fs::path file = data.path / "r.tavro";
    struct Case {
        const char* what;
        // No value means that there is no note at all, as opposed to an empty one.
        std::optional<std::string> text;
        EditorFile read;
    };
    // The first line is the path and everything after it the name, less one line feed at the end.
    // The long rows lie on either side of the size limit: 3 + 65,536 = 65,539 bytes read as
    // nothing, while 65,530 + 3 = 65,533 bytes are read in full.
    const std::vector<Case> cases = {
        {"both lines", "/a/b.tavro\nNorth\n", {"/a/b.tavro", "North"}},
        {"no last line feed", "/a/b.tavro\nNorth", {"/a/b.tavro", "North"}},
        {"one line feed kept", "/a/b.tavro\nNorth\n\n", {"/a/b.tavro", "North\n"}},
        {"no line feed", "/a/b.tavro", {"/a/b.tavro", ""}},
        {"empty", "", {"", ""}},
        {"missing", std::nullopt, {"", ""}},
        {"too long", "/a\n" + std::string(65536, 'x'), {"", ""}},
        {"just fits", std::string(65530, 'p') + "\nN\n", {std::string(65530, 'p'), "N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The note of the row before has to go, or the row without one would read that.
        fs::remove(tapp::recovery_note(file));
        if (c.text) {
            ASSERT_TRUE(hc::write_file(tapp::recovery_note(file), bytes_of(*c.text)).ok());
        }
        EXPECT_EQ(tapp::read_recovery_note(file), c.read);
    }
}

// No file for the first 60 s of a change; then file and note; rewritten only
// when the map changed again and 60 s passed; removed by undoing to the saved
// state.
TEST(EditorRecovery, WrittenAMinuteAfterAChange) {
    Recovering r;
    ASSERT_TRUE(r.e.viewer);
    ASSERT_TRUE(r.e.enter(r.e.sea(500, 350)).ok());
    r.at(1000);
    r.change();
    // The minute starts with the first frame that sees the change, at 5,000 and not at 1,000 when
    // the clock last stood before it. 5,000 + 60,000 = 65,000, so 64,999 is still too early.
    r.at(5000);
    r.at(64999);
    EXPECT_FALSE(fs::exists(r.file()));
    r.at(65000);
    ASSERT_TRUE(r.written());
    EXPECT_EQ(r.note_text(), "\n\n") << "a new map: no origin, no name";
    EXPECT_TRUE(r.e.viewer->recovery_written);

    // Unchanged since: not written again, however long.
    fs::remove(r.file());
    // The file was taken away by hand, so its absence now shows that no second write took place
    // although the minute was over.
    r.at(100000);
    EXPECT_FALSE(fs::exists(r.file()));

    // Changed again: written once the minute since the last write is over.
    r.change();
    // The next write is due at 65,000 + 60,000 = 125,000. The change is first seen by this frame,
    // yet it waits one millisecond more and not another minute.
    r.at(124999);
    EXPECT_FALSE(fs::exists(r.file())) << "counted from the write at 65 s";
    r.at(125000);
    EXPECT_TRUE(fs::exists(r.file()));
    const auto bytes = hc::read_file(r.file());
    ASSERT_TRUE(bytes.ok());
    std::vector<std::string> warnings;
    // Reading the file as a saved game shows that it holds a whole map and not just that something
    // was written.
    const auto read = ts::read_game(bytes.value(), r.e.viewer->buildings, &warnings, &r.e.viewer->figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value().width, r.e.world().width);

    // Two changes were made, so two undos are needed to get back to the saved state.
    r.at(125001, {r.e.ask(Kind::undo), r.e.ask(Kind::undo)});
    EXPECT_FALSE(r.e.viewer->editor_map_changed());
    EXPECT_FALSE(fs::exists(r.file()));
    EXPECT_FALSE(fs::exists(r.note()));
    EXPECT_NE(r.e.log.find("editor: recovery removed\n"), std::string::npos) << r.e.log;
    // Zero stands for no change waiting, so a later change starts its own minute.
    EXPECT_EQ(r.e.viewer->recovery_since, 0u);
}

// A terrain stroke or the dice preview holds the write back; starting a test
// play writes at once.
TEST(EditorRecovery, HeldBackDuringStrokesAndPreviews) {
    Recovering r;
    ASSERT_TRUE(r.e.viewer);
    ASSERT_TRUE(r.e.enter(r.e.sea(500, 350)).ok());
    r.change();
    r.at(5000);
    r.e.session().plan = r.e.world();
    // The change was seen at 5,000, so the write has been due since 65,000 and only the preview
    // can be holding it back.
    r.at(70000);
    EXPECT_FALSE(fs::exists(r.file())) << "the dice preview";
    r.e.session().plan.reset();
    r.e.session().stroke = std::make_unique<tavro::editor::TerrainStroke>(r.e.world(), r.e.viewer->buildings);
    r.at(71000);
    EXPECT_FALSE(fs::exists(r.file())) << "a terrain stroke";
    r.e.session().stroke.reset();
    // The first frame with neither preview nor stroke writes at once; being held back does not
    // start the minute over.
    r.at(72000);
    EXPECT_TRUE(fs::exists(r.file()));

    r.change();
    // The earlier file is removed so that the one found below must come from the forced write.
    fs::remove(r.file());
    // The clock still stands at 72,000, the time of the last write, so without `true` the new
    // change would have to wait.
    r.e.viewer->editor_keep_recovery(true);
    EXPECT_TRUE(fs::exists(r.file())) << "at once, whatever the minute says";
}

// A failed write is logged and tried again a minute later.
TEST(EditorRecovery, AFailedWriteIsRetriedAMinuteLater) {
    Recovering r;
    ASSERT_TRUE(r.e.viewer);
    ASSERT_TRUE(r.e.enter(r.e.sea(500, 350)).ok());
    r.change();
    r.at(5000);
    // A folder where the file's temporary copy goes stops every writer.
    const fs::path block = r.file().string() + ".tmp";
    // The inner folder keeps the blocking one from being empty, so a plain remove cannot clear it
    // away.
    fs::create_directories(block / "x");
    r.at(65000);
    EXPECT_FALSE(fs::exists(r.file()));
    // Finding the text at position 0 means that the log starts with it.
    EXPECT_EQ(r.e.log.rfind("editor: no recovery: ", 0), 0u) << r.e.log;
    EXPECT_FALSE(r.e.viewer->recovery_written);
    fs::remove_all(block);
    // The failed try at 65,000 counts as the start of a new minute. Although the way is free
    // again, nothing is written before 125,000.
    r.at(124999);
    EXPECT_FALSE(fs::exists(r.file()));
    r.at(125000);
    EXPECT_TRUE(r.written());
}

// The file goes when the map is saved into its slot, thrown away after the
// question, or left.
TEST(EditorRecovery, RemovedBySavingDiscardingAndLeaving) {
    struct Case {
        const char* what;
        std::vector<EditorRequest> requests;
        // Set for the requests that would lose the changes and therefore ask first; saving goes
        // through in the same frame.
        bool confirm;
    };
    EditorRequest sea_map(Kind::new_map);
    sea_map.new_map.islands = 0;
    const std::vector<Case> cases = {
        {"saved into the slot", {EditorRequest(Kind::save)}, false},
        {"a new map", {sea_map}, true},
        {"left", {EditorRequest(Kind::leave)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recovering r;
        ASSERT_TRUE(r.e.viewer);
        // The slot's name is what the note gives as the map's name, since the map is entered
        // without one of its own.
        r.e.viewer->slots.set(2, "Second", 1);
        ASSERT_TRUE(r.e.enter(r.e.sea(500, 350), tapp::slot_file(r.e.viewer->save_folder(), 2), 2).ok());
        r.change();
        // Writes the file now, so that the case does not have to run through the minute.
        r.e.viewer->editor_keep_recovery(true);
        ASSERT_TRUE(r.written());
        EXPECT_EQ(r.note_text(),
                  hc::path_to_utf8(tapp::slot_file(r.e.viewer->save_folder(), 2)) + "\nSecond\n");
        r.at(6000, c.requests);
        if (c.confirm) {
            // The request waits behind the question, and the file must outlast it in case the
            // answer is no.
            EXPECT_TRUE(fs::exists(r.file())) << "not before the answer";
            testing::internal::CaptureStderr();
            // Answer 1 goes ahead with the waiting request; the answer runs outside `frame`, so
            // its output is caught here.
            r.e.viewer->answer_question(1);
            r.e.log = testing::internal::GetCapturedStderr();
        }
        EXPECT_FALSE(fs::exists(r.file())) << r.e.log;
        EXPECT_FALSE(fs::exists(r.note()));
        EXPECT_NE(r.e.log.find("editor: recovery removed\n"), std::string::npos) << r.e.log;
    }
}

// Entering from the main menu asks about a recovery file by its note's name,
// or "the new map"; without a file nothing is asked; no removes the file.
TEST(EditorRecovery, TheOfferFromTheMenu) {
    struct Case {
        const char* what;
        std::optional<std::string> note;
        std::optional<std::string> question;
    };
    // The last row has a note but no recovery file: a note by itself leads to no question.
    const std::vector<Case> cases = {
        {"named", "/x/North.tavro\nNorth\n", "\"North\" was not saved.\nRecover the changes?"},
        {"new map", "\n\n", "\"the new map\" was not saved.\nRecover the changes?"},
        {"no note", std::nullopt, "\"the new map\" was not saved.\nRecover the changes?"},
        {"no file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recovering r;
        ASSERT_TRUE(r.e.viewer);
        if (c.question) {
            // One byte is no map, yet the question comes all the same: the offer goes by the file
            // being there, and its content matters only on recovering.
            ASSERT_TRUE(hc::write_file(r.file(), bytes_of("x")).ok());
        }
        if (c.note) {
            ASSERT_TRUE(hc::write_file(r.note(), bytes_of(*c.note)).ok());
        }
        testing::internal::CaptureStderr();
        ASSERT_TRUE(r.e.viewer->open_menu_editor());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.e.viewer->hud->question, c.question);
        if (!c.question) {
            EXPECT_FALSE(r.e.viewer->pending_request);
            continue;
        }
        ASSERT_TRUE(r.e.viewer->pending_request);
        EXPECT_TRUE(r.e.viewer->pending_request->is(Kind::recover));
        testing::internal::CaptureStderr();
        // Answer 0 is no. It takes away the note along with the file, so the next entry does not
        // ask again.
        r.e.viewer->answer_question(0);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(r.file()));
        EXPECT_FALSE(fs::exists(r.note()));
    }
}

// Recovering brings the map back changed and under its old name, bound to
// its slot or to nothing, and keeps the file.
TEST(EditorRecovery, RecoveringBindsByTheNote) {
    Recovering r;
    ASSERT_TRUE(r.e.viewer);
    tapp::MapViewer& viewer = *r.e.viewer;
    viewer.slots.set(2, "Second", 1);
    const fs::path slot = tapp::slot_file(viewer.save_folder(), 2);
    fs::create_directories(slot.parent_path());
    // The slot's file holds something else than the recovered map, so a recovery that read the
    // slot instead could not succeed.
    ASSERT_TRUE(hc::write_file(slot, bytes_of("the slot's game")).ok());
    // 520 by 360 differs from the sea entered below, so the width later tells which map came back.
    ASSERT_TRUE(r.e.enter(r.e.sea(520, 360), slot, 2).ok());
    r.change();
    viewer.editor_keep_recovery(true);

    // Entering another map directly leaves the recovery file in place, which the next request
    // relies on.
    ASSERT_TRUE(r.e.enter(r.e.sea(500, 350)).ok());
    r.at(7000, {EditorRequest(Kind::recover)});
    ASSERT_TRUE(viewer.editor_session);
    // The path in the note is that of slot 2, so the map is bound to the slot and the session's
    // file stays empty.
    EXPECT_EQ(r.e.session().slot, std::optional<std::uint64_t>(2));
    EXPECT_TRUE(r.e.session().file.empty());
    EXPECT_EQ(r.e.session().name, "Second");
    EXPECT_EQ(r.e.world().width, 520u);
    // The recovered map counts as changed because its state was never saved; otherwise it could be
    // left without a question.
    EXPECT_TRUE(viewer.editor_map_changed());
    EXPECT_TRUE(viewer.recovery_written);
    EXPECT_TRUE(r.written()) << "kept until saved or thrown away";
    EXPECT_EQ(r.e.session().notice, tavro::ui::tr("editor.recover.done"));
    EXPECT_NE(r.e.log.find("editor: recovered " + hc::path_to_utf8(slot) + "\n"), std::string::npos)
        << r.e.log;

    // An empty note: a new, unnamed, changed map.
    ASSERT_TRUE(hc::write_file(r.note(), bytes_of("")).ok());
    r.at(8000, {EditorRequest(Kind::recover)});
    // Without a path in the note the slot of the recovery before must not linger, or a save would
    // go into it.
    EXPECT_FALSE(r.e.session().slot);
    EXPECT_TRUE(r.e.session().file.empty());
    EXPECT_TRUE(r.e.session().name.empty());
    EXPECT_TRUE(viewer.editor_map_changed());
    EXPECT_NE(r.e.log.find("editor: recovered a new map\n"), std::string::npos) << r.e.log;
    fs::remove(r.note());
    // A missing note is treated like an empty one: the map comes back unnamed.
    r.at(9000, {EditorRequest(Kind::recover)});
    EXPECT_TRUE(r.e.session().name.empty());
    EXPECT_TRUE(viewer.editor_map_changed());
}

// An own file named by the note is bound, but saving still refuses the
// installation; a recovery file that cannot be opened stays, with a notice.
TEST(EditorRecovery, TheNoteCannotSteerASave) {
    Recovering r;
    ASSERT_TRUE(r.e.viewer);
    tapp::MapViewer& viewer = *r.e.viewer;
    ASSERT_TRUE(r.e.enter(r.e.sea(500, 350)).ok());
    r.change();
    viewer.editor_keep_recovery(true);
    // A path within the installation, where the editor does not save maps.
    const fs::path inside = tavro_test::viewer::Sample::get().root / "Szenes" / "Planted.tavro";
    ASSERT_TRUE(hc::write_file(r.note(), bytes_of(hc::path_to_utf8(inside) + "\nPlanted\n")).ok());
    // The recovery file itself is still good, so the map opens and takes both file and name from
    // the replaced note.
    r.at(7000, {EditorRequest(Kind::recover)});
    EXPECT_EQ(r.e.session().file, inside);
    EXPECT_EQ(r.e.session().name, "Planted");
    // The refusal comes at saving, not at binding: no file appears, a problem is shown and the map
    // still counts as changed.
    r.at(8000, {EditorRequest(Kind::save)});
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(r.e.session().notice_problem);
    EXPECT_TRUE(viewer.editor_map_changed());

    // Now the recovery file itself is spoilt, so that opening it fails.
    ASSERT_TRUE(hc::write_file(r.file(), bytes_of("no map")).ok());
    r.at(9000, {EditorRequest(Kind::recover)});
    EXPECT_TRUE(r.e.session().notice_problem);
    EXPECT_EQ(r.e.session().notice.rfind("Could not be opened: ", 0), 0u) << r.e.session().notice;
    // A failed recovery does not use up the file, which can be tried again.
    EXPECT_TRUE(fs::exists(r.file()));
}

}  // namespace
