// The walkers of the goods chain: a logistics tick over many walkers on long
// road paths, the same with walkers arriving and sent anew, a store's cart
// search over a fully roaded island by catchment radius (with the Logistics'
// own finder and with a fresh one), and a walker's way home. Inputs are made
// before timing.
#include <cstdint>
#include <vector>

#include "bench/compare.h"
#include "sim/logistics.h"
#include "tests/sim/logistics_fixture.h"

namespace {

namespace f = tavro::sim::fixture;
using tavro::sim::Logistics;
using tavro::sim::TilePos;
using tavro::sim::Walker;
using tavro::sim::WalkerKind;

struct Roads : f::ChainWorld {
    Logistics logistics{world, table, figures, &rules};
    Roads() { road(0, 0, kWidth - 1, kHeight - 1); }
};

// A carrier going to and fro along a row of road, `tiles` steps long.
Walker walker_on_road(std::uint32_t index, std::uint32_t tiles) {
    Walker w;
    w.kind = WalkerKind::carrier;
    w.figure = f::kCarrier;
    w.city = 0;
    const auto row = static_cast<std::int32_t>(index % f::ChainWorld::kHeight);
    w.pos = TilePos{0, row};
    w.home = w.pos;
    for (std::uint32_t i = 1; i <= tiles; ++i) {
        const std::uint32_t along = i % (2 * (f::ChainWorld::kWidth - 1));
        const auto x = static_cast<std::int32_t>(
            along < f::ChainWorld::kWidth ? along : 2 * (f::ChainWorld::kWidth - 1) - along);
        w.path.push_back(TilePos{x, row});
    }
    return w;
}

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

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
