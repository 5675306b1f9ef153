/*
 * Checks the input handler in the modes that lie between the player and the plain map: text
 * fields, the interface, the map editor, the build tool and blueprints, farms, gates and the
 * selection of buildings. A derived rig adds helpers that change the game's world, aim the mouse
 * at an island tile and send key and text events. A test usually sets the HUD or the tool
 * directly, sends input or calls the handler, and then reads the HUD, the commands in `sent`, the
 * sounds, or the calls the fake host wrote down. Game orders change the world only at a simulation
 * tick, so the world can be compared after an order was sent.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/input/map_input.h"
#include "sim/construction/blueprint.h"
#include "sim/towns/field_planting.h"
#include "tests/app/forester_farm.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/input/map_input_fixture.h"
#include "tests/app/input/mouse_aim.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "ui/catalogue.h"

namespace {

using namespace tavro_test::input;
namespace aim = tavro_test::viewer;
using Mode = tapp::BuildTool::Mode;

// The rig for these tests. Its world is the live one, so changes made through the helpers are seen
// by the handler at the next call.
struct Modes : InputRig {
    // Not part of SetUp, since most tests do without the panel. A new panel counts as having a
    // category open, which gives a right click or a cancel step something to close.
    void with_build_page() {
        hud.build_panel = std::make_unique<tapp::BuildPanel>(tavro_test::build_page::sample_bau(),
                                                             tavro::ui::build_menu(), nullptr);
    }
    // The game's own copy of the test world.
    ts::World& game() { return state.world; }
    ts::IslandMap& game_map() { return state.world.islands[0].map; }
    // The base must run first because it prepares the world. Player 0 then gets to know the
    // island; without that its buildings could not be selected by a click.
    void SetUp() override {
        InputRig::SetUp();
        game().islands[0].set_explored(0);
    }
    // The mouse over an island tile of the test world.
    void over(std::uint32_t x, std::uint32_t y) {
        // Turns island coordinates into world coordinates. ASSERT_TRUE leaves only this helper
        // when the aim fails: the failure is recorded, but the calling test goes on.
        ASSERT_TRUE(aim::aim_at_tile(*input, {fx::BuildWorld::kOriginX + x, fx::BuildWorld::kOriginY + y}));
    }
    // The modifiers travel inside the event here, whereas the mouse tests set them with
    // SDL_SetModState.
    void key(SDL_Keycode code, SDL_Keymod mods = SDL_KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_EVENT_KEY_DOWN;
        event.key.key = code;
        event.key.mod = mods;
        event.key.down = true;
        input->handle_event(event);
    }
    // The event holds just the pointer, which is enough because it is handled before the helper
    // returns.
    void text(const char* typed) {
        SDL_Event event{};
        event.type = SDL_EVENT_TEXT_INPUT;
        event.text.text = typed;
        input->handle_event(event);
    }
    // Takes island coordinates of the blueprint's origin. No order is sent; the entry goes
    // straight into the world.
    void blueprint(std::uint8_t owner, std::int32_t x, std::int32_t y) {
        game().blueprints.push_back({owner, 0, fx::kHouseB, x, y, 0, 0});
    }
};

// The main menu's name field shows what each key became.
TEST_F(Modes, ATextFieldTakesItsEditingKeysAndTheTextAlone) {
    tavro::app::MainMenu& menu = tavro_test::main_menu::edit_name(hud, "Bay");
    const auto speeches = [this] { return hud.menu_events.size(); };
    // Letters arrive as text events, so the A key on its own must not type. The other keys must
    // neither edit the name nor set off their usual action.
    for (const SDL_Keycode plain : {SDLK_TAB, SDLK_A, SDLK_LEFT, SDLK_F5, SDLK_DELETE}) key(plain);
    EXPECT_EQ(menu.player_name, "Bay") << "no key action and no letter";
    key(SDLK_BACKSPACE);
    EXPECT_EQ(menu.player_name, "Ba");
    key(SDLK_A, SDL_KMOD_RCTRL);
    // Each of the two special letters is two bytes in UTF-8 and one in Windows-1252: C3 BC becomes
    // FC and C3 9F becomes DF, so six bytes turn into four. The marked "Ba" is replaced, not added
    // to.
    text("Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(menu.player_name, "Gr\xFC\xDF") << "Ctrl+A marked the name, the text is Windows-1252";
    // Shift+Return reaches no many-line field: it is Return.
    const struct {
        SDL_Keycode key;
        SDL_Keymod mods;
    } returns[] = {
        {SDLK_RETURN, SDL_KMOD_LSHIFT}, {SDLK_KP_ENTER, SDL_KMOD_NONE}, {SDLK_RETURN, SDL_KMOD_NONE}};
    for (const auto& r : returns) {
        // Each kind of return ends the editing, so the field has to be opened again for the next
        // round.
        menu.editing_name = true;
        const std::size_t before = speeches();
        key(r.key, r.mods);
        EXPECT_FALSE(menu.editing_name);
        EXPECT_EQ(speeches(), before + 1);
    }
    menu.editing_name = true;
    key(SDLK_ESCAPE);
    EXPECT_FALSE(menu.editing_name);
    EXPECT_EQ(menu.page, tavro::app::MainMenu::Page::mission);

    // The field is closed now, so neither the key nor the text may reach the name.
    key(SDLK_TAB);
    text("x");
    EXPECT_EQ(menu.player_name, "Gr\xFC\xDF");
    // These are the three returns above. Escape and the input after it added no event.
    EXPECT_EQ(speeches(), 3u);
}

TEST_F(Modes, TextInputFollowsTheInterfaceOncePerFrame) {
    input->sync_text_input();
    EXPECT_FALSE(input->text_input);
    tavro::app::MainMenu& menu = tavro_test::main_menu::edit_name(hud, "Bay");
    input->sync_text_input();
    EXPECT_TRUE(input->text_input);
    // The flag does not change by itself; it is the next call of sync_text_input that notices the
    // closed field.
    menu.editing_name = false;
    input->sync_text_input();
    EXPECT_FALSE(input->text_input);
}

// The editor's text pages are a place to type while the editor is shown:
// the platform's text input, the keys and the map's scrolling follow them.
TEST_F(Modes, TheEditorsTextPagesTakeTheKeyboard) {
    hud.editor_panel = std::make_unique<tapp::EditorPanel>();
    tapp::EditorPanel& panel = *hud.editor_panel;
    // The text page alone is not enough: until `editing` is set below, the panel must not claim
    // the keyboard.
    panel.page = tapp::EditorPanel::Page::goal_text;
    input->sync_text_input();
    EXPECT_FALSE(input->text_input) << "not in the editor";
    hud.editing = true;
    input->sync_text_input();
    EXPECT_TRUE(input->text_input);
    EXPECT_TRUE(input->edge_scroll_paused());
    text("Gr\xC3\xBC\xC3\x9F");
    // Unlike the menu's name field, this one holds several lines, so Shift+Return adds a line
    // break instead of finishing.
    key(SDLK_RETURN, SDL_KMOD_LSHIFT);
    key(SDLK_A);
    EXPECT_EQ(panel.text, "Gr\xFC\xDF\n") << "Shift+Return makes a new line, the A key no tool";
    // Plain Return finishes the text: it goes out as one request, line break included, and the
    // panel turns back to the goals.
    key(SDLK_RETURN);
    EXPECT_EQ(panel.page, tapp::EditorPanel::Page::goals);
    ASSERT_EQ(hud.editor_requests.size(), 1u);
    EXPECT_EQ(hud.editor_requests[0].text, "Gr\xFC\xDF\n");
    input->sync_text_input();
    EXPECT_FALSE(input->text_input) << "the goals page takes no text";
    EXPECT_FALSE(input->edge_scroll_paused());
}

TEST_F(Modes, TheInterfacesAnswersToTheMouseGoToTheHost) {
    hud.panels = {{0, 0, 200, 200}};
    // A yes/no question at scale 1 over an empty map: its box at the
    // origin, the yes button 80 units in and 100 down.
    hud.ask("Really?");
    // With the yes button starting at 80, 100, this point lies 20 pixels inside it on both axes.
    click(SDL_BUTTON_LEFT, 100.0, 120.0);
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_EQ(host.actions[0], (tapp::Hud::Action{.kind = tapp::Hud::Action::Kind::answer, .value = 1}));
    EXPECT_FALSE(hud.question.has_value());
    click(SDL_BUTTON_LEFT, 50.0, 50.0);
    EXPECT_EQ(click_sounds(sound), 1u);
    EXPECT_EQ(host.actions.size(), 1u) << "the panel itself asks nothing";

    // A right click on the panel closes an open build category first.
    tool.mode = Mode::build;
    with_build_page();
    hud.mode = tapp::Hud::kBuildPage;
    click(SDL_BUTTON_RIGHT, 50.0, 50.0);
    EXPECT_EQ(tool.mode, Mode::none);
    // The own unit is still selected, so a right click that slipped through to the map would have
    // given an order.
    EXPECT_TRUE(sent.empty());
}

TEST_F(Modes, APanelUnderTheMouseTakesTheWheelBeforeTheMapZooms) {
    hud.panels = {{0, 0, 200, 200}};
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_WHEEL;
    // Built by hand because the place of the mouse matters here. Two and a half notches also show
    // what becomes of the part.
    event.wheel.y = 2.5f;
    event.wheel.mouse_x = 50.0f;
    event.wheel.mouse_y = 50.0f;
    input->handle_event(event);
    // The map zooms by the full 2.5 at once, fraction included, since no whole notches are counted
    // for it.
    EXPECT_EQ(host.zooms, std::vector<double>{-2.5}) << "a panel that takes no wheel";
    // In the menu the interface takes every wheel step.
    hud.menu_open = true;
    input->handle_event(event);
    // The interface counts whole notches: 2 of the 2.5 are used and 0.5 is kept. The map gets
    // nothing.
    EXPECT_FLOAT_EQ(input->wheel_rest, 0.5f);
    EXPECT_EQ(host.zooms.size(), 1u);
}

TEST_F(Modes, TheEditorPlacesStrokesAndPicks) {
    input->editor_open = true;
    input->selection.clear();
    over(20, 25);
    const std::string tile =
        std::to_string(fx::BuildWorld::kOriginX + 20) + "," + std::to_string(fx::BuildWorld::kOriginY + 25);
    const auto x = input->mouse_x;
    const auto y = input->mouse_y;

    // The host's answers steer the handler. When it says that something was placed, no stroke
    // begins and nothing is picked, but the release still reports the end of a stroke.
    host.places = true;
    button(true, SDL_BUTTON_LEFT, x, y);
    button(false, SDL_BUTTON_LEFT, x, y);
    EXPECT_EQ(host.editor_calls, (std::vector<std::string>{"place " + tile, "stroke end"}));

    // Nothing placed and no stroke taken: a pick of the ground.
    host.places = false;
    host.editor_calls.clear();
    button(true, SDL_BUTTON_LEFT, x, y);
    // The order matters: placing is tried first, then a stroke, and only when the host declines
    // both is the ground picked.
    EXPECT_EQ(host.editor_calls, (std::vector<std::string>{"place " + tile, "stroke begin " + tile}));
    ASSERT_EQ(host.picks.size(), 1u);
    EXPECT_EQ(host.picks[0].kind, 2);
    // Lets go of the left button, so that the right stroke below starts from a fresh state.
    button(false, SDL_BUTTON_LEFT, x, y);

    // A right stroke extends with the mouse and ends at the release.
    host.strokes = true;
    host.editor_calls.clear();
    button(true, SDL_BUTTON_RIGHT, x, y);
    motion(x + 1.0, y);
    button(false, SDL_BUTTON_RIGHT, x + 1.0, y);
    ASSERT_EQ(host.editor_calls.size(), 3u);
    EXPECT_EQ(host.editor_calls[0], "stroke begin " + tile + " right");
    // Compares only the beginning, because the tile under the mouse after a move of one pixel is
    // not fixed here.
    EXPECT_EQ(host.editor_calls[1].rfind("stroke extend", 0), 0u);
    EXPECT_EQ(host.editor_calls[2], "stroke end right");
    EXPECT_FALSE(input->right_stroke);

    // A right click the editor's tool does not take drops what it holds.
    host.strokes = false;
    host.editor_calls.clear();
    button(true, SDL_BUTTON_RIGHT, x, y);
    button(false, SDL_BUTTON_RIGHT, x, y);
    EXPECT_EQ(host.editor_calls, (std::vector<std::string>{"stroke begin " + tile + " right", "cancel"}));
    EXPECT_TRUE(sent.empty());

    // Ctrl with the wheel sizes the brush.
    host.editor_calls.clear();
    SDL_SetModState(SDL_KMOD_LCTRL);
    // Two notches make two key actions and one notch back makes one. The host writes actions down
    // as numbers, hence the conversion above.
    wheel(2.0f);
    wheel(-1.0f);
    const std::string bigger = std::to_string(static_cast<int>(tavro::ui::KeyAction::editor_brush_bigger));
    const std::string smaller = std::to_string(static_cast<int>(tavro::ui::KeyAction::editor_brush_smaller));
    EXPECT_EQ(host.editor_calls,
              (std::vector<std::string>{"key " + bigger, "key " + bigger, "key " + smaller}));
    EXPECT_TRUE(host.zooms.empty());
}

TEST_F(Modes, TheEditorPicksUnitsBuildingsCityTreesGroundAndSea) {
    input->editor_open = true;
    // City 255 stands for no city. The pine built here is thus nobody's, while the one at 22, 30
    // belongs to a city, and the picks below must tell them apart.
    game_map().cell(20, 30).city = 255;
    (void)game_map().build(*w.table.by_id(fx::kPine), 20, 30, 0, 0, 255, 255);
    (void)game_map().build(*w.table.by_id(fx::kPine), 22, 30, 0, 0, 0, 0);
    // Clears the picks first, so that an old one cannot pass for the new. If the host hears of
    // none, the default pick is returned for the comparison to judge.
    const auto pick_at = [this](std::uint32_t x, std::uint32_t y) {
        host.picks.clear();
        over(x, y);
        input->editor_pick_at_mouse();
        return host.picks.empty() ? tapp::EditorPick{} : host.picks.front();
    };
    (void)game_map().build(*w.table.by_id(fx::kHouseB), 30, 30, 0, 0, 0, 0);
    // The mouse is on 31, 31, a tile inside the house, but the pick names the tile the house was
    // built from.
    EXPECT_EQ(pick_at(31, 31), (tapp::EditorPick{3, 0, 30, 30, 0})) << "a house by its origin";
    EXPECT_EQ(pick_at(4, 3).kind, 2) << "an indestructible Kontor is ground";
    EXPECT_EQ(pick_at(22, 30).kind, 3) << "a tree of a city";
    EXPECT_EQ(pick_at(20, 30).kind, 2) << "a tree of no city is ground";
    EXPECT_EQ(pick_at(25, 25).kind, 2);
    const tapp::EditorPick sea = pick_at(0, 30);
    EXPECT_EQ(sea.kind, 2) << "the sea of the island's map is the island's";
    // Aims by world tile, because this sea belongs to no island. The pick accordingly carries the
    // world coordinates 3, 3 and kind 1 instead of the island's 2.
    ASSERT_TRUE(aim::aim_at_tile(*input, {3, 3}));
    host.picks.clear();
    input->editor_pick_at_mouse();
    ASSERT_EQ(host.picks.size(), 1u);
    EXPECT_EQ(host.picks[0], (tapp::EditorPick{1, 0, 3, 3, 0})) << "open sea";
    const auto [ux, uy] = centre_of({UnitRef::kSoldier, kOwnUnit});
    aim::move_mouse(*input, ux, uy);
    host.picks.clear();
    input->editor_pick_at_mouse();
    ASSERT_EQ(host.picks.size(), 1u);
    // A unit is named by its id alone; the tile fields stay zero.
    EXPECT_EQ(host.picks[0], (tapp::EditorPick{5, 0, 0, 0, kOwnUnit}));
}

TEST_F(Modes, ClickingABuildingSelectsItAndCountsRepeats) {
    input->selection.clear();
    (void)game_map().build(*w.table.by_id(fx::kRoad), 20, 28, 0, 0, 0, 0);
    (void)game_map().build(*w.table.by_id(fx::kPine), 22, 28, 0, 0, 0, 0);
    over(4, 3);
    const auto [x, y] = std::pair{input->mouse_x, input->mouse_y};
    click(SDL_BUTTON_LEFT, x, y);
    // The click lands on tile 4, 3, but the selection must hold the building's origin, 3, 2.
    tapp::Selection kontor;
    kontor.kind = tapp::Selection::Kind::building;
    kontor.x = 3;
    kontor.y = 2;
    EXPECT_EQ(hud.selection.kind, kontor.kind);
    EXPECT_EQ(std::pair(hud.selection.x, hud.selection.y), std::pair(kontor.x, kontor.y));
    EXPECT_EQ(hud.selection.repeat, 0);
    const std::int32_t serial = hud.selection.serial;
    click(SDL_BUTTON_LEFT, x, y);
    EXPECT_EQ(hud.selection.repeat, 1);
    EXPECT_EQ(hud.selection.serial, serial) << "the same building keeps its serial";
    // Puts the count at its top end. The next click must give 1 and not 0, because 0 marks the
    // first click on a newly selected building.
    hud.selection.repeat = 65535;
    click(SDL_BUTTON_LEFT, x, y);
    EXPECT_EQ(hud.selection.repeat, 1) << "the count starts again";

    // The options page gives way to the information page.
    hud.mode = tapp::MapInput::kOptionsPage;
    click(SDL_BUTTON_LEFT, x, y);
    EXPECT_EQ(hud.mode, tapp::MapInput::kInformationPage);

    for (const auto& [what, cx, cy] :
         {std::tuple{"ground", 25u, 25u}, std::tuple{"a road", 20u, 28u}, std::tuple{"a tree", 22u, 28u}}) {
        SCOPED_TRACE(what);
        // Selects the Kontor again, so that there is something for the click to drop. Roads and
        // trees are built objects too, yet they must behave like bare ground.
        hud.set_selection(kontor);
        // This is the HUD's running counter, not the serial of the selection shown. One more than
        // it proves that the empty selection got a number of its own.
        const std::int32_t before = hud.selection_serial;
        over(cx, cy);
        click(SDL_BUTTON_LEFT, input->mouse_x, input->mouse_y);
        EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::none);
        EXPECT_EQ(hud.selection.serial, before + 1) << "an empty selection is a fresh one";
    }
}

TEST_F(Modes, UndiscoveredIslandsKeepTheirBuildingsFromThePlayerButNotFromNobody) {
    // Takes back what SetUp did: the island is now unknown to all three players in the list.
    game().islands[0].explored.assign(3, false);
    input->selection.clear();
    over(4, 3);
    input->select_building_at_mouse({});
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::none);
    // Player 255 is nobody, and for nobody the island's discovery does not count.
    player = 255;
    input->select_building_at_mouse({});
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::building);
}

TEST_F(Modes, AClickOnAnOwnBlueprintOpensItsWindow) {
    input->selection.clear();
    blueprint(0, 25, 25);
    // One tile off the origin on both axes, but still on the house. The window must open for the
    // origin, 25, 25.
    over(26, 26);
    click(SDL_BUTTON_LEFT, input->mouse_x, input->mouse_y);
    EXPECT_TRUE(hud.blueprint_open);
    EXPECT_EQ(hud.blueprint_window.tile, (ts::TilePos{25, 25}));
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::none);
}

TEST_F(Modes, EscapeLeavesTheBuildPageThenTheToolThenTheSelection) {
    tool.mode = Mode::build;
    hud.mode = tapp::Hud::kBuildPage;
    input->order_mode = tapp::MapInput::kAttackOrder;
    input->cancel_action();
    EXPECT_EQ(input->order_mode, tapp::MapInput::kNormalOrder);
    EXPECT_EQ(hud.mode, tapp::Hud::kBuildPage);
    input->cancel_action();
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage) << "the page before the tool";
    // Leaving the build page keeps the tool in hand; it takes another step to put it away, and a
    // further one to drop the units.
    EXPECT_EQ(tool.mode, Mode::build);
    input->cancel_action();
    EXPECT_EQ(tool.mode, Mode::none);
    EXPECT_FALSE(input->selection.units.empty());
    input->cancel_action();
    EXPECT_TRUE(input->selection.units.empty());
}

TEST_F(Modes, ABuildStepDropsWhatIsHeldBeforeTheToolGoes) {
    const tavro::assets::BuildingType* hq = w.table.by_id(fx::kHq);
    tool.mode = Mode::move;
    tool.moving = tapp::BuildTool::Moving{0, {3, 2}, hq};
    // The return value says whether there was something to undo. What is held goes first and the
    // mode stays, so a second building can be picked up at once.
    EXPECT_TRUE(input->cancel_build_step());
    EXPECT_FALSE(tool.moving);
    EXPECT_EQ(tool.mode, Mode::move);
    tool.mode = Mode::copy;
    tool.held = tapp::BuildTool::Layout{};
    EXPECT_TRUE(input->cancel_build_step());
    EXPECT_FALSE(tool.held);
    EXPECT_EQ(tool.mode, Mode::copy);
    hud.founding_kontor = true;
    hud.mode = tapp::Hud::kBuildPage;
    // When founding a Kontor, the tool and the build page go together in a single step.
    EXPECT_TRUE(input->cancel_build_step());
    EXPECT_EQ(tool.mode, Mode::none);
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage);
    // With nothing left to undo the answer is false.
    EXPECT_FALSE(input->cancel_build_step());
    with_build_page();
    hud.founding_kontor = false;
    hud.mode = tapp::Hud::kBuildPage;
    EXPECT_TRUE(input->cancel_build_step()) << "an open category closes";

    // A right click with units selected only undoes the build steps.
    tool.mode = Mode::demolish;
    const auto [x, y] = tile_centre(fx::BuildWorld::kOriginX + 25, fx::BuildWorld::kOriginY + 25);
    click(SDL_BUTTON_RIGHT, x, y);
    EXPECT_EQ(tool.mode, Mode::none);
    // The unit is selected and the ground is free, so the same click without a tool would have
    // sent it there. Ending the tool uses the click up.
    EXPECT_TRUE(sent.empty());
}

TEST_F(Modes, TheBlueprintSwitchOpensTheBuildPageAndFallsBackOutsideIt) {
    hud.mode = tapp::Hud::kInformationPage;
    with_build_page();
    input->toggle_blueprint();
    EXPECT_TRUE(tool.blueprints);
    EXPECT_TRUE(hud.build_panel->blueprint_mode);
    EXPECT_EQ(hud.mode, tapp::Hud::kBuildPage);
    // With the build page open this call changes nothing; only after the page is left does it
    // switch blueprints off, in the tool and in the panel alike.
    input->end_blueprint_outside_build();
    EXPECT_TRUE(tool.blueprints);
    hud.mode = tapp::Hud::kInformationPage;
    input->end_blueprint_outside_build();
    EXPECT_FALSE(tool.blueprints);
    EXPECT_FALSE(hud.build_panel->blueprint_mode);
    input->toggle_blueprint();
    input->toggle_blueprint();
    EXPECT_FALSE(tool.blueprints);
}

TEST_F(Modes, BuildingBlueprintsNamesTheCityUnderTheMouseOrOfTheNearestOwnBlueprint) {
    // Three results: nothing when there is not exactly one command, the city when the order is as
    // expected, and 255 for any other command, which matches none of the cities expected below.
    const auto build_at = [this](std::uint32_t x, std::uint32_t y) -> std::optional<std::uint8_t> {
        sent.clear();
        over(x, y);
        input->build_blueprints();
        if (sent.size() != 1) return std::nullopt;
        const auto* order = std::get_if<ts::BlueprintOrder>(&sent[0]);
        if (order == nullptr || order->kind != 2 || order->player != 0 || order->island != 0) return 255;
        return order->city;
    };
    EXPECT_EQ(build_at(20, 20), 0) << "city land";
    EXPECT_EQ(build_at(52, 20), std::nullopt) << "open land without own blueprints";
    blueprint(1, 52, 22);
    EXPECT_EQ(build_at(52, 20), std::nullopt) << "only a rival's";
    // From 52, 20 this blueprint is 8 tiles away and the next one 4, so the city of the one at 56,
    // 20 has to be named.
    blueprint(0, 44, 20);
    blueprint(0, 56, 20);
    EXPECT_EQ(build_at(52, 20), 1) << "the nearest own blueprint's city";
    // The sounds are not cleared between calls. Two of the four tries so far gave an order, the
    // first and the last; the others must stay silent.
    EXPECT_EQ(order_sounds(sound).size(), 2u) << "each with the order's sound";
    // Replaces the whole list, so the one blueprint left is the nearest, and it stands on land of
    // no city.
    game().blueprints = {{0, 0, fx::kHouseB, 52, 30, 0, 0}};
    EXPECT_EQ(build_at(52, 20), std::nullopt) << "a blueprint of no city";
    EXPECT_EQ(build_at(0, 10), std::nullopt) << "the island's sea";
}

TEST_F(Modes, AFarmWhoseFieldIsInNoBuildMenuPlantsNothing) {
    tavro_test::make_forester_a_farm(w, 23);
    (void)game_map().build(w.type(fx::kForester), 20, 26, 0, 0, 0, 0);
    input->plant_fields_at(0, 20, 26);
    // Negative coordinates, large ones and another island number must end without an order as
    // well.
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {64, 0}, {0, 40}}) input->plant_fields_at(0, x, y);
    input->plant_fields_at(7, 1, 1);
    EXPECT_TRUE(sent.empty());
    // The predicate stands for the question whether a building is in the menu. When it denies
    // everything there is no field; when it accepts everything the pine is found.
    EXPECT_FALSE(tapp::field_for_raw(w.table, 23, [](std::uint32_t) { return false; }));
    EXPECT_EQ(tapp::field_for_raw(w.table, 23, [](std::uint32_t) { return true; }), fx::kPine)
        << "the growing tree whose ripe stage yields the wood";
}

// With the growing tree in a category of the menu, the forester gets its
// trees planted round it: one build order of the plan the simulation makes.
TEST_F(Modes, AFarmWhoseFieldIsInTheBuildMenuPlantsItsFields) {
    tavro_test::make_forester_a_farm(w);
    (void)game_map().build(w.type(fx::kForester), 20, 26, 0, 0, 0, 0);
    {
        // The menu with the pine lives only inside this block, so the planting has to happen
        // before it closes.
        const tavro_test::PineMenu menu;
        input->plant_fields_at(0, 20, 26);
    }
    // Worked out after the call, yet equal, because sending an order changes neither the world nor
    // its time before a tick.
    const std::optional<ts::BuildOrder> expected = ts::plant_fields_order(
        world(), w.table, 0, 0, ts::TilePos{20, 26}, fx::kPine, static_cast<std::uint32_t>(world().time_ms));
    ASSERT_TRUE(expected);
    // An order without items would make the comparison below worthless.
    ASSERT_FALSE(expected->items.empty());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<ts::BuildOrder>(sent[0]), *expected);
}

TEST_F(Modes, TheGatesCloseAndOpenWithANoticeEach) {
    input->toggle_gates();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<ts::GateOrder>(sent[0]), (ts::GateOrder{0, true}));
    // The order takes effect at the tick. Without it the gates would still stand open, and the
    // second call would ask to close them again.
    state.simulation.tick();
    EXPECT_NE(world().players[0].gates_closed(), 0);
    input->toggle_gates();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<ts::GateOrder>(sent[1]), (ts::GateOrder{0, false}));
    EXPECT_EQ(host.notices, (std::vector<std::string>{tavro::ui::tr("notice.gates_closed"),
                                                      tavro::ui::tr("notice.gates_opened")}));
    EXPECT_TRUE(order_sounds(sound).empty());
}

TEST_F(Modes, ADyingUnitIsDroppedWithinAFrameAndTheUnitPageGoes) {
    hud.mode = tapp::MapInput::kUnitPage;
    input->follow_selection();
    // A living unit must survive the call; otherwise the check after its death would prove
    // nothing.
    EXPECT_EQ(input->selection.units.size(), 1u);
    // The soldier is still in the world, so it has to be dropped for what it is doing and not for
    // being gone.
    game().soldier(kOwnUnit)->activity = 3;  // dying
    input->follow_selection();
    EXPECT_TRUE(input->selection.units.empty());
    EXPECT_EQ(hud.mode, tapp::MapInput::kInformationPage);
    EXPECT_EQ(hud.selection.kind, tapp::Selection::Kind::none);
}

}  // namespace
