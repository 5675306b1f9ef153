/*
 * Puts interface parts together outside the game and saves them as PNG files, so that their
 * drawing can be looked at. One picture stacks two copies of the same block of panels, popup, bars
 * and menu at two UI scales; two more show a Hud overlay over a plain background. Both paths load
 * the palette first and draw on a software canvas whose pixels are written once drawing is done.
 * The positions inside a block are in UI units and become pixels only when the scale is applied.
 */
#include "tools/stage/ui_sample.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "app/input/map_input.h"
#include "app/startup/display_menu.h"
#include "assets/gadget_layout.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tools/halvwrite/sample_interface.h"
#include "tools/stage/software_canvas.h"
#include "ui/build_menu.h"
#include "ui/build_popup.h"
#include "ui/panel.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace tu = tavro::ui;

constexpr int kUiWidth = 1160;
// The second block starts at row 790, which leaves it 610 rows, or about 780 UI units at a scale
// of 0.78125. A taller block needs both numbers changed.
constexpr int kUiHeight = 1400;

// Loads a layout and wraps it in a panel at the given scale; on failure it prints the reason and
// returns nothing, which leaves the caller to give up.
std::optional<tu::Panel> panel_of(const ta::GameDirectory& directory, const char* name, double scale) {
    auto layout = ta::load_gad(directory, name);
    if (!layout.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s: %s\n", name, layout.error().message.c_str());
        return std::nullopt;
    }
    return tu::Panel(std::move(layout).value(), scale);
}

// Shared by both blocks, so the printed total is their sum. The widened and lengthened bars go
// straight to the renderer and are not in it.
struct Counts {
    std::size_t items = 0;
};

// One block of the picture at (x, y) in pixels, at one UI scale.
bool draw_block(const ta::GameDirectory& directory, const ta::Palette& palette, SDL_Renderer* renderer,
                tu::ArtSize art, double scale, int x, int y, Counts& counts) {
    tr::SdlUiRenderer ui(renderer, directory, palette, art, true);
    const tu::Fonts fonts = ui.fonts(scale);
    // Only the offset within the block is scaled, while x and y are already pixels: at 0.78125, an
    // offset of 480 units comes to 375 pixels from the block's left edge.
    const auto draw = [&](const std::vector<tu::DrawItem>& items, std::int32_t ux, std::int32_t uy) {
        ui.draw(items, x + tu::to_pixels(ux, scale), y + tu::to_pixels(uy, scale), scale);
        counts.items += items.size();
    };

    std::optional<tu::Panel> control = panel_of(directory, "CTRL.GAD", scale);
    std::optional<tu::Panel> bar = panel_of(directory, "LEIST.GAD", scale);
    std::optional<tu::Panel> build = panel_of(directory, "BAU.GAD", scale);
    // Checked after all three loads, so that each layout that fails has its own message printed.
    if (!control || !bar || !build) return false;
    control->set_text(30006, "L");
    control->set_text(30007, "C");
    control->set_text(30008, "R");
    control->set_selected(30003, true);
    draw(control->draw(fonts), 10, 30);
    bar->set_text(32001, "Cloth 24 t");
    bar->set_text(32002, "Sample");
    bar->set_text(32003, "00:07");
    draw(bar->draw(fonts), 10, 100);
    build->set_selected(31002, true);
    draw(build->draw(fonts), 10, 130);

    // The roads' popup from the second category button: both rows, the
    // second building locked, the third pressed.
    const tu::BuildCategory* roads = tu::original_build_menu().category(31002);
    const ta::Gadget* anchor = build->layout().find(31002);
    if (roads == nullptr || anchor == nullptr) return false;
    // The popup is placed from a copy of the button, so moving it down to 320 to make room for two
    // rows leaves the build panel's layout as it was.
    ta::Gadget from = *anchor;
    from.position[1] = 320;
    // One flag for each building of the category. The next line locks the second, so the category
    // must hold at least two.
    std::vector<bool> available(roads->size(), true);
    available[1] = false;
    const std::int32_t base = build->layout().constant("GFXBAUHAUS").value_or(81);
    tu::Panel popup(tu::build_popup(*roads, available, from, base, tu::original_build_menu().locked_sprite),
                    scale);
    tu::show_popup_patches(popup);
    // The point is in the popup's own pixels, without the block's x and y or the 70 units it is
    // drawn at. At scale 1.0 it is (150, 286): 57 * 2 steps past two buttons to the third. It must
    // come before the draw, or the button would not look pressed.
    popup.mouse(tu::to_pixels(16 + 57 * 2 + 20, scale), tu::to_pixels(320 - 54 + 20, scale), true);
    draw(popup.draw(fonts), 70, 0);

    // A bar stretched across and one drawn on down, its top at its own size.
    namespace si = halvwrite::sample_interface;
    // Unlike the draw helper, this call takes a finished pixel rectangle, so x and y are added
    // here by hand.
    ui.draw_widened(0, si::kBar40,
                    tu::Rect{x + tu::to_pixels(20, scale), y + tu::to_pixels(360, scale),
                             tu::to_pixels(300, scale), tu::to_pixels(12, scale)},
                    scale);
    tu::DrawItem top;
    top.sheet = 0;
    top.index = si::kBar32Rows;
    // Placed at the same (340, 360) as the lengthened bar that follows; the bar is drawn second
    // and so lies over it.
    draw({top}, 340, 360);
    ui.draw_lengthened(0, si::kBar32Rows,
                       tu::Rect{x + tu::to_pixels(340, scale), y + tu::to_pixels(360, scale),
                                tu::to_pixels(12, scale), tu::to_pixels(150, scale)},
                       scale, 6);

    // The display menu, the mouse over one of its buttons.
    tavro::app::DisplayMenu menu(menu_style(palette));
    menu.form.scale = scale;
    tavro::app::DisplayModel model;
    model.width = 1280;
    model.height = 800;
    model.settings.edge_scroll = false;
    model.settings.ui_scale = 125;
    const std::int32_t left = 480;
    // The height is 64 + 36 * 3 + 10 = 182 UI units. The mouse is moved before the menu is drawn,
    // so that the list already shows the button under it.
    menu.mouse(tu::to_pixels(500, scale), tu::to_pixels(64 + 36 * 3 + 10, scale), false, model,
               tu::MouseButton::left);
    draw(menu.draw(model, fonts), left, 10);
    ui.next_frame();
    // Success means that at least one sprite and one text reached the renderer's caches; an
    // interface drawn without art or without lettering fails here.
    return ui.cached_sprites() != 0 && ui.cached_texts() != 0;
}

}  // namespace

