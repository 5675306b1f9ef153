// The computer players' warm tick and their world queries allocate nothing,
// and loading their saved part allocates by what the bytes hold, never by the
// counts they claim.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/figure_table.h"
#include "halvkit/core/byte_io.h"
#include "sim/ai/ai_state.h"
#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

// A loaded sample game with its simulation. The simulation is built from the world and the
// figures, and members are initialised in the order they are declared, so both must stay above it.
struct ComputersGame {
    World world;
    assets::FigureTable figures = sample::installed_figures();
    Simulation sim;

    ComputersGame()
        : world(sample::load(halvwrite::sample_game()).value()),
          sim(world, sample::Installation::get().buildings, figures, Rules{}) {}
};

TEST(ComputersAllocations, AWarmTickAllocatesNothing) {
    ComputersGame game;
    // Warm once the first logistics rounds have made the notes of the ships.
    for (int tick = 0; tick < 1000; ++tick) game.sim.computers.tick(50);
    // Makes sure that there are computer players to tick; with none, the zero below would prove
    // nothing.
    ASSERT_EQ(game.sim.computers.state->players.size(), 4u);
    const auto ticks = tavro_test::count_allocations([&] {
        for (int tick = 0; tick < 400; ++tick) game.sim.computers.tick(50);
    });
    EXPECT_EQ(ticks.count, 0u);
}

TEST(ComputersAllocations, TheWorldQueriesAllocateNothing) {
    ComputersGame game;
    // The engine is asked directly and without any tick before it, so the queries must do without
    // allocating even in a freshly loaded game.
    ai::Engine& engine = *game.sim.computers.engine;
    const City* westhafen = game.world.city(1, halvwrite::kWesthafenCity);
    ASSERT_NE(westhafen, nullptr);
    const IslandMap& map = game.world.islands[westhafen->island].map;
    std::uint64_t sum = 0;
    const auto queries = tavro_test::count_allocations([&] {
        // Both loops start at -1 and include the height or width itself, so a ring of tiles just
        // outside the map is asked for too: on a map 40 wide, x runs from -1 to 40.
        for (std::int32_t y = -1; y <= static_cast<std::int32_t>(map.height); ++y) {
            for (std::int32_t x = -1; x <= static_cast<std::int32_t>(map.width); ++x) {
                sum += static_cast<std::uint64_t>(engine.tile(westhafen->island, x, y).kind + 1);
            }
        }
        for (std::uint8_t ware = 0; ware < 32; ++ware) {
            sum += engine.supply(*westhafen, ware) + engine.demand(*westhafen, ware);
        }
        std::uint32_t share = 0;
        sum += engine.free_land(westhafen->island, westhafen->number, &share) + share;
        sum += engine.kontor_level(*westhafen) + engine.population(*westhafen, 0);
    });
    EXPECT_EQ(queries.count, 0u);
    // The sum uses the answers, and being above zero shows that the queries found something.
    EXPECT_GT(sum, 0u);
}

TEST(ComputersAllocations, AWarmCensusAndACachedBudgetAllocateNothing) {
    ComputersGame game;
    for (int tick = 0; tick < 200; ++tick) game.sim.computers.tick(50);
    ai::Engine& engine = *game.sim.computers.engine;
    const ai::AiPlayer* computer = nullptr;
    for (const ai::AiPlayer& p : game.sim.computers.state->players) {
        // No break: the last player who is not a pirate is kept.
        if (!p.pirate) computer = &p;
    }
    ASSERT_NE(computer, nullptr);
    // The test works outside a tick, so it sets the flag by hand for the calls below and clears it
    // once they are done.
    engine.in_tick = true;
    // The first census and the first budget are made before counting, which leaves their memory
    // and the cached budget in place.
    ASSERT_NE(engine.census(), nullptr);
    engine.gold_budget(*computer);
    const auto warm = tavro_test::count_allocations([&] {
        // Only the census is marked stale. It has to be taken again in the memory it kept, while
        // the budget is asked for a second time with nothing else changed.
        engine.world_census.valid = false;
        // These checks are part of the counted work, so they must not allocate either when they
        // pass.
        EXPECT_NE(engine.census(), nullptr);
        EXPECT_TRUE(engine.world_census.valid);
        engine.gold_budget(*computer);
    });
    engine.in_tick = false;
    EXPECT_EQ(warm.count, 0u);
}

TEST(ComputersAllocations, ClaimedCountsAllocateNothingLarge) {
    ComputersGame game;
    // 2^32 - 1 records claimed, 10 bytes given.
    const std::vector<std::uint8_t> payload = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    halvkit::core::ByteReader in(payload);
    bool loaded = true;
    const auto stats = tavro_test::count_allocations([&] { loaded = game.sim.computers.load(in, 14).ok(); });
    EXPECT_FALSE(loaded);
    // The limit is on the largest single request, not on the number of them, so small allocations
    // on the failing path are allowed. Room for the claimed records, even at one byte each, would
    // be a request of 4 GB.
    EXPECT_LT(stats.largest, 4096u);
}

}  // namespace
}  // namespace tavro::sim
