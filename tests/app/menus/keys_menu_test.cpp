/*
 * Drives the key settings menu through mouse clicks and key presses and checks the bindings, the
 * notice and the widgets that result. A model holds default and current bindings; a click on a key
 * cell makes the menu wait, and the next key press binds, clears or cancels. State changes show in
 * the form only after another layout, which is why tests call it again before looking at widgets.
 * Several tests click without any layout, so the mouse handling must not depend on one made
 * beforehand.
 */
#include "app/menus/keys_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/form_style.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using ui::KeyAction;
using ui::KeyChord;
using ui::KeyContext;
using ui::MouseButton;
using Kind = KeysMenu::KeyKind;
using Widget = ui::Form::Widget;

constexpr std::int32_t kA = 'a';
constexpr std::int32_t kB = 'b';
constexpr std::int32_t kC = 'c';
constexpr std::int32_t kD = 'd';

KeyRow row(KeyContext context, KeyAction action) {
    return KeyRow{static_cast<std::uint8_t>(context), static_cast<std::uint16_t>(action)};
}

// Names a key by its character alone, so expected texts such as Ctrl+a do not depend on a keyboard
// layout. The modifier names come from chord_text, not from the callback.
std::string letter(const KeyChord& chord) {
    return ui::KeyBindings::chord_text(chord,
                                       [](std::int32_t key, bool) { return std::string(1, char(key)); });
}

// The building page: the demolish tool everywhere and while building, the
// copy tool everywhere; the same chord c on the copy tool and on the
// demolish tool while building.
KeysModel building_model() {
    KeysModel model;
    // The order of these binds matters: tests expect the everywhere row to read "d, b", the order
    // in which the chords were bound.
    model.defaults.bind(KeyContext::general, KeyChord{kD}, KeyAction::demolish_tool, 0);
    model.defaults.bind(KeyContext::general, KeyChord{kB}, KeyAction::demolish_tool, 0);
    model.defaults.bind(KeyContext::building, KeyChord{kC}, KeyAction::demolish_tool, 0);
    model.defaults.bind(KeyContext::general, KeyChord{kC}, KeyAction::copy_tool, 0);
    // Copied after the last default is bound, so both lists start equal and a later comparison of
    // the two tells whether anything changed.
    model.bindings = model.defaults;
    model.chord_namer = letter;
    return model;
}

std::vector<KeyChord> keys(const KeysModel& model, KeyContext context, KeyAction action) {
    return model.bindings.keys(context, action, 0);
}

// Press and release at a point of the menu in its units (scale 1).
int click(KeysMenu& menu, KeysModel& model, std::int32_t x, std::int32_t y,
          MouseButton button = MouseButton::left) {
    menu.mouse(x, y, true, model, button);
    // Only the release's answer is returned; whatever the press answers is dropped, so the tests
    // expect the menu to act on release.
    return menu.mouse(x, y, false, model, button);
}

// The key cell of row f on the shown page.
int click_cell(KeysMenu& menu, KeysModel& model, std::size_t f, MouseButton button = MouseButton::left) {
    // Aims at the middle of the cell. Rows 0 to 17 stand in the left column and later ones in the
    // right, and the cell begins 256 units into its column with a width of 200. Row 19 is thus hit
    // at x 856 and y 151. These numbers must follow any change to the layout.
    const std::int32_t x = (f < 18 ? 24 : 500) + 256 + 100;
    const auto y = static_cast<std::int32_t>(108 + 30 * (f % 18) + 13);
    return click(menu, model, x, y, button);
}

int tab(KeysMenu& menu, KeysModel& model, std::size_t page) {
    // Tabs are 148 wide and 156 apart, so adding 74 hits the middle: page 2 is clicked at x 410.
    return click(menu, model, static_cast<std::int32_t>(24 + 156 * page + 74), 78);
}

