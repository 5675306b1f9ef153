#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/operation.h"
#include "editor/terrain_stroke.h"
#include "halvkit/core/random.h"
#include "sim/world/world.h"
#include "tests/editor/terrain_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::editor {
namespace {

using fixture::SeaWorld;
using Refusal = TerrainStroke::Refusal;
using Tile = std::pair<std::uint32_t, std::uint32_t>;
namespace ids = assets::id::island_shape;
namespace kind = fixture::terrain_kind;

template <std::size_t N>
bool listed(const std::array<std::uint32_t, N>& list, std::uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

std::vector<Tile> rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    std::vector<Tile> tiles;
    for (std::uint32_t y = y0; y <= y1; ++y) {
        for (std::uint32_t x = x0; x <= x1; ++x) tiles.emplace_back(x, y);
    }
    return tiles;
}

// The cells of island 0 whose piece is not one of its coast class's, with
// the class's rotation; an off-island neighbour counts as water.
std::vector<std::string> misfits(SeaWorld& sea, std::size_t island = 0) {
    std::vector<std::string> out;
    const sim::IslandMap& map = sea.map(island);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const std::optional<sim::shapes::CoastPiece> coast = sea.coast(x, y, island);
            const std::uint32_t id = sea.id_at(x, y, island);
            const std::int32_t k = id == 0 ? -1 : sea.type(id).kind;
            const bool turned = coast && (map.cell(x, y).rotation & 3) == coast->rotation;
            bool ok = false;
            if (coast) {
                switch (coast->kind) {
                    case sim::shapes::CoastKind::interior:
                        ok = id != 0 && !((k >= 19 && k <= 23) || (k >= 25 && k <= 27));
                        break;
                    case sim::shapes::CoastKind::beach:
                        ok = turned && (listed(ids::kBeach, id) || k == 24 || k == 27);
                        break;
                    case sim::shapes::CoastKind::outer_corner:
                        ok = turned && listed(ids::kOuterCorner, id);
                        break;
                    case sim::shapes::CoastKind::inner_corner:
                        ok = turned && listed(ids::kInnerCorner, id);
                        break;
                    case sim::shapes::CoastKind::open_water:
                        ok = k == kind::kSea;
                        break;
                    case sim::shapes::CoastKind::surf:
                        ok = turned && (listed(ids::kSurf, id) || k == kind::kMouth);
                        break;
                    case sim::shapes::CoastKind::surf_corner:
                        ok = turned && listed(ids::kSurfCorner, id);
                        break;
                    case sim::shapes::CoastKind::surf_bay:
                        ok = turned && listed(ids::kSurfBay, id);
                        break;
                }
            }
            if (!ok)
                out.push_back(std::to_string(x) + "," + std::to_string(y) + " holds " + std::to_string(id));
        }
    }
    return out;
}

TEST(LandShaping, AHoleInLandWidensUntilEveryCellHasItsCoast) {
    SeaWorld sea;
    sea.land_block(10, 10, 49, 49);
    ASSERT_TRUE(misfits(sea).empty());
    TerrainStroke stroke(sea.world, sea.table);
    const std::vector<Tile> hole = {{30, 30}};
    EXPECT_TRUE(stroke.shape(0, hole, false, 7));
    EXPECT_EQ(stroke.first_refusal, Refusal::none);
    EXPECT_TRUE(stroke.changed);
    EXPECT_TRUE(misfits(sea).empty()) << misfits(sea)[0];
    std::uint32_t water = 0;
    for (std::uint32_t y = 25; y <= 35; ++y) {
        for (std::uint32_t x = 25; x <= 35; ++x) water += sea.land(x, y) ? 0 : 1;
    }
    EXPECT_GT(water, 1u);
    EXPECT_FALSE(sea.land(30, 30));
    // Beach round the hole's rim, surf round its water.
    bool beach = false, surf = false;
    for (std::uint32_t y = 25; y <= 35; ++y) {
        for (std::uint32_t x = 25; x <= 35; ++x) {
            const std::int32_t k = sea.type(sea.id_at(x, y)).kind;
            beach = beach || k == kind::kBeach;
            surf = surf || k == kind::kSurf;
        }
    }
    EXPECT_TRUE(beach);
    EXPECT_TRUE(surf);
}

