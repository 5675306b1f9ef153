// The program as a whole, run as the play script runs it: dummy drivers, a
// private user data folder, the sample installation.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <thread>

#include "assets/sprite_sheet.h"
#include "audio/audio_settings.h"
#include "halvkit/audio/mixer.h"
#include "halvkit/audio/sound_decoding.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "halvkit/core/text_encoding.h"
#include "sim/save/save_info.h"
#include "sim/world/load_world.h"
#include "tests/app/viewer_fixture.h"
#include "tests/support/bink_clips.h"
#include "tests/support/child_process.h"
#include "tests/support/smacker_clips.h"
#include "tests/support/sprite_colours.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"
#include "tools/halvwrite/sample_bink_video.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_packages.h"
#include "tools/halvwrite/sample_sounds.h"
#include "tools/halvwrite/sample_videos.h"

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using tavro_test::viewer::Sample;

struct Program {
    tavro_test::TempFolder temp{"tavrolan_program"};

    std::vector<std::string> environment() const {
        std::vector<std::string> variables = tavro_test::sanitizer_environment();
        variables.push_back("SDL_VIDEO_DRIVER=dummy");
        variables.push_back("SDL_AUDIO_DRIVER=dummy");
        variables.push_back("XDG_DATA_HOME=" + temp.path.string());
        variables.push_back("HOME=" + temp.path.string());
        return variables;
    }
    // With the interface unless `more` asks for the map alone; videos only
    // when asked for.
    std::vector<std::string> play(std::vector<std::string> more,
                                  const std::string& scenario = "Szenes/Sample.szs",
                                  bool videos = false) const {
        std::vector<std::string> arguments = {TAVRO_PROGRAM, "--game-dir", Sample::get().root.string(),
                                              "--scenario",  scenario,     "--no-sound"};
        if (!videos) arguments.push_back("--no-videos");
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    tavro_test::ChildResult run(std::vector<std::string> more,
                                const std::string& scenario = "Szenes/Sample.szs",
                                bool videos = false) const {
        return tavro_test::run_child(play(std::move(more), scenario, videos), environment());
    }
    // Heard through SDL's disk driver, which writes what the device plays
    // into `capture`; the sound options as given.
    tavro_test::ChildResult heard(const fs::path& capture, std::vector<std::string> more,
                                  const std::string& scenario = "Szenes/Sample.szs",
                                  bool videos = false) const {
        std::vector<std::string> arguments = {TAVRO_PROGRAM, "--game-dir", Sample::get().root.string(),
                                              "--scenario", scenario};
        if (!videos) arguments.push_back("--no-videos");
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::vector<std::string> variables = environment();
        std::erase(variables, "SDL_AUDIO_DRIVER=dummy");
        variables.push_back("SDL_AUDIO_DRIVER=disk");
        variables.push_back("SDL_AUDIO_DISK_OUTPUT_FILE=" + capture.string());
        return tavro_test::run_child(arguments, variables);
    }
};

// The sample scenario as the program loads it.
tavro::sim::World sample_world() {
    const auto buildings = tavro::assets::BuildingTable::load(Sample::get().directory);
    const auto file = tavro::assets::ChunkFile::load(Sample::get().scenario());
    EXPECT_TRUE(buildings.ok() && file.ok());
    if (!buildings.ok() || !file.ok()) return tavro::sim::World(1, 1);
    auto world =
        tavro::sim::load_world(file.value(), buildings.value(), Sample::get().directory, nullptr, {});
    EXPECT_TRUE(world.ok());
    return world.ok() ? std::move(world).value() : tavro::sim::World(1, 1);
}

hc::PngImage read_png(const fs::path& path) {
    auto bytes = hc::read_file(path);
    EXPECT_TRUE(bytes.ok());
    if (!bytes.ok()) return {};
    auto image = hc::decode_png(bytes.value());
    EXPECT_TRUE(image.ok());
    return image.ok() ? std::move(image).value() : hc::PngImage{};
}

using tavro_test::Colour;

tavro::assets::SpriteSheet sample_sheet(const std::string& name) {
    const auto path = Sample::get().directory.resolve("GFX/" + name);
    EXPECT_TRUE(path.has_value()) << name;
    if (!path) return {};
    auto sheet = tavro::assets::SpriteSheet::load(*path);
    EXPECT_TRUE(sheet.ok()) << name;
    return sheet.ok() ? std::move(sheet).value() : tavro::assets::SpriteSheet{};
}

// The colours of the sample's carrier, cart and farm worker that no ground,
// coast, building or crop of the map sheet has (the map sheet holds a copy of
// the carrier too), so a pixel of one of them is that walker's.
struct WalkerColours {
    std::set<Colour> carrier;
    std::set<Colour> cart;
    std::set<Colour> worker;
};

WalkerColours walker_colours() {
    namespace figure_sprites = halvwrite::sample_figure_sprites;
    WalkerColours out;
    const auto palette_path = Sample::get().directory.resolve("TOOLGFX/STADTFLD.COL");
    EXPECT_TRUE(palette_path.has_value());
    if (!palette_path) return out;
    auto loaded = tavro::assets::Palette::load(*palette_path);
    EXPECT_TRUE(loaded.ok());
    if (!loaded.ok()) return out;
    const tavro::assets::Palette& palette = loaded.value();
    const tavro::assets::SpriteSheet map = sample_sheet("STADTFLD.BSH");
    const tavro::assets::SpriteSheet carriers = sample_sheet("TRAEGER.BSH");
    const tavro::assets::SpriteSheet mowers = sample_sheet("MAEHER.BSH");
    const auto copy = halvwrite::sample_sprites::kCarrier;
    std::set<Colour> map_colours = tavro_test::colours_of(map, palette, 0, copy.first);
    const std::size_t after = std::size_t{copy.first} + copy.count;
    map_colours.merge(tavro_test::colours_of(map, palette, after,
                                             map.sprites.size() - std::min(after, map.sprites.size())));
    using tavro_test::colours_of;
    using tavro_test::without;
    out.carrier =
        without(colours_of(carriers, palette, figure_sprites::kCarrier.first, figure_sprites::kCarrier.count),
                map_colours);
    out.cart = without(
        colours_of(carriers, palette, figure_sprites::kCart.first, figure_sprites::kCart.count), map_colours);
    out.worker = without(colours_of(mowers, palette, 0, mowers.sprites.size()), map_colours);
    out.carrier = without(without(out.carrier, out.cart), out.worker);
    return out;
}

TEST(TavrolanProgram, PlaysTheSampleHeadlessAndKeepsTheLastFrame) {
    const Program program;
    const WalkerColours walkers = walker_colours();
    ASSERT_FALSE(walkers.carrier.empty());
    ASSERT_FALSE(walkers.worker.empty());
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const char* name : {"first.png", "second.png"}) {
        const fs::path shot = program.temp.path / name;
        const auto result = program.run(
            {"--seed", "1", "--size", "640x480", "--frames", "200", "--screenshot", shot.string()});
        EXPECT_EQ(result.exit_code, 0) << result.error;
        EXPECT_NE(result.error.find("4 islands, 10 ships"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("renderer: "), std::string::npos);
        EXPECT_NE(result.error.find("GFX: "), std::string::npos);
        EXPECT_NE(result.error.find("\n200 frames in "), std::string::npos) << result.error;
        const hc::PngImage image = read_png(shot);
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 480u);
        bool opaque = true;
        bool all_black = true;
        const std::vector<std::size_t> walker_pixels =
            tavro_test::pixels_in(image.pixels, {&walkers.carrier, &walkers.worker});
        const std::size_t carrier_pixels = walker_pixels[0];
        const std::size_t worker_pixels = walker_pixels[1];
        for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
            opaque = opaque && image.pixels[i + 3] == 255;
            all_black =
                all_black && image.pixels[i] == 0 && image.pixels[i + 1] == 0 && image.pixels[i + 2] == 0;
        }
        EXPECT_TRUE(opaque);
        EXPECT_FALSE(all_black);
        // 64 ticks in, the distillery's carrier and the farm's worker are out.
        EXPECT_GT(carrier_pixels, 0u);
        EXPECT_GT(worker_pixels, 0u);
        auto bytes = hc::read_file(shot);
        ASSERT_TRUE(bytes.ok());
        pictures.push_back(std::move(bytes).value());
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

// A new game on a world of its own, from the command line: its log names the
// world, the report lists the six players with the three special ones, and
// the same seed draws the same picture again.
TEST(TavrolanProgram, StartsAGeneratedWorldAlikeEveryTime) {
    const Program program;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const char* name : {"first.png", "second.png"}) {
        const fs::path shot = program.temp.path / name;
        const auto result = program.run({"--new-game", "1", "--world", "700x490", "--players", "6", "--seed",
                                         "7", "--island-shapes", "own", "--size", "640x480", "--frames", "20",
                                         "--screenshot", shot.string()});
        ASSERT_EQ(result.exit_code, 0) << result.error;
        EXPECT_NE(result.error.find("new endless game: own world 700x490, 6 players, level 1, seed 7\n"),
                  std::string::npos)
            << result.error;
        EXPECT_NE(result.error.find("\nplayer 8 "), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find("\nplayer 9 "), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(" islands, "), std::string::npos) << result.error;
        auto bytes = hc::read_file(shot);
        ASSERT_TRUE(bytes.ok());
        pictures.push_back(std::move(bytes).value());
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

// The tabard colours of the sample's soldiers in one colour block that no
// other block, walker, effect or map sprite draws with.
std::set<Colour> tabard_colours(std::uint32_t block) {
    namespace ss = halvwrite::sample_soldier_sprites;
    using tavro_test::colours_of;
    using tavro_test::without;
    const auto palette_path = Sample::get().directory.resolve("TOOLGFX/STADTFLD.COL");
    EXPECT_TRUE(palette_path.has_value());
    if (!palette_path) return {};
    auto loaded = tavro::assets::Palette::load(*palette_path);
    if (!loaded.ok()) return {};
    const tavro::assets::Palette& palette = loaded.value();
    const tavro::assets::SpriteSheet soldiers = sample_sheet("SOLDAT.BSH");
    std::set<Colour> own;
    std::set<Colour> others;
    for (std::uint32_t family = 0; family < 4; ++family) {
        for (std::uint32_t colour = 0; colour < 4; ++colour) {
            std::set<Colour> drawn = colours_of(soldiers, palette, ss::first(family, colour), ss::kBlock);
            (colour == block ? own : others).merge(drawn);
        }
    }
    for (const char* name : {"STADTFLD.BSH", "TRAEGER.BSH", "MAEHER.BSH", "EFFEKTE.BSH", "SHIP.BSH",
                             "FISCHE.BSH", "GAUKLER.BSH"}) {
        const tavro::assets::SpriteSheet sheet = sample_sheet(name);
        others.merge(colours_of(sheet, palette, 0, sheet.sprites.size()));
    }
    return without(own, others);
}

// The skirmish after 300 frames: the person's soldiers in red and the
// pirates' in yellow stand in the picture.
TEST(TavrolanProgram, PlaysTheSkirmishWithSoldiersInTheirBanners) {
    const Program program;
    const std::set<Colour> red = tabard_colours(0);
    const std::set<Colour> yellow = tabard_colours(2);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(yellow.empty());
    const fs::path shot = program.temp.path / "skirmish.png";
    const auto result =
        program.run({"--seed", "1", "--frames", "300", "--screenshot", shot.string()}, "Szenes/Skirmish.szs");
    EXPECT_EQ(result.exit_code, 0) << result.error;
    const hc::PngImage image = read_png(shot);
    const std::vector<std::size_t> banner_pixels = tavro_test::pixels_in(image.pixels, {&red, &yellow});
    EXPECT_GT(banner_pixels[0], 0u);
    EXPECT_GT(banner_pixels[1], 0u);
}

// The hash a run reaches at its end, or starts from, as it says it.
std::string said_hash(const std::string& error, const std::string& which) {
    const std::string label = "state hash at " + which + ": ";
    const std::size_t at = error.find(label);
    return at == std::string::npos ? std::string() : error.substr(at + label.size(), 16);
}

// A new endless game on the sample, as "./scripts/play --new-game 1 --seed 5"
// starts it: the file of the seed's variant, the seven seats and the rolled
// islands in the report, the person's ship in the picture; the same options
// give the same game, the file's random table is what "--islands original"
// asks for, and "--islands seed" rolls other islands.
TEST(TavrolanProgram, StartsANewEndlessGameTheSameForTheSameOptions) {
    const Program program;
    const auto palette_path = Sample::get().directory.resolve("TOOLGFX/STADTFLD.COL");
    ASSERT_TRUE(palette_path.has_value());
    const auto palette = tavro::assets::Palette::load(*palette_path);
    ASSERT_TRUE(palette.ok());
    const tavro::assets::SpriteSheet map = sample_sheet("STADTFLD.BSH");
    const tavro::assets::SpriteSheet ships = sample_sheet("SHIP.BSH");
    const std::set<Colour> ship_colours =
        tavro_test::without(tavro_test::colours_of(ships, palette.value(), 0, ships.sprites.size()),
                            tavro_test::colours_of(map, palette.value(), 0, map.sprites.size()));
    ASSERT_FALSE(ship_colours.empty());
    struct Run {
        std::string hash;
        std::vector<std::uint8_t> picture;
    };
    const auto play = [&](const std::string& name, std::vector<std::string> more) {
        const fs::path shot = program.temp.path / name;
        std::vector<std::string> arguments = {"--new-game",   "1",          "--seed", "5",
                                              "--frames",     "100",        "--size", "640x480",
                                              "--screenshot", shot.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const auto result = program.run(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.error;
        const std::vector<std::string> lines = tavro_test::viewer::lines_of(result.error);
        for (const char* line : {"new endless game: Szenes/Endlosspiel12.szs, islands from seed 5",
                                 "player 0 red (human), money 16000", "player 1 blue (computer), money 16000",
                                 "player 6 natives (halvoria:natives), money 0", "14 islands, 4 ships"}) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                                << result.error;
        }
        const hc::PngImage image = read_png(shot);
        EXPECT_GT(tavro_test::pixels_in(image.pixels, {&ship_colours})[0], 0u) << name;
        auto bytes = hc::read_file(shot);
        return Run{said_hash(result.error, "end"),
                   bytes.ok() ? std::move(bytes).value() : std::vector<std::uint8_t>{}};
    };
    const Run first = play("first.png", {});
    const Run again = play("again.png", {});
    const Run original = play("original.png", {"--islands", "original"});
    const Run seeded = play("seeded.png", {"--islands", "seed"});
    ASSERT_EQ(first.hash.size(), 16u);
    EXPECT_EQ(again.hash, first.hash);
    EXPECT_EQ(again.picture, first.picture);
    EXPECT_EQ(original.hash, first.hash);
    EXPECT_NE(seeded.hash, first.hash);
}

// "--editor" opens an empty sea map in the editor's layout; over the frames
// the world never ticks.
TEST(TavrolanProgram, TheEditorOpensAnEmptySeaMap) {
    const Program program;
    const fs::path shot = program.temp.path / "editor.png";
    const auto result = tavro_test::run_child(
        {TAVRO_PROGRAM, "--game-dir", Sample::get().root.string(), "--no-sound", "--no-videos", "--editor",
         "--size", "640x480", "--frames", "100", "--screenshot", shot.string()},
        program.environment());
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_NE(result.error.find("editor: new map, 500x350, 0 islands\n"), std::string::npos) << result.error;
    const auto hash_at = [&result](const std::string& when) {
        const std::string head = "state hash at " + when + ": ";
        const std::size_t at = result.error.find(head);
        return at == std::string::npos ? std::string() : result.error.substr(at + head.size(), 16);
    };
    EXPECT_FALSE(hash_at("start").empty()) << result.error;
    EXPECT_EQ(hash_at("start"), hash_at("end"));
    const hc::PngImage image = read_png(shot);
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
}

// "--editor FILE" opens an own file in the editor: here the quick savegame
// (F5, key code 0x4000003E) of a game, moved to a folder of maps.
TEST(TavrolanProgram, TheEditorOpensAnOwnFile) {
    const Program program;
    const auto saved = program.run({"--frames", "12", "--input", "key 1073741886@5"});
    ASSERT_EQ(saved.exit_code, 0) << saved.error;
    const fs::path map = program.temp.path / "maps" / "x.tavro";
    fs::create_directories(map.parent_path());
    fs::copy_file(program.temp.path / "Tavrolan" / "saves" / "quicksave.tavro", map);
    const fs::path shot = program.temp.path / "editor.png";
    const auto result = tavro_test::run_child(
        {TAVRO_PROGRAM, "--game-dir", Sample::get().root.string(), "--no-sound", "--no-videos", "--editor",
         map.string(), "--size", "640x480", "--frames", "20", "--screenshot", shot.string()},
        program.environment());
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_NE(result.error.find("editor: " + map.string() + ", 500x350, 4 islands\n"), std::string::npos)
        << result.error;
    EXPECT_EQ(result.error.find("error: --editor"), std::string::npos) << result.error;
    EXPECT_EQ(read_png(shot).width, 640u);
}

// The editor's keys as pressed: Ctrl+S (key code 115) saves the own file
// the editor opened, Ctrl+Q (113) then quits, and the file opens again.
TEST(TavrolanProgram, TheEditorSavesByItsKey) {
    const Program program;
    const auto saved = program.run({"--frames", "12", "--input", "key 1073741886@5"});
    ASSERT_EQ(saved.exit_code, 0) << saved.error;
    const fs::path map = program.temp.path / "maps" / "x.tavro";
    fs::create_directories(map.parent_path());
    fs::copy_file(program.temp.path / "Tavrolan" / "saves" / "quicksave.tavro", map);
    const auto game_bytes = hc::read_file(map);
    ASSERT_TRUE(game_bytes.ok());
    const auto editor = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = {TAVRO_PROGRAM, "--game-dir",  Sample::get().root.string(),
                                              "--no-sound",  "--no-videos", "--editor",
                                              map.string(),  "--size",      "640x480"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return tavro_test::run_child(arguments, program.environment());
    };
    const fs::path shot = program.temp.path / "editor-saved.png";
    const auto keyed =
        editor({"--frames", "60", "--input", "key 115+ctrl@4;key 113+ctrl@8", "--screenshot", shot.string()});
    EXPECT_EQ(keyed.exit_code, 0) << keyed.error;
    EXPECT_NE(keyed.error.find("editor: saved " + map.string() + "\n"), std::string::npos) << keyed.error;
    EXPECT_EQ(keyed.error.find("\n60 frames in "), std::string::npos) << "the quit key ends the run";
    const auto editor_bytes = hc::read_file(map);
    ASSERT_TRUE(editor_bytes.ok());
    EXPECT_NE(editor_bytes.value(), game_bytes.value()) << "the editor writes the map, not the game";

    const auto reopened = editor({"--frames", "3"});
    EXPECT_EQ(reopened.exit_code, 0) << reopened.error;
    EXPECT_NE(reopened.error.find("editor: " + map.string() + ", 500x350, 4 islands\n"), std::string::npos)
        << reopened.error;
}

// In a real window on an X server: the editor opens an own map, F5 (key code
// 0x4000003E) test-plays it, in the test game the quick save key, F5 again,
// brings the editor back, and the map saved there opens again.
TEST(TavrolanProgram, TheEditorTestPlaysSavesAndReopensItsMapInAWindow) {
    const tavro_test::XServer server;
    if (!server.running()) GTEST_SKIP() << "no Xvfb to run the x11 driver on";
    const Program program;
    // The first tutorial has one player, whom the test play takes without asking.
    const auto saved = program.run({"--frames", "12", "--input", "key 1073741886@5"}, "Szenes/Tutorial0.szs");
    ASSERT_EQ(saved.exit_code, 0) << saved.error;
    const fs::path map = program.temp.path / "maps" / "x.tavro";
    fs::create_directories(map.parent_path());
    fs::copy_file(program.temp.path / "Tavrolan" / "saves" / "quicksave.tavro", map);
    std::vector<std::string> window = program.environment();
    std::erase(window, "SDL_VIDEO_DRIVER=dummy");
    window.push_back("SDL_VIDEO_DRIVER=x11");
    window.push_back("DISPLAY=" + server.display());
    // Xlib keeps tables it never frees, in a library SDL loads and unloads,
    // so the leak check could not even name them; the same runs on the dummy
    // driver check the program's own memory.
    const auto asan = std::find_if(window.begin(), window.end(),
                                   [](const std::string& v) { return v.rfind("ASAN_OPTIONS=", 0) == 0; });
    if (asan == window.end()) {
        window.push_back("ASAN_OPTIONS=detect_leaks=0");
    } else {
        *asan += ":detect_leaks=0";
    }
    const auto editor = [&](const std::string& input, const fs::path& shot) {
        return tavro_test::run_child({TAVRO_PROGRAM, "--game-dir", Sample::get().root.string(), "--no-sound",
                                      "--no-videos", "--editor", map.string(), "--size", "640x480",
                                      "--frames", "30", "--input", input, "--screenshot", shot.string()},
                                     window);
    };

    const fs::path playing = program.temp.path / "test-game.png";
    const auto started = editor("key 1073741886@4", playing);
    EXPECT_EQ(started.exit_code, 0) << started.error;
    const std::string opened = "editor: " + map.string() + ", 500x350, 4 islands\n";
    EXPECT_NE(started.error.find(opened), std::string::npos) << started.error;
    EXPECT_NE(started.error.find("editor: test game started\n"), std::string::npos) << started.error;
    EXPECT_EQ(started.error.find("editor: back from the test game"), std::string::npos) << started.error;
    const hc::PngImage game = read_png(playing);
    EXPECT_EQ(game.width, 640u);
    EXPECT_EQ(game.height, 480u);

    const fs::path back_shot = program.temp.path / "back.png";
    // Back in the editor, Ctrl+S saves the map and Ctrl+Q ends the run.
    const auto back = editor("key 1073741886@4;key 1073741886@16;key 115+ctrl@20;key 113+ctrl@24", back_shot);
    EXPECT_EQ(back.exit_code, 0) << back.error;
    const std::size_t began = back.error.find("editor: test game started\n");
    ASSERT_NE(began, std::string::npos) << back.error;
    const std::size_t returned = back.error.find("editor: back from the test game\n", began);
    EXPECT_NE(returned, std::string::npos) << back.error;
    EXPECT_NE(back.error.find("editor: saved " + map.string() + "\n", returned), std::string::npos)
        << back.error;
    EXPECT_EQ(back.error.find("\n30 frames in "), std::string::npos) << "the quit key ends the run";
    const auto reopened = editor("", program.temp.path / "reopened.png");
    EXPECT_EQ(reopened.exit_code, 0) << reopened.error;
    EXPECT_NE(reopened.error.find(opened), std::string::npos) << reopened.error;
    if (const char* keep = std::getenv("TAVRO_EDITOR_PICTURES")) {
        fs::copy_file(playing, fs::path(keep) / "test-game.png", fs::copy_options::overwrite_existing);
        fs::copy_file(back_shot, fs::path(keep) / "back.png", fs::copy_options::overwrite_existing);
    }
}

TEST(TavrolanProgram, ExitCodes) {
    const Program program;
    const auto bad = program.run({"--no-such-option"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.error.find("tavrolan: "), std::string::npos);
    EXPECT_NE(bad.error.find("usage: tavrolan"), std::string::npos);

    std::vector<std::string> nowhere = {TAVRO_PROGRAM, "--game-dir", (program.temp.path / "none").string(),
                                        "--frames", "3"};
    const auto missing = tavro_test::run_child(nowhere, program.environment());
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.error.find("(set HALVORIA_DIR or pass --game-dir)"), std::string::npos)
        << missing.error;

    const fs::path own_file = program.temp.path / "x.tavro";
    const auto own = program.run({"--frames", "2", "--save", own_file.string()});
    EXPECT_EQ(own.exit_code, 0) << own.error;
    EXPECT_NE(own.error.find("\n2 frames in "), std::string::npos) << own.error;
    EXPECT_NE(own.error.find("\ngame saved: " + own_file.string() + "\n"), std::string::npos) << own.error;
    const auto saved = hc::read_file(own_file);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(std::string(saved.value().begin(), saved.value().begin() + 8), "TAVROLAN");
    const auto info = tavro::sim::save_info(saved.value());
    ASSERT_TRUE(info.ok()) << info.error().message;
    ASSERT_TRUE(info.value().meta.has_value());
    const tavro::sim::World sample = sample_world();
    const tavro::sim::SaveMeta& meta = *info.value().meta;
    EXPECT_EQ(meta.width, sample.width);
    EXPECT_EQ(meta.height, sample.height);
    // Two frames of 16 ms at most start the game's first tick.
    EXPECT_GE(meta.game_time, sample.time_ms);
    EXPECT_LE(meta.game_time, sample.time_ms + 50);
    EXPECT_EQ(meta.player_name, sample.players[tavro::sim::first_human_player(sample)].name);

    // A name of Halvoria's savegames writes its format.
    const fs::path original_file = program.temp.path / "x.GAM";
    const auto original = program.run({"--frames", "2", "--save", original_file.string()});
    EXPECT_EQ(original.exit_code, 0) << original.error;
    EXPECT_NE(original.error.find("\ngame saved: " + original_file.string() + "\n"), std::string::npos)
        << original.error;
    const auto exported = hc::read_file(original_file);
    ASSERT_TRUE(exported.ok());
    ASSERT_GT(exported.value().size(), 16u);
    EXPECT_EQ(std::string(exported.value().begin(), exported.value().begin() + 7),
              std::string("INSEL5\0", 7));
}

// A game saved in Halvoria's format loads in the next run where it stood:
// its extension brings back the rules it ran with.
TEST(TavrolanProgram, AGameSavedForTheOriginalLoads) {
    const Program program;
    const fs::path file = program.temp.path / "a.gam";
    const auto saved = program.run({"--frames", "300", "--save", file.string()});
    ASSERT_EQ(saved.exit_code, 0) << saved.error;
    const std::string end = said_hash(saved.error, "end");
    ASSERT_EQ(end.size(), 16u) << saved.error;
    const std::vector<std::string> load = {TAVRO_PROGRAM, "--game-dir",  Sample::get().root.string(),
                                           "--load",      file.string(), "--no-sound",
                                           "--no-videos", "--frames",    "1"};
    const auto loaded = tavro_test::run_child(load, program.environment());
    ASSERT_EQ(loaded.exit_code, 0) << loaded.error;
    EXPECT_EQ(said_hash(loaded.error, "start"), end) << loaded.error;
}

// A game saved at the end of a run loads in the next one exactly where it
// stood.
TEST(TavrolanProgram, AGameSavedAtTheEndLoadsWithItsStateHash) {
    const Program program;
    const fs::path file = program.temp.path / "a.tavro";
    const auto saved = program.run({"--frames", "300", "--save", file.string()});
    ASSERT_EQ(saved.exit_code, 0) << saved.error;
    const std::string end = said_hash(saved.error, "end");
    ASSERT_EQ(end.size(), 16u) << saved.error;
    EXPECT_LT(saved.error.find(" frames in "), saved.error.find("state hash at end: "));
    EXPECT_LT(saved.error.find("state hash at end: "), saved.error.find("game saved: "));

    const std::vector<std::string> load = {TAVRO_PROGRAM, "--game-dir",  Sample::get().root.string(),
                                           "--load",      file.string(), "--no-sound",
                                           "--no-videos", "--frames",    "1"};
    const auto loaded = tavro_test::run_child(load, program.environment());
    ASSERT_EQ(loaded.exit_code, 0) << loaded.error;
    EXPECT_EQ(said_hash(loaded.error, "start"), end) << loaded.error;
}

// Starts the program with `arguments` (the program's path first), its
// standard error going to `log`, sends it SIGTERM once the log holds `marker`
// (or after two minutes) and gives the whole log; `status` is the wait
// status, -1 when it could not be started.
std::string run_until_then_terminate(const Program& program, std::vector<std::string> arguments,
                                     const fs::path& log, std::string_view marker, int& status) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = program.environment();
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const auto read_log = [&log] {
        std::ifstream in(log);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    status = -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::closefrom(3);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    EXPECT_GT(child, 0);
    if (child <= 0) return {};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (read_log().find(marker) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
    return read_log();
}

TEST(TavrolanProgram, ATerminationSignalEndsTheRunInOrder) {
    const Program program;
    // The loop runs once the current zoom's graphics are installed.
    int status = 0;
    const std::string text = run_until_then_terminate(program, program.play({"--size", "320x240"}),
                                                      program.temp.path / "stderr.txt", "GFX: ", status);
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_TRUE(fs::exists(program.temp.path / "Tavrolan" / "settings.cfg"));
}

// A copy of the program in a folder of its own (a hard link where the
// volume allows), started into the main menu with the check at start off,
// and ended by SIGTERM once it has told what kind of copy it is. Gives the
// log; `release` writes the release marker beside the copy.
std::string run_copy_into_menu(const Program& program, bool release, int& exit_code) {
    const fs::path folder = program.temp.path / "Tavrolan-copy";
    fs::create_directories(folder);
    const fs::path copy = folder / "tavrolan";
    std::error_code linked;
    fs::create_hard_link(TAVRO_PROGRAM, copy, linked);
    if (linked) fs::copy_file(TAVRO_PROGRAM, copy);
    if (release) {
        std::ofstream(folder / "release.toml") << "platform = \"linux-x86_64\"\n";
    }
    fs::create_directories(program.temp.path / "Tavrolan");
    std::ofstream(program.temp.path / "Tavrolan" / "settings.cfg") << "update_check = off\n";
    int status = 0;
    const std::string text =
        run_until_then_terminate(program,
                                 {copy.string(), "--game-dir", Sample::get().root.string(), "--menu",
                                  "--no-sound", "--no-videos", "--size", "320x240"},
                                 program.temp.path / "stderr.txt", "renderer: ", status);
    exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

TEST(TavrolanProgram, AReleaseCopySaysThatItUpdatesItself) {
    const struct {
        bool release;
        std::string line;
    } cases[] = {
        {true, std::string("update: Tavrolan ") + TAVRO_VERSION_TEXT + " (linux-x86_64), updates itself\n"},
        {false, std::string("update: Tavrolan ") + TAVRO_VERSION_TEXT +
                    " (own build), not a release package, only told of new versions\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        const Program program;
        int exit_code = -1;
        const std::string log = run_copy_into_menu(program, c.release, exit_code);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(exit_code, 0) << log;
        EXPECT_EQ(log.find("update: cannot"), std::string::npos) << log;
        std::ifstream settings(program.temp.path / "Tavrolan" / "settings.cfg");
        std::stringstream saved;
        saved << settings.rdbuf();
        EXPECT_NE(saved.str().find("update_check = off"), std::string::npos) << saved.str();
        EXPECT_FALSE(fs::exists(program.temp.path / "Tavrolan-copy" / ".update" / "journal"));
    }
}

// The interleaved 16-bit stereo frames of a capture of the disk driver.
std::vector<std::int16_t> captured(const fs::path& file) {
    const auto bytes = hc::read_file(file);
    EXPECT_TRUE(bytes.ok()) << file;
    std::vector<std::int16_t> samples;
    if (!bytes.ok()) return samples;
    const std::vector<std::uint8_t>& b = bytes.value();
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i] | b[i + 1] << 8)));
    }
    return samples;
}

// The capture without the silence the device plays whenever the queue runs
// dry (a slow frame), and without the silence before the first sound: runs
// of at least 8 frames of zero on both sides, which no sound of the sample
// holds.
std::vector<std::int16_t> without_silence(const std::vector<std::int16_t>& stereo) {
    std::vector<std::int16_t> out;
    std::size_t i = 0;
    while (2 * i + 1 < stereo.size()) {
        std::size_t run = 0;
        while (2 * (i + run) + 1 < stereo.size() && stereo[2 * (i + run)] == 0 &&
               stereo[2 * (i + run) + 1] == 0) {
            ++run;
        }
        if (run >= 8 || (out.empty() && run > 0)) {
            i += run;
            continue;
        }
        const std::size_t end = i + std::max<std::size_t>(run, 1);
        out.insert(out.end(), stereo.begin() + static_cast<std::ptrdiff_t>(2 * i),
                   stereo.begin() + static_cast<std::ptrdiff_t>(2 * end));
        i = end;
    }
    return out;
}

// The mixer's rendering of a sound alone from its start: how the program's
// output begins once the sound starts.
std::vector<std::int16_t> mixed_alone(const halvwrite::SampleSoundFile& file, float volume,
                                      halvkit::audio::Group group, std::size_t frames) {
    const auto pcm = halvkit::audio::decode_sound(halvwrite::sample_sound_bytes(file));
    EXPECT_TRUE(pcm.ok());
    if (!pcm.ok()) return {};
    halvkit::audio::Mixer mixer(44100, 48);
    mixer.play(std::make_shared<const halvkit::audio::Pcm>(pcm.value()), {group, volume, 0.0f, false});
    std::vector<std::int16_t> out(2 * frames);
    mixer.mix(out.data(), frames);
    return out;
}

// The power of a tone in a window of a stereo capture, both sides together,
// by the Goertzel filter; a sine of amplitude A gives about A².
double tone_power(const std::vector<std::int16_t>& stereo, std::size_t first, std::size_t frames, double hz) {
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / 44100.0);
    double s1 = 0.0;
    double s2 = 0.0;
    for (std::size_t i = first; i < first + frames; ++i) {
        const double x = (stereo[2 * i] + stereo[2 * i + 1]) / 2.0;
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return power / (frames / 2.0) / (frames / 2.0);
}

// The first frames of the 50 ms windows, half a window apart, that hold the
// tone clearly, above its neighbours 25 Hz away (the sample's effects are
// 25 Hz apart).
std::vector<std::size_t> tone_windows(const std::vector<std::int16_t>& stereo, double hz) {
    constexpr std::size_t kWindow = 2205;
    std::vector<std::size_t> windows;
    for (std::size_t first = 0; 2 * (first + kWindow) <= stereo.size(); first += kWindow / 2) {
        const double power = tone_power(stereo, first, kWindow, hz);
        if (power < 1000.0 * 1000.0) continue;
        if (power > 4 * tone_power(stereo, first, kWindow, hz - 25) &&
            power > 4 * tone_power(stereo, first, kWindow, hz + 25)) {
            windows.push_back(first);
        }
    }
    return windows;
}

bool holds_tone(const std::vector<std::int16_t>& stereo, double hz) {
    return !tone_windows(stereo, hz).empty();
}

// Without effects the program plays its music: the first MUSIC8 track in
// list order at Game.dat's music volume.
TEST(TavrolanProgram, PlaysTheSamplesMusic) {
    const Program program;
    const fs::path capture = program.temp.path / "music.raw";
    const auto result = program.heard(capture, {"--no-sound", "--size", "320x240", "--frames", "150"});
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_EQ(result.error.find("no sound: "), std::string::npos) << result.error;
    const std::vector<std::int16_t> played = without_silence(captured(capture));
    const halvwrite::SampleSoundFile& first = halvwrite::sample_music_files()[0];
    ASSERT_EQ(first.name, "MUSIC8/Harbour.wav");
    const std::vector<std::int16_t> expected =
        without_silence(mixed_alone(first, tavro::audio::gain_of(-1200), halvkit::audio::Group::music, 4410));
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(std::search(played.begin(), played.end(), expected.begin(), expected.end()), played.end())
        << "a capture of " << played.size() / 2 << " frames";
}

// The logos are stills: whichever of the two shows, it shows whole, placed
// and scaled as the player places a video across the window. Pixels whose
// neighbours in the picture share their colour are compared, so that how
// the renderer rounds a scaled edge does not matter.
std::size_t logo_mismatches(const hc::PngImage& image, std::uint16_t number) {
    const halvwrite::SmackerClip& clip = halvwrite::sample_video(number).clip;
    const auto& palette = clip.frames[0].palette.value();
    const std::vector<std::uint8_t>& pixels = clip.frames[0].pixels;
    const double w = clip.width;
    const double h = clip.height;
    const double scale = std::min({image.width / w, image.height / h, 2.0 * image.width / 1024.0});
    const double shown_w = std::floor(scale * w);
    const double shown_h = std::floor(scale * h);
    const double left = std::floor((image.width - shown_w) / 2);
    const double top = std::floor((image.height - shown_h) / 2);
    const auto index = [&](long x, long y) { return pixels[static_cast<std::size_t>(y) * clip.width + x]; };
    std::size_t mismatches = 0;
    std::size_t compared = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* seen = &image.pixels[(std::size_t{y} * image.width + x) * 4];
            const double px = (x + 0.5 - left) / scale;
            const double py = (y + 0.5 - top) / scale;
            std::array<std::uint8_t, 3> expected{0, 0, 0};
            if (px >= 0 && py >= 0 && px < w && py < h) {
                const auto sx = static_cast<long>(px);
                const auto sy = static_cast<long>(py);
                bool even = true;
                for (long dy = -1; dy <= 1; ++dy) {
                    for (long dx = -1; dx <= 1; ++dx) {
                        const long nx = std::clamp<long>(sx + dx, 0, clip.width - 1);
                        const long ny = std::clamp<long>(sy + dy, 0, clip.height - 1);
                        even = even && index(nx, ny) == index(sx, sy);
                    }
                }
                if (!even) continue;
                const halvwrite::SmackerColour& c = palette[index(sx, sy)];
                expected = {tavro_test::smacker_widened(c[0]), tavro_test::smacker_widened(c[1]),
                            tavro_test::smacker_widened(c[2])};
            } else if (px >= -1 && py >= -1 && px < w + 1 && py < h + 1) {
                continue;  // the edge of the picture
            }
            ++compared;
            if (seen[0] != expected[0] || seen[1] != expected[1] || seen[2] != expected[2]) ++mismatches;
        }
    }
    EXPECT_GT(compared, std::size_t{image.width} * image.height / 2);
    return mismatches;
}

