#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/panels/castle_panel.h"
#include "app/panels/city_panel.h"
#include "app/panels/production_panel.h"
#include "app/panels/settler_panel.h"
#include "app/panels/shipyard_panel.h"
#include "sim/towns/cost_building.h"
#include "tests/app/panels/panel_fixture.h"
#include "tests/app/panels/sample_game_tables.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace {

using namespace tavro_test::panels;
namespace sample = tavro::sim::sample;

// The weaver's and the warehouse's panels of the sample game press their
// switches at ticks 20, 40 and 60; twins, a codec-fed twin and a reloaded
// twin stay equal, and a later refresh shows where the switches ended.
TEST(PanelTwins, PressesOfTwoPanelsRunAlike) {
    const SampleGameTables g(halvwrite::sample_game());
    ASSERT_TRUE(g.loaded.ok()) << g.loaded.error();
    ts::fixture::TwinRun run(g.world(), g.buildings, g.figures, ts::Rules{});
    tp::ProductionPanel weaver_panel(*sample_layout("PROD.GAD"), tp::kProd);
    tp::CityPanel city_panel(*sample_layout("STADT.GAD"), *sample_layout("KONTOR.GAD"),
                             *sample_layout("LAGER.GAD"));
    const tp::Selection weaver = PanelTown::at(8, 2);
    const tp::Selection warehouse = PanelTown::at(4, 4);
    const auto context = [&](std::uint64_t tick) { return g.context(run.first(), tick); };
    const std::pair<std::uint64_t, std::vector<std::int32_t>> presses[] = {
        {20, {37009, 43025}}, {40, {37010, 43025}}, {60, {37009, 37010}}};
    std::size_t given = 0;
    for (const auto& [tick, ids] : presses) {
        run.orders(tick, [&, tick = tick, ids = ids](const ts::World&) {
            const tp::PanelContext c = context(tick);
            std::vector<ts::Command> orders;
            for (const std::int32_t id : ids) {
                tp::SelectionPanel& panel =
                    id < 40000 ? static_cast<tp::SelectionPanel&>(weaver_panel) : city_panel;
                const tp::Selection& s = id < 40000 ? weaver : warehouse;
                panel.refresh(s, c);
                for (ts::Command& order : press(panel, id, s, c).orders) orders.push_back(std::move(order));
            }
            given += orders.size();
            return orders;
        });
    }
    run.run(100, 50);
    EXPECT_EQ(given, 6u);
    // Run, stop and run again: the weaver works; its delivery switch was
    // pressed twice, 1000 ms apart, so it ends where it began; the town's
    // switch was pressed twice as well.
    const ts::World& world = run.first().world;
    const ts::Production* production = world.production(0, 8, 2);
    ASSERT_NE(production, nullptr);
    const tp::PanelContext later = context(100000);
    weaver_panel.refresh(weaver, later);
    EXPECT_EQ(state_of(weaver_panel.panel(), 37009).selected, production->on == 0);
    EXPECT_EQ(state_of(weaver_panel.panel(), 37010).selected, (production->flags & 0x10) != 0);
    EXPECT_EQ(production->on, 1);
    city_panel.refresh(warehouse, later);
    EXPECT_EQ(state_of(city_panel.city_page, 43025).selected, world.city(0, 0)->material_lock);
}

}  // namespace

