#include <gtest/gtest.h>

#include "app/panels/city_panel.h"
#include "app/panels/production_panel.h"
#include "tests/app/panels/panel_fixture.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"

namespace {

using namespace tavro_test::panels;
namespace sample = tavro::sim::sample;

// The weaver's and the warehouse's panels of the sample game press their
// switches at ticks 20, 40 and 60; twins, a codec-fed twin and a reloaded
// twin stay equal, and a later refresh shows where the switches ended.
TEST(PanelTwins, PressesOfTwoPanelsRunAlike) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto figures = ta::FigureTable::load(sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    const ta::BuildingTable& buildings = sample::Installation::get().buildings;
    ts::fixture::TwinRun run(loaded.value(), buildings, figures.value(), ts::Rules{});
    const ta::TextTable texts = sample_texts();
    tp::ProductionPanel weaver_panel(*sample_layout("PROD.GAD"), tp::kProd);
    tp::CityPanel city_panel(*sample_layout("STADT.GAD"), *sample_layout("KONTOR.GAD"),
                             *sample_layout("LAGER.GAD"));
    const tp::Selection weaver = PanelTown::at(8, 2);
    const tp::Selection warehouse = PanelTown::at(4, 4);
    const auto context = [&](std::uint64_t tick) {
        tp::PanelContext c;
        c.simulation = &run.first();
        c.buildings = &buildings;
        c.figures = &figures.value();
        c.texts = &texts;
        c.player = 0;
        c.now_ms = tick * 50;
        return c;
    };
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
