#include "tools/stage/build_page_sample.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "assets/goods.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tools/stage/software_canvas.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;

bool draw_build_page_sample(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    const auto palette_path = directory.resolve("TOOLGFX/STADTFLD.COL");
    auto palette =
        palette_path ? ta::Palette::load(*palette_path) : hc::Error{hc::ErrorKind::not_found, "no palette"};
    auto buildings = ta::BuildingTable::load(directory);
    auto texts = ta::TextTable::load(directory);
    if (!palette.ok() || !buildings.ok() || !texts.ok()) {
        std::fprintf(stderr,
                     "tavrolan-stage: the build page needs the palette, the buildings and the texts\n");
        return false;
    }
    SoftwareCanvas canvas;
    if (!canvas.open(kWidth, kHeight)) return false;
    SDL_SetRenderDrawColor(canvas.renderer, 36, 40, 48, 255);
    SDL_RenderClear(canvas.renderer);
    std::unique_ptr<tavro::app::Hud> hud =
        tavro::app::Hud::create(canvas.renderer, directory, palette.value(), &texts.value(), false);
    if (!hud || !hud->build_panel) {
        std::fprintf(stderr, "tavrolan-stage: the build page's layouts are missing\n");
        return false;
    }
    hud->layout(kWidth, kHeight, 1.0);
    (void)hud->set_mode(tavro::app::Hud::kBuildPage);
    // A press on the workshops' category: its popup opens over the page.
    const tavro::ui::Rect side = hud->regions.side_panel;
    (void)hud->mouse(side.x + 33, side.y + 359, true, tavro::ui::MouseButton::left);
    (void)hud->mouse(side.x + 33, side.y + 359, false, tavro::ui::MouseButton::left);
    const tavro::render::SdlUiRenderer& ui = *hud->ui;
    const tavro::app::BuildPanel::SpriteSize sprite_size =
        [&ui](int sheet, int index) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
        const auto size = ui.sprite_size(sheet, index);
        if (size.first == 0 && size.second == 0) return std::nullopt;
        return size;
    };
    tavro::app::BuildPanel& page = *hud->build_panel;
    page.refresh(
        buildings.value(), [](std::uint32_t) { return true; }, 0, sprite_size, ta::Goods{});
    const tavro::ui::Fonts fonts = hud->ui->fonts(1.0);
    hud->ui->fill(side, 0);
    hud->ui->draw(hud->ctrl_panel->draw(fonts), side.x, side.y, 1.0);
    hud->ui->draw(page.panel.draw(fonts), side.x, side.y, 1.0);
    if (page.popup) hud->ui->draw(page.popup->draw(fonts), side.x, side.y, 1.0);
    const auto png = folder / "hud-build.png";
    auto written = hc::write_png_rgba(png, kWidth, kHeight, canvas.pixels());
    if (!written.ok()) {
        std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
        return false;
    }
    std::printf("The interface's build page with a workshop's popup and chain: %s\n",
                hc::path_to_utf8(png).c_str());
    return true;
}