TEST(TavrolanProgram, TheIntroShowsTheLogos) {
    const Program program;
    const fs::path shot = program.temp.path / "intro.png";
    const auto result =
        program.run({"--size", "640x480", "--intro", "--frames", "40", "--screenshot", shot.string()},
                    "Szenes/Sample.szs", true);
    EXPECT_EQ(result.exit_code, 0) << result.error;
    const hc::PngImage image = read_png(shot);
    ASSERT_EQ(image.width, 640u);
    const std::size_t first = logo_mismatches(image, 8);
    const std::size_t second = logo_mismatches(image, 9);
    EXPECT_TRUE(first == 0 || second == 0) << first << " and " << second << " pixels differ";
}

// The intro's sound track is heard while it plays; the music starts only
// once the video is over.
TEST(TavrolanProgram, AVideosSoundComesBeforeTheMusic) {
    const Program program;
    const fs::path capture = program.temp.path / "intro.raw";
    const auto result =
        program.heard(capture, {"--no-sound", "--size", "320x240", "--frames", "400", "--video", "58"},
                      "Szenes/Sample.szs", true);
    EXPECT_EQ(result.exit_code, 0) << result.error;
    const std::vector<std::int16_t> played = captured(capture);
    const std::vector<std::size_t> intro = tone_windows(played, halvwrite::kSampleIntroHz);
    const std::vector<std::size_t> music = tone_windows(played, halvwrite::sample_music_files()[0].hz);
    ASSERT_FALSE(intro.empty()) << "a capture of " << played.size() / 2 << " frames";
    ASSERT_FALSE(music.empty()) << "a capture of " << played.size() / 2 << " frames";
    EXPECT_GT(music.front(), intro.back());
}

