#pragma once

#include <vector>

#include "sim/script_state.h"
#include "sim/tick_events.h"

namespace tavro::sim {

class Simulation;

// The scripts as the Simulation calls them.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Once after the steps of every tick that moved the clock.
    virtual void after_tick(Simulation& simulation, const TickEvents& events) = 0;
    // The scripts' states, for saving.
    virtual std::vector<ScriptState> save_states() = 0;
};

}  // namespace tavro::sim
