/*
 * Checks the shipyard panel, with its yard page and its build page, against a small town filled by
 * hand. YardTown supplies the world, the ship figures and the context, and yard_panel() supplies
 * the panel. Each test sets world fields or presses gadgets by id, then reads the gadget states or
 * the returned orders. The panel keeps the open page, chosen_class and chosen_ship between
 * refreshes, while stock, order and progress live in the yard's world record. A press changes the
 * panel's fields or returns orders, so the tests refresh again before they read new texts and
 * pictures.
 */
#include <gtest/gtest.h>

#include "app/panels/shipyard_panel.h"
#include "assets/package_figures.h"
#include "render/banner.h"
#include "sim/towns/cost_building.h"
#include "tests/app/panels/panel_fixture.h"
#include "ui/interface_sprites.h"

namespace {

using namespace tavro_test::panels;

constexpr std::uint16_t kYardX = 12, kYardY = 8;
constexpr std::uint32_t kBrigantine = 700;  // a package ship of class 2
constexpr std::uint32_t kCarrack = 702;     // another of class 2
constexpr std::uint32_t kGalley = 704;      // a package ship of class 0

// The town's 3-wide yard with both materials, and the four classes' ships.
struct YardTown : PanelTown {
    // The package ships handed to the panel, in the order in which repeated presses step through
    // them.
    std::vector<ta::OwnShip> ships;

