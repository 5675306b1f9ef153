/*
 * Renders the game's interface to two PNG files, one in tutorial mode and one showing the mission
 * strip. For either picture a fresh stage, simulation and set of figures are made, the Hud is
 * pointed at them, drawn once and its canvas saved. No tick is run, so the pictures show the
 * scenarios as they are handed in.
 */
#include "tools/stage/tutorial_sample.h"

#include <cstdio>
#include <string>

#include "app/hud/hud.h"
#include "assets/figure_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/simulation.h"
#include "sim/towns/upkeep.h"
#include "tools/stage/stage_interface.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;
namespace hc = halvkit::core;

constexpr int kTutorialWidth = 1024;
constexpr int kTutorialHeight = 768;

// One frame of the interface over the game, written to `png`.
bool draw_frame(const ta::GameDirectory& directory, const ta::BuildingTable& buildings, ts::World world,
                bool tutorial, const std::filesystem::path& png) {
    auto figures = ta::FigureTable::load(directory);
    if (!figures.ok()) {
        std::fprintf(stderr, "tavrolan-stage: the mission strip needs the figures\n");
        return false;
    }
    StageInterface stage;
    if (!stage.open(directory, kTutorialWidth, kTutorialHeight, "the mission strip")) return false;
    tavro::app::Hud* hud = stage.hud.get();
    if (!hud->tutor_panel) {
        std::fprintf(stderr, "tavrolan-stage: the mission strip's layout is missing\n");
        return false;
    }
    ts::Rules rules;
    // A world without rules of its own keeps the default ones.
    if (world.scenario_rules) rules = *world.scenario_rules;
    // The sample scenario sets no victory conditions; the game's setup
    // would, so the strip shows some.
    if (rules.victory == ts::VictoryConditions{}) {
        rules.victory.inhabitants = 1000;
        rules.victory.money = 50000;
        rules.victory.minutes = 120;
    }
    // `world` is this function's own copy, so the simulation cannot alter the caller's scenario.
    // The Hud receives addresses, so the simulation, world, buildings and figures must all outlive
    // the draw call below.
    ts::Simulation game(world, buildings, figures.value(), rules);
    hud->player = 0;
    hud->simulation = &game;
    hud->world = &world;
    hud->buildings = &buildings;
    hud->figures = &figures.value();
    hud->options_model.mission_window = true;
    // The build page is opened before the tutorial starts, and a refusal to switch is ignored.
    if (tutorial) {
        (void)hud->set_mode(tavro::app::Hud::kBuildPage);
        hud->set_tutorial(1);
    }
    const tavro::render::BannerTable banners;
    // The four corners of a square of the map, from 10 to 40 both ways, as the visible area.
    const std::array<std::pair<double, double>, 4> view{{{10, 10}, {40, 10}, {40, 40}, {10, 40}}};
    hud->draw(world, buildings, banners, view, 1000, ts::PlayerFigures{}, 0);
    auto written = hc::write_png_rgba(png, kTutorialWidth, kTutorialHeight, stage.canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool draw_tutorial_samples(const ta::GameDirectory& directory, const ta::BuildingTable& buildings,
                           const ts::World& sample, const ts::World& settling,
                           const std::filesystem::path& folder) {
    const auto tutorial_png = folder / "hud-tutorial.png";
    const auto mission_png = folder / "hud-mission.png";
    // The || stops at the first failure: if the tutorial picture fails, the mission picture is not
    // tried, and if the second fails, the first file stays in the folder.
    if (!draw_frame(directory, buildings, settling, true, tutorial_png) ||
        !draw_frame(directory, buildings, sample, false, mission_png))
        return false;
    std::printf("The tutorial's first settling page with its bubble: %s\n",
                hc::path_to_utf8(tutorial_png).c_str());
    std::printf("The mission strip with the victory conditions: %s\n", hc::path_to_utf8(mission_png).c_str());
    return true;
}