// Video 12 of the sample is a Bink file only. As a message video it plays in
// the interface's minimap frame (its place taken from a game screen of the
// same size), its blocks scaled as the player scales a video, and its tone
// is heard. Its lowest row of blocks moves and is left out, as are pixels
// whose neighbours in the picture differ, so that the scaling's blending at
// edges does not matter. 120 frames of the fixed clock leave the loader
// time to hand the clip over on a busy machine; 30 do not always.
TEST(TavrolanProgram, PlaysTheSamplesBinkVideo) {
    const Program program;
    const fs::path capture = program.temp.path / "bink.raw";
    const fs::path shot = program.temp.path / "bink.png";
    const auto result = program.heard(capture,
                                      {"--no-sound", "--size", "320x240", "--frames", "120", "--video", "12",
                                       "--screenshot", shot.string()},
                                      "Szenes/Sample.szs", true);
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_EQ(result.error.find("video 12: "), std::string::npos) << result.error;
    EXPECT_TRUE(holds_tone(captured(capture), halvwrite::kSampleBinkHz));

    const auto screen = tavro_test::viewer::sample_viewer();
    ASSERT_TRUE(screen && screen->hud);
    const tavro::ui::Rect area = screen->hud->minimap_rect();

    const halvwrite::BinkClip& clip = halvwrite::sample_bink_clip();
    const std::vector<std::uint8_t> rgba = tavro_test::bink_oracle::rgba(
        clip, tavro_test::bink_oracle::decode_picture(clip, clip.frames[0].picture,
                                                      tavro_test::bink_oracle::blank_picture(clip)));
    const hc::PngImage image = read_png(shot);
    ASSERT_EQ(image.width, 320u);
    const double w = clip.width;
    const double h = clip.height;
    const double scale = std::min(area.w / w, area.h / h);
    const double left = area.x + std::floor((area.w - std::floor(scale * w)) / 2);
    const double top = area.y + std::floor((area.h - std::floor(scale * h)) / 2);
    const auto source = [&](long x, long y) {
        const std::size_t at = (static_cast<std::size_t>(y) * clip.width + static_cast<std::size_t>(x)) * 4;
        return std::array<std::uint8_t, 3>{rgba[at], rgba[at + 1], rgba[at + 2]};
    };
    std::size_t compared = 0;
    std::size_t mismatches = 0;
    for (std::int32_t y = area.y; y < area.y + area.h; ++y) {
        for (std::int32_t x = area.x; x < area.x + area.w; ++x) {
            const double px = (x + 0.5 - left) / scale;
            const double py = (y + 0.5 - top) / scale;
            if (px < 1 || py < 1 || px >= w - 1 || py >= 190) continue;
            const auto sx = static_cast<long>(px);
            const auto sy = static_cast<long>(py);
            bool even = true;
            for (long dy = -1; dy <= 1; ++dy) {
                for (long dx = -1; dx <= 1; ++dx) even = even && source(sx + dx, sy + dy) == source(sx, sy);
            }
            if (!even) continue;
            const std::uint8_t* seen =
                &image.pixels[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4];
            const std::array<std::uint8_t, 3> expected = source(sx, sy);
            ++compared;
            if (seen[0] != expected[0] || seen[1] != expected[1] || seen[2] != expected[2]) ++mismatches;
        }
    }
    EXPECT_GT(compared, static_cast<std::size_t>(area.w * area.h) / 3);
    EXPECT_EQ(mismatches, 0u);
}

