#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "render/banner.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "ui/catalogue.h"
#include "ui/panel.h"

namespace {

namespace tu = tavro::ui;
using tavro::app::Hud;
using EditorPixelsPage = tavro::app::EditorPanel::Page;
using namespace tavro_test::sample_pixels;

// The editor's screen over the sample installation on a software renderer:
// a named map with unsaved changes, two groups of files to open and an own
// scenario the save page's name differs from only in case.
struct EditorScreen {
    tavro_test::render::SoftwareSurface surface;
    std::unique_ptr<Hud> hud;
    tavro::sim::World world{176, 176};
    tavro::assets::BuildingTable buildings;
    tavro::render::BannerTable banners;
    double scale;

    EditorScreen(std::int32_t w, std::int32_t h, double s) : surface(w, h), scale(s) {
        hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory, sample_colours(),
                          nullptr, false);
        if (!hud) return;
        hud->layout(w, h, s);
        hud->set_editing(true);
        tavro::app::EditorModel& model = hud->editor_model;
        model.name = "North Sea";
        model.changed = true;
        model.width = 500;
        model.height = 350;
        model.island_count = 12;
        model.player_count = 4;
        model.can_undo = true;
        model.notice = "Saved: North Sea";
        model.landscapes = {"Northern islands", "Southern islands"};
        for (int n = 0; n < 8; ++n) {
            model.files.push_back(
                {"Scenario " + std::to_string(n + 1), n < 5 ? "Own scenarios" : "Saved games"});
        }
        model.own_scenarios = {"north sea"};
    }

    tavro::render::RgbaImage draw() {
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}};
        hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        return surface.picture();
    }

    // A point of the panel's form in layout units, in screen pixels.
    std::pair<std::int64_t, std::int64_t> panel_pixel(std::int32_t u, std::int32_t v) const {
        const tu::Rect& side = hud->regions.side_panel;
        return {std::int64_t{side.x} + tu::to_pixels(u, scale),
                std::int64_t{side.y} + tu::to_pixels(v, scale)};
    }
};

}  // namespace

// The side column shows each of the map's own pages: the frame colour at
// the left edge of every enabled button and field the page lays out, at
// the HUD's scale, under the minimap.
TEST(HudEditorPixels, TheMapsOwnPagesInTheSideColumn) {
    struct Size {
        std::int32_t w, h;
        double s;
    };
    for (const Size size : {Size{1024, 768, 1.0}, Size{2048, 1536, 2.0}}) {
        for (const EditorPixelsPage page : {EditorPixelsPage::document, EditorPixelsPage::new_map,
                                            EditorPixelsPage::open, EditorPixelsPage::save}) {
            const std::string name = "editor_page_" + std::to_string(static_cast<int>(page)) + "_scale_" +
                                     std::to_string(static_cast<int>(size.s));
            SCOPED_TRACE(name);
            EditorScreen screen(size.w, size.h, size.s);
            ASSERT_NE(screen.hud, nullptr);
            ASSERT_NE(screen.hud->editor_panel, nullptr);
            tavro::app::EditorPanel& panel = *screen.hud->editor_panel;
            if (page == EditorPixelsPage::save) {
                panel.ask_name("North Sea");
            } else if (page != EditorPixelsPage::document) {
                panel.page = page;
            }
            const tavro::render::RgbaImage picture = screen.draw();
            const Rgba edge = palette_colour(screen.hud->window_style.frame);
            std::size_t checked = 0;
            for (const tu::Form::Widget& w : panel.form.widgets) {
                // A disabled button is shaded in a pattern over its frame.
                const bool framed = w.kind == tu::Form::Widget::Kind::field ||
                                    (w.kind == tu::Form::Widget::Kind::button && w.enabled);
                if (!framed) continue;
                const auto [x, y] = screen.panel_pixel(w.rect.x, w.rect.y + w.rect.h / 2);
                EXPECT_EQ(pixel_at(picture, x, y), edge) << w.id;
                ++checked;
            }
            EXPECT_EQ(checked > 0, page != EditorPixelsPage::document);
            // The page lies under the minimap, which keeps its place.
            EXPECT_GE(panel.top, 12 + 176);
            tavro_test::sample_pixels::keep_editor_picture(picture, name);
        }
    }
}

// The chrome over the map at both scales: the File menu open over the
// tool strip, the hovered tool's hint in the status line.
TEST(HudEditorPixels, OpenFileMenuIconsAndStatusHint) {
    struct Size {
        std::int32_t w, h;
        double s;
    };
    for (const Size size : {Size{1024, 768, 1.0}, Size{2048, 1536, 2.0}}) {
        const std::string name = "editor_chrome_scale_" + std::to_string(static_cast<int>(size.s));
        SCOPED_TRACE(name);
        EditorScreen screen(size.w, size.h, size.s);
        ASSERT_NE(screen.hud, nullptr);
        ASSERT_NE(screen.hud->editor_chrome, nullptr);
        tavro::app::EditorChrome& chrome = *screen.hud->editor_chrome;

        // Hovering the land tool shows its hint.
        chrome.layout(screen.hud->editor_model, screen.hud->chrome_model, std::nullopt);
        const tu::Form::Widget* land = tavro_test::editor_panel::widget(
            chrome.form,
            tavro::app::EditorChrome::kFirstTool + static_cast<std::int32_t>(tavro::app::EditorTool::land));
        ASSERT_NE(land, nullptr);
        const auto [lx, ly] = tavro_test::editor_panel::centre(chrome.form, land->rect);
        screen.hud->mouse(lx, ly, false, tu::MouseButton::left);
        EXPECT_EQ(chrome.hint(screen.hud->chrome_model), tu::tr("editor.tool.land"));
        const tavro::render::RgbaImage hinted = screen.draw();
        tavro_test::sample_pixels::keep_editor_picture(hinted, name + "_hint");

        chrome.menu = 0;
        chrome.menu_open = true;
        const tavro::render::RgbaImage menu = screen.draw();
        const tu::Rect open = chrome.menu_rect();
        ASSERT_GT(open.w, 0);
        const Rgba edge = palette_colour(screen.hud->window_style.frame);
        const auto px = [&](std::int32_t u) { return tu::to_pixels(u, size.s); };
        EXPECT_EQ(pixel_at(menu, px(open.x), px(open.y + open.h / 2)), edge) << "the menu's frame";
        // The menu hides the tool strip under it but not the side column.
        EXPECT_NE(pixel_at(menu, px(open.x + open.w + 1), px(open.y + open.h / 2)), edge);
        tavro_test::sample_pixels::keep_editor_picture(menu, name + "_file_menu");
    }
}
