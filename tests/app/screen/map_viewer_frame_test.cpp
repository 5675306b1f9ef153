/*
 * Drives a MapViewer through single frames or whole runs and checks what they leave behind. The
 * tests build a viewer on the sample game or a small world, set its fields, call run, update,
 * render or one of the apply steps, and then read its state, stderr, settings or screenshots.
 * Seams callbacks report what happens inside a frame. The fixed clock and SDL's event queue belong
 * to the whole process, so the clock is fixed before a viewer is built and events are pushed
 * before run. A sound must exist before show_video, whose controller takes a pointer to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "app/screen/map_viewer.h"
#include "app/startup/app_settings.h"
#include "app/video/video_player.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/platform/clock.h"
#include "sim/towns/field_planting.h"
#include "sim/world/game_identity.h"
#include "tests/app/forester_farm.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/video/video_rig.h"
#include "tests/app/viewer_fixture.h"
#include "tests/support/smacker_clips.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/sample_videos.h"
#include "tools/halvwrite/wave_writer.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace hp = halvkit::platform;
using namespace tavro::app;
using tavro_test::viewer::bare_viewer;
using tavro_test::viewer::DataFolder;
using tavro_test::viewer::Sample;
using tavro_test::viewer::sample_options;
using tavro_test::viewer::sample_viewer;

// Every cell of every island map, as one number.
std::uint64_t island_cells_hash(const tavro::sim::World& world) {
    // The fields are gathered into a byte list, because hashing the cells' memory directly would
    // also take in padding, whose content is undefined. Island and cell order count, so two cells
    // that swap their contents normally change the number.
    std::vector<std::uint8_t> bytes;
    for (const tavro::sim::WorldIsland& island : world.islands) {
        for (const tavro::sim::MapCell& cell : island.map.cells) {
            // Seven bytes go in for a cell, with graphic split into its low and high byte. A
            // change in a field not listed here leaves the hash as it was, so a new cell field
            // that a preview can alter has to be added.
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(cell.graphic),
                                       static_cast<std::uint8_t>(cell.graphic >> 8), cell.rotation,
                                       cell.stage, cell.owner, cell.city, cell.variant});
        }
    }
    return hc::xxh64(bytes, 0);
}

// A catalogue text as the title shows it: in UTF-8.
std::string ui_text(std::string_view key, std::string_view argument = {}) {
    return hc::cp1252_to_utf8(tavro::ui::tr(key, {argument}));
}

// Holds the process-wide clock at steps of 16 ms for as long as the object lives. The destructor
// passes 0 even when an ASSERT leaves the test early, so the next test does not inherit the fixed
// clock. It is declared ahead of the viewer, so the viewer is destroyed while the clock is still
// fixed.
struct FixedClock {
    FixedClock() { hp::use_fixed_clock(16); }
    ~FixedClock() { hp::use_fixed_clock(0); }
};

// A tick covers 50 ms of game time and a frame 16 ms of clock time, so the world advances by the
// whole ticks that fit into the frames run. The counts sit around the tick boundaries: 3 frames
// are 48 ms and give no tick, while 4 frames are 64 ms and give one.
TEST(FrameLoop, TheFixedClockRunsTheTicksOfSixteenMillisecondFrames) {
    DataFolder data;
    for (const int frames : {1, 3, 4, 7, 64}) {
        SCOPED_TRACE(frames);
        FixedClock clock;
        ViewerOptions options = sample_options();
        options.frames = frames;
        auto viewer = sample_viewer(options);
        ASSERT_TRUE(viewer);
        // The sample game may start at a time other than zero, so the run is measured as a
        // difference from here.
        const std::uint64_t start = viewer->state->world.time_ms;
        testing::internal::CaptureStderr();
        EXPECT_EQ(viewer->run(), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        // The integer division drops the unfinished tick. Seven frames are 112 ms, 112 / 50 is 2,
        // and the world moves 100 ms; 64 frames are 1024 ms, which gives 20 ticks and 1000 ms.
        EXPECT_EQ(viewer->state->world.time_ms - start, 50u * (16u * frames / 50u));
        EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, std::to_string(frames) + " frames in "))
            << log;
    }
}

// A run with a frame limit leaves the player's settings file as it found it, but it may not return
// while an autosave is still being written. The job put in by hand stands for such a save.
TEST(FrameLoop, AScriptedRunWritesNoSettingsAndWaitsForTheAutosave) {
    DataFolder data;
    FixedClock clock;
    ViewerOptions options = sample_options();
    options.frames = 3;
    auto viewer = sample_viewer(options);
    ASSERT_TRUE(viewer);
    const std::string settings = data.read("settings.cfg");
    // The flag is shared with the worker thread through a shared_ptr and is atomic, as one thread
    // writes it while the other may read it.
    auto waited = std::make_shared<std::atomic<bool>>(false);
    MapViewer::AutosaveJob job;
    job.result = std::async(std::launch::async, [waited] {
        // The pause makes the job outlast three frames on the fixed clock, which take little real
        // time. If run returned without waiting, the flag would normally still be false at the
        // check below.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        *waited = true;
        return hc::Result<hc::Ok>(hc::Ok{});
    });
    viewer->autosave_job = std::move(job);
    testing::internal::CaptureStderr();
    EXPECT_EQ(viewer->run(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(*waited);
    // After the wait the finished job has to be dropped as well, since a job left in place would
    // look like a save still under way.
    EXPECT_FALSE(viewer->autosave_job);
    EXPECT_EQ(data.read("settings.cfg"), settings);
}

// Unlike a scripted run, one without a frame limit ends on the quit event and saves the settings.
// The file has to match what write_settings makes of the viewer's settings, and has to survive
// being parsed and written once more.
TEST(FrameLoop, AQuitEventEndsTheRunAndWritesTheSettings) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    // The event is queued before run, so the loop finds it when it polls; with no frame limit set,
    // nothing else in this test would end the loop.
    ASSERT_TRUE(SDL_PushEvent(&quit));
    testing::internal::CaptureStderr();
    EXPECT_EQ(viewer->run(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, "quit: the window was closed")) << log;
    const std::string written = data.read("settings.cfg");
    EXPECT_EQ(written, write_settings(viewer->settings));
    // The leading newline restricts the search to lines that begin with the key, so the word may
    // still occur elsewhere in the file. Neither key may be written for a viewer that was given
    // neither.
    EXPECT_EQ(written.find("\ngame_folder"), std::string::npos);
    EXPECT_EQ(written.find("\ndisabled_mod"), std::string::npos);
    // The settings are parsed back to what the screen held.
    EXPECT_EQ(write_settings(parse_settings(written, AppSettings())), written);
    // A leftover file with .tmp in its name would mean that a write did not reach its final name.
    for (const auto& entry : fs::directory_iterator(data.path)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// SDL keeps one modifier state for the whole process, so each scripted entry has to set its own
// before it is delivered. The entries go from left Ctrl to no modifier to left Shift, and a state
// carried over from one to the next would show up in the recorded values.
TEST(FrameLoop, ScriptedInputReachesTheMapInputUnderItsOwnModifiers) {
    DataFolder data;
    FixedClock clock;
    ViewerOptions options = sample_options();
    options.frames = 2;
    ViewerOptions::ScriptedInput key;
    key.kind = 3;
    key.value = SDLK_K;
    key.modifiers = SDL_KMOD_LCTRL;
    ViewerOptions::ScriptedInput wheel;
    wheel.kind = 4;
    wheel.value = 2;
    wheel.x = 10;
    wheel.y = 20;
    ViewerOptions::ScriptedInput later = key;
    // The third entry copies the key press but belongs to frame 1, the second frame, since frames
    // count from 0. Two frames are therefore the fewest that deliver all three entries.
    later.frame = 1;
    later.modifiers = SDL_KMOD_LSHIFT;
    options.input = {key, wheel, later};
    struct Seen {
        SDL_EventType type;
        SDL_Keymod state;
        int ticks;
    };
    auto seen = std::make_shared<std::vector<Seen>>();
    auto ticks = std::make_shared<int>(0);
    MapViewer::Seams seams;
    // The modifier state is read inside the callback, at the moment the map input gets the event.
    // Read after the run, it would show only the final state.
    seams.input_seen = [seen, ticks](const SDL_Event& event) {
        seen->push_back(Seen{static_cast<SDL_EventType>(event.type), SDL_GetModState(), *ticks});
    };
    seams.before_tick = [ticks] { ++*ticks; };
    auto viewer = sample_viewer(options, std::move(seams));
    ASSERT_TRUE(viewer);
    testing::internal::CaptureStderr();
    EXPECT_EQ(viewer->run(), 0);
    testing::internal::GetCapturedStderr();
    std::vector<Seen> ours;
    // The window can send events of its own during a run, such as a change of focus, so the list
    // is cut down to the two types that the script sends before the entries are counted.
    for (const Seen& s : *seen) {
        if (s.type == SDL_EVENT_KEY_DOWN || s.type == SDL_EVENT_MOUSE_WHEEL) ours.push_back(s);
    }
    ASSERT_EQ(ours.size(), 3u);
    EXPECT_EQ(ours[0].type, SDL_EVENT_KEY_DOWN);
    EXPECT_EQ(ours[0].state, SDL_KMOD_LCTRL);
    EXPECT_EQ(ours[0].ticks, 0) << "the key arrives before the first frame's update";
    EXPECT_EQ(ours[1].type, SDL_EVENT_MOUSE_WHEEL);
    EXPECT_EQ(ours[1].state, SDL_KMOD_NONE) << "the wheel sees no stale Ctrl";
    EXPECT_EQ(ours[2].state, SDL_KMOD_LSHIFT);
    // Once the script is through, the modifiers are cleared again, otherwise a later test would
    // start with Shift held.
    EXPECT_EQ(SDL_GetModState(), SDL_KMOD_NONE);
}

// Checks the conversion by itself, without a viewer: kind 2 becomes a button release, 3 a key
// press and 4 a turn of the wheel. The meaning of value depends on the kind, a key code for a key
// and a number of steps for the wheel.
TEST(FrameLoop, ScriptedEntriesBecomeTheirSdlEvents) {
    ViewerOptions::ScriptedInput wheel;
    wheel.kind = 4;
    wheel.value = 2;
    wheel.x = 5;
    wheel.y = 6;
    const SDL_Event w = scripted_event(wheel);
    EXPECT_EQ(w.type, SDL_EVENT_MOUSE_WHEEL);
    EXPECT_EQ(w.wheel.y, 2.0f);
    // An entry's x and y are the pointer's position, not a distance scrolled. Its x of 5 ends up
    // in mouse_x, and the sideways scroll stays 0.
    EXPECT_EQ(w.wheel.x, 0.0f);
    EXPECT_EQ(w.wheel.mouse_x, 5.0f);
    EXPECT_EQ(w.wheel.direction, SDL_MOUSEWHEEL_NORMAL);
    ViewerOptions::ScriptedInput button;
    button.kind = 2;
    button.right = true;
    const SDL_Event b = scripted_event(button);
    EXPECT_EQ(b.type, SDL_EVENT_MOUSE_BUTTON_UP);
    EXPECT_EQ(b.button.button, SDL_BUTTON_RIGHT);
    EXPECT_FALSE(b.button.down);
    ViewerOptions::ScriptedInput key;
    key.kind = 3;
    key.value = SDLK_A;
    key.modifiers = SDL_KMOD_LALT;
    const SDL_Event k = scripted_event(key);
    EXPECT_EQ(k.key.key, SDLK_A);
    // The entry names only the key code, and the scancode is worked out from it, so code that
    // reads either of the two sees the same key.
    EXPECT_EQ(k.key.scancode, SDL_SCANCODE_A);
    EXPECT_EQ(k.key.mod, SDL_KMOD_LALT);
    EXPECT_TRUE(k.key.down);
}

// A chunk file whose NAME chunk holds the text.
std::shared_ptr<const tavro::assets::ChunkFile> named_source(std::string_view name) {
    // The bytes of the name go in unchanged and a zero is added as the end of the text. A name in
    // Windows-1252 therefore reaches the viewer still in that encoding, which the title test
    // relies on.
    tavro::assets::ChunkWriter out;
    std::vector<std::uint8_t> payload(name.begin(), name.end());
    payload.push_back(0);
    out.add("NAME", payload);
    auto file = tavro::assets::ChunkFile::from_bytes(out.bytes);
    EXPECT_TRUE(file.ok());
    return std::make_shared<const tavro::assets::ChunkFile>(std::move(file).value());
}

// The title compares how far the game moved between two refreshes with how much real time passed,
// times the speed. Each case makes one refresh to set the starting point, moves both clocks, and
// reads the title that the second refresh produces.
TEST(WindowTitle, Table) {
    FixedClock clock;
    struct Case {
        const char* what;
        std::uint64_t game_ms_then;
        std::uint64_t game_ms_now;
        std::uint64_t real_ms;  // between the refreshes
        std::uint32_t speed;
        bool paused;
        std::string expected;
    };
    const std::string paused = ui_text("title.paused");
    // In the slow rows 890 ms of game time in 1000 ms draws the warning, shown rounded as 0.9,
    // while 900 ms does not, so the limit lies between them. At speed 4 the game has to cover 4000
    // ms in the same second. The last row is 90061 s, which is 25 h, 1 min and 1 s: hours run on
    // past a day.
    const Case cases[] = {
        {"on time", 0, 1000, 1000, 1, false, "Tavrolan - Sample | 00:00:01"},
        {"paused, never too slow", 0, 0, 1000, 1, true, "Tavrolan - Sample | 00:00:00 | " + paused},
        {"speed", 0, 4000, 1000, 4, false, "Tavrolan - Sample | 00:00:04 | " + ui_text("title.speed", "4")},
        {"too slow", 0, 890, 1000, 1, false,
         "Tavrolan - Sample | 00:00:00 | " + ui_text("title.too_slow", "0.9")},
        {"just fast enough", 0, 900, 1000, 1, false, "Tavrolan - Sample | 00:00:00"},
        {"past a day", 0, 90'061'000, 1000, 1, false, "Tavrolan - Sample | 25:01:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerOptions options;
        options.game_file = "Szenes/Sample.szs";
        auto viewer = bare_viewer(tavro_test::viewer::small_world(), {}, options);
        viewer->state->simulation.speed = c.speed;
        viewer->state->simulation.paused = c.paused;
        viewer->state->world.time_ms = c.game_ms_then;
        // These ten steps are 160 ms and the 62 further down are 992 ms. Together they put the
        // clock at 1152 ms or more, so taking 1000 ms off it stays above zero; in unsigned
        // arithmetic it would otherwise wrap round.
        for (std::uint64_t i = 0; i < 10; ++i) hp::advance_fixed_clock();
        viewer->update_title(0.0);
        // The division gives 62 steps, 992 ms, because 1000 is not a multiple of 16. The 8 ms that
        // are missing are made up by setting the refresh time directly.
        for (std::uint64_t i = 0; i < c.real_ms / 16; ++i) hp::advance_fixed_clock();
        // The refresh time is put back so that exactly real_ms lie between the two.
        viewer->title_refreshed = hp::ticks_ms() - c.real_ms;
        viewer->state->world.time_ms = c.game_ms_now;
        viewer->update_title(0.0);
        EXPECT_EQ(viewer->last_title, c.expected);
    }
}

// With the main menu open the title is the bare program name and no refresh time is stored.
// Without an interface the title comes from the world's source, whose NAME text has to be
// converted from Windows-1252.
TEST(WindowTitle, TheMainMenuAndNamesInUtf8) {
    auto viewer = bare_viewer();
    viewer->hud = std::make_unique<Hud>();
    viewer->hud->menu_open = true;
    viewer->update_title(0.0);
    EXPECT_EQ(viewer->last_title, "Tavrolan");
    // A refresh time of 0 shows that the menu's title did not start a speed measurement. Measuring
    // from here would count time spent in the menu against the game.
    EXPECT_EQ(viewer->title_refreshed, 0u);

    viewer->hud.reset();
    viewer->state->world.source = named_source("\xCEle d'\xE9t\xE9");  // Windows-1252
    EXPECT_EQ(viewer->game_title(),
              "\xC3\x8E"
              "le d'\xC3\xA9t\xC3\xA9");
    viewer->update_title(0.0);
    // rfind with position 0 tests only the start of the title, because the game time follows the
    // name.
    EXPECT_EQ(viewer->last_title.rfind("Tavrolan - \xC3\x8Ele d'", 0), 0u) << viewer->last_title;
}

// With free zoom on, zoom_by only sets a target, which animate_zoom then approaches frame by
// frame; a target of 0 means that no zoom is under way. With free zoom off, zoom_by moves between
// the fixed levels at once. Negative steps of zoom_by bring the map closer, whereas positive steps
// of scale_by enlarge it.
TEST(Zoom, EdgeCases) {
    auto viewer = bare_viewer();
    MapViewer& v = *viewer;
    v.settings.display.free_zoom = true;
    v.camera.set_magnification(1.0, 0, 0);

    v.zoom_by(-1, 5, 6);
    // One step is a quarter of a doubling, a factor of about 1.19, so four steps double the
    // magnification.
    EXPECT_DOUBLE_EQ(v.zoom_target, std::exp2(0.25));
    EXPECT_EQ(v.zoom_anchor, std::make_pair(5.0, 6.0));
    v.zoom_by(-1, 5, 6);
    EXPECT_DOUBLE_EQ(v.zoom_target, std::exp2(0.5)) << "a zoom under way multiplies its target";
    // A hundred steps would multiply the target by 2 to the power of 25, far beyond the limit, so
    // the result shows the clamp at 8. The loop after it does the same towards 0.2.
    for (int i = 0; i < 100; ++i) v.zoom_by(-1, 0, 0);
    EXPECT_DOUBLE_EQ(v.zoom_target, 8.0);
    for (int i = 0; i < 100; ++i) v.zoom_by(1, 0, 0);
    EXPECT_DOUBLE_EQ(v.zoom_target, 0.2);
    // The target is cleared first, so that a step count of zero, NaN or infinity would be caught
    // starting a zoom. A NaN let through would spread into the camera by multiplication.
    v.zoom_target = 0.0;
    v.zoom_by(0, 0, 0);
    v.zoom_by(std::nan(""), 0, 0);
    v.zoom_by(INFINITY, 0, 0);
    EXPECT_EQ(v.zoom_target, 0.0) << "no steps, no zoom";

    // From 1 to 2 in frames of 16 ms: the 15th frame arrives exactly.
    v.camera.set_magnification(1.0, 0, 0);
    v.zoom_target = 2.0;
    int frames = 0;
    // The limit of 100 frames keeps a zoom that never arrives from hanging the test.
    while (v.zoom_target > 0.0 && frames < 100) {
        v.animate_zoom(16);
        ++frames;
    }
    // Fifteen frames of 16 ms are 240 ms. On the last one the magnification has to be exactly 2
    // and the target cleared, otherwise the animation would creep on in ever smaller steps.
    EXPECT_EQ(frames, 15);
    EXPECT_DOUBLE_EQ(v.camera.magnification(), 2.0);
    // A single frame of 1000 ms is much longer than the whole animation, and it has to end on the
    // target instead of overshooting it.
    v.zoom_target = 1.0;
    v.animate_zoom(1000);
    EXPECT_EQ(v.zoom_target, 0.0) << "a long frame arrives at once";
    EXPECT_DOUBLE_EQ(v.camera.magnification(), 1.0);

    v.settings.display.free_zoom = false;
    v.camera.set_zoom(tavro::render::Zoom::large, 0, 0);
    v.zoom_by(-1, 0, 0);
    EXPECT_EQ(v.camera.view.zoom, tavro::render::Zoom::large) << "no closer than level 0";
    v.camera.set_zoom(tavro::render::Zoom::small, 0, 0);
    v.zoom_by(1, 0, 0);
    EXPECT_EQ(v.camera.view.zoom, tavro::render::Zoom::small) << "no further than level 2";
    v.camera.set_zoom(tavro::render::Zoom::large, 0, 0);
    // A scale of 4 is the upper limit, so a further step leaves it alone. From 1 a step doubles
    // the scale, and zero steps keep it.
    v.camera.set_scale(4.0, 0, 0);
    v.scale_by(1, 0, 0);
    EXPECT_DOUBLE_EQ(v.camera.scale, 4.0);
    v.camera.set_scale(1.0, 0, 0);
    v.scale_by(0, 0, 0);
    EXPECT_DOUBLE_EQ(v.camera.scale, 1.0);
    v.scale_by(1, 0, 0);
    EXPECT_DOUBLE_EQ(v.camera.scale, 2.0);
}

// A TickGate is asked before each tick whether there is still time for it. The first call passes
// whatever the clock says, so a slow machine still advances the game by a tick per frame; later
// calls pass only while now is before the deadline. The clock here is a shared value that the test
// moves by hand.
TEST(TickGate, TheFirstTickAlwaysRunsLaterOnesBeforeTheDeadline) {
    auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
    int captured = 0;
    TickGate gate;
    gate.now = [clock] { return *clock; };
    gate.deadline = *clock + std::chrono::milliseconds(25);
    gate.capture = [&captured] { ++captured; };
    *clock += std::chrono::milliseconds(30);  // a first tick over 25 ms
    // The clock stands at 30 ms and the deadline at 25 ms, so only the rule for the first tick
    // lets this call through. The next call has used that up and is refused.
    EXPECT_TRUE(gate());
    EXPECT_FALSE(gate());
    // A capture goes with a tick that is granted, and a refused one makes none: two calls, one
    // capture.
    EXPECT_EQ(captured, 1);

    // The copy shares the clock and the counter, as its functions hold the same pointer and
    // reference. Its first flag has to be set again because the original has already spent its
    // own.
    TickGate fixed = gate;
    fixed.first = true;
    // Without the limit the deadline is ignored, although the clock is past it. All 32 calls pass
    // and bring the counter from 1 to 33.
    fixed.limited = false;
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(fixed());
    EXPECT_EQ(captured, 33);

    TickGate quick = gate;
    quick.first = true;
    *clock = gate.deadline - std::chrono::milliseconds(10);
    EXPECT_TRUE(quick());
    EXPECT_TRUE(quick());
    *clock = gate.deadline;
    // A time equal to the deadline is already too late; 10 ms earlier a second tick was still
    // granted.
    EXPECT_FALSE(quick());
}

// In the editor the world's clock stands still whatever time a frame brings. The 500 ms passed in
// would be worth ten ticks of 50 ms in a game.
TEST(Update, TheEditorRunsNoTicks) {
    ViewerOptions options;
    options.editor = true;
    auto viewer = bare_viewer(tavro_test::viewer::small_world(), {}, options);
    viewer->start_editor();  // as the frame loop does before its first frame
    ASSERT_TRUE(viewer->editor_session);
    // Both fractions start at a value that update has to overwrite. They end at 1.0, so that
    // figures are drawn where they stand and not on the way between two ticks.
    viewer->tick_fraction = {0.5, 0.5};
    viewer->update(500);
    EXPECT_EQ(viewer->state->world.time_ms, 0u);
    EXPECT_EQ(viewer->tick_fraction, std::make_pair(1.0, 1.0));
}

// While paused, a frame takes only the command results and the construction events, so building
// goes on working; the other kinds wait in their buffers. The autosave setting is passed on in
// both states.
TEST(Update, PausedStopsEventsButNotConstructionOrAutosave) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        auto kinds = std::make_shared<std::vector<std::string>>();
        MapViewer::Seams seams;
        // The callback reports a kind even when its buffer is empty. That is why the test can
        // compare the order of the kinds without pushing a single event.
        seams.events_taken = [kinds](std::string_view kind, std::size_t) { kinds->emplace_back(kind); };
        auto viewer = bare_viewer(tavro_test::viewer::small_world(), {}, {}, std::move(seams));
        viewer->hud = std::make_unique<Hud>();
        viewer->settings.display.autosave = 5;
        viewer->state->simulation.paused = paused ? 1 : 0;
        viewer->update(100);
        const std::vector<std::string> all = {
            "production", "city",      "ship", "disaster",        "island",      "volcano",
            "military",   "diplomacy", "game", "command results", "construction"};
        const std::vector<std::string> still = {"command results", "construction"};
        EXPECT_EQ(*kinds, paused ? still : all);
        EXPECT_EQ(viewer->autosave_interval, 5) << "the autosave keeps counting";
    }
}

// Each buffer holds its own number of events; the frame takes them in its
// fixed order, each buffer whole, and leaves every one empty.
TEST(Events, TheFrameTakesEachBufferWholeInItsOrder) {
    auto taken = std::make_shared<std::vector<std::pair<std::string, std::size_t>>>();
    MapViewer::Seams seams;
    seams.events_taken = [taken](std::string_view kind, std::size_t n) { taken->emplace_back(kind, n); };
    auto viewer = bare_viewer(tavro_test::viewer::small_world(), {}, {}, std::move(seams));
    tavro::sim::Simulation& sim = viewer->state->simulation;
    // A generic lambda is used because every buffer holds another event type. The counts run from
    // 1 to 11, so two buffers taken in the wrong order or mixed up show in the numbers as well as
    // in the names.
    const auto fill = [](auto& buffer, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) buffer.push({});
    };
    fill(sim.production_events, 1);
    fill(sim.city_events, 2);
    fill(sim.ship_events, 3);
    fill(sim.disaster_events, 4);
    fill(sim.island_events, 5);
    fill(sim.volcano_events, 6);
    fill(sim.military_events, 7);
    // The diplomatic notices lie in the world and not in the simulation, yet they take their turn
    // between the military and the game events.
    fill(viewer->state->world.diplomacy.notices, 8);
    fill(sim.game_events, 9);
    fill(sim.command_results, 10);
    fill(sim.construction_events, 11);
    // No time passes, so no tick can add events of its own and the counts are exactly those filled
    // in above.
    viewer->update(0);
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"production", 1},   {"city", 2},     {"ship", 3},      {"disaster", 4}, {"island", 5},
        {"volcano", 6},      {"military", 7}, {"diplomacy", 8}, {"game", 9},     {"command results", 10},
        {"construction", 11}};
    EXPECT_EQ(*taken, expected);
    taken->clear();
    // The second frame calls the seam again, and a count above zero would mean that the first one
    // left events behind, which would then be carried out twice.
    viewer->update(0);
    for (const auto& [kind, n] : *taken) EXPECT_EQ(n, 0u) << kind;
}

// Rebuilding an island's figures costs work for the whole island, so the events are gathered per
// island first. Ten events on island 1 lead to one rebuild, and the counter goes up by one for the
// batch, not by ten.
TEST(Events, TenBuildingsOnOneIslandRebuildItsFiguresOnce) {
    auto rebuilt = std::make_shared<std::vector<std::uint16_t>>();
    MapViewer::Seams seams;
    seams.figures_rebuilt = [rebuilt](std::uint16_t island) { rebuilt->push_back(island); };
    tavro::sim::World world = tavro_test::viewer::small_world();
    // Two islands make index 1 valid, while index 7, used further down, stays out of range. An
    // event for an island that is not there has to be passed over without a lookup.
    world.islands.resize(2);
    auto viewer = bare_viewer(std::move(world), {}, {}, std::move(seams));
    auto& events = viewer->state->simulation.construction_events;
    for (int i = 0; i < 10; ++i) {
        tavro::sim::ConstructionEvent built;
        built.island = 1;
        built.x = i;
        events.push(built);
    }
    tavro::sim::ConstructionEvent elsewhere;
    elsewhere.island = 7;  // no such island
    events.push(elsewhere);
    const std::uint64_t before = viewer->construction_counter;
    viewer->apply_construction();
    EXPECT_EQ(*rebuilt, std::vector<std::uint16_t>{1});
    EXPECT_EQ(viewer->construction_counter, before + 1);
    viewer->apply_construction();
    // With the buffer empty the counter stays put, so whoever watches it sees a change only when
    // something was built.
    EXPECT_EQ(viewer->construction_counter, before + 1) << "no events, no count";
}

// A farm the local player places gets its fields planted when the display
// setting asks for it; with the setting off, or another player's farm, none.
TEST(Events, ANewFarmOfThePlayerPlantsItsFieldsWhenTheSettingIsOn) {
    namespace fx = tavro::sim::fixture;
    struct Case {
        bool setting;
        std::uint8_t owner;
        std::int32_t x;  // the farm's origin: player 0's land, or player 1's
        std::size_t orders;
    };
    const tavro_test::PineMenu menu;
    // The first case is the only one in which both conditions hold: the setting is on and the farm
    // belongs to player 0, the local player. Each of the others breaks one of them and expects no
    // order.
    for (const Case& c : {Case{true, 0, 20, 1}, Case{false, 0, 20, 0}, Case{true, 1, 56, 0}}) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.owner));
        fx::BuildWorld w;
        // The farm is put on the map before its event is sent, as in the game, where the event
        // reports a building that already stands. The cast drops the result of build on purpose.
        tavro_test::make_forester_a_farm(w);
        (void)w.map().build(*w.table.by_id(fx::kForester), c.x, 26, 0, 0, c.owner, c.owner);
        MapViewer viewer(tavro::assets::GameDirectory{}, w.table, w.world, tavro::assets::Palette{},
                         tavro_test::viewer::small_figures(), ViewerOptions{});
        viewer.local_player = 0;
        viewer.settings.display.plant_fields = c.setting;
        // The parts are given by position, so a member added to or moved within MapInput::Parts
        // has to be matched here. They refer to the viewer's own members, which is why the viewer
        // must outlive the input it holds.
        viewer.input = std::make_unique<MapInput>(MapInput::Parts{viewer,
                                                                  viewer.buildings,
                                                                  viewer.figures,
                                                                  viewer.state.get(),
                                                                  &viewer.local_player,
                                                                  viewer.camera,
                                                                  viewer.build_tool,
                                                                  viewer.commands,
                                                                  nullptr,
                                                                  nullptr,
                                                                  nullptr,
                                                                  false,
                                                                  false,
                                                                  {}});
        std::vector<tavro::sim::Command> sent;
        // The watch sees each order as it is sent, so the test can count them without running a
        // tick to carry them out.
        viewer.commands.watch = [&sent](const tavro::sim::Command& order) { sent.push_back(order); };
        tavro::sim::ConstructionEvent placed;
        placed.island = 0;
        placed.x = c.x;
        placed.y = 26;
        placed.type = viewer.buildings.by_id(fx::kForester);
        viewer.state->simulation.construction_events.push(placed);
        viewer.apply_construction();
        ASSERT_EQ(sent.size(), c.orders);
        if (c.orders != 0) {
            const tavro::sim::World& world = viewer.state->world;
            // The order is compared with a fresh one from plant_fields_order for the same farm and
            // time. The check is therefore that the viewer passes on the right arguments; the
            // choice of tiles is not tested here.
            EXPECT_EQ(
                std::get<tavro::sim::BuildOrder>(sent[0]),
                tavro::sim::plant_fields_order(world, viewer.buildings, 0, 0, tavro::sim::TilePos{c.x, 26},
                                               fx::kPine, static_cast<std::uint32_t>(world.time_ms)));
        }
    }
}

// To draw blueprints the viewer places them in the real world for a moment and takes them out
// again. If any cell stayed changed, the next tick would work with buildings that nobody has
// built.
TEST(Render, TheWorldHoldsNoPreviewAfterTheFrame) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    tavro::sim::World& world = viewer->state->world;
    const tavro::assets::BuildingType* house = nullptr;
    // Any building type that covers at least one tile and has an id other than 0 will do, as only
    // its placement matters.
    for (const auto& type : viewer->buildings.types) {
        if (type.size_x >= 1 && type.id != 0) {
            house = &type;
            break;
        }
    }
    ASSERT_NE(house, nullptr);
    const std::uint8_t player = viewer->local_player;
    // The first and third blueprint lie on the same tile with different rotations, so the undo has
    // to bring back the cell as it was before both of them. One lies far out at x 200, and the
    // last belongs to another player.
    world.blueprints = {{player, 0, house->id, 1, 1, 0, 0},
                        {player, 0, house->id, 3, 2, 1, 0},
                        {player, 0, house->id, 1, 1, 2, 0},
                        {player, 0, house->id, 200, 2, 0, 0},
                        {static_cast<std::uint8_t>(player + 1), 0, house->id, 5, 5, 0, 0}};
    const std::uint64_t before = island_cells_hash(world);
    std::uint64_t during = before;
    // The callback runs while the blueprints are in place and hashes the world there. Without this
    // the equal hashes before and after could also come from a preview that never touched the
    // cells.
    viewer->seams.during_preview = [&] { during = island_cells_hash(world); };
    viewer->render();
    EXPECT_NE(during, before) << "the blueprints were in the world while the list was made";
    EXPECT_EQ(island_cells_hash(world), before);
    EXPECT_FALSE(viewer->ghost_tiles.tiles.empty());

    // Leaving the preview by an exception has to restore the cells as well, so the undo cannot
    // depend on reaching the end of the function.
    viewer->seams.during_preview = [] { throw std::runtime_error("mid-preview"); };
    EXPECT_THROW(viewer->render(), std::runtime_error);
    EXPECT_EQ(island_cells_hash(world), before);
}

// A game put in place of the running one starts without the old game's
// figures between ticks, and nothing points into the old one.
TEST(AdoptState, TheReplacedGamesFiguresGo) {
    DataFolder data;
    FixedClock clock;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    // Sixteen frames of 16 ms are 256 ms, enough for five ticks, so ships have moved and left a
    // trail that the exchange has to clear.
    for (int frame = 0; frame < 16; ++frame) viewer->update(16);
    viewer->render();
    ASSERT_FALSE(viewer->ship_trail.trail.points.empty());
    // The sample's town sends no walker this early; drawn ones stand in.
    viewer->walker_figures.slots.resize(3);
    viewer->walker_figures.instances.resize(2);
    viewer->ambient.walkers.resize(2);
    viewer->ambient.jugglers[7] = {};
    viewer->settings.sea_creatures_every = 9;

    // The new state is built while the old one is still running, as it takes over the rules from
    // it. adopt_state then receives the ownership and lets the old state go.
    std::unique_ptr<GameState> next =
        viewer->make_state(tavro_test::viewer::small_world(), viewer->state->simulation.rules, false);
    testing::internal::CaptureStderr();
    viewer->adopt_state(std::move(next), "other.szs");
    testing::internal::GetCapturedStderr();
    // The command queue keeps a plain pointer to the simulation, so it has to be moved to the new
    // state or the next order would be written into freed memory.
    EXPECT_EQ(viewer->commands.simulation, &viewer->state->simulation);
    EXPECT_EQ(viewer->options.game_file, fs::path("other.szs"));
    EXPECT_TRUE(viewer->ship_trail.trail.points.empty());
    EXPECT_TRUE(viewer->walker_figures.instances.empty());
    EXPECT_TRUE(viewer->walker_figures.slots.empty());
    EXPECT_TRUE(viewer->cart_figures.instances.empty());
    // Both fractions at 1.0 mean that the first picture shows the figures of the new game at rest.
    // A fraction left from the old game would blend towards positions that do not belong to it.
    EXPECT_EQ(viewer->tick_fraction, std::make_pair(1.0, 1.0));
    EXPECT_TRUE(viewer->stock_notes.notes.empty());
    // The ambient life starts afresh, told of the new game once.
    EXPECT_TRUE(viewer->ambient.walkers.empty());
    EXPECT_TRUE(viewer->ambient.jugglers.empty());
    EXPECT_TRUE(viewer->ambient.started);
    EXPECT_EQ(viewer->ambient.last_time, viewer->state->world.time_ms);
    EXPECT_EQ(viewer->ambient.seed, 1719u);
    // The setting counts in seconds and the ambient life in milliseconds, so the 9 set above
    // becomes 9000.
    EXPECT_EQ(viewer->ambient.sea_period, 9000u);
    // The interface reads the new game before its next draw; the old one is
    // freed already and the draws after it must not touch it.
    ASSERT_NE(viewer->hud, nullptr);
    // The interface also holds a plain pointer into the game. The minimap is marked for rebuilding
    // with it, because the new world can have another size.
    EXPECT_EQ(viewer->hud->world, &viewer->state->world);
    EXPECT_TRUE(viewer->hud->minimap_rebuild);
    for (int frame = 0; frame < 8; ++frame) viewer->update(16);
    viewer->render();
    // Once updates and a draw have run, the minimap has the new world's width, so the rebuild
    // asked for above has been carried out.
    EXPECT_EQ(viewer->hud->minimap_width, viewer->state->world.width);
}

// The townsfolk are drawn with the other land figures, and the sea creatures
// and jugglers after the other effects.
TEST(Render, TheAmbientLifeIsDrawn) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    ASSERT_NE(viewer->graphics(), nullptr);
    tavro::render::WorldLayers layers;
    viewer->world_layers(*viewer->graphics(), layers);
    // The layers hold pointers to figure lists, so the test looks for the address of the ambient
    // list. It is found even when no walker is on its way at the moment.
    EXPECT_NE(
        std::find(layers.land_figures.begin(), layers.land_figures.end(), &viewer->ambient.walker_figures),
        layers.land_figures.end());
    tavro::render::EffectFigure whale;
    whale.figure = 101;
    whale.x = 3.5;
    viewer->ambient.effects = {whale};
    viewer->collect_effects();
    ASSERT_FALSE(viewer->effect_figures.empty());
    // The ambient effects are appended after the others, so the one added here has to come last in
    // the list.
    EXPECT_EQ(viewer->effect_figures.back(), whale);
}

// With the build page open the player's territory is lit, and other
// players' borders are drawn in the modern look; otherwise nothing is lit.
TEST(Render, TheBuildPageLightsTheTerritory) {
    struct Case {
        bool hud;
        std::uint32_t mode;
        std::uint8_t graphics;
        bool editor;
        std::uint8_t lit;
        bool borders;
    };
    using L = tavro::render::TileLighting;
    // clang-format off
    const Case cases[] = {
        {false, 0,                0, false, L::off,            false},
        {true,  0,                0, false, L::off,            false},
        {true,  Hud::kBuildPage,  0, false, L::territory_mode, true},
        {true,  Hud::kBuildPage,  1, false, L::territory_mode, false},
        {true,  Hud::kBuildPage,  0, true,  L::off,            false},
    };
    // clang-format on
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hud << " " << c.mode << " " << int{c.graphics} << c.editor);
        // One viewer serves all the rows, so the interface of the row before is dropped first.
        // Otherwise a row without an interface would still see an open build page.
        viewer->hud.reset();
        if (c.hud) {
            viewer->hud = std::make_unique<Hud>();
            viewer->hud->mode = c.mode;
        }
        viewer->settings.display.graphics = c.graphics;
        viewer->options.editor = c.editor;
        viewer->render();
        EXPECT_EQ(viewer->lighting.mode, c.lit);
        EXPECT_EQ(viewer->lighting.foreign_borders, c.borders);
        // The player is compared only when the territory is lit, because the field has no use in
        // the unlit mode.
        if (c.lit == L::territory_mode) {
            EXPECT_EQ(viewer->lighting.player, viewer->local_player);
        }
    }
}

TEST(Render, TheMenuOrMissingGraphicsDrawNoMap) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    viewer->render();
    EXPECT_GT(viewer->drawn_sprites, 0u);

    // The counter still holds the sprites of the first picture. Setting it to 0 by hand makes any
    // sprite drawn beneath the menu show up in the check.
    viewer->drawn_sprites = 0;
    viewer->hud = std::make_unique<Hud>();
    viewer->hud->menu_open = true;
    viewer->render();
    EXPECT_EQ(viewer->drawn_sprites, 0u);

    viewer->hud.reset();
    // With the graphics of all zoom levels gone, render has nothing to draw the map from, but it
    // still has to finish the frame and take the screenshot.
    for (auto& level : viewer->zoom_graphics) level.reset();
    const fs::path shot = data.temp.path / "black.png";
    viewer->pending_screenshot = std::make_pair(shot, false);
    viewer->render();
    EXPECT_EQ(viewer->drawn_sprites, 0u);
    ASSERT_FALSE(viewer->screenshot_error);
    auto bytes = hc::read_file(shot);
    ASSERT_TRUE(bytes.ok());
    auto image = hc::decode_png(bytes.value());
    ASSERT_TRUE(image.ok());
    // The pixels are four bytes each. The OR of the three colours is 0 only if each one is, and
    // the fourth byte has to be 255, so the picture is opaque black and not transparent.
    for (std::size_t i = 0; i < image.value().pixels.size(); i += 4) {
        ASSERT_EQ(image.value().pixels[i] | image.value().pixels[i + 1] | image.value().pixels[i + 2], 0);
        ASSERT_EQ(image.value().pixels[i + 3], 255);
    }
}

// A screenshot never replaces an older file: the name gets a number until it is free. The flag
// beside a pending path decides whether the player is told of the outcome, while an error is kept
// in either case.
TEST(Screenshots, NamesNoticesAndFailures) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    const fs::path first = viewer->next_screenshot_path();
    EXPECT_EQ(first.parent_path(), data.path / "screenshots");
    const std::string stem = first.stem().string();
    EXPECT_EQ(stem.rfind("tavrolan-", 0), 0u);
    fs::create_directories(first.parent_path());
    std::ofstream(first) << "taken";
    // Numbering starts at 2, as the file without a number counts as the first one.
    EXPECT_EQ(viewer->next_screenshot_path().filename(), stem + "-2.png");
    std::ofstream(first.parent_path() / (stem + "-2.png")) << "taken";
    EXPECT_EQ(viewer->next_screenshot_path().filename(), stem + "-3.png");

    // Without a notice: nothing shown, the error kept.
    fs::create_directories(data.temp.path / "file");
    // A regular file stands where the path needs a folder, so writing the screenshot beneath it
    // fails whatever rights the test runs with.
    std::ofstream(data.temp.path / "plain") << "x";
    viewer->pending_screenshot = std::make_pair(data.temp.path / "plain" / "shot.png", false);
    viewer->present();
    EXPECT_TRUE(viewer->screenshot_error);
    EXPECT_TRUE(viewer->presenter.notice().empty());

    viewer->pending_screenshot = std::make_pair(data.temp.path / "plain" / "shot.png", true);
    testing::internal::CaptureStderr();
    viewer->present();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(viewer->presenter.notice().empty());

    viewer->pending_screenshot = std::make_pair(data.temp.path / "good.png", true);
    testing::internal::CaptureStderr();
    viewer->present();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(viewer->screenshot_error) << "a success clears the error";
    EXPECT_EQ(viewer->presenter.notice(), tavro::ui::tr("notice.screenshot_saved", {"good.png"}));
    EXPECT_NE(log.find("notice.screenshot_saved good.png"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(data.temp.path / "good.png"));
}

// The budget is the window's area times a factor, capped at 16777216 pixels, which is 4096 by
// 4096. Without a setting the factor is 2, or 1 with the software renderer, so 1280 by 800 gives
// 2048000 or 1024000 pixels.
TEST(MapCanvas, Budgets) {
    struct Case {
        std::optional<std::string_view> setting;
        bool software;
        std::int64_t w;
        std::int64_t h;
        std::int64_t budget;
    };
    // Zero and negative factors give a budget of 0. Text that is not wholly a number, such as 2x
    // or a 3 after a space, counts as unset. A number too large for 64 bits ends at the cap just
    // as a merely large one does, so neither the reading nor the multiplication may wrap round.
    const Case cases[] = {
        {std::nullopt, false, 1280, 800, 2 * 1280 * 800},
        {std::nullopt, true, 1280, 800, 1280 * 800},
        {"0", false, 1280, 800, 0},
        {"-3", false, 1280, 800, 0},
        {"3", true, 1280, 800, 3 * 1280 * 800},
        {"9999999999999999", false, 4000, 4000, 16'777'216},
        {"99999999999999999999999", false, 4000, 4000, 16'777'216},
        {"20", false, 4096, 4096, 16'777'216},
        {"2x", false, 100, 100, 2 * 100 * 100},
        {"", true, 100, 100, 100 * 100},
        {" 3", false, 100, 100, 2 * 100 * 100},
        {std::nullopt, false, 100000, 100000, 16'777'216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting.value_or("unset")));
        EXPECT_EQ(canvas_budget(c.setting, c.software, c.w, c.h), c.budget);
    }
}

}  // namespace

namespace {

// The main menu's events on a stand-in interface: quitting asks first unless
// confirmations are off; events of kinds not carried out yet change nothing;
// a quit carried out drops the events after it.
TEST(MainMenu, EventTable) {
    // A row gives the events waiting in the menu and the state after one call of apply_menu. Kind
    // 0 is the one that quits; in the third row the first quit ends the run, and the two events
    // behind it are thrown away, not kept.
    struct Case {
        bool confirm;
        std::vector<std::uint8_t> kinds;
        bool running;
        bool asked;
        bool question;
        std::size_t left;  // events still in the interface's list
    };
    // clang-format off
    const std::vector<Case> cases = {
        {true,  {0},       true,  true,  true,  0},
        {false, {0},       false, false, false, 0},
        {false, {0, 0, 7}, false, false, false, 0},
        {true,  {7, 9},    true,  false, false, 0},
        {false, {},        true,  false, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirm << " " << c.kinds.size());
        ViewerOptions options;
        options.confirm = c.confirm;
        auto viewer = bare_viewer(tavro_test::viewer::small_world(), {}, options);
        viewer->hud = std::make_unique<Hud>();
        tavro_test::main_menu::give_main_menu(*viewer->hud);
        viewer->hud->menu_open = true;
        for (const std::uint8_t kind : c.kinds)
            viewer->hud->menu_events.push_back(tavro_test::main_menu::event_of(kind));
        testing::internal::CaptureStderr();
        viewer->apply_menu();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(viewer->running, c.running);
        EXPECT_EQ(viewer->quit_asked, c.asked);
        EXPECT_EQ(viewer->hud->question.has_value(), c.question);
        // The question is compared with the text for quitting from the main menu, which is another
        // one than the options panel uses.
        if (c.question) {
            EXPECT_EQ(*viewer->hud->question, tavro::ui::tr("dialog.quit_halv"));
        }
        EXPECT_EQ(viewer->hud->menu_events.size(), c.left);
        // The line is logged when the run really ends, so a quit that still waits for its answer
        // must leave no trace of it.
        EXPECT_EQ(log.find("quit: \"Beenden\" in the main menu\n") != std::string::npos, !c.running);
        if (c.question) {
            // The answer comes back as an interface action: no keeps the game.
            viewer->apply_hud(Hud::Action{.kind = Hud::Action::Kind::answer, .value = 0});
            EXPECT_TRUE(viewer->running);
            EXPECT_FALSE(viewer->quit_asked);
            EXPECT_FALSE(viewer->hud->question);
        }
    }
}

// An end screen waits for its answer and takes no menu event meanwhile;
// answered, it closes, and leaving for the menu (1) opens the mission's page
// when one human plays.
TEST(MainMenu, TheEndScreensAnswers) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    const std::string name = tavro::sim::game_identity(viewer->state->world).name;
    ASSERT_FALSE(name.empty());
    using Choice = tavro::app::EndScreen::Choice;
    struct Case {
        std::optional<Choice> answer;
        bool second_human;
        bool open;
        std::optional<std::string> mission;
    };
    // Closing the screen takes any answer, but the mission's page needs Choice::mission and no
    // second human; Choice::main_menu closes without opening a page. Without an answer the screen
    // stays open.
    const std::vector<Case> cases = {
        {std::nullopt, false, true, std::nullopt},       {Choice::keep_playing, false, false, std::nullopt},
        {Choice::main_menu, false, false, std::nullopt}, {Choice::mission, false, false, name},
        {Choice::mission, true, false, std::nullopt},
    };
    auto& players = viewer->state->world.players;
    ASSERT_GE(players.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.answer ? static_cast<int>(*c.answer) : -1) << " " << c.second_human);
        // The players belong to the shared viewer and keep their kind from row to row, so all but
        // player 0 are set afresh each time.
        for (std::size_t i = 1; i < players.size(); ++i) {
            players[i].kind =
                i == 1 && c.second_human ? tavro::sim::PlayerKind::human : tavro::sim::PlayerKind::computer;
        }
        viewer->hud = std::make_unique<Hud>();
        tavro::app::MainMenu& menu = tavro_test::main_menu::give_main_menu(*viewer->hud);
        tavro::app::MenuScenario played;
        played.name = name;
        menu.scenarios = {played};
        viewer->hud->end_screen_open = true;
        viewer->hud->end_choice = c.answer;
        // A quit event without confirmation is waiting behind the end screen. If it were read in
        // this frame, running would turn false and the list would be empty, which the checks below
        // would notice.
        viewer->hud->menu_events.push_back(tavro_test::main_menu::event_of(0));
        viewer->options.confirm = false;
        viewer->apply_menu();
        EXPECT_EQ(viewer->hud->end_screen_open, c.open);
        EXPECT_FALSE(viewer->hud->end_choice);
        EXPECT_EQ(menu.page == tavro::app::MainMenu::Page::mission, c.mission.has_value());
        EXPECT_EQ(viewer->hud->menu_events.size(), 1u) << "no menu event is read in that frame";
        EXPECT_TRUE(viewer->running);
    }
}

// A won scenario whose own NAME is not its file's name finds its page under
// the name the lists give it; a savegame's file gives none.
TEST(MainMenu, TheEndScreenFindsAScenarioByItsFile) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    ASSERT_NE(tavro::sim::game_identity(viewer->state->world).name, "Lone");
    auto& players = viewer->state->world.players;
    for (std::size_t i = 1; i < players.size(); ++i) players[i].kind = tavro::sim::PlayerKind::computer;
    for (const bool scenario : {true, false}) {
        SCOPED_TRACE(scenario);
        viewer->hud = std::make_unique<Hud>();
        tavro::app::MainMenu& menu = tavro_test::main_menu::give_main_menu(*viewer->hud);
        tavro::app::MenuScenario listed;
        listed.name = "Lone";
        listed.stem = "Lone";
        menu.scenarios = {listed};
        // The scenario file is Lone2 while the list has Lone, so a number at the end of the file's
        // name does not prevent the match. The savegame is called Lone itself and still finds
        // nothing, so the kind of file decides.
        viewer->options.game_file = scenario ? "Szenes/Lone2.szs" : "saves/Lone.tavro";
        viewer->hud->end_screen_open = true;
        viewer->hud->end_choice = tavro::app::EndScreen::Choice::mission;
        viewer->apply_menu();
        EXPECT_EQ(menu.page == tavro::app::MainMenu::Page::mission, scenario);
    }
}

// A full-window video hides the cursor even when an interface is there. Without an interface
// cursor_shape gets a null pointer and has to answer with the ordinary pointer.
TEST(Cursor, Shapes) {
    using Shape = hp::MouseCursors::Shape;
    struct Case {
        bool video;
        bool hud;
        bool menu;
        Shape shape;
    };
    // A side panel that waits for a pick is what shows the pick shape; a
    // Hud without panels never picks.
    // clang-format off
    const Case cases[] = {
        {true,  true,  false, Shape::hidden},
        {false, false, false, Shape::pointer},
        {false, true,  false, Shape::pointer},
        {false, true,  true,  Shape::pointer},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.video << c.hud << c.menu);
        Hud hud;
        hud.menu_open = c.menu;
        EXPECT_EQ(cursor_shape(c.video, c.hud ? &hud : nullptr), c.shape);
    }
}

// A player over the installation (the viewer's own by default) shows
// `request`, loading, as the queue would have started it.
void show_video(MapViewer& viewer, std::optional<VideoRequest> request,
                const tavro::assets::GameDirectory* installation = nullptr) {
    // A viewer without a window has no renderer, and the player is then built with null. The sound
    // pointer handed over below is the one the viewer has now, so a test that wants sound sets it
    // before it calls this.
    SDL_Renderer* renderer = viewer.window ? viewer.window->renderer() : nullptr;
    viewer.video = std::make_unique<VideoController>(
        std::make_unique<VideoPlayer>(renderer, installation ? *installation : viewer.directory),
        viewer.sound.get());
    // Without a request the controller is left idle with an empty queue, ready for a test that
    // queues videos through the menu.
    if (!request) return;
    // ASSERT_TRUE returns from this helper only, which is why it has to be void; the calling test
    // carries on after a failure.
    ASSERT_TRUE(viewer.video->player()->start(request->number, request->loop, request->tracks));
    // Player and queue are told separately: the player has started the clip and the queue records
    // which request is running. Waiting for the loader then makes the first frame after it
    // independent of the loader thread's speed.
    viewer.video->queue().started(*request, true);
    tavro_test::video::wait_for_loader(*viewer.video->player());
}

SDL_Event event_of(SDL_EventType type, SDL_Keycode key = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.key = key;
    event.key.down = type == SDL_EVENT_KEY_DOWN;
    // SDL_Event is a union, so the key fields and the button fields share their storage. The
    // button is set last, after the writes to the key, which would otherwise be able to change it.
    if (type == SDL_EVENT_MOUSE_BUTTON_UP) event.button.button = SDL_BUTTON_LEFT;
    return event;
}

// Every polled event asks the video controller first: passed on it reaches
// the map input; the pause key toggles the pause video with a speed order;
// the left button released over a video ends the map's drag; the rest of a
// full-window video's events go nowhere, but closing the window still closes.
TEST(FrameVideo, EachAnswerOfTheRouting) {
    using Order = tavro::sim::GameSpeedOrder;
    // The expectations cover four things: whether the map input saw the event, whether the drag
    // still holds the left button, which speed orders went out, and whether the viewer is still
    // running. A run that ends by its frame limit leaves running true, so false stands for the
    // quit event alone.
    const struct {
        const char* name;
        bool video;
        SDL_Event event;
        int copies;
        bool seen;
        bool held;
        std::vector<std::uint8_t> orders;
        bool running;
    } cases[] = {
        // Without a video the dummy window's loss of the focus reaches the
        // map too, and lets the button go.
        {"without a video a key reaches the map",
         false,
         event_of(SDL_EVENT_KEY_DOWN, SDLK_A),
         1,
         true,
         false,
         {},
         true},
        {"the pause key pauses, and again resumes",
         true,
         event_of(SDL_EVENT_KEY_DOWN, SDLK_PAUSE),
         2,
         false,
         true,
         {Order::kPause, Order::kResume},
         true},
        {"the left button released over the video",
         true,
         event_of(SDL_EVENT_MOUSE_BUTTON_UP),
         1,
         false,
         false,
         {},
         true},
        {"a key over the video is swallowed",
         true,
         event_of(SDL_EVENT_KEY_DOWN, SDLK_A),
         1,
         false,
         true,
         {},
         true},
        {"closing the window still closes", true, event_of(SDL_EVENT_QUIT), 1, false, true, {}, false},
    };
    DataFolder data;
    tavro_test::video::VideoInstallation videos("frame_routing");
    // The clip has a number of its own in a separate installation, which show_video is given in
    // place of the viewer's directory.
    videos.clip(1010, tavro_test::video::counting_clip(8, 8, 20));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto seen = std::make_shared<std::vector<SDL_Event>>();
        MapViewer::Seams seams;
        seams.input_seen = [seen](const SDL_Event& event) { seen->push_back(event); };
        ViewerOptions options = sample_options();
        options.frames = 1;
        auto viewer = sample_viewer(options, std::move(seams));
        ASSERT_TRUE(viewer);
        // An installation without a pause video: the pause key only toggles.
        if (c.video)
            show_video(*viewer, VideoRequest{1010, 0, false, false, false, false}, &videos.directory);
        std::vector<std::uint8_t> orders;
        viewer->commands.watch = [&orders](const tavro::sim::Command& order) {
            if (const auto* speed = std::get_if<Order>(&order)) orders.push_back(speed->kind);
        };
        // The drag is started by hand before the run, so each row shows whether its event let go
        // of the button.
        viewer->input->left_down = true;
        // Pressing the pause key twice within one frame gives two orders, a pause and then a
        // resume, so the second press has to see what the first one did.
        for (int i = 0; i < c.copies; ++i) {
            SDL_Event event = c.event;
            ASSERT_TRUE(SDL_PushEvent(&event));
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(viewer->run(), 0);
        testing::internal::GetCapturedStderr();
        // Events from the window itself can be in the list too, so the type has to match, and for
        // a key press the key as well.
        const bool reached = std::any_of(seen->begin(), seen->end(), [&](const SDL_Event& e) {
            return e.type == c.event.type && (e.type != SDL_EVENT_KEY_DOWN || e.key.key == c.event.key.key);
        });
        EXPECT_EQ(reached, c.seen);
        EXPECT_EQ(viewer->input->left_down, c.held);
        EXPECT_EQ(orders, c.orders);
        EXPECT_EQ(viewer->running, c.running);
    }
}

// Whether the picture shows the sample video's square at (24, 24) where the
// player places the video: across the window or inside `area`.
bool shows_video(const hc::PngImage& image, const tavro::ui::Rect& area, bool full_window,
                 std::uint16_t number) {
    // The position is worked out as the player does it: the clip is scaled to fit the area,
    // centred on whole pixels, and the square is sampled at its middle. A clip of 320 by 240 in a
    // window of 1280 by 800 would fit at 3.33, is held to 2.5, and has its sample at x 240 + 61.25
    // and y 100 + 61.25.
    const halvwrite::SmackerClip& clip = halvwrite::sample_video(number).clip;
    const double w = clip.width;
    const double h = clip.height;
    double scale = std::min(area.w / w, area.h / h);
    // Across the window a clip is enlarged at most twofold for a window 1024 wide, and in
    // proportion for other widths. Inside a smaller area only the fit counts.
    if (full_window) scale = std::min(scale, 2.0 * area.w / 1024.0);
    const double x = area.x + std::floor((area.w - std::floor(scale * w)) / 2) + 24.5 * scale;
    const double y = area.y + std::floor((area.h - std::floor(scale * h)) / 2) + 24.5 * scale;
    // A point outside the picture would read past the pixel buffer, so it is reported as a failure
    // instead of being looked up.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        ADD_FAILURE() << "outside the picture: " << x << "," << y;
        return false;
    }
    // The colour is taken from the first frame and its palette, so the picture has to be made
    // while the square still has that colour. The palette's channels are widened to the picture's
    // range before they are compared.
    const halvwrite::SmackerColour square =
        clip.frames[0].palette.value()[clip.frames[0].pixels[24 * clip.width + 24]];
    // The coordinates are cut to whole pixels before the row is multiplied; a fraction left in y
    // would move the index sideways along the row.
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
    return image.pixels[at] == tavro_test::smacker_widened(square[0]) &&
           image.pixels[at + 1] == tavro_test::smacker_widened(square[1]) &&
           image.pixels[at + 2] == tavro_test::smacker_widened(square[2]);
}

// A full-window video takes the frame: the game neither runs nor is drawn,
// the cursor hides, and the last screenshot shows the video. A message video
// in the minimap leaves the game going.
TEST(FrameVideo, AFullWindowVideoCoversTheGame) {
    const struct {
        const char* name;
        std::optional<VideoRequest> video;
        bool covers;
    } cases[] = {
        {"a full-window video", VideoRequest{10, 0, false, false, false, false}, true},
        {"a message video in the minimap",
         VideoRequest{halvwrite::kSampleMessageVideo, 0, false, false, false, false}, false},
        {"no video", std::nullopt, false},
    };
    DataFolder data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedClock clock;
        ViewerOptions options = sample_options();
        options.frames = 4;  // 64 ms: one tick when the game runs
        options.screenshot = data.temp.path / "last.png";
        auto viewer = sample_viewer(options);
        ASSERT_TRUE(viewer);
        show_video(*viewer, c.video);
        // Time, sprites, cursor and picture are compared with the same covers flag, so a row fails
        // if the game is stopped but still drawn, or the other way round.
        const std::uint64_t start = viewer->state->world.time_ms;
        viewer->drawn_sprites = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(viewer->run(), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(viewer->state->world.time_ms == start, c.covers);
        EXPECT_EQ(viewer->drawn_sprites == 0, c.covers);
        if (c.covers) {
            EXPECT_FALSE(SDL_CursorVisible());
        }
        ASSERT_TRUE(fs::exists(options.screenshot)) << log;
        const auto shot = hc::decode_png(hc::read_file(options.screenshot).value());
        ASSERT_TRUE(shot.ok());
        const hc::PngImage& image = shot.value();
        // The window's size is taken from the screenshot, so the check fits whatever size the
        // sample viewer opens with.
        const tavro::ui::Rect window{0, 0, static_cast<std::int32_t>(image.width),
                                     static_cast<std::int32_t>(image.height)};
        EXPECT_EQ(shows_video(image, window, true, 10), c.covers);
        if (c.video && !c.covers) {
            ASSERT_TRUE(viewer->hud);
            EXPECT_TRUE(
                shows_video(image, viewer->hud->minimap_rect(), false, halvwrite::kSampleMessageVideo));
        }
        // The next row writes to the same path. With the old file still there, a run that takes no
        // screenshot would pass on the picture of the row before.
        fs::remove(options.screenshot);
    }
}

// The credits asked for in the main menu play in the menu's rectangle.
TEST(FrameVideo, AMenuVideoPlaysInTheMenusRectangle) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    viewer->hud->menu_open = true;
    // The fifth value asks for the menu's rectangle. It is the only difference from the request
    // for clip 10 that covers the whole window in the test before.
    show_video(*viewer, VideoRequest{10, 0, false, false, true, false});
    // The controller has to be given a frame before render, as this test does not go through the
    // loop that would do so.
    EXPECT_TRUE(viewer->video->frame(0, false));
    EXPECT_FALSE(viewer->video->full_window());
    const fs::path shot = data.temp.path / "menu.png";
    viewer->pending_screenshot = std::make_pair(shot, false);
    viewer->render();
    ASSERT_FALSE(viewer->screenshot_error);
    const auto image = hc::decode_png(hc::read_file(shot).value());
    ASSERT_TRUE(image.ok());
    EXPECT_TRUE(shows_video(image.value(), viewer->hud->menu_video_rect(), false, 10));
}

// A world whose source names a mission number.
tavro::sim::World world_with_mission(std::optional<std::uint32_t> mission) {
    // Without a number the world is returned with no source at all, which is another case than a
    // source with mission 0. The number is stored in four bytes with the lowest first, and only
    // that one is filled, so it has to stay below 256.
    tavro::sim::World world = tavro_test::viewer::small_world();
    if (!mission) return world;
    halvwrite::ChunkFileWriter writer;
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(*mission), 0, 0, 0};
    writer.add("SZENE_MISSNR", bytes);
    world.source = std::make_shared<const tavro::assets::ChunkFile>(
        tavro::assets::ChunkFile::from_bytes(writer.bytes).value());
    return world;
}

// The end screen opens when its countdown is due, once, and only for a
// scenario whose mission number is not 0; a video or a pause holds it.
TEST(EndScreen, TheFrameOpensItWhenDue) {
    // Each row checks the screen at 4999 and 5000, then again at 10000 with the video stopped and
    // the pause ended. A held end screen is only delayed and opens at the first check that finds
    // nothing in its way.
    const struct {
        const char* name;
        std::optional<std::uint32_t> mission;
        bool video;
        bool paused;
        std::optional<tavro::sim::GameOutcome> at_5000;
        std::optional<tavro::sim::GameOutcome> after;  // the video over, the pause ended
    } cases[] = {
        {"a game without a source", std::nullopt, false, false, 1, std::nullopt},
        {"mission 3", 3, false, false, 1, std::nullopt},
        {"mission 255", 255, false, false, 1, std::nullopt},
        {"mission 0 has no end screen", 0, false, false, std::nullopt, std::nullopt},
        {"a video holds it until it is over", std::nullopt, true, false, std::nullopt, 1},
        {"a pause holds it", 3, false, true, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = bare_viewer(world_with_mission(c.mission));
        viewer->hud = std::make_unique<Hud>();
        // The clip comes from the sample installation, as the viewer is built on the small world.
        // In the rows without a video this still provides the idle controller that is stopped
        // further down.
        show_video(*viewer,
                   c.video ? std::optional(VideoRequest{10, 0, false, false, false, false}) : std::nullopt,
                   &Sample::get().directory);
        viewer->state->simulation.paused = c.paused ? 1 : 0;
        viewer->presenter.expect_end_screen(1, 5000, 0);
        viewer->check_end_screen(4999);
        EXPECT_FALSE(viewer->hud->end_screen_open);
        viewer->check_end_screen(5000);
        const auto shown = [&viewer]() -> std::optional<tavro::sim::GameOutcome> {
            if (!viewer->hud->end_screen_open) return std::nullopt;
            return viewer->hud->end_screen.summary.outcome;
        };
        EXPECT_EQ(shown(), c.at_5000);
        viewer->video->stop();
        viewer->state->simulation.paused = 0;
        viewer->check_end_screen(10000);
        // A screen that opened at 5000 is still open with the same outcome; one that was held is
        // expected to open now.
        EXPECT_EQ(shown(), c.at_5000 ? c.at_5000 : c.after);
        EXPECT_EQ(viewer->presenter.end_screen_shown, shown().has_value());
        EXPECT_EQ(viewer->hud->menu_open, shown().has_value()) << "the end screen is in the menu layer";
        EXPECT_FALSE(viewer->hud->end_screen.preview);

        // Reported once; a second expectation of the same game is ignored
        // once its end screen was shown.
        viewer->hud->end_screen_open = false;
        // The second expectation is due at 10000, well before the check at 20000, so only the
        // memory of a screen already shown, or mission 0, can keep it shut.
        viewer->presenter.expect_end_screen(0, 0, 10000);
        viewer->check_end_screen(20000);
        const bool shown_before = c.at_5000 || c.after;
        // For the rows above this always comes out as false: five have shown their screen, and the
        // remaining one is mission 0, which has none.
        EXPECT_EQ(shown().has_value(), !shown_before && c.mission != 0u);
    }
    // Without an interface the countdown waits.
    auto viewer = bare_viewer();
    viewer->presenter.expect_end_screen(0, 10, 0);
    viewer->check_end_screen(100);
    // The countdown is long over at 100, but it stays pending, so the end screen is not lost if
    // the interface is created later.
    EXPECT_TRUE(viewer->presenter.pending_end);
}

// The local player's win among the game's events opens the end screen five
// seconds on, not while the game is paused; its answers come back through
// the menu frame's turn: keeping on plays on, leaving goes to the menu.
TEST(EndScreen, AWinAmongTheGamesEventsOpensItAndItsAnswersAreCarriedOut) {
    using Choice = EndScreen::Choice;
    // The rows vary the answer, whether the interface has a main menu to go back to, and whether
    // the game is paused when the countdown runs out. Only the second one ends in the menu: the
    // first plays on, and the third has no main menu to show.
    const struct {
        std::optional<Choice> choice;
        bool main_menu;
        bool paused;
        bool menu_after;
    } cases[] = {
        {Choice::keep_playing, true, false, false},
        {Choice::main_menu, true, true, true},
        {Choice::main_menu, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(*c.choice) << c.main_menu << c.paused);
        auto viewer = bare_viewer(world_with_mission(3));
        viewer->hud = std::make_unique<Hud>();
        if (c.main_menu) tavro_test::main_menu::give_main_menu(*viewer->hud);
        viewer->local_player = 0;
        tavro::sim::GameEvent won;
        won.kind = tavro::sim::GameEvent::Kind::won;
        won.player = 0;
        viewer->state->simulation.game_events.push(won);
        // The clock is real here, and the win gets its time somewhere between the two readings.
        // The earlier reading plus 4999 is therefore surely too soon and the later one plus 5000
        // surely late enough.
        const std::uint64_t before = hp::ticks_ms();
        viewer->apply_game_events();
        const std::uint64_t after = hp::ticks_ms();
        viewer->check_end_screen(before + 4999);
        EXPECT_FALSE(viewer->hud->end_screen_open);
        viewer->state->simulation.paused = c.paused ? 1 : 0;
        viewer->check_end_screen(after + 5000);
        EXPECT_EQ(viewer->hud->end_screen_open, !c.paused);
        viewer->state->simulation.paused = 0;
        // In the paused row the time ran out during the pause, so the screen opens at the first
        // check after it. In the others it is open already, and a further check must not disturb
        // it.
        viewer->check_end_screen(after + 6000);
        ASSERT_TRUE(viewer->hud->end_screen_open);
        EXPECT_TRUE(viewer->hud->menu_open);
        EXPECT_EQ(viewer->hud->end_screen.summary.outcome, tavro::sim::kGameWon);
        EXPECT_FALSE(viewer->hud->end_screen.preview);

        // Without an answer a turn of the menu leaves the end screen open, so the frames until the
        // player chooses change nothing.
        viewer->apply_menu();
        EXPECT_TRUE(viewer->hud->end_screen_open) << "no answer yet";
        viewer->hud->end_choice = c.choice;
        viewer->apply_menu();
        EXPECT_FALSE(viewer->hud->end_screen_open);
        EXPECT_EQ(viewer->hud->menu_open, c.menu_after);
        EXPECT_TRUE(viewer->running);
    }
}

// The main menu's rows for the videos, the speech and the display menu; a
// change made in the display menu reaches the settings.
TEST(MainMenu, VideosSpeechAndTheDisplayMenu) {
    const struct {
        std::uint8_t kind;
        std::vector<VideoRequest> queued;
        std::vector<std::uint16_t> speeches;  // one of them is queued
        bool display;
    } cases[] = {
        {1, {{10, 0, false, false, true, false}}, {}, false},
        {2, {{58, 0, false, true, false, false}}, {}, false},
        {7, {}, {107, 109, 111, 113, 115}, false},
        {9, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.kind});
        auto viewer = bare_viewer();
        // The sound is created before show_video, because the video controller stores the sound
        // pointer it finds at that moment.
        viewer->sound = std::make_unique<GameSound>(viewer->directory, true, true);
        show_video(*viewer, std::nullopt);
        viewer->hud = std::make_unique<Hud>();
        tavro_test::main_menu::give_main_menu(*viewer->hud);
        viewer->hud->menu_open = true;
        viewer->hud->menu_events.push_back(tavro_test::main_menu::event_of(c.kind));
        viewer->apply_menu();
        EXPECT_EQ(viewer->video->queued(), c.queued);
        const tavro::audio::Voices& voices = viewer->sound->voices();
        // The speech is one of five, so the test asks for one waiting voice and accepts any of the
        // listed numbers in the slots in use, without depending on which was chosen.
        EXPECT_EQ(voices.waiting(), c.speeches.empty() ? 0u : 1u);
        for (const auto& slot : voices.slots()) {
            if (slot.free()) continue;
            EXPECT_NE(std::find(c.speeches.begin(), c.speeches.end(), slot.speech), c.speeches.end())
                << slot.speech;
        }
        EXPECT_EQ(viewer->hud->display_open, c.display);
        if (c.display) {
            // The menu opens with the settings now in force. A model left from earlier would
            // overwrite them with old values at its first change.
            EXPECT_EQ(viewer->hud->display_model, viewer->display_model());
        }
    }
    // The display menu can be opened from two places, and each frame step has to take over the
    // change by itself. The flag is cleared with it, or the same change would be applied again in
    // every frame.
    for (const bool menu : {true, false}) {
        SCOPED_TRACE(menu ? "the main menu" : "the options panel");
        auto viewer = bare_viewer();
        viewer->hud = std::make_unique<Hud>();
        if (menu) tavro_test::main_menu::give_main_menu(*viewer->hud);
        viewer->hud->display_model.settings.edge_speed = 150;
        viewer->hud->display_changed = true;
        menu ? viewer->apply_menu() : viewer->apply_options();
        EXPECT_EQ(viewer->settings.display.edge_speed, 150);
        EXPECT_FALSE(viewer->hud->display_changed);
    }
}

// The options panel opens the display menu, plays a chosen track and tests
// the effects; without sound the last two do nothing.
TEST(Options, TheDisplayMenuTracksAndEffects) {
    // An installation whose music has the two tracks.
    const tavro_test::TempFolder folder("options_tracks");
    fs::create_directories(folder.path / "Music8");
    // Real sound files are written, as the music finds its tracks in the installation's folder.
    // The third is never asked for, so its name in the history would mean that a track was picked
    // that nobody chose.
    for (const char* name : {"Track 2.wav", "Track 5.wav", "Track 7.wav"}) {
        const auto bytes = halvwrite::wave_pcm16(22050, 1, halvwrite::tone16(440, 22050, 1, 2205, 0.5));
        ASSERT_TRUE(halvkit::core::write_file(folder.path / "Music8" / name, bytes).ok());
    }
    for (const bool with_sound : {true, false}) {
        SCOPED_TRACE(with_sound);
        auto viewer = bare_viewer(tavro_test::viewer::small_world(), folder.path);
        if (with_sound) viewer->sound = std::make_unique<GameSound>(viewer->directory, true, true);
        viewer->hud = std::make_unique<Hud>();
        // An event is a kind, a value and a text: 4 opens the display menu, 6 plays the named
        // track and 7 tests the effects. They are carried out in order within one call.
        viewer->hud->options_events = {{4, 0, ""}, {6, 0, "Track 2"}, {7, 0, ""}, {6, 0, "Track 5"}};
        viewer->apply_options();
        EXPECT_TRUE(viewer->hud->display_open);
        EXPECT_EQ(viewer->hud->display_model, viewer->display_model());
        if (with_sound) {
            const tavro::audio::Music* music = viewer->sound->music();
            ASSERT_NE(music, nullptr);
            // Both tracks are in the history in the order chosen, while only the last one is still
            // loading, so the second choice has replaced the first.
            EXPECT_EQ(music->history(), (std::vector<std::string>{"Track 2", "Track 5"}));
            EXPECT_EQ(music->loading(), "Track 5");
            const auto& requests = viewer->sound->effects().requests();
            EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                    [](const auto& request) { return request.effect == 57; }),
                      1);
        }
    }
}

// The options panel's events on a stand-in interface: saving to a slot and
// loading it back, slot 0 and empty slots, quitting, the sound's sliders and
// the mission window's switch.
TEST(Options, EventTable) {
    DataFolder data;
    auto viewer = sample_viewer();
    ASSERT_TRUE(viewer);
    viewer->hud = std::make_unique<Hud>();
    const fs::path settings_file = data.path / "settings.cfg";
    // Each call replaces the events, runs the panel's step once and returns what was logged. The
    // list has to be empty afterwards, also for events that were refused or unknown.
    const auto apply = [&](std::vector<Hud::OptionsEvent> events) {
        viewer->hud->options_events = std::move(events);
        testing::internal::CaptureStderr();
        viewer->apply_options();
        EXPECT_TRUE(viewer->hud->options_events.empty());
        return testing::internal::GetCapturedStderr();
    };

    // Saving to slot 0 is ignored without a file and without a notice, so a player cannot
    // overwrite the autosave by hand.
    apply({{0, 0, "never"}});
    EXPECT_FALSE(fs::exists(slot_file(viewer->save_folder(), 0))) << "slot 0 belongs to the autosave";
    EXPECT_TRUE(viewer->presenter.notice().empty());

    // A slot is saved as an own savegame under the slot's default name.
    std::string log = apply({{0, 3, ""}});
    EXPECT_EQ(log.find("notice.save_failed"), std::string::npos) << log;
    const auto saved = hc::read_file(slot_file(viewer->save_folder(), 3));
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(tavro::sim::is_tavrolan_save(saved.value()));
    // Slots count from 0 in the code and from 1 on the screen, so slot 3 is saved under the
    // default name with a 4, and the message for slot 5 below speaks of slot 6.
    EXPECT_EQ(viewer->slots.names[3], tavro::ui::tr("save.default_name", {"4"}));
    EXPECT_EQ(viewer->hud->mode, Hud::kInformationPage);

    // The sample savegame replaces the file just written, so the load further down is tested on a
    // file that does not come from this viewer.
    fs::copy_file(Sample::get().root / halvwrite::kSampleSavegamePath, slot_file(viewer->save_folder(), 3),
                  fs::copy_options::overwrite_existing);
    log = apply({{1, 5, ""}});
    EXPECT_NE(log.find("load: slot 6 is empty\n"), std::string::npos) << log;

    // The address is kept for comparison only. After the load the old state is gone, so nothing
    // may be read through it.
    const tavro::app::GameState* before = viewer->state.get();
    log = apply({{1, 3, ""}});
    EXPECT_NE(log.find("game loaded: "), std::string::npos) << log;
    EXPECT_NE(viewer->state.get(), before);
    EXPECT_EQ(viewer->options.game_file, slot_file(viewer->save_folder(), 3));

    std::ofstream(slot_file(viewer->save_folder(), 4)) << "not a savegame";
    apply({{1, 4, ""}});
    // Only the first eight bytes of the notice are compared, because the rest of it depends on
    // what is reported about the file.
    EXPECT_EQ(viewer->presenter.notice().rfind(tavro::ui::tr("notice.load_failed", {""}).substr(0, 8), 0), 0u)
        << viewer->presenter.notice();
    // A failed load leaves the running game and its file name as they were, so the damaged file
    // must not replace anything before it has been read in full.
    EXPECT_EQ(viewer->options.game_file, slot_file(viewer->save_folder(), 3)) << "the game goes on";

    // The settings file is removed before each step, so that its presence afterwards shows that
    // this very step wrote it.
    fs::remove(settings_file);
    viewer->hud->options_model.audio.music_volume = -200;
    // A value of 1 means that the slider is still moving: the volume changes at once, but nothing
    // is written. The 0 sent when it is let go saves the settings, which spares a write for every
    // step of the movement.
    apply({{5, 1, ""}});
    EXPECT_EQ(viewer->settings.audio.music_volume, -200);
    EXPECT_FALSE(fs::exists(settings_file)) << "a moving slider writes nothing";
    apply({{5, 0, ""}});
    EXPECT_TRUE(fs::exists(settings_file));
    fs::remove(settings_file);

    viewer->hud->options_model.mission_window = true;
    // Kind 42 is not known to the panel. It is taken off the list without effect, and the switch
    // before it is still carried out and saved.
    apply({{8, 0, ""}, {42, 0, ""}});
    EXPECT_TRUE(viewer->settings.mission_window);
    EXPECT_TRUE(fs::exists(settings_file));

    viewer->options.confirm = true;
    apply({{2, 0, ""}});
    EXPECT_TRUE(viewer->quit_asked);
    ASSERT_TRUE(viewer->hud->question);
    EXPECT_EQ(*viewer->hud->question, tavro::ui::tr("dialog.quit_game"));
    EXPECT_TRUE(viewer->running);
    // The answer no withdraws the question, so the second quit starts from a clean state. With
    // confirmations off it ends the run at once.
    viewer->apply_hud(Hud::Action{.kind = Hud::Action::Kind::answer, .value = 0});
    viewer->options.confirm = false;
    apply({{2, 0, ""}});
    EXPECT_FALSE(viewer->running);
}

// The menu's step has to cope with a viewer that has no interface and with an interface that has
// no main menu. In the second case the quit event is neither carried out nor dropped.
TEST(MainMenu, NothingWithoutTheMenu) {
    ViewerOptions options;
    options.confirm = false;
    auto viewer = bare_viewer(tavro_test::viewer::small_world(), {}, options);
    viewer->apply_menu();  // no interface at all
    viewer->hud = std::make_unique<Hud>();
    viewer->hud->menu_events.push_back(tavro_test::main_menu::event_of(0));
    viewer->apply_menu();
    EXPECT_TRUE(viewer->running);
    EXPECT_EQ(viewer->hud->menu_events.size(), 1u) << "left for the menu to come";
}

}  // namespace
