// Runs the sample game for 6,000 ticks and prints its state hash: run with
// and without TAVRO_AI_LOG, the two hashes show that the log decides nothing.
#include <cinttypes>
#include <cstdio>

#include "assets/figure_table.h"
#include "sim/simulation.h"
#include "tests/sim/sample_world.h"
#include "tools/halvwrite/sample_game.h"

int main() {
    namespace ts = tavro::sim;
    const ts::sample::Loaded loaded = ts::sample::load(halvwrite::sample_game());
    if (!loaded.ok()) {
        std::fprintf(stderr, "ai_log_driver: %s\n", loaded.error().c_str());
        return 1;
    }
    ts::World world = loaded.value();
    const tavro::assets::FigureTable figures = ts::sample::installed_figures();
    ts::Simulation sim(world, ts::sample::Installation::get().buildings, figures, ts::Rules{});
    constexpr int kTicks = 6000;
    for (int tick = 0; tick < kTicks; ++tick) sim.tick();
    std::printf("%016" PRIx64 "\n", sim.state_hash());
    return 0;
}
