/*
 * Tests two read-only pages on a small fixture town: one shows a building's town, name, running
 * cost and picture, the other the goods a rival's Kontor sells. Each test prepares the world,
 * refreshes the panel for a selected tile and reads the gadget states back. The building's picture
 * comes from the global build menu, which one test replaces for its duration while another needs
 * it without the tavern.
 */
#include <gtest/gtest.h>

#include "app/panels/infra_panel.h"
#include "app/panels/stock_list.h"
#include "tests/app/panels/panel_fixture.h"
#include "ui/build_menu.h"

namespace {

using namespace tavro_test::panels;

constexpr std::uint16_t kTavernX = 6, kTavernY = 8;

std::unique_ptr<tp::InfraPanel> infra_panel() {
    auto layout = sample_layout("INFRA.GAD");
    EXPECT_TRUE(layout.has_value());
    return std::make_unique<tp::InfraPanel>(std::move(*layout));
}

// Puts the tavern in a menu of its own while it lives.
struct TavernMenu {
    // Copied before the constructor body replaces the global menu, so the destructor can put the
    // old one back. Without that, the test that expects no tavern button would depend on the order
    // of the tests.
    tavro::ui::BuildMenuDefinition before = tavro::ui::build_menu();
    TavernMenu() {
        tavro::ui::BuildMenuDefinition menu;
        tavro::ui::BuildCategory category;
        category.id = 1;
        category.section = "GAME";
        tavro::ui::BuildButton other;
        other.building = 20001;
        other.sprite_offset = 3;
        tavro::ui::BuildButton tavern;
        tavern.building = kTavern;
        tavern.sprite_offset = 7;
        tavern.name_index = 17;
        // The tavern comes second, so a panel that simply took the first button would show offset
        // 3 instead of 7.
        category.rows = {{other, tavern}};
        menu.categories = {category};
        tavro::ui::set_build_menu(menu);
    }
    ~TavernMenu() { tavro::ui::set_build_menu(before); }
};

TEST(InfraPanel, ShowsTownNameCostAndTheMenusPicture) {
    PanelTown t;
    building_type(t, kTavern).running_costs = {15, 5};
    // Has to exist before the refresh, which looks the tavern up in the global menu.
    const TavernMenu menu;
    auto p = infra_panel();
    const tp::Selection at = PanelTown::at(kTavernX, kTavernY);
    p->refresh(at, t.context());
    const tavro::ui::Panel& page = p->panel();
    EXPECT_EQ(state_of(page, 62002).text, tp::city_name(*t.world.city(0, 0)));
    // The button's name_index 17 picks the line in its category's section, GAME; 62003 is expected
    // to show the line after it.
    EXPECT_EQ(state_of(page, 62006).text, t.line("GAME", 17));
    EXPECT_EQ(state_of(page, 62003).text, t.line("GAME", 18));
    EXPECT_EQ(state_of(page, 62004).text, "15");
    EXPECT_FALSE(state_of(page, 62021).hidden);
    EXPECT_EQ(state_of(page, 62021).graphic, (std::array<std::int32_t, 2>{p->build_sheet + 7, 0}));
    EXPECT_EQ(p->help(62002, at, t.context()), t.line("LEISTE", 11));
    EXPECT_EQ(p->help(62004, at, t.context()), std::nullopt);
}

TEST(InfraPanel, WithoutAMenuButtonOrATownItStillNamesTheBuilding) {
    PanelTown t;
    building_type(t, kTavern).running_costs = {15, 5};
    t.map().cell(kTavernX, kTavernY).city = 6;  // outside any town
    auto p = infra_panel();
    const tp::Selection at = PanelTown::at(kTavernX, kTavernY);
    p->refresh(at, t.context());
    // States what the test relies on: the menu in force has no button for the tavern, so there is
    // no picture to show.
    ASSERT_EQ(tavro::ui::build_menu().category_of(kTavern), nullptr);
    EXPECT_TRUE(state_of(p->panel(), 62021).hidden);
    EXPECT_EQ(state_of(p->panel(), 62002).text, "");
    // The cost comes from the building type and needs neither a town nor a menu button.
    EXPECT_EQ(state_of(p->panel(), 62004).text, "15");
    std::vector<ts::Command> orders;
    p->clicked(click(62021), at, t.context(), orders);
    EXPECT_TRUE(orders.empty());
}

TEST(ForeignKontorPanel, ShowsTheRivalTownsListsAndGivesNoOrders) {
    PanelTown t;
    t.trade(0, 1);
    ts::City& rival = *t.world.city(0, 1);
    rival.stock.assign(25, 0);
    rival.stock[19] = 40 * 32;
    ts::City::Trade sell;
    sell.sell = 1;
    rival.trade.assign(25, ts::City::Trade{});
    // Good 19 alone is offered for sale; the other entries keep their defaults and must stay off
    // the list.
    rival.trade[19] = sell;
    auto layout = sample_layout("HANDEL.GAD");
    ASSERT_TRUE(layout.has_value());
    tp::ForeignKontorPanel p(std::move(*layout));
    const tp::Selection at = PanelTown::at(2, 8);
    p.refresh(at, t.context());
    EXPECT_EQ(p.lists.sell_list, (std::vector<std::uint8_t>{19}));
    EXPECT_EQ(state_of(p.panel(), 53002).text, tp::city_name(rival));
    std::vector<ts::Command> orders;
    p.clicked(click(53071), at, t.context(), orders);
    EXPECT_TRUE(orders.empty());
    // Another tile than the refreshed one gives no help line.
    EXPECT_EQ(p.help(53002, PanelTown::at(0, 15), t.context()), std::nullopt);
}

}  // namespace
