/*
 * Checks World's lookup of ships and soldiers by id, which goes through an index over the element
 * vectors, against what a plain search of the vector gives. A randomized run mixes adding,
 * erasing, copying and assigning worlds and compares after each step. The other tests fix single
 * rules with small numbers: how ids are handed out, when the index counts as in sync, what an
 * erasure does to it and which element a repeated id finds.
 */
#include "sim/world/id_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

// An id of 0 asks add_ship for the next free id; any other id is kept as given, even one already
// in use.
Ship ship_with(std::uint32_t id) {
    Ship ship;
    ship.id = id;
    return ship;
}

// The position a linear search finds: the first element with the id.
std::size_t linear(const std::vector<Ship>& ships, std::uint32_t id) {
    const auto it = std::find_if(ships.begin(), ships.end(), [&](const Ship& s) { return s.id == id; });
    return it == ships.end() ? IdIndex::kNone : static_cast<std::size_t>(it - ships.begin());
}

// Compares addresses, not ships, so of two ships with one id just the earlier passes. Both ends of
// the range are probed: id 0, which no stored ship keeps, and probe_limit, which the callers put
// past the counter to try misses.
void expect_matches_model(const World& world, std::uint32_t probe_limit) {
    for (std::uint32_t id = 0; id <= probe_limit; ++id) {
        const Ship* found = world.ship(id);
        const std::size_t expected = linear(world.ships, id);
        if (expected == IdIndex::kNone) {
            ASSERT_EQ(found, nullptr) << "id " << id;
        } else {
            ASSERT_EQ(found, &world.ships[expected]) << "id " << id;
        }
    }
}

TEST(IdIndex, RandomizedAgainstLinearSearch) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        World world(16, 16);
        std::vector<World> copies;
        for (int step = 0; step < 600; ++step) {
            const std::uint32_t choice = random() % 10;
            if (choice < 4) {
                world.add_ship(ship_with(0));  // ascending: the next id
            } else if (choice < 6) {
                world.add_ship(ship_with(random() % 80));  // unordered, sometimes repeated
            } else if (choice < 8) {
                const std::uint32_t modulus = 2 + random() % 5;
                // The modulus is 2 to 6. The predicate draws a random number just for ids it
                // divides, so a second call for the same ship could give another answer.
                world.erase_ships([&](const Ship& s) { return s.id % modulus == 0 && random() % 2 == 0; });
                for (std::size_t i = 1; i < world.erased_indexes.size(); ++i) {
                    ASSERT_LT(world.erased_indexes[i - 1], world.erased_indexes[i]);
                }
            } else if (choice < 9) {
                copies.push_back(world);
            } else if (!copies.empty()) {
                world = copies[random() % copies.size()];
            }
            expect_matches_model(world, world.next_ship_id + 2);
            // The newest copy is probed again while world goes on changing, so an index still tied
            // to the other world's ships would show.
            if (!copies.empty()) {
                expect_matches_model(copies.back(), copies.back().next_ship_id + 2);
            }
        }
    }
}

TEST(IdIndex, FreshIdsCountUpAndExplicitIdsRaiseTheCounter) {
    World world(4, 4);
    for (int i = 0; i < 3; ++i) {
        world.add_ship(ship_with(0));
    }
    EXPECT_EQ(world.ships[0].id, 1u);
    EXPECT_EQ(world.ships[2].id, 3u);
    EXPECT_EQ(world.next_ship_id, 4u);
    world.add_ship(ship_with(10));
    EXPECT_EQ(world.next_ship_id, 11u);
    world.add_ship(ship_with(5));
    EXPECT_EQ(world.next_ship_id, 11u);
    EXPECT_EQ(world.ship_index.synced_data, nullptr);  // a smaller id makes the index stale
    ASSERT_NE(world.ship(5), nullptr);
    EXPECT_EQ(world.ship(5), &world.ships[4]);
    // One past this id would wrap to 0, the value that asks for a fresh id, so the counter stays
    // at 11.
    world.add_ship(ship_with(0xFFFFFFFFu));
    EXPECT_EQ(world.next_ship_id, 11u);
}

TEST(IdIndex, InSyncMissDoesNotRebuild) {
    World world(4, 4);
    for (int i = 0; i < 5; ++i) {
        world.add_ship(ship_with(0));
    }
    ASSERT_NE(world.ship(3), nullptr);
    ASSERT_TRUE(world.ship_index.in_sync(world.ships, world.next_ship_id));
    // A marker entry that a rebuild would drop shows whether one happened.
    world.ship_index.entries.push_back({1000, 0});
    // Id 99 lies between the last real id 5 and the marker's 1000, so the entries are still in
    // ascending order for this miss.
    EXPECT_EQ(world.ship(99), nullptr);
    EXPECT_EQ(world.ship_index.entries.back().id, 1000u);
}