TEST(LandShaping, BeachThatLiesInlandBecomesPlainGround) {
    SeaWorld sea;
    sea.land_block(10, 10, 49, 49);
    TerrainStroke stroke(sea.world, sea.table);
    EXPECT_TRUE(stroke.shape(0, rect(20, 6, 30, 9), true, 3));
    EXPECT_TRUE(misfits(sea).empty()) << misfits(sea)[0];
    for (std::uint32_t x = 21; x <= 29; ++x) {
        EXPECT_EQ(sea.id_at(x, 10), fixture::kMeadow) << x;
        EXPECT_TRUE(sea.land(x, 7)) << x;
    }
}

TEST(LandShaping, LandOnTheOuterRowOnlyWhereTheMapEndsAndEdgesAreOpen) {
    struct Case {
        const char* name;
        std::size_t island;
        Tile tile;
        bool open;
        bool painted;
    };
    const Case cases[] = {
        {"top row", 0, {30, 0}, false, false},
        {"top row, open, off the map's edge", 0, {30, 0}, true, false},
        {"left column on the map's edge", 1, {0, 20}, false, false},
        {"left column on the map's edge, open", 1, {0, 20}, true, true},
        {"right column off the map's edge, open", 1, {39, 20}, true, false},
        {"bottom row on the map's edge", 2, {20, 39}, false, false},
        {"bottom row on the map's edge, open", 2, {20, 39}, true, true},
        {"inside", 0, {30, 1}, false, true},
    };
    for (const Case& c : cases) {
        SeaWorld sea;
        sea.add(0, 80, 40, 40, ids::kShallowWater);
        sea.add(80, 120, 40, 40, ids::kShallowWater);
        TerrainStroke stroke(sea.world, sea.table);
        stroke.open_edges = c.open;
        const std::vector<Tile> tiles = {c.tile};
        EXPECT_EQ(stroke.shape(static_cast<std::uint16_t>(c.island), tiles, true, 1), c.painted) << c.name;
        EXPECT_EQ(sea.land(c.tile.first, c.tile.second, c.island), c.painted) << c.name;
        EXPECT_EQ(stroke.first_refusal, c.painted ? Refusal::none : Refusal::edge) << c.name;
        if (!c.painted) {
            EXPECT_EQ(stroke.finish("terrain"), nullptr) << c.name;
        }
    }
}

TEST(LandShaping, AnIslandAtTheMapsLeftEdgeNeedsNoCoastTowardsIt) {
    SeaWorld sea;
    const std::uint16_t left = sea.add(0, 80, 40, 40, ids::kShallowWater);
    TerrainStroke stroke(sea.world, sea.table);
    stroke.open_edges = true;
    EXPECT_TRUE(stroke.shape(left, rect(0, 10, 8, 25), true, 4));
    for (std::uint32_t y = 12; y <= 23; ++y) {
        EXPECT_EQ(sea.id_at(0, y, left), fixture::kMeadow) << y;
        EXPECT_EQ(sea.type(sea.id_at(8, y, left)).kind, kind::kBeach) << y;
    }
}

// Land with a city block (10 x 10 at 20, 20) and workshops beside it with one
// column of land between.
struct CityLand : SeaWorld {
    CityLand() {
        land_block(10, 10, 49, 49);
        for (std::uint32_t y = 20; y <= 29; ++y) {
            for (std::uint32_t x = 14; x <= 23; ++x) lay(fixture::kMeadow, x, y, 0, 0, 0);
        }
        lay(fixture::kWorkshop, 25, 20);
        lay(fixture::kWorkshop, 25, 23);
        lay(fixture::kWorkshop, 25, 26);
    }
};

TEST(LandShaping, CitiesAndBuildingsAreRefusedOrSkippedQuietly) {
    struct Case {
        Tile tile;
        Refusal refusal;
    };
    for (const Case& c : {Case{{21, 21}, Refusal::city}, Case{{25, 21}, Refusal::building}}) {
        CityLand land;
        const sim::World before = land.world;
        TerrainStroke stroke(land.world, land.table);
        const std::vector<Tile> tiles = {c.tile};
        EXPECT_FALSE(stroke.shape(0, tiles, false, 1));
        EXPECT_EQ(stroke.first_refusal, c.refusal);
        EXPECT_FALSE(stroke.changed);
        EXPECT_EQ(stroke.finish("terrain"), nullptr);
        EXPECT_FALSE(stroke.tidy_coast(0, tiles, 1));
        EXPECT_EQ(stroke.first_refusal, Refusal::none);
        EXPECT_TRUE(sim::fixture::world_differences(before, land.world).empty());
    }
}

