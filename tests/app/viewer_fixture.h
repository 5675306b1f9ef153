#pragma once

// What the game screen's tests share: the sample installation written once
// per process, a private user data folder, and game screens made on it.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/input/map_input.h"
#include "app/screen/map_viewer.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "tests/app/input/mouse_aim.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_install.h"

namespace tavro_test::viewer {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tapp = tavro::app;

// The sample installation below a folder of its own, written on first use.
struct Sample {
    fs::path root;
    ta::GameDirectory directory;

    Sample() {
        root = fs::temp_directory_path() / ("tavro_viewer_sample_" + std::to_string(::getpid())) / "Halvoria";
        fs::remove_all(root);
        const auto written = halvwrite::write_sample_installation(root);
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error().message);
        auto opened = ta::GameDirectory::open(root);
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
        if (opened.ok()) directory = std::move(opened).value();
    }
    ~Sample() { fs::remove_all(root.parent_path()); }

    static const Sample& get() {
        static const Sample sample;
        return sample;
    }
    fs::path scenario() const { return root / halvwrite::kSampleScenarioPath; }
};

// A copy of the sample installation that a test may change, opened before
// the change.
struct SampleCopy {
    TempFolder temp{"viewer_installation"};
    fs::path root = temp.path / "Halvoria";
    ta::GameDirectory directory;

    SampleCopy() {
        fs::copy(Sample::get().root, root, fs::copy_options::recursive);
        auto opened = ta::GameDirectory::open(root);
        EXPECT_TRUE(opened.ok());
        if (opened.ok()) directory = std::move(opened).value();
    }
};

// The user data folder for one test: SDL's preference folder below a
// temporary folder, through XDG_DATA_HOME, handed back afterwards.
struct DataFolder {
    TempFolder temp{"viewer_data"};
    std::optional<std::string> before;
    fs::path path = temp.path / "Tavrolan";

    DataFolder() {
        if (const char* value = SDL_getenv("XDG_DATA_HOME")) before = value;
        SDL_setenv_unsafe("XDG_DATA_HOME", temp.path.c_str(), 1);
        fs::create_directories(path);
    }
    ~DataFolder() {
        if (before) {
            SDL_setenv_unsafe("XDG_DATA_HOME", before->c_str(), 1);
        } else {
            SDL_unsetenv_unsafe("XDG_DATA_HOME");
        }
    }
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream file(path / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

// Options for the sample game without sound, videos or interface.
inline tapp::ViewerOptions sample_options() {
    tapp::ViewerOptions options;
    options.game_file = Sample::get().scenario();
    options.sound = false;
    options.music = false;
    options.videos = false;
    return options;
}

// The lines of a captured text.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool has_line_starting(const std::string& text, const std::string& start) {
    for (const std::string& line : lines_of(text)) {
        if (line.rfind(start, 0) == 0) return true;
    }
    return false;
}

}  // namespace tavro_test::viewer

namespace tavro_test::viewer {

// A bakery, a grain farm and a hunter's hut, made in code, for game screens
// that need no installation.
inline ta::BuildingTable small_buildings() {
    ta::BuildingTable table;
    table.id_index.assign(ta::id::kLast - ta::id::kFirst + 1, -1);
    for (const std::uint32_t id : {20503u, 21503u, 22003u}) {
        ta::BuildingType type;
        type.id = id;
        type.record = static_cast<std::uint32_t>(table.types.size());
        type.produce_amount = 32;
        type.radius = 5;
        table.id_index[id - ta::id::kFirst] = static_cast<std::int32_t>(table.types.size());
        table.types.push_back(type);
    }
    table.classes.resize(5);
    table.levels.resize(33);
    return table;
}

// Thirty figures, each with four holds.
inline ta::FigureTable small_figures() {
    ta::FigureTable table;
    table.types.resize(30);
    for (std::size_t i = 0; i < table.types.size(); ++i) {
        table.types[i].number = static_cast<std::int32_t>(i);
        table.types[i].present = true;
        table.types[i].holds = 4;
    }
    return table;
}

// Two human players and a computer player on a small world of sea.
inline tavro::sim::World small_world() {
    tavro::sim::World world(64, 48);
    using tavro::sim::PlayerKind;
    for (const PlayerKind kind : {PlayerKind::human, PlayerKind::computer, PlayerKind::human}) {
        tavro::sim::Player player;
        player.kind = kind;
        world.players.push_back(player);
    }
    return world;
}

// A game screen without window or installation files; its installation
// folder is `root`.
inline std::unique_ptr<tapp::MapViewer> bare_viewer(tavro::sim::World world = small_world(),
                                                    const fs::path& root = {},
                                                    tapp::ViewerOptions options = {},
                                                    tapp::MapViewer::Seams seams = {}) {
    ta::GameDirectory directory;
    directory.root = root;
    auto viewer =
        std::make_unique<tapp::MapViewer>(directory, small_buildings(), std::move(world), ta::Palette{},
                                          small_figures(), std::move(options), std::move(seams));
    viewer->local_player = tavro::sim::first_human_player(viewer->state->world);
    return viewer;
}

// The game screen over the sample installation in a 320 × 240 window.
inline std::unique_ptr<tapp::MapViewer> sample_viewer(tapp::ViewerOptions options = sample_options(),
                                                      tapp::MapViewer::Seams seams = {}) {
    options.window_width = 320;
    options.window_height = 240;
    testing::internal::CaptureStderr();
    auto made = tapp::MapViewer::create(Sample::get().directory, options, std::move(seams));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(made.ok()) << log;
    return made.ok() ? std::move(made).value() : nullptr;
}

// A map input for player 0 of the game screen, with confirmations on.
inline std::unique_ptr<tapp::MapInput> player_input(tapp::MapViewer& viewer, tapp::Hud* hud = nullptr) {
    return std::make_unique<tapp::MapInput>(tapp::MapInput::Parts{viewer,
                                                                  viewer.buildings,
                                                                  viewer.figures,
                                                                  viewer.state.get(),
                                                                  0,
                                                                  viewer.camera,
                                                                  viewer.build_tool,
                                                                  viewer.commands,
                                                                  nullptr,
                                                                  nullptr,
                                                                  hud,
                                                                  false,
                                                                  true,
                                                                  {}});
}

// The world tile of an island spot.
inline tavro::render::TilePos spot_tile(const tapp::MapInput& input, const tapp::BuildTool::Spot& spot) {
    const auto& island = input.parts.state->world.islands.at(spot.island);
    return {island.x + static_cast<std::uint32_t>(spot.x), island.y + static_cast<std::uint32_t>(spot.y)};
}

// Puts the mouse over an island spot; off the map when the spot's island
// does not exist.
inline bool aim_at_spot(tapp::MapInput& input, const tapp::BuildTool::Spot& spot) {
    if (spot.island >= input.parts.state->world.islands.size()) {
        aim_off_map(input);
        return true;
    }
    return aim_at_tile(input, spot_tile(input, spot)) && input.spot_at_mouse() == spot;
}

// Scrolls the map so that what lies under the mouse comes to the window
// point x, y, and moves the mouse there.
inline void bring_mouse_to(tapp::MapInput& input, double x, double y) {
    input.parts.camera.scroll(input.mouse_x - x, input.mouse_y - y);
    move_mouse(input, x, y);
}

}  // namespace tavro_test::viewer