// The pointer leads into the menu's own form, so it has to be fetched anew after each layout.
const Widget* widget(const KeysMenu& menu, std::int32_t id) {
    for (const Widget& w : menu.form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

const Widget& paragraph(const KeysMenu& menu) {
    for (const Widget& w : menu.form.widgets) {
        if (w.kind == Widget::Kind::paragraph) return w;
    }
    // A missing paragraph yields an empty widget instead of a null reference, so the caller's
    // comparison fails in the ordinary way. It is static because a reference to it is returned.
    static const Widget none;
    return none;
}

// An action bound in two contexts gets a row for each, with the context added to its label; one
// with a single context shows the bare label. Two chords in the same context share one row. Later
// tests click by this order: 0 and 1 are the demolish tool, 2 is the copy tool.
TEST(KeysMenu, RowsOfAPageWithTheirContextsWhereAnActionHasTwo) {
    KeysModel model = building_model();
    const std::vector<KeyRow> rows = KeysMenu::rows(model, 2);
    EXPECT_EQ(rows, (std::vector<KeyRow>{row(KeyContext::general, KeyAction::demolish_tool),
                                         row(KeyContext::building, KeyAction::demolish_tool),
                                         row(KeyContext::general, KeyAction::copy_tool)}));
    EXPECT_EQ(KeysMenu::action_text(model, rows[0], 2),
              KeysMenu::action_label(KeyAction::demolish_tool) + " (everywhere)");
    EXPECT_EQ(KeysMenu::action_text(model, rows[1], 2),
              KeysMenu::action_label(KeyAction::demolish_tool) + " (while building)");
    EXPECT_EQ(KeysMenu::action_text(model, rows[2], 2), KeysMenu::action_label(KeyAction::copy_tool));
    EXPECT_EQ(KeysMenu::action_label(KeyAction::demolish_tool), "Demolish");
    EXPECT_EQ(KeysMenu::keys_text(model, rows[0]), "d, b");
    EXPECT_TRUE(KeysMenu::rows(model, 0).empty());
}

// The context can outweigh the action: scroll_up is on page 0 in general but on page 5 in the
// editor, and editor_undo moves the same way.
TEST(KeysMenu, PagesOfActionsAndTheEditor) {
    struct Case {
        KeyContext context;
        KeyAction action;
        std::size_t page;
    };
    const Case cases[] = {
        {KeyContext::general, KeyAction::scroll_up, 0},     {KeyContext::general, KeyAction::cancel, 0},
        {KeyContext::general, KeyAction::quit, 0},          {KeyContext::general, KeyAction::editor_undo, 0},
        {KeyContext::general, KeyAction::mode_build, 1},    {KeyContext::general, KeyAction::chat, 1},
        {KeyContext::building, KeyAction::toggle_gates, 2}, {KeyContext::units, KeyAction::stop, 3},
        {KeyContext::general, KeyAction::delete_, 3},       {KeyContext::general, KeyAction::fullscreen, 4},
        {KeyContext::editor, KeyAction::editor_undo, 5},    {KeyContext::editor, KeyAction::scroll_up, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ui::KeyBindings::name(c.action)));
        EXPECT_EQ(KeysMenu::page_of(row(c.context, c.action)), c.page);
    }
}

TEST(KeysMenu, GroupKeysAndBookmarksNeverShow) {
    KeysModel model;
    for (const KeyAction action : {KeyAction::group_store, KeyAction::group_add, KeyAction::group_recall}) {
        // The defaults use the units context with argument 1 and the bindings the general one with
        // argument 0, so the rows are left out because of their action and not because of where or
        // how they are bound.
        model.defaults.bind(KeyContext::units, KeyChord{'1', action == KeyAction::group_store}, action, 1);
        model.bindings.bind(KeyContext::general, KeyChord{'2', false, action == KeyAction::group_add}, action,
                            0);
    }
    model.bindings.bind(KeyContext::editor, KeyChord{'3'}, KeyAction::editor_bookmark_set, 0);
    model.bindings.bind(KeyContext::editor, KeyChord{'4'}, KeyAction::editor_bookmark_go, 0);
    for (std::size_t page = 0; page < KeysMenu::kPageCount; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(KeysMenu::rows(model, page).empty());
    }
}

TEST(KeysMenu, ABindingOfAContextWithoutDefaultsGetsItsRow) {
    KeysModel model = building_model();
    // Rows are gathered from the bindings as well as the defaults, so a chord bound in a new
    // context stays visible and can be changed. The action now has two contexts, which is why its
    // row names one.
    model.bindings.bind(KeyContext::units, KeyChord{kA}, KeyAction::copy_tool, 0);
    const std::vector<KeyRow> rows = KeysMenu::rows(model, 2);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], row(KeyContext::units, KeyAction::copy_tool));
    EXPECT_EQ(KeysMenu::action_text(model, rows[3], 2),
              KeysMenu::action_label(KeyAction::copy_tool) + " (units selected)");
}

TEST(KeysMenu, WithoutANamerChordsShowDecimalCodes) {
    KeysModel model = building_model();
    model.chord_namer = nullptr;
    // The copy tool keeps its c, shown as 99, and the added chord comes after it with its
    // modifiers still spelled out.
    model.bindings.bind(KeyContext::general, KeyChord{65, true, false, true}, KeyAction::copy_tool, 0);
    EXPECT_EQ(KeysMenu::keys_text(model, row(KeyContext::general, KeyAction::copy_tool)), "99, Ctrl+Alt+65");
    model.bindings.unbind(KeyContext::general, KeyAction::copy_tool, 0);
    // The row is built by hand here, so its text can be asked for even when the action has no
    // chord left.
    EXPECT_EQ(KeysMenu::keys_text(model, row(KeyContext::general, KeyAction::copy_tool)), "No key");
}

