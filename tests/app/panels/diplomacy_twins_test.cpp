/*
 * Plays a person's use of the treaty and tribute pages inside a twin run and checks that the
 * resulting orders reach the world. The run calls back at chosen ticks; the callbacks with orders
 * build a context from the first twin, refresh the one shared panel, press gadgets and return the
 * commands, keeping a copy in `given`. After the run, that copy is compared with hand-built
 * orders, the gold on either side of the payment is subtracted, and a last refresh is compared
 * with the relations in the world.
 */
#include <gtest/gtest.h>

#include "app/panels/diplomacy_panel.h"
#include "sim/forces/diplomacy.h"
#include "tests/app/panels/panel_fixture.h"
#include "tests/app/panels/sample_game_tables.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace {

using namespace tavro_test::panels;
namespace sample = tavro::sim::sample;

// The person's treaty window in the sample game: at tick 20 she accepts
// Cornelius's trade treaty and offers one to Dietlinde, at tick 40 she pays
// Bertram 500 in tribute. Twins, a codec-fed twin and a reloaded twin stay
// equal; her gold drops by exactly the tribute, and later refreshes show
// the treaties as the world holds them.
TEST(DiplomacyTwins, TheTreatyWindowsOrdersRunAlike) {
    const SampleGameTables g(halvwrite::sample_game());
    ASSERT_TRUE(g.loaded.ok()) << g.loaded.error();
    ts::fixture::TwinRun run(g.world(), g.buildings, g.figures, ts::Rules{});
    ta::GadgetLayout tribute = *sample_layout("TRIBUT.GAD");
    // A slider as wide as the tribute's range places every amount exactly.
    for (ta::Gadget& g : tribute.gadgets) {
        // Here `g` is the gadget and hides the sample tables of the same name until the loop ends.
        if (g.id == 64024) g.size[0] = g.slider_size[0] = 10000;
    }
    const auto panel = tp::make_diplomacy_panel(*sample_layout("VERTRAG.GAD"), tribute);
    tp::Selection treaties;
    treaties.kind = tp::Selection::Kind::diplomacy;
    treaties.serial = 1;
    const auto context = [&](std::uint64_t tick) { return g.context(run.first(), tick); };
    // Refreshes before pressing, so the gadget acts on the context passed in, and keeps just the
    // orders of the result.
    const auto pressed = [&](const tp::PanelContext& c, std::int32_t id) {
        panel->refresh(treaties, c);
        return press(*panel, id, treaties, c).orders;
    };
    std::vector<ts::Command> given;
    run.orders(20, [&](const ts::World&) {
        const tp::PanelContext c = context(20);
        // Both presses see the world as it was before either order ran, and the two orders leave
        // together in the order of the presses.
        std::vector<ts::Command> orders = pressed(c, 56042);
        for (ts::Command& o : pressed(c, 56043)) orders.push_back(o);
        given.insert(given.end(), orders.begin(), orders.end());
        return orders;
    });
    std::int32_t gold_before = 0;
    std::int32_t gold_after = 0;
    run.orders(40, [&](const ts::World& world) {
        // Read before the tribute is handed over; the callback at tick 41 reads it again, so the
        // payment falls between the two.
        gold_before = world.players[0].gold;
        const tp::PanelContext c = context(40);
        EXPECT_TRUE(pressed(c, 56061).empty());
        panel->refresh(treaties, c);
        std::vector<ts::Command> ignored;
        // The slider is set by hand, so the slide event that tells the panel about it has to
        // follow. pressed() refreshes once more before 64008, and the amount of 500 must survive
        // that refresh.
        panel->panel().set_slider(64024, 0, 500, 10000);
        panel->clicked({tavro::ui::PanelEvent::Kind::slide, 64024}, treaties, c, ignored);
        std::vector<ts::Command> orders = pressed(c, 64008);
        given.insert(given.end(), orders.begin(), orders.end());
        return orders;
    });
    run.orders(41, [&](const ts::World& world) {
        gold_after = world.players[0].gold;
        return std::vector<ts::Command>{};
    });
    run.run(100, 50);

    // Builds an expected order of player 0. The treaties use kind 1 and the tribute kind 3, so
    // order(1, 3, 1, 500) is the 500 paid to player 1.
    const auto order = [](std::uint8_t other, std::uint8_t kind, std::uint8_t level, std::uint32_t amount) {
        ts::DiplomacyOrder o;
        o.player = 0;
        o.other = other;
        o.kind = kind;
        o.level = level;
        o.friendly = true;
        o.amount = amount;
        o.third = 255;
        return ts::Command{o};
    };
    EXPECT_EQ(given,
              (std::vector<ts::Command>{order(halvwrite::kSampleTradeOffer, 1, 3, 0),
                                        order(halvwrite::kSampleAtWar, 1, 1, 0), order(1, 3, 1, 500)}));
    EXPECT_EQ(gold_before - gold_after, 500);

    const ts::World& world = run.first().world;
    EXPECT_EQ(world.diplomacy.relation(0, halvwrite::kSampleTradeOffer).trade, ts::treaty_in_force);
    EXPECT_NE(world.diplomacy.relation(0, halvwrite::kSampleAtWar).trade, ts::treaty_none);
    EXPECT_TRUE(panel->back());
    const tp::PanelContext later = context(100);
    panel->refresh(treaties, later);
    const std::int32_t trade = sample_layout("VERTRAG.GAD")->find(56041)->graphic;
    // Gadget 56041 + i belongs to partner i: 56042, pressed at tick 20, is the kSampleTradeOffer
    // line and 56043 the kSampleAtWar line. The picture is the first gadget's graphic plus the
    // trade state, so state 2 would show graphic + 2.
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::uint8_t partner = i == 0   ? 1
                                     : i == 1 ? halvwrite::kSampleTradeOffer
                                              : halvwrite::kSampleAtWar;
        EXPECT_EQ(state_of(panel->panel(), 56041 + i).graphic,
                  (std::array<std::int32_t, 2>{trade + world.diplomacy.relation(0, partner).trade, 4}))
            << i;
    }
}

}  // namespace
