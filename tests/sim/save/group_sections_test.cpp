// The islands still to roll their fertility, the claimed land, the unit
// groups and the blueprints as their sections hold them and as they reach
// the World.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/save/apply.h"
#include "sim/save/decoded.h"
#include "sim/save/reading_driver.h"
#include "sim/save/section_stream.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::save {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(GroupSections, FlaggedIslandsByTheirNumbers) {
    const assets::BuildingTable table = fixture::standard_table();
    World world(64, 32);
    // The x places come out as 2, 22 and 42, so the 8-wide islands stand clear of each other in
    // the 64-wide world and each add succeeds.
    for (const std::uint16_t number : {7, 3, 9}) {
        ASSERT_TRUE(
            world.add_island(fixture::make_island(number, 2 + 20 * (world.islands.size()), 2, 8, 8), &table)
                .ok());
    }
    // With no island flagged the section is left out altogether rather than written with a count
    // of 0.
    EXPECT_FALSE(fixture::written_section(world, "RFRT").has_value());
    world.islands[0].random_fertility = true;
    world.islands[2].random_fertility = true;
    // A little-endian u32 count of 2, then the u16 numbers 7 and 9. Islands go by their number
    // here, not by their index 0 and 2.
    EXPECT_EQ(fixture::written_section(world, "RFRT"), (Bytes{2, 0, 0, 0, 7, 0, 9, 0}));

    // Applied, the flags are set exactly on the islands listed.
    World base = world;
    // Islands 0 and 1 start with the opposite flag, so applying has to clear a flag as well as set
    // one.
    base.islands[0].random_fertility = false;
    base.islands[1].random_fertility = true;
    const Bytes stream = encode_sections(world, table, nullptr, TileMode::FullMap, {}, Origin::Savegame);
    ASSERT_TRUE(apply_sections(base, table, stream, nullptr).ok());
    EXPECT_TRUE(base.islands[0].random_fertility);
    EXPECT_FALSE(base.islands[1].random_fertility);
    EXPECT_TRUE(base.islands[2].random_fertility);
}

TEST(GroupSections, ClaimedTilesAreWrittenInTileOrder) {
    const assets::BuildingTable table = fixture::standard_table();
    World world(64, 32);
    ASSERT_TRUE(world.add_island(fixture::make_island(4, 2, 2, 10, 3), &table).ok());
    ASSERT_TRUE(world.add_island(fixture::make_island(5, 20, 2, 10, 3), &table).ok());
    // The grid holds one byte per tile, 10 * 3 = 30, row by row. A grid that is present but wholly
    // unclaimed still brings no section.
    world.islands[0].claims.assign(30, kNoCity);
    world.islands[1].claims.assign(30, kNoCity);
    EXPECT_FALSE(fixture::written_section(world, "CLMD").has_value());
    world.islands[1].claims[0] = 1;
    world.islands[1].claims[9] = 2;
    // On an island 10 wide, index 9 is the end of the first row, (9, 0), and index 10 starts the
    // next, (0, 1).
    world.islands[1].claims[10] = 31;
    const Bytes payload = fixture::written_section(world, "CLMD").value();
    // Each tile is five bytes: x and y as u16, then the city. Island 4 has no claim and is missing
    // from the list.
    EXPECT_EQ(payload, (Bytes{1, 0, 0, 0, 5, 0, 3, 0, 0, 0,  // one island, number 5, three tiles
                              0, 0, 0, 0, 1, 9, 0, 0, 0, 2, 0, 0, 1, 0, 31}));

    Decoded decoded;
    ASSERT_TRUE(fixture::decode_payload(decoded, "CLMD", payload));
    const Decoded::ClaimedIsland expected{5, {{0, 0, 1}, {9, 0, 2}, {0, 1, 31}}};
    EXPECT_EQ(decoded.claims, std::vector<Decoded::ClaimedIsland>{expected});

    // The header of one island that promises three tiles, which need 15 bytes. With 14 behind it
    // the decode fails, and the island is left with an empty tile list instead of a partial one.
    Bytes three = fixture::payload_of([](Writer& w) {
        w.u32(1);
        w.u16(5);
        w.u32(3);
    });
    Bytes fourteen = three;
    fourteen.resize(three.size() + 14, 0);
    EXPECT_FALSE(fixture::decode_payload(decoded, "CLMD", fourteen));
    EXPECT_TRUE(decoded.claims->at(0).tiles.empty());
    Bytes fifteen = three;
    fifteen.resize(three.size() + 15, 0);
    EXPECT_TRUE(fixture::decode_payload(decoded, "CLMD", fifteen));
    EXPECT_EQ(decoded.claims->at(0).tiles.size(), 3u);

    // Applied: unknown islands, tiles off the island and claims of 32 or
    // more are passed over; a grid still empty is made unclaimed first.
    World base = world;
    base.islands[0].claims.clear();
    base.islands[1].claims.clear();
    decoded = Decoded{};
    // Only (9, 2) lands, at index 2 * 10 + 9 = 29. x 10 and y 3 are each one past the edge, 32 is
    // the first claim out of range, and the world has no island 6. Island 5 is not listed, so its
    // grid stays empty.
    decoded.claims = {{4, {{9, 2, 3}, {10, 0, 1}, {0, 3, 1}, {1, 1, 32}}}, {6, {{0, 0, 1}}}};
    ASSERT_TRUE(apply_decoded(base, decoded).ok());
    std::vector<std::uint8_t> grid(30, kNoCity);
    grid[29] = 3;
    EXPECT_EQ(base.islands[0].claims, grid);
    EXPECT_TRUE(base.islands[1].claims.empty());
}

