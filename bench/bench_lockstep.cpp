// The joining side's lockstep over an in-memory link, on the running sample:
// an update that receives a Turn of 8 orders, runs its frame and reports,
// against scheduling and ticking the same orders on a twin that hashes at
// the same frames (target: at most 1.05 times as long), 64 frames a run;
// reading such a Turn into the kept one against copying its orders (the
// largest part of that frame's difference); the session's own cost per frame
// of a paused game, over frames without a hash (at most 15 µs); and joining and decoding a 64 MiB Snapshot
// from its Parts, queued on the link before timing, against copying it into a new vector (at most 4).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "bench/compare.h"
#include "bench/running_sample.h"
#include "net/client_session.h"
#include "net/codec.h"
#include "tests/net/memory_network.h"
#include "tests/sim/order_stream.h"

namespace {

namespace tn = tavro::net;
namespace ts = tavro::sim;

constexpr std::size_t kOrdersPerTurn = 8;
constexpr std::size_t kOrderPool = kOrdersPerTurn * 1024;
constexpr std::size_t kSnapshotBytes = 64u << 20;

std::vector<ts::Command> order_pool(const ts::World& world) {
    tavro::sim::fixture::OrderStream stream(91);
    std::vector<ts::Command> out;
    out.reserve(kOrderPool);
    for (std::size_t i = 0; i < kOrderPool; ++i) out.push_back(stream.next(world));
    return out;
}

// A client welcomed by the test, which plays the host on peer 1 of its
// listening transport, and running the sample from frame 0.
struct JoinedClient {
    tn::fixture::MemoryNetwork network;
    std::unique_ptr<halvkit::net::Transport> host = network.listen("h");
    tavro_bench::RunningSample sample;
    std::unique_ptr<tn::ClientSession> client;
    std::vector<halvkit::net::TransportEvent> seen;
    std::size_t link = 0;

