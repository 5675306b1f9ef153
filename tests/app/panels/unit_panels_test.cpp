/*
 * Checks the panels for selected units: one ship, one soldier, or a group of either. UnitTown adds
 * soldiers to the ship town and owns the selection that the contexts point to, and Under wraps a
 * panel so that a test can press a gadget and get the orders back. The panels read the world and
 * the selection anew on each call, so a press works without a refresh before it, while shown,
 * selected and disabled gadgets are as the last refresh left them. Orders are only returned, not
 * carried out; group presses can also narrow the shared selection itself.
 */
#include "app/panels/unit_panels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "tests/app/panels/ship_fixture.h"
#include "tests/app/panels/unit_fixture.h"
#include "ui/catalogue.h"
#include "ui/unit_selection.h"

namespace tavro_test::panels {
namespace {

namespace tu = tavro::ui;

// kOddKind is a figure that is given kind -1, which stands for no kind of soldier.
constexpr std::uint16_t kSwordsman = 1, kMusketeer = 9, kOddKind = 11;
// The ids run on from kMine, as soldier() works out a unit's place from its distance to kMine.
constexpr std::uint32_t kMine = 40, kSecond = 41, kWounded = 42, kForeign = 43;

// The ship town with land units: two swordsmen of player 0 (one wounded),
// a musketeer of player 0 and a swordsman of player 2.
struct UnitTown : ShipTown {
    // Contexts made by with() point to this one selection. A later call to with() therefore
    // changes what the earlier contexts see as well.
    tu::UnitSelection units;

