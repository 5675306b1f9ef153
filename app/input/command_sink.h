#pragma once

#include <functional>

#include "sim/orders/command.h"

namespace tavro::sim {
class Simulation;
}

namespace tavro::app {

// Where the player's orders go: the local simulation, which schedules each
// for its current tick. Without a simulation an order is dropped.
struct CommandSink {
    sim::Simulation* simulation = nullptr;
    // Told of every order before it goes on, so that a test may look on.
    std::function<void(const sim::Command&)> watch;

    void submit(sim::Command order);
};

}  // namespace tavro::app
