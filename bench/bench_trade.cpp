// Trading: a trade cart's plan over an island of nothing but roads, its
// search window of radius 16, 64 and 255, to the far corner (the walkers'
// own cart searches take about 100 µs, 2 ms and 40 ms there); a route stop of
// eight cargo lines; and a trade-window transfer whose ship looks at the
// trading posts of 120 towns. Inputs are made before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "tests/sim/trade_fixture.h"

namespace {

namespace fixture = tavro::sim::fixture;
namespace ts = tavro::sim;

// One square island of roads whose side gives the cart's search that radius.
struct RoadIsland {
    tavro::assets::BuildingTable table = fixture::standard_table();
    tavro::assets::FigureTable figures = fixture::trade_figures();
    ts::Rules rules;
    std::unique_ptr<ts::World> world;
    std::unique_ptr<ts::Fleet> fleet;
    std::uint32_t cart = 0;

    explicit RoadIsland(std::uint32_t side) {
        world = std::make_unique<ts::World>(side + 4, side + 4);
        (void)world->add_island(fixture::make_island(1, 2, 2, side, side, table.by_id(fixture::kRoad)),
                                &table);
        world->players = {fixture::make_player(ts::PlayerKind::human)};
        ts::Ship ship;
        ship.figure = ts::Ship::kTradeCart;
        ship.owner = 0;
        ship.x = 2;
        ship.y = 2;
        ship.cargo.resize(3);
        ship.target = fixture::point_target(side + 1, side + 1);
        world->add_ship(ship);
        cart = world->ships.back().id;
        fleet = std::make_unique<ts::Fleet>(*world, table, figures, rules);
    }
};

void BM_PlanCart(benchmark::State& state) {
    // The window's radius is half the island's side plus one.
    const auto radius = static_cast<std::uint32_t>(state.range(0));
    RoadIsland island((radius - 1) * 2);
    ts::Ship& cart = *island.world->ship(island.cart);
    for (auto _ : state) {
        benchmark::DoNotOptimize(island.fleet->plan_cart(cart));
    }
    state.counters["steps"] = static_cast<double>(cart.steps.size());
}
BENCHMARK(BM_PlanCart)->Arg(16)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);

// A ship of eight holds unloading four wares and loading four others in its
// own town, where both always succeed.
void BM_RouteCityStop(benchmark::State& state) {
    fixture::TradeWorld w;
    w.figures.types[fixture::kSloop].holds = 8;
    const std::uint32_t id = w.add(0, 4, 7);
    ts::Fleet& fleet = w.start();
    ts::Ship& ship = w.ship(id);
    ship.cargo.assign(8, ts::CargoSlot{});
    ts::City& city = w.city(0);
    ts::RouteStop stop{fixture::city_stop(0), {}};
    for (std::uint8_t i = 0; i < 8; ++i) {
        const auto ware = static_cast<std::uint8_t>(2 + i);
        city.ensure_ware(ware);
        city.stock[ware] = 1000;
        stop.entries[i] = ts::RouteEntry{ware, static_cast<std::uint8_t>(i % 2), 320};
        if (i % 2 == 1) ship.cargo[i] = ts::CargoSlot{ware, 320, 0, 0};
    }
    city.capacity = 1u << 30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fleet.route_city_stop(ship, stop));
        // Put the holds back as they were. Measured with the stop: pausing the
        // clock costs more than these few stores.
        fleet.events.clear();
        for (std::uint8_t i = 0; i < 8; ++i) {
            ship.cargo[i] =
                i % 2 == 1 ? ts::CargoSlot{static_cast<std::uint8_t>(2 + i), 320, 0, 0} : ts::CargoSlot{};
            city.stock[2 + i] = 1000;
        }
    }
}
BENCHMARK(BM_RouteCityStop)->Unit(benchmark::kMicrosecond);

// 120 towns on islands of 8 x 8 in rows of 12, each with its Kontor; the
// ship lies at the last one, loading and unloading a ton in turn.
void BM_TransferOver120Towns(benchmark::State& state) {
    tavro::assets::BuildingTable table = fixture::standard_table();
    tavro::assets::FigureTable figures = fixture::trade_figures();
    ts::Rules rules;
    ts::World world(200, 200);
    world.players = {fixture::make_player(ts::PlayerKind::human)};
    for (std::uint16_t i = 0; i < 120; ++i) {
        const std::uint32_t x = 2 + (i % 12) * 16;
        const std::uint32_t y = 2 + (i / 12) * 16;
        ts::WorldIsland island =
            fixture::make_island(static_cast<std::uint16_t>(i + 1), x, y, 8, 8, table.by_id(fixture::kGrass));
        (void)island.map.build(*table.by_id(fixture::kKontor), 2, 2, 0, 0, 0, 0);
        (void)world.add_island(std::move(island), &table);
        ts::City city = fixture::make_city(i, 0, 0);
        city.kontor_x = 2;
        city.kontor_y = 2;
        city.capacity = 3200;
        city.ensure_ware(fixture::kCloth);
        city.stock[fixture::kCloth] = 640;
        world.add_city(city);
    }
    ts::Ship ship;
    ship.figure = fixture::kSloop;
    ship.owner = 0;
    ship.x = 2 + 11 * 16 + 3;
    ship.y = 2 + 9 * 16 + 6;
    ship.cargo.resize(3);
    world.add_ship(ship);
    ts::Fleet fleet(world, table, figures, rules);
    ts::CargoTransfer order;
    order.ship = world.ships.back().id;
    order.ware = fixture::kCloth;
    order.amount = 32;
    order.slot = 255;
    std::uint64_t moved = 0;
    for (auto _ : state) {
        order.to_ship = !order.to_ship;
        moved += fleet.transfer(order);
        fleet.events.clear();
    }
    state.counters["moved"] = static_cast<double>(moved);
}
BENCHMARK(BM_TransferOver120Towns)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
