/*
 * Checks the order that plants fields around a farm: which tiles it lists, in what sequence, which
 * building each tile gets, and which farms get no order at all. A PlantingFarm builds one farm in
 * a test world, and its plant() asks plant_fields_order for an order against that world and table.
 * The order is only inspected and never carried out, so the same farm can be asked repeatedly. The
 * tests alter the map or the table first, then compare the items with tiles and variants worked
 * out here.
 */
#include "sim/towns/field_planting.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "sim/paths/catchment.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using fixture::BuildWorld;

// A 2 x 2 farm of radius 3 with its origin at (10, 20): the centre block is
// (10..11, 20..21).
struct PlantingFarm {
    BuildWorld w;
    explicit PlantingFarm(std::uint32_t farm = fixture::kPlantation) {
        EXPECT_TRUE(w.map().build(*w.table.by_id(farm), 10, 20, 0, 0, 0, 0).ok());
    }
    // Always asks for island 0. The defaults are the farm's origin tile, seed 0 and player 0, who
    // owns the farm.
    std::optional<BuildOrder> plant(std::uint32_t field, TilePos tile = {10, 20}, std::uint32_t seed = 0,
                                    std::uint8_t player = 0) {
        return plant_fields_order(w.world, w.table, player, 0, tile, field, seed);
    }
};

std::vector<TilePos> tiles(const BuildOrder& order) {
    std::vector<TilePos> list;
    for (const BuildItem& i : order.items) list.push_back({i.x, i.y});
    return list;
}

// The SplitMix64 step, worked out here apart from the planting code, so a changed mixing there
// shows up as other tree variants. The unsigned products are meant to wrap at 2^64.
std::uint64_t splitmix(std::uint64_t k) {
    k += 0x9E3779B97F4A7C15ull;
    k = (k ^ (k >> 30)) * 0xBF58476D1CE4E5B9ull;
    k = (k ^ (k >> 27)) * 0x94D049BB133111EBull;
    return k ^ (k >> 31);
}

TEST(PlantFields, NearestFirstAndEqualDistancesInMapOrder) {
    PlantingFarm farm;
    const std::optional<BuildOrder> order = farm.plant(fixture::kFieldGrowing);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->player, 0);
    EXPECT_EQ(order->island, 0);
    EXPECT_FALSE(order->ship.has_value());
    EXPECT_FALSE(order->face_road);
    EXPECT_FALSE(order->from_editor);
    EXPECT_FALSE(order->independent_costs);
    EXPECT_FALSE(order->blueprint_missing);
    const std::vector<TilePos> all = tiles(*order);
    ASSERT_GE(all.size(), 12u);
    const std::vector<TilePos> first(all.begin(), all.begin() + 8);
    // All eight lie at distance 1, and ties go by y and then x: (10, 19) precedes (9, 20) although
    // its x is larger.
    EXPECT_EQ(first, (std::vector<TilePos>{
                         {10, 19}, {11, 19}, {9, 20}, {12, 20}, {9, 21}, {12, 21}, {10, 22}, {11, 22}}));
    // Then the four diagonal neighbours of the block at distance 2.
    const std::vector<TilePos> next(all.begin() + 8, all.begin() + 12);
    EXPECT_EQ(next, (std::vector<TilePos>{{9, 19}, {12, 19}, {9, 22}, {12, 22}}));

    // Every tile of the disc of radius 3 around the block, less the farm.
    const std::vector<std::uint8_t> half = circle_half_widths(3);
    std::size_t count = 0;
    for (int dy = -3; dy <= 4; ++dy) {
        // Rows are counted from the origin and the block fills dy 0 and 1, so a row above is -dy
        // away and one below dy - 1. For dy = 4 (y = 24) that gives 3, the radius.
        const int d = dy < 0 ? -dy : dy > 1 ? dy - 1 : 0;
        count += 2u * half[static_cast<std::size_t>(d)] + 2;
    }
    EXPECT_EQ(order->items.size(), count - 4);
    for (std::size_t i = 1; i < order->items.size(); ++i) {
        // Squared distance to the nearest tile of the block, not to its origin: (11, 22) gives 1,
        // (12, 22) is one off both ways and gives 2.
        const auto dist = [](const BuildItem& b) {
            const int dx = b.x < 10 ? 10 - b.x : b.x > 11 ? b.x - 11 : 0;
            const int dy = b.y < 20 ? 20 - b.y : b.y > 21 ? b.y - 21 : 0;
            return dx * dx + dy * dy;
        };
        EXPECT_LE(dist(order->items[i - 1]), dist(order->items[i]));
    }
    for (const BuildItem& i : order->items) {
        EXPECT_EQ(i.building, fixture::kFieldGrowing);
        EXPECT_EQ(i.rotation, 0);
        EXPECT_EQ(i.animation, 0);
    }

    // Any tile of the farm gives the same order.
    EXPECT_EQ(farm.plant(fixture::kFieldGrowing, {11, 21}), order);
}

