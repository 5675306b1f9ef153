#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "sim/towns/goods_ledger.h"
#include "sim/towns/house_services.h"
#include "tests/sim/battle_tables.h"
#include "tests/sim/land_order_source.h"
#include "tests/sim/order_fixture.h"
#include "tests/sim/order_stream.h"
#include "tests/sim/sample_world.h"
#include "tests/sim/save/save_fixture.h"
#include "tests/sim/ship_war_fixture.h"
#include "tests/sim/simulation_fixture.h"
#include "tests/sim/town_fixture.h"
#include "tests/sim/twin_harness.h"
#include "tests/sim/voyage_fixture.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/skirmish_game.h"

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

// A game of islands and players, read back from its own savegame after the
// speeds, the pause and the names took effect, goes on as its twins for 2000
// ticks, drawing what they draw (the droughts begin on its islands halfway)
// and carrying out the same orders from then on.
TEST(Determinism, AGameReadBackFromItsSavegameRunsAlike) {
    const fixture::PlayersWorld game;
    const assets::FigureTable figures;
    fixture::TwinRun run(game.world, game.table, figures, game.rules);
    add_actions(run);
    auto stream = std::make_shared<fixture::OrderStream>(87);
    for (std::uint64_t tick = 301; tick < 2300; tick += 3) {
        run.orders(tick, [stream](const World& world) {
            std::vector<Command> orders;
            for (int i = 0; i < 6; ++i) orders.push_back(stream->next(world));
            return orders;
        });
    }
    run.run(2300, 300);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_NE(run.world().random[5], game.world.random[5]);
    EXPECT_NE(run.world().next_drought_ms, game.world.next_drought_ms);
    EXPECT_GT(run.orders_accepted(), 0u);
}

// The sample's towns, read back from their own savegame halfway through
// 5000 ticks, go on as their twins with every stock, house, field, ledger
// and clock (compared every tenth tick); the orders come after the reload,
// when all four games have whatever they make.
TEST(Determinism, TheSampleTownsReadBackFromTheirSavegameRunAlike) {
    const sample::Towns towns = sample::sample_towns();
    const assets::FigureTable figures = sample_figures();
    fixture::TwinRun run(towns.world, sample::Installation::get().buildings, figures, towns.rules);
    run.compare_every(10);
    add_actions(run);
    auto stream = std::make_shared<fixture::OrderStream>(88);
    for (std::uint64_t tick = 2501; tick < 5000; tick += 7) {
        run.orders(tick, [stream](const World& world) {
            std::vector<Command> orders;
            for (int i = 0; i < 3; ++i) orders.push_back(stream->next(world));
            return orders;
        });
    }
    run.run(5000, 2500);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_GT(run.world().cities[0].ledger.minutes, 2u);
    EXPECT_GT(run.orders_accepted(), 0u);
}

// One run of a planned way: when it starts (microseconds from the first
// tick's start, after the turn before it), its direction, cells and time.
struct PlannedRun {
    std::int64_t start_us = 0;
    std::uint8_t direction = 0;
    std::uint8_t cells = 0;
    std::int64_t run_us = 0;
    std::int64_t end_x = 0;  // the tile the run ends on
    std::int64_t end_y = 0;
};

// The runs of a ship's planned steps from its first tile, facing as it
// started: a turn of k eighths costs k - 1 turn times, the first is free.
std::vector<PlannedRun> planned_runs(const Fleet& fleet, const Ship& start, const Ship& planned,
                                     const assets::FigureType& type) {
    std::vector<PlannedRun> runs;
    std::int64_t now = 0;
    std::int64_t x = start.x;
    std::int64_t y = start.y;
    std::uint8_t facing = start.direction;
    for (const std::uint8_t b : planned.steps) {
        PlannedRun run;
        run.direction = static_cast<std::uint8_t>(b >> 4 & 7);
        run.cells = static_cast<std::uint8_t>(b & 15);
        const std::int64_t clockwise = (run.direction - facing) & 7;
        const std::int64_t eighths = std::min<std::int64_t>(clockwise, 8 - clockwise);
        if (eighths > 1) now += (eighths - 1) * std::int64_t{type.turn_time} * 1000;
        facing = run.direction;
        run.start_us = now;
        run.run_us = fleet.run_us(planned, run.direction, run.cells);
        now += run.run_us;
        x += kByDirection[run.direction].dx * run.cells;
        y += kByDirection[run.direction].dy * run.cells;
        run.end_x = x;
        run.end_y = y;
        runs.push_back(run);
    }
    return runs;
}

