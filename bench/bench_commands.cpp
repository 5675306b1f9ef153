// Orders on the wire and in the queue: writing and reading a mixed stream of
// orders of every kind (target 200 MB/s) and one 4096-item build order of
// 57 KB (target 500 MB/s), and one frame's 960 orders scheduled and applied
// in the running sample game (target 100 µs).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "bench/running_sample.h"
#include "halvkit/core/byte_io.h"
#include "sim/orders/command_codec.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "tests/sim/order_stream.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

std::vector<ts::Command> mixed_orders(const ts::World& world, std::size_t count) {
    tavro::sim::fixture::OrderStream stream(31);
    std::vector<ts::Command> orders;
    for (std::size_t i = 0; i < count; ++i) orders.push_back(stream.next(world));
    return orders;
}

std::vector<ts::Command> long_build_order() {
    ts::BuildOrder order;
    order.player = 1;
    order.island = 3;
    for (std::uint32_t i = 0; i < ts::kMaxOrderList; ++i) {
        order.items.push_back(ts::BuildItem{20000 + i % 500, static_cast<std::int32_t>(i % 64),
                                            static_cast<std::int32_t>(i / 64),
                                            static_cast<std::uint8_t>(i % 4), 0});
    }
    return {order};
}

std::vector<std::uint8_t> written(const std::vector<ts::Command>& orders) {
    halvkit::core::ByteWriter out;
    for (const ts::Command& order : orders) ts::write_command(out, order);
    return std::move(out.bytes);
}

void encode(benchmark::State& state, const std::vector<ts::Command>& orders) {
    halvkit::core::ByteWriter out;
    out.bytes.reserve(written(orders).size());
    for (auto _ : state) {
        out.bytes.clear();
        for (const ts::Command& order : orders) ts::write_command(out, order);
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.bytes.size()));
}

void decode(benchmark::State& state, const std::vector<ts::Command>& orders) {
    const std::vector<std::uint8_t> bytes = written(orders);
    std::size_t read = 0;
    for (auto _ : state) {
        halvkit::core::ByteReader in(bytes);
        while (in.remaining() > 0) {
            std::optional<ts::Command> order = ts::read_command(in);
            if (!order) break;
            ++read;
            benchmark::DoNotOptimize(order);
        }
    }
    if (read != state.iterations() * orders.size()) {
        state.SkipWithError("an order did not read back");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_EncodeMixed(benchmark::State& state) {
    encode(state, mixed_orders(ts::World(64, 64), 20000));
}
void BM_DecodeMixed(benchmark::State& state) {
    decode(state, mixed_orders(ts::World(64, 64), 20000));
}
void BM_EncodeBuildOrder4096(benchmark::State& state) {
    encode(state, long_build_order());
}
void BM_DecodeBuildOrder4096(benchmark::State& state) {
    decode(state, long_build_order());
}

// A frame's orders, each copied into the queue as a session hands it over,
// then applied; the clock moves on without running the steps.
void BM_ScheduleAndApplyFrame(benchmark::State& state) {
    tavro_bench::RunningSample game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    ts::Simulation& sim = *game.simulation;
    const std::vector<ts::Command> frame = mixed_orders(*game.world, 960);
    const auto run = [&] {
        for (const ts::Command& order : frame) sim.submit(order);
        sim.apply_commands();
        sim.clock_ms += ts::Simulation::kTickMs;
    };
    for (int i = 0; i < 20; ++i) run();  // warm-up: the queue and the results have their memory
    for (auto _ : state) {
        run();
    }
    state.counters["orders"] = 960;
}

BENCHMARK(BM_EncodeMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeBuildOrder4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeBuildOrder4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScheduleAndApplyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
