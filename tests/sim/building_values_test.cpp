/*
 * Checks how a balance, a list of single values for building and figure types, is filled and then
 * written into the type tables. The path runs one way: the rules give a list of values, adding or
 * setting puts them into the balance, and applying writes the balance into a table. Applying also
 * takes the original table, because values that are no longer in the balance go back to what they
 * were there. Resident classes and infrastructure levels follow the same idea, but as whole lists.
 */
#include "sim/building_values.h"

#include <gtest/gtest.h>

#include "assets/figure_table.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::TableBuilder;

// The number says which value of a building an entry sets. They are written out as plain numbers,
// so a renumbering on the tested side makes these tests fail. StoresEachValueScaledIntoItsField
// ties each one to its field: 4 lands in max_store, 14 in max_no_raw.
constexpr std::uint8_t kProduce = 0;
constexpr std::uint8_t kRaw = 1;
constexpr std::uint8_t kInterval = 3;
constexpr std::uint8_t kMaxStock = 4;
constexpr std::uint8_t kRunningCost = 5;
constexpr std::uint8_t kIdleCost = 6;
constexpr std::uint8_t kCostTools = 8;
constexpr std::uint8_t kRadius = 12;
constexpr std::uint8_t kWorkers = 13;
constexpr std::uint8_t kMaxIdle = 14;
constexpr std::uint8_t kHealth = 15;

// Figures are numbered apart from buildings: 0 is the speed here but the produced amount above, so
// a number has a meaning only together with its list.
constexpr std::uint8_t kSpeed = 0;
constexpr std::uint8_t kFigureHealth = 3;
constexpr std::uint8_t kRange = 5;
constexpr std::uint8_t kShotTime = 6;
constexpr std::uint8_t kMaterial = 9;
constexpr std::uint8_t kHolds = 10;
constexpr std::uint8_t kLoadSlowdown = 11;

// Rules{} has all three switches on, so a test of a single switch starts from here; otherwise the
// values of the other two would mix into its list.
Rules all_off() {
    Rules rules;
    rules.bread = false;
    rules.hunting = false;
    rules.large_ship_holds = false;
    return rules;
}

TEST(RuleValues, EachSwitchBringsItsValuesInTheBalancesOrder) {
    EXPECT_TRUE(rule_building_values(all_off()).empty());
    EXPECT_TRUE(rule_figure_values(all_off()).empty());

    Rules bread = all_off();
    bread.bread = true;
    // The order is part of the comparison: by building id, then by value number. The amounts are
    // whole units here and are scaled only when they are applied.
    EXPECT_EQ(
        rule_building_values(bread),
        (std::vector<BuildingValue>{{20503, kProduce, 2}, {20503, kRunningCost, 15}, {21503, kProduce, 2}}));

    Rules hunting = all_off();
    hunting.hunting = true;
    EXPECT_EQ(rule_building_values(hunting), (std::vector<BuildingValue>{{22003, kRadius, 12}}));

    Rules holds = all_off();
    holds.large_ship_holds = true;
    // The load slowdown of 0 is a real entry and must be listed; a zero does not mean that there
    // is nothing to set.
    EXPECT_EQ(rule_figure_values(holds),
              (std::vector<FigureValue>{{23, kHolds, 8}, {23, kLoadSlowdown, 0}, {27, kHolds, 6}}));

    // The defaults have all three on.
    EXPECT_EQ(rule_building_values(Rules{}).size(), 4u);
    EXPECT_EQ(rule_figure_values(Rules{}).size(), 3u);
}

