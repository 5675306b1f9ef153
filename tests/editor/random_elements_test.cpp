/*
 * Checks how the editor lists what a scenario plan places at random, and how it changes one of
 * those counts or the scenario's rules. The listing draws on both the plan and the map as it
 * stands, so an expected row pairs a planned count with what the islands already hold. Changes
 * come back as operations, which the tests apply and revert by hand to see that exactly one thing
 * moves and that the old state returns.
 */
#include "editor/random_elements.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "editor/placeholders.h"
#include "sim/world/world.h"
#include "tests/editor/objects_fixture.h"

namespace tavro::editor {
namespace {

using fixture::ObjectsWorld;
using Kind = RandomElement::Kind;

constexpr std::uint32_t kVein = sim::fixture::kMine;  // a type of ware kOre
constexpr std::uint32_t kFieldRipe = sim::fixture::kFieldRipe;

assets::IslandHeader::Deposit deposit(std::uint8_t ware, std::uint8_t flag) {
    assets::IslandHeader::Deposit d;
    d.kind = ware;
    d.flag = flag;
    return d;
}

// The objects world with natives on both islands, deposits, crops and a plan
// whose deposit entries 0 and 2, crop entry 1 and treasure entry 3 are used.
struct PlannedWorld : ObjectsWorld {
    // The plan keeps its goods in one array: deposits start at entry 0, crops at 4 and treasures
    // at 16. An index within a kind is added to that start, so crop 1 sits in goods[5] and
    // treasure 3 in goods[19].
    PlannedWorld() {
        sim::PlannedIslands planned;
        assets::ScenarioPlan& plan = planned.plan;
        plan.value_64 = 3;
        plan.value_68 = 4;
        // The values are the type's id, the count at random and the variant; the listing must show
        // this entry with count 5 and variant 1.
        plan.goods[0] = assets::PlanGood{kVein, 5, 1};
        plan.goods[2] = assets::PlanGood{fixture::kOreMountain, 6, 0};
        plan.goods[4 + 1] = assets::PlanGood{kFieldRipe, 7, 0};
        plan.goods[16 + 3] = assets::PlanGood{9999, 8, 0};
        world.planned_islands = planned;
        // Island 0 is in the north, island 1 in the south.
        world.islands[1].climate = 1;
        // Both native cities stand on island 1, whose climate is 1, so the map holds 0 natives for
        // the north and 2 for the south.
        world.add_city(sim::fixture::make_city(1, 0, kNatives));
        world.add_city(sim::fixture::make_city(1, 1, kNatives));
        world.islands[0].deposits.push_back(deposit(fixture::kOresWare, 0));
        world.islands[1].deposits.push_back(deposit(fixture::kOresWare, 1));
        world.islands[1].deposits.push_back(deposit(58, 0));
        // A crop's fertility bit is its ware number less 45. Both islands carry the bit, which
        // gives the crop entry its fixed count of 2.
        world.islands[0].fertility = 1u << (sim::fixture::kCropWare - 45);
        world.islands[1].fertility = 1u << (sim::fixture::kCropWare - 45);
    }
};

TEST(RandomElements, NothingWithoutAPlan) {
    ObjectsWorld w;
    EXPECT_TRUE(random_elements(w.world, w.table).empty());
    for (const Kind kind : {Kind::natives, Kind::deposit, Kind::crop, Kind::treasure}) {
        const auto refused = set_random_count(w.world, kind, 0, 1);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind, halvkit::core::ErrorKind::not_found);
        EXPECT_EQ(refused.error().message, "the world has no plan");
    }
}

TEST(RandomElements, NativesThenTheUsedEntriesWithWhatTheMapHolds) {
    PlannedWorld w;
    const std::uint8_t ore = w.table.by_id(kVein)->ware;
    ASSERT_NE(ore, 0);
    // A row holds kind, index within the kind, ware, variant, count at random and count already on
    // the map. The two native rows come first and take their counts from value_64 and value_68.
    const std::vector<RandomElement> expected = {
        {Kind::natives, 0, 0, 0, 3, 0},
        {Kind::natives, 1, 0, 0, 4, 2},
        {Kind::deposit, 0, ore, 1, 5, 1},
        {Kind::deposit, 2, fixture::kOresWare, 0, 6, 2},
        {Kind::crop, 1, sim::fixture::kCropWare, 0, 7, 2},
        {Kind::treasure, 3, 0, 0, 8, 1},
    };
    EXPECT_EQ(random_elements(w.world, w.table), expected);
}

TEST(RandomElements, IronOreCountsTheVeinsOfTheVariant) {
    PlannedWorld w;
    // id_index leads from an id to its place in types, so this gives the vein itself ware 2 before
    // the listing looks it up.
    w.table.types[static_cast<std::size_t>(w.table.id_index[kVein - assets::id::kFirst])].ware = 2;
    // Ware and flag must both match: variant 0 finds one deposit, variant 1 finds two, and the
    // flagged deposit of ware 3 adds to neither.
    w.world.islands[0].deposits = {deposit(2, 0), deposit(2, 1), deposit(2, 1), deposit(3, 1)};
    w.world.islands[1].deposits.clear();
    for (const std::uint32_t variant : {0u, 1u}) {
        w.world.planned_islands->plan.goods[0].amount = variant;
        const std::vector<RandomElement> list = random_elements(w.world, w.table);
        // Rows 0 and 1 are the natives, so the first deposit entry is row 2.
        ASSERT_EQ(list[2].kind, Kind::deposit);
        EXPECT_EQ(list[2].fixed, variant == 0 ? 1u : 2u);
    }
}

TEST(SetRandomCount, RefusesBadIndicesAndCountsAndChangesOneEntry) {
    PlannedWorld w;
    struct Case {
        Kind kind;
        std::uint64_t index;
        std::uint32_t count;
        const char* refusal;
    };
    // Natives know indices 0 and 1. Crop 12 would land on goods[16], where the treasures begin,
    // and deposit 1 and treasure 0 are unused entries. A count of 100 is one too many; 99 is
    // accepted below.
    const Case cases[] = {
        {Kind::natives, 2, 5, "no such climate"},
        {Kind::crop, 12, 5, "the plan names nothing there"},
        {Kind::deposit, 4, 5, "the plan names nothing there"},
        {Kind::deposit, 1, 5, "the plan names nothing there"},
        {Kind::treasure, 0, 5, "the plan names nothing there"},
        {Kind::deposit, 0, 100, "at most 99 at random"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const auto refused = set_random_count(w.world, c.kind, c.index, c.count);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, c.refusal);
    }

    const sim::PlannedIslands before = *w.world.planned_islands;
    auto edit = set_random_count(w.world, Kind::deposit, 2, 99);
    ASSERT_TRUE(edit.ok());
    EXPECT_EQ(edit.value()->kind(), "random_count");
    edit.value()->apply(w.world);
    // Comparing the whole plan, not just the entry, shows that no neighbouring value changed with
    // it.
    sim::PlannedIslands expected = before;
    expected.plan.goods[2].extra = 99;
    EXPECT_EQ(*w.world.planned_islands, expected);
    edit.value()->revert(w.world);
    EXPECT_EQ(*w.world.planned_islands, before);

    // Natives index 1 writes value_68 and leaves value_64 at 3. Zero is a valid count.
    auto south = set_random_count(w.world, Kind::natives, 1, 0);
    ASSERT_TRUE(south.ok());
    south.value()->apply(w.world);
    EXPECT_EQ(w.world.planned_islands->plan.value_64, 3u);
    EXPECT_EQ(w.world.planned_islands->plan.value_68, 0u);
}

TEST(ScenarioRules, ReadAndSetThroughTheDescription) {
    ObjectsWorld w;
    EXPECT_EQ(scenario_rules(w.world), std::nullopt);
    // Giving no rules to a world without a description is still a change, since applying it
    // creates the description.
    std::unique_ptr<Operation> give = set_scenario_rules(w.world, std::nullopt);
    ASSERT_NE(give, nullptr) << "a world without a description gets one";
    EXPECT_EQ(give->kind(), "scenario");
    give->apply(w.world);
    ASSERT_TRUE(w.world.scenario_info.has_value());
    EXPECT_EQ(scenario_rules(w.world), std::nullopt);
    // A null operation means there is nothing to do, so a caller must test for it before applying.
    EXPECT_EQ(set_scenario_rules(w.world, std::nullopt), nullptr) << "unchanged";

    sim::Rules rules;
    rules.ships = 7;
    std::unique_ptr<Operation> set = set_scenario_rules(w.world, rules);
    ASSERT_NE(set, nullptr);
    set->apply(w.world);
    EXPECT_EQ(scenario_rules(w.world), rules);
    EXPECT_EQ(set_scenario_rules(w.world, rules), nullptr);
    // Operations are undone in reverse: first the rules go, then the description that carried
    // them.
    set->revert(w.world);
    EXPECT_EQ(scenario_rules(w.world), std::nullopt);
    give->revert(w.world);
    EXPECT_FALSE(w.world.scenario_info.has_value());
}

}  // namespace
}  // namespace tavro::editor
