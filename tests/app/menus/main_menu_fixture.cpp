/*
 * Builds a main menu over a handful of gadgets at round coordinates, so that tests can click known
 * points without game files. The layout functions place the gadgets, and the point functions
 * beside them repeat the same arithmetic to give a spot inside each one; a change to one side
 * needs the same change to the other. The fixture and the Hud helper pass the layouts to a menu
 * and fix its seed draw. The remaining helpers click, and look up widgets and gadget states by id.
 */
#include "tests/app/menus/main_menu_fixture.h"

namespace tavro_test::main_menu {

ta::Gadget menu_gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h) {
    ta::Gadget g;
    g.id = id;
    g.kind = kind;
    g.position = {x, y};
    g.size = {w, h};
    return g;
}

ta::GadgetLayout base_layout(bool display_button) {
    ta::GadgetLayout layout;
    const std::int32_t last = display_button ? 30007 : 30006;
    // The ids run on without a gap and each step moves 60 down, so the display button adds a sixth
    // gadget at the foot of the column and moves none.
    for (std::int32_t id = 30002; id <= last; ++id)
        layout.gadgets.push_back(menu_gadget(id, 2, 400, 100 + 60 * (id - 30002), 200, 50));
    return layout;
}

Point base_button(std::int32_t id) {
    // The centre of a 200 by 50 gadget: 30004 starts at 400, 220 and so gives 500, 245.
    return {500, 125 + 60 * (id - 30002)};
}

ta::GadgetLayout host_layout() {
    ta::GadgetLayout layout;
    for (std::int32_t id = 31002; id <= 31005; ++id)
        layout.gadgets.push_back(menu_gadget(id, 2, 100 + 120 * (id - 31002), 700, 100, 40));
    layout.gadgets.push_back(menu_gadget(31011, 2, 900, 100, 40, 40));
    layout.gadgets.push_back(menu_gadget(31012, 2, 900, 600, 40, 40));
    for (std::int32_t r = 0; r < 14; ++r) {
        // Row r takes the ids 31021 + r, 31041 + r and 31061 + r. Fourteen rows keep the three
        // ranges apart, as 31034 is the last text and 31041 the first mark.
        layout.gadgets.push_back(menu_gadget(31021 + r, 5, 200, 100 + 30 * r, 400, 24));
        ta::Gadget mark = menu_gadget(31041 + r, 2, 160, 100 + 30 * r, 24, 24);
        if (r == 0) mark.graphic = kMarkSprite;
        layout.gadgets.push_back(mark);
        layout.gadgets.push_back(menu_gadget(31061 + r, 5, 620, 100 + 30 * r, 100, 24));
    }
    return layout;
}

Point host_button(std::int32_t id) {
    if (id == 31011) return {920, 120};
    if (id == 31012) return {920, 620};
    // The bottom row starts at 100 and steps by 120, so 31004 begins at 340 and its centre is 390,
    // 720. Ids outside the row and the two arrows give points with no gadget meant for them.
    return {150 + 120 * (id - 31002), 720};
}

Point row_point(std::int32_t row) {
    // Inside the row's text, which spans 200 to 600, and clear of the mark that ends at 184. Row 2
    // gives 300, 172.
    return {300, 112 + 30 * row};
}

ta::GadgetLayout mission_layout() {
    ta::GadgetLayout layout;
    layout.gadgets.push_back(menu_gadget(32001, 2, 100, 700, 100, 40));
    layout.gadgets.push_back(menu_gadget(32002, 2, 220, 700, 100, 40));
    return layout;
}

Point mission_button(std::int32_t id) {
    return {150 + 120 * (id - 32001), 720};
}

ta::GadgetLayout colour_layout() {
    ta::GadgetLayout layout;
    layout.gadgets.push_back(menu_gadget(35003, 5, 300, 40, 400, 30));
    for (std::int32_t k = 0; k < 4; ++k)
        layout.gadgets.push_back(menu_gadget(35021 + k, 2, 100 + 200 * k, 500, 80, 80));
    return layout;
}

