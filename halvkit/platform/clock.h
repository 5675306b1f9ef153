#pragma once

#include <cstdint>

namespace halvkit::platform {

// The game-side clock in milliseconds: SDL's clock, or under a fixed step the
// fixed clock, which moves only by advance_fixed_clock, so that scripted runs
// see the same times on every machine.
std::uint64_t ticks_ms();

// SDL's clock always: milliseconds since SDL was initialised.
std::uint64_t real_ticks_ms();

// Sets the fixed clock to 0 and its step to `step_ms`; 0 goes back to SDL's
// clock. Called once at start-up, before the frame loop.
void use_fixed_clock(std::uint32_t step_ms);

bool fixed_clock();

// Adds the step to the fixed clock, once per frame; safe from any thread.
void advance_fixed_clock();

}  // namespace halvkit::platform
