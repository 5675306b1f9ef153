/*
 * Pins down, with worked figures on small worlds, when an island counts as used and what moving,
 * turning and growing it do to the grid, its records and the ships. Many tests build a fresh
 * EditWorld, copy its world, make an edit and then hand both to expect_refused, or check the new
 * values and call expect_placed. Use and edits hang together: the reason text of island_use ends
 * the refusals, and a city forbids a turn or growth but not a move. The building table may be
 * null, and some cases show where the outcome then differs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/sim/island_edit_fixture.h"
#include "tests/sim/world_compare.h"

namespace tavro::sim {
namespace {

using fixture::EditWorld;
using fixture::expect_placed;
using fixture::expect_refused;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

// The World of an EditWorld changed as `Change` does: a plain function per
// change, where a wrapping lambda held in a std::function compiled some
// twenty functions of its own.
template <typename Change>
void change_world(EditWorld& e) {
    // Change is made anew from its type alone, so it has to be a lambda without captures.
    Change{}(e.world);
}

// --- how an island is used -----------------------------------------------------

TEST(IslandUse, FollowsTheOrderOfItsChecks) {
    // Each case sets up one situation and names the expected code: 0 free, 1 city, 2 buildings, 3
    // units, 4 a running game. Where several apply, the order of the checks decides, not the
    // number: a running game goes before a city, a city before buildings, and buildings before
    // units.
    struct Case {
        const char* name;
        void (*setup)(EditWorld&);
        std::uint64_t index;
        std::uint8_t use;
    };
    // Turns a change into a plain function pointer through the type of its argument; the value is
    // not used. The change names its island itself, so cases for islands 4 and 9 pass through here
    // as well.
    const auto on_5 = []<typename Add>(Add) -> void (*)(EditWorld&) { return &change_world<Add>; };
    const Case cases[] = {
        {"a running game before a city", [](EditWorld& e) { e.world.simulation_state = {1}; }, 0, 4},
        {"a running game on a free island", [](EditWorld& e) { e.world.simulation_state = {1}; }, 3, 4},
        {"a city before its house", [](EditWorld&) {}, 0, 1},
        {"a house", on_5([](World& w) {
             w.add_house(House{5, 1, 1});
         }),
         5, 2},
        {"a cost building", on_5([](World& w) {
             CostBuilding yard;
             yard.island = 5;
             w.add_cost_building(yard);
         }),
         5, 2},
        {"a disaster", on_5([](World& w) {
             w.disasters.push_back(Disaster{Disaster::plague, 5});
         }),
         5, 2},
        {"a building damage", on_5([](World& w) {
             w.building_damage.push_back(BuildingDamage{5, 1, 1, 3});
         }),
         5, 2},
        {"a blueprint", on_5([](World& w) {
             w.blueprints.push_back(Blueprint{0, 5});
         }),
         5, 2},
        {"automatic building", on_5([](World& w) {
             w.blueprint_auto.push_back(BlueprintAuto{0, 5, 1});
         }),
         5, 2},
        {"a used production slot", on_5([](World& w) {
             w.set_production(Production{5, 3, 3});
         }),
         5, 2},
        {"a free production slot", [](EditWorld&) {}, 5, 0},
        {"records before units", on_5([](World& w) {
             // Units alone make island 4 a 3, as the next case shows; the added house turns the
             // answer to 2.
             w.add_house(House{4, 1, 1});
         }),
         4, 2},
        {"units", [](EditWorld&) {}, 4, 3},
        {"a unit on an island beyond the last", on_5([](World& w) { w.soldiers[0].island = 9; }), 9, 3},
        {"an index beyond the islands", [](EditWorld&) {}, 6, 0},
        {"a standing tower alone",
         [](EditWorld& e) {
             // Piece and record go together: a tower record counts as a building just where the
             // map shows the tower. The cases with a record on bare ground or outside the map give
             // 0.
             e.build(5, fixture::kEditTower, 3, 3);
             e.world.towers.push_back(Tower{5, 3, 3});
         },
         5, 2},
        {"a tower record on a cell showing its ground", [](EditWorld&) {}, 3, 0},
        {"a tower record outside the map",
         [](EditWorld& e) {
             // Column 40 is off the island's map, so there is no cell that could show a tower for
             // this record.
             e.world.towers.push_back(Tower{5, 40, 3});
         },
         5, 0},
        {"a city byte on a cell", [](EditWorld& e) { e.world.islands[5].map.set_owner(2, 9, 255, 4); }, 5, 1},
        {"free", [](EditWorld&) {}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditWorld e;
        c.setup(e);
        EXPECT_EQ(e.world.island_use(c.index), c.use);
    }
}

TEST(IslandUse, ReasonTexts) {
    // Codes 1 to 4 have a text, which also ends messages expected in the refusal test below, so a
    // changed wording has to be changed there too. 0 and codes past 4 give an empty text.
    const std::pair<std::uint8_t, std::string> reasons[] = {
        {0, ""},
        {1, "a city lies on it"},
        {2, "buildings of a game stand on it"},
        {3, "units stand on it"},
        {4, "a game is running in the world"},
        {5, ""},
        {255, ""},
    };
    for (const auto& [use, text] : reasons) {
        EXPECT_EQ(island_use_reason(use), text) << int{use};
    }
}

TEST(PlaceIslands, RebuildsTheGridFromTheIslands) {
    EditWorld e;
    ASSERT_TRUE(validate(e.world).ok());
    const std::vector<World::Cell> placed = e.world.cells;
    // Overwrites the whole grid, open sea included, so a cell that place_islands left alone would
    // show in the comparison.
    std::fill(e.world.cells.begin(), e.world.cells.end(), World::Cell{7, 7, 7});
    ASSERT_TRUE(e.world.place_islands(&e.table).ok());
    EXPECT_TRUE(e.world.cells == placed);
    expect_placed(e.world, &e.table);
}

// --- refusals of all three operations ------------------------------------------

TEST(IslandShape, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        void (*setup)(EditWorld&);
        Result<Ok> (*edit)(EditWorld&);
        ErrorKind kind;
        const char* text;
    };
    // Static, so that the cases use it without capturing it.
    static const auto fill = [](EditWorld& e) -> const assets::BuildingType& {
        return e.type(fixture::kEditSea);
    };
    const auto none = [](EditWorld&) {};
    // Coordinates near 2^32 are among the cases because x plus a width wraps in 32 bits:
    // 0xFFFFFFFF + 10 gives 9, which looks like a place on the map. The overlap messages give an
    // island's number, not its index: the indexes here end at 5, while the message speaks of
    // island 15.
    const Case cases[] = {
        {"move: no island", none, [](EditWorld& e) { return e.world.move_island(6, 0, 0, &e.table); },
         ErrorKind::invalid, "no island 6"},
        {"move: units", none, [](EditWorld& e) { return e.world.move_island(4, 100, 20, &e.table); },
         ErrorKind::unsupported, "the island cannot move: units stand on it"},
        {"move: a running game", [](EditWorld& e) { e.world.simulation_state = {0}; },
         [](EditWorld& e) { return e.world.move_island(5, 124, 20, &e.table); }, ErrorKind::unsupported,
         "the island cannot move: a game is running in the world"},
        {"move: one cell past the right edge", none,
         [](EditWorld& e) { return e.world.move_island(5, 149, 8, &e.table); }, ErrorKind::invalid,
         "the island would leave the world map"},
        {"move: one cell past the bottom", none,
         [](EditWorld& e) { return e.world.move_island(5, 124, 31, &e.table); }, ErrorKind::invalid,
         "the island would leave the world map"},
        {"move: a sum beyond 32 bits", none,
         [](EditWorld& e) { return e.world.move_island(5, 0xFFFFFFFFu, 0xFFFFFFF8u, &e.table); },
         ErrorKind::invalid, "the island would leave the world map"},
        {"move: onto another island", none,
         [](EditWorld& e) { return e.world.move_island(5, 104, 8, &e.table); }, ErrorKind::damaged,
         "island 15 overlaps another island"},
        {"move: onto a foreign ship", none,
         [](EditWorld& e) { return e.world.move_island(3, 77, 8, &e.table); }, ErrorKind::damaged,
         "the island would lie on a ship"},
        {"move: onto a foreign ship without a table", none,
         [](EditWorld& e) { return e.world.move_island(3, 77, 8, nullptr); }, ErrorKind::damaged,
         "the island would lie on a ship"},
        // Island 3's sea corner lands on island 2's last land cell.
        {"move: its ship onto land", none,
         [](EditWorld& e) { return e.world.move_island(3, 63, 17, &e.table); }, ErrorKind::damaged,
         "a ship of the island would lie on land"},
        {"turn: no island", none, [](EditWorld& e) { return e.world.rotate_island(7, &e.table); },
         ErrorKind::invalid, "no island 7"},
        {"turn: a city", none, [](EditWorld& e) { return e.world.rotate_island(0, &e.table); },
         ErrorKind::unsupported, "the island cannot turn: a city lies on it"},
        {"turn: records", none, [](EditWorld& e) { return e.world.rotate_island(1, &e.table); },
         ErrorKind::unsupported, "the island cannot turn: buildings of a game stand on it"},
        {"turn: units", none, [](EditWorld& e) { return e.world.rotate_island(4, &e.table); },
         ErrorKind::unsupported, "the island cannot turn: units stand on it"},
        {"grow: a city", none,
         [](EditWorld& e) { return e.world.grow_island(0, 1, 1, 1, 1, fill(e), &e.table); },
         ErrorKind::unsupported, "the island cannot grow: a city lies on it"},
        {"grow: no island", none,
         [](EditWorld& e) { return e.world.grow_island(6, 1, 1, 1, 1, fill(e), &e.table); },
         ErrorKind::invalid, "no island 6"},
        {"grow: past the right edge", none,
         [](EditWorld& e) { return e.world.grow_island(5, 0, 0, 25, 0, fill(e), &e.table); },
         ErrorKind::invalid, "the island would leave the world map"},
        {"grow: margins beyond 32 bits", none,
         [](EditWorld& e) { return e.world.grow_island(5, 0, 0, 0xFFFFFFFFu, 0, fill(e), &e.table); },
         ErrorKind::invalid, "the island would leave the world map"},
        {"grow: over island 4's land", none,
         [](EditWorld& e) {
             return e.world.grow_island(5, 13, 0, 0, 0, e.type(fixture::kEditLand), &e.table);
         },
         ErrorKind::damaged, "island 15 overlaps another island"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditWorld e;
        c.setup(e);
        // Taken after the setup, so that just the edit's own changes would count as differences.
        const World before = e.world;
        expect_refused(c.edit(e), c.kind, c.text, before, e.world);
    }
}

// --- moving --------------------------------------------------------------------

TEST(MoveIsland, EndsExactlyAtTheEdgesAndCarriesItsCity) {
    EditWorld e;
    // The last place that fits: the table above has x 149 and y 31 refused, one cell further each
    // way.
    ASSERT_TRUE(e.world.move_island(5, 148, 30, &e.table).ok());
    EXPECT_EQ(e.world.islands[5].x, 148u);
    EXPECT_EQ(e.world.islands[5].header().y, 30);
    expect_placed(e.world, &e.table);
    const World before = e.world;
    // A city does not forbid a move as it does a turn or growth; the city and house records stay
    // equal while the island changes place.
    ASSERT_TRUE(e.world.move_island(0, 0, 0, &e.table).ok());
    EXPECT_EQ(e.world.cell(0, 0).island, 0);
    EXPECT_EQ(e.world.cities, before.cities);
    EXPECT_EQ(e.world.houses, before.houses);
    expect_placed(e.world, &e.table);
}

TEST(MoveIsland, ItsShipMovesAndComesToRest) {
    EditWorld e;
    const Ship anchored = e.world.ships[0];
    const World before = e.world;
    ASSERT_TRUE(e.world.move_island(3, 78, 30, &e.table).ok());
    // The ship goes along by as many cells as the island, 2 right and 22 down; in the fine
    // coordinates that is 8192 and 90112, at 4096 to a cell.
    const std::int32_t dx = 78 - 76;
    const std::int32_t dy = 30 - 8;
    const Ship& moved = e.world.ships[0];
    EXPECT_EQ(moved.x, anchored.x + dx);
    EXPECT_EQ(moved.y, anchored.y + dy);
    EXPECT_EQ(moved.fine_x, anchored.fine_x + 4096 * dx);
    EXPECT_EQ(moved.fine_y, anchored.fine_y + 4096 * dy);
    // The run now starts where the ship stands and its steps are gone, since steps laid out from
    // the old place would not fit the new one. The target is kept.
    EXPECT_EQ(moved.run_start_x, moved.fine_x);
    EXPECT_EQ(moved.run_start_y, moved.fine_y);
    EXPECT_TRUE(moved.steps.empty());
    const Ship rest;
    EXPECT_EQ(moved.activity, rest.activity);
    EXPECT_EQ(moved.step_index, 0);
    EXPECT_EQ(moved.plan_radius, 80);
    EXPECT_EQ(moved.turn_to, 255);
    EXPECT_EQ(moved.target, anchored.target);
    EXPECT_EQ(e.world.ships[1], before.ships[1]);
    expect_placed(e.world, &e.table);

    // And back: the World as it was, but for the ship at rest.
    ASSERT_TRUE(e.world.move_island(3, 76, 8, &e.table).ok());
    // The first move cleared the ship's steps for good, so the expected world is the old one with
    // ship 0 put to rest by hand.
    World expected = before;
    Ship& at_rest = expected.ships[0];
    at_rest.steps.clear();
    at_rest.run_start_x = at_rest.fine_x;
    at_rest.run_start_y = at_rest.fine_y;
    at_rest.activity = 0;
    at_rest.step_index = 0;
    at_rest.plan_radius = 80;
    at_rest.turn_to = 255;
    EXPECT_EQ(fixture::world_differences(expected, e.world), std::vector<std::string>{});
}

TEST(MoveIsland, AForeignShipPassesOnlyOnASailablePiece) {
    EditWorld e;
    (void)e.world.islands[3].map.load(e.type(fixture::kEditSea), 9, 0, 0, 0, 255, 255, true, 0);
    // The map was changed directly, so the grid is rebuilt from it before the copy is taken.
    ASSERT_TRUE(e.world.place_islands(&e.table).ok());
    const World before = e.world;
    // Without a table nothing tells a sailable piece from land, so the ship counts as in the way.
    // With the table the same move passes, and the ship stays where it is instead of going along.
    expect_refused(e.world.move_island(3, 77, 8, nullptr), ErrorKind::damaged,
                   "the island would lie on a ship", before, e.world);
    ASSERT_TRUE(e.world.move_island(3, 77, 8, &e.table).ok());
    EXPECT_EQ(e.world.ships[1], before.ships[1]);
    // Cell (9, 0) of the island at (77, 8) is (86, 8), the sea piece loaded above; the grid now
    // gives that cell to island 3.
    EXPECT_EQ(e.world.cell(86, 8).island, 3);
    expect_placed(e.world, &e.table);
}

// --- turning -------------------------------------------------------------------

TEST(RotateIsland, KeepsItsCentreWithinTheMap) {
    // The 10 x 4 island becomes 4 x 10, so to keep its centre the corner goes right by (10 - 4) /
    // 2 = 3 and up by the same 3: (20, 20) gives (23, 17).
    struct Case {
        std::uint32_t x, y;
        std::uint32_t nx, ny;
    };
    // At (0, 0) the new y is held at 0; at (90, 96) the turned island would
    // reach below the map and is pushed up to y 90.
    const Case cases[] = {
        {20, 20, 23, 17}, {0, 0, 3, 0}, {50, 50, 53, 47}, {90, 90, 93, 87}, {90, 96, 93, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        World world(100, 100);
        ASSERT_TRUE(world.add_island(fixture::make_island(1, c.x, c.y, 10, 4), nullptr).ok());
        ASSERT_TRUE(world.rotate_island(0, nullptr).ok());
        const WorldIsland& isle = world.islands[0];
        // Size is kept in the map and in the island, position in the island and in its header; a
        // turn has to bring all of them along.
        EXPECT_EQ(isle.map.width, 4u);
        EXPECT_EQ(isle.map.height, 10u);
        EXPECT_EQ(isle.width, 4);
        EXPECT_EQ(isle.height, 10);
        EXPECT_EQ(isle.x, c.nx);
        EXPECT_EQ(isle.y, c.ny);
        EXPECT_EQ(isle.header().x, c.nx);
        EXPECT_EQ(isle.header().y, c.ny);
        expect_placed(world, nullptr);
    }
}

TEST(RotateIsland, ADepositOnABuildingGoesToItsTurnedCorner) {
    const assets::BuildingTable table = fixture::edit_table();
    struct Case {
        const char* name;
        const assets::BuildingTable* table;
        std::uint32_t height;
        std::uint16_t x, y;
        std::uint16_t nx, ny;
    };
    // A cell (x, y) of a map h high turns to (h - 1 - y, x), a deposit on the block, which is 3
    // high, to (h - y - 3, x). With h 6, (1, 1) gives (2, 1), or (4, 1) without a table, when the
    // block's size is not known. With h 4, (2, 3) would give x -2, so the plain rule makes it (0,
    // 2).
    const Case cases[] = {
        {"anchor, with a table", &table, 6, 1, 1, 2, 1},
        {"anchor, without a table", nullptr, 6, 1, 1, 4, 1},
        {"inside the building", &table, 6, 2, 2, 1, 2},
        // The corner would lie above the map: the entry turns as its own cell.
        {"inside the building, the corner off the map", &table, 4, 2, 3, 0, 2},
        {"free cell", &table, 6, 4, 5, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(40, 40);
        WorldIsland isle = fixture::make_island(1, 10, 10, 5, c.height, table.by_id(fixture::kEditLand));
        (void)isle.map.load(*table.by_id(fixture::kEditBlock), 1, 1, 0, 0, 255, 255, false, 0);
        isle.deposits.push_back({3, c.x, c.y, {}, 0, 10});
        ASSERT_TRUE(world.add_island(std::move(isle), &table).ok());
        ASSERT_TRUE(world.rotate_island(0, c.table).ok());
        EXPECT_EQ(world.islands[0].deposits[0].x, c.nx);
        EXPECT_EQ(world.islands[0].deposits[0].y, c.ny);
    }
}

// An island of w x h with pieces of every rotation, the 2 x 3 building in two
// rotations, and entries on free cells and on the buildings' corners.
World turning_world(const assets::BuildingTable& table, std::uint32_t w, std::uint32_t h) {
    // The island at (30, 30) is far enough from the edges of 80 x 80 that no turn is held back
    // there; a corner pushed by an edge would not come back after four turns.
    World world(80, 80);
    WorldIsland isle = fixture::make_island(1, 30, 30, w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Sea runs in diagonal stripes, and the rotation and other values vary with x and y,
            // so that a cell brought to the wrong place is likely to differ from the one expected
            // there.
            const std::uint32_t id = (x + y) % 3 == 0 ? fixture::kEditSea : fixture::kEditLand;
            (void)isle.map.load(*table.by_id(id), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                static_cast<std::uint8_t>((x * 7 + y) & 3), static_cast<std::uint8_t>(x & 15),
                                255, 255, true, static_cast<std::uint8_t>(y & 31));
        }
    }
    isle.claims.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < isle.claims.size(); ++i) {
        // One cell in five carries its own index as claim. The largest size used below has 49
        // cells, so these marks all differ and none is 255.
        isle.claims[i] = static_cast<std::uint8_t>(i % 5 == 0 ? i : 255);
    }
    const auto entry = [&](std::uint16_t x, std::uint16_t y) {
        // Deposit, crater and header crater share the cell; the deposit's last value, x * 10 + y,
        // tells where it began, 60 for (6, 0).
        isle.deposits.push_back({2, x, y, {}, 0, static_cast<std::uint16_t>(x * 10 + y)});
        isle.craters.push_back(Crater{x, y, 2});
        isle.header().craters.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 4});
    };
    entry(0, 0);
    entry(static_cast<std::uint16_t>(w - 1), static_cast<std::uint16_t>(h - 1));
    // The two blocks together take columns 1 to 5 and rows 1 to 5, so smaller islands go without
    // them; of the sizes used below just 7 x 7 has them.
    if (w >= 7 && h >= 7) {
        const auto& block = *table.by_id(fixture::kEditBlock);
        (void)isle.map.load(block, 1, 1, 0, 0, 255, 255, false, 0);  // 2 x 3 at (1, 1)
        (void)isle.map.load(block, 3, 4, 1, 0, 255, 255, false, 0);  // 3 x 2 at (3, 4)
        entry(1, 1);
        entry(3, 4);
        entry(6, 0);
    }
    isle.slots[0] = {1, 0, static_cast<std::uint16_t>(h - 1), 5};
    isle.slots[5] = {1, static_cast<std::uint16_t>(w - 1), 0, 6};
    (void)world.add_island(std::move(isle), &table);
    world.animals.push_back(Animal{0, static_cast<std::uint16_t>(w - 1), 0, 1, 0});
    world.growth.entries.push_back(GrowthEntry{0, 0, static_cast<std::uint16_t>(h - 1), 3, 0, 0});
    return world;
}

TEST(RotateIsland, FourTurnsGiveEverythingBack) {
    const assets::BuildingTable table = fixture::edit_table();
    // A single cell, an island whose sides swap, and a square one with room for the blocks. On the
    // single cell both corner entries fall together, so duplicates have to survive the turns as
    // well.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {10, 4}, {7, 7}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        World world = turning_world(table, w, h);
        const World before = world;
        for (int turn = 0; turn < 4; ++turn) {
            ASSERT_TRUE(world.rotate_island(0, &table).ok());
            expect_placed(world, &table);
            const IslandMap& map = world.islands[0].map;
            EXPECT_EQ(map.width, turn % 2 == 0 ? h : w);
        }
        EXPECT_EQ(fixture::world_differences(before, world), std::vector<std::string>{});
    }
}

TEST(RotateIsland, TurnsTheCellsOfItsRecordsAndEndsItsEruptions) {
    EditWorld e;
    ASSERT_TRUE(e.world.rotate_island(3, &e.table).ok());
    expect_placed(e.world, &e.table);
    const WorldIsland& isle = e.world.islands[3];
    EXPECT_EQ(isle.map.width, 8u);
    EXPECT_EQ(isle.map.height, 10u);
    // The old cell (x, y) of the 10 x 8 map lies at (7 - y, x).
    EXPECT_EQ(isle.map.cell(7, 0).graphic, e.type(fixture::kEditSea).gfx);
    EXPECT_EQ(isle.map.cell(7, 0).rotation, 1);
    // Row 3, column 7 of the turned map, which is 8 wide: the old cell (3, 0), by (7 - 0, 3).
    EXPECT_EQ(isle.claims[3 * 8 + 7], 2);
    EXPECT_EQ(e.world.animals[0], (Animal{3, 3, 4, 1, 0}));
    EXPECT_EQ(e.world.animals[1], (Animal{5, 2, 2, 2, 0}));
    EXPECT_EQ(e.world.growth.entries[0], (GrowthEntry{3, 1, 3, 1, 0, 0}));
    EXPECT_EQ(isle.slots[0].x, 1);
    EXPECT_EQ(isle.slots[0].y, 7);
    // The deposit at the block's corner (2, 2), 3 high: (8 - 2 - 3, 2).
    EXPECT_EQ(isle.deposits[0].x, 3);
    EXPECT_EQ(isle.deposits[0].y, 2);
    // A turn ends the island's eruptions, where growth keeps and shifts them; the lump that stays
    // belongs to island 5.
    EXPECT_TRUE(e.world.volcanoes.eruptions.empty());
    ASSERT_EQ(e.world.volcanoes.lumps.size(), 1u);
    EXPECT_EQ(e.world.volcanoes.lumps[0].island, 5);
    EXPECT_FALSE(e.world.volcanoes.last_recorded);
    EXPECT_EQ(e.world.towers.size(), 1u);
}

TEST(RotateIsland, AFallenTowerGoesEvenWhenTheTurnDoesNotFit) {
    // Turned, the island would be 10 high in a world of 8. The tower record has no tower under it
    // and is dropped before the fit is checked, so the expected world lacks it although the turn
    // is refused.
    World world(12, 8);
    ASSERT_TRUE(world.add_island(fixture::make_island(1, 0, 0, 10, 4), nullptr).ok());
    world.towers.push_back(Tower{0, 2, 2});
    World expected = world;
    expected.towers.clear();
    expect_refused(world.rotate_island(0, nullptr), ErrorKind::invalid,
                   "the turned island does not fit on the world map", expected, world);
}

// --- growing -------------------------------------------------------------------

TEST(GrowIsland, RefusesToLeaveTheMapOrGrowTooLarge) {
    const assets::BuildingTable table = fixture::edit_table();
    const assets::BuildingType& fill = *table.by_id(fixture::kEditSea);
    World world(20, 20);
    ASSERT_TRUE(world.add_island(fixture::make_island(1, 1, 1, 3, 3), nullptr).ok());
    World before = world;
    // The margins come as left, top, right, bottom. The island at (1, 1) has one free cell to the
    // left and above, so 2 is too much; below, 1 + 3 + 17 = 21 passes the 20 rows.
    expect_refused(world.grow_island(0, 2, 0, 0, 0, fill, nullptr), ErrorKind::invalid,
                   "the island would leave the world map", before, world);
    expect_refused(world.grow_island(0, 0, 2, 0, 0, fill, nullptr), ErrorKind::invalid,
                   "the island would leave the world map", before, world);
    expect_refused(world.grow_island(0, 0, 0, 0, 17, fill, nullptr), ErrorKind::invalid,
                   "the island would leave the world map", before, world);

    // 70000 columns put the edge out of the way, so the limit on the island's own width is met: 1
    // + 65535 is one more than 65535, the most 16 bits hold, while 1 + 1 + 65533 is just that.
    World wide(70000, 2);
    ASSERT_TRUE(wide.add_island(fixture::make_island(1, 1, 0, 1, 1), nullptr).ok());
    before = wide;
    expect_refused(wide.grow_island(0, 0, 0, 65535, 0, fill, nullptr), ErrorKind::invalid,
                   "the island would grow too large", before, wide);
    ASSERT_TRUE(wide.grow_island(0, 1, 0, 65533, 0, fill, nullptr).ok());
    EXPECT_EQ(wide.islands[0].map.width, 65535u);
}

TEST(GrowIsland, TheNewRingAnimatesOutOfStep) {
    const assets::BuildingTable table = fixture::edit_table();
    const assets::BuildingType& fill = *table.by_id(fixture::kEditFill);
    World world(20, 20);
    ASSERT_TRUE(
        world.add_island(fixture::make_island(1, 5, 7, 3, 3, table.by_id(fixture::kEditLand)), &table).ok());
    ASSERT_TRUE(world.grow_island(0, 1, 1, 1, 1, fill, &table).ok());
    expect_placed(world, &table);
    const WorldIsland& isle = world.islands[0];
    ASSERT_EQ(isle.map.width, 5u);
    ASSERT_EQ(isle.map.height, 5u);
    EXPECT_EQ(isle.x, 4u);
    EXPECT_EQ(isle.y, 6u);
    EXPECT_EQ(isle.width, 5);
    EXPECT_EQ(isle.header().x, 4);
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const bool ring = x == 0 || y == 0 || x == 4 || y == 4;
            // The ground layer is checked with the same values, as growth fills both layers of the
            // ring.
            for (const MapCell& cell : {isle.map.cell(x, y), isle.map.ground_cell(x, y)}) {
                if (ring) {
                    // The third value comes from the place in the world, the new corner being (4,
                    // 6): the ring's first cell gives (3 * 4 + 6) % 4 = 2 and its right neighbour
                    // (3 * 5 + 6) % 4 = 1, so neighbours start apart.
                    EXPECT_EQ(cell,
                              (MapCell{static_cast<std::uint16_t>(fill.gfx), 0,
                                       static_cast<std::uint8_t>((3 * (4 + x) + (6 + y)) % 4), 255, 255, 0}));
                } else {
                    EXPECT_EQ(cell.graphic, table.by_id(fixture::kEditLand)->gfx);
                }
            }
        }
    }
}

TEST(GrowIsland, ShiftsWhatLiesOnTheIsland) {
    EditWorld e;
    const World before = e.world;
    // Left 2, top 1, right 1 and bottom 3 make 10 x 8 into 13 x 12. What lies on the island shifts
    // by the left and top margins, (2, 1), while the island's corner goes back by as much, so each
    // thing keeps its place in the world.
    ASSERT_TRUE(e.world.grow_island(3, 2, 1, 1, 3, e.type(fixture::kEditSea), &e.table).ok());
    expect_placed(e.world, &e.table);
    const WorldIsland& isle = e.world.islands[3];
    const WorldIsland& old = before.islands[3];
    EXPECT_EQ(isle.map.width, 13u);
    EXPECT_EQ(isle.map.height, 12u);
    EXPECT_EQ(isle.x, old.x - 2);
    EXPECT_EQ(isle.y, old.y - 1);
    EXPECT_EQ(isle.map.cell(2, 1), old.map.cell(0, 0));
    EXPECT_EQ(isle.claims.size(), 13u * 12u);
    // The claim of the old cell (3, 0), now in row 1, column 5 of a map 13 wide; the cells growth
    // adds have 255.
    EXPECT_EQ(isle.claims[1 * 13 + 2 + 3], 2);
    EXPECT_EQ(isle.claims[0], 255);
    EXPECT_EQ(isle.deposits[0].x, old.deposits[0].x + 2);
    EXPECT_EQ(isle.deposits[0].y, old.deposits[0].y + 1);
    EXPECT_EQ(isle.craters[0], (Crater{8, 2, 3}));
    EXPECT_EQ(isle.header().craters[0].x, 8);
    EXPECT_EQ(isle.slots[2].x, 3);
    EXPECT_EQ(isle.slots[2].y, 7);
    EXPECT_EQ(e.world.animals[0], (Animal{3, 6, 5, 1, 0}));
    EXPECT_EQ(e.world.animals[1], before.animals[1]);
    EXPECT_EQ(e.world.growth.entries[0].x, 5);
    EXPECT_EQ(e.world.volcanoes.eruptions[0].x, 8);
    // The place of the last eruption is an island cell too and shifts along with the eruption
    // itself.
    EXPECT_EQ(e.world.volcanoes.last_x, 8);
    EXPECT_EQ(e.world.volcanoes.last_y, 2);
    ASSERT_EQ(e.world.volcanoes.lumps.size(), 1u);
    EXPECT_EQ(e.world.volcanoes.lumps[0].island, 5);
    EXPECT_EQ(e.world.towers.size(), 1u);  // the fallen tower went
}

TEST(GrowIsland, ARefusedPlacementKeepsAllButTheFallenTowers) {
    EditWorld e;
    // Growth by 20 columns of land is refused when the islands are placed, after the fallen towers
    // of island 3 have gone. Those stay gone; everything else has to be back as it was.
    World expected = e.world;
    std::erase_if(expected.towers, [](const Tower& t) { return t.island == 3; });
    expect_refused(e.world.grow_island(3, 0, 0, 20, 0, e.type(fixture::kEditLand), &e.table),
                   ErrorKind::damaged, "island 14 overlaps another island", expected, e.world);
}

}  // namespace
}  // namespace tavro::sim
