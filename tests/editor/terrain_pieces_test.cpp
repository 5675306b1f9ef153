#include "editor/terrain_pieces.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "halvkit/core/random.h"
#include "tests/editor/terrain_fixture.h"

namespace tavro::editor {
namespace {

namespace pf = fixture;
using halvkit::core::ErrorKind;

TEST(TerrainPieces, GroupAndLevelOfEveryKind) {
    std::map<std::int32_t, TerrainGroup> groups = {
        {10, TerrainGroup::forest}, {11, TerrainGroup::ground}, {15, TerrainGroup::rock},
        {16, TerrainGroup::river},  {17, TerrainGroup::river},  {19, TerrainGroup::sea},
        {20, TerrainGroup::coast},  {21, TerrainGroup::coast},  {22, TerrainGroup::river},
        {23, TerrainGroup::beach},  {24, TerrainGroup::river},  {25, TerrainGroup::beach},
        {26, TerrainGroup::beach},  {27, TerrainGroup::beach},  {31, TerrainGroup::slope},
        {32, TerrainGroup::slope},  {33, TerrainGroup::slope},
    };
    const assets::BuildingTable table = pf::terrain_table();
    for (std::int32_t kind = 0; kind <= 40; ++kind) {
        SCOPED_TRACE(kind);
        assets::BuildingType type;
        type.kind = kind;
        const auto it = groups.find(kind);
        EXPECT_EQ(terrain_group(table, type),
                  it == groups.end() ? std::nullopt : std::optional<TerrainGroup>(it->second));
        EXPECT_EQ(is_terrain(table, type), it != groups.end());
        const std::uint8_t level = kind >= 19 && kind <= 22 ? 0 : kind >= 23 && kind <= 27 ? 1 : 2;
        EXPECT_EQ(terrain_level(type), level);
    }
    EXPECT_EQ(terrain_group(table, table.by_id(pf::kGroundPlot)[0]), std::nullopt)
        << "ground that is a territory building";
    EXPECT_EQ(terrain_group(table, table.by_id(pf::kSquare)[0]), std::nullopt);
    EXPECT_EQ(static_cast<int>(TerrainGroup::coast), 6);
}

TEST(TerrainPieces, PiecesOfAGroupByIdWithASize) {
    const assets::BuildingTable table = pf::terrain_table();
    std::vector<std::uint32_t> ids;
    std::vector<std::int32_t> kinds;
    for (const assets::BuildingType* type : terrain_pieces(table, TerrainGroup::river)) {
        ids.push_back(type->id);
        kinds.push_back(type->kind);
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{pf::kRiver, pf::kRiverBend, pf::shape_ids::kBeachMouth,
                                               pf::shape_ids::kSurfMouth}));
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{16, 17, 24, 22}));
    std::vector<std::uint32_t> ground;
    for (const assets::BuildingType* type : terrain_pieces(table, TerrainGroup::ground))
        ground.push_back(type->id);
    EXPECT_EQ(ground, (std::vector<std::uint32_t>{pf::kSouthMeadow, pf::kTurningMeadow, pf::kMeadow,
                                                  pf::kMeadow3, pf::kDry}));
}

