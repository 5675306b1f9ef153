#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "sim/towns/house_services.h"
#include "tests/sim/order_fixture.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/town_fixture.h"
#include "tests/sim/twin_harness.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro::sim {
namespace {

assets::FigureTable sample_figures() {
    auto figures = assets::FigureTable::load(sample::Installation::get().directory);
    EXPECT_TRUE(figures.ok());
    return figures.ok() ? std::move(figures).value() : assets::FigureTable{};
}

// What every game of the harness gets, at the same ticks.
void add_actions(fixture::TwinRun& run) {
    run.at(0, [](Simulation& s) { s.offer_names({"Nordhafen", "Südhafen"}, {"Möwe", "Hai", "Wal"}); });
    run.at(90, [](Simulation& s) { s.set_speed(4); });
    run.at(250, [](Simulation& s) { s.paused = 1; });
    run.at(262, [](Simulation& s) { s.paused = 0; });
    run.at(400, [](Simulation& s) { s.set_speed(0); });
    run.at(640, [](Simulation& s) { s.set_speed(8); });
    run.at(700, [](Simulation& s) { s.offer_names({"ignored"}, {"ignored"}); });
}

// One seeded stream of orders: one of every kind at tick 1, then a few every
// third tick, each drawn against the World as it stands then.
void add_orders(fixture::TwinRun& run, std::uint64_t seed, std::uint64_t ticks,
                std::vector<std::uint32_t> buildings = {}) {
    auto stream = std::make_shared<fixture::OrderStream>(seed, std::move(buildings));
    run.orders(1, [stream](const World& world) {
        std::vector<Command> orders;
        for (std::size_t kind = 0; kind < kCommandKinds; ++kind)
            orders.push_back(stream->of_kind(kind, world));
        return orders;
    });
    for (std::uint64_t tick = 2; tick < ticks; tick += 3) {
        run.orders(tick, [stream](const World& world) {
            std::vector<Command> orders;
            for (int i = 0; i < 6; ++i) orders.push_back(stream->next(world));
            return orders;
        });
    }
}

TEST(Determinism, TheSampleSavegameRunsAlikeInTwinsAndAfterReloading) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    add_actions(run);
    run.run(1300, 600);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_EQ(run.first().clock_ms, loaded.value().time_ms / 50 * 50 + (1300 - 12) * 50);
    EXPECT_EQ(run.first().speed, 8u);
    EXPECT_EQ(run.first().city_names, (std::vector<std::string>{"Nordhafen", "Südhafen"}));
}

// The sample's ships sail from the first tick: the rival's reaches the
// player's town and discovers the islands on its way, alike in every twin.
TEST(Determinism, TheSamplesShipsSailAlike) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    const World& start = loaded.value();
    run.run(2000, 1000);
    Simulation& game = run.first();
    ASSERT_EQ(game.world.ships.size(), start.ships.size());
    const Ship& player = game.world.ships[0];
    const Ship& rival = game.world.ships[1];
    EXPECT_NE(player.x, start.ships[0].x);
    EXPECT_NE(rival.x, start.ships[1].x);
    const std::vector<ShipEvent> events = game.take_ship_events();
    const auto has = [&](ShipEvent::Kind kind, std::uint32_t ship) {
        return std::any_of(events.begin(), events.end(),
                           [&](const ShipEvent& e) { return e.kind == kind && e.ship == ship; });
    };
    EXPECT_TRUE(has(ShipEvent::Kind::arrived, rival.id));
    EXPECT_TRUE(has(ShipEvent::Kind::island_discovered, rival.id));
    EXPECT_TRUE(has(ShipEvent::Kind::arrived, player.id));
}

// After 96 ticks the player's ship is where its planned steps, its turns and
// its run times put it.
TEST(Determinism, ThePlayersShipIsWhereItsRunTimesPutItAfter96Ticks) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    World world = loaded.value();
    Simulation game(world, sample::Installation::get().buildings, figures, Rules{});
    game.tick();
    const Ship planned = world.ships[0];
    ASSERT_FALSE(planned.steps.empty());
    const assets::FigureType& type = figures.types[planned.figure];
    for (int k = 1; k < 96; ++k) game.tick();

    // The way walked for 96 ticks of 50 ms from the ship's first tile.
    std::int64_t left = 96 * 50'000;
    const Ship& first = loaded.value().ships[0];
    std::int64_t fine_x = std::int64_t{first.x} * 4096 + 2048;
    std::int64_t fine_y = std::int64_t{first.y} * 4096 + 2048;
    std::uint8_t facing = 0;  // the sample's ships face north
    ASSERT_EQ(first.direction, 0);
    for (const std::uint8_t b : planned.steps) {
        const auto d = static_cast<std::uint8_t>(b >> 4 & 7);
        const std::int64_t clockwise = (d - facing) & 7;
        const std::int64_t eighths = std::min<std::int64_t>(clockwise, 8 - clockwise);
        if (eighths > 1) left -= (eighths - 1) * std::int64_t{type.turn_time} * 1000;
        facing = d;
        const std::int64_t run = game.fleet.run_us(world.ships[0], d, b & 15);
        const std::int64_t spent = std::clamp<std::int64_t>(left, 0, run);
        const DirectionStep& step = kByDirection[d];
        const std::int64_t moved = spent * (b & 15) * 4096 / run;
        fine_x += step.dx * moved;
        fine_y += step.dy * moved;
        left -= spent;
        if (left <= 0) break;
    }
    ASSERT_LE(left, 0);
    EXPECT_EQ(world.ships[0].x, fine_x / 4096);
    EXPECT_EQ(world.ships[0].y, fine_y / 4096);
    EXPECT_GT(world.ships[0].x, 32);  // east of the town island, under way
}

