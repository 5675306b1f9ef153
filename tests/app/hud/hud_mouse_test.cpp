/*
 * Exercises how a Hud turns mouse steps, wheel steps and keys into either an Action for the caller
 * or a change of its own state. The Routing fixture builds a Hud from small hand-made layouts, so
 * that each click coordinate below can be worked out from a gadget's position plus its region's
 * origin. The tests then send steps and compare three things: the returned Action, the Hud's
 * public fields, and the request queues its windows fill. Much of the table data runs as a
 * sequence in which a row starts from the state the previous row left, so reordering rows changes
 * the expected values. An empty answer alone does not tell whether a step was taken or missed,
 * which is why many checks also look at the state afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "sim/forces/diplomacy.h"
#include "sim/world/world.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/app/menus/main_menu_fixture.h"

namespace {

namespace ta = tavro::assets;
namespace tu = tavro::ui;
using tavro::app::Hud;
using tavro::app::KeyHelpPages;
using tavro::app::Selection;
using tavro_test::hud::GadgetList;
using tavro_test::hud::hud_gadget;
using tavro_test::hud::HudFiles;
using tavro_test::hud::layout_text;
using Kind = Hud::Action::Kind;
using Button = tu::MouseButton;

// At 1024 x 768 and scale 1: the side region from x 768, the bottom bar
// from y 734, the mission strip from y 594 to 733 left of the side.
constexpr std::int32_t kSide = 768;
constexpr std::int32_t kBottom = 734;

// Positions are relative to the side region. The view buttons 30001 to 30004 start at x 8, 32, 56
// and 80, the minimap 30005 covers 176 x 176 pixels from (40, 44), and the page tabs 30011 to
// 30014 start at x 8, 48, 88 and 128 on y 232. Moving one means moving the click points in the
// tests, which are written as plain numbers.
GadgetList routing_controls() {
    GadgetList g;
    for (std::int32_t k = 0; k < 4; ++k) g.push_back(hud_gadget(30001 + k, 2, 8 + 24 * k, 8, 18, 18));
    g.push_back(hud_gadget(30005, 1, 40, 44, 176, 176));
    for (std::int32_t k = 0; k < 4; ++k) {
        ta::Gadget tab = hud_gadget(30011 + k, 2, 8 + 40 * k, 232, 18, 18);
        tab.row_flag = true;
        g.push_back(tab);
    }
    return g;
}

// The three message buttons start at x 8, 38 and 68 and are 26 pixels wide, so a click at 10 + 30
// * j lands two pixels inside button j. Index 0 of the list is gadget 100001, which puts the first
// message button at index 1.
GadgetList routing_bar() {
    GadgetList g{hud_gadget(100001, 7, 0, 24, 0, 0)};
    for (std::int32_t j = 0; j < 3; ++j) g.push_back(hud_gadget(100011 + j, 2, 8 + 30 * j, 4, 26, 26));
    // A bar gadget over the control panel's rotate button, to show which wins.
    return g;
}

// Relative to the strip's top at y 594, 110001 switches the strip off, 110022 scrolls back and
// 110032 scrolls on. The click at (402, 636) is thus two pixels inside 110032, since 594 + 40 =
// 634.
GadgetList routing_strip() {
    return {hud_gadget(110001, 2, 8, 8, 18, 18), hud_gadget(110022, 2, 400, 8, 18, 18),
            hud_gadget(110032, 2, 400, 40, 18, 18)};
}

// The row 57026 at y 300 is the one the goods balance button is placed from. The rating button
// 57028 is laid out at y 290 but answers from y 280 on, and the three list buttons start at x 40,
// 100 and 160.
GadgetList routing_info() {
    GadgetList g;
    g.push_back(hud_gadget(57026, 5, 12, 300, 140, 16));
    g.push_back(hud_gadget(57028, 2, 208, 290, 18, 18));
    for (std::int32_t k = 0; k < 3; ++k) g.push_back(hud_gadget(57031 + k, 2, 40 + 60 * k, 400, 18, 18));
    return g;
}

// Holds the layouts and the Hud made from them. A test that needs another layout replaces an entry
// in files and calls create() again, then repeats layout() and, where it matters, the minimap
// size, because the new Hud has none of the settings made in SetUp().
struct Routing : testing::Test {
    HudFiles files;
    std::unique_ptr<Hud> hud;

    // Also called from inside a test to get a fresh Hud for each case, so it has to leave nothing
    // behind from the Hud it replaces.
    void SetUp() override {
        files.files["CTRL.GAD"] = layout_text(routing_controls());
        files.files["LEIST.GAD"] = layout_text(routing_bar());
        files.files["TUTOR.GAD"] = layout_text(routing_strip());
        files.files["INFO.GAD"] = layout_text(routing_info());
        hud = files.create();
        ASSERT_TRUE(hud);
        hud->layout(1024, 768, 1.0);
        // These are tiles, not pixels. With 176 x 88 tiles on 176 x 176 pixels, one pixel is a
        // whole tile across but half a tile down, which shows up if the two axes are mixed up.
        hud->minimap_width = 176;
        hud->minimap_height = 88;
    }

    // A press and its release; the release's answer.
    std::optional<Hud::Action> click(std::int32_t x, std::int32_t y, Button button = Button::left) {
        // The call stands first in the condition so that the press is sent for either button. A
        // left press may answer, as on the minimap, and that answer is dropped here; a press of
        // another button must answer nothing.
        EXPECT_FALSE(hud->mouse(x, y, true, button).has_value() && button != Button::left);
        return hud->mouse(x, y, false, button);
    }
};

// Fields other than these three keep their defaults, and the tests compare whole Actions, so an
// unexpected value elsewhere in an answer fails as well. A building has to be set separately.
Hud::Action action(Kind kind, double x = 0.0, double y = 0.0) {
    Hud::Action a;
    a.kind = kind;
    a.x = x;
    a.y = y;
    return a;
}

// The first four points lie one pixel inside the buttons, for example 33 in the button from 32 to
// 49. The fifth, 120, is right of the last button, which ends at 97, and so must answer nothing.
TEST_F(Routing, ControlPanelButtonsTurnAndZoomTheViewAndTabsSwitchThePage) {
    const struct {
        std::int32_t x;
        std::optional<Hud::Action> answer;
    } cases[] = {
        {kSide + 9, action(Kind::rotate_left)},
        {kSide + 33, action(Kind::rotate_right)},
        {kSide + 57, action(Kind::zoom_in)},
        {kSide + 81, action(Kind::zoom_out)},
        {kSide + 120, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(click(c.x, 10), c.answer);
    }
    // The unit tab: its page and the tool off.
    EXPECT_EQ(click(kSide + 50, 235), action(Kind::tool_off));
    // The click at 50 falls in the second tab, which covers 48 to 65 and has the id 30012.
    EXPECT_EQ(hud->mode, Hud::kUnitsPage);
    EXPECT_TRUE(hud->ctrl_panel->selected(30012));
    EXPECT_FALSE(hud->ctrl_panel->selected(30013));
    // The build page asks for the tool its panel shows, here none.
    EXPECT_EQ(click(kSide + 10, 235), std::nullopt);
    EXPECT_EQ(hud->mode, Hud::kBuildPage);
}

// The button's number is the index into events. Button 0 has a place and jumps there, button 1 has
// an event without a place, and button 2 has no event at all, so an index past the end must be
// tolerated.
TEST_F(Routing, MessageButtonsJumpToTheirPlaceOnly) {
    hud->events = {Hud::Event{1, 0, std::pair{12.5, 7.0}, 0, "first"},
                   Hud::Event{2, 0, std::nullopt, 0, "second"}};
    const struct {
        std::int32_t button;
        std::optional<Hud::Action> answer;
    } cases[] = {
        {0, action(Kind::centre_on, 12.5, 7.0)},
        {1, std::nullopt},  // no place
        {2, std::nullopt},  // beyond the queue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(click(10 + 30 * c.button, kBottom + 6), c.answer);
    }
}

TEST_F(Routing, AnOfferButtonOpensTheTreatiesWithItsPlayer) {
    // It starts away from the information page because opening the treaties answers tool_off only
    // when the page changes; from the information page itself the answer would be empty.
    hud->mode = Hud::kBuildPage;
    hud->offers = {{6}};
    // The offer buttons lie after the message buttons; the frame shows them.
    hud->bar_panel->set_visible(100101, true);
    hud->bar_panel->set_visible(100102, true);
    // This gives 110: three message buttons of 30 pixels from x 8, then a gap of 12. The second
    // offer button starts 30 further on, at 140. Both were made visible above, so the empty answer
    // for the second one comes from the missing offer and not from a hidden button.
    const std::int32_t first = 8 + 3 * 30 + 12;
    EXPECT_EQ(click(first + 30 + 2, kBottom + 6), std::nullopt) << "no second offer";
    EXPECT_EQ(click(first + 2, kBottom + 6), action(Kind::tool_off));
    EXPECT_EQ(hud->mode, Hud::kInformationPage);
    EXPECT_EQ(hud->selection.kind, Selection::Kind::diplomacy);
    EXPECT_EQ(hud->selection.player, 6);
}

// Here show_offers() fills the offers and the buttons' visibility from the world's relations,
// where the test before set them by hand. It has to run again after a relation changes, since the
// bar shows what the last call found.
TEST_F(Routing, AnOfferOfTheGameOpensItsPartnersTreaties) {
    // Ilse (0) hears a trade offer from player 2 only; player 1 offers nothing.
    namespace ts = tavro::sim;
    ts::World world{16, 16};
    world.players.resize(3);
    world.players[1].kind = ts::PlayerKind::computer;
    world.players[2].kind = ts::PlayerKind::computer;
    world.diplomacy.resize(world.players.size());
    // The relation is read from player 0's side towards player 2, so the one offer must name
    // player 2, although it sits on the first button.
    world.diplomacy.relation(0, 2).trade = ts::treaty_received;
    hud->world = &world;
    hud->player = 0;
    hud->mode = Hud::kOptionsPage;
    (void)hud->show_offers(world, nullptr);
    ASSERT_EQ(hud->offers.size(), 1u);
    const std::int32_t first = 8 + 3 * 30 + 12;
    EXPECT_EQ(click(first + 30 + 2, kBottom + 6), std::nullopt) << "the second button is hidden";
    EXPECT_EQ(hud->mode, Hud::kOptionsPage);
    EXPECT_EQ(click(first + 2, kBottom + 6), action(Kind::tool_off));
    EXPECT_EQ(hud->mode, Hud::kInformationPage);
    EXPECT_EQ(hud->selection.kind, Selection::Kind::diplomacy);
    EXPECT_EQ(hud->selection.player, 2);
    // Answered, the offer leaves the bar with the next frame.
    world.diplomacy.relation(0, 2).trade = ts::treaty_none;
    (void)hud->show_offers(world, nullptr);
    EXPECT_TRUE(hud->offers.empty());
    // The selection is cleared first, since the treaties opened earlier would otherwise still be
    // there and the check could not tell whether the last click opened them again.
    hud->selection = Selection{};
    EXPECT_EQ(click(first + 2, kBottom + 6), std::nullopt);
    EXPECT_EQ(hud->selection.kind, Selection::Kind::none);
}

// The window reports through blueprint_requests, so a click it takes still returns an empty
// Action. The queue's size is what separates a click taken from one that was ignored.
TEST_F(Routing, TheBlueprintWindowTakesLeftStepsInsideItsRectangle) {
    using Result = tavro::app::BlueprintWindow::Result;
    // 8 units in from the map's upper left corner, 420 x 386 units.
    EXPECT_EQ(hud->blueprint_rect(), (tu::Rect{8, 8, 420, 386}));
    // At twice the scale both the margin of 8 and the size double, giving 16 and 840 x 772. The
    // first layout has to be restored before clicking, as the points below are worked out for
    // scale 1.
    hud->layout(2048, 1536, 2.0);
    EXPECT_EQ(hud->blueprint_rect(), (tu::Rect{16, 16, 840, 772}));
    hud->layout(1024, 768, 1.0);
    EXPECT_FALSE(hud->covers(20, 20)) << "closed, the map is there";
    hud->blueprint_open = true;
    EXPECT_TRUE(hud->covers(20, 20));
    EXPECT_FALSE(hud->covers(500, 500));
    // Its build button at (16, 126) and close button at (274, 8) in the window.
    const std::pair<std::int32_t, std::int32_t> build{8 + 16 + 10, 8 + 126 + 10};
    const std::pair<std::int32_t, std::int32_t> close{8 + 274 + 10, 8 + 8 + 10};
    EXPECT_EQ(click(build.first, build.second), std::nullopt);
    EXPECT_EQ(hud->blueprint_requests, (std::vector<Result>{Result::build}));
    EXPECT_EQ(click(build.first, build.second, Button::right), std::nullopt);
    EXPECT_EQ(hud->blueprint_requests.size(), 1u) << "a right click is not the window's";
    EXPECT_EQ(click(kSide + 9, 10), action(Kind::rotate_left)) << "outside it the panels take the step";
    hud->ask("Sure?");
    EXPECT_EQ(click(build.first, build.second), std::nullopt);
    EXPECT_EQ(hud->blueprint_requests.size(), 1u) << "the question box is above it";
    // The click must not answer the question either: it falls on the map, and the box stays until
    // it is reset by hand.
    EXPECT_TRUE(hud->question.has_value());
    hud->question.reset();
    EXPECT_EQ(click(close.first, close.second), std::nullopt);
    EXPECT_FALSE(hud->blueprint_open);
    EXPECT_EQ(hud->blueprint_requests.size(), 1u) << "closing is no request";
    EXPECT_FALSE(hud->covers(20, 20));
}

TEST_F(Routing, TheMinimapCentresOnAPressOrALeftDrag) {
    // The minimap's 176 x 176 pixels show 176 x 88 tiles.
    const std::int32_t mx = kSide + 40;
    // mouse() is called directly because click() would drop the press's answer, which is the one
    // that counts on the minimap.
    EXPECT_EQ(hud->mouse(mx + 20, 44 + 30, true, Button::left), action(Kind::minimap_centre, 20.0, 15.0));
    EXPECT_EQ(hud->mouse(mx + 21, 44 + 31, true, Button::left), action(Kind::minimap_centre, 21.0, 15.5))
        << "a motion with the button held";
    EXPECT_EQ(hud->mouse(mx + 22, 44 + 31, false, Button::left), std::nullopt) << "the release";
    EXPECT_EQ(hud->mouse(mx + 22, 44 + 31, false, Button::left), std::nullopt) << "a motion without it";
    EXPECT_EQ(hud->mouse(mx + 22, 44 + 31, true, Button::right), std::nullopt) << "the right button";
    EXPECT_EQ(hud->mouse(mx + 22, 44 + 31, false, Button::right), std::nullopt);
}

TEST_F(Routing, ThePressOnTheMinimapWinsOverThePanels) {
    // A tab over the minimap's corner: its release would switch the page,
    // the press on the minimap takes the step.
    files.files["CTRL.GAD"] = layout_text([] {
        GadgetList g = routing_controls();
        // This second gadget with the id 30002 shares the minimap's upper left corner. The id is
        // that of the rotate right button, hence the rotate_right answer once the button is
        // released there.
        g.push_back(hud_gadget(30002, 2, 40, 44, 18, 18));
        return g;
    }());
    hud = files.create();
    hud->layout(1024, 768, 1.0);
    hud->minimap_width = 176;
    // As many tiles as pixels both ways, so the point (4, 4) inside the minimap is also tile (4.0,
    // 4.0).
    hud->minimap_height = 176;
    EXPECT_EQ(hud->mouse(kSide + 44, 48, true, Button::left), action(Kind::minimap_centre, 4.0, 4.0));
    EXPECT_EQ(hud->mouse(kSide + 44, 48, false, Button::left), action(Kind::rotate_right))
        << "the release is the panel's";
}

TEST_F(Routing, TheRightButtonNeverReachesTheSidePagesTheBarOrTheMinimap) {
    hud->events = {Hud::Event{1, 0, std::pair{1.0, 1.0}, 0, "m"}};
    // In turn a view button, a message button that has a place to jump to, the middle of the
    // minimap and the unit tab. Each of them would act on a left click.
    for (const auto& [x, y] : {std::pair{kSide + 9, 10}, std::pair{10, kBottom + 6},
                               std::pair{kSide + 60, 100}, std::pair{kSide + 50, 235}}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(click(x, y, Button::right), std::nullopt);
    }
    EXPECT_EQ(hud->mode, Hud::kInformationPage);
}

TEST_F(Routing, TheMissionStripWithoutATutorial) {
    // The strip has to be switched on, or the clicks below would go to the map.
    hud->options_model.mission_window = true;
    const std::int32_t top = 594;
    hud->mission_page = 0;
    EXPECT_EQ(click(402, top + 10), std::nullopt);
    EXPECT_EQ(hud->mission_page, 0) << "scrolling back stops at 0";
    EXPECT_EQ(click(402, top + 42), std::nullopt);
    // Two clicks forward from page 0 give page 2, and one back gives 1. No upper end is reached in
    // this test.
    EXPECT_EQ(click(402, top + 42), std::nullopt);
    EXPECT_EQ(hud->mission_page, 2);
    EXPECT_EQ(click(402, top + 10), std::nullopt);
    EXPECT_EQ(hud->mission_page, 1);
    EXPECT_EQ(click(10, top + 10), std::nullopt);
    EXPECT_FALSE(hud->options_model.mission_window);
    // An assertion that stops the test, because the next line reads element 0.
    ASSERT_EQ(hud->options_events.size(), 1u);
    EXPECT_EQ(hud->options_events[0].kind, 8);
    // Switched off, the strip takes nothing: the map is there.
    EXPECT_EQ(click(402, top + 42), std::nullopt);
    EXPECT_EQ(hud->mission_page, 1);
}

// The cases depend on each other: the ship list replaces the treaties directly, and the same
// button a second time clears the selection, so the city list then opens from nothing.
TEST_F(Routing, TheInformationPageOpensListsTheRatingAndTheGoodsBalance) {
    ASSERT_TRUE(hud->info_panel);
    struct Case {
        std::int32_t x;
        std::int32_t y;
        Selection::Kind shown;
        std::optional<Hud::Action> answer;
    };
    // Each list opens on the page; the same one again closes.
    const Case cases[] = {
        {kSide + 42, 402, Selection::Kind::diplomacy, std::nullopt},
        {kSide + 102, 402, Selection::Kind::ship_list, std::nullopt},
        {kSide + 102, 402, Selection::Kind::none, std::nullopt},
        {kSide + 162, 402, Selection::Kind::city_list, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(click(c.x, c.y), c.answer);
        EXPECT_EQ(hud->selection.kind, c.shown);
    }
    hud->selection = Selection{};
    // The rating button (moved 10 up with the points' row).
    EXPECT_EQ(click(kSide + 210, 282), action(Kind::end_screen));
    // The panel's request flag must be down after the step; the request has turned into the
    // end_screen answer. A flag left up could be acted on again by a later step.
    EXPECT_FALSE(hud->info_panel->rating_requested);
    // The goods balance button: 27 below the points' row before the move.
    const std::int32_t balance_y = 300 + 27 + 2;
    hud->display_open = false;
    // Moving the pointer out leaves goods_window null, so the next click has no window to open. It
    // must still use up the request, or the window would open by itself at a later step.
    std::unique_ptr<tavro::app::GoodsWindow> window = std::move(hud->goods_window);
    ASSERT_TRUE(window) << "made with the menus";
    EXPECT_EQ(click(kSide + 20, balance_y), std::nullopt);
    EXPECT_FALSE(hud->goods_open) << "no goods window to open";
    EXPECT_FALSE(hud->info_panel->stats_requested);
    hud->goods_window = std::move(window);
    // Both are set away from their starting values, so that the checks after the click show the
    // opening puts them back.
    hud->goods_window->detail = true;
    hud->goods_window->scroll = 7;
    EXPECT_EQ(click(kSide + 20, balance_y), std::nullopt);
    EXPECT_TRUE(hud->goods_open);
    EXPECT_FALSE(hud->goods_window->detail) << "opened on its pages";
    EXPECT_EQ(hud->goods_window->scroll, 0u);
    hud->goods_open = false;
    hud->display_open = true;
    // Even without its menu an open display window takes the step, so the goods window stays
    // closed although the click is on its button.
    hud->display_menu.reset();
    EXPECT_EQ(click(kSide + 20, balance_y), std::nullopt) << "the display window takes the step";
    EXPECT_FALSE(hud->goods_open);
}

// Player 255 stands for no player in the world. Orders a step adds are removed again, but only
// from the position where the queue ended before the step, so the two entries put in here must
// survive.
TEST_F(Routing, ASpectatorsStepGivesNoOrders) {
    // Without a selection panel the page gives none either; the erasing
    // keeps what was queued before the step.
    hud->player = 255;
    hud->orders.resize(2);
    EXPECT_EQ(click(kSide + 120, 500), std::nullopt);
    EXPECT_EQ(hud->orders.size(), 2u);
}

// What took the step while parts above the side pages are open.
TEST_F(Routing, OpenPartsTakeTheStepInTheirOrder) {
    tavro::app::KeyHelpPages pages{};
    // Plain functions: a std::function per case compiled some twenty
    // functions of its own.
    struct Case {
        const char* what;
        // A lambda converts to this pointer only if it captures nothing, which is why the Hud is
        // passed in as an argument.
        void (*open)(Hud&);
        std::int32_t x;
        std::int32_t y;
        Button button;
        std::optional<Hud::Action> answer;
        bool (*then)(const Hud&);
    };
    // Each case clicks the rotate left button. An empty answer therefore means that an open part
    // kept the step from the panel, and then() checks that the click did not close that part.
    const Case cases[] = {
        {"the goods window takes every step", [](Hud& h) { h.goods_open = true; }, kSide + 9, 10,
         Button::left, std::nullopt, [](const Hud& h) { return h.goods_open; }},
        {"the end screen takes every step", [](Hud& h) { h.end_screen_open = true; }, kSide + 9, 10,
         Button::left, std::nullopt, [](const Hud& h) { return h.end_screen_open; }},
        {"the menu without a main menu leaves the panels",
         [](Hud& h) {
             // The flag alone does not block the panels: without a main menu to take the step, it
             // goes on to the rotate button.
             h.menu_open = true;
             h.main_menu.reset();
         },
         kSide + 9, 10, Button::left, action(Kind::rotate_left), [](const Hud& h) { return h.menu_open; }},
        {"a main menu takes the steps",
         [](Hud& h) {
             h.menu_open = true;
             tavro_test::main_menu::give_main_menu(h);
         },
         kSide + 9, 10, Button::left, std::nullopt, [](const Hud& h) { return h.menu_open; }},
        {"the question box over the panels", [](Hud& h) { h.ask("Sure?"); }, kSide + 9, 10, Button::left,
         std::nullopt, [](const Hud& h) { return h.question.has_value(); }},
        {"the display window passes on while a question is open",
         [](Hud& h) {
             h.display_open = true;
             h.ask("Sure?");
         },
         kSide + 9, 10, Button::left, std::nullopt,
         [](const Hud& h) { return h.question.has_value() && h.display_open; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a fresh Hud the goods window opened by the first case would stay open and take
        // the steps of the later ones.
        SetUp();
        c.open(*hud);
        EXPECT_EQ(click(c.x, c.y, c.button), c.answer);
        EXPECT_TRUE(c.then(*hud));
    }
}

TEST_F(Routing, TheDisplayWindowsMenuGetsStepsRelativeToItsRectangle) {
    ASSERT_TRUE(hud->display_menu);
    hud->display_open = true;
    const tu::Rect r = hud->display_rect();
    // The window's own form, laid out for its model, tells where its close
    // and keys buttons are.
    hud->display_menu->layout(hud->display_model);
    // Finds a widget by id and turns its centre from form units into screen pixels. A widget at x
    // 10 with width 20 at scale 2 gives (10 + 10) * 2 = 40 pixels right of the window's edge. An
    // id the form lacks gives an empty result, which the assertion below catches before it is
    // dereferenced.
    const auto centre_of = [&](std::int32_t id) -> std::optional<std::pair<std::int32_t, std::int32_t>> {
        for (const auto& w : hud->display_menu->form.widgets) {
            if (w.id != id) continue;
            const double s = hud->display_menu->form.scale;
            return std::pair{r.x + static_cast<std::int32_t>((w.rect.x + w.rect.w / 2) * s),
                             r.y + static_cast<std::int32_t>((w.rect.y + w.rect.h / 2) * s)};
        }
        return std::nullopt;
    };
    const auto keys = centre_of(tavro::app::DisplayMenu::kKeys);
    const auto close = centre_of(tavro::app::DisplayMenu::kClose);
    ASSERT_TRUE(keys && close);
    EXPECT_EQ(click(keys->first, keys->second), std::nullopt);
    // The keys button only raises a request and leaves the display window open; the keys window
    // itself is opened by open_keys().
    EXPECT_TRUE(hud->keys_requested);
    EXPECT_TRUE(hud->display_open);
    EXPECT_EQ(click(close->first, close->second), std::nullopt);
    EXPECT_FALSE(hud->display_open);
}

TEST_F(Routing, TheKeysMenuGetsStepsRelativeToItsRectangle) {
    ASSERT_TRUE(hud->keys_menu) << "made with the display window";
    hud->display_open = true;
    tavro::app::KeysModel model;
    // Only the defaults get this binding. When the bindings equal the defaults after the click,
    // the button has copied them over.
    model.defaults.bind(tavro::ui::KeyContext::general, tavro::ui::KeyChord{'p'}, tavro::ui::KeyAction::pause,
                        0);
    hud->open_keys(model);
    ASSERT_TRUE(hud->keys_open);
    const tu::Rect r = hud->keys_rect();
    const double s = hud->keys_menu->form.scale;
    // Turns a point in the window's own units into screen pixels. The points passed in are a
    // button's corner plus an offset into it, such as 24 + 120 = 144, so they depend on the form's
    // layout.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return std::pair{r.x + static_cast<std::int32_t>(x * s), r.y + static_cast<std::int32_t>(y * s)};
    };
    const auto defaults = at(24 + 120, 720);
    EXPECT_EQ(click(defaults.first, defaults.second), std::nullopt);
    EXPECT_TRUE(hud->keys_changed);
    EXPECT_EQ(hud->keys_model.bindings.list(), model.defaults.list());
    const auto close = at(776 + 90, 720);
    EXPECT_EQ(click(close.first, close.second), std::nullopt);
    EXPECT_FALSE(hud->keys_open);
    // The keys window lies over the display window, so closing it must leave the other one open.
    EXPECT_TRUE(hud->display_open);
}

// A left press only sets overlay_pressed, and the release acts and clears it. This way a release
// that belongs to a press made before the overlay appeared neither turns the page nor closes it.
TEST_F(Routing, TheHelpOverlayTurnsPagesOnReleasesAfterAPress) {
    hud->help_pages = KeyHelpPages{};
    const tu::Rect box = hud->help_box();
    const tu::Rect tab3 = hud->help_tab(box, 3);
    const tu::Rect tab4 = hud->help_tab(box, 4);
    struct Step {
        const char* what;
        std::int32_t x;
        std::int32_t y;
        bool down;
        Button button;
        // The last three fields are the state expected after the step.
        std::uint8_t page;
        bool open;
        bool pressed;
    };
    // The steps run on one Hud in this order. The point two pixels left of tab 4 lies in the gap
    // between tabs, so its release keeps page 3. Outside the box a right click changes nothing,
    // while a left press and release close the overlay.
    const Step steps[] = {
        {"a release without a press", tab3.x + 2, tab3.y + 2, false, Button::left, 0, true, false},
        {"a press marks", tab3.x + 2, tab3.y + 2, true, Button::left, 0, true, true},
        {"its release on tab 3", tab3.x + 2, tab3.y + 2, false, Button::left, 3, true, false},
        {"a press", tab4.x - 2, tab4.y + 2, true, Button::left, 3, true, true},
        {"released between two tabs", tab4.x - 2, tab4.y + 2, false, Button::left, 3, true, false},
        {"a right press", box.x - 5, box.y - 5, true, Button::right, 3, true, false},
        {"a right release outside", box.x - 5, box.y - 5, false, Button::right, 3, true, false},
        {"a press outside", box.x - 5, box.y, true, Button::left, 3, true, true},
        {"its release outside closes", box.x - 5, box.y, false, Button::left, 3, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(hud->mouse(s.x, s.y, s.down, s.button), std::nullopt);
        EXPECT_EQ(hud->help_page, s.page);
        EXPECT_EQ(hud->help_pages.has_value(), s.open);
        EXPECT_EQ(hud->overlay_pressed, s.pressed);
    }
}

TEST_F(Routing, SetModeToggleWindowAndOpenDiplomacyNumberTheirSelections) {
    struct Step {
        const char* what;
        std::optional<Hud::Action> (*call)(Hud&);  // a plain function: a std::function compiled twenty more
        std::optional<Hud::Action> answer;
        std::uint32_t mode;
        Selection::Kind kind;
        std::int32_t serial;
    };
    // Opening a list or the treaties takes the next number, and closing resets the selection to 0
    // without restarting the count. So the ship list gets 1, closing shows 0, the city list gets
    // 2, and the treaties get 3, 4 and 5. Plain page changes keep the selection with its number.
    // Showing a page again through its tab still answers tool_off.
    const Step steps[] = {
        {"a gadget that is no tab", [](Hud& h) { return h.set_mode(30015); }, std::nullopt,
         Hud::kInformationPage, Selection::Kind::none, 0},
        {"the ship list on the page", [](Hud& h) { return h.toggle_window(Selection::Kind::ship_list); },
         std::nullopt, Hud::kInformationPage, Selection::Kind::ship_list, 1},
        {"the same list closes", [](Hud& h) { return h.toggle_window(Selection::Kind::ship_list); },
         std::nullopt, Hud::kInformationPage, Selection::Kind::none, 0},
        {"from the unit page", [](Hud& h) { return h.set_mode(30012); }, action(Kind::tool_off),
         Hud::kUnitsPage, Selection::Kind::none, 0},
        {"a list from another page switches",
         [](Hud& h) { return h.toggle_window(Selection::Kind::city_list); }, action(Kind::tool_off),
         Hud::kInformationPage, Selection::Kind::city_list, 2},
        {"the treaties on the page", [](Hud& h) { return h.open_diplomacy(3); }, std::nullopt,
         Hud::kInformationPage, Selection::Kind::diplomacy, 3},
        {"the treaties again: a new number", [](Hud& h) { return h.open_diplomacy(4); }, std::nullopt,
         Hud::kInformationPage, Selection::Kind::diplomacy, 4},
        {"the page shown again", [](Hud& h) { return h.set_mode(30013); }, action(Kind::tool_off),
         Hud::kInformationPage, Selection::Kind::diplomacy, 4},
        {"the options page", [](Hud& h) { return h.set_mode(30014); }, action(Kind::tool_off),
         Hud::kOptionsPage, Selection::Kind::diplomacy, 4},
        {"the treaties from another page", [](Hud& h) { return h.open_diplomacy(2); }, action(Kind::tool_off),
         Hud::kInformationPage, Selection::Kind::diplomacy, 5},
    };
    hud->founding_kontor = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.call(*hud), s.answer);
        EXPECT_EQ(hud->mode, s.mode);
        EXPECT_EQ(hud->selection.kind, s.kind);
        EXPECT_EQ(hud->selection.serial, s.serial);
    }
    // The flag was raised before the first step and must be down after the page changes.
    EXPECT_FALSE(hud->founding_kontor);
    EXPECT_EQ(hud->selection.player, 2);
}

TEST_F(Routing, TheBuildPageAsksForTheToolItsPanelShows) {
    EXPECT_EQ(hud->set_mode(30011), std::nullopt) << "no build page, no tool";
    const tu::BuildMenuDefinition menu = tavro_test::build_page::test_menu();
    hud->build_panel =
        std::make_unique<tavro::app::BuildPanel>(tavro_test::build_page::sample_bau(), menu, nullptr);
    // Only this answer carries a building, so it is filled in by hand; the tool answers in the
    // table need just their kind.
    Hud::Action tobacco = action(Kind::choose_building);
    tobacco.building = tavro_test::build_page::kTobacco;
    const struct {
        std::optional<tavro::app::BuildPanel::Tool> tool;
        Hud::Action answer;
    } cases[] = {
        {std::nullopt, tobacco},
        {tavro::app::BuildPanel::Tool::demolish, action(Kind::demolish_tool)},
        {tavro::app::BuildPanel::Tool::copy, action(Kind::copy_tool)},
        {tavro::app::BuildPanel::Tool::move, action(Kind::move_tool)},
    };
    for (const auto& c : cases) {
        // The first row shows no tool, which tests the panel as it was made: it already has
        // tobacco chosen. The rows after it each replace the tool of the row before.
        if (c.tool) hud->build_panel->show_tool(*c.tool);
        EXPECT_EQ(hud->set_mode(30011), c.answer);
    }
    // The panel still shows the move tool from the last row. With each building refused, asking it
    // for tobacco must leave it with neither a building nor a tool, so the tab switches the tool
    // off.
    hud->set_available([](std::uint32_t) { return false; });
    (void)hud->build_panel->show(tavro_test::build_page::kTobacco);
    EXPECT_EQ(hud->set_mode(30011), action(Kind::tool_off)) << "nothing to build";
}

// The result tells whether the wheel step was used up. Two steps on the strip take page 3 to 1,
// while an open menu uses the step without touching the page.
TEST_F(Routing, TheWheelGoesToTheMenuAndTheStrip) {
    const struct {
        const char* what;
        bool menu;
        bool strip;
        std::uint32_t mode;
        std::int32_t x;
        std::int32_t y;
        bool taken;
        std::int32_t page;
    } cases[] = {
        {"the build page", false, false, Hud::kBuildPage, kSide + 20, 400, false, 3},
        {"the information page without a panel", false, false, Hud::kInformationPage, kSide + 20, 400, false,
         3},
        {"the menu", true, false, Hud::kBuildPage, 10, 10, true, 3},
        {"the strip", false, true, Hud::kBuildPage, 10, 600, true, 1},
        {"the strip switched off", false, false, Hud::kBuildPage, 10, 600, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hud->menu_open = c.menu;
        hud->options_model.mission_window = c.strip;
        hud->mode = c.mode;
        // Set again for each row, since the strip's row changes it.
        hud->mission_page = 3;
        EXPECT_EQ(hud->panel_wheel(c.x, c.y, 2), c.taken);
        EXPECT_EQ(hud->mission_page, c.page);
    }
    hud->options_model.mission_window = true;
    // The last row left page 3, so nine steps would lead to -6; the page stops at 0.
    EXPECT_TRUE(hud->panel_wheel(10, 600, 9));
    EXPECT_EQ(hud->mission_page, 0);
}

// Each call of back() closes just one thing, the topmost. Everything is opened at once, so the
// order of the rows is the order in which Escape works its way down.
TEST_F(Routing, EscapeStepsBackThroughWhatIsOpen) {
    hud->blueprint_open = true;
    hud->template_window.open_list();
    hud->keys_menu = std::make_unique<tavro::app::KeysMenu>();
    hud->keys_open = true;
    hud->display_open = true;
    hud->goods_open = true;
    hud->goods_window->detail = true;
    hud->selection.kind = Selection::Kind::ship_list;
    // A number other than 0, so that the comparison with an empty Selection below shows the whole
    // selection is reset and not just its kind.
    hud->selection.serial = 7;
    struct Row {
        const char* what;
        bool (*then)(const Hud&);  // a plain function: a std::function compiled twenty more
    };
    // Up to the goods window's detail, a row also checks that a part further down is still open. A
    // call that closed two parts at once would fail there.
    const Row rows[] = {
        {"the blueprint window",
         [](const Hud& h) { return !h.blueprint_open && h.template_window.is_open(); }},
        {"the template window", [](const Hud& h) { return !h.template_window.is_open() && h.keys_open; }},
        {"the keys window, back to the display window",
         [](const Hud& h) { return !h.keys_open && h.display_open; }},
        {"the display window", [](const Hud& h) { return !h.display_open && h.goods_open; }},
        {"the good's detail", [](const Hud& h) { return !h.goods_window->detail && h.goods_open; }},
        {"the goods window", [](const Hud& h) { return !h.goods_open; }},
        {"the list window", [](const Hud& h) { return h.selection == Selection{}; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(hud->back());
        EXPECT_TRUE(r.then(*hud));
    }
    EXPECT_FALSE(hud->back()) << "nothing left";
    for (const std::uint32_t page : {Hud::kBuildPage, Hud::kUnitsPage, Hud::kOptionsPage}) {
        SCOPED_TRACE(page);
        hud->mode = page;
        EXPECT_FALSE(hud->back()) << "a page without a panel to step back in";
    }
    hud->mode = Hud::kInformationPage;
    hud->end_screen_open = true;
    EXPECT_TRUE(hud->back());
    // Lowered by hand, so that the menu is the one thing left open for the next calls.
    hud->end_screen_open = false;
    hud->menu_open = true;
    EXPECT_FALSE(hud->back()) << "no main menu";
    tavro::app::MainMenu& menu = tavro_test::main_menu::give_main_menu(*hud);
    EXPECT_FALSE(hud->back()) << "nothing before the main page";
    // With a page other than the main one there is somewhere to go back to, so the same call now
    // succeeds and returns to the main page.
    menu.page = tavro::app::MainMenu::Page::games;
    EXPECT_TRUE(hud->back());
    EXPECT_EQ(menu.page, tavro::app::MainMenu::Page::main);
}

}  // namespace

namespace {

TEST_F(Routing, ALaterBarGadgetWinsOverTheControlPanel) {
    // A control button reaching down into the bar and a message button
    // reaching right into the side: one point hits both.
    GadgetList controls = routing_controls();
    // On the screen this button covers x 768 to 807 from y 740 down, and the message button below
    // covers x 770 to 809 from y 734 to 773. The click at (778, 744) is inside both.
    controls.push_back(hud_gadget(30001, 2, 0, 740, 40, 40));
    files.files["CTRL.GAD"] = layout_text(controls);
    GadgetList bar = routing_bar();
    bar[1] = hud_gadget(100011, 2, 770, 0, 40, 40);
    files.files["LEIST.GAD"] = layout_text(bar);
    // The changed layouts take effect only in a newly created Hud, which then has to be laid out
    // again.
    hud = files.create();
    hud->layout(1024, 768, 1.0);
    hud->events = {Hud::Event{1, 0, std::pair{3.0, 4.0}, 0, "m"}};
    EXPECT_EQ(click(kSide + 10, kBottom + 10), action(Kind::centre_on, 3.0, 4.0));
    hud->events.clear();
    // With no event behind it the message button gives no answer, and the step's result is then
    // the control button's.
    EXPECT_EQ(click(kSide + 10, kBottom + 10), action(Kind::rotate_left))
        << "a message button without a message";
}

}  // namespace

namespace {

using tavro::app::TemplateRequest;

// The order matters: requests name a template by its row, with Farm as 0 and Mill as 1.
tavro::app::TemplatesModel two_templates() {
    tavro::app::TemplatesModel model;
    for (const char* name : {"Farm", "Mill"}) {
        tavro::app::TemplateEntry entry;
        entry.name = name;
        entry.width = 2;
        entry.height = 2;
        model.entries.push_back(entry);
    }
    return model;
}

TEST_F(Routing, TheTemplateWindowTakesLeftStepsInsideItsRectangle) {
    hud->templates_model = two_templates();
    hud->template_window.open_list();
    // 8 units below the map's top, its right edge 8 units in, as tall as two rows.
    const tu::Rect map = hud->regions.map_view;
    const tu::Rect r = hud->templates_rect();
    // The width of 460 plus the margin of 8 gives the 468 taken off the map's right edge. At scale
    // 2 these become 920 and 936.
    EXPECT_EQ(r, (tu::Rect{map.x + map.w - 468, map.y + 8, 460, 284}));
    hud->layout(2048, 1536, 2.0);
    const tu::Rect wide = hud->regions.map_view;
    EXPECT_EQ(hud->templates_rect(), (tu::Rect{wide.x + wide.w - 936, wide.y + 16, 920, 568}));
    // A map narrower than the window: 10 + 300 - 468 would be -158, so the left edge is held at
    // the map's own, 10.
    hud->regions.map_view = {10, 20, 300, 400};
    EXPECT_EQ(hud->templates_rect().x, 10) << "never left of the map";
    // This also restores map_view, which was overwritten by hand, and makes the rectangle r taken
    // earlier valid again for the clicks.
    hud->layout(1024, 768, 1.0);
    EXPECT_TRUE(hud->covers(r.x + 5, r.y + 5));
    EXPECT_FALSE(hud->covers(r.x - 5, r.y + 5));

    // Row 0's Take button at (114, 124) in the window.
    const std::int32_t take_x = r.x + 114 + 10;
    const std::int32_t take_y = r.y + 124 + 10;
    EXPECT_EQ(click(take_x, take_y), std::nullopt);
    EXPECT_EQ(hud->template_requests, (std::vector<TemplateRequest>{{TemplateRequest::kTake, 0, {}}}));
    EXPECT_EQ(click(take_x, take_y, Button::right), std::nullopt);
    EXPECT_EQ(hud->template_requests.size(), 1u) << "a right click is not the window's";
    hud->ask("Sure?");
    EXPECT_EQ(click(take_x, take_y), std::nullopt);
    hud->question.reset();
    hud->menu_open = true;
    EXPECT_EQ(click(take_x, take_y), std::nullopt);
    hud->menu_open = false;
    // One check covers both clicks above: had either reached the window, the queue would hold a
    // second Take request.
    EXPECT_EQ(hud->template_requests.size(), 1u) << "the question box and the menu are above it";
    EXPECT_EQ(click(kSide + 9, 10), action(Kind::rotate_left)) << "outside it the panels take the step";
    // Its Close button at (314, 8).
    EXPECT_EQ(click(r.x + 314 + 10, r.y + 8 + 10), std::nullopt);
    EXPECT_FALSE(hud->template_window.is_open());
    EXPECT_EQ(hud->template_requests.size(), 1u) << "closing is no request";
    EXPECT_FALSE(hud->covers(r.x + 5, r.y + 5));
}

// Text and keys reach the name field only while a name is being edited and the menu is closed, and
// takes_text() tells when that is so. Each part below continues from the window state the previous
// one left.
TEST_F(Routing, TheTemplateNameTakesTheEditingKeysAndText) {
    hud->templates_model = two_templates();
    hud->template_window.open_list();
    EXPECT_FALSE(hud->takes_text()) << "the list alone takes no text";
    const tu::Rect r = hud->templates_rect();
    // Row 1's Rename button at (226, 236).
    EXPECT_EQ(click(r.x + 226 + 10, r.y + 236 + 10), std::nullopt);
    EXPECT_TRUE(hud->takes_text());
    hud->type_text("Barn");
    // The row is called Mill, yet the text is not "MillBarn": what is typed first does not get
    // added to the old name.
    EXPECT_EQ(hud->template_window.name_text, "Barn");
    hud->type_key(1);
    // Key 8 on its own removes one character and would leave "Bar". After key 1, which selects the
    // whole text, it empties the field.
    hud->type_key(8);
    EXPECT_EQ(hud->template_window.name_text, "");
    hud->type_text("Mill2");
    hud->type_key(8);
    hud->type_key(10);  // Shift+Enter acts as Enter
    // "Mill2" less its last character is "Mill", sent for row 1. Sending it also ends the editing,
    // so the field takes no more text.
    EXPECT_EQ(hud->template_requests, (std::vector<TemplateRequest>{{TemplateRequest::kRename, 1, "Mill"}}));
    EXPECT_FALSE(hud->takes_text());

    hud->template_window.open_save("Template 3");
    EXPECT_TRUE(hud->takes_text());
    hud->menu_open = true;
    EXPECT_FALSE(hud->takes_text()) << "the menu takes the keyboard";
    hud->type_text("x");
    hud->type_key(27);
    // Neither the letter nor Escape may get through while the menu is open: the name is unchanged
    // and the page stays open until the same key is sent again with the menu closed.
    EXPECT_EQ(hud->template_window.name_text, "Template 3");
    EXPECT_TRUE(hud->template_window.is_open());
    hud->menu_open = false;
    hud->type_key(27);
    EXPECT_FALSE(hud->template_window.is_open()) << "Escape closes the save page";
    // Still only the rename from before; leaving the save page by Escape asks for nothing.
    EXPECT_EQ(hud->template_requests.size(), 1u);
}

}  // namespace
