#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/player_models.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "ui/panel.h"

namespace {

namespace tu = tavro::ui;
using tavro::app::Hud;
using PlayersPixelsPage = tavro::app::EditorPanel::Page;
using PlayersPixelsParty = tavro::app::EditorNeutral;
using namespace tavro_test::sample_pixels;

// Twelve players, the first four at war with each other where their rows
// differ by two, trading where they differ by one, natives with villages,
// pirates and the trader, as the editor's players pages show them.
tavro::app::EditorModel players_pixels_model() {
    tavro_test::editor_panel::PlayersModel built;
    built.players(12)
        .factions(2)
        .parties({PlayersPixelsParty::natives, PlayersPixelsParty::pirates, PlayersPixelsParty::trader}, true)
        .standing(0, 1, true, true)
        .standing(0, 2, false, false)
        .standing(1, 3, false, false)
        .standing(2, 3, true, true)
        .towards(0, 0, {.peace = false, .trade = false, .goodwill = 0})
        .towards(1, 0, {.goodwill = 5000})
        .towards(1, 1, {.peace = true, .trade = false, .lasting = true});
    return built.build();
}

// The sample installation's HUD on a software surface, for its fonts,
// sprites and window style.
struct PlayersScreen {
    tavro_test::render::SoftwareSurface surface;
    std::unique_ptr<Hud> hud;
    tavro::sim::World world{176, 176};
    tavro::assets::BuildingTable buildings;
    tavro::render::BannerTable banners;

    PlayersScreen(std::int32_t w, std::int32_t h) : surface(w, h) {
        hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory, sample_colours(),
                          nullptr, false);
        if (!hud) return;
        hud->layout(w, h, 1.0);
        hud->set_editing(true);
        hud->editor_model = players_pixels_model();
    }

    // The whole editor screen with the panel's page as a dialog over it.
    tavro::render::RgbaImage draw_screen() {
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}};
        hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        return surface.picture();
    }

    // A panel of its own on a screen of w × h units, drawn from the corner.
    tavro::render::RgbaImage draw_panel(tavro::app::EditorPanel& panel) {
        SDL_SetRenderDrawColor(surface.renderer, 0, 0, 0, 255);
        SDL_RenderClear(surface.renderer);
        panel.form.style = hud->window_style;
        hud->ui->draw(panel.draw(hud->editor_model, hud->ui->fonts(1.0)), 0, 0, 1.0);
        return surface.picture();
    }
};

// Each enabled button's left edge in the frame colour: the form drew it
// where it laid it out, converted to pixels as every form converts (a
// dialog's units left of the side column are negative). Gives the number of buttons looked at.
std::size_t players_check_frames(const tavro::render::RgbaImage& picture, const tu::Form& form,
                                 std::int32_t origin_x, std::int32_t origin_y, const Rgba& edge) {
    std::size_t checked = 0;
    for (const tu::Form::Widget& w : form.widgets) {
        if (w.kind != tu::Form::Widget::Kind::button || !w.enabled) continue;
        EXPECT_EQ(pixel_at(picture, std::int64_t{origin_x} + tu::to_pixels(w.rect.x, 1.0),
                           std::int64_t{origin_y} + tu::to_pixels(w.rect.y + w.rect.h / 2, 1.0)),
                  edge)
            << w.id;
        ++checked;
    }
    return checked;
}

}  // namespace

// The three tables as dialogs over the editor at 1920 × 1080.
TEST(HudEditorPlayersPixels, TablesOnAWideScreen) {
    PlayersScreen screen(1920, 1080);
    ASSERT_NE(screen.hud, nullptr);
    ASSERT_NE(screen.hud->editor_panel, nullptr);
    tavro::app::EditorPanel& panel = *screen.hud->editor_panel;
    const Rgba edge = palette_colour(screen.hud->window_style.frame);
    for (const PlayersPixelsPage page :
         {PlayersPixelsPage::players, PlayersPixelsPage::relations, PlayersPixelsPage::neutrals}) {
        const std::string name = "editor_players_table_" + std::to_string(static_cast<int>(page));
        SCOPED_TRACE(name);
        panel.page = page;
        panel.player_row = 1;
        const tavro::render::RgbaImage picture = screen.draw_screen();
        EXPECT_EQ(panel.page, page);
        EXPECT_TRUE(panel.dialog());
        // All twelve rows fit the dialog at this height.
        EXPECT_EQ(panel.rows_shown, page == PlayersPixelsPage::neutrals ? 13u : 14u);
        const tu::Rect& side = screen.hud->regions.side_panel;
        EXPECT_GT(players_check_frames(picture, panel.form, side.x, side.y, edge), 10u);
        tavro_test::sample_pixels::keep_editor_picture(picture, name);
    }
}

// The narrow pages a panel lays out on a screen of 640 × 480 units, where
// the dialog leaves less than 600 units for the page.
TEST(HudEditorPlayersPixels, NarrowPagesOnASmallScreen) {
    PlayersScreen screen(640, 480);
    ASSERT_NE(screen.hud, nullptr);
    const Rgba edge = palette_colour(screen.hud->window_style.frame);
    for (const PlayersPixelsPage page :
         {PlayersPixelsPage::players, PlayersPixelsPage::relations, PlayersPixelsPage::neutrals}) {
        const std::string name = "editor_players_narrow_" + std::to_string(static_cast<int>(page));
        SCOPED_TRACE(name);
        tavro::app::EditorPanel panel;
        panel.screen_width = 640;
        panel.screen_height = 480;
        panel.side_left = 0;
        panel.page = page;
        panel.player_row = 1;
        const tavro::render::RgbaImage picture = screen.draw_panel(panel);
        EXPECT_EQ(panel.page, page);
        EXPECT_EQ(panel.dialog_rect().w, 582);
        // The narrow pages' own widgets, not the tables' tabs.
        EXPECT_EQ(tavro_test::editor_panel::widget(panel.form, 180), nullptr);
        EXPECT_GT(players_check_frames(picture, panel.form, 0, 0, edge), 1u);
        tavro_test::sample_pixels::keep_editor_picture(picture, name);
    }
}
