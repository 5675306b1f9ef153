// The editor's check page on the largest map (4096 x 4096 cells, 500
// islands, 12 players with a city each). The start areas take the world's
// preview once and then work per island and start: at most 1.5 times the
// preview alone, measured in the same run. The limits of Halvoria's game: at
// most 1 ms. The problems of 16 missions: at most 100 us.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/compare.h"
#include "bench/island_world.h"
#include "editor/original_limits.h"
#include "editor/scenario_checks.h"
#include "sim/generation/world_preview.h"
#include "sim/world/world.h"

// Named apart: the benchmarks' sources are also checked in batches.
namespace editor_checks {

using tavro::sim::Mission;
using tavro::sim::Player;
using tavro::sim::PlayerKind;
using tavro::sim::PlayerState;

constexpr std::size_t kPlayers = 12;
constexpr std::size_t kMissions = 16;

// The player slots of a map of twelve: 0 to 3 and 7 to 14, blank seats of
// the parties between them.
constexpr std::uint8_t kSlots[kPlayers] = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14};

// Every mission asks for islands, goods, players to defeat and opponents,
// and may be lost by its cities; each of the twelve players holds one.
Mission mission(std::size_t i) {
    Mission m;
    m.goals = 1u << 5 | 1u << 9 | 1u << 10 | 1u << 12 | 1u << 13 | 1u << 14 | 1u << 15 | 1u << 4;
    m.losses = 2;
    m.cities = 3;
    m.defeated = static_cast<std::uint16_t>(1 + i % 12);
    m.defeat = {kSlots[i % kPlayers], kSlots[(i + 1) % kPlayers]};
    m.target = i % 3 == 0 ? std::uint8_t{255} : kSlots[(i + 2) % kPlayers];
    m.protected_cities = 2;
    m.goods[0] = {static_cast<std::uint8_t>(2 + i % 30), 320};
    m.goods[1] = {10, 640};
    m.islands[0].resource = i % 2 == 0 ? std::uint8_t{3} : std::uint8_t{47};
    m.islands[1].resource = 2;
    return m;
}

struct CheckedWorld : tavro_bench::IslandWorld {
    CheckedWorld() {
        world.players.resize(kSlots[kPlayers - 1] + 1);
        for (Player& seat : world.players) seat.state = PlayerState::gone;
        for (std::size_t p = 0; p < kPlayers; ++p) {
            Player& player = world.players[kSlots[p]];
            player.kind = p % 3 == 0 ? PlayerKind::human : PlayerKind::computer;
            player.state = PlayerState::active;
            player.colour = kSlots[p];
            player.mission = static_cast<std::uint8_t>(p);
            tavro::sim::City city;
            city.island = static_cast<std::uint16_t>(p * 41);
            city.owner = kSlots[p];
            city.kontor_x = 50;
            city.kontor_y = 50;
            world.add_city(city);
        }
        for (std::size_t i = 0; i < world.islands.size(); ++i) {
            tavro::sim::WorldIsland& island = world.islands[i];
            island.fertility = static_cast<std::uint32_t>(1u << (1 + i % 6) | 1u << (1 + i % 5));
            if (i % 4 == 0) island.deposits.push_back({2, 10, 10, {}, 0, 100});
            if (i % 9 == 0) {
                const std::uint16_t left = i % 18 == 0 ? 0 : 100;  // every other gold deposit used up
                island.deposits.push_back({3, 20, 20, {}, 0, left});
            }
        }
        for (std::size_t i = 0; i < kMissions; ++i) world.missions.push_back(mission(i));
    }
};

CheckedWorld& checked_world() {
    static CheckedWorld f;
    return f;
}

void start_areas_kit(benchmark::State& state) {
    const CheckedWorld& f = checked_world();
    for (auto _ : state) {
        const std::vector<tavro::editor::StartArea> areas = tavro::editor::start_areas(f.world, f.table);
        benchmark::DoNotOptimize(areas.data());
    }
}

void start_areas_reference(benchmark::State& state) {
    const CheckedWorld& f = checked_world();
    for (auto _ : state) {
        const tavro::sim::WorldPreview preview = tavro::sim::preview_of(f.world, f.table);
        benchmark::DoNotOptimize(preview.tiles.data());
    }
}

void original_limit_problems(benchmark::State& state) {
    const CheckedWorld& f = checked_world();
    for (auto _ : state) {
        const std::vector<tavro::editor::LimitProblem> problems =
            tavro::editor::original_limit_problems(f.world);
        benchmark::DoNotOptimize(problems.data());
    }
}

void goal_problems(benchmark::State& state) {
    const CheckedWorld& f = checked_world();
    for (auto _ : state) {
        const std::vector<tavro::editor::GoalProblem> problems = tavro::editor::goal_problems(f.world);
        benchmark::DoNotOptimize(problems.data());
    }
}

}  // namespace editor_checks

BENCHMARK(editor_checks::start_areas_kit)->Name("start_areas/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(editor_checks::start_areas_reference)->Name("start_areas/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(editor_checks::original_limit_problems)
    ->Name("original_limit_problems")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(editor_checks::goal_problems)->Name("goal_problems")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"original_limit_problems", "the limits of a 500-island map", 1.0},
                                         {"goal_problems", "the problems of 16 missions", 0.1}});
}