// Without music the interface's click and the waves or birds are heard.
TEST(TavrolanProgram, PlaysTheSamplesEffects) {
    const Program program;
    const fs::path capture = program.temp.path / "effects.raw";
    const auto result = program.heard(
        capture,
        {"--no-music", "--size", "640x480", "--frames", "900", "--input", "down 560,400@5;up 560,400@6"},
        "Szenes/Skirmish.szs");
    EXPECT_EQ(result.exit_code, 0) << result.error;
    const std::vector<std::int16_t> played = captured(capture);
    const auto& effects = halvwrite::sample_effect_files();
    const auto hz_of = [&](const std::string& name) {
        for (const auto& file : effects) {
            if (file.name == "SAMPLES/" + name + ".wav") return file.hz;
        }
        ADD_FAILURE() << name;
        return 0.0;
    };
    EXPECT_TRUE(holds_tone(played, hz_of("selectW"))) << "the click";
    bool scenery = holds_tone(played, hz_of("wellenW"));
    for (int bird = 1; bird <= 6; ++bird)
        scenery = scenery || holds_tone(played, hz_of("vogel" + std::to_string(bird)));
    EXPECT_TRUE(scenery) << "the waves or a bird";
    const std::vector<std::int16_t> music = mixed_alone(
        halvwrite::sample_music_files()[0], tavro::audio::gain_of(-1200), halvkit::audio::Group::music, 441);
    EXPECT_EQ(std::search(played.begin(), played.end(), music.begin(), music.end()), played.end())
        << "no music";
}

