// Any bytes as the saved running state of a game, restored into a fresh
// Simulation: a clean refusal or a state that saves and restores again to the
// same bytes, with its clocks inside their periods.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace {

tavro::sim::World small_world() {
    tavro::sim::World world(32, 32);
    world.players.resize(3);
    world.players[2].kind = tavro::sim::PlayerKind::computer;
    return world;
}

std::vector<std::uint8_t> saved(const tavro::sim::Simulation& simulation) {
    halvkit::core::ByteWriter out;
    simulation.save_state(out);
    return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavro::assets::BuildingTable buildings;
    static const tavro::assets::FigureTable figures;
    using tavro::sim::Rules;
    using tavro::sim::Simulation;

    tavro::sim::World world = small_world();
    Simulation simulation(world, buildings, figures, Rules{}, Simulation::Parts{});
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (!simulation.restore_state(bytes).ok()) {
        return 0;
    }
    if (simulation.production_clock >= 1000 || simulation.cities_clock >= 10000 ||
        simulation.disasters_clock >= 10000 || simulation.upkeep_clock >= 5000 ||
        simulation.islands_clock >= 30000 || simulation.paused > 1 || simulation.speed > 8 ||
        simulation.city_names.size() > Simulation::kMaxNames) {
        std::abort();
    }
    const std::vector<std::uint8_t> first = saved(simulation);
    tavro::sim::World again_world = small_world();
    Simulation again(again_world, buildings, figures, Rules{}, Simulation::Parts{});
    if (!again.restore_state(first).ok() || saved(again) != first) {
        std::abort();
    }
    return 0;
}
