#include "sim/save/ledger_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A ware's record: its number and flag, two counter arrays and 108 samples.
constexpr std::size_t ware_size(std::size_t flows) {
    return 2 + flows * 8 + 108 * (flows * 2 + 4);
}
constexpr std::size_t kHistorySize = 4 + 108 * 13 * 4 + 13 * 8;

Bytes ledgers_written(const World& world, std::uint16_t version) {
    return fixture::payload_of([&](Writer& w) { write_ledgers(w, world, version); });
}

fixture::ReadBack<std::vector<Decoded::CityLedger>> ledgers_read(const Bytes& payload,
                                                                 std::uint16_t version) {
    return fixture::read_payload(payload, [&](Reader& in) { return read_ledgers(in, version); });
}

// One city of the island index and number, its ledger's minute count given.
World one_city(std::uint32_t minutes) {
    World world(8, 8);
    City city = fixture::make_city(1, 2, 0);
    city.ledger.minutes = minutes;
    world.add_city(city);
    return world;
}

TEST(LedgerSection, TheTownsLedgersComeBack) {
    const fixture::TownsWorld towns;
    const World& world = towns.world;
    ASSERT_TRUE(has_ledgers(world));
    ASSERT_EQ(ledgers_version(world), 2);
    const auto read = ledgers_read(ledgers_written(world, 2), 2);
    ASSERT_TRUE(read.whole);
    // The computer's town has records for two wares, none in use, and the
    // village none: only the person's town has something to keep.
    ASSERT_EQ(read.value.size(), 1u);
    const City& haven = world.cities[0];
    const Decoded::CityLedger& first = read.value[0];
    EXPECT_EQ(first.island, 0);
    EXPECT_EQ(first.city, 0);
    EXPECT_EQ(first.minutes, haven.ledger.minutes);
    EXPECT_EQ(first.history, haven.history);
    // The wares as they were stored, up to the last one in use.
    ASSERT_EQ(first.wares.size(), 8u);
    for (std::size_t w = 0; w < 8; ++w) {
        SCOPED_TRACE(w);
        const bool counted = w == 3 || w == 7;
        EXPECT_EQ(first.wares[w], counted ? haven.ledger.wares[w] : GoodsLedger::Ware{});
    }
    EXPECT_TRUE(first.wares[7].warned);
    EXPECT_EQ(first.wares[7].running[16], 5u);
    EXPECT_EQ(first.wares[3].by_minute[0].flows[0], 65535);
    EXPECT_EQ(first.history.by_quarter[3].figures[0], -42);
}

