/*
 * Gives tests a sample installation, a private data folder and game screens to work on. The
 * installation is prepared on first use and shared by the whole process, while a copy can be taken
 * by a test that needs files of its own. Screens come from one of two paths: bare ones are
 * constructed directly from small tables made in code, and sample ones go through the real
 * creation over the installation on disk. The input helpers at the end work on such a screen,
 * turning island spots into world tiles and aiming the mouse at them.
 */
#include "tests/app/viewer_fixture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/shared_sample.h"

namespace tavro_test::viewer {

// Prefers an installation that is already shared and writes one only when there is none. `owned`
// records which case it was, because the destructor may delete only a folder made here.
Sample::Sample() {
    root = tavro_test::shared_sample_installation();
    if (root.empty()) {
        owned = true;
        // The process id keeps test processes running side by side out of each other's folder.
        // Removing the folder first clears what an earlier process with the same id may have left.
        root = fs::temp_directory_path() / ("tavro_viewer_sample_" + std::to_string(::getpid())) / "Halvoria";
        fs::remove_all(root);
        const auto written = halvwrite::write_sample_installation(root);
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error().message);
    }
    auto opened = ta::GameDirectory::open(root);
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
    // After a failed open the expectation is recorded and `directory` keeps its default value, so
    // the constructor still finishes.
    if (opened.ok()) directory = std::move(opened).value();
}

Sample::~Sample() {
    // The parent is the folder named after the process id, so nothing of it stays behind in the
    // temporary folder.
    if (owned) fs::remove_all(root.parent_path());
}

const Sample& Sample::get() {
    // Built by the first caller and destroyed at process exit. A failed check while building
    // counts against the test that happened to ask first.
    static const Sample sample;
    return sample;
}

SampleCopy::SampleCopy() {
    fs::copy(Sample::get().root, root, fs::copy_options::recursive);
    auto opened = ta::GameDirectory::open(root);
    EXPECT_TRUE(opened.ok());
    if (opened.ok()) directory = std::move(opened).value();
}

DataFolder::DataFolder() {
    // The old value has to be copied before the variable is overwritten, as the returned pointer
    // may not outlive the change. An unset variable leaves `before` empty, and the destructor then
    // unsets it again instead of setting an empty value.
    if (const char* value = SDL_getenv("XDG_DATA_HOME")) before = value;
    SDL_setenv_unsafe("XDG_DATA_HOME", temp.path.c_str(), 1);
    fs::create_directories(path);
}

DataFolder::~DataFolder() {
    if (before) {
        SDL_setenv_unsafe("XDG_DATA_HOME", before->c_str(), 1);
    } else {
        SDL_unsetenv_unsafe("XDG_DATA_HOME");
    }
}

void DataFolder::write(const std::string& name, const std::string& text) const {
    // `name` may hold subfolders, which the stream would not create by itself.
    fs::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << text;
}

