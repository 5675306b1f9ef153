// Islands of their own shape as the world generator asks for them with every
// landscape value at 100 %: mountains, lakes and lake mountains by the
// generator's formulas, natural coasts, normal forest. Requests are made
// before timing; each size reports the median time per tile of its runs
// (the aim: at most 0.5 µs per tile, so a 1,000 × 1,000 island in 500 ms).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/compare.h"
#include "sim/generation/shapes/island_shape.h"

namespace {

namespace shapes = tavro::sim::shapes;

// What the generator asks of an own island of that size on a landscape with
// every percentage at 100.
shapes::ShapeRequest generator_request(std::uint32_t width, std::uint32_t height, std::uint8_t number) {
    constexpr std::uint32_t kPercent = 100;
    shapes::ShapeRequest r;
    r.width = static_cast<std::uint16_t>(width);
    r.height = static_cast<std::uint16_t>(height);
    r.number = number;
    r.seed = 0x0123456789ABCDEFull;
    const std::uint32_t area = width * height * kPercent;
    r.big_mountains = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, area / 350000));
    r.small_mountains = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (area / 100 + 1000) / 2000));
    if (std::min(width, height) >= 48) {
        const std::uint32_t lakes = std::min<std::uint32_t>(255, width * height * kPercent / 600000);
        r.lakes = static_cast<std::uint8_t>(lakes);
        r.lake_mountains = static_cast<std::uint8_t>(std::min(lakes, (kPercent * lakes + 50) / 100));
    } else {
        r.lakes = 0;
        r.lake_mountains = 255;
    }
    r.coast = shapes::Roughness::natural;
    r.branched = false;
    r.forest = 1;
    r.land_share = 9 * 25 + 335;  // the default landscape's fill
    return r;
}

struct Sized {
    std::uint32_t side = 0;
    std::vector<shapes::ShapeRequest> requests;  // a few islands of the size, taken in turn
};

std::vector<Sized>& inputs() {
    static std::vector<Sized> all;
    return all;
}

void make_shape(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const auto found =
        std::find_if(inputs().begin(), inputs().end(), [side](const Sized& s) { return s.side == side; });
    if (found == inputs().end()) {
        state.SkipWithError("no requests of that size");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(shapes::make_island(found->requests[next]));
        next = (next + 1) % found->requests.size();
    }
    const double tiles = static_cast<double>(side) * side;
    state.counters["time/tile"] = benchmark::Counter(
        tiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(make_shape)
    ->Name("make_island_100x100")
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly();
BENCHMARK(make_shape)
    ->Name("make_island_300x300")
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->DisplayAggregatesOnly();
BENCHMARK(make_shape)
    ->Name("make_island_1000x1000")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(5)
    ->DisplayAggregatesOnly();

int main(int argc, char** argv) {
    for (const std::uint32_t side : {100u, 300u, 1000u}) {
        Sized sized;
        sized.side = side;
        for (std::uint8_t number = 1; number <= 4; ++number)
            sized.requests.push_back(generator_request(side, side, number));
        inputs().push_back(std::move(sized));
    }
    return tavro_bench::run_and_compare(argc, argv);
}
