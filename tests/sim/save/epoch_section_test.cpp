/*
 * Checks the bytes that hold the World's epoch and one epoch per island, then what the loader does
 * with them. The payload is an epoch byte, a four-byte count and entries of island number and
 * epoch, the number taking one byte in version 1 and two in version 2. Worlds from
 * numbered_islands are written and read back, hand-made payloads try masking and length, and the
 * last test puts decoded epochs into a World through apply_decoded.
 */
#include "sim/save/epoch_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/save/apply.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes epochs_written(const World& world, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_epochs(w, world, version); });
}

fixture::ReadBack<Decoded::EpochPart> epochs_read(const Bytes& payload, std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_epochs(in, version); });
}

// Islands of those numbers, island i at epoch i % 8.
World numbered_islands(std::initializer_list<std::uint16_t> numbers) {
    const assets::BuildingTable table = fixture::standard_table();
    World world(64, 8);
    std::uint32_t x = 0;
    for (const std::uint16_t number : numbers) {
        WorldIsland island = fixture::make_island(number, x, 0, 4, 4);
        // The size is taken before the island is added, so the first one gets epoch 0.
        island.epoch = static_cast<std::uint8_t>(world.islands.size() % 8);
        (void)world.add_island(std::move(island), &table);
        x += 5;
    }
    world.island_epoch = 6;
    return world;
}

TEST(EpochSection, IslandNumbersOfTwoBytesWidenEveryEntry) {
    World narrow = numbered_islands({1, 2, 255});
    EXPECT_EQ(epochs_version(narrow), 1);
    EXPECT_EQ(epochs_written(narrow, 1), (Bytes{6, 3, 0, 0, 0, 1, 0, 2, 1, 255, 2}));
    // 256 is the first number that needs two bytes, written low byte first as 0, 1; the entries of
    // 1 and 2 widen with it.
    World wide = numbered_islands({1, 2, 256});
    EXPECT_EQ(epochs_version(wide), 2);
    EXPECT_EQ(epochs_written(wide, 2), (Bytes{6, 3, 0, 0, 0, 1, 0, 0, 2, 0, 1, 0, 1, 2}));
    const auto read = epochs_read(epochs_written(wide, 2), 2);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.epoch, 6);
    EXPECT_EQ(read.value.islands,
              (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{1, 0}, {2, 1}, {256, 2}}));
    // Without islands: the epoch and a count of 0.
    World none(8, 8);
    EXPECT_EQ(epochs_written(none, epochs_version(none)), (Bytes{0, 0, 0, 0, 0}));
}

TEST(EpochSection, EpochsKeepTheirLowThreeBits) {
    // 9 & 7 = 1 and 15 & 7 = 7.
    const auto read = epochs_read(Bytes{9, 1, 0, 0, 0, 4, 15}, 1);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.epoch, 1);
    EXPECT_EQ(read.value.islands, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{4, 7}}));
}

TEST(EpochSection, ShortOrLongPayloadsAreDamaged) {
    // Version 1 needs 5 + 2 * count bytes and version 2 needs 5 + 3 * count. The fourth case has 9
    // bytes, right for two entries in version 1 but short of the 11 that version 2 needs.
    const struct {
        const char* what;
        Bytes payload;
        std::uint16_t version;
    } cases[] = {
        {"nothing", {}, 1},
        {"no count", {1, 0, 0}, 1},
        {"two entries of one byte too few", {1, 2, 0, 0, 0, 1, 1, 2}, 1},
        {"version 2 entries are three bytes", {1, 2, 0, 0, 0, 1, 0, 1, 2}, 2},
        {"a byte behind the entries", {1, 1, 0, 0, 0, 1, 1, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(epochs_read(c.payload, c.version).whole);
    }
    EXPECT_TRUE(epochs_read(Bytes{1, 2, 0, 0, 0, 1, 1, 2, 3}, 1).whole);
}

// Applied by island number: both copies of a known island's epoch change,
// an unknown number is passed over, islands without an entry keep theirs.
TEST(EpochSection, TheLoaderMatchesIslandsByNumber) {
    World world = numbered_islands({1, 2, 256});
    Decoded d;
    d.world.emplace();
    d.islands.emplace();
    for (const WorldIsland& island : world.islands) d.islands->emplace_back().number = island.number;
    d.players.emplace();
    // The entries give island 1 epoch 4, island 7 epoch 5 and island 256 epoch 6; the World has no
    // island 7.
    d.epochs = epochs_read(Bytes{3, 3, 0, 0, 0, 1, 0, 4, 7, 0, 5, 0, 1, 6}, 2).value;
    // Set after reading, since the reader would have masked it already: apply_decoded itself has
    // to bring 11 down to 11 & 7 = 3.
    d.epochs->epoch = 11;
    ASSERT_TRUE(apply_decoded(world, d).ok());
    EXPECT_EQ(world.island_epoch, 3);
    EXPECT_EQ(world.islands[0].epoch, 4);
    EXPECT_EQ(world.islands[0].header().epoch, 4);
    EXPECT_EQ(world.islands[1].epoch, 1);  // no entry
    EXPECT_EQ(world.islands[2].epoch, 6);
    EXPECT_EQ(world.islands[2].header().epoch, 6);
}

}  // namespace
}  // namespace tavro::sim::save
