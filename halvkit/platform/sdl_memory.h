#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvkit::platform {

// SDL's own allocations, with a buffer that its owner no longer needs lent to
// the next large one it fits. A renderer that keeps its textures in memory
// (SDL's software renderer) then fills a texture in the very pages that held
// its pixels a moment ago: touching fresh memory for the first time costs far
// more than writing memory already in use, on some machines by a hundred times.

// Routes SDL's allocations through the functions below; done once, the first
// time, and harmless for what SDL allocated before.
void route_sdl_memory();

// Offers `buffer` (its capacity, not its size, is what counts) to SDL's next
// allocation of at least kLentAtLeast bytes that fits it; an earlier offer
// not taken is freed. The buffer's bytes are not kept: SDL overwrites them.
void offer_to_sdl(std::vector<std::uint8_t> buffer);

// Frees the offer if SDL has not taken it.
void withdraw_offer();

// SDL's allocations made from offered buffers and not yet freed.
std::size_t buffers_lent();

// Allocations smaller than this never take an offer.
inline constexpr std::size_t kLentAtLeast = std::size_t{1} << 20;

// SDL's allocation functions as routed (also for tests, which call them
// without SDL).
void* sdl_malloc(std::size_t size);
void* sdl_calloc(std::size_t count, std::size_t size);
void* sdl_realloc(void* memory, std::size_t size);
void sdl_free(void* memory);

}  // namespace halvkit::platform
