// A skirmish in a running Simulation: the person's swordsmen and musketeers
// beside their town's watch tower, a pirate troop of swordsmen and a cannon on
// the island's east side. They fight it out deterministically.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/simulation.h"
#include "tests/sim/battle_tables.h"
#include "tests/sim/twin_harness.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

namespace fx = tavro::sim::fixture;

constexpr std::uint8_t kPirateSeat = 2;

struct Skirmish {
    assets::BuildingTable table = fx::battle_table();
    assets::FigureTable figures = fx::battle_figures();
    World world{64, 48};

    Skirmish() {
        world.players = {fx::make_player(PlayerKind::human), fx::make_player(PlayerKind::computer),
                         fx::make_player(PlayerKind::nobody, 2)};
        const std::vector<std::string> rows(20, std::string(36, 'g'));
        EXPECT_TRUE(world.add_island(fx::painted_island(1, 2, 2, table, rows), &table).ok());
        EXPECT_TRUE(
            world.islands[0].map.load(*table.by_id(fx::kFieldTower), 8, 8, 0, 0, 0, 0, false, 0).ok());
        EXPECT_TRUE(
            world.islands[0].map.load(*table.by_id(fx::kFieldClinic), 4, 12, 0, 0, 0, 0, false, 0).ok());
        world.diplomacy.reset(world.players, world.factions);
        world.towers.push_back(Tower{0, 8, 8, 0, fx::kTowerFigure, 0, 0, 0, 0xFFFF});
        const std::uint16_t people[5] = {fx::kSwordsman, fx::kSwordsman, fx::kSwordsman, fx::kMusketeer,
                                         fx::kMusketeer};
        for (int k = 0; k < 5; ++k) soldier(0, people[k], 24 + 2 * k, 22, 1);
        // A second line of musketeers behind them.
        for (int k = 0; k < 4; ++k) soldier(0, fx::kMusketeer, 24 + 2 * k, 18, 1);
        const std::uint16_t pirates[5] = {fx::kSwordsman, fx::kSwordsman, fx::kSwordsman, fx::kSwordsman,
                                          fx::kCannon};
        for (int k = 0; k < 5; ++k) soldier(kPirateSeat, pirates[k], 50 + 2 * (k % 3), 20 + 2 * (k / 3), 0);
    }

    void soldier(std::uint8_t owner, std::uint16_t figure, std::int32_t cx, std::int32_t cy,
                 std::uint8_t aggressive) {
        Soldier s;
        s.owner = owner;
        s.figure = figure;
        s.x = cx * 2048 + 1024;
        s.y = cy * 2048 + 1024;
        s.island = 0;
        s.aggressive = aggressive;
        world.add_soldier(s);
    }
};

TEST(Skirmish, ThePiratesFallWithShotsHitsAndCounts) {
    Skirmish skirmish;
    Simulation sim(skirmish.world, skirmish.table, skirmish.figures, Rules{});
    std::vector<std::uint32_t> kinds(16, 0);
    std::uint32_t most_plans = 0;
    for (int tick = 0; tick < 1200; ++tick) {
        const std::uint64_t from = sim.military_events.next_position();
        sim.tick();
        most_plans = std::max(most_plans, sim.military.plans_this_tick());
        const EventBuffer<MilitaryEvent>& buffer = sim.military_events;
        for (std::uint64_t at = std::max(from, buffer.dropped); at < buffer.next_position(); ++at) {
            ++kinds[static_cast<std::size_t>(buffer.entries[at - buffer.dropped].kind)];
        }
    }
    EXPECT_GT(kinds[0], 0u);  // fired
    EXPECT_GT(kinds[1], 0u);  // landed
    EXPECT_GT(kinds[2], 0u);  // killed
    EXPECT_LE(most_plans, Military::kPlansPerTick);
    const bool pirates_left = std::any_of(skirmish.world.soldiers.begin(), skirmish.world.soldiers.end(),
                                          [](const Soldier& s) { return s.owner == kPirateSeat; });
    EXPECT_FALSE(pirates_left);

    EXPECT_GT(skirmish.world.players[0].scores[0], 0u);
    EXPECT_GT(skirmish.world.players[kPirateSeat].scores[1], 0u);
}

TEST(Skirmish, TwinsFightAlikeAndAReloadedGameJoinsWhileSoldiersAreTurnedAway) {
    Skirmish skirmish;
    // Far from the fight, in the island's south-west.
    for (int k = 0; k < 12; ++k) skirmish.soldier(0, fx::kSwordsman, 5 + 2 * (k % 6), 38 - 2 * (k / 6), 0);
    fx::TwinRun twins(skirmish.world, skirmish.table, skirmish.figures, Rules{});
    // Twelve soldiers want plans in the tick before the reload: four are turned away.
    twins.at(599, [](Simulation& sim) {
        for (Soldier& s : sim.world.soldiers) {
            if (s.owner == 0 && s.y / 2048 >= 36) {
                s.target = Target{Target::kHalfPoint, 0, 0, 60, 12, 0, 0};
                s.activity = Military::kIdle;
            }
        }
    });
    twins.at(600, [](Simulation& sim) { EXPECT_NE(sim.military.resume_id, Military::kNobody); });
    twins.compare_every(50);
    twins.run(1200, 600);
}

}  // namespace
}  // namespace tavro::sim
