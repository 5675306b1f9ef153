// The sample's rival game running under each AI, the economy audit after
// every tick: the computer chooses Neuland, sails there, founds its city with
// its ship's cargo and within three game minutes the city has its Kontor,
// roads with a plaza, a market, a fisher on the bay, a woodcutter by the
// forest and houses, all of them its own orders; and the game runs alike in
// twins, a codec-fed twin and a game reloaded during the voyage, and over
// fifteen minutes one reloaded while the town is built.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/figure_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/simulation.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/rival_game.h"

namespace tavro::sim::rival_scenario_test {
namespace {

// Simulation ticks in one game minute: 60000 milliseconds divided by the length of a tick.
constexpr std::uint64_t kMinuteTicks = 60000 / Simulation::kTickMs;
constexpr std::uint16_t kNeuland = 0;  // the World's only island
constexpr std::uint8_t kComputer = halvwrite::kRivalComputer;

Rules ai_rules(bool classic) {
    Rules rules;
    rules.bugs.classic_ai = classic;
    return rules;
}

// A fatal ASSERT cannot be used in a function that returns a value, so a failed load is recorded
// with EXPECT and a 1 x 1 world is returned in its place.
World rival_world() {
    const sample::Loaded loaded = sample::load_installed(halvwrite::kRivalScenarioPath);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? loaded.value() : World(1, 1);
}

// The pointer leads into the simulation's own list of players, so callers look it up afresh after
// a tick instead of keeping it. It is null when the player has no record.
const ai::AiPlayer* record_of(const Simulation& sim, std::uint8_t player) {
    for (const ai::AiPlayer& p : sim.computers.state->players) {
        if (p.player == player) return &p;
    }
    return nullptr;
}

// What stands in the computer's city on Neuland, by the buildings' origins.
struct Town {
    int kontors = 0;
    int roads = 0;
    int plazas = 0;
    int markets = 0;
    int fishers = 0;
    int woodcutters = 0;
    int houses = 0;
    int trees_by_woodcutters = 0;
    // Buildings of those kinds whose origin no item of an accepted order named.
    int not_ordered = 0;
};

// Whether an accepted order of the computer named a building at (x, y).
bool ordered_at(const std::vector<BuildOrder>& accepted, std::uint32_t x, std::uint32_t y) {
    for (const BuildOrder& order : accepted) {
        for (const BuildItem& item : order.items) {
            // Only the coordinates are compared, neither the building type nor the island; Neuland
            // is the only island here.
            if (item.x == static_cast<std::int32_t>(x) && item.y == static_cast<std::int32_t>(y)) return true;
        }
    }
    return false;
}

// Walks every cell of the island and counts what belongs to the given city. With an empty accepted
// list every counted building ends up in not_ordered, so a caller passing none must not read that
// field.
Town town_of(const World& world, const assets::BuildingTable& table, std::uint8_t city,
             const std::vector<BuildOrder>& accepted) {
    Town t;
    const IslandMap& map = world.islands[kNeuland].map;
    // Takes signed 64-bit coordinates because the square round a woodcutter can reach past the
    // island's edge. The bounds test has to come before the casts: -1 would turn into 4294967295.
    const auto is_tree = [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || y < 0 || x >= map.width || y >= map.height) return false;
        const assets::BuildingType* type = type_of_graphic(
            table, map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).graphic);
        return type != nullptr && type->ware == ai::town_ware::kTrees;
    };
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            if (map.cell(x, y).city != city) continue;
            const SubTile at = map.sub_tile(table, x, y);
            const assets::BuildingType* type = at.type;
            // Counts a building at its origin only. A 2 x 2 house at (10, 10) fills four cells,
            // and the other three name (10, 10) as their origin and are skipped.
            if (type == nullptr || at.x != x || at.y != y) continue;
            const std::int32_t made = type->production_kind;
            // Roads and plazas are left out, so not_ordered says nothing about them. A woodcutter
            // is known by making wood from trees, not by its production kind.
            const bool counted = made == ai::town_prod::kKontor || made == ai::town_prod::kMarket ||
                                 made == ai::town_prod::kFishery || made == ai::town_prod::kHouse ||
                                 (type->ware == ai::town_ware::kWood && type->raw == ai::town_ware::kTrees);
            if (counted && !ordered_at(accepted, x, y)) ++t.not_ordered;
            if (type->production_kind == ai::town_prod::kKontor) ++t.kontors;
            if (type->production_kind == ai::town_prod::kMarket) ++t.markets;
            if (type->production_kind == ai::town_prod::kFishery) ++t.fishers;
            if (type->production_kind == ai::town_prod::kHouse) ++t.houses;
            if (type->kind == ai::town_kind::kRoad) ++t.roads;
            if (type->kind == ai::town_kind::kSquare) ++t.plazas;
            if (type->ware == ai::town_ware::kWood && type->raw == ai::town_ware::kTrees) {
                ++t.woodcutters;
                const std::int64_t r = type->radius;
                // The square runs one tile further down and right, as for a reach of r round a 2 x
                // 2 footprint: r = 3 covers -3 to +4, eight tiles a side. A tree within reach of
                // two woodcutters counts twice.
                for (std::int64_t ty = y - r; ty <= y + r + 1; ++ty) {
                    for (std::int64_t tx = x - r; tx <= x + r + 1; ++tx)
                        t.trees_by_woodcutters += is_tree(tx, ty);
                }
            }
        }
    }
    return t;
}

