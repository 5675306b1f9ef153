// zlib_inflate of the kit beside a bare uncompress() of the same stream into
// a buffer of the known size, for 1 KB, 1 MB and 64 MB of data.
#include <malloc.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/compare.h"
#include "halvkit/core/zlib_stream.h"

namespace {

struct Input {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> packed;
};

// Words from a small vocabulary with random numbers between them: packs to
// about a third, like savegames and text.
const Input& input(std::size_t size) {
    static std::vector<std::pair<std::size_t, Input>> cache;
    for (const auto& [n, in] : cache) {
        if (n == size) return in;
    }
    static const char* const kWords[] = {"mill ",  "farm ",  "harbour ", "ship ",
                                         "cloth ", "tools ", "grain ",   "wood "};
    Input in;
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
    cache.emplace_back(size, std::move(in));
    return cache.back().second;
}

void inflate_kit(benchmark::State& state) {
    const Input& in = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto r = halvkit::core::zlib_inflate(in.packed, in.data.size());
        if (!r.ok()) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.data.size()));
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

BENCHMARK(inflate_kit)->Name("zlib_inflate_1KB/kit")->Arg(1 << 10);
BENCHMARK(inflate_reference)->Name("zlib_inflate_1KB/reference")->Arg(1 << 10);
BENCHMARK(inflate_kit)->Name("zlib_inflate_1MB/kit")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(inflate_reference)->Name("zlib_inflate_1MB/reference")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(inflate_kit)->Name("zlib_inflate_64MB/kit")->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(inflate_reference)
    ->Name("zlib_inflate_64MB/reference")
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Freed memory stays in the process for the next iteration, for the kit
    // and the reference alike. Where first touches of fresh pages are slow
    // (virtual machines), they would otherwise swamp what is measured.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Grow the heap once, so that whichever side runs first does not pay for
    // the first touch of pages the other then reuses.
    {
        std::vector<std::uint8_t> warm(std::size_t{256} << 20, 1);
        benchmark::DoNotOptimize(warm.data());
    }
    return tavro_bench::run_and_compare(argc, argv);
}
