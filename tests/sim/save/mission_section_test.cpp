/*
 * Checks how a World's missions and its accomplishment are saved: what write_missions writes must
 * come back equal through read_missions, and out-of-range or damaged payloads must be refused.
 * Both directions go through small helpers over the save fixture, whose whole flag is the verdict
 * on a read. Island numbers are judged against a count passed to the reader, not against the World
 * that was written, so each test picks that limit itself. Refusal cases built from a written
 * payload or a default mission change one thing, which ties the failure to that change.
 */
#include "sim/save/mission_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes missions_written(const World& world) {
    return fixture::payload_of([&](Writer& w) { write_missions(w, world); });
}

// The islands argument is an exclusive upper limit for the island numbers in a mission: with 5,
// numbers 0 to 4 pass and 5 is refused.
fixture::ReadBack<Decoded::MissionPart> missions_read(const Bytes& payload, std::size_t islands) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_missions(in, islands); });
}

// Sets only the missions, so the payload ends in a flag of 0 unless the caller adds an outcome.
World with_missions(std::vector<Mission> missions) {
    World world(8, 8);
    world.missions = std::move(missions);
    return world;
}

TEST(MissionSection, MissionsAndTheAccomplishmentComeBack) {
    const fixture::TownsWorld towns;
    const World& world = towns.world;
    const auto read = missions_read(missions_written(world), world.islands.size());
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.missions, world.missions);
    EXPECT_EQ(read.value.accomplished, world.outcome);
    // The text byte for byte, a negative city goal through the bits of its word.
    EXPECT_EQ(read.value.missions[0].text,
              "Gr\xfc\xdf"
              "e: build a town");
    EXPECT_EQ(read.value.missions[0].city_goals[5].inhabitants, -1);

    // Nothing to save: a count of 0 and no accomplishment.
    EXPECT_EQ(missions_written(World(8, 8)), (Bytes{0, 0, 0, 0, 0}));
    const auto none = missions_read(Bytes{0, 0, 0, 0, 0}, 0);
    ASSERT_TRUE(none.whole);
    EXPECT_TRUE(none.value.missions.empty());
    EXPECT_FALSE(none.value.accomplished.has_value());
}

// The first mission of a payload changed field by field.
TEST(MissionSection, GoalsLossesAndIslandsAreChecked) {
    // 0x7FFBF is bits 0 to 18 without bit 6 (0x7FFFF - 0x40), so the two refused goals are the gap
    // and the first bit above the range.
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(Mission&);
        bool whole;
    } cases[] = {
        {"every known goal", [](Mission& m) { m.goals = 0x7FFBF; }, true},
        {"goal bit 6", [](Mission& m) { m.goals = 1u << 6; }, false},
        {"goal bit 19", [](Mission& m) { m.goals = 1u << 19; }, false},
        {"three loss conditions", [](Mission& m) { m.losses = 3; }, true},
        {"four loss conditions", [](Mission& m) { m.losses = 4; }, false},
        {"the last island",
         [](Mission& m) {
             m.islands[1].islands = {0, 4};
         },
         true},
        {"the island count", [](Mission& m) { m.islands[0].islands = {5}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mission mission;
        c.change(mission);
        const auto read = missions_read(missions_written(with_missions({mission})), 5);
        EXPECT_EQ(read.whole, c.whole);
        if (c.whole) {
            EXPECT_EQ(read.value.missions, std::vector<Mission>{mission});
        }
    }
}

TEST(MissionSection, DamagedPayloads) {
    const Bytes one = missions_written(with_missions({Mission{}}));
    World accomplished = with_missions({});
    accomplished.outcome = World::Outcome{9, 1};
    const Bytes done = missions_written(accomplished);
    // The undamaged payload must read first; otherwise the cases cut from it or appended to it
    // would prove nothing.
    ASSERT_TRUE(missions_read(done, 0).whole);
    const struct {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"fewer than four bytes", Bytes{0, 0, 0}},
        {"a count above 40 bytes a mission",
         [&] {
             Bytes b = one;
             b[0] = 4;
             return b;
         }()},
        {"the accomplishment's flag missing", Bytes(one.begin(), one.end() - 1)},
        {"the accomplishment's player missing", Bytes(done.begin(), done.end() - 1)},
        {"a byte after the accomplishment",
         [&] {
             Bytes b = done;
             b.push_back(0);
             return b;
         }()},
        {"an island list longer than its bytes",
         [&] {
             Mission m;
             m.islands[0].islands = {1};
             Bytes b = missions_written(with_missions({m}));
             // Behind the list's count: its island, ware B and its empty list,
             // the city goals, the last values and the accomplishment's flag.
             const std::size_t count = b.size() - 1 - 8 - 54 - 4 - 1 - 2 - 4;
             // 200 islands at 2 bytes each need 400 bytes, but only 70 follow the count.
             b[count] = 200;
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With 8 islands the island 1 used above is in range, so only the list's count is at
        // fault.
        EXPECT_FALSE(missions_read(c.payload, 8).whole);
    }
}

}  // namespace
}  // namespace tavro::sim::save
