/*
 * Carries build orders out and checks what they leave behind: cells, cities, stores, gold,
 * deposits, random draws and the sequence of events. Works joins a fixture world to a Simulation
 * made on demand; build() runs execute_build on that world and collects its events, and sound()
 * then validates the world and compares the kept state hash with one worked out anew. Tests edit
 * the world before the Simulation is first made, so that its hash starts from the edited state.
 * The last tests send their orders through Simulation::execute instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "assets/figure_table.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/orders/command.h"
#include "sim/paths/catchment.h"
#include "sim/simulation.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"
#include "tests/sim/build_site.h"
#include "tests/sim/growth_check.h"
#include "tests/sim/world_compare.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

using namespace fixture;
using Kind = ConstructionEvent::Kind;

// Index of the random stream that building draws from, one draw per accepted entry.
constexpr std::size_t kStream = 4;

// The build check's island with a Simulation that keeps its state hash.
struct Works : BuildSite {
    // Stands before the Simulation that is made from it. Members are destroyed in reverse order,
    // so the Simulation goes first.
    assets::FigureTable figures;
    std::unique_ptr<Simulation> simulation;
    std::vector<ConstructionEvent> events;
    // Offered to newly founded cities. The world's cursor modulo 3 picks the entry to begin with.
    std::vector<std::string> names = {"Hafen", "Brunn", "Ried"};

    // Makes the Simulation at the first call and returns the same one later, so a test can still
    // change world and table before that.
    Simulation& game() {
        if (!simulation)
            simulation = std::make_unique<Simulation>(world, table, figures, Rules{}, Simulation::Parts{});
        return *simulation;
    }

    // The Simulation has to exist before the order runs: made afterwards, it would take its hash
    // from the finished world, and sound() could not find a stale one. Events of an earlier order
    // are dropped, so a test sees those of the latest.
    BuildPlan build(const BuildOrder& order) {
        game();
        events.clear();
        return execute_build(world, table, order, names, &events);
    }

    ::testing::AssertionResult sound() {
        // Comes first because the growth check and the hashes read the same world, and their
        // answers say little about one that is not valid.
        const auto valid = validate(world);
        if (!valid.ok()) return ::testing::AssertionFailure() << valid.error().message;
        if (auto growth = growth_entries_sound(world, table); !growth) return growth;
        // A change that went past the bookkeeping leaves the kept hash behind the one computed
        // from the present state.
        if (game().state_hash() != game().state_hash_anew())
            return ::testing::AssertionFailure() << "the kept state hash went stale";
        return ::testing::AssertionSuccess();
    }

    // The kinds of the events, without the grass pieces a building takes
    // off the ground it stands on.
    std::vector<Kind> kinds() const {
        std::vector<Kind> list;
        for (const ConstructionEvent& e : events) {
            // The type has to be tested for null before its kind is read; a removal without a type
            // stays in the list.
            if (e.kind == Kind::removed && e.type != nullptr && e.type->kind == build_kind::kGround) continue;
            list.push_back(e.kind);
        }
        return list;
    }
};

BuildItem execution_item(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t rotation = 0) {
    return BuildItem{id, x, y, rotation, 0};
}

// Sets island 0 and no door turning, so that what is placed keeps the rotation of its item.
BuildOrder execution_order(std::uint8_t player, std::vector<BuildItem> items) {
    BuildOrder order;
    order.player = player;
    order.island = 0;
    order.items = std::move(items);
    order.face_road = false;
    return order;
}

// Works on its own copy of the generator, so the stream passed in stays where it was. The result
// can be compared directly with the world's stream after a build.
halvkit::core::Random advanced(halvkit::core::Random random, std::uint32_t draws) {
    for (std::uint32_t i = 0; i < draws; ++i) (void)random.next();
    return random;
}

// The tiles a circle of radius r around the building claims, drawn from the
// circle row of that radius.
std::vector<TilePos> circle(const assets::BuildingType& type, TilePos origin, std::uint8_t r) {
    // Takes the centre from the type's own catchment and replaces just the radius, because the
    // land claimed can reach further than the catchment: a Kontor of radius 5 claims a circle of
    // 8.
    Catchment c = catchment_of(type, 0, origin);
    c.radius = r;
    const std::vector<std::uint8_t> half = circle_half_widths(r);
    std::vector<TilePos> tiles;
    // Scans one tile beyond the radius on each side, so that in_shape draws the edge and not the
    // loop: a radius of 8 gives 19 rows.
    for (std::int32_t y = c.centre.y - r - 1; y <= c.centre.y + r + 1; ++y) {
        for (std::int32_t x = c.centre.x - r - 1; x <= c.centre.x + r + 1; ++x) {
            if (in_shape(c, half, {x, y})) tiles.push_back({x, y});
        }
    }
    return tiles;
}

TEST(ExecuteBuild, AnOrderWithNothingAcceptedChangesNothingAndDrawsNothing) {
    Works w;
    // Half the price of a house, so both items are refused.
    w.world.players[0].gold = 50;
    // Called before the copy is taken, so that nothing done while making the Simulation can pass
    // for a change by the order.
    w.game();
    const World before = w.world;
    const BuildPlan plan =
        w.build(execution_order(0, {execution_item(kHouseB, 10, 20), execution_item(kHouseB, 14, 20)}));
    EXPECT_EQ(plan.accepted, 0u);
    EXPECT_TRUE(w.events.empty());
    EXPECT_EQ(world_differences(before, w.world), std::vector<std::string>{});
}

// Follows a founding from start to end. The city's event comes before that of its Kontor, since
// the building is placed in the new city, and the land is reported last.
TEST(ExecuteBuild, AKontorFoundsACityBeforeItIsPlacedAndLaterItemsBuildInIt) {
    Works w;
    w.type(kHq).cost_tools = w.type(kHq).cost_wood = 0;
    w.world.cities[1].owner = 0;   // player 1 holds no city on the island
    w.world.city_name_cursor = 4;  // 4 mod 3 = 1: "Brunn" is offered first
    const halvkit::core::Random stream = w.world.random[kStream];
    // Outside every city only what may found one is accepted: a second Kontor.
    const BuildPlan plan =
        w.build(execution_order(1, {execution_item(kHq, 10, 36), execution_item(kHq, 20, 36)}));
    ASSERT_EQ(plan.accepted, 2u) << refusal_name(plan.items[1].refusal);
    EXPECT_EQ(plan.city, 255);
    EXPECT_EQ(w.kinds(),
              (std::vector<Kind>{Kind::city_founded, Kind::placed, Kind::placed, Kind::territory_changed}));
    const City* city = w.world.city(0, 2);
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->owner, 1);
    EXPECT_EQ(city->name, "Brunn");
    // The stored cursor is the reduced one moved on by a step, 4 mod 3 + 1 = 2, and not 5.
    EXPECT_EQ(w.world.city_name_cursor, 2u);
    EXPECT_EQ(city->kontor_x, 10);
    EXPECT_EQ(city->kontor_y, 36);
    // kinds() leaves the grass out of its own list only. The checks below use fixed positions in
    // events, so the same entries have to go from there too.
    std::erase_if(w.events, [](const ConstructionEvent& e) {
        return e.kind == Kind::removed && e.type->kind == build_kind::kGround;
    });
    EXPECT_EQ(w.events[0].x, 10);
    EXPECT_EQ(w.events[0].city, 2);
    EXPECT_EQ(w.events[1].type, w.table.by_id(kHq));
    // Two empty optionals compare equal, so this alone would also pass with no production on
    // either side; the next check rules that out.
    EXPECT_EQ(w.events[1].production, w.world.production_index(0, 10, 36));
    EXPECT_TRUE(w.events[1].production.has_value());
    EXPECT_EQ(w.events[2].city, 2) << "the second is built in the founded city";
    EXPECT_EQ(w.map().cell(20, 36).city, 2);
    EXPECT_EQ(w.map().cell(20, 36).owner, 1);
    EXPECT_EQ(w.events[3].city, 2);
    EXPECT_EQ(w.world.random[kStream], advanced(stream, 2)) << "one draw per accepted entry";
    EXPECT_TRUE(w.sound());
}

// For a neutral player a chapel is enough to found a city. No offered name is used, so the cursor
// stays at 0, and no Kontor position is recorded.
TEST(ExecuteBuild, ANeutralPlayersFirstItemFoundsANamelessCityWhateverItIs) {
    Works w;
    const BuildPlan plan =
        w.build(execution_order(2, {execution_item(kChapel, 10, 37), execution_item(kChapel, 12, 37)}));
    ASSERT_EQ(plan.accepted, 2u);
    ASSERT_EQ(w.kinds(), (std::vector<Kind>{Kind::city_founded, Kind::placed, Kind::placed}));
    const City* city = w.world.city(0, 2);
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->owner, 2);
    EXPECT_EQ(city->name, "");
    EXPECT_FALSE(city->kontor_x.has_value());
    EXPECT_EQ(w.world.city_name_cursor, 0u);
    EXPECT_EQ(w.map().cell(12, 37).city, 2);
    EXPECT_TRUE(w.sound()) << "a neutral town without Kontor lasts while it holds land";
}

// The order of the deposit list decides, not the distance from the origin: (11, 21) stands before
// (10, 20) and is found, although the house has its origin on the second. One build takes one
// treasure.
TEST(ExecuteBuild, OnlyTheFirstTreasureUnderTheFootprintAndNoneForTheEditor) {
    const auto treasure = [](std::uint16_t x, std::uint16_t y, std::uint16_t gold) {
        assets::IslandHeader::Deposit d;
        d.kind = kTreasureWare;
        d.x = x;
        d.y = y;
        d.value = gold;
        return d;
    };
    Works w;
    w.world.islands[0].deposits.push_back(treasure(30, 30, 40));  // outside
    w.world.islands[0].deposits.push_back(treasure(11, 21, 300));
    w.world.islands[0].deposits.push_back(treasure(10, 20, 500));
    w.world.players[0].gold = std::numeric_limits<std::int32_t>::max() - 100;

    BuildOrder editor = execution_order(0, {execution_item(kHouseB, 10, 20)});
    editor.from_editor = true;
    // A second world with the same deposits, so that the editor's build cannot disturb the one
    // used further down.
    Works e;
    e.world.islands[0].deposits = w.world.islands[0].deposits;
    (void)e.build(editor);
    EXPECT_EQ(e.world.islands[0].deposits.size(), 4u) << "the ore and three treasures stay";
    EXPECT_EQ(e.kinds(), (std::vector<Kind>{Kind::placed}));

    (void)w.build(execution_order(0, {execution_item(kHouseB, 10, 20)}));
    ASSERT_EQ(w.kinds(), (std::vector<Kind>{Kind::placed, Kind::treasure_found}));
    const ConstructionEvent& found = w.events.back();
    EXPECT_EQ(found.x, 10);
    EXPECT_EQ(found.y, 20);
    EXPECT_EQ(found.city, 0);
    EXPECT_EQ(found.type, w.table.by_id(kHouseB));
    EXPECT_FALSE(found.production.has_value());
    EXPECT_EQ(found.player, 0);
    EXPECT_EQ(found.deposit_x, 11u);
    EXPECT_EQ(found.deposit_y, 21u);
    EXPECT_EQ(found.gold, 300u);
    const auto& left = w.world.islands[0].deposits;
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[1].x, 30) << "later deposits move up";
    EXPECT_EQ(left[2].value, 500);
    // The sequence shows in the result. Found first, the gold rises to the largest sum and paying
    // 100 leaves it 100 below. Paid first, it would end at the largest sum itself.
    EXPECT_EQ(w.world.players[0].gold, std::numeric_limits<std::int32_t>::max() - 100)
        << "the gold found stops at the largest sum, then the house's 100 are paid";
    EXPECT_TRUE(w.sound());
}

TEST(ExecuteBuild, ATakeOverGivesTheCityItsCellsAndEmptiesItsLedger) {
    Works w;
    BuildOrder order = execution_order(0, {execution_item(kHq2, 56, 3)});
    order.ship = BuildWorld::kShip;
    w.world.ships[0].x = static_cast<std::uint16_t>(BuildWorld::kOriginX + 56);
    w.world.ships[0].y = static_cast<std::uint16_t>(BuildWorld::kOriginY + 8);
    w.world.ships[0].cargo = {CargoSlot{w.table.tools_ware, 320, 0, 0},
                              CargoSlot{w.table.wood_ware, 320, 0, 0}};
    City& taken = *w.world.city(0, 1);
    // Gives the ledger an entry before the order, so that an empty one afterwards shows a reset
    // and not a ledger that was never used.
    taken.ensure_ware(w.table.tools_ware);
    taken.ledger.add(w.table.tools_ware, GoodsFlow::produced, 64);
    // Read while the old Kontor still stands at its origin (55, 2), for comparison with the slots
    // in the events.
    const std::optional<std::uint32_t> slot = w.world.production_index(0, 55, 2);

    const BuildPlan plan = w.build(order);
    ASSERT_TRUE(plan.take_over);
    ASSERT_EQ(plan.accepted, 1u);
    // The old building goes before the new one comes, and the city changes hands after both.
    EXPECT_EQ(w.kinds(), (std::vector<Kind>{Kind::removed, Kind::placed, Kind::city_taken_over,
                                            Kind::territory_changed}));
    EXPECT_EQ(w.events[0].production, slot);
    EXPECT_EQ(w.events[1].production, slot) << "the upgrade takes the slot its old building freed";
    EXPECT_EQ(w.events[2].city, 1);
    EXPECT_EQ(w.world.city(0, 1)->owner, 0);
    EXPECT_EQ(w.world.city(0, 1)->ledger, GoodsLedger{});
    // A cell holds its owner beside its city, so a new owner has to be written to the cells of the
    // whole city. The sweep finds any cell left with the old one.
    for (std::uint32_t y = 0; y < w.map().height; ++y) {
        for (std::uint32_t x = 0; x < w.map().width; ++x) {
            if (w.map().cell(x, y).city == 1) {
                ASSERT_EQ(w.map().cell(x, y).owner, 0) << x << "," << y;
            }
        }
    }
    // The upgrade takes three tons of tools from the hold, 320 - 96 = 224.
    EXPECT_EQ(w.world.ships[0].cargo[0].amount, 320u - 3 * 32);
    EXPECT_TRUE(w.sound());
}

// Both markets claim land for city 0. The change is reported once, behind the last placement, so
// the event stands for the finished order and not for a state in between.
TEST(ExecuteBuild, TerritoryChangesAreReportedOncePerCity) {
    Works w;
    w.type(kMarket).radius = 3;
    (void)w.build(execution_order(0, {execution_item(kMarket, 10, 20), execution_item(kMarket, 20, 20)}));
    const std::vector<Kind> kinds = w.kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::territory_changed), 1);
    EXPECT_EQ(kinds.back(), Kind::territory_changed);
    EXPECT_EQ(w.events.back().city, 0);
    EXPECT_TRUE(w.sound());
}

// Refused items draw nothing. Two of the four pass, so the stream moves on by two, whatever was
// refused between them.
TEST(ExecuteBuild, OneDrawPerAcceptedEntry) {
    Works w;
    const halvkit::core::Random stream = w.world.random[kStream];
    // House, an overlapping house, a chapel, an unknown id.
    const BuildPlan plan =
        w.build(execution_order(0, {execution_item(kHouseB, 10, 20), execution_item(kHouseB, 11, 21),
                                    execution_item(kChapel, 24, 20), execution_item(29999, 26, 20)}));
    EXPECT_EQ(plan.accepted, 2u);
    EXPECT_EQ(w.world.random[kStream], advanced(stream, 2));
    // The house's clock group is the low four bits of its draw.
    halvkit::core::Random reference = stream;
    // The house is the first accepted entry, so the first number from a copy of the old stream is
    // its own; the mask leaves a group from 0 to 15.
    const std::uint32_t r = reference.next();
    ASSERT_NE(w.world.house(0, 10, 20), nullptr);
    EXPECT_EQ(w.world.house(0, 10, 20)->group, r & 15);
    EXPECT_TRUE(w.sound());
}

TEST(ExecuteBuild, TheCircleOfAKontorOrMarketTakesFreeLandButNoSeaAndNoOtherCitys) {
    // A Kontor of radius 5 claims the circle of 8 around its middle; column 0
    // is sea and the tiles of cities 0 and 1 stay theirs.
    Works w;
    w.type(kHq).cost_tools = w.type(kHq).cost_wood = 0;
    w.type(kHq).radius = 5;
    w.world.cities[1].owner = 0;
    // Taken before both builds, as the expected city of each cell is derived from this map and the
    // two circles.
    const World before = w.world;
    (void)w.build(execution_order(1, {execution_item(kHq, 3, 36)}));
    const std::vector<TilePos> kontor = circle(*w.table.by_id(kHq), {3, 36}, 8);
    // A market of radius 6 in city 0 at the edge of its land, reaching into
    // city 1's.
    w.type(kMarket).radius = 6;
    const BuildPlan plan = w.build(execution_order(0, {execution_item(kMarket, 48, 34)}));
    ASSERT_EQ(plan.accepted, 1u) << refusal_name(plan.items[0].refusal);
    const std::vector<TilePos> market = circle(*w.table.by_id(kMarket), {48, 34}, 6);
    // Guards the setup: if the circle did not reach city 1, the test would pass without showing
    // that its tiles are spared.
    ASSERT_NE(std::find(market.begin(), market.end(), TilePos{55, 34}), market.end()) << "reaches city 1";

    for (std::int32_t y = 0; y < BuildWorld::kHeight; ++y) {
        for (std::int32_t x = 0; x < BuildWorld::kWidth; ++x) {
            const auto ux = static_cast<std::uint32_t>(x);
            const auto uy = static_cast<std::uint32_t>(y);
            const MapCell& was = before.islands[0].map.cell(ux, uy);
            std::uint8_t city = was.city;
            // Just cells that belonged to no city may change hands, and column 0 is sea. The
            // circles lie around x 3 and x 48, too far apart to share a tile, so it does not
            // matter which is looked up first.
            if (city == 255 && x > 0) {
                if (std::find(kontor.begin(), kontor.end(), TilePos{x, y}) != kontor.end()) {
                    city = 2;
                } else if (std::find(market.begin(), market.end(), TilePos{x, y}) != market.end()) {
                    city = 0;
                }
            }
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            ASSERT_EQ(w.map().cell(ux, uy).city, city);
            // City 2 is new, so its cells must have been given their owner together with their
            // city.
            if (city == 2) {
                ASSERT_EQ(w.map().cell(ux, uy).owner, 1);
            }
        }
    }
    EXPECT_TRUE(w.sound());
}

// --- payment ---------------------------------------------------------------------------

TEST(Payment, TheShipsSlotsInOrderButNoCannonsAndNothingBooked) {
    Works w;
    w.type(kHouseB).cost_cannons = 0;
    BuildOrder order = execution_order(0, {execution_item(kHouseB, 4, 8)});
    order.ship = BuildWorld::kShip;
    const std::uint8_t tools = w.table.tools_ware;
    const std::uint8_t wood = w.table.wood_ware;
    // The tools lie in two slots with wood between them, and neither the 40 nor the 50 covers the
    // 64 needed. The payment therefore has to go on past a slot of another ware.
    w.world.ships[0].cargo = {CargoSlot{tools, 40, 0, 0}, CargoSlot{wood, 200, 0, 0},
                              CargoSlot{tools, 50, 0, 0}, CargoSlot{w.table.cannons_ware, 64, 0, 0}};
    const std::vector<std::uint32_t> stock = w.world.city(0, 0)->stock;
    (void)w.build(order);
    // 64 tools: 40 from the first slot, which empties, 24 from the third.
    const std::vector<CargoSlot> hold = w.world.ships[0].cargo;
    // An emptied slot is reset but keeps its place, so the slots behind it keep their index.
    EXPECT_EQ(hold[0], CargoSlot{});
    EXPECT_EQ(hold[1], (CargoSlot{wood, 200 - 96, 0, 0}));
    EXPECT_EQ(hold[2], (CargoSlot{tools, 26, 0, 0}));
    EXPECT_EQ(hold[3], (CargoSlot{w.table.cannons_ware, 64, 0, 0}));
    // A build paid from a ship must touch neither the store nor the ledger of the city it stands
    // in.
    EXPECT_EQ(w.world.city(0, 0)->stock, stock);
    EXPECT_EQ(w.world.city(0, 0)->ledger, GoodsLedger{});
    EXPECT_EQ(w.world.players[0].gold, 900);
    EXPECT_TRUE(w.sound());
}

// Covers an ordinary price, a free building bought in debt and a negative price that pays out. The
// last would give 90 more than the largest number, so it has to stop there instead of overflowing.
TEST(Payment, TheCityPaysThroughItsLedgerAndMoneyStaysInRange) {
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::uint32_t id;
        std::int32_t cost_money;  // of the building
        std::int32_t gold;
        std::int32_t gold_after;
    };
    const Case cases[] = {
        {"a house", kHouseB, 100, 1000, 900},
        {"a free building in debt", kChapel, 0, -500, -500},
        {"a building that pays, clamped", kChapel, -100, kMost - 10, kMost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Works w;
        w.type(c.id).cost_money = c.cost_money;
        w.world.players[0].gold = c.gold;
        const BuildPlan plan = w.build(execution_order(0, {execution_item(c.id, 10, 20)}));
        ASSERT_EQ(plan.accepted, 1u);
        EXPECT_EQ(w.world.players[0].gold, c.gold_after);
        const City& city = *w.world.city(0, 0);
        // Read after the price was changed, so the expected stock follows the table in use.
        const BuildBill cost = build_costs(w.table, *w.table.by_id(c.id));
        EXPECT_EQ(city.stock[w.table.tools_ware], 320u - cost.tools);
        EXPECT_EQ(city.stock[w.table.wood_ware], 320u - cost.wood);
        // Every material is booked under construction, nothing taken too.
        GoodsLedger booked;
        // Fills the expected ledger through the same kind of calls, zero amounts included, so that
        // the comparison holds even if a zero leaves an entry behind.
        booked.add(w.table.tools_ware, GoodsFlow::construction, cost.tools);
        booked.add(w.table.wood_ware, GoodsFlow::construction, cost.wood);
        booked.add(w.table.bricks_ware, GoodsFlow::construction, 0);
        booked.add(w.table.cannons_ware, GoodsFlow::construction, 0);
        EXPECT_EQ(city.ledger, booked);
        EXPECT_TRUE(w.sound());
    }
}

TEST(Payment, TakeFromCityTakesWhatTheStoreHoldsAndSkipsWaresBeyondIt) {
    const assets::BuildingTable table = build_table();
    City city = make_city(0, 0, 0);
    city.stock.assign(std::size_t{table.bricks_ware} + 1, 0);
    city.stock[table.tools_ware] = 10;
    city.stock[table.wood_ware] = 500;
    // Called directly with a bill that this store cannot meet. Of the 64 tools asked for, the 10
    // present are taken; 96 wood leave 404 of 500. The ledger gets the amounts taken, not those
    // asked for.
    take_from_city(city, table, BuildBill{64, 96, 32, 32, 100});
    EXPECT_EQ(city.stock[table.tools_ware], 0u);
    EXPECT_EQ(city.stock[table.wood_ware], 404u);
    EXPECT_EQ(city.stock[table.bricks_ware], 0u);
    ASSERT_LT(table.cannons_ware, city.stock.size());
    GoodsLedger booked;
    booked.add(table.tools_ware, GoodsFlow::construction, 10);
    booked.add(table.wood_ware, GoodsFlow::construction, 96);
    booked.add(table.bricks_ware, GoodsFlow::construction, 0);
    booked.add(table.cannons_ware, GoodsFlow::construction, 0);
    EXPECT_EQ(city.ledger, booked);
}

TEST(UniqueBuildings, CountsContentmentAndTheUnlockBitsOfArchesAndMonuments) {
    Works w;
    Player& p = w.world.players[0];
    // Close enough to the top that the palace's 800 pass it: a 16-bit sum would wrap round to 264
    // instead of stopping at 65535.
    w.world.city(0, 0)->pressure = 65000;
    // The arch built next is the last one allowed, 65534 + 1, and so closes its level. Monuments
    // go from 1 to 2 of 3 and stay open.
    p.group13_limit = 65535;
    p.group13_count = 65534;
    p.group14_limit = 3;
    p.group14_count = 1;
    (void)w.build(execution_order(0, {execution_item(kPalace, 10, 20), execution_item(kArch, 12, 20),
                                      execution_item(kMonument, 14, 20)}));
    EXPECT_EQ(p.built_once_a, 1);
    EXPECT_EQ(w.world.city(0, 0)->pressure, 65535) << "65000 + 800 stops at the top";
    EXPECT_EQ(p.group13_count, 65535);
    // The shift binds more tightly than the mask, so this reads bit 12 on its own.
    EXPECT_EQ(p.unlocked[0] >> 12 & 1u, 0u) << "as many arches as allowed close the level";
    EXPECT_EQ(p.group14_count, 2);
    EXPECT_EQ(p.unlocked[0] >> 13 & 1u, 1u) << "fewer monuments than allowed keep it open";

    // The 65,536th arch (the editor ignores the limit) keeps the count.
    BuildOrder editor =
        execution_order(0, {execution_item(kArch, 16, 20), execution_item(kCathedral, 18, 20)});
    editor.from_editor = true;
    (void)w.build(editor);
    // A count that wrapped to 0 would make room for arches again.
    EXPECT_EQ(p.group13_count, 65535);
    EXPECT_EQ(p.built_once_b, 1);
    EXPECT_TRUE(w.sound());

    // The same bound for the one-byte count of palaces: one more than 255 would wrap to 0 and look
    // as if none had been built. The editor flag carries the order past the limit.
    Works v;
    v.world.players[0].built_once_a = 255;
    BuildOrder again = execution_order(0, {execution_item(kPalace, 10, 20)});
    again.from_editor = true;
    (void)v.build(again);
    EXPECT_EQ(v.world.players[0].built_once_a, 255) << "the count of palaces stays at 255";
}

// --- through the Simulation ----------------------------------------------------------

TEST(Orders, AnotherPlayersBuildsAndDemolitionsOnACityChangeNothing) {
    Works w;
    Simulation& game = w.game();
    const World before = w.world;
    const std::uint64_t hash = game.state_hash();
    // The chapels among these cost nothing, so a shortage of gold or goods cannot be what stops
    // them; player 1 simply has no right to build in city 0.
    BuildOrder build = execution_order(
        1, {execution_item(kHouseB, 10, 20), execution_item(kChapel, 12, 20), execution_item(kRoadB, 13, 20),
            execution_item(kChapel, 14, 20), execution_item(kRoadB, 15, 20)});
    const CommandResult built = game.execute(build);
    EXPECT_FALSE(built.accepted);
    ASSERT_TRUE(built.plan.has_value());
    EXPECT_EQ(built.plan->accepted, 0u);
    // Names the single tile (3, 2), the origin of city 0's Kontor, on behalf of player 1.
    const CommandResult torn = game.execute(DemolishOrder{1, 0, {3, 2}, {3, 2}});
    EXPECT_FALSE(torn.accepted);
    EXPECT_EQ(torn.demolished, 0u);
    EXPECT_EQ(world_differences(before, w.world), std::vector<std::string>{});
    // The kept hash is checked beside the world itself, and the random stream separately, so that
    // a stray draw is named directly.
    EXPECT_EQ(game.state_hash(), hash);
    EXPECT_EQ(w.world.random[kStream], before.random[kStream]);
}

TEST(Orders, ABuildIsCarriedOutWithTheOfferedNamesAndItsEventsAreKept) {
    Works w;
    w.type(kHq).cost_tools = w.type(kHq).cost_wood = 0;
    w.world.cities[1].owner = 0;
    Simulation& game = w.game();
    // The names come from the Simulation here and not from Works. With a single one on offer, any
    // cursor leads to it.
    game.offer_names({"Nordhafen"}, {});
    // Taken first because the check is on growth: it holds even if the list already had entries.
    const std::uint64_t first = game.construction_events.entries.size();
    const CommandResult result = game.execute(execution_order(1, {execution_item(kHq, 10, 36)}));
    EXPECT_TRUE(result.accepted);
    ASSERT_TRUE(result.plan.has_value());
    EXPECT_EQ(result.plan->accepted, 1u);
    ASSERT_NE(w.world.city(0, 2), nullptr);
    EXPECT_EQ(w.world.city(0, 2)->name, "Nordhafen");
    EXPECT_GT(game.construction_events.entries.size(), first);
    EXPECT_TRUE(w.sound());
}

}  // namespace
}  // namespace tavro::sim