    // A figure's kind is the index into soldier_disband_cost, so a swordsman, kind 1, costs 15 and
    // a musketeer, kind 2, costs 25. A unit with health 0 counts as unhurt; the one with 800 is
    // the wounded one.
    UnitTown() {
        ta::FigureType& sword = add_figure(*this, kSwordsman);
        sword.kind = 1;
        sword.health = 3200;
        ta::FigureType& musket = add_figure(*this, kMusketeer);
        musket.kind = 2;
        musket.health = 3200;
        add_figure(*this, kOddKind).kind = -1;
        figures.soldier_disband_cost = {0, 15, 25, 0, 0, 0, 0, 0};
        soldier(kMine, kSwordsman, 0, 0);
        soldier(kSecond, kMusketeer, 0, 0);
        soldier(kWounded, kSwordsman, 0, 800);
        soldier(kForeign, kSwordsman, 2, 0);
    }
    void soldier(std::uint32_t id, std::uint16_t figure, std::uint8_t owner, std::uint32_t health) {
        ts::Soldier s;
        s.id = id;
        s.figure = figure;
        s.owner = owner;
        s.health = health;
        // A cell is 4096 wide, which is two half points of 2048. kMine stands at half point 20,
        // and each following id one half point further on.
        s.x = 2048 * 2 * 10 + 2048 * static_cast<std::int32_t>(id - kMine);
        // The extra 1000 puts the unit between half points, so a division by 2048 must drop it:
        // 82920 / 2048 gives 40.
        s.y = 2048 * 2 * 20 + 1000;
        world.add_soldier(s);
    }
    // Replaces the town's selection and returns a context that points to it, so the town must
    // outlive the context.
    tp::PanelContext with(std::vector<tu::UnitRef> refs, std::uint8_t player = 0) {
        units.set(world, std::move(refs));
        tp::PanelContext c = context(player);
        c.units = &units;
        return c;
    }
};

tu::UnitRef ship_ref(std::uint32_t id) {
    return {tu::UnitRef::kShip, id};
}
tu::UnitRef unit_ref(std::uint32_t id) {
    return {tu::UnitRef::kSoldier, id};
}

// Holds a unit panel through the common panel interface. It passes an empty Selection, because
// these panels take their units from the context.
struct Under {
    std::unique_ptr<tp::SelectionPanel> panel;
    // Presses one gadget and returns the orders of that press alone. It does not refresh.
    std::vector<ts::Command> click(std::int32_t id, const tp::PanelContext& c) {
        std::vector<ts::Command> orders;
        panel->clicked(tu::PanelEvent{tu::PanelEvent::Kind::click, id}, tp::Selection{}, c, orders);
        return orders;
    }
    void refresh(const tp::PanelContext& c) { panel->refresh(tp::Selection{}, c); }
    bool shown_id(std::int32_t id) { return shown(panel->panel(), id); }
    bool selected(std::int32_t id) { return panel->panel().selected(id); }
    std::optional<std::string> help(std::int32_t id, const tp::PanelContext& c) {
        return panel->help(id, tp::Selection{}, c);
    }
};

Under ship_panel() {
    return {tp::make_ship_unit_panel(*unit_layout("SKSHIP.GAD"))};
}
Under soldier_panel() {
    return {tp::make_soldier_unit_panel(*unit_layout("SKSOLDAT.GAD"))};
}
// The two kinds of group share one panel type. The ships' gadgets have ids from 50000, the
// soldiers' from 52000.
Under group_panel(bool ships) {
    return {tp::make_group_panel(*unit_layout(ships ? "MKSHIP.GAD" : "MKSOLDAT.GAD"), ships)};
}

// An order for player 0 with the other fields at their defaults. The kinds used here are 0 to
// mount cannons, 1 to unmount them, 2 to drop the cargo, 7 for the white flag and 9 for a patrol.
ts::ShipCommand ship_command(std::uint32_t ship, std::uint8_t kind) {
    ts::ShipCommand c;
    c.player = 0;
    c.ship = ship;
    c.kind = kind;
    return c;
}

// Starts with a ship at rest, without cannons and with its flag up, then changes the same ship and
// refreshes, to show that the gadgets follow in both directions.
TEST(ShipUnitPanel, ShowsTheOwnShip) {
    UnitTown t;
    ts::Ship& s = t.ship(kAtKontor);
    s.hit_points = 250;
    s.cannons = 0;
    s.white_flag = true;
    s.cargo[0] = ts::CargoSlot{kCloth, 3200};
    // A slot that names a ware but holds none of it must look empty.
    s.cargo[1] = ts::CargoSlot{kCloth, 0};
    Under p = ship_panel();
    tp::PanelContext c = t.with({ship_ref(kAtKontor)});
    p.refresh(c);
    tu::Panel& shown_panel = p.panel->panel();
    EXPECT_EQ(text_of(shown_panel, 51002), "Ship 1");
    EXPECT_EQ(text_of(shown_panel, 51012), "0");
    EXPECT_TRUE(disabled(shown_panel, 51011));
    EXPECT_EQ(shown_panel.slider(51014, 0, 1000), 250);
    for (const std::int32_t id : {51011, 51012, 51013, 51014, 51015, 51022, 51023, 51024})
        EXPECT_TRUE(p.shown_id(id)) << id;
    // The stop button is hidden while the ship has nowhere to go.
    EXPECT_FALSE(p.shown_id(51021));
    EXPECT_TRUE(p.selected(51023));
    EXPECT_FALSE(p.selected(51022));
    // Four holds: one loaded (its bar full at 1600), three empty.
    for (std::int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(p.shown_id(51051 + i), i < 4) << i;
        EXPECT_EQ(p.shown_id(51091 + i), i < 4) << i;
        EXPECT_EQ(p.shown_id(51071 + i), i == 0) << i;
    }
    const std::int32_t empty = *shown_panel.layout().constant("GFXWARELEER") + 5;
    EXPECT_EQ(graphic_of(shown_panel, 51052), empty);
    // The hold has 3200 units, but the bar stops at 1600.
    EXPECT_EQ(shown_panel.slider(51071, 1, 1600), 1600);
    // Under way, patrolling, with cannons.
    s.target.kind = ts::Target::kPoint;
    s.cannons = 3;
    // An active route whose stops are points on the map counts as a patrol, which is what selects
    // 51022.
    s.route_active = true;
    s.route.stops[0].target.kind = ts::Target::kPoint;
    s.route.stops[1].target.kind = ts::Target::kPoint;
    p.refresh(c);
    EXPECT_TRUE(p.shown_id(51021));
    EXPECT_TRUE(p.selected(51022));
    EXPECT_FALSE(disabled(shown_panel, 51011));
    EXPECT_EQ(text_of(shown_panel, 51012), "3");
}

// The range asked for is the amount of a full bar, so the slider returns the load itself: 800 of
// 1600 reads as 800. A load of 5000 in the cart stops at 320.
TEST(ShipUnitPanel, BarsAreFullAt320ForACartAnd1600ForAShip) {
    struct Case {
        std::uint32_t ship;
        std::uint32_t amount;
        std::int32_t range;
        std::int32_t shown;
    };
    for (const Case& k : {Case{kOwnCart, 320, 320, 320}, Case{kOwnCart, 5000, 320, 320},
                          Case{kAtKontor, 800, 1600, 800}, Case{kAtKontor, 1600, 1600, 1600}}) {
        SCOPED_TRACE(k.amount);
        UnitTown t;
        t.ship(k.ship).cargo[0] = ts::CargoSlot{kCloth, k.amount};
        Under p = ship_panel();
        p.refresh(t.with({ship_ref(k.ship)}));
        EXPECT_EQ(p.panel->panel().slider(51071, 1, k.range), k.shown);
    }
}

// Hiding the gadgets is not enough: presses on their ids must have no effect either.
TEST(ShipUnitPanel, AForeignShipShowsItsNameOnly) {
    UnitTown t;
    Under p = ship_panel();
    tp::PanelContext c = t.with({ship_ref(kRival)});
    p.refresh(c);
    EXPECT_EQ(text_of(p.panel->panel(), 51002), "Ship 4");
    for (const std::int32_t id :
         {51011, 51012, 51013, 51014, 51015, 51021, 51022, 51023, 51024, 51051, 51071, 51091})
        EXPECT_FALSE(p.shown_id(id)) << id;
    for (const std::int32_t id : {51011, 51021, 51022, 51023, 51024, 51091})
        EXPECT_TRUE(p.click(id, c).empty());
    // A press on the patrol button 51022 gives no order even for an own ship, so the picking state
    // has to be checked as well.
    EXPECT_FALSE(p.panel->picking());
}

// Two ships, a soldier or an empty selection leave the ship panel blank, with no name, no orders
// and no help.
TEST(ShipUnitPanel, OnlyOneShipIsServed) {
    UnitTown t;
    Under p = ship_panel();
    for (const std::vector<tu::UnitRef>& refs : {std::vector{ship_ref(kAtKontor), ship_ref(kAtYard)},
                                                 std::vector{unit_ref(kMine)}, std::vector<tu::UnitRef>{}}) {
        tp::PanelContext c = t.with(refs);
        p.refresh(c);
        EXPECT_EQ(text_of(p.panel->panel(), 51002), "");
        EXPECT_TRUE(p.click(51024, c).empty());
        EXPECT_FALSE(p.help(51021, c));
    }
    // A plain context, for which with() has not set the units.
    tp::PanelContext none = t.context();
    EXPECT_TRUE(p.click(51024, none).empty());
}

// Each row sets up one ship, presses one gadget and compares the whole list of orders, so an order
// too many fails as well.
TEST(ShipUnitPanel, PressesBecomeOrders) {
    struct Case {
        const char* name;
        std::int32_t id;
        bool shift;
        std::uint8_t cannons;
        ts::CargoSlot hold;
        std::vector<ts::Command> expected;
    };
    // A count of 255 stands for all cannons, which is what a press with shift asks for.
    const auto unmount = [](std::uint8_t count) {
        ts::ShipCommand c = ship_command(kAtKontor, 1);
        c.count = count;
        return ts::Command{c};
    };
    // 1 and 1 mount one cannon from hold 1; with shift, 255 in both fields means all cannons from
    // all holds.
    const auto mount = [](std::uint8_t slot, std::uint8_t count) {
        ts::ShipCommand c = ship_command(kAtKontor, 0);
        c.slot = slot;
        c.count = count;
        return ts::Command{c};
    };
    // A stop is a ShipOrder with its target left at the default.
    ts::ShipOrder stop;
    stop.player = 0;
    stop.ship = kAtKontor;
    // The expected white_flag is the default of ShipCommand, which the row compares with a flag
    // going up.
    ts::ShipCommand flag = ship_command(kAtKontor, 7);
    const std::vector<Case> cases = {
        {"unmount none", 51011, false, 0, {}, {}},
        {"unmount one", 51011, false, 2, {}, {unmount(1)}},
        {"unmount all", 51011, true, 2, {}, {unmount(255)}},
        {"count without shift", 51012, false, 2, {}, {}},
        {"count with shift", 51012, true, 2, {}, {unmount(255)}},
        {"count with shift, none", 51012, true, 0, {}, {}},
        {"stop", 51021, false, 0, {}, {stop}},
        {"white flag", 51023, false, 0, {}, {flag}},
        {"drop cargo", 51024, false, 0, {}, {ship_command(kAtKontor, 2)}},
        {"31 cannons", 51092, false, 0, {kCannonWare, 31}, {}},
        {"32 cannons", 51092, false, 0, {kCannonWare, 32}, {mount(1, 1)}},
        {"32 cannons, shift", 51092, true, 0, {kCannonWare, 32}, {mount(255, 255)}},
        {"land units", 51092, false, 0, {kSoldiers, 32}, {ts::UnloadOrder{0, kAtKontor, 1}}},
        {"no land units", 51092, false, 0, {kSoldiers, 0}, {}},
        {"cloth", 51092, false, 0, {kCloth, 320}, {}},
        {"a hold past the ship's", 51096, false, 0, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UnitTown t;
        ts::Ship& s = t.ship(kAtKontor);
        s.cannons = k.cannons;
        // Hold 1 is the one behind button 51092. One cannon takes 32 units, so 31 are not enough
        // to mount any. Button 51096 stands for hold 5, which a ship with four holds does not
        // have.
        s.cargo[1] = k.hold;
        Under p = ship_panel();
        tp::PanelContext c = t.with({ship_ref(kAtKontor)});
        c.shift = k.shift;
        EXPECT_EQ(p.click(k.id, c), k.expected);
    }
}

// The button sends the opposite of the ship's present flag, here down.
TEST(ShipUnitPanel, TheWhiteFlagGoesDownWhenShown) {
    UnitTown t;
    t.ship(kAtKontor).white_flag = true;
    Under p = ship_panel();
    ts::ShipCommand down = ship_command(kAtKontor, 7);
    down.white_flag = false;
    EXPECT_EQ(p.click(51023, t.with({ship_ref(kAtKontor)})), std::vector<ts::Command>{down});
}

// A patrol needs two steps: the button only starts the picking, and the click on the map then
// gives the order. Until then back() can end the picking.
TEST(ShipUnitPanel, PatrolsArePickedOnTheMap) {
    UnitTown t;
    ts::Ship& s = t.ship(kAtKontor);
    // A trade route with a city stop is no patrol: the button starts picking.
    s.route_active = true;
    s.route.stops[0].target.kind = ts::Target::kPoint;
    s.route.stops[1].target.kind = ts::Target::kCity;
    Under p = ship_panel();
    tp::PanelContext c = t.with({ship_ref(kAtKontor)});
    EXPECT_TRUE(p.click(51022, c).empty());
    EXPECT_TRUE(p.panel->picking());
    p.refresh(c);
    EXPECT_TRUE(p.selected(51022));
    EXPECT_TRUE(p.panel->back());
    EXPECT_FALSE(p.panel->picking());
    // back() returns false when there is nothing left to end, so the caller can tell that it was
    // not used.
    EXPECT_FALSE(p.panel->back());
    p.click(51022, c);
    std::vector<ts::Command> orders;
    // The cell goes into the order as it is, and the pick ends the picking.
    p.panel->picked(33, 44, tp::Selection{}, c, orders);
    ts::ShipCommand patrol = ship_command(kAtKontor, 9);
    patrol.x = 33;
    patrol.y = 44;
    EXPECT_EQ(orders, std::vector<ts::Command>{patrol});
    EXPECT_FALSE(p.panel->picking());
    // Points only: a patrol, which the button stops.
    s.route.stops[1].target.kind = ts::Target::kPoint;
    ts::ShipOrder stop;
    stop.player = 0;
    stop.ship = kAtKontor;
    // The same button now orders a stop, because the route has become a patrol.
    EXPECT_EQ(p.click(51022, c), std::vector<ts::Command>{stop});
    // A foreign ship's pick clears the picking and orders nothing.
    p.panel->picked(1, 1, tp::Selection{}, t.with({ship_ref(kRival)}), orders);
    // The vector still holds the patrol from the first pick, so a size of 1 means that nothing was
    // added.
    EXPECT_EQ(orders.size(), 1U);
}

// The numbers are lines of the LEISTE text section. The patrol and flag buttons change their line
// with the ship's state, and the others keep theirs.
TEST(ShipUnitPanel, HelpLines) {
    UnitTown t;
    ts::Ship& s = t.ship(kAtKontor);
    s.cargo[0] = ts::CargoSlot{kCloth, 64};
    Under p = ship_panel();
    tp::PanelContext c = t.with({ship_ref(kAtKontor)});
    const auto bar = [&](std::size_t n) { return t.line("LEISTE", n); };
    EXPECT_EQ(p.help(51011, c), tp::panel_detail::unmount_cannon_help(c, false));
    EXPECT_EQ(p.help(51012, c), tp::panel_detail::mounted_cannons_help(c, 0, true));
    // The hold's line comes from the slot behind the button, so 51091 must read cargo[0].
    EXPECT_EQ(p.help(51091, c), tp::panel_detail::hold_help(s.cargo[0], c));
    EXPECT_EQ(p.help(51015, c), bar(121));
    EXPECT_EQ(p.help(51021, c), bar(127));
    EXPECT_EQ(p.help(51022, c), bar(112));
    EXPECT_EQ(p.help(51023, c), bar(115));
    EXPECT_EQ(p.help(51024, c), bar(126));
    EXPECT_FALSE(p.help(51013, c));
    s.white_flag = true;
    s.route_active = true;
    // One stop that is a point is enough for a patrol; stops that are not set do not count against
    // it.
    s.route.stops[2].target.kind = ts::Target::kPoint;
    EXPECT_EQ(p.help(51022, c), bar(113));
    EXPECT_EQ(p.help(51023, c), bar(114));
}

TEST(SoldierUnitPanel, ShowsTheUnitsKind) {
    struct Case {
        std::uint16_t figure;
        std::string kind_text;
        std::string number;
    };
    UnitTown t;
    const std::vector<Case> cases = {{kSwordsman, t.line("FIGKIND", 1), "15"},
                                     {kMusketeer, t.line("FIGKIND", 2), "25"},
                                     {kOddKind, t.line("LEISTE", 227), "0"},
                                     {300, t.line("LEISTE", 227), "0"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.figure);
        // The same soldier is given another figure in the world, and a new panel reads it for each
        // row.
        t.world.soldier(kMine)->figure = k.figure;
        Under p = soldier_panel();
        p.refresh(t.with({unit_ref(kMine)}));
        EXPECT_EQ(text_of(p.panel->panel(), 65002), k.kind_text);
        EXPECT_EQ(text_of(p.panel->panel(), 65024), k.number);
    }
}

// Follows one soldier through stop, disband and patrol, then selects another player's soldier,
// which must offer none of these.
TEST(SoldierUnitPanel, OwnGadgetsAndOrders) {
    UnitTown t;
    Under p = soldier_panel();
    tp::PanelContext c = t.with({unit_ref(kMine)});
    p.refresh(c);
    for (const std::int32_t id : {65022, 65023, 65024, 65025}) EXPECT_TRUE(p.shown_id(id));
    // Nothing to stop yet: the button appears once the unit has a target.
    EXPECT_FALSE(p.shown_id(65021));
    t.world.soldier(kMine)->target.kind = ts::Target::kHalfPoint;
    p.refresh(c);
    EXPECT_TRUE(p.shown_id(65021));

    ts::SoldierCommand stop;
    stop.player = 0;
    stop.unit = kMine;
    stop.on = true;
    ts::SoldierCommand disband = stop;
    disband.kind = 1;
    EXPECT_EQ(p.click(65021, c), std::vector<ts::Command>{stop});
    EXPECT_EQ(p.click(65023, c), std::vector<ts::Command>{disband});
    // The press gives no order yet; it waits for a cell on the map.
    EXPECT_TRUE(p.click(65022, c).empty());
    EXPECT_TRUE(p.panel->picking());
    p.refresh(c);
    EXPECT_TRUE(p.selected(65022));
    std::vector<ts::Command> orders;
    p.panel->picked(7, 9, tp::Selection{}, c, orders);
    EXPECT_FALSE(p.panel->picking());
    const ts::Soldier& unit = *t.world.soldier(kMine);
    // One pick gives three orders, in this sequence: kind 2 stores the unit's present place in
    // slot 0, kind 2 stores the picked place in slot 1, and kind 3 names slot 1 with the same
    // target.
    ASSERT_EQ(orders.size(), 3U);
    const auto& first = std::get<ts::SoldierCommand>(orders[0]);
    const auto& second = std::get<ts::SoldierCommand>(orders[1]);
    const auto& third = std::get<ts::SoldierCommand>(orders[2]);
    EXPECT_EQ(first.kind, 2);
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(first.target.kind, ts::Target::kHalfPoint);
    // Targets are half points, so the unit's position is divided by 2048: x gives 20 and y gives
    // 40.
    EXPECT_EQ(first.target.x, static_cast<std::uint32_t>(unit.x / 2048));
    EXPECT_EQ(first.target.y, static_cast<std::uint32_t>(unit.y / 2048));
    EXPECT_EQ(second.kind, 2);
    EXPECT_EQ(second.slot, 1);
    // A picked cell is doubled to get half points: cell 7, 9 becomes 14, 18.
    EXPECT_EQ(second.target.x, 14U);
    EXPECT_EQ(second.target.y, 18U);
    EXPECT_EQ(third.kind, 3);
    EXPECT_EQ(third.slot, 1);
    EXPECT_EQ(third.target, second.target);
    for (const auto& o : {first, second, third}) EXPECT_TRUE(o.on);
    // A patrolling unit's patrol button stops it.
    t.world.soldier(kMine)->patrolling = 1;
    EXPECT_EQ(p.click(65022, c), std::vector<ts::Command>{stop});
    EXPECT_EQ(p.help(65022, c), t.line("LEISTE", 134));
    t.world.soldier(kMine)->patrolling = 0;
    EXPECT_EQ(p.help(65022, c), t.line("LEISTE", 133));
    EXPECT_EQ(p.help(65021, c), t.line("LEISTE", 135));
    EXPECT_EQ(p.help(65023, c), t.line("LEISTE", 239));
    EXPECT_FALSE(p.help(65024, c));
    // Another player's unit: no own gadgets, no orders.
    tp::PanelContext foreign = t.with({unit_ref(kForeign)});
    p.refresh(foreign);
    for (const std::int32_t id : {65021, 65022, 65023, 65024, 65025}) EXPECT_FALSE(p.shown_id(id));
    for (const std::int32_t id : {65021, 65022, 65023}) EXPECT_TRUE(p.click(id, foreign).empty());
}

// The flag button treats the group as one. If no ship shows the flag, all raise it; if at least
// one does, all lower it, including those that have it down already.
TEST(GroupPanel, ShipsWhiteFlagsGoUpOrAllDown) {
    UnitTown t;
    Under p = group_panel(true);
    tp::PanelContext c = t.with({ship_ref(kAtKontor), ship_ref(kAtYard), ship_ref(kAtPirates)});
    // The orders are expected in the order of the selection.
    const auto flags = [&](bool up) {
        std::vector<ts::Command> out;
        for (const std::uint32_t id : {kAtKontor, kAtYard, kAtPirates}) {
            ts::ShipCommand f = ship_command(id, 7);
            f.white_flag = up;
            out.emplace_back(f);
        }
        return out;
    };
    EXPECT_EQ(p.click(50022, c), flags(true));
    p.refresh(c);
    EXPECT_FALSE(p.selected(50022));
    EXPECT_EQ(p.help(50022, c), t.line("LEISTE", 115));
    t.ship(kAtYard).white_flag = true;
    // Only kAtYard has its flag up, and that is enough to turn the button round.
    EXPECT_EQ(p.click(50022, c), flags(false));
    p.refresh(c);
    EXPECT_TRUE(p.selected(50022));
    EXPECT_EQ(p.help(50022, c), t.line("LEISTE", 114));
    EXPECT_FALSE(p.shown_id(50021));
    t.ship(kAtYard).target.kind = ts::Target::kPoint;
    p.refresh(c);
    // One ship under way is enough to show the stop button for the group.
    EXPECT_TRUE(p.shown_id(50021));
    EXPECT_EQ(p.click(50021, c), t.units.stop_orders(t.world, 0));
    // Another player's group orders nothing.
    tp::PanelContext rival = t.with({ship_ref(kRival), ship_ref(kAtKontor)});
    EXPECT_TRUE(p.click(50022, rival).empty());
    EXPECT_TRUE(p.click(50011, rival).empty());
}

// The four buttons order the group to move to its own centre, so the units regroup where they
// stand.
TEST(GroupPanel, FormationsAndScatterMoveAroundTheCentre) {
    for (const std::int32_t id : {52011, 52012, 52013, 52014}) {
        SCOPED_TRACE(id);
        UnitTown t;
        Under p = group_panel(false);
        tp::PanelContext c = t.with({unit_ref(kMine), unit_ref(kSecond), unit_ref(kWounded)});
        const std::vector<ts::Command> orders = p.click(id, c);
        const std::optional<tu::WorldPoint> centre = t.units.centre(t.world);
        ASSERT_TRUE(centre);
        EXPECT_FALSE(orders.empty());
        // The expected orders are asked of the same selection after the press, so whatever the
        // press has set in it counts here as well. The centre has not moved, since the orders were
        // not carried out.
        EXPECT_EQ(orders, t.units.move_orders(t.world, 0, centre->x, centre->y, false, false));
    }
}

// The buttons from 52031 stand for the kinds from 1 on and are shown only for kinds in the
// selection. A press keeps the units of that kind, and with ctrl it removes them. 52035 does the
// same for the wounded. No orders result, only a changed selection.
TEST(GroupPanel, SoldiersNarrowTheSelection) {
    UnitTown t;
    Under p = group_panel(false);
    const std::vector<tu::UnitRef> all = {unit_ref(kMine), unit_ref(kSecond), unit_ref(kWounded)};
    tp::PanelContext c = t.with(all);
    p.refresh(c);
    EXPECT_TRUE(p.shown_id(52031));
    EXPECT_TRUE(p.shown_id(52032));
    EXPECT_FALSE(p.shown_id(52033));
    EXPECT_FALSE(p.shown_id(52034));
    EXPECT_TRUE(p.click(52031, c).empty());  // keeps the swordsmen
    EXPECT_EQ(t.units.units, (std::vector<tu::UnitRef>{unit_ref(kMine), unit_ref(kWounded)}));
    // The press has narrowed the selection, so it is set up again before the next one. The new
    // context also starts without ctrl.
    c = t.with(all);
    c.ctrl = true;
    p.click(52031, c);  // removes them
    EXPECT_EQ(t.units.units, (std::vector<tu::UnitRef>{unit_ref(kSecond)}));
    c = t.with(all);
    p.click(52035, c);
    EXPECT_EQ(t.units.units, (std::vector<tu::UnitRef>{unit_ref(kWounded)}));
    c = t.with(all);
    c.ctrl = true;
    p.click(52035, c);
    EXPECT_EQ(t.units.units, (std::vector<tu::UnitRef>{unit_ref(kMine), unit_ref(kSecond)}));
}

TEST(GroupPanel, HelpLines) {
    UnitTown t;
    tp::PanelContext c = t.with({unit_ref(kMine), unit_ref(kSecond)});
    Under ships = group_panel(true);
    Under units = group_panel(false);
    const auto bar = [&](std::size_t n) { return t.line("LEISTE", n); };
    for (std::int32_t d = 11; d <= 14; ++d) {
        EXPECT_EQ(ships.help(50000 + d, c), bar(static_cast<std::size_t>(d + 118)));
        EXPECT_EQ(units.help(52000 + d, c), bar(static_cast<std::size_t>(d + 126)));
    }
    EXPECT_EQ(ships.help(50021, c), bar(128));
    EXPECT_EQ(units.help(52021, c), bar(136));
    for (std::int32_t d = 31; d <= 35; ++d)
        EXPECT_EQ(units.help(52000 + d, c), bar(static_cast<std::size_t>(d + 110)));
    EXPECT_FALSE(ships.help(50031, c));
    EXPECT_FALSE(units.help(52022, c));
    tp::PanelContext none = t.context();
    // Without units there is no flag up, so the help is the line for raising it.
    EXPECT_EQ(ships.help(50022, none), bar(115));
}

}  // namespace
}  // namespace tavro_test::panels
