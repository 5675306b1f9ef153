/*
 * Checks the saved form of the computer players' state: the bytes a version writes, what comes
 * back from them, how the version is chosen and which input is refused. The tests turn a State
 * into bytes with written and back with read, and measure the result against as_kept, which works
 * out separately what a version loses. Where the writer cannot make the bytes a test needs, Out
 * makes them by hand or the test patches written ones at offsets counted from the layout. A change
 * to the layout therefore touches as_kept and those offsets too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/ai/ai_state_io.h"
#include "tests/sim/ai/ai_fixture.h"

namespace tavro::sim::ai {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes made by hand.
struct Out {
    Bytes bytes;
    // Returning the object lets calls be chained in the order in which the bytes shall stand.
    Out& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Out& u16(std::uint16_t v) {
        // The low byte goes first: 10000 is 0x2710 and becomes 0x10, 0x27.
        return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
    }
    Out& u32(std::uint32_t v) {
        // The low half goes first, so the whole number is little-endian, whatever the byte order
        // of the machine.
        return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
    }
};

// The bytes do not name their version, so the reader must be told the one used here.
Bytes written(const State& state, std::uint16_t version) {
    halvkit::core::ByteWriter out;
    write_state(out, state, version);
    return out.bytes;
}

std::optional<State> read(const Bytes& bytes, std::uint16_t version) {
    halvkit::core::ByteReader in(bytes);
    State state;
    // Bytes left over count as a failure. Without this a reader that skipped a field at the end
    // would still seem to succeed.
    if (!read_state(in, version, state) || in.remaining() != 0) return std::nullopt;
    return state;
}

// The record as a version keeps it: what the version lacks at its defaults.
AiPlayer as_kept(AiPlayer p, std::uint16_t version) {
    const AiPlayer fresh;
    // Each condition resets what its version brought, and they add up: version 12 passes only the
    // last two and loses arming and the three colony fields, while version 1 passes them all.
    if (version < 3) p.yard_wanted = fresh.yard_wanted;
    if (version < 4) {
        p.search.claim_x = fresh.search.claim_x;
        p.search.claim_y = fresh.search.claim_y;
    }
    if (version < 5) {
        // The built-in slots below this index are kept by the older versions as well; only the
        // later ones are cleared, in the record and in its plans.
        for (std::size_t i = kBuiltInSlots; i < kSlotIds; ++i) p.built_slots[i] = false;
        for (CityPlan& c : p.plans) {
            for (std::size_t i = kBuiltInSlots; i < kSlotIds; ++i) c.slots[i] = {};
        }
    }
    if (version < 6) {
        // Only the upper half is lost. The filled record's mask 0x2'0000'0001 becomes 1 and its
        // first plan's flags 0x1'0000'0013 become 0x13.
        p.search.mask &= 0xFFFFFFFF;
        for (CityPlan& c : p.plans) c.flags &= 0xFFFFFFFF;
    }
    if (version < 7) {
        // The default of these fields is -1, since 0 is a value in use.
        p.search.move_x = p.search.move_lack = -1;
        for (CityPlan& c : p.plans) c.move_x = c.move_lack = -1;
    }
    if (version < 8) p.style_seed = 0;
    if (version < 9) {
        p.fleet_changed_at = 0;
        p.left_islands.clear();
    }
    if (version < 10) {
        p.character = p.goal = 0;
        p.next_strategy = p.goal_changed_at = 0;
        p.stances.clear();
    }
    if (version < 11) {
        p.war_target = fresh.war_target;
        p.war_started = p.war_next_look = p.war_ended = 0;
        p.war_looks = 0;
        p.war_measure = 0;
    }
    if (version < 12) {
        p.settlement.load_started = 0;
        p.settlement.load_mode = false;
    }
    if (version < 13) p.arming = false;
    if (version < 14) {
        p.settlement.colony_crop = 0;
        p.settlement.colony_since = 0;
        p.settlement.colony_ship = 0;
    }
    return p;
}

State rich_state() {
    State s;
    s.players = {fixture::filled_record(1, 6), fixture::filled_record(4, 6)};
    // The second record differs from the first in its flag and lacks both optional values, so that
    // the present and the absent form are each written and read.
    s.players[1].pirate = false;
    s.players[1].castle_island.reset();
    s.players[1].plans[0].doctor_tile.reset();
    s.top_era = 3;
    // The last time is above 4294967295, so it survives only if all 64 bits are saved.
    s.island_watch = {{5000}, {0}, {123456789012}};
    s.watch_cursor = 2;
    s.ready = true;
    return s;
}

TEST(AiStateIo, AnEmptyReadyStateIsFourteenBytesOfVersionFive) {
    State s;
    s.ready = true;
    EXPECT_EQ(state_version(s), 5);
    // Four bytes for the number of records, one for the era, four for the number of watch times,
    // four for the cursor and one for the ready flag, which alone is not zero.
    EXPECT_EQ(written(s, 5), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    const std::optional<State> back = read(written(s, 5), 5);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
}

TEST(AiStateIo, EveryVersionKeepsItsFieldsAndLeavesTheOthersAtTheirDefaults) {
    const State s = rich_state();
    for (std::uint16_t version = 1; version <= kMaxStateVersion; ++version) {
        SCOPED_TRACE(version);
        const std::optional<State> back = read(written(s, version), version);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(back->players.size(), 2u);
        // The size was asserted just before, as back->players[i] would otherwise reach past the
        // end.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(back->players[i], as_kept(s.players[i], version)) << "record " << i;
        }
        EXPECT_EQ(back->top_era, s.top_era);
        EXPECT_EQ(back->island_watch, s.island_watch);
        EXPECT_EQ(back->watch_cursor, s.watch_cursor);
        EXPECT_TRUE(back->ready);
    }
    // The newest version keeps all, the survey slots and a doctor at (0, 0) too.
    const std::optional<State> newest = read(written(s, kMaxStateVersion), kMaxStateVersion);
    ASSERT_TRUE(newest.has_value());
    const AiPlayer& p = newest->players[0];
    // Compared with the source itself and not through as_kept, so a mistake in as_kept cannot hide
    // a loss here.
    EXPECT_EQ(p, s.players[0]);
    EXPECT_TRUE(p.built_slots[210]);
    EXPECT_EQ(p.plans[0].slots[254], (SlotState{1, 1, 1}));
    EXPECT_EQ(p.plans[0].doctor_tile, (GuardPost{0, 0}));
}

TEST(AiStateIo, SlotArraysHoldFiftyFiveEntriesUnlessALaterSlotIsInUse) {
    State s;
    s.players.resize(2);
    s.players[0].plans.resize(3);
    // From version 5 each of the 2 + 3 arrays adds only its count of 55.
    const std::size_t base = written(s, 5).size();
    // Both sizes hold the same 55 entries per array; the difference is five counts of four bytes,
    // 20 in all.
    EXPECT_EQ(base, written(s, 4).size() + 5 * 4);
    s.players[1].built_slots[100] = true;       // up to slot 100: 46 more entries of a byte
    s.players[0].plans[2].slots[60].fails = 1;  // up to slot 60: 6 more of six bytes
    // Together 82 bytes more. Each array grows by itself, as the other three stay at 55 entries.
    EXPECT_EQ(written(s, 5).size(), base + 46 + 6 * 6);
}

// The first byte where the two forms of one state differ.
std::size_t first_difference(const Bytes& a, const Bytes& b) {
    // When one form is the beginning of the other, the result is the length of the shorter one.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

TEST(AiStateIo, TheVersionIsTheNewestWhoseMarkerIsInUse) {
    // A marker is a field whose use raises the version. Other fields of that version do not:
    // load_mode alone stays at version 5 and is lost, and with a war the version rises to 11,
    // which still lacks it. For move_x a 0 is already use, as its default is -1, and for
    // left_islands one entry is enough, whatever it holds.
    struct Case {
        const char* name;
        std::function<void(AiPlayer&)> change;
        std::uint16_t version;
        // A field that version does not keep: back at its default after a save.
        std::function<bool(const AiPlayer&)> lost;
    };
    // For cases where the version keeps the changed field; the check then adds nothing to the
    // reading back itself.
    const auto nothing_lost = [](const AiPlayer&) { return true; };
    // clang-format off
    const Case cases[] = {
        {"nothing", [](AiPlayer&) {}, 5, nothing_lost},
        {"colony_since", [](AiPlayer& p) { p.settlement.colony_since = 1; }, 14, nothing_lost},
        {"arming", [](AiPlayer& p) { p.arming = true; }, 13, nothing_lost},
        {"load_started", [](AiPlayer& p) { p.settlement.load_started = 1; }, 12, nothing_lost},
        {"war_target", [](AiPlayer& p) { p.war_target = 1; }, 11, nothing_lost},
        {"war_ended", [](AiPlayer& p) { p.war_ended = 1; }, 11, nothing_lost},
        {"character", [](AiPlayer& p) { p.character = 1; }, 10, nothing_lost},
        {"fleet_changed_at", [](AiPlayer& p) { p.fleet_changed_at = 1; }, 9, nothing_lost},
        {"left_islands", [](AiPlayer& p) { p.left_islands = {{0, 0}}; }, 9, nothing_lost},
        {"style_seed", [](AiPlayer& p) { p.style_seed = 1; }, 8, nothing_lost},
        {"search move_x", [](AiPlayer& p) { p.search.move_x = 0; }, 7, nothing_lost},
        {"plan move_x", [](AiPlayer& p) { p.plans.resize(1); p.plans[0].move_x = 0; }, 7, nothing_lost},
        {"search mask", [](AiPlayer& p) { p.search.mask = 1ull << 32; }, 6, nothing_lost},
        {"plan flags", [](AiPlayer& p) { p.plans.resize(1); p.plans[0].flags = 1ull << 40; }, 6, nothing_lost},
        {"load_mode alone", [](AiPlayer& p) { p.settlement.load_mode = true; }, 5,
         [](const AiPlayer& p) { return !p.settlement.load_mode; }},
        {"load_mode with a war", [](AiPlayer& p) { p.settlement.load_mode = true; p.war_target = 1; }, 11,
         [](const AiPlayer& p) { return !p.settlement.load_mode && p.war_target == 1; }},
        {"goal alone", [](AiPlayer& p) { p.goal = 2; }, 5, [](const AiPlayer& p) { return p.goal == 0; }},
        {"war_started alone", [](AiPlayer& p) { p.war_started = 9; }, 5,
         [](const AiPlayer& p) { return p.war_started == 0; }},
        {"colony_crop alone", [](AiPlayer& p) { p.settlement.colony_crop = 255; }, 5,
         [](const AiPlayer& p) { return p.settlement.colony_crop == 0; }},
        {"search move_lack alone", [](AiPlayer& p) { p.search.move_lack = 3; }, 5,
         [](const AiPlayer& p) { return p.search.move_lack == -1; }},
        {"a mask of 32 bits", [](AiPlayer& p) { p.search.mask = 0xFFFFFFFF; }, 5,
         [](const AiPlayer& p) { return p.search.mask == 0xFFFFFFFF; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s;
        s.players.resize(2);
        // The change goes into the second record while the first stays at its defaults, so a
        // version judged by the first record alone would be wrong.
        c.change(s.players[1]);
        const std::uint16_t version = state_version(s);
        EXPECT_EQ(version, c.version);
        const std::optional<State> back = read(written(s, version), version);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(c.lost(back->players[1]));
    }
    // Without any record the version is still 5, which is the lowest that these cases produce.
    EXPECT_EQ(state_version(State{}), 5);
}

// A version-1 payload keeps attack plans after the moods and a byte before
// each island's watch time; both are read and dropped.
TEST(AiStateIo, VersionOnesAttackPlansAndWatchBytesAreSkipped) {
    State s;
    s.players = {fixture::filled_record(1, 6)};
    s.island_watch = {{77}, {88}};
    s.ready = true;
    const Bytes without = written(s, 1);

    // The attack-plan count sits just before the record's tail: the
    // diplomacy timer, the relations seen and changed, the ship notes and the
    // two fleet figures; then come the era, the watch list, cursor and flag.
    const AiPlayer& p = s.players[0];
    // With six relations and two ship notes this is 4 + 4 + 6 + 1 + 4 + 32 + 4 + 4 = 59 bytes. The
    // second 4 is the count before the relations, and the 4 after the single byte is the count of
    // ship notes.
    const std::size_t record_tail =
        4 + 4 + p.relations_seen.size() + 1 + 4 + 16 * p.ship_notes.size() + 4 + 4;
    // Each of the two watch entries takes nine bytes in version 1, one byte and a time of eight,
    // which makes 28 for the whole tail.
    const std::size_t state_tail = 1 + 4 + 2 * 9 + 4 + 1;
    const std::size_t count_at = without.size() - state_tail - record_tail - 4;
    // The writer puts a count of zero here. Finding it confirms the offsets before anything is cut
    // out at this place.
    ASSERT_EQ(Bytes(without.begin() + static_cast<long>(count_at),
                    without.begin() + static_cast<long>(count_at) + 4),
              (Bytes{0, 0, 0, 0}));

    Out plans;
    // The number of plans, which replaces the zero count.
    plans.u32(2);
    // bool, u16, u8, u32, two posts, u8, u32, one candidate, u32, u32, u32, u8
    plans.u8(1).u16(3).u8(4).u32(5);
    // Two posts follow their count, each as two 16-bit numbers.
    plans.u32(2).u16(1).u16(2).u16(3).u16(4);
    plans.u8(6).u32(7);
    plans.u32(1).u32(8).u32(9).u8(10);
    plans.u32(11).u32(12).u32(10000).u8(13);
    // and one with empty lists
    plans.u8(0).u16(0).u8(0).u32(0).u32(0).u8(0).u32(0).u32(0).u32(0).u32(0).u32(0).u8(0);
    Bytes with(without.begin(), without.begin() + static_cast<long>(count_at));
    with.insert(with.end(), plans.bytes.begin(), plans.bytes.end());
    // The + 4 leaves out the old count, as plans already begins with its own.
    with.insert(with.end(), without.begin() + static_cast<long>(count_at) + 4, without.end());
    // The watch bytes, made by hand: 0x7F before the first time, 0x01 before the second.
    const std::size_t watch_at = with.size() - state_tail + 1 + 4;
    // Counted from the end of the longer bytes, past the era and the count of times. The writer
    // left a zero, so the byte changed next is the extra one and not part of a time.
    ASSERT_EQ(with[watch_at], 0);
    with[watch_at] = 0x7F;
    // Nine bytes on, at the start of the second entry.
    with[watch_at + 9] = 0x01;

    const std::optional<State> back = read(with, 1);
    ASSERT_TRUE(back.has_value());
    // Equality here shows that the reader passed over both plans to the exact byte; one byte too
    // many or too few would shift the fields after them.
    EXPECT_EQ(back->players[0], as_kept(p, 1));
    EXPECT_EQ(back->island_watch, s.island_watch);
    // The same bytes as version 2 are no state at all.
    EXPECT_FALSE(read(with, 2).has_value());
}

TEST(AiStateIo, CountsTheBytesCannotHoldFailBeforeAnythingIsMade) {
    Out huge;
    // The layout of an empty state in 14 bytes, but with a count of over four billion records.
    huge.u32(0xFFFFFFFF).u8(0).u32(0).u32(0).u8(1);
    State s;
    halvkit::core::ByteReader in(huge.bytes);
    EXPECT_FALSE(read_state(in, 14, s));
    // The list must still be empty: making room for the count before comparing it with the bytes
    // at hand could use up the memory.
    EXPECT_TRUE(s.players.empty());

    // The built slots' count, found where versions 4 and 5 part.
    State one;
    one.players.resize(1);
    one.players[0].built_slots[0] = true;
    const Bytes v5 = written(one, 5);
    // Version 5 has the count where version 4 goes straight on to the entries, so the first
    // difference is the count's lowest byte.
    const std::size_t at = first_difference(v5, written(one, 4));
    ASSERT_EQ(v5[at], 55);
    // One below the smallest count, one above the largest, none at all, and the largest a 32-bit
    // number can be.
    for (const std::uint32_t count : {54u, 257u, 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        Bytes bad = v5;
        // Written low byte first, like the other numbers: 257 becomes 1, 1, 0, 0. The entries
        // behind it stay as they were.
        bad[at] = static_cast<std::uint8_t>(count);
        bad[at + 1] = static_cast<std::uint8_t>(count >> 8);
        bad[at + 2] = static_cast<std::uint8_t>(count >> 16);
        bad[at + 3] = static_cast<std::uint8_t>(count >> 24);
        EXPECT_FALSE(read(bad, 5).has_value());
    }
    for (const std::uint32_t count : {55u, 256u}) {
        SCOPED_TRACE(count);
        State wide = one;
        // Using slot 54 or 255 makes the writer itself produce 55 or 256 entries, the two ends of
        // the accepted range.
        wide.players[0].built_slots[count - 1] = true;
        EXPECT_TRUE(read(written(wide, 5), 5).has_value());
    }
}

}  // namespace
}  // namespace tavro::sim::ai