// A file that does not exist reads as an empty string, just like an empty file.
std::string DataFolder::read(const std::string& name) const {
    std::ifstream file(path / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

tapp::ViewerOptions sample_options() {
    tapp::ViewerOptions options;
    options.game_file = Sample::get().scenario();
    options.sound = false;
    options.music = false;
    options.videos = false;
    options.preload_zooms = false;
    return options;
}

// A final line break adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives
// "a", "" and "b". Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has_line_starting(const std::string& text, const std::string& start) {
    for (const std::string& line : lines_of(text)) {
        if (line.rfind(start, 0) == 0) return true;
    }
    return false;
}

ta::BuildingTable small_buildings() {
    ta::BuildingTable table;
    // One slot for each id from kFirst to kLast, where -1 means that the table has no such
    // building.
    table.id_index.assign(ta::id::kLast - ta::id::kFirst + 1, -1);
    for (const std::uint32_t id : {20503u, 21503u, 22003u}) {
        ta::BuildingType type;
        type.id = id;
        type.record = static_cast<std::uint32_t>(table.types.size());
        type.produce_amount = 32;
        type.radius = 5;
        // The size before the push is the position the type is about to take, so the three ids map
        // to 0, 1 and 2.
        table.id_index[id - ta::id::kFirst] = static_cast<std::int32_t>(table.types.size());
        table.types.push_back(type);
    }
    table.classes.resize(5);
    table.levels.resize(33);
    return table;
}

ta::FigureTable small_figures() {
    ta::FigureTable table;
    table.types.resize(30);
    for (std::size_t i = 0; i < table.types.size(); ++i) {
        // A figure's number equals its position in the table.
        table.types[i].number = static_cast<std::int32_t>(i);
        table.types[i].present = true;
        table.types[i].holds = 4;
    }
    return table;
}

tavro::sim::World small_world() {
    tavro::sim::World world(64, 48);
    using tavro::sim::PlayerKind;
    // The order fixes the player numbers: 0 and 2 are human, 1 is the computer.
    for (const PlayerKind kind : {PlayerKind::human, PlayerKind::computer, PlayerKind::human}) {
        tavro::sim::Player player;
        player.kind = kind;
        world.players.push_back(player);
    }
    return world;
}

std::unique_ptr<tapp::MapViewer> bare_viewer(tavro::sim::World world, const fs::path& root,
                                             tapp::ViewerOptions options, tapp::MapViewer::Seams seams) {
    ta::GameDirectory directory;
    directory.root = root;
    auto viewer =
        std::make_unique<tapp::MapViewer>(directory, small_buildings(), std::move(world), ta::Palette{},
                                          small_figures(), std::move(options), std::move(seams));
    // The constructor is called directly here, so the local player is chosen by hand. The world
    // has been moved from by now and must be read through the viewer's state.
    viewer->local_player = tavro::sim::first_human_player(viewer->state->world);
    return viewer;
}

std::unique_ptr<tapp::MapViewer> sample_viewer(tapp::ViewerOptions options, tapp::MapViewer::Seams seams) {
    options.window_width = 320;
    options.window_height = 240;
    // The log is captured so that it appears only when creation fails. GoogleTest allows one
    // stderr capture at a time, so a caller must not have its own running.
    testing::internal::CaptureStderr();
    auto made = tapp::MapViewer::create(Sample::get().directory, options, std::move(seams));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(made.ok()) << log;
    return made.ok() ? std::move(made).value() : nullptr;
}

tapp::MapViewer::EditorSession& open_session(tapp::MapViewer& viewer) {
    // Emplacing replaces a session that is already there, which ends references returned by
    // earlier calls.
    return viewer.editor_session.emplace(
        tavro::editor::Document::edit(viewer.state->world, tavro::editor::Document::kBudget));
}

tapp::MapViewer::TestPlay bare_test_play(bool in_test_game) {
    return tapp::MapViewer::TestPlay{nullptr,
                                     tapp::EditorSession(tavro::editor::Document(
                                         tavro::sim::World(8, 8), tavro::editor::Document::kBudget)),
                                     {},
                                     {},
                                     in_test_game};
}

std::unique_ptr<tapp::MapInput> player_input(tapp::MapViewer& viewer, tapp::Hud* hud) {
    // The parts hold a plain pointer to the viewer's state, so the viewer must outlive the input.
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

tavro::render::TilePos spot_tile(const tapp::MapInput& input, const tapp::BuildTool::Spot& spot) {
    // at() throws for an island that does not exist, so callers check the number first. An island
    // at 10, 4 with spot 3, 2 gives tile 13, 6.
    const auto& island = input.parts.state->world.islands.at(spot.island);
    return {island.x + static_cast<std::uint32_t>(spot.x), island.y + static_cast<std::uint32_t>(spot.y)};
}

bool aim_at_spot(tapp::MapInput& input, const tapp::BuildTool::Spot& spot) {
    if (spot.island >= input.parts.state->world.islands.size()) {
        aim_off_map(input);
        return true;
    }
    // Reaching the tile is not enough: the input must also resolve the mouse position back to the
    // same spot. Without an island there is nothing to compare, hence the plain true above.
    return aim_at_tile(input, spot_tile(input, spot)) && input.spot_at_mouse() == spot;
}

void bring_mouse_to(tapp::MapInput& input, double x, double y) {
    // The distance comes from the old mouse position, so the scroll has to precede the move. From
    // x 100 to x 160 the camera scrolls by -60.
    input.parts.camera.scroll(input.mouse_x - x, input.mouse_y - y);
    move_mouse(input, x, y);
}

}  // namespace tavro_test::viewer
