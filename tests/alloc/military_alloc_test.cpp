// The combat index is rebuilt every tick its fighters change and ranked by
// every soldier and tower: once its working lists have grown, neither
// allocates.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/forces/combat.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/military_fixture.h"

namespace tavro::sim {
namespace {

using fixture::Battlefield;

TEST(MilitaryAllocations, AWarmCombatUpdateAndRankAllocateNothing) {
    Battlefield field({fixture::open_ground(40, 40)}, 64);
    field.war(0, 1);
    for (int k = 0; k < 200; ++k) {
        // Two crowds facing each other, more than 32 around many of them.
        field.soldier(static_cast<std::uint8_t>(k % 2), fixture::kSwordsman, 10 + (k % 20),
                      10 + k / 20 + (k % 2) * 4);
    }
    field.ship(0, fixture::kWarship, 30, 45, 5, 0);
    field.building(fixture::kFieldTower, 0, 20, 20, 1);
    field.military.update_towers(0);
    const Target first = Battlefield::soldier_target(field.world.soldiers.front().id);
    // One soldier steps to and fro, so that updates rebuild the index and
    // the ones between find it as it was.
    std::int32_t& stepper = field.world.soldiers.back().x;
    const auto step = [&stepper](int i) {
        if (i % 2 == 0) {
            stepper += i % 4 == 0 ? 2048 : -2048;
        }
    };
    field.combat.update();  // warm-up, at both places
    step(0);
    field.combat.update();
    step(2);
    field.combat.update();
    const Fighter me = field.combat.fighter(first);
    ASSERT_FALSE(field.combat.hostiles(first).empty());
    (void)field.combat.rank(me, field.combat.hostiles(first), me.range + 64);
    std::size_t ranked = 0;
    const auto stats = tavro_test::count_allocations([&] {
        for (int i = 0; i < 6; ++i) {
            step(i);
            field.combat.update();
            ranked += field.combat.rank(me, field.combat.hostiles(first), me.range + 64).size();
        }
    });
    EXPECT_EQ(stats.count, 0u);
    EXPECT_GT(ranked, 0u);
}

}  // namespace
}  // namespace tavro::sim
