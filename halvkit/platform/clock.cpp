/*
 * Answers time queries from SDL's clock or, while the step is nonzero, from a counter that moves
 * one step per advance.
 */
#include "halvkit/platform/clock.h"

#include <atomic>

#include "halvkit/platform/sdl_calls.h"

namespace halvkit::platform {

namespace {

std::atomic<std::uint32_t> g_fixed_step_ms{0};  // 0: SDL's clock is used
std::atomic<std::uint64_t> g_fixed_now_ms{0};

}  // namespace

std::uint64_t ticks_ms() {
    if (g_fixed_step_ms.load() != 0) {
        return g_fixed_now_ms.load();
    }
    return sdl().GetTicks();
}

std::uint64_t real_ticks_ms() {
    return sdl().GetTicks();
}

void use_fixed_clock(std::uint32_t step_ms) {
    // Zeroed before the step is stored, so switching on from SDL's clock never shows an old fixed
    // time.
    g_fixed_now_ms.store(0);
    g_fixed_step_ms.store(step_ms);
}

bool fixed_clock() {
    return g_fixed_step_ms.load() != 0;
}

void advance_fixed_clock() {
    g_fixed_now_ms.fetch_add(g_fixed_step_ms.load());
}

}  // namespace halvkit::platform
