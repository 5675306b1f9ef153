/*
 * Writes the climates and the islands' climate numbers of a World to a payload and reads them
 * back, in the three versions of the section. climates_version picks the version from what the
 * World holds; the payload does not carry it, so the reader must be given the same one. The size
 * checks fix what each version adds, and payloads built by hand cover what the writer does not
 * produce.
 */
#include "sim/save/climate_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/sim/save/save_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;
using IslandClimates = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

Bytes climates_written(const World& world) {
    const std::uint16_t version = climates_version(world);
    return fixture::payload_of([&](Writer& w) { write_climates(w, world, version); });
}

fixture::ReadBack<Decoded::ClimatePart> climates_read(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_climates(in, version); });
}

TEST(ClimateSection, EveryFieldInTheLowestVersionThatHoldsIt) {
    const fixture::PackagesWorld game;
    World world = game.world;
    ASSERT_EQ(climates_version(world), 3);
    const auto read = climates_read(climates_written(world), 3);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.climates, world.balance.climates);
    // An island without a climate is not in the list, which is why it goes from island 0 to island
    // 2.
    EXPECT_EQ(read.value.islands, (IslandClimates{{0, 1}, {2, 3}}));

    // Kinds of ground without shares: version 2, and no share count.
    world.balance.climates[2].shares.clear();
    ASSERT_EQ(climates_version(world), 2);
    const Bytes second = climates_written(world);
    const auto back = climates_read(second, 2);
    ASSERT_TRUE(back.whole);
    EXPECT_EQ(back.value.climates, world.balance.climates);
    world.balance.climates[1].ground.clear();
    ASSERT_EQ(climates_version(world), 1);
    const Bytes first = climates_written(world);
    // Version 2 is 20 bytes longer: a 4-byte ground count for each of the three climates and two
    // 4-byte kinds of ground.
    EXPECT_EQ(first.size() + 3 * 4, second.size() - 2 * 4);  // the ground lists and their counts
    EXPECT_TRUE(climates_read(first, 1).whole);

    // A share anywhere gives every climate its share count.
    world.balance.climates[0].shares = {{"giants", 5}};
    ASSERT_EQ(climates_version(world), 3);
    const Bytes third = climates_written(world);
    // Version 3 keeps the ground counts though no ground is left, so each climate grows by 8
    // bytes. The one share adds 11: the 4-byte length of its key, the 6 letters and the percent
    // byte.
    EXPECT_EQ(third.size(), first.size() + 3 * (4 + 4) + (4 + 6 + 1));
    const auto shared = climates_read(third, 3);
    ASSERT_TRUE(shared.whole);
    EXPECT_EQ(shared.value.climates[0].share_in("giants"), 5);
}

TEST(ClimateSection, ClimatesWithoutIslands) {
    const fixture::PackagesWorld game;
    World world = game.world;
    for (WorldIsland& island : world.islands) island.climate_index = 0;
    const Bytes payload = climates_written(world);
    // The payload ends with the island count, 0 when no island has a climate.
    EXPECT_EQ(Bytes(payload.end() - 4, payload.end()), (Bytes{0, 0, 0, 0}));
    const auto read = climates_read(payload, 3);
    ASSERT_TRUE(read.whole);
    EXPECT_TRUE(read.value.islands.empty());
}

// A name or share given twice keeps its first value.
TEST(ClimateSection, AKeyTwiceKeepsItsFirstValue) {
    // Built by hand, because shares are indexed by their key in a World and cannot hold one twice.
    const Bytes payload = fixture::payload_of([](Writer& w) {
        w.u32(1);
        w.string("p:twice");
        w.u8(1);
        w.u32(2);
        for (const char* name : {"first", "second"}) {
            w.string("en");
            w.string(name);
        }
        w.u32(0x54);
        w.u32s(std::vector<std::uint32_t>{});
        w.u8(0);
        w.u32s(std::vector<std::uint32_t>{});
        w.u32(2);
        for (const std::uint8_t percent : {30, 40}) {
            w.string("giants");
            w.u8(percent);
        }
        w.u32(0);
    });
    const auto read = climates_read(payload, 3);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.climates[0].name("en"), "first");
    EXPECT_EQ(read.value.climates[0].share_in("giants"), 30);
}

TEST(ClimateSection, DamagedClimates) {
    const fixture::PackagesWorld game;
    // Each case changes its own copy of the fixture. None takes the shares away, so the payloads
    // stay version 3, which the loop below reads them as.
    const auto changed = [&](void (*change)(World&)) {
        World world = game.world;
        change(world);
        return climates_written(world);
    };
    // Climate numbers count from 1, with 0 for none, so 3 is still the last of three climates and
    // 4 is beyond them.
    const struct {
        const char* what;
        Bytes payload;
        bool whole;
    } cases[] = {
        {"the fixture's", changed([](World&) {}), true},
        {"crops bit 0", changed([](World& w) { w.balance.climates[0].crops |= 0x01; }), false},
        {"crops bit 7", changed([](World& w) { w.balance.climates[0].crops |= 0x80; }), false},
        {"the same id twice", changed([](World& w) { w.balance.climates[1].id = "pkg:wet"; }), false},
        {"a shares key that names no kind of world",
         changed([](World& w) { w.balance.climates[2].shares["a\x7f"] = 1; }), false},
        {"climate number 3 of three", changed([](World& w) { w.islands[1].climate_index = 3; }), true},
        {"climate number 4 of three", changed([](World& w) { w.islands[1].climate_index = 4; }), false},
        {"a name count beyond the bytes", fixture::payload_of([](Writer& w) {
             w.u32(1);
             w.string("p:x");
             w.u8(0);
             // A name takes at least 8 bytes, the 32-bit lengths of its language and its text, so
             // nine would need 72.
             w.u32(9);  // 16 bytes follow, room for two names
             for (int i = 0; i < 4; ++i) w.u32(0);
         }),
         false},
        {"a byte left over",
         [&] {
             Bytes b = changed([](World&) {});
             b.push_back(0);
             return b;
         }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(climates_read(c.payload, 3).whole, c.whole);
    }
    // A climate number of 0 is never written; read, it is refused.
    const Bytes zero = fixture::payload_of([](Writer& w) {
        // No climates, then one island with its 16-bit number and a climate number of 0.
        w.u32(0);
        w.u32(1);
        w.u16(0);
        w.u8(0);
    });
    EXPECT_FALSE(climates_read(zero, 1).whole);
}

}  // namespace
}  // namespace tavro::sim::save