TEST(GroupSections, UnitGroupsOfEveryPlayerOnceOneHasAMember) {
    World world(8, 8);
    world.unit_groups.resize(3);
    EXPECT_FALSE(fixture::written_section(world, "UGRP").has_value());
    world.unit_groups[1][3] = {GroupMember{GroupMember::Kind::ship, 0x01020304, -2, 300}};
    const Bytes payload = fixture::written_section(world, "UGRP").value();
    // The count of players, then 40 bytes for a player without members: ten u32 group counts. The
    // second player has one member of nine bytes more.
    EXPECT_EQ(payload.size(), 4u + 40 + (40 + 9) + 40);
    EXPECT_EQ(Bytes(payload.begin() + 4, payload.begin() + 44), Bytes(40, 0));
    // The same world written for the state hash leaves the groups out.
    EXPECT_FALSE(fixture::written_section(world, "UGRP", TileMode::FullMap, Origin::StateHash).has_value());

    Decoded decoded;
    ASSERT_TRUE(fixture::decode_payload(decoded, "UGRP", payload));
    EXPECT_EQ(decoded.unit_groups, world.unit_groups);

    // A member byte other than 0 is a ship.
    Bytes two = payload;
    // Members follow their own group's count, so the offset passes the player count, the first
    // player, the counts of groups 0 to 2 and the count of group 3, and lands on the member's kind
    // byte.
    two[4 + 40 + 3 * 4 + 4] = 2;
    ASSERT_TRUE(fixture::decode_payload(decoded, "UGRP", two));
    EXPECT_EQ(decoded.unit_groups->at(1)[3].at(0).kind, GroupMember::Kind::ship);
    two[4 + 40 + 3 * 4 + 4] = 0;
    ASSERT_TRUE(fixture::decode_payload(decoded, "UGRP", two));
    EXPECT_EQ(decoded.unit_groups->at(1)[3].at(0).kind, GroupMember::Kind::land_unit);

    // Two players need at least 2 * 40 = 80 bytes; with 79 the count is refused before any player
    // is made.
    EXPECT_FALSE(fixture::decode_payload(decoded, "UGRP", fixture::counted_zeros(2, 79)));
    EXPECT_TRUE(decoded.unit_groups->empty());
    EXPECT_TRUE(fixture::decode_payload(decoded, "UGRP", fixture::counted_zeros(2, 80)));
    EXPECT_EQ(decoded.unit_groups->size(), 2u);
}

TEST(GroupSections, BlueprintsAndAutomaticCities) {
    World world(8, 8);
    EXPECT_FALSE(fixture::written_section(world, "BLUE").has_value());
    world.blueprint_auto = {BlueprintAuto{2, 0x0102, 3}};
    // Two lists, each with its own u32 count: no blueprints, then one automatic entry, whose
    // 0x0102 is stored low byte first as 2, 1.
    EXPECT_EQ(fixture::written_section(world, "BLUE"), (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 2, 2, 1, 3}));
    // Unlike the unit groups, blueprints are written for the state hash too, with the same bytes.
    EXPECT_EQ(fixture::written_section(world, "BLUE", TileMode::FullMap, Origin::StateHash),
              fixture::written_section(world, "BLUE"));

    world.blueprints = {Blueprint{1, 4, 20123, -1, 7, 3, 9}};
    const Bytes payload = fixture::written_section(world, "BLUE").value();
    // x lies seven bytes into the first blueprint and is signed: -1 fills four bytes with 0xFF and
    // has to come back as -1.
    EXPECT_EQ(Bytes(payload.begin() + 4 + 7, payload.begin() + 4 + 11), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    Decoded decoded;
    ASSERT_TRUE(fixture::decode_payload(decoded, "BLUE", payload));
    EXPECT_EQ(decoded.blueprints->blueprints, world.blueprints);
    EXPECT_EQ(decoded.blueprints->automatic, world.blueprint_auto);
    EXPECT_EQ(decoded.blueprints->blueprints[0].x, -1);

    // 33 bytes are too few for two blueprints, so the decode fails with an empty list and does not
    // keep the first one.
    Bytes two = fixture::counted_zeros(2, 33);
    EXPECT_FALSE(fixture::decode_payload(decoded, "BLUE", two));
    EXPECT_TRUE(decoded.blueprints->blueprints.empty());
}

}  // namespace
}  // namespace tavro::sim::save
