/*
 * Runs the viewer's quick save and quick load against a sample game and checks what they leave
 * behind: the log on stderr, the notice shown, the file on disk and the state of the running game.
 * Each test first makes a DataFolder and then a viewer, so the folder outlives the viewer that
 * saves into it. A save runs through encode, pack and write, and a test can replace these steps
 * through the viewer's autosave seams to record their order or to make one fail. Tests without
 * replaced seams write real savegames and read them back, mostly comparing state hashes taken
 * before and after.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/screen/map_viewer.h"
#include "app/startup/save_slots.h"
#include "halvkit/core/files.h"
#include "sim/building_values.h"
#include "sim/save/save_info.h"
#include "sim/save/savegame.h"
#include "sim/simulation.h"
#include "tests/app/viewer_fixture.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/seat_games.h"
#include "ui/catalogue.h"

namespace quicksave_tests {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace ts = tavro::sim;
using tavro::app::MapViewer;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_viewer;

// Encoding and packing that stand in for the own savegame's, and the
// writes recorded by file name before they are made.
struct SaveRecorder {
    // The autosave writes on a thread of its own while the test's thread may save too, so steps
    // from both are added under this lock.
    std::mutex lock;
    std::vector<std::string> steps;

    void note(std::string step) {
        std::lock_guard<std::mutex> hold(lock);
        steps.push_back(std::move(step));
    }
    // The encode step keeps a pointer to this recorder, so the recorder must stay alive for as
    // long as the viewer may still save.
    void attach(MapViewer& viewer) {
        viewer.seams.autosave.encode = [this](
                                           const ts::World&, const tavro::assets::BuildingTable&,
                                           const ts::Simulation*) -> hc::Result<std::vector<std::uint8_t>> {
            note("encode");
            // Three fixed bytes take the place of a real game, so a test can compare the whole
            // file, and the world passed in does not matter.
            return std::vector<std::uint8_t>{'T', 'A', 'V'};
        };
        viewer.seams.autosave.pack = [](const std::vector<std::uint8_t>& raw,
                                        const ts::SaveOptions& options) {
            // Checked inside the step itself, so it holds for the quick save and the autosave
            // alike: both have to ask for fast compression.
            EXPECT_TRUE(options.compress && options.fast);
            return hc::Result<std::vector<std::uint8_t>>(raw);
        };
    }
};

// Makes the missing folders and replaces a file already there. The stream is a temporary that
// closes at the end of its statement, so the bytes can be read back as soon as this returns.
void place(const fs::path& file, const halvwrite::Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The path is relative to the sample's root. A failed read marks the test as failed but still
// returns, with empty bytes, because the fatal ASSERT macros cannot be used in a function that
// returns a value.
halvwrite::Bytes installed_bytes(const char* path) {
    auto bytes = hc::read_file(Sample::get().root / path);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.value() : halvwrite::Bytes{};
}

TEST(QuickSave, TwoSavesNameTheSameFile) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    SaveRecorder recorder;
    recorder.attach(*viewer);
    const fs::path file = viewer->save_folder() / "quicksave.tavro";
    EXPECT_EQ(viewer->quick_save_path(), file);
    // The second round saves over the first one's file, and has to give the same log, notice and
    // content.
    for (int save = 0; save < 2; ++save) {
        testing::internal::CaptureStderr();
        viewer->quick_save();
        const std::string log = testing::internal::GetCapturedStderr();
        // Compared as a whole rather than searched, so a further line on stderr would fail the
        // test as well.
        EXPECT_EQ(log, "notice: notice.game_saved quicksave.tavro\n");
        EXPECT_EQ(viewer->presenter.notice(), tavro::ui::tr("notice.game_saved", {"quicksave.tavro"}));
        auto written = hc::read_file(file);
        ASSERT_TRUE(written.ok());
        EXPECT_EQ(written.value(), (std::vector<std::uint8_t>{'T', 'A', 'V'}));
    }
    // One encode for each save. The pack step records nothing, so two saves leave two steps.
    EXPECT_EQ(recorder.steps.size(), 2u);
}

// A scripted run tells the state of every game it saves and loads, so that
// two runs can be compared by their logs; a run played by hand does not.
TEST(QuickSave, AScriptedRunLogsTheStateOfWhatItSavesAndLoads) {
    DataFolder data;
    const auto hash_text = [](std::uint64_t hash) {
        // Sixteen hex digits and the closing zero. The width pads small values, so 255 becomes
        // 00000000000000ff and the text can match the log exactly.
        char text[17] = {};
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        return std::string(text);
    };
    {
        auto by_hand = sample_viewer();
        ASSERT_TRUE(by_hand);
        testing::internal::CaptureStderr();
        by_hand->quick_save();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("state hash"), std::string::npos) << log;
    }
    tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
    // The only option changed from the sample's, and enough to make the run count as scripted.
    options.frames = 10;
    auto viewer = sample_viewer(options);
    ASSERT_TRUE(viewer);
    // Taken before the save. Nothing ticks the simulation from here on, so the quick save, the
    // slot and the load must all report this one value.
    const std::string hash = hash_text(viewer->state->simulation.state_hash());
    testing::internal::CaptureStderr();
    viewer->quick_save();
    ASSERT_TRUE(viewer->save_slot(2, "Harbour").ok());
    viewer->quick_load();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("state hash at quick save: " + hash + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("state hash at saving slot 2: " + hash + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("state hash after loading: " + hash + "\n"), std::string::npos) << log;
    // The log alone could repeat a stale value, so the running game is hashed once more after the
    // load.
    EXPECT_EQ(hash_text(viewer->state->simulation.state_hash()), hash);
}

TEST(QuickSave, AFailureShowsItsNotice) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // A plain file takes the name of the save folder, so the folder cannot be made and the write
    // fails with an input/output error.
    data.write("saves", "a file where the save folder belongs");
    testing::internal::CaptureStderr();
    viewer->quick_save();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, "save: ")) << log;
    EXPECT_NE(log.find("notice: notice.save_failed\n"), std::string::npos) << log;
    // The log line ends after the notice's key, while the notice on screen also carries the
    // translated reason.
    EXPECT_EQ(viewer->presenter.notice(), tavro::ui::tr("notice.save_failed", {tavro::ui::tr("error.io")}));
    EXPECT_FALSE(fs::is_regular_file(viewer->quick_save_path()));
}

// The quick save writes the own format, which tells its game's facts.
TEST(QuickSave, WritesAnOwnSavegame) {
    // No recorder is attached here, so the viewer's own encoding and packing produce the file.
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    testing::internal::CaptureStderr();
    viewer->quick_save();
    (void)testing::internal::GetCapturedStderr();
    const auto written = hc::read_file(viewer->quick_save_path());
    ASSERT_TRUE(written.ok());
    const auto info = ts::save_info(written.value());
    ASSERT_TRUE(info.ok()) << info.error().message;
    EXPECT_TRUE(info.value().compressed);
    ASSERT_TRUE(info.value().meta.has_value());
    EXPECT_EQ(info.value().meta->width, viewer->state->world.width);
    EXPECT_EQ(info.value().meta->game_time, viewer->state->world.time_ms);

    // Loading it brings the game back as it was saved: its towns, its ships
    // and land forces, and the running game with its state hash.
    const ts::World saved = viewer->state->world;
    // Taken before the load, like the copy of the world above, because the load replaces the state
    // both are read from.
    const std::uint64_t hash = viewer->state->simulation.state_hash();
    testing::internal::CaptureStderr();
    viewer->quick_load();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("notice: notice.game_loaded quicksave.tavro\n"), std::string::npos) << log;
    const ts::World& loaded = viewer->state->world;
    EXPECT_EQ(loaded.islands.size(), saved.islands.size());
    // Fatal, unlike the check on the islands, because the loop below indexes the loaded cities by
    // the saved ones' positions. The ships further down need the same.
    ASSERT_EQ(loaded.cities.size(), saved.cities.size());
    for (std::size_t i = 0; i < saved.cities.size(); ++i) {
        EXPECT_EQ(loaded.cities[i].stock, saved.cities[i].stock) << i;
        EXPECT_EQ(loaded.cities[i].residents, saved.cities[i].residents) << i;
        EXPECT_EQ(loaded.cities[i].trade, saved.cities[i].trade) << i;
    }
    EXPECT_EQ(loaded.houses, saved.houses);
    EXPECT_EQ(loaded.productions, saved.productions);
    ASSERT_EQ(loaded.ships.size(), saved.ships.size());
    for (std::size_t i = 0; i < saved.ships.size(); ++i) {
        EXPECT_EQ(loaded.ships[i].id, saved.ships[i].id) << i;
        EXPECT_EQ(loaded.ships[i].cargo, saved.ships[i].cargo) << i;
        EXPECT_EQ(loaded.ships[i].route, saved.ships[i].route) << i;
    }
    EXPECT_EQ(loaded.soldiers, saved.soldiers);
    EXPECT_EQ(loaded.diplomacy.relations, saved.diplomacy.relations);
    // The checks above name the part that differs. The hash also covers the running simulation,
    // but can only tell that something differs.
    EXPECT_EQ(viewer->state->simulation.state_hash(), hash);
}

TEST(QuickSave, DuringATestPlayEndsItAndWritesNothing) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    SaveRecorder recorder;
    recorder.attach(*viewer);
    // The editor gets a copy to take over, and emptying its simulation_state leaves the viewer's
    // own world alone.
    ts::World map = viewer->state->world;
    map.simulation_state.clear();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(viewer->enter_editor(std::move(map), {}, std::nullopt).ok());
    viewer->editor_test_play(std::nullopt);
    testing::internal::GetCapturedStderr();
    // Without a running test game the call below would be an ordinary quick save, and the checks
    // after it would test something else.
    ASSERT_TRUE(viewer->in_test_game());
    testing::internal::CaptureStderr();
    viewer->quick_save();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "editor: back from the test game\n");
    EXPECT_FALSE(viewer->test_play);
    // Only the test play ends. The editor session it was started from is still open.
    EXPECT_TRUE(viewer->editor_session);
    // Not even the encoding ran, so the save was turned away before its first step, not merely
    // kept from the disk.
    EXPECT_TRUE(recorder.steps.empty());
    EXPECT_FALSE(fs::exists(viewer->quick_save_path()));
}

// A quick save while the autosave writes waits for it.
TEST(QuickSave, WaitsForAnAutosaveThatWrites) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer && viewer->hud);
    viewer->hud->menu_open = false;
    SaveRecorder recorder;
    recorder.attach(*viewer);
    std::promise<void> release;
    // A shared future can be copied, which keeps the write step that captures it copyable too.
    std::shared_future<void> released = release.get_future().share();
    viewer->seams.autosave.write = [&recorder, released](const fs::path& path,
                                                         std::span<const std::uint8_t>) {
        // Only the autosave's file is held back. The step is noted after the wait, so the record
        // shows when the write went on, not when it was called.
        if (path.stem() == "lastgame") released.wait();
        recorder.note("write " + hc::path_to_utf8(path.stem()));
        return hc::Result<hc::Ok>(hc::Ok{});
    };
    viewer->settings.display.autosave = 1;
    viewer->autosave_if_due();
    // The setting of 1 and a clock moved on by 60000 ms, one minute, make the next call start an
    // autosave. The call before it starts none: the steps checked at the end hold a single write
    // of lastgame.
    viewer->state->simulation.clock_ms += 60000;
    testing::internal::CaptureStderr();
    viewer->autosave_if_due();
    ASSERT_TRUE(viewer->autosave_job);
    std::atomic<bool> saving{false};
    // The test's own thread will be blocked inside the quick save, so another thread has to let
    // the autosave go on. Without it the two would wait for each other for ever.
    std::thread releaser([&] {
        while (!saving) std::this_thread::yield();
        release.set_value();
    });
    // Set before the call, since nothing can be set once the call blocks. The release may
    // therefore come shortly before the quick save starts to wait or while it waits.
    saving = true;
    viewer->quick_save();
    releaser.join();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(viewer->autosave_job);
    // The first encode belongs to the autosave. The second comes after lastgame is written, so the
    // quick save waits before it encodes, not just before it writes. No writer is left by now, so
    // the steps are read without the lock.
    EXPECT_EQ(recorder.steps,
              (std::vector<std::string>{"encode", "write lastgame", "encode", "write quicksave"}))
        << log;
    EXPECT_NE(log.find("notice: notice.game_saved quicksave.tavro\n"), std::string::npos) << log;
}

// The autosave's file, packed on its worker, loads as the game it saved.
TEST(QuickSave, TheAutosavesFileLoads) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer && viewer->hud);
    viewer->hud->menu_open = false;
    viewer->settings.display.autosave = 1;
    viewer->autosave_if_due();
    viewer->state->simulation.clock_ms += 60000;
    testing::internal::CaptureStderr();
    viewer->autosave_if_due();
    ASSERT_TRUE(viewer->autosave_job);
    // The file is read right below, so the job has to be finished first and not merely started.
    viewer->finish_autosave(true);
    (void)testing::internal::GetCapturedStderr();
    // The game has not ticked since the autosave took its state, so the hash of the running game
    // is also that of the saved one.
    const std::uint64_t hash = viewer->state->simulation.state_hash();
    // The autosave goes to slot 0 of the save folder.
    const auto written = hc::read_file(tavro::app::slot_file(viewer->save_folder(), 0));
    ASSERT_TRUE(written.ok()) << written.error().message;
    auto read = ts::read_game(written.value(), viewer->buildings, nullptr, &viewer->figures);
    ASSERT_TRUE(read.ok()) << read.error().message;
    ts::World loaded = std::move(read).value();
    // The file is read without the viewer's load path, and a second simulation is built on its
    // world. Equal hashes mean that the file alone is enough to go on with the game.
    ts::Simulation resumed(loaded, viewer->buildings, viewer->figures, ts::Rules{});
    EXPECT_EQ(resumed.state_hash(), hash);
}

// A quick save with one byte changed is refused by its checksum; the game
// that runs stays as it was.
TEST(QuickLoad, ADamagedQuickSaveLeavesTheGame) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    testing::internal::CaptureStderr();
    viewer->quick_save();
    (void)testing::internal::GetCapturedStderr();
    auto bytes = hc::read_file(viewer->quick_save_path());
    ASSERT_TRUE(bytes.ok());
    halvwrite::Bytes damaged = bytes.value();
    // The exclusive or flips one bit, so the byte differs whatever it held: 0x00 becomes 0x10, and
    // 0x10 becomes 0x00.
    damaged[24] ^= 0x10;  // a byte of the stream's checksum
    place(viewer->quick_save_path(), damaged);
    // One tick moves the running game past the saved one. Had the load gone through after all, the
    // hash compared at the end would be the older game's.
    viewer->state->simulation.tick();
    const std::uint64_t hash = viewer->state->simulation.state_hash();
    // The same bytes read directly give the error that the viewer's log and notice are compared
    // with below.
    const auto refused = ts::read_game(damaged, viewer->buildings, nullptr, &viewer->figures);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("checksum"), std::string::npos) << refused.error().message;
    testing::internal::CaptureStderr();
    viewer->quick_load();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("notice: notice.load_failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find(refused.error().message), std::string::npos) << log;
    EXPECT_EQ(viewer->presenter.notice(),
              tavro::ui::tr("notice.load_failed", {tavro::ui::error_text(refused.error(), "load")}));
    EXPECT_EQ(viewer->state->simulation.state_hash(), hash);
}

// A save over a slot that fails halfway leaves the slot's old file.
TEST(QuickSave, AFailedSaveOverASlotKeepsTheOldFile) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    const fs::path slot = tavro::app::slot_file(viewer->save_folder(), 3);
    // Not a savegame, which does not matter here: the slot is only compared byte by byte and never
    // loaded.
    const halvwrite::Bytes old = {'o', 'l', 'd'};
    place(slot, old);
    // Stands in for the write step. It leaves half the bytes beside the target, under its name
    // with .tmp added, and then reports an error, so for 9 bytes 4 would be left there.
    viewer->seams.autosave.write = [](const fs::path& path, std::span<const std::uint8_t> bytes) {
        // Half the bytes reach the disk, then it is full.
        place(fs::path(path.string() + ".tmp"),
              halvwrite::Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
        return hc::Result<hc::Ok>(hc::Error{hc::ErrorKind::io, "the disk is full"});
    };
    const auto saved = viewer->save_slot(3, "over");
    ASSERT_FALSE(saved.ok());
    // The write step's message reaches the caller of save_slot unchanged.
    EXPECT_EQ(saved.error().message, "the disk is full");
    const auto kept = hc::read_file(slot);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value(), old);
}

// Nothing has been saved in this test's data folder, so the load finds no file. The reason shown
// is error.not_found, not the error.io of a failed write.
TEST(QuickLoad, AMissingFileShowsNotFound) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    testing::internal::CaptureStderr();
    viewer->quick_load();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("notice: notice.load_failed\n"), std::string::npos) << log;
    EXPECT_EQ(viewer->presenter.notice(),
              tavro::ui::tr("notice.load_failed", {tavro::ui::tr("error.not_found")}));
}

// The reader goes by the content: a Halvoria game under the quick save's name
// loads, and its notice depends on what the load met.
TEST(QuickLoad, TheNoticeFollowsTheLoad) {
    DataFolder data;
    // Each row holds a file and the three outcomes expected of it: the plain notice, the notice of
    // problems, or a load that waits for an answer. Exactly one of them is true in each row.
    const struct {
        const char* name;
        halvwrite::Bytes bytes;
        bool loaded_notice;
        bool problems;
        bool asks;
    } cases[] = {
        {"a Halvoria game", installed_bytes(halvwrite::kSampleScenarioPath), true, false, false},
        {"with a warning", halvwrite::game_bytes(halvwrite::sample_game_on_template(), true), false, true,
         false},
        {"two unknown persons", installed_bytes(halvwrite::kTwoSeatScenarioPath), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new viewer for each row, because a load changes the viewer's options and may leave a
        // pending load behind. The file is simply replaced.
        auto viewer = sample_viewer();
        ASSERT_TRUE(viewer && viewer->hud);
        viewer->settings.player_id = 4242;
        place(viewer->quick_save_path(), c.bytes);
        testing::internal::CaptureStderr();
        viewer->quick_load();
        const std::string log = testing::internal::GetCapturedStderr();
        // Both sides are truth values, so a row that expects no such notice fails when one
        // appears.
        EXPECT_EQ(log.find("notice: notice.game_loaded quicksave.tavro\n") != std::string::npos,
                  c.loaded_notice)
            << log;
        // Searched without a line end, so whatever follows the key on that line is accepted.
        EXPECT_EQ(log.find("notice: notice.load_problems") != std::string::npos, c.problems) << log;
        EXPECT_EQ(viewer->pending_load.has_value(), c.asks);
        // A load that still waits for its answer has not taken the game's place yet, so the game
        // file is compared only for the finished ones.
        if (!c.asks) {
            EXPECT_EQ(viewer->options.game_file, viewer->quick_save_path());
        }
        if (c.loaded_notice) {
            EXPECT_EQ(viewer->presenter.notice(), tavro::ui::tr("notice.game_loaded", {"quicksave.tavro"}));
        }
    }
}

// The values of the buildings and figures a balance changes, as a table holds them.
struct ChangedValues {
    // One row for each building: its number, then the amount produced, the first running cost, the
    // radius and the raw amount. A figure's row holds its number, holds and load slowdown.
    std::vector<std::vector<std::int64_t>> buildings;
    std::vector<std::vector<std::int64_t>> figures;
    friend bool operator==(const ChangedValues&, const ChangedValues&) = default;
};

// The balance only chooses which buildings and figures to look at; the values come from the
// viewer's tables. Calls with the same balance therefore show what happened to the tables in
// between.
ChangedValues changed_values(const MapViewer& viewer, const ts::Balance& balance) {
    ChangedValues values;
    for (const ts::BuildingValue& v : balance.building_values) {
        const tavro::assets::BuildingType* type = viewer.buildings.by_id(v.building);
        if (type == nullptr) continue;
        values.buildings.push_back(
            {v.building, type->produce_amount, type->running_costs[0], type->radius, type->raw_amount});
    }
    for (const ts::FigureValue& v : balance.figure_values) {
        // Figures are found by position, so a number past the end is skipped: with 5 types, 4 is
        // the last one read. Buildings are looked up by number, and unknown ones are skipped
        // above.
        if (v.figure >= viewer.figures.types.size()) continue;
        const tavro::assets::FigureType& type = viewer.figures.types[v.figure];
        values.figures.push_back({v.figure, type.holds, type.load_slowdown});
    }
    return values;
}

// A game started with the rule switches that change building and figure
// values loads with those values in its tables, though the quick load's
// game carries rules of its own and gets no rule values added.
TEST(QuickSave, TheRuleSwitchesValuesComeBackWithTheGame) {
    DataFolder data;
    tavro::app::ViewerOptions options = tavro_test::viewer::sample_options();
    options.rules.bread = true;
    options.rules.hunting = true;
    options.rules.large_ship_holds = true;
    auto viewer = sample_viewer(options);
    ASSERT_TRUE(viewer);
    // A copy, since the load replaces the world it comes from, and it is needed afterwards to pick
    // the same rows again.
    const ts::Balance balance = viewer->state->world.balance;
    // With empty lists the comparisons below would match without testing anything.
    ASSERT_FALSE(balance.building_values.empty());
    ASSERT_FALSE(balance.figure_values.empty());
    // Only the values of buildings the installation has: the sample has no bakery.
    ASSERT_EQ(viewer->buildings.by_id(20503), nullptr);
    for (const ts::BuildingValue& v : balance.building_values)
        EXPECT_NE(viewer->buildings.by_id(v.building), nullptr);
    const ChangedValues saved = changed_values(*viewer, balance);
    ASSERT_FALSE(saved.buildings.empty());
    testing::internal::CaptureStderr();
    viewer->quick_save();
    (void)testing::internal::GetCapturedStderr();

    // The tables back at the installation's values, as another game left them.
    ts::apply_building_values(viewer->buildings, viewer->base_buildings, ts::Balance{});
    ts::apply_figure_values(viewer->figures, viewer->base_figures, ts::Balance{});
    // Shows that the reset really changed the tables. Otherwise the match after the load would
    // hold even if the load had set no values.
    ASSERT_NE(changed_values(*viewer, balance), saved);
    testing::internal::CaptureStderr();
    viewer->quick_load();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(log.find("notice: notice.game_loaded quicksave.tavro\n"), std::string::npos) << log;
    EXPECT_EQ(viewer->state->world.balance, balance);
    EXPECT_EQ(changed_values(*viewer, balance), saved);
    // Restoring the tables has to keep the loaded game's values, and not go back to the
    // installation's as the reset above did.
    viewer->restore_tables();
    EXPECT_EQ(changed_values(*viewer, balance), saved);
}

}  // namespace quicksave_tests
