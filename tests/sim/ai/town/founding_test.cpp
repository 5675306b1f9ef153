// Founding a city: the island's town land, the Kontor's site on the coast,
// the voyage, the landing and the new city, the end of a settlement, and
// taking a given-up city apart.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/fleet/fleet.h"
#include "sim/paths/catchment.h"
#include "sim/simulation.h"
#include "tests/sim/ai/ai_fixture.h"
#include "tests/sim/ai/army_fixture.h"
#include "tests/sim/ai/town_fixture.h"
#include "tests/sim/economy_audit.h"
#include "tests/sim/ship_figures.h"
#include "tests/sim/twin_harness.h"

namespace tavro::sim::founding_test {
namespace {

using ai::Engine;
using fixture::AiGame;
using fixture::make_island;
using fixture::make_player;
namespace town = fixture::town;

constexpr std::uint8_t kComputer = town::kComputer;
constexpr std::uint16_t kIsland = town::kIsland;
// Where the island lies in the world. Ships and sail orders use world positions, sites and regions
// use island tiles, so one is turned into the other by adding these.
constexpr std::uint32_t kIslandX = 2;
constexpr std::uint32_t kIslandY = 12;
constexpr std::uint8_t kWood = 23;
constexpr std::uint8_t kTools = 22;
constexpr std::uint8_t kFood = 14;
constexpr std::uint8_t kBricks = 24;

// Sea in the first columns, a beach, then free land: a forest beside the
// landing and grass behind it. 56 x 48 tiles.
std::vector<std::string> coast_rows(std::size_t sea = 6, std::size_t w = 56, std::size_t h = 48) {
    // With the default sizes the sea is columns 0 to 5, the beach column 6, the forest 7 to 21 and
    // the grass 22 to 55. Every row is alike, so the coast is a straight line and tests can
    // predict a site's column.
    std::vector<std::string> rows;
    for (std::size_t y = 0; y < h; ++y) {
        std::string row = std::string(sea, '~') + 'B';
        for (std::size_t x = row.size(); x < w; ++x) row += x < 22 ? 'T' : 'G';
        rows.push_back(row);
    }
    return rows;
}

// The building type for a letter of the map. 0 means that nothing is loaded, so a letter without a
// case leaves its tile unpainted.
std::uint32_t painted(char c) {
    switch (c) {
        case '~':
            return town::kSea;
        case 'B':
            return town::kBeach;
        case 'T':
            return town::kTrees;
        case 'G':
            return town::kGrassTile;
        default:
            return 0;
    }
}

Rules ai_rules(bool classic, bool running = false) {
    Rules r;
    r.bugs.classic_ai = classic;
    // Without this the computer does nothing by itself, and a test calls one task at a time. The
    // scenarios at the end need it on.
    if (running) r.computers = Engine::kComputersOn;
    return r;
}

// A computer player without a city, its trader of four holds in the sea off
// an island of no city that the rows paint.
struct Founding {
    AiGame g;