TEST(KeysMenu, LayoutOfTabsRowsAndButtons) {
    KeysModel model;
    // Forty rows on the first page: 36 shown in two columns.
    for (std::uint16_t a = 0; a <= 20; ++a)
        model.defaults.bind(KeyContext::general, KeyChord{1000 + a}, static_cast<KeyAction>(a), 0);
    // Actions 0 to 20 give 21 rows and 70 to 88 another 19, forty in all. With no namer set, each
    // cell shows 1000 plus the action's number, so its text tells which action landed in it.
    for (std::uint16_t a = 70; a <= 88; ++a)
        model.defaults.bind(KeyContext::general, KeyChord{1000 + a}, static_cast<KeyAction>(a), 0);
    model.bindings = model.defaults;
    KeysMenu menu(tavro_test::ui::numbered_style());
    menu.page = 0;
    menu.layout(model);
    EXPECT_EQ(menu.form.widgets[0].rect, (ui::Rect{0, 0, 980, 748}));
    EXPECT_EQ(menu.form.widgets[1].text, ui::tr("keys.settings.title"));
    EXPECT_EQ(menu.form.widgets[1].tone, ui::Form::Tone::highlight);
    // Tab ids are the page plus one.
    for (std::int32_t p = 0; p < 6; ++p) {
        const Widget* w = widget(menu, p + 1);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->rect, (ui::Rect{24 + 156 * p, 60, 148, 36}));
        EXPECT_EQ(w->on, p == 0);
    }
    // Cell ids are 100 plus the row. Row 18 begins the second column at the height of row 0, and
    // row 17 ends at 108 + 510 + 26 = 644, just above the hint at 652.
    EXPECT_EQ(widget(menu, 100)->rect, (ui::Rect{280, 108, 200, 26}));
    EXPECT_EQ(widget(menu, 117)->rect, (ui::Rect{280, 108 + 30 * 17, 200, 26}));
    EXPECT_EQ(widget(menu, 118)->rect, (ui::Rect{756, 108, 200, 26}));
    EXPECT_EQ(widget(menu, 135)->rect, (ui::Rect{756, 108 + 30 * 17, 200, 26}));
    EXPECT_EQ(widget(menu, 136), nullptr) << "rows after the 36th are not shown";
    EXPECT_TRUE(widget(menu, 100)->right_click);
    EXPECT_EQ(widget(menu, 100)->text, "1000");
    EXPECT_EQ(widget(menu, 10)->rect, (ui::Rect{24, 700, 240, 40}));
    EXPECT_EQ(widget(menu, 11)->rect, (ui::Rect{776, 700, 180, 40}));
    EXPECT_EQ(paragraph(menu).rect, (ui::Rect{24, 652, 932, 44}));
    EXPECT_EQ(paragraph(menu).text, ui::tr("keys.settings.hint"));
    EXPECT_EQ(paragraph(menu).tone, ui::Form::Tone::muted);

    // Starting a wait changes no binding, so the answer is nothing, and the cell's new text
    // appears only once the form is laid out again.
    EXPECT_EQ(click_cell(menu, model, 19, MouseButton::right), KeysMenu::nothing);
    menu.layout(model);
    EXPECT_EQ(widget(menu, 119)->text, ui::tr("keys.settings.press_add"));
    EXPECT_TRUE(widget(menu, 119)->on);
    EXPECT_EQ(paragraph(menu).text, ui::tr("keys.settings.hint.wait"));
    // A click on a different cell moves the wait there instead of ending it. It was a left click,
    // so adding is reset too, and the former cell shows its key again.
    EXPECT_EQ(click_cell(menu, model, 2), KeysMenu::nothing) << "another row takes the wait";
    menu.layout(model);
    EXPECT_EQ(widget(menu, 102)->text, ui::tr("keys.settings.press"));
    EXPECT_EQ(widget(menu, 119)->text, "1019");
    EXPECT_FALSE(menu.adding);
    EXPECT_EQ(menu.target, row(KeyContext::general, static_cast<KeyAction>(2)));
}

