#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "tests/app/sample_folders.h"
#include "tests/app/sample_pixels.h"
#include "tests/render/sdl/software_surface.h"
#include "ui/form.h"

namespace hud_menu_pixels_cases {

using tavro::app::Hud;
using tavro::app::MainMenu;
using tavro::app::ModsMenu;
using tavro::app::ModsModel;
using tavro::ui::Form;
using tavro::ui::MouseButton;
using tavro::ui::Rect;
using namespace tavro_test::sample_pixels;

constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 768;

// The sample's menus at 1024 × 768, where the menu's units are pixels.
struct MenuScreen {
    tavro_test::render::SoftwareSurface surface{kWidth, kHeight};
    std::unique_ptr<Hud> hud = Hud::create(surface.renderer, tavro_test::viewer::Sample::get().directory,
                                           sample_colours(), nullptr, false);

    MenuScreen() {
        if (!hud || !hud->main_menu) return;
        hud->layout(kWidth, kHeight, 1.0);
        hud->menu_open = true;
    }
    // The mouse moved there with no button held, then the menu drawn.
    tavro::render::RgbaImage drawn_with_mouse_at(std::int32_t x, std::int32_t y) {
        hud->draw_menu();
        hud->mouse(x, y, false, MouseButton::left);
        hud->draw_menu();
        return surface.picture();
    }
};

ModsModel::Entry package(const std::string& id, bool on) {
    ModsModel::Entry entry;
    entry.id = id;
    entry.path = "/mods/" + id;
    entry.name = id;
    entry.version = "1.0";
    entry.state = on ? ModsModel::Entry::on : ModsModel::Entry::off;
    entry.turned_on = on;
    return entry;
}

const Form::Widget* widget(const Form& form, std::int32_t id) {
    for (const Form::Widget& w : form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

// A check box on the selected (black) row stands out from the row, with the
// mouse over it or not, and so does the mark of a package that is on; a
// hovered row is told from the selected one and from the page.
TEST(HudMenuPixels, TheSelectedRowsCheckBoxShows) {
    const struct {
        const char* name;
        bool on;
        bool hovered;
    } cases[] = {
        {"a package that is off", false, false},
        {"a package that is on", true, false},
        {"a package that is off, the mouse over its box", false, true},
        {"a package that is on, the mouse over its box", true, true},
    };
    MenuScreen screen;
    ASSERT_TRUE(screen.hud && screen.hud->main_menu);
    MainMenu& menu = *screen.hud->main_menu;
    menu.page = MainMenu::Page::mods;
    const Form& form = menu.mods_menu.form;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menu.mods.entries = {package("harbours", c.on), package("quarries", true)};
        menu.mods_menu.has_selection = true;
        menu.mods_menu.selected_row = 0;
        menu.mods_menu.layout(menu.mods);
        // Copies: every draw lays the widgets out anew.
        const Form::Widget* check_widget = widget(form, ModsMenu::kFirstCheck);
        const Form::Widget* row_widget = widget(form, ModsMenu::kFirstRow);
        ASSERT_TRUE(check_widget && row_widget);
        const Rect check = check_widget->rect;
        const Rect row = row_widget->rect;
        // The box is 18 pixels square in the middle of the check's height,
        // its inside 2 pixels in, the mark 5 pixels in.
        const std::int32_t box_x = check.x;
        const std::int32_t box_y = check.y + (check.h - 18) / 2;
        const tavro::render::RgbaImage picture =
            c.hovered ? screen.drawn_with_mouse_at(check.x + check.w / 2, check.y + check.h / 2)
                      : screen.drawn_with_mouse_at(kWidth / 2, 20);
        EXPECT_EQ(form.hovered == std::optional<std::int32_t>(ModsMenu::kFirstCheck), c.hovered);

        const Rgba selected = pixel_at(picture, row.x + 2, box_y + 9);
        const Rgba inside = pixel_at(picture, box_x + 3, box_y + 3);
        EXPECT_EQ(selected, palette_colour(form.style.active)) << "the selected row";
        EXPECT_NE(inside, selected) << "the box";
        if (c.on) {
            EXPECT_NE(pixel_at(picture, box_x + 9, box_y + 9), inside) << "the mark";
        } else {
            EXPECT_EQ(pixel_at(picture, box_x + 9, box_y + 9), inside) << "no mark";
        }
        if (c.on && c.hovered) keep_menu_picture(picture, "mods_page_hovered_check_box");
        keep_on_failure(picture, "mods_page");
    }

    // The other row hovered at its free end, left of its box.
    const Form::Widget* other = widget(form, ModsMenu::kFirstRow + 1);
    ASSERT_NE(other, nullptr);
    const std::int32_t x = other->rect.x + 2;
    const std::int32_t y = other->rect.y + other->rect.h / 2;
    other = nullptr;  // the draws lay the widgets out anew
    EXPECT_EQ(pixel_at(screen.drawn_with_mouse_at(kWidth / 2, 20), x, y), palette_colour(form.style.face))
        << "the page under a row neither selected nor hovered";
    const Rgba hovered = pixel_at(screen.drawn_with_mouse_at(x, y), x, y);
    EXPECT_NE(hovered, palette_colour(form.style.face));
    EXPECT_NE(hovered, palette_colour(form.style.active)) << "a hovered row is not a selected one";
}

// A hovered button of the main page and of the mods page stands out from its
// face and from a pressed (black) one.
TEST(HudMenuPixels, AHoveredButtonIsLighterThanItsFace) {
    const struct {
        const char* name;
        MainMenu::Page page;
    } cases[] = {{"the main page", MainMenu::Page::main}, {"the mods page", MainMenu::Page::mods}};
    MenuScreen screen;
    ASSERT_TRUE(screen.hud && screen.hud->main_menu);
    MainMenu& menu = *screen.hud->main_menu;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menu.page = c.page;
        screen.hud->draw_menu();
        const Form& form = c.page == MainMenu::Page::mods ? menu.mods_menu.form : menu.buttons;
        const Form::Widget* button = nullptr;
        for (const Form::Widget& w : form.widgets) {
            if (w.kind == Form::Widget::Kind::button && w.enabled && !w.on) button = &w;
        }
        ASSERT_NE(button, nullptr);
        const Rect r = button->rect;
        const Rgba before = pixel_at(screen.drawn_with_mouse_at(0, 0), r.x + 4, r.y + 4);
        const tavro::render::RgbaImage picture = screen.drawn_with_mouse_at(r.x + r.w / 2, r.y + r.h / 2);
        const Rgba hovered = pixel_at(picture, r.x + 4, r.y + 4);
        EXPECT_EQ(before, palette_colour(form.style.face));
        EXPECT_EQ(hovered, palette_colour(form.style.hot));
        EXPECT_NE(hovered, before);
        EXPECT_NE(hovered, palette_colour(form.style.active)) << "told from a pressed button";
        keep_menu_picture(
            picture, std::string(c.page == MainMenu::Page::mods ? "mods" : "main") + "_page_hovered_button");
    }
}

}  // namespace hud_menu_pixels_cases