    explicit Founding(const std::vector<std::string>& rows = coast_rows(), bool classic = false,
                      bool running = false)
        : g({make_player(PlayerKind::human), make_player(PlayerKind::computer)}, ai_rules(classic, running),
            0, [&rows](fixture::Game& game) {
                game.buildings = town::town_table();
                town::coastal_kontors(game.buildings);
                town::develop_city_classes(game.buildings);
                game.figures = fixture::ship_figures();
                WorldIsland island =
                    make_island(9, kIslandX, kIslandY, static_cast<std::uint32_t>(rows[0].size()),
                                static_cast<std::uint32_t>(rows.size()));
                // The island is painted before it is added to the world, while the setup still
                // owns it. After the move below, `island` must not be used again.
                island.size_class = 2;
                for (std::size_t y = 0; y < rows.size(); ++y) {
                    for (std::size_t x = 0; x < rows[y].size(); ++x) {
                        const std::uint32_t id = painted(rows[y][x]);
                        if (id == 0) continue;
                        (void)island.map.load(*game.buildings.by_id(id), static_cast<std::int32_t>(x),
                                              static_cast<std::int32_t>(y), 0, 0, 255, 255, true, 0);
                    }
                }
                EXPECT_TRUE(game.world.add_island(std::move(island), &game.buildings).ok());
                for (Player& player : game.world.players) {
                    // Gold and unlocked buildings are plentiful, so that a refused order comes
                    // from the land, the ship or the rivals.
                    player.gold = 20000;
                    player.unlocked[0] = ~0u;
                }
            }) {
        // The trader starts with empty holds on tile (2, 20), in the sea columns of the default
        // map.
        w().add_ship(fixture::sloop_with(kComputer, {0, 0, 0, 0}, 0, static_cast<std::int32_t>(kIslandX + 2),
                                         static_cast<std::int32_t>(kIslandY + 20)));
        // The id is kept instead of a reference: ship() looks the ship up each time, which stays
        // right when the world's list of ships changes.
        ship_id = w().ships.back().id;
        // The state after an island has been chosen: the settlement is active and has its need for
        // land, but no regions, site or ship yet.
        ai::Settlement& s = p().settlement;
        s.active = true;
        s.island = kIsland;
        s.need = Engine::kColonyNeed;
        s.min_need = Engine::kLeastNeed;
    }

