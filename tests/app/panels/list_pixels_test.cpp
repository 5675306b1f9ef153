/*
 * Draws the ship list through the whole interface into a software surface and checks the resulting
 * pixels. DrawnList sets up the world, hands it to the Hud, draws two frames and keeps a picture;
 * the test then compares that picture with the sprites and gadget positions of the layout. The Hud
 * may fail to be created, so a test has to check `hud` before it uses anything else.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "app/panels/list_panel.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "tests/app/panels/ship_fixture.h"
#include "tests/app/panels/unit_fixture.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_interface.h"

namespace tavro_test::panels {
namespace {

using tavro::app::Hud;
using namespace tavro_test::sample_pixels;

// The ship town's player with 14 ships, one of them on a route and one
// under way, its ship list drawn by the interface.
struct DrawnList {
    // The order of the members matters: the Hud draws with the surface's renderer and holds
    // pointers into `t`. Members are destroyed in reverse, so the Hud, declared after both, goes
    // before them.
    tavro_test::render::SoftwareSurface surface{1024, 768};
    tavro::render::RgbaImage picture;
    ShipTown t;
    std::unique_ptr<Hud> hud;
    tavro::render::BannerTable banners;

    DrawnList() {
        // Nine ships join the five of this player that the town already has. The 14 rows are one
        // more than a page holds, which brings up the next-page button.
        for (std::uint32_t id = 10; id < 19; ++id) t.add(id, 12, 19, 0);
        t.ship(kAtKontor).route_active = true;
        t.ship(kAtKontor).route.stops[1].target.kind = ts::Target::kCity;
        t.ship(kAtYard).activity = 1;
        hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory, sample_colours(),
                          nullptr, false);
        // Leaves `hud` null and the picture empty; a constructor cannot use a fatal assertion, so
        // the test makes that check.
        if (!hud) return;
        hud->layout(1024, 768, 1.0);
        hud->player = 0;
        hud->simulation = t.simulation.get();
        hud->buildings = &t.table;
        hud->figures = &t.figures;
        tp::Selection list;
        list.kind = tp::Selection::Kind::ship_list;
        hud->set_selection(list);
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
        // The first frame refreshes the panel, the second draws what it shows.
        for (int frame = 0; frame < 2; ++frame)
            hud->draw(t.world, t.table, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        // Taken after the second frame; the pixel checks read this picture and not the surface.
        picture = surface.picture();
    }
    Rgba at(std::int64_t x, std::int64_t y) const { return pixel_at(picture, x, y); }
    // The middle pixel of the sprite as drawn at the gadget.
    void expect_sprite(const ta::Gadget& g, std::uint32_t sprite, const std::string& what) const {
        const ta::IndexedImage image = tools_sprite(sprite);
        const std::uint32_t px = image.width / 2, py = image.height / 2;
        // A transparent middle would show the background, and the comparison below would say
        // nothing about the sprite. A failure ends this helper alone, and the test goes on.
        ASSERT_NE(image.opaque.at(py * image.width + px), 0) << what;
        // Gadget positions count from the side panel, so kSideX is added to x. The sprite holds
        // palette indices, which become colours before they are compared.
        EXPECT_EQ(at(kSideX + g.position[0] + static_cast<int>(px), g.position[1] + static_cast<int>(py)),
                  palette_colour(image.pixels[py * image.width + px]))
            << what;
    }
    void keep_on_failure(const std::string& name) const {
        tavro_test::sample_pixels::keep_on_failure(picture, name);
    }
};

TEST(ListPixels, TheShipListDrawsItsRowsIconsAndPageButton) {
    DrawnList drawn;
    ASSERT_NE(drawn.hud, nullptr);
    std::optional<tp::PanelContext> context;
    // The Hud returns its current panel by a base type; the cast gives null if the selection
    // opened some other panel.
    auto* shown = dynamic_cast<tp::ListPanel*>(drawn.hud->selection_panel(context));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->rows.size(), 14U);
    const ta::GadgetLayout layout = *unit_layout("SHIPLIST.GAD");
    const std::int32_t row_sprite = layout.find(61051)->graphic;
    // Route, under way, idle.
    const std::int32_t icons[3] = {0, 2, 1};
    for (std::int32_t i = 0; i < 3; ++i) {
        // The row's icon is checked as well as its pixels, so a failure tells a wrong state from a
        // wrong drawing.
        EXPECT_EQ(shown->rows[static_cast<std::size_t>(i)].icon, icons[i]);
        drawn.expect_sprite(*layout.find(61051 + i), static_cast<std::uint32_t>(row_sprite + icons[i]),
                            "row " + std::to_string(i));
    }
    // The names are drawn over their lines: some pixel of the text box is
    // neither the line's frame nor the background below it.
    for (std::int32_t i = 0; i < 13; ++i) {
        const ta::Gadget& name = *layout.find(61031 + i);
        const ta::Gadget& frame = *layout.find(61011 + i);
        // The reference colour is taken two pixels inside the right end of the line's frame. One
        // differing pixel in the first 60 columns of the name is enough, and it ends both loops.
        const Rgba plain = drawn.at(kSideX + frame.position[0] + frame.size[0] - 2, name.position[1] + 6);
        bool inked = false;
        for (int x = 0; x < 60 && !inked; ++x) {
            for (int y = 0; y < name.size[1] && !inked; ++y)
                inked = drawn.at(kSideX + name.position[0] + x, name.position[1] + y) != plain;
        }
        EXPECT_TRUE(inked) << "line " << i;
    }
    // A further page: the next-page button, no previous-page button.
    const ta::Gadget& next = *layout.find(61005);
    drawn.expect_sprite(next, static_cast<std::uint32_t>(next.graphic), "next page");
    const ta::Gadget& previous = *layout.find(61006);
    const ta::IndexedImage back = tools_sprite(static_cast<std::uint32_t>(previous.graphic));
    // The button's place is known although it is hidden: the pixel where its middle would be must
    // not have the sprite's colour there.
    EXPECT_NE(drawn.at(kSideX + previous.position[0] + static_cast<int>(back.width / 2),
                       previous.position[1] + static_cast<int>(back.height / 2)),
              palette_colour(back.pixels[back.height / 2 * back.width + back.width / 2]));
    // Comes last, so that a failure of any check above is known by then.
    drawn.keep_on_failure("ship_list");
}

}  // namespace
}  // namespace tavro_test::panels