// Five game minutes of the sample savegame under a seeded stream of
// diplomacy orders of every kind and of trade settings, carried out, refused
// and hostile, while the relations' step runs every five game seconds.
TEST(Determinism, DiplomacyAndTradeSettingsActAlikeOverFiveGameMinutes) {
    constexpr std::uint64_t kTicks = 6000;
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    auto stream = std::make_shared<fixture::OrderStream>(41);
    for (std::uint64_t tick = 1; tick < kTicks; tick += 5) {
        run.orders(tick, [stream](const World& world) {
            return std::vector<Command>{stream->diplomacy(world), stream->diplomacy(world),
                                        stream->trade_setting(world)};
        });
    }
    // Once a game second: the relations' step every 5 s comes between two checks.
    run.compare_every(20);
    run.run(kTicks, 2900);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_GT(run.orders_accepted(), 100u);
    EXPECT_LT(run.orders_accepted(), run.orders_submitted());
    const World& start = loaded.value();
    const World& end = run.first().world;
    EXPECT_NE(end.diplomacy.relations, start.diplomacy.relations);
    EXPECT_NE(end.diplomacy.event_lists, start.diplomacy.event_lists);
    EXPECT_FALSE(end.diplomacy.notices.entries.empty());
    EXPECT_NE(end.cities[0].trade, start.cities[0].trade);
    EXPECT_NE(end.players[0].gold, start.players[0].gold);
}

// Trade: the player's ship runs a route from its town, a cart is asked for
// there, and seeded trade-window, route, trade-list and cart orders (most of
// them refused or hostile) come every few seconds for ten game minutes.
TEST(Determinism, ShipsAndCartsTradeAlikeOverTenGameMinutes) {
    constexpr std::uint64_t kTicks = 12000;
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    const World& start = loaded.value();
    const auto own = std::find_if(start.ships.begin(), start.ships.end(),
                                  [](const Ship& s) { return s.name == "Wellenreiter"; });
    ASSERT_NE(own, start.ships.end());
    const std::uint32_t ship = own->id;
    const WorldIsland& island = start.islands[0];
    run.orders(1, [ship, &island](const World&) {
        Target town;
        town.kind = Target::kCity;
        RouteEdit stop{0, ship, 0, 0, 0, town, 0, false, 0, false};
        RouteEdit load{0, ship, 2, 0, 0, Target{}, halvwrite::kSampleCloth, false, 320, false};
        Target away;
        away.kind = Target::kCity;
        away.island = 2;
        RouteEdit second{0, ship, 0, 1, 0, away, 0, false, 0, false};
        RouteEdit begin{0, ship, 3, 0, 0, Target{}, 0, false, 0, false};
        const auto x = static_cast<std::uint16_t>(island.x);
        const auto y = static_cast<std::uint16_t>(island.y);
        CartRequest cart{0,
                         0,
                         0,
                         static_cast<std::uint16_t>(x + 9),
                         static_cast<std::uint16_t>(y + 7),
                         static_cast<std::uint16_t>(x + 1),
                         static_cast<std::uint16_t>(y + 4),
                         false};
        return std::vector<Command>{stop, load, second, begin, cart};
    });
    auto stream = std::make_shared<fixture::OrderStream>(48);
    for (std::uint64_t tick = 40; tick < kTicks; tick += 40) {
        run.orders(tick, [stream](const World& world) {
            return std::vector<Command>{stream->of_kind(3, world), stream->of_kind(4, world),
                                        stream->of_kind(5, world), stream->of_kind(20, world)};
        });
    }
    run.compare_every(20);
    run.run(kTicks, kTicks / 2);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_GE(run.accepted_of(4), 4u);
    EXPECT_GE(run.accepted_of(20), 1u);
    EXPECT_LT(run.orders_accepted(), run.orders_submitted());
}

TEST(Determinism, ASmallGameRunsAlikeAcrossSeveralRounds) {
    fixture::Game game(7, 3);
    game.world.time_ms = 12345;
    Rules rules;
    rules.game_speed = 16;
    fixture::TwinRun run(game.world, game.buildings, game.figures, rules);
    add_actions(run);
    run.run(2500, 1777);
    EXPECT_EQ(run.games(), 4u);
}

