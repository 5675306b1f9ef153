/*
 * Tests the edits that set an island's crop bits and its random-crops flag. The tests build the
 * same small world, ask for edits by zero-based island index, and check either the refusal or the
 * world after perform, undo and redo through a History. The last test skips the functions that
 * check the index and applies edit objects straight to the world.
 */
#include "editor/fertility.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/history.h"
#include "sim/world/world.h"
#include "tests/editor/editor_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using halvkit::core::ErrorKind;

// Three islands: the first grows crops 0, 2 and 9, the second has its crops
// rolled at random.
sim::World three_islands() {
    sim::World world(100, 40);
    for (std::uint16_t i = 0; i < 3; ++i) {
        world.islands.push_back(
            sim::fixture::make_island(static_cast<std::uint16_t>(20 + i), 30u * i, 0, 10, 10));
    }
    // Bit n stands for crop n: 0x200 + 0x4 + 0x1 sets bits 9, 2 and 0. The refusal test passes the
    // same mask to ask for no change.
    world.islands[0].fertility = 0x205;
    world.islands[1].random_fertility = true;
    return world;
}

TEST(Fertility, Refusals) {
    const sim::World world = three_islands();
    const sim::World before = world;
    struct Case {
        const char* name;
        halvkit::core::Result<std::unique_ptr<Operation>> result;
        ErrorKind kind;
        const char* text;
    };
    const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    // The edits are all requested here, while the table is filled, so the loop below only looks at
    // finished results. Messages count islands from one, so index 3 gives "no island 4".
    Case cases[] = {
        {"crops of island index 3", set_fertility(world, 3, 1), ErrorKind::not_found, "no island 4"},
        {"the flag of island index 3", set_random_fertility(world, 3, true), ErrorKind::not_found,
         "no island 4"},
        {"the largest index", set_fertility(world, last, 1), ErrorKind::not_found,
         "no island 18446744073709551616"},
        {"the crops it grows", set_fertility(world, 0, 0x205), ErrorKind::damaged,
         "the island grows these crops already"},
        {"no crops on an island without", set_fertility(world, 2, 0), ErrorKind::damaged,
         "the island grows these crops already"},
        {"random already", set_random_fertility(world, 1, true), ErrorKind::damaged,
         "the island's fertility is so already"},
        {"fixed already", set_random_fertility(world, 0, false), ErrorKind::damaged,
         "the island's fertility is so already"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.result.ok());
        EXPECT_EQ(c.result.error().kind, c.kind);
        EXPECT_EQ(c.result.error().message, c.text);
    }
    EXPECT_EQ(fixture::world_differences(before, world), std::vector<std::string>{});
}

TEST(Fertility, NoCropsAtAllAndBackExactly) {
    sim::World world = three_islands();
    auto edit = set_fertility(world, 0, 0);
    ASSERT_TRUE(edit.ok());
    EXPECT_EQ(edit.value()->kind(), "island_fertility");
    EXPECT_EQ(edit.value()->memory(), sizeof(FertilityEdit));
    History history(1u << 20);
    // The move empties the edit's pointer, so kind and memory have to be read before this.
    history.perform(world, std::move(edit.value()));
    EXPECT_EQ(world.islands[0].fertility, 0u);
    history.undo(world);
    EXPECT_EQ(world.islands[0].fertility, 0x205u);
    history.redo(world);
    EXPECT_EQ(world.islands[0].fertility, 0u);
    // Performing and redoing on island 0 must leave its neighbour's mask at 0.
    EXPECT_EQ(world.islands[1].fertility, 0u);
}

TEST(Fertility, RandomFlagBothWays) {
    // Island 0 starts fixed and island 1 random, so the two rounds cover switching on and
    // switching off.
    for (const std::uint64_t island : {0, 1}) {
        SCOPED_TRACE(island);
        sim::World world = three_islands();
        const sim::World before = world;
        // The opposite of the present flag, since asking for the same value is refused.
        const bool flag = !world.islands[island].random_fertility;
        auto edit = set_random_fertility(world, island, flag);
        ASSERT_TRUE(edit.ok());
        EXPECT_EQ(edit.value()->kind(), "island_random_fertility");
        EXPECT_EQ(edit.value()->memory(), sizeof(RandomFertilityEdit));
        History history(1u << 20);
        history.perform(world, std::move(edit.value()));
        EXPECT_EQ(world.islands[island].random_fertility, flag);
        history.undo(world);
        EXPECT_EQ(fixture::world_differences(before, world), std::vector<std::string>{});
    }
}

// An edit made for an island that is gone changes nothing.
TEST(Fertility, EditsOfAnIslandThatIsGoneDoNothing) {
    sim::World world = three_islands();
    const sim::World before = world;
    // Index 7 is past the three islands; set_fertility would refuse it, so the edits are
    // constructed directly.
    FertilityEdit crops(7, 1, 2);
    RandomFertilityEdit flag(7, true);
    crops.apply(world);
    flag.apply(world);
    flag.revert(world);
    crops.revert(world);
    EXPECT_EQ(fixture::world_differences(before, world), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavro::editor