TEST(RivalScenario, TheComputerFoundsItsTownOnNeulandWithinThreeMinutes) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        World world = rival_world();
        const assets::BuildingTable& table = sample::Installation::get().buildings;
        const assets::FigureTable figures = sample::installed_figures();
        // Noted before the first tick, so that the founding order can be compared with the ship
        // the computer started with. Should it own several, the last in the list is taken.
        std::optional<std::uint32_t> settler;
        for (const Ship& ship : world.ships) {
            if (ship.owner == kComputer) settler = ship.id;
        }
        ASSERT_TRUE(settler);
        // The simulation works on this world in place, which is why the audit and the final counts
        // below read world directly.
        Simulation sim(world, table, figures, ai_rules(classic));
        std::vector<BuildOrder> accepted;
        bool others = false;
        // The watch sees other commands and refused orders too, and passes over both. It holds
        // accepted and others by reference, so they must outlive the last tick.
        sim.computers.engine->order_watch = [&](const Command& order, const CommandResult& result) {
            const auto* b = std::get_if<BuildOrder>(&order);
            if (b == nullptr || !result.accepted) return;
            if (b->player == kComputer) {
                accepted.push_back(*b);
            } else {
                others = true;
            }
        };
        bool chose_neuland = false;
        for (std::uint64_t tick = 0; tick < 3 * kMinuteTicks; ++tick) {
            sim.tick();
            // Stops at the first tick that does not balance, since the following ones would most
            // likely only repeat the same failure thousands of times.
            ASSERT_TRUE(
                fixture::expect_balanced_economy(sim.logistics, world, "tick " + std::to_string(tick)));
            const ai::AiPlayer* p = record_of(sim, kComputer);
            // Latched over all ticks, so the test does not depend on what the settlement record
            // holds at the end.
            if (p != nullptr && p->settlement.island == kNeuland) chose_neuland = true;
        }
        EXPECT_TRUE(chose_neuland);
        // Must be fatal: front() on an empty vector is undefined.
        ASSERT_FALSE(accepted.empty());
        EXPECT_EQ(accepted.front().island, kNeuland);
        EXPECT_EQ(accepted.front().ship, settler) << "the Kontor is paid from the ship";
        EXPECT_FALSE(others);
        // The pointer into world.cities stays good because no tick runs after this.
        const City* city = nullptr;
        for (const City& c : world.cities) {
            if (c.island == kNeuland && c.owner == kComputer) city = &c;
        }
        ASSERT_NE(city, nullptr);
        const Town t = town_of(world, table, city->number, accepted);
        // Exactly one Kontor, while the other kinds have lower bounds only, as their number may
        // differ between the two AIs.
        EXPECT_EQ(t.kontors, 1);
        EXPECT_GE(t.roads, 1);
        EXPECT_GE(t.plazas, 1);
        EXPECT_GE(t.markets, 1);
        EXPECT_GE(t.fishers, 1);
        EXPECT_GE(t.woodcutters, 1);
        // This is the sum over all woodcutters, not a minimum for each.
        EXPECT_GE(t.trees_by_woodcutters, 8) << "the woodcutter stands by its trees";
        EXPECT_GE(t.houses, 4);
        EXPECT_EQ(t.not_ordered, 0) << "every building of the town is one the computer ordered";
    }
}

