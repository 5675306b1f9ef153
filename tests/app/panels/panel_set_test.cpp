/*
 * Checks which panel a selection leads to and how the panels are built and lent. The first tests
 * ask only for names, through panel_name_for and military_panel_name, and need no layouts. The
 * next build a SelectionPanels from the sample layouts, withholding one file at a time, and then
 * ask a full set for panels by selection. The last goes through the Hud, whose page, tables and
 * selection decide whether a panel is given at all. PanelTown's yard, castle and house have cells
 * but no records, so a case that needs a record adds it.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/hud/hud.h"
#include "sim/towns/cost_building.h"
#include "sim/world/house.h"
#include "tests/app/panels/panel_fixture.h"

namespace {

using namespace tavro_test::panels;

// One row: setup changes a new town, then the name for the selection as seen by player is
// compared; no value in expected means that no panel may be chosen.
struct ChoiceCase {
    const char* name;
    tp::Selection selection;
    std::uint8_t player;
    void (*setup)(PanelTown&);
    std::optional<std::string_view> expected;
};

tp::Selection of_kind(tp::Selection::Kind kind, std::uint32_t ship = 0) {
    tp::Selection s;
    s.kind = kind;
    s.ship = ship;
    return s;
}

// Appends without looking for an earlier record of the cell. The place must be that of the
// building PanelTown puts there for the selection to find it.
void cost_record(PanelTown& t, std::uint8_t kind, std::uint16_t x, std::uint16_t y) {
    ts::CostBuilding record;
    record.kind = kind;
    record.island = 0;
    record.x = x;
    record.y = y;
    t.world.cost_buildings.push_back(record);
}

TEST(PanelChoice, PicksThePanelOfEachSelection) {
    const auto none = [](PanelTown&) {};
    const ChoiceCase cases[] = {
        {"workshop", PanelTown::at(6, 2), 0, none, "PROD"},
        {"two-input workshop", PanelTown::at(9, 2), 0, none, "PROD"},
        {"mine", PanelTown::at(12, 2), 0, none, "BERGWERK"},
        {"farm", PanelTown::at(15, 2), 0, none, "PLANTAGE"},
        {"workshop without a production record", PanelTown::at(6, 2), 0,
         [](PanelTown& t) { t.world.set_productions({}, {}); }, std::nullopt},
        {"own Kontor", PanelTown::at(2, 2), 0, none, "STADT"},
        {"foreign market without trade", PanelTown::at(2, 8), 0, none, std::nullopt},
        {"foreign market with trade", PanelTown::at(2, 8), 0, [](PanelTown& t) { t.trade(0, 1); }, "HANDEL"},
        {"foreign market at war", PanelTown::at(2, 8), 0,
         [](PanelTown& t) {
             // Trade is opened as in the row above and then taken out of the relation, so the
             // treaty makes the difference between the two rows.
             t.trade(0, 1);
             t.world.diplomacy.relation(0, 1).trade = ts::treaty_none;
         },
         std::nullopt},
        {"foreign market seen by player 255", PanelTown::at(2, 8), 255, none, "STADT"},
        {"tavern", PanelTown::at(6, 8), 0, none, "INFRA"},
        {"yard cell without record", PanelTown::at(12, 8), 0, none, std::nullopt},
        {"yard with record", PanelTown::at(12, 8), 0,
         [](PanelTown& t) { cost_record(t, ts::CostBuilding::shipyard, 12, 8); }, "WERFT"},
        {"castle with record", PanelTown::at(9, 8), 0,
         [](PanelTown& t) { cost_record(t, ts::CostBuilding::military, 9, 8); }, "MILITAR"},
        {"castle without city", PanelTown::at(9, 8), 0,
         [](PanelTown& t) {
             // The record is there as in the row above; only the cell's city number changes, so a
             // record alone does not bring up the panel.
             cost_record(t, ts::CostBuilding::military, 9, 8);
             t.map().cell(9, 8).city = 6;
         },
         std::nullopt},
        {"house without record", PanelTown::at(16, 8), 0, none, std::nullopt},
        {"house with record", PanelTown::at(16, 8), 0,
         [](PanelTown& t) {
             ts::House house;
             house.x = 16;
             house.y = 8;
             t.world.add_house(house);
         },
         "SIEDLER"},
        {"ripe field", PanelTown::at(19, 8), 0, none, std::nullopt},
        {"bare ground", PanelTown::at(0, 15), 0, none, std::nullopt},
        {"island out of range",
         [] {
             // The Kontor's selection with another island: the same x and y give STADT on island
             // 0, so the refusal comes from the island.
             auto s = PanelTown::at(2, 2);
             s.island = 3;
             return s;
         }(),
         0, none, std::nullopt},
        {"cell out of range", PanelTown::at(2, 400), 0, none, std::nullopt},
        {"graphic without a type", PanelTown::at(2, 2), 0,
         [](PanelTown& t) { t.map().cell(2, 2).graphic = 60000; }, std::nullopt},
        {"nothing", of_kind(tp::Selection::Kind::none), 0, none, std::nullopt},
        {"missing ship", of_kind(tp::Selection::Kind::ship, 77), 0, none, std::nullopt},
        {"ship", of_kind(tp::Selection::Kind::ship, 77), 0,
         [](PanelTown& t) {
             // The id has to be the 77 of the selection; the row before asks for the same ship
             // without adding it.
             ts::Ship ship;
             ship.id = 77;
             t.world.add_ship(ship);
         },
         "SHIP"},
        {"ship list", of_kind(tp::Selection::Kind::ship_list), 0, none, "SHIPLIST"},
        {"city list", of_kind(tp::Selection::Kind::city_list), 0, none, "STADTLST"},
        {"treaties", of_kind(tp::Selection::Kind::diplomacy), 0, none, "VERTRAG"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A town for each case keeps one setup from reaching the next; the context is made after
        // setup has run.
        PanelTown t;
        c.setup(t);
        EXPECT_EQ(tp::panel_name_for(c.selection, t.context(c.player)), c.expected);
    }
}

TEST(PanelChoice, MilitaryPanelFollowsTheUnits) {
    PanelTown t;
    tp::PanelContext context = t.context();
    EXPECT_EQ(tp::military_panel_name(context), std::nullopt);
    tavro::ui::UnitSelection units;
    // The context keeps a pointer, so the changes to units below show without making a new
    // context.
    context.units = &units;
    EXPECT_EQ(tp::military_panel_name(context), std::nullopt);
    // One unit gives an SK name and two an MK name, while the kind of unit decides the rest.
    units.units = {{tavro::ui::UnitRef::kShip, 3}};
    EXPECT_EQ(tp::military_panel_name(context), "SKSHIP");
    units.units = {{tavro::ui::UnitRef::kShip, 3}, {tavro::ui::UnitRef::kShip, 4}};
    EXPECT_EQ(tp::military_panel_name(context), "MKSHIP");
    units.units = {{tavro::ui::UnitRef::kSoldier, 3}};
    EXPECT_EQ(tp::military_panel_name(context), "SKSOLDAT");
    units.units = {{tavro::ui::UnitRef::kSoldier, 3}, {tavro::ui::UnitRef::kSoldier, 5}};
    EXPECT_EQ(tp::military_panel_name(context), "MKSOLDAT");
}

// The sample layouts read once, for the panel sets made one after another.
using ReadLayouts = std::map<std::string, std::optional<ta::GadgetLayout>, std::less<>>;

// Builds a set whose loader denies one file and returns the names of the panels that came about. A
// name that no panel asks for leaves the set whole.
std::set<std::string> names_without(std::string_view missing, ReadLayouts& read) {
    // The return type is spelled out because the branches return nullopt and a stored optional,
    // two types a lambda cannot deduce together.
    const tp::SelectionPanels set([missing, &read](std::string_view file) -> std::optional<ta::GadgetLayout> {
        if (file == missing) return std::nullopt;
        auto found = read.find(file);
        if (found == read.end()) found = read.emplace(std::string(file), sample_layout(file)).first;
        return found->second;
    });
    std::set<std::string> names;
    for (const auto& [name, panel] : set.panels) names.insert(name);
    return names;
}

TEST(PanelSet, AMissingLayoutRemovesOnlyItsPanels) {
    std::set<std::string> all = {"BERGWERK", "HANDEL", "INFRA",   "MILITAR", "PLANTAGE",
                                 "PROD",     "SHIP",   "SIEDLER", "STADT",   "WERFT"};
    // The lists and the unit panels.
    all.insert({"SHIPLIST", "STADTLST", "SKSHIP", "SKSOLDAT", "MKSHIP", "MKSOLDAT"});
    // The treaty window.
    all.insert("VERTRAG");
    ReadLayouts read;
    EXPECT_EQ(names_without("", read), all);
    // A panel needs all its layouts: STADT goes with STADT.GAD, KONTOR.GAD or LAGER.GAD, and
    // LAGER.GAD takes SHIP along too. An empty set marks a file whose absence costs no panel.
    const std::pair<const char*, std::set<std::string>> removed[] = {
        {"PROD.GAD", {"PROD"}},
        {"PLANTAGE.GAD", {"PLANTAGE"}},
        {"BERGWERK.GAD", {"BERGWERK"}},
        {"STADT.GAD", {"STADT"}},
        {"KONTOR.GAD", {"STADT"}},
        {"HANDEL.GAD", {"HANDEL", "SHIP"}},
        {"LAGER.GAD", {"STADT", "SHIP"}},
        {"WERFT.GAD", {"WERFT"}},
        {"BAUSHIP.GAD", {"WERFT"}},
        {"MILITAR.GAD", {"MILITAR"}},
        {"SIEDLER.GAD", {"SIEDLER"}},
        {"INFRA.GAD", {"INFRA"}},
        {"SHIP.GAD", {"SHIP"}},
        {"TRANSFER.GAD", {"SHIP"}},
        {"TRADE.GAD", {"SHIP"}},
        {"ROUTE.GAD", {"SHIP"}},
        {"PIRAT.GAD", {"SHIP"}},
        {"PIRATORD.GAD", {"SHIP"}},
        {"MUSIK.GAD", {}},
        {"TRADER.GAD", {}},
        {"SHIPLIST.GAD", {"SHIPLIST"}},
        {"STADTLST.GAD", {"STADTLST"}},
        {"SKSHIP.GAD", {"SKSHIP"}},
        {"SKSOLDAT.GAD", {"SKSOLDAT"}},
        {"MKSHIP.GAD", {"MKSHIP"}},
        {"MKSOLDAT.GAD", {"MKSOLDAT"}},
        {"VERTRAG.GAD", {"VERTRAG"}},
        {"TRIBUT.GAD", {"VERTRAG"}},
    };
    for (const auto& [file, gone] : removed) {
        SCOPED_TRACE(file);
        std::set<std::string> expected;
        for (const std::string& name : all) {
            if (!gone.count(name)) expected.insert(name);
        }
        // Comparing whole sets catches both a panel that should have gone and one that went
        // without need.
        EXPECT_EQ(names_without(file, read), expected);
    }
}

TEST(PanelSet, LendsThePanelOfASelectionAndNoneForAMissingOne) {
    PanelTown t;
    tp::SelectionPanels set([](std::string_view file) { return sample_layout(file); });
    EXPECT_EQ(set.panel_for(PanelTown::at(6, 2), t.context()), set.find("PROD"));
    // Rules out that the line above passed with null on both sides.
    EXPECT_NE(set.find("PROD"), nullptr);
    EXPECT_EQ(set.panel_for(PanelTown::at(12, 8), t.context()), nullptr);  // a yard without its record
    // The record comes after the set was built and after a first refusal, so the choice has to be
    // made anew on each call.
    cost_record(t, ts::CostBuilding::shipyard, 12, 8);
    EXPECT_EQ(set.panel_for(PanelTown::at(12, 8), t.context()), set.find("WERFT"));
    EXPECT_NE(set.find("WERFT"), nullptr);
    EXPECT_EQ(set.panel_for(PanelTown::at(6, 8), t.context()), set.find("INFRA"));
    set.set_scale(2.0);
    // A panel not lent so far, so the scale has to reach more than the panels already in use.
    EXPECT_EQ(set.find("STADT")->panel().scale, 2.0);
}

}  // namespace

namespace {

TEST(PanelSet, TheInterfaceAsksForThePanelOfItsPage) {
    PanelTown t;
    tavro::app::Hud hud;
    hud.selection_panels =
        std::make_unique<tp::SelectionPanels>([](std::string_view file) { return sample_layout(file); });
    std::optional<tp::PanelContext> context;
    hud.set_selection(PanelTown::at(6, 2));
    EXPECT_EQ(hud.selection_panel(context), nullptr);  // the game's tables are not given yet
    EXPECT_FALSE(context.has_value());
    hud.simulation = t.simulation.get();
    hud.buildings = &t.table;
    hud.figures = &t.figures;
    hud.player = 0;
    hud.goods_trend = true;
    EXPECT_EQ(hud.selection_panel(context), hud.selection_panels->find("PROD"));
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->name_edit, &hud.name_edit);
    EXPECT_TRUE(context->goods_trend);
    hud.mode = tavro::app::Hud::kBuildPage;
    EXPECT_EQ(hud.selection_panel(context), nullptr);
    hud.mode = tavro::app::Hud::kUnitsPage;
    EXPECT_EQ(hud.selection_panel(context), nullptr);  // no units selected
    ASSERT_TRUE(context.has_value());
    // The units page still fills the context although no panel comes back, and leaves the trend
    // off while hud.goods_trend is still true.
    EXPECT_FALSE(context->goods_trend);
    hud.mode = tavro::app::Hud::kInformationPage;
    // The page now fits again, so it is the empty selection that must give no panel.
    hud.set_selection(tp::Selection{});
    EXPECT_EQ(hud.selection_panel(context), nullptr);
}

}  // namespace
