/*
 * Tests what a new game is set up from: the path of the endless scenario file, the packed game id
 * and the options record. The first two are checked as results of their arguments alone, with
 * values too wide for their fields among them. The options are checked for their empty defaults
 * and for what a copy shares with its source.
 */
#include "sim/generation/new_game.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace ts = tavro::sim;

TEST(EndlessFile, NamesTheLevelAndTheLayout) {
    EXPECT_EQ(ts::endless_file(0, 0, false), "Szenes/Endlosspiel00.szs");
    EXPECT_EQ(ts::endless_file(1, 1, false), "Szenes/Endlosspiel11.szs");
    EXPECT_EQ(ts::endless_file(3, 2, true), "Szenes/Endlosspiel32.szm");
    // Both numbers are written in full, without padding or cutting: 18 characters of folder and
    // stem, twice 10 digits and 4 of extension make 42.
    EXPECT_EQ(ts::endless_file(4294967295u, 4294967295u, true).size(), 42u);
}

// The id's fields from the top down: bit 31 clear, year (3 bits), month (4),
// day (5), hour (5), minute (6), random byte (8); each value cut to its width.
TEST(NewGameId, PacksTheTimeAndARandomByte) {
    struct Row {
        std::uint32_t year, month, day, hour, minute, random;
    };
    const Row rows[] = {
        {2026, 12, 16, 8, 10, 0xAB}, {2027, 1, 1, 0, 0, 0},
        {1999, 12, 31, 23, 59, 255}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {7, 15, 31, 31, 63, 0x1FF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.year);
        std::uint32_t expected = 0;
        expected |= (r.year & 7u) << 28;
        expected |= (r.month & 15u) << 24;
        expected |= (r.day & 31u) << 19;
        expected |= (r.hour & 31u) << 14;
        expected |= (r.minute & 63u) << 8;
        expected |= r.random & 255u;
        const std::uint32_t id = ts::new_game_id(r.year, r.month, r.day, r.hour, r.minute, r.random);
        EXPECT_EQ(id, expected);
        EXPECT_EQ(id >> 31, 0u);
    }
    // A literal from outside the formula above: 2026 & 7 is 2, so the parts are 0x20000000,
    // 0x0C000000, 0x800000, 0x20000, 0xA00 and 0xAB.
    EXPECT_EQ(ts::new_game_id(2026, 12, 16, 8, 10, 0xAB), 0x2C820AABu);
}

TEST(NewGameOptions, StartEmptyAndCopyTheirCancelFlagShared) {
    const ts::NewGameOptions options;
    EXPECT_EQ(options.level, 0);
    EXPECT_EQ(options.variant, 0);
    EXPECT_EQ(options.colour, 0);
    EXPECT_EQ(options.player_name, "");
    EXPECT_FALSE(options.own_world);
    EXPECT_FALSE(options.multiplayer);

    ts::NewGameOptions first;
    first.start.cancel = std::make_shared<std::atomic<bool>>(false);
    first.own_world = ts::WorldSettings();
    first.start.package_islands.resize(2);
    first.start.package_islands[1].id = "reefs:atoll";
    first.start.climates.resize(1);
    first.start.climates[0].id = "reefs:warm";
    const ts::NewGameOptions copy = first;
    // Set after the copy was made, so the copy can only see it through the shared pointer.
    first.start.cancel->store(true);
    EXPECT_TRUE(copy.start.cancel->load());
    EXPECT_TRUE(copy.own_world);
    EXPECT_EQ(copy.start.package_islands, first.start.package_islands);
    EXPECT_EQ(copy.start.climates.at(0).id, "reefs:warm");
}