// The tick (from 1) of 50 ms game time in which a moment ends; the start belongs to the first.
std::uint64_t tick_of(std::int64_t us) {
    return us <= 0 ? 1 : static_cast<std::uint64_t>((us + 49'999) / 50'000);
}

// The first island whose map, widened by 5 tiles on every side, holds the tile.
std::optional<std::uint16_t> island_near(const World& world, std::int64_t x, std::int64_t y) {
    for (std::size_t i = 0; i < world.islands.size(); ++i) {
        const WorldIsland& island = world.islands[i];
        if (island.x <= x + 5 && x < std::int64_t{island.x} + island.map.width + 5 && island.y <= y + 5 &&
            y < std::int64_t{island.y} + island.map.height + 5) {
            return static_cast<std::uint16_t>(i);
        }
    }
    return std::nullopt;
}

// The sample's ships sail from the first tick: the rival's reaches the
// player's town and discovers the islands on its way, alike in every twin,
// at the ticks its planned runs put its decisions. The computers are off:
// once there, the rival's logistics would send its ship on.
TEST(Determinism, AGameGivenTheSeaMapOfAnEqualWorldRunsAlike) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    const assets::BuildingTable& buildings = sample::Installation::get().buildings;
    World made = loaded.value();
    const SeaMap kept = Simulation(made, buildings, figures, Rules{}).fleet.sea_map();

    World fresh_world = loaded.value();
    World given_world = loaded.value();
    Simulation fresh(fresh_world, buildings, figures, Rules{});
    Simulation given(given_world, buildings, figures, Rules{}, kept);
    EXPECT_TRUE(given.fleet.sea_map() == fresh.fleet.sea_map());
    for (int tick = 1; tick <= 400; ++tick) {
        fresh.tick();
        given.tick();
        if (tick % 50 == 0) {
            ASSERT_EQ(given.state_hash(), fresh.state_hash()) << "tick " << tick;
        }
    }
    EXPECT_TRUE(given.fleet.sea_map() == fresh.fleet.sea_map());
}

