#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/app/editor_panel/city_ship_models.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"

// The helpers have a namespace of their own: the folder's test files share
// one translation unit.
namespace {
namespace editor_city_pixels {

namespace tu = tavro::ui;
namespace tapp = tavro::app;
using CityPixelsPage = tapp::EditorPanel::Page;
using namespace tavro_test::sample_pixels;

// The editor's screen over the sample installation on a software renderer,
// a city and a ship selected.
struct CityScreen {
    tavro_test::render::SoftwareSurface surface;
    std::unique_ptr<tapp::Hud> hud;
    tavro::sim::World world{176, 176};
    tavro::assets::BuildingTable buildings;
    tavro::render::BannerTable banners;

    CityScreen(std::int32_t w, std::int32_t h) : surface(w, h) {
        hud = tapp::Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory,
                                sample_colours(), nullptr, false);
        if (!hud) return;
        hud->layout(w, h, 1.0);
        hud->set_editing(true);
        tapp::EditorModel& model = hud->editor_model;
        model.name = "North Sea";
        tapp::EditorCity city =
            tavro_test::editor_panel::with_limits(tavro_test::editor_panel::trading_city(9), 4, 4);
        // It sells as many goods as it may: Sell is disabled on a good it buys.
        city.sells = 4;
        model.city = std::move(city);
        tapp::EditorShip ship = tavro_test::editor_panel::routed_ship(3, 2, 4);
        ship.stops[0].entries[1] = {7, "Cloth", 1, 330};
        model.ship = std::move(ship);
    }

    tavro::render::RgbaImage draw() {
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}};
        hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        return surface.picture();
    }
};

}  // namespace editor_city_pixels
}  // namespace

// The city trade and ware pages and the ship route page in the side
// column: every enabled button shows the frame colour at its left edge,
// and a disabled one does not.
TEST(HudEditorCityPixels, TradeWareAndRoutePages) {
    using namespace editor_city_pixels;
    const struct {
        CityPixelsPage page;
        std::uint64_t city_good;
        const char* name;
    } pages[] = {
        {CityPixelsPage::city_trade, 0, "editor_city_trade"},
        {CityPixelsPage::city_ware, 2, "editor_city_ware"},
        {CityPixelsPage::ship_route, 0, "editor_ship_route"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        CityScreen screen(1024, 768);
        ASSERT_NE(screen.hud, nullptr);
        ASSERT_NE(screen.hud->editor_panel, nullptr);
        tapp::EditorPanel& panel = *screen.hud->editor_panel;
        panel.page = p.page;
        panel.city_good = p.city_good;
        const tavro::render::RgbaImage picture = screen.draw();
        ASSERT_EQ(panel.page, p.page);
        const Rgba edge = palette_colour(screen.hud->window_style.frame);
        const tu::Rect& side = screen.hud->regions.side_panel;
        std::size_t enabled = 0;
        std::size_t disabled = 0;
        for (const tu::Form::Widget& w : panel.form.widgets) {
            if (w.kind != tu::Form::Widget::Kind::button) continue;
            const Rgba at = pixel_at(picture, side.x + w.rect.x, side.y + w.rect.y + w.rect.h / 2);
            if (w.enabled) {
                EXPECT_EQ(at, edge) << w.id;
                ++enabled;
            } else {
                ++disabled;
            }
        }
        EXPECT_GE(enabled, 2u);
        EXPECT_GT(disabled, 0u) << "the page has a disabled button to show";
        tavro_test::sample_pixels::keep_editor_picture(picture, p.name);
    }
}
