#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;

constexpr std::uint8_t kCattleSlot = 18;
constexpr std::uint8_t kSheepSlot = 17;
constexpr std::uint8_t kWoodcutterSlot = 1;

// A road of six tiles along row 10 from (12, 10) to (17, 10): one segment
// of length 5, walked at its end (12, 10) only; the farm candidates lie 2 to
// 3 tiles east of it. A market south of the road at (16, 11) links and
// reaches them by cart. `rows` paint the land first.
struct Farmland : TownGame {
    explicit Farmland(const std::vector<std::string>& rows, Rules rules = {})
        : TownGame(rows, std::move(rules),
                   [](assets::BuildingTable& table) { table.food_consumption = 64; }) {
        row(10, 12, 17);
        market(16, 11);
        city().residents = {64 * 100};
    }
    int run_farm(std::uint32_t id, std::uint8_t slot, bool woodcutter) {
        return run(id, slot, [&] { return e().search_farm(p(), woodcutter); });
    }
};

// Grass on rows 6 and 7 from x 12 to 17 and at (13, 8), (16, 8), (13, 9):
// the first candidate (14..15, 8..9) counts 15 tiles in its rings 0 and 1,
// and has room for its fields; the gap one above it counts 13 but stands on
// two of them and has too little room.
std::vector<std::string> fifteen_grass() {
    std::vector<std::string> rows = plain_rows();
    rows[6].replace(12, 6, "gggggg");
    rows[7].replace(12, 6, "gggggg");
    rows[8][13] = 'g';
    rows[8][16] = 'g';
    rows[9][13] = 'g';
    return rows;
}

TEST(FarmSites, AFarmNeedsNineteenTilesButTwelveWhenFoodIsBehind) {
    Farmland plain(fifteen_grass());
    plain.city().stock.assign(64, 100 * 32);
    EXPECT_EQ(plain.run_farm(kWoolFarm, kSheepSlot, false), 1);
    EXPECT_EQ(plain.p().search.best_score, 0);
    EXPECT_EQ(plain.p().search.progress, 0);

    // Cattle while food is behind: a second pass asks for twelve.
    Farmland hungry(fifteen_grass());
    hungry.city().stock.assign(64, 0);
    ASSERT_TRUE(hungry.e().food_behind(hungry.city()));
    EXPECT_EQ(hungry.run_farm(kWoolFarm, kCattleSlot, false), 2);
    EXPECT_EQ(hungry.p().search.progress, 1);
    const Search& s = hungry.p().search;
    EXPECT_EQ(std::make_tuple(s.best_x, s.best_y, s.end_x, s.end_y), std::make_tuple(14, 8, 15, 9));
    EXPECT_GT(s.best_score, 0);
    EXPECT_EQ(std::make_pair(s.aux_x, s.aux_y), std::make_pair(-1, -1));

    // The classic computers make no second pass.
    Rules classic;
    classic.bugs.classic_ai = true;
    Farmland old(fifteen_grass(), classic);
    old.city().stock.assign(64, 0);
    EXPECT_EQ(old.run_farm(kWoolFarm, kCattleSlot, false), 1);
    EXPECT_EQ(old.p().search.best_score, 0);
}

TEST(FarmSites, AWoodcutterAlwaysGetsASecondPassUnderTheOwnComputers) {
    // Six trees in the first candidate's ring 1, grass further north for room.
    std::vector<std::string> rows = plain_rows();
    rows[6].replace(12, 6, "tttttt");
    rows[4].replace(10, 10, std::string(10, 'g'));
    rows[5].replace(10, 10, std::string(10, 'g'));
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic" : "own");
        Rules rules;
        rules.bugs.classic_ai = classic;
        Farmland t(rows, rules);
        t.run_farm(kWoodcutter, kWoodcutterSlot, true);
        EXPECT_EQ(t.p().search.best_score > 0, !classic);
        EXPECT_EQ(t.p().search.progress, classic ? 0 : 1);
    }
}

