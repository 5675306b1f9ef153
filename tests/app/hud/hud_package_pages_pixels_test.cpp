/*
 * Draws the editor's campaign page on a software renderer and looks for the frame colour at the
 * edges of its buttons and of the dialog itself. The Hud must be laid out and set to editing
 * before the panel and its model are filled, and drawn before the form's widgets are compared with
 * the picture. The widgets give the places to look at, so the test follows the layout instead of
 * fixed points.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "ui/catalogue.h"

namespace {

namespace tu = tavro::ui;
using tavro::app::Hud;
using CampaignPixelsPage = tavro::app::EditorPanel::Page;
namespace campaign_pixels = tavro_test::sample_pixels;

}  // namespace

// The campaign page as a dialog over the editor: a map that is the last of
// two parts, so Add is shaded, the cycle, Take out and Close are framed.
TEST(HudCampaignPixels, TheCampaignDialog) {
    constexpr std::int32_t kWidth = 1024;
    constexpr std::int32_t kHeight = 768;
    tavro_test::render::SoftwareSurface surface(kWidth, kHeight);
    std::unique_ptr<Hud> hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory,
                                           campaign_pixels::sample_colours(), nullptr, false);
    ASSERT_NE(hud, nullptr);
    hud->layout(kWidth, kHeight, 1.0);
    // Comes before the panel is used; the check below ends the test if there is none.
    hud->set_editing(true);
    ASSERT_NE(hud->editor_panel, nullptr);
    tavro::app::EditorModel& model = hud->editor_model;
    model.name = "North Sea";
    // This is the second and last part of "voyage" and is not in "coast".
    model.package_scenario = "north_sea:bay";
    model.campaigns = {{"voyage", {"north_sea:harbour", "north_sea:bay"}}, {"coast", {"north_sea:isle"}}};
    tavro::app::EditorPanel& panel = *hud->editor_panel;
    panel.page = CampaignPixelsPage::campaign;

    tavro::sim::World world{176, 176};
    tavro::assets::BuildingTable buildings;
    tavro::render::BannerTable banners;
    const std::array<std::pair<double, double>, 4> view{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}};
    hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
    const tavro::render::RgbaImage picture = surface.picture();

    ASSERT_TRUE(panel.dialog());
    const campaign_pixels::Rgba edge = campaign_pixels::palette_colour(hud->window_style.frame);
    const tu::Rect& side = hud->regions.side_panel;
    // Counts the enabled buttons checked, since the loop alone would pass if it found none.
    std::size_t framed = 0;
    for (const tu::Form::Widget& w : panel.form.widgets) {
        // A disabled button is shaded in a pattern over its frame.
        if (w.kind != tu::Form::Widget::Kind::button || !w.enabled) continue;
        // Widget rectangles count from the side panel's corner. The point is at half the button's
        // height, away from its corners.
        const std::int64_t x = std::int64_t{side.x} + w.rect.x;
        const std::int64_t y = std::int64_t{side.y} + w.rect.y + w.rect.h / 2;
        // The frame lies within the first pixels of the button's edge.
        bool edged = false;
        // Three pixels are tried from the left edge inwards, and one in the frame colour is
        // enough.
        for (std::int64_t dx = 0; dx < 3; ++dx)
            edged = edged || campaign_pixels::pixel_at(picture, x + dx, y) == edge;
        EXPECT_TRUE(edged) << w.id;
        ++framed;
    }
    // The dialog's frame stands over the map's black.
    const tu::Rect frame = panel.dialog_rect();
    bool framed_dialog = false;
    for (std::int64_t dx = 0; dx < 3; ++dx) {
        framed_dialog = framed_dialog || campaign_pixels::pixel_at(picture, side.x + frame.x + dx,
                                                                   side.y + frame.y + frame.h / 2) == edge;
    }
    EXPECT_TRUE(framed_dialog);
    // Add is disabled and so left out of the count; a fourth enabled button would fail here as a
    // missing one would.
    EXPECT_EQ(framed, 3u) << "the cycle, Take out and Close";
    // The checks on the pixels do not end the test, so this is reached even when one of them has
    // failed.
    tavro_test::sample_pixels::keep_editor_picture(picture, "editor_campaign_page");
}
