/*
 * Poses the multiplayer menu on its create page three times and saves each pose as a PNG.
 * draw_multiplayer_create_pages opens one stage, writes the menu's public fields by hand and
 * passes it with a fixed sample model to create_sample_page, which clears the canvas, draws and
 * saves the pixels. The stage, the menu and the model are shared by the three pictures, so a field
 * set for one stays set for the next until it is overwritten.
 */
#include "tools/stage/multiplayer_create_sample.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tools/stage/stage_interface.h"

namespace {

namespace ta = tavro::assets;
namespace tapp = tavro::app;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// A heading carries no file. Another entry gets one path built from its name, so "Cape Run" yields
// "Szenes/Cape Run.szs". The path reads scenario.name because the parameter has been moved from by
// then.
tapp::MenuScenario create_sample_scenario(std::string name, bool heading) {
    tapp::MenuScenario scenario;
    scenario.name = std::move(name);
    scenario.heading = heading;
    if (!heading) scenario.files.emplace_back(255, "Szenes/" + scenario.name + ".szs");
    return scenario;
}

// Counted from 0, the headings stand at 0, 5 and 10 of the scenario list, with four scenarios
// after each, 15 entries in all. Inserting an entry shifts what a chosen position points at.
tapp::MultiplayerModel create_sample_model() {
    tapp::MultiplayerModel model;
    model.player_name = "Anna";
    model.level_names = {"Trader", "Merchant", "Governor", "Admiral"};
    model.scenarios.push_back(create_sample_scenario("Missions", true));
    for (const char* name : {"Cape Run", "Bare Rock", "Long Haul", "Twin Bays"}) {
        model.scenarios.push_back(create_sample_scenario(name, false));
    }
    model.scenarios.push_back(create_sample_scenario("Campaigns", true));
    for (const char* name : {"The Spice Route 1", "The Spice Route 2", "Northern Lights", "Pepper Coast"}) {
        model.scenarios.push_back(create_sample_scenario(name, false));
    }
    model.scenarios.push_back(create_sample_scenario("Own scenarios", true));
    for (const char* name : {"My island", "Four friends", "Reef and ruin", "Harbour town"}) {
        model.scenarios.push_back(create_sample_scenario(name, false));
    }
    model.savegames = {{3, "First landing"}, {7, "Second harbour"}, {12, "Storm coast"}};
    return model;
}

// One page as the HUD's menu draws it.
bool create_sample_page(StageInterface& stage, tapp::MultiplayerMenu& menu,
                        const tapp::MultiplayerModel& model, const std::filesystem::path& png,
                        const char* what) {
    namespace hc = halvkit::core;
    // The same canvas serves every picture, so without this clear the previous page would remain
    // wherever the new one does not paint.
    SDL_SetRenderDrawColor(stage.canvas.renderer, 36, 40, 48, 255);
    SDL_RenderClear(stage.canvas.renderer);
    stage.hud->ui->draw(menu.draw(model, stage.hud->ui->fonts(1.0)), 0, 0, 1.0);
    stage.hud->ui->next_frame();
    auto written = hc::write_png_rgba(png, kScreenWidth, kScreenHeight, stage.canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("The multiplayer menu's create page (%s): %s\n", what, hc::path_to_utf8(png).c_str());
    return true;
}

}  // namespace

bool draw_multiplayer_create_pages(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    StageInterface stage;
    if (!stage.open(directory, kScreenWidth, kScreenHeight, "the create page")) return false;
    // The HUD can open without this menu, so the pointer is checked before it is dereferenced
    // below.
    if (!stage.hud->multiplayer_menu) {
        std::fprintf(stderr, "tavrolan-stage: the create page needs the installation's menus\n");
        return false;
    }
    const tapp::MultiplayerModel model = create_sample_model();
    tapp::MultiplayerMenu& menu = *stage.hud->multiplayer_menu;
    menu.page = tapp::MultiplayerMenu::Page::create;
    menu.name = model.player_name;
    menu.host_setup.title = "Anna's game";
    menu.host_setup.password = "tide";
    // Levels count from 0 here: 2 is "Governor" in level_names, which the printed line calls level
    // 3.
    menu.host_setup.level = 2;
    menu.host_setup.players = 6;
    menu.host_setup.host_controls_speed = true;
    menu.seed_text = "4711";
    menu.port_text = "17190";
    const bool endless = create_sample_page(stage, menu, model, folder / "multiplayer-create-endless.png",
                                            "new endless game, level 3, 6 players");

    // The list from its first heading, one page of three groups, a scenario
    // chosen.
    menu.host_setup.kind = 1;
    // Set back to true for the savegame picture, since the menu keeps it.
    menu.host_setup.allow_spectators = false;
    menu.seed_text.clear();
    menu.list_top = 0;
    // Entry 7 from 0 is "The Spice Route 2", an entry that is not a heading.
    menu.chosen = 7;
    menu.has_chosen = true;
    const bool scenario = create_sample_page(stage, menu, model, folder / "multiplayer-create-scenario.png",
                                             "scenario list under headings, one chosen, spectators off");

    menu.host_setup.kind = 2;
    menu.host_setup.allow_spectators = true;
    menu.list_top = 0;
    // The sample holds three savegames, so 7 is no position among them; it matches the number of
    // "Second harbour".
    menu.chosen = 7;
    // One more than 65535, the highest port number.
    menu.port_text = "65536";
    const bool savegame = create_sample_page(stage, menu, model, folder / "multiplayer-create-savegame.png",
                                             "savegames, one chosen, a port out of range");
    // The results are joined only here, so a picture that fails does not keep the later ones from
    // being drawn.
    return endless && scenario && savegame;
}
