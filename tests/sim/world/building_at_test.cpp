/*
 * Checks how an island index and a tile are turned into the building standing there, and how the
 * door and the centre are derived from that answer. Each test places buildings through the island
 * map's build on a fresh Ground, then asks about tiles inside and outside the footprint. Type,
 * origin, rotation and size must come out the same from whichever tile of a building is asked
 * about, while the city is read from that very tile. Questions without an answer must give an
 * empty optional.
 */
#include "sim/world/building_at.h"

#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::make_island;

// One island of 32 x 32 empty tiles at island index 0.
struct Ground {
    // Found types are compared by address, so a test has to use type() of the same Ground whose
    // table it passes to building_at. The constructor likewise hands add_island this member,
    // because the parameter t has been moved from by then.
    assets::BuildingTable table;
    World world{64, 64};

    explicit Ground(assets::BuildingTable t) : table(std::move(t)) {
        EXPECT_TRUE(world.add_island(make_island(1, 0, 0, 32, 32), &table).ok());
    }
    IslandMap& map() { return world.islands[0].map; }
    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
};

TEST(BuildingAt, DoorAndCentreForTheFourRotations) {
    constexpr std::uint32_t kDoor4x3 = 20901;
    fixture::TableBuilder builder;
    builder.table = fixture::standard_table();
    // Sprite and record numbers go on from the end of the standard table, so the added building
    // does not reuse those of the last standard entry.
    builder.next_gfx = static_cast<std::uint32_t>(builder.table.sprite_owner.size());
    builder.next_record = builder.table.types.back().record + 1;
    assets::BuildingType wide;
    wide.id = kDoor4x3;
    wide.size_x = 4;
    wide.size_y = 3;
    wide.kind = fixture::kKindBuilding;
    wide.door_flag = true;
    builder.add(wide);

    struct Case {
        std::uint32_t id;
        std::uint8_t rotation;
        std::uint32_t width, height;
        // Both are tiles on the island, not offsets. The centre adds (size - 1) / 2 on each axis:
        // 4 x 3 gives 10 + 1 and 20 + 1, so (11, 21). The door of the same building goes round
        // with the rotation: right edge (13, 21), bottom (11, 23), left (10, 21), top (11, 20).
        TilePos door, centre;
    };
    // Origin (10, 20). The door lies on the far side of the unrotated width,
    // halfway down the unrotated height (rounded down).
    // clang-format off
    const Case cases[] = {
        {fixture::kWorkshop, 0, 3, 2, {12, 20}, {11, 20}},
        {fixture::kWorkshop, 1, 2, 3, {10, 22}, {10, 21}},
        {fixture::kWorkshop, 2, 3, 2, {10, 20}, {11, 20}},
        {fixture::kWorkshop, 3, 2, 3, {10, 20}, {10, 21}},
        {kDoor4x3,           0, 4, 3, {13, 21}, {11, 21}},
        {kDoor4x3,           1, 3, 4, {11, 23}, {11, 21}},
        {kDoor4x3,           2, 4, 3, {10, 21}, {11, 21}},
        {kDoor4x3,           3, 3, 4, {11, 20}, {11, 21}},
        // Without the door flag the door is the centre.
        {fixture::kMarket,   0, 3, 2, {11, 20}, {11, 20}},
        {fixture::kMarket,   1, 2, 3, {10, 21}, {10, 21}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "building " << c.id << " rotation " << int{c.rotation});
        // The cases all build at (10, 20), so each needs an island without the building of the
        // case before.
        Ground ground(builder.table);
        ASSERT_TRUE(ground.map().build(ground.type(c.id), 10, 20, c.rotation, 0, 1, 4).ok());
        // Every tile of the footprint answers the same building.
        for (std::uint32_t dy = 0; dy < c.height; ++dy) {
            for (std::uint32_t dx = 0; dx < c.width; ++dx) {
                const TilePos tile{static_cast<std::int32_t>(10 + dx), static_cast<std::int32_t>(20 + dy)};
                const auto found = building_at(ground.world, ground.table, 0, tile);
                ASSERT_TRUE(found.has_value()) << tile.x << "," << tile.y;
                EXPECT_EQ(found->type, &ground.type(c.id));
                EXPECT_EQ(found->origin, (TilePos{10, 20}));
                EXPECT_EQ(found->rotation, c.rotation);
                EXPECT_EQ(found->width, c.width);
                EXPECT_EQ(found->height, c.height);
                EXPECT_EQ(door_tile(*found), c.door);
                EXPECT_EQ(centre_tile(*found), c.centre);
            }
        }
        // The first column right of the footprint: a width of 4 covers x = 10 to 13, so x = 14
        // must find nothing.
        EXPECT_FALSE(
            building_at(ground.world, ground.table, 0, {static_cast<std::int32_t>(10 + c.width), 20}));
    }
}

TEST(BuildingAt, ATileThatIsNotTheOriginKeepsItsOwnCityByte) {
    Ground ground(fixture::standard_table());
    ASSERT_TRUE(ground.map().build(ground.type(fixture::kHouse), 4, 6, 0, 0, 2, 3).ok());
    // (5, 7) is the corner opposite the origin of the 2 x 2 house at (4, 6). Changing its city
    // after the build makes the two tiles differ, which shows where building_at reads the city
    // from.
    ground.map().cell(5, 7).city = 9;
    const auto origin = building_at(ground.world, ground.table, 0, {4, 6});
    const auto other = building_at(ground.world, ground.table, 0, {5, 7});
    ASSERT_TRUE(origin && other);
    EXPECT_EQ(other->type, origin->type);
    EXPECT_EQ(other->origin, origin->origin);
    EXPECT_EQ(other->rotation, origin->rotation);
    EXPECT_EQ(other->width, 2u);
    EXPECT_EQ(other->height, 2u);
    EXPECT_EQ(origin->city, 3);
    EXPECT_EQ(other->city, 9);
}

TEST(BuildingAt, NoneOutsideTheIslandsAndOnEmptyTiles) {
    Ground ground(fixture::standard_table());
    ASSERT_TRUE(ground.map().build(ground.type(fixture::kChapel), 0, 0, 0, 0, 0, 0).ok());
    ASSERT_TRUE(ground.map().build(ground.type(fixture::kChapel), 31, 31, 0, 0, 0, 0).ok());
    EXPECT_TRUE(building_at(ground.world, ground.table, 0, {0, 0}));
    EXPECT_TRUE(building_at(ground.world, ground.table, 0, {31, 31}));
    // Index 1 is already one island too many. Valid coordinates run from 0 to 31, as the two
    // chapels in the corners show; 32 still lies inside the 64 x 64 world and has to be refused by
    // the island's own size. INT32_MIN would expose a range check that subtracts before it
    // compares.
    const std::pair<std::uint16_t, TilePos> none[] = {
        {1, {0, 0}},         {kNoIsland, {0, 0}}, {0, {-1, 0}}, {0, {0, -1}},
        {0, {32, 0}},        {0, {0, 32}},        {0, {5, 5}},  // an empty tile
        {0, {INT32_MIN, 0}},
    };
    for (const auto& [island, tile] : none) {
        SCOPED_TRACE(testing::Message() << "island " << island << " tile " << tile.x << "," << tile.y);
        EXPECT_FALSE(building_at(ground.world, ground.table, island, tile).has_value());
    }
}

}  // namespace
}  // namespace tavro::sim
