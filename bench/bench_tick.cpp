// One tick of the Simulation and its state hash over the whole section
// stream, on the sample game and on the sample game scaled up to 50 islands
// and 10,000 houses, with and without a script host. At speed 64 a frame of
// 12.5 ms owes 16 ticks, so a whole tick may take 781 µs; the steps of the
// parts that are still to come must fit in what this leaves.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/compare.h"
#include "bench/running_sample.h"
#include "sim/script_host.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace {

namespace ta = tavro::assets;
namespace ts = tavro::sim;

// Reads what it is handed, as a script would.
struct CountingHost : ts::ScriptHost {
    std::size_t seen = 0;
    void after_tick(ts::Simulation&, const ts::TickEvents& events) override {
        seen += events.construction.size() + events.ships.size() + events.game.size();
    }
    std::vector<ts::ScriptState> save_states() override { return {}; }
};

// The running sample with the names a founding takes.
struct TickGame : tavro_bench::RunningSample {
    explicit TickGame(bool scaled) : RunningSample(scaled) {
        if (simulation) simulation->offer_names({"Nordhafen"}, {"Möwe"});
    }
};

void run_ticks(benchmark::State& state, bool scaled, bool with_host) {
    TickGame game(scaled);
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    CountingHost host;
    if (with_host) {
        game.simulation->script_host = &host;
    }
    for (int i = 0; i < 1000; ++i) {  // warm-up: every buffer has its memory
        game.simulation->tick();
    }
    for (auto _ : state) {
        game.simulation->tick();
    }
    benchmark::DoNotOptimize(host.seen);
    state.counters["buildings"] = static_cast<double>(game.world->houses.size());
}

void run_hash(benchmark::State& state, bool scaled) {
    TickGame game(scaled);
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    std::uint64_t hash = game.simulation->state_hash();
    for (auto _ : state) {
        hash ^= game.simulation->state_hash();
    }
    benchmark::DoNotOptimize(hash);
}

void BM_TickSample(benchmark::State& state) {
    run_ticks(state, false, false);
}
void BM_TickSampleWithScripts(benchmark::State& state) {
    run_ticks(state, false, true);
}
void BM_TickScaled(benchmark::State& state) {
    run_ticks(state, true, false);
}
void BM_TickScaledWithScripts(benchmark::State& state) {
    run_ticks(state, true, true);
}
void BM_StateHashSample(benchmark::State& state) {
    run_hash(state, false);
}
void BM_StateHashScaled(benchmark::State& state) {
    run_hash(state, true);
}

BENCHMARK(BM_TickSample)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TickSampleWithScripts)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TickScaled)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TickScaledWithScripts)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StateHashSample)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StateHashScaled)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The whole section stream of the scaled game with its 8 ships, the map
    // as its fingerprint over warm block hashes.
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"BM_StateHashScaled", "state_hash of the scaled game, warm", 2.0}});
}
