/*
 * Checks the questions a computer player's Engine asks of the World (tiles, supply and demand,
 * stores, land, ranks, money), and the calls that move goods or add plans, against small
 * hand-built worlds. Most tests make a fresh QueryGame, place buildings on a map, add matching
 * production records, write city or player fields directly and then ask the engine; expected
 * numbers are worked by hand around each threshold. Map, production list and city are separate
 * state, so a test must fill each part its query reads. Tests that need other players or figures
 * build on AiGame directly or on MoneyGame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/fleet/pirate_ships.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/goods_ledger.h"
#include "tests/sim/ai/ai_fixture.h"

namespace tavro::sim::ai {
namespace {

using fixture::AiGame;
using fixture::Game;
using fixture::make_city;
using fixture::make_island;
using fixture::make_player;

// The types these queries read besides the standard table's.
constexpr std::uint32_t kBlock = 20500;       // 2 x 3 workshop making ware 6 from 46
constexpr std::uint32_t kBakery = 20501;      // 1 x 1 workshop of the food ware
constexpr std::uint32_t kFoodMarket = 20502;  // 1 x 1 market that "makes" food
constexpr std::uint32_t kWall = 20510;        // MAUERSTRAND
constexpr std::uint32_t kBeach = 20511;       // STRAND
constexpr std::uint32_t kRiver = 20512;       // FLUSS
constexpr std::uint32_t kBridge = 20513;      // BRUECKE
constexpr std::uint32_t kCorner = 20514;      // STRANDECKA
constexpr std::uint32_t kFirstKontor = 22101;
constexpr std::uint32_t kSecondKontor = 22104;
constexpr std::uint32_t kLastKontor = 22107;  // 4 wide
constexpr std::uint32_t kBrokenKontor = 22105;
constexpr std::uint32_t kYard = 22115;
constexpr std::uint8_t kFood = 14;
constexpr std::uint8_t kCloth = 19;

// Extends the standard table, whose own types stay in front of these. That order shows in the
// producer test, where the first match wins: the standard plantation is found before the block,
// though both make ware 6 from the same raw ware.
assets::BuildingTable query_table() {
    fixture::TableBuilder b(fixture::standard_table());
    assets::BuildingType block =
        fixture::building_type(kBlock, 2, 3, fixture::kKindBuilding, fixture::kProdWorkshop);
    block.ware = 6;
    block.raw = fixture::kCropWare;
    // With 64 per 30 seconds the full rate is 128 a minute, so the half rate used for an
    // unmeasured workshop is 64. The supply test relies on that figure.
    block.produce_amount = 64;
    block.interval = 30;
    // The first figure is the one a running block takes from the income in the money tests: 600 -
    // 50 + 60.
    block.running_costs = {50, 10};
    b.add(block);
    assets::BuildingType bakery =
        fixture::building_type(kBakery, 1, 1, fixture::kKindBuilding, fixture::kProdWorkshop);
    bakery.ware = kFood;
    bakery.produce_amount = 32;
    bakery.interval = 60;
    b.add(bakery);
    assets::BuildingType market =
        fixture::building_type(kFoodMarket, 1, 1, fixture::kKindBuilding, fixture::kProdMarket);
    // Carries the same ware and rate as the bakery and differs in its production kind, so a query
    // that looked at the ware alone would wrongly take the market for a food maker.
    market.ware = kFood;
    market.produce_amount = 32;
    market.interval = 60;
    b.add(market);
    b.add(kWall, 1, 1, 5);
    b.add(kBeach, 1, 1, 23);
    b.add(kRiver, 1, 1, 16);
    b.add(kBridge, 1, 1, 18);
    b.add(kCorner, 1, 1, 25);
    for (const std::uint32_t id : {kFirstKontor, kSecondKontor, kBrokenKontor}) {
        b.add(id, 3, 3, fixture::kKindBuilding, fixture::kProdKontor);
    }
    // Reaches the type added last, which is kBrokenKontor as the end of the loop's list. Adding
    // another type between the loop and this line, or reordering the list, would mark the wrong
    // Kontor and upset the level and market tests.
    b.table.types.back().destroy_flag = true;
    b.add(kLastKontor, 4, 3, fixture::kKindBuilding, fixture::kProdKontor);
    assets::BuildingType yard =
        fixture::building_type(kYard, 3, 3, fixture::kKindBuilding, fixture::kProdShipyard);
    yard.cost_money = 500;
    b.add(yard);
    fixture::type_of(b.table, fixture::kFieldRipe).edge_growth = 100;
    b.table.food_ware = kFood;
    // One unit for each resident whatever the class, in the same scale as the needs below: 768
    // residents eat 768 × 1 × 6 / 256 = 18 a minute.
    b.table.food_consumption = 1;
    assets::ResidentClass pioneers;
    // At a tax of 32 each resident brings 6 in the money tests, so 100 pioneers give 600 and 10
    // give 60.
    pioneers.tax = 32;
    pioneers.needs = {{kCloth, 10}};
    assets::ResidentClass settlers;
    settlers.tax = 64;
    settlers.needs = {{kCloth, 30}, {20, 5}};
    b.table.classes = {pioneers, settlers};
    // The table is a member of b and not a local variable of its own, so a plain return would copy
    // it; the explicit move avoids that.
    return std::move(b.table);
}

// A person and a computer (player 1) on the fixture's three 8 x 8 grass
// islands, a fourth of 10 x 10, and the table above.
struct QueryGame {
    AiGame g;

    // The clock starts at 100000 ms, which the plan test reads back as stage_at. Rules come in as
    // a parameter because the classic AI's switch has to be set before the game is built.
    explicit QueryGame(Rules rules = {})
        : g({make_player(PlayerKind::human), make_player(PlayerKind::computer)}, rules, 100000,
            [](Game& game) {
                // The table must be replaced before the island is made, since the island takes its
                // grass type from it by id. The new island is the fourth in the list, so queries
                // address it by index 3 and not by the 4 given here.
                game.buildings = query_table();
                EXPECT_TRUE(
                    game.world
                        .add_island(make_island(4, 40, 1, 10, 10, game.buildings.by_id(fixture::kGrass)),
                                    &game.buildings)
                        .ok());
            }) {}

    Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    // Record 0 belongs to player 1: records are indexed apart from the World's players, so the two
    // numbers must not be mixed up.
    AiPlayer& computer() { return g.record(0); }
    const assets::BuildingType& type(std::uint32_t id) { return *g.game.buildings.by_id(id); }
    IslandMap& map(std::size_t island) { return w().islands[island].map; }
    // Writes the map only; a test whose query walks the productions also has to call production()
    // for the same cell. Mind the order of arguments, which differs from the map's own: city comes
    // first here and last there. The defaults match the city that city() makes. A failed assertion
    // leaves this helper but not the calling test, which runs on without the building.
    void build(std::size_t island, std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t city = 0,
               std::uint8_t rotation = 0, std::uint8_t owner = 1) {
        ASSERT_TRUE(map(island).build(type(id), x, y, rotation, 0, owner, city).ok());
    }
    // A city of the computer on island 0 with residents of the two classes.
    City& city(std::uint32_t pioneers = 0, std::uint32_t settlers = 0) {
        // Adds the city on the first call only; later calls hand back the same one with its
        // residents overwritten, so a call without numbers sets both classes to 0. The reference
        // is into the World's own list, and what a test writes through it is what the engine
        // reads.
        if (w().cities.empty()) w().add_city(make_city(0, 0, 1));
        City& c = w().cities.front();
        c.residents = {pioneers, settlers};
        return c;
    }
    // Stores a running production whose measured output is work over seconds: 100 in 120 seconds
    // reads as 50 a minute. The position has to be the building's origin cell, as the tests pass
    // it, so that record and map agree.
    void production(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint16_t work,
                    std::uint16_t seconds, std::uint8_t in_use = 1) {
        Production p;
        p.island = island;
        p.x = x;
        p.y = y;
        p.on = 1;
        p.work = work;
        p.time = seconds;
        w().set_production(p);
        // The index is dereferenced unchecked, which relies on set_production having just stored a
        // record at this very position.
        w().productions[*w().production_index(island, x, y)].in_use = in_use;
    }
};

TEST(WorldQueries, TileOffTheGridIsEmptyAndAnEmptyCellKeepsItsBytes) {
    QueryGame q;
    struct Off {
        std::uint16_t island;
        std::int32_t x;
        std::int32_t y;
    };
    // One step past each of the four edges of an 8 x 8 island, and an island index beyond the list
    // of four. Each must give the same blank tile, so callers can look at neighbours without
    // testing the borders first.
    for (const Off o : {Off{0, -1, 0}, Off{0, 0, -1}, Off{0, 8, 0}, Off{0, 0, 8}, Off{9, 0, 0}}) {
        SCOPED_TRACE(std::to_string(o.island) + " " + std::to_string(o.x) + "," + std::to_string(o.y));
        EXPECT_FALSE(q.e().inside(o.island, o.x, o.y));
        const Tile t = q.e().tile(o.island, o.x, o.y);
        EXPECT_EQ(t.type, nullptr);
        EXPECT_EQ(t.kind, -1);
        EXPECT_EQ(t.prod_kind, -1);
        EXPECT_EQ(t.city, 255);
        EXPECT_EQ(t.owner, 255);
        EXPECT_FALSE(t.at_origin);
    }
    MapCell& cell = q.map(0).cell(3, 4);
    // An emptied cell loses its type but still reports the city and owner written to it, so a null
    // type alone does not mean that the tile lay off the grid. The origin stays 0 although the
    // cell is at 3,4.
    cell.graphic = MapCell::kEmpty;
    cell.city = 4;
    cell.owner = 2;
    const Tile t = q.e().tile(0, 3, 4);
    EXPECT_EQ(t.type, nullptr);
    EXPECT_EQ(t.city, 4);
    EXPECT_EQ(t.owner, 2);
    EXPECT_EQ(t.origin_x, 0);
}

// A building's cells each hold one piece of it, and the engine has to work back from piece and
// rotation to the upper left cell. The test walks every covered cell in all four rotations, since
// a mistake for one turn would show only away from the origin.
TEST(WorldQueries, EveryCellOfATurnedBuildingNamesOneOrigin) {
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        QueryGame q;
        q.build(0, kBlock, 2, 2, 3, rotation);
        // Odd rotations swap the sides, so the 2 x 3 block covers 3 x 2 cells; the origin stays at
        // the cell given to build().
        const std::int32_t w = rotation % 2 == 0 ? 2 : 3;
        const std::int32_t h = rotation % 2 == 0 ? 3 : 2;
        for (std::int32_t y = 2; y < 2 + h; ++y) {
            for (std::int32_t x = 2; x < 2 + w; ++x) {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                const Tile t = q.e().tile(0, x, y);
                ASSERT_EQ(t.type, &q.type(kBlock));
                EXPECT_EQ(t.origin_x, 2);
                EXPECT_EQ(t.origin_y, 2);
                EXPECT_EQ(t.at_origin, x == 2 && y == 2);
                EXPECT_EQ(t.city, 3);
                EXPECT_EQ(t.owner, 1);
                EXPECT_EQ(t.kind, fixture::kKindBuilding);
                EXPECT_EQ(t.prod_kind, fixture::kProdWorkshop);
                EXPECT_EQ(t.ware, 6);
                EXPECT_EQ(t.input, fixture::kCropWare);
                // The map's own lookup follows the same rule.
                const SubTile sub = q.map(0).sub_tile(q.g.game.buildings, static_cast<std::uint32_t>(x),
                                                      static_cast<std::uint32_t>(y));
                EXPECT_EQ(sub.type, t.type);
                EXPECT_EQ(sub.x, 2u);
                EXPECT_EQ(sub.y, 2u);
            }
        }
    }
}

TEST(WorldQueries, AnOriginOffTheGridStillNamesTheType) {
    QueryGame q;
    // The last piece of the 2 x 3 block alone in the corner: its origin
    // would lie one cell left of and two above the grid.
    MapCell& cell = q.map(0).cell(0, 0);
    // Piece 5 of a block two wide lies in column 5 % 2 = 1 and row 5 / 2 = 2. Seen from cell 0,0
    // the origin is therefore at -1,-2.
    cell.graphic = static_cast<std::uint16_t>(q.type(kBlock).gfx + 5);
    cell.rotation = 0;
    const Tile t = q.e().tile(0, 0, 0);
    EXPECT_EQ(t.type, &q.type(kBlock));
    EXPECT_EQ(t.origin_x, -1);
    EXPECT_EQ(t.origin_y, -2);
    EXPECT_FALSE(t.at_origin);
    // Here the two lookups part: the map's own gives no type when the origin is off the grid,
    // while the engine's tile still names it. Code that swaps one for the other must allow for
    // this.
    EXPECT_EQ(q.map(0).sub_tile(q.g.game.buildings, 0, 0).type, nullptr);
}

// Three stages of one field lie side by side and must read alike, so that a planner counts a field
// by what it will yield and not by its state at the moment. The type pointer itself is the ripe
// stage's, not just its values.
TEST(WorldQueries, AGrowingOrWitheredFieldReadsAsItsRipeStage) {
    QueryGame q;
    q.build(0, fixture::kFieldGrowing, 1, 1);
    q.build(0, fixture::kFieldWithered, 2, 1);
    q.build(0, fixture::kFieldRipe, 3, 1);
    for (const std::int32_t x : {1, 2, 3}) {
        SCOPED_TRACE(x);
        const Tile t = q.e().tile(0, x, 1);
        EXPECT_EQ(t.type, &q.type(fixture::kFieldRipe));
        EXPECT_EQ(t.prod_kind, fixture::kProdRaw);
        EXPECT_EQ(t.ware, fixture::kCropWare);
        EXPECT_EQ(t.fertility, 25);  // the ripe stage's growth byte 100, / 4
        EXPECT_TRUE(t.at_origin);
    }
}

TEST(WorldQueries, SupplyUsesTheMeasuredOutputFromAMinuteOn) {
    // The cases sit on both sides of the 60 second limit: 59 seconds still give the estimate of
    // 64, 60 give 100 × 60 / 60 = 100. The case with 0 seconds takes the estimate too and so never
    // reaches the division.
    struct Case {
        std::uint16_t seconds;
        std::uint16_t work;
        std::uint32_t supply;
    };
    // Below a minute: half the full rate, 64 × 30 / 30; from a minute on:
    // work × 60 / seconds.
    for (const Case c : {Case{59, 100, 64}, Case{60, 100, 100}, Case{120, 100, 50}, Case{0, 0, 64}}) {
        SCOPED_TRACE(c.seconds);
        QueryGame q;
        City& city = q.city();
        q.build(0, kBlock, 0, 0);
        q.production(0, 0, 0, c.work, c.seconds);
        // Not counted: another city's block, one out of use, a market of the
        // ware and a block on another island.
        q.build(0, kBlock, 4, 0, 1);
        // Each production that must be left out has 500 made in 60 seconds, so counting even one
        // by mistake would lift the result by 500, far from any expected figure.
        q.production(0, 4, 0, 500, 60);
        q.build(0, kBlock, 0, 4);
        q.production(0, 0, 4, 500, 60, 0);
        q.build(1, kBlock, 0, 0);
        q.production(1, 0, 0, 500, 60);
        EXPECT_EQ(q.e().supply(city, 6), c.supply);
        EXPECT_EQ(q.e().supply(city, 7), 0u);
    }
    QueryGame q;
    City& city = q.city();
    // This market is in the right city, in use and measured at 100 a minute; its production kind
    // alone keeps it out of the supply.
    q.build(0, kFoodMarket, 5, 5);
    q.production(0, 5, 5, 100, 60);
    EXPECT_EQ(q.e().supply(city, kFood), 0u);
}

TEST(WorldQueries, DemandSumsTheClassesAndIsHeldAtTheTopOfItsRange) {
    QueryGame q;
    City& city = q.city(256, 512);
    // Cloth: (256 × 10 + 512 × 30) × 6 / 256; food: 768 × 1 × 6 / 256.
    EXPECT_EQ(q.e().demand(city, kCloth), (256u * 10 + 512u * 30) * 6 / 256);
    EXPECT_EQ(q.e().demand(city, 20), 512u * 5 * 6 / 256);
    EXPECT_EQ(q.e().demand(city, kFood), 768u * 6 / 256);
    EXPECT_EQ(q.e().demand(city, 21), 0u);
    // A class the table does not have uses nothing.
    city.residents.push_back(1000);
    EXPECT_EQ(q.e().demand(city, kCloth), (256u * 10 + 512u * 30) * 6 / 256);
    // Sums past the 64 bits hold at the top instead of wrapping.
    assets::BuildingTable& table = q.g.game.buildings;
    // One product of two values of 0xFFFFFFFF still fits in 64 bits, but adding a second goes past
    // them. Listing the ware three times thus tests the running sum as well as the final cut to 32
    // bits.
    table.classes[0].needs = {{kCloth, 0xFFFFFFFF}, {kCloth, 0xFFFFFFFF}, {kCloth, 0xFFFFFFFF}};
    city.residents = {0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(q.e().demand(city, kCloth), 0xFFFFFFFFu);
    EXPECT_EQ(q.e().population(city, 0), 0xFFFFFFFFu);
    EXPECT_EQ(q.e().population(city, 1), 0xFFFFFFFFu);
    EXPECT_EQ(q.e().population(city, 3), 0u);
}

TEST(WorldQueries, TheFoodTests) {
    struct Case {
        const char* name;
        std::uint32_t residents;  // food demand × 256 / 6, one a minute each
        std::uint16_t made;       // measured food a minute
        std::int64_t stock;       // -1: the stock list ends before the food
        // False once 640 units are in store or at least 9/8 of the demand is made. For a demand of
        // 100 that is 112.5 a minute, so 113 is enough and 112 is not. With nobody to feed the
        // demand is 0 and an empty store is no shortage.
        bool short_of_food;
        // Weighs the store against thirty minutes of shortfall: (100 - 40) × 30 = 1800, so 1800
        // units pass and 1799 do not. Without a shortfall the answer is false even with an empty
        // store, which is why the row with 112 made is short but not behind.
        bool behind;
    };
    // 4267 residents eat 100 a minute.
    const Case cases[] = {
        {"639 in store, little made", 4267, 40, 639, true, true},
        {"640 in store, little made", 4267, 40, 640, false, true},
        {"no stock list", 4267, 40, -1, true, true},
        {"9/8 of the demand made", 4267, 113, 0, false, false},
        {"just below 9/8", 4267, 112, 0, true, false},
        {"half an hour's shortfall in store", 4267, 40, 1800, false, false},
        {"a unit less", 4267, 40, 1799, false, true},
        {"nobody to feed", 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryGame q;
        City& city = q.city(c.residents);
        // For -1 the list is left as the city came, ending before the food ware; the query has to
        // read the missing entry as an empty store and not index past the end.
        if (c.stock >= 0) {
            city.ensure_ware(kFood);
            city.stock[kFood] = static_cast<std::uint32_t>(c.stock);
        }
        if (c.made != 0) {
            q.build(0, kBakery, 6, 6);
            q.production(0, 6, 6, c.made, 60);
        }
        // 4267 × 6 / 256 is a little over 100 and is cut to 100. The thresholds of every row rest
        // on that figure, so the test stops here if the demand changes.
        ASSERT_EQ(q.e().demand(city, kFood), c.residents == 0 ? 0u : 100u);
        EXPECT_EQ(q.e().food_short(city), c.short_of_food);
        EXPECT_EQ(q.e().food_behind(city), c.behind);
    }
}

TEST(WorldQueries, AStoreIsFullAtThreeQuarters) {
    struct Case {
        std::uint32_t capacity;
        std::uint32_t stock;
        std::uint8_t ware;
        bool full;
    };
    // Three quarters of 400 is 300, where the store begins to count as full. A city without
    // capacity is never full, and neither is ware 0 or a ware past the 30 entries of the stock
    // list.
    for (const Case c : {Case{0, 300, kCloth, false}, Case{400, 300, kCloth, true},
                         Case{400, 299, kCloth, false}, Case{400, 300, 0, false}, Case{400, 0, 200, false}}) {
        SCOPED_TRACE(std::to_string(c.capacity) + " " + std::to_string(c.stock));
        QueryGame q;
        City& city = q.city();
        city.capacity = c.capacity;
        city.stock.assign(30, c.stock);
        EXPECT_EQ(q.e().stock_full(city, c.ware), c.full);
    }
}

// The size is the width of whatever building stands at the Kontor's position, even a house, and
// falls back to 3 when the position is unknown, empty or off the grid. The level is stricter: it
// is 0 unless a Kontor without the destroy flag stands there. Callers therefore cannot take a size
// as proof of a Kontor.
TEST(WorldQueries, TheKontorsSizeAndLevel) {
    struct Case {
        const char* name;
        std::uint32_t id;  // 0: nothing at the position
        bool known = true;
        std::int32_t x = 2;
        std::uint32_t size;
        std::uint32_t level;
    };
    const Case cases[] = {
        {"no known Kontor", kSecondKontor, false, 2, 3, 0},
        {"level 1", kFirstKontor, true, 2, 3, 1},
        {"22104 is level 2", kSecondKontor, true, 2, 3, 2},
        {"22107 is level 4, 4 wide", kLastKontor, true, 2, 4, 4},
        {"another Kontor", fixture::kKontor, true, 2, 2, 1},
        {"a Kontor that can be destroyed", kBrokenKontor, true, 2, 3, 0},
        {"a house at the position", fixture::kHouse, true, 2, 2, 0},
        {"nothing at the position", 0, true, 2, 3, 0},
        {"the position off the grid", kSecondKontor, true, 9, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryGame q;
        City& city = q.city();
        if (c.id != 0) q.build(0, c.id, 2, 2);
        // The islands start out covered in grass, which is a type of its own, so the cell has to
        // be emptied to stand for nothing at the position.
        if (c.id == 0) q.map(0).cell(2, 2).graphic = MapCell::kEmpty;
        if (c.known) {
            city.kontor_x = static_cast<std::uint16_t>(c.x);
            city.kontor_y = 2;
        } else {
            city.kontor_x = 2;  // one coordinate alone is no known Kontor
        }
        EXPECT_EQ(q.e().kontor_size(city), c.size);
        EXPECT_EQ(q.e().kontor_level(city), c.level);
    }
}

TEST(WorldQueries, MarketsAndBuildingsOfACity) {
    QueryGame q;
    City& city = q.city();
    q.build(0, fixture::kMarket, 0, 0);
    q.production(0, 0, 0, 0, 0);
    q.build(0, kFirstKontor, 4, 0);
    q.production(0, 4, 0, 0, 0);
    q.build(0, kBrokenKontor, 0, 3);
    q.production(0, 0, 3, 0, 0);
    q.build(0, kBlock, 4, 4);
    q.production(0, 4, 4, 0, 0);
    q.build(0, fixture::kMarket, 0, 6, 1);  // another city's
    q.production(0, 0, 6, 0, 0);
    House house;
    house.island = 0;
    house.x = 3;
    house.y = 3;
    house.city = 0;
    // The houses are added as records only, with nothing built on the map, so the count below has
    // to come from the house list.
    q.w().add_house(house);
    house.x = 3;
    house.y = 6;
    house.city = 2;
    q.w().add_house(house);
    // The two are the market and the Kontor without the destroy flag; the market at 0,6 belongs to
    // city 1. The count of buildings is wider and takes all four productions of city 0, the
    // destroyable Kontor among them, plus its one house.
    EXPECT_EQ(q.e().market_count(city), 2u);
    EXPECT_EQ(q.e().building_count(city), 5u);
}

TEST(WorldQueries, FreeLandWeighsWhatLiesThere) {
    QueryGame q;
    constexpr std::uint16_t kTen = 3;  // the 10 x 10 island
    q.build(kTen, kWall, 0, 0, 255);
    q.build(kTen, kBeach, 1, 0, 255);
    q.build(kTen, kRiver, 2, 0, 255);
    q.build(kTen, kBridge, 3, 0, 0);
    q.build(kTen, kCorner, 4, 0, 255);
    q.build(kTen, fixture::kHouse, 5, 5, 0);  // a building of the city stays counted
    q.map(kTen).set_owner(9, 9, 0, 3);        // another city's cell
    // Starts at a value that no result here equals, so the check of the share shows that it was
    // really written.
    std::uint32_t share = 77;
    // 100 - 1 - 1 - 4 - 4 - 2 - 1.
    EXPECT_EQ(q.e().free_land(kTen, 0, &share), 87u);
    // The share is free land per hundred cells. On an island of exactly 100 cells it equals the
    // land itself.
    EXPECT_EQ(share, 87u);
    EXPECT_EQ(q.e().free_land(kTen, 0, nullptr), 87u);
    // For a new city the first city's five cells (the bridge and the house)
    // count once each, as another city's.
    EXPECT_EQ(q.e().free_land(kTen, 255, &share), 100u - 1 - 1 - 4 - 2 - 1 - 5);
    // Below 100 cells the share is 0; land that falls below 0 is 0.
    EXPECT_EQ(q.e().free_land(0, 0, &share), 64u);
    EXPECT_EQ(share, 0u);
    for (std::int32_t y = 0; y < 8; ++y) {
        // A river cell weighs 4, so 64 of them take 256 from 64 cells. The result has to stop at
        // 0, since in unsigned arithmetic it would wrap to a huge area.
        for (std::int32_t x = 0; x < 8; ++x) q.build(1, kRiver, x, y, 255);
    }
    share = 5;
    EXPECT_EQ(q.e().free_land(1, 0, &share), 0u);
    EXPECT_EQ(share, 0u);
}

TEST(WorldQueries, IslandSizeByTemplateOrCells) {
    struct Case {
        std::uint16_t width;
        std::uint16_t height;
        std::uint16_t templ;
        std::uint16_t size_class;
        std::uint32_t size;
    };
    // A template number of 0xFFFF means none, and then the cells decide: 40 × 40 = 1600 is still
    // size 1, 41 × 40 = 1640 is 2, 60 × 70 = 4200 is 3 and 61 × 70 = 4270 is 4. With a template
    // the size class wins whatever the area, as 90 x 90 with class 1 shows.
    const Case cases[] = {
        {30, 30, 0xFFFF, 4, 0}, {40, 40, 0xFFFF, 0, 1}, {41, 40, 0xFFFF, 0, 2}, {50, 52, 0xFFFF, 0, 2},
        {60, 70, 0xFFFF, 0, 3}, {61, 70, 0xFFFF, 0, 4}, {30, 30, 12, 3, 3},     {90, 90, 12, 1, 1},
    };
    QueryGame q;
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " template " +
                     std::to_string(c.templ));
        // Only the island's fields change while its map stays 8 x 8, so the query has to go by the
        // fields.
        WorldIsland& island = q.w().islands[0];
        island.width = c.width;
        island.height = c.height;
        island.template_number = c.templ;
        island.size_class = c.size_class;
        EXPECT_EQ(q.e().island_size(0), c.size);
    }
}

TEST(WorldQueries, TheShipStepAndUnlockedLevels) {
    struct Step {
        std::vector<std::uint32_t> levels;
        std::uint32_t step;
    };
    // Only levels 19, 25, 30 and 31 raise the step, to 1, 2, 3 and 4, and the highest one held
    // decides: 19 with 31 gives 4. Levels near them, such as 18 or 32, give nothing.
    const Step steps[] = {{{}, 0},   {{18}, 0}, {{19}, 1},     {{25}, 2},
                          {{30}, 3}, {{31}, 4}, {{19, 31}, 4}, {{32, 1, 2}, 0}};
    for (const Step& s : steps) {
        QueryGame q;
        Player& player = q.w().players[1];
        // Level n is bit n - 1, so level 32 still fits in the first word.
        for (const std::uint32_t level : s.levels) player.unlocked[0] |= 1u << (level - 1);
        EXPECT_EQ(q.e().civ_level(q.computer()), s.step);
        EXPECT_EQ(q.e().civ_level(q.computer()), civilisation_level(player));
    }
    // A player beyond the World's list reads as one without any level.
    QueryGame q;
    AiPlayer stranger;
    stranger.player = 7;
    q.w().players[1].unlocked.fill(0xFFFFFFFF);
    EXPECT_EQ(q.e().civ_level(stranger), 0u);

    struct Unlock {
        std::uint8_t level;
        std::array<std::uint32_t, 8> bits;
        bool unlocked;
    };
    // Level 0 needs no bit. Above that, level n is bit (n - 1) % 32 of word (n - 1) / 32: 33 is
    // the lowest bit of word 1, and 255 is bit 30 of word 7, the last word. Level 33 with the
    // whole first word set must stay locked.
    const Unlock unlocks[] = {
        {0, {}, true},
        {1, {1}, true},
        {1, {2}, false},
        {32, {0x80000000u}, true},
        {33, {0xFFFFFFFFu}, false},
        {33, {0, 1}, true},
        {255, {0, 0, 0, 0, 0, 0, 0, 0x40000000u}, true},
    };
    for (const Unlock& u : unlocks) {
        SCOPED_TRACE(u.level);
        QueryGame g;
        g.w().players[1].unlocked = u.bits;
        // A copy, so that the changed unlock level does not reach the table.
        assets::BuildingType type = g.type(kBlock);
        type.unlock_level = u.level;
        EXPECT_EQ(g.e().unlocked(g.computer(), type), u.unlocked);
        EXPECT_EQ(g.e().unlocked(stranger, type), u.level == 0);
    }
}

TEST(WorldQueries, AffordableTestsTheMaterialsAndThenTheGold) {
    struct Case {
        const char* name;
        bool classic;
        bool pirate;
        std::uint32_t id;
        std::uint8_t short_of;  // a material the store lacks, 0 none
        std::int32_t gold;
        bool has_yard;
        bool affordable;
    };
    // A workshop makes a ware and pays for itself; a chapel goes to the
    // budget, which here has neither costs nor income to weigh.
    const Case cases[] = {
        {"all there", false, false, kBlock, 0, 100, false, true},
        {"short of wood", false, false, kBlock, 23, 100, false, false},
        {"short of bricks", false, false, kBlock, 24, 100, false, false},
        {"short of tools", false, false, kBlock, 22, 100, false, false},
        {"short of cannons", false, false, kBlock, 13, 100, false, false},
        {"a workshop without the gold", false, false, kBlock, 0, 99, false, false},
        {"a chapel the budget allows", false, false, fixture::kChapel, 0, 100, false, true},
        {"a chapel the budget refuses", false, false, fixture::kChapel, 0, 99, false, false},
        {"a chapel of the classic AI", true, false, fixture::kChapel, 0, 100, false, true},
        {"a chapel of the classic AI without the gold", true, false, fixture::kChapel, 0, 99, false, false},
        {"a chapel of the pirates", false, true, fixture::kChapel, 0, 100, false, true},
        {"a house", false, false, fixture::kHouse, 0, 100, false, true},
        {"a market", false, false, fixture::kMarket, 0, 100, false, true},
        {"the first shipyard", false, false, kYard, 0, 500, false, true},
        {"the first shipyard without the gold", false, false, kYard, 0, 499, false, false},
        {"another shipyard the budget allows", false, false, kYard, 0, 500, true, true},
        {"another shipyard the budget refuses", false, false, kYard, 0, 499, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        QueryGame q(rules);
        City& city = q.city();
        city.stock.assign(30, 1000);
        // Each material costs 10, so 9 in store is one too few while the other wares stay at 1000.
        // The gold rows work alike: a price exactly met is affordable, one coin less is not.
        if (c.short_of != 0) city.stock[c.short_of] = 9;
        q.w().players[1].gold = c.gold;
        AiPlayer& p = q.computer();
        p.pirate = c.pirate;
        p.has_yard = c.has_yard;
        assets::BuildingType type = q.type(c.id);
        if (c.id != kYard) type.cost_money = 100;
        type.cost_wood = 10;
        type.cost_bricks = 10;
        type.cost_tools = 10;
        type.cost_cannons = 10;
        EXPECT_EQ(q.e().affordable(p, city, type), c.affordable);
    }
}

TEST(WorldQueries, GoodsComeInUpToTheRoomAndGoOutBooked) {
    QueryGame q;
    City& city = q.city();
    city.capacity = 100;
    // The list ends at ware 2 on purpose: adding cloth, ware 19, must lengthen it first and then
    // fill it up to the capacity of 100, not to the 500 offered.
    city.stock = {0, 0, 90};
    q.e().add_goods(city, 2, 20);
    EXPECT_EQ(city.stock[2], 100u);
    city.stock[2] = 150;  // above the room: never lowered
    q.e().add_goods(city, 2, 10);
    EXPECT_EQ(city.stock[2], 150u);
    q.e().add_goods(city, kCloth, 500);
    ASSERT_GT(city.stock.size(), kCloth);
    EXPECT_EQ(city.stock[kCloth], 100u);

    city.stock[kCloth] = 50;
    EXPECT_EQ(q.e().remove_goods(city, kCloth, 80), 50u);
    EXPECT_EQ(city.stock[kCloth], 0u);
    EXPECT_EQ(q.e().remove_goods(city, kCloth, 80), 0u);
    city.stock[kCloth] = 70;
    EXPECT_EQ(q.e().remove_goods(city, kCloth, 30), 30u);
    EXPECT_EQ(city.stock[kCloth], 40u);
    // What is booked is what really left the store, 50 + 0 + 30 = 80, not the 190 asked for.
    // Callers should likewise go by the returned amount.
    EXPECT_EQ(city.ledger.ware(kCloth).running[static_cast<std::size_t>(GoodsFlow::construction)], 80u);
    EXPECT_EQ(q.e().remove_goods(city, 25, 30), 0u);
    EXPECT_GT(city.stock.size(), 25u);
}

TEST(WorldQueries, APlanIsAppendedOnce) {
    QueryGame q;
    AiPlayer& p = q.computer();
    const std::size_t before = p.plans.size();
    CityPlan& plan = q.e().plan_of(p, 2, 7);
    EXPECT_EQ(p.plans.size(), before + 1);
    EXPECT_EQ(plan.island, 2);
    EXPECT_EQ(plan.number, 7);
    EXPECT_EQ(plan.stage_at, 100000);
    EXPECT_EQ(plan.move_x, -1);
    EXPECT_EQ(plan.move_lack, -1);
    EXPECT_EQ(plan.flags, 0u);
    // Asking again for the same island and number must find the plan just made, as the same
    // object, and not append a second one.
    EXPECT_EQ(&q.e().plan_of(p, 2, 7), &p.plans.back());
    EXPECT_EQ(p.plans.size(), before + 1);
    // A plan on the list is not enough: the player must also have a current city, and its island
    // and number pick the plan. No city stands at island 2, number 7, so this lookup goes by the
    // plans alone.
    EXPECT_EQ(q.e().current_plan(p), nullptr);
    p.has_city = true;
    p.city_island = 2;
    p.city_number = 7;
    EXPECT_EQ(q.e().current_plan(p), &p.plans.back());
}

// The two lookups differ on ownership. The current city may be anybody's and has only to exist,
// while the home city must also belong to the player, so a lost home reads as null although its
// numbers are still set.
TEST(WorldQueries, CurrentAndHomeCities) {
    QueryGame q;
    q.w().set_cities({make_city(0, 0, 1), make_city(1, 0, 0)});
    AiPlayer& p = q.computer();
    EXPECT_EQ(q.e().current_city(p), nullptr);
    p.has_city = true;
    p.city_island = 1;
    p.city_number = 0;
    EXPECT_EQ(q.e().current_city(p), q.w().city(1, 0));  // whoever owns it
    p.city_number = 5;
    EXPECT_EQ(q.e().current_city(p), nullptr);
    p.home_island = 1;
    p.home_number = 0;
    EXPECT_EQ(q.e().home_city(p), nullptr);  // not set
    p.has_home = true;
    EXPECT_EQ(q.e().home_city(p), nullptr);  // not the player's
    p.home_island = 0;
    EXPECT_EQ(q.e().home_city(p), q.w().city(0, 0));
}

TEST(WorldQueries, BehindComparesWithTheLargestHumanTownsByLevel) {
    struct Case {
        // Chooses the share of the person's 1000 residents that the computer must reach: 3/4 at
        // level 0, all at 1, 5/4 at 2 and 3/2 from 3 upwards. Reaching it exactly, such as 750 at
        // level 0, is not behind.
        std::uint8_t level;
        std::uint32_t own;
        bool behind;
    };
    // The person holds 1000 residents in two cities.
    const Case cases[] = {{0, 749, true},  {0, 750, false},  {1, 999, true},  {1, 1000, false},
                          {2, 1249, true}, {2, 1250, false}, {3, 1499, true}, {3, 1500, false},
                          {7, 1499, true}, {7, 1500, false}};
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + ": " + std::to_string(c.own));
        QueryGame q;
        q.w().drought_level = c.level;
        City a = make_city(0, 0, 0);
        a.residents = {400, 200};
        City b = make_city(1, 0, 0);
        b.residents = {400};
        City own = make_city(2, 0, 1);
        own.residents = {c.own};
        q.w().set_cities({a, b, own});
        EXPECT_EQ(q.e().total_population(0), 1000u);
        EXPECT_EQ(q.e().behind(q.computer()), c.behind);
    }
    // A larger human army puts the computer behind, too.
    QueryGame q;
    City own = make_city(2, 0, 1);
    own.residents = {10};
    q.w().set_cities({own});
    // With no human residents the ten of the computer suffice, so the soldier added next is all
    // that can turn the answer.
    EXPECT_FALSE(q.e().behind(q.computer()));
    Soldier s;
    s.owner = 0;
    s.island = 0;
    q.w().add_soldier(s);
    EXPECT_EQ(q.e().army_strength(0), 1u);
    EXPECT_TRUE(q.e().behind(q.computer()));
}

TEST(WorldQueries, ThreatenedByARecentAttackOrHostilePeoplesSoldiers) {
    struct Case {
        const char* name;
        // An attack counts for less than 30000 ms: 100000 - 70001 = 29999 still threatens, 30000
        // does not. The 0 for never lies 100000 ms back and falls outside the window by itself.
        std::int64_t attacked_at;    // 0 never
        std::uint8_t soldier_owner;  // 255 no soldier
        std::uint16_t soldier_island = 0;
        std::uint8_t activity = 0;
        bool at_war = true;
        bool threatened;
    };
    // Now is 100000 ms; player 2 is a second computer.
    const Case cases[] = {
        {"nothing", 0, 255, 0, 0, true, false},
        {"attacked 29999 ms ago", 70001, 255, 0, 0, true, true},
        {"attacked 30000 ms ago", 70000, 255, 0, 0, true, false},
        {"a person's soldier at war", 0, 0, 0, 0, true, true},
        {"a person's dead soldier", 0, 0, 0, Military::kDying, true, false},
        {"a person's healing soldier", 0, 0, 0, Military::kHealing, true, true},
        {"a person's soldier at peace", 0, 0, 0, 0, false, false},
        {"a person's soldier elsewhere", 0, 0, 1, 0, true, false},
        {"a computer's soldier at war", 0, 2, 0, 0, true, false},
        {"an own soldier", 0, 1, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiGame g({make_player(PlayerKind::human), make_player(PlayerKind::computer),
                  make_player(PlayerKind::computer)},
                 {}, 100000);
        g.world().set_cities({make_city(0, 0, 1)});
        g.world().cities[0].attacked_time = c.attacked_at;
        if (c.at_war) {
            for (const std::uint8_t other : {std::uint8_t{0}, std::uint8_t{2}}) {
                // Peace is ended in both directions, so the result does not hang on which side's
                // entry the query reads. War by itself threatens nobody; the first row has it with
                // no soldier on the island.
                g.world().diplomacy.relation(1, other).peace = treaty_none;
                g.world().diplomacy.relation(other, 1).peace = treaty_none;
            }
        }
        if (c.soldier_owner != 255) {
            Soldier s;
            s.owner = c.soldier_owner;
            s.island = c.soldier_island;
            s.activity = c.activity;
            g.world().add_soldier(s);
        }
        AiPlayer& p = g.record(0);
        // Without a current city there is nothing to threaten, so the answer is false even in the
        // rows with a fresh attack or an enemy soldier.
        EXPECT_FALSE(g.engine().threatened(p));  // no current city yet
        p.has_city = true;
        p.city_island = 0;
        p.city_number = 0;
        EXPECT_EQ(g.engine().threatened(p), c.threatened);
    }
}

TEST(WorldQueries, ProducersFertilityAndCrops) {
    QueryGame q;
    // The plantation is the first maker of ware 6 from 46, the block the second.
    EXPECT_EQ(q.e().producer(6, fixture::kCropWare), &q.type(fixture::kPlantation));
    // The raw ware must match as well: 0 asks for a maker that needs none, which ware 6 does not
    // have. The bakery has no raw ware and is found that way.
    EXPECT_EQ(q.e().producer(6, 0), nullptr);
    EXPECT_EQ(q.e().producer(kFood, 0), &q.type(kBakery));
    EXPECT_EQ(q.e().producer(99, 0), nullptr);

    WorldIsland& island = q.w().islands[1];
    // Bit n stands for ware 45 + n. Four bits are set here but three crops count, and further down
    // seven give six, so full_crops is not simply the number of bits.
    island.fertility = 1u << (46 - 45) | 1u << (47 - 45) | 1u << (50 - 45) | 1u << (45 - 45);
    EXPECT_EQ(q.e().fertility(1, 46), 128u);
    EXPECT_EQ(q.e().fertility(9, 46), 0u);
    EXPECT_EQ(q.e().full_crops(1), 3u);
    EXPECT_EQ(q.e().full_crops(9), 0u);
    island.fertility = 0x7F << 1;  // 46 to 52
    EXPECT_EQ(q.e().full_crops(1), 6u);
}

TEST(WorldQueries, SettlersRegionsAndRevisions) {
    AiGame g(
        {make_player(PlayerKind::human), make_player(PlayerKind::computer), make_player(PlayerKind::nobody)});
    EXPECT_TRUE(g.engine().is_settler(0));
    EXPECT_TRUE(g.engine().is_settler(1));
    EXPECT_FALSE(g.engine().is_settler(2));
    EXPECT_FALSE(g.engine().is_settler(3));
    // The fixture's islands lie at x 1, 11 and 21 of a 64-wide world, 8 wide:
    // their middles at 5, 15 and 25 fall in 4 regions of 16.
    EXPECT_EQ(g.engine().island_region(0, 4), 0u);
    EXPECT_EQ(g.engine().island_region(1, 4), 0u);
    EXPECT_EQ(g.engine().island_region(2, 4), 1u);
    // With 64 regions in a world 64 wide each is one cell across, so the region is the island's
    // middle itself, 25.
    EXPECT_EQ(g.engine().island_region(2, 64), 25u);

    IslandMap& map = g.world().islands[0].map;
    // The newest of the map's revisions, so a touch anywhere on the island raises it. An index
    // past the islands gives 0, which differs from what a real map starts with here.
    const std::uint64_t before = g.engine().island_revision(0);
    EXPECT_NE(before, 0u);
    EXPECT_EQ(before, *std::max_element(map.revisions.begin(), map.revisions.end()));
    map.touch(3, 3);
    EXPECT_GT(g.engine().island_revision(0), before);
    EXPECT_EQ(g.engine().island_revision(7), 0u);
}

// Two cities of the computer, a production with running costs in the first,
// and three swordsmen with an upkeep of 7 each.
struct MoneyGame {
    AiGame g;

    MoneyGame()
        : g({make_player(PlayerKind::human), make_player(PlayerKind::computer)}, {}, 0, [](Game& game) {
              game.buildings = query_table();
              game.figures.types.resize(2);
              game.figures.types[1].present = true;
              // The soldiers below are of figure 1 and pay the upkeep in slot 0, so the two
              // indexes are not the same. Three of them cost 21.
              game.figures.soldier_upkeep[0] = 7;
          }) {
        World& w = g.world();
        City a = make_city(0, 0, 1);
        a.residents = {100};  // 100 × 32 × 6 / 32 = 600
        City b = make_city(1, 0, 1);
        b.residents = {10};  // 60
        City other = make_city(2, 0, 0);
        // The person's city is there to be left out: its residents would swamp the sums if the
        // owner were not checked.
        other.residents = {1000};
        w.set_cities({a, b, other});
        // The running costs belong to the building type, so the block has to stand on the map at
        // 0,0, where the production below points by default.
        EXPECT_TRUE(w.islands[0].map.build(*g.game.buildings.by_id(kBlock), 0, 0, 0, 0, 1, 0).ok());
        Production p;
        p.island = 0;
        p.in_use = 1;
        p.on = 1;
        w.set_production(p);
        for (int i = 0; i < 3; ++i) {
            Soldier s;
            s.owner = 1;
            s.figure = 1;
            s.island = 0;
            w.add_soldier(s);
        }
    }
};

TEST(WorldQueries, TheMoneyFigures) {
    MoneyGame m;
    const AiPlayer& p = m.g.record(0);
    Engine& e = m.g.engine();
    EXPECT_EQ(e.civil_income(p), 600 - 50 + 60);
    EXPECT_EQ(e.military_cost(p), 21);
    EXPECT_EQ(e.net_income(p), 610 - 21);
    EXPECT_EQ(e.earned_income(p), 589);
    Player& player = m.g.world().players[1];
    // Trade counts as (sales - purchases) / 480: 48000 less 14400 is 33600, which makes 70.
    player.sales = 480 * 100;
    player.purchases = 480 * 30;
    EXPECT_EQ(e.earned_income(p), 589 + 70);
    // The last addition holds at the limits of an i32.
    player.sales = std::int64_t{480} * std::numeric_limits<std::int32_t>::max();
    player.purchases = 0;
    EXPECT_EQ(e.earned_income(p), std::numeric_limits<std::int32_t>::max());
    player.sales = 0;
    // The trade alone is one above the lowest i32. With the residents gone the block and the
    // soldiers still cost 50 + 21, and those 71 push the sum past the limit, where it must hold.
    player.purchases = std::int64_t{480} * std::numeric_limits<std::int32_t>::max();
    m.g.world().cities[0].residents = {0};
    m.g.world().cities[1].residents = {0};
    EXPECT_EQ(e.earned_income(p), std::numeric_limits<std::int32_t>::min());
    // A player beyond the list has no cities, no soldiers and no trade.
    AiPlayer stranger;
    stranger.player = 9;
    EXPECT_EQ(e.civil_income(stranger), 0);
    EXPECT_EQ(e.military_cost(stranger), 0);
    EXPECT_EQ(e.earned_income(stranger), 0);
}

// Unlike the last addition of earned_income, which holds at its limits, the sum over the cities
// wraps. Each city's own tax is held at the top of an i32 first, so only adding the second city
// goes over.
TEST(WorldQueries, TheCivilIncomeWrapsInThirtyTwoBits) {
    MoneyGame m;
    World& w = m.g.world();
    w.cities[0].residents = {0};
    w.cities[1].residents = {0};
    // Each city at the largest tax: their sum wraps past the top.
    m.g.game.buildings.classes[0].tax = 0xFFFFFFFF;
    w.cities[1].residents = {0xFFFFFFFF};
    const std::int32_t one = tax_income(w.cities[1], m.g.game.buildings);
    ASSERT_EQ(one, std::numeric_limits<std::int32_t>::max());
    w.cities[0].residents = {0xFFFFFFFF};
    const AiPlayer& p = m.g.record(0);
    // Worked out unsigned, because signed overflow is undefined in C++. Twice 2147483647 less 50
    // is 52 short of 2^32 and reads as -52; the soldiers' 21 then make the net income -73.
    const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(one) * 2 - 50);
    EXPECT_EQ(m.g.engine().civil_income(p), expected);
    EXPECT_EQ(m.g.engine().net_income(p),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(expected) - 21));
}

}  // namespace
}  // namespace tavro::sim::ai
