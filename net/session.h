#pragma once

#include <vector>

#include "sim/orders/command.h"

namespace tavro::net {

// A running multiplayer game. No peers are reached yet: the session keeps
// the orders it was handed, in order, for whoever sends them on.
class Session {
public:
    void submit(sim::Command order) { submitted.push_back(std::move(order)); }

    std::vector<sim::Command> submitted;
};

}  // namespace tavro::net
