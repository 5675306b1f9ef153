/*
 * Checks which tiles of an island can grow a ware, from the climate down to the single tile. An
 * island's fertility for a ware is 128 for a certain crop or deposit, 64 for a possible one and
 * otherwise 0. The ground's growth factor and the drought reduce that to a share, the share picks
 * one of five levels, and each level marks a fixed set of 32 pattern positions as fertile. The
 * tile tests count fertile tiles in a block that covers each position once, so the expected
 * numbers are exact.
 */
#include "sim/towns/fertility.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

constexpr std::uint8_t kTobacco = 46;
constexpr std::uint8_t kSpices = 47;
constexpr std::uint8_t kGrass = 52;
constexpr std::uint8_t kTrees = 53;
constexpr std::uint8_t kFish = 57;
constexpr std::uint8_t kOre = 25;

std::uint32_t bit(std::uint8_t ware) {
    // Crops start at ware 45, so tobacco (46) is 2 and spices (47) is 4. The ware must lie between
    // 45 and 76; ore (25) would shift by a negative amount, and is found through the deposits
    // instead.
    return 1u << (ware - 45);
}

// Island index 0 (number 5) of 16 x 16 grass tiles, nothing growing by itself.
struct Fields {
    assets::BuildingTable table = fixture::standard_table();
    World world{64, 64};

    Fields() {
        WorldIsland island = fixture::make_island(5, 0, 0, 16, 16, table.by_id(fixture::kGrass));
        EXPECT_TRUE(world.add_island(island, &table).ok());
    }
    WorldIsland& island() { return world.islands[0]; }
    void set_growth(std::uint8_t factor) {
        // Changing the grass type alters every grass tile at once, as the growth factor is read
        // from the table and not from the map.
        table.types[static_cast<std::size_t>(table.id_index[fixture::kGrass - assets::id::kFirst])]
            .edge_growth = factor;
    }
    // The fertile tiles of a 4 x 8 block, whose pattern positions are all 32.
    int fertile_in_block(std::uint8_t ware, std::uint8_t drought = 0) {
        int count = 0;
        // Four columns from a multiple of 4 and eight rows give 32 consecutive values of (x & 3) +
        // 4 y. Whatever offset the ware and island add, each position modulo 32 occurs once.
        for (std::int32_t y = 4; y < 12; ++y) {
            for (std::int32_t x = 8; x < 12; ++x) {
                count += tile_fertile_at(world, table, 0, ware, x, y, drought) ? 1 : 0;
            }
        }
        return count;
    }
};

TEST(Climates, HalvoriasCropsAndPackageClimates) {
    // 42 is 2 + 8 + 32, wares 46, 48 and 50; 84 is 4 + 16 + 64, wares 47, 49 and 51. The two
    // climates share no crop.
    EXPECT_EQ(original_climate_crops(0), 42u);
    EXPECT_EQ(original_climate_crops(1), 84u);
    EXPECT_EQ(original_climate_crops(2), 0u);
    EXPECT_EQ(original_climate_crops(255), 0u);

    const std::vector<Climate> climates = {{"pkg:a", 0, bit(kTobacco) | bit(kSpices), {}, {}, {}, 0, {}},
                                           {"pkg:b", 1, 0, {}, {}, {}, 0, {}}};
    struct Case {
        std::uint8_t basic;
        std::uint8_t number;
        std::span<const Climate> list;
        const Climate* climate;
        std::uint32_t crops;
    };
    // The climate number counts from 1, and 0 means none. Without a match the basic climate
    // decides by its lowest bit, so 2 gives 42 here although original_climate_crops(2) is 0. A
    // listed climate without crops stays at 0 and doesn't fall back.
    const Case cases[] = {
        {0, 0, climates, nullptr, 42},     {1, 0, climates, nullptr, 84},
        {3, 0, climates, nullptr, 84},  // bit 0 marks the south
        {2, 0, climates, nullptr, 42},     {1, 1, climates, &climates[0], bit(kTobacco) | bit(kSpices)},
        {0, 2, climates, &climates[1], 0}, {1, 3, climates, nullptr, 84},  // beyond the list
        {1, 1, {}, nullptr, 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "basic " << int(c.basic) << " number " << int(c.number));
        WorldIsland island;
        island.climate = c.basic;
        island.climate_index = c.number;
        EXPECT_EQ(island_climate(c.list, island), c.climate);
        EXPECT_EQ(climate_crops(c.list, island), c.crops);
    }
}

