/*
 * Draws two states of one multiplayer menu, the list of found games and the connecting page, one
 * above the other on a single canvas that is saved as a PNG. The games are made up here, so no
 * network search is needed for the picture. Both pages come from the same menu object and model,
 * so the first must be drawn before the menu is switched to the second.
 */
#include "tools/stage/multiplayer_browse_sample.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tools/stage/stage_interface.h"

namespace {

namespace ta = tavro::assets;
using tavro::app::MultiplayerMenu;

// Every game has 4 places, so the persons argument alone decides whether it is full. Fields not
// set here keep their defaults until the caller changes them.
tavro::net::FoundGame browse_sample_game(const char* address, std::uint16_t port, const char* name,
                                         const char* host, std::uint8_t persons, std::uint32_t ping) {
    tavro::net::FoundGame game;
    game.address = address;
    game.info.port = port;
    game.info.name = name;
    game.info.host = host;
    game.info.persons = persons;
    game.info.places = 4;
    game.ping = ping;
    return game;
}

// The games differ in what a player could do with them. "Full sea" is running with 4 of 4 places
// taken, "Open coast" is running with 3 of 4, and "Shut reef" is full and running with spectators
// refused.
tavro::app::MultiplayerModel browse_sample_model() {
    tavro::app::MultiplayerModel model;
    model.player_name = "Ana";
    std::vector<tavro::net::FoundGame>& games = model.games;
    games.push_back(browse_sample_game("192.168.1.20", 17190, "Harbour", "Bertram", 2, 12));
    games.push_back(browse_sample_game("192.168.1.21", 17190, "Old island", "Cyd", 1, 18));
    games.back().info.protocol = 29;
    games.push_back(browse_sample_game("192.168.1.22", 17300, "Closed bay", "Dag", 3, 3));
    games.back().info.password = true;
    games.push_back(browse_sample_game("192.168.1.23", 17190, "Full sea", "Eli", 4, 41));
    games.back().info.running = true;
    games.push_back(browse_sample_game("10.0.0.5", 17191, "Open coast", "Fen", 3, 7));
    games.back().info.running = true;
    games.push_back(browse_sample_game("10.0.0.6", 17190, "Shut reef", "Gil", 4, 95));
    games.back().info.running = true;
    games.back().info.spectators = false;
    return model;
}

}  // namespace

bool draw_multiplayer_browse(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    namespace hc = halvkit::core;
    constexpr int kScreenWidth = 1024;
    constexpr int kScreenHeight = 768;
    StageInterface stage;
    // Twice the screen height, 1536 rows, leaves room for both pages.
    if (!stage.open(directory, kScreenWidth, 2 * kScreenHeight, "the browse page")) return false;
    // The menu can be absent even when the stage has opened, so this check must come before it is
    // dereferenced below.
    if (!stage.hud->multiplayer_menu) {
        std::fprintf(stderr, "tavrolan-stage: the browse page needs the installation's menus\n");
        return false;
    }
    tavro::app::Hud& hud = *stage.hud;
    const tavro::ui::Fonts fonts = hud.ui->fonts(1.0);
    MultiplayerMenu& menu = *hud.multiplayer_menu;
    const tavro::app::MultiplayerModel model = browse_sample_model();
    // The fields are filled after opening, so that nothing open() sets can replace them.
    menu.open("");
    menu.address = "192.168.1.40:17190";
    menu.password = "sesame";
    // Address and port joined by a colon, matching "Closed bay" in the model; change both together
    // or the selection will name no listed game.
    menu.selected = "192.168.1.22:17300";
    menu.form.focus = MultiplayerMenu::kAddressField;
    hud.ui->draw(menu.draw(model, fonts), 0, 0, 1.0);

    menu.show_connecting("192.168.1.22:17300");
    // Starts at row 768, directly below the first page.
    hud.ui->draw(menu.draw(model, fonts), 0, kScreenHeight, 1.0);
    hud.ui->next_frame();

    const auto png = folder / "multiplayer_browse.png";
    auto written = hc::write_png_rgba(png, kScreenWidth, 2 * kScreenHeight, stage.canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf(
        "The multiplayer menu's browse page with six games found, one selected, above its connecting "
        "page: %s\n",
        hc::path_to_utf8(png).c_str());
    return true;
}
