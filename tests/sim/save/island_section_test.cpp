/*
 * Checks the byte layout of the ISLE and XPLR payloads and how the two complete each other when
 * applied. Worlds are written to bytes with a chosen version and read back through one helper,
 * which also reports whether the payload was used up exactly. The payloads do not carry their
 * version, so writer and reader must be given the same one, normally the one computed from the
 * world. The last test takes both sections through apply_decoded, because only together do they
 * restore which players found a deposit.
 */
#include "sim/save/island_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/save/apply.h"
#include "sim/save/explored_section.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs a reader over the payload and hands back its value even when reading failed, so a test can
// look at what was kept. `whole` is true only if no read failed and no byte is left over; a
// payload that is too long counts as a failure as well.
template <typename T, typename Read>
T read_all(const Bytes& payload, const Read& read, bool& whole) {
    halvkit::core::ByteReader bytes(payload);
    StateIn state(bytes);
    Reader in{state};
    T value = read(in);
    whole = in.ok() && bytes.remaining() == 0;
    return value;
}

std::vector<Decoded::IslandPart> islands_of(const Bytes& payload, std::uint16_t version, bool& whole) {
    return read_all<std::vector<Decoded::IslandPart>>(
        payload, [&](Reader& in) { return read_islands(in, version); }, whole);
}

std::vector<Decoded::ExplorePart> explored_of(const Bytes& payload, std::uint16_t version, bool& whole) {
    return read_all<std::vector<Decoded::ExplorePart>>(
        payload, [&](Reader& in) { return read_explored(in, version); }, whole);
}

// An island of one crater and two deposits, everything else small.
World small_world() {
    const assets::BuildingTable table = fixture::standard_table();
    World world(600, 600);
    // The island is 300 wide and 2 high, so x values of 256 and more can occur on it, which one
    // byte cannot hold.
    WorldIsland island = fixture::make_island(7, 1, 1, 300, 2, table.by_id(fixture::kGrass));
    island.craters = {{3, 1, 5}};
    island.deposits = {{2, 4, 1, assets::SlotSet(1), 0, 9}, {3, 5, 1, assets::SlotSet(2), 1, 8}};
    EXPECT_TRUE(world.add_island(std::move(island), &table).ok());
    return world;
}