// Records made ahead of the first minute hold nothing: no section. A closed
// minute, a counted ware or a history minute each bring it.
TEST(LedgerSection, WrittenOnlyWhenACityHasSomethingToKeep) {
    World world = one_city(0);
    world.cities[0].ledger.make_records(40);
    EXPECT_FALSE(has_ledgers(world));
    const struct {
        const char* what;
        void (*change)(City&);
    } cases[] = {
        {"a closed minute", [](City& c) { c.ledger.minutes = 1; }},
        {"a counted ware", [](City& c) { c.ledger.add(30, GoodsFlow::lost, 1); }},
        {"a history minute", [](City& c) { c.history.minutes = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World changed = world;
        c.change(changed.cities[0]);
        EXPECT_TRUE(has_ledgers(changed));
    }
}

// Sixteen flow kinds a ware until one of them counted output held back; a
// single quarter-hour sample of it widens the whole section.
TEST(LedgerSection, HeldBackOutputWidensEveryWare) {
    World world = one_city(15);
    GoodsLedger& ledger = world.cities[0].ledger;
    ledger.add(2, GoodsFlow::produced, 9);
    ledger.add(5, GoodsFlow::sold, 1);
    ASSERT_EQ(ledgers_version(world), 1);
    // count, island, city, minutes, two wares, the history's flag
    const Bytes narrow = ledgers_written(world, 1);
    EXPECT_EQ(narrow.size(), 4 + 2 + 1 + 4 + 4 + 2 * ware_size(16) + 1);
    ledger.wares[5].by_quarter[40].flows[16] = 1;
    ASSERT_EQ(ledgers_version(world), 2);
    EXPECT_EQ(ledgers_written(world, 2).size(), 4 + 2 + 1 + 4 + 4 + 2 * ware_size(17) + 1);
    const auto wide = ledgers_read(ledgers_written(world, 2), 2);
    ASSERT_TRUE(wide.whole);
    EXPECT_EQ(wide.value[0].wares[5], ledger.wares[5]);

    // Version 1 read back: the kind it leaves out is 0.
    ledger.wares[2].running[16] = 4;
    const auto first = ledgers_read(ledgers_written(world, 1), 1);
    ASSERT_TRUE(first.whole);
    EXPECT_EQ(first.value[0].wares[2].running[16], 0u);
    EXPECT_EQ(first.value[0].wares[2].running[0], 9u);
    EXPECT_EQ(first.value[0].minutes, 15u);
}

TEST(LedgerSection, AHistoryIsAFlagAndItsSamplesWhenItHasMinutes) {
    World world = one_city(3);
    const Bytes none = ledgers_written(world, 1);
    EXPECT_EQ(none, (Bytes{1, 0, 0, 0, 1, 0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto read = ledgers_read(none, 1);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value[0].history, CityHistory{});

    CitySample sample;
    sample.set(CityFigure::costs, -2'000'000'000);
    world.cities[0].history.close_minute(sample);
    const Bytes one = ledgers_written(world, 1);
    EXPECT_EQ(one.size(), none.size() + kHistorySize);
    const auto back = ledgers_read(one, 1);
    ASSERT_TRUE(back.whole);
    EXPECT_EQ(back.value[0].history, world.cities[0].history);
}

// Hand-made ware records: numbers 3 and 7, then 3 again.
Bytes wares_numbered(std::initializer_list<std::uint8_t> numbers, std::size_t cut = 0) {
    Bytes payload = fixture::payload_of([&](Writer& w) {
        w.u32(1);
        w.u16(0);
        w.u8(0);
        w.u32(1);
        w.u32(static_cast<std::uint32_t>(numbers.size()));
        std::uint8_t mark = 1;
        for (const std::uint8_t number : numbers) {
            Bytes ware(ware_size(16), 0);
            ware[0] = number;
            ware[2] = mark++;  // the running count of the first flow
            w.out.append(ware);
        }
        w.u8(0);
    });
    payload.resize(payload.size() - cut);
    return payload;
}

TEST(LedgerSection, WaresArePlacedByTheirNumber) {
    const auto read = ledgers_read(wares_numbered({3, 7}), 1);
    ASSERT_TRUE(read.whole);
    const std::vector<GoodsLedger::Ware>& wares = read.value[0].wares;
    ASSERT_EQ(wares.size(), 8u);
    for (const std::size_t empty : {0, 1, 2, 4, 5, 6}) {
        SCOPED_TRACE(empty);
        EXPECT_FALSE(wares[empty].seen);
        EXPECT_EQ(wares[empty], GoodsLedger::Ware{});
    }
    EXPECT_TRUE(wares[3].seen);
    EXPECT_TRUE(wares[7].seen);
    EXPECT_EQ(wares[7].running[0], 2u);

    const auto twice = ledgers_read(wares_numbered({3, 7, 3}), 1);
    ASSERT_TRUE(twice.whole);
    EXPECT_EQ(twice.value[0].wares.size(), 8u);
    EXPECT_EQ(twice.value[0].wares[3].running[0], 3u);
}

TEST(LedgerSection, DamagedPayloads) {
    const struct {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"a ware cut off", wares_numbered({3}, 2)},
        {"the history's flag missing", wares_numbered({3}, 1)},
        {"a ware count beyond the bytes", Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0}},
        {"two cities in 12 bytes", Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a history cut off", Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ledgers_read(c.payload, 1).whole);
    }
}

}  // namespace
}  // namespace tavro::sim::save