TEST(FarmSites, AGapCandidateNeedsOpenGroundOfTheCityBetweenItAndTheRoad) {
    // Grass all round north of the road, the south another city's; the
    // tile right of the gap is rock, so only the gap candidates could fit.
    struct Case {
        const char* what;
        char gap;
        bool found;
    };
    for (const Case c :
         {Case{"ground", '.', true}, Case{"sea", '~', false}, Case{"another city", 'o', false}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows(30, std::string(40, 'g'));
        for (std::size_t y = 11; y < 30; ++y) rows[y] = std::string(40, 'o');
        rows[9][14] = c.gap;
        rows[9][15] = 'r';
        Farmland t(rows);
        t.run_farm(kWoolFarm, kSheepSlot, false);
        EXPECT_EQ(t.p().search.best_score > 0, c.found);
        if (c.found) {
            EXPECT_EQ(std::make_pair(t.p().search.aux_x, t.p().search.aux_y), std::make_pair(14, 9));
            EXPECT_EQ(t.p().search.best_y, 7);
        }
    }
}

TEST(FarmSites, FarmRoomCountsTheLandForFields) {
    struct Case {
        const char* what;
        std::uint32_t farm;
        int grass;  // grass tiles round the farm
        bool room;
    };
    const Case cases[] = {
        {"grain with 7", kGrainFarm, 7, true},
        {"grain with 6", kGrainFarm, 6, false},
        {"sheep with 14", kWoolFarm, 14, true},
        {"sheep with 13", kWoolFarm, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = plain_rows();
        for (int i = 0; i < c.grass; ++i)
            rows[static_cast<std::size_t>(9 + i / 8)][static_cast<std::size_t>(7 + i % 8)] = 'g';
        TownGame t(rows);
        EXPECT_EQ(t.e().farm_room(t.p(), t.type(c.farm), 10, 12, 11, 13), c.room);
    }
    // Without a radius there is never room.
    TownGame t(std::vector<std::string>(30, std::string(40, 'g')));
    assets::BuildingType none = t.type(kWoolFarm);
    none.radius = 0;
    EXPECT_FALSE(t.e().farm_room(t.p(), none, 10, 12, 11, 13));
    EXPECT_TRUE(t.e().farm_room(t.p(), t.type(kWoolFarm), 10, 12, 11, 13));
}

TEST(FarmSites, TreesAWoodcutterWorksLeaveNoRoomForAFarm) {
    std::vector<std::string> rows(30, std::string(40, 't'));
    TownGame t(rows);
    t.put(kWoodcutter, 14, 12);  // its reach covers the farm's rings
    t.put(kWoodcutter, 6, 12);
    EXPECT_FALSE(t.e().farm_room(t.p(), t.type(kWoolFarm), 10, 12, 11, 13));
    EXPECT_TRUE(t.e().farm_room(t.p(), t.type(kWoodcutter), 10, 12, 11, 13));
}

TEST(FarmSites, TheFarmRuleWeighsTheTilesRoundAFarm) {
    const auto weigh = [](const Tile& t, std::int32_t j, bool zone_mode) {
        Acc a;
        farm_tile(a, t, j, town_ware::kWool, zone_mode);
        return std::make_tuple(a.score, a.bonus, a.count, a.linked);
    };
    Tile house;
    house.at_origin = true;
    house.prod_kind = town_prod::kHouse;
    house.kind = town_kind::kBuilding;
    EXPECT_EQ(weigh(house, 0, true), std::make_tuple(-128, 120, 0, false));
    EXPECT_EQ(weigh(house, 1, false), std::make_tuple(-64, 0, 0, false));
    Tile grass;
    grass.ware = town_ware::kGrass;
    grass.kind = town_kind::kGround;
    grass.fertility = 3;
    EXPECT_EQ(weigh(grass, 1, true), std::make_tuple(3, 0, 1, false));
    EXPECT_EQ(weigh(grass, 2, true), std::make_tuple(0, 0, 0, false));
    Tile market;
    market.at_origin = true;
    market.ware = town_ware::kAll;
    market.prod_kind = town_prod::kMarket;
    market.kind = town_kind::kBuilding;
    EXPECT_EQ(weigh(market, 2, true), std::make_tuple(10, 120, 0, true));
    EXPECT_EQ(weigh(market, 13, true), std::make_tuple(0, 0, 0, false));
    Tile kontor = market;
    kontor.prod_kind = town_prod::kKontor;
    kontor.kind = 35;
    EXPECT_EQ(weigh(kontor, 4, true), std::make_tuple(-128, 0, 0, true));
    Tile field;
    field.ware = town_ware::kSugar;
    EXPECT_EQ(weigh(field, 3, true), std::make_tuple(0, 0, 0, false));
    EXPECT_EQ(weigh(field, 3, false), std::make_tuple(-128, 0, 0, false));
    Tile own;
    own.ware = town_ware::kWool;
    own.prod_kind = 4;
    EXPECT_EQ(weigh(own, 3, true), std::make_tuple(56, 0, 0, false));
    EXPECT_EQ(weigh(own, 3, false), std::make_tuple(56 - 128, 0, 0, false));
}

}  // namespace
}  // namespace tavro::sim::ai
