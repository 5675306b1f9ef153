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
#include "tests/sim/world_fixture.h"

namespace {

namespace ta = tavro::assets;
namespace tp = tavro::app;
namespace ts = tavro::sim;

constexpr std::uint32_t kWeaver = 20507;

// The scaled game with the largest settled island's city as the home, given
// a Kontor where it has none, and a weaver's hut in the island's far corner,
// so that the road search has a site to look for.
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
            if (area <= largest) continue;
            largest = area;
            home = tp::Tutorial::CityRef{city.island, city.number};
            player = city.owner;
        }
        if (!home || !give_kontor()) {
            error = "no settled island or no Kontor";
            return;
        }
        // The sample's table has no weaver's hut of that id: one is added
        // after its last type, which leaves the game's buildings as they are.
        if (buildings.by_id(kWeaver) == nullptr) {
            tavro::sim::fixture::TableBuilder more(std::move(buildings));
            more.add(kWeaver, 2, 2, tavro::sim::fixture::kKindBuilding, 1);
            buildings = std::move(more.table);
        }
        const ta::BuildingType* weaver = buildings.by_id(kWeaver);
        ts::IslandMap& map = world->islands[home->island].map;
        (void)map.load(*weaver, static_cast<std::int32_t>(map.width) - 6,
                       static_cast<std::int32_t>(map.height) - 6, 0, 0, player, home->number, false, 0);
        game = std::make_unique<ts::Simulation>(*world, buildings, figures, ts::Rules{},
                                                ts::Simulation::Parts{});
    }

    // The home city's Kontor, where the scaled game has none: on the
    // city's first tile in the middle rows of its island.
    bool give_kontor() {
        ts::City& city = *world->city(home->island, home->number);
        if (city.kontor_x && city.kontor_y) return true;
        const ta::BuildingType* kontor = nullptr;
        for (const ta::BuildingType& type : buildings.types) {
            if (type.production_kind == 8 && kontor == nullptr) kontor = &type;
        }
        if (kontor == nullptr) return false;
        ts::IslandMap& map = world->islands[home->island].map;
        for (std::uint32_t y = map.height / 2; y + 2 < map.height; ++y) {
            for (std::uint32_t x = 0; x + 2 < map.width; ++x) {
                if (map.cell(x, y).city != home->number) continue;
                if (!map.load(*kontor, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0,
                              player, home->number, false, 0)
                         .ok())
                    continue;
                city.kontor_x = static_cast<std::uint16_t>(x);
                city.kontor_y = static_cast<std::uint16_t>(y);
                return true;
            }
        }
        return false;
    }

    tp::Tutorial tutorial(std::uint8_t chapter) const {
        tp::Tutorial t(chapter);
        t.start(*world, player);
        t.home = home;
        return t;
    }
};

TutorialGame& shared_tutorial_game() {
    static TutorialGame game;
    return game;
}

void BM_SettlementFacts(benchmark::State& state) {
    TutorialGame& g = shared_tutorial_game();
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
    TutorialGame& g = shared_tutorial_game();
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
