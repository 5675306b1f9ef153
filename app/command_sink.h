#pragma once

#include "sim/command.h"

namespace tavro::sim {
class Simulation;
}

namespace tavro::app {

// Where the player's orders go: the local simulation, which schedules each
// for its current tick. Without a simulation an order is dropped.
struct CommandSink {
    sim::Simulation* simulation = nullptr;

    void submit(sim::Command order);
};

}  // namespace tavro::app