TEST(LandShaping, AStraitTooNarrowIsRefusedWholeAndTheIslandUntouched) {
    CityLand land;
    const sim::World before = land.world;
    TerrainStroke stroke(land.world, land.table);
    EXPECT_FALSE(stroke.shape(0, rect(24, 20, 24, 28), false, 1));
    EXPECT_EQ(stroke.first_refusal, Refusal::shape);
    EXPECT_FALSE(stroke.changed);
    EXPECT_TRUE(sim::fixture::world_differences(before, land.world).empty());
    EXPECT_EQ(stroke.finish("terrain"), nullptr);
}

TEST(LandShaping, TheSameLandAgainWritesNothingWhateverTheSeed) {
    SeaWorld sea;
    sea.land_block(20, 20, 39, 39);
    TerrainStroke stroke(sea.world, sea.table);
    const std::vector<Tile> tiles = rect(15, 26, 19, 32);
    EXPECT_TRUE(stroke.shape(0, tiles, true, 9));
    ASSERT_NE(stroke.finish("terrain"), nullptr);
    const sim::World laid = sea.world;
    for (const std::uint64_t seed : {9u, 10u, 12345u}) {
        EXPECT_FALSE(stroke.shape(0, tiles, true, seed)) << seed;
        EXPECT_FALSE(stroke.changed) << seed;
        EXPECT_EQ(stroke.finish("terrain"), nullptr) << seed;
    }
    EXPECT_TRUE(sim::fixture::world_differences(laid, sea.world).empty());
}

TEST(LandShaping, AllTilesRefusedWritesNothing) {
    CityLand land;
    TerrainStroke stroke(land.world, land.table);
    EXPECT_FALSE(stroke.shape(0, rect(15, 21, 22, 28), false, 1));
    EXPECT_EQ(stroke.first_refusal, Refusal::city);
    EXPECT_EQ(stroke.finish("terrain"), nullptr);
}

TEST(TidyCoast, ReplacesInlandBeachAndKeepsLandPiecesAndKeptCoastKinds) {
    SeaWorld sea;
    sea.land_block(10, 10, 49, 49);
    sea.lay(ids::kBeach[3], 30, 30, 1);
    sea.lay(fixture::kSouthForest, 31, 30, 1);
    sea.lay(fixture::kRock, 32, 30);
    sea.lay(fixture::kSlope, 33, 30, 2);
    // On the northern beach and its surf: pieces of kinds the classes keep.
    const std::uint8_t beach_turn = sea.coast(20, 10)->rotation;
    const std::uint8_t surf_turn = sea.coast(24, 9)->rotation;
    sea.lay(ids::kBeachMouth, 20, 10, beach_turn);
    sea.lay(fixture::kBeachVariant, 22, 10, beach_turn);
    sea.lay(ids::kSurfMouth, 24, 9, surf_turn);
    sea.lay(ids::kBeachMouth, 26, 10, static_cast<std::uint8_t>((beach_turn + 1) & 3));
    TerrainStroke stroke(sea.world, sea.table);
    std::vector<Tile> tiles = rect(28, 28, 35, 32);
    for (const Tile& tile : rect(18, 9, 28, 10)) tiles.push_back(tile);
    EXPECT_TRUE(stroke.tidy_coast(0, tiles, 5));
    EXPECT_EQ(sea.id_at(30, 30), fixture::kMeadow);
    EXPECT_EQ(sea.id_at(31, 30), fixture::kSouthForest);
    EXPECT_EQ(sea.id_at(32, 30), fixture::kRock);
    EXPECT_EQ(sea.id_at(33, 30), fixture::kSlope);
    EXPECT_EQ(sea.id_at(20, 10), ids::kBeachMouth);
    EXPECT_EQ(sea.id_at(22, 10), fixture::kBeachVariant);
    EXPECT_EQ(sea.id_at(24, 9), ids::kSurfMouth);
    EXPECT_TRUE(listed(ids::kBeach, sea.id_at(26, 10)));
    EXPECT_TRUE(misfits(sea).empty()) << misfits(sea)[0];
}