TEST(IslandFertility, OwnCropsClimateAndDeposits) {
    WorldIsland island;
    island.climate = 0;
    // Spices don't grow in the north, whose crops are 42, so the 128 can come only from the
    // island's own bit.
    island.fertility = bit(kSpices);
    EXPECT_EQ(island_fertility({}, island, kSpices), 128) << "own crop";
    EXPECT_EQ(island_fertility({}, island, kTobacco), 64) << "the north's crop";
    EXPECT_EQ(island_fertility({}, island, 49), 0) << "cotton in the north";
    EXPECT_EQ(island_fertility({}, island, kTrees), 0);

    using Deposit = assets::IslandHeader::Deposit;
    const auto deposit = [](std::uint8_t ware, std::uint8_t uncertain) {
        Deposit d;
        d.kind = ware;
        d.flag = uncertain;
        return d;
    };
    struct Case {
        const char* name;
        std::vector<Deposit> deposits;
        std::uint8_t fertility;
    };
    // The best matching deposit counts, in whichever order they are listed, so the search mustn't
    // stop at the first possible one.
    const Case cases[] = {
        {"none", {}, 0},
        {"another ware", {deposit(26, 0)}, 0},
        {"certain", {deposit(kOre, 0)}, 128},
        {"possible", {deposit(kOre, 1)}, 64},
        {"possible, then certain", {deposit(kOre, 1), deposit(kOre, 0)}, 128},
        {"certain, then possible", {deposit(kOre, 0), deposit(kOre, 1)}, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        island.deposits = c.deposits;
        EXPECT_EQ(island_fertility({}, island, kOre), c.fertility);
    }
}

TEST(TileFertile, LevelsPickTheirShareOfTiles) {
    struct Case {
        std::uint8_t growth;
        int fertile;  // of 32
    };
    // With a certain crop the share is the ground's growth factor.
    const Case cases[] = {{128, 32}, {108, 32}, {107, 23}, {76, 23}, {75, 16},
                          {42, 16},  {41, 10},  {19, 10},  {18, 2},  {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "growth " << int(c.growth));
        Fields f;
        f.island().fertility = bit(kTobacco);
        f.set_growth(c.growth);
        EXPECT_EQ(f.fertile_in_block(kTobacco), c.fertile);
    }
}

TEST(TileFertile, PossibleCropOnFullGroundIsLevelTwo) {
    Fields f;
    f.island().climate = 0;  // north: tobacco possible
    // A possible crop on full ground has share 64, which lies between 42 and 75 and so gives 16
    // tiles.
    EXPECT_EQ(f.fertile_in_block(kTobacco), 16);
    // Level 2 holds positions 1, 2, 4, 7, 8, 9, 11, 14, 17, 20, 21, 23, 26, 27, 29, 31;
    // position = ((x & 3) + ware + 4 y + island number) & 31.
    const std::vector<int> fertile = {1, 2, 4, 7, 8, 9, 11, 14, 17, 20, 21, 23, 26, 27, 29, 31};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The 5 is the island's number, not its index 0. Tile (0, 0) gives (0 + 46 + 0 + 5) &
            // 31 = 19 and is infertile; its neighbour (1, 0) gives 20 and is fertile.
            const int position = ((x & 3) + kTobacco + 4 * y + 5) & 31;
            const bool expected = std::find(fertile.begin(), fertile.end(), position) != fertile.end();
            EXPECT_EQ(tile_fertile_at(f.world, f.table, 0, kTobacco, x, y, 0), expected)
                << "tile (" << x << ", " << y << ")";
        }
    }
    f.island().climate = 1;
    EXPECT_EQ(f.fertile_in_block(kTobacco), 2) << "not in the south: share 0";
}

