// The walkers of the goods chain: a logistics tick over many walkers on long
// road paths, the same with walkers arriving and sent anew, a store's cart
// search over a fully roaded island by catchment radius (with the Logistics'
// own finder and with a fresh one), and a walker's way home. Inputs are made
// before timing.
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/compare.h"
#include "sim/logistics/logistics.h"
#include "tests/sim/logistics_fixture.h"

namespace {

namespace f = tavro::sim::fixture;
using tavro::sim::Logistics;
using tavro::sim::TilePos;
using tavro::sim::Walker;

using Roads = f::RoadWorld;
using f::walker_on_road;

void BM_LogisticsTick(benchmark::State& state) {
    Roads roads;
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (std::uint32_t i = 0; i < count; ++i) {
        (void)roads.logistics.launch(walker_on_road(i, 160));
    }
    for (auto _ : state) {
        roads.logistics.tick();
    }
    state.counters["ns per walker"] =
        benchmark::Counter(static_cast<double>(count) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 160 tiles at 5 ticks a road tile outlast the iterations.
BENCHMARK(BM_LogisticsTick)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

// Walkers of two tiles: every few ticks they arrive, find no home and end,
// and as many are sent anew.
void BM_LogisticsTickChurn(benchmark::State& state) {
    Roads roads;
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<Walker> fresh;
    for (std::uint32_t i = 0; i < count; ++i) {
        fresh.push_back(walker_on_road(i, 2));
    }
    std::uint32_t next = 0;
    for (auto _ : state) {
        while (roads.logistics.walkers.live < count) {
            (void)roads.logistics.launch(fresh[next]);
            next = (next + 1) % count;
        }
        roads.logistics.tick();
    }
}
BENCHMARK(BM_LogisticsTickChurn)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A store's cart search over the chain's island, with the Logistics' own
// finder and with a fresh one each time.
void BM_SendCart(benchmark::State& state) {
    f::ChainLogistics chain;
    chain.production(chain.sites.workshop).output = 64;
    chain.logistics.update_storage();
    const bool fresh = state.range(0) != 0;
    for (auto _ : state) {
        if (fresh) {
            chain.logistics.finder = tavro::sim::PathFinder{};
        }
        chain.logistics.send_cart(chain.sites.kontor);
        auto& slot = chain.logistics.walkers.slots[0];
        chain.logistics.finish(tavro::sim::Handle{0, slot.generation}, *slot.walker);
    }
}
BENCHMARK(BM_SendCart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A square island of road around a Kontor of catchment radius `radius` with a
// workshop near its edge that has goods to fetch: the cart search walks every
// road tile of the catchment.
struct RoadedIsland {
    tavro::assets::BuildingTable table = f::chain_table();
    tavro::assets::FigureTable figures = f::chain_figures();
    std::int32_t side;
    tavro::sim::World world;
    tavro::sim::Rules rules;
    std::uint32_t kontor = 0;
    std::uint32_t workshop = 0;
    std::unique_ptr<Logistics> logistics;

    explicit RoadedIsland(std::int32_t radius)
        : side(2 * radius + 12),
          world(static_cast<std::uint32_t>(side + 8), static_cast<std::uint32_t>(side + 8)) {
        const auto n = static_cast<std::uint32_t>(side);
        tavro::sim::WorldIsland island = f::make_island(1, 4, 4, n, n, table.by_id(f::kGrass));
        for (tavro::sim::MapCell& cell : island.map.cells) {
            cell.city = 0;
            cell.owner = 0;
        }
        (void)world.add_island(island, &table);
        world.players = {f::make_player(tavro::sim::PlayerKind::human),
                         f::make_player(tavro::sim::PlayerKind::computer)};
        tavro::sim::City city = f::make_city(0, 0, 0);
        city.ensure_ware(60);
        world.add_city(city);
        table.types[static_cast<std::size_t>(table.id_index[f::kChainKontor - tavro::assets::id::kFirst])]
            .radius = static_cast<std::uint8_t>(radius);

        const std::int32_t c = side / 2;
        const TilePos store{c - 1, c - 1};
        const TilePos shop{c + radius - 4, c};
        kontor = place(f::kChainKontor, store);
        workshop = place(f::kChainWorkshop, shop);
        auto& map = world.islands[0].map;
        for (std::int32_t y = 0; y < side; ++y) {
            for (std::int32_t x = 0; x < side; ++x) {
                const bool in_store = x >= store.x && x < store.x + 3 && y >= store.y && y < store.y + 3;
                const bool in_shop = x >= shop.x && x < shop.x + 2 && y >= shop.y && y < shop.y + 2;
                if (!in_store && !in_shop) {
                    (void)map.build(*table.by_id(f::kChainRoad), x, y, 0, 0, 0, 0);
                }
            }
        }
        world.productions[workshop].output = 64;
        logistics = std::make_unique<Logistics>(world, table, figures, &rules);
        logistics->update_storage();
    }

    std::uint32_t place(std::uint32_t id, TilePos at) {
        (void)world.islands[0].map.build(*table.by_id(id), at.x, at.y, 0, 0, 0, 0);
        tavro::sim::Production p;
        p.island = 0;
        p.x = static_cast<std::uint16_t>(at.x);
        p.y = static_cast<std::uint16_t>(at.y);
        p.on = 1;
        world.set_production(p);
        return *world.production_index(0, p.x, p.y);
    }
};

void BM_SendCartRadius(benchmark::State& state) {
    RoadedIsland island(static_cast<std::int32_t>(state.range(0)));
    Logistics& logistics = *island.logistics;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        logistics.send_cart(island.kontor);
        auto& slot = logistics.walkers.slots[0];
        if (slot.walker) {
            ++sent;
            logistics.finish(tavro::sim::Handle{0, slot.generation}, *slot.walker);
        }
    }
    state.counters["carts sent"] = static_cast<double>(sent);
}
BENCHMARK(BM_SendCartRadius)->Arg(16)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);

// A cart at the workshop turning home to the Kontor along the road.
void BM_PlanHome(benchmark::State& state) {
    RoadedIsland island(16);
    Logistics& logistics = *island.logistics;
    logistics.send_cart(island.kontor);
    auto& slot = logistics.walkers.slots[0];
    if (!slot.walker) {
        state.SkipWithError("no cart was sent");
        return;
    }
    Walker& cart = *slot.walker;
    const TilePos at = cart.path.empty() ? cart.pos : cart.path.back();
    bool planned = true;
    for (auto _ : state) {
        cart.pos = at;
        planned = logistics.plan_home(cart) && planned;
    }
    if (!planned) {
        state.SkipWithError("no way home");
    }
}
BENCHMARK(BM_PlanHome)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