    // Amounts count 32 units to the ton. For 64 units of ware 23 the yard uses 32 of ware 22, so a
    // ship needs half as much of the second material as of the first. Running costs are 60 for a
    // working yard and 20 for one switched off.
    YardTown() {
        ta::BuildingType& yard = building_type(*this, town::kShipyard);
        yard.raw = 23;
        yard.raw_amount = 64;
        yard.work_ware = 22;
        yard.work_amount = 32;
        yard.running_costs = {60, 20};
        // Each class gets different figures, so one number on the page tells which class is shown.
        // Class 2, for example, has 4 holds, 8 cannons, speed 140 and 960 units of material.
        for (std::uint32_t k = 0; k < 4; ++k) {
            ta::FigureType& ship = add_figure(*this, ta::figure::kShips[k]);
            ship.holds = static_cast<std::uint8_t>(2 + k);
            ship.cannons = static_cast<std::uint8_t>(4 * k);
            ship.speed = 100 + 20 * k;
            ship.material_amount = 320 * (k + 1);
        }
        // A package ship is entered twice with the same number and class: in the figure table and
        // in the list for the context. Its 96 units, 3 t, differ from the 10, 20, 30 and 40 t of
        // the classes' own ships.
        for (const auto& [number, type] : {std::pair{kBrigantine, 2u}, {kCarrack, 2u}, {kGalley, 0u}}) {
            add_figure(*this, number).material_amount = 96;
            figures.ships.push_back({number, type});
            ta::OwnShip own;
            own.id = "pack:" + std::to_string(number);
            own.number = number;
            own.ship_class = static_cast<std::uint8_t>(type);
            own.names = {{"en", "Ship " + std::to_string(number)}};
            ships.push_back(own);
        }
        ts::CostBuilding record;
        record.kind = ts::CostBuilding::shipyard;
        record.x = kYardX;
        record.y = kYardY;
        // 1 is a yard at work, 0 one that is switched off.
        record.flag = 1;
        // The 7 units over show that the page drops part tons: 167 units read as 5 t.
        record.material_a = 5 * 32 + 7;
        record.material_b = 3 * 32;
        world.cost_buildings.push_back(record);
    }
    // Takes the last record, so it may be called only while cost_buildings is not empty.
    ts::CostBuilding& yard() { return world.cost_buildings.back(); }
    // The time is in milliseconds, and a test passes different times to place its presses seconds
    // apart.
    tp::PanelContext yard_context(std::uint64_t now = 100000) {
        tp::PanelContext c = context(0, now);
        c.own_ships = ships;
        return c;
    }
};

// Shows the yard, then opens the order page as a player would.
void open_build_page(tp::ShipyardPanel& p, const tp::Selection& at, const tp::PanelContext& c) {
    // The second refresh fills the build page that the press has opened. The yard must have no
    // ship on order, as 39016 is hidden otherwise.
    p.refresh(at, c);
    press(p, 39016, at, c);
    p.refresh(at, c);
}

// Each page has its own layout. Both are moved into the new panel, so no test sees states left by
// another.
std::unique_ptr<tp::ShipyardPanel> yard_panel() {
    auto yard = sample_layout("WERFT.GAD");
    auto build = sample_layout("BAUSHIP.GAD");
    EXPECT_TRUE(yard && build);
    return std::make_unique<tp::ShipyardPanel>(std::move(*yard), std::move(*build));
}

// Selects the cell of YardTown's record; the panel finds the yard's stock and order through this
// place.
const tp::Selection kAtYard = PanelTown::at(kYardX, kYardY);

// The first half looks at an idle stock with the yard at work, the second at a yard switched off
// with a ship on order. The same panel and context serve both, so the second refresh must also
// undo what the first one set.
TEST(ShipyardPanel, TheYardPageShowsStockCostAndTheShipOnTheStocks) {
    YardTown t;
    auto p = yard_panel();
    const tp::PanelContext c = t.yard_context();
    p->refresh(kAtYard, c);
    const tavro::ui::Panel& page = p->yard_page;
    EXPECT_EQ(state_of(page, 39004).text, "60");
    EXPECT_EQ(state_of(page, 39031).text, "5 t");
    EXPECT_EQ(state_of(page, 39032).text, "3 t");
    EXPECT_EQ(state_of(page, 39021).graphic, (std::array<std::int32_t, 2>{192 + 23, 0}));
    EXPECT_EQ(state_of(page, 39022).graphic, (std::array<std::int32_t, 2>{192 + 22, 0}));
    EXPECT_FALSE(state_of(page, 39016).hidden);
    for (const std::int32_t id : {39011, 39012, 39014, 39015, 39017})
        EXPECT_TRUE(state_of(page, id).hidden) << id;
    EXPECT_FALSE(state_of(page, 39018).selected);
    // Without a ship on the stocks its picture is hidden and has no help line either.
    EXPECT_EQ(p->help(39015, kAtYard, c), std::nullopt);
    EXPECT_EQ(p->help(39018, kAtYard, c), t.line("LEISTE", 99));

    t.yard().flag = 0;
    // The order holds the class under construction, and progress counts in the same units as that
    // class's material_amount.
    t.yard().order = 1;
    t.yard().progress = 320;  // half of class 1's 640
    p->refresh(kAtYard, c);
    EXPECT_EQ(state_of(page, 39004).text, "20");
    EXPECT_TRUE(state_of(page, 39016).hidden);
    EXPECT_FALSE(state_of(page, 39017).hidden);
    EXPECT_TRUE(state_of(page, 39018).selected);
    // 320 of 640 units is half, so the bar stands at 1024 / 2 = 512.
    EXPECT_EQ(page.slider(39012, 1, 1024), 512);
    EXPECT_EQ(state_of(page, 39015).graphic, (std::array<std::int32_t, 2>{1, 0}));
    EXPECT_EQ(p->help(39015, kAtYard, c), t.line("LEISTE", 96));
    EXPECT_EQ(p->help(39018, kAtYard, c), t.line("LEISTE", 100));
    EXPECT_EQ(p->help(39041, kAtYard, c), t.line("LEISTE", 101));
    EXPECT_EQ(p->help(39005, kAtYard, c), std::nullopt);
}

// One state of the progress bar, with the position expected on a scale up to 1024.
struct SliderCase {
    const char* name;
    std::uint32_t material;  // the ship's Rohmenge
    std::uint32_t progress;
    std::int32_t shown;
};

// The bar is progress × 1024 / material, held at 1024. 5000 of 640 would give 8000 and shows 1024.
// A ship without material counts as needing 1 unit, so progress 1 fills the bar and progress 0
// leaves it empty.
TEST(ShipyardPanel, ProgressIsCappedAndNeverDividesByZero) {
    const SliderCase cases[] = {
        {"half", 640, 320, 512},
        {"past the total", 640, 5000, 1024},
        {"no material: total 1", 0, 1, 1024},
        {"no material, no progress", 0, 0, 0},
    };
    for (const SliderCase& s : cases) {
        SCOPED_TRACE(s.name);
        YardTown t;
        // Figure 21 is what the yard builds for order 0, so its material is the total that the
        // progress is measured against.
        add_figure(t, 21).material_amount = s.material;
        t.yard().order = 0;
        t.yard().progress = s.progress;
        auto p = yard_panel();
        p->refresh(kAtYard, t.yard_context());
        EXPECT_EQ(p->yard_page.slider(39012, 1, 1024), s.shown);
    }
}

// A selection can point at a cell that has no yard record. The refresh then leaves the texts
// alone, and presses neither give orders nor open the build page.
TEST(ShipyardPanel, WithoutAYardRecordNothingChangesAndPressesAreIgnored) {
    YardTown t;
    t.world.cost_buildings.clear();
    auto p = yard_panel();
    const tp::PanelContext c = t.yard_context();
    // Taken before the refresh, to have the untouched texts to compare with.
    const auto before = p->yard_page.states;
    p->refresh(kAtYard, c);
    EXPECT_EQ(p->yard_page.states.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(p->yard_page.states[i].text, before[i].text);
    for (const std::int32_t id : {39016, 39017, 39018}) {
        EXPECT_TRUE(press(*p, id, kAtYard, c).orders.empty()) << id;
    }
    EXPECT_EQ(p->page, tp::ShipyardPanel::kYardPage);
}

// A yard 3 wide offers only classes 0 and 2, and their buttons move 40 to the right. With
// small_yard_warships set, or with a yard 4 wide, the four buttons stand at the layout's places.
TEST(ShipyardPanel, ClassButtonsOfASmallYardFollowTheRuleSwitch) {
    YardTown t;
    auto p = yard_panel();
    const tp::PanelContext c = t.yard_context();
    // Reads the place from the layout, which gives the reference for the moved buttons.
    const auto layout_x = [&](std::int32_t id) { return p->build_page.layout().find(id)->position[0]; };
    const std::array<std::int32_t, 4> xs = {layout_x(60003), layout_x(60004), layout_x(60005),
                                            layout_x(60006)};
    open_build_page(*p, kAtYard, c);
    ASSERT_EQ(p->page, tp::ShipyardPanel::kBuildPage);
    // Set directly, because the button of class 3 is hidden in a small yard and no press could
    // choose it.
    p->chosen_class = 3;
    p->refresh(kAtYard, c);
    EXPECT_EQ(p->chosen_class, 2);  // a small yard falls back from the large class
    EXPECT_TRUE(state_of(p->build_page, 60004).hidden);
    EXPECT_TRUE(state_of(p->build_page, 60006).hidden);
    EXPECT_EQ(p->build_page.position(60003)->first, xs[0] + 40);
    EXPECT_EQ(p->build_page.position(60005)->first, xs[2] + 40);

    // The context made above stays in use: the panel reads the rule from the world at each
    // refresh.
    t.world.rule_copy.bugs.small_yard_warships = true;
    p->chosen_class = 3;
    p->refresh(kAtYard, c);
    EXPECT_EQ(p->chosen_class, 3);
    for (std::int32_t k = 0; k < 4; ++k) {
        EXPECT_FALSE(state_of(p->build_page, 60003 + k).hidden) << k;
        EXPECT_EQ(p->build_page.position(60003 + k)->first, xs[static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_TRUE(state_of(p->build_page, 60006).selected);

    t.world.rule_copy.bugs.small_yard_warships = false;
    // The rule is off again here, so the width alone brings the buttons back.
    building_type(t, town::kShipyard).size_x = 4;  // wide: the layout's places
    p->refresh(kAtYard, c);
    EXPECT_FALSE(state_of(p->build_page, 60004).hidden);
    EXPECT_EQ(p->build_page.position(60003)->first, xs[0]);
}

// Class 2 is chosen because each of its figures differs from those of class 0, which is chosen
// when the page opens.
TEST(ShipyardPanel, TheBuildPageShowsTheChosenShipsFigures) {
    YardTown t;
    auto p = yard_panel();
    const tp::PanelContext c = t.yard_context();
    open_build_page(*p, kAtYard, c);
    press(*p, 60005, kAtYard, c);
    p->refresh(kAtYard, c);
    const tavro::ui::Panel& page = p->build_page;
    EXPECT_EQ(state_of(page, 60015).text, "200 t");  // 4 holds × 50
    EXPECT_EQ(state_of(page, 60017).text, "8");
    EXPECT_EQ(state_of(page, 60019).text, "7 knots");  // 140 / 20
    EXPECT_EQ(state_of(page, 60020).text, "30");       // 960 / 32
    // The second material follows from the yard's ratio: 32 units of ware 22 for 64 of ware 23
    // turn 30 t into 15 t.
    EXPECT_EQ(state_of(page, 60021).text, "15");       // 960 × 32 / (64 × 32)
    EXPECT_EQ(state_of(page, 60041).text, "5 t");
    EXPECT_EQ(p->help(60021, kAtYard, c), t.line("LEISTE", 92));
    EXPECT_EQ(p->help(60005, kAtYard, c), t.line("LEISTE", 97));

    // raw_amount is the divisor of that ratio, so zero needs a case of its own.
    building_type(t, town::kShipyard).raw_amount = 0;  // no first material: the second shows 0
    p->refresh(kAtYard, c);
    EXPECT_EQ(state_of(page, 60021).text, "0");
}

// A press on the class already chosen moves on through that class's package ships and then back to
// its own ship, which chosen_ship 0 stands for. A press on another class only switches the class
// and starts at its own ship.
TEST(ShipyardPanel, PressingTheChosenClassStepsThroughItsPackageShips) {
    YardTown t;
    auto p = yard_panel();
    const tp::PanelContext c = t.yard_context();
    open_build_page(*p, kAtYard, c);
    press(*p, 60003, kAtYard, c);  // class 0 again: its one package ship
    EXPECT_EQ(p->chosen_ship, kGalley);
    press(*p, 60003, kAtYard, c);
    EXPECT_EQ(p->chosen_ship, 0u);
    press(*p, 60005, kAtYard, c);  // another class: its own ship
    EXPECT_EQ(p->chosen_class, 2);
    EXPECT_EQ(p->chosen_ship, 0u);
    // Class 2 has two package ships, so the third press is back at 0.
    const std::uint32_t steps[] = {kBrigantine, kCarrack, 0};
    for (const std::uint32_t expected : steps) {
        press(*p, 60005, kAtYard, c);
        EXPECT_EQ(p->chosen_ship, expected);
    }
    // Without package ships a second press keeps the class's own ship.
    tp::PanelContext bare = c;
    bare.own_ships = {};
    press(*p, 60005, kAtYard, bare);
    EXPECT_EQ(p->chosen_ship, 0u);
}

// Each refresh checks chosen_ship against chosen_class. A ship of another class, or a number that
// no ship has, falls back to 0.
TEST(ShipyardPanel, APackageShipOfAnotherClassIsDropped) {
    YardTown t;
    auto p = yard_panel();
    const tp::PanelContext c = t.yard_context();
    open_build_page(*p, kAtYard, c);
    p->chosen_class = 2;
    p->chosen_ship = kBrigantine;
    p->refresh(kAtYard, c);
    EXPECT_EQ(p->chosen_ship, kBrigantine);
    p->chosen_class = 0;
    p->refresh(kAtYard, c);
    EXPECT_EQ(p->chosen_ship, 0u);
    // 320 / 32 = 10; the package ship would have shown 96 / 32 = 3.
    EXPECT_EQ(state_of(p->build_page, 60020).text, "10");  // class 0's own ship
    p->chosen_ship = 999;                                  // no ship at all
    p->refresh(kAtYard, c);
    EXPECT_EQ(p->chosen_ship, 0u);
}

TEST(ShipyardPanel, APackageShipShowsItsTintedIconUntilAnotherIsChosen) {
    YardTown t;
    // The icon name must match the one given to PackageIconScope below, and ships[0] is
    // kBrigantine, the first ship that a second press on class 2 reaches.
    t.ships[0].icon = "pack:brigantine";
    const PackageIconScope icon("pack:brigantine");
    const tavro::render::BannerTable banners = banner_table({{200, 10, 10, 255}});
    tp::PanelContext c = t.yard_context();
    // The context keeps a pointer, so the table has to outlive it.
    c.banners = &banners;
    auto p = yard_panel();
    open_build_page(*p, kAtYard, c);
    // The first press chooses class 2, the second its first package ship.
    press(*p, 60005, kAtYard, c);
    press(*p, 60005, kAtYard, c);
    p->refresh(kAtYard, c);
    const auto& shown = state_of(p->build_page, 60005);
    EXPECT_EQ(shown.graphic, (std::array<std::int32_t, 2>{100000, 0}));
    ASSERT_TRUE(shown.tint.has_value());
    EXPECT_EQ(shown.tint->colour, banners.banners[0].colour);
    // The ship's name comes first, then the class's usual help line.
    EXPECT_EQ(p->help(60005, kAtYard, c), "Ship 700\n" + t.line("LEISTE", 97));
    EXPECT_EQ(p->help(60003, kAtYard, c), t.line("LEISTE", 95));

    press(*p, 60003, kAtYard, c);
    p->refresh(kAtYard, c);
    const ta::Gadget* g = p->build_page.layout().find(60005);
    // Choosing another class must restore the layout's picture and clear the tint, or the old icon
    // would stay on the button.
    EXPECT_EQ(state_of(p->build_page, 60005).graphic,
              (std::array<std::int32_t, 2>{g->graphic, g->press_step}));
    EXPECT_FALSE(state_of(p->build_page, 60005).tint.has_value());
}

TEST(ShipyardPanel, PressesBecomeShipyardOrders) {
    YardTown t;
    auto p = yard_panel();
    // Expects exactly one order and unpacks it. Without an order it returns an empty one, so that
    // the checks fail instead of reading past the vector.
    const auto order = [](const Pressed& pressed) {
        EXPECT_EQ(pressed.orders.size(), 1u);
        return pressed.orders.empty() ? ts::ShipyardOrder{} : std::get<ts::ShipyardOrder>(pressed.orders[0]);
    };
    // A ship on order is needed for the cancel button 39017.
    t.yard().order = 0;
    p->refresh(kAtYard, t.yard_context());
    const ts::ShipyardOrder cancel = order(press(*p, 39017, kAtYard, t.yard_context()));
    EXPECT_EQ(cancel.action, 1);
    EXPECT_EQ(cancel.player, 0);
    EXPECT_EQ(cancel.x, kYardX);
    EXPECT_EQ(cancel.y, kYardY);
    // Two presses of the switch within 3 s: off, then on again.
    const ts::ShipyardOrder off = order(press(*p, 39018, kAtYard, t.yard_context(100000)));
    // The world still has flag 1, as no order was carried out. The panel remembers what it asked
    // for 2 s ago and therefore asks for the opposite.
    const ts::ShipyardOrder on = order(press(*p, 39018, kAtYard, t.yard_context(102000)));
    EXPECT_EQ(off.action, 2);
    EXPECT_FALSE(off.active);
    EXPECT_TRUE(on.active);
    p->refresh(kAtYard, t.yard_context(102500));
    EXPECT_FALSE(state_of(p->yard_page, 39018).selected);  // the world still works

    // 255 means no ship on order, which frees the button that opens the build page.
    t.yard().order = 255;
    p->refresh(kAtYard, t.yard_context());
    open_build_page(*p, kAtYard, t.yard_context());
    press(*p, 60005, kAtYard, t.yard_context());
    press(*p, 60005, kAtYard, t.yard_context());
    const ts::ShipyardOrder build = order(press(*p, 60022, kAtYard, t.yard_context()));
    EXPECT_EQ(build.action, 0);
    // The order carries both the class and the figure of the chosen package ship.
    EXPECT_EQ(build.size, 2);
    EXPECT_EQ(build.figure, kBrigantine);
    EXPECT_EQ(p->page, tp::ShipyardPanel::kYardPage);
}

// The build page survives a refresh with the same selection. It closes on back(), which returns
// true only if there was a page to close, or when another selection arrives.
TEST(ShipyardPanel, ANewSelectionOrBackReturnsToTheYardPage) {
    YardTown t;
    auto p = yard_panel();
    const tp::PanelContext c = t.yard_context();
    p->refresh(kAtYard, c);
    open_build_page(*p, kAtYard, c);
    p->refresh(kAtYard, c);
    EXPECT_EQ(&p->panel(), &p->build_page);
    EXPECT_TRUE(p->back());
    EXPECT_FALSE(p->back());
    open_build_page(*p, kAtYard, c);
    // The same cell with a different third argument already counts as a new selection.
    p->refresh(PanelTown::at(kYardX, kYardY, 2), c);
    EXPECT_EQ(&p->panel(), &p->yard_page);
}

}  // namespace