namespace {

using namespace tavro_test::panels;

// On the sample game: Halvstad's yard is switched off and on, its ship
// cancelled and another ordered; its castle trains a unit and releases its
// trained swordsman; the houses' class pays more tax. Every game stays equal
// and the books balance after every tick; later refreshes show the ship on
// the stocks, the queue and the new tax.
TEST(PanelTwins, YardCastleAndHousePanelsRunAlike) {
    const SampleGameTables g(halvwrite::sample_game());
    ASSERT_TRUE(g.loaded.ok()) << g.loaded.error();
    const ts::World& start = g.world();
    const ts::City* halvstad = start.city(0, 0);
    ASSERT_NE(halvstad, nullptr);
    ASSERT_FALSE(halvstad->tax_rates.empty());
    const std::uint8_t tax_before = halvstad->tax_rates[0];
    std::size_t queued_before = 0;
    // Halvstad's castle, on the first island (the village's is on the second).
    for (const ts::CostBuilding& b : start.cost_buildings) {
        if (b.kind == ts::CostBuilding::military && b.island == 0) queued_before = b.queue.size();
    }
    ASSERT_EQ(queued_before, 3u);  // a trained swordsman, one in training, an unpaid musketeer

    ts::fixture::TwinRun run(start, g.buildings, g.figures, ts::Rules{});
    constexpr std::uint64_t kTicks = 120;
    for (std::uint64_t tick = 0; tick < kTicks; ++tick) {
        run.at(tick, [tick](ts::Simulation& game) {
            ts::fixture::expect_balanced_economy(game.logistics, game.world, "tick " + std::to_string(tick));
        });
    }
    auto werft = sample_layout("WERFT.GAD");
    auto bauship = sample_layout("BAUSHIP.GAD");
    ASSERT_TRUE(werft && bauship);
    tp::ShipyardPanel yard_panel(std::move(*werft), std::move(*bauship));
    tp::CastlePanel castle_panel(*sample_layout("MILITAR.GAD"));
    tp::SettlerPanel house_panel(*sample_layout("SIEDLER.GAD"));
    const tp::Selection yard = PanelTown::at(halvwrite::kSampleYardAt.first, halvwrite::kSampleYardAt.second);
    const tp::Selection castle =
        PanelTown::at(halvwrite::kSampleCastleAt.first, halvwrite::kSampleCastleAt.second);
    const tp::Selection house = PanelTown::at(6, 6);
    // Presses far apart: no pending switch.
    const auto context = [&](std::uint64_t tick) { return g.context(run.first(), tick * 100); };
    struct Step {
        std::uint64_t tick;
        tp::SelectionPanel* panel;
        const tp::Selection* at;
        std::vector<std::int32_t> ids;
    };
    const Step steps[] = {
        {10, &yard_panel, &yard, {39018}},
        {20, &yard_panel, &yard, {39018}},
        {30, &yard_panel, &yard, {39017}},
        {40, &yard_panel, &yard, {39016, 60022}},
        {50, &castle_panel, &castle, {40091, 40009}},
        {60, &castle_panel, &castle, {40091, 40004}},
        {70, &house_panel, &house, {36006}},
    };
    // The released unit goes to the open ground north of the town's houses
    // (world tiles; the town's island starts at 20, 20).
    constexpr std::uint32_t kPickX = 30, kPickY = 24;
    for (const Step& step : steps) {
        run.orders(step.tick, [&, step](const ts::World&) {
            const tp::PanelContext c = context(step.tick);
            std::vector<ts::Command> orders;
            for (const std::int32_t id : step.ids) {
                step.panel->refresh(*step.at, c);
                for (ts::Command& order : press(*step.panel, id, *step.at, c).orders)
                    orders.push_back(std::move(order));
            }
            if (step.panel->picking()) step.panel->picked(kPickX, kPickY, *step.at, c, orders);
            return orders;
        });
    }
    run.run(kTicks, 65);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_EQ(run.orders_submitted(), 7u);
    EXPECT_EQ(run.accepted_of(ts::Command(ts::ShipyardOrder{}).index()), 4u);
    EXPECT_EQ(run.accepted_of(ts::Command(ts::CastleOrder{}).index()), 2u);
    EXPECT_EQ(run.accepted_of(ts::Command(ts::CityOrder{}).index()), 1u);
    const ts::World& world = run.first().world;

    const tp::PanelContext later = context(100000);
    yard_panel.refresh(yard, later);
    EXPECT_TRUE(state_of(yard_panel.yard_page, 39016).hidden);  // a new ship on the stocks
    EXPECT_FALSE(state_of(yard_panel.yard_page, 39018).selected);
    const ts::CostBuilding* held = nullptr;
    for (const ts::CostBuilding& b : world.cost_buildings) {
        if (b.kind == ts::CostBuilding::military && b.island == 0) held = &b;
    }
    ASSERT_NE(held, nullptr);
    // The trained swordsman left, the new unit joined the end of the queue.
    ASSERT_EQ(held->queue.size(), queued_before);
    EXPECT_EQ(std::count_if(world.soldiers.begin(), world.soldiers.end(),
                            [](const ts::Soldier& s) { return s.owner == 0; }),
              1);
    castle_panel.refresh(castle, later);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(state_of(castle_panel.panel(), 40071 + static_cast<std::int32_t>(i)).hidden,
                  i >= held->queue.size())
            << i;
    }
    house_panel.refresh(house, later);
    EXPECT_EQ(world.city(0, 0)->tax_rates[0], tax_before + 4);
    EXPECT_EQ(state_of(house_panel.panel(), 36011).text, "Tax " + std::to_string((tax_before + 4) / 4));
}

}  // namespace