TEST(Determinism, TheSamplesShipsSailAlike) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    const World& start = loaded.value();
    Rules rules;
    rules.computers = 1;  // off

    // The rival's way as its first tick plans it.
    World first_tick = start;
    Simulation planner(first_tick, sample::Installation::get().buildings, figures, rules);
    planner.tick();
    const Ship& rival_start = start.ships[1];
    const Ship planned = first_tick.ships[1];
    ASSERT_FALSE(planned.steps.empty());
    const std::vector<PlannedRun> runs =
        planned_runs(planner.fleet, rival_start, planned, figures.types[planned.figure]);

    // It decides on its first tile and at the end of every run: each island
    // it comes near unexplored is discovered then, and it arrives after the last run.
    std::vector<std::pair<std::uint64_t, std::uint16_t>> expected_discoveries;
    std::vector<bool> explored(start.islands.size());
    for (std::size_t i = 0; i < start.islands.size(); ++i) {
        explored[i] = start.islands[i].explored.size() > 1 && start.islands[i].explored[1];
    }
    const auto decide_at = [&](std::int64_t us, std::int64_t x, std::int64_t y) {
        const std::optional<std::uint16_t> near = island_near(start, x, y);
        if (!near || explored[*near]) return;
        explored[*near] = true;
        expected_discoveries.emplace_back(tick_of(us), *near);
    };
    // The rival's other ships discover the islands they lie by at once.
    for (std::size_t i = 2; i < start.ships.size(); ++i) {
        const Ship& other = start.ships[i];
        if (other.owner != rival_start.owner) continue;
        if (const std::optional<std::uint16_t> near = island_near(start, other.x, other.y))
            explored[*near] = true;
    }
    decide_at(0, rival_start.x, rival_start.y);
    for (const PlannedRun& run : runs) decide_at(run.start_us + run.run_us, run.end_x, run.end_y);
    ASSERT_FALSE(expected_discoveries.empty());

    // Every twin hands its ship events out after each tick; the first's are
    // kept with their tick, and so are the rival's new ways: one that yields
    // to a ship ahead waits and plans its way anew from where it stopped.
    fixture::TwinRun run(start, sample::Installation::get().buildings, figures, rules);
    std::vector<std::pair<std::uint64_t, ShipEvent>> events;
    struct Plan {
        std::uint64_t tick = 0;
        Ship from;
        Ship planned;
    };
    std::vector<Plan> plans;
    Ship before = rival_start;
    constexpr std::uint64_t kTicks = 2000;
    for (std::uint64_t tick = 1; tick <= kTicks; ++tick) {
        run.at(tick, [&events, &run, &plans, &before, tick](Simulation& s) {
            std::vector<ShipEvent> taken = s.take_ship_events();
            if (&s != &run.first()) return;
            for (const ShipEvent& e : taken) events.emplace_back(tick, e);
            const Ship* now = s.world.ship(before.id);
            if (now == nullptr) return;
            if (!now->steps.empty() && now->steps != before.steps) plans.push_back(Plan{tick, before, *now});
            before = *now;
        });
    }
    run.run(kTicks + 1, 1000);
    // The first way is the one its first tick planned; it arrives after the
    // last way's runs, counted from the tick that planned it.
    ASSERT_FALSE(plans.empty());
    EXPECT_EQ(plans.front().tick, 1u);
    EXPECT_EQ(plans.front().planned.steps, planned.steps);
    const Plan& last = plans.back();
    const std::vector<PlannedRun> last_runs =
        planned_runs(run.first().fleet, last.from, last.planned, figures.types[last.planned.figure]);
    ASSERT_FALSE(last_runs.empty());
    const std::uint64_t expected_arrival =
        last.tick - 1 + tick_of(last_runs.back().start_us + last_runs.back().run_us);
    ASSERT_LT(expected_arrival, kTicks);
    Simulation& game = run.first();
    // Besides, Halvstad's yard launched its small trader, and two free
    // traders came in at the map's edge.
    const auto free_traders = std::count_if(game.world.ships.begin(), game.world.ships.end(),
                                            [](const Ship& ship) { return ship.free_trader != 0; });
    EXPECT_EQ(free_traders, 2);
    ASSERT_EQ(game.world.ships.size(), start.ships.size() + 1 + 2);
    const Ship& player = game.world.ships[0];
    const Ship& rival = game.world.ships[1];
    EXPECT_NE(player.x, start.ships[0].x);
    EXPECT_NE(rival.x, start.ships[1].x);

    std::vector<std::pair<std::uint64_t, std::uint16_t>> discoveries;
    std::vector<std::uint64_t> arrivals;
    bool player_arrived = false;
    for (const auto& [tick, e] : events) {
        if (e.ship == player.id && e.kind == ShipEvent::Kind::arrived) player_arrived = true;
        if (e.ship != rival.id) continue;
        if (e.kind == ShipEvent::Kind::island_discovered) discoveries.emplace_back(tick, e.island);
        if (e.kind == ShipEvent::Kind::arrived) arrivals.push_back(tick);
    }
    EXPECT_EQ(discoveries, expected_discoveries);
    EXPECT_EQ(arrivals, std::vector<std::uint64_t>{expected_arrival});
    EXPECT_TRUE(player_arrived);
}

