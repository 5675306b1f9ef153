/*
 * Drives the map's input handler with made-up mouse, wheel, key and focus events and reads back
 * what came of them: the commands in `sent`, the selected units, the camera, the order mode and
 * the HUD. The tests lean on a rig that starts with the own unit selected, so a right click gives
 * orders without any setup. Expected orders mostly come from asking the selection directly for the
 * same target, which checks the choice of order rather than its contents; the patrol test spells
 * out the commands themselves. Orders are collected, so a test clears `sent` before it looks at
 * the next click.
 */
#include "app/input/map_input.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/app/hud/hud_fixture.h"
#include "tests/app/input/map_input_fixture.h"

namespace {

using namespace tavro_test::input;
using Rig = InputRig;

constexpr std::uint32_t kOwnX = fx::BuildWorld::kOriginX + 20;  // where the own unit stands
constexpr std::uint32_t kOwnY = fx::BuildWorld::kOriginY + 20;
const UnitRef kOwn{UnitRef::kSoldier, kOwnUnit};
const UnitRef kEnemy{UnitRef::kSoldier, kEnemyUnit};
const UnitRef kShipRef{UnitRef::kShip, fx::BuildWorld::kShip};
// The cart has the same unit kind as the ship, so a UnitRef alone does not tell the two apart.
const UnitRef kCartRef{UnitRef::kShip, kCart};

// The orders the selection gives for a move to the centre of a tile.
std::vector<ts::Command> moves(const Rig& rig, std::uint32_t x, std::uint32_t y, bool attack_move) {
    // The answer depends on the units selected at the moment of the call. Ask before an input that
    // may change the selection. The half added to each coordinate turns a tile number into the
    // middle of that tile.
    return rig.input->selection.move_orders(rig.world(), 0, x + 0.5, y + 0.5, false, attack_move);
}

// A press that moves 4 pixels is a click on what lies at the release; one
// that moves 5 pixels draws a rectangle, even when it returns to its start.
TEST_F(Rig, APressBecomesARectangleAfterFivePixels) {
    // The rig's unit is already selected, so without this the click below would prove nothing.
    input->selection.clear();
    const auto [x, y] = centre_of(kOwn);
    stroke(SDL_BUTTON_LEFT, {{x, y}, {x + 4.0, y}});
    EXPECT_EQ(input->selection.units, std::vector<UnitRef>{kOwn}) << "a click on the unit";

    input->selection.clear();
    // Five pixels away from the unit and back: an empty rectangle.
    const double far_x = x + 200.0;
    // The offsets 3 and 4 lie 5 pixels from the start in a straight line, though neither axis
    // alone gets that far. The third point brings the mouse back, so the test also shows that a
    // press once turned into a rectangle does not become a click again.
    stroke(SDL_BUTTON_LEFT, {{far_x, y}, {far_x + 3.0, y + 4.0}, {far_x, y}});
    EXPECT_TRUE(input->selection.units.empty());
    EXPECT_FALSE(input->press.active);

    // A rectangle round the unit, dragged either way, takes it.
    for (const int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        input->selection.clear();
        // With sign 1 the drag runs from the upper left to the lower right, with -1 the other way.
        // Both span the same 80 by 80 pixels round the unit, so a rectangle with its corners
        // swapped has to be put in order.
        stroke(SDL_BUTTON_LEFT, {{x - 40.0 * sign, y - 40.0 * sign}, {x + 40.0 * sign, y + 40.0 * sign}});
        EXPECT_EQ(input->selection.units, std::vector<UnitRef>{kOwn});
    }
}

TEST_F(Rig, ARightClickOrdersAndARightDragOnlyScrolls) {
    const auto [x, y] = tile_centre(kOwnX + 3, kOwnY);
    const std::vector<ts::Command> expected = moves(*this, kOwnX + 3, kOwnY, false);
    // If the point did not map to this tile, the comparison with the expected orders would say
    // nothing about the click.
    ASSERT_EQ(input->tile_at(x, y), (tavro::render::TilePos{kOwnX + 3, kOwnY}));
    stroke(SDL_BUTTON_RIGHT, {{x, y}, {x + 2.0, y}, {x + 2.0, y + 1.0}});
    EXPECT_EQ(sent, expected) << "3 pixels still order";

    sent.clear();
    // Read after the first stroke, so that the check below sees just the scrolling of the second.
    const double centre_x = camera.center_x;
    // The moves of 2 and 2 add up to 4, while the straight line from the start is only about 2.8
    // pixels. The limit for the right button is therefore not the straight-line distance that fits
    // the left button's rectangle.
    stroke(SDL_BUTTON_RIGHT, {{x, y}, {x + 2.0, y}, {x + 2.0, y + 2.0}});
    EXPECT_TRUE(sent.empty()) << "4 pixels only scroll";
    EXPECT_NE(camera.center_x, centre_x);
}

TEST_F(Rig, LosingTheFocusStopsTheMapFollowingTheMouse) {
    // The button goes down and no release follows. Without the focus event the motion of 60 pixels
    // below would count as a right drag and scroll the map.
    button(true, SDL_BUTTON_RIGHT, 100.0, 100.0);
    SDL_Event lost{};
    lost.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    input->handle_event(lost);
    const double centre_x = camera.center_x;
    motion(160.0, 100.0);
    EXPECT_EQ(camera.center_x, centre_x);
    EXPECT_FALSE(input->left_down);
}

TEST_F(Rig, OriginalMouseOrdersWithTheLeftButtonAndCancelsWithTheRight) {
    input->parts.original_mouse = true;
    const auto [x, y] = tile_centre(kOwnX + 3, kOwnY);
    // Taken before the clicks, because the right click at the end empties the selection and the
    // same question would then give no orders for the unit.
    const std::vector<ts::Command> expected = moves(*this, kOwnX + 3, kOwnY, false);
    click(SDL_BUTTON_LEFT, x, y);
    EXPECT_EQ(sent, expected);
    sent.clear();
    click(SDL_BUTTON_RIGHT, x, y);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(input->selection.units.empty()) << "the right click cancelled";
}

TEST_F(Rig, CtrlWithALeftClickOnGroundOrdersAsARightClickWithCtrl) {
    const auto [x, y] = tile_centre(kOwnX + 3, kOwnY);
    SDL_SetModState(SDL_KMOD_LCTRL);
    click(SDL_BUTTON_LEFT, x, y);
    // Exchanging with an empty list keeps the left click's orders and leaves `sent` empty, so that
    // the right click's orders can be compared on their own.
    const std::vector<ts::Command> by_left = std::exchange(sent, {});
    click(SDL_BUTTON_RIGHT, x, y);
    EXPECT_EQ(by_left, sent);
    // The comparison above would also hold if both buttons gave an attack-move; this one pins them
    // to the plain move.
    EXPECT_EQ(by_left, moves(*this, kOwnX + 3, kOwnY, false)) << "Ctrl makes no attack-move";
}

// Ctrl or a double click on a ship selects the own ships on the screen, the
// trade cart left out.
TEST_F(Rig, CtrlOrADoubleClickSelectsAllAlikeButCarts) {
    // The view reaches 4000 pixels from the origin on every side, so that a ship should not drop
    // out merely for lying off the screen.
    hud.regions.map_view = tavro::ui::Rect{-4000, -4000, 8000, 8000};
    for (const bool double_click : {false, true}) {
        SCOPED_TRACE(double_click);
        input->selection.clear();
        SDL_SetModState(double_click ? SDL_KMOD_NONE : SDL_KMOD_LCTRL);
        const auto [x, y] = centre_of(kShipRef);
        // The last argument is the click count. The first round is a single click with Ctrl held,
        // the second a double click without it, and both must select alike.
        click(SDL_BUTTON_LEFT, x, y, double_click ? 2 : 1);
        EXPECT_TRUE(input->selection.contains(kShipRef));
        EXPECT_FALSE(input->selection.contains(kCartRef));
    }
}

TEST_F(Rig, TheWheelZoomsAndTheGoodsWindowTakesWholeNotches) {
    wheel(1.0f);
    wheel(1.0f, true);
    // Zoom steps have the opposite sign to the wheel: 1 becomes -1. With the second argument true
    // the direction is turned round once more, which gives 1.
    EXPECT_EQ(host.zooms, (std::vector<double>{-1.0, 1.0}));
    hud.goods_window = std::make_unique<tavro::app::GoodsWindow>(tavro::app::GoodsStyle{},
                                                                 std::vector<std::string>{}, 192, nullptr);
    tavro::app::GoodsWindow& goods = *hud.goods_window;
    // With 40 rows and 16 visible the last useful scroll position is 24. Starting at 12 leaves
    // room both ways, so the steps of three rows below do not run into an end.
    goods.rows = 40;
    goods.visible_rows = 16;
    goods.scroll = 12;
    hud.goods_open = true;
    wheel(-0.4f);
    EXPECT_EQ(goods.scroll, 12u) << "a part of a notch is carried";
    wheel(-0.7f);
    EXPECT_EQ(goods.scroll, 15u) << "0.4 and 0.7 make one notch down, three rows";
    // Of the -1.1 collected, the whole notch is spent and -0.1 stays for the next event. Neither
    // 0.4 nor 0.7 is exact as a float, hence the tolerance.
    EXPECT_NEAR(input->wheel_rest, -0.1f, 1e-5);
    // The rest of -0.1 grows to 0.3, 0.7 and 1.1, so only the third event completes a notch, and
    // the scroll goes from 15 back to 12.
    for (int i = 0; i < 3; ++i) wheel(0.4f);
    EXPECT_EQ(goods.scroll, 12u) << "one whole notch up of the three";
    // Still the two zooms from the start: while the goods window took the wheel, the map did not
    // zoom as well.
    EXPECT_EQ(host.zooms.size(), 2u);
    // Once added to the carried rest, a NaN would stay there, because each further sum with it is
    // NaN again, and no later turn of the wheel could complete a notch.
    wheel(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(goods.scroll, 12u) << "a notch that is no number is ignored";
}

// A press on the panel clicks and goes to the interface, never to the map.
TEST_F(Rig, APressOnThePanelClicksAndMakesNoMapClick) {
    hud.panels = {tavro::ui::Rect{0, 0, 200, 800}};
    input->selection.clear();
    click(SDL_BUTTON_LEFT, 50.0, 50.0);
    EXPECT_EQ(click_sounds(sound), 1u);
    EXPECT_FALSE(input->press.active);
    const auto [x, y] = centre_of(kOwn);
    click(SDL_BUTTON_LEFT, x, y);
    EXPECT_EQ(click_sounds(sound), 1u) << "no click sound on the map";
    EXPECT_EQ(input->selection.units, std::vector<UnitRef>{kOwn});
}

// The minimap in the side panel shows the 256 tiles of the world on 128
// pixels: a pixel is two tiles, and a point inside a pixel is that pixel.
TEST_F(Rig, AMinimapRightClickOrdersWhileTheHudCoversThePoint) {
    hud.regions = tavro::ui::screen_regions(1024, 768, 1.0);
    tavro::assets::GadgetLayout control;
    // The gadget sits at 10, 20 inside the side panel and is 128 pixels square, which gives the
    // rectangle asserted below.
    control.gadgets.push_back(tavro_test::hud::gadget(30005, 1, 10, 20, 128, 128));
    hud.ctrl_panel.emplace(std::move(control), 1.0);
    hud.minimap_width = state.world.width;
    hud.minimap_height = state.world.height;
    const tavro::ui::Rect m = hud.minimap_rect();
    ASSERT_EQ(m, (tavro::ui::Rect{hud.regions.side_panel.x + 10, 20, 128, 128}));
    // The point must belong to the interface. Otherwise the click could reach the map behind it,
    // and the test would not exercise the minimap.
    ASSERT_TRUE(hud.covers(m.x, m.y));
    // The half pixel is dropped, leaving kOwnX / 2 + 1 pixels. Times two tiles that is kOwnX + 2,
    // the place expected below. The division is one of integers, so the sum holds as long as kOwnX
    // and kOwnY are even.
    click(SDL_BUTTON_RIGHT, m.x + kOwnX / 2 + 1.5, m.y + kOwnY / 2 + 1.5);
    EXPECT_EQ(sent, input->selection.move_orders(world(), 0, kOwnX + 2.0, kOwnY + 2.0, false, false));
}

// Without graphics the own unit beats a nearer one of another player, and a
// land unit beats a ship of the same standing.
TEST_F(Rig, PickingWithoutGraphicsFavoursOwnUnitsThenLandUnits) {
    ts::Soldier* enemy = state.world.soldier(kEnemyUnit);
    const ts::Ship* ship = state.world.ship(fx::BuildWorld::kShip);
    // The enemy is put exactly on the ship and the point is taken from the enemy. Nearness and
    // being a land unit both speak for the enemy, yet the own ship must win.
    enemy->x = ship->fine_x;
    enemy->y = ship->fine_y;
    const auto [ex, ey] = centre_of(kEnemy);
    EXPECT_EQ(input->unit_at(ex, ey), kShipRef);
    ts::Soldier* own = state.world.soldier(kOwnUnit);
    own->x = ship->fine_x;
    own->y = ship->fine_y;
    const auto [sx, sy] = centre_of(kShipRef);
    EXPECT_EQ(input->unit_at(sx, sy), kOwn);
    // Far from every unit the pick has to be empty; there is no falling back to the nearest one.
    EXPECT_EQ(input->unit_at(sx + 4000.0, sy), std::nullopt);
}

TEST_F(Rig, RightClickOrdersByWhatLiesUnderThePoint) {
    const auto [ground_x, ground_y] = tile_centre(kOwnX + 3, kOwnY);
    // Builds the target a click on this unit should produce and asks the selection for its orders,
    // just as `moves` does for ground.
    const auto target_of = [this](const UnitRef& unit, bool attack) {
        ts::Target target;
        target.kind = unit.kind == UnitRef::kSoldier ? ts::Target::kSoldier : ts::Target::kShip;
        target.id = unit.id;
        return input->selection.target_orders(world(), 0, target, false, attack);
    };
    const auto [enemy_x, enemy_y] = centre_of(kEnemy);
    const auto [ship_x, ship_y] = centre_of(kShipRef);
    // The expected orders are worked out while this table is built, before the first click. They
    // hold for the later rounds because right clicks leave the selection as it is.
    const struct {
        const char* what;
        std::uint8_t mode;
        SDL_Keymod mods;
        double x;
        double y;
        std::vector<ts::Command> orders;
    } cases[] = {
        {"ground", 0, SDL_KMOD_NONE, ground_x, ground_y, moves(*this, kOwnX + 3, kOwnY, false)},
        {"ground in attack mode", 1, SDL_KMOD_NONE, ground_x, ground_y, moves(*this, kOwnX + 3, kOwnY, true)},
        {"ground with Ctrl", 0, SDL_KMOD_LCTRL, ground_x, ground_y, moves(*this, kOwnX + 3, kOwnY, false)},
        {"an enemy", 0, SDL_KMOD_NONE, enemy_x, enemy_y, target_of(kEnemy, true)},
        {"an own ship", 0, SDL_KMOD_NONE, ship_x, ship_y, target_of(kShipRef, false)},
        {"an own ship in attack mode", 1, SDL_KMOD_NONE, ship_x, ship_y, target_of(kShipRef, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        input->order_mode = c.mode;
        // Set anew in each round, so that the Ctrl of one case does not carry over into the next.
        SDL_SetModState(c.mods);
        click(SDL_BUTTON_RIGHT, c.x, c.y);
        EXPECT_EQ(sent, c.orders);
        // An order uses up its mode: the next click is a normal one again.
        EXPECT_EQ(input->order_mode, 0);
        // Guards against a round that passes because both lists are empty.
        EXPECT_FALSE(c.orders.empty());
    }
}

TEST_F(Rig, APatrolGivesUnitsThreeCommandsAndShipsOne) {
    input->selection.set(world(), {kOwn, kShipRef});
    const auto [x, y] = tile_centre(kOwnX + 3, kOwnY);
    input->order_mode = tapp::MapInput::kPatrolOrder;
    input->map_order(x, y, false, false);
    ASSERT_EQ(sent.size(), 4u);
    // std::get throws when a command is of another type, so these four lines also check that the
    // soldier's commands come before the ship's.
    const auto& first = std::get<ts::SoldierCommand>(sent[0]);
    const auto& second = std::get<ts::SoldierCommand>(sent[1]);
    const auto& third = std::get<ts::SoldierCommand>(sent[2]);
    const auto& ship = std::get<ts::ShipCommand>(sent[3]);
    EXPECT_EQ(first.kind, 2);
    EXPECT_EQ(first.slot, 0);
    // Soldier targets count half tiles. The patrol starts at the centre of the unit's own tile, 2
    // * kOwnX + 1, and its other end is the clicked tile doubled, 2 * (kOwnX + 3). The ship's
    // command below takes the tile undoubled.
    EXPECT_EQ(first.target.x, 2 * kOwnX + 1);
    EXPECT_EQ(second.kind, 2);
    EXPECT_EQ(second.slot, 1);
    EXPECT_EQ(second.target.x, 2 * (kOwnX + 3));
    EXPECT_EQ(third.kind, 3);
    EXPECT_TRUE(third.on);
    EXPECT_EQ(ship.kind, 9);
    EXPECT_EQ(ship.x, kOwnX + 3);
    EXPECT_EQ(input->order_mode, 0);

    // Far off the world there is no ground: nothing, and the mode is gone.
    sent.clear();
    input->order_mode = tapp::MapInput::kPatrolOrder;
    input->map_order(-1.0e6, -1.0e6, false, false);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(input->order_mode, 0);
}

TEST_F(Rig, AForeignSelectionOrdersNothing) {
    input->selection.select(world(), kEnemy);
    const auto [x, y] = tile_centre(kOwnX + 3, kOwnY);
    click(SDL_BUTTON_RIGHT, x, y);
    EXPECT_TRUE(sent.empty());
}

// Escape steps back: the order mode, then an open window, then the build
// page, then the selection.
TEST_F(Rig, EscapeStepsBackOneThingAtATime) {
    input->order_mode = tapp::MapInput::kAttackOrder;
    hud.mode = tapp::Hud::kBuildPage;
    input->cancel_action();
    EXPECT_EQ(input->order_mode, 0);
    EXPECT_EQ(hud.mode, tapp::Hud::kBuildPage);
    input->cancel_action();
    EXPECT_EQ(hud.mode, tapp::Hud::kInformationPage) << "the build page goes first";
    EXPECT_FALSE(input->selection.units.empty());
    input->cancel_action();
    EXPECT_TRUE(input->selection.units.empty());
}

TEST_F(Rig, TheSelectionChoosesTheSidePage) {
    const struct {
        const char* what;
        std::vector<UnitRef> units;
        // Says whether the units came from a rectangle. The same ship and cart open the unit page
        // when framed by one, but leave the page alone when clicked.
        bool rectangle;
        std::uint32_t page_before;
        std::uint32_t page_after;
        tapp::Selection::Kind shown;
    } cases[] = {
        {"one land unit", {kOwn}, false, 0, tapp::MapInput::kUnitPage, tapp::Selection::Kind::none},
        {"one ship clicked", {kShipRef}, false, 0, 0, tapp::Selection::Kind::ship},
        {"ships in a rectangle",
         {kShipRef, kCartRef},
         true,
         0,
         tapp::MapInput::kUnitPage,
         tapp::Selection::Kind::none},
        {"ships clicked", {kShipRef, kCartRef}, false, 0, 0, tapp::Selection::Kind::none},
        {"the build page stays",
         {kOwn},
         false,
         tapp::Hud::kBuildPage,
         tapp::Hud::kBuildPage,
         tapp::Selection::Kind::none},
        {"the options page gives way",
         {kShipRef},
         false,
         tapp::MapInput::kOptionsPage,
         tapp::MapInput::kInformationPage,
         tapp::Selection::Kind::ship},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hud.mode = c.page_before;
        input->selection.set(world(), c.units);
        // Read after the units are set and before the handler hears of it, so the new serial must
        // come from selection_changed. It is expected even where the kind shown is none.
        const std::int32_t serial = hud.selection.serial;
        input->selection_changed(c.rectangle);
        EXPECT_EQ(hud.mode, c.page_after);
        EXPECT_EQ(hud.selection.kind, c.shown);
        EXPECT_NE(hud.selection.serial, serial);
    }
    // The same ship again keeps its serial number.
    input->selection.set(world(), {kShipRef});
    // The first call makes the ship the selection shown. The serial is taken after it, so the
    // second call really repeats the same state.
    input->selection_changed(false);
    const std::int32_t serial = hud.selection.serial;
    input->selection_changed(false);
    EXPECT_EQ(hud.selection.serial, serial);
}

TEST_F(Rig, ANewGameForgetsModesPressesAndSelections) {
    input->order_mode = tapp::MapInput::kPatrolOrder;
    // No release follows, so the press is still open when the game is reset.
    button(true, SDL_BUTTON_LEFT, 10.0, 10.0);
    input->reset_game();
    EXPECT_EQ(input->order_mode, 0);
    EXPECT_FALSE(input->press.active);
    EXPECT_TRUE(input->selection.units.empty());
}

// Random mouse, wheel, key, text and focus events never crash, and every
// order they give is the local player's.
TEST_F(Rig, RandomEventsGiveOnlyTheLocalPlayersOrders) {
    hud.regions.map_view = tavro::ui::Rect{0, 0, 1280, 800};
    // The fixed seed makes a failing run repeatable with the same standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 random(1719);
    const auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const auto [ux, uy] = centre_of(kOwn);
    // Nothing is reset between the runs. Open presses, the selection and the modes carry over, and
    // the orders pile up for the check at the end.
    for (int run = 0; run < 2000; ++run) {
        const int events = 1 + below(12);
        for (int e = 0; e < events; ++e) {
            // Near the own unit half of the time, so that clicks hit units.
            const double x = below(2) == 0 ? ux + below(60) - 30 : below(1400) - 60;
            // x and y are drawn separately, so both are near the unit in about a quarter of the
            // events. The wide draw runs from -50 to 849 and so passes both edges of the view,
            // which is 800 high.
            const double y = below(2) == 0 ? uy + below(60) - 30 : below(900) - 50;
            SDL_SetModState(static_cast<SDL_Keymod>(below(4) == 0   ? SDL_KMOD_LCTRL
                                                    : below(4) == 0 ? SDL_KMOD_LSHIFT
                                                                    : 0));
            SDL_Event event{};
            switch (below(7)) {
                // The helpers send their event themselves, so these cases go on to the next event.
                // The cases that fill in `event` break out of the switch and reach handle_event
                // below.
                case 0:
                    motion(x, y);
                    continue;
                case 1:
                    // Presses and releases are drawn independently, so there are releases without
                    // a press and presses that are not let go before the next one.
                    button(true, static_cast<Uint8>(1 + below(3)), x, y, static_cast<Uint8>(1 + below(3)));
                    continue;
                case 2:
                    button(false, static_cast<Uint8>(1 + below(3)), x, y, static_cast<Uint8>(1 + below(3)));
                    continue;
                case 3:
                    // Gives -2.5 to 2.5 in quarters, so that parts of a notch get carried as well
                    // as whole ones.
                    wheel(static_cast<float>(below(21) - 10) / 4.0f, below(2) == 0);
                    continue;
                case 4:
                    event.type = SDL_EVENT_KEY_DOWN;
                    event.key.key = static_cast<SDL_Keycode>(below(128));
                    break;
                case 5:
                    event.type = SDL_EVENT_TEXT_INPUT;
                    // A text event without any text must be survived too.
                    event.text.text = below(2) == 0 ? "a" : nullptr;
                    break;
                default:
                    event.type = SDL_EVENT_WINDOW_FOCUS_LOST;
                    break;
            }
            input->handle_event(event);
        }
        if (below(8) == 0) input->order_mode = static_cast<std::uint8_t>(below(3));
        // Now and then a text field has the keys, or the map editor is open.
        if (below(8) == 0) {
            hud.name_edit.target.reset();
            hud.name_edit.player = 0;
            if (below(2) == 0) hud.name_edit.target = tapp::NameTarget{tapp::NameTarget::kShip, 0, 0, 0};
        }
        // When the editor's state is drawn, it is open in only one case of four, so that many
        // clicks still reach the game and give orders to check.
        if (below(8) == 0) input->editor_open = below(4) == 0;
        if (below(16) == 0) input->answer(below(2) == 0);
    }
    for (const ts::Command& order : sent) {
        std::visit(
            [](const auto& o) {
                // Command types without a player member are passed over. Because `o` is of a
                // deduced type, the test for the member is simply false for them instead of a
                // compile error.
                if constexpr (requires { o.player; }) {
                    EXPECT_EQ(o.player, 0);
                }
            },
            order);
    }
}

}  // namespace