tu::FormStyle menu_style(const ta::Palette& palette) {
    const auto near = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // The wanted shades are matched to the loaded palette, so the menus change with it and use
        // no colour it lacks.
        return tu::nearest_colour(palette, r, g, b);
    };
    tu::FormStyle style;
    style.frame = near(20, 14, 8);
    style.face = near(110, 80, 50);
    style.well = near(60, 44, 28);
    style.hot = near(150, 110, 60);
    style.active = near(200, 150, 70);
    style.font = 0;
    style.tone_colours = {0, 3, 11, 9};
    return style;
}

bool draw_interface(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    namespace hc = halvkit::core;
    const auto palette = interface_palette(directory);
    if (!palette) return false;
    SoftwareCanvas canvas;
    if (!canvas.open(kUiWidth, kUiHeight)) return false;
    SDL_SetRenderDrawColor(canvas.renderer, 36, 40, 48, 255);
    SDL_RenderClear(canvas.renderer);
    Counts counts;
    // The second block is skipped if the first fails. The picture is still written with whatever
    // was drawn, and the failure shows in the return value.
    const bool drawn =
        draw_block(directory, palette.value(), canvas.renderer, tu::ArtSize::art1024, 1.0, 0, 0, counts) &&
        draw_block(directory, palette.value(), canvas.renderer, tu::ArtSize::art800, 0.78125, 0, 790, counts);
    const auto png = folder / "ui.png";
    auto written = hc::write_png_rgba(png, kUiWidth, kUiHeight, canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf(
        "The interface drawn by the UI renderer at UI scales 1.0 and 0.78125 (control panel, status bar, "
        "build "
        "buttons, a two-row build popup with a locked button, stretched bars and the display menu; %zu "
        "items): %s\n",
        counts.items, hc::path_to_utf8(png).c_str());
    return drawn;
}

std::optional<ta::Palette> interface_palette(const ta::GameDirectory& directory) {
    namespace hc = halvkit::core;
    const auto path = directory.resolve("TOOLGFX/STADTFLD.COL");
    // A path that cannot be resolved is turned into an error of the same kind as a failed load, so
    // one check below reports both.
    auto palette = path ? ta::Palette::load(*path) : hc::Error{hc::ErrorKind::not_found, "no palette"};
    if (!palette.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", palette.error().message.c_str());
        return std::nullopt;
    }
    return std::move(palette.value());
}

bool draw_hud_overlays(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    namespace hc = halvkit::core;
    const auto palette = interface_palette(directory);
    if (!palette) return false;
    constexpr int kScreenWidth = 1024;
    constexpr int kScreenHeight = 768;
    // Each picture gets its own canvas and Hud, so nothing opened for one shows up in the other.
    // The canvas is declared first and therefore outlives the Hud, which draws through its
    // renderer.
    const auto draw = [&](const char* name, const std::function<void(tavro::app::Hud&)>& open) {
        SoftwareCanvas canvas;
        if (!canvas.open(kScreenWidth, kScreenHeight)) return false;
        SDL_SetRenderDrawColor(canvas.renderer, 36, 40, 48, 255);
        SDL_RenderClear(canvas.renderer);
        std::unique_ptr<tavro::app::Hud> hud =
            tavro::app::Hud::create(canvas.renderer, directory, palette.value(), nullptr, false);
        if (!hud) {
            std::fprintf(stderr, "tavrolan-stage: the interface's layouts are missing\n");
            return false;
        }
        hud->layout(kScreenWidth, kScreenHeight, 1.0);
        // `open` runs after the layout, on a Hud that already knows its screen size, and before
        // the overlays are drawn, since it decides what they show.
        open(*hud);
        hud->draw_question();
        hud->draw_help();
        const auto png = folder / name;
        auto written = hc::write_png_rgba(png, kScreenWidth, kScreenHeight, canvas.pixels());
        if (!written.ok()) {
            std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
            return false;
        }
        std::printf("The interface's %s: %s\n", name, hc::path_to_utf8(png).c_str());
        return true;
    };
    // Each result is kept before the two are combined, so a failed question picture does not stop
    // the help picture.
    const bool question = draw("hud-question.png", [](tavro::app::Hud& hud) {
        hud.ask_choice(
            "Which player do you want to be?\nEach seat plays under its banner.",
            {{"Player 1", 0}, {"Player 2", 1}, {"Player 3", 2}, {"Player 4", 3}, {"Nobody", std::nullopt}});
    });
    const bool help = draw("hud-help.png", [](tavro::app::Hud& hud) {
        hud.help_pages = tavro::app::MapInput::key_help_for(tavro::app::MapInput::default_keys(), false);
        hud.help_page = 0;
    });
    return question && help;
}
