/*
 * Presses keys through the map input and checks which action each one runs in the state the game
 * is in. An SDL key event built by the rig goes to the input, and its effect shows up in one of
 * three places: the words the recording host collects in keys.calls, the commands in sent, or
 * fields of the interface, tool, selection and camera. Orders are recorded and not applied to the
 * simulation, so a test that needs their result writes it into the state itself. Time moves by
 * wait_ms alone, which makes the limits of 499 and 500 ms exact. The last two tests call the
 * double press and cycling helpers directly, without a rig.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/input/map_input.h"
#include "sim/world/building_at.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/input/key_fixture.h"
#include "tests/app/input/mouse_aim.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/windows/end_screen_fixture.h"

namespace {

using namespace tavro_test::input;
using tavro::ui::KeyAction;
using tavro::ui::KeyChord;
using tavro::ui::KeyContext;

// The ids of a soldier and a ship may be equal, so a unit is named by its kind and its id
// together. The cart is addressed as a ship.
constexpr UnitRef kOwnSoldier{UnitRef::kSoldier, kOwnUnit};
constexpr UnitRef kOwnShip{UnitRef::kShip, fx::BuildWorld::kShip};
constexpr UnitRef kOwnCart{UnitRef::kShip, kCart};

// Picks the commands of one type out of the recorded variants and keeps the order in which they
// were sent. Commands of other types are dropped without notice, so a test that must rule them out
// also compares the size of sent.
template <typename Order>
std::vector<Order> sent_of(const std::vector<ts::Command>& sent) {
    std::vector<Order> found;
    for (const ts::Command& order : sent) {
        // get_if gives null when the variant holds another type, so a mismatch is skipped and does
        // not throw.
        if (const auto* one = std::get_if<Order>(&order)) found.push_back(*one);
    }
    return found;
}

using KeyRouting = KeyRig;

// The first three cases are actions that reach the host past the open menu. F1 at the end is the
// fourth, and it leaves no word in keys.calls, so it is seen by the help pages it fills.
TEST_F(KeyRouting, TheMainMenuLetsOnlyFourActionsThroughAndEscapeStepsBack) {
    hud.menu_open = true;
    tavro::app::MainMenu& menu = tavro_test::main_menu::give_main_menu(hud);
    menu.page = tavro::app::MainMenu::Page::games;
    struct Case {
        SDL_Keycode key;
        SDL_Keymod mods;
        std::vector<std::string> calls;
    };
    // An empty list means the key must not reach the host. F5, Ctrl+O and PgUp do reach it in
    // normal play, as ViewAndDisplayKeysReachTheHost shows, so here it is the menu that holds them
    // back.
    const Case cases[] = {
        {SDLK_F12, SDL_KMOD_NONE, {"screenshot"}},
        {SDLK_F11, SDL_KMOD_NONE, {"fullscreen"}},
        {SDLK_Q, SDL_KMOD_LCTRL, {"quit"}},
        {SDLK_F5, SDL_KMOD_NONE, {}},
        {SDLK_O, SDL_KMOD_LCTRL, {}},
        {SDLK_PAGEUP, SDL_KMOD_NONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        // Each case compares the whole list, so the words of the case before must be gone.
        keys.calls.clear();
        press(c.key, c.mods);
        EXPECT_EQ(keys.calls, c.calls);
    }
    // B would change the interface mode and F3 would send an order, and neither goes through the
    // host. That is why mode and sent are checked here and not keys.calls.
    press(SDLK_B);
    press(SDLK_F3);
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage);
    EXPECT_TRUE(sent.empty());
    // Escape goes one page back, from games to main, and does not close the menu.
    press(SDLK_ESCAPE);
    EXPECT_EQ(menu.page, tavro::app::MainMenu::Page::main);
    press(SDLK_F1);
    EXPECT_TRUE(hud.help_pages.has_value());
}

// Left and Right step through the three entries and wrap at both ends, while other keys follow the
// rule of the main menu, where F12 passes.
TEST_F(KeyRouting, TheEndScreenPagesWithTheArrowsAndIsAMenuOtherwise) {
    namespace es = tavro_test::end_screen;
    hud.end_screen = tavro::app::EndScreen(es::end_layout(), nullptr);
    // Three entries are the fewest that tell the two directions apart: with two, a step left and a
    // step right from entry 0 would both land on entry 1.
    hud.open_end_screen(es::summary_of({{0, 1}, {1, 2}, {2, 3}}), false);
    std::vector<std::uint64_t> shown;
    press(SDLK_LEFT);
    shown.push_back(hud.end_screen.selected);
    press(SDLK_RIGHT);
    shown.push_back(hud.end_screen.selected);
    // This press is a key repeat, so a held arrow goes on paging: from entry 0 it moves to 1.
    press(SDLK_RIGHT, SDL_KMOD_NONE, true);
    shown.push_back(hud.end_screen.selected);
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{2, 0, 1}));
    press(SDLK_F12);
    press(SDLK_N);
    EXPECT_EQ(keys.calls, (std::vector<std::string>{"screenshot"}));
}

// The overlay takes the key before its usual action does. Page keys move through pages 0 to 4, a
// Shift key alone changes nothing, and another key such as F1 closes it.
TEST_F(KeyRouting, TheHelpOverlayTurnsPagesAndAnyOtherKeyClosesIt) {
    press(SDLK_F1);
    ASSERT_TRUE(hud.help_pages.has_value());
    struct Case {
        SDL_Keycode key;
        SDL_Keymod mods;
        int page;
    };
    // The cases build on one another, as the page carries over from row to row: Shift+Tab from 0
    // wraps to 4, Tab wraps back to 0, Right gives 1, Left gives 0, and Left again wraps to 4. The
    // bare Shift keys must leave it at 4, or Shift+Tab would close the help before Tab arrives.
    const Case cases[] = {{SDLK_TAB, SDL_KMOD_LSHIFT, 4},   {SDLK_TAB, SDL_KMOD_NONE, 0},
                          {SDLK_RIGHT, SDL_KMOD_NONE, 1},   {SDLK_LEFT, SDL_KMOD_NONE, 0},
                          {SDLK_LEFT, SDL_KMOD_NONE, 4},    {SDLK_LSHIFT, SDL_KMOD_LSHIFT, 4},
                          {SDLK_RSHIFT, SDL_KMOD_RSHIFT, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        press(c.key, c.mods);
        EXPECT_TRUE(hud.help_pages.has_value());
        EXPECT_EQ(hud.help_page, c.page);
    }
    press(SDLK_F1);
    EXPECT_FALSE(hud.help_pages.has_value());
    // The key that closed it did nothing else: F1 again opens it on page 0.
    press(SDLK_F1);
    // The overlay stood on page 4 when it closed, so 0 shows that opening resets the page.
    EXPECT_EQ(hud.help_page, 0);
}

// A plain question takes Return or keypad Enter as 1 and Escape as 0. With choices, a digit
// answers with its index, and both Return and Escape give 0.
TEST_F(KeyRouting, AQuestionIsAnsweredByReturnKeypadEnterAndEscape) {
    struct Case {
        SDL_Keycode key;
        std::size_t choices;
        std::optional<int> answer;
    };
    // A digit counts from 1 and the answer from 0, so 3 among three choices answers 2. The 4 has
    // no choice behind it and must leave the question standing, as B does.
    const Case cases[] = {
        {SDLK_RETURN, 0, 1},       {SDLK_KP_ENTER, 0, 1}, {SDLK_ESCAPE, 0, 0}, {SDLK_B, 0, std::nullopt},
        {SDLK_4, 3, std::nullopt}, {SDLK_3, 3, 2},        {SDLK_1, 3, 0},      {SDLK_ESCAPE, 3, 0},
        {SDLK_RETURN, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + " with " + std::to_string(c.choices) + " choices");
        keys.calls.clear();
        // An answer clears the question, the choices and the pressed flag, so all three are set
        // anew for each case. Without that, later cases would pass or fail on what an earlier one
        // left.
        hud.question = "Sure?";
        hud.choices.assign(c.choices, tapp::Hud::ChoiceOption{"x", std::nullopt});
        hud.overlay_pressed = true;
        press(c.key);
        if (c.answer) {
            // The host writes an interface action as its kind and its value, so the last number is
            // the answer itself.
            EXPECT_EQ(keys.calls, (std::vector<std::string>{"hud 16 " + std::to_string(*c.answer)}));
            EXPECT_FALSE(hud.question.has_value());
            EXPECT_TRUE(hud.choices.empty());
            EXPECT_FALSE(hud.overlay_pressed);
        } else {
            EXPECT_TRUE(keys.calls.empty());
            EXPECT_TRUE(hud.question.has_value());
            // B would otherwise open the build page, so the unchanged mode shows that the question
            // swallowed the key.
            EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage);
        }
    }
}

// Each Escape closes one layer, and the checks after each press make sure that the next layer is
// still open.
TEST_F(KeyRouting, EscapeClosesTheDisplayThenTheGoodsDetailThenTheGoodsWindow) {
    // The detail flag lives on the goods window object, so the window has to exist before the flag
    // can be set.
    hud.goods_window =
        std::make_unique<tapp::GoodsWindow>(tapp::GoodsStyle{}, std::vector<std::string>{}, 192, nullptr);
    hud.display_open = true;
    hud.goods_open = true;
    hud.goods_window->detail = true;
    press(SDLK_ESCAPE);
    EXPECT_FALSE(hud.display_open);
    EXPECT_TRUE(hud.goods_open);
    press(SDLK_ESCAPE);
    EXPECT_FALSE(hud.goods_window->detail);
    EXPECT_TRUE(hud.goods_open);
    press(SDLK_ESCAPE);
    EXPECT_FALSE(hud.goods_open);
    // Then Escape is the cancel action.
    hud.mode = tapp::Hud::kBuildPage;
    press(SDLK_ESCAPE);
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage);
}

// With the keys menu shown, a press either edits the binding it waits for or closes the menu. It
// never reaches the windows beneath, so the display window opened here is still open at the end,
// and the host hears nothing.
TEST_F(KeyRouting, TheKeysMenuTakesEveryKeyWhileShown) {
    hud.keys_menu = std::make_unique<tapp::KeysMenu>();
    hud.keys_open = true;
    hud.display_open = true;
    // Pause gets a known key to start with, so that Backspace has something to clear.
    hud.keys_model.bindings.bind(KeyContext::general, KeyChord{SDLK_P}, KeyAction::pause, 0);
    tapp::KeysMenu& menu = *hud.keys_menu;
    const tapp::KeyRow pause{0, static_cast<std::uint16_t>(KeyAction::pause)};
    // Reads the bindings afresh on every call, so each check sees what the last press changed.
    const auto pause_keys = [&] {
        return hud.keys_model.bindings.keys(KeyContext::general, KeyAction::pause, 0);
    };
    // The row says which action the next key is for, and waiting says that the menu is listening
    // for that key.
    menu.target = pause;
    menu.waiting = true;
    press(SDLK_BACKSPACE);
    EXPECT_TRUE(hud.keys_changed) << "Backspace clears";
    EXPECT_TRUE(pause_keys().empty());
    // The flag is set back by hand, so that the next true must come from the press of X and not
    // from Backspace.
    hud.keys_changed = false;
    menu.waiting = true;
    // Ctrl arrives as a key of its own before the key it modifies. If the menu took it, no chord
    // with a modifier could be entered.
    press(SDLK_LCTRL, SDL_KMOD_LCTRL);
    EXPECT_TRUE(menu.waiting) << "a modifier alone keeps waiting";
    EXPECT_FALSE(hud.keys_changed);
    press(SDLK_X, SDL_KMOD_LSHIFT);
    EXPECT_TRUE(hud.keys_changed);
    // The chord takes its modifiers from the event of X itself: the Ctrl pressed before it leaves
    // no trace, and just the Shift flag is set.
    EXPECT_EQ(pause_keys(), (std::vector<KeyChord>{KeyChord{SDLK_X, false, true}}));
    menu.waiting = true;
    // The same key means two things in turn: the first Escape ends the wait and keeps the menu,
    // the second closes the menu.
    press(SDLK_ESCAPE);
    EXPECT_TRUE(hud.keys_open) << "Escape while waiting only stops the wait";
    EXPECT_FALSE(menu.waiting);
    press(SDLK_ESCAPE);
    EXPECT_FALSE(hud.keys_open);
    EXPECT_TRUE(hud.display_open);
    EXPECT_TRUE(keys.calls.empty());
}

// Looks keys up in the context the input reports, without running the action. The context depends
// on the editor, the tool, the page and the selection, which the cases set up one at a time or,
// for the tool, together with a selection.
TEST_F(KeyRouting, TheSameKeyServesAnotherActionInEachContext) {
    w.furnish(state.world);
    enum class Where { nothing, units, tool, build_page, editor };
    struct Case {
        SDL_Keycode key;
        Where where;
        KeyAction action;
    };
    // Read the rows by key: F plants fields with nothing selected, attacks on the way with units
    // selected, plants fields again with a tool in hand, and fills in the editor.
    const Case cases[] = {
        {SDLK_F, Where::nothing, KeyAction::plant_fields},
        {SDLK_F, Where::units, KeyAction::attack_move},
        {SDLK_F, Where::tool, KeyAction::plant_fields},
        {SDLK_F, Where::editor, KeyAction::editor_tool_fill},
        {SDLK_TAB, Where::nothing, KeyAction::goods_statistics},
        {SDLK_TAB, Where::units, KeyAction::next_kind_in_selection},
        {SDLK_DELETE, Where::nothing, KeyAction::demolish_tool},
        {SDLK_DELETE, Where::units, KeyAction::delete_},
        {SDLK_DELETE, Where::build_page, KeyAction::demolish_tool},
        {SDLK_G, Where::nothing, KeyAction::toggle_gates},
        {SDLK_G, Where::units, KeyAction::hold_position},
        {SDLK_G, Where::editor, KeyAction::editor_tool_build},
        {SDLK_C, Where::units, KeyAction::formation},
        {SDLK_C, Where::tool, KeyAction::pick_building},
        {SDLK_C, Where::build_page, KeyAction::pick_building},
        {SDLK_C, Where::editor, KeyAction::editor_tool_pipette},
        {SDLK_R, Where::units, KeyAction::edit_route},
        {SDLK_R, Where::build_page, KeyAction::rotate_building},
        {SDLK_R, Where::editor, KeyAction::editor_rotate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + " in case " +
                     std::to_string(static_cast<int>(c.where)));
        // The cases share one rig, so each starts from no selection, no tool, the information page
        // and a closed editor.
        input->selection.clear();
        tool.set_mode(tapp::BuildTool::Mode::none);
        hud.mode = tapp::Hud::kInformationPage;
        input->editor_open = false;
        switch (c.where) {
            case Where::nothing:
                break;
            case Where::units:
                select({kOwnSoldier});
                break;
            case Where::tool:
                // A soldier is selected as well, and F must still find plant_fields: an active
                // tool goes before selected units.
                tool.set_mode(tapp::BuildTool::Mode::demolish);
                select({kOwnSoldier});
                break;
            case Where::build_page:
                hud.mode = tapp::Hud::kBuildPage;
                break;
            case Where::editor:
                input->editor_open = true;
                break;
        }
        // The lookup gets the press directly, because sending an event would also run the action
        // and change the state the next case starts from.
        tavro::ui::KeyPress press;
        press.key = static_cast<std::int32_t>(c.key);
        press.scan = static_cast<std::int32_t>(SDL_GetScancodeFromKey(c.key, nullptr));
        const auto found = input->bindings.find_pressed(input->key_context(), press);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->action, c.action);
    }
    // Another player's units do not make the units context.
    input->editor_open = false;
    select({UnitRef{UnitRef::kSoldier, kEnemyUnit}});
    EXPECT_EQ(input->key_context(), KeyContext::general);
}

using KeyActions = KeyRig;

// The simulation speed stays at 1 here, since the orders are not applied. The steps 2, 4, 8 can
// therefore only come from the input remembering the speed it last ordered, which lets quick
// presses add up before the game has answered.
TEST_F(KeyActions, SpeedKeysStepFromTheSpeedJustOrderedWhileItIsRecent) {
    state.simulation.rules.game_speed = 8;
    state.simulation.speed = 1;
    for (int i = 0; i < 4; ++i) {
        // The main and the keypad plus alternate to show that both work, and the last press is a
        // key repeat.
        press(i % 2 == 0 ? SDLK_PLUS : SDLK_KP_PLUS, SDL_KMOD_NONE, i == 3);
        wait_ms(300);
    }
    std::vector<std::uint32_t> speeds;
    for (const ts::GameSpeedOrder& order : sent_of<ts::GameSpeedOrder>(sent)) {
        EXPECT_EQ(order.kind, ts::GameSpeedOrder::kSpeed);
        EXPECT_EQ(order.player, 0);
        speeds.push_back(order.speed);
    }
    // Each press doubles the speed until it meets the 8 set in the rules. The fourth press would
    // make 16, is held at 8, and still sends an order.
    EXPECT_EQ(speeds, (std::vector<std::uint32_t>{2, 4, 8, 8}));

    // Two seconds on, the order has long reached the game: its speed is the base.
    sent.clear();
    wait_ms(2000);
    press(SDLK_EQUALS);
    wait_ms(2000);
    press(SDLK_EQUALS);
    ASSERT_EQ(sent_of<ts::GameSpeedOrder>(sent).size(), 2u);
    // After two seconds the remembered order no longer counts, so the second press starts from the
    // simulation's 1 again and orders 2. Had it started from the order before, it would be 4.
    EXPECT_EQ(sent_of<ts::GameSpeedOrder>(sent)[1].speed, 2u);

    struct Down {
        std::uint32_t from;
        std::uint32_t to;
    };
    // Slowing down halves the speed in whole numbers and stops at 1: 3 becomes 1, 8 becomes 4, and
    // 1 stays 1 but is still ordered.
    for (const Down d : {Down{2, 1}, Down{3, 1}, Down{1, 1}, Down{8, 4}}) {
        SCOPED_TRACE(d.from);
        sent.clear();
        // Lets the order of the previous round expire, so that the step starts from the speed
        // written on the next line.
        wait_ms(2000);
        state.simulation.speed = d.from;
        press(SDLK_MINUS);
        ASSERT_EQ(sent_of<ts::GameSpeedOrder>(sent).size(), 1u);
        EXPECT_EQ(sent_of<ts::GameSpeedOrder>(sent)[0].speed, d.to);
    }
}

TEST_F(KeyActions, PauseResumesAPausedGame) {
    state.simulation.speed = 4;
    press(SDLK_F3);
    // The pause order was only recorded, so the test marks the game as paused itself. The same key
    // then resumes, and its order carries the running speed of 4.
    state.simulation.paused = 1;
    press(SDLK_F3);
    const auto orders = sent_of<ts::GameSpeedOrder>(sent);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].kind, ts::GameSpeedOrder::kPause);
    EXPECT_EQ(orders[1].kind, ts::GameSpeedOrder::kResume);
    EXPECT_EQ(orders[1].speed, 4u);
}

// The expected orders come from the selection's own functions, called with the same world and
// player. The test therefore checks that the key sends them unchanged, and not what they contain.
TEST_F(KeyActions, StopHoldAndFormationsOrderTheSelectedUnits) {
    w.furnish(state.world);
    select({kOwnSoldier, UnitRef{UnitRef::kSoldier, kSecondOwnUnit}});
    press(SDLK_H);
    EXPECT_EQ(sent, input->selection.stop_orders(state.world, 0));
    sent.clear();
    press(SDLK_G);
    EXPECT_EQ(sent, input->selection.hold_orders(state.world, 0));

    std::vector<int> styles;
    for (int i = 0; i < 4; ++i) {
        sent.clear();
        // The style is noted before each press, so 0, 1, 2, 0 means that a press moves on to the
        // next of three styles and wraps after the last.
        styles.push_back(input->formation_style);
        press(SDLK_C);
        const auto centre = input->selection.centre(state.world);
        ASSERT_TRUE(centre);
        // Changing the formation is sent as a move to the centre of the selection, so the units
        // regroup around the spot where they stand.
        EXPECT_EQ(sent, input->selection.move_orders(state.world, 0, centre->x, centre->y, false, false));
        EXPECT_FALSE(sent.empty());
    }
    EXPECT_EQ(styles, (std::vector<int>{0, 1, 2, 0}));
}

// One raised flag in the selection is enough for the key to lower it on all selected ships,
// including the one that shows none. A plain toggle per ship would raise that one instead.
TEST_F(KeyActions, TheWhiteFlagIsLoweredOnEveryShipWhenOneShowsIt) {
    state.world.ship(kCart)->white_flag = true;
    select({kOwnShip, kOwnSoldier, kOwnCart});
    press(SDLK_Y);
    const auto orders = sent_of<ts::ShipCommand>(sent);
    ASSERT_EQ(orders.size(), 2u);
    // Two commands in total, both for ships, show that the selected soldier was passed over.
    EXPECT_EQ(sent.size(), 2u);
    for (const ts::ShipCommand& order : orders) {
        EXPECT_EQ(order.kind, 7);
        EXPECT_FALSE(order.white_flag);
    }
    EXPECT_EQ(orders[0].ship, kOwnShip.id);
    EXPECT_EQ(orders[1].ship, kCart);
}

// Two ships, or a soldier alone, send nothing. The order names a single ship, so the selection
// must hold exactly that.
TEST_F(KeyActions, ExploreOnlyForExactlyOneShip) {
    for (const std::vector<UnitRef>& units :
         {std::vector<UnitRef>{kOwnShip, kOwnCart}, std::vector<UnitRef>{kOwnSoldier}}) {
        select(units);
        press(SDLK_X);
    }
    EXPECT_TRUE(sent.empty());
    select({kOwnShip});
    press(SDLK_X);
    EXPECT_EQ(sent, (std::vector<ts::Command>{ts::ExploreOrder{0, kOwnShip.id}}));
}

TEST_F(KeyActions, DeleteAsksOnceAndYesDisbandsAndScuttlesEveryUnit) {
    select({kOwnSoldier, kOwnShip});
    press(SDLK_DELETE);
    ASSERT_TRUE(hud.question.has_value());
    EXPECT_TRUE(sent.empty());
    press(SDLK_RETURN);
    ASSERT_EQ(keys.calls, (std::vector<std::string>{"hud 16 1"}));
    // The recording host notes the answer but does not hand it on to the input, so the test
    // delivers it here. Nothing is sent before this call.
    input->answer(true);
    ts::SoldierCommand disband = soldier_command(kOwnUnit, 1);
    ts::ShipCommand scuttle = ship_command(kOwnShip.id, 8);
    // One question covers the mixed selection, and the orders follow the order in which the units
    // were selected.
    EXPECT_EQ(sent, (std::vector<ts::Command>{disband, scuttle}));
}

TEST_F(KeyActions, AGroupIsStoredRecalledAndADoublePressWithin499MsCentresOnIt) {
    select({kOwnSoldier});
    press(SDLK_3, SDL_KMOD_LCTRL);
    input->selection.clear();
    // The view starts away from the soldier, so that a jump to the group can be told from no
    // movement.
    camera.center_on({100, 100});
    const auto before = std::pair{camera.center_x, camera.center_y};

    // The clock has not moved since the group was stored, and the view still stays: storing with
    // Ctrl does not count as the first half of a double press.
    press(SDLK_3);
    EXPECT_EQ(input->selection.units, (std::vector<UnitRef>{kOwnSoldier}));
    EXPECT_EQ(std::pair(camera.center_x, camera.center_y), before);
    // 500 ms is just too late, so this press counts as a first one again. The next comes 499 ms
    // after it and centres the view.
    wait_ms(500);
    press(SDLK_3);
    EXPECT_EQ(std::pair(camera.center_x, camera.center_y), before);
    wait_ms(499);
    press(SDLK_3);
    EXPECT_NE(std::pair(camera.center_x, camera.center_y), before);

    camera.center_on({100, 100});
    wait_ms(1000);
    press(SDLK_3);
    // Two group keys in a row without a pause between them are no double press, because the number
    // differs.
    press(SDLK_4);
    EXPECT_EQ(std::pair(camera.center_x, camera.center_y), before);
}

TEST_F(KeyActions, NextIdleUnitAndNextCityWrapAround) {
    w.furnish(state.world);
    press(SDLK_COMMA);
    EXPECT_EQ(input->selection.units, (std::vector<UnitRef>{kOwnSoldier}));
    press(SDLK_COMMA);
    EXPECT_EQ(input->selection.units, (std::vector<UnitRef>{UnitRef{UnitRef::kSoldier, kSecondOwnUnit}}));
    press(SDLK_COMMA);
    EXPECT_EQ(input->selection.units, (std::vector<UnitRef>{kOwnSoldier}));
    // The view follows the unit: centred on its tile.
    tavro::render::Camera expected = camera;
    expected.center_on({fx::BuildWorld::kOriginX + 20, fx::BuildWorld::kOriginY + 20});
    EXPECT_EQ(camera.center_x, expected.center_x);
    EXPECT_EQ(camera.center_y, expected.center_y);

    ts::City second = fx::make_city(0, 2, 0);
    second.kontor_x = 30;
    second.kontor_y = 6;
    state.world.add_city(second);
    std::vector<std::size_t> shown;
    for (int i = 0; i < 3; ++i) {
        press(SDLK_N);
        ASSERT_TRUE(input->last_city.has_value());
        shown.push_back(*input->last_city);
    }
    // The values are indexes into the cities of the world: the key goes from 0 past 1 to 2, the
    // city added above, and wraps to 0.
    EXPECT_EQ(shown, (std::vector<std::size_t>{0, 2, 0}));
    expected.center_on({fx::BuildWorld::kOriginX + 3, fx::BuildWorld::kOriginY + 2});
    EXPECT_EQ(camera.center_x, expected.center_x);
}

TEST_F(KeyActions, PickingABuildingChoosesItsTypeAndDropsTheUnits) {
    // The first type of the build menu that stands on free ground of the town.
    constexpr ts::TilePos kAt{20, 30};
    const tavro::assets::BuildingType* picked = nullptr;
    for (const tavro::assets::BuildingType* type : tool.buildings) {
        // Skips a type for which the tool would order another one, since the check of
        // tool.selected() below needs the very type that was picked.
        if (tool.orderable(*type) != type) continue;
        // A successful build also puts the building on the map. The loop stops there, and this
        // building is the one the mouse picks later.
        if (state.world.islands[0].map.build(*type, kAt.x, kAt.y, 0, 0, 0, 0).ok()) {
            picked = type;
            break;
        }
    }
    ASSERT_NE(picked, nullptr);
    select({kOwnSoldier});
    hud.mode = tapp::Hud::kBuildPage;
    hud.build_panel = std::make_unique<tapp::BuildPanel>(tavro_test::build_page::sample_bau(),
                                                         tavro::ui::build_menu(), nullptr);
    // Lets all building ids through, so current() gives the selected entry without a filter.
    const auto all = [](std::uint32_t) { return true; };
    // The pick works on the tile under the mouse, so the mouse has to be aimed before C is
    // pressed.
    ASSERT_TRUE(tavro_test::viewer::aim_at_tile(
        *input, {fx::BuildWorld::kOriginX + kAt.x, fx::BuildWorld::kOriginY + kAt.y}));
    press(SDLK_C);
    EXPECT_EQ(hud.build_panel->current(all), picked->id);
    EXPECT_EQ(hud.mode, tapp::Hud::kBuildPage);
    EXPECT_EQ(tool.mode, tapp::BuildTool::Mode::build);
    EXPECT_EQ(tool.selected(), picked);
    EXPECT_TRUE(input->selection.units.empty());

    // Over open ground nothing is picked.
    ASSERT_TRUE(hud.build_panel->deselect());
    ASSERT_TRUE(tavro_test::viewer::aim_at_tile(
        *input, {fx::BuildWorld::kOriginX + 20, fx::BuildWorld::kOriginY + 20}));
    press(SDLK_C);
    EXPECT_EQ(hud.build_panel->category, 0);
}

TEST_F(KeyActions, ViewAndDisplayKeysReachTheHost) {
    struct Case {
        SDL_Keycode key;
        SDL_Keymod mods;
        const char* call;
    };
    // The left and the right Ctrl are used in turn, and Alt+Enter does the same as F11. The zoom
    // and scale words carry the step with its sign and then the point passed along with it.
    const Case cases[] = {
        {SDLK_PAGEUP, SDL_KMOD_NONE, "zoom -2 640,400"},
        {SDLK_PAGEDOWN, SDL_KMOD_NONE, "zoom 2 640,400"},
        {SDLK_EQUALS, SDL_KMOD_LCTRL, "scale 1 640,400"},
        {SDLK_MINUS, SDL_KMOD_RCTRL, "scale -1 640,400"},
        {SDLK_O, SDL_KMOD_LCTRL, "owners"},
        {SDLK_B, SDL_KMOD_LCTRL, "fertility"},
        {SDLK_F, SDL_KMOD_LCTRL, "fps"},
        {SDLK_K, SDL_KMOD_LCTRL, "coordinates"},
        {SDLK_M, SDL_KMOD_NONE, "arms"},
        {SDLK_R, SDL_KMOD_CTRL | SDL_KMOD_SHIFT, "packages"},
        {SDLK_F11, SDL_KMOD_NONE, "fullscreen"},
        {SDLK_RETURN, SDL_KMOD_LALT, "fullscreen"},
        {SDLK_Q, SDL_KMOD_LCTRL, "quit"},
        {SDLK_F5, SDL_KMOD_NONE, "quick_save"},
        {SDLK_F9, SDL_KMOD_NONE, "quick_load"},
        {SDLK_PRINTSCREEN, SDL_KMOD_NONE, "screenshot"},
        {SDLK_PAUSE, SDL_KMOD_NONE, "pause_video"},
        {SDLK_S, SDL_KMOD_LCTRL, "template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        keys.calls.clear();
        press(c.key, c.mods);
        EXPECT_EQ(keys.calls, (std::vector<std::string>{c.call}));
    }
    press(SDLK_E);
    EXPECT_EQ(camera.view.rotation, 1);
    // E turned the view to 1, so two turns back go through 0 and wrap to 3, not to -1.
    press(SDLK_Q);
    press(SDLK_Q);
    EXPECT_EQ(camera.view.rotation, 3);
}

// Goes through the pages and windows in one run, so each press starts from the state the one
// before left. B, F2, Tab and Del also undo what they opened.
TEST_F(KeyActions, WindowAndPageKeysGoToTheInterface) {
    press(SDLK_B);
    EXPECT_EQ(hud.mode, tapp::Hud::kBuildPage);
    press(SDLK_B);
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage);
    press(SDLK_K);
    EXPECT_EQ(hud.mode, tapp::MapInput::kUnitPage);
    press(SDLK_F10);
    EXPECT_EQ(hud.mode, tapp::MapInput::kOptionsPage);
    press(SDLK_L);
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::ship_list);
    // The ship list belongs to the information page, so L leaves the options page opened just
    // before.
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage);
    press(SDLK_L, SDL_KMOD_LSHIFT);
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::city_list);
    press(SDLK_V);
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::diplomacy);
    hud.display_open = true;
    press(SDLK_F2);
    EXPECT_FALSE(hud.goods_open) << "no goods window to open";
    EXPECT_TRUE(hud.display_open);
    hud.goods_window =
        std::make_unique<tapp::GoodsWindow>(tapp::GoodsStyle{}, std::vector<std::string>{}, 192, nullptr);
    // Leftovers of an earlier use, set so that opening can be seen to clear them: the detail, the
    // scroll position and a held button.
    hud.goods_window->detail = true;
    hud.goods_window->scroll = 9;
    hud.goods_window->form.pressing = true;
    press(SDLK_F2);
    EXPECT_TRUE(hud.goods_open);
    EXPECT_FALSE(hud.display_open);
    EXPECT_FALSE(hud.goods_window->detail);
    EXPECT_EQ(hud.goods_window->scroll, 0u);
    EXPECT_FALSE(hud.goods_window->form.pressing) << "a held button is let go";
    press(SDLK_F2);
    EXPECT_FALSE(hud.goods_open);
    press(SDLK_TAB);
    EXPECT_TRUE(hud.goods_open) << "Tab is the goods key too";
    press(SDLK_TAB);
    EXPECT_FALSE(hud.goods_open);
    // Chat needs both a window and a session that offers it. The three presses of Return add one
    // condition at a time, and the first two must do nothing.
    press(SDLK_RETURN);
    EXPECT_FALSE(hud.chat_open()) << "no chat window to open";
    hud.chat_window = std::make_unique<tapp::ChatWindow>();
    press(SDLK_RETURN);
    EXPECT_FALSE(hud.chat_open()) << "no session offers chat";
    hud.chat_model.in_session = true;
    press(SDLK_RETURN);
    EXPECT_TRUE(hud.chat_open()) << "the chat key opens the window";
    press(SDLK_ESCAPE);
    EXPECT_FALSE(hud.chat_open()) << "the open chat takes Escape";

    // The tool keys act on the tool and on the build panel together, so the panel has to exist for
    // the two to be compared.
    hud.build_panel = std::make_unique<tapp::BuildPanel>(tavro_test::build_page::sample_bau(),
                                                         tavro::ui::build_menu(), nullptr);
    press(SDLK_DELETE);
    EXPECT_EQ(hud.mode, tapp::Hud::kBuildPage);
    EXPECT_EQ(tool.mode, tapp::BuildTool::Mode::demolish);
    EXPECT_TRUE(hud.build_panel->demolish());
    // A second Del puts the tool away again.
    press(SDLK_DELETE);
    EXPECT_EQ(tool.mode, tapp::BuildTool::Mode::none);
    press(SDLK_C, SDL_KMOD_LCTRL);
    EXPECT_EQ(tool.mode, tapp::BuildTool::Mode::copy);
    EXPECT_TRUE(hud.build_panel->copy());
}

TEST_F(KeyActions, WithoutAnInterfaceBTogglesTheBuildTool) {
    // Without an interface there is no build page to open, so B switches the tool itself and must
    // not touch the missing pointer.
    input->parts.hud = nullptr;
    press(SDLK_B);
    EXPECT_EQ(tool.mode, tapp::BuildTool::Mode::build);
    press(SDLK_B);
    EXPECT_EQ(tool.mode, tapp::BuildTool::Mode::none);
}

// The open editor goes before the selected soldier. Its own actions arrive at the host as their
// number and slot, view keys keep their usual words, and keys of the running game do nothing.
TEST_F(KeyActions, TheEditorRunsOnlyItsOwnKeysAndTheViewKeys) {
    input->editor_open = true;
    select({kOwnSoldier});
    struct Case {
        SDL_Keycode key;
        SDL_Keymod mods;
        std::vector<std::string> calls;
    };
    // Slots count from 0 while the digits start at 1, so Ctrl+2 gives slot 1 and the 0 key, last
    // in the row, gives slot 9. Ctrl+O and M show that an editor binding replaces the general one,
    // while Ctrl+B keeps its general meaning.
    const Case cases[] = {
        {SDLK_S, SDL_KMOD_LCTRL, {"editor 73 0"}},
        {SDLK_2, SDL_KMOD_LCTRL, {"editor 81 1"}},
        {SDLK_0, SDL_KMOD_NONE, {"editor 82 9"}},
        {SDLK_O, SDL_KMOD_LCTRL, {"editor 75 0"}},
        {SDLK_F12, SDL_KMOD_NONE, {"screenshot"}},
        {SDLK_PAGEUP, SDL_KMOD_NONE, {"zoom -2 640,400"}},
        {SDLK_B, SDL_KMOD_LCTRL, {"fertility"}},
        {SDLK_M, SDL_KMOD_NONE, {"editor 104 0"}},
        {SDLK_F3, SDL_KMOD_NONE, {}},
        {SDLK_N, SDL_KMOD_NONE, {}},
        {SDLK_O, SDL_KMOD_NONE, {"editor 88 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        keys.calls.clear();
        press(c.key, c.mods);
        EXPECT_EQ(keys.calls, c.calls);
    }
    EXPECT_TRUE(sent.empty());
    // N stores the city it goes to here, so an empty value shows that it did nothing.
    EXPECT_FALSE(input->last_city.has_value());
    // Escape is the interface's step back, which closes the blueprint window.
    hud.blueprint_open = true;
    press(SDLK_ESCAPE);
    EXPECT_FALSE(hud.blueprint_open);
    // Escape stopped at the window, so the selection it might have cancelled is still there.
    EXPECT_EQ(input->selection.units, (std::vector<UnitRef>{kOwnSoldier}));

    input->editor_open = false;
    keys.calls.clear();
    // Runs the action directly, past the key lookup: an editor action must do nothing while the
    // editor is closed, even when it is called without a key.
    input->run_action({KeyContext::editor, {}, KeyAction::editor_save, 0});
    EXPECT_TRUE(keys.calls.empty());
}

TEST(GroupKeys, ADoublePressIsTheSameKeyWithin500Ms) {
    struct Case {
        std::uint64_t first;
        std::uint64_t second;
        std::uint64_t wait;
        bool twice;
    };
    // 499 ms is the last moment that counts and 500 the first that does not. A wait of 0 counts
    // too, but another number does not, however quick it is.
    const Case cases[] = {{3, 3, 499, true}, {3, 3, 500, false}, {3, 4, 10, false}, {3, 3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        // A new state for each case, so the first press has nothing before it to pair with.
        tapp::MapInput::GroupKey key;
        EXPECT_FALSE(key.press(c.first, 1000));
        EXPECT_EQ(key.press(c.second, 1000 + c.wait), c.twice);
    }
    // A fresh state knows no key, even at time 0.
    tapp::MapInput::GroupKey fresh;
    EXPECT_FALSE(fresh.press(3, 0));
}

TEST(CycleOrder, TheNextEntryWrapsAndAnUnknownCurrentStartsAtTheFirst) {
    // Ship 5 and soldier 5 share an id, so a search by id alone would stop at index 0 and answer 1
    // for the soldier, not 2.
    const std::vector<UnitRef> idle = {{UnitRef::kShip, 5}, {UnitRef::kSoldier, 5}, {UnitRef::kShip, 9}};
    EXPECT_EQ(tapp::next_idle({}, std::nullopt), std::nullopt);
    EXPECT_EQ(tapp::next_idle(idle, std::nullopt), 0u);
    EXPECT_EQ(tapp::next_idle(idle, UnitRef{UnitRef::kSoldier, 5}), 2u);
    EXPECT_EQ(tapp::next_idle(idle, UnitRef{UnitRef::kShip, 9}), 0u);
    // There is a ship 9 but no soldier 9, so the current unit counts as unknown and the cycle
    // starts at index 0.
    EXPECT_EQ(tapp::next_idle(idle, UnitRef{UnitRef::kSoldier, 9}), 0u);
    // The result is a position and not a value. With 4 listed twice the first match counts: it
    // stands at 0, so the next is 1.
    EXPECT_EQ(tapp::next_in_cycle({4, 7, 4}, 4u), 1u);
    EXPECT_EQ(tapp::next_in_cycle({4, 7}, 7u), 0u);
    EXPECT_EQ(tapp::next_in_cycle({}, 7u), std::nullopt);
}

}  // namespace
