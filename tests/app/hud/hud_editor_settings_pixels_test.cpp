/*
 * Checks a delayed tooltip by drawing the same rules page at two moments of a clock the test
 * controls. A first draw lays out the grid, the pointer is moved onto one rule, and two more draws
 * follow, one before and one after the clock is advanced. The tip is looked for both as a widget
 * in the form and as a frame-coloured pixel in the picture. The order matters, because the form's
 * widgets describe the latest draw only.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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
#include "ui/panel.h"

namespace {

namespace tu = tavro::ui;
using tavro::app::Hud;
using SettingsPixelsPage = tavro::app::EditorPanel::Page;
using namespace tavro_test::sample_pixels;

// The editor over the sample installation at 1920 × 1080 with the rules
// dialog open: 40 own rules, each with a tip.
struct SettingsScreen {
    tavro_test::render::SoftwareSurface surface{1920, 1080};
    std::unique_ptr<Hud> hud;
    tavro::sim::World world{176, 176};
    tavro::assets::BuildingTable buildings;
    tavro::render::BannerTable banners;

    SettingsScreen() {
        hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory, sample_colours(),
                          nullptr, false);
        if (!hud) return;
        hud->layout(1920, 1080, 1.0);
        hud->set_editing(true);
        tavro::app::EditorModel& model = hud->editor_model;
        model.name = "North Sea";
        model.width = 500;
        model.height = 350;
        model.has_plan = true;
        model.rules_own = true;
        // Every fourth rule, from n = 3 to n = 39, is unused, and the values run from 0 % to 195
        // %. The rule hovered below is n = 4: in use, "Rule 5", 20 %.
        for (int n = 0; n < 40; ++n) {
            model.rules.push_back({.label = "Rule " + std::to_string(n + 1),
                                   .value = std::to_string(5 * n) + " %",
                                   .used = n % 4 != 3,
                                   .tip = "What rule " + std::to_string(n + 1) + " changes in a game."});
        }
        if (hud->editor_panel) hud->editor_panel->page = SettingsPixelsPage::rules;
    }

    tavro::render::RgbaImage draw() {
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}};
        hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        return surface.picture();
    }

    // Adds the side column's origin without scaling, which holds only because the HUD is laid out
    // at scale 1.0.
    std::pair<std::int64_t, std::int64_t> panel_pixel(std::int32_t u, std::int32_t v) const {
        const tu::Rect& side = hud->regions.side_panel;
        return {std::int64_t{side.x} + u, std::int64_t{side.y} + v};
    }
};

}  // namespace

// The rules grid's tip is drawn under the rule the pointer rests on once
// the delay has passed, and not before.
TEST(HudEditorPixels, RulesGridWithItsTooltip) {
    SettingsScreen screen;
    ASSERT_NE(screen.hud, nullptr);
    ASSERT_NE(screen.hud->editor_panel, nullptr);
    tavro::app::EditorPanel& panel = *screen.hud->editor_panel;
    std::uint64_t now = 1'000'000'000;
    // The clock reads the test's variable by reference, so time stands still between draws until
    // the test adds to it.
    panel.clock = [&now] { return now; };
    (void)screen.draw();
    const tu::Form::Widget* rule = nullptr;
    for (const tu::Form::Widget& w : panel.form.widgets) {
        if (w.id == 104) rule = &w;
    }
    ASSERT_NE(rule, nullptr);
    // Copied because later draws change the form's widgets, the tooltip being one of them, and the
    // pointer need not stay valid.
    const tu::Rect button = rule->rect;
    const auto [x, y] = screen.panel_pixel(button.x + 10, button.y + 10);
    screen.hud->mouse(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), false,
                      tu::MouseButton::left);
    // Also confirms that id 104 was the fifth rule.
    EXPECT_EQ(panel.hover_text, "What rule 5 changes in a game.");

    // Searches the widgets as they are at the time of the call, so it has to follow the draw it is
    // meant to judge.
    const auto tip_box = [&]() -> std::optional<tu::Rect> {
        for (const tu::Form::Widget& w : panel.form.widgets) {
            if (w.kind == tu::Form::Widget::Kind::tooltip) return w.rect;
        }
        return std::nullopt;
    };
    const tavro::render::RgbaImage waiting = screen.draw();
    EXPECT_FALSE(tip_box().has_value());
    now += 600'000'000;
    const tavro::render::RgbaImage shown = screen.draw();
    // The tooltip widget's rect is the cell it belongs to, not the box drawn for it, so the point
    // tested is taken 5 units below its lower edge.
    const std::optional<tu::Rect> cell = tip_box();
    ASSERT_TRUE(cell.has_value());
    // The tip's box lies under the rule's cell, framed in the frame colour.
    const auto [bx, by] = screen.panel_pixel(cell->x + 1, cell->y + cell->h + 5);
    const Rgba edge = palette_colour(screen.hud->window_style.frame);
    EXPECT_EQ(pixel_at(shown, bx, by), edge);
    // The same point in the earlier picture must differ, which shows that the colour comes from
    // the tip and not from the grid beneath it.
    EXPECT_NE(pixel_at(waiting, bx, by), edge);
    tavro_test::sample_pixels::keep_editor_picture(shown, "editor_rules_grid_tooltip");
}
