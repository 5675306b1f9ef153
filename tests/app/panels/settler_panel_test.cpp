/*
 * Checks the settler panel against a small town whose single house can be made to grow, stand
 * still or shrink. The tests change the town or the house, refresh the panel from a context and
 * then read gadget states, sliders, help lines and the orders that presses produce. Expected
 * values are worked out from the town's numbers or from the simulation's own functions, so the
 * panel has to agree with the simulation. Refresh has to run after a change before pictures and
 * rows follow it.
 */
#include <gtest/gtest.h>

#include "app/panels/settler_panel.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/house_services.h"
#include "sim/world/house.h"
#include "tests/app/panels/panel_fixture.h"

namespace {

using namespace tavro_test::panels;

constexpr std::uint16_t kHouseX = 16, kHouseY = 8;

// The class number doubles as its service class. The tax of 48 is the first factor of the income
// that a later test works out by hand. Each need starts with a ware number.
ta::ResidentClass resident_class(std::uint8_t number, std::vector<ta::ResidentClass::Need> needs) {
    ta::ResidentClass c;
    c.number = number;
    c.service_class = number;
    c.share = 64;
    c.tax = 48;
    c.needs = std::move(needs);
    return c;
}

// The town's house of class 0 that grows: its market, its needs met, the
// town fully fed; four classes, the next asking for wares 16, 17 and 21.
struct HouseTown : PanelTown {
    HouseTown() {
        table.classes = {resident_class(0, {{14, 5}, {19, 3}}),
                         resident_class(1, {{14, 5}, {19, 3}, {16, 2}, {17, 2}, {21, 1}}),
                         resident_class(2, {{14, 5}, {20, 1}}), resident_class(3, {{14, 5}})};
        ts::City& town = *world.city(0, 0);
        town.residents = {100, 20, 0, 0};
        town.tax_rates = {128, 128, 128, 128};
        // Records for wares 0 to 24. A fresh record counts as fully supplied, so a test lowers
        // just the rates it is about, and the case with a missing record shortens this list.
        town.supplies.assign(25, ts::City::Supply{});
        town.stock.assign(25, 0);
        // At 128 the house grows; the tests lower this to 100 to make it stand still.
        town.main_supply = 128;
        ts::House h;
        h.x = kHouseX;
        h.y = kHouseY;
        h.market = 1;
        h.needs_met = 1;
        world.add_house(h);
    }
    ts::City& town() { return *world.city(0, 0); }
    ts::House& house() { return *world.house(0, kHouseX, kHouseY); }
};

std::unique_ptr<tp::SettlerPanel> house_panel() {
    auto layout = sample_layout("SIEDLER.GAD");
    EXPECT_TRUE(layout.has_value());
    return std::make_unique<tp::SettlerPanel>(std::move(*layout));
}

const tp::Selection kAtHouse = PanelTown::at(kHouseX, kHouseY);

TEST(SettlerPanel, GrowthDirectionFromTheRate) {
    // Any positive rate counts as growth and zero as steady. Losses split at -64: that rate is
    // still a slow decline, -65 a fast one.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 1},   {160, 1},  {0, 0},
                                                           {-1, -1}, {-64, -1}, {-65, -2}};
    for (const auto& [rate, d] : cases) EXPECT_EQ(tp::SettlerPanel::growth_direction(rate), d) << rate;
}

