/*
 * Builds viewers through MapViewer::create from a sample installation and compares the resulting
 * screen, its state and the lines written to stderr. create_logged() joins the result and the log,
 * a SampleCopy lets a test damage files, and a DataFolder holds the viewer's own settings and
 * saves. Seams replace the interface, the preparation of graphics and the steps of an autosave
 * where a test needs control over them. The last test goes the opposite way and checks the order
 * in which a viewer is torn down.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/video/video_player.h"
#include "assets/cod.h"
#include "halvkit/core/files.h"
#include "net/identity.h"
#include "sim/generation/world_settings.h"
#include "sim/save/section_stream.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "tests/halvkit/platform/sdl_recorder.h"
#include "tests/sim/save/save_fixture.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro::app {
namespace {

using namespace tavro_test::viewer;
namespace hc = halvkit::core;

struct Created {
    hc::Result<std::unique_ptr<MapViewer>> viewer;
    std::string log;
};

Created create_logged(const assets::GameDirectory& directory, const ViewerOptions& options,
                      MapViewer::Seams seams = {}) {
    // googletest permits one stderr capture at a time, so callers must not have one open. The
    // capture ends once create() has returned; what is written later is not in the log.
    testing::internal::CaptureStderr();
    auto viewer = MapViewer::create(directory, options, std::move(seams));
    return Created{std::move(viewer), testing::internal::GetCapturedStderr()};
}

// A stand-in interface that holds the main menu.
MapViewer::Seams with_main_menu() {
    MapViewer::Seams seams;
    seams.make_hud = [] {
        auto hud = std::make_unique<Hud>();
        tavro_test::main_menu::give_main_menu(*hud);
        return hud;
    };
    return seams;
}

TEST(MapViewerCreate, TheSampleGameReportsItsPlayersAndItsGraphics) {
    const DataFolder data;
    const Created made = create_logged(Sample::get().directory, sample_options());
    ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
    const MapViewer& viewer = *made.viewer.value();
    const std::vector<std::string> lines = lines_of(made.log);
    const auto has = [&](const std::string& line) {
        // Compares whole lines, so a longer line that merely contains the text does not count.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The money is taken from the loaded world, so the test checks the report and not a number
    // fixed in the sample.
    EXPECT_TRUE(has("player 0 red (human), money " + std::to_string(viewer.state->world.players[0].gold)))
        << made.log;
    EXPECT_TRUE(has("player 1 blue (computer), money " + std::to_string(viewer.state->world.players[1].gold)))
        << made.log;
    EXPECT_TRUE(has("4 islands, 10 ships")) << made.log;
    EXPECT_FALSE(has("no panel: the interface's files are missing"))
        << "the sample has the interface's files";
    EXPECT_NE(viewer.hud, nullptr);
    EXPECT_TRUE(has("language: en"));
    EXPECT_TRUE(has_line_starting(made.log, "renderer: "));
    EXPECT_TRUE(has_line_starting(made.log, "GFX: ")) << made.log;
    EXPECT_FALSE(has_line_starting(made.log, "warning: ")) << made.log;
    EXPECT_FALSE(has_line_starting(made.log, "cursors: ")) << "both cursors are in the sample's library";

    ASSERT_NE(viewer.graphics(), nullptr) << "the current level was waited for";
    EXPECT_EQ(viewer.local_player, 0);
    // The world holds a value derived from the player's id, not the id itself, so the id from the
    // settings goes through player_verifier() before the comparison.
    EXPECT_EQ(viewer.state->world.players[0].player_id, net::player_verifier(viewer.settings.player_id));
    EXPECT_TRUE(viewer.ambient.started) << "the ambient life is told of the start";
    EXPECT_EQ(viewer.ambient.last_time, viewer.state->world.time_ms);
    // The command path holds a pointer to the simulation inside the state; it must point into this
    // viewer's state, or orders would go elsewhere.
    EXPECT_EQ(viewer.commands.simulation, &viewer.state->simulation);
    EXPECT_FALSE(viewer.city_names.empty());
    // A copy keeps the viewer's other camera settings, so centring it anew gives exactly the
    // position the viewer should have and the doubles can be compared without a tolerance.
    render::Camera home = viewer.camera;
    home.center_on(viewer.home_tile());
    EXPECT_EQ(viewer.camera.center_x, home.center_x);
    EXPECT_EQ(viewer.camera.center_y, home.center_y);
}

// A UDP port held on the loopback address for as long as it lives.
struct HeldPort {
    int socket = -1;
    std::uint16_t port = 0;
    HeldPort() {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port in the zeroed address is 0, which lets the system choose a free one;
        // getsockname() then fetches the number. If a step fails, port stays 0 and the test stops
        // at its first assertion.
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    // Closing gives the port free, so the object must live as long as the case that needs it
    // taken.
    ~HeldPort() {
        if (socket >= 0) ::close(socket);
    }
};

TEST(MapViewerCreate, Failures) {
    const HeldPort busy;
    ASSERT_NE(busy.port, 0);
    struct Case {
        const char* name;
        // Spoils the copy or the options for one case; the viewer is made afterwards and has to
        // fail.
        std::function<void(SampleCopy&, ViewerOptions&, const DataFolder&)> prepare;
        hc::ErrorKind kind;
        std::string message;
    };
    const Case cases[] = {
        {"no palette",
         [](SampleCopy& copy, ViewerOptions&, const DataFolder&) {
             fs::remove(*hc::find_case_insensitive(copy.root, "toolgfx/stadtfld.col"));
         },
         hc::ErrorKind::not_found, "toolgfx/stadtfld.col not found"},
        {"a game file that is no chunk file",
         [](SampleCopy& copy, ViewerOptions& options, const DataFolder&) {
             options.game_file = copy.temp.path / "nonsense.szs";
             std::ofstream(options.game_file) << "this is no chunk file at all";
         },
         hc::ErrorKind::damaged, ""},
        {"a game file that is missing",
         [](SampleCopy& copy, ViewerOptions& options, const DataFolder&) {
             options.game_file = copy.temp.path / "missing.szs";
         },
         hc::ErrorKind::not_found, ""},
        {"an own savegame of a build that saved no players",
         [](SampleCopy& copy, ViewerOptions& options, const DataFolder&) {
             options.game_file = copy.temp.path / "game.tavro";
             // A complete stream is encoded first and its PLAY section taken out afterwards, so
             // the file can still be unpacked and it is the lack of players that is reported.
             const std::vector<std::uint8_t> stream =
                 sim::save::encode_sections(sim::World(40, 30), assets::BuildingTable{}, nullptr,
                                            sim::save::TileMode::FullMap, {}, sim::save::Origin::Savegame);
             const auto bytes = sim::pack_game(sim::fixture::without_sections(stream, {"PLAY"}), {}).value();
             std::ofstream(options.game_file, std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
         },
         hc::ErrorKind::damaged, "TAVRO: the world, its islands or its players are missing"},
        {"an own savegame of a newer format",
         [](SampleCopy& copy, ViewerOptions& options, const DataFolder&) {
             options.game_file = copy.temp.path / "game.tavro";
             // The bytes after the eight letters are all 1. Two of them read as one number give
             // 0x0101 = 257, the format the message names, in either byte order.
             std::ofstream(options.game_file) << std::string("TAVROLAN") + std::string(40, '\1');
         },
         hc::ErrorKind::unsupported, "savegame of a newer Tavrolan (format 257)"},
        {"a new game in an installation without endless files",
         [](SampleCopy& copy, ViewerOptions& options, const DataFolder&) {
             for (const auto& entry : std::filesystem::directory_iterator(copy.root / "Szenes")) {
                 // Removes files by the beginning of their name, so no endless game of another
                 // number is left to be taken instead of Endlosspiel00.
                 if (entry.path().stem().string().rfind("Endlosspiel", 0) == 0)
                     std::filesystem::remove(entry);
             }
             options.new_game = sim::NewGameOptions{};
         },
         hc::ErrorKind::not_found,
         "Szenes/Endlosspiel00.szs not found in the game directory, nor an endless game of another name"},
        {"hosting on a port that another socket holds",
         [&busy](SampleCopy&, ViewerOptions& options, const DataFolder&) {
             options.multiplayer = ViewerOptions::Multiplayer{};
             options.multiplayer->port = busy.port;
         },
         hc::ErrorKind::platform, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, because some preparations delete files that the next case needs.
        SampleCopy copy;
        const DataFolder data;
        ViewerOptions options = sample_options();
        c.prepare(copy, options, data);
        const Created made = create_logged(copy.directory, options);
        ASSERT_FALSE(made.viewer.ok());
        EXPECT_EQ(made.viewer.error().kind, c.kind) << made.viewer.error().message;
        if (!c.message.empty()) {
            EXPECT_EQ(made.viewer.error().message, c.message);
        }
    }
}

// A world of its own for the person and two computers: the endless file's
// fourth seat has no ship there, and the start's report tells it gone, not
// as a third computer.
TEST(MapViewerCreate, AWorldOfItsOwnForThreeTellsTheFourthSeatGone) {
    const DataFolder data;
    ViewerOptions options = sample_options();
    sim::NewGameOptions game;
    game.level = 1;
    game.player_name = "Anna";
    game.start.seed = 7;
    // The settings are made for three players first and the size is then set to 300 by 300; the
    // other values stay as settings_for_players() gave them.
    sim::WorldSettings own = sim::settings_for_players(3);
    own.width = 300;
    own.height = 300;
    game.own_world = own;
    options.new_game = game;
    const Created made = create_logged(Sample::get().directory, options);
    ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
    const std::vector<std::string> lines = lines_of(made.log);
    // Gives the first line with this beginning, or an empty text if there is none, which makes the
    // checks below fail instead of reading past the end.
    const auto line_of = [&](const std::string& start) {
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        return found == lines.end() ? std::string() : *found;
    };
    EXPECT_NE(line_of("player 1 ").find(" (computer), money "), std::string::npos) << made.log;
    EXPECT_NE(line_of("player 2 ").find(" (computer), money "), std::string::npos) << made.log;
    const std::string fourth = line_of("player 3 ");
    // Guards the subtraction: ", gone" has 6 characters, and for a shorter line size() - 6 would
    // wrap round to a huge position and substr() would throw.
    ASSERT_GT(fourth.size(), 6u) << made.log;
    EXPECT_EQ(fourth.substr(fourth.size() - 6), ", gone") << made.log;
    EXPECT_EQ(fourth.find("computer"), std::string::npos) << made.log;
    // Three ships for three players: the fourth seat gets none.
    EXPECT_NE(made.log.find(" islands, 3 ships"), std::string::npos) << made.log;
}

// A new game starts from the installation's endless file, its islands
// rolled: the same options give the same game, the replayed random table
// and the seed's own stream different islands.
TEST(MapViewerCreate, ANewGameStartsFromTheEndlessFile) {
    const DataFolder data;
    // Each call makes a complete viewer with the same seed 5; the flag alone decides whether the
    // islands come from the replayed random table or from the seed's own stream.
    const auto new_game = [](bool islands_from_seed) {
        ViewerOptions options = sample_options();
        sim::NewGameOptions game;
        game.level = 1;
        game.variant = 2;
        game.player_name = "Anna";
        game.start.seed = 5;
        game.start.ignore_random_table = islands_from_seed;
        options.new_game = game;
        return create_logged(Sample::get().directory, options);
    };
    const Created made = new_game(false);
    ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
    // Refers into the first viewer, which therefore has to stay alive until the last comparison.
    const sim::World& world = made.viewer.value()->state->world;
    ASSERT_EQ(world.players.size(), 7u);
    EXPECT_EQ(world.players[0].name, "Anna");
    EXPECT_NE(made.log.find("player 0 red (human), money "), std::string::npos) << made.log;
    EXPECT_NE(made.log.find("player 6 "), std::string::npos) << made.log;
    EXPECT_NE(made.log.find(std::to_string(world.islands.size()) + " islands, 4 ships"), std::string::npos)
        << made.log;
    EXPECT_EQ(world.islands.size(), 14u);
    EXPECT_FALSE(has_line_starting(made.log, "warning: ")) << made.log;

    const Created again = new_game(false);
    ASSERT_TRUE(again.viewer.ok()) << again.viewer.error().message;
    const sim::World& same = again.viewer.value()->state->world;
    ASSERT_TRUE(world.source && same.source);
    // The source bytes show that both games began from the same world, the hash that the running
    // state agrees as well.
    EXPECT_EQ(world.source->bytes, same.source->bytes);
    EXPECT_EQ(made.viewer.value()->state->simulation.state_hash(),
              again.viewer.value()->state->simulation.state_hash());

    const Created seeded = new_game(true);
    ASSERT_TRUE(seeded.viewer.ok()) << seeded.viewer.error().message;
    const sim::World& rolled = seeded.viewer.value()->state->world;
    ASSERT_TRUE(rolled.source);
    EXPECT_NE(world.source->bytes, rolled.source->bytes);
}

// An own savegame opens as the game it holds.
TEST(MapViewerCreate, AnOwnSavegameOpensWithItsPlayers) {
    SampleCopy copy;
    const DataFolder data;
    // Holds no islands and no ships; the players, the clock and the money are what the test
    // follows through the file.
    sim::World world(40, 30);
    sim::Player person;
    person.name = "Ann";
    person.gold = 4321;
    sim::Player computer;
    computer.kind = sim::PlayerKind::computer;
    computer.colour = 1;
    world.players = {person, computer};
    // Ten minutes in milliseconds; it must come back as the simulation's clock, which the viewer
    // sets up from the loaded world.
    world.time_ms = 600000;
    ViewerOptions options = sample_options();
    options.game_file = copy.temp.path / "game.tavro";
    const auto bytes = sim::write_game(world, assets::BuildingTable{}, nullptr, {}).value();
    std::ofstream(options.game_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const Created made = create_logged(copy.directory, options);
    ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
    const sim::World& opened = made.viewer.value()->state->world;
    ASSERT_EQ(opened.players.size(), 2u);
    EXPECT_EQ(opened.players[0].name, "Ann");
    EXPECT_EQ(opened.players[1].kind, sim::PlayerKind::computer);
    EXPECT_EQ(made.viewer.value()->state->simulation.clock_ms, 600000u);
    EXPECT_NE(made.log.find("player 0 red (human), money 4321"), std::string::npos) << made.log;
}

TEST(MapViewerCreate, ThePlayerIdIsWrittenBeforeTheWindowOpens) {
    const DataFolder data;
    data.write("settings.cfg", "player_name = Ann\n");
    halvkit::platform::testing::SdlRecorder recorder;
    // Making the window fail ends create() with an error there, so an id found in the settings
    // file afterwards was written without a window.
    recorder.calls.CreateWindow = [](const char*, int, int, SDL_WindowFlags) -> SDL_Window* {
        halvkit::platform::testing::SdlRecorder::record("CreateWindow");
        SDL_SetError("no screen");
        return nullptr;
    };
    const Created made = create_logged(Sample::get().directory, sample_options());
    ASSERT_FALSE(made.viewer.ok());
    EXPECT_EQ(made.viewer.error().kind, hc::ErrorKind::platform);
    const std::string settings = data.read("settings.cfg");
    EXPECT_NE(settings.find("player_name = Ann\n"), std::string::npos) << settings;
    const std::size_t at = settings.find("player_id = ");
    ASSERT_NE(at, std::string::npos) << settings;
    // "player_id = " is 12 characters long, so the 16 characters of the id begin at at + 12.
    EXPECT_TRUE(parse_player_id(settings.substr(at + 12, 16)).has_value());
    // Searching from at + 1 skips the entry already found, so a second one would show.
    EXPECT_EQ(settings.find("player_id", at + 1), std::string::npos) << "written once";
}

TEST(MapViewerCreate, DataFixesAreLeftOutWithTheOriginalData) {
    SampleCopy copy;
    // A bakery that is silent while it is built, as in Halvoria's table.
    const std::string text =
        halvwrite::sample_haeuser_text() +
        "Objekt: HAUS\nNummer: 200\nId: 20503\nKind: GEBAEUDE\nGfx: 0\nSize: 1, 1\nEndObj\n";
    // The table is stored encoded in the installation, so the text is encoded before it replaces
    // the file.
    const auto encoded = assets::encode_cod(text);
    ASSERT_TRUE(hc::write_file(*hc::find_case_insensitive(copy.root, "haeuser.cod"), encoded).ok());
    for (const bool original : {false, true}) {
        SCOPED_TRACE(original);
        const DataFolder data;
        ViewerOptions options = sample_options();
        options.original_data = original;
        const Created made = create_logged(copy.directory, options);
        ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
        EXPECT_EQ(has_line_starting(made.log, "data fix D-001"), !original) << made.log;
        // The appended entry sets no sound: with the original data it stays 0, and with the fixes
        // the bakery gets 92.
        EXPECT_EQ(made.viewer.value()->buildings.by_id(20503)->build_sound, original ? 0 : 92);
    }
}

TEST(MapViewerCreate, TheMainMenuReadsNoGameAndWaitsForNoGraphics) {
    const DataFolder data;
    ViewerOptions options = sample_options();
    options.menu = true;
    // A path that cannot be opened: if the menu's start read the game, create() would fail.
    options.game_file = "/nowhere/at/all.szs";
    MapViewer::Seams seams = with_main_menu();
    // Preparation that would hold up a wait for it until the test ends.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Polls the cancel flag too, so a viewer destroyed after a failed assertion, before release is
    // set, does not wait for ever.
    seams.prepare_graphics = [release](render::Zoom, const std::atomic<bool>& cancel) {
        while (!*release && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return render::GraphicsPreloader::Result(hc::Error{hc::ErrorKind::cancelled, "stopped"});
    };
    Created made = create_logged(Sample::get().directory, options, std::move(seams));
    ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
    MapViewer& viewer = *made.viewer.value();
    EXPECT_TRUE(viewer.hud->menu_open);
    // The viewer still has a state behind the menu, an empty world of 500 by 350.
    EXPECT_EQ(viewer.state->world.width, 500u);
    EXPECT_EQ(viewer.state->world.height, 350u);
    EXPECT_TRUE(viewer.state->world.islands.empty());
    EXPECT_EQ(viewer.graphics(), nullptr);
    EXPECT_FALSE(has_line_starting(made.log, "GFX"));
    EXPECT_FALSE(has_line_starting(made.log, "no panel")) << "the stand-in is the interface";
    *release = true;
}

TEST(MapViewerCreate, ASelectedShipThatIsNotThereKeepsTheHomeTile) {
    const DataFolder data;
    ViewerOptions options = sample_options();
    // A position in the list of ships, which has 10 entries in the sample, so 99 matches none and
    // must be passed over without an error.
    options.select_ship = 99;
    Created made = create_logged(Sample::get().directory, options);
    ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
    const MapViewer& viewer = *made.viewer.value();
    EXPECT_TRUE(viewer.input->selection.units.empty());
    render::Camera home = viewer.camera;
    home.center_on(viewer.home_tile());
    EXPECT_EQ(viewer.camera.center_x, home.center_x);
    EXPECT_EQ(viewer.camera.center_y, home.center_y);

    // The first ship is there: it is selected and looked at.
    const DataFolder again;
    options.select_ship = 1;
    // The assignment destroys the first viewer, so the reference viewer must not be used from here
    // on.
    made = create_logged(Sample::get().directory, options);
    ASSERT_TRUE(made.viewer.ok());
    const MapViewer& second = *made.viewer.value();
    // select_ship counts from 0, so 1 means ships[1]; the selection holds that ship's id, not its
    // position.
    const sim::Ship& ship = second.state->world.ships[1];
    EXPECT_EQ(second.input->selection.units, (std::vector<ui::UnitRef>{{ui::UnitRef::kShip, ship.id}}));
    render::Camera there = second.camera;
    there.center_on({ship.x, ship.y});
    EXPECT_EQ(second.camera.center_x, there.center_x);
}

TEST(MapViewerCreate, AWindowSizeGivenTurnsFullScreenOff) {
    const DataFolder data;
    data.write("settings.cfg", "display.fullscreen = on\n");
    ViewerOptions options = sample_options();
    options.window_width = 1024;
    options.window_height = 768;
    const Created made = create_logged(Sample::get().directory, options);
    ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
    const MapViewer& viewer = *made.viewer.value();
    int width = 0;
    int height = 0;
    viewer.window->window_size(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_FALSE(viewer.window->fullscreen());
    EXPECT_FALSE(viewer.settings.display.fullscreen);
}

// The intro's first video starts loading while the screen is made; the
// rest wait.
TEST(MapViewerCreate, TheStartVideosAndTheOneAskedFor) {
    using V = VideoRequest;
    const struct {
        const char* name;
        bool videos;
        bool intro;
        std::optional<std::uint16_t> video;
        // 0 means that nothing may be playing; a started video is no longer in the queue.
        std::uint16_t started;
        // With the intro, 8 is started and 9 and 58 wait. Asking for 58 as well puts it in line a
        // second time, as duplicates are kept. Without the intro, the video asked for is queued
        // and not yet started. The fourth value is true for 9 and 58 and false for the ordinary
        // video 10.
        std::vector<VideoRequest> queued;
    } cases[] = {
        {"the intro without videos plays nothing", false, true, 58, 0, {}},
        {"the intro",
         true,
         true,
         std::nullopt,
         8,
         {V{9, 0, false, true, false}, V{58, 0, false, true, false}}},
        {"the intro and video 58",
         true,
         true,
         58,
         8,
         {V{9, 0, false, true, false}, V{58, 0, false, true, false}, V{58, 0, false, true, false}}},
        {"video 58 is one of the start", true, false, 58, 0, {V{58, 0, false, true, false}}},
        {"video 10 is an ordinary one", true, false, 10, 0, {V{10, 0, false, false, false}}},
        {"no video asked for", true, false, std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFolder data;
        ViewerOptions options = sample_options();
        options.videos = c.videos;
        options.intro = c.intro;
        options.video = c.video;
        const Created made = create_logged(Sample::get().directory, options);
        ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
        VideoController& video = *made.viewer.value()->video;
        EXPECT_EQ(video.queued(), c.queued);
        // With videos switched off there is no player at all, and even a video asked for is
        // dropped.
        EXPECT_EQ(video.player() != nullptr, c.videos);
        EXPECT_EQ(video.playing(), c.started != 0);
        if (c.started != 0) {
            EXPECT_EQ(video.player()->number, c.started);
        }
    }
}

TEST(MapViewerCreate, AMissingLevelGivesOnlyWarnings) {
    SampleCopy copy;
    // Takes the files of the middle zoom away, index 1 below, while the other two levels stay
    // whole.
    fs::remove_all(*hc::find_case_insensitive(copy.root, "mgfx"));
    const DataFolder data;
    ViewerOptions options = sample_options();
    options.preload_zooms = true;
    // Captured around the inner block, so messages written while the viewer is destroyed are
    // included.
    testing::internal::CaptureStderr();
    {
        auto made = MapViewer::create(copy.directory, options);
        ASSERT_TRUE(made.ok()) << made.error().message;
        MapViewer& viewer = *made.value();
        // The other levels come in the background, as the frame loop takes them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits for level 2, not for the missing level 1, which would not arrive. The limit of 60
        // seconds turns a preloader that hangs into a failed check.
        while (!viewer.zoom_graphics[2] && std::chrono::steady_clock::now() < until) {
            viewer.adopt_preloaded_graphics();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        viewer.adopt_preloaded_graphics();
        EXPECT_TRUE(viewer.zoom_graphics[0].has_value());
        EXPECT_FALSE(viewer.zoom_graphics[1].has_value());
        EXPECT_TRUE(viewer.zoom_graphics[2].has_value());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(has_line_starting(log, "error: ")) << log;
    EXPECT_TRUE(has_line_starting(log, "warning: MGFX: ")) << log;
    // Wherever the missing level is named, it must be in a warning with this beginning, so the
    // same trouble is not reported in a second form.
    for (const std::string& line : lines_of(log)) {
        if (line.find("MGFX") != std::string::npos) {
            EXPECT_EQ(line.rfind("warning: MGFX: ", 0), 0u) << line;
        }
    }
}

// Without preloading, a level off screen is planned by nobody until it is
// shown, and is then prepared as the preloader would have prepared it.
TEST(MapViewerCreate, ALevelNotPreloadedIsPreparedAlikeWhenShown) {
    const DataFolder data;
    // Index 0 holds the preloaded result and 1 the one prepared when shown; copies are kept
    // because each viewer is destroyed at the end of its pass.
    std::vector<render::AtlasRect> rects[2];
    for (const bool preload : {true, false}) {
        SCOPED_TRACE(preload ? "preloaded" : "when shown");
        ViewerOptions options = sample_options();
        options.preload_zooms = preload;
        testing::internal::CaptureStderr();
        auto made = MapViewer::create(Sample::get().directory, options);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(made.ok()) << made.error().message << log;
        MapViewer& viewer = *made.value();
        // The start at the large zoom, index 0, is what makes 1 and 2 the levels off screen.
        ASSERT_EQ(viewer.camera.view.zoom, render::Zoom::large);
        ASSERT_TRUE(viewer.planned_pages);
        if (!preload) {
            EXPECT_EQ(viewer.planned_pages->pages[1].load(), 0u);
            EXPECT_EQ(viewer.planned_pages->pages[2].load(), 0u);
        }
        testing::internal::CaptureStderr();
        // Brings the medium level in: with preloading it may already be under way or done, without
        // it the work is done for this call.
        const auto shown = viewer.ensure_graphics(render::Zoom::medium);
        const std::string shown_log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(shown.ok()) << shown.error().message << shown_log;
        ASSERT_TRUE(viewer.zoom_graphics[1].has_value());
        rects[preload ? 0 : 1] = viewer.zoom_graphics[1]->prepared->graphics.atlas.rects;
        if (!preload) {
            // Preparing the medium level must not plan level 2 along with it.
            EXPECT_EQ(viewer.planned_pages->pages[2].load(), 0u);
        }
    }
    EXPECT_FALSE(rects[0].empty());
    // Equal rectangles in equal order mean that each image has the same place in both atlases,
    // whichever way the level was prepared.
    EXPECT_TRUE(rects[0] == rects[1]);
}

TEST(MapViewerShutDown, WaitsForTheAutosaveThenReleasesInOrder) {
    const DataFolder data;
    // Shared ownership, because the callbacks are handed to the viewer while the test reads the
    // results after the viewer is gone.
    auto released = std::make_shared<std::vector<std::string>>();
    auto written = std::make_shared<std::atomic<bool>>(false);
    auto written_first = std::make_shared<bool>(false);
    MapViewer::Seams seams;
    seams.released = [released, written, written_first](std::string_view what) {
        // The list is empty at the first release alone, so this notes whether the autosave was
        // finished before anything went.
        if (released->empty()) *written_first = *written;
        released->emplace_back(what);
    };
    // Three bytes in place of a real save make the file's content easy to foresee: pack hands them
    // on and they end up in lastgame.tavro.
    seams.autosave.encode = [](const sim::World&, const assets::BuildingTable&, const sim::Simulation*) {
        return hc::Result<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    };
    seams.autosave.pack = [written](const std::vector<std::uint8_t>& raw, const sim::SaveOptions&) {
        // Long enough for the destructor to start while the save is still being packed; a shutdown
        // that did not wait would release something first.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        *written = true;
        return hc::Result<std::vector<std::uint8_t>>(raw);
    };
    Created made = create_logged(Sample::get().directory, sample_options(), std::move(seams));
    ASSERT_TRUE(made.viewer.ok()) << made.viewer.error().message;
    std::unique_ptr<MapViewer> viewer = std::move(made.viewer).value();
    viewer->hud = std::make_unique<Hud>();
    viewer->settings.display.autosave = 5;
    viewer->autosave_if_due();  // sets the autosave clock
    // 5 * 60000 = 300000 ms, exactly the interval set above. The first call just sets the clock,
    // so the time must move between the two.
    viewer->state->simulation.clock_ms += 5 * 60000;
    viewer->autosave_if_due();
    // Without a job under way the wait at shutdown would not be tested.
    ASSERT_TRUE(viewer->autosave_job.has_value());

    testing::internal::CaptureStderr();
    viewer.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(*written_first) << "the autosave is done before anything is released";
    EXPECT_TRUE(has_line_starting(log, "autosave: kept as lastgame after 5 minutes of game time")) << log;
    // The preloader goes first, and the window and SDL last, as a window must be destroyed before
    // SDL is shut down.
    EXPECT_EQ(*released,
              (std::vector<std::string>{"preloader", "video", "hud", "input", "zoom 0", "zoom 1", "zoom 2",
                                        "map canvas", "cursors", "sound", "window", "sdl"}));
    EXPECT_EQ(data.read("saves/lastgame.tavro"), std::string("\1\2\3"));
}

}  // namespace
}  // namespace tavro::app
