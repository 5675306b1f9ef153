/*
 * Calls charge_upkeep on small Worlds and checks the gold it leaves: the amounts are per minute,
 * matched to players by index, and one call takes a twelfth.
 */
#include "sim/upkeep.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "sim/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

TEST(Upkeep, ChargesATwelfthOfAMinuteAndStopsAtTheSmallestMoney) {
    constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t money;
        std::uint32_t per_minute;
        std::int32_t after;
    };
    // The division rounds down, so 4294967295 costs 357913941. From -2147483647 a charge of 2
    // would leave the 32-bit range, so the money stops at the least value instead of wrapping
    // round to a fortune.
    const Case cases[] = {
        {100, 25, 98},   // 25 a minute costs 2 every five seconds
        {100, 11, 100},  // less than 12 costs nothing
        {100, 12, 99},
        {-2147483647, 24, kLeast},
        {kLeast, 4294967295u, kLeast},
        {2147483647, 4294967295u, 2147483647 - 357913941},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        World world(8, 8);
        world.players.push_back(fixture::make_player(PlayerKind::human));
        world.players[0].gold = c.money;
        const std::vector<std::uint32_t> upkeep = {c.per_minute};
        charge_upkeep(world, upkeep);
        EXPECT_EQ(world.players[0].gold, c.after);
    }
}

TEST(Upkeep, AmountsWithoutAPlayerAreSkipped) {
    World world(8, 8);
    world.players.assign(2, fixture::make_player(PlayerKind::computer));
    world.players[0].gold = 50;
    world.players[1].gold = 50;
    // Players 0 and 1 pay 2 and 3, and the 48 finds nobody. The shorter list below charges player
    // 0 ten and leaves player 1 alone.
    charge_upkeep(world, std::vector<std::uint32_t>{24, 36, 48});
    EXPECT_EQ(world.players[0].gold, 48);
    EXPECT_EQ(world.players[1].gold, 47);
    charge_upkeep(world, std::vector<std::uint32_t>{120});
    EXPECT_EQ(world.players[0].gold, 38);
    EXPECT_EQ(world.players[1].gold, 47);
}

}  // namespace
}  // namespace tavro::sim