TEST(TerrainPieces, PieceOnAWorldTile) {
    pf::TerrainWorld t;
    t.lay(t.map(), pf::kNorthForest, 5, 6, 3);
    sim::MapCell empty;
    t.map().cell(7, 7) = empty;
    t.lay(t.map(), pf::kWorkshop, 12, 12);
    t.lay(t.map(), pf::kMountain, 16, 12);
    struct Case {
        const char* name;
        std::uint32_t x;
        std::uint32_t y;
        std::optional<TerrainPiece> piece;
    };
    const Case cases[] = {
        {"open sea", 2, 2, std::nullopt},
        {"off the map", 128, 10, std::nullopt},
        {"an empty cell", t.wx(7), t.wy(7), std::nullopt},
        {"a building", t.wx(13), t.wy(14), std::nullopt},
        {"a turned forest", t.wx(5), t.wy(6), TerrainPiece{pf::kNorthForest, 3}},
        {"meadow", t.wx(3), t.wy(3), TerrainPiece{pf::kMeadow, 0}},
        {"a mountain's far tile", t.wx(17), t.wy(13), TerrainPiece{pf::kMountain, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terrain_at(t.world, t.table, c.x, c.y), c.piece);
    }
}

TEST(TerrainPieces, WordForm) {
    const TerrainPiece piece{0x89ABCDEF, 3};
    EXPECT_EQ(piece.word(), 0x3'89ABCDEFull);
    EXPECT_EQ(TerrainPiece::from_word(piece.word()), piece);
    EXPECT_EQ(TerrainPiece::from_word(0xFF02'0000'0001ull), (TerrainPiece{1, 2}))
        << "bits 40 up do not count";
}

TEST(TerrainPieces, SinglePieceOnlyOfOneTerrainTile) {
    const assets::BuildingTable table = pf::terrain_table();
    struct Case {
        std::uint32_t id;
        std::optional<ErrorKind> error;
        const char* text;
    };
    const Case cases[] = {
        {pf::kMeadow, std::nullopt, ""},
        {pf::kMountain, ErrorKind::unsupported, "only a piece of one tile fills"},
        {12345, ErrorKind::not_found, "no terrain 12345"},
        {pf::kSquare, ErrorKind::not_found, "no terrain 20631"},
        {pf::kGroundPlot, ErrorKind::not_found, "no terrain 20601"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto result = single_piece(table, TerrainPiece{c.id, 1});
        ASSERT_EQ(result.ok(), !c.error);
        if (c.error) {
            EXPECT_EQ(result.error().kind, *c.error);
            EXPECT_EQ(result.error().message, c.text);
        } else {
            EXPECT_EQ(result.value(), table.by_id(c.id));
        }
    }
}

TEST(RandomPiece, OneSplitMixStep) {
    EXPECT_EQ(halvkit::core::splitmix64(0), 0xE220A8397B1DCDAFull);
    // One candidate of weight one: the draw decides only the rotation, bits
    // 40 and 41 of the step.
    pf::TerrainWorld t;
    const std::optional<TerrainPiece> piece = random_piece(t.table, TerrainGroup::rock, 0, 0);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->id, pf::kRock);
    EXPECT_EQ(piece->rotation, 0) << "rock has no rotations";
    const std::optional<TerrainPiece> slope = random_piece(t.table, TerrainGroup::slope, 0, 0);
    ASSERT_TRUE(slope);
    // Three slope candidates by id: 0x7B1DCDAF % 3 = 1 picks the second.
    EXPECT_EQ(slope->id, pf::kSource);
    EXPECT_EQ(slope->rotation, (0xE220A8397B1DCDAFull >> 40) & 3);
}

TEST(RandomPiece, SharesFollowTheWeights) {
    const assets::BuildingTable table = pf::terrain_table();
    const std::map<std::uint32_t, double> north = {
        {pf::kTurningMeadow, 2356}, {pf::kMeadow3, 1389}, {pf::kMeadow, 1130}, {pf::kDry, 328}};
    const std::map<std::uint32_t, double> south = {{pf::kTurningMeadow, 2171},
                                                   {pf::kMeadow, 2008},
                                                   {pf::kMeadow3, 1581},
                                                   {pf::kSouthMeadow, 6},
                                                   {pf::kDry, 246}};
    for (const std::uint8_t climate : {0, 1}) {
        SCOPED_TRACE(climate);
        const auto& weights = climate == 0 ? north : south;
        double total = 0;
        for (const auto& [id, weight] : weights) total += weight;
        std::map<std::uint32_t, int> counts;
        std::map<std::uint32_t, int> forests;
        constexpr int kDraws = 20000;
        for (std::uint64_t seed = 0; seed < kDraws; ++seed) {
            const auto ground = random_piece(table, TerrainGroup::ground, climate, seed * 7919);
            ASSERT_TRUE(ground);
            ++counts[ground->id];
            const auto forest = random_piece(table, TerrainGroup::forest, climate | 2, seed);
            ASSERT_TRUE(forest);
            ++forests[forest->id];
        }
        for (const auto& [id, count] : counts) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(weights.count(id) != 0) << "not a candidate of the climate";
            const double expected = kDraws * weights.at(id) / total;
            EXPECT_NEAR(count, expected, 0.1 * expected + 30);
        }
        for (const auto& [id, count] : forests) {
            const auto& own = climate == 0 ? pf::shape_ids::kForestNorth : pf::shape_ids::kForestSouth;
            EXPECT_NE(std::find(own.begin(), own.end(), id), own.end()) << id << " of the other climate";
            EXPECT_NEAR(count, kDraws / (climate == 0 ? 3.0 : 2.0), 0.1 * kDraws / 2);
        }
    }
}

TEST(RandomPiece, FallbacksAndNothing) {
    pf::TerrainWorld t;
    // Without the ten listed forest ids the table's own one-tile forest counts.
    assets::BuildingTable table = t.table;
    for (const std::uint32_t id : pf::shape_ids::kForestNorth) {
        if (table.by_id(id) == nullptr) continue;
        sim::fixture::type_of(table, id).kind = 14;
        table.id_index[id - assets::id::kFirst] = -1;
    }
    sim::fixture::type_of(table, pf::kSouthForest).size_x = 2;
    const auto forest = random_piece(table, TerrainGroup::forest, 0, 5);
    ASSERT_TRUE(forest);
    EXPECT_EQ(forest->id, pf::shape_ids::kForestSouth[1]) << "the only one-tile forest left";

    // Only large pieces: nothing.
    assets::BuildingTable large = t.table;
    sim::fixture::type_of(large, pf::kRock).size_y = 2;
    EXPECT_EQ(random_piece(large, TerrainGroup::rock, 0, 5), std::nullopt);

    for (std::uint64_t seed = 0; seed < 64; ++seed) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(random_piece(t.table, TerrainGroup::beach, 1, seed),
                  random_piece(t.table, TerrainGroup::beach, 1, seed));
        EXPECT_EQ(random_piece(t.table, TerrainGroup::sea, 0, seed)->rotation, 0) << "sea does not turn";
    }
}

}  // namespace
}  // namespace tavro::editor
