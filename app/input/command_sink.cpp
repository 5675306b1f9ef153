#include "app/input/command_sink.h"

#include "sim/simulation.h"

namespace tavro::app {

void CommandSink::submit(sim::Command order) {
    if (watch) watch(order);
    if (simulation != nullptr) (void)simulation->submit(std::move(order));
}

}  // namespace tavro::app