    ai::AiPlayer& p() { return g.record(0); }
    Engine& e() { return g.engine(); }
    World& w() { return g.world(); }
    Ship& ship() { return *w().ship(ship_id); }
    ai::Settlement& s() { return p().settlement; }
    // Puts the ship at the island tile.
    void ship_at(std::int32_t x, std::int32_t y) {
        // Takes island tiles and stores world positions. Tiles may be negative as long as the sum
        // is not, since the fields are unsigned.
        ship().x = static_cast<std::uint16_t>(static_cast<std::int32_t>(kIslandX) + x);
        ship().y = static_cast<std::uint16_t>(static_cast<std::int32_t>(kIslandY) + y);
    }
    // The orders the engine gives from now on, build orders with whether
    // they were accepted.
    void watch() {
        // The watcher keeps a pointer to this fixture, so the fixture must stay where it is while
        // the engine can still give orders. An order counts as accepted when its plan has at least
        // one accepted item.
        e().order_watch = [this](const Command& order, const CommandResult& result) {
            if (const auto* b = std::get_if<BuildOrder>(&order))
                builds.emplace_back(*b, result.plan.has_value() && result.plan->accepted > 0);
            if (const auto* o = std::get_if<ShipOrder>(&order)) sails.push_back(*o);
        };
    }
    std::vector<std::pair<BuildOrder, bool>> builds;
    std::vector<ShipOrder> sails;
    std::uint32_t ship_id = 0;
};

// The task takes itself off the stack and puts the site search there only when the regions are
// large enough for the need.
TEST(SettleArea, EnoughTownLandLeadsToTheSiteSearch) {
    Founding f;
    f.p().tasks = {Engine::kSettleArea};
    f.e().task_settle_area(f.p());
    ASSERT_FALSE(f.s().regions.empty());
    EXPECT_EQ(f.p().tasks, std::vector<std::uint8_t>{Engine::kSettleSite});

    // The island has 56 x 48 = 2688 tiles, so 5000 cannot be met. The regions are still recorded,
    // but no search follows.
    f.s().need = 5000;  // more than the island's town land
    f.p().tasks = {Engine::kSettleArea};
    f.e().task_settle_area(f.p());
    EXPECT_FALSE(f.s().regions.empty());
    EXPECT_TRUE(f.p().tasks.empty());

    // The regions of the call before are still there, so the empty list shows that the task clears
    // them when no island is chosen.
    f.s().island = -1;
    f.p().tasks = {Engine::kSettleArea};
    f.e().task_settle_area(f.p());
    EXPECT_TRUE(f.s().regions.empty());
    EXPECT_TRUE(f.p().tasks.empty());
}

// The size must be above a quarter, not equal to it. A region of 450 is passed over and keeps its
// size, while one of 451 is searched, marked with size 1 so that it is not taken again, and gives
// the ship its sail order.
TEST(SettleSite, ARegionOfAQuarterOfTheNeedIsTooSmall) {
    for (const std::uint32_t cells : {450u, 451u}) {
        SCOPED_TRACE(cells);
        Founding f;
        f.watch();
        // One region over all the land east of the beach, set by hand so that its number of cells
        // can be chosen apart from its real size.
        f.s().regions = {{7, 0, 55, 47, cells}};
        f.p().tasks = {Engine::kSettleSite};
        f.e().task_settle_site(f.p());
        EXPECT_EQ(f.s().regions.front().size, cells == 450 ? 450u : 1u);
        EXPECT_TRUE(f.p().tasks.empty());
        EXPECT_EQ(f.sails.size(), cells == 450 ? 0u : 1u);
    }
}

TEST(SettleSite, TheKontorStandsOnTheBeachFacingTheSeaAndTheShipSails) {
    Founding f;
    f.watch();
    f.p().tasks = {Engine::kSettleArea};
    f.e().task_settle_area(f.p());
    // Runs the task on top of the stack, which the area task has just made the site search.
    f.e().run_task(f.p());
    // Rotation 2 faces west, to the sea. Column 7 is the first one behind the beach.
    EXPECT_EQ(f.s().site_rotation, 2);
    EXPECT_EQ(f.s().site_x, 7u);
    EXPECT_TRUE(f.s().sailing);
    EXPECT_EQ(f.s().approach_tries, 4);
    EXPECT_EQ(f.s().ship, f.ship_id);
    ASSERT_EQ(f.sails.size(), 1u);
    EXPECT_EQ(f.sails[0].target.kind, Target::kPoint);
    // The sea nearest to the site: the column west of the beach.
    EXPECT_EQ(f.sails[0].target.x, kIslandX + 5);
    EXPECT_EQ(f.sails[0].target.y, kIslandY + f.s().site_y);
    // The site search only sends the ship. The Kontor is ordered by the landing task once the ship
    // has arrived.
    EXPECT_TRUE(f.builds.empty());
    // The free cargo: wood, tools, food and bricks for the settler whose
    // holds were empty.
    const std::vector<CargoSlot>& holds = f.ship().cargo;
    ASSERT_EQ(holds.size(), 4u);
    EXPECT_EQ(holds[0].ware, kWood);
    EXPECT_EQ(holds[1].ware, kTools);
    EXPECT_EQ(holds[2].ware, kFood);
    EXPECT_EQ(holds[3].ware, kBricks);
}

TEST(SettleSite, WithoutACoastTheSearchTriesEveryRegionAndStops) {
    std::vector<std::string> rows = coast_rows();
    for (std::string& row : rows) row[6] = 'G';  // no beach
    Founding f(rows);
    f.p().tasks = {Engine::kSettleArea};
    f.e().task_settle_area(f.p());
    ASSERT_FALSE(f.s().regions.empty());
    // Each run deals with part of the search and leaves the task on the stack while there is more
    // to try. The limit of ten keeps a search that never ends from hanging the test.
    for (int i = 0; i < 10 && !f.p().tasks.empty(); ++i) f.e().run_task(f.p());
    EXPECT_TRUE(f.p().tasks.empty());
    for (const ai::Region& r : f.s().regions) EXPECT_EQ(r.size, 1u);
    EXPECT_FALSE(f.s().sailing);
}

// The coast is as good as in the test above and only the trees are gone. The place found is
// refused, and the task stays on the stack to go on searching.
TEST(SettleSite, AFirstCityNeedsForestNear) {
    std::vector<std::string> rows = coast_rows();
    for (std::string& row : rows) std::replace(row.begin(), row.end(), 'T', 'G');
    Founding f(rows);
    f.p().tasks = {Engine::kSettleArea};
    f.e().task_settle_area(f.p());
    f.e().run_task(f.p());
    EXPECT_FALSE(f.s().sailing);
    EXPECT_EQ(f.p().tasks, std::vector<std::uint8_t>{Engine::kSettleSite});
}

TEST(OpenSeaAhead, TheSeaMustBeginWithinThreeCells) {
    // A Kontor at column 10 facing west, three or four cells of land in
    // front of it before the sea.
    for (const std::size_t land : {3u, 4u}) {
        SCOPED_TRACE(land);
        // Sea fills the columns up to 9 - land, and the land reaches from there past the site.
        // With three cells the walk west crosses columns 9, 8 and 7 and meets water at 6; with
        // four it gives up first.
        std::vector<std::string> rows(12, std::string(10 - land, '~') + std::string(land + 10, 'G'));
        Founding f(rows);
        EXPECT_EQ(f.e().open_sea_ahead(kIsland, 10, 4, 2, 2, 2), land == 3);
        // Facing east the walk meets only land up to the rectangle.
        EXPECT_FALSE(f.e().open_sea_ahead(kIsland, 10, 4, 2, 2, 0));
    }
    // Land after the water ends the walk.
    Founding f(std::vector<std::string>(12, std::string("G~~~~~~~~~") + std::string(10, 'G')));
    EXPECT_FALSE(f.e().open_sea_ahead(kIsland, 10, 4, 2, 2, 2));
    // A start outside the island.
    EXPECT_FALSE(f.e().open_sea_ahead(kIsland, 0, 4, 2, 2, 2));
}

// The settle land task with the loaded ship idle off the site.
struct Landing : Founding {
    // Sets by hand what the site search would have left behind: the site at (7, 18) facing west,
    // the ship chosen and four approaches to go. The ship lies at (5, 19), well inside the landing
    // circle, with a target of its own no longer set.
    explicit Landing(const std::vector<std::string>& rows = coast_rows(), bool classic = false)
        : Founding(rows, classic) {
        s().site_x = 7;
        s().site_y = 18;
        s().site_rotation = 2;
        s().ship = ship_id;
        s().sailing = true;
        s().approach_tries = 4;
        // An arbitrary crop that the tests follow: a founding hands it on as last_crop, and a
        // given-up settlement drops or keeps it.
        s().crop = 16;
        ship().cargo = {{kWood, 1600, 0, 0}, {kTools, 1600, 0, 0}, {kFood, 480, 0, 0}, {kBricks, 640, 0, 0}};
        ship_at(5, 19);
        watch();
    }
    void land() {
        p().tasks = {Engine::kSettleLand};
        e().run_task(p());
    }
    // The computer's new city gets number 0 on the island. The result is null while nothing is
    // founded, which the refusal tests rely on.
    const City* founded() { return w().city(kIsland, 0); }
};

// The default case in full. The landing builds the Kontor, records the new city as home, moves the
// cargo ashore, resets the settlement and starts the city's own tasks.
TEST(SettleLand, TheShipFoundsTheCityAndItsTasksBegin) {
    Landing l;
    l.land();
    const City* city = l.founded();
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->owner, kComputer);
    ASSERT_EQ(l.builds.size(), 1u);
    EXPECT_EQ(l.builds[0].first.ship, l.ship_id);
    EXPECT_TRUE(l.builds[0].second);
    EXPECT_TRUE(l.p().has_city);
    EXPECT_EQ(l.p().city_island, kIsland);
    EXPECT_EQ(l.p().city_number, 0);
    EXPECT_EQ(l.p().city_count, 1u);
    EXPECT_TRUE(l.p().has_home);
    EXPECT_EQ(l.p().home_island, kIsland);
    EXPECT_EQ(l.p().push_budget, 14);
    // The layout on top, the survey under it.
    EXPECT_EQ(l.p().tasks, (std::vector<std::uint8_t>{Engine::kSurvey, Engine::kLayout}));
    // The settlement is over.
    EXPECT_FALSE(l.s().active);
    EXPECT_EQ(l.s().island, -1);
    // The crop outlives the settlement: it is copied here before the rest of the record is reset.
    EXPECT_EQ(l.s().last_crop, 16);
    EXPECT_EQ(l.s().ship, 0u);
    // The Kontor was paid from the ship, the rest went into the store.
    EXPECT_EQ(city->stock.at(kWood), 1600u - 4 * 32);
    EXPECT_EQ(city->stock.at(kFood), 480u);
    // An emptied hold has its ware set back to 0 too, so it is free for another ware. The braces
    // print the number instead of a character.
    for (const CargoSlot& hold : l.ship().cargo) EXPECT_EQ(hold.ware, 0) << int{hold.ware};
    // The new city's plan starts afresh with its land counted.
    const ai::CityPlan& plan = l.e().plan_of(l.p(), kIsland, 0);
    EXPECT_GT(plan.land, 0u);
    EXPECT_EQ(plan.stage, 0);
}

TEST(SettleLand, AFirstCityNeedsMoreThan600FreeTiles) {
    // 24 x 25 tiles less the sea and the beach.
    Landing l(std::vector<std::string>(25, std::string("~~~~~~B") + std::string(17, 'T')));
    l.land();
    EXPECT_TRUE(l.builds.empty());
    EXPECT_TRUE(l.s().active);
    EXPECT_FALSE(l.s().sailing);
}

// A rival on the island stops the landing when it has 50 residents or more, or when it is its
// owner's only city. So 49 residents with a second city elsewhere let the ship land, while just 10
// without one do not.
TEST(SettleLand, ARivalCityStopsTheLandingByItsSizeAndItsOwnersCities) {
    struct Case {
        std::uint32_t residents;
        bool second_city;
        bool lands;
    };
    for (const Case c : {Case{49, true, true}, Case{50, true, false}, Case{10, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.residents << " " << c.second_city);
        Landing l;
        std::vector<City> cities;
        City rival = fixture::make_city(kIsland, 1, 0);
        rival.residents = {c.residents};
        cities.push_back(rival);
        if (c.second_city) cities.push_back(fixture::make_city(0, 0, 0));
        // Replaces the world's whole list of cities, so the rivals made here are the only ones.
        l.w().set_cities(cities);
        l.land();
        EXPECT_EQ(!l.builds.empty(), c.lands);
    }
}

TEST(SettleLand, TheShipLandsOnlyInsideTheCircle) {
    const std::vector<std::uint8_t> half = circle_half_widths(12);
    struct Case {
        std::int32_t dx;
        std::int32_t dy;
        bool lands;
    };
    // The table gives the circle's half width for each distance in rows from its centre. Row 12 is
    // the last one, so `rim` is the farthest column still inside there, and row 13 is outside even
    // straight below the site. The circle is centred on the site, and the last case checks the
    // opposite side.
    const std::int32_t rim = half[12];
    for (const Case c :
         {Case{rim, 12, true}, Case{rim + 1, 12, false}, Case{0, 13, false}, Case{-rim, -12, true}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Landing l;
        l.ship_at(7 + c.dx, 18 + c.dy);
        // Called directly, so that the answer is about the position alone, without the sending
        // again that the task does.
        EXPECT_EQ(l.e().land_ship(l.p(), l.ship()), c.lands);
    }
    // A ship too far is sent again, one approach fewer.
    Landing l;
    l.ship_at(7, 18 + 13);
    l.land();
    EXPECT_TRUE(l.builds.empty());
    ASSERT_EQ(l.sails.size(), 1u);
    EXPECT_EQ(l.s().approach_tries, 3);
    // Still sailing, so the task will try once more on arrival. The approaches fall from four to
    // three, which bounds how often this can repeat.
    EXPECT_TRUE(l.s().sailing);
}

TEST(SettleLand, ABusyShipWaits) {
    Landing l;
    // A ship with a target counts as busy. `sailing` is cleared first, so that finding it set
    // afterwards shows the task did it.
    l.ship().target.kind = Target::kPoint;
    l.s().sailing = false;
    l.land();
    EXPECT_TRUE(l.s().sailing);
    EXPECT_TRUE(l.builds.empty());
    EXPECT_TRUE(l.p().tasks.empty());
}

TEST(SettleLand, ARefusedKontorTriesTheNextRegion) {
    Landing l;
    l.s().site_x = 20;  // inland: no coast
    // The ship lies six columns west of the inland site, inside the circle. The order is therefore
    // really given, and it is the missing coast that refuses it.
    l.ship_at(14, 18);
    l.land();
    ASSERT_EQ(l.builds.size(), 1u);
    EXPECT_FALSE(l.builds[0].second);
    EXPECT_EQ(l.p().tasks, std::vector<std::uint8_t>{Engine::kSettleSite});
    // A refusal must leave no trace of a city in the computer's record, or later tasks would plan
    // for one that does not exist.
    EXPECT_TRUE(l.s().active);
    EXPECT_EQ(l.w().city(kIsland, 0), nullptr);
    EXPECT_EQ(l.p().city_count, 0u);
    EXPECT_FALSE(l.p().has_city);
}

TEST(SiteUnreachable, TheClassicAiEndsTheSettlementTheOwnAiSearchesOn) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        Landing l(coast_rows(), classic);
        // No approach is left and the ship is 13 rows off, so the landing task gives the site up
        // instead of sending the ship again.
        l.s().approach_tries = 0;
        l.ship_at(7, 18 + 13);
        l.land();
        EXPECT_EQ(l.s().island, -1);
        EXPECT_TRUE(l.s().regions.empty());
        EXPECT_FALSE(l.s().sailing);
        // Both forget the island, the regions and the voyage. The own computer stays active and
        // keeps its ship and crop for the next island, while the classic one resets them as well.
        EXPECT_EQ(l.s().active, !classic);
        EXPECT_EQ(l.s().ship, classic ? 0u : l.ship_id);
        EXPECT_EQ(l.s().crop, classic ? 0 : 16);
    }
}

TEST(SettleLand, OnlyTheClassicAiTakesTheFoundingGifts) {
    struct Outcome {
        std::int64_t gold = 0;
        std::uint32_t bricks = 0;
        ai::ComputerGifts gifts;
    };
    const auto found = [](bool classic) {
        Landing l(coast_rows(), classic);
        Outcome o;
        o.gifts = l.e().cheats();
        // One below the limit, where the gift of money is due.
        l.w().players[kComputer].gold = o.gifts.founding_below - 1;
        l.land();
        const City* city = l.founded();
        EXPECT_NE(city, nullptr);
        o.gold = l.w().players[kComputer].gold;
        // The size is checked first, because a store may be shorter than the ware's number.
        if (city != nullptr && city->stock.size() > kBricks) o.bricks = city->stock[kBricks];
        return o;
    };
    const Outcome own = found(false);
    const Outcome classic = found(true);
    // The gifts must not be 0, or the two comparisons below would hold without any gift being
    // made.
    ASSERT_GT(classic.gifts.founding_money, 0);
    ASSERT_GT(classic.gifts.founding_bricks, 0);
    // Taking the difference of the two runs removes what both have in common, such as the price of
    // the Kontor and the bricks brought by the ship. Gifts of bricks are in tons, the store in
    // units of 32 to the ton.
    EXPECT_EQ(classic.gold - own.gold, classic.gifts.founding_money);
    EXPECT_EQ(classic.bricks - own.bricks, static_cast<std::uint32_t>(classic.gifts.founding_bricks) * 32);
}

TEST(SettleLand, TheCargoThatDoesNotFitStaysAboard) {
    Landing l;
    // Far more than a store can hold. The store fills exactly to its capacity, also after the
    // Kontor is paid, and the hold keeps the remainder under the same ware.
    l.ship().cargo[0].amount = 1'000'000;
    l.land();
    const City* city = l.founded();
    ASSERT_NE(city, nullptr);
    ASSERT_GT(city->capacity, 0u);
    EXPECT_EQ(city->stock.at(kWood), city->capacity);
    EXPECT_EQ(l.ship().cargo[0].ware, kWood);
    EXPECT_GT(l.ship().cargo[0].amount, 0u);
}

// A city of the computer given up by its stage: 60 houses and its Kontor.
TEST(Abandon, SixtyBuildingsGoInStepsOf25ThenTheKontor) {
    town::TownGame t(town::plain_rows(40, 30));
    t.kontor(0, 0);
    int houses = 0;
    // Houses stand two tiles apart, 20 to a row, so 60 of them fill rows 4, 6 and 8 and leave the
    // Kontor's corner free.
    for (std::int32_t y = 4; y < 30 && houses < 60; y += 2) {
        for (std::int32_t x = 0; x + 1 < 40 && houses < 60; x += 2) {
            t.put(town::kHouse, x, y);
            ++houses;
        }
    }
    // Set by hand, as this city was not founded by a landing. The last step has to bring the count
    // down to 0.
    t.p().city_count = 1;
    t.e().plan_of(t.p(), kIsland, 0).flags |= ai::CityPlan::kAbandon;
    t.p().tasks = {Engine::kAbandon};
    t.watch_builds();
    // Each call takes down at most 25 buildings: 25, 25 and 10. The task stays on the stack even
    // after the last house, since the Kontor gets a call of its own.
    for (const std::size_t expected : {25u, 50u, 60u}) {
        t.e().task_abandon(t.p());
        EXPECT_EQ(t.demolitions.size(), expected);
        EXPECT_EQ(t.p().tasks, std::vector<std::uint8_t>{Engine::kAbandon});
    }
    t.e().task_abandon(t.p());
    EXPECT_EQ(t.demolitions.size(), 61u);
    // The Kontor goes last, and only with it is the city struck from the computer's record.
    EXPECT_EQ(t.demolitions.back().from, (TilePos{0, 0}));
    EXPECT_TRUE(t.p().tasks.empty());
    EXPECT_EQ(t.p().city_count, 0u);
    EXPECT_FALSE(t.p().has_city);
}

// The computer's ship off the island in a running game, the island chosen:
// the ship sails to the site, the city is founded with its cargo and its
// stage builds a market, a woodcutter and houses.
// The coast on the east side: the classic AI tries sites only up to the
// coast tile, so its Kontor faces east or south.
std::vector<std::string> east_coast_rows() {
    std::vector<std::string> rows = coast_rows();
    // Turned round, the sea is columns 50 to 55 and the beach column 49, with the forest west of
    // it.
    for (std::string& row : rows) std::reverse(row.begin(), row.end());
    return rows;
}

struct Settling : Founding {
    explicit Settling(bool classic) : Founding(east_coast_rows(), classic, true) {
        // One hold already carries twenty tons of cloth, so the founding also has to cope with
        // cargo it did not load itself.
        ship().cargo = {{town::kCloth, 20 * 32, 0, 0}, {}, {}, {}};
        // Sea on the turned map. Founding put the ship at column 2, which is land here.
        ship_at(53, 40);
        w().players[kComputer].gold = 20000;
        // Only the first task is given. Area, site, voyage, landing and the city's own tasks have
        // to follow from one another as the game ticks.
        p().tasks = {Engine::kSettleArea};
    }
};

constexpr std::uint64_t kMinuteTicks = 60000 / Simulation::kTickMs;
constexpr std::uint64_t kReloadTick = 40;

// Counts buildings, not orders, because one order may hold several items.
std::size_t placed(const std::vector<BuildOrder>& orders, std::uint32_t id) {
    std::size_t n = 0;
    for (const BuildOrder& order : orders) {
        for (const BuildItem& item : order.items) n += item.building == id ? 1 : 0;
    }
    return n;
}

TEST(FoundingScenario, TheShipSailsFoundsTheCityAndItGrowsWithinThreeMinutes) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        Settling t(classic);
        std::vector<BuildOrder> accepted;
        // Records build orders that were accepted, in the order given, so that the first entry can
        // be checked to be the Kontor.
        t.e().order_watch = [&accepted](const Command& order, const CommandResult& result) {
            if (const auto* b = std::get_if<BuildOrder>(&order); b != nullptr && result.accepted)
                accepted.push_back(*b);
        };
        for (std::uint64_t tick = 0; tick < 3 * kMinuteTicks; ++tick) {
            t.g.sim->tick();
            // The audit runs after each tick and stops the test at the first one that does not
            // balance, so the message names the tick where the goods went wrong.
            ASSERT_TRUE(
                fixture::expect_balanced_economy(t.g.sim->logistics, t.w(), "tick " + std::to_string(tick)));
        }
        const City* city = t.w().city(kIsland, 0);
        ASSERT_NE(city, nullptr);
        EXPECT_EQ(city->owner, kComputer);
        ASSERT_FALSE(accepted.empty());
        EXPECT_EQ(accepted.front().ship, t.ship_id) << "the first order is the Kontor, paid from the ship";
        EXPECT_EQ(placed(accepted, town::kKontor1), 1u);
        EXPECT_GE(placed(accepted, town::kMarketplace), 1u);
        EXPECT_GE(placed(accepted, town::kWoodcutter), 1u);
        EXPECT_GE(placed(accepted, town::kHouse), 4u);
        EXPECT_GE(placed(accepted, town::kDirtRoad), 1u);
    }
}

