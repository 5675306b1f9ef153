#pragma once

// What the game screen's tests share: the sample installation written once
// per process, a private user data folder (sample_folders.h), and game
// screens made on it.
// Compiled once (viewer_fixture.cpp): the game screen's making and the checks
// behind these are large.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/input/map_input.h"
#include "app/screen/map_viewer.h"
#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "tests/app/input/mouse_aim.h"
#include "tests/app/sample_folders.h"

namespace tavro_test::viewer {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tapp = tavro::app;

// Options for the sample game without sound, videos or interface, its zoom
// levels off screen prepared only when shown.
tapp::ViewerOptions sample_options();

// A bakery, a grain farm and a hunter's hut, made in code, for game screens
// that need no installation.
ta::BuildingTable small_buildings();

// Thirty figures, each with four holds.
ta::FigureTable small_figures();

// Two human players and a computer player on a small world of sea.
tavro::sim::World small_world();

// A game screen without window or installation files; its installation
// folder is `root`.
std::unique_ptr<tapp::MapViewer> bare_viewer(tavro::sim::World world = small_world(),
                                             const fs::path& root = {}, tapp::ViewerOptions options = {},
                                             tapp::MapViewer::Seams seams = {});

// The game screen over the sample installation in a 320 × 240 window.
std::unique_ptr<tapp::MapViewer> sample_viewer(tapp::ViewerOptions options = sample_options(),
                                               tapp::MapViewer::Seams seams = {});

// An editor session over the game screen's world, as if the editor were
// open on it; the screen itself is left as it is.
tapp::MapViewer::EditorSession& open_session(tapp::MapViewer& viewer);

// A test play put aside without a game state of its own, over a small map of
// its own: for the places that only ask whether a test game runs.
tapp::MapViewer::TestPlay bare_test_play(bool in_test_game);

// A map input for player 0 of the game screen, with confirmations on.
std::unique_ptr<tapp::MapInput> player_input(tapp::MapViewer& viewer, tapp::Hud* hud = nullptr);

// The world tile of an island spot.
tavro::render::TilePos spot_tile(const tapp::MapInput& input, const tapp::BuildTool::Spot& spot);

// Puts the mouse over an island spot; off the map when the spot's island
// does not exist.
bool aim_at_spot(tapp::MapInput& input, const tapp::BuildTool::Spot& spot);

// Scrolls the map so that what lies under the mouse comes to the window
// point x, y, and moves the mouse there.
void bring_mouse_to(tapp::MapInput& input, double x, double y);

}  // namespace tavro_test::viewer