TEST(RivalScenario, TheGameRunsAlikeInTwinsAndReloadedDuringTheVoyage) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        const World world = rival_world();
        const assets::FigureTable figures = sample::installed_figures();
        fixture::TwinRun run(world, sample::Installation::get().buildings, figures, ai_rules(classic));
        // Tick 200 has to fall while the ship is under way. The check of sailing_at_reload guards
        // this: if the voyage became shorter or started later, the reload would no longer cover a
        // saved voyage.
        constexpr std::uint64_t kReload = 200;
        bool sailing_at_reload = false;
        run.at(kReload - 1, [&sailing_at_reload](Simulation& sim) {
            const ai::AiPlayer* p = record_of(sim, kComputer);
            sailing_at_reload = p != nullptr && p->settlement.sailing;
        });
        run.compare_every(10);
        run.run(10 * kMinuteTicks, kReload);
        // The two twins, the codec-fed twin and the reloaded game; a smaller number would mean
        // that one of the comparisons never took place.
        ASSERT_EQ(run.games(), 4u);
        EXPECT_TRUE(sailing_at_reload) << "the settlement record is saved with the ship on its way";
        bool founded = false;
        for (const City& c : run.world().cities)
            founded = founded || (c.island == kNeuland && c.owner == kComputer);
        EXPECT_TRUE(founded);
    }
}

// The town's first stages over fifteen minutes, the game reloaded halfway
// while the computer builds: the twins, the codec-fed twin and the reloaded
// game stay alike, and the town has its fisher and its market.
TEST(RivalScenario, TheTownsFirstStagesRunAlikeInTwinsAndReloadedHalfway) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        const World world = rival_world();
        const assets::BuildingTable& table = sample::Installation::get().buildings;
        const assets::FigureTable figures = sample::installed_figures();
        fixture::TwinRun run(world, table, figures, ai_rules(classic));
        constexpr std::uint64_t kTicks = 15 * kMinuteTicks;
        bool founded_at_reload = false;
        // Looks at the record one tick before the reload at seven and a half minutes. If the city
        // were not founded by then, this test would reload before the town exists and miss the
        // building stage.
        run.at(kTicks / 2 - 1, [&founded_at_reload](Simulation& sim) {
            const ai::AiPlayer* p = record_of(sim, kComputer);
            founded_at_reload = p != nullptr && p->has_city;
        });
        run.compare_every(10);
        run.run(kTicks, kTicks / 2);
        ASSERT_EQ(run.games(), 4u);
        EXPECT_TRUE(founded_at_reload) << "the game is saved with the town under way";
        const City* city = nullptr;
        for (const City& c : run.world().cities) {
            if (c.island == kNeuland && c.owner == kComputer) city = &c;
        }
        ASSERT_NE(city, nullptr);
        // No orders were collected in this run, so the list is empty and not_ordered is left
        // unchecked; only the counts of standing buildings matter.
        const Town t = town_of(run.world(), table, city->number, {});
        EXPECT_GE(t.markets, 1);
        EXPECT_GE(t.fishers, 1);
        EXPECT_GE(t.houses, 4);
    }
}

}  // namespace
}  // namespace tavro::sim::rival_scenario_test