TEST(BalanceValues, AddingKeepsWhatTheBalanceHoldsAndSettingReplacesIt) {
    Balance balance;
    // Entered with the higher id first, to show that the balance sorts itself by id and value
    // number.
    set_building_value(balance, {22003, kRadius, 10});
    set_building_value(balance, {20001, kProduce, 3});
    // The rules bring radius 12 for 22003, but the 10 already held stays. Their other three
    // entries have no counterpart and are sorted in before it.
    add_building_values(balance, rule_building_values(Rules{}));
    EXPECT_EQ(balance.building_values, (std::vector<BuildingValue>{{20001, kProduce, 3},
                                                                   {20503, kProduce, 2},
                                                                   {20503, kRunningCost, 15},
                                                                   {21503, kProduce, 2},
                                                                   {22003, kRadius, 10}}));
    set_building_value(balance, {22003, kRadius, 12});
    EXPECT_EQ(balance.building_values.back(), (BuildingValue{22003, kRadius, 12}));

    set_figure_value(balance, {27, kHolds, 4});
    // The same for figures: 27 keeps its 4 holds, although the rules bring 6.
    add_figure_values(balance, rule_figure_values(Rules{}));
    EXPECT_EQ(balance.figure_values,
              (std::vector<FigureValue>{{23, kHolds, 8}, {23, kLoadSlowdown, 0}, {27, kHolds, 4}}));
}

// A bakery, a hunter's hut and, when asked, a package building after them.
assets::BuildingTable buildings(bool with_package = false) {
    // The bakery's numbers differ from those the tests set, so a value left alone or brought back
    // can be told from one that was written.
    TableBuilder builder;
    assets::BuildingType bakery;
    bakery.id = 20503;
    bakery.produce_amount = 32;
    bakery.radius = 5;
    bakery.workers = 7;
    bakery.running_costs = {20, 8};
    builder.add(bakery);
    builder.add(22003, 1, 1);
    if (with_package) {
        assets::BuildingType own;
        own.id = 23000;
        own.radius = 9;
        builder.add(own);
    }
    return builder.table;
}

TEST(ApplyBuildingValues, StoresEachValueScaledIntoItsField) {
    const assets::BuildingTable original = buildings();
    assets::BuildingTable table = original;
    Balance balance;
    // Amounts, stock, tools and health are stored in 32nds: 2 becomes 64, 255 becomes 8160.
    // Interval, running costs, radius, workers and the idle limit go in unscaled. The last entry
    // names a building the table does not have and must be passed over.
    for (const BuildingValue& value : std::vector<BuildingValue>{{20503, kProduce, 2},
                                                                 {20503, kRaw, 64},
                                                                 {20503, kInterval, 3600},
                                                                 {20503, kMaxStock, 255},
                                                                 {20503, kRunningCost, 15},
                                                                 {20503, kIdleCost, 3},
                                                                 {20503, kCostTools, 2},
                                                                 {20503, kRadius, 32},
                                                                 {20503, kWorkers, 1000},
                                                                 {20503, kMaxIdle, 9},
                                                                 {20503, kHealth, 10000},
                                                                 {29999, kRadius, 3}}) {
        set_building_value(balance, value);
    }
    apply_building_values(table, original, balance);
    const assets::BuildingType& bakery = *table.by_id(20503);
    EXPECT_EQ(bakery.produce_amount, 64u);
    EXPECT_EQ(bakery.raw_amount, 2048u);
    EXPECT_EQ(bakery.interval, 3600);
    EXPECT_EQ(bakery.max_store, 8160u);
    // Two value numbers share one array: 5 fills element 0 and 6 fills element 1.
    EXPECT_EQ(bakery.running_costs, (std::array<std::int32_t, 2>{15, 3}));
    EXPECT_EQ(bakery.cost_tools, 64u);
    EXPECT_EQ(bakery.radius, 32);
    EXPECT_EQ(bakery.workers, 1000);
    EXPECT_EQ(bakery.max_no_raw, 9);
    EXPECT_EQ(bakery.max_energy, 320000u);
    EXPECT_EQ(table.by_id(22003)->radius, 0) << "another building keeps its values";
}

TEST(ApplyBuildingValues, StartsAgainFromTheOriginalButLeavesPackageBuildingsAlone) {
    const assets::BuildingTable original = buildings();
    // Only the table gets building 23000. The original lacks it, so there is nothing to reset it
    // from.
    assets::BuildingTable table = buildings(true);

    Balance balance;
    set_building_value(balance, {20503, kRadius, 12});
    set_building_value(balance, {23000, kRadius, 4});
    apply_building_values(table, original, balance);
    EXPECT_EQ(table.by_id(20503)->radius, 12);
    EXPECT_EQ(table.by_id(23000)->radius, 4);

    apply_building_values(table, original, Balance{});
    EXPECT_EQ(table.by_id(20503)->radius, 5) << "a value that left the balance leaves the table";
    EXPECT_EQ(table.by_id(20503)->workers, 7);
    EXPECT_EQ(table.by_id(23000)->radius, 4) << "a package building has no original to return to";
}

