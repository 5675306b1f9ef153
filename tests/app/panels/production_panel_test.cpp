/*
 * Checks what a production panel shows, explains and orders for buildings in a small test town. A
 * test edits the town's production records or building types, refreshes a panel with a selected
 * tile and a context, then reads the gadgets by id, asks for help lines or presses switches. The
 * gadgets hold what the last refresh worked out, so edits have to come before it. A press only
 * returns commands; the world changes when a test passes them to the simulation's execute, and
 * until then the panel itself remembers the pressed state for a limited time.
 */
#include <gtest/gtest.h>

#include "app/panels/production_panel.h"
#include "tests/app/panels/panel_fixture.h"

namespace {

using namespace tavro_test::panels;

// Moves a freshly loaded layout into a new panel, so no press remembered by one panel carries over
// to another. The ids must belong to the same layout file, since they tell the panel which gadgets
// to fill.
std::unique_ptr<tp::ProductionPanel> production_panel(std::string_view file, const tp::ProductionIds& ids) {
    auto layout = sample_layout(file);
    EXPECT_TRUE(layout.has_value());
    return std::make_unique<tp::ProductionPanel>(std::move(*layout), ids);
}

// Goes through id_index, which is counted from ta::id::kFirst, to the type's place in the table.
// The id must be one the table holds. The result refers into the town's own table, so a change
// made through it shows at the next refresh.
ta::BuildingType& type_of(PanelTown& t, std::uint32_t id) {
    return t.table.types[static_cast<std::size_t>(t.table.id_index[id - ta::id::kFirst])];
}

// One row of the state table: setup changes the town before the refresh and check reads the panel
// after it. The building stands at column x of row 2. Both steps are plain function pointers, so
// their lambdas can capture nothing and get all they need as arguments.
struct EdgeCase {
    const char* name;
    std::uint16_t x;
    void (*setup)(PanelTown&);
    void (*check)(const tp::ProductionPanel&, const PanelTown&, const tp::PanelContext&);
};

TEST(ProductionPanel, ShowsTheBuildingsState) {
    const auto none = [](PanelTown&) {};
    const EdgeCase cases[] = {
        {"stopped: second cost, marked switch, help 148", 6,
         [](PanelTown& t) { t.production_at(6, 2).on = 0; },
         [](const tp::ProductionPanel& p, const PanelTown& t, const tp::PanelContext& c) {
             // The same untouched workshop costs 25 while it works, so 10 shows that the panel
             // switched to the second cost.
             EXPECT_EQ(state_of(p.panel(), 37006).text, "10");
             EXPECT_TRUE(state_of(p.panel(), 37009).selected);
             EXPECT_EQ(p.help(37009, PanelTown::at(6, 2), c), t.line("LEISTE", 148));
         }},
        {"working: first cost, help 147, delivery help 149", 6, none,
         [](const tp::ProductionPanel& p, const PanelTown& t, const tp::PanelContext& c) {
             EXPECT_EQ(state_of(p.panel(), 37006).text, "25");
             EXPECT_FALSE(state_of(p.panel(), 37009).selected);
             EXPECT_FALSE(state_of(p.panel(), 37010).selected);
             EXPECT_EQ(p.help(37009, PanelTown::at(6, 2), c), t.line("LEISTE", 147));
             EXPECT_EQ(p.help(37010, PanelTown::at(6, 2), c), t.line("LEISTE", 149));
             EXPECT_EQ(p.help(37002, PanelTown::at(6, 2), c), t.line("LEISTE", 11));
             EXPECT_EQ(p.help(37027, PanelTown::at(6, 2), c), t.line("LEISTE", 146));
             // This gadget has a text but no help line, which must come back as no value and not
             // as an empty string.
             EXPECT_EQ(p.help(37005, PanelTown::at(6, 2), c), std::nullopt);
         }},
        {"delivery switch off", 6, [](PanelTown& t) { t.production_at(6, 2).flags = 0x10; },
         [](const tp::ProductionPanel& p, const PanelTown& t, const tp::PanelContext& c) {
             // A set 0x10 bit means that delivery is off, so the switch is marked when the bit is
             // set.
             EXPECT_TRUE(state_of(p.panel(), 37010).selected);
             EXPECT_EQ(p.help(37010, PanelTown::at(6, 2), c), t.line("LEISTE", 150));
         }},
        {"one input shown", 6, none,
         [](const tp::ProductionPanel& p, const PanelTown&, const tp::PanelContext&) {
             // The layout holds two groups of gadgets at once, 37021 to 37025 for one input and
             // 37031 onwards for two. A refresh has to hide one group and show the other, or they
             // would both be drawn.
             EXPECT_FALSE(state_of(p.panel(), 37021).hidden);
             EXPECT_FALSE(state_of(p.panel(), 37025).hidden);
             EXPECT_TRUE(state_of(p.panel(), 37031).hidden);
             EXPECT_TRUE(state_of(p.panel(), 37039).hidden);
         }},
        {"two inputs", 9, [](PanelTown& t) { t.production_at(9, 2).input2 = 70; },
         [](const tp::ProductionPanel& p, const PanelTown&, const tp::PanelContext&) {
             EXPECT_TRUE(state_of(p.panel(), 37021).hidden);
             EXPECT_TRUE(state_of(p.panel(), 37025).hidden);
             EXPECT_FALSE(state_of(p.panel(), 37031).hidden);
             EXPECT_FALSE(state_of(p.panel(), 37041).hidden);
             // A tonne is 32 units and the rest is dropped: 70 / 32 gives 2.
             EXPECT_EQ(state_of(p.panel(), 37032).text, "2 t");
             EXPECT_EQ(state_of(p.panel(), 37031).graphic, (std::array<std::int32_t, 2>{192 + 16, 0}));
             EXPECT_EQ(state_of(p.panel(), 37035).graphic, (std::array<std::int32_t, 2>{192 + 19, 0}));
             EXPECT_EQ(state_of(p.panel(), 37039).graphic, (std::array<std::int32_t, 2>{192 + 20, 0}));
         }},
        {"second input without an amount: one-input group", 9,
         [](PanelTown& t) { type_of(t, kWeaving).work_amount = 0; },
         [](const tp::ProductionPanel& p, const PanelTown&, const tp::PanelContext&) {
             // Only the type's work_amount was changed, so it is the type's need for a second
             // input that picks the group here.
             EXPECT_FALSE(state_of(p.panel(), 37021).hidden);
             EXPECT_TRUE(state_of(p.panel(), 37031).hidden);
         }},
        {"stock 40, 32 a cycle, progress 64: 0 t", 6,
         [](PanelTown& t) {
             // Progress 64 is half a cycle, so 16 of the cycle's 32 units count as used up: 40 −
             // 16 = 24, less than one tonne. Without that deduction the panel would show 1 t.
             t.production_at(6, 2).input1 = 40;
             t.production_at(6, 2).rate = 64;
         },
         [](const tp::ProductionPanel& p, const PanelTown&, const tp::PanelContext&) {
             EXPECT_EQ(state_of(p.panel(), 37022).text, "0 t");
         }},
        {"a workshop that produced nothing: 0 %", 6,
         [](PanelTown& t) {
             type_of(t, kWorkshop).interval = 60;
             t.production_at(6, 2).time = 100;
         },
         [](const tp::ProductionPanel& p, const PanelTown&, const tp::PanelContext&) {
             EXPECT_EQ(state_of(p.panel(), 37004).text, "0%");
         }},
        {"half the possible output: 50 %", 6,
         [](PanelTown& t) {
             type_of(t, kWorkshop).interval = 64;
             t.production_at(6, 2).time = 100;  // 50 cycles possible
             t.production_at(6, 2).work = 25;
         },
         [](const tp::ProductionPanel& p, const PanelTown&, const tp::PanelContext&) {
             // 25 cycles done of 50 possible: 25 * 100 / 50 = 50.
             EXPECT_EQ(state_of(p.panel(), 37004).text, "50%");
         }},
        {"input help: cycles the stock covers", 6,
         [](PanelTown& t) {
             t.production_at(6, 2).input1 = 100;
             t.production_at(6, 2).rate = 64;
         },
         [](const tp::ProductionPanel& p, const PanelTown&, const tp::PanelContext& c) {
             // 100 − 16 = 84, cut to 64: two cycles.
             EXPECT_EQ(p.help(37023, PanelTown::at(6, 2), c), "Wool for 2.0 cycles of Cloth");
         }},
        {"names and labels", 6, none,
         [](const tp::ProductionPanel& p, const PanelTown& t, const tp::PanelContext&) {
             EXPECT_EQ(state_of(p.panel(), 37002).text, "City 1 on island 1");
             EXPECT_EQ(state_of(p.panel(), 37003).text, t.line("GAME", 11));
             EXPECT_EQ(state_of(p.panel(), 37005).text, t.line("GAME", 18));
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new town, because the setups change building types as well as single
        // records and would otherwise leak into later cases.
        PanelTown t;
        c.setup(t);
        auto panel = production_panel("PROD.GAD", tp::kProd);
        const tp::PanelContext context = t.context();
        panel->refresh(PanelTown::at(c.x, 2), context);
        c.check(*panel, t, context);
    }
}

TEST(ProductionPanel, FarmsNeverShowInputsAndMinesAreAlwaysBusy) {
    PanelTown t;
    auto farm = production_panel("PLANTAGE.GAD", tp::kPlantage);
    farm->refresh(PanelTown::at(15, 2), t.context());
    // These gadgets are absent from the farm's layout, not merely hidden, so the refresh above
    // also shows that the panel copes with ids it can't find.
    for (const std::int32_t id : {37021, 37031, 41011}) EXPECT_FALSE(farm->panel().layout().index_of(id));
    EXPECT_FALSE(state_of(farm->panel(), 41021).hidden);

    type_of(t, kMine).interval = 60;
    t.production_at(12, 2).time = 1000;
    auto mine = production_panel("BERGWERK.GAD", tp::kMine);
    mine->refresh(PanelTown::at(12, 2), t.context());
    // Time has passed and no output was set, which gives a workshop 0 %; a mine counts as fully
    // used all the same.
    EXPECT_EQ(tp::production_utilisation(t.production_at(12, 2), type_of(t, kMine), t.figures), 100u);
    EXPECT_EQ(state_of(mine->panel(), 46004).text, "25");
}

// The selected market has no production record, so the panel must leave its texts empty and give
// neither help nor orders, even for a switch that has both on a workshop.
TEST(ProductionPanel, NothingWithoutAProductionRecord) {
    PanelTown t;
    auto panel = production_panel("PROD.GAD", tp::kProd);
    const tp::Selection market = PanelTown::at(2, 8);
    panel->refresh(market, t.context());
    EXPECT_EQ(state_of(panel->panel(), 37006).text, "");
    EXPECT_EQ(panel->help(37009, market, t.context()), std::nullopt);
    EXPECT_TRUE(press(*panel, 37009, market, t.context()).orders.empty());
}

// The order names the state wanted, not a change. Within 3000 ms of a press the panel takes its
// own last request as the current state, so a second press asks for the opposite even though the
// world hasn't moved.
TEST(ProductionPanel, TwoPressesAskForOppositeStates) {
    PanelTown t;
    auto panel = production_panel("PROD.GAD", tp::kProd);
    const tp::Selection workshop = PanelTown::at(6, 2);
    panel->refresh(workshop, t.context(0, 1000));
    const Pressed first = press(*panel, 37009, workshop, t.context(0, 1000));
    ASSERT_EQ(first.orders.size(), 1u);
    // After the tile 6, 2 comes the wanted state, here off, and then whether the order is for the
    // delivery switch.
    EXPECT_EQ(first.orders[0], ts::Command(ts::ProductionSwitch{0, 0, 6, 2, false, false}));
    EXPECT_FALSE(first.request.has_value());
    // The world has not taken the order yet: the switch shows it pressed.
    panel->refresh(workshop, t.context(0, 1500));
    EXPECT_TRUE(state_of(panel->panel(), 37009).selected);
    // 3999 is 2999 ms after the first press, the last millisecond at which it still counts.
    const Pressed second = press(*panel, 37009, workshop, t.context(0, 3999));
    ASSERT_EQ(second.orders.size(), 1u);
    EXPECT_EQ(second.orders[0], ts::Command(ts::ProductionSwitch{0, 0, 6, 2, true, false}));
    // 3000 ms after a press the world's state counts again.
    const Pressed late = press(*panel, 37009, workshop, t.context(0, 6999));
    ASSERT_EQ(late.orders.size(), 1u);
    EXPECT_EQ(late.orders[0], ts::Command(ts::ProductionSwitch{0, 0, 6, 2, false, false}));
}

TEST(ProductionPanel, TheDeliverySwitchEndsWhereTheSecondPressAsked) {
    PanelTown t;
    auto panel = production_panel("PROD.GAD", tp::kProd);
    const tp::Selection workshop = PanelTown::at(6, 2);
    std::vector<ts::Command> orders;
    // The presses are 1000 ms apart and neither order is carried out in between, so the second
    // relies on the panel's memory of the first.
    for (const std::uint64_t now : {1000u, 2000u}) {
        Pressed pressed = press(*panel, 37010, workshop, t.context(0, now));
        for (ts::Command& order : pressed.orders) orders.push_back(std::move(order));
    }
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0], ts::Command(ts::ProductionSwitch{0, 0, 6, 2, false, true}));
    EXPECT_EQ(orders[1], ts::Command(ts::ProductionSwitch{0, 0, 6, 2, true, true}));
    // Asking for delivery off sets the bit and asking for it on clears it, so the orders must run
    // in the order they were pressed to end where the player left the switch.
    EXPECT_TRUE(t.simulation->execute(orders[0]).accepted);
    EXPECT_EQ(t.production_at(6, 2).flags & 0x10, 0x10);
    EXPECT_TRUE(t.simulation->execute(orders[1]).accepted);
    EXPECT_EQ(t.production_at(6, 2).flags & 0x10, 0);
    // The same order again changes nothing.
    EXPECT_FALSE(t.simulation->execute(orders[1]).accepted);
    EXPECT_EQ(t.production_at(6, 2).flags & 0x10, 0);
    // Only 500 ms after the second press the remembered state still applies, and it agrees with
    // the world: delivery is on and the switch unmarked.
    panel->refresh(workshop, t.context(0, 2500));
    EXPECT_FALSE(state_of(panel->panel(), 37010).selected);
}

}  // namespace