TEST(FoundingScenario, TheSettlementRunsAlikeInTwinsAndAfterReloadingOnTheVoyage) {
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic AI" : "own AI");
        Settling t(classic);
        // The runs start from a copy of this world, with the ship and cargo of Settling. The
        // computers' records are not part of it, so the choice of the island is made again inside
        // each game at tick 1.
        fixture::TwinRun run(t.w(), t.g.game.buildings, t.g.game.figures, ai_rules(classic, true));
        // Each game's computer has chosen the island once its record is made.
        run.at(1, [](Simulation& sim) {
            for (ai::AiPlayer& p : sim.computers.state->players) {
                if (p.player != kComputer) continue;
                p.settlement.active = true;
                p.settlement.island = kIsland;
                p.tasks = {Engine::kSettleArea};
            }
        });
        bool sailing_at_reload = false;
        run.at(kReloadTick, [&sailing_at_reload](Simulation& sim) {
            for (const ai::AiPlayer& p : sim.computers.state->players) {
                // Noted at the tick of the reload and asserted at the end. If the ship were not
                // under way then, the test would pass without reloading a voyage.
                if (p.player == kComputer) sailing_at_reload = p.settlement.sailing;
            }
        });
        run.compare_every(10);
        run.run(10 * kMinuteTicks, kReloadTick);
        // Makes sure that all four games took part, since a comparison of fewer would prove less
        // than the test's name says.
        ASSERT_EQ(run.games(), 4u);
        EXPECT_TRUE(sailing_at_reload);
        EXPECT_NE(run.world().city(kIsland, 0), nullptr);
    }
}

}  // namespace
}  // namespace tavro::sim::founding_test
