/*
 * Checks the editor's island edits against the operations that sim::World carries out itself. An
 * edit reads a constant world and gives either an error or a WorldEdit holding the finished world,
 * so the tests look into stored() or run the edit through a History. The first two tests pair
 * edits with a reference call on a copy and compare the worlds or the errors. The later ones cover
 * island numbers, sea islands, the depth of new water, and the queries for ships, free places and
 * the used size. Each test builds its own SeaWorld, because growing, merging and sea islands need
 * open sea in the building table.
 */
#include "editor/island_edits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "editor/history.h"
#include "editor/sea_depth.h"
#include "sim/world/world.h"
#include "tests/editor/edit_checks.h"
#include "tests/editor/editor_fixture.h"
#include "tests/sim/world_fixture.h"

namespace tavro::editor {
namespace {

using fixture::EditWorld;
using fixture::world_differences;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;
using Differences = std::vector<std::string>;

// The island-edit world, its table also holding the open sea and the other
// depths of water. Island 5 (number 15, at 124, 8, 12 x 10) is free and
// empty; island 4 carries a land unit; island 3 has a ship in its corner and
// one just east of it.
struct SeaWorld : EditWorld {
    SeaWorld() {
        sim::fixture::TableBuilder builder(table);
        for (const std::uint32_t id : {21201u, 21202u, 21203u, 21204u, 21209u}) {
            assets::BuildingType type = sim::fixture::building_type(id, 1, 1, 19);
            // Only the open sea is animated; the sea island test counts on its 3 stages.
            type.anim_count = id == kOpenSea ? 3 : 0;
            builder.add(type);
        }
        table = builder.table;
    }
    // Needs kOpenSea in the table, or there is nothing to dereference. The plain edit_table() has
    // no open sea; the constructor above adds it.
    const assets::BuildingType& sea() const { return *table.by_id(kOpenSea); }
};

// Performs the edit through a History and checks that it gives `expected`,
// that undo gives the world before and redo `expected` again.
void expect_world_edit(sim::World& world, IslandEdit edit, const sim::World& expected,
                       std::string_view kind) {
    // A failed ASSERT leaves only this function, so the caller's loop still goes on to its next
    // case.
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    ASSERT_NE(edit.value(), nullptr);
    EXPECT_NE(dynamic_cast<const WorldEdit*>(edit.value().get()), nullptr);
    // The step has to count as much memory as a WorldEdit over the expected world, since that
    // figure is what a history sets against its limit. This must come before the move below, which
    // gives the operation away.
    EXPECT_EQ(edit.value()->memory(), WorldEdit(expected, std::string(kind)).memory());
    fixture::expect_undoable(world, std::move(edit), expected, kind);
}

TEST(IslandEdits, EachEditIsTheWorldsOperationAsOneUndoableStep) {
    const SeaWorld base;
    const assets::BuildingTable& table = base.table;
    const sim::WorldIsland fresh =
        sim::fixture::make_island(77, 0, 0, 6, 5, &base.type(sim::fixture::kEditLand));
    using Edit = std::function<IslandEdit(const sim::World&)>;
    using Reference = std::function<Result<Ok>(sim::World&)>;
    // The edit only reads its world, the reference changes the one it gets. Both name islands by
    // their index in the list, not by number: 5 is the island numbered 15.
    struct Case {
        std::string kind;
        Edit edit;
        Reference reference;
    };
    // The grow case adds nothing on any side. A real growth also lays the sea depth, which the
    // world's own operation does not, and the two results would differ.
    const Case cases[] = {
        {"island_new", [&](const sim::World& w) { return add_island(w, fresh, 140, 24, table); },
         [&](sim::World& w) {
             // The world's add_island takes no position, so a copy is placed beforehand; fresh
             // stays at 0, 0 for the edit to place.
             sim::WorldIsland placed = fresh;
             place_at(placed, 140, 24);
             return w.add_island(placed, &table);
         }},
        {"island_grow", [&](const sim::World& w) { return grow_island(w, 5, 0, 0, 0, 0, table); },
         [&](sim::World& w) { return w.grow_island(5, 0, 0, 0, 0, base.sea(), &table); }},
        {"island_merge", [&](const sim::World& w) { return merge_islands(w, 3, 5, table); },
         [&](sim::World& w) { return w.merge_islands(3, 5, base.sea(), &table); }},
        {"island_move", [&](const sim::World& w) { return move_island(w, 5, 124, 24, table); },
         [&](sim::World& w) { return w.move_island(5, 124, 24, &table); }},
        {"island_turn", [&](const sim::World& w) { return rotate_island(w, 5, table); },
         [&](sim::World& w) { return w.rotate_island(5, &table); }},
        {"island_copy", [&](const sim::World& w) { return copy_island(w, 5, 140, 24, table); },
         [&](sim::World& w) { return w.copy_island(5, 140, 24, 0, &table); }},
        {"island_remove", [&](const sim::World& w) { return remove_island(w, 5, table); },
         [&](sim::World& w) { return w.remove_island(5, &table); }},
        {"world_size", [&](const sim::World& w) { return resize_world(w, 160, 45, table); },
         [&](sim::World& w) { return w.resize(160, 45, &table); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        sim::World world = base.world;
        sim::World expected = base.world;
        const auto done = c.reference(expected);
        ASSERT_TRUE(done.ok()) << done.error().message;
        // Guards the case itself: if the reference changed nothing, an edit that does nothing
        // would pass too.
        ASSERT_FALSE(world_differences(expected, world).empty());
        expect_world_edit(world, c.edit(world), expected, c.kind);
    }
}

TEST(IslandEdits, ARefusalOfTheWorldIsPassedOnAndChangesNothing) {
    const SeaWorld base;
    const assets::BuildingTable& table = base.table;
    using Edit = std::function<IslandEdit(const sim::World&)>;
    using Reference = std::function<Result<Ok>(sim::World&)>;
    struct Case {
        std::string what;
        Edit edit;
        Reference reference;
    };
    // The map is 160 x 40 and island 5 covers columns 124 to 135 and rows 8 to 17. It has no room
    // for 40 more cells, a map of 100 columns would cut it off, and a 4 x 4 island at 128, 10
    // would lie inside it.
    const Case cases[] = {
        {"move a unit's island", [&](const sim::World& w) { return move_island(w, 4, 10, 20, table); },
         [&](sim::World& w) { return w.move_island(4, 10, 20, &table); }},
        {"grow off the map", [&](const sim::World& w) { return grow_island(w, 5, 0, 0, 40, 0, table); },
         [&](sim::World& w) { return w.grow_island(5, 0, 0, 40, 0, base.sea(), &table); }},
        {"merge one island", [&](const sim::World& w) { return merge_islands(w, 5, 5, table); },
         [&](sim::World& w) { return w.merge_islands(5, 5, base.sea(), &table); }},
        {"turn a missing island", [&](const sim::World& w) { return rotate_island(w, 9, table); },
         [&](sim::World& w) { return w.rotate_island(9, &table); }},
        {"copy onto an island", [&](const sim::World& w) { return copy_island(w, 5, 100, 8, table); },
         [&](sim::World& w) { return w.copy_island(5, 100, 8, 0, &table); }},
        {"remove a town's island", [&](const sim::World& w) { return remove_island(w, 0, table); },
         [&](sim::World& w) { return w.remove_island(0, &table); }},
        {"shrink under an island", [&](const sim::World& w) { return resize_world(w, 100, 40, table); },
         [&](sim::World& w) { return w.resize(100, 40, &table); }},
        {"add onto an island",
         [&](const sim::World& w) {
             return add_island(w,
                               sim::fixture::make_island(77, 0, 0, 4, 4, &base.type(sim::fixture::kEditLand)),
                               128, 10, table);
         },
         [&](sim::World& w) {
             sim::WorldIsland island =
                 sim::fixture::make_island(77, 0, 0, 4, 4, &base.type(sim::fixture::kEditLand));
             place_at(island, 128, 10);
             return w.add_island(island, &table);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sim::World world = base.world;
        // The reference works on its own copy, so the comparison at the end of the loop sees only
        // what the edit did.
        sim::World copy = base.world;
        const auto expected = c.reference(copy);
        ASSERT_FALSE(expected.ok());
        const IslandEdit edit = c.edit(world);
        ASSERT_FALSE(edit.ok());
        EXPECT_EQ(edit.error().kind, expected.error().kind);
        EXPECT_EQ(edit.error().message, expected.error().message);
        EXPECT_EQ(world_differences(base.world, world), Differences{});
    }
    // The loop would still pass if the world and the edit changed their wording together, so some
    // texts are fixed here.
    EXPECT_EQ(move_island(base.world, 4, 10, 20, table).error().message,
              "the island cannot move: units stand on it");
    EXPECT_EQ(resize_world(base.world, 160, 40, table).error().message, "the map has this size already");
    // Asking for the present size is an error and not an empty edit, so a caller has to expect it.
    EXPECT_EQ(resize_world(base.world, 160, 40, table).error().kind, ErrorKind::damaged);
}

TEST(IslandEdits, ANewIslandKeepsAFreeNumberAndTakesTheLowestFreeForATakenOne) {
    const SeaWorld base;
    const sim::WorldIsland fresh =
        sim::fixture::make_island(77, 0, 0, 6, 5, &base.type(sim::fixture::kEditLand));
    const auto kept = add_island(base.world, fresh, 140, 24, base.table);
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    // stored() gives a reference into the edit, so kept must outlive kept_world. The edit has not
    // been applied, so this is the world it would bring in.
    const auto& kept_world = dynamic_cast<const WorldEdit&>(*kept.value()).stored();
    EXPECT_EQ(kept_world.islands.back().number, 77);
    EXPECT_EQ(kept_world.islands.back().x, 140u);
    // The position is held twice, in the island and in its header, and the two have to agree.
    EXPECT_EQ(kept_world.islands.back().header().x, 140);
    EXPECT_EQ(kept_world.islands.back().header().y, 24);

    sim::WorldIsland taken = fresh;
    // Number 12 belongs to an island already there. The search for a free one starts at 0, so the
    // result is 0 and not 16, the first number after the islands' own.
    taken.number = 12;
    const auto renumbered = add_island(base.world, taken, 140, 24, base.table);
    ASSERT_TRUE(renumbered.ok()) << renumbered.error().message;
    EXPECT_EQ(dynamic_cast<const WorldEdit&>(*renumbered.value()).stored().islands.back().number, 0)
        << "numbers 10 to 15 and the plan's 40 and 41 are taken";

    // The header's fields are narrower than the island's: 70000 stays whole in x but is held at
    // 65535 in the header instead of wrapping to 4464.
    sim::WorldIsland far = fresh;
    place_at(far, 70000, 12);
    EXPECT_EQ(far.x, 70000u);
    EXPECT_EQ(far.header().x, 65535);
    EXPECT_EQ(far.header().y, 12);
    // Refused for its position, with the number it would have kept in the message.
    const auto off_map = add_island(base.world, fresh, 70000, 12, base.table);
    ASSERT_FALSE(off_map.ok());
    EXPECT_EQ(off_map.error().message, "island 77 leaves the world map");
}

TEST(IslandEdits, WithoutAFreeNumberNothingIsAddedOrCopied) {
    const SeaWorld base;
    sim::World full(8, 8);
    // The islands are numbered from 1 and leave out 0, which the test above shows can be given to
    // an island. The planned island is added as well before the check that no number is free.
    full.islands.resize(sim::World::kMaxIslands);
    for (std::size_t i = 0; i < full.islands.size(); ++i)
        full.islands[i].number = static_cast<std::uint16_t>(i + 1);
    sim::PlannedIslands plan;
    plan.plan.islands.push_back({0, 0, 0, 0, 0xFFFF, 0, 0});
    full.set_planned_islands(plan);
    ASSERT_FALSE(full.free_island_number());
    sim::WorldIsland taken = sim::fixture::make_island(1, 0, 0, 2, 2, &base.type(sim::fixture::kEditLand));
    // The sea island is asked for with no width and no height, which would be refused by itself;
    // the message shows that the number is looked for first.
    const IslandEdit refusals[] = {
        add_island(full, taken, 0, 0, base.table),
        add_sea_island(full, 0, 0, 0, 0, 0, base.table),
        copy_island(full, 0, 0, 0, base.table),
    };
    for (const IslandEdit& refused : refusals) {
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind, ErrorKind::limit);
        EXPECT_EQ(refused.error().message, "no island number is free") << "checked before the size";
    }
}

TEST(IslandEdits, ASeaIslandIsOpenSeaAnimatedAlongTheWorld) {
    const SeaWorld base;
    // Wide enough for 3 + 1000 columns, and for the 1001 asked for further down.
    sim::World world(1100, 20);
    const sim::World before = world;
    const auto edit = add_sea_island(world, 3, 4, 1000, 1, 3, base.table);
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    const sim::World& made = dynamic_cast<const WorldEdit&>(*edit.value()).stored();
    EXPECT_EQ(edit.value()->kind(), "island_new");
    ASSERT_EQ(made.islands.size(), 1u);
    const sim::WorldIsland& island = made.islands[0];
    EXPECT_EQ(island.chunk, "INSEL5");
    EXPECT_EQ(island.number, 0);
    EXPECT_EQ(island.width, 1000);
    EXPECT_EQ(island.height, 1);
    EXPECT_EQ(island.x, 3u);
    EXPECT_EQ(island.y, 4u);
    EXPECT_EQ(island.header().x, 3);
    EXPECT_EQ(island.header().y, 4);
    EXPECT_EQ(island.template_number, 0xFFFF);
    EXPECT_EQ(island.size_class, 0);
    EXPECT_EQ(island.climate, 1);
    EXPECT_EQ(island.fertility, 4481u);
    EXPECT_TRUE(island.no_template);
    EXPECT_TRUE(island.deposits.empty());
    const sim::IslandMap& map = island.map;
    ASSERT_EQ(map.width, 1000u);
    ASSERT_EQ(map.height, 1u);
    for (std::uint32_t x = 0; x < map.width; ++x) {
        sim::MapCell expected;
        expected.graphic = static_cast<std::uint16_t>(base.sea().gfx);
        // The stage follows the place in the world, not in the island: row 4 plus 3 times the
        // world column, modulo the 3 stages. At x = 0 that is (4 + 9) % 3 = 1, and as each column
        // adds 3 the whole row has stage 1.
        expected.stage = static_cast<std::uint8_t>((4 + 3 * (3 + x)) % 3);
        EXPECT_EQ(map.cell(x, 0), expected) << x;
        // The ground layer must hold the same sea as the upper one.
        EXPECT_EQ(map.ground_cell(x, 0), expected) << x;
    }
    // The edit was made but never applied, so the world it was made from is unchanged.
    EXPECT_EQ(world_differences(before, world), Differences{});

    // 1001 columns fit on this map of 1100, so the refusal comes from the limit on an island's
    // size, which 1000 still met.
    const auto wide = add_sea_island(world, 0, 0, 1001, 1, 0, base.table);
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.error().kind, ErrorKind::invalid);
    EXPECT_EQ(wide.error().message, "an island of that size cannot be made");
    EXPECT_EQ(add_sea_island(world, 0, 0, 5, 0, 0, base.table).error().kind, ErrorKind::invalid);

    const assets::BuildingTable without_sea = sim::fixture::edit_table();
    // Both the width and the height are unacceptable here, yet the error names the missing sea.
    const auto no_sea = add_sea_island(world, 0, 0, 1001, 0, 0, without_sea);
    ASSERT_FALSE(no_sea.ok());
    EXPECT_EQ(no_sea.error().kind, ErrorKind::not_found);
    EXPECT_EQ(no_sea.error().message, "no open sea in the buildings") << "checked first";
    // These two also need the open sea, so they fail in the same way without it.
    const IslandEdit sealess[] = {grow_island(base.world, 5, 1, 1, 1, 1, without_sea),
                                  merge_islands(base.world, 3, 5, without_sea)};
    for (const IslandEdit& refused : sealess) {
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, "no open sea in the buildings");
    }
}

TEST(IslandEdits, GrowingLaysTheSeaDepthAlongTheOldEdges) {
    const SeaWorld base;
    sim::World plain = base.world;
    // The same growth by the world alone, without the depth step, to show what the editor adds.
    ASSERT_TRUE(plain.grow_island(5, 2, 3, 1, 2, base.sea(), &base.table).ok());
    const auto edit = grow_island(base.world, 5, 2, 3, 1, 2, base.table);
    ASSERT_TRUE(edit.ok()) << edit.error().message;
    EXPECT_EQ(edit.value()->kind(), "island_grow");
    const sim::World& grown = dynamic_cast<const WorldEdit&>(*edit.value()).stored();
    const sim::IslandMap& map = grown.islands[5].map;
    ASSERT_EQ(map.width, 15u);
    ASSERT_EQ(map.height, 15u);
    EXPECT_NE(map, plain.islands[5].map) << "the new water got its depth";
    // Signed, because bands may start outside the map: the top one runs from row -3 to 9 and the
    // left one from column -4 to 8.
    const std::int64_t w = map.width;
    const std::int64_t h = map.height;
    // Top, bottom, left, right: each band once more gives nothing to change.
    const std::int64_t bands[][4] = {{0, 3 - 6, w - 1, 3 + 6},
                                     {0, h - 3 - 6, w - 1, h - 3 + 6},
                                     {2 - 6, 0, 2 + 6, h - 1},
                                     {w - 2 - 6, 0, w - 2 + 6, h - 1}};
    for (const auto& band : bands) {
        // An empty list means the depth has settled: asked again with the same band and the same
        // last argument, it finds each tile as it wants it.
        EXPECT_EQ(sea_depth(grown, base.table, 5, band[0], band[1], band[2], band[3], 0x17195EA ^ 5),
                  std::vector<SeaTile>{});
    }
    // Outside the island's own cells nothing differs from the plain growth.
    sim::World without = grown;
    // Puts the plain cells into the grown world, so that the comparison sees only what lies
    // outside the island's map.
    without.islands[5].map = plain.islands[5].map;
    EXPECT_EQ(world_differences(plain, without), Differences{});
    // Over the plain growth the same top band does have tiles to change, so the empty lists above
    // are not empty for want of work.
    const auto first_band = sea_depth(plain, base.table, 5, 0, 3 - 6, w - 1, 3 + 6, 0x17195EA ^ 5);
    ASSERT_FALSE(first_band.empty());
    const SeaTile& tile = first_band.front();
    // A cell stores a graphic and SeaTile an id, so the graphic is led back to its building type
    // before comparing.
    EXPECT_EQ(sim::type_of_graphic(base.table, map.cell(tile.x, tile.y).graphic)->id, tile.id);

    // A growth by nothing lays no depth and equals the world's own operation, which the grow case
    // of the first test relies on.
    const auto none = grow_island(base.world, 5, 0, 0, 0, 0, base.table);
    ASSERT_TRUE(none.ok());
    sim::World plain_none = base.world;
    ASSERT_TRUE(plain_none.grow_island(5, 0, 0, 0, 0, base.sea(), &base.table).ok());
    EXPECT_EQ(world_differences(plain_none, dynamic_cast<const WorldEdit&>(*none.value()).stored()),
              Differences{});
}

TEST(IslandEdits, AShipInTheWayCountsUnlessItLiesInTheIgnoredIsland) {
    const SeaWorld base;
    const sim::World& world = base.world;
    const std::uint32_t x3 = sim::fixture::edit_island_x(3);
    // Island 3 covers columns x3 to x3 + 9; its ship lies at x3, the other one at x3 + 10.
    EXPECT_FALSE(ship_in_way(world, x3 - 2, 0, 12, 20, 3));
    EXPECT_TRUE(ship_in_way(world, x3 - 2, 0, 13, 20, 3));
    EXPECT_TRUE(ship_in_way(world, x3 - 2, 0, 12, 20, std::nullopt));
    EXPECT_TRUE(ship_in_way(world, x3 - 2, 0, 12, 20, 99)) << "no such island: nothing ignored";
    // Columns x3 + 1 to x3 + 9 lie between the two ships.
    EXPECT_FALSE(ship_in_way(world, x3 + 1, 0, 9, 20, std::nullopt));
    // Eight rows from 0 end at row 7; the ship is on row 8.
    EXPECT_FALSE(ship_in_way(world, x3, 0, 1, 8, std::nullopt)) << "the row above the ship";
}

TEST(IslandEdits, AFreePlaceMayCoverTheGivenIslandButNoOther) {
    const SeaWorld base;
    const sim::World& world = base.world;
    const std::uint32_t x5 = sim::fixture::edit_island_x(5);
    // Columns 122 to 137 and rows 6 to 19 enclose the whole of island 5, so the place is free only
    // while that island is the one left out.
    EXPECT_TRUE(free_place(world, x5 - 2, 6, 16, 14, 5));
    EXPECT_FALSE(free_place(world, x5 - 2, 6, 16, 14, std::nullopt));
    EXPECT_FALSE(free_place(world, x5 - 2, 6, 16, 14, 4));
    // Starts at column 111 and leaves out island 5, so it is island 4 that blocks it.
    EXPECT_FALSE(free_place(world, x5 - 13, 6, 16, 14, 5)) << "island 4's last column";
    EXPECT_TRUE(free_place(world, x5 - 8, 20, 4, 4, std::nullopt));
    // A place without width is never free, even where nothing lies.
    EXPECT_FALSE(free_place(world, x5 - 8, 20, 0, 4, std::nullopt));
    EXPECT_FALSE(free_place(world, -1, 20, 4, 4, std::nullopt));
    // 157 + 4 = 161 is one column over the map's 160, while 156 + 4 below just fits. Likewise 37 +
    // 4 = 41 is over its 40 rows.
    EXPECT_FALSE(free_place(world, 157, 20, 4, 4, std::nullopt));
    EXPECT_TRUE(free_place(world, 156, 20, 4, 4, std::nullopt));
    EXPECT_FALSE(free_place(world, 0, 37, 4, 4, std::nullopt));
    EXPECT_FALSE(free_place(world, 12, 32, 4, 4, std::nullopt)) << "an open placeholder";
}

TEST(IslandEdits, TheUsedSizeCoversEverythingPlacedUpToTheLargestMap) {
    const SeaWorld base;
    // An empty world still gives 1 x 1, never 0.
    EXPECT_EQ(used_size(sim::World(50, 50)), (MapSize{1, 1}));
    // 124 + 12 = 136 columns come from island 5. The 70 rows come from the placeholders and exceed
    // the map's own 40, so the result is not bound by the present size.
    EXPECT_EQ(used_size(base.world), (MapSize{136, 70})) << "island 5 and the placeholders";

    sim::World units(50, 50);
    sim::Soldier unit;
    // Soldiers are measured in 4096ths of a cell: y lies in row 3 and so needs 4 rows, and a
    // negative x adds no column.
    unit.x = -5;
    unit.y = 3 * 4096 + 100;
    units.add_soldier(unit);
    EXPECT_EQ(used_size(units), (MapSize{1, 4}));
    sim::Ship ship;
    // Ships are measured in whole cells: column 9 needs 10 columns, and row 2 needs 3 rows, fewer
    // than the soldier's 4.
    ship.x = 9;
    ship.y = 2;
    units.add_ship(ship);
    EXPECT_EQ(used_size(units), (MapSize{10, 4}));

    sim::World marked(50, 50);
    // 4990 + 10 = 5000 is held at the largest map of 4096, and 2 + 1 gives 3 rows.
    marked.markers.push_back(sim::ScenarioMarker{"far", 0, 4990, 2, 10, 1});
    EXPECT_EQ(used_size(marked), (MapSize{4096, 3}));
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 16 and 0xFFFFFFFF + 2 to 1, so the sum must not be
    // formed in the fields' own width before it is capped.
    marked.markers.back() = sim::ScenarioMarker{"wrapped", 0, 0xFFFF'FFF0u, 0xFFFF'FFFFu, 0x20, 2};
    EXPECT_EQ(used_size(marked), (MapSize{4096, 4096})) << "a wrapped sum would give 16 and 1";
}

}  // namespace
}  // namespace tavro::editor
