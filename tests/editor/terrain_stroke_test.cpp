#include "editor/terrain_stroke.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/history.h"
#include "sim/world/world.h"
#include "tests/editor/terrain_fixture.h"
#include "tests/sim/world_compare.h"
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
        // The clip's land on the island's outer column is not painted.
        {"half off the island's right edge", 62, 37, true, Refusal::edge},
        {"on the sea and the beach only", -2, 37, false, Refusal::edge},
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

namespace tavro::editor {
namespace {

namespace sf = fixture;
using StrokeRefusal = TerrainStroke::Refusal;

// The world's island 0 after `change`, for the refusal table.
struct RefusalCase {
    const char* name;
    std::function<void(sf::TerrainWorld&)> setup;
    std::uint16_t island;
    std::int64_t x;
    std::int64_t y;
    StrokeRefusal refusal;
};

TEST(TerrainStrokeOnIslands, RefusalsInTheirOrder) {
    const auto running = [](sf::TerrainWorld& t) { t.world.simulation_state = {1}; };
    const RefusalCase cases[] = {
        {"meadow", [](sf::TerrainWorld&) {}, 0, 5, 5, StrokeRefusal::none},
        {"a running game before all else", running, 5, -1, -1, StrokeRefusal::in_game},
        {"a running game on a city", running, 0, sf::TerrainWorld::kCity, sf::TerrainWorld::kCity,
         StrokeRefusal::in_game},
        {"no such island", [](sf::TerrainWorld&) {}, 2, 0, 0, StrokeRefusal::no_island},
        {"left of the island", [](sf::TerrainWorld&) {}, 0, -1, 5, StrokeRefusal::no_island},
        {"below the island", [](sf::TerrainWorld&) {}, 0, 5, 44, StrokeRefusal::no_island},
        {"the other island's world cell", [](sf::TerrainWorld&) {}, 1, 0, 5, StrokeRefusal::no_island},
        {"beside it on the second island", [](sf::TerrainWorld&) {}, 1, 1, 5, StrokeRefusal::none},
        {"a building on a city", [](sf::TerrainWorld& t) { t.lay(t.map(), sf::kWorkshop, 30, 30, 0, 0, 0); },
         0, 31, 32, StrokeRefusal::building},
        {"a territory building", [](sf::TerrainWorld& t) { t.lay(t.map(), sf::kGroundPlot, 6, 6); }, 0, 6, 6,
         StrokeRefusal::building},
        {"a graphic the table lacks", [](sf::TerrainWorld& t) { t.map().cell(6, 6).graphic = 4000; }, 0, 6, 6,
         StrokeRefusal::building},
        {"a city on a unit",
         [](sf::TerrainWorld& t) {
             t.world.ships[0].x = sf::TerrainWorld::wx(31);
             t.world.ships[0].y = sf::TerrainWorld::wy(31);
         },
         0, 31, 31, StrokeRefusal::city},
        {"a ship", [](sf::TerrainWorld&) {}, 0, sf::TerrainWorld::kShipX, sf::TerrainWorld::kShipY,
         StrokeRefusal::unit},
        {"a land unit", [](sf::TerrainWorld&) {}, 0, sf::TerrainWorld::kUnitX, sf::TerrainWorld::kUnitY,
         StrokeRefusal::unit},
        {"a unit off the map's top left",
         [](sf::TerrainWorld& t) {
             t.world.soldiers[0].x = -4096;
             t.world.soldiers[0].y = -1;
         },
         0, sf::TerrainWorld::kUnitX, sf::TerrainWorld::kUnitY, StrokeRefusal::none},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        sf::TerrainWorld t;
        c.setup(t);
        TerrainStroke stroke(t.world, t.table);
        EXPECT_EQ(stroke.refusal(c.island, c.x, c.y), c.refusal);
        EXPECT_EQ(stroke.first_refusal, StrokeRefusal::none) << "refusal notes nothing";
    }
}

TEST(TerrainStrokeOnIslands, RefusalKeys) {
    const char* const keys[] = {"editor.terrain.unchanged",        "editor.terrain.refused.no_island",
                                "editor.terrain.refused.building", "editor.terrain.refused.city",
                                "editor.terrain.refused.unit",     "editor.islands.in_use.game",
                                "editor.terrain.refused.edge",     "editor.terrain.refused.level",
                                "editor.terrain.refused.shape",    "editor.terrain.unchanged"};
    for (std::uint8_t value = 0; value < 10; ++value) {
        SCOPED_TRACE(static_cast<int>(value));
        EXPECT_EQ(refusal_key(static_cast<StrokeRefusal>(value)), keys[value]);
    }
}

TEST(TerrainStrokeOnIslands, UnitsAreGatheredOncePerIsland) {
    sf::TerrainWorld t;
    TerrainStroke stroke(t.world, t.table);
    EXPECT_EQ(stroke.units_on(0),
              (std::set<std::uint64_t>{(std::uint64_t{20} << 32) | 5, (std::uint64_t{25} << 32) | 5}));
    EXPECT_EQ(stroke.refusal(0, 6, 6), StrokeRefusal::none);
    sim::Ship arriving;
    arriving.x = static_cast<std::uint16_t>(sf::TerrainWorld::wx(6));
    arriving.y = static_cast<std::uint16_t>(sf::TerrainWorld::wy(6));
    t.world.ships.push_back(arriving);
    EXPECT_EQ(stroke.refusal(0, 6, 6), StrokeRefusal::none) << "a ship that came later is not seen";
    EXPECT_TRUE(stroke.stamp(0, 6, 6, t.type(sf::kRock), 0, 0));
    EXPECT_NE(stroke.finish("terrain"), nullptr);
    stroke.cancel();
    EXPECT_EQ(stroke.refusal(0, 6, 6), StrokeRefusal::none) << "finish and cancel keep the units";
    EXPECT_TRUE(stroke.units_on(1).empty()) << "none on the second island";
    // An island added after the stroke was made is no island to it.
    sim::WorldIsland late = sim::fixture::make_island(3, 80, 80, 10, 10, t.table.by_id(sf::kMeadow));
    ASSERT_TRUE(t.world.add_island(std::move(late), &t.table).ok());
    EXPECT_EQ(stroke.refusal(2, 3, 3), StrokeRefusal::no_island);
    EXPECT_TRUE(stroke.units_on(2).empty());
}

TEST(TerrainStrokeOnIslands, RefusedStampsWriteNothing) {
    struct Case {
        const char* name;
        std::int64_t x;
        std::int64_t y;
        std::uint32_t id;
        std::uint8_t rotation;
        StrokeRefusal refusal;
    };
    const Case cases[] = {
        {"beyond the right edge", 43, 5, sf::kRiverBend, 0, StrokeRefusal::no_island},
        {"turned beyond the bottom", 5, 43, sf::kRiverBend, 1, StrokeRefusal::no_island},
        {"negative", -1, 5, sf::kRock, 0, StrokeRefusal::no_island},
        {"half on a city", 29, 29, sf::kRiverBend, 0, StrokeRefusal::city},
        {"half on a ship", 19, 4, sf::kRiverBend, 0, StrokeRefusal::unit},
        {"beach on meadow", 5, 5, sf::shape_ids::kBeach[0], 0, StrokeRefusal::level},
        {"land on the sea ring", 0, 5, sf::kRock, 0, StrokeRefusal::level},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sf::TerrainWorld t;
        const sim::World before = t.world;
        TerrainStroke stroke(t.world, t.table);
        EXPECT_FALSE(stroke.stamp(0, c.x, c.y, t.type(c.id), c.rotation, 0));
        EXPECT_EQ(stroke.first_refusal, c.refusal);
        EXPECT_FALSE(stroke.changed);
        EXPECT_EQ(sim::fixture::world_differences(before, t.world), std::vector<std::string>{});
        EXPECT_EQ(stroke.finish("terrain"), nullptr);
    }
    sf::TerrainWorld t;
    TerrainStroke stroke(t.world, t.table);
    stroke.any_level = true;
    EXPECT_TRUE(stroke.stamp(0, 5, 5, t.type(sf::shape_ids::kBeach[0]), 0, 0))
        << "any level lays beach on meadow";
    sim::MapCell empty;
    t.map().cell(7, 7) = empty;
    stroke.any_level = false;
    EXPECT_TRUE(stroke.stamp(0, 7, 7, t.type(21201), 0, 0)) << "an empty cell is water";
}

TEST(TerrainStrokeOnIslands, SamePieceAndPhaseLeaveTheCell) {
    sf::TerrainWorld t;
    TerrainStroke stroke(t.world, t.table);
    const assets::BuildingType& sea = t.type(sf::kAnimatedSea);
    ASSERT_TRUE(stroke.stamp(0, 0, 6, sea, 1, 0x12));
    EXPECT_EQ(t.map().cell(0, 6).stage, 2) << "only the low four bits";
    ASSERT_NE(stroke.finish("terrain"), nullptr);
    const std::uint64_t revision = t.map().revision_of(0, 6);
    ASSERT_TRUE(stroke.stamp(0, 0, 6, sea, 5, 2));
    EXPECT_FALSE(stroke.changed) << "the same piece, rotation and phase lie there";
    EXPECT_EQ(t.map().revision_of(0, 6), revision);
    ASSERT_TRUE(stroke.stamp(0, 0, 6, sea, 1, 3));
    EXPECT_TRUE(stroke.changed);
    EXPECT_EQ(t.map().cell(0, 6).stage, 3);
    EXPECT_EQ(t.map().ground_cell(0, 6), t.map().cell(0, 6));
}

TEST(TerrainStrokeOnIslands, APieceOverARockClearsItWhole) {
    sf::TerrainWorld t;
    t.lay(t.map(), sf::kMountain, 6, 6, 1);
    TerrainStroke stroke(t.world, t.table);
    ASSERT_TRUE(stroke.stamp(0, 7, 6, t.type(sf::kNorthForest), 2, 0));
    const sim::IslandMap& map = t.map();
    EXPECT_EQ(map.cell(7, 6).graphic, t.type(sf::kNorthForest).gfx);
    EXPECT_EQ(map.cell(7, 6).rotation, 2);
    for (const auto& [x, y] : {std::pair{6u, 6u}, {6u, 7u}, {7u, 7u}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(map.cell(x, y).graphic, t.type(sf::kMeadow).gfx);
        EXPECT_EQ(map.cell(x, y).rotation, 0);
        EXPECT_EQ(map.ground_cell(x, y), map.cell(x, y));
    }
}

// The mountain carries the ore deposit and both craters at its origin.
TEST(TerrainStrokeOnIslands, FeaturesComeBackWithTheCells) {
    sf::TerrainWorld t;
    const sim::World before = t.world;
    const auto x = static_cast<std::int64_t>(sf::TerrainWorld::kMountainX);
    const auto y = static_cast<std::int64_t>(sf::TerrainWorld::kMountainY);
    const auto removed = [&t](const char* when) {
        SCOPED_TRACE(when);
        const sim::WorldIsland& island = t.world.islands[0];
        EXPECT_TRUE(island.deposits.empty());
        EXPECT_TRUE(island.header().craters.empty());
        EXPECT_TRUE(island.craters.empty());
        EXPECT_EQ(island.map.cell(sf::TerrainWorld::kMountainX, sf::TerrainWorld::kMountainY).graphic,
                  t.type(sf::kMeadow).gfx);
    };
    {
        TerrainStroke stroke(t.world, t.table);
        ASSERT_TRUE(stroke.stamp(0, x + 1, y + 1, t.type(sf::kRock), 0, 0));
        removed("stamped");
        stroke.cancel();
        EXPECT_EQ(sim::fixture::world_differences(before, t.world), std::vector<std::string>{});
        EXPECT_FALSE(stroke.changed);
    }
    TerrainStroke stroke(t.world, t.table);
    stroke.note(StrokeRefusal::unit);
    stroke.remove_object(
        0, t.map().sub_tile(t.table, static_cast<std::uint32_t>(x + 1), static_cast<std::uint32_t>(y)));
    removed("removed");
    const sim::World after = t.world;
    std::unique_ptr<Operation> edit = stroke.finish("terrain");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(stroke.first_refusal, StrokeRefusal::none);
    EXPECT_FALSE(stroke.changed);
    EXPECT_EQ(edit->kind(), "terrain");
    const auto& terrain = static_cast<const TerrainEdit&>(*edit);
    ASSERT_EQ(terrain.features().size(), 1u);
    EXPECT_EQ(terrain.features()[0].deposits_before, before.islands[0].deposits);
    EXPECT_GE(edit->memory(), sizeof(TerrainEdit) + terrain.tiles()->memory() +
                                  sizeof(TerrainEdit::Features) + sizeof(assets::IslandHeader::Deposit) +
                                  sizeof(assets::IslandHeader::Crater) + sizeof(sim::Crater));

    History history(1 << 20);
    history.record(std::move(edit));
    ASSERT_TRUE(history.undo(t.world));
    EXPECT_EQ(sim::fixture::world_differences(before, t.world), std::vector<std::string>{});
    ASSERT_TRUE(history.redo(t.world));
    EXPECT_EQ(sim::fixture::world_differences(after, t.world), std::vector<std::string>{});
    removed("redone");
}

TEST(TerrainStrokeOnIslands, FinishOfOwnValuesIsNothing) {
    sf::TerrainWorld t;
    TerrainStroke stroke(t.world, t.table);
    stroke.open_edges = true;
    stroke.any_level = true;
    const sim::MapCell meadow = t.map().cell(5, 5);
    sim::MapCell other = meadow;
    other.stage = 3;
    stroke.put(0, 5, 5, other);
    stroke.put(0, 5, 5, meadow);
    stroke.put(0, 6, 6, t.map().cell(6, 6));
    stroke.put(7, 6, 6, other);
    stroke.note(StrokeRefusal::edge);
    EXPECT_TRUE(stroke.changed);
    EXPECT_EQ(stroke.finish("terrain"), nullptr);
    EXPECT_EQ(stroke.first_refusal, StrokeRefusal::none);
    EXPECT_FALSE(stroke.changed);
    EXPECT_TRUE(stroke.open_edges) << "the options stay";
    EXPECT_TRUE(stroke.any_level);
    stroke.cancel();
    EXPECT_TRUE(stroke.open_edges);
}

// A drag over the island undone and redone through the history.
TEST(TerrainStrokeOnIslands, AFinishedStrokeUndoesCellForCell) {
    sf::TerrainWorld t;
    const sim::World before = t.world;
    TerrainStroke stroke(t.world, t.table);
    for (std::int64_t x = 0; x < 43; ++x) {
        for (std::int64_t y = 15; y < 24; ++y) stroke.stamp(0, x, y, t.type(sf::kRock), 0, 0);
    }
    stroke.stamp(0, 20, 5, t.type(sf::kRock), 0, 0);
    EXPECT_EQ(stroke.first_refusal, StrokeRefusal::level) << "the sea ring came first";
    const sim::World after = t.world;
    std::unique_ptr<Operation> edit = stroke.finish("terrain");
    ASSERT_NE(edit, nullptr);
    History history(1 << 24);
    history.record(std::move(edit));
    EXPECT_EQ(sim::fixture::world_differences(after, t.world), std::vector<std::string>{});
    ASSERT_TRUE(history.undo(t.world));
    EXPECT_EQ(sim::fixture::world_differences(before, t.world), std::vector<std::string>{});
    ASSERT_TRUE(history.redo(t.world));
    EXPECT_EQ(sim::fixture::world_differences(after, t.world), std::vector<std::string>{});
    EXPECT_TRUE(t.world.islands[0].deposits.empty());
}

}  // namespace
}  // namespace tavro::editor
