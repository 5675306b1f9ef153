// The program as a whole, run as the play script runs it: dummy drivers, a
// private user data folder, the sample installation.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "assets/sprite_sheet.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "sim/save/save_info.h"
#include "sim/world/load_world.h"
#include "tests/app/viewer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/sprite_colours.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_graphics.h"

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
    // With the interface unless `more` asks for the map alone.
    std::vector<std::string> play(std::vector<std::string> more,
                                  const std::string& scenario = "Szenes/Sample.szs") const {
        std::vector<std::string> arguments = {TAVRO_PROGRAM, "--game-dir", Sample::get().root.string(),
                                              "--scenario",  scenario,     "--no-sound",
                                              "--no-videos"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    tavro_test::ChildResult run(std::vector<std::string> more,
                                const std::string& scenario = "Szenes/Sample.szs") const {
        return tavro_test::run_child(play(std::move(more), scenario), environment());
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
        EXPECT_NE(result.error.find("4 islands, 9 ships"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("renderer: "), std::string::npos);
        EXPECT_NE(result.error.find("GFX: "), std::string::npos);
        EXPECT_NE(result.error.find("\n200 frames in "), std::string::npos) << result.error;
        const hc::PngImage image = read_png(shot);
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 480u);
        bool opaque = true;
        bool all_black = true;
        std::size_t carrier_pixels = 0;
        std::size_t worker_pixels = 0;
        for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
            opaque = opaque && image.pixels[i + 3] == 255;
            const Colour colour{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
            carrier_pixels += walkers.carrier.count(colour);
            worker_pixels += walkers.worker.count(colour);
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
    std::size_t red_pixels = 0;
    std::size_t yellow_pixels = 0;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const Colour colour{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
        red_pixels += red.count(colour);
        yellow_pixels += yellow.count(colour);
    }
    EXPECT_GT(red_pixels, 0u);
    EXPECT_GT(yellow_pixels, 0u);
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

    const auto original = program.run({"--frames", "2", "--save", (program.temp.path / "x.GAM").string()});
    EXPECT_EQ(original.exit_code, 1);
    EXPECT_NE(original.error.find("error: --save "), std::string::npos) << original.error;
    EXPECT_EQ(original.error.find("frames in"), std::string::npos) << original.error;
}

TEST(TavrolanProgram, ATerminationSignalEndsTheRunInOrder) {
    const Program program;
    const fs::path log = program.temp.path / "stderr.txt";
    std::vector<std::string> arguments = program.play({"--size", "320x240"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = program.environment();
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::closefrom(3);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // The loop runs once the current zoom's graphics are installed.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::string text;
    while (text.find("GFX: ") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(log);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_TRUE(fs::exists(program.temp.path / "Tavrolan" / "settings.cfg"));
}

}  // namespace
