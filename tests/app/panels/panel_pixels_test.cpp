/*
 * Draws the interface's side panel for one house into a software surface and compares single
 * pixels with the sample graphics. DrawnHouse does all the work in its constructor: it prepares
 * the town, hands the tables to the Hud, selects the house, draws one frame and keeps the picture.
 * The test then asks the same Hud for its panel, so the panel's own lists and the drawn pixels can
 * be held against each other. The layout is made at scale 1.0, so layout units count as pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "app/panels/settler_panel.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/towns/cost_building.h"
#include "sim/towns/house_services.h"
#include "sim/towns/upkeep.h"
#include "sim/world/house.h"
#include "tests/app/panels/panel_fixture.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"

namespace {

using namespace tavro_test::panels;
using tavro::app::Hud;
using namespace tavro_test::sample_pixels;

// The panel town's house of the third class, steady, short of ware 19 and
// of the services its class asks for, drawn by the interface with its panel.
struct DrawnHouse {
    tavro_test::render::SoftwareSurface surface{1024, 768};
    tavro::render::RgbaImage picture;
    PanelTown t;
    // Declared after the surface and the town, so it is destroyed before them: it is made with the
    // surface's renderer and given pointers into t.
    std::unique_ptr<Hud> hud;
    tavro::render::BannerTable banners;

    DrawnHouse() {
        ta::ResidentClass c;
        c.needs = {{14, 5}, {19, 3}, {20, 2}};
        c.share = 64;
        c.tax = 48;
        // Four classes, as the house below is of class 3 and the table is indexed from 0.
        t.table.classes.assign(4, c);
        for (std::uint8_t k = 0; k < 4; ++k) {
            t.table.classes[k].number = k;
            t.table.classes[k].service_class = k;
        }
        ts::City& town = *t.world.city(0, 0);
        town.residents = {0, 0, 0, 0};
        town.tax_rates = {128, 128, 128, 128};
        // 25 entries give the indices 0 to 24, enough for the rates of 19 and 20 set next.
        town.supplies.assign(25, ts::City::Supply{});
        town.supplies[19].rates[0] = 96;
        town.supplies[20].rates[0] = 32;
        town.main_supply = 100;
        ts::House h;
        h.x = 16;
        h.y = 8;
        h.resident_class = 3;
        h.services = ts::service::kWarehouse;
        t.world.add_house(h);
        hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory, sample_colours(),
                          nullptr, false);
        // Without an interface the picture stays empty; the test stops on the null hud before it
        // reads a pixel.
        if (!hud) return;
        hud->layout(1024, 768, 1.0);
        hud->player = 0;
        hud->simulation = t.simulation.get();
        hud->buildings = &t.table;
        hud->figures = &t.figures;
        hud->set_selection(PanelTown::at(16, 8));
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
        hud->draw(t.world, t.table, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        picture = surface.picture();
    }
    Rgba at(std::int64_t x, std::int64_t y) const { return pixel_at(picture, x, y); }
    void keep_on_failure(const std::string& name) const {
        tavro_test::sample_pixels::keep_on_failure(picture, name);
    }
};

TEST(PanelPixels, TheHousePanelPacksItsServiceIconsAndFillsItsNeedBars) {
    DrawnHouse drawn;
    ASSERT_NE(drawn.hud, nullptr);
    std::optional<tp::PanelContext> context;
    // The cast gives null for no panel and for a panel of another type alike, so the one assertion
    // covers both.
    auto* shown = dynamic_cast<tp::SettlerPanel*>(drawn.hud->selection_panel(context));
    ASSERT_NE(shown, nullptr);
    const ta::GadgetLayout layout = *sample_layout("SIEDLER.GAD");

    // The missing services, packed from the first slot's place, each as wide as its picture.
    const std::uint32_t missing =
        ts::required_panel_services(drawn.t.table, 3) & ~ts::panel_services(*drawn.t.world.house(0, 16, 8));
    // x runs over the icons shown, not over the slots: a service that is not missing is skipped
    // and leaves no gap.
    std::int32_t x = layout.find(36021)->position[0];
    std::size_t shown_count = 0;
    for (const auto& entry : tp::SettlerPanel::kServiceOrder) {
        if ((missing & entry.bit) == 0) continue;
        const ta::Gadget& slot = *layout.find(36021 + entry.slot);
        // Selected, so the picture one step of 8 on.
        const ta::IndexedImage sprite = tools_sprite(static_cast<std::uint32_t>(slot.graphic + 8));
        const std::uint32_t px = sprite.width / 2, py = sprite.height / 2;
        // A transparent middle would show the background and make the colour comparison
        // meaningless.
        ASSERT_NE(sprite.opaque.at(py * sprite.width + px), 0);
        const int y = layout.find(36021)->position[1];
        EXPECT_EQ(drawn.at(kSideX + x + static_cast<int>(px), y + static_cast<int>(py)),
                  palette_colour(sprite.pixels[py * sprite.width + px]))
            << "service slot " << shown_count << " at x " << x;
        x += slot.size[0];
        ++shown_count;
    }
    // Keeps the loop from passing with nothing compared.
    EXPECT_GE(shown_count, 3u);
    EXPECT_EQ(shown->missing_services.size(), shown_count);

    // The need rows: ware 19 at 96 and ware 20 at 32 of 128, bars filled from the bottom.
    ASSERT_EQ(shown->needs.size(), 2u);
    for (std::int32_t k = 0; k < 2; ++k) {
        const ta::Gadget& bar = *layout.find(36051 + k);
        const std::int32_t level = shown->needs[static_cast<std::size_t>(k)].second;
        // Rounded to the nearest row: a bar 40 high at level 96 would give (3840 + 64) / 128 = 30
        // rows.
        const std::int32_t filled = (level * bar.size[1] + 64) / 128;
        const int bx = kSideX + bar.position[0] + bar.size[0] / 2;
        const int bottom = bar.position[1] + bar.size[1] - 1;
        EXPECT_EQ(drawn.at(bx, bottom), palette_colour(static_cast<std::uint8_t>(bar.colour[0]))) << k;
        // The top filled row and, in the next check, the row just above it, which together pin the
        // height exactly.
        EXPECT_EQ(drawn.at(bx, bottom - filled + 1), palette_colour(static_cast<std::uint8_t>(bar.colour[0])))
            << k;
        EXPECT_NE(drawn.at(bx, bottom - filled), palette_colour(static_cast<std::uint8_t>(bar.colour[0])))
            << k;
    }
    drawn.keep_on_failure("house_panel");
}

}  // namespace