TEST(IslandSection, TheVersionWidensWithTheData) {
    // Each case changes one value and expects the narrowest version that holds it. Version 2 adds
    // 16 bytes to the fixed part and takes a crater from 4 to 6 bytes. Version 3 adds a second
    // byte for the island's number and takes each deposit from 7 to 9, so two deposits go from 14
    // to 18.
    const struct {
        const char* what;
        void (*change)(WorldIsland&);
        std::uint16_t version;
        std::size_t bytes;  // of the one island
    } cases[] = {
        {"all below 256", [](WorldIsland&) {}, 1, 113 + 4 + 14},
        {"a deer spot not in use at x 300",
         [](WorldIsland& i) {
             // The spot is stored whether it is in use or not, so its x of 300 counts towards the
             // version all the same.
             i.slots[5] = {0, 300, 0, 0};
         },
         2, 129 + 6 + 14},
        {"a crater at y 256", [](WorldIsland& i) { i.craters[0].y = 256; }, 2, 129 + 6 + 14},
        {"island 300", [](WorldIsland& i) { i.number = 300; }, 3, 130 + 6 + 18},
        {"a deposit at 256", [](WorldIsland& i) { i.deposits[1].x = 256; }, 3, 130 + 6 + 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World world = small_world();
        c.change(world.islands[0]);
        EXPECT_EQ(islands_version(world), c.version);
        const Bytes payload = fixture::payload_of([&](Writer& w) { write_islands(w, world, c.version); });
        // The 4 is the island count in front; c.bytes covers the one island with its lists.
        EXPECT_EQ(payload.size(), 4 + c.bytes);
        bool whole = false;
        const auto parts = islands_of(payload, c.version, whole);
        EXPECT_TRUE(whole);
        ASSERT_EQ(parts.size(), 1u);
        const WorldIsland& island = world.islands[0];
        EXPECT_EQ(parts[0].number, island.number);
        EXPECT_EQ(parts[0].deer_spots, island.slots);
        EXPECT_EQ(parts[0].craters, island.craters);
        EXPECT_EQ(parts[0].deposits, island.deposits);
    }
}

TEST(IslandSection, EveryValueReadsBack) {
    const fixture::SavedWorld saved;
    // Written as version 1, so the saved world's island numbers and coordinates have to fit in one
    // byte.
    const Bytes payload = fixture::payload_of([&](Writer& w) { write_islands(w, saved.world, 1); });
    bool whole = false;
    const auto parts = islands_of(payload, 1, whole);
    ASSERT_TRUE(whole);
    ASSERT_EQ(parts.size(), 2u);
    const WorldIsland& island = saved.world.islands[0];
    const Decoded::IslandPart& part = parts[0];
    EXPECT_EQ(part.census_step, 2);
    EXPECT_EQ(part.deer_spots, island.slots);
    EXPECT_EQ(part.drought_level, 3);
    EXPECT_EQ(part.drought_end_ms, 90000u);
    EXPECT_TRUE(part.drought_pending);
    EXPECT_TRUE(part.erupted);
    EXPECT_EQ(part.fertility, 0x12u);
    // Only the first eight players of a found-by set.
    ASSERT_EQ(part.deposits.size(), 2u);
    EXPECT_EQ(part.deposits[1].known.bits, 0u);
    EXPECT_EQ(part.deposits[1].known.more, nullptr);
    // 300 comes back from a version 1 payload: a deposit's value has more than one byte even there
    // and does not call for a wider version.
    EXPECT_EQ(part.deposits[0].value, 300);
}

TEST(IslandSection, CountsTheBytesCannotHold) {
    // Ten craters in a first-version payload with 30 bytes behind their count.
    Bytes payload = {1, 0, 0, 0};
    payload.insert(payload.end(), 100, 0);  // the island up to its craters
    // Ten craters of 4 bytes need 40. The count is refused as a whole: the island is still
    // returned, but with no craters rather than the seven that would fit.
    payload.insert(payload.end(), {10, 0, 0, 0});
    payload.insert(payload.end(), 30, 0);
    // Starts out true, so the check below proves that the reader reported the failure.
    bool whole = true;
    const auto parts = islands_of(payload, 1, whole);
    EXPECT_FALSE(whole);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(parts[0].craters.empty());

    // Three islands announced with five bytes behind the count: no island is made at all.
    const auto none = islands_of(Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0}, 1, whole);
    EXPECT_FALSE(whole);
    EXPECT_TRUE(none.empty());
}

