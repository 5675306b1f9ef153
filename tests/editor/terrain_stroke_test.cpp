#include "editor/terrain_stroke.h"

#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using sim::fixture::BuildWorld;
using Refusal = TerrainStroke::Refusal;
namespace fx = sim::fixture;

// The build island: rows 36 to 39 are grass of no city, the rest of the land
// belongs to cities; column 0 is sea.
struct Terrain : BuildWorld {
    sim::IslandMap& map() { return world.islands[0].map; }
    const assets::BuildingType& type(std::uint32_t id) const { return *table.by_id(id); }
    void lay(std::uint32_t id, std::int32_t x, std::int32_t y) {
        ASSERT_TRUE(map().load(type(id), x, y, 0, 0, 255, 255, true, 0).ok());
    }
};

TEST(TerrainStroke, RefusalsAndTheFirstKept) {
    struct Case {
        const char* name;
        std::function<void(Terrain&)> setup;
        std::int64_t x;
        std::int64_t y;
        Refusal refusal;
    };
    const Case cases[] = {
        {"grass of no city", [](Terrain&) {}, 20, 37, Refusal::none},
        {"land of a city", [](Terrain&) {}, 20, 10, Refusal::city},
        {"off the island", [](Terrain&) {}, -1, 37, Refusal::no_island},
        {"below the island", [](Terrain&) {}, 20, 40, Refusal::no_island},
        {"sea under a rock", [](Terrain&) {}, 0, 37, Refusal::level},
        {"a house", [](Terrain& t) { t.lay(fx::kHouseB, 20, 37); }, 21, 38, Refusal::building},
        {"a soldier",
         [](Terrain& t) {
             sim::Soldier soldier;
             soldier.id = 77;
             soldier.x = (fx::BuildWorld::kOriginX + 20) * 4096 + 100;
             soldier.y = (fx::BuildWorld::kOriginY + 37) * 4096;
             t.world.soldiers.push_back(soldier);
         },
         20, 37, Refusal::unit},
        {"a running game", [](Terrain& t) { t.world.simulation_state = {1}; }, 20, 37, Refusal::in_game},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain t;
        c.setup(t);
        const sim::IslandMap before = t.map();
        TerrainStroke stroke(t.world, t.table);
        const bool laid = stroke.stamp(0, c.x, c.y, t.type(fx::kRock), 0, 0);
        EXPECT_EQ(laid, c.refusal == Refusal::none);
        EXPECT_EQ(stroke.first_refusal, c.refusal);
        if (!laid) {
            EXPECT_EQ(t.map(), before) << "a refused stamp writes nothing";
        }
        stroke.note(Refusal::edge);
        EXPECT_EQ(stroke.first_refusal, c.refusal == Refusal::none ? Refusal::edge : c.refusal);
    }
}

// A stamp over one tile of a larger piece turns it to ground and takes the
// deposit at its origin; cancelling brings every cell of both layers and the
// deposit back.
TEST(TerrainStroke, CancelPutsTheWorldBack) {
    Terrain t;
    t.lay(fx::kOreMountain, 44, 37);
    assets::IslandHeader::Deposit ore;
    ore.kind = fx::kOre;
    ore.x = 44;
    ore.y = 37;
    t.world.islands[0].deposits.push_back(ore);
    const sim::WorldIsland before = t.world.islands[0];

    TerrainStroke stroke(t.world, t.table);
    ASSERT_TRUE(stroke.stamp(0, 45, 38, t.type(fx::kRock), 1, 3));
    ASSERT_TRUE(stroke.stamp_world(fx::BuildWorld::kOriginX + 30, fx::BuildWorld::kOriginY + 36,
                                   t.type(fx::kRock), 0, 0));
    EXPECT_TRUE(stroke.changed);
    const sim::IslandMap& map = t.map();
    EXPECT_EQ(map.cell(44, 37).graphic, t.type(fx::kGrass).gfx);
    EXPECT_EQ(map.ground_cell(44, 37).graphic, t.type(fx::kGrass).gfx);
    EXPECT_EQ(map.cell(45, 38).graphic, t.type(fx::kRock).gfx);
    EXPECT_EQ(map.cell(45, 38).rotation, 1);
    EXPECT_EQ(map.cell(30, 36).graphic, t.type(fx::kRock).gfx);
    EXPECT_TRUE(t.world.islands[0].deposits.size() + 1 == before.deposits.size());

    stroke.cancel();
    EXPECT_EQ(t.world.islands[0], before);
    EXPECT_FALSE(stroke.changed);
    EXPECT_EQ(stroke.first_refusal, Refusal::none);
}

TEST(TerrainStroke, PasteLaysTheClipsPiecesOnLand) {
    TerrainClip clip;
    clip.width = 3;
    clip.height = 2;
    clip.land.assign(6, 1);
    clip.pieces = {{fx::kRock, 0, 0, 0}, {fx::kRock, 2, 2, 1}, {99999, 0, 1, 0}};
    struct Case {
        const char* name;
        std::int64_t x;
        std::int64_t y;
        bool laid;
        Refusal refusal;
    };
    const Case cases[] = {
        {"on grass", 20, 37, true, Refusal::none},
        {"half off the island's right edge", 62, 37, true, Refusal::none},
        {"on the sea and the beach only", -2, 37, false, Refusal::none},
        {"wholly outside", 64, 37, false, Refusal::no_island},
        {"on a city's land", 20, 10, false, Refusal::city},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain t;
        const sim::IslandMap before = t.map();
        TerrainStroke stroke(t.world, t.table);
        EXPECT_EQ(stroke.paste(0, c.x, c.y, clip, 1, false), c.laid);
        EXPECT_EQ(stroke.first_refusal, c.refusal);
        if (c.laid) {
            EXPECT_EQ(t.map().cell(static_cast<std::uint32_t>(c.x), 37).graphic, t.type(fx::kRock).gfx);
        }
        stroke.cancel();
        EXPECT_EQ(t.map(), before);
    }
    Terrain t;
    TerrainStroke stroke(t.world, t.table);
    EXPECT_FALSE(stroke.paste(3, 20, 37, clip, 1, false)) << "no such island";
    EXPECT_FALSE(stroke.paste(0, 20, 37, TerrainClip{}, 1, false)) << "an empty clip";
    EXPECT_EQ(stroke.first_refusal, Refusal::none);
}

}  // namespace
}  // namespace tavro::editor