// The player's ship trades at its route's first stop and waits there 3 s;
// 96 ticks after it has planned its way on, it is where its planned steps,
// its turns and its run times put it.
TEST(Determinism, ThePlayersShipIsWhereItsRunTimesPutItAfter96Ticks) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    World world = loaded.value();
    Simulation game(world, sample::Installation::get().buildings, figures, Rules{});
    int waited = 0;
    for (; waited < 200 && world.ships[0].steps.empty(); ++waited) game.tick();
    // The 3 s at the stop are 60 ticks, the first of them the tick of its deal.
    EXPECT_GE(waited, 60);
    const Ship planned = world.ships[0];
    ASSERT_FALSE(planned.steps.empty());
    const Ship& first = loaded.value().ships[0];
    ASSERT_EQ(planned.x, first.x);
    ASSERT_EQ(planned.y, first.y);
    const assets::FigureType& type = figures.types[planned.figure];
    for (int k = 1; k < 96; ++k) game.tick();

    // The way walked for 96 ticks of 50 ms from the ship's first tile.
    constexpr std::int64_t kWalked = 96 * 50'000;
    std::int64_t fine_x = std::int64_t{first.x} * 4096 + 2048;
    std::int64_t fine_y = std::int64_t{first.y} * 4096 + 2048;
    bool beyond = false;
    for (const PlannedRun& run : planned_runs(game.fleet, first, planned, type)) {
        const std::int64_t spent = std::clamp<std::int64_t>(kWalked - run.start_us, 0, run.run_us);
        const DirectionStep& step = kByDirection[run.direction];
        const std::int64_t moved = spent * run.cells * 4096 / run.run_us;
        fine_x += step.dx * moved;
        fine_y += step.dy * moved;
        if (run.start_us + run.run_us >= kWalked) {
            beyond = true;
            break;
        }
    }
    ASSERT_TRUE(beyond);
    EXPECT_EQ(world.ships[0].x, fine_x / 4096);
    EXPECT_EQ(world.ships[0].y, fine_y / 4096);
    EXPECT_GT(world.ships[0].x, first.x);  // under way east, to Westhafen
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