Point flag_point(std::int32_t k) {
    // Half of the 80 by 80 flag is added to its corner, so flag 1 at 300, 500 gives 340, 540.
    return {140 + 200 * k, 540};
}

ta::TextTable menu_texts() {
    ta::TextTable table;
    std::vector<std::string>& game = table.sections["GAME"];
    // 88 is the highest index set, hence 89 entries; those not set below stay empty strings.
    game.resize(89);
    game[81] = "Choose your colour";
    game[85] = "--Missions--";
    game[86] = "--Campaigns--";
    game[87] = "--Scenarios--";
    game[88] = "--Multiplayer--";
    return table;
}

MenuFixture::MenuFixture(bool display_button, bool with_texts) {
    // Built in the body, when the directory and texts already exist. The menu is declared last in
    // the struct, so it is also destroyed before them.
    menu = std::make_unique<MainMenu>(directory, with_texts ? &texts : nullptr, base_layout(display_button),
                                      host_layout(), mission_layout(), colour_layout());
    // A fixed draw in place of the menu's own keeps the tests repeatable.
    menu->seed_draw = [] { return 7u; };
}

MenuEvent event_of(std::uint8_t kind) {
    MenuEvent event;
    // The number is cast without a range check, so the caller must pass that of a real kind.
    event.kind = static_cast<MenuEvent::Kind>(kind);
    return event;
}

MainMenu& give_main_menu(tavro::app::Hud& hud) {
    // A directory the Hud already has is kept. A main menu it already has is replaced, which ends
    // references to the old one.
    if (!hud.directory) hud.directory.emplace();
    hud.main_menu = std::make_unique<MainMenu>(*hud.directory, nullptr, base_layout(false), host_layout(),
                                               mission_layout(), colour_layout());
    hud.main_menu->seed_draw = [] { return 7u; };
    return *hud.main_menu;
}

MainMenu& edit_name(tavro::app::Hud& hud, std::string name) {
    if (!hud.main_menu) give_main_menu(hud);
    MainMenu& menu = *hud.main_menu;
    hud.menu_open = true;
    menu.page = MainMenu::Page::colour;
    menu.player_name = std::move(name);
    menu.editing_name = true;
    // With this off, typing adds to the given name instead of replacing it.
    menu.replace_name = false;
    return menu;
}

std::vector<MenuEvent> click(MainMenu& menu, Point p, tavro::ui::MouseButton button) {
    // The press comes first in the result, then the release, so a test sees the events in the
    // order they arose.
    std::vector<MenuEvent> events = menu.mouse(p.x, p.y, true, button);
    std::vector<MenuEvent> released = menu.mouse(p.x, p.y, false, button);
    events.insert(events.end(), released.begin(), released.end());
    return events;
}

std::optional<Point> widget_point(const tavro::ui::Form& form, std::int32_t id) {
    for (const tavro::ui::Form::Widget& w : form.widgets) {
        if (w.id != id) continue;
        // Widgets are placed in unscaled units while the mouse works in scaled pixels: a centre at
        // 100 becomes 200 at scale 2. The casts drop any fraction.
        const double s = form.scale;
        return Point{static_cast<std::int32_t>((w.rect.x + w.rect.w / 2) * s),
                     static_cast<std::int32_t>((w.rect.y + w.rect.h / 2) * s)};
    }
    return std::nullopt;
}

const tavro::ui::Panel::State* gadget_state(const tavro::ui::Panel& panel, std::int32_t id) {
    const auto& gadgets = panel.layout().gadgets;
    for (std::size_t i = 0; i < gadgets.size(); ++i) {
        // The panel's states run parallel to its layout's gadgets, so the index found in one
        // serves the other.
        if (gadgets[i].id == id) return &panel.states[i];
    }
    return nullptr;
}

bool shown(const tavro::ui::Panel& panel, std::int32_t id) {
    const tavro::ui::Panel::State* state = gadget_state(panel, id);
    // An id the layout lacks counts as not shown, the same answer as for a hidden gadget.
    return state != nullptr && !state->hidden;
}

}  // namespace tavro_test::main_menu
