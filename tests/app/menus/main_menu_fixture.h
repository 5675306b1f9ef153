#pragma once

// Small menu layouts built in code and a main menu over them, for the
// front end's tests. Compiled once (main_menu_fixture.cpp).

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/hud/hud.h"
#include "app/menus/main_menu.h"
#include "assets/gadget_layout.h"
#include "assets/game_directory.h"
#include "assets/text_table.h"
#include "ui/form.h"
#include "ui/panel.h"

namespace tavro_test::main_menu {

namespace ta = tavro::assets;
using tavro::app::MainMenu;
using tavro::app::MenuEvent;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

ta::Gadget menu_gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h);

// BASE.GAD: the games page's button, multiplayer and the four after it in
// one column; gadget 30007 only where asked.
ta::GadgetLayout base_layout(bool display_button);

Point base_button(std::int32_t id);

// HOST.GAD: the list, last-game and back buttons along the bottom, the two
// arrows, and fourteen rows of a text, a ranking mark (sprite 300 on the
// first) and a gadget that stays hidden.
inline constexpr std::int32_t kMarkSprite = 300;

ta::GadgetLayout host_layout();

Point host_button(std::int32_t id);

Point row_point(std::int32_t row);

// MISSION.GAD: start and back.
ta::GadgetLayout mission_layout();

Point mission_button(std::int32_t id);

// FARBWAHL.GAD: the title and Halvoria's four flags.
ta::GadgetLayout colour_layout();

Point flag_point(std::int32_t k);

// Halvoria's texts as far as the menu reads them: the colour page's title
// and the list's four headings.
ta::TextTable menu_texts();

// A menu over the layouts; the directory and texts live as long as it.
struct MenuFixture {
    ta::GameDirectory directory;
    ta::TextTable texts = menu_texts();
    std::unique_ptr<MainMenu> menu;

    explicit MenuFixture(bool display_button = false, bool with_texts = true);
};

MenuEvent event_of(std::uint8_t kind);

// Gives a Hud made without panels a main menu over the small layouts.
MainMenu& give_main_menu(tavro::app::Hud& hud);

// The menu shown with the player's name being edited.
MainMenu& edit_name(tavro::app::Hud& hud, std::string name);

// A press and a release at one point, with what both gave.
std::vector<MenuEvent> click(MainMenu& menu, Point p,
                             tavro::ui::MouseButton button = tavro::ui::MouseButton::left);

// The centre of a form's widget of that id, in the form's pixels; none when
// the form has no such widget.
std::optional<Point> widget_point(const tavro::ui::Form& form, std::int32_t id);

// The state of the first gadget with that id; null for none.
const tavro::ui::Panel::State* gadget_state(const tavro::ui::Panel& panel, std::int32_t id);

bool shown(const tavro::ui::Panel& panel, std::int32_t id);

}  // namespace tavro_test::main_menu
