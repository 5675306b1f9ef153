// The map input prunes the selection every frame; while every selected unit
// stays, pruning allocates nothing.
#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/alloc/allocation_counter.h"
#include "ui/unit_selection.h"

namespace tavro::ui {
namespace {

TEST(UnitSelectionAllocations, PruningAnUnchangedSelectionAllocatesNothing) {
    sim::World world(200, 200);
    std::vector<UnitRef> units;
    for (std::uint32_t i = 0; i < 4096; ++i) {
        sim::Soldier soldier;
        soldier.x = static_cast<std::int32_t>((i % 64) * 4096);
        soldier.y = static_cast<std::int32_t>((i / 64) * 4096);
        world.add_soldier(soldier);
        units.push_back(UnitRef{UnitRef::kSoldier, world.soldiers.back().id});
    }
    UnitSelection selection;
    selection.set(world, units);
    EXPECT_FALSE(selection.prune(world));  // warm-up: the World's id index is built
    const auto stats = tavro_test::count_allocations([&] {
        for (int i = 0; i < 10; ++i) EXPECT_FALSE(selection.prune(world));
    });
    EXPECT_EQ(stats.count, 0u);
    EXPECT_EQ(selection.units.size(), 4096u);
}

}  // namespace
}  // namespace tavro::ui