TEST(Determinism, OrdersOfEveryKindActAlikeAlsoFromTheirBinaryFormAndAfterReloading) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, Rules{});
    add_actions(run);
    // Builds in the sample town are of its road, its house and its chapel.
    add_orders(
        run, 2024, 1200,
        {20000 + halvwrite::kSampleRoad, 20000 + halvwrite::kSampleHouse, 20000 + halvwrite::kSampleChapel});
    run.run(1200, 555);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_EQ(run.orders_submitted(), 24u + 6u * 400u);
    EXPECT_GT(run.orders_accepted(), 0u);
    EXPECT_LT(run.orders_accepted(), run.orders_submitted());
    EXPECT_GT(run.builds_accepted(), 0u);
    EXPECT_GT(run.demolitions_accepted(), 0u);
    EXPECT_GT(run.accepted_of(21), 0u) << "blueprint orders";
    EXPECT_GT(run.accepted_of(22), 0u) << "moves";
}

TEST(Determinism, ASmallTownTakesOrdersAlikeAcrossSeveralSeeds) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        fixture::Town town;
        fixture::TwinRun run(town.world, town.buildings, town.figures, Rules{});
        add_orders(run, seed, 900);
        run.run(900, 450);
        EXPECT_GT(run.orders_accepted(), 0u);
        EXPECT_LT(run.orders_accepted(), run.orders_submitted());
    }
}

// Stands a house of the first class in a city of island 0 of a running game,
// as construction would, and lets the services find it.
void add_house(Simulation& s, std::uint16_t x, std::uint16_t y, std::uint8_t city, std::uint8_t group) {
    const assets::BuildingType* type = s.buildings.by_id(fixture::kHouse);
    City* owner = s.world.city(0, city);
    ASSERT_TRUE(type != nullptr && owner != nullptr);
    ASSERT_TRUE(s.world.islands[0].map.build(*type, x, y, 0, 0, owner->owner, city).ok());
    House h;
    h.x = x;
    h.y = y;
    h.city = city;
    h.residents = 64 * 2;
    h.group = group;
    h.market_distance = kNoMarket;
    s.world.add_house(h);
    raise_residents(*owner, 0, 2);
    update_services(s.world, s.buildings, 0);
}

TEST(Determinism, ATownLivesAlikeForTenMinutesWithTaxesAndMaterialLocks) {
    fixture::LivingTown town;
    town.service(fixture::kMarket, 6, 6);
    town.service(fixture::kChapel, 5, 5);
    for (std::uint16_t i = 0; i < 8; ++i) {
        town.home(static_cast<std::uint16_t>(2 + 3 * (i % 4)), static_cast<std::uint16_t>(i < 4 ? 2 : 9), 0,
                  64 * (1 + i % 2), static_cast<std::uint8_t>(i * 5));
    }
    update_services(town.world, town.table);
    fixture::TwinRun run(town.world, town.table, town.figures, Rules{});
    run.at(1500, [](Simulation& s) { add_house(s, 2, 12, 0, 3); });
    run.at(3000, [](Simulation& s) {
        City second = fixture::make_city(0, 1, 0);
        second.residents.assign(2, 0);
        second.ensure_ware(24);
        second.stock[fixture::kFoodWare] = 50 * 32;
        s.world.add_city(second);
        for (std::uint32_t y = 0; y < fixture::Site::kHeight; ++y) {
            for (std::uint32_t x = 17; x < fixture::Site::kWidth; ++x)
                s.world.islands[0].map.set_owner(x, y, 0, 1);
        }
        add_house(s, 18, 2, 1, 7);
        add_house(s, 21, 2, 1, 8);
    });
    run.at(7000, [](Simulation& s) { add_house(s, 18, 9, 1, 9); });
    for (std::uint64_t tick = 600; tick < 12000; tick += 600) {
        run.orders(tick, [tick](const World& world) {
            std::vector<Command> orders;
            const std::uint8_t city = tick >= 3600 && tick % 1200 == 0 ? 1 : 0;
            if (world.city(0, city) == nullptr) return orders;
            constexpr std::uint8_t kTaxes[] = {64, 100, 150, 192};
            orders.push_back(CityOrder{0,
                                       0,
                                       city,
                                       CityOrder::kTax,
                                       static_cast<std::uint8_t>(tick / 600 % 2),
                                       kTaxes[tick / 600 % 4],
                                       false,
                                       {}});
            orders.push_back(CityOrder{0, 0, city, CityOrder::kLock, 0, 0, tick % 1800 == 0, {}});
            return orders;
        });
    }
    run.run(12000, 6100);
    EXPECT_EQ(run.games(), 4u);
    const World& end = run.first().world;
    EXPECT_GE(end.houses.size(), 9u);
    EXPECT_TRUE(fixture::class_counts_sound(end));
    EXPECT_GT(run.orders_accepted(), 0u);
}

}  // namespace
}  // namespace tavro::sim
