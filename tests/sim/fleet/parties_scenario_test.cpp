// The neutral parties together on the sample game for ten game minutes, run
// as twins and reloaded halfway: two free traders come in at 10 s and 20 s,
// buy Westhafen's cheap tools and sell them to Halvstad; a pirate ship comes
// at 130 s and gets its cannon at 140 s, then plunders Ilse's second ship
// under the white flag (put beside it by hand), takes the cloth home and
// makes peace with her; the village's castle sends its warriors to the
// roads. The economy audit runs on every game after every tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {
namespace parties {

constexpr std::uint8_t kIlse = 0;
constexpr std::uint64_t kTenMinutes = 12'000;  // ticks of 50 ms
constexpr std::uint64_t kFlagTick = 2'900;     // 145 s: the pirate ship is armed
constexpr std::int64_t kTick = 50;

// What the first game showed, gathered between its ticks.
struct Seen {
    std::vector<std::int64_t> trader_arrivals;  // ms after the start
    std::set<std::uint32_t> traders;
    std::vector<ShipEvent> trades;  // a free trader's
    std::optional<std::uint32_t> pirate;
    std::optional<std::int64_t> pirate_at;
    std::optional<std::int64_t> armed_at;
    std::optional<ShipEvent> plunder;
    std::set<std::uint32_t> warriors;
};

void take_events(Simulation& game, Seen& seen, std::int64_t now) {
    for (const ShipEvent& e : game.take_ship_events()) {
        if (e.kind == ShipEvent::Kind::trader_arrived) {
            seen.trader_arrivals.push_back(now);
            seen.traders.insert(e.ship);
        } else if (e.kind == ShipEvent::Kind::traded && seen.traders.count(e.ship) != 0) {
            seen.trades.push_back(e);
        } else if (e.kind == ShipEvent::Kind::pirate_appeared && !seen.pirate) {
            seen.pirate = e.ship;
            seen.pirate_at = now;
        } else if (e.kind == ShipEvent::Kind::plundered && !seen.plunder) {
            seen.plunder = e;
        }
    }
    const World& world = game.world;
    if (seen.pirate && !seen.armed_at) {
        const Ship* ship = world.ship(*seen.pirate);
        if (ship != nullptr && ship->cannons != 0) seen.armed_at = now;
    }
    for (const Soldier& soldier : world.soldiers) {
        if (soldier.owner == halvwrite::kSampleNatives) seen.warriors.insert(soldier.id);
    }
}

// The first armed pirate ship is put east of the flagged ship, at rest.
void put_pirate_beside(World& world, std::uint8_t pirates, std::uint32_t victim) {
    Ship* pirate = nullptr;
    for (Ship& ship : world.ships) {
        if (ship.owner == pirates && !ship.sunk && ship.cannons != 0 && pirate == nullptr) pirate = &ship;
    }
    const Ship* flagged = world.ship(victim);
    ASSERT_NE(pirate, nullptr);
    ASSERT_NE(flagged, nullptr);
    pirate->x = static_cast<std::uint16_t>(flagged->x + 1);
    pirate->y = flagged->y;
    pirate->fine_x = pirate->x * 4096 + 2048;
    pirate->fine_y = pirate->y * 4096 + 2048;
    pirate->steps.clear();
    pirate->step_index = 0;
    pirate->activity = 0;
    world.diplomacy.relation(pirates, kIlse).peace = treaty_none;
    world.diplomacy.relation(kIlse, pirates).peace = treaty_none;
}

TEST(PartiesScenario, TradersPiratesAndWarriorsShareTenMinutesOfTheSample) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto figures = assets::FigureTable::load(sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    const World& start = loaded.value();
    ASSERT_EQ(start.first_of(FactionBehaviour::free_trader), halvwrite::kSampleFreeTraders);
    const std::uint8_t pirates = start.first_of(FactionBehaviour::pirates);
    ASSERT_EQ(pirates, halvwrite::kSamplePirates);
    std::uint32_t victim = 0;
    for (const Ship& ship : start.ships) {
        if (ship.owner == kIlse && ship.name == "Taube") victim = ship.id;
    }
    ASSERT_NE(victim, 0u);
    const auto began = static_cast<std::int64_t>(start.time_ms);

    // The computers are off: the two treaty partners, who find no island for
    // a city, would give their ships to the pirates early on.
    Rules rules;
    rules.computers = 1;
    fixture::TwinRun run(start, sample::Installation::get().buildings, figures.value(), rules);
    run.compare_every(100);
    Seen seen;
    // Before every tick: the books of every game balance, and the first
    // game's events of the tick before are gathered.
    for (std::uint64_t tick = 1; tick < kTenMinutes; ++tick) {
        run.at(tick, [&, tick](Simulation& game) {
            ASSERT_TRUE(
                fixture::expect_balanced_economy(game.logistics, game.world, "tick " + std::to_string(tick)));
            if (&game.world != &run.world()) {
                game.take_ship_events();
                return;
            }
            take_events(game, seen, static_cast<std::int64_t>(game.world.time_ms) - began);
        });
    }
    run.orders(kFlagTick, [victim](const World&) {
        ShipCommand flag;
        flag.player = kIlse;
        flag.ship = victim;
        flag.kind = 7;
        flag.white_flag = true;
        return std::vector<Command>{flag};
    });
    run.at(kFlagTick + 1,
           [pirates, victim](Simulation& game) { put_pirate_beside(game.world, pirates, victim); });
    run.run(kTenMinutes, kTenMinutes / 2);
    ASSERT_FALSE(::testing::Test::HasFailure());
    take_events(run.first(), seen, static_cast<std::int64_t>(run.world().time_ms) - began);
    const World& world = run.world();

    // Free traders: one at the first market pass, another at the second.
    ASSERT_GE(seen.trader_arrivals.size(), 2u);
    EXPECT_NEAR(seen.trader_arrivals[0], 10'000, kTick);
    EXPECT_NEAR(seen.trader_arrivals[1], 20'000, kTick);
    // They buy Westhafen's tools and sell tools to Halvstad, paying and
    // being paid as the towns' lists say.
    bool bought_at_westhafen = false;
    bool sold_at_halvstad = false;
    for (const ShipEvent& e : seen.trades) {
        if (e.detail != halvwrite::kSampleTools) continue;
        if (e.island == 1 && e.other == halvwrite::kWesthafenCity && e.value > 0) {
            bought_at_westhafen = true;
            EXPECT_EQ(e.money, e.value * halvwrite::kWesthafenToolsPrice / 32);
        }
        if (e.island == 0 && e.other == 0 && e.value < 0) {
            sold_at_halvstad = true;
            EXPECT_EQ(e.money, e.value * halvwrite::kHalvstadToolsPrice / 32);
        }
    }
    EXPECT_TRUE(bought_at_westhafen) << seen.trades.size() << " trades";
    EXPECT_TRUE(sold_at_halvstad) << seen.trades.size() << " trades";
    // Still sailing, and on their way to a town.
    std::size_t sailing = 0;
    for (const Ship& ship : world.ships) sailing += ship.free_trader != 0 && !ship.sunk ? 1 : 0;
    EXPECT_EQ(sailing, 2u);

    // Pirates: the ship at the first step after the 120-s cooldown, its
    // cannon at the next (level 0: one).
    ASSERT_TRUE(seen.pirate_at);
    ASSERT_TRUE(seen.armed_at);
    EXPECT_NEAR(*seen.pirate_at, 130'000, kTick);
    EXPECT_NEAR(*seen.armed_at, 140'000, kTick);
    ASSERT_NE(world.ship(*seen.pirate), nullptr);
    EXPECT_EQ(world.ship(*seen.pirate)->figure, 31);
    // The plunder: Taube's cloth taken, peace made, the cloth shipped into the nest.
    ASSERT_TRUE(seen.plunder);
    EXPECT_EQ(seen.plunder->ship, victim);
    EXPECT_EQ(seen.plunder->player, kIlse);
    EXPECT_EQ(seen.plunder->detail, 1);
    EXPECT_TRUE(world.ship(victim)->plundered);
    EXPECT_EQ(world.diplomacy.relation(pirates, kIlse).peace, treaty_in_force);
    const City* nest = nullptr;
    for (const City& city : world.cities) {
        if (city.owner == pirates) nest = &city;
    }
    ASSERT_NE(nest, nullptr);
    EXPECT_GT(nest->ledger.totals(halvwrite::kSampleCloth, 10)
                  .flows[static_cast<std::size_t>(GoodsFlow::shipped_in)],
              0u);

    // The village's warriors: out to its roads on the second island, no
    // more than a calm village sends.
    EXPECT_GE(seen.warriors.size(), 1u);
    EXPECT_LE(seen.warriors.size(), 3u);
    for (const Soldier& soldier : world.soldiers) {
        if (soldier.owner != halvwrite::kSampleNatives) continue;
        EXPECT_EQ(soldier.island, 1);
        EXPECT_EQ(soldier.home.kind, Target::kHalfPoint);
    }
}

}  // namespace parties
}  // namespace
}  // namespace tavro::sim
