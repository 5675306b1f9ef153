/*
 * Drives the list, unit and group panels through refresh, help, click, wheel and pick, and checks
 * that odd data neither crashes them nor draws orders from the wrong player or gadget. The first
 * test builds one set of panels for each damaged town and keeps it across selections and players,
 * so state left by one pass meets the next; then it erases ships and soldiers beneath the same
 * panels. The second gives group panels a hand-made layout with extreme ids. Orders land in a
 * vector passed to each click and are not applied to the town.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app/panels/list_panel.h"
#include "app/panels/unit_panels.h"
#include "tests/app/panels/ship_fixture.h"
#include "tests/app/panels/unit_fixture.h"
#include "ui/unit_selection.h"

namespace tavro_test::panels {
namespace {

namespace tu = tavro::ui;

// The lists and unit panels refreshed, asked for help, clicked at every
// gadget, paged and handed a pick, after each way of breaking the world
// that a damaged savegame can bring, with selections of units that vanished.
TEST(UnitPanelRobustness, BrokenWorldsGiveNoCrash) {
    // The entries are plain function pointers, so their lambdas must capture nothing. The first
    // one changes nothing and gives the undamaged case.
    const std::pair<const char*, void (*)(ShipTown&)> breaks[] = {
        {"as built", [](ShipTown&) {}},
        {"holds and counters at their ends",
         [](ShipTown& t) {
             for (ts::Ship& s : t.world.ships) {
                 s.cargo.assign(12, ts::CargoSlot{255, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF});
                 s.cannons = 0xFF;
                 s.hit_points = 0xFFFFFFFF;
                 s.activity = 0xFF;
                 s.step_index = 0xFF;
                 for (ts::RouteStop& stop : s.route.stops) stop.target.kind = 0xFF;
                 s.route_active = true;
             }
         }},
        {"no holds", [](ShipTown& t) { t.ship(kAtKontor).cargo.clear(); }},
        {"figures out of the table and of strange kinds",
         [](ShipTown& t) {
             t.ship(kAtKontor).figure = 60000;
             // Figures 3 and 4 are the ones the soldiers below carry, so the strange kinds reach
             // the soldier panels as well.
             add_figure(t, 3).kind = -7;
             add_figure(t, 4).kind = 99;
             t.figures.types[kShipFigure].health = 0;
         }},
        {"cities of unknown players and islands",
         [](ShipTown& t) {
             t.world.cities[0].owner = 200;
             t.world.cities[1].island = 300;
             // Five counts of 4294967295 add up to 21474836475, which a 32 bit sum cannot hold.
             t.world.cities[1].residents.assign(5, 0xFFFFFFFF);
         }},
        {"players of unknown factions", [](ShipTown& t) { t.world.players[1].faction = 200; }},
        {"no factions", [](ShipTown& t) { t.world.factions.clear(); }},
        {"no ships", [](ShipTown& t) { t.world.erase_ships([](const ts::Ship&) { return true; }); }},
    };
    for (const auto& [name, broken] : breaks) {
        SCOPED_TRACE(name);
        ShipTown t;
        add_figure(t, 3).kind = 1;
        add_figure(t, 4).kind = 2;
        // Id, figure and owner: soldiers 1 and 2 belong to player 0, soldier 3 to player 2, so the
        // group of three mixes owners.
        for (const auto& [id, figure, owner] :
             {std::tuple{1u, 3, 0}, std::tuple{2u, 4, 0}, std::tuple{3u, 3, 2}}) {
            ts::Soldier s;
            s.id = id;
            s.figure = static_cast<std::uint16_t>(figure);
            s.owner = static_cast<std::uint8_t>(owner);
            // With coordinates at both ends of the range, even a small step or difference can
            // leave 32 bits.
            s.x = INT32_MIN;
            s.y = INT32_MAX;
            t.world.add_soldier(s);
        }
        // Entry 2, the three ships, is used again after the erasing below, which relies on its
        // position and its length.
        const std::vector<std::vector<tu::UnitRef>> choices = {
            {{tu::UnitRef::kShip, kAtKontor}},
            {{tu::UnitRef::kShip, kRival}},
            {{tu::UnitRef::kShip, kAtKontor}, {tu::UnitRef::kShip, kOwnCart}, {tu::UnitRef::kShip, kRival}},
            {{tu::UnitRef::kSoldier, 1}},
            {{tu::UnitRef::kSoldier, 1}, {tu::UnitRef::kSoldier, 2}, {tu::UnitRef::kSoldier, 3}},
            {}};
        std::vector<std::unique_ptr<tp::SelectionPanel>> panels;
        panels.push_back(tp::make_list_panel(*unit_layout("SHIPLIST.GAD"), true));
        panels.push_back(tp::make_list_panel(*unit_layout("STADTLST.GAD"), false));
        panels.push_back(tp::make_ship_unit_panel(*unit_layout("SKSHIP.GAD")));
        panels.push_back(tp::make_soldier_unit_panel(*unit_layout("SKSOLDAT.GAD")));
        panels.push_back(tp::make_group_panel(*unit_layout("MKSHIP.GAD"), true));
        panels.push_back(tp::make_group_panel(*unit_layout("MKSOLDAT.GAD"), false));
        // The break comes after the soldiers and their figures are in place, so it overwrites
        // their kinds instead of being overwritten.
        broken(t);
        for (auto& panel : panels) {
            for (const auto& chosen : choices) {
                for (const std::uint8_t player : {std::uint8_t{0}, std::uint8_t{255}}) {
                    tu::UnitSelection units;
                    units.units = chosen;  // as a stale selection holds them, not pruned
                    // One offset goes with each unit. Filling the selection by hand skips set(),
                    // so the two lists must be kept equally long here.
                    units.offsets.assign(chosen.size(), tu::UnitOffset{0, 0});
                    // Then the units vanish.
                    tp::PanelContext c = t.context(player);
                    c.units = &units;
                    // Player 0 clicks with both keys held and player 255 with neither, so the two
                    // passes also cover both states of the keys.
                    c.shift = c.ctrl = player == 0;
                    std::vector<ts::Command> orders;
                    panel->refresh(tp::Selection{}, c);
                    for (const ta::Gadget& g : panel->panel().layout().gadgets) {
                        (void)panel->help(g.id, tp::Selection{}, c);
                        panel->clicked({tu::PanelEvent::Kind::click, g.id}, tp::Selection{}, c, orders);
                        panel->refresh(tp::Selection{}, c);
                    }
                    // This fails only if the panel refuses the huge step yet accepts a step of
                    // zero; when the first call returns true, the second is not made.
                    EXPECT_TRUE(panel->wheel(INT32_MIN) || !panel->wheel(0));
                    // The pick comes whether or not a click has asked for one, at a cell far
                    // outside the map.
                    panel->picked(0xFFFFFFFF, 0xFFFFFFFF, tp::Selection{}, c, orders);
                    (void)panel->take_request();
                    // A click may have opened the name edit, which belongs to the town and would
                    // otherwise stay open into the next pass.
                    t.name_edit.cancel();
                    // A spectator orders nothing.
                    if (player == 255) {
                        for (const ts::Command& order : orders) {
                            // get_if gives null for every other kind of command, so the check
                            // looks at ship commands alone.
                            const auto* ship = std::get_if<ts::ShipCommand>(&order);
                            EXPECT_TRUE(ship == nullptr || ship->player != 255);
                        }
                    }
                }
            }
            // The units and ships vanish under the panels.
        }
        t.world.erase_ships([](const ts::Ship&) { return true; });
        t.world.erase_soldiers([](const ts::Soldier&) { return true; });
        for (auto& panel : panels) {
            tu::UnitSelection units;
            units.units = choices[2];
            units.offsets.assign(3, tu::UnitOffset{0, 0});
            tp::PanelContext c = t.context();
            c.units = &units;
            std::vector<ts::Command> orders;
            panel->refresh(tp::Selection{}, c);
            for (const ta::Gadget& g : panel->panel().layout().gadgets)
                panel->clicked({tu::PanelEvent::Kind::click, g.id}, tp::Selection{}, c, orders);
            panel->picked(1, 1, tp::Selection{}, c, orders);
        }
    }
}

// A layout's Ids may lie at the ends of their range, far below the group
// panels' first Id: they are no group gadget, have no help and order nothing.
TEST(UnitPanelRobustness, GroupGadgetIdsAtTheEndsOfTheirRangeOrderNothing) {
    ShipTown t;
    ta::GadgetLayout layout;
    // Subtracting a first Id of 2 or more from either of the two lowest values overflows a signed
    // 32 bit integer, so the range has to be tested before any index is worked out.
    for (const std::int32_t id : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) {
        ta::Gadget g;
        g.id = id;
        g.kind = 5;
        g.size = {10, 10};
        layout.gadgets.push_back(g);
    }
    for (const bool ships : {true, false}) {
        SCOPED_TRACE(ships);
        const std::unique_ptr<tp::SelectionPanel> panel = tp::make_group_panel(layout, ships);
        tu::UnitSelection units;
        // A ship that exists is selected for both kinds of panel, so an empty order list comes
        // from the ids and not from an empty selection.
        units.set(t.world, {{tu::UnitRef::kShip, kAtKontor}});
        tp::PanelContext c = t.context(0);
        c.units = &units;
        std::vector<ts::Command> orders;
        for (const ta::Gadget& g : layout.gadgets) {
            EXPECT_EQ(panel->help(g.id, tp::Selection{}, c), std::nullopt);
            panel->clicked({tu::PanelEvent::Kind::click, g.id}, tp::Selection{}, c, orders);
        }
        EXPECT_TRUE(orders.empty());
    }
}

}  // namespace
}  // namespace tavro_test::panels
