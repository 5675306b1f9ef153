// The hosting side's lockstep over an in-memory link, on the running sample:
// one host update with 8 seated peers each sending a CommandBatch of 20
// mixed orders for its own party, the frame's run_frame left out (the host's
// clock is moved on outside the timing), against decoding the same eight
// batches and encoding their 160 orders as one Turn with the codec alone
// (target: at most 2.5 times as long); and close_frame re-admitting 960
// waiting orders of eight seats (at most 200 µs).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "bench/compare.h"
#include "bench/running_sample.h"
#include "net/codec.h"
#include "net/host_session.h"
#include "net/identity.h"
#include "sim/orders/command_codec.h"
#include "tests/net/memory_network.h"
#include "tests/sim/order_stream.h"

namespace {

namespace tn = tavro::net;
namespace ts = tavro::sim;

constexpr std::size_t kPeers = 8;
constexpr std::size_t kOrdersPerBatch = 20;
// Batches per peer, sent in turn, so that no update sees the same orders.
constexpr std::size_t kBatches = 64;
constexpr std::size_t kWaiting = 960;

// Mixed orders of every kind a player may send, given for `seat`.
std::vector<ts::Command> orders_for(ts::fixture::OrderStream& stream, const ts::World& world,
                                    std::uint8_t seat, std::size_t count) {
    std::vector<ts::Command> out;
    while (out.size() < count) {
        ts::Command order = stream.next(world);
        std::visit(
            [seat](auto& o) {
                if constexpr (requires { o.player = seat; }) o.player = seat;
            },
            order);
        if (tn::command_player(order) != seat) continue;
        // The host passes these on only a few times a second.
        if (std::holds_alternative<ts::PlayerControl>(order) ||
            std::holds_alternative<ts::GameSpeedOrder>(order) ||
            std::holds_alternative<ts::PlayerRename>(order)) {
            continue;
        }
        out.push_back(std::move(order));
    }
    return out;
}

// A host of the running sample at seat 0 and eight peers at seats 1 to 8,
// taken as running players without a handshake: the sample has fewer
// parties, and the host's bookkeeping does not ask the world for a seat.
struct HostTable {
    tn::fixture::MemoryNetwork network;
    tavro_bench::RunningSample sample;
    std::unique_ptr<tn::HostSession> host;
    std::vector<std::unique_ptr<halvkit::net::Transport>> peers;
    std::vector<halvkit::net::TransportEvent> seen;

    HostTable() {
        if (!sample.error.empty()) return;
        std::uint64_t next = 900;
        host = std::make_unique<tn::HostSession>(network.listen("h"), *sample.simulation, sample.buildings, 0,
                                                 "Hosta", 0, tn::SessionConfig{},
                                                 [next]() mutable { return next++; });
        for (std::size_t i = 0; i < kPeers; ++i) {
            peers.push_back(network.connect("h", "10.0.0." + std::to_string(i + 2)).transport);
        }
        host->update(0, {});
        for (std::size_t i = 0; i < host->peers.size(); ++i) {
            tn::HostSession::Peer& peer = *host->peers[i];
            peer.admitted = true;
            peer.seat = static_cast<std::uint8_t>(i + 1);
            peer.name = "P" + std::to_string(i + 1);
            peer.state = 2;
        }
        host->roster_now = true;
        host->update(0, {});
        drain();
    }
    bool ready() const { return host != nullptr && host->peers.size() == kPeers; }
    // Takes what the peers got; the orders that reached the first in Turns.
    std::size_t drain() {
        std::size_t orders = 0;
        for (auto& peer : peers) {
            seen.clear();
            peer->poll(seen);
            if (peer != peers.front()) continue;
            for (const halvkit::net::TransportEvent& event : seen) {
                const std::optional<tn::Message> message = tn::decode(event.bytes);
                if (const tn::Turn* turn = message ? std::get_if<tn::Turn>(&*message) : nullptr) {
                    for (const tn::FrameCommands& f : turn->frames) orders += f.commands.size();
                }
            }
        }
        return orders;
    }
};

// The encoded batches: kBatches per peer.
std::vector<std::vector<std::vector<std::uint8_t>>> batches(const ts::World& world) {
    ts::fixture::OrderStream stream(57);
    std::vector<std::vector<std::vector<std::uint8_t>>> out(kPeers);
    for (std::size_t p = 0; p < kPeers; ++p) {
        for (std::size_t b = 0; b < kBatches; ++b) {
            const auto seat = static_cast<std::uint8_t>(p + 1);
            out[p].push_back(tn::encode(tn::CommandBatch{orders_for(stream, world, seat, kOrdersPerBatch)}));
        }
    }
    return out;
}

void BM_HostUpdate_kit(benchmark::State& state) {
    HostTable table;
    if (!table.ready()) return state.SkipWithError("the host did not start");
    const auto sent = batches(*table.sample.world);
    tn::HostSession& host = *table.host;
    const auto no_frames = [] { return false; };
    std::size_t round = 0;
    std::size_t passed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        passed += table.drain();
        for (std::size_t p = 0; p < kPeers; ++p) {
            table.peers[p]->send(0, sent[p][round % kBatches]);
            table.peers[p]->flush();
        }
        ++round;
        // The frame ran: the host's clock and every peer's progress move on.
        ++host.frame;
        for (const auto& peer : host.peers) peer->frame = host.frame;
        state.ResumeTiming();
        host.update(tn::kFrameMs, no_frames);
    }
    if (host.peers.size() != kPeers || host.closed < round) state.SkipWithError("the host lost its peers");
    // Orders the Turns carried per update: all 160 unless a seat's work share held some back.
    state.counters["orders"] = static_cast<double>(passed) / static_cast<double>(round);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPeers * kOrdersPerBatch));
}

