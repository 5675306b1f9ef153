/*
 * Checks how a scenario is cut down for a newly generated world and how generated islands receive
 * their climates. Helpers build a chunk file in memory from pairs of name and bytes,
 * own_world_scenario makes a new file from it with a plan and a player count, and the result is
 * unpacked into the same pairs for comparing. The climate tests set up a World by hand and look at
 * what give_climates changed in it. The tests share only constant data, so their order does not
 * matter.
 */
#include "sim/generation/own_world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/chunk_file.h"
#include "sim/generation/island_generator.h"
#include "sim/generation/world_plan.h"
#include "sim/world/extension.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"
#include "tools/halvwrite/chunk_file_writer.h"

namespace tavro::sim::own_world_test {
namespace {

// Bytes in one ship record. SHIP4 payloads are cut in steps of this length, and a rest shorter
// than one record is no ship.
constexpr std::size_t kShip = 436;

using Chunks = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Writes the pairs in order and parses the bytes again, so that the code under test gets a file
// that went through the real reader.
assets::ChunkFile file_of(const Chunks& chunks) {
    halvwrite::ChunkFileWriter writer;
    for (const auto& [name, bytes] : chunks) writer.add(name, bytes);
    auto parsed = assets::ChunkFile::from_bytes(writer.bytes);
    EXPECT_TRUE(parsed.ok());
    return std::move(parsed).value();
}

// Copies each payload, so the pairs do not depend on the file's lifetime. A vector keeps the chunk
// order, which the tests compare too.
Chunks chunks_of(const assets::ChunkFile& file) {
    Chunks chunks;
    for (const assets::Chunk& chunk : file.chunks) {
        const auto bytes = file.payload(chunk);
        chunks.emplace_back(chunk.name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    return chunks;
}

// A ship record of that owner: every byte its index's low bits, the owner at 75.
std::vector<std::uint8_t> ship_record(std::uint8_t owner) {
    std::vector<std::uint8_t> record(kShip);
    // For owner 2, byte 40 is 40 * 7 + 2 = 282, stored as 26. Records of two owners thus differ in
    // every byte, and a mixed-up copy shows.
    for (std::size_t i = 0; i < kShip; ++i) record[i] = static_cast<std::uint8_t>(i * 7 + owner);
    record[75] = owner;
    return record;
}

// Joins one record per owner, in the given order. The tail adds bytes that belong to no record.
std::vector<std::uint8_t> ships_of(const std::vector<std::uint8_t>& owners, std::size_t tail = 0) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint8_t owner : owners) {
        const auto record = ship_record(owner);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    bytes.resize(bytes.size() + tail, 0xAB);
    return bytes;
}

// Every area gets its own position: area 2 lies at x 4660 + 200 = 4860 and y 9025 + 20 = 9045. A
// ship put on the wrong area is therefore noticed.
WorldPlan plan_of(std::uint32_t width, std::uint32_t height, std::size_t areas) {
    WorldPlan plan;
    plan.plan.width = width;
    plan.plan.height = height;
    for (std::size_t i = 0; i < areas; ++i) {
        plan.start_areas.push_back(StartArea{static_cast<std::int32_t>(0x1234 + 100 * i),
                                             static_cast<std::int32_t>(0x2345 + 10 * i), 255, 80});
    }
    return plan;
}

// Reads the low byte first: 0x34 followed by 0x12 gives 0x1234. The caller must leave two bytes
// from that offset on.
std::uint16_t u16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Mixes chunks that must go (the INSEL and TAVROISL/TAVROHAUS ones) with chunks that must stay.
// Tests refer to entries 0, 9 and 10 by position, so a new entry belongs at the end or those
// indices must change.
const Chunks kEndless = {
    {"NAME", {'E', 'n', 'd'}},
    {"INSEL5", std::vector<std::uint8_t>(116, 1)},
    {"INSELHAUS", std::vector<std::uint8_t>(64, 2)},
    {"TAVROISL", std::vector<std::uint8_t>(12, 3)},
    {"INSEL3", {4}},
    {"INSEL4", {5}},
    {"TAVROHAUS", {6}},
    {"SHIP4", ships_of({0, 1, 2, 3, 4, 1}, 100)},
    {"TAVROMAP", encode_map_size(800, 600)},
    {"PLAYER4", std::vector<std::uint8_t>(1072, 7)},
    {"TIMERS", {8, 9}},
};

// With three players, the ships of owners 3 and 4 go, and so do the 100 bytes after the last
// record.
TEST(OwnWorldScenario, KeepsTheShipsOfTheStartingSeatsOnTheirStartAreas) {
    const WorldPlan plan = plan_of(700, 490, 6);
    const auto own = own_world_scenario(file_of(kEndless), plan, 3);
    ASSERT_TRUE(own.ok()) << own.error().message;
    const Chunks chunks = chunks_of(own.value());
    // Only the names are compared here, so the payloads are left empty. TAVROMAP comes last
    // although the input has it before PLAYER4.
    const Chunks expected_order = {
        {"NAME", {}}, {"SHIP4", {}}, {"PLAYER4", {}}, {"TIMERS", {}}, {"TAVROMAP", {}}};
    ASSERT_EQ(chunks.size(), expected_order.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].first, expected_order[i].first);
    EXPECT_EQ(chunks[0].second, kEndless[0].second);
    EXPECT_EQ(chunks[2].second, kEndless[9].second);
    EXPECT_EQ(chunks[3].second, kEndless[10].second);
    EXPECT_EQ(chunks[4].second, encode_map_size(700, 490));

    const std::vector<std::uint8_t>& ships = chunks[1].second;
    // The input holds 6 * 436 + 100 = 2716 bytes, and 4 * 436 = 1744 remain.
    ASSERT_EQ(ships.size(), 4 * kShip);
    const std::uint8_t owners[] = {0, 1, 2, 1};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::size_t at = k * kShip;
        std::vector<std::uint8_t> record(ships.begin() + static_cast<std::ptrdiff_t>(at),
                                         ships.begin() + static_cast<std::ptrdiff_t>(at + kShip));
        // The owner picks the area, not the ship's place in the list, so both ships of owner 1
        // land on area 1.
        const StartArea& area = plan.start_areas[owners[k]];
        EXPECT_EQ(u16(record, 28), area.x & 0xFFFF);
        EXPECT_EQ(u16(record, 30), area.y & 0xFFFF);
        std::vector<std::uint8_t> want = ship_record(owners[k]);
        // Bytes 28 to 31 hold the position checked above. Taking them from the result makes the
        // comparison below prove that the other 432 bytes are unchanged.
        for (std::size_t i = 28; i < 32; ++i) want[i] = record[i];
        EXPECT_EQ(record, want);
    }
}

TEST(OwnWorldScenario, SeatsWithShipsAreBoundByTheFourAndThePlan) {
    struct Case {
        std::uint8_t players;
        std::size_t areas;
        std::size_t ships;
    };
    // Owners 0, 1, 2, 3, 4, 1 in the file.
    const Case cases[] = {{12, 12, 5}, {4, 4, 5}, {1, 1, 1}, {6, 2, 3}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, " + std::to_string(c.areas) + " areas");
        const auto own = own_world_scenario(file_of(kEndless), plan_of(600, 600, c.areas), c.players);
        ASSERT_TRUE(own.ok());
        const assets::Chunk* ships = own.value().find("SHIP4");
        ASSERT_NE(ships, nullptr);  // also when it ends up empty
        EXPECT_EQ(ships->size, c.ships * kShip);
    }
}

// At 500 x 350 the input's own TAVROMAP must vanish as well. One more tile in either direction is
// enough to store the size.
TEST(OwnWorldScenario, HalvoriasOwnSizeStoresNoMapSize) {
    for (const auto& [width, height, stored] :
         {std::tuple{500u, 350u, false}, std::tuple{501u, 350u, true}, std::tuple{500u, 351u, true}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const auto own = own_world_scenario(file_of(kEndless), plan_of(width, height, 4), 4);
        ASSERT_TRUE(own.ok());
        EXPECT_EQ(own.value().find("TAVROMAP") != nullptr, stored);
        if (stored) {
            EXPECT_EQ(own.value().chunks.back().name, "TAVROMAP");
            EXPECT_EQ(map_size(own.value()), (std::pair{width, height}));
        }
    }
}

TEST(OwnWorldScenario, AFileWithoutIslandsKeepsEveryOtherChunk) {
    const Chunks plain = {{"NAME", {'E'}}, {"SHIP4", ships_of({0})}, {"HIRSCH2", {1, 2, 3}}, {"CUSTOM", {}}};
    const auto own = own_world_scenario(file_of(plain), plan_of(500, 350, 4), 4);
    ASSERT_TRUE(own.ok());
    // The ship's new position is the one expected difference, so its bytes come from the result
    // and the x is checked separately against area 0.
    Chunks want = plain;
    const std::vector<std::uint8_t> ship = chunks_of(own.value())[1].second;
    want[1].second = ship;
    EXPECT_EQ(chunks_of(own.value()), want);
    EXPECT_EQ(u16(ship, 28), 0x1234);
}

Climate climate(std::string id) {
    Climate c;
    c.id = std::move(id);
    return c;
}

WorldIsland island_of(std::uint16_t number, std::uint8_t climate) {
    WorldIsland island = fixture::make_island(number, 0, 0, 4, 4);
    island.climate_index = climate;
    return island;
}

// The generated entry matches island 3, yet with no climates given its index must stay 1.
TEST(GiveClimates, AnEmptyListLeavesTheBalanceAlone) {
    World world(50, 50);
    world.balance.climates = {climate("old:one")};
    world.islands = {island_of(3, 1)};
    std::vector<GeneratedIsland> generated(1);
    generated[0].number = 3;
    give_climates(world, {}, generated);
    ASSERT_EQ(world.balance.climates.size(), 1u);
    EXPECT_EQ(world.balance.climates[0].id, "old:one");
    EXPECT_EQ(world.islands[0].climate_index, 1);
}

TEST(GiveClimates, EachGeneratedIslandGetsItsClimateByNumber) {
    World world(50, 50);
    // The order differs from that of the generated list and number 5 appears twice, so matching by
    // position, or stopping at the first match, would fail.
    world.islands = {island_of(5, 0), island_of(2, 0), island_of(9, 2), island_of(5, 0)};
    const std::vector<Climate> climates = {climate("reefs:warm"), climate("reefs:cold")};
    std::vector<GeneratedIsland> generated(3);
    generated[0].number = 5;
    generated[0].climate = 2;
    generated[1].number = 2;
    generated[1].climate = 1;
    generated[2].number = 9;
    generated[2].climate = 0;
    give_climates(world, climates, generated);
    ASSERT_EQ(world.balance.climates.size(), 2u);
    EXPECT_EQ(world.balance.climates[1].id, "reefs:cold");
    // The climate number is stored as it stands: 2 remains 2 although the list has two entries. A
    // 0 is written too, replacing the 2 of island 9.
    EXPECT_EQ(world.islands[0].climate_index, 2);
    EXPECT_EQ(world.islands[1].climate_index, 1);
    EXPECT_EQ(world.islands[2].climate_index, 0);
    EXPECT_EQ(world.islands[3].climate_index, 2);
}

}  // namespace
}  // namespace tavro::sim::own_world_test
