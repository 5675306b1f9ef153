/*
 * Runs five cases through one sequence: build a screen, choose the panel's page, draw, fill the
 * editor model, draw again, and compare the second picture with the widgets the panel holds after
 * it. The cases differ only in their page and in a fill function that gets the model and the
 * panel. Most fills touch the model alone; the check list's also moves the panel to a later page,
 * for which it needs a finished layout. The HUD pointer is null when creation fails, so it is
 * asserted before the first draw.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "ui/panel.h"

namespace {

namespace tu = tavro::ui;
namespace tapp = tavro::app;
using SelectionPixelsPage = tapp::EditorPanel::Page;
using namespace tavro_test::sample_pixels;

// The editor's screen at 1024 × 768 over the sample installation, drawn by
// the HUD on a software renderer, its model filled by each case.
struct SelectionPixelsScreen {
    // The HUD draws with this surface's renderer, so the surface stands first: it is built before
    // the HUD and destroyed after it.
    tavro_test::render::SoftwareSurface surface{1024, 768};
    std::unique_ptr<tapp::Hud> hud;
    tavro::sim::World world{176, 176};
    tavro::assets::BuildingTable buildings;
    tavro::render::BannerTable banners;

    SelectionPixelsScreen() {
        hud = tapp::Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory,
                                sample_colours(), nullptr, false);
        if (!hud) return;
        hud->layout(1024, 768, 1.0);
        hud->set_editing(true);
        tapp::EditorModel& model = hud->editor_model;
        model.name = "North Sea";
        model.width = 500;
        model.height = 350;
        model.island_count = 12;
        model.player_count = 2;
    }

    tavro::render::RgbaImage draw() {
        const std::array<std::pair<double, double>, 4> view{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}};
        hud->draw(world, buildings, banners, view, 1000, tavro::sim::PlayerFigures{}, 0);
        return surface.picture();
    }
};

// Sets the title but appends the rows without clearing what is there. That is enough here because
// each case starts from a new screen whose constructor adds no properties.
void selection_pixels_properties(tapp::EditorModel& model, const std::string& title,
                                 const std::vector<std::pair<std::string, std::string>>& rows) {
    model.selection_title = title;
    for (const auto& [name, value] : rows) model.properties.push_back({name, value});
}

}  // namespace

// The selection page for an island, a city and a ship, the sound page and
// the check list as a dialog on its second page: every enabled button's left
// edge in the frame colour where the page laid it out.
TEST(HudEditorSelectionPixels, SelectionSoundAndCheckPages) {
    // Plain functions: a std::function per case compiled some twenty
    // functions of its own.
    struct Case {
        const char* name;
        SelectionPixelsPage page;
        // Only lambdas without captures convert to a plain function pointer, so a case can reach
        // the screen's state only through these two parameters.
        void (*fill)(tapp::EditorModel&, tapp::EditorPanel&);
    };
    const Case cases[] = {
        {"editor_selection_island", SelectionPixelsPage::selection,
         [](tapp::EditorModel& m, tapp::EditorPanel&) {
             // The hex escape is one byte, the multiplication sign in Latin-1; the space after it
             // ends the escape.
             selection_pixels_properties(m, "Island 4 (large, north)",
                                         {{"Size", "48 \xD7 40"},
                                          {"Place", "120, 88"},
                                          {"Climate", "North"},
                                          {"Crops", "Tobacco, Spices"},
                                          {"Cities", "none"}});
             tapp::EditorModel::Island island;
             island.index = 4;
             island.free = true;
             m.island = island;
         }},
        {"editor_selection_city", SelectionPixelsPage::selection,
         [](tapp::EditorModel& m, tapp::EditorPanel&) {
             selection_pixels_properties(m, "Kontor of Harbourtown",
                                         {{"City", "Harbourtown"},
                                          {"Owner", "Anna"},
                                          {"Inhabitants", "340"},
                                          {"Stock", "up to 100 t"}});
             tapp::EditorCity city;
             city.name = "Harbourtown";
             city.owner = "Anna";
             city.room = 3200;
             m.city = city;
         }},
        {"editor_selection_ship", SelectionPixelsPage::selection,
         [](tapp::EditorModel& m, tapp::EditorPanel&) {
             selection_pixels_properties(m, "Ship Swift",
                                         {{"Kind", "Small merchant"}, {"Owner", "Anna"}, {"Holds", "2"}});
             tapp::EditorShip ship;
             // Two holds, in step with the "Holds" row above; only their number is set, their
             // contents keep the defaults.
             ship.cargo.resize(2);
             ship.wares.push_back({1, "Tools", 0});
             ship.targets = {"no stop", "Harbourtown"};
             m.ship = ship;
         }},
        {"editor_sound", SelectionPixelsPage::sound,
         [](tapp::EditorModel& m, tapp::EditorPanel&) {
             // Music is given a volume only, while the effects are switched off and still keep a
             // volume, so the page has to show a volume for a sound that is off.
             m.music_volume = 2600;
             m.effects_on = false;
             m.effects_volume = 1000;
         }},
        {"editor_check_paged", SelectionPixelsPage::check,
         [](tapp::EditorModel& m, tapp::EditorPanel& panel) {
             // Four groups of a heading and six lines make 28 entries, enough to need a second
             // page. The islands named in the text run from 0 to 23.
             for (int group = 0; group < 4; ++group) {
                 m.check_lines.push_back({"Group " + std::to_string(group + 1),
                                          tapp::EditorCheckLine::heading, tapp::EditorCheckLine::none, 0});
                 for (int n = 0; n < 6; ++n) {
                     std::string text =
                         "Island " + std::to_string(group * 6 + n) + " has no coast for a Kontor";
                     if (n % 3 == 1)
                         text += ", and no city can be founded on it before land is painted along its shore";
                     // The second field cycles through 1, 2, 3, 4, 1, 2 within a group, so each of
                     // the four values appears in every group.
                     m.check_lines.push_back({text, static_cast<std::uint8_t>(1 + n % 4),
                                              tapp::EditorCheckLine::island, static_cast<std::uint64_t>(n)});
                 }
             }
             // The second page, as one More shows it.
             panel.layout(m);
             // The history gets the start of the page being left, here row 0, as the place to go
             // back to.
             panel.scroll_history.push_back(0);
             // The layout just done set rows_shown, so it has to come first. If it fitted 10 rows,
             // 0 to 9, the second page starts at row 10.
             panel.scroll = panel.rows_shown;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionPixelsScreen screen;
        ASSERT_NE(screen.hud, nullptr);
        ASSERT_NE(screen.hud->editor_panel, nullptr);
        tapp::EditorPanel& panel = *screen.hud->editor_panel;
        panel.page = c.page;
        // This picture is thrown away. It takes the panel through one draw with the case's page
        // before the fill runs, since the check list's fill lays the panel out and relies on the
        // row count it gets.
        screen.draw();
        c.fill(screen.hud->editor_model, panel);
        // The model has changed since the first draw, so the widgets and the pixels compared below
        // must both come from this one.
        const tavro::render::RgbaImage picture = screen.draw();
        const Rgba edge = palette_colour(screen.hud->window_style.frame);
        const tu::Rect& side = screen.hud->regions.side_panel;
        std::size_t checked = 0;
        for (const tu::Form::Widget& w : panel.form.widgets) {
            if (w.kind != tu::Form::Widget::Kind::button || !w.enabled) continue;
            const std::int64_t x = std::int64_t{side.x} + tu::to_pixels(w.rect.x, 1.0);
            // Half the height puts the point midway down the left edge, clear of the corners: a
            // button 20 high at y 100 is looked at in row 110 of the form.
            const std::int64_t y = std::int64_t{side.y} + tu::to_pixels(w.rect.y + w.rect.h / 2, 1.0);
            EXPECT_EQ(pixel_at(picture, x, y), edge) << w.id;
            ++checked;
        }
        // A page that laid out no enabled buttons would otherwise pass unnoticed.
        EXPECT_GT(checked, 0u);
        if (c.page == SelectionPixelsPage::check) {
            EXPECT_TRUE(panel.dialog());
            // The second draw must have kept the scroll position; a return to 0 would mean the
            // first page was drawn instead.
            EXPECT_GT(panel.scroll, 0u);
        }
        tavro_test::sample_pixels::keep_editor_picture(picture, c.name);
    }
}
