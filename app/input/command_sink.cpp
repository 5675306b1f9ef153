/*
 * Routes one order, showing it to the watcher before it is moved on to the session or the
 * simulation.
 */
#include "app/input/command_sink.h"

#include "net/session.h"
#include "sim/simulation.h"

namespace tavro::app {

void CommandSink::submit(sim::Command order) {
    if (watch) watch(order);
    if (session != nullptr) {
        session->submit(std::move(order));
    } else if (simulation != nullptr) {
        (void)simulation->submit(std::move(order));
    }
}

}  // namespace tavro::app
