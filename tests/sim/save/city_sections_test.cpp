#include "sim/save/city_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/save/frame.h"
#include "sim/save/section_stream.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Write>
Bytes written(const World& world, const Write& write) {
    return fixture::payload_of([&](Writer& w) { write(w, world); });
}

// The payloads of the stream's sections by tag.
std::map<std::string, Bytes> payloads_of(const World& world, const assets::BuildingTable& table) {
    const Bytes stream = encode_sections(world, table, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    std::map<std::string, Bytes> payloads;
    halvkit::core::ByteReader in(stream);
    while (const auto frame = read_frame(in)) {
        payloads[tag_name(frame->tag)] = Bytes(frame->payload.begin(), frame->payload.end());
    }
    return payloads;
}

// Every field of a city comes back, its signed clocks and sums too.
TEST(CitySections, TheTownsComeBackWithEveryValue) {
    const fixture::TownsWorld towns;
    const World& world = towns.world;
    const auto cities = fixture::read_payload(written(world, write_cities), read_cities);
    ASSERT_TRUE(cities.whole);
    ASSERT_EQ(cities.value.size(), world.cities.size());
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        SCOPED_TRACE(i);
        // What the other sections carry stays a default city's.
        City expected = world.cities[i];
        const City plain;
        expected.material_clock = plain.material_clock;
        expected.population_mark = plain.population_mark;
        expected.monument_credit = plain.monument_credit;
        expected.monument_time = plain.monument_time;
        expected.give_up_count = plain.give_up_count;
        expected.purchases = plain.purchases;
        expected.sales = plain.sales;
        expected.ledger = plain.ledger;
        expected.history = plain.history;
        EXPECT_EQ(cities.value[i], expected);
    }
    EXPECT_EQ(cities.value[0].event_time, -5);

    const auto stats = fixture::read_payload(written(world, write_city_state), read_city_state);
    ASSERT_TRUE(stats.whole);
    EXPECT_EQ(stats.value,
              (std::vector<Decoded::CityStats>{
                  {0, 0, static_cast<std::uint64_t>(-9), 7'000'000'000}, {1, 2, 0, 0}, {2, 0, 0, 0}}));
    const auto clocks = fixture::read_payload(written(world, write_material_clocks), read_material_clocks);
    ASSERT_TRUE(clocks.whole);
    EXPECT_EQ(clocks.value, (std::vector<Decoded::MaterialClock>{{0, 0, 1'080'000}, {1, 2, 0}, {2, 0, 0}}));
    const auto marks = fixture::read_payload(written(world, write_population_marks), read_population_marks);
    ASSERT_TRUE(marks.whole);
    EXPECT_EQ(marks.value, (std::vector<Decoded::PopulationMark>{{0, 0, 20}, {1, 2, 0}, {2, 0, 0}}));
}

// Without cities the four sections are a count of 0 each, and CGUP is left
// out; one count of 1 brings CGUP with every city.
TEST(CitySections, GiveUpCountsOnlyWhenOneIsThere) {
    const fixture::PlayersWorld game;
    const std::map<std::string, Bytes> none = payloads_of(game.world, game.table);
    for (const char* tag : {"CITY", "CSTA", "MLCK", "CPOP"}) {
        SCOPED_TRACE(tag);
        ASSERT_EQ(none.count(tag), 1u);
        EXPECT_EQ(none.at(tag), (Bytes{0, 0, 0, 0}));
    }
    EXPECT_EQ(none.count("CGUP"), 0u);

    World world = game.world;
    world.add_city(fixture::make_city(0, 3, 0));
    world.add_city(fixture::make_city(1, 1, 1));
    EXPECT_FALSE(has_give_up_counts(world));
    EXPECT_EQ(payloads_of(world, game.table).count("CGUP"), 0u);
    world.cities[1].give_up_count = 1;
    ASSERT_TRUE(has_give_up_counts(world));
    const std::map<std::string, Bytes> one = payloads_of(world, game.table);
    ASSERT_EQ(one.count("CGUP"), 1u);
    EXPECT_EQ(one.at("CGUP"), (Bytes{2, 0, 0, 0, 0, 0, 3, 0, 1, 0, 1, 1}));
    const auto counts = fixture::read_payload(one.at("CGUP"), read_give_up_counts);
    ASSERT_TRUE(counts.whole);
    EXPECT_EQ(counts.value, (std::vector<Decoded::GiveUpCount>{{0, 3, 0}, {1, 1, 1}}));
}

// Half a Kontor position is written with its flag 0 and reads back as none;
// an empty name is a length of 0.
TEST(CitySections, HalfAKontorAndAnEmptyName) {
    World world(8, 8);
    City city = fixture::make_city(0, 1, 2);
    city.kontor_x = 7;
    world.add_city(city);
    const Bytes payload = written(world, write_cities);
    // count, island, number, owner, the name's length, no stock, the Kontor.
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 21),
              (Bytes{1, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
    const auto read = fixture::read_payload(payload, read_cities);
    ASSERT_TRUE(read.whole);
    ASSERT_EQ(read.value.size(), 1u);
    EXPECT_FALSE(read.value[0].kontor_x.has_value());
    EXPECT_FALSE(read.value[0].kontor_y.has_value());
    EXPECT_EQ(read.value[0].name, "");
}

// A city with its lists empty up to its supplies, the supplies' count, the
// bytes given after it, then the fields behind the supplies.
Bytes city_with_supplies(std::uint32_t count, std::size_t supply_bytes, bool rest) {
    return fixture::payload_of([&](Writer& w) {
        w.u32(1);
        w.u16(0);
        w.u8(0);
        w.u8(0);
        w.u32(0);  // name
        w.u32(0);  // stock
        w.u8(0);
        w.u16(0);
        w.u16(0);
        for (int list = 0; list < 2; ++list) w.u32(0);  // reserved, incoming
        w.u32(0);                                       // capacity
        for (int list = 0; list < 3; ++list) w.u32(0);  // residents, satisfaction, tax rates
        w.u32(count);
        for (std::size_t i = 0; i < supply_bytes; ++i) w.u8(128);
        if (!rest) return;
        w.u8(128);
        w.u16(0);
        w.u32(0);  // upgrade slots
        w.u8(0);
        w.u8(2);  // the material lock
        w.u8(0);
        w.u64(0);
    });
}

TEST(CitySections, DamagedPayloads) {
    // Three supplies need 60 bytes after their count.
    const auto short_supplies = fixture::read_payload(city_with_supplies(3, 59, false), read_cities);
    EXPECT_FALSE(short_supplies.whole);
    ASSERT_EQ(short_supplies.value.size(), 1u);
    EXPECT_TRUE(short_supplies.value[0].supplies.empty());
    const auto supplies = fixture::read_payload(city_with_supplies(3, 60, true), read_cities);
    ASSERT_TRUE(supplies.whole);
    ASSERT_EQ(supplies.value[0].supplies.size(), 3u);
    EXPECT_EQ(supplies.value[0].supplies[2].rates, (std::array<std::uint8_t, 4>{128, 128, 128, 128}));
    // A lock byte of 2 is set.
    EXPECT_TRUE(supplies.value[0].material_lock);

    // Two trade sums need 38 bytes after their count.
    for (const std::size_t bytes : {37u, 38u}) {
        SCOPED_TRACE(bytes);
        Bytes two(4 + bytes, 1);
        two[0] = 2;
        two[1] = two[2] = two[3] = 0;
        const auto read = fixture::read_payload(two, read_city_state);
        EXPECT_EQ(read.whole, bytes == 38);
        EXPECT_EQ(read.value.size(), bytes == 38 ? 2u : 0u);
    }
    // A city count beyond 16 bytes a city, and clocks or marks cut off.
    Bytes two_cities(4 + 31, 0);
    two_cities[0] = 2;
    EXPECT_FALSE(fixture::read_payload(two_cities, read_cities).whole);
    EXPECT_FALSE(
        fixture::read_payload(Bytes{1, 0, 0, 0, 0, 0, 1, 9, 9, 9, 9, 9, 9, 9}, read_material_clocks).whole);
    EXPECT_FALSE(fixture::read_payload(Bytes{1, 0, 0, 0, 0, 0, 1}, read_population_marks).whole);
}

}  // namespace
}  // namespace tavro::sim::save
