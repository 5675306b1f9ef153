/*
 * Takes the first island and the first four players of the sample game, adds a plan of ten further
 * islands and serialises the result as a scenario. The sample must hold at least one island and
 * four players. The plan and the random table come from constants, so they are the same on each
 * run.
 */
#include "tools/halvwrite/planned_game.h"

#include <vector>

namespace halvwrite {

namespace {

namespace ta = tavro::assets;

// Goes in the template field of a planned island that has no fixed template.
constexpr std::uint16_t kChoose = 0xFFFF;

}  // namespace

SampleGame planned_game() {
    const SampleGame sample = sample_game();
    SampleGame g;
    g.name = "Planned islands";
    g.islands = {sample.islands.front()};
    g.players = {sample.players.begin(), sample.players.begin() + 4};  // the natives are the fourth
    g.header.players_max = 1;
    g.plan.value_64 = 1;  // native villages in the north
    g.plan.value_68 = 1;  // and in the south
    // climate, size class, flags, number, template, x, y
    g.plan.islands = {
        ta::ScenarioPlan::Island{0, 0, 0, 2, kChoose, 40, 8},
        ta::ScenarioPlan::Island{0, 1, 0, 3, kChoose, 66, 8},
        ta::ScenarioPlan::Island{0, 2, 0, 4, 1, 104, 8},
        ta::ScenarioPlan::Island{0, 3, 0, 5, kChoose, 152, 8},
        ta::ScenarioPlan::Island{1, 0, 0, 6, 3, 40, 60},
        ta::ScenarioPlan::Island{1, 1, 0, 7, kChoose, 66, 60},
        ta::ScenarioPlan::Island{1, 2, 0, 8, 2, 104, 60},
        ta::ScenarioPlan::Island{1, 3, 0, 9, kChoose, 152, 60},
        ta::ScenarioPlan::Island{2, 1, 0, 10, kChoose, 40, 100},
        ta::ScenarioPlan::Island{2, 0, 0, 11, kChoose, 76, 104},
    };
    // A multiplicative hash of the index, cut to 16 bits: entry 0 is 0 and entry 1 is 28403.
    for (std::size_t i = 0; i < g.random.size(); ++i) {
        g.random[i] = static_cast<std::uint16_t>((i * 2654435761u >> 7) & 0xFFFF);
    }
    return g;
}

Bytes planned_scenario() {
    return game_bytes(planned_game(), false);
}

}  // namespace halvwrite
