/*
 * Checks that a Hud makes the main menu from its layout files, passes mouse, wheel, keys and text
 * on to it, and draws it in a frame of 1024 by 768 units. Some tests build the Hud from files
 * through MenuFiles, the others take a bare Hud and put a menu in with mm::give_main_menu. Input
 * goes in through the Hud's own methods, and the results are read from menu_events and from the
 * menu's fields. The menu takes clicks and text only while menu_open is set, so each test sets it
 * before sending input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "ui/font.h"

namespace hud_main_menu_cases {

namespace mm = tavro_test::main_menu;
using tavro::app::Hud;
using tavro::app::MainMenu;
using tavro::app::MenuEvent;
using tavro::ui::MouseButton;
using Page = MainMenu::Page;
using namespace tavro_test::sample_pixels;

// The interface's files with the main menu's four layouts of the tests; a
// fill of colour kFill covers the main page.
constexpr std::uint8_t kFill = 250;

struct MenuFiles : tavro_test::hud::HudFiles {
    MenuFiles() {
        // The fill is as large as the whole frame, so a pixel close to either end of it shows
        // where the frame lies at a given scale.
        tavro::assets::Gadget ground = mm::menu_gadget(30001, 8, 0, 0, 1024, 768);
        ground.colour = {kFill, kFill};
        tavro::assets::GadgetLayout base = mm::base_layout(false);
        base.gadgets.insert(base.gadgets.begin(), ground);
        files["BASE.GAD"] = tavro_test::hud::layout_text(base.gadgets);
        files["HOST.GAD"] = tavro_test::hud::layout_text(mm::host_layout().gadgets);
        files["MISSION.GAD"] = tavro_test::hud::layout_text(mm::mission_layout().gadgets);
        files["FARBWAHL.GAD"] = tavro_test::hud::layout_text(mm::colour_layout().gadgets);
    }

    // Tests that only look at state pass a null renderer; the drawing test passes its surface's
    // renderer.
    std::unique_ptr<Hud> made(SDL_Renderer* renderer) {
        return tavro_test::hud::hud_from_files(folder.path, files, true, renderer, sample_colours(), nullptr);
    }
};

// A click is a press and a release at the same point, and both halves have to be sent.
void click(Hud& hud, mm::Point p, MouseButton button = MouseButton::left) {
    hud.mouse(p.x, p.y, true, button);
    hud.mouse(p.x, p.y, false, button);
}

// The point is in menu units and is scaled before the offset in window pixels is added: {10, 20}
// with dx 128 becomes {138, 20}, and with scale 2 and no offset {20, 40}.
mm::Point shifted(mm::Point p, std::int32_t dx, std::int32_t dy, double scale = 1.0) {
    return {static_cast<std::int32_t>(dx + p.x * scale), static_cast<std::int32_t>(dy + p.y * scale)};
}

TEST(HudMainMenu, TheMenuAndItsWindowsNeedTheFirstTwoLayouts) {
    for (const char* missing : {"", "BASE.GAD", "HOST.GAD", "MISSION.GAD"}) {
        SCOPED_TRACE(missing);
        MenuFiles files;
        files.files.erase(missing);
        const std::unique_ptr<Hud> hud = files.made(nullptr);
        ASSERT_NE(hud, nullptr);
        // Without the base or the host layout all three menus stay null, though the Hud itself is
        // still made. Without the mission layout only the mission panel is lacking.
        const bool made = std::string(missing) != "BASE.GAD" && std::string(missing) != "HOST.GAD";
        EXPECT_EQ(hud->main_menu != nullptr, made);
        EXPECT_EQ(hud->display_menu != nullptr, made);
        EXPECT_EQ(hud->keys_menu != nullptr, made);
        // The checks below go through main_menu, which is null in these rounds.
        if (!made) continue;
        EXPECT_EQ(hud->main_menu->mission_panel.has_value(), std::string(missing) != "MISSION.GAD");
        // The four forms take the menus' look; the preview its colours.
        const tavro::assets::Palette palette = sample_colours();
        // A form's style holds palette indices, so the expected value is the index nearest to the
        // colour, not the colour itself.
        const std::uint8_t frame = tavro::ui::nearest_colour(palette, 12, 8, 4);
        EXPECT_EQ(hud->main_menu->buttons.style.frame, frame);
        EXPECT_EQ(hud->main_menu->settings_menu.form.style.frame, frame);
        EXPECT_EQ(hud->main_menu->mods_menu.form.style.frame, frame);
        EXPECT_EQ(hud->main_menu->update_menu.form.style.frame, frame);
        EXPECT_EQ(hud->main_menu->settings_menu.preview_colours[0],
                  tavro::ui::nearest_colour(palette, 30, 60, 110));
        EXPECT_EQ(hud->main_menu->settings_menu.preview_colours[7],
                  tavro::ui::nearest_colour(palette, 255, 255, 255));
    }
}

TEST(HudMainMenu, TheMouseReachesTheMenuAtItsOrigin) {
    MenuFiles files;
    const std::unique_ptr<Hud> hud = files.made(nullptr);
    ASSERT_TRUE(hud && hud->main_menu);
    // At 1280 by 768 the scale is 1 and the frame is centred: (1280 - 1024) / 2 = 128.
    hud->layout(1280, 768, 0.0);
    hud->menu_open = true;
    // The frame stands 128 pixels in from the left.
    click(*hud, mm::base_button(30006));
    EXPECT_TRUE(hud->menu_events.empty()) << "the same point without the frame's offset";
    // The right button is tried on the correct point first, so that the missing event can only be
    // due to the button.
    click(*hud, shifted(mm::base_button(30006), 128, 0), MouseButton::right);
    EXPECT_TRUE(hud->menu_events.empty());
    click(*hud, shifted(mm::base_button(30006), 128, 0));
    ASSERT_EQ(hud->menu_events.size(), 1u);
    EXPECT_EQ(hud->menu_events[0].kind, MenuEvent::Kind::quit);

    // At twice the size the frame fills the window from its corner.
    hud->menu_events.clear();
    hud->layout(2048, 1536, 0.0);
    // The panel and the button form each keep a scale of their own; if the two differed, clicks
    // would miss the buttons as drawn.
    EXPECT_EQ(hud->main_menu->main_panel->scale, 2.0);
    EXPECT_EQ(hud->main_menu->buttons.scale, 2.0);
    click(*hud, shifted(mm::base_button(30002), 0, 0, 2.0));
    EXPECT_EQ(hud->main_menu->page, Page::games);
    EXPECT_TRUE(hud->menu_events.empty());

    hud->menu_open = false;
    // The click before led to the games page. Without this step the quit button would not be on
    // the page, and the last check would pass even if a hidden menu took clicks.
    hud->main_menu->page = Page::main;
    click(*hud, shifted(mm::base_button(30006), 0, 0, 2.0));
    EXPECT_TRUE(hud->menu_events.empty()) << "a hidden menu takes no clicks";
}

TEST(HudMainMenu, TheWheelAndEscapeReachTheMenu) {
    Hud hud;
    MainMenu& menu = mm::give_main_menu(hud);
    hud.layout(1024, 768, 0.0);
    hud.menu_open = true;
    menu.page = Page::games;
    menu.list_mode = 1;
    // Twenty names are more than the list shows at once, so one step of the wheel moves list_top
    // from 0 to 1.
    menu.slots.names.assign(20, "Game");
    EXPECT_TRUE(hud.panel_wheel(500, 300, -1));
    EXPECT_EQ(menu.list_top, 1u);
    hud.display_open = true;
    EXPECT_TRUE(hud.panel_wheel(500, 300, -1)) << "the menu's wheel, though the window over it takes it";
    EXPECT_EQ(menu.list_top, 1u);
    hud.display_open = false;

    // The result tells whether there was a page to leave: true from the games page, false on the
    // main page, where the menu stays open.
    EXPECT_TRUE(hud.back());
    EXPECT_EQ(menu.page, Page::main);
    EXPECT_FALSE(hud.back()) << "Escape on the main page does nothing";
    EXPECT_EQ(menu.page, Page::main);
    EXPECT_TRUE(hud.menu_open);
}

TEST(HudMainMenu, KeysAndTextReachTheNameWhileItIsEdited) {
    Hud hud;
    MainMenu& menu = mm::give_main_menu(hud);
    hud.menu_open = true;
    EXPECT_FALSE(hud.takes_text()) << "no name is edited";
    // With no name being edited, text and Return must be dropped without a trace in the name or in
    // the events.
    hud.type_text("Ann");
    hud.type_key(13);
    EXPECT_TRUE(menu.player_name.empty());
    EXPECT_TRUE(hud.menu_events.empty());

    mm::edit_name(hud, "Bay");
    EXPECT_TRUE(hud.takes_text());
    // Keys arrive as control characters: 8 removes the last letter, 1 marks the whole name so that
    // the next text replaces it, and 10 ends the editing and reports a speech event.
    hud.type_key(8);
    EXPECT_EQ(menu.player_name, "Ba");
    hud.type_key(1);
    hud.type_text("Ann");
    EXPECT_EQ(menu.player_name, "Ann") << "Ctrl+A marked the name";
    hud.type_key(10);
    ASSERT_EQ(hud.menu_events.size(), 1u) << "Shift+Return is Return here";
    EXPECT_EQ(hud.menu_events[0].kind, MenuEvent::Kind::speech);
    EXPECT_FALSE(hud.takes_text());

    mm::edit_name(hud, "Bay");
    hud.menu_open = false;
    EXPECT_FALSE(hud.takes_text()) << "a hidden menu takes no text";
}

TEST(HudMainMenu, TheEndScreenLeadsToTheMainPage) {
    Hud hud;
    MainMenu& menu = mm::give_main_menu(hud);
    // The menu is left on another page in the middle of editing a name, so closing the end screen
    // has to reset both.
    menu.page = Page::colour;
    menu.editing_name = true;
    hud.end_screen_open = true;
    hud.menu_open = true;
    hud.close_end_screen(tavro::app::EndScreen::Choice::main_menu);
    EXPECT_TRUE(hud.menu_open);
    EXPECT_EQ(menu.page, Page::main);
    EXPECT_FALSE(menu.editing_name);
}

// The main page is drawn in the frame at the menu's scale, the display
// window over it.
TEST(HudMainMenu, TheMenuIsDrawnInItsFrameWithTheDisplayWindowOver) {
    const struct {
        std::int32_t width;
        std::int32_t height;
        std::int32_t left;
        double scale;
    } cases[] = {{1280, 768, 128, 1.0}, {2048, 1536, 0, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        MenuFiles files;
        tavro_test::render::SoftwareSurface surface{c.width, c.height};
        const std::unique_ptr<Hud> hud = files.made(surface.renderer);
        ASSERT_TRUE(hud && hud->main_menu);
        hud->layout(c.width, c.height, 1.0);
        hud->menu_open = true;
        hud->draw_menu();
        tavro::render::RgbaImage picture = surface.picture();
        // Only x is taken through the scale: 10 units are pixel 138 in the first case and pixel 20
        // in the second.
        EXPECT_EQ(pixel_at(picture, c.left + static_cast<std::int32_t>(10 * c.scale), 10),
                  palette_colour(kFill));
        EXPECT_EQ(pixel_at(picture, c.left + static_cast<std::int32_t>(1014 * c.scale), c.height - 10),
                  palette_colour(kFill));
        // In the second case the frame begins at the window's left edge, so there is no pixel to
        // its left to look at.
        if (c.left > 0) {
            EXPECT_EQ(pixel_at(picture, c.left - 2, 10), palette_colour(0)) << "outside the frame";
        }
        keep_on_failure(picture, "hud_main_menu");

        hud->display_model = tavro::app::DisplayModel{};
        hud->display_open = true;
        hud->draw_menu();
        picture = surface.picture();
        const tavro::ui::Rect window = hud->display_rect();
        // The fill must be covered at the middle of the window but still show near the frame's
        // corner, which proves that the menu was drawn as well.
        EXPECT_NE(pixel_at(picture, window.x + window.w / 2, window.y + window.h / 2), palette_colour(kFill));
        EXPECT_EQ(pixel_at(picture, c.left + static_cast<std::int32_t>(10 * c.scale), 10),
                  palette_colour(kFill))
            << "the menu beside the window";
        keep_on_failure(picture, "hud_main_menu_display");
    }
}

}  // namespace hud_main_menu_cases