// Trade: the player's ship runs its route between its town and Westhafen, a
// cart is asked for in each of the two towns, and seeded trade-window, route,
// trade-list and cart orders (most of them refused or hostile) come every few
// seconds for ten game minutes.
TEST(Determinism, ShipsAndCartsTradeAlikeOverTenGameMinutes) {
    constexpr std::uint64_t kTicks = 12000;
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const assets::FigureTable figures = sample_figures();
    // The computers stay off: Bertram would keep Westhafen's trade list by
    // his own rules instead of the sample's.
    Rules rules;
    rules.computers = 1;
    fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, rules);
    const World& start = loaded.value();
    const auto own = std::find_if(start.ships.begin(), start.ships.end(),
                                  [](const Ship& s) { return s.name == "Wellenreiter"; });
    ASSERT_NE(own, start.ships.end());
    ASSERT_TRUE(own->route_active);
    const std::optional<std::uint16_t> second = start.island_index(2);
    ASSERT_TRUE(second.has_value());
    const City* westhafen = start.city(*second, halvwrite::kWesthafenCity);
    ASSERT_NE(westhafen, nullptr);
    const WorldIsland& island = start.islands[0];
    const WorldIsland& other = start.islands[*second];
    run.orders(1, [&island, &other, second](const World&) {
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
        const auto ox = static_cast<std::uint16_t>(other.x);
        const auto oy = static_cast<std::uint16_t>(other.y);
        CartRequest westhafen_cart{1,
                                   *second,
                                   halvwrite::kWesthafenCity,
                                   static_cast<std::uint16_t>(ox + halvwrite::kVillageKontor.first - 1),
                                   static_cast<std::uint16_t>(oy + halvwrite::kSampleVillageRoadRow),
                                   static_cast<std::uint16_t>(ox + halvwrite::kWesthafenMarket.first),
                                   static_cast<std::uint16_t>(oy + halvwrite::kWesthafenMarket.second),
                                   false};
        return std::vector<Command>{cart, westhafen_cart};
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
    // Ilse keeps her two carts in Halvstad already: Westhafen's request is granted.
    EXPECT_GE(run.accepted_of(20), 1u);
    EXPECT_LT(run.orders_accepted(), run.orders_submitted());
    // The route ran: Westhafen bought cloth of Ilse.
    const City* end = run.first().world.city(*second, halvwrite::kWesthafenCity);
    ASSERT_NE(end, nullptr);
    EXPECT_GT(
        end->ledger.totals(halvwrite::kSampleCloth, 60).flows[static_cast<std::size_t>(GoodsFlow::bought)],
        0u);
}

// The order sources of the fleet, trade, land-order and diplomacy tests for
// ten game minutes each, the fourth game read back from its own savegame
// halfway: ships, carts, soldiers, castles and relations go on in it as in
// its twins, compared in everything the savegame carries.
struct ReloadedCourse {
    const char* what;
    bool skirmish;
    std::uint64_t every;  // ticks between two rounds of orders
    std::function<std::vector<Command>(const World&)> orders;
};

TEST(Determinism, FleetTradeLandAndDiplomacyOrdersActAlikeAfterAReloadThroughTheSavegame) {
    constexpr std::uint64_t kTicks = 12000;
    const assets::FigureTable figures = sample_figures();
    auto stream = std::make_shared<fixture::OrderStream>(89);
    const sample::Loaded skirmish = sample::load_installed(halvwrite::kSkirmishScenarioPath);
    ASSERT_TRUE(skirmish.ok()) << skirmish.error();
    const WorldIsland& town = skirmish.value().islands[0];
    constexpr std::uint16_t kNoUnit = 200;
    auto land = std::make_shared<fixture::LandOrders>(fixture::LandOrderPlaces{
        halvwrite::kSkirmishShipId,
        0,
        halvwrite::kSampleCastleAt.first,
        halvwrite::kSampleCastleAt.second,
        {halvwrite::kSampleSwordsman, halvwrite::kSampleMusketeer, halvwrite::kSampleCannon, kNoUnit},
        2 * town.x - 4,
        2 * town.y - 4,
        2 * town.map.width + 8,
        2 * town.map.height + 8});
    const ReloadedCourse courses[] = {
        {"fleet", false, 20,
         [stream](const World& w) {
             return std::vector<Command>{stream->of_kind(2, w), stream->of_kind(6, w), stream->of_kind(7, w),
                                         stream->of_kind(15, w)};
         }},
        {"trade", false, 40,
         [stream](const World& w) {
             return std::vector<Command>{stream->of_kind(3, w), stream->of_kind(4, w), stream->of_kind(5, w),
                                         stream->of_kind(20, w)};
         }},
        {"land orders", true, 6, [land](const World& w) { return (*land)(w); }},
        {"diplomacy", false, 5,
         [stream](const World& w) {
             return std::vector<Command>{stream->diplomacy(w), stream->diplomacy(w),
                                         stream->trade_setting(w)};
         }},
    };
    for (const ReloadedCourse& course : courses) {
        SCOPED_TRACE(course.what);
        const sample::Loaded loaded = course.skirmish ? skirmish : sample::load(halvwrite::sample_game());
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        // The game's rules as its savegame keeps them.
        World start = loaded.value();
        start.scenario_rules = Rules{};
        fixture::TwinRun run(start, sample::Installation::get().buildings, figures, Rules{});
        for (std::uint64_t tick = 1; tick < kTicks; tick += course.every) run.orders(tick, course.orders);
        run.compare_every(50);
        run.run(kTicks, kTicks / 2);
        EXPECT_EQ(run.games(), 4u);
        EXPECT_GT(run.orders_accepted(), 0u);
        EXPECT_LT(run.orders_accepted(), run.orders_submitted());
    }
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

// The sample game's computer players and its pirates tick on their timers
// for five game minutes, with the game reloaded halfway; the state hash
// covers their saved part. With the computers off only the pirates act.
TEST(Determinism, TheComputerPlayersActAlikeAlsoAfterReloading) {
    for (const std::uint8_t computers : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(computers == 0 ? "as the game says" : "off");
        const sample::Loaded loaded = sample::load(halvwrite::sample_game());
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        const assets::FigureTable figures = sample_figures();
        Rules rules;
        rules.computers = computers;
        fixture::TwinRun run(loaded.value(), sample::Installation::get().buildings, figures, rules);
        run.compare_every(250);
        run.run(6000, 3000);
        EXPECT_EQ(run.games(), 4u);
        const std::vector<ComputerPlayers::View> views = run.first().computers.view();
        EXPECT_EQ(views.size(), 4u);
    }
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

TEST(Determinism, CheatsMissionsAndVictoryActAlikeUntilTheTimeLimitEndsTheGame) {
    const sample::Loaded loaded = sample::load(halvwrite::sample_game());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    World world = loaded.value();
    Mission grow;
    grow.goals = (1u << 7) | (1u << 8) | (1u << 11);
    grow.inhabitants = 100000;
    grow.losses = 2;
    grow.protected_cities = 0;
    world.missions.push_back(grow);
    for (Player& p : world.players) p.mission = 0;
    const assets::FigureTable figures = sample_figures();
    Rules rules;
    rules.cheats = 0;
    rules.victory.minutes = 1;
    rules.victory.score = 100000000;
    rules.victory.balance = 1000000;
    rules.victory.eliminate = true;
    fixture::TwinRun run(world, sample::Installation::get().buildings, figures, rules);
    add_actions(run);
    auto stream = std::make_shared<fixture::OrderStream>(53, std::vector<std::uint32_t>{});
    for (std::uint64_t tick = 1; tick < 1500; tick += 2) {
        run.orders(tick, [stream](const World& w) {
            std::vector<Command> orders;
            for (int i = 0; i < 4; ++i) orders.push_back(stream->of_kind(23, w));
            return orders;
        });
    }
    run.run(1500, 555);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_GT(run.accepted_of(23), 0u) << "cheats";
    EXPECT_LT(run.accepted_of(23), run.orders_submitted());
    EXPECT_TRUE(run.world().outcome.has_value());
}

// Two warships of players at war in open water: the first is sent to attack
// the second and sinks it, while a seeded stream of ship orders, commands,
// yard and explore orders (valid, refused and hostile) goes to both.
TEST(Determinism, TwoWarshipsAtWarFightAlikeUntilOneSinks) {
    fixture::ShipWar sea;
    const std::uint32_t a = sea.ship(0, 10, 30, fixture::kFrigate, 12);
    const std::uint32_t b = sea.ship(1, 30, 30, fixture::kFrigate, 2);
    sea.ship(1, 40, 10, fixture::kSloop);
    sea.war(0, 1);
    fixture::TwinRun run(sea.world, sea.table, sea.figures, Rules{});
    run.orders(1, [a, b](const World&) {
        ShipOrder attack;
        attack.player = 0;
        attack.ship = a;
        attack.target = Target{Target::kShip, 0, 0, 0, 0, b, 0};
        attack.attack = true;
        attack.attack_move = true;
        return std::vector<Command>{attack};
    });
    auto stream = std::make_shared<fixture::OrderStream>(50);
    const std::size_t fleet_kinds[] = {2, 6, 7, 15};
    for (std::uint64_t tick = 3; tick < 1200; tick += 7) {
        run.orders(tick, [stream, &fleet_kinds](const World& world) {
            std::vector<Command> orders;
            for (const std::size_t kind : fleet_kinds) {
                Command c = stream->of_kind(kind, world);
                // The duel's two ships are left to fight.
                if (const auto* o = std::get_if<ShipOrder>(&c); o != nullptr && o->ship <= 2) continue;
                if (const auto* o = std::get_if<ShipCommand>(&c); o != nullptr && o->ship <= 2) continue;
                orders.push_back(std::move(c));
            }
            return orders;
        });
    }
    run.run(1200, 600);
    EXPECT_EQ(run.games(), 4u);
    EXPECT_EQ(run.world().ship(b), nullptr) << "sunk and gone";
    ASSERT_NE(run.world().ship(a), nullptr);
    EXPECT_GE(run.world().players[0].scores[2], 1u);
    EXPECT_GE(run.world().players[1].scores[3], 1u);
    EXPECT_GT(run.accepted_of(15), 0u) << "ship commands";
}

TEST(Determinism, FreeTradersComeTradeAndLeaveAlikeAfterReloading) {
    fixture::Voyage voyage;
    // The east town keeps free traders away from the start of the second
    // minute, so the trader then sailing leaves and another comes.
    fixture::TwinRun run(voyage.world, voyage.table, voyage.figures, Rules{});
    run.at(1200, [](Simulation& s) { s.world.players[1].set_character(Player::kNoFreeTrader); });
    auto stream = std::make_shared<fixture::OrderStream>(52);
    const std::size_t fleet_kinds[] = {2, 6, 7, 15};
    for (std::uint64_t tick = 5; tick < 4800; tick += 40) {
        run.orders(tick, [stream, &fleet_kinds](const World& world) {
            std::vector<Command> orders;
            for (const std::size_t kind : fleet_kinds) orders.push_back(stream->of_kind(kind, world));
            return orders;
        });
    }
    run.compare_every(10);
    run.run(4800, 2400);
    EXPECT_EQ(run.games(), 4u);
    const World& world = run.world();
    EXPECT_NE(world.players[0].sales, 0) << "the west town sold to a free trader";
    EXPECT_NE(world.players[1].purchases, 0) << "the east town bought from one";
    EXPECT_GT(world.ships.front().id, 1u) << "the first trader left";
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
    // The neutral town is nobody's, as a saved game holds it.
    town.world.players[2].kind = PlayerKind::nobody;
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

// The rival's city starts with no stock list at all; a script gives it goods
// before its first minute closes, and the copy reloaded then must keep the
// same goods records as the game that ran on.
TEST(Determinism, ACityWhoseStockListGrowsLaterKeepsItsLedgerAlikeAfterReloading) {
    fixture::LivingTown town;
    town.service(fixture::kMarket, 6, 6);
    town.home(2, 2, 0, 64, 3);
    City rival = fixture::make_city(0, 1, 1);
    ASSERT_TRUE(rival.stock.empty());
    town.world.add_city(rival);
    update_services(town.world, town.table);
    town.world.players[2].kind = PlayerKind::nobody;  // as a saved game holds the neutral seat
    fixture::TwinRun run(town.world, town.table, town.figures, Rules{});
    run.at(40, [](Simulation& s) { ASSERT_TRUE(s.script_goods(0, 1, fixture::kFoodWare, 96).has_value()); });
    run.at(80, [](Simulation& s) { ASSERT_TRUE(s.script_goods(0, 1, 24, 32).has_value()); });
    // Reloaded between the two, long before the first minute closes at tick 1200.
    run.run(1300, 60);
    EXPECT_EQ(run.games(), 4u);
    const City& end = *run.first().world.city(0, 1);
    EXPECT_EQ(end.stock.size(), 25u);
    EXPECT_EQ(end.ledger.wares.size(), 25u);
}

// A sea with a native village (a castle of swordsmen and its roads) and the
// pirates' nest on one island; the pirates come in, arm and hunt, a person's
// ship raises the white flag, and the village sends its warriors out.
TEST(Determinism, PiratesAndNativeWarriorsActAlike) {
    assets::BuildingTable table = fixture::battle_table();
    assets::BuildingType& castle = fixture::type_of(table, fixture::kFieldCastle);
    castle.figure = fixture::kSwordsman;
    castle.max_ware = {3, 0};
    assets::FigureTable figures = fixture::battle_figures();
    figures.types[fixture::kSwordsman].health = 320;
    assets::FigureType& pirate = figures.types[31];
    pirate = figures.types[fixture::kWarship];
    pirate.number = 31;
    pirate.holds = 3;
    pirate.cannons = 4;
    pirate.health = 3200;

    std::vector<std::string> rows(12, std::string(12, 'g'));
    for (int x = 2; x < 10; ++x) rows[8][static_cast<std::size_t>(x)] = 'r';
    World world(64, 64);
    EXPECT_TRUE(world.add_island(fixture::painted_island(1, 20, 20, table, rows), &table).ok());
    world.players = {fixture::make_player(PlayerKind::human), fixture::make_player(PlayerKind::computer),
                     fixture::make_player(PlayerKind::nobody, 2),
                     fixture::make_player(PlayerKind::nobody, 3)};
    world.players[0].unlocked[0] = 1u << 24;
    world.diplomacy.reset(world.players, world.factions);
    world.scenario_value = 20;
    world.drought_level = 1;
    IslandMap& map = world.islands[0].map;
    // The village: city 0 of the natives with its castle at (3, 3) and the road.
    world.add_city(fixture::make_city(0, 0, 3));
    for (std::uint32_t y = 0; y < 12; ++y) {
        for (std::uint32_t x = 0; x < 12; ++x) map.set_owner(x, y, y < 10 ? 3 : 2, y < 10 ? 0 : 1);
    }
    EXPECT_TRUE(map.load(castle, 3, 3, 0, 0, 3, 0, false, 0).ok());
    CostBuilding keep;
    keep.kind = CostBuilding::military;
    keep.x = 3;
    keep.y = 3;
    world.add_cost_building(keep);
    // The nest: city 1 of the pirates with 40 t of food and a trading post tile.
    City nest = fixture::make_city(0, 1, 2);
    nest.kontor_x = 5;
    nest.kontor_y = 11;
    nest.capacity = 32 * 100;
    nest.stock.assign(25, 0);
    nest.stock[14] = 32 * 40;
    world.add_city(nest);
    for (const auto& [x, y] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{{5, 40}, {50, 10}}) {
        Ship s;
        s.owner = 0;
        s.figure = fixture::kCargoShip;
        s.x = x;
        s.y = y;
        s.fine_x = x * 4096 + 2048;
        s.fine_y = y * 4096 + 2048;
        s.cargo = {CargoSlot{15, 320, 0, 0}, CargoSlot{}, CargoSlot{}};
        world.add_ship(s);
    }
    const std::uint32_t flagged = world.ships.back().id;

    fixture::TwinRun run(world, table, figures, Rules{});
    run.orders(1400, [flagged](const World&) {
        ShipCommand flag;
        flag.player = 0;
        flag.ship = flagged;
        flag.kind = 7;
        flag.white_flag = true;
        return std::vector<Command>{flag};
    });
    run.compare_every(20);
    run.run(3000, 1500);
    const World& end = run.world();
    const auto pirates =
        std::count_if(end.ships.begin(), end.ships.end(), [](const Ship& s) { return s.owner == 2; });
    EXPECT_GE(pirates, 1);
    EXPECT_TRUE(std::any_of(end.ships.begin(), end.ships.end(),
                            [](const Ship& s) { return s.owner == 2 && s.cannons > 0; }));
    EXPECT_TRUE(std::any_of(end.soldiers.begin(), end.soldiers.end(), [](const Soldier& s) {
        return s.owner == 3;
    })) << "the village sent warriors";
    EXPECT_LT(end.cities[1].stock[14], 32u * 40) << "the nest ate";
}

}  // namespace
}  // namespace tavro::sim