// A left click replaces all chords of the row. Pressing d gives the copy tool d alone, without its
// former c, and takes d from the demolish tool in the same context. The notice names the chord and
// the action that lost it.
TEST(KeysMenu, ALeftClickAndAnotherActionsChordMovesIt) {
    KeysModel model = building_model();
    KeysMenu menu;
    menu.page = 2;
    menu.notice = "old";
    click_cell(menu, model, 2);  // the copy tool
    EXPECT_TRUE(menu.waiting);
    EXPECT_TRUE(menu.notice.empty());
    EXPECT_EQ(menu.key(ui::KeyPress{kD, 0}, Kind::bind, model), KeysMenu::changed);
    EXPECT_FALSE(menu.waiting);
    EXPECT_EQ(keys(model, KeyContext::general, KeyAction::copy_tool), (std::vector<KeyChord>{KeyChord{kD}}));
    EXPECT_EQ(keys(model, KeyContext::general, KeyAction::demolish_tool),
              (std::vector<KeyChord>{KeyChord{kB}}));
    EXPECT_EQ(keys(model, KeyContext::building, KeyAction::demolish_tool),
              (std::vector<KeyChord>{KeyChord{kC}}))
        << "the same chord in another context stays";
    EXPECT_EQ(menu.notice,
              ui::tr("keys.settings.moved", {"d", KeysMenu::action_label(KeyAction::demolish_tool)}));
    menu.layout(model);
    EXPECT_EQ(paragraph(menu).text, menu.notice);
    EXPECT_EQ(paragraph(menu).tone, ui::Form::Tone::warning);

    // Taking the other action's last chord leaves it without keys.
    click_cell(menu, model, 2);
    menu.key(ui::KeyPress{kB, 0}, Kind::bind, model);
    EXPECT_EQ(KeysMenu::keys_text(model, row(KeyContext::general, KeyAction::demolish_tool)), "No key");
    // The demolish tool keeps its everywhere row without any key because the defaults still list
    // it; otherwise the player could not give it a key again.
    EXPECT_EQ(KeysMenu::rows(model, 2).size(), 3u);
}

// A right click keeps the present chords and appends the new one. Binding b again moves it to the
// end instead of listing it twice, and since it came from the same action, no notice about a move
// appears.
TEST(KeysMenu, ARightClickAddsAndAChordTheActionHasStaysOnce) {
    KeysModel model = building_model();
    KeysMenu menu;
    menu.page = 2;
    click_cell(menu, model, 0, MouseButton::right);
    EXPECT_TRUE(menu.adding);
    EXPECT_EQ(menu.key(ui::KeyPress{kA, 0, true}, Kind::bind, model), KeysMenu::changed);
    EXPECT_EQ(KeysMenu::keys_text(model, row(KeyContext::general, KeyAction::demolish_tool)), "d, b, Ctrl+a");
    EXPECT_TRUE(menu.notice.empty());
    click_cell(menu, model, 0, MouseButton::right);
    menu.key(ui::KeyPress{kB, 0}, Kind::bind, model);
    EXPECT_EQ(KeysMenu::keys_text(model, row(KeyContext::general, KeyAction::demolish_tool)), "d, Ctrl+a, b");
    EXPECT_TRUE(menu.notice.empty());
}

// The caller passes the kind of each key along with the press, and its effect depends on the wait.
// Without one, bind and clear leave the bindings alone.
TEST(KeysMenu, KeysWhileWaitingAndNot) {
    KeysModel model = building_model();
    KeysMenu menu;
    menu.page = 2;
    EXPECT_EQ(menu.key(ui::KeyPress{8}, Kind::clear, model), KeysMenu::nothing) << "Backspace without a wait";
    EXPECT_EQ(model.bindings.list(), model.defaults.list());
    EXPECT_EQ(menu.key(ui::KeyPress{kA}, Kind::bind, model), KeysMenu::nothing);
    EXPECT_EQ(model.bindings.list(), model.defaults.list());

    click_cell(menu, model, 2);
    // An ignored key must not end the wait, or pressing Ctrl first would make a chord such as
    // Ctrl+a impossible to enter.
    EXPECT_EQ(menu.key(ui::KeyPress{0x400000E0, 0, true}, Kind::ignore, model), KeysMenu::nothing);
    EXPECT_TRUE(menu.waiting) << "Ctrl alone";
    // During a wait, cancel ends only the wait and reports nothing, so the menu stays open.
    EXPECT_EQ(menu.key(ui::KeyPress{27}, Kind::cancel, model), KeysMenu::nothing);
    EXPECT_FALSE(menu.waiting);
    EXPECT_EQ(model.bindings.list(), model.defaults.list()) << "Escape keeps the keys";

    click_cell(menu, model, 2);
    EXPECT_EQ(menu.key(ui::KeyPress{8}, Kind::clear, model), KeysMenu::changed);
    EXPECT_FALSE(menu.waiting);
    EXPECT_EQ(KeysMenu::keys_text(model, row(KeyContext::general, KeyAction::copy_tool)), "No key");
    EXPECT_EQ(KeysMenu::rows(model, 2).size(), 3u) << "the defaults keep the row";

    click_cell(menu, model, 2);
    // The second field of a press is the key's place, which a chord lacks, so the modifiers sit
    // one position later here than in the expected chord.
    EXPECT_EQ(menu.key(ui::KeyPress{kA, 0, true, false, true}, Kind::bind, model), KeysMenu::changed);
    EXPECT_EQ(keys(model, KeyContext::general, KeyAction::copy_tool),
              (std::vector<KeyChord>{KeyChord{kA, true, false, true}}));
    // The same press that only gave up the wait before now closes the menu, since binding the
    // chord has already ended the wait.
    EXPECT_EQ(menu.key(ui::KeyPress{27}, Kind::cancel, model), KeysMenu::close);
}

