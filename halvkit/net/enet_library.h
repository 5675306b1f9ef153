#pragma once

// ENet is started once while anything uses it and stopped after the last
// user. Each user group (the transports here, the LAN sockets of the game)
// keeps its own count under its own lock: a Tag type names the group.

#include <memory>
#include <mutex>

namespace halvkit::net::detail {

// enet_initialize and enet_deinitialize, kept out of this header.
bool initialise_enet();
void deinitialise_enet();

template <typename Tag>
class CountedEnet {
public:
    // False, leaving the count at 0, when ENet cannot be started.
    static bool acquire() {
        const std::lock_guard lock(state().mutex);
        if (state().count == 0 && !initialise_enet()) return false;
        ++state().count;
        return true;
    }

    static void release() {
        const std::lock_guard lock(state().mutex);
        if (state().count == 0) return;
        if (--state().count == 0) deinitialise_enet();
    }

    static unsigned count() {
        const std::lock_guard lock(state().mutex);
        return state().count;
    }

private:
    struct State {
        std::mutex mutex;
        unsigned count = 0;
    };
    // Never destroyed: a detached thread that releases while the process
    // exits must still find the lock alive.
    static State& state() {
        static State& kept = *new State;
        return kept;
    }
};

struct TransportUsers;
using EnetLibrary = CountedEnet<TransportUsers>;

}  // namespace halvkit::net::detail