TEST(SettlerPanel, TheGrowthPictureAndItsHelpFollowTheHouse) {
    struct Case {
        const char* name;
        std::function<void(HouseTown&)> setup;
        std::int32_t d;
    };
    const Case cases[] = {
        {"grows", [](HouseTown&) {}, 1},
        {"steady", [](HouseTown& t) { t.town().main_supply = 100; }, 0},
        {"shrinks", [](HouseTown& t) { t.house().needs_met = 0; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HouseTown t;
        c.setup(t);
        t.house().resident_class = 1;
        auto p = house_panel();
        p->refresh(kAtHouse, t.context());
        // Guards the setup: if the simulation gave this house another direction, the picture and
        // help checks below would test the wrong case.
        ASSERT_EQ(tp::SettlerPanel::growth_direction(ts::growth_rate(t.town(), t.house())), c.d);
        const std::int32_t layout = p->panel().layout().find(36010)->graphic;
        // The picture counts against the direction: growing shows the layout's graphic plus 4,
        // steady plus 5, shrinking plus 6. The help lines run the same way, 78, 79 and 80.
        EXPECT_EQ(state_of(p->panel(), 36010).graphic,
                  (std::array<std::int32_t, 2>{layout + 4 - c.d + 1, 0}));
        EXPECT_EQ(p->help(36010, kAtHouse, t.context()),
                  t.line("LEISTE", static_cast<std::size_t>(79 - c.d)));
    }
}

TEST(SettlerPanel, ShowsTheClassTaxAndIncome) {
    HouseTown t;
    t.town().tax_rates[0] = 160;
    auto p = house_panel();
    p->refresh(kAtHouse, t.context());
    const tavro::ui::Panel& page = p->panel();
    EXPECT_EQ(state_of(page, 36013).text, "100");
    // The label shows a quarter of the rate, 160 / 4 = 40.
    EXPECT_EQ(state_of(page, 36011).text, "Tax 40");
    // 48 * 100 * 6 / 32 is 900, and 900 * 160 / 128 gives 1125. The order of the divisions
    // matters, as each one drops its remainder.
    EXPECT_EQ(state_of(page, 36012).text, std::to_string(48 * 100 * 6 / 32 * 160 / 128));
    // The slider starts at the lowest tax, 64, so a rate of 160 stands at 96 of 128.
    EXPECT_EQ(page.slider(36004, 0, 128), 96);
    EXPECT_EQ(state_of(page, 36019).text, "Wood");
    EXPECT_EQ(page.slider(36018, 0, 128), 88);
    // Income in 128 bits: a savegame's huge counts saturate.
    EXPECT_EQ(tp::SettlerPanel::income(1ull << 31, 1ull << 31, 192), 9ull << 57);  // the product passes 2^64
    // Here the result itself does not fit, so the largest 64-bit value is given instead of a
    // wrapped one.
    EXPECT_EQ(tp::SettlerPanel::income(~0ull, ~0ull, 192), ~0ull);
}

TEST(SettlerPanel, NeedRowsListShortGoodsAndWhatTheNextClassMayAskFor) {
    struct Case {
        const char* name;
        std::function<void(HouseTown&)> setup;
        // Pairs of ware and level, where 128 means fully supplied.
        std::vector<std::pair<std::uint8_t, std::int32_t>> needs;
    };
    const Case cases[] = {
        {"all supplied", [](HouseTown&) {}, {}},
        {"short of 19", [](HouseTown& t) { t.town().supplies[19].rates[0] = 60; }, {{19, 60}}},
        {"next class's 16 and 17 without unlock bits",
         [](HouseTown& t) {
             t.town().supplies[16].rates[0] = 30;
             t.town().supplies[17].rates[0] = 30;
         },
         {}},
        {"unlock bit 15 opens 16, not 17",
         [](HouseTown& t) {
             // The next class asks for both 16 and 17, but this bit opens just 16. Ware 17 stays
             // out although it is equally short.
             t.world.players[0].unlocked[0] = 1u << 15;
             t.town().supplies[16].rates[0] = 30;
             t.town().supplies[17].rates[0] = 30;
         },
         {{16, 30}}},
        {"a level-128 ware with no demand and under 1 t at 0",
         [](HouseTown& t) {
             t.world.players[0].unlocked[0] = 1u << 25 | 1u << 28;
             // A tonne is 32 units. With no demand the level of 128 says nothing, so the stock
             // decides: 31 units of ware 17 list it at level 0, while 32 units of ware 21 are a
             // full tonne and keep it out.
             t.town().stock[17] = 31;
             t.town().stock[21] = 32;
         },
         {{17, 0}}},
        {"a demanded ware at 128 is left out",
         [](HouseTown& t) {
             t.world.players[0].unlocked[0] = 1u << 25;
             // Once somebody wants the ware its level is believed, so 128 keeps it out even though
             // the stock is empty.
             t.town().supplies[17].wanted = 10;
         },
         {}},
        {"no record: left out",
         [](HouseTown& t) {
             t.world.players[0].unlocked[0] = 1u << 25;
             // Leaves records 0 to 16. Wares 17, 19 and 21 lose theirs and are skipped, even 19,
             // which the house's own class needs. Ware 14 at 100 shows that the rows are still
             // built.
             t.town().supplies.resize(17);
             t.town().supplies[14].rates[0] = 100;
         },
         {{14, 100}}},
        {"not growing: only its own class",
         [](HouseTown& t) {
             t.world.players[0].unlocked[0] = ~0u;
             // Every unlock bit is set, but the house stands still, so the short ware 16 of the
             // next class must not appear.
             t.town().main_supply = 100;
             t.town().supplies[16].rates[0] = 30;
             t.town().supplies[19].rates[0] = 10;
         },
         {{19, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HouseTown t;
        c.setup(t);
        auto p = house_panel();
        p->refresh(kAtHouse, t.context());
        EXPECT_EQ(p->needs, c.needs);
        // There are six rows, filled from the first; those past the end of the list are hidden.
        for (std::int32_t k = 0; k < 6; ++k) {
            EXPECT_EQ(state_of(p->panel(), 36031 + k).hidden, static_cast<std::size_t>(k) >= c.needs.size());
        }
        if (!c.needs.empty()) {
            EXPECT_EQ(state_of(p->panel(), 36031).graphic,
                      (std::array<std::int32_t, 2>{192 + c.needs[0].first, 0}));
            // One pixel of such a bar is worth 128 / 32 = 4 levels, which is the tolerance.
            EXPECT_NEAR(p->panel().slider(36051, 1, 128), c.needs[0].second, 4);  // a bar 32 high
        }
    }
}

TEST(SettlerPanel, NeedHelpsTellTheSupply) {
    HouseTown t;
    t.town().supplies[19].rates[0] = 64;
    t.town().supplies[19].wanted = 10;
    t.town().supplies[14].rates[0] = 0;
    t.town().supplies[14].wanted = 10;
    auto p = house_panel();
    p->refresh(kAtHouse, t.context());
    ASSERT_EQ(p->needs.size(), 2u);
    // The rows follow the needs list, so ware 14 is the first row and 19 the second. A level of 64
    // out of 128 reads as 50%, and the third row has no ware and therefore no help.
    EXPECT_EQ(p->help(36071, kAtHouse, t.context()), t.line("WAREM", 14) + " not supplied");
    EXPECT_EQ(p->help(36072, kAtHouse, t.context()), t.line("WAREM", 19) + " supplied to 50%");
    EXPECT_EQ(p->help(36073, kAtHouse, t.context()), std::nullopt);
    // No refresh follows: the help line takes its ware from the last refreshed rows but reads the
    // town at the moment it is asked.
    t.town().supplies[19].wanted = 0;
    EXPECT_EQ(p->help(36072, kAtHouse, t.context()), t.line("WAREM", 19) + " not wanted");
}

TEST(SettlerPanel, TaxButtonsAndSliderSetTheClassTax) {
    struct Case {
        std::uint8_t tax;
        std::int32_t button;
        std::optional<std::uint8_t> sent;
    };
    // A press moves the rate by 4 and stays within 64 to 192. From 190 the step would reach 194
    // and is cut to 192, from 66 it would reach 62 and is raised to 64. At a limit nothing would
    // change, so no order is sent.
    const Case cases[] = {{190, 36006, 192},
                          {192, 36006, std::nullopt},
                          {128, 36005, 124},
                          {66, 36005, 64},
                          {64, 36005, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tax);
        HouseTown t;
        t.town().tax_rates[0] = c.tax;
        auto p = house_panel();
        p->refresh(kAtHouse, t.context());
        const Pressed pressed = press(*p, c.button, kAtHouse, t.context());
        ASSERT_EQ(pressed.orders.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        const auto& order = std::get<ts::CityOrder>(pressed.orders[0]);
        EXPECT_EQ(order.tax, *c.sent);
        EXPECT_EQ(order.kind, ts::CityOrder::kTax);
        EXPECT_EQ(order.resident_class, 0);
        EXPECT_EQ(order.city, 0);
        EXPECT_EQ(order.player, 0);
    }
}

TEST(SettlerPanel, AHeldSliderKeepsItsPlaceAndSendsItsLevel) {
    HouseTown t;
    auto p = house_panel();
    p->refresh(kAtHouse, t.context());
    tavro::ui::Panel& page = p->panel();
    const ta::Gadget* g = page.layout().find(36004);
    const std::int32_t y = g->position[1] + g->size[1] / 2;
    std::vector<ts::Command> orders;
    // Presses two pixels inside the right end and keeps the button down. The panel's events go
    // through clicked as they would in play.
    for (const auto& e : page.mouse(g->position[0] + g->size[0] - 2, y, true)) {
        p->clicked(e, kAtHouse, t.context(), orders);
    }
    const std::int32_t held = page.slider(36004, 0, 128);
    EXPECT_GT(held, 100);
    // The town's tax changes while the slider is held. A refresh must not pull the slider out of
    // the player's hand, so it keeps its place.
    t.town().tax_rates[0] = 70;
    p->refresh(kAtHouse, t.context());
    EXPECT_EQ(page.slider(36004, 0, 128), held);
    ASSERT_FALSE(orders.empty());
    // Slider level and rate differ by the lowest tax, 64.
    EXPECT_EQ(std::get<ts::CityOrder>(orders.back()).tax, held + 64);
    page.mouse(g->position[0] + g->size[0] - 2, y, false);
    p->refresh(kAtHouse, t.context());
    // After the release the slider follows the town again: 70 - 64 = 6.
    EXPECT_EQ(page.slider(36004, 0, 128), 6);
}

TEST(SettlerPanel, TaxMoodFallsWithTheConstructionCounter) {
    HouseTown t;
    // The factor is 128 less a 32nd of the counter, and not below 0: 4095 / 32 is 127 and leaves
    // 1, 4096 leaves 0, and larger counters must not turn it negative.
    const std::pair<std::uint16_t, std::int64_t> cases[] = {
        {0, 128}, {4095, 1}, {4096, 0}, {4128, 0}, {65535, 0}};
    for (const auto& [counter, factor] : cases) {
        SCOPED_TRACE(counter);
        t.town().pressure = counter;
        auto p = house_panel();
        p->refresh(kAtHouse, t.context());
        const std::int64_t expected = std::clamp<std::int64_t>(
            std::int64_t{ts::tax_curve(static_cast<std::uint32_t>(factor))} * 64 / 128, 0, 128);
        EXPECT_EQ(p->panel().slider(36009, 1, 128), expected);
    }
}

TEST(SettlerPanel, MissingServicesPackWithoutGapsInServiceOrder) {
    for (const bool growing : {false, true}) {
        SCOPED_TRACE(growing);
        HouseTown t;
        // A growing house of class 2 looks ahead to class 3, and a house of class 3 that does not
        // grow looks at its own class. Both therefore miss services of class 3, and one
        // expectation serves both passes.
        t.house().resident_class = growing ? 2 : 3;
        t.house().market = growing ? 1 : 0;
        t.house().services = ts::service::kWarehouse;
        t.world.players[0].unlocked[0] = ~0u;
        auto p = house_panel();
        p->refresh(kAtHouse, t.context());
        // Growing, the next class's services; else the house's own class's.
        const std::uint32_t missing =
            ts::required_panel_services(t.table, 3) & ~ts::panel_services(t.house());
        std::vector<std::uint8_t> expected;
        for (std::size_t e = 0; e < 8; ++e) {
            if ((missing & tp::SettlerPanel::kServiceOrder[e].bit) != 0)
                expected.push_back(static_cast<std::uint8_t>(e));
        }
        // With fewer than three missing services a gap between them could go unnoticed.
        ASSERT_GE(expected.size(), 3u);
        EXPECT_EQ(p->missing_services, expected);
        EXPECT_EQ(p->not_growing, !growing);
        const tavro::ui::Panel& page = p->panel();
        // Running left edge: each picture has to begin where the one before it ends.
        std::int32_t x = page.layout().find(36021)->position[0];
        for (std::int32_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const bool shown = static_cast<std::size_t>(i) < expected.size();
            EXPECT_EQ(state_of(page, 36021 + i).hidden, !shown);
            EXPECT_EQ(state_of(page, 36091 + i).hidden, !shown);
            if (!shown) continue;
            const auto& entry = tp::SettlerPanel::kServiceOrder[expected[static_cast<std::size_t>(i)]];
            const ta::Gadget* drawn = page.layout().find(36021 + entry.slot);
            const ta::Gadget* own = page.layout().find(36021 + i);
            // Position i borrows the picture of the service's own slot, so the width added below
            // is that slot's and not the width of gadget i.
            EXPECT_EQ(state_of(page, 36021 + i).graphic, (std::array<std::int32_t, 2>{drawn->graphic, 8}));
            EXPECT_TRUE(state_of(page, 36021 + i).selected);
            // A gadget keeps its place in the layout and is moved by an offset, so the sum is
            // where it is drawn.
            EXPECT_EQ(own->position[0] + own->position_offset[0], x);
            EXPECT_EQ(p->help(36091 + i, kAtHouse, t.context()),
                      t.line("LEISTE", entry.help + (growing ? 0u : 8u)));
            x += drawn->size[0];
        }
    }
}

TEST(SettlerPanel, WithoutAHouseNothingChanges) {
    HouseTown t;
    t.world.set_houses({});
    auto p = house_panel();
    p->refresh(kAtHouse, t.context());
    EXPECT_EQ(state_of(p->panel(), 36002).text, "");
    // The growth line needs a house and has no answer without one, while the line for 36002 is
    // fixed and is still given.
    EXPECT_EQ(p->help(36010, kAtHouse, t.context()), std::nullopt);
    EXPECT_EQ(p->help(36002, kAtHouse, t.context()), t.line("LEISTE", 11));
}

}  // namespace
