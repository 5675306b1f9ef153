/*
 * Tests how a scenario's open choices are settled when a game starts: islands marked for random
 * fertility get their crops, and a kept island plan is rolled into real islands.
 * roll_random_fertility and roll_planned_islands are tried alone, and start_scenario is tried as
 * the step that does both. Many cases begin with kept_planned_world, which loads the sample
 * scenario without using up its plan, and then alter that world before the roll. The seed decides
 * the outcome, so equal seeds must give equal islands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/scenario_chunks.h"
#include "sim/generation/new_game.h"
#include "sim/world/load_world.h"
#include "sim/world/world.h"
#include "tests/sim/generation/generator_fixture.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/planned_game.h"

namespace tavro::sim::scenario_plans_test {
namespace {

namespace ta = tavro::assets;

// One bit for each crop, so that a fertility is a set: tobacco with sugar is 0x02 | 0x08 = 0x0A.
constexpr std::uint32_t kTobacco = 0x02, kSpices = 0x04, kSugar = 0x08, kCotton = 0x10, kWine = 0x20,
                        kCocoa = 0x40;

// The planned sample scenario with its plan kept, islands 1 marked for
// random fertility.
World kept_planned_world() {
    const auto& in = sample::Installation::get();
    WorldStart keep;
    // With keep_plan set the loaded world still holds planned_islands, which the tests need in
    // order to roll the plan themselves.
    keep.keep_plan = true;
    auto world =
        load_world(sample::file_of(halvwrite::planned_scenario()), in.buildings, in.directory, nullptr, keep);
    EXPECT_TRUE(world.ok()) << world.error().message;
    return std::move(world).value();
}

TEST(RandomFertility, TwoCropsOfTheClimateNeverSugarWithWine) {
    World world(100, 100);
    // climate_index counts from 1 and 0 means no package climate, so with a single entry index 1
    // picks climates[0] and index 9 lies beyond the list.
    world.balance.climates.resize(1);
    world.balance.climates[0].crops = kCocoa;
    const struct {
        std::uint8_t climate;
        std::uint8_t climate_index;
    } islands[] = {{0, 0}, {1, 0}, {0, 1}, {1, 9}};
    for (const auto& c : islands) {
        WorldIsland island;
        island.climate = c.climate;
        island.climate_index = c.climate_index;
        island.random_fertility = true;
        // None of these bits is one of the six crops (0x7E). The exact comparisons below therefore
        // show that a marked island's old value is replaced whole, while the unmarked island must
        // keep it.
        island.fertility = 0x1181;
        world.islands.push_back(island);
    }
    WorldIsland unmarked;
    unmarked.fertility = 0x1181;
    world.islands.push_back(unmarked);
    std::vector<std::uint32_t> south_seen;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        // Each seed rolls a fresh copy, because a roll clears the marks and a second roll of the
        // same world would find nothing to do.
        World rolled = world;
        roll_random_fertility(rolled, seed);
        const std::uint32_t north = rolled.islands[0].fertility;
        // Tobacco is in both allowed results, and sugar and wine take turns as the second crop.
        // The pair of sugar and wine, 0x28, must not come up.
        EXPECT_TRUE(north == (kTobacco | kSugar) || north == (kTobacco | kWine)) << north;
        const std::uint32_t south = rolled.islands[1].fertility;
        // Two bits, and by the next check both from the three southern crops, so the result is one
        // of 0x14, 0x44 and 0x50.
        EXPECT_EQ(__builtin_popcount(south), 2);
        EXPECT_EQ(south & ~(kSpices | kCotton | kCocoa), 0u);
        south_seen.push_back(south);
        EXPECT_EQ(rolled.islands[2].fertility, kCocoa);
        EXPECT_EQ(rolled.islands[3].fertility & ~(kSpices | kCotton | kCocoa), 0u);  // beyond the list: south
        EXPECT_EQ(rolled.islands[4].fertility, 0x1181u);
        for (const WorldIsland& island : rolled.islands) EXPECT_FALSE(island.random_fertility);
        World again = world;
        roll_random_fertility(again, seed);
        for (std::size_t i = 0; i < rolled.islands.size(); ++i)
            EXPECT_EQ(again.islands[i].fertility, rolled.islands[i].fertility);
    }
    // std::unique drops only neighbouring duplicates, hence the sort. Three distinct values mean
    // that each possible southern pair came up within the 30 seeds.
    std::sort(south_seen.begin(), south_seen.end());
    EXPECT_EQ(std::unique(south_seen.begin(), south_seen.end()) - south_seen.begin(), 3);
}

TEST(RandomFertility, OneCropClimateTakesOneDrawOnly) {
    // The draw counts show in the next island's crops: a one-crop island
    // before a north island leaves the north island as if it came first
    // after one draw.
    World one(100, 100);
    one.balance.climates.resize(1);
    one.balance.climates[0].crops = kCocoa;
    WorldIsland cocoa;
    cocoa.climate_index = 1;
    cocoa.random_fertility = true;
    WorldIsland north;
    north.random_fertility = true;
    // The order matters: islands are rolled from one stream in list order, so the cocoa island's
    // draws come before those of the north island.
    one.islands = {cocoa, north};
    roll_random_fertility(one, 11);
    EXPECT_EQ(one.islands[0].fertility, kCocoa);
    // Replays the stream by hand, so the seed must be mixed with the same constant as in
    // roll_random_fertility. A change there has to be made here too.
    PlanRandom random = PlanRandom::from_seed(11 ^ 0xF3F711A500000000ull);
    // Stands for the cocoa island's single draw. Had that island taken two, the next draw would no
    // longer name the north island's first crop.
    random.below(1);
    const std::uint32_t first = std::array{kTobacco, kSugar, kWine}[random.below(3)];
    // Only the first crop is replayed, so the test asks for its bit and leaves the second crop
    // open: a draw of 1 gives sugar, and the result must then contain 0x08.
    EXPECT_NE(one.islands[1].fertility & first, 0u);
}

TEST(StartScenario, WithoutAPlanOnlyTheFertilityIsRolled) {
    const auto& in = sample::Installation::get();
    World world(100, 100);
    WorldIsland marked;
    marked.random_fertility = true;
    world.islands = {marked};
    auto started = start_scenario(world, in.directory, in.buildings, WorldStart{}, nullptr);
    ASSERT_TRUE(started.ok()) << started.error().message;
    EXPECT_FALSE(started.value().islands[0].random_fertility);
    EXPECT_NE(started.value().islands[0].fertility, 0u);

    // A plan that is present but lists no islands must behave like no plan: the start succeeds,
    // the stored island stays the only one, and the empty plan is gone from the result.
    world.planned_islands = PlannedIslands{};
    started = start_scenario(world, in.directory, in.buildings, WorldStart{}, nullptr);
    ASSERT_TRUE(started.ok()) << started.error().message;
    EXPECT_FALSE(started.value().planned_islands.has_value());
    EXPECT_EQ(started.value().islands.size(), 1u);
}

TEST(StartScenario, RollsTheKeptPlanTheSameForTheSameSeed) {
    const auto& in = sample::Installation::get();
    World world = kept_planned_world();
    ASSERT_TRUE(world.planned_islands.has_value());
    const std::size_t stored = world.islands.size();
    world.islands.front().random_fertility = true;
    // Set by hand after loading, so finding it in the result shows that it was carried over from
    // this world and not read again from the scenario.
    world.scenario_script = "-- kept";
    WorldStart start;
    start.seed = 42;
    std::vector<std::string> warnings;
    const auto first = start_scenario(world, in.directory, in.buildings, start, &warnings);
    ASSERT_TRUE(first.ok()) << first.error().message;
    // The stored islands are joined by rolled ones, so the count must grow. The plan is then used
    // up and absent from the started world.
    EXPECT_GT(first.value().islands.size(), stored);
    EXPECT_FALSE(first.value().planned_islands.has_value());
    EXPECT_EQ(first.value().scenario_script, "-- kept");
    for (const WorldIsland& island : first.value().islands) EXPECT_FALSE(island.random_fertility);
    const auto second = start_scenario(world, in.directory, in.buildings, start, nullptr);
    ASSERT_TRUE(second.ok());
    // An ASSERT, because the loop below indexes both lists by the same position.
    ASSERT_EQ(second.value().islands.size(), first.value().islands.size());
    for (std::size_t i = 0; i < first.value().islands.size(); ++i) {
        EXPECT_EQ(first.value().islands[i].number, second.value().islands[i].number);
        EXPECT_EQ(first.value().islands[i].fertility, second.value().islands[i].fertility);
        EXPECT_EQ(first.value().islands[i].deposits, second.value().islands[i].deposits);
    }
}

TEST(RollPlannedIslands, RefusesWorldsWithoutAFittingPlan) {
    const auto& in = sample::Installation::get();
    World world(100, 100);
    auto rolled = roll_planned_islands(world, in.directory, in.buildings, WorldStart{}, nullptr);
    ASSERT_FALSE(rolled.ok());
    EXPECT_EQ(rolled.error().kind, halvkit::core::ErrorKind::damaged);
    EXPECT_EQ(rolled.error().message, "the world plans no islands");
    world.planned_islands = PlannedIslands{};
    // An entry that does not fit. The roll must answer with an error of the kind damaged instead
    // of placing anything.
    world.planned_islands->plan.islands.push_back(ta::ScenarioPlan::Island{0, 9, 0, 1, 0xFFFF, 10, 10});
    rolled = roll_planned_islands(world, in.directory, in.buildings, WorldStart{}, nullptr);
    ASSERT_FALSE(rolled.ok());
    EXPECT_EQ(rolled.error().kind, halvkit::core::ErrorKind::damaged);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(rolled.error().message.rfind("world plan: ", 0), 0u) << rolled.error().message;
}

// A world of package goods cannot be written in the original's format: its
// plan is rolled on its original scenario, or not at all without one.
TEST(RollPlannedIslands, AWorldTheOriginalCannotHoldRollsOnItsSourceOrNotAtAll) {
    const auto& in = sample::Installation::get();
    World world = kept_planned_world();
    const std::size_t stored = world.islands.size();
    ASSERT_TRUE(world.source);
    assets::OwnGood amber;
    amber.id = "pack:amber";
    amber.ware = assets::kFirstOwnWare;
    amber.price = 10;
    // One good of a package is enough to make the world impossible to write in the original's
    // format. The source loaded with the world is still there, so the first roll can fall back on
    // it.
    world.goods.own_goods.push_back(amber);
    const std::string refusal =
        "a game with goods, buildings, figures, classes or levels of packages cannot be saved for the "
        "original";
    std::vector<std::string> warnings;
    auto rolled = roll_planned_islands(world, in.directory, in.buildings, WorldStart{}, &warnings);
    ASSERT_TRUE(rolled.ok()) << rolled.error().message;
    EXPECT_GT(rolled.value().islands.size(), stored);
    // The fallback must not be silent: the warning carries the same refusal text that ends the
    // error message further down.
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "the world starts from the original's scenario: " + refusal),
              warnings.end());

    // Without the source there is nothing left to roll on, so the same world now fails, with the
    // kind unsupported and not damaged.
    world.source.reset();
    rolled = roll_planned_islands(world, in.directory, in.buildings, WorldStart{}, nullptr);
    ASSERT_FALSE(rolled.ok());
    EXPECT_EQ(rolled.error().kind, halvkit::core::ErrorKind::unsupported);
    EXPECT_EQ(rolled.error().message,
              "the islands of the plan need a world the original's files can hold: " + refusal);
}

// The package climates and each kept island's climate survive the roll, so
// the random fertility that follows draws from the package climate's crops.
TEST(StartScenario, CarriesThePackageClimatesOver) {
    const auto& in = sample::Installation::get();
    World world = kept_planned_world();
    world.balance.climates.resize(1);
    world.balance.climates[0].id = "pack:isles";
    world.balance.climates[0].like = 1;
    world.balance.climates[0].crops = kCocoa;
    // A reference into world.islands. It stays valid for the comparisons below because nothing is
    // added to or removed from that list afterwards.
    WorldIsland& kept = world.islands.front();
    kept.climate_index = 1;
    kept.random_fertility = true;
    WorldStart start;
    start.seed = 8;
    const auto started = start_scenario(world, in.directory, in.buildings, start, nullptr);
    ASSERT_TRUE(started.ok()) << started.error().message;
    EXPECT_EQ(started.value().balance.climates, world.balance.climates);
    std::size_t found = 0;
    for (const WorldIsland& island : started.value().islands) {
        if (island.number != kept.number) continue;
        ++found;
        EXPECT_EQ(island.climate_index, 1);
        // Cocoa alone can come only from the package climate. Had climate_index been lost in the
        // roll, the island would have drawn two crops of a built-in climate.
        EXPECT_EQ(island.fertility, kCocoa);
    }
    // Guards the loop above, which would pass without checking anything if the kept island were
    // missing, and also catches a number given twice.
    EXPECT_EQ(found, 1u);
}

TEST(BlankPlan, TheFirstEndlessFilesPlanOrNone) {
    generator_fixture::Installation in;
    // With no endless file in the directory the answer is an empty plan and not an error.
    EXPECT_EQ(blank_plan(in.directory), PlannedIslands{});
    // Same directory, now with the file: the second call must look again and not repeat its
    // earlier empty answer.
    in.put("Szenes/Endlosspiel00.szs", halvwrite::planned_scenario());
    const PlannedIslands plan = blank_plan(in.directory);
    EXPECT_EQ(plan.plan, halvwrite::planned_game().plan);
    EXPECT_FALSE(plan.random_table.has_value());
}

}  // namespace
}  // namespace tavro::sim::scenario_plans_test
