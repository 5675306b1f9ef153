/*
 * Checks how the game screen saves: where a save may go, which format it gets, how the autosave
 * runs, and how slots and options reach the disk and the interface. Saving gives each test an
 * installation folder and a user data folder of its own with a bare viewer on top. The autosave
 * tests swap encoding, packing and writing for fakes and move the simulation's clock by hand;
 * autosave_if_due starts a job and finish_autosave(true) waits for it and books the result. Tests
 * that look at the interface must create the hud first, since a bare viewer has none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "assets/chunk_file.h"
#include "halvkit/core/files.h"
#include "sim/save/save_info.h"
#include "sim/save/savegame.h"
#include "tests/app/viewer_fixture.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using namespace tavro_test::viewer;
namespace hc = halvkit::core;

// A game screen whose installation folder is ".../Halvoria" in a folder of
// its own, and the user data folder of the test.
struct Saving {
    // Members are built in this order and destroyed in reverse. install reads temp.path, so temp
    // comes first, and viewer goes before the folders it works with are removed.
    tavro_test::TempFolder temp{"viewer_saving"};
    DataFolder data;
    fs::path install = temp.path / "Halvoria";
    std::unique_ptr<MapViewer> viewer;

    explicit Saving(MapViewer::Seams seams = {}) {
        fs::create_directories(install / "Savegame");
        viewer = bare_viewer(small_world(), install, {}, std::move(seams));
    }
};

// The refusal has to hold for the resolved path, not for its spelling, and has to come before
// anything is created. prepare_save and save_game are both asked, so neither offers a way round
// the other.
TEST(PrepareSave, NeverIntoTheInstallation) {
    Saving s;
    // Through this link, link/game.tavro lies outside the installation by its text but resolves to
    // Savegame/game.tavro inside it. The last path in the list tests the same with "..": x does
    // not exist, and the path still ends up at y.tavro in the installation.
    fs::create_symlink(s.install / "Savegame", s.temp.path / "link");
    const fs::path refused[] = {s.install / "Savegame" / "game.tavro", s.install, s.install / "new" / "a.gam",
                                s.temp.path / "link" / "game.tavro", s.install / "x" / ".." / "y.tavro"};
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path);
        const auto result = s.viewer->prepare_save(path);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, hc::ErrorKind::unsupported);
        // rfind with position 0 tests whether the message starts with this text. The folder is
        // named in its canonical form, since the temporary folder may itself be reached through a
        // link.
        EXPECT_EQ(result.error().message.rfind("will not write into the game's installation: " +
                                                   hc::path_to_utf8(fs::weakly_canonical(s.install)),
                                               0),
                  0u)
            << result.error().message;
        const auto saved = s.viewer->save_game(path);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().kind, hc::ErrorKind::unsupported);
    }
    // Neither the file nor the missing folder "new" may appear, so the check has to run before
    // folders are made.
    EXPECT_FALSE(fs::exists(s.install / "Savegame" / "game.tavro"));
    EXPECT_FALSE(fs::exists(s.install / "new"));

    // A sibling whose name only begins like the installation's is another folder.
    const fs::path sibling = s.temp.path / "Halvoria2" / "game.tavro";
    const auto allowed = s.viewer->prepare_save(sibling);
    ASSERT_TRUE(allowed.ok()) << allowed.error().message;
    // The caller gets the resolved path back. weakly_canonical accepts a tail that does not exist,
    // so the folder Halvoria2 need not be there yet.
    EXPECT_EQ(allowed.value(), fs::weakly_canonical(sibling));
}

// Groups live in the interface's selection while playing, so prepare_save has to copy them into
// the world before it is encoded. The ship belongs to player 0 but the local player is 2, which
// shows that the entry is chosen by local_player: unit_groups has three entries and index 2 holds
// the groups.
TEST(PrepareSave, KeepsTheLocalPlayersGroupsInTheWorld) {
    Saving s;
    sim::Ship ship;
    ship.owner = 0;
    s.viewer->state->world.add_ship(ship);
    s.viewer->input = tavro_test::viewer::player_input(*s.viewer);
    ui::UnitSelection& selection = s.viewer->input->selection;
    selection.select(s.viewer->state->world, {ui::UnitRef::kShip, s.viewer->state->world.ships[0].id});
    selection.store_group(4);
    s.viewer->local_player = 2;
    ASSERT_TRUE(s.viewer->prepare_save(s.temp.path / "a.tavro").ok());
    ASSERT_EQ(s.viewer->state->world.unit_groups.size(), 3u);
    EXPECT_EQ(s.viewer->state->world.unit_groups[2], selection.saved_groups());
}

// The second content is shorter than the first, so leftover bytes of the old file would show up as
// 9, 2, 3. No file with the added ".tmp" may remain once the write has succeeded.
TEST(SaveFiles, AMissingFolderIsMadeAndAFileReplacedWhole) {
    const tavro_test::TempFolder temp("save_file");
    const fs::path path = temp.path / "a" / "b" / "game.tavro";
    const std::vector<std::uint8_t> first = {1, 2, 3};
    ASSERT_TRUE(write_save_file(path, first).ok());
    EXPECT_EQ(hc::read_file(path).value(), first);
    ASSERT_TRUE(write_save_file(path, std::vector<std::uint8_t>{9}).ok());
    EXPECT_EQ(hc::read_file(path).value(), std::vector<std::uint8_t>{9});
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

// The own format is written, and Halvoria's for its names.
TEST(SaveGame, TheOwnFormatAndHalvoriasAreWritten) {
    // The file name's ending picks the format, and upper or lower case makes no difference:
    // GAME.GAM and other.Gam both give Halvoria's chunk file, game.tavro the own one.
    Saving s;
    const auto own = s.viewer->save_game(s.temp.path / "out" / "game.tavro");
    ASSERT_TRUE(own.ok()) << own.error().message;
    const auto bytes = hc::read_file(s.temp.path / "out" / "game.tavro");
    ASSERT_TRUE(bytes.ok());
    EXPECT_TRUE(sim::is_tavrolan_save(bytes.value()));
    const auto info = sim::save_info(bytes.value());
    ASSERT_TRUE(info.ok());
    EXPECT_TRUE(info.value().compressed);
    ASSERT_TRUE(info.value().meta.has_value());
    // Width and height are those of the small world, read back from the save's description.
    EXPECT_EQ(info.value().meta->width, 64u);
    EXPECT_EQ(info.value().meta->height, 48u);
    for (const char* name : {"GAME.GAM", "other.Gam"}) {
        SCOPED_TRACE(name);
        const fs::path path = s.temp.path / "halvoria" / name;
        const auto saved = s.viewer->save_game(path);
        ASSERT_TRUE(saved.ok()) << saved.error().message;
        const auto file = assets::ChunkFile::load(path);
        ASSERT_TRUE(file.ok()) << file.error().message;
        // back() on an empty list is undefined, so the test stops here if the file has no chunks.
        ASSERT_FALSE(file.value().chunks.empty());
        // Halvoria's format carries an extra TAVRO chunk, which has to be the last one, after
        // chunks such as WIFF.
        EXPECT_EQ(file.value().chunks.back().name, "TAVRO");
        EXPECT_NE(file.value().find("WIFF"), nullptr);
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    }
}

// A saved slot's details come from the file's head and reach the interface.
TEST(SaveGame, ASavedSlotShowsItsGame) {
    Saving s;
    MapViewer& viewer = *s.viewer;
    viewer.hud = std::make_unique<Hud>();
    viewer.state->world.players[0].name = "Ann";
    // 65 minutes are one hour and five minutes, so the details below must read "1" and "05", with
    // the minutes padded to two digits. The world's time is set to the same value as the
    // simulation's clock.
    viewer.state->simulation.clock_ms = 65 * 60000;
    viewer.state->world.time_ms = viewer.state->simulation.clock_ms;
    ASSERT_TRUE(viewer.save_slot(3, "Harbour").ok());
    ASSERT_TRUE(viewer.slots.metas[3].has_value());
    EXPECT_EQ(viewer.slots.metas[3]->player_name, "Ann");
    const std::string details = viewer.hud->options_model.slot_details[3];
    // Compared twice: with save_details, to show that the interface got this slot's description,
    // and then with the written-out parts, to pin down the wording itself.
    EXPECT_EQ(details, save_details(*viewer.slots.metas[3]));
    EXPECT_EQ(details, ui::tr("save.details", {"Ann", ui::tr("save.time", {"1", "05"}), "64", "48"}));
}

// The autosave's writer through fakes that count and may fail or dawdle.
struct FakeSaves {
    // The seams copy these pointers, so the counter and the switch stay valid even if a job
    // outlives this struct. They are atomic because the writer may run beside the test.
    std::shared_ptr<std::atomic<int>> encoded = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> fail = std::make_shared<std::atomic<bool>>(false);

    // The three fakes form a chain whose result can be predicted: encode turns the world into one
    // byte, its number of players, pack appends AA, and write stores both. For the small world
    // with three players the file is 03 AA.
    MapViewer::Seams seams() const {
        MapViewer::Seams made;
        made.autosave.encode = [encoded = encoded](const sim::World& world, const assets::BuildingTable&,
                                                   const sim::Simulation* simulation) {
            ++*encoded;
            EXPECT_NE(simulation, nullptr);
            return hc::Result<std::vector<std::uint8_t>>(
                std::vector<std::uint8_t>{static_cast<std::uint8_t>(world.players.size())});
        };
        made.autosave.pack = [](const std::vector<std::uint8_t>& raw, const sim::SaveOptions& options) {
            EXPECT_TRUE(options.compress);
            EXPECT_TRUE(options.fast);
            std::vector<std::uint8_t> packed = raw;
            packed.push_back(0xAA);
            return hc::Result<std::vector<std::uint8_t>>(packed);
        };
        made.autosave.write = [fail = fail](const fs::path& path, std::span<const std::uint8_t> bytes) {
            // Fails before the disk is touched, so whatever was saved earlier must still be there
            // afterwards.
            if (*fail) return hc::Result<hc::Ok>(hc::Error{hc::ErrorKind::io, "the disk is full"});
            return write_save_file(path, bytes);
        };
        return made;
    }
};

// Runs frames of `dt` real milliseconds until an autosave starts; the
// number of frames it took.
int frames_until_autosave(MapViewer& viewer, std::uint32_t dt) {
    // The limit keeps a broken autosave from hanging the test; -1 then fails the comparison in the
    // caller.
    for (int frame = 1; frame <= 100000; ++frame) {
        viewer.state->simulation.advance(dt, {});
        viewer.autosave_if_due();
        if (viewer.autosave_job) return frame;
    }
    return -1;
}

// Five minutes are 300000 ms. At single speed a frame of 100 ms adds 100: the first sets the start
// to 100, and 300100 is reached in frame 3001. At double speed it adds 200: the start is 200, and
// 300200 is reached in frame 1501.
TEST(Autosave, CountsGameTimeSoDoubleSpeedSavesInHalfTheWallTime) {
    int frames[2] = {0, 0};
    for (const std::uint32_t speed : {1u, 2u}) {
        FakeSaves fakes;
        Saving s(fakes.seams());
        s.viewer->hud = std::make_unique<Hud>();
        s.viewer->settings.display.autosave = 5;
        s.viewer->state->simulation.set_speed(speed);
        frames[speed - 1] = frames_until_autosave(*s.viewer, 100);
        // Waits for the started job before the viewer and its folders go out of scope at the end
        // of the pass.
        s.viewer->finish_autosave(true);
    }
    EXPECT_EQ(frames[0], 3001) << "the first frame only sets the clock";
    EXPECT_EQ(frames[1], 1501);
}

TEST(Autosave, ANewIntervalOrAClockGoingBackStartsTheCountAgain) {
    FakeSaves fakes;
    Saving s(fakes.seams());
    MapViewer& viewer = *s.viewer;
    viewer.hud = std::make_unique<Hud>();
    viewer.settings.display.autosave = 5;
    // A reference into the simulation, so each assignment below moves the game's time without
    // running it.
    std::uint64_t& clock = viewer.state->simulation.clock_ms;
    clock = 1000;
    viewer.autosave_if_due();
    EXPECT_EQ(viewer.autosave_clock, 1000u);
    EXPECT_EQ(viewer.autosave_interval, 5);

    // 299950 ms after the start at 1000, just short of the 300000 needed.
    clock = 1000 + 5 * 60000 - 50;
    viewer.autosave_if_due();
    EXPECT_FALSE(viewer.autosave_job) << "not yet";
    viewer.settings.display.autosave = 10;
    // The old interval would be over at this very moment. Since the interval changed, the count
    // begins again at 301000 instead of saving.
    clock = 1000 + 5 * 60000;
    viewer.autosave_if_due();
    EXPECT_FALSE(viewer.autosave_job) << "the new interval counts from now";
    EXPECT_EQ(viewer.autosave_clock, clock);

    // The clock is now behind the stored 301000. Subtracting these unsigned values would wrap
    // round to a huge span and save at once, so going back has to be recognised and the count
    // started from 500.
    clock = 500;  // a loaded game
    viewer.autosave_if_due();
    EXPECT_FALSE(viewer.autosave_job);
    EXPECT_EQ(viewer.autosave_clock, 500u);
    clock = 500 + 10 * 60000;
    viewer.autosave_if_due();
    ASSERT_TRUE(viewer.autosave_job);
    // The next interval is counted from the start of this save, not from its end.
    EXPECT_EQ(viewer.autosave_clock, clock);
    // Read without waiting for the job, so the world has to be encoded before autosave_if_due
    // returns. The game can then go on changing it while the rest of the job runs.
    EXPECT_EQ(*fakes.encoded, 1);

    viewer.settings.display.autosave = 0;
    // The running job has to be finished first, or autosave_job would still be set in the last
    // check. The next call notes the interval 0, after which even 100 minutes start nothing.
    viewer.finish_autosave(true);
    viewer.autosave_if_due();
    clock += 100 * 60000;
    viewer.autosave_if_due();
    EXPECT_FALSE(viewer.autosave_job) << "off";
}

// An hour of game time is far beyond the interval of five minutes, yet nothing may be encoded:
// first the hud is missing, then its main menu is open.
TEST(Autosave, NoneWithoutAnInterfaceOrInTheMainMenu) {
    FakeSaves fakes;
    Saving s(fakes.seams());
    MapViewer& viewer = *s.viewer;
    viewer.settings.display.autosave = 5;
    viewer.autosave_if_due();
    viewer.state->simulation.clock_ms = 60 * 60000;
    viewer.autosave_if_due();
    EXPECT_FALSE(viewer.autosave_job);
    viewer.hud = std::make_unique<Hud>();
    viewer.hud->menu_open = true;
    viewer.autosave_if_due();
    EXPECT_FALSE(viewer.autosave_job);
    EXPECT_EQ(*fakes.encoded, 0);
}

TEST(Autosave, AFinishedSaveBecomesLastgameWithItsHumans) {
    FakeSaves fakes;
    Saving s(fakes.seams());
    MapViewer& viewer = *s.viewer;
    viewer.hud = std::make_unique<Hud>();
    viewer.settings.display.autosave = 5;
    // The first call only notes the clock. The job starts at the call inside the capture, five
    // minutes of game time later.
    viewer.autosave_if_due();
    viewer.state->simulation.clock_ms = 5 * 60000;
    const std::uint64_t generation = viewer.slot_generation;
    testing::internal::CaptureStderr();
    viewer.autosave_if_due();
    viewer.finish_autosave(true);
    const std::string log = testing::internal::GetCapturedStderr();
    // Only the start of the line is compared; the text after the bracket is left open.
    EXPECT_TRUE(has_line_starting(log, "autosave: kept as lastgame after 5 minutes of game time (")) << log;
    EXPECT_FALSE(viewer.autosave_job);
    // 3 is the number of players from the fake encode, AA the byte added by the fake pack, so the
    // file went through all the steps in order.
    EXPECT_EQ(s.data.read("saves/lastgame.tavro"), std::string("\3\xAA"));
    EXPECT_EQ(viewer.slots.names[0], "lastgame");
    EXPECT_EQ(viewer.slots.humans[0], 2) << "two human players, whatever their state";
    // The generation goes up by one for each change of the slot list, here once for the finished
    // autosave.
    EXPECT_EQ(viewer.slot_generation, generation + 1);
    EXPECT_EQ(viewer.hud->options_model.slot_names, viewer.slots.names);
    EXPECT_EQ(parse_slots(s.data.read("saves/slots.cfg")).names, viewer.slots.names);
}

// The order matters for the player: the slots may be updated only after the file is written. After
// a failure the old file, the list on disk and the list in memory all stay as they were, and one
// line in the log tells why.
TEST(Autosave, AFailedWriteKeepsLastgameAndTheSlots) {
    FakeSaves fakes;
    Saving s(fakes.seams());
    MapViewer& viewer = *s.viewer;
    s.data.write("saves/lastgame.tavro", "old game");
    s.data.write("saves/slots.cfg", "0 1 lastgame\n");
    viewer.hud = std::make_unique<Hud>();
    viewer.settings.display.autosave = 5;
    viewer.autosave_if_due();
    viewer.state->simulation.clock_ms = 5 * 60000;
    *fakes.fail = true;
    const SaveSlots before = viewer.slots;
    testing::internal::CaptureStderr();
    viewer.autosave_if_due();
    viewer.finish_autosave(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "autosave: the disk is full\n");
    EXPECT_EQ(s.data.read("saves/lastgame.tavro"), "old game");
    EXPECT_EQ(s.data.read("saves/slots.cfg"), "0 1 lastgame\n");
    EXPECT_EQ(viewer.slots.names, before.names);

    // The clock moved on: the next try is one interval later.
    *fakes.fail = false;
    // Only 1000 ms after the failed try. Had the failure left the old start in place, 301000 ms
    // would have passed and a job would start here.
    viewer.state->simulation.clock_ms = 5 * 60000 + 1000;
    viewer.autosave_if_due();
    EXPECT_FALSE(viewer.autosave_job);
}

TEST(Autosave, SavingAGameWaitsForTheAutosaveFirst) {
    FakeSaves fakes;
    MapViewer::Seams seams = fakes.seams();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Replaces the fake pack by a slow one, so the job is still at work when save_game is called.
    // done becomes true only at the end of the pause.
    seams.autosave.pack = [done](const std::vector<std::uint8_t>& raw, const sim::SaveOptions&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        *done = true;
        return hc::Result<std::vector<std::uint8_t>>(raw);
    };
    Saving s(std::move(seams));
    MapViewer& viewer = *s.viewer;
    viewer.hud = std::make_unique<Hud>();
    viewer.settings.display.autosave = 5;
    viewer.autosave_if_due();
    viewer.state->simulation.clock_ms = 5 * 60000;
    testing::internal::CaptureStderr();
    viewer.autosave_if_due();
    ASSERT_TRUE(viewer.autosave_job);
    (void)viewer.save_game(s.temp.path / "quick.tavro");
    (void)testing::internal::GetCapturedStderr();
    // True only if save_game did not return before the packing was over. The job must also be
    // cleared, so its result is not booked a second time.
    EXPECT_TRUE(*done);
    EXPECT_FALSE(viewer.autosave_job);
}

// One call has to keep three places in step: the list in memory, the model the interface draws
// from, and slots.cfg. The generation goes from 0 to 1.
TEST(SaveSlotsOfTheScreen, RememberingASlotWritesTheListAndTellsTheInterface) {
    Saving s;
    MapViewer& viewer = *s.viewer;
    viewer.hud = std::make_unique<Hud>();
    viewer.remember_slot(3, "Harbour", 2);
    EXPECT_EQ(viewer.slot_generation, 1u);
    EXPECT_EQ(viewer.slots.names[3], "Harbour");
    EXPECT_EQ(viewer.hud->options_model.slot_names, viewer.slots.names);
    EXPECT_EQ(viewer.hud->options_model.slot_players, viewer.slots.humans);
    // The details list has an entry for each slot, used or not, so the interface can use one index
    // for names, players and details.
    EXPECT_EQ(viewer.hud->options_model.slot_details.size(), viewer.slots.names.size());
    const SaveSlots written = parse_slots(s.data.read("saves/slots.cfg"));
    EXPECT_EQ(written.names, viewer.slots.names);
    EXPECT_EQ(written.humans, viewer.slots.humans);

    // A save folder that cannot be written is only logged.
    fs::remove_all(s.data.path / "saves");
    // A plain file now has the name of the save folder, so slots.cfg can neither be opened nor its
    // folder made. The name must still be kept in memory.
    s.data.write("saves", "a file in the way");
    testing::internal::CaptureStderr();
    viewer.remember_slot(4, "Bay", 1);
    EXPECT_TRUE(has_line_starting(testing::internal::GetCapturedStderr(), "slots: "));
    EXPECT_EQ(viewer.slots.names[4], "Bay");
}

TEST(ScreenOptions, MissingFilesKeepWhatIsThere) {
    Saving s;
    MapViewer& viewer = *s.viewer;
    viewer.sound = std::make_unique<GameSound>(viewer.directory, true, true);
    audio::AudioSettings quiet;
    // Set on the sound alone, so that load_options has a value to keep when there is no
    // settings.cfg.
    quiet.music_volume = -5000;
    viewer.sound->set_settings(quiet);
    viewer.slots.set(5, "Kept", 1);
    s.data.write("saves/lastgame.tavro", "something");

    testing::internal::CaptureStderr();
    viewer.load_options();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "language: en\n");
    EXPECT_EQ(viewer.settings.audio.music_volume, -5000) << "the sound's settings stay";
    EXPECT_EQ(viewer.slots.names[5], "Kept");
    EXPECT_EQ(viewer.slots.names[0], "lastgame") << "found in the save folder";
    EXPECT_EQ(viewer.slot_generation, 1u);
    EXPECT_TRUE(viewer.language_applied);

    // The file gives seconds and the ambient object counts milliseconds, so 7 is expected as 7000.
    // A line in slots.cfg holds the slot, its human players and its name: "2 1 Bay" is slot 2 with
    // one human.
    s.data.write("settings.cfg", "music_volume = -300\nsea_creatures_every = 7\nlanguage = de\n");
    s.data.write("saves/slots.cfg", "2 1 Bay\n");
    testing::internal::CaptureStderr();
    viewer.load_options();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "language: de\n");
    EXPECT_EQ(viewer.settings.audio.music_volume, -300);
    EXPECT_EQ(viewer.sound->settings().music_volume, -300);
    EXPECT_EQ(viewer.ambient.sea_creatures_every(), 7000u);
    EXPECT_EQ(viewer.slots.names[2], "Bay");
    // A slot list on disk replaces the one in memory as a whole, so "Kept" from the first half is
    // gone.
    EXPECT_EQ(viewer.slots.names[5], "");
    EXPECT_EQ(viewer.slot_generation, 2u);

    // settings.cfg still says de, so en can only come from the option.
    viewer.options.language = "en";
    testing::internal::CaptureStderr();
    viewer.load_options();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "language: en\n") << "the command line wins";
    EXPECT_EQ(ui::current_language(), "en");
}

// The options page's model comes from the settings, the sound and the slots.
TEST(ScreenOptions, TheOptionsModelIsFilledFromTheSettingsAndSlots) {
    Saving s;
    MapViewer& viewer = *s.viewer;
    // Created before load_options, because that call fills the hud's model.
    viewer.hud = std::make_unique<Hud>();
    s.data.write("settings.cfg", "music_volume = -300\nmission_window = on\n");
    s.data.write("saves/slots.cfg", "2 3 Bay\n");
    testing::internal::CaptureStderr();
    viewer.load_options();
    testing::internal::GetCapturedStderr();
    const Hud::OptionsModel& model = viewer.hud->options_model;
    EXPECT_EQ(model.audio, viewer.settings.audio);
    EXPECT_EQ(model.audio.music_volume, -300);
    EXPECT_TRUE(model.mission_window);
    EXPECT_EQ(model.first_savable, 1u) << "slot 0 belongs to the autosave";
    EXPECT_EQ(model.slot_names, viewer.slots.names);
    EXPECT_EQ(model.slot_players, viewer.slots.humans);
    EXPECT_EQ(model.slot_details.size(), viewer.slots.names.size());
    EXPECT_EQ(model.slot_names[2], "Bay");
    EXPECT_EQ(model.slot_players[2], 3);
}

// Without a hud there is nothing to lay out, so lay_out has to return without touching the camera.
// The copy is taken before the call to compare with.
TEST(ScreenOptions, LayingOutNeedsTheInterface) {
    Saving s;
    const render::Camera before = s.viewer->camera;
    s.viewer->lay_out();
    EXPECT_EQ(s.viewer->camera.screen_width, before.screen_width);
    EXPECT_EQ(s.viewer->camera.screen_height, before.screen_height);
}

}  // namespace
}  // namespace tavro::app
