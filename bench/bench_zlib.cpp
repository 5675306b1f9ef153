// zlib_inflate of the kit beside a bare uncompress() of the same stream into
// a buffer of the known size, for 1 KB, 1 MB and 64 MB of data. The kit
// reserves the whole size at once, as for a size its caller has bounded; the
// "as_data_comes" pair shows what the growth rule for untrusted sizes costs.
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "bench/compare.h"
#include "halvkit/core/zlib_stream.h"

namespace {

namespace hc = halvkit::core;

struct Input {
    std::size_t size = 0;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> packed;
};

// Words from a small vocabulary with random numbers between them: packs to
// about a third, like savegames and text.
Input make_input(std::size_t size) {
    static const char* const kWords[] = {"mill ",  "farm ",  "harbour ", "ship ",
                                         "cloth ", "tools ", "grain ",   "wood "};
    Input in;
    in.size = size;
    std::mt19937 rng(static_cast<unsigned>(size));
    while (in.data.size() < size) {
        const char* w = kWords[rng() % 8];
        while (*w != 0 && in.data.size() < size) in.data.push_back(static_cast<std::uint8_t>(*w++));
        if (in.data.size() < size) in.data.push_back(static_cast<std::uint8_t>('0' + rng() % 10));
    }
    uLongf length = compressBound(in.data.size());
    in.packed.resize(length);
    compress2(in.packed.data(), &length, in.data.data(), in.data.size(), 6);
    in.packed.resize(length);
    return in;
}

constexpr std::size_t kSizes[] = {1 << 10, 1 << 20, 64 << 20};

// Made in main, before any timing starts.
std::vector<Input>& inputs() {
    static std::vector<Input> all;
    return all;
}

const Input& input(std::size_t size) {
    for (const Input& in : inputs()) {
        if (in.size == size) return in;
    }
    std::abort();
}

void inflate_kit(benchmark::State& state, hc::InflateReserve reserve) {
    const Input& in = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto r = hc::zlib_inflate(in.packed, in.data.size(), reserve);
        if (!r.ok()) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.data.size()));
}

void inflate_whole(benchmark::State& state) {
    inflate_kit(state, hc::InflateReserve::whole);
}

void inflate_as_data_comes(benchmark::State& state) {
    inflate_kit(state, hc::InflateReserve::as_data_comes);
}

void inflate_reference(benchmark::State& state) {
    const Input& in = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint8_t> out(in.data.size());
        uLongf length = out.size();
        if (uncompress(out.data(), &length, in.packed.data(), in.packed.size()) != Z_OK) {
            state.SkipWithError("uncompress failed");
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.data.size()));
}

}  // namespace

BENCHMARK(inflate_whole)->Name("zlib_inflate_1KB/kit")->Arg(1 << 10);
BENCHMARK(inflate_reference)->Name("zlib_inflate_1KB/reference")->Arg(1 << 10);
BENCHMARK(inflate_whole)->Name("zlib_inflate_1MB/kit")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(inflate_reference)->Name("zlib_inflate_1MB/reference")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(inflate_whole)->Name("zlib_inflate_64MB/kit")->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(inflate_reference)
    ->Name("zlib_inflate_64MB/reference")
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(inflate_as_data_comes)
    ->Name("zlib_inflate_64MB_as_data_comes/kit")
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(inflate_reference)
    ->Name("zlib_inflate_64MB_as_data_comes/reference")
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    for (const std::size_t size : kSizes) inputs().push_back(make_input(size));
    return tavro_bench::run_and_compare(argc, argv);
}