// Without sound and music no device is opened: the disk driver writes nothing.
TEST(TavrolanProgram, WithoutSoundAndMusicNoDeviceOpens) {
    const Program program;
    const fs::path capture = program.temp.path / "nothing.raw";
    const auto result =
        program.heard(capture, {"--no-sound", "--no-music", "--size", "320x240", "--frames", "20"});
    EXPECT_EQ(result.exit_code, 0) << result.error;
    EXPECT_FALSE(fs::exists(capture));
}

// The sample's packages in the user data folder, as the play script puts
// them there: what is not loaded is told first, then the packages in load
// order and the one faulty line of their data files, and the zip package is
// unpacked beside the mods folder.
TEST(TavrolanProgram, LoadsTheSamplePackagesOfTheUserDataFolder) {
    const Program program;
    const fs::path data = program.temp.path / "Tavrolan";
    ASSERT_TRUE(halvwrite::write_sample_packages(data / "mods").ok());
    const auto result = program.run({"--size", "320x240", "--frames", "2"});
    EXPECT_EQ(result.exit_code, 0) << result.error;
    const std::string lines[] = {
        "mods: lighthouse: needs the package tides >=2, which is not there; the package is not loaded\n",
        "mods: package harbour 1.0\n",
        "mods: package banners 2.1\n",
        "mods: package reefs 1.0\n",
        "mods: harbour/balance.toml line 7: there is no table [traders]\n",
    };
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = result.error.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "after " << at << " in\n" << result.error;
        if (found != std::string::npos) at = found + line.size();
    }
    // No other line of the packages' data files.
    std::istringstream log(result.error);
    for (std::string line; std::getline(log, line);) {
        if (!line.starts_with("mods: ")) continue;
        EXPECT_NE(std::find(std::begin(lines), std::end(lines), line + "\n"), std::end(lines)) << line;
    }
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(data / "mods-unpacked")) {
        const std::string name = entry.path().filename().string();
        const bool hex = name.size() == 24 && name.starts_with("banners-") &&
                         name.find_first_not_of("0123456789abcdef", 8) == std::string::npos;
        if (hex && fs::is_regular_file(entry.path() / "mod.toml")) copies.push_back(name);
    }
    EXPECT_EQ(copies.size(), 1u);
}

