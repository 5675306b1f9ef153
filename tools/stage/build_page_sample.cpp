/*
 * Draws one still of the build page with no world or simulation behind it. The stage supplies the
 * canvas and the Hud, a mode change and a mouse click bring the page to the wanted state, and the
 * building table then fills it. The parts are painted one by one onto the stage's canvas, whose
 * pixels end up in the PNG. A failed step returns false at once.
 */
#include "tools/stage/build_page_sample.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "assets/goods.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tools/stage/stage_interface.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;

bool draw_build_page_sample(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    auto buildings = ta::BuildingTable::load(directory);
    if (!buildings.ok()) {
        std::fprintf(stderr, "tavrolan-stage: the build page needs the buildings\n");
        return false;
    }
    StageInterface stage;
    if (!stage.open(directory, kWidth, kHeight, "the build page")) return false;
    tavro::app::Hud* hud = stage.hud.get();
    // The panel may be absent, so this test has to come before the page is dereferenced below.
    if (!hud->build_panel) {
        std::fprintf(stderr, "tavrolan-stage: the build page's layouts are missing\n");
        return false;
    }
    (void)hud->set_mode(tavro::app::Hud::kBuildPage);
    // A press on the workshops' category: its popup opens over the page.
    const tavro::ui::Rect side = hud->regions.side_panel;
    (void)hud->mouse(side.x + 33, side.y + 359, true, tavro::ui::MouseButton::left);
    (void)hud->mouse(side.x + 33, side.y + 359, false, tavro::ui::MouseButton::left);
    const tavro::render::SdlUiRenderer& ui = *hud->ui;
    // Turns the renderer's 0 x 0 into "no such size"; a pair with only one zero still passes as a
    // size.
    const tavro::app::BuildPanel::SpriteSize sprite_size =
        [&ui](int sheet, int index) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
        const auto size = ui.sprite_size(sheet, index);
        if (size.first == 0 && size.second == 0) return std::nullopt;
        return size;
    };
    tavro::app::BuildPanel& page = *hud->build_panel;
    // The predicate says yes to every number it is asked about, so it holds no building back.
    // Filling comes before the drawing calls, which show what the panel contains by then.
    page.refresh(
        buildings.value(), [](std::uint32_t) { return true; }, 0, sprite_size, ta::Goods{});
    const tavro::ui::Fonts fonts = hud->ui->fonts(1.0);
    // Painted from back to front at one shared origin: the cleared ground, the control panel, the
    // page, then the popup, which would be covered if it came earlier.
    hud->ui->fill(side, 0);
    hud->ui->draw(hud->ctrl_panel->draw(fonts), side.x, side.y, 1.0);
    hud->ui->draw(page.panel.draw(fonts), side.x, side.y, 1.0);
    if (page.popup) hud->ui->draw(page.popup->draw(fonts), side.x, side.y, 1.0);
    const auto png = folder / "hud-build.png";
    auto written = hc::write_png_rgba(png, kWidth, kHeight, stage.canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("The interface's build page with a workshop's popup and chain: %s\n",
                hc::path_to_utf8(png).c_str());
    return true;
}