    explicit JoinedClient(bool paused) {
        if (!sample.error.empty()) return;
        tn::Hello hello;
        hello.name = "Anna";
        auto connection = network.connect("h", "10.0.0.2");
        link = connection.link;
        client = std::make_unique<tn::ClientSession>(
            std::move(connection.transport), std::move(hello),
            [this](std::span<const std::uint8_t>) { return sample.simulation.get(); }, tn::SessionConfig{});
        client->update(16, {});
        send(tn::Welcome{tn::kProtocol, 1, 77});
        client->update(16, {});
        tn::Lobby lobby;
        lobby.running = true;
        send(lobby);
        send(tn::Snapshot{1, 0, 1, paused, {1, 2, 3}});
        client->update(16, {});
        drain();
        (void)client->take_events();
    }
    bool ready() const { return client && client->simulation != nullptr && !client->ended; }
    void send(const tn::Message& message) { host->send(1, tn::encode(message)); }
    void drain() {
        seen.clear();
        host->poll(seen);
    }
};

// Each iteration runs kBatch frames; the host's side of them (encoding and
// sending the Turns, taking the reports) happens outside the timing: the
// Turns wait on the held link and one is let through before each update.
constexpr std::uint64_t kBatch = 64;

void BM_ClientFrame_kit(benchmark::State& state) {
    JoinedClient joined(false);
    if (!joined.ready()) return state.SkipWithError("the client did not join");
    const std::vector<ts::Command> pool = order_pool(*joined.sample.world);
    // Every Turn of the run is encoded before it, so that between batches
    // the host's side only queues them: its encoding would leave the caches
    // colder for the client's frames than the twin ever finds them.
    const std::uint64_t start = joined.client->confirmed;
    std::vector<std::vector<std::uint8_t>> turns;
    const auto frames = static_cast<std::size_t>(state.max_iterations) * kBatch;
    turns.reserve(frames);
    for (std::size_t i = 0, next = 0; i < frames; ++i, next = (next + kOrdersPerTurn) % kOrderPool) {
        const std::uint64_t frame = start + i;
        tn::Turn turn{frame, frame + 1, 0, {}};
        turn.frames.push_back({frame,
                               {pool.begin() + static_cast<std::ptrdiff_t>(next),
                                pool.begin() + static_cast<std::ptrdiff_t>(next + kOrdersPerTurn)}});
        turns.push_back(tn::encode(turn));
    }
    for (auto _ : state) {
        state.PauseTiming();
        joined.network.hold(joined.link, false);
        joined.drain();
        joined.network.hold(joined.link, true);
        const std::uint64_t first = joined.client->confirmed;
        if (first - start + kBatch > turns.size()) return state.SkipWithError("more frames than Turns made");
        for (std::uint64_t i = 0; i < kBatch; ++i) joined.host->send(1, turns[first - start + i]);
        state.ResumeTiming();
        for (std::uint64_t i = 0; i < kBatch; ++i) {
            joined.network.pass_to_client(joined.link, 1);
            joined.client->update(tn::kFrameMs, {});
        }
        if (joined.client->frame != first + kBatch) return state.SkipWithError("the frames did not run");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

void BM_ClientFrame_reference(benchmark::State& state) {
    tavro_bench::RunningSample twin;
    if (!twin.error.empty()) return state.SkipWithError(twin.error.c_str());
    const std::vector<ts::Command> pool = order_pool(*twin.world);
    const tn::SessionConfig config;
    std::size_t next = 0;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        for (std::uint64_t batch = 0; batch < kBatch; ++batch) {
            ts::Simulation& simulation = *twin.simulation;
            const std::uint64_t tick = simulation.clock_ms / tn::kFrameMs;
            for (std::size_t i = 0; i < kOrdersPerTurn; ++i) simulation.schedule(tick, pool[next + i]);
            next = (next + kOrdersPerTurn) % kOrderPool;
            simulation.tick();
            ++frame;
            if (frame % tn::hash_period(config.hash_interval, simulation.speed) == 0)
                benchmark::DoNotOptimize(simulation.state_hash());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

// Frames whose number the hash period divides are run outside the timing.
void BM_PausedFrame(benchmark::State& state) {
    JoinedClient joined(true);
    if (!joined.ready()) return state.SkipWithError("the client did not join");
    const tn::SessionConfig config;
    for (auto _ : state) {
        const std::uint64_t frame = joined.client->confirmed;
        const bool hashed =
            (frame + 1) % tn::hash_period(config.hash_interval, joined.sample.simulation->speed) == 0;
        if (hashed) state.PauseTiming();
        joined.send(tn::Turn{frame, frame + 1, 0, {}});
        joined.client->update(tn::kFrameMs, {});
        joined.drain();
        if (hashed) state.ResumeTiming();
        if (joined.client->frame != frame + 1) return state.SkipWithError("the frame did not run");
    }
}

// Reading a Turn of 8 orders into the kept one, as the client does, against
// copying the same orders into a kept list.
void BM_TurnRead_kit(benchmark::State& state) {
    tavro_bench::RunningSample sample;
    if (!sample.error.empty()) return state.SkipWithError(sample.error.c_str());
    const std::vector<ts::Command> pool = order_pool(*sample.world);
    std::vector<std::vector<std::uint8_t>> messages;
    for (std::size_t next = 0; next < kOrderPool; next += kOrdersPerTurn) {
        const std::uint64_t frame = next / kOrdersPerTurn;
        tn::Turn turn{frame, frame + 1, 0, {}};
        turn.frames.push_back({frame,
                               {pool.begin() + static_cast<std::ptrdiff_t>(next),
                                pool.begin() + static_cast<std::ptrdiff_t>(next + kOrdersPerTurn)}});
        messages.push_back(tn::encode(turn));
    }
    tn::Turn kept;
    std::size_t next = 0;
    for (auto _ : state) {
        if (!tn::decode(messages[next], kept)) return state.SkipWithError("the turn did not read");
        benchmark::DoNotOptimize(kept.frames.data());
        next = (next + 1) % messages.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_TurnRead_reference(benchmark::State& state) {
    tavro_bench::RunningSample sample;
    if (!sample.error.empty()) return state.SkipWithError(sample.error.c_str());
    const std::vector<ts::Command> pool = order_pool(*sample.world);
    std::vector<ts::Command> kept;
    std::size_t next = 0;
    for (auto _ : state) {
        kept.clear();
        const auto from = pool.begin() + static_cast<std::ptrdiff_t>(next);
        kept.insert(kept.end(), from, from + static_cast<std::ptrdiff_t>(kOrdersPerTurn));
        benchmark::DoNotOptimize(kept.data());
        next = (next + kOrdersPerTurn) % kOrderPool;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return out;
}

void BM_SnapshotParts_kit(benchmark::State& state) {
    JoinedClient joined(false);
    if (!joined.ready()) return state.SkipWithError("the client did not join");
    std::uint32_t load = 2;
    const std::vector<std::uint8_t> game = pattern(kSnapshotBytes);
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::uint8_t> message = tn::encode(tn::Snapshot{load++, 0, 1, false, game});
        for (const auto& packet : tn::packets(message)) joined.host->send(1, packet);
        state.ResumeTiming();
        // The joined message is handled at the start of the next update.
        for (int i = 0; i < 4 && joined.client->load_number != load - 1; ++i) joined.client->update(16, {});
        if (joined.client->load_number != load - 1) return state.SkipWithError("the snapshot did not load");
        state.PauseTiming();
        joined.drain();
        (void)joined.client->take_events();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSnapshotBytes));
}

void BM_SnapshotParts_reference(benchmark::State& state) {
    const std::vector<std::uint8_t> game = pattern(kSnapshotBytes);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(game.begin(), game.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSnapshotBytes));
}

// Both run the same frames of the game from its start, which cost more as it grows.
BENCHMARK(BM_ClientFrame_kit)->Name("ClientFrame/kit")->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientFrame_reference)
    ->Name("ClientFrame/reference")
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnRead_kit)->Name("TurnRead/kit")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TurnRead_reference)->Name("TurnRead/reference")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PausedFrame)->Name("PausedFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotParts_kit)->Name("SnapshotParts/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotParts_reference)->Name("SnapshotParts/reference")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"PausedFrame", "a paused frame's session cost", 0.015}});
}
