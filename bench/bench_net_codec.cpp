// Network messages: a Turn of 20 frames of 64 mixed orders encoded and
// decoded, against writing and reading the same orders in one plain loop
// (target: at most 1.3 times as long); decoding a 16 MiB Snapshot, against
// copying its game bytes into a new vector (at most 1.5); and the packets of
// a 64 MiB message, against copying it into a new vector (at most 1.5).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bench/compare.h"
#include "halvkit/core/byte_io.h"
#include "net/codec.h"
#include "sim/orders/command_codec.h"
#include "sim/world/world.h"
#include "tests/sim/order_stream.h"

namespace {

namespace tn = tavro::net;
namespace ts = tavro::sim;

// Gives 20 frames, 1000 to 1019, of 64 orders each, so 1,280 orders. Both Turn benchmarks build
// their orders here, from the same world and the same stream start, and do so before their timed
// loops.
tn::Turn busy_turn() {
    ts::World world(64, 64);
    world.players.resize(4);
    tavro::sim::fixture::OrderStream stream(77);
    tn::Turn turn{1000, 1020, 3, {}};
    for (std::uint64_t frame = 1000; frame < 1020; ++frame) {
        tn::FrameCommands entry{frame, {}};
        for (int i = 0; i < 64; ++i) entry.commands.push_back(stream.next(world));
        turn.frames.push_back(std::move(entry));
    }
    return turn;
}

// Byte i is i * 131 + 7 cut to eight bits: 7, 138, then 269 - 256 = 13. As 131 is odd, any 256
// bytes in a row hold each value once.
std::vector<std::uint8_t> codec_pattern(std::size_t size) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return out;
}

void BM_Turn_kit(benchmark::State& state) {
    // The conversion to a Message happens once, outside the loop, so a pass is one encode and one
    // decode of the bytes it has just made.
    const tn::Message turn = busy_turn();
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = tn::encode(turn);
        std::optional<tn::Message> back = tn::decode(bytes);
        if (!back) state.SkipWithError("the turn did not decode");
        benchmark::DoNotOptimize(back);
    }
}

void BM_Turn_reference(benchmark::State& state) {
    std::vector<ts::Command> orders;
    // The range is a member of the returned Turn, which keeps the whole temporary alive through
    // the loop. The orders end up in one list in frame order, without their frame numbers.
    for (const auto& frame : busy_turn().frames)
        orders.insert(orders.end(), frame.commands.begin(), frame.commands.end());
    for (auto _ : state) {
        halvkit::core::ByteWriter out;
        for (const ts::Command& order : orders) ts::write_command(out, order);
        halvkit::core::ByteReader in(out.bytes);
        std::vector<ts::Command> back;
        back.reserve(orders.size());
        // read_command gives nothing when an order cannot be read. Leaving the loop then avoids
        // waiting on bytes that might never be used up, and the count below reports the loss.
        while (in.remaining() > 0) {
            std::optional<ts::Command> order = ts::read_command(in);
            if (!order) break;
            back.push_back(std::move(*order));
        }
        if (back.size() != orders.size()) state.SkipWithError("the orders did not read back");
        benchmark::DoNotOptimize(back.data());
    }
}

constexpr std::size_t kCodecSnapshotBytes = 16u << 20;
constexpr std::size_t kLongMessage = 64u << 20;

void BM_Snapshot_kit(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes =
        tn::encode(tn::Snapshot{1, 2, 3, false, codec_pattern(kCodecSnapshotBytes)});
    for (auto _ : state) {
        std::optional<tn::Message> back = tn::decode(bytes);
        if (!back) state.SkipWithError("the snapshot did not decode");
        benchmark::DoNotOptimize(back);
    }
    // Only the game bytes are counted, not the fields encoded with them, so this rate and the
    // reference's have the same base.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCodecSnapshotBytes));
}

void BM_Snapshot_reference(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes =
        tn::encode(tn::Snapshot{1, 2, 3, false, codec_pattern(kCodecSnapshotBytes)});
    // Takes the last 16,777,216 bytes of the message as the game. That holds only while encode
    // writes those bytes unchanged and at the end; a field added after them would shift the view,
    // though the amount copied would stay the same.
    const std::span<const std::uint8_t> game = std::span(bytes).subspan(bytes.size() - kCodecSnapshotBytes);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(game.begin(), game.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCodecSnapshotBytes));
}

void BM_Packets_kit(benchmark::State& state) {
    const std::vector<std::uint8_t> message = codec_pattern(kLongMessage);
    for (auto _ : state) {
        // The list and its packets are freed within each pass, as the reference's copy is, so both
        // timings include allocation and release.
        std::vector<std::vector<std::uint8_t>> out = tn::packets(message);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLongMessage));
}

void BM_Packets_reference(benchmark::State& state) {
    const std::vector<std::uint8_t> message = codec_pattern(kLongMessage);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(message.begin(), message.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLongMessage));
}

BENCHMARK(BM_Turn_kit)->Name("Turn/kit")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Turn_reference)->Name("Turn/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Snapshot_kit)->Name("Snapshot/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snapshot_reference)->Name("Snapshot/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Packets_kit)->Name("Packets/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Packets_reference)->Name("Packets/reference")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
