// The tutorial on the scaled game: chapter 1's facts, which walk the roads
// from the home Kontor over the largest settled island, may take 2 ms; the
// facts and the step of every other chapter 0.1 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/hud/tutorial.h"
#include "bench/scaled_game.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace ts = tavro::sim;

constexpr std::uint32_t kWeaver = 20507;

// The scaled game with a weaver's hut in the far corner of the largest
// settled island's first city, so that the road search has a site to look for.
struct TutorialGame : tavro_bench::ScaledGame {
    std::unique_ptr<ts::Simulation> game;
    std::optional<tp::Tutorial::CityRef> home;
    std::uint8_t player = 0;

    TutorialGame() {
        if (!world) return;
        std::uint64_t largest = 0;
        for (const ts::City& city : world->cities) {
            const ts::IslandMap& map = world->islands[city.island].map;
            const std::uint64_t area = std::uint64_t{map.width} * map.height;
            if (!city.kontor_x || area <= largest) continue;
            largest = area;
            home = tp::Tutorial::CityRef{city.island, city.number};
            player = city.owner;
        }
        const ta::BuildingType* weaver = buildings.by_id(kWeaver);
        if (!home || weaver == nullptr) {
            error = "no settled island or no weaver's hut";
            return;
        }
        ts::IslandMap& map = world->islands[home->island].map;
        (void)map.load(*weaver, static_cast<std::int32_t>(map.width) - 6,
                       static_cast<std::int32_t>(map.height) - 6, 0, 0, player, home->number, false, 0);
        game = std::make_unique<ts::Simulation>(*world, buildings, figures, ts::Rules{},
                                                ts::Simulation::Parts{});
    }

    tp::Tutorial tutorial(std::uint8_t chapter) const {
        tp::Tutorial t(chapter);
        t.start(*world, player);
        t.home = home;
        return t;
    }
};

TutorialGame& shared_game() {
    static TutorialGame game;
    return game;
}

void BM_SettlementFacts(benchmark::State& state) {
    TutorialGame& g = shared_game();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    const tp::Tutorial t = g.tutorial(1);
    const tp::TutorialView view;
    for (auto _ : state) benchmark::DoNotOptimize(t.facts(view, *g.game, g.buildings, g.figures, g.player));
}
BENCHMARK(BM_SettlementFacts)->Unit(benchmark::kMillisecond);

void BM_ChapterFactsAndStep(benchmark::State& state) {
    TutorialGame& g = shared_game();
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    const auto chapter = static_cast<std::uint8_t>(state.range(0));
    tp::Tutorial t = g.tutorial(chapter);
    tp::TutorialView view;
    view.page = chapter == 3 || chapter == 4 ? 1 : 2;
    view.shows = 1;
    view.ship = t.ships.empty() ? 0 : t.ships.front();
    for (auto _ : state) {
        const tp::TutorialFacts facts = t.facts(view, *g.game, g.buildings, g.figures, g.player);
        benchmark::DoNotOptimize(t.step(view, facts));
        t.finished = false;
    }
}
BENCHMARK(BM_ChapterFactsAndStep)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
