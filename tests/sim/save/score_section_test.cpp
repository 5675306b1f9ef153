/*
 * Writes and reads the score section in both of its forms and applies decoded scores to a world.
 * Version 1 holds a player's four counters in two bytes each and version 2 in four; scores_version
 * picks the form, and the clocks of the cities follow the counters. The reader has to be given the
 * version the writer used, since the counters are laid out differently.
 */
#include "sim/save/score_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/save/apply.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The version is the caller's and need not be the one scores_version picks, so a test can write
// the narrow form for a world that asks for the wide one.
Bytes scores_written(const World& world, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_scores(w, world, version); });
}

// whole is false when the payload ends too early and also when bytes are left over.
fixture::ReadBack<Decoded::ScorePart> scores_read(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_scores(in, version); });
}

// Two players, no cities.
World two_players() {
    World world(8, 8);
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer)};
    return world;
}

TEST(ScoreSection, CountersWidenWhenOneNeedsIt) {
    World world = two_players();
    world.players[0].scores = {65535, 1, 2, 3};
    ASSERT_EQ(scores_version(world), 1);
    // Four bytes of player count, 2 * 4 counters of two bytes and four bytes of city count make
    // 24. 65535 is the most that two bytes hold.
    EXPECT_EQ(scores_written(world, 1),
              (Bytes{2, 0, 0, 0, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // One counter above 65535 widens all of them: 4 + 2 * 16 + 4 = 40 bytes.
    world.players[1].scores[3] = 65536;
    ASSERT_EQ(scores_version(world), 2);
    const Bytes wide = scores_written(world, 2);
    EXPECT_EQ(wide.size(), 4u + 2 * 16 + 4);
    const auto read = scores_read(wide, 2);
    ASSERT_TRUE(read.whole);
    ASSERT_EQ(read.value.counters.size(), 2u);
    EXPECT_EQ(read.value.counters[1].values, (std::array<std::uint32_t, 4>{0, 0, 0, 65536}));
    EXPECT_TRUE(read.value.city_clocks.empty());
    // The world still holds 65536 for player 1, so the comparison is with player 0, whose counters
    // fit in two bytes.
    const auto narrow = scores_read(scores_written(world, 1), 1);
    ASSERT_TRUE(narrow.whole);
    EXPECT_EQ(narrow.value.counters[0].values, (std::array<std::uint32_t, 4>{65535, 1, 2, 3}));
}

// A growth value below 0 and a growing-since time keep their bits.
TEST(ScoreSection, CityClocksKeepTheirSigns) {
    const fixture::TownsWorld towns;
    ASSERT_EQ(scores_version(towns.world), 2);
    const auto read = scores_read(scores_written(towns.world, 2), 2);
    ASSERT_TRUE(read.whole);
    ASSERT_EQ(read.value.counters.size(), towns.world.players.size());
    EXPECT_EQ(read.value.counters[0].values, towns.world.players[0].scores);
    ASSERT_EQ(read.value.city_clocks.size(), 3u);
    EXPECT_EQ(read.value.city_clocks[0], (Decoded::ScorePart::CityClock{0, 0, -3, 120'000}));
    EXPECT_EQ(read.value.city_clocks[1], (Decoded::ScorePart::CityClock{1, 2, 0, 0}));
}

// A clock of a city the cities' section did not bring is passed over.
TEST(ScoreSection, AClockOfNoCityIsSkipped) {
    fixture::SavedWorld saved;
    World world = saved.world;
    Decoded d;
    d.world.emplace();
    d.islands.emplace();
    for (const WorldIsland& island : world.islands) {
        Decoded::IslandPart& part = d.islands->emplace_back();
        part.number = island.number;
        part.deposits = island.deposits;
    }
    d.players = world.players;
    d.cities = {fixture::make_city(0, 0, 0)};
    d.scores.emplace().counters.resize(2);
    // The first two numbers pick the city. 0 and 1 fit none, which is no error; 0 and 0 fit the
    // city made above, which gets -7 and -1.
    d.scores->city_clocks = {{0, 1, 5, 5}, {0, 0, -7, -1}};
    ASSERT_TRUE(apply_decoded(world, d).ok());
    ASSERT_EQ(world.cities.size(), 1u);
    EXPECT_EQ(world.cities[0].monument_credit, -7);
    EXPECT_EQ(world.cities[0].monument_time, -1);
}

TEST(ScoreSection, DamagedPayloads) {
    const World world = two_players();
    const Bytes narrow = scores_written(world, 1);
    // narrow is 24 bytes long. Read as version 2, its two players would need 32 bytes of counters
    // where 20 are left.
    const struct {
        const char* what;
        Bytes payload;
        std::uint16_t version;
    } cases[] = {
        {"fewer than four bytes", Bytes{0, 0}, 1},
        {"two players in version 2's counters", narrow, 2},
        {"the city count missing", Bytes(narrow.begin(), narrow.end() - 4), 1},
        {"a clock cut off", Bytes{0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0}, 1},
        {"a byte after the last clock",
         [&] {
             Bytes b = narrow;
             b.push_back(0);
             return b;
         }(),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(scores_read(c.payload, c.version).whole);
    }
}

}  // namespace
}  // namespace tavro::sim::save
