/*
 * Checks how the HUD describes its own state to the tutorial and how the tutorial's progress comes
 * back to the screen. TutorialHud points a bare Hud at the town's world, tables and simulation, so
 * that tutorial_view can be read for a mode and selection, and step_tutorial can be driven with
 * chosen frame times. One test loads an installed scenario and plays build orders through a
 * simulation until chapter 1 turns its pages. TutorialStrip instead creates a laid-out Hud from
 * gadget files and sends it mouse clicks. The simulation has to be attached before set_tutorial,
 * which otherwise leaves the tutorial unset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hud/hud.h"
#include "tests/app/hud/build_page_fixture.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/app/hud/tutorial_fixture.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"
#include "ui/unit_selection.h"

namespace hud_tutorial_test {

using namespace tavro_test::tutorial;
namespace bp = tavro_test::build_page;
using tavro::app::BuildPanel;
using tavro::app::Hud;
using tavro::app::Selection;
using tavro_test::hud::GadgetList;
using tavro_test::hud::hud_gadget;
using tavro_test::hud::HudFiles;
using tavro_test::hud::layout_text;
using Unit = tavro::ui::UnitRef;

// An interface without panels over the town, its simulation running.
struct TutorialHud : testing::Test, Town {
    Hud hud;

    // run() comes first because the Hud is given the raw pointer that simulation holds afterwards.
    // The world and tables stay members of the fixture, so buildings added after this call are
    // still seen by the Hud.
    void attach() {
        run();
        hud.simulation = simulation.get();
        hud.world = &world;
        hud.buildings = &table;
        hud.figures = &figures;
        hud.player = 0;
    }
    // Selects a tile, not a known building: nothing here checks that something stands there, which
    // lets the cases below select bare ground, a tile off the island or an island that does not
    // exist.
    Selection building_at(std::uint32_t x, std::uint32_t y, std::uint16_t island = 0) {
        Selection s;
        s.kind = Selection::Kind::building;
        s.island = island;
        s.x = static_cast<std::uint16_t>(x);
        s.y = static_cast<std::uint16_t>(y);
        return s;
    }
    // The callback answers true for every id, so availability never influences the view in these
    // tests.
    TutorialView view() {
        return hud.tutorial_view([](std::uint32_t) { return true; });
    }
};

TEST_F(TutorialHud, TheViewsPageAndWhatTheInformationPageShows) {
    // The last argument is the owner: left out it is player 0, the Hud's own player, and 255
    // stands for nobody. The cases below depend on these positions.
    build(fx::kHouse, 20, 50);
    build(fx::kHouse, 24, 50, 1);
    build(fx::kMarket, 30, 50, 255);
    build(fx::kMarket, 30, 60, 1);
    build(fx::kMarket, 40, 60, 0);
    build(fx::kKontor, 50, 60, 2);
    attach();
    Selection ship;
    ship.kind = Selection::Kind::ship;
    ship.ship = 42;
    Selection list;
    list.kind = Selection::Kind::city_list;
    Selection treaties;
    treaties.kind = Selection::Kind::diplomacy;
    // On the information page, shows is 0 for nothing selected and for the treaties, 1 for a ship,
    // 2 for an own house, 3 for a market or Kontor of another player, and 4 for the remaining
    // selections, including tiles where no building is found. The first three cases keep a ship
    // selected to prove that the other tabs ignore the selection: both shows and ship stay 0. The
    // tile 21,51 belongs to the house placed at 20,50, so a lookup must cover the whole footprint
    // and not just the corner.
    const struct {
        std::string name;
        std::uint32_t mode;
        Selection selection;
        std::uint8_t page;
        std::uint8_t shows;
        std::uint32_t ship;
    } cases[] = {
        {"the options tab", Hud::kOptionsPage, ship, 4, 0, 0},
        {"the build tab", Hud::kBuildPage, ship, 0, 0, 0},
        {"the units tab", Hud::kUnitsPage, ship, 1, 0, 0},
        {"nothing selected", Hud::kInformationPage, Selection{}, 2, 0, 0},
        {"a ship", Hud::kInformationPage, ship, 2, 1, 42},
        {"a list", Hud::kInformationPage, list, 2, 4, 0},
        {"the treaties", Hud::kInformationPage, treaties, 3, 0, 0},
        {"an own house", Hud::kInformationPage, building_at(21, 51), 2, 2, 0},
        {"a foreign house", Hud::kInformationPage, building_at(24, 50), 2, 4, 0},
        {"a market of nobody", Hud::kInformationPage, building_at(31, 50), 2, 4, 0},
        {"a foreign market", Hud::kInformationPage, building_at(30, 61), 2, 3, 0},
        {"an own market", Hud::kInformationPage, building_at(40, 60), 2, 4, 0},
        {"a foreign Kontor", Hud::kInformationPage, building_at(51, 61), 2, 3, 0},
        {"bare ground", Hud::kInformationPage, building_at(80, 80), 2, 4, 0},
        {"off the island", Hud::kInformationPage, building_at(500, 80), 2, 4, 0},
        {"no such island", Hud::kInformationPage, building_at(1, 1, 9), 2, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hud.mode = c.mode;
        hud.selection = c.selection;
        const TutorialView v = view();
        EXPECT_EQ(v.page, c.page);
        EXPECT_EQ(v.shows, c.shows);
        EXPECT_EQ(v.ship, c.ship);
        EXPECT_EQ(v.ship_page, 0);
    }
    // Without the world's tables nothing is known of what is shown.
    hud.buildings = nullptr;
    // The same tile gave 2 above while the building table was attached, so the 0 comes from the
    // missing table alone.
    hud.selection = building_at(21, 51);
    hud.mode = Hud::kInformationPage;
    EXPECT_EQ(view().shows, 0);
}

// While a Kontor is being founded, the ship doing it takes precedence over the mode: page, shows,
// ship and ship_page are the same on each tab, although nothing is selected.
TEST_F(TutorialHud, FoundingAKontorShowsThatShipOnEveryTab) {
    attach();
    for (const std::uint32_t mode :
         {Hud::kBuildPage, Hud::kUnitsPage, Hud::kInformationPage, Hud::kOptionsPage}) {
        SCOPED_TRACE(mode);
        hud.mode = mode;
        hud.founding_kontor = true;
        hud.kontor_ship = 9;
        const TutorialView v = view();
        EXPECT_EQ(v.page, 2);
        EXPECT_EQ(v.shows, 1);
        EXPECT_EQ(v.ship, 9u);
        EXPECT_EQ(v.ship_page, 3);
    }
}

// The view gathers state from several owners: the build panel gives the offered category and the
// popup, the unit selection is reached through a pointer, and the placing and wood flags are the
// Hud's own.
TEST_F(TutorialHud, TheBuildPanelTheUnitsAndTheToolsFlags) {
    attach();
    const tavro::ui::BuildMenuDefinition menu = bp::test_menu();
    hud.build_panel = std::make_unique<BuildPanel>(bp::sample_bau(), menu, nullptr);
    hud.mode = Hud::kBuildPage;
    EXPECT_EQ(view().offered, bp::kTobacco) << "the category shown at first";
    ASSERT_TRUE(hud.build_panel->show(bp::kTailor));
    // The popup is put in place directly, without a click, so its category has to be set by hand
    // as well.
    hud.build_panel->popup.emplace(ta::GadgetLayout{}, 1.0);
    hud.build_panel->popup_category = bp::kWorkshops;
    tavro::ui::UnitSelection units;
    units.units = {Unit{Unit::kShip, 3}, Unit{Unit::kSoldier, 4}};
    hud.units = &units;
    hud.placing = true;
    hud.lacks_wood = true;
    TutorialView v = view();
    EXPECT_EQ(v.offered, bp::kTailor);
    EXPECT_TRUE(v.popup_open);
    EXPECT_EQ(v.popup_category, bp::kWorkshops);
    EXPECT_EQ(v.units, units.units);
    EXPECT_TRUE(v.placing);
    EXPECT_TRUE(v.lacks_wood);
    // Once the popup is closed the view reports category 0, so a reader of the view never meets
    // the category of a popup that is gone.
    hud.build_panel->close_popup();
    v = view();
    EXPECT_FALSE(v.popup_open);
    EXPECT_EQ(v.popup_category, 0);
}

// Starting needs a simulation, and a chapter beyond the last is clamped, 9 becoming 4. Ending the
// tutorial must also clear what it left behind: bubbles, the time of the last facts and the facts
// themselves, or the next tutorial would begin with old data.
TEST_F(TutorialHud, SetTutorialNeedsAChapterAndASimulation) {
    hud.set_tutorial(1);
    EXPECT_FALSE(hud.tutorial.has_value()) << "no simulation";
    attach();
    hud.set_tutorial(9);
    ASSERT_TRUE(hud.tutorial.has_value());
    EXPECT_EQ(hud.tutorial->chapter, 4);
    EXPECT_EQ(hud.tutorial->home, (Tutorial::CityRef{0, 0}));
    hud.bubbles = {1, 2};
    hud.facts_time = 77;
    hud.tutorial_facts.enemy_ships = 3;
    hud.set_tutorial(std::nullopt);
    EXPECT_FALSE(hud.tutorial.has_value());
    EXPECT_TRUE(hud.bubbles.empty());
    EXPECT_EQ(hud.facts_time, 0u);
    EXPECT_EQ(hud.tutorial_facts, TutorialFacts{});
    // Ships in cleared facts start at health 128, not 0, so a ship slot without a ship is not
    // mistaken for a wreck by its health.
    for (const auto& ship : hud.tutorial_facts.ships) EXPECT_EQ(ship.health, 128);
}

TEST_F(TutorialHud, ChapterOnesFactsAreKeptForAQuarterSecond) {
    attach();
    hud.set_tutorial(1);
    hud.mode = Hud::kInformationPage;
    const auto available = [](std::uint32_t) { return true; };
    // No facts have been computed yet, so this first step computes them whatever the time is, and
    // stamps them with 1000.
    hud.step_tutorial(available, 1000);
    EXPECT_EQ(hud.facts_time, 1000u);
    EXPECT_EQ(hud.tutorial->page, 9);
    EXPECT_EQ(hud.bubbles, std::vector<std::uint8_t>{tavro::app::bubble::kBuildMode});
    // A hut is built before some frames; the facts see it only when new.
    const struct {
        bool build_hut;
        std::uint64_t now;
        std::int32_t huts;
        std::uint64_t facts_time;
    } frames[] = {{true, 1100, 0, 1000},
                  {false, 1249, 0, 1000},
                  {false, 1250, 1, 1250},
                  {true, 1300, 1, 1250},
                  {false, 900, 2, 900}};
    std::uint32_t next_hut = 30;
    // Facts are reused while less than 250 has passed since facts_time: at 1249 the age is 249 and
    // the hut of frame 1100 is still missing, at 1250 it is counted. The second hut, built at
    // 1300, would be due at 1500, but the clock falling back to 900 makes the facts stale at once,
    // so both huts are counted there.
    for (const auto& f : frames) {
        SCOPED_TRACE(f.now);
        if (f.build_hut) {
            build(kHut, next_hut, 30);
            // Each hut goes two columns further east, so that it does not land on the one before.
            next_hut += 2;
        }
        hud.step_tutorial(available, f.now);
        EXPECT_EQ(hud.tutorial_facts.settlement.count_22001, f.huts);
        EXPECT_EQ(hud.facts_time, f.facts_time);
    }
    // Frame time 0 is kept as 1, so that it still counts as a computation.
    hud.step_tutorial(available, 0);
    EXPECT_EQ(hud.facts_time, 1u);
}

// Outside chapter 1 there is no reuse of older facts: a change to the ship's cannons shows one
// time unit later, where chapter 1 would still hold its old facts.
TEST_F(TutorialHud, OtherChaptersComputeTheirFactsEveryFrame) {
    const std::uint32_t own = ship_at(0, 120, 120);
    attach();
    hud.set_tutorial(3);
    hud.mode = Hud::kUnitsPage;
    const auto available = [](std::uint32_t) { return true; };
    hud.step_tutorial(available, 1000);
    EXPECT_TRUE(hud.tutorial_facts.ships[0].exists);
    world.ship(own)->cannons = 7;
    hud.step_tutorial(available, 1001);
    EXPECT_EQ(hud.tutorial_facts.ships[0].cannons, 7);
    // Without the tables the tutorial rests and shows nothing.
    hud.figures = nullptr;
    hud.step_tutorial(available, 1002);
    EXPECT_TRUE(hud.bubbles.empty());
}

// Build orders carried out in the running game move chapter 1 on, and the
// strip's page follows.
// The installation's settling scenario running: build orders carried out
// in it move chapter 1 on, and the strip's page with it.
TEST(TutorialScenario, BuildOrdersMoveChapterOneOn) {
    namespace sample = tavro::sim::sample;
    // The loaded world names its own chapter, and the test expects it to be 1, the same chapter it
    // starts by hand further down.
    sample::Loaded loaded = sample::load_installed(halvwrite::kTutorialScenarioPath);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value().tutorial, 1);
    const ta::BuildingTable& table = sample::Installation::get().buildings;
    const ta::FigureTable figures = sample::installed_figures();
    ts::World world = loaded.value();
    ts::Simulation simulation(world, table, figures, ts::Rules{});
    Hud hud;
    hud.simulation = &simulation;
    hud.world = &simulation.world;
    hud.buildings = &table;
    hud.figures = &figures;
    hud.player = 0;
    hud.set_tutorial(1);
    ASSERT_TRUE(hud.tutorial);
    hud.mode = Hud::kInformationPage;
    const auto available = [](std::uint32_t) { return true; };
    // Sends one building through the simulation's command path, as opposed to writing into the
    // world. A refusal fails the test and prints the first item's reason, or -1 when the result
    // has no plan or an empty one; the test then goes on.
    const auto build_order = [&](std::int64_t id, std::int32_t x, std::int32_t y) {
        ts::BuildOrder order;
        order.player = 0;
        order.island = 0;
        order.face_road = false;
        order.items = {ts::BuildItem{static_cast<std::uint32_t>(id), x, y, 0, 0}};
        const ts::CommandResult result = simulation.execute(order);
        EXPECT_TRUE(result.accepted) << id << " at " << x << "," << y << " refused: "
                                     << (result.plan && !result.plan->items.empty()
                                             ? static_cast<int>(result.plan->items.front().refusal)
                                             : -1);
    };
    std::uint64_t now = 1000;
    // Time moves by 300 per call, more than the 250 for which chapter 1 keeps its facts, so each
    // call sees the orders given just before it.
    const auto page = [&]() {
        now += 300;
        hud.step_tutorial(available, now);
        return hud.tutorial->page;
    };
    EXPECT_EQ(page(), 9);
    // The road runs east of the Kontor along row 5 to column 9.
    build_order(halvwrite::kSettleForester, 8, 9);
    EXPECT_EQ(page(), 10);
    build_order(halvwrite::kSettleFisher, 12, 9);
    EXPECT_EQ(page(), 11) << "neither is on the road";
    // Column 9 from row 6 to row 9 carries the road down from row 5 and past the forester at 8,9.
    // The fisher at 12,9 is still two tiles away, so the page must not turn.
    for (std::int32_t y = 6; y <= 9; ++y) build_order(halvwrite::kSettleRoad, 9, y);
    EXPECT_EQ(page(), 11) << "the fisher is not joined yet";
    // Tiles 10 and 11 of row 9 close the gap to the fisher. With both buildings on the road the
    // chapter moves on.
    for (std::int32_t x = 10; x <= 11; ++x) build_order(halvwrite::kSettleRoad, x, 9);
    EXPECT_EQ(page(), 12);
}

// The mission strip's routing during a tutorial.
GadgetList strip_gadgets() {
    // Positions are relative to the strip. The first gadget is the button that asks for a chapter,
    // the other two are arrows at the same x, one above the other.
    return {hud_gadget(110001, 2, 8, 8, 18, 18), hud_gadget(110022, 2, 400, 8, 18, 18),
            hud_gadget(110032, 2, 400, 40, 18, 18)};
}

struct TutorialStrip : testing::Test, Town {
    HudFiles files;
    std::unique_ptr<Hud> hud;

    // The layout has to be among the files before create() builds the Hud from them, and layout()
    // has to run before any click, since the test's coordinates assume 1024 by 768 at scale 1.
    void SetUp() override {
        files.files["TUTOR.GAD"] = layout_text(strip_gadgets());
        hud = files.create();
        ASSERT_TRUE(hud);
        hud->layout(1024, 768, 1.0);
        hud->options_model.mission_window = true;
        run();
        hud->simulation = simulation.get();
        hud->player = 0;
    }
    // Only the release's action is returned; whatever the press yields is dropped.
    std::optional<Hud::Action> click(std::int32_t x, std::int32_t y) {
        hud->mouse(x, y, true, tavro::ui::MouseButton::left);
        return hud->mouse(x, y, false, tavro::ui::MouseButton::left);
    }
};

TEST_F(TutorialStrip, TheButtonAsksForTheNextChapterAndTheArrowTurnsTheIntroduction) {
    // The strip's top edge in window pixels. Adding 42 hits the lower arrow, which covers 40 to
    // 58, and adding 10 hits the upper arrow or the button, which cover 8 to 26.
    constexpr std::int32_t top = 594;
    hud->set_tutorial(0);
    hud->mission_page = 3;
    EXPECT_EQ(click(402, top + 42), std::nullopt);
    EXPECT_EQ(hud->tutorial->page, 1);
    EXPECT_EQ(click(402, top + 42), std::nullopt);
    EXPECT_EQ(hud->tutorial->page, 1) << "only the introduction turns by hand";
    EXPECT_EQ(click(402, top + 10), std::nullopt);
    EXPECT_EQ(hud->mission_page, 3) << "the mission text does not scroll";
    // The wheel is reported as handled although the page stays, so the turn is used up by the
    // strip.
    EXPECT_TRUE(hud->panel_wheel(402, top + 10, 2));
    EXPECT_EQ(hud->mission_page, 3);
    Hud::Action next;
    next.kind = Hud::Action::Kind::tutorial_chapter;
    // The action carries the chapter now running, 0 here and 3 below, and the tutorial itself is
    // not advanced by the click.
    next.value = 0;
    EXPECT_EQ(click(10, top + 10), next);
    EXPECT_TRUE(hud->options_model.mission_window) << "the strip stays";
    EXPECT_TRUE(hud->options_events.empty());
    hud->set_tutorial(3);
    next.value = 3;
    EXPECT_EQ(click(10, top + 10), next);
}

// Ending a game drops the tutorial with its bubbles and also takes the mission text back to its
// first page.
TEST_F(TutorialStrip, ResetGameEndsTheTutorial) {
    hud->set_tutorial(2);
    hud->bubbles = {5};
    hud->mission_page = 4;
    hud->reset_game();
    EXPECT_FALSE(hud->tutorial.has_value());
    EXPECT_TRUE(hud->bubbles.empty());
    EXPECT_EQ(hud->mission_page, 0);
}

}  // namespace hud_tutorial_test
