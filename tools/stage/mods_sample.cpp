/*
 * Builds an invented list of packages, lets the menu lay it out, draws the result through the
 * interface renderer onto a software canvas and saves the canvas as a PNG. The steps depend on
 * each other: the palette and the canvas's renderer go into the hud, and the hud supplies the
 * window style and fonts for the menu. A failure at any of these steps ends the drawing with
 * false.
 */
#include "tools/stage/mods_sample.h"

#include <cstdio>
#include <memory>

#include "app/hud/hud.h"
#include "app/menus/mods_menu.h"
#include "assets/load_order.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tools/stage/software_canvas.h"
#include "tools/stage/ui_sample.h"

namespace {

namespace ta = tavro::assets;
using Entry = tavro::app::ModsModel::Entry;
using tavro::app::ModsMenu;

// The path is derived from the id, so "harbour" gives "mods/harbour". Callers adjust the remaining
// fields on the entry after it is pushed.
Entry package(const char* id, const char* name, const char* version, std::uint8_t state) {
    Entry entry;
    entry.id = id;
    entry.path = std::string("mods/") + id;
    entry.name = name;
    entry.version = version;
    entry.state = state;
    // Any state but off counts as turned on, so the broken and received entries are turned on as
    // well.
    entry.turned_on = state != Entry::off;
    return entry;
}

// The order of the pushes matters: draw_mods_page selects row 2, which is "lighthouse" when
// counted from zero.
tavro::app::ModsModel sample_model() {
    tavro::app::ModsModel model;
    model.entries.push_back(package("harbour", "Harbour", "1.0", Entry::on));
    model.entries.back().description = "Quays and cranes for the sample's ports";
    model.entries.push_back(package("banners", "Banners", "2.1", Entry::off));
    model.entries.push_back(package("lighthouse", "Lighthouse", "0.3", Entry::broken));
    // One problem value feeds both the short and the full text, so the two can't disagree about
    // the missing "tides" >=2.
    const ta::PackageProblem missing{"lighthouse", ta::PackageProblemKind::missing, "tides", ">=2", ""};
    model.entries.back().short_problem = ModsMenu::short_problem_text(missing);
    model.entries.back().problem = ModsMenu::problem_text(missing);
    model.entries.back().description = "A light on every cape";
    model.entries.push_back(package("beacons", "Beacons", "3", Entry::received));
    // Replaces the "mods/beacons" path that package() made.
    model.entries.back().path = "mods-cache/beacons-0123456789abcdef";
    model.entries.back().adoptable = true;
    return model;
}

}  // namespace

bool draw_mods_page(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    namespace hc = halvkit::core;
    const auto palette = interface_palette(directory);
    if (!palette) return false;
    constexpr int kScreenWidth = 1024;
    constexpr int kScreenHeight = 768;
    SoftwareCanvas canvas;
    if (!canvas.open(kScreenWidth, kScreenHeight)) return false;
    SDL_SetRenderDrawColor(canvas.renderer, 36, 40, 48, 255);
    SDL_RenderClear(canvas.renderer);
    // Declared after the canvas, so the hud is destroyed before the canvas whose renderer it was
    // given.
    std::unique_ptr<tavro::app::Hud> hud =
        tavro::app::Hud::create(canvas.renderer, directory, palette.value(), nullptr, false);
    if (!hud) {
        std::fprintf(stderr, "tavrolan-stage: the interface's layouts are missing\n");
        return false;
    }
    ModsMenu menu(hud->window_style);
    menu.has_selection = true;
    menu.selected_row = 2;
    const tavro::app::ModsModel model = sample_model();
    hud->ui->draw(menu.draw(model, hud->ui->fonts(1.0)), 0, 0, 1.0);
    const auto png = folder / "mods.png";
    // The size must stay the one the canvas was opened with.
    auto written = hc::write_png_rgba(png, kScreenWidth, kScreenHeight, canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("The main menu's mods page (on, off, not loaded and selected, received): %s\n",
                hc::path_to_utf8(png).c_str());
    return true;
}