// The last flag of the default chord marks it as bound by place. A new chord for that action is
// then recorded the same way: the press carries both the key z and the place 29, and 29 is stored
// with the flag set.
TEST(KeysMenu, ADefaultNamedByPlaceBindsByPlace) {
    KeysModel model = building_model();
    model.defaults.bind(KeyContext::building, KeyChord{26, false, false, false, true},
                        KeyAction::toggle_gates, 0);
    model.bindings = model.defaults;
    KeysMenu menu;
    menu.page = 2;
    // The click below goes by row number, so the test stops here if row 3 is some other action.
    ASSERT_EQ(KeysMenu::rows(model, 2)[3], row(KeyContext::building, KeyAction::toggle_gates));
    click_cell(menu, model, 3);
    menu.key(ui::KeyPress{'z', 29, false, true}, Kind::bind, model);
    EXPECT_EQ(keys(model, KeyContext::building, KeyAction::toggle_gates),
              (std::vector<KeyChord>{KeyChord{29, false, true, false, true}}));
}

TEST(KeysMenu, MouseOnTabsDefaultsCloseAndNothing) {
    KeysModel model = building_model();
    KeysMenu menu;
    EXPECT_EQ(tab(menu, model, 2), KeysMenu::nothing);
    EXPECT_EQ(menu.page, 2u);
    // Change keys on two pages, then restore them all.
    click_cell(menu, model, 2);
    menu.key(ui::KeyPress{kA}, Kind::bind, model);
    // Bound straight in the model to an action of page 0, while page 2 is shown, so the reset is
    // seen to reach beyond the visible page.
    model.bindings.bind(KeyContext::general, KeyChord{kA}, KeyAction::scroll_up, 0);
    // Leaves a wait open on purpose: restoring the defaults must end it, or the next key press
    // would change a binding just restored.
    click_cell(menu, model, 1);
    EXPECT_EQ(click(menu, model, 24 + 120, 720), KeysMenu::changed);
    EXPECT_FALSE(menu.waiting);
    EXPECT_EQ(model.bindings.list(), model.defaults.list());
    EXPECT_EQ(menu.notice, ui::tr("keys.settings.reset"));
    EXPECT_EQ(tab(menu, model, 0), KeysMenu::nothing);
    EXPECT_TRUE(menu.notice.empty()) << "a page change empties the notice";
    EXPECT_EQ(tab(menu, model, 2), KeysMenu::nothing);

    // A second click on the waiting cell, a click on nothing and a press
    // released elsewhere all give up the wait.
    click_cell(menu, model, 1);
    click_cell(menu, model, 1);
    EXPECT_FALSE(menu.waiting);
    click_cell(menu, model, 1);
    EXPECT_EQ(click(menu, model, 600, 600), KeysMenu::nothing);
    EXPECT_FALSE(menu.waiting);
    click_cell(menu, model, 1);
    // The press lands on the waiting cell itself, row 1 at y 138 to 164, and the release outside
    // it, so the release point matters and not just the press.
    menu.mouse(400, 151, true, model, MouseButton::left);
    menu.mouse(960, 20, false, model, MouseButton::left);
    EXPECT_FALSE(menu.waiting);
    // None of the three ways to give up a wait may touch the bindings.
    EXPECT_EQ(model.bindings.list(), model.defaults.list());

    click_cell(menu, model, 1);
    EXPECT_EQ(click(menu, model, 776 + 90, 720), KeysMenu::close);
    // Closing ends the wait as well, so a menu opened again does not take its first key press as a
    // binding.
    EXPECT_FALSE(menu.waiting);
}

}  // namespace
}  // namespace tavro::app