TEST(TileFertile, DroughtSparesGrassTreesAndFish) {
    Fields f;
    f.island().fertility = bit(kTobacco) | bit(kGrass) | bit(kTrees) | bit(kFish);
    EXPECT_EQ(f.fertile_in_block(kTobacco, 0), 32);
    // Drought is subtracted from the share: 128 - 64 = 64 gives 16 tiles, and 128 - 128 = 0 leaves
    // the 2 of the lowest level.
    EXPECT_EQ(f.fertile_in_block(kTobacco, 64), 16) << "128 − 64";
    EXPECT_EQ(f.fertile_in_block(kTobacco, 128), 2);
    for (std::uint8_t ware : {kGrass, kTrees, kFish}) {
        SCOPED_TRACE(int(ware));
        EXPECT_EQ(f.fertile_in_block(ware, 128), 32);
    }
    // tile_fertile reads the island's drought.
    f.island().drought = 64;
    int count = 0;
    for (std::int32_t y = 4; y < 12; ++y) {
        for (std::int32_t x = 8; x < 12; ++x) {
            count += tile_fertile(f.world, f.table, 0, kTobacco, x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(count, 16);
}

TEST(TileFertile, FertileFieldsRuleIgnoresTheGroundForPlantationCrops) {
    Fields f;
    f.island().fertility = bit(kTobacco) | bit(kTrees);
    f.set_growth(0);
    // Growth 0 brings the share to 0 despite the certain crop, which is the baseline the rule has
    // to lift.
    EXPECT_EQ(f.fertile_in_block(kTobacco), 2);
    f.world.rule_copy.fertile_fields = true;
    EXPECT_EQ(f.fertile_in_block(kTobacco), 32);
    EXPECT_EQ(f.fertile_in_block(kTrees), 2) << "trees are no plantation crop";
}

TEST(TileFertile, EmptyGroundCountsFullAndMissingTilesAreInfertile) {
    Fields f;
    f.island().fertility = bit(kTobacco);
    f.set_growth(0);
    for (std::int32_t y = 4; y < 12; ++y) {
        for (std::int32_t x = 8; x < 12; ++x) {
            // The ground is stored row by row, 16 tiles wide. Grass itself has growth 0 here, so
            // the 32 fertile tiles can come only from the empty cells counting as full ground.
            f.island().map.ground[static_cast<std::size_t>(y) * 16 + static_cast<std::size_t>(x)].graphic =
                MapCell::kEmpty;
        }
    }
    EXPECT_EQ(f.fertile_in_block(kTobacco), 32);
    f.world.islands[0].fertility = bit(kTobacco);
    // There is just island 0, and its tiles run from 0 to 15 in both directions, so y = 16 is the
    // first one outside.
    EXPECT_FALSE(tile_fertile_at(f.world, f.table, 1, kTobacco, 8, 8, 0));
    EXPECT_FALSE(tile_fertile_at(f.world, f.table, 0, kTobacco, -1, 8, 0));
    EXPECT_FALSE(tile_fertile_at(f.world, f.table, 0, kTobacco, 8, 16, 0));
    // The bounds have to be checked before the pattern position is worked out, since 4 * INT32_MAX
    // overflows.
    EXPECT_FALSE(tile_fertile_at(f.world, f.table, 0, kTobacco, INT32_MIN, INT32_MAX, 0));
    EXPECT_FALSE(tile_fertile(f.world, f.table, 65535, kTobacco, 8, 8));
}

}  // namespace
}  // namespace tavro::sim