// A type's number is its index, 0 to 29, so 30 is the first number past the end. The health of 320
// stands for 10 points in 32nds.
assets::FigureTable figure_table() {
    assets::FigureTable table;
    table.types.resize(30);
    for (std::size_t i = 0; i < table.types.size(); ++i) {
        table.types[i].number = static_cast<std::int32_t>(i);
        table.types[i].present = i != 25;  // 25: a number without a figure
        table.types[i].health = 320;
        table.types[i].combat_health = 320;
        table.types[i].holds = 4;
        table.types[i].load_slowdown = 100;
    }
    return table;
}

TEST(ApplyFigureValues, SetsBothPlacesOfTheDoubledValuesAndPassesOverMissingFigures) {
    const assets::FigureTable original = figure_table();
    assets::FigureTable table = original;
    Balance balance;
    // The last two entries must both be skipped: 25 is in the table but not present, and 30 lies
    // past its end.
    for (const FigureValue& value : std::vector<FigureValue>{{1, kSpeed, 77},
                                                             {1, kFigureHealth, 50},
                                                             {1, kRange, 6},
                                                             {1, kShotTime, 900},
                                                             {1, kMaterial, 3},
                                                             {23, kHolds, 8},
                                                             {23, kLoadSlowdown, 0},
                                                             {25, kHolds, 7},
                                                             {30, kHolds, 7}}) {
        set_figure_value(balance, value);
    }
    apply_figure_values(table, original, balance);
    const assets::FigureType& unit = table.types[1];
    EXPECT_EQ(unit.speed, 77u);
    // Health is held in two fields, both in 32nds: 50 * 32 = 1600.
    EXPECT_EQ(unit.health, 1600u);
    EXPECT_EQ(unit.combat_health, 1600u);
    EXPECT_EQ(unit.range, 6);
    // The second range counts in eighths, 6 * 8 = 48, while the first keeps the plain 6.
    EXPECT_EQ(unit.combat_range, 48u);
    EXPECT_EQ(unit.shot_time, 900u);
    EXPECT_EQ(unit.combat_shot_time, 900u);
    EXPECT_EQ(unit.material_amount, 96u);
    EXPECT_EQ(unit.combat_material_amount, 96u);
    EXPECT_EQ(table.types[23].holds, 8);
    EXPECT_EQ(table.types[23].load_slowdown, 0);
    EXPECT_EQ(table.types[25].holds, 4) << "a number without a figure";

    apply_figure_values(table, original, Balance{});
    EXPECT_EQ(table.types[1].health, 320u);
    // The original never had a combat range, so it returns to 0 and is not worked out again from
    // another field.
    EXPECT_EQ(table.types[1].combat_range, 0u);
    EXPECT_EQ(table.types[23].holds, 4);
}

TEST(ApplyClassesAndLevels, AnEmptyListBringsBackTheInstalledOnes) {
    assets::BuildingTable installed;
    installed.classes.resize(5);
    installed.levels.resize(33);
    assets::BuildingTable table = installed;

    // One entry more than installed in each list, and a name on the last, so the new lists cannot
    // be mistaken for the installed ones.
    std::vector<assets::ResidentClass> classes(6);
    classes.back().name = "pk:sailors";
    std::vector<assets::InfraLevel> levels(34);
    levels.back().name = "pk:harbour";
    apply_resident_classes(table, installed, classes);
    apply_infra_levels(table, installed, levels);
    EXPECT_EQ(table.classes, classes);
    EXPECT_EQ(table.levels, levels);

    // An empty list means that there is no list of one's own, not that there are no classes; a
    // table cannot be emptied this way.
    apply_resident_classes(table, installed, {});
    apply_infra_levels(table, installed, {});
    EXPECT_EQ(table.classes, installed.classes);
    EXPECT_EQ(table.levels, installed.levels);
}

}  // namespace
}  // namespace tavro::sim
