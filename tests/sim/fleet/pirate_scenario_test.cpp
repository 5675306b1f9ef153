// The sample game's pirates: a ship comes in at the first step after the
// 120-s cooldown and gets its cannon at the next; Ilse's second ship raises
// the white flag, the pirate ship is put beside it, plunders it, takes the
// cloth home by its route and makes peace with Ilse. The economy audit runs
// along.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

constexpr std::uint8_t kIlse = 0;

TEST(PirateScenario, TheSamplesPiratesComeArmPlunderAndGoHome) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto figures = assets::FigureTable::load(sample::Installation::get().directory);
    ASSERT_TRUE(figures.ok());
    World world = loaded.value();
    ASSERT_EQ(world.scenario_value, 120u);
    // The computers are off: the two treaty partners, who find no island for
    // a city, would give their ships to the pirates early on.
    Rules rules;
    rules.computers = 1;
    Simulation game(world, sample::Installation::get().buildings, figures.value(), rules);
    const std::uint8_t pirates = game.fleet.pirates();
    ASSERT_EQ(pirates, halvwrite::kSamplePirates);
    const std::int64_t start = static_cast<std::int64_t>(world.time_ms);

    std::optional<std::uint32_t> pirate;
    std::optional<std::int64_t> appeared_at;
    std::optional<std::int64_t> armed_at;
    std::optional<std::uint32_t> victim;
    bool plundered = false;
    const auto step = [&] {
        game.tick();
        for (const ShipEvent& e : game.take_ship_events()) {
            if (e.kind == ShipEvent::Kind::pirate_appeared && !pirate) {
                pirate = e.ship;
                appeared_at = static_cast<std::int64_t>(world.time_ms) - start;
            }
            if (e.kind == ShipEvent::Kind::plundered && victim && e.ship == *victim) {
                plundered = true;
                EXPECT_EQ(e.player, kIlse);
                EXPECT_EQ(e.detail, 1);
            }
        }
        if (pirate && !armed_at && world.ship(*pirate) != nullptr && world.ship(*pirate)->cannons != 0) {
            armed_at = static_cast<std::int64_t>(world.time_ms) - start;
        }
    };
    for (int tick = 0; tick < 3000 && !armed_at; ++tick) {
        step();
        ASSERT_TRUE(fixture::expect_balanced_economy(game.logistics, world, "before the flag"));
    }
    ASSERT_TRUE(appeared_at);
    ASSERT_TRUE(armed_at);
    // The first step (10 s) arms nobody and starts the cooldown; the step at
    // 130 s brings the ship, the next arms it with one cannon (level 0).
    EXPECT_GE(*appeared_at, 129'950);
    EXPECT_LE(*appeared_at, 130'050);
    EXPECT_GE(*armed_at, 139'950);
    EXPECT_LE(*armed_at, 140'050);
    EXPECT_EQ(world.ship(*pirate)->cannons, 1);
    EXPECT_EQ(world.ship(*pirate)->figure, 31);

    // Ilse's second ship (carrying 10 t of cloth) raises the white flag, and
    // the pirate ship is put beside it.
    const Ship* second = nullptr;
    for (const Ship& ship : world.ships) {
        if (ship.owner == kIlse && ship.name == "Taube") second = &ship;
    }
    ASSERT_NE(second, nullptr);
    victim = second->id;
    ShipCommand flag;
    flag.player = kIlse;
    flag.ship = *victim;
    flag.kind = 7;
    flag.white_flag = true;
    game.submit(flag);
    step();
    ASSERT_TRUE(world.ship(*victim)->white_flag);
    Ship& p = *world.ship(*pirate);
    const Ship& v = *world.ship(*victim);
    p.x = static_cast<std::uint16_t>(v.x + 1);
    p.y = v.y;
    p.fine_x = p.x * 4096 + 2048;
    p.fine_y = p.y * 4096 + 2048;
    p.steps.clear();
    p.step_index = 0;
    p.activity = 0;
    world.diplomacy.relation(pirates, kIlse).peace = treaty_none;
    world.diplomacy.relation(kIlse, pirates).peace = treaty_none;

    const City* nest = nullptr;
    for (const City& city : world.cities) {
        if (city.owner == pirates) nest = &city;
    }
    ASSERT_NE(nest, nullptr);
    const std::uint32_t cloth_before =
        nest->stock.size() > halvwrite::kSampleCloth ? nest->stock[halvwrite::kSampleCloth] : 0;
    bool home = false;
    for (int tick = 0; tick < 6000 && !home; ++tick) {
        step();
        ASSERT_TRUE(fixture::expect_balanced_economy(game.logistics, world, "after the flag"));
        home = plundered && nest->stock.size() > halvwrite::kSampleCloth &&
               nest->stock[halvwrite::kSampleCloth] > cloth_before;
    }
    EXPECT_TRUE(plundered);
    EXPECT_TRUE(world.ship(*victim)->plundered);
    EXPECT_EQ(world.diplomacy.relation(pirates, kIlse).peace, treaty_in_force) << "the plunder made peace";
    const Ship& after = *world.ship(*pirate);
    EXPECT_TRUE(home) << "the cloth reached the nest by the pirate's route; capacity " << nest->capacity
                      << " route " << after.route_active << " stop " << int{after.route_stop}
                      << " target kind " << int{after.target.kind} << " at " << after.x << "," << after.y
                      << " cargo " << int{after.cargo[0].ware} << "/" << after.cargo[0].amount
                      << " victim cargo " << int{world.ship(*victim)->cargo[0].ware} << "/"
                      << world.ship(*victim)->cargo[0].amount;
}

}  // namespace
}  // namespace tavro::sim