TEST(PlantFields, TreesGiveWayExceptToForesters) {
    PlantingFarm grain;
    (void)grain.w.map().build(*grain.w.table.by_id(fixture::kTreeRipe), 12, 20, 0, 0, 0, 0);
    (void)grain.w.map().build(*grain.w.table.by_id(fixture::kChapel), 9, 20, 0, 0, 0, 0);
    std::vector<TilePos> planted = tiles(*grain.plant(fixture::kFieldGrowing));
    EXPECT_NE(std::find(planted.begin(), planted.end(), TilePos{12, 20}), planted.end())
        << "the tree gives way";
    EXPECT_EQ(std::find(planted.begin(), planted.end(), TilePos{9, 20}), planted.end()) << "the chapel stays";

    PlantingFarm forester(fixture::kForester);
    (void)forester.w.map().build(*forester.w.table.by_id(fixture::kTreeRipe), 12, 20, 0, 0, 0, 0);
    planted = tiles(*forester.plant(fixture::kPine));
    EXPECT_EQ(std::find(planted.begin(), planted.end(), TilePos{12, 20}), planted.end());
    // This neighbour is planted, so the missing (12, 20) is due to the tree and not to an empty
    // order.
    EXPECT_NE(std::find(planted.begin(), planted.end(), TilePos{9, 20}), planted.end());
}

TEST(PlantFields, TreeVariantsFromTheSeedAndTheTile) {
    PlantingFarm forester(fixture::kForester);
    for (const std::uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
        SCOPED_TRACE(seed);
        const std::optional<BuildOrder> order = forester.plant(fixture::kPine, {10, 20}, seed);
        ASSERT_TRUE(order.has_value());
        int second = 0;
        for (const BuildItem& i : order->items) {
            const std::uint64_t h = std::uint64_t{seed} << 32;  // island 0
            // The key is y, the seed in the upper 32 bits and x shifted by 12, joined by xor. Seed
            // 1 and tile (9, 20) give 2^32 + 36864 + 20. The inner cast keeps a negative y from
            // filling the seed's half with sign bits.
            const std::uint64_t k =
                splitmix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(i.y)) ^ h) ^
                         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i.x)) << 12));
            const std::uint32_t v = static_cast<std::uint32_t>(k) % 2;
            EXPECT_EQ(i.building, v == 0 ? fixture::kPine : fixture::kPine2) << i.x << ", " << i.y;
            second += v;
        }
        // If no tile drew the second variant, the comparison above would also pass for code that
        // ignores the hash.
        EXPECT_GT(second, 0);
        EXPECT_EQ(forester.plant(fixture::kPine, {10, 20}, seed), order)
            << "the same seed, the same variants";
    }
}

TEST(PlantFields, FarmsThatDoNotQualify) {
    PlantingFarm farm;
    EXPECT_FALSE(farm.plant(fixture::kFieldGrowing, {10, 20}, 0, 1)) << "another player's farm";
    EXPECT_FALSE(farm.plant(fixture::kPine)) << "a crop the farm does not farm";
    EXPECT_FALSE(farm.plant(29999)) << "an unknown field";
    EXPECT_FALSE(farm.plant(fixture::kFieldGrowing, {30, 30})) << "grass is no farm";
    EXPECT_FALSE(farm.plant(fixture::kFieldGrowing, {-1, 20}));
    EXPECT_FALSE(farm.plant(fixture::kFieldGrowing, {64, 20}));
    EXPECT_FALSE(plant_fields_order(farm.w.world, farm.w.table, 0, 1, {10, 20}, fixture::kFieldGrowing, 0));
    // Changes the table that later calls read, so it has to stay last: with radius 0 the refusals
    // above would no longer show their own reasons.
    farm.w.type(fixture::kPlantation).radius = 0;
    EXPECT_FALSE(farm.plant(fixture::kFieldGrowing));

    // A catchment of nothing but fields gives an order without items.
    PlantingFarm full;
    // The filled square, 4..17 by 14..27, is wider than the catchment, which reaches at most 7..14
    // by 17..24.
    for (std::int32_t y = 14; y < 28; ++y) {
        for (std::int32_t x = 4; x < 18; ++x) {
            if (x < 10 || x > 11 || y < 20 || y > 21) {
                (void)full.w.map().build(*full.w.table.by_id(fixture::kFieldGrowing), x, y, 0, 0, 0, 0);
            }
        }
    }
    const std::optional<BuildOrder> order = full.plant(fixture::kFieldGrowing);
    // An empty order differs from none: the farm qualifies, there is just no tile left to plant.
    ASSERT_TRUE(order.has_value());
    EXPECT_TRUE(order->items.empty());
}

}  // namespace
}  // namespace tavro::sim