// Harbour draws the sample's warehouse from its crates, in a magenta that
// nothing else of the sample shows: the camera starts over the player's
// warehouse, so the magenta stands about the picture's middle, and without
// the packages there is none.
TEST(TavrolanProgram, TheSamplePackagesDrawTheWarehouseFromTheirCrates) {
    for (const bool packages : {true, false}) {
        SCOPED_TRACE(packages ? "with the packages" : "without them");
        const Program program;
        if (packages) {
            ASSERT_TRUE(halvwrite::write_sample_packages(program.temp.path / "Tavrolan" / "mods").ok());
        }
        const fs::path shot = program.temp.path / "crates.png";
        const auto result =
            program.run({"--no-panel", "--size", "640x480", "--frames", "2", "--screenshot", shot.string()});
        EXPECT_EQ(result.exit_code, 0) << result.error;
        const hc::PngImage image = read_png(shot);
        ASSERT_EQ(image.width, 640u);
        std::size_t magenta = 0;
        std::uint64_t sum_x = 0;
        std::uint64_t sum_y = 0;
        for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
            if (image.pixels[i] != 255 || image.pixels[i + 1] != 0 || image.pixels[i + 2] != 255) continue;
            ++magenta;
            sum_x += (i / 4) % image.width;
            sum_y += (i / 4) / image.width;
        }
        if (!packages) {
            EXPECT_EQ(magenta, 0u);
            continue;
        }
        ASSERT_GT(magenta, 1000u);
        EXPECT_NEAR(static_cast<double>(sum_x) / static_cast<double>(magenta), 320.0, 32.0);
        EXPECT_NEAR(static_cast<double>(sum_y) / static_cast<double>(magenta), 240.0, 32.0);
    }
}