TEST(ExploredSection, VersionsAndEntries) {
    World world = small_world();
    world.islands[0].explored = {true, false, true};
    // Version 1 has a single 32-bit word per deposit, enough while no player above 31 is in a set.
    EXPECT_EQ(explored_version(world), 1);
    Bytes payload = fixture::payload_of([&](Writer& w) { write_explored(w, world, 1); });
    // The count, three bools, the deposit count, one word per deposit.
    EXPECT_EQ(payload.size(), 4u + 4 + 3 + 4 + 8);
    bool whole = false;
    auto parts = explored_of(payload, 1, whole);
    EXPECT_TRUE(whole);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].explored, world.islands[0].explored);
    // The word is a bit set by player, so 2 stands for player 1 alone.
    EXPECT_EQ(parts[0].deposits[1].bits, 2u);

    // Player 40: the first word, then a word with bit 8.
    world.islands[0].deposits[1].known.insert(40);
    EXPECT_EQ(explored_version(world), 2);
    payload = fixture::payload_of([&](Writer& w) { write_explored(w, world, 2); });
    // Version 2 puts a word count before each deposit's words. The last 16 bytes start just after
    // the first deposit's count: its word 1, then the second deposit's count of 2 and its words 2
    // and 0x100.
    const Bytes entries(payload.end() - 16, payload.end());
    EXPECT_EQ(entries, (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0}));
    parts = explored_of(payload, 2, whole);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(parts[0].deposits[1] == world.islands[0].deposits[1].known);
    ASSERT_NE(parts[0].deposits[1].more, nullptr);
    EXPECT_EQ(*parts[0].deposits[1].more, std::vector<std::uint32_t>{0x100});

    // A set of no player is an empty list; trailing zero words are dropped.
    const Bytes by_hand = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                           3, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // One island with no bools and two deposits: the first with 0 words, the second with the three
    // words 5, 0, 0. `more` has to stay null for the second, just as for a set that never went
    // past its first word.
    parts = explored_of(by_hand, 2, whole);
    EXPECT_TRUE(whole);
    ASSERT_EQ(parts[0].deposits.size(), 2u);
    EXPECT_EQ(parts[0].deposits[0].bits, 0u);
    EXPECT_EQ(parts[0].deposits[1].bits, 5u);
    EXPECT_EQ(parts[0].deposits[1].more, nullptr);

    // An island without deposits: its bools and a count of 0.
    world.islands[0].deposits.clear();
    world.islands[0].explored.clear();
    EXPECT_EQ(fixture::payload_of([&](Writer& w) { write_explored(w, world, 1); }),
              (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Eight bytes an island at least.
    explored_of(Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, whole);
    // Two islands take at least 16 bytes, a u32 count of bools and one of deposits each; only 11
    // follow.
    EXPECT_FALSE(whole);
}

// ISLE keeps the first eight players of a found-by set and XPLR the whole
// set: read both and applied, a deposit found by player 9 only is found by
// player 9 again.
TEST(IslandAndExploredSections, TheFoundBySetComesBackWhole) {
    fixture::SavedWorld saved;
    World& world = saved.world;
    // Player 9 becomes the only finder, a bit outside the eight that ISLE keeps, so that section
    // alone would bring back a deposit nobody found.
    world.islands[0].deposits[1].known = assets::SlotSet();
    world.islands[0].deposits[1].known.insert(9);
    // Player 70 is bit 6 of the third word (2 * 32 + 6), which forces XPLR into version 2.
    world.islands[1].deposits[0].known.insert(70);
    const std::uint16_t islands = islands_version(world);
    const std::uint16_t explored = explored_version(world);
    const Bytes isle = fixture::payload_of([&](Writer& w) { write_islands(w, world, islands); });
    const Bytes xplr = fixture::payload_of([&](Writer& w) { write_explored(w, world, explored); });
    // The offset passes the island count, the 100 bytes before the craters, the crater count, one
    // crater, one more byte, the deposit count and the first deposit. It holds only for a version
    // 1 payload whose first island has one crater.
    EXPECT_EQ(isle[4 + 100 + 4 + 4 + 1 + 4 + 7 + 3], 0);  // the second deposit's found-by byte

    Decoded decoded;
    bool whole = false;
    decoded.islands = islands_of(isle, islands, whole);
    ASSERT_TRUE(whole);
    decoded.explored = explored_of(xplr, explored, whole);
    ASSERT_TRUE(whole);
    decoded.world.emplace();
    decoded.players = world.players;
    World loaded = world;
    // The target starts as a copy with its found-by sets and explored flags emptied, so whatever
    // matches afterwards was put there by the sections.
    for (WorldIsland& island : loaded.islands) {
        for (auto& deposit : island.deposits) deposit.known = assets::SlotSet();
        island.explored.clear();
    }
    ASSERT_TRUE(apply_decoded(loaded, decoded).ok());
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.islands[i].explored, world.islands[i].explored);
        ASSERT_EQ(loaded.islands[i].deposits.size(), world.islands[i].deposits.size());
        for (std::size_t j = 0; j < world.islands[i].deposits.size(); ++j) {
            EXPECT_TRUE(loaded.islands[i].deposits[j].known == world.islands[i].deposits[j].known);
        }
    }
    EXPECT_TRUE(loaded.islands[0].deposits[1].known.contains(9));
    EXPECT_TRUE(loaded.islands[1].deposits[0].known.contains(70));
}

}  // namespace
}  // namespace tavro::sim::save
