/*
 * Builds and carries out undoable changes to an island's crop set and to its random-fertility
 * flag. The two set functions read the world without changing it: they refuse a missing island or
 * a value already there, and otherwise return an Operation holding the island's index and the
 * values it needs. Apply and revert find the island anew by that index on each call, so no pointer
 * into the world's list is kept.
 */
#include "editor/fertility.h"

#include <limits>
#include <string>

#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Result;

namespace {

// Null for an index beyond the list, which makes apply and revert leave the world as it is.
sim::WorldIsland* island_of(sim::World& world, std::uint64_t island) {
    return island < world.islands.size() ? &world.islands[island] : nullptr;
}

// Islands are counted from 1 for the user; the largest index has no u64
// successor, so its number is written out.
Error no_island(std::uint64_t island) {
    const std::string number = island == std::numeric_limits<std::uint64_t>::max()
                                   ? "18446744073709551616"
                                   : std::to_string(island + 1);
    return Error{ErrorKind::not_found, "no island " + number};
}

}  // namespace

void FertilityEdit::apply(sim::World& world) {
    if (sim::WorldIsland* isle = island_of(world, island)) {
        isle->fertility = after;
    }
}

void FertilityEdit::revert(sim::World& world) {
    if (sim::WorldIsland* isle = island_of(world, island)) {
        isle->fertility = before;
    }
}

void RandomFertilityEdit::apply(sim::World& world) {
    if (sim::WorldIsland* isle = island_of(world, island)) {
        isle->random_fertility = flag;
    }
}

void RandomFertilityEdit::revert(sim::World& world) {
    if (sim::WorldIsland* isle = island_of(world, island)) {
        // Negating is the exact inverse only because set_random_fertility refuses a flag the
        // island already has; otherwise apply would change nothing and revert would still flip it.
        isle->random_fertility = !flag;
    }
}

Result<std::unique_ptr<Operation>> set_fertility(const sim::World& world, std::uint64_t island,
                                                 std::uint32_t crops) {
    if (island >= world.islands.size()) {
        return no_island(island);
    }
    const std::uint32_t current = world.islands[island].fertility;
    if (current == crops) {
        return Error{ErrorKind::damaged, "the island grows these crops already"};
    }
    return std::unique_ptr<Operation>(std::make_unique<FertilityEdit>(island, current, crops));
}

Result<std::unique_ptr<Operation>> set_random_fertility(const sim::World& world, std::uint64_t island,
                                                        bool flag) {
    if (island >= world.islands.size()) {
        return no_island(island);
    }
    if (world.islands[island].random_fertility == flag) {
        return Error{ErrorKind::damaged, "the island's fertility is so already"};
    }
    return std::unique_ptr<Operation>(std::make_unique<RandomFertilityEdit>(island, flag));
}

}  // namespace tavro::editor
