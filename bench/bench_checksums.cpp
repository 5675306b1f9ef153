// CRC-32, XXH64 and SHA-256 of the kit over 64 MiB, each beside its reference
// library in the same run. CRC-32 is measured as crc32 chooses (folding where
// the processor can) and by the table method it falls back to.
#include <openssl/sha.h>
#include <xxhash.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "bench/compare.h"
#include "halvkit/core/checksums.h"

namespace {

// 64 << 20 is 67,108,864 bytes, or 64 MiB. The fixed seed gives the kit and the libraries the same
// bytes in every run.
const std::vector<std::uint8_t>& input() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> v(64u << 20);
        std::mt19937_64 rng(1);
        // Draws a whole 64-bit number for each byte and keeps its low 8 bits; slow, but done once.
        for (auto& b : v) b = static_cast<std::uint8_t>(rng());
        return v;
    }();
    return data;
}

// Called after the loop, when the iteration count is final; the library turns the total into bytes
// a second.
void set_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input().size()));
}

void crc32_kit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(halvkit::core::crc32(input()));
    set_bytes(state);
}
// The leading :: picks zlib's function, which starts from 0 here. Its length type is narrower than
// size_t on 64-bit systems, but 64 MiB fits.
void crc32_reference(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(::crc32(0, input().data(), static_cast<uInt>(input().size())));
    set_bytes(state);
}
// Names the table method outright, so the processor's abilities do not change what is measured.
void crc32_table_kit(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            halvkit::core::detail::crc32_by(halvkit::core::detail::Crc32Method::table, input()));
    }
    set_bytes(state);
}
void xxh64_kit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(halvkit::core::xxh64(input(), 0));
    set_bytes(state);
}
void xxh64_reference(benchmark::State& state) {
    // Seed 0, the same as on the kit's side.
    for (auto _ : state) benchmark::DoNotOptimize(XXH64(input().data(), input().size(), 0));
    set_bytes(state);
}
void sha256_kit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(halvkit::core::sha256(input()));
    set_bytes(state);
}
void sha256_reference(benchmark::State& state) {
    // One buffer outside the loop, overwritten in each round.
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    for (auto _ : state) {
        ::SHA256(input().data(), input().size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    set_bytes(state);
}

}  // namespace

BENCHMARK(crc32_kit)->Name("crc32/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(crc32_reference)->Name("crc32/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(crc32_table_kit)->Name("crc32_table_method/kit")->Unit(benchmark::kMillisecond);
// The same zlib function as above under a second name, so that the table method has a partner of
// its own.
BENCHMARK(crc32_reference)->Name("crc32_table_method/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(xxh64_kit)->Name("xxh64/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(xxh64_reference)->Name("xxh64/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(sha256_kit)->Name("sha256/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(sha256_reference)->Name("sha256/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    input();  // made before any timing starts
    return tavro_bench::run_and_compare(argc, argv);
}
