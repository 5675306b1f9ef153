/*
 * Draws two of the editor panel's pages through the whole HUD on a software surface and compares
 * single pixels with the window style's frame colour. The screen's constructor fills the editor
 * model with made-up data; the test then sets the page, draws once, and reads both the panel's
 * widgets and the picture from that same draw. Widget positions count from the side column's
 * corner, so each is moved by that origin before its pixel is looked up. If the HUD cannot be
 * created its pointer stays null, and a test must check that before it draws.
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
#include "ui/panel.h"

namespace {

namespace tu = tavro::ui;
using ScenarioPixelsPage = tavro::app::EditorPanel::Page;

// The editor's screen at 1920 × 1080 over the sample installation, with a
// scenario of 16 missions for 12 players and a filled-in description.
struct ScenarioPixelsScreen {
    // Declared before the HUD, which is created on this surface's renderer: members are destroyed
    // in reverse order, so the HUD goes first and the renderer outlives it.
    tavro_test::render::SoftwareSurface surface{1920, 1080};
    std::unique_ptr<tavro::app::Hud> hud;
    tavro::sim::World world{176, 176};
    tavro::assets::BuildingTable buildings;
    tavro::render::BannerTable banners;

    ScenarioPixelsScreen() {
        hud = tavro::app::Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory,
                                      tavro_test::sample_pixels::sample_colours(), nullptr, false);
        if (!hud) return;
        hud->layout(1920, 1080, 1.0);
        hud->set_editing(true);
        tavro::app::EditorModel& model = hud->editor_model;
        model.name = "North Sea";
        model.width = 500;
        model.height = 350;
        model.mission_limit = 16;
        for (int p = 0; p < 12; ++p) {
            tavro::app::EditorPlayer player;
            player.slot = static_cast<std::uint8_t>(p);
            player.label = "Player " + std::to_string(p + 1);
            model.players.push_back(std::move(player));
        }
        for (int m = 0; m < 16; ++m) {
            tavro::app::EditorMission mission;
            mission.text = "Found a harbour town of 800 inhabitants\nbefore the winter";
            // Each mission has four holders, shifted by one place per mission: mission 0 has
            // players 0, 3, 6 and 9, mission 1 has 2, 5, 8 and 11.
            for (int p = 0; p < 12; ++p) mission.holders.push_back((p + m) % 3 == 0);
            for (int g = 0; g < 32; ++g) {
                // Goals 0, 5, 10 and so on up to 30 are unused, which leaves 25 of the 32 in use;
                // the values run from 0 to 1550 in steps of 50.
                mission.goals.push_back({.label = "Goal " + std::to_string(g + 1),
                                         .value = std::to_string(g * 50),
                                         .used = g % 5 != 0,
                                         .tip = {}});
            }
            model.missions.push_back(std::move(mission));
        }
        const char* rows[] = {"editor.scenario.name_de",     "editor.scenario.name_en",
                              "editor.scenario.briefing_de", "editor.scenario.briefing_en",
                              "editor.scenario.stars",       "editor.scenario.author",
                              "editor.scenario.version",     "editor.scenario.limits"};
        // Paired with the rows above by index, so both arrays need the same eight places in the
        // same order. The hex escape is a single byte and ends before the s, which is no hex
        // digit.
        const char* values[] = {
            "Nordsee", "North Sea", "Die K\xFCste ruft.", "The coast calls.", "3 of 5 stars", "Tavrolan",
            "1.0",     "Yes"};
        for (int r = 0; r < 8; ++r) {
            model.scenario_rows.push_back(
                {.label = tu::tr(rows[r]), .value = values[r], .used = true, .tip = {}});
        }
        model.required_packages.resize(2);
    }

    tavro::render::RgbaImage draw() {
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}};
        hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        return surface.picture();
    }
};

}  // namespace

// The goals and description dialogs over the map of a full-HD screen: the
// frame colour at the left edge of every enabled button the dialog lays
// out, the dialog centred between the tool strip and the screen's edge.
TEST(HudEditorScenarioPixels, GoalsAndDescriptionDialogs) {
    for (const ScenarioPixelsPage page : {ScenarioPixelsPage::goals, ScenarioPixelsPage::scenario}) {
        const std::string name =
            page == ScenarioPixelsPage::goals ? "editor_goals_1920" : "editor_scenario_1920";
        SCOPED_TRACE(name);
        // A new screen for each page, so nothing the goals page leaves in the panel or model
        // reaches the second round.
        ScenarioPixelsScreen screen;
        ASSERT_NE(screen.hud, nullptr);
        ASSERT_NE(screen.hud->editor_panel, nullptr);
        tavro::app::EditorPanel& panel = *screen.hud->editor_panel;
        panel.page = page;
        panel.goal_choice = 9;
        const tavro::render::RgbaImage picture = screen.draw();
        ASSERT_TRUE(panel.dialog());
        const tu::Rect& side = screen.hud->regions.side_panel;
        const tu::Rect frame = panel.dialog_rect();
        // The dialog's x counts from the side column, so side.x turns it into a screen position.
        // The expected centre is 50 + 1862 / 2 = 981, the middle of the span from 50 to 1912.
        EXPECT_EQ(side.x + frame.x + frame.w / 2, 50 + (1920 - 58) / 2);
        const auto edge = tavro_test::sample_pixels::palette_colour(screen.hud->window_style.frame);
        std::size_t checked = 0;
        for (const tu::Form::Widget& w : panel.form.widgets) {
            if (w.kind != tu::Form::Widget::Kind::button || !w.enabled) continue;
            // Dialogs left of the side column have negative form
            // coordinates; they reach pixels the way the drawing takes them.
            const std::int64_t x = std::int64_t{side.x} + tu::to_pixels(w.rect.x, 1.0);
            const std::int64_t y = std::int64_t{side.y} + tu::to_pixels(w.rect.y + w.rect.h / 2, 1.0);
            EXPECT_EQ(tavro_test::sample_pixels::pixel_at(picture, x, y), edge) << w.id;
            ++checked;
        }
        // Without a minimum count the loop would also pass on a form with no enabled buttons.
        EXPECT_GT(checked, page == ScenarioPixelsPage::goals ? 30U : 10U);
        tavro_test::sample_pixels::keep_editor_picture(picture, name);
    }
}