// The sample package harbour's script runs with the game: it greets the
// opening at the first tick, reads the first player's name and money, counts
// the seconds it has been open, pays the first player and gives her a ship.
TEST(TavrolanProgram, TheSamplePackagesScriptPrintsIntoTheLog) {
    const Program program;
    ASSERT_TRUE(halvwrite::write_sample_packages(program.temp.path / "Tavrolan" / "mods").ok());
    const auto result = program.run({"--no-sound", "--no-music", "--size", "320x240", "--frames", "200"});
    EXPECT_EQ(result.exit_code, 0) << result.error;
    const std::size_t opens = result.error.find("script harbour: the harbour opens\n");
    ASSERT_NE(opens, std::string::npos) << result.error;
    EXPECT_NE(result.error.find("script harbour: 2 seconds\n", opens), std::string::npos) << result.error;
    const std::string first =
        "script harbour: player 0 " +
        halvkit::core::cp1252_to_utf8(halvwrite::sample_scenario_game().players.at(0).name) + " has ";
    const std::size_t told = result.error.find(first, opens);
    ASSERT_NE(told, std::string::npos) << result.error;
    const std::string money =
        result.error.substr(told + first.size(), result.error.find('\n', told) - told - first.size());
    EXPECT_FALSE(money.empty());
    EXPECT_EQ(money.find_first_not_of("-0123456789"), std::string::npos) << money;
    // At its second second it gives the first player 500, at its third a ship.
    const std::size_t paid = result.error.find("script harbour: money ", opens);
    ASSERT_NE(paid, std::string::npos) << result.error;
    long long before = 0, after = 0;
    ASSERT_EQ(
        std::sscanf(result.error.c_str() + paid, "script harbour: money %lld -> %lld\n", &before, &after), 2);
    EXPECT_EQ(after, before + 500);
    const std::size_t launched = result.error.find("script harbour: ship ", paid);
    ASSERT_NE(launched, std::string::npos) << result.error;
    long long ship = 0, ships = 0, more = 0;
    ASSERT_EQ(std::sscanf(result.error.c_str() + launched,
                          "script harbour: ship %lld added, ships %lld -> %lld\n", &ship, &ships, &more),
              3);
    EXPECT_GT(ship, 0);
    EXPECT_EQ(more, ships + 1);
}