void BM_HostUpdate_reference(benchmark::State& state) {
    tavro_bench::RunningSample sample;
    if (!sample.error.empty()) return state.SkipWithError(sample.error.c_str());
    const auto sent = batches(*sample.world);
    std::size_t round = 0;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        std::vector<ts::Command> orders;
        for (std::size_t p = 0; p < kPeers; ++p) {
            std::optional<tn::Message> batch = tn::decode(sent[p][round % kBatches]);
            if (!batch) return state.SkipWithError("a batch did not decode");
            for (ts::Command& order : std::get<tn::CommandBatch>(*batch).commands)
                orders.push_back(std::move(order));
        }
        ++round;
        const std::vector<std::uint8_t> bytes =
            tn::encode(tn::Turn{frame, frame + 1, 2, {{frame, std::move(orders)}}});
        benchmark::DoNotOptimize(bytes.data());
        ++frame;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPeers * kOrdersPerBatch));
}

// 960 orders of eight seats waiting, the open frame empty: close_frame takes
// each seat's share into the new open frame and the rest waits again.
void BM_CloseFrame(benchmark::State& state) {
    HostTable table;
    if (!table.ready()) return state.SkipWithError("the host did not start");
    tn::HostSession& host = *table.host;
    ts::fixture::OrderStream stream(71);
    std::deque<tn::HostSession::Waiting> queued;
    for (std::size_t i = 0; i < kWaiting; ++i) {
        const auto seat = static_cast<std::uint8_t>(1 + i % kPeers);
        ts::Command order = orders_for(stream, *table.sample.world, seat, 1).front();
        const std::optional<std::size_t> size = ts::command_size(order);
        queued.push_back({seat, size.value_or(0), std::move(order)});
    }
    for (auto _ : state) {
        state.PauseTiming();
        host.waiting = queued;
        host.open_frame.clear();
        host.open_work = 0;
        host.open_bytes = 0;
        host.frames.clear();
        host.first_frame = host.closed;
        host.allowances.assign(kPeers + 1, tn::HostSession::Allowance{});
        for (std::size_t s = 1; s <= kPeers; ++s) host.allowances[s].waiting = kWaiting / kPeers;
        state.ResumeTiming();
        host.close_frame();
        benchmark::DoNotOptimize(host.open_frame.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kWaiting));
}

BENCHMARK(BM_HostUpdate_kit)->Name("HostUpdate/kit")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostUpdate_reference)->Name("HostUpdate/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloseFrame)->Name("CloseFrame")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"CloseFrame", "close_frame re-admitting 960 waiting orders", 0.2}});
}
