#pragma once

#include <functional>

#include "sim/orders/command.h"

namespace tavro::sim {
class Simulation;
}

namespace tavro::net {
class Session;
}

namespace tavro::app {

// Where the player's orders go: the multiplayer session while one runs,
// else the local simulation, which schedules each for its current tick.
// With neither an order is dropped.
struct CommandSink {
    sim::Simulation* simulation = nullptr;
    net::Session* session = nullptr;
    // Told of every order before it goes on, so that a test may look on.
    std::function<void(const sim::Command&)> watch;

    void submit(sim::Command order);
};

}  // namespace tavro::app
