/*
 * Checks the goods statistics across the cities of a world: warnings that a ware runs low, the
 * samples kept per city, and the sums over a player's cities. Stores sets up one city each for a
 * person, a computer and nobody; its eat() lowers the stocks and books the same amount, and
 * close() then ends the minute and gathers the events. eat() has to come before close(), as it
 * books into the running minute. Later tests fill ledgers and histories by hand and read them
 * through a GoodsScope, which picks a player's cities on one island or on all.
 */
#include "sim/towns/goods_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "sim/towns/city_economy.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {
namespace {

constexpr std::uint8_t kStatsFood = 14;
constexpr std::uint8_t kStatsCloth = 8;

// Replaces the resident classes with a single one, so a city's residents list needs one entry, and
// cloth is the only need beside the food ware.
assets::BuildingTable store_table() {
    assets::BuildingTable table = fixture::standard_table();
    table.food_ware = kStatsFood;
    assets::ResidentClass c;
    c.share = 128;
    c.max_per_house = 2;
    c.tax = 32;
    c.needs = {{kStatsCloth, 32}};
    table.classes = {c};
    return table;
}

// One city per player: a person, a computer and a seat of nobody.
struct Stores {
    assets::BuildingTable table = store_table();
    World world{16, 16};
    std::vector<CityEvent> events;

    Stores() {
        world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer),
                         fixture::make_player(PlayerKind::nobody)};
        for (std::uint8_t p = 0; p < 3; ++p) {
            City city = fixture::make_city(0, p, p);
            city.ensure_ware(24);
            city.residents = {10};
            city.stock[kStatsFood] = 1000;
            world.add_city(city);
        }
    }
    City& city(std::size_t i) { return world.cities[i]; }
    // The residents of every city eat `amount` of the ware in the running minute.
    void eat(std::uint8_t ware, std::uint32_t amount) {
        for (City& c : world.cities) {
            // Stocks are unsigned, so each city must hold at least `amount`, or the count would
            // wrap to a huge stock.
            c.stock[ware] -= amount;
            c.ledger.add(ware, GoodsFlow::residents, amount);
        }
    }
    void close() { close_goods_minute(world, table, &events); }
};

TEST(RunningLow, FromTheSecondMinuteOnceForPeopleOnly) {
    Stores s;
    for (City& c : s.world.cities) c.stock[kStatsFood] = 25;
    s.eat(kStatsFood, 5);
    s.close();
    EXPECT_TRUE(s.events.empty()) << "one minute closed: 20 left would last 4 minutes, no warning yet";
    s.eat(kStatsFood, 5);
    s.close();
    ASSERT_EQ(s.events.size(), 1u);
    const CityEvent& e = s.events[0];
    EXPECT_EQ(e.kind, CityEvent::Kind::running_low);
    EXPECT_EQ(e.ware, kStatsFood);
    // After two minutes 15 are left and 10 were eaten, so 3 minutes remain. The computer's city
    // has the same numbers and yields no event.
    EXPECT_EQ(e.minutes, 15 * 2 / 10);
    EXPECT_EQ(e.player, 0);
    EXPECT_EQ(e.city, 0);
    EXPECT_TRUE(s.city(0).ledger.wares[kStatsFood].warned);
    EXPECT_FALSE(s.city(1).ledger.wares[kStatsFood].warned) << "computers are not warned";
    s.eat(kStatsFood, 5);
    s.close();
    EXPECT_EQ(s.events.size(), 1u) << "once";
}

