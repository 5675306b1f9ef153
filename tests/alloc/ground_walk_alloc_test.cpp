// A warm ground walk allocates nothing: its parent, step and queue arrays
// are the engine's, kept from one walk to the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

TEST(GroundWalkAllocations, AWarmWalkAllocatesNothing) {
    fixture::town::Town t(std::vector<std::string>(30, std::string(40, 't')));
    t.row(16, 2, 37);
    Engine::GroundWalk& walk = t.e().ground;
    std::int64_t visited = 0;
    const std::function<void(int, int, int)> visit = [&visited](int, int, int) { ++visited; };
    ASSERT_TRUE(t.e().walk_ground(t.p(), walk, visit));
    const std::int64_t cold = visited;
    ASSERT_GT(cold, 1000);
    const auto warm = tavro_test::count_allocations([&] {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.e().walk_ground(t.p(), walk, visit));
    });
    EXPECT_EQ(warm.count, 0u);
    EXPECT_EQ(visited, 4 * cold);
}

}  // namespace
}  // namespace tavro::sim::ai
