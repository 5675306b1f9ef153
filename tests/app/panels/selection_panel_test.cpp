/*
 * Checks the parts that selection panels share: how PanelContext finds texts and names and starts
 * a rename, how long ToggleMemory stands in for the world, and what SimplePanel answers by
 * default. The context tests build a fresh PanelTown, change its world or tables and take a
 * context from it, whose pointers to texts and name editor can be cleared to try a missing one.
 * The build menu outlives a test, so the test that swaps it also puts it back.
 */
#include <gtest/gtest.h>

#include "app/panels/selection_panel.h"
#include "tests/app/panels/panel_fixture.h"
#include "ui/build_menu.h"

namespace {

using namespace tavro_test::panels;

TEST(PanelContext, TextTakesPackageGoodsForWaresOnly) {
    PanelTown t;
    ta::OwnGood good;
    good.ware = 60;
    good.id = "pack:tea";
    good.names = {{"de", "Tee"}, {"en", "Tea"}};
    t.world.goods.own_goods.push_back(good);
    tp::PanelContext c = t.context();
    EXPECT_EQ(c.text("WARE", 60), "Tea");
    EXPECT_EQ(c.text("WAREM", 60), "Tea");
    EXPECT_EQ(c.text("WARE", 19), "Cloth");
    // Ware 60 has a package name, yet the same number in another section must still give that
    // section's own line.
    EXPECT_EQ(c.text("GAME", 60), t.line("GAME", 60));
    // 300 is no ware number: the section's line, here past its end.
    EXPECT_EQ(c.text("WARE", 300), "");
    EXPECT_EQ(c.text("NOSUCH", 0), "");
    c.texts = nullptr;
    // Without texts a section line is empty, but the package name comes from the world's goods and
    // survives.
    EXPECT_EQ(c.text("GAME", 5), "");
    EXPECT_EQ(c.text("WARE", 60), "Tea");
}

TEST(PanelContext, ClassNames) {
    PanelTown t;
    t.table.classes.resize(5);
    t.table.classes[1].names = {{"en", "Settlers"}};
    const tp::PanelContext c = t.context();
    EXPECT_EQ(c.class_name(1), "Settlers");
    EXPECT_EQ(c.class_name(2), t.line("GAME", 5));
    EXPECT_EQ(c.class_name(5), "6");
}

TEST(PanelContext, BuildingNameAsTheBuildMenuListsIt) {
    PanelTown t;
    const ta::BuildingType& kontor = *t.table.by_id(town::kKontor);
    const tp::PanelContext c = t.context();
    EXPECT_EQ(tp::building_name(kontor, c), "");  // Halvoria's menu does not list the fixture's ids

    tavro::ui::BuildMenuDefinition menu = tavro::ui::build_menu();
    tavro::ui::BuildCategory category;
    category.id = 99;
    category.section = "HAFEN";
    // The market's row brings its own text. The Kontor's is empty, so its name has to come from
    // the texts, and it vanishes further down once texts is null.
    category.rows = {{tavro::ui::BuildButton{town::kMarket, 0, -1, "Market stall", ""},
                      tavro::ui::BuildButton{town::kKontor, 0, 0, "", ""}}};
    menu.categories.push_back(category);
    const tavro::ui::BuildMenuDefinition before = tavro::ui::build_menu();
    tavro::ui::set_build_menu(menu);
    EXPECT_EQ(tp::building_name(kontor, c), "Warehouse");
    EXPECT_EQ(tp::building_name(*t.table.by_id(town::kMarket), c), "Market stall");
    tp::PanelContext without = c;
    without.texts = nullptr;
    EXPECT_EQ(tp::building_name(kontor, without), "");
    tavro::ui::set_build_menu(before);
}

TEST(PanelContext, StartRenameNeedsTheEditor) {
    PanelTown t;
    std::vector<ts::Command> orders;
    tp::PanelContext c = t.context();
    const tp::NameTarget home = tp::NameTarget::of(*t.world.city(0, 0));
    c.start_rename(home, orders);
    EXPECT_EQ(t.name_edit.target, home);
    t.name_edit.type("Ost");
    // Starting another city's rename commits the open one.
    ts::City& other = *t.world.city(0, 1);
    other.owner = 0;
    c.start_rename(tp::NameTarget::of(other), orders);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(std::get<ts::CityOrder>(orders[0]).name, "Ost");
    // With no editor a rename request does nothing: no editing starts and the order count stays at
    // one.
    c.name_edit = nullptr;
    t.name_edit.cancel();
    c.start_rename(home, orders);
    EXPECT_FALSE(t.name_edit.active());
    EXPECT_EQ(orders.size(), 1u);
}

TEST(ToggleMemory, RemembersWithinItsLife) {
    struct Case {
        const char* name;
        std::uint64_t thing;
        bool world;
        std::uint64_t now;
        bool seen;
    };
    // A press at 10,000 ms on thing 7 that asked for `true` while the world shows false.
    const Case cases[] = {
        {"same thing, soon", 7, false, 10500, true},    {"another thing", 8, false, 10500, false},
        {"2999 ms on", 7, false, 12999, true},          {"3000 ms on", 7, false, 13000, false},
        {"the clock went back", 7, false, 9999, false}, {"the world shows it", 7, true, 10500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tp::ToggleMemory memory;
        EXPECT_TRUE(memory.press(7, false, 10000));
        EXPECT_EQ(memory.seen(c.thing, c.world, c.now), c.seen);
        // seen() also forgets. The press stays valid only while it is still needed and is dropped
        // once it is too old, belongs to another thing or the world has caught up.
        EXPECT_EQ(memory.valid, c.seen && !c.world);
    }
}

// The three overrides do nothing, so whatever the test reads comes from SimplePanel itself.
class PlainPanel : public tp::SimplePanel {
public:
    using SimplePanel::SimplePanel;
    void refresh(const tp::Selection&, const tp::PanelContext&) override {}
    void clicked(const tavro::ui::PanelEvent&, const tp::Selection&, const tp::PanelContext&,
                 std::vector<ts::Command>&) override {}
    std::optional<std::string> help(std::int32_t, const tp::Selection&,
                                    const tp::PanelContext&) const override {
        return std::nullopt;
    }
};

TEST(SimplePanel, KeepsTheDefaults) {
    PlainPanel panel(*sample_layout("PROD.GAD"));
    EXPECT_FALSE(panel.picking());
    EXPECT_FALSE(panel.back());
    EXPECT_FALSE(panel.steps_back());
    EXPECT_FALSE(panel.wheel(3));
    EXPECT_FALSE(panel.take_request().has_value());
    panel.set_scale(1.5);
    EXPECT_EQ(panel.panel().scale, 1.5);
}

}  // namespace
