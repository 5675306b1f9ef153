/*
 * Checks the two sections that hold the target queues and the stances of units. Both have the same
 * shape: a counted list for ships and then one for land units, each entry led by the id of its
 * unit. Writing leaves out units that have nothing to store, while reading takes entries as they
 * come and returns them by id.
 */
#include "sim/save/queue_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/save/target_io.h"
#include "tests/sim/save/save_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Queues {
    SavedQueues ships;
    SavedQueues soldiers;
};
struct Stances {
    SavedStances ships;
    SavedStances soldiers;
};

fixture::ReadBack<Queues> queues_of(const Bytes& payload) {
    return fixture::read_payload(payload, [](Reader& in) {
        Queues q;
        read_queues(in, q.ships, q.soldiers);
        return q;
    });
}

fixture::ReadBack<Stances> stances_of(const Bytes& payload) {
    return fixture::read_payload(payload, [](Reader& in) {
        Stances s;
        read_stances(in, s.ships, s.soldiers);
        return s;
    });
}

TEST(QueueSections, OnlyUnitsWithAQueueOrAStanceAreWritten) {
    const World none(8, 8);
    // Two counts of zero, four bytes each, remain when no unit has anything to write.
    EXPECT_EQ(fixture::payload_of([&](Writer& w) { write_queues(w, none); }), Bytes(8, 0));
    EXPECT_EQ(fixture::payload_of([&](Writer& w) { write_stances(w, none); }), Bytes(8, 0));

    const fixture::ForcesWorld forces;
    const World& world = forces.world;
    const auto queues = queues_of(fixture::payload_of([&](Writer& w) { write_queues(w, world); }));
    ASSERT_TRUE(queues.whole);
    EXPECT_EQ(queues.value.ships, (SavedQueues{{world.ships[0].id, world.ships[0].queue}}));
    EXPECT_EQ(queues.value.soldiers, (SavedQueues{{world.soldiers[0].id, world.soldiers[0].queue}}));
    const auto stances = stances_of(fixture::payload_of([&](Writer& w) { write_stances(w, world); }));
    ASSERT_TRUE(stances.whole);
    EXPECT_EQ(stances.value.ships, (SavedStances{{world.ships[0].id, 1}, {world.ships[1].id, 2}}));
    EXPECT_EQ(stances.value.soldiers, (SavedStances{{world.soldiers[0].id, 1}, {world.soldiers[1].id, 2}}));
}

// One ship entry of `count` targets (kind 1, x its place in the queue), no land units.
Bytes one_queue(std::uint8_t count, std::uint8_t kind = Target::kPoint) {
    return fixture::payload_of([&](Writer& w) {
        w.u32(1);
        w.u32(7);
        w.u8(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            const Target target{kind, 0, 0, k, 0, 0, 0};
            io_target(w, target);
        }
        w.u32(0);
    });
}

TEST(QueueSections, QueuesReadAsLongAsSixteenTargets) {
    const auto twenty = queues_of(one_queue(20));
    ASSERT_TRUE(twenty.whole);
    ASSERT_EQ(twenty.value.ships.size(), 1u);
    // Targets 16 to 19 are dropped but their bytes are still consumed, or the land count would be
    // read out of the middle of a target. The last one kept has x 15.
    ASSERT_EQ(twenty.value.ships[0].second.size(), 16u);
    EXPECT_EQ(twenty.value.ships[0].second[15].x, 15u);
    const auto empty = queues_of(one_queue(0));
    ASSERT_TRUE(empty.whole);
    // An entry with no targets is kept, although the writer would not have made one.
    EXPECT_EQ(empty.value.ships, (SavedQueues{{7, {}}}));
    // The target kind 7 refuses the section.
    EXPECT_FALSE(queues_of(one_queue(2, 7)).whole);
    // A count the bytes after it cannot hold at five bytes an entry, and a
    // list cut short.
    EXPECT_FALSE(queues_of(Bytes{2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}).whole);
    // One empty ship list without the land count is not a whole section.
    EXPECT_FALSE(queues_of(Bytes{0, 0, 0, 0}).whole);
    const Bytes cut = one_queue(3);
    // The ten bytes taken off are the four of the land count and six of the third target.
    EXPECT_FALSE(queues_of(Bytes(cut.begin(), cut.end() - 10)).whole);
}

TEST(QueueSections, StanceBytesAreTakenAsTheyStand) {
    // Ship 5 has stance 0xFF, ship 6 has 4 and land unit 9 has 2. No range is applied to the
    // stance byte, so 0xFF comes back as it is.
    const Bytes payload = {2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 6, 0, 0, 0, 4, 1, 0, 0, 0, 9, 0, 0, 0, 2};
    const auto read = stances_of(payload);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.ships, (SavedStances{{5, 0xFF}, {6, 4}}));
    EXPECT_EQ(read.value.soldiers, (SavedStances{{9, 2}}));
    // Without its last byte the land unit has an id but no stance.
    EXPECT_FALSE(stances_of(Bytes(payload.begin(), payload.end() - 1)).whole);
}

}  // namespace
}  // namespace tavro::sim::save