TEST(RunningLow, AStandingWarningIsWithdrawnOnlyAtTenMinutesOrARisingStock) {
    struct Case {
        std::uint32_t stock;  // after two minutes of eating 10 each
        bool bought;
        bool warned_after;
    };
    const Case cases[] = {
        {90, false, true},    // 9 minutes left
        {100, false, false},  // 10
        {10, true, false},    // rising
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        Stores s;
        City& city = s.city(0);
        // The extra 20 are eaten in the two minutes, leaving c.stock: 90 * 2 / 20 = 9 keeps the
        // warning, 100 * 2 / 20 = 10 withdraws it.
        city.stock[kStatsFood] = c.stock + 20;
        city.ledger.set_warned(kStatsFood, true);
        for (int minute = 0; minute < 2; ++minute) {
            s.eat(kStatsFood, 10);
            // Only booked and not added to the stock, which still falls from 30 to 10: the rise is
            // read from the flows, 200 in against 20 out.
            if (c.bought) city.ledger.add(kStatsFood, GoodsFlow::bought, 100);
            s.close();
        }
        EXPECT_EQ(city.ledger.wares[kStatsFood].warned, c.warned_after);
        // A standing warning is not announced again, nor is its withdrawal.
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(RunningLow, NeverForAnEmptyStockOrAWareTheResidentsDidNotEat) {
    Stores s;
    City& city = s.city(0);
    city.stock[kStatsFood] = 10;
    city.stock[kStatsCloth] = 40;
    for (int minute = 0; minute < 2; ++minute) {
        s.eat(kStatsFood, 5);
        city.stock[kStatsCloth] -= 10;
        // Cloth ends at 20 with 2 minutes left at this rate, yet a loss is not consumption by the
        // residents.
        city.ledger.add(kStatsCloth, GoodsFlow::lost, 10);
        // Set to 10 each minute, ware 23 would last 10 * 2 / 20 = 1 minute, but it is neither the
        // food ware nor a class's need.
        city.stock[23] = 10;
        city.ledger.add(23, GoodsFlow::residents, 10);  // not a consumer ware
        s.close();
    }
    // The first minute ended with 5 left but is too early for a warning; the second ends at 0,
    // with nothing left to run low.
    EXPECT_EQ(city.stock[kStatsFood], 0u);
    EXPECT_TRUE(s.events.empty());
}

TEST(MinutesLeft, OnlyForAFallingStock) {
    const auto totals = [](std::uint64_t in, std::uint64_t out, std::uint64_t held, std::uint32_t minutes) {
        FlowTotals t;
        t.flows[static_cast<std::size_t>(GoodsFlow::produced)] = in;
        t.flows[static_cast<std::size_t>(GoodsFlow::residents)] = out;
        t.flows[static_cast<std::size_t>(GoodsFlow::held_back)] = held;
        t.minutes = minutes;
        return t;
    };
    // Stock times minutes over the net outflow: 30 * 5 / 50 = 3.
    EXPECT_EQ(minutes_left(30, totals(0, 50, 0, 5)), 3u);
    EXPECT_EQ(minutes_left(0, totals(0, 50, 0, 5)), 0u);
    EXPECT_EQ(minutes_left(30, totals(50, 50, 0, 5)), std::nullopt);
    EXPECT_EQ(minutes_left(30, totals(60, 50, 0, 5)), std::nullopt);
    EXPECT_EQ(minutes_left(30, totals(0, 50, 0, 0)), std::nullopt);
    // Goods held back lessen the net outflow: 50 - 45 = 5, and 30 * 5 / 5 = 30.
    EXPECT_EQ(minutes_left(30, totals(0, 50, 45, 5)), 30u);
    // The largest stock times 5 does not fit 64 bits; the result has to stop at the 32-bit maximum
    // and not wrap to a small number.
    EXPECT_EQ(minutes_left(std::numeric_limits<std::uint64_t>::max(), totals(0, 1, 0, 5)),
              std::numeric_limits<std::uint32_t>::max());
}

TEST(CityHistory, SamplesForPeopleAndComputersUnlessClassicComputers) {
    Stores s;
    // A sample holds the sales divided by 480 and truncated: 3839 / 480 = 7.
    s.city(0).sales = 480 * 7 + 479;
    s.city(1).purchases = -480 * 3;
    s.close();
    ASSERT_EQ(s.city(0).history.last_minutes().size(), 1u);
    const CitySample first = s.city(0).history.last_minutes()[0];
    EXPECT_EQ(first.figures[static_cast<std::size_t>(CityFigure::taxes)], tax_income(s.city(0), s.table));
    EXPECT_EQ(first.figures[static_cast<std::size_t>(CityFigure::sales)], 7);
    EXPECT_EQ(first.figures[static_cast<std::size_t>(CityFigure::inhabitants)], 10);
    EXPECT_EQ(first.classes[0], 10);
    EXPECT_EQ(s.city(1).history.last_minutes()[0].figures[static_cast<std::size_t>(CityFigure::purchases)],
              -3);
    EXPECT_TRUE(s.city(2).history.last_minutes().empty()) << "nobody's seat";
    EXPECT_EQ(s.city(2).ledger.minutes, 1u);

    // From here on the computer's history stands still while its ledger goes on counting minutes.
    s.world.rule_copy.bugs.classic_ai = true;
    s.close();
    EXPECT_EQ(s.city(0).history.last_minutes().size(), 2u);
    EXPECT_EQ(s.city(1).history.last_minutes().size(), 1u);
    EXPECT_EQ(s.city(1).ledger.minutes, 2u);
}

TEST(GoodsHistory, ALaterCityAddsToTheNewestSamplesOnly) {
    Stores s;
    // Leaves only player 0's city on island 0. The second city joins at minute 50 and so has 10
    // samples at the end.
    s.world.cities.resize(1);
    City later = fixture::make_city(1, 0, 0);
    later.ensure_ware(24);
    for (int minute = 0; minute < 60; ++minute) {
        if (minute == 50) s.world.add_city(later);
        for (City& c : s.world.cities) {
            c.stock[kStatsFood] = 100 * (c.island + 1);
            c.ledger.add(kStatsFood, GoodsFlow::produced, 3);
            c.history.close_minute(CitySample{{1, 0, 0, 0, 0}, {}});
        }
        for (City& c : s.world.cities) c.ledger.close_minute(c.stock);
    }
    const GoodsScope all{0, 0, false};
    const std::vector<GoodsSample> samples = goods_history(s.world, all, kStatsFood, false);
    ASSERT_EQ(samples.size(), 60u);
    EXPECT_EQ(samples[49].stock, 100u);
    EXPECT_EQ(samples[49].in(), 3u);
    // Samples are matched from the newest backwards, so the later city's first one falls on index
    // 50 and not 0: 100 + 200 = 300.
    EXPECT_EQ(samples[50].stock, 300u);
    EXPECT_EQ(samples[59].in(), 6u);
    EXPECT_EQ(samples[59].balance(), 6);
    const std::vector<CitySample> money = city_history(s.world, all, false);
    ASSERT_EQ(money.size(), 60u);
    EXPECT_EQ(money[49].figures[0], 1);
    EXPECT_EQ(money[50].figures[0], 2);
    // Island 1 alone gives just its own 10 samples, not filled up to 60.
    EXPECT_EQ(goods_history(s.world, GoodsScope{0, 1, true}, kStatsFood, false).size(), 10u);
    EXPECT_TRUE(goods_history(s.world, GoodsScope{5, 0, false}, kStatsFood, false).empty());
}

TEST(GoodsScope, StockCapacityTotalsAndIslands) {
    Stores s;
    s.world.cities.clear();
    // The pairs are island and city number. The fifth city, on island 3, goes to player 1 and
    // drops out of the sums; the stocks are 10 to 50 in this order.
    const std::pair<std::uint16_t, std::uint8_t> places[] = {{4, 0}, {4, 1}, {2, 0}, {4, 2}, {3, 0}};
    for (std::size_t i = 0; i < std::size(places); ++i) {
        City c = fixture::make_city(places[i].first, places[i].second, i == 4 ? 1 : 0);
        c.stock.assign(kStatsFood + 1, 0);
        c.stock[kStatsFood] = 10 * static_cast<std::uint32_t>(i + 1);
        c.capacity = 100;
        c.ledger.add(kStatsFood, GoodsFlow::sold, 1);
        c.ledger.close_minute(c.stock);
        s.world.add_city(c);
    }
    // Ascending and without repeats, though island 4 comes first and three times.
    EXPECT_EQ(goods_islands(s.world, 0), (std::vector<std::uint16_t>{2, 4}));
    EXPECT_EQ(goods_stock(s.world, GoodsScope{0, 4, true}, kStatsFood), 10u + 20 + 40);
    EXPECT_EQ(goods_stock(s.world, GoodsScope{0, 0, false}, kStatsFood), 100u);
    // The stock list has 15 entries, so ware 200 lies beyond its end and counts as 0.
    EXPECT_EQ(goods_stock(s.world, GoodsScope{0, 0, false}, 200), 0u);
    EXPECT_EQ(goods_capacity(s.world, GoodsScope{0, 0, false}), 400u);
    const FlowTotals t = goods_totals(s.world, GoodsScope{0, 4, true}, kStatsFood, 5);
    EXPECT_EQ(t.flows[static_cast<std::size_t>(GoodsFlow::sold)], 3u);
    EXPECT_EQ(t.minutes, 1u);
}

TEST(GoodsProducers, CountsStatesAndKeepsTheFirstOrderOnEqualOutput) {
    assets::BuildingTable table = store_table();
    fixture::TableBuilder builder;
    builder.table = table;
    // Sprites and records go on after those of the copied table, so the added types do not overlap
    // its own.
    builder.next_gfx = static_cast<std::uint32_t>(table.sprite_owner.size());
    builder.next_record = table.types.back().record + 1;
    const auto workshop = [&builder](std::uint32_t id, std::int32_t production_kind) {
        assets::BuildingType t;
        t.id = id;
        t.kind = fixture::kKindBuilding;
        t.production_kind = production_kind;
        t.ware = 5;
        t.raw = 3;
        t.raw_amount = 32;
        t.produce_amount = 32;
        t.max_store = 64;
        builder.add(t);
    };
    workshop(21001, 1);
    workshop(21002, 1);
    workshop(21003, 13);  // a house: never a producer
    // The new ids can be looked up in `table` only after this copy, so it comes before the sites
    // are built.
    table = builder.table;
    World world(32, 32);
    ASSERT_TRUE(
        world.add_island(fixture::make_island(1, 0, 0, 16, 4, table.by_id(fixture::kGrass)), &table).ok());
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer)};
    world.add_city(fixture::make_city(0, 0, 0));
    world.add_city(fixture::make_city(0, 1, 1));
    world.cities[0].ensure_ware(24);
    struct Site {
        std::uint32_t id;
        std::uint8_t city;
        std::uint8_t on, rate;
        std::uint16_t input1, output, work, time;
    };
    // An input of 0 against the 32 needed is short of raw, and an output at max_store, 64, waits
    // for room. Work of 10 over a time of 3600 makes 10 an hour, and a time of 0 adds nothing. The
    // last two rows have 99 over 1, so counting either would show at once in the output.
    const Site sites[] = {
        {21002, 0, 1, 0, 32, 0, 10, 3600},  // idle with its input: none of the states, 10 an hour
        {21001, 0, 0, 0, 0, 0, 10, 3600},   // switched off
        {21001, 0, 1, 100, 0, 0, 0, 0},     // working
        {21001, 0, 1, 0, 32, 64, 0, 0},     // waiting for room
        {21001, 0, 1, 0, 0, 0, 0, 0},       // short of its raw ware
        {21002, 0, 1, 0, 32, 0, 0, 0},     {21001, 1, 1, 100, 0, 0, 99, 1},  // another player's
        {21003, 0, 1, 100, 0, 0, 99, 1},
    };
    for (std::size_t i = 0; i < std::size(sites); ++i) {
        const Site& site = sites[i];
        const auto x = static_cast<std::uint16_t>(2 * i);
        ASSERT_TRUE(world.islands[0].map.build(*table.by_id(site.id), x, 0, 0, 0, site.city, site.city).ok());
        Production p;
        p.x = x;
        p.in_use = 1;
        p.on = site.on;
        p.rate = site.rate;
        p.input1 = site.input1;
        p.output = site.output;
        p.work = site.work;
        p.time = site.time;
        world.set_production(p);
    }
    const std::vector<GoodsProducers> producers = goods_producers(world, table, GoodsScope{0, 0, false}, 5);
    ASSERT_EQ(producers.size(), 2u);
    // 21001 was added to the table first, so a tie settled by id or table order would swap the
    // two.
    EXPECT_EQ(producers[0].building, 21002) << "both make 10 an hour; 21002 appeared first";
    EXPECT_EQ(producers[0].count, 2u);
    EXPECT_EQ(producers[0].per_hour, 10u);
    EXPECT_EQ(producers[1].building, 21001);
    EXPECT_EQ(producers[1].count, 4u);
    EXPECT_EQ(producers[1].switched_off, 1u);
    EXPECT_EQ(producers[1].working, 1u);
    EXPECT_EQ(producers[1].waiting_for_room, 1u);
    EXPECT_EQ(producers[1].short_of_raw, 1u);
    // The 10 come from the site that is switched off: its state does not take its output out of
    // the sum.
    EXPECT_EQ(producers[1].per_hour, 10u);
    EXPECT_TRUE(goods_producers(world, table, GoodsScope{0, 0, false}, 6).empty());
}

}  // namespace
}  // namespace tavro::sim
