/*
 * Checks which building types show a catchment, which circles a selected building draws and which
 * foreign Kontor a tile leads to. Most tests lay out a small town with Town::put, whose arguments
 * after the tile are the owner, the city and the rotation, then ask the function under test.
 * Circles are compared with what catchment_of gives for the same type, rotation and tile. Many
 * cases expect nothing, each for a reason of its own.
 */
#include "app/screen/catchment_display.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sim/paths/catchment.h"
#include "tests/app/town_fixture.h"

namespace {

using namespace tavro_test::town;
using tavro::app::catchment_circles;
using tavro::app::foreign_trade_kontor;
using tavro::app::shows_catchment;

TEST(CatchmentDisplay, WhichTypesShowACatchment) {
    const ta::BuildingTable table = town_table();
    const struct {
        std::uint32_t id;
        bool shows;
    } cases[] = {
        {kHouse, false}, {kWell, false}, {kGrass, false}, {kFarm, true}, {kKontor, true}, {kFishery, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(shows_catchment(*table.by_id(c.id)), c.shows);
    }
}

TEST(CatchmentDisplay, NoCirclesWithoutAnOwnBuildingThatShowsOne) {
    Town town;
    // Each building stands for one refusal: the farm shows a catchment but belongs to player 1,
    // while the house and the well are player 0's and show none.
    town.put(kFarm, 2, 2, 1);
    town.put(kHouse, 6, 2, 0);
    town.put(kWell, 9, 2, 0);
    const struct {
        const char* what;
        std::uint16_t island;
        std::uint16_t x;
        std::uint16_t y;
    } cases[] = {
        {"no such island", 1, 2, 2},
        {"outside the island", 0, 24, 2},
        {"below the island", 0, 2, 16},
        {"bare ground", 0, 12, 12},
        {"another player's farm", 0, 2, 2},
        {"a house", 0, 6, 2},
        {"a building without radius", 0, 9, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(catchment_circles(town.world, town.table, 0, c.island, c.x, c.y, true));
    }
}

TEST(CatchmentDisplay, TheSelectedBuildingsCircleWithItsRotation) {
    Town town;
    town.put(kMarket, 4, 5, 0, 0, 1);
    // A second market of the same player, in another rotation: with the last argument false it
    // must not appear in the result.
    town.put(kMarket, 12, 5, 0, 0, 0);
    const auto circles = catchment_circles(town.world, town.table, 0, 0, 4, 5, false);
    ASSERT_TRUE(circles);
    EXPECT_EQ(circles->type, &town.type(kMarket));
    EXPECT_EQ(circles->circles,
              (std::vector<ts::Catchment>{ts::catchment_of(town.type(kMarket), 1, {4, 5})}));
    EXPECT_EQ(circles->positions, (std::vector<ts::TilePos>{{4, 5}}));
}

// The player's farms of the island, found tile by tile or through the
// production records, the selected one first.
TEST(CatchmentDisplay, SameTypeAddsThePlayersOtherBuildingsOfTheType) {
    for (const bool records : {false, true}) {
        SCOPED_TRACE(records ? "through production records" : "tile by tile");
        Town town;
        town.put(kFarm, 10, 8, 0);
        town.put(kFarm, 2, 2, 0, 0, 1);
        town.put(kFarm, 14, 2, 0);
        town.put(kFarm, 6, 2, 1);    // another player's
        town.put(kMarket, 2, 8, 0);  // another type
        // The selected farm leads, although the other two come before it when the map is walked
        // row by row.
        std::vector<ts::TilePos> expected = {{10, 8}, {2, 2}, {14, 2}};
        if (records) {
            // Records in an order of their own, one of them a free slot.
            for (const ts::TilePos tile : {ts::TilePos{14, 2}, ts::TilePos{6, 2}, ts::TilePos{10, 8},
                                           ts::TilePos{2, 8}, ts::TilePos{2, 2}}) {
                ts::Production production;
                production.island = 0;
                production.x = static_cast<std::uint16_t>(tile.x);
                production.y = static_cast<std::uint16_t>(tile.y);
                town.world.set_production(production);
            }
            // The fourth record set is the market's at (2, 8), so no farm is lost with it. The
            // farms then follow the records, (14, 2) before (2, 2), the reverse of the walk over
            // the tiles, which shows that the records were used.
            town.world.productions[3].in_use = 0;
            expected = {{10, 8}, {14, 2}, {2, 2}};
        }
        const auto circles = catchment_circles(town.world, town.table, 0, 0, 10, 8, true);
        ASSERT_TRUE(circles);
        EXPECT_EQ(circles->positions, expected);
        std::vector<ts::Catchment> shapes;
        // The rotation is read from each farm's map cell because the one at (2, 2) is turned by 1
        // and the others are not.
        for (const ts::TilePos tile : expected) {
            shapes.push_back(
                ts::catchment_of(town.type(kFarm), town.map().cell(tile.x, tile.y).rotation, tile));
        }
        EXPECT_EQ(circles->circles, shapes);
    }
}

TEST(CatchmentDisplay, ForeignTradeKontor) {
    Town town;
    town.put(kKontor, 2, 2, 1, 0);
    town.put(kMarket, 6, 2, 1, 0);
    town.put(kFarm, 10, 2, 1, 0);
    town.put(kKontor, 2, 8, 0, 1);
    town.put(kKontor, 6, 8, 2, 2);
    town.put(kMarket, 10, 8, 2, 3);
    town.put(kKontor, 14, 8, 255, 4);
    // City 0 belongs to player 1 and city 1 to player 0; cities 2 and 3 are both player 2's, and
    // city 3 has no Kontor recorded. Trade is first agreed between players 0 and 1.
    town.city(0, 1, ts::TilePos{2, 2});
    town.city(1, 0, ts::TilePos{2, 8});
    town.city(2, 2, ts::TilePos{6, 8});
    town.city(3, 2, std::nullopt);
    town.trade(0, 1);
    const struct {
        const char* what;
        std::uint8_t player;
        std::uint16_t x;
        std::uint16_t y;
        std::optional<ts::TilePos> expected;
    } cases[] = {
        {"a partner's Kontor", 0, 3, 3, ts::TilePos{2, 2}},
        {"a partner's market", 0, 7, 2, ts::TilePos{2, 2}},
        {"a partner's farm", 0, 10, 2, std::nullopt},
        {"the own Kontor", 0, 2, 8, std::nullopt},
        {"nobody's Kontor", 0, 14, 8, std::nullopt},
        {"no player", 255, 2, 2, std::nullopt},
        {"a city that refuses trade", 0, 6, 8, std::nullopt},
        {"a city without a recorded Kontor", 1, 10, 8, std::nullopt},
        {"bare ground", 0, 20, 12, std::nullopt},
        {"outside the island", 0, 30, 2, std::nullopt},
    };
    // Lets players 1 and 2 trade, so that the case at city 3 fails for the missing Kontor and not
    // for refused trade. Players 0 and 2 still have no agreement.
    town.trade(1, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(foreign_trade_kontor(town.world, town.table, c.player, 0, c.x, c.y), c.expected);
    }
    EXPECT_FALSE(foreign_trade_kontor(town.world, town.table, 0, 1, 2, 2)) << "no such island";
}

}  // namespace