// The colours that the sprites of `range` in the widest zoom's map sheet draw
// with and none of `others` there, nor the walkers or ships.
std::set<Colour> colours_at_widest(halvwrite::SpriteRange range,
                                   std::initializer_list<halvwrite::SpriteRange> others) {
    using tavro_test::colours_of;
    const auto palette_path = Sample::get().directory.resolve("TOOLGFX/STADTFLD.COL");
    const auto map_path = Sample::get().directory.resolve("SGFX/STADTFLD.BSH");
    EXPECT_TRUE(palette_path.has_value() && map_path.has_value());
    if (!palette_path || !map_path) return {};
    auto palette = tavro::assets::Palette::load(*palette_path);
    auto map = tavro::assets::SpriteSheet::load(*map_path);
    EXPECT_TRUE(palette.ok() && map.ok());
    if (!palette.ok() || !map.ok()) return {};
    std::set<Colour> own = colours_of(map.value(), palette.value(), range.first, range.count);
    for (const halvwrite::SpriteRange other : others)
        own = tavro_test::without(own, colours_of(map.value(), palette.value(), other.first, other.count));
    for (const char* name : {"SHIP.BSH", "TRAEGER.BSH", "MAEHER.BSH", "FISCHE.BSH", "EFFEKTE.BSH"}) {
        const auto path = Sample::get().directory.resolve(std::string("SGFX/") + name);
        if (!path) continue;
        auto sheet = tavro::assets::SpriteSheet::load(*path);
        if (sheet.ok())
            own = tavro_test::without(
                own, colours_of(sheet.value(), palette.value(), 0, sheet.value().sprites.size()));
    }
    return own;
}

// The colours of `range` in the widest zoom's map sheet that no other sprite
// of that sheet draws, nor the walkers or ships.
std::set<Colour> own_colours_at_widest(halvwrite::SpriteRange range) {
    namespace ss = halvwrite::sample_sprites;
    return colours_at_widest(
        range, {halvwrite::SpriteRange{0, range.first},
                halvwrite::SpriteRange{range.first + range.count, ss::kCount - range.first - range.count}});
}

// The rival game at the fastest speed for about thirty game seconds (its
// market and fisher stand from the 300th frame), the widest zoom: the
// computer has founded its town on Neuland, and the picture holds its Kontor,
// its houses' slates, its market's awnings and its fisher's tiles, none of
// which the game's first frames show; the decision log says so and changes
// nothing of the picture.
TEST(TavrolanProgram, TheRivalGamesComputerFoundsATown) {
    const Program program;
    namespace ss = halvwrite::sample_sprites;
    // The Kontor's colours (its stone slates) that the island, the sea, the
    // houses and the woodcutter do not draw.
    const std::set<Colour> kontor = colours_at_widest(
        ss::kWarehouse, {ss::kGrass, ss::kSand, ss::kEarth, ss::kWater, ss::kCoast, ss::kTrees, ss::kCarrier,
                         ss::kShapes, ss::kTownHouse, ss::kWoodcutter});
    ASSERT_FALSE(kontor.empty());
    const auto palette_path = Sample::get().directory.resolve("TOOLGFX/STADTFLD.COL");
    ASSERT_TRUE(palette_path.has_value());
    auto palette = tavro::assets::Palette::load(*palette_path);
    ASSERT_TRUE(palette.ok());
    std::set<Colour> roof;
    for (std::uint32_t i = ss::kTownHouseRoofFirst; i <= ss::kTownHouseRoofLast; ++i) {
        const auto& c = palette.value().colours[i];
        roof.insert(Colour{c.r, c.g, c.b});
    }
    const std::set<Colour> market = own_colours_at_widest(ss::kMarketplace);
    const std::set<Colour> fisher = own_colours_at_widest(ss::kFisher);
    ASSERT_FALSE(market.empty());
    ASSERT_FALSE(fisher.empty());
    struct Found {
        std::size_t kontor = 0, roof = 0, market = 0, fisher = 0;
    };
    const auto found_in = [&](const fs::path& shot) {
        const hc::PngImage image = read_png(shot);
        const std::vector<std::size_t> n =
            tavro_test::pixels_in(image.pixels, {&kontor, &roof, &market, &fisher});
        return Found{n[0], n[1], n[2], n[3]};
    };
    const std::string fastest = "key 61@2;key 61@3;key 61@4;key 61@5;key 61@6;key 61@7";
    {
        SCOPED_TRACE("the first frames");
        const fs::path shot = program.temp.path / "first.png";
        const auto result =
            tavro_test::run_child(program.play({"--seed", "1", "--zoom", "2", "--frames", "10", "--input",
                                                fastest, "--screenshot", shot.string()},
                                               "Szenes/Rival.szs"),
                                  program.environment());
        ASSERT_EQ(result.exit_code, 0) << result.error;
        const Found first = found_in(shot);
        EXPECT_EQ(first.roof, 0u);
        EXPECT_EQ(first.market, 0u);
        EXPECT_EQ(first.fisher, 0u);
    }
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const bool logged : {false, true}) {
        SCOPED_TRACE(logged ? "logged" : "quiet");
        const fs::path shot = program.temp.path / (logged ? "logged.png" : "quiet.png");
        std::vector<std::string> arguments = program.play({"--seed", "1", "--zoom", "2", "--frames", "400",
                                                           "--input", fastest, "--screenshot", shot.string()},
                                                          "Szenes/Rival.szs");
        std::vector<std::string> variables = program.environment();
        if (logged) variables.push_back("TAVRO_AI_LOG=1");
        const auto result = tavro_test::run_child(arguments, variables);
        EXPECT_EQ(result.exit_code, 0) << result.error;
        EXPECT_EQ(result.error.find("found a city on island 0 at ") != std::string::npos, logged);
        if (logged) {
            EXPECT_NE(result.error.find(": built\n"), std::string::npos) << result.error;
        }
        const Found town = found_in(shot);
        EXPECT_GT(town.roof, 0u);
        EXPECT_GT(town.kontor, 0u);
        EXPECT_GT(town.market, 0u);
        EXPECT_GT(town.fisher, 0u);
        auto bytes = hc::read_file(shot);
        ASSERT_TRUE(bytes.ok());
        pictures.push_back(std::move(bytes).value());
    }
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0], pictures[1]) << "the log changes no decision";
}
}  // namespace
