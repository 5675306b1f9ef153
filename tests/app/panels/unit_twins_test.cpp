/*
 * Checks the unit panels on the sample scenario, first its starting state and then orders given
 * through the panels. In the second test each source registers a callback for one tick; when the
 * run reaches it, the callback selects units in the world it is handed, refreshes the panel,
 * performs the clicks and returns the resulting orders to the twin harness. All callbacks share
 * one selection and one order count, so each sets the selection before it touches a panel. The end
 * state is then read from the first twin.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/panels/unit_panels.h"
#include "tests/app/panels/panel_fixture.h"
#include "tests/app/panels/sample_game_tables.h"
#include "tests/app/panels/unit_fixture.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"
#include "ui/unit_selection.h"

namespace tavro_test::panels {
namespace {

namespace sample = tavro::sim::sample;
namespace tu = tavro::ui;

// Gives the first ship of that name, or null. The pointer leads into the world's own list, so keep
// the id instead where the world may change.
const ts::Ship* ship_named(const ts::World& world, std::string_view name) {
    for (const ts::Ship& s : world.ships) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// What the military tab shows on the sample scenario: the person's land
// units of two kinds, one of them wounded, and a ship patrolling between two
// cells.
TEST(UnitPanelTwins, TheSampleScenarioHasLandUnitsAndAPatrol) {
    const SampleGameTables g(halvwrite::sample_scenario_game());
    ASSERT_TRUE(g.loaded.ok()) << g.loaded.error();
    const ts::World& world = g.world();
    // A set drops repeats: several swordsmen and a musketeer count as two kinds, however many
    // units there are.
    std::set<std::int32_t> kinds;
    std::size_t wounded = 0;
    for (const ts::Soldier& s : world.soldiers) {
        if (s.owner != 0) continue;
        const ta::FigureType* type = ta::defined_figure(g.figures, s.figure);
        ASSERT_NE(type, nullptr);
        kinds.insert(type->kind);
        const auto health = tu::unit_health(world, g.figures, {tu::UnitRef::kSoldier, s.id});
        // A unit without a health value is not counted, and neither is one at exactly half.
        if (health && *health < 0.5) ++wounded;
    }
    EXPECT_EQ(kinds.size(), 2U);
    EXPECT_EQ(wounded, 1U);
    const ts::Ship* wache = ship_named(world, "Wache");
    ASSERT_NE(wache, nullptr);
    EXPECT_EQ(wache->owner, 0);
    EXPECT_TRUE(wache->route_active);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(wache->route.stops[k].target.kind, ts::Target::kPoint);
        EXPECT_EQ(wache->route.stops[k].target.x, halvwrite::kSamplePatrol[k].first);
        EXPECT_EQ(wache->route.stops[k].target.y, halvwrite::kSamplePatrol[k].second);
    }
    // The patrol uses stops 0 and 1 only; the next one must be empty, or the ship would have a
    // third place to go.
    EXPECT_EQ(wache->route.stops[2].target.kind, ts::Target::kNothing);
}

// The unit panels as a source of orders on the sample scenario: Taube is
// sent on a patrol, a swordsman patrols, the other land units form a line,
// the patrol ship Wache is stopped and raises the white flag. Twins, a
// codec-fed twin and a reloaded twin stay equal, and later refreshes show
// the flag and the patrols.
TEST(UnitPanelTwins, FlagsPatrolsAndFormationsFromThePanels) {
    const SampleGameTables g(halvwrite::sample_scenario_game());
    ASSERT_TRUE(g.loaded.ok()) << g.loaded.error();
    const ts::World& start = g.world();
    const ts::Ship* taube = ship_named(start, "Taube");
    const ts::Ship* wache = ship_named(start, "Wache");
    ASSERT_NE(taube, nullptr);
    ASSERT_NE(wache, nullptr);
    // Ids are kept because the pointers lead into the starting world, while the checks at the end
    // look the ships up in the world that has run.
    const std::uint32_t taube_id = taube->id;
    const std::uint32_t wache_id = wache->id;
    std::vector<tu::UnitRef> own_units;
    for (const ts::Soldier& s : start.soldiers) {
        if (s.owner == 0) own_units.push_back({tu::UnitRef::kSoldier, s.id});
    }
    // The town's two swordsmen and musketeer, then the swordsman alone on the free island.
    ASSERT_EQ(own_units.size(), 4U);
    const tu::UnitRef swordsman = own_units.front();
    const ts::WorldIsland& town = start.islands[0];
    const std::uint32_t patrol_x = town.x + 4, patrol_y = town.y + 10;

    ts::fixture::TwinRun run(start, g.buildings, g.figures, ts::Rules{});
    auto ship = tp::make_ship_unit_panel(*unit_layout("SKSHIP.GAD"));
    auto soldier = tp::make_soldier_unit_panel(*unit_layout("SKSOLDAT.GAD"));
    auto soldiers = tp::make_group_panel(*unit_layout("MKSOLDAT.GAD"), false);
    tu::UnitSelection units;
    const tp::Selection none;
    const auto context = [&](std::uint64_t tick) { return g.context(run.first(), tick, &units); };
    std::size_t given = 0;
    const auto source = [&](std::uint64_t tick, std::vector<tu::UnitRef> chosen, tp::SelectionPanel& panel,
                            auto steps) {
        // The callback runs after source has returned, so tick, chosen and steps are copied. The
        // panel, the selection and the count are held by reference and must outlive the run.
        run.orders(tick, [&, tick, chosen, steps](const ts::World& world) {
            units.set(world, chosen);
            const tp::PanelContext c = context(tick);
            std::vector<ts::Command> orders;
            // The panel has to see the new selection before the first click, since the same ship
            // panel serves Taube and later Wache.
            panel.refresh(none, c);
            steps(c, orders);
            given += orders.size();
            return orders;
        });
    };
    // The refresh after the click brings the panel up to date with what the click began, before a
    // pick or another click follows.
    const auto click = [&](tp::SelectionPanel& panel, std::int32_t id, const tp::PanelContext& c,
                           std::vector<ts::Command>& orders) {
        panel.clicked(tu::PanelEvent{tu::PanelEvent::Kind::click, id}, none, c, orders);
        panel.refresh(none, c);
    };
    source(20, {{tu::UnitRef::kShip, taube_id}}, *ship,
           [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) {
               // Taube has no patrol yet, so this button starts a pick, and the order needs the
               // cell handed over by picked().
               click(*ship, 51022, c, orders);
               EXPECT_TRUE(ship->picking());
               ship->picked(halvwrite::kSamplePatrol[1].first, halvwrite::kSamplePatrol[1].second, none, c,
                            orders);
           });
    source(30, {swordsman}, *soldier, [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) {
        click(*soldier, 65022, c, orders);
        soldier->picked(patrol_x, patrol_y, none, c, orders);
    });
    // Units 1 and 2 are the rest of the town's soldiers; unit 3, alone on the other island, gets
    // no order.
    source(40, {own_units[1], own_units[2]}, *soldiers,
           [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) {
               click(*soldiers, 52011, c, orders);
           });
    // The same button that starts a patrol for Taube ends the one Wache is already on, without a
    // pick. The flag follows ten ticks later as a separate order.
    source(
        50, {{tu::UnitRef::kShip, wache_id}}, *ship,
        [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) { click(*ship, 51022, c, orders); });
    source(
        60, {{tu::UnitRef::kShip, wache_id}}, *ship,
        [&](const tp::PanelContext& c, std::vector<ts::Command>& orders) { click(*ship, 51023, c, orders); });
    run.run(160, 80);
    // The total covers all five sources, so a click that gave no order, or a callback that ran
    // twice, would change it.
    EXPECT_EQ(given, 7U);

    const ts::World& world = run.first().world;
    EXPECT_TRUE(world.ship(wache_id)->white_flag);
    EXPECT_FALSE(world.ship(wache_id)->route_active);
    EXPECT_NE(world.soldier(swordsman.id)->patrolling, 0);
    const ts::Ship& patrol = *world.ship(taube_id);
    EXPECT_TRUE(patrol.route_active);
    // The picked cell becomes stop 1, the far end of the patrol.
    EXPECT_EQ(patrol.route.stops[1].target.kind, ts::Target::kPoint);
    EXPECT_EQ(patrol.route.stops[1].target.x, halvwrite::kSamplePatrol[1].first);
    // Later refreshes show the flag and the patrols.
    units.set(world, {{tu::UnitRef::kShip, wache_id}});
    // The context holds a pointer to the selection, so one context serves all three refreshes
    // below while units.set changes what they show.
    const tp::PanelContext later = context(400);
    ship->refresh(none, later);
    EXPECT_TRUE(ship->panel().selected(51023));
    EXPECT_FALSE(ship->panel().selected(51022));
    units.set(world, {{tu::UnitRef::kShip, taube_id}});
    ship->refresh(none, later);
    EXPECT_TRUE(ship->panel().selected(51022));
    units.set(world, {swordsman});
    soldier->refresh(none, later);
    EXPECT_TRUE(soldier->panel().selected(65022));
}

}  // namespace
}  // namespace tavro_test::panels
