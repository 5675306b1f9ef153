#include "sim/save/building_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BuildingSections, TheTownsRecordsComeBack) {
    const fixture::TownsWorld towns;
    const World& world = towns.world;
    const auto productions = fixture::read_payload(
        fixture::payload_of([&](Writer& w) { write_productions(w, world); }), read_productions);
    ASSERT_TRUE(productions.whole);
    EXPECT_EQ(productions.value.records, world.productions);
    EXPECT_EQ(productions.value.free_slots, (std::vector<std::uint32_t>{2, 1}));

    ASSERT_EQ(houses_version(world), 2);
    const auto houses =
        fixture::read_payload(fixture::payload_of([&](Writer& w) { write_houses(w, world, 2); }),
                              [](Reader& in) { return read_houses(in, 2); });
    ASSERT_TRUE(houses.whole);
    EXPECT_EQ(houses.value, world.houses);

    const auto growth =
        fixture::read_payload(fixture::payload_of([&](Writer& w) { write_growth(w, world); }), read_growth);
    ASSERT_TRUE(growth.whole);
    EXPECT_EQ(growth.value, world.growth.entries);

    const auto costs =
        fixture::read_payload(fixture::payload_of([&](Writer& w) { write_costs(w, world); }), read_costs);
    ASSERT_TRUE(costs.whole);
    EXPECT_EQ(costs.value, world.cost_buildings);
}

// Services of 16 bits keep two bytes a house; one house at 0x10000 widens
// every house to eight.
TEST(BuildingSections, HousesWidenTheirServicesWhenOneNeedsIt) {
    World world(16, 16);
    House a;
    a.services = 0xFFFF;
    House b;
    b.x = 2;
    b.services = 3;
    world.set_houses({a, b});
    ASSERT_EQ(houses_version(world), 1);
    const Bytes narrow = fixture::payload_of([&](Writer& w) { write_houses(w, world, 1); });
    EXPECT_EQ(narrow.size(), 4u + 2 * 20);
    world.houses[1].services = 0x10000;
    ASSERT_EQ(houses_version(world), 2);
    const Bytes wide = fixture::payload_of([&](Writer& w) { write_houses(w, world, 2); });
    EXPECT_EQ(wide.size(), 4u + 2 * 26);
    const auto read = fixture::read_payload(wide, [](Reader& in) { return read_houses(in, 2); });
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value[1].services, 0x10000u);

    // Version 1's two bytes read back with the upper bits 0, and flag bytes
    // other than 0 as set.
    Bytes first = narrow;
    first[4 + 16] = 7;     // the service flag
    first[4 + 18] = 0xFF;  // the low byte of the services
    first[4 + 19] = 0x80;
    const auto old = fixture::read_payload(first, [](Reader& in) { return read_houses(in, 1); });
    ASSERT_TRUE(old.whole);
    EXPECT_EQ(old.value[0].services, 0x80FFu);
    EXPECT_EQ(old.value[0].market, 1);
    // 20 bytes a house in either version.
    EXPECT_FALSE(fixture::read_payload(Bytes(narrow.begin(), narrow.end() - 1), [](Reader& in) {
                     return read_houses(in, 1);
                 }).whole);
}

// Three records as the World keeps them, the first on the map, and the free
// slots listed.
Bytes productions_with_free_slots(std::vector<std::uint32_t> slots, bool free_switched_on) {
    return fixture::payload_of([&](Writer& w) {
        World world(16, 16);
        std::vector<Production> records(3);
        records[0].in_use = 1;
        records[0].on = 1;
        for (std::size_t i = 1; i < 3; ++i) {
            records[i].x = static_cast<std::uint16_t>(i);
            records[i].on = free_switched_on ? 1 : 0;
        }
        world.set_productions(std::move(records), std::move(slots));
        write_productions(w, world);
    });
}

TEST(BuildingSections, FreeProductionSlotsNameRecordsOffTheMapOnce) {
    const struct {
        const char* what;
        std::vector<std::uint32_t> slots;
        bool whole;
    } cases[] = {
        {"both free records", {2, 1}, true},      {"no free record listed", {}, true},
        {"a record in use", {0}, false},          {"the record count", {3}, false},
        {"a record listed twice", {1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read =
            fixture::read_payload(productions_with_free_slots(c.slots, false), read_productions);
        EXPECT_EQ(read.whole, c.whole);
        if (c.whole) {
            EXPECT_EQ(read.value.free_slots, c.slots);
        }
    }
    // A free record saved switched on reads back off; the record in use keeps it.
    const auto read = fixture::read_payload(productions_with_free_slots({1, 2}, true), read_productions);
    ASSERT_TRUE(read.whole);
    EXPECT_EQ(read.value.records[0].on, 1);
    EXPECT_EQ(read.value.records[1].on, 0);
    EXPECT_EQ(read.value.records[2].on, 0);
    EXPECT_EQ(read.value.records[2].x, 2);
    // 26 bytes a record.
    EXPECT_FALSE(fixture::read_payload(Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                       read_productions)
                     .whole);
}

TEST(BuildingSections, CostBuildingsAreTheirKeyAndTheirSwitch) {
    const World none(8, 8);
    EXPECT_EQ(fixture::payload_of([&](Writer& w) { write_costs(w, none); }), (Bytes{0, 0, 0, 0}));
    // Kind, island, x, y and the switch: eight bytes, a byte of 2 switched on.
    const auto on = fixture::read_payload(Bytes{1, 0, 0, 0, 1, 3, 0, 4, 0, 5, 0, 2}, read_costs);
    ASSERT_TRUE(on.whole);
    ASSERT_EQ(on.value.size(), 1u);
    EXPECT_EQ(on.value[0].kind, CostBuilding::military);
    EXPECT_EQ(on.value[0].island, 3);
    EXPECT_EQ(on.value[0].x, 4);
    EXPECT_EQ(on.value[0].y, 5);
    EXPECT_EQ(on.value[0].flag, 1);
    EXPECT_FALSE(fixture::read_payload(Bytes{1, 0, 0, 0, 1, 3, 0, 4, 0, 5, 0}, read_costs).whole);
    // Growing fields take nine bytes each.
    EXPECT_FALSE(fixture::read_payload(Bytes{1, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 5}, read_growth).whole);
}

}  // namespace
}  // namespace tavro::sim::save
