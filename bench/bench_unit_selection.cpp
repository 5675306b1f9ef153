// The unit selection's work that grows with the units on the map: a dragged
// box over 10,000 candidates, the prune of 4,096 selected units that all stay
// (run as the map input follows the selection each frame), and a formation of
// 4,096 soldiers, which stand in blocks behind each other.
#include <cstdint>
#include <vector>

#include "assets/figure_table.h"
#include "bench/compare.h"
#include "sim/world/world.h"
#include "ui/unit_selection.h"

namespace {

namespace tui = tavro::ui;

// Soldiers on a grid 100 wide, with one ref and one candidate for each. Both lists are filled in
// the same pass, so units[i] and candidates[i] name the same soldier.
struct SelectionArmy {
    tavro::sim::World world{1000, 1000};
    tavro::assets::FigureTable figures;
    std::vector<tui::UnitRef> units;
    std::vector<tui::UnitCandidate> candidates;

    explicit SelectionArmy(std::uint32_t count) {
        figures.types.resize(16);
        for (auto& type : figures.types) type.present = true;
        figures.formations.push_back({});
        // Twenty places, x from -2 to 2 and y from -2 to 1: i = 7 gives {0, -1}. 4,096 soldiers
        // fill 204 such blocks and leave 16 for one more.
        for (int i = 0; i < 20; ++i) figures.formations[0].push_back({i % 5 - 2, i / 5 - 2});
        for (std::uint32_t i = 0; i < count; ++i) {
            tavro::sim::Soldier soldier;
            // Every seventh soldier, the first included, goes to owner 1, so of 10,000 candidates
            // 1,429 are not owner 0's.
            soldier.owner = static_cast<std::uint8_t>(i % 7 == 0 ? 1 : 0);
            soldier.figure = static_cast<std::uint16_t>(1 + i % 3 * 4);
            soldier.x = static_cast<std::int32_t>((100 + i % 100) * 4096 + 2048);
            soldier.y = static_cast<std::int32_t>((100 + i / 100) * 4096 + 2048);
            world.add_soldier(soldier);
            // The constructor sets no id itself, so the ref takes it from the soldier as the world
            // holds it.
            const tui::UnitRef ref{tui::UnitRef::kSoldier, world.soldiers.back().id};
            units.push_back(ref);
            candidates.push_back({ref, static_cast<std::int64_t>(i % 97)});
        }
    }
};

void box_over_10000_candidates(benchmark::State& state) {
    SelectionArmy army(10000);
    tui::UnitSelection selection;
    for (auto _ : state) {
        selection.box(army.world, army.candidates, 0, false);
        benchmark::DoNotOptimize(selection.units.data());
    }
    state.counters["selected"] = static_cast<double>(selection.units.size());
}

void prune_4096_unchanged(benchmark::State& state) {
    SelectionArmy army(4096);
    // Gives the 586 soldiers of owner 1 to owner 0 before the selection is set, so that the whole
    // army has one owner and the prune has the full 4,096 to go through.
    for (auto& soldier : army.world.soldiers) soldier.owner = 0;
    tui::UnitSelection selection;
    selection.set(army.world, army.units);
    for (auto _ : state) {
        benchmark::DoNotOptimize(selection.prune(army.world));
    }
}

void formation_of_4096(benchmark::State& state) {
    SelectionArmy army(4096);
    for (auto& soldier : army.world.soldiers) soldier.owner = 0;
    tui::UnitSelection selection;
    selection.set(army.world, army.units);
    for (auto _ : state) {
        selection.formation(army.world, army.figures, 0);
        benchmark::DoNotOptimize(selection.offsets.data());
    }
}

}  // namespace

BENCHMARK(box_over_10000_candidates)->Unit(benchmark::kMicrosecond);
BENCHMARK(prune_4096_unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(formation_of_4096)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