TEST(IdIndex, ErasingRenumbersTheSurvivors) {
    World world(4, 4);
    for (int i = 0; i < 5; ++i) {
        world.add_ship(ship_with(0));
    }
    ASSERT_NE(world.ship(1), nullptr);  // in sync before the erasure
    world.erase_ships([](const Ship& s) { return s.id == 2 || s.id == 4; });
    // Ids 1 to 5 stood at positions 0 to 4, so ids 2 and 4 give the old positions 1 and 3. The
    // index is in sync straight after, without a lookup in between.
    EXPECT_EQ(world.erased_indexes, (std::vector<std::uint32_t>{1, 3}));
    ASSERT_TRUE(world.ship_index.in_sync(world.ships, world.next_ship_id));
    ASSERT_EQ(world.ship_index.entries.size(), 3u);
    EXPECT_EQ(world.ship_index.entries[1].id, 3u);
    EXPECT_EQ(world.ship_index.entries[1].index, 1u);
    EXPECT_EQ(world.ship_index.entries[2].id, 5u);
    EXPECT_EQ(world.ship_index.entries[2].index, 2u);
    EXPECT_EQ(world.ship(2), nullptr);
    EXPECT_EQ(world.ship(4), nullptr);
    EXPECT_EQ(world.ship(5), &world.ships[2]);
}

TEST(IdIndex, ErasingNothingLeavesEverythingAlone) {
    World world(4, 4);
    for (int i = 0; i < 3; ++i) {
        world.add_ship(ship_with(0));
    }
    ASSERT_NE(world.ship(1), nullptr);
    const auto before = world.ships;
    int calls = 0;
    world.erase_ships([&](const Ship&) {
        ++calls;
        return false;
    });
    // One call per ship, which a predicate that counts or draws random numbers relies on.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(world.ships, before);
    EXPECT_TRUE(world.erased_indexes.empty());
    EXPECT_TRUE(world.ship_index.in_sync(world.ships, world.next_ship_id));
}

TEST(IdIndex, CopiedWorldRebuildsAndFindsEveryShip) {
    World world(4, 4);
    for (int i = 0; i < 20; ++i) {
        world.add_ship(ship_with(0));
    }
    ASSERT_NE(world.ship(7), nullptr);
    const World copy = world;
    // The copy's ships live in a buffer of their own, so the index taken over from the source does
    // not fit them. The copy is const, and its lookups must answer all the same.
    EXPECT_FALSE(copy.ship_index.in_sync(copy.ships, copy.next_ship_id));
    for (std::uint32_t id = 1; id <= 20; ++id) {
        ASSERT_EQ(copy.ship(id), &copy.ships[id - 1]);
    }
}

TEST(IdIndex, DuplicateIdsFindTheEarlierElement) {
    World world(4, 4);
    world.add_ship(ship_with(7));
    world.add_ship(ship_with(3));
    world.add_ship(ship_with(7));
    EXPECT_EQ(world.ship(7), &world.ships[0]);

    // A repeated id sits where a dense run of ids would put the next one.
    World gap(4, 4);
    for (const std::uint32_t id : {1u, 3u, 3u}) gap.add_ship(ship_with(id));
    // The second 3 stands at position 2, which is id - 1; taking that position unchecked would
    // return the later ship instead of the one at position 1.
    EXPECT_EQ(gap.ship(3), &gap.ships[1]);
    EXPECT_EQ(gap.ship(1), &gap.ships[0]);
    EXPECT_EQ(gap.ship(2), nullptr);
}

TEST(IdIndex, SoldiersUseTheirOwnCounterAndIndex) {
    World world(4, 4);
    Soldier soldier;
    world.add_soldier(soldier);
    world.add_soldier(soldier);
    world.add_ship(ship_with(0));
    EXPECT_EQ(world.soldiers[1].id, 2u);
    EXPECT_EQ(world.next_soldier_id, 3u);
    EXPECT_EQ(world.soldier(2), &world.soldiers[1]);
    // Erasing soldier 1 moves soldier 2 to position 0 and leaves ship 1, which has the same
    // number, untouched.
    world.erase_soldiers([](const Soldier& s) { return s.id == 1; });
    EXPECT_EQ(world.soldier(1), nullptr);
    EXPECT_EQ(world.soldier(2), &world.soldiers[0]);
    EXPECT_EQ(world.ship(1), &world.ships[0]);
}

}  // namespace
}  // namespace tavro::sim