TEST(TidyCoast, RecomputesTheDepthWithoutLandChangingWhileShapeDoesNot) {
    SeaWorld sea;
    sea.land_block(20, 20, 39, 39);
    sea.lay(ids::kDeepWater, 30, 17);  // three cells from land: never deep
    TerrainStroke stroke(sea.world, sea.table);
    const std::vector<Tile> tiles = {{30, 25}};
    EXPECT_FALSE(stroke.shape(0, tiles, true, 2));
    EXPECT_EQ(sea.id_at(30, 17), ids::kDeepWater);
    EXPECT_TRUE(stroke.tidy_coast(0, tiles, 2));
    EXPECT_NE(sea.id_at(30, 17), ids::kDeepWater);
    const std::vector<Tile> outside = {{60, 3}, {3, 90}};
    EXPECT_FALSE(stroke.tidy_coast(0, outside, 2));
    EXPECT_FALSE(stroke.tidy_coast(1, tiles, 2));
}

// Every cell's land mask answer, by the pieces: whether a coast piece fits.
std::vector<std::uint8_t> fitting(SeaWorld& sea) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < SeaWorld::kSide; ++y) {
        for (std::uint32_t x = 0; x < SeaWorld::kSide; ++x)
            out.push_back(sea.coast(x, y).has_value() ? 1 : 0);
    }
    return out;
}

TEST(LandShaping, RandomStrokesKeepFittingCellsStayInTheirWindowAndUndo) {
    SeaWorld sea;
    halvkit::core::Random random;
    random.seed(2026, 143);
    TerrainStroke stroke(sea.world, sea.table);
    const sim::IslandMap& map = sea.map();
    for (int call = 0; call < 200; ++call) {
        const std::int64_t cx = random.below(60), cy = random.below(60);
        const std::int64_t r = random.below(5);
        const bool land = random.below(3) != 0;
        const std::uint64_t seed = random.next();
        std::vector<Tile> tiles;
        std::int64_t lx = 60, ly = 60, hx = -1, hy = -1;
        for (std::int64_t y = cy - r; y <= cy + r; ++y) {
            for (std::int64_t x = cx - r; x <= cx + r; ++x) {
                if (x < 0 || y < 0 || x >= 60 || y >= 60 ||
                    (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) {
                    continue;
                }
                tiles.emplace_back(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                lx = std::min(lx, x), ly = std::min(ly, y), hx = std::max(hx, x), hy = std::max(hy, y);
            }
        }
        const std::vector<std::uint8_t> fitted = fitting(sea);
        const std::vector<sim::MapCell> cells = map.cells;
        const std::vector<sim::MapCell> ground = map.ground;
        const bool wrote = stroke.shape(0, tiles, land, seed);
        const std::vector<std::uint8_t> fits = fitting(sea);
        for (std::size_t i = 0; i < fits.size(); ++i) {
            EXPECT_TRUE(fits[i] != 0 || fitted[i] == 0) << "call " << call << " cell " << i;
        }
        for (std::uint32_t y = 0; y < 60; ++y) {
            for (std::uint32_t x = 0; x < 60; ++x) {
                const std::size_t i = std::size_t{y} * 60 + x;
                if (cells[i] == map.cells[i]) continue;
                EXPECT_TRUE(wrote) << "call " << call;
                EXPECT_TRUE(x + 10 >= lx && x <= hx + 10 && y + 10 >= ly && y <= hy + 10)
                    << "call " << call << " changed " << x << "," << y;
            }
        }
        const std::vector<sim::MapCell> after = map.cells;
        std::unique_ptr<Operation> edit = stroke.finish("terrain_land");
        EXPECT_EQ(edit != nullptr, wrote) << "call " << call;
        if (!edit) continue;
        edit->revert(sea.world);
        EXPECT_TRUE(map.cells == cells && map.ground == ground) << "call " << call;
        edit->apply(sea.world);
        EXPECT_TRUE(map.cells == after) << "call " << call;
    }
    EXPECT_TRUE(misfits(sea).empty()) << misfits(sea)[0];
}

}  // namespace
}  // namespace tavro::editor
