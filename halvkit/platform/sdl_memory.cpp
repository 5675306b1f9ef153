#include "halvkit/platform/sdl_memory.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "halvkit/core/memory.h"

namespace halvkit::platform {

namespace {

// A buffer lent, with the bytes SDL asked for.
struct Lent {
    std::vector<std::uint8_t> buffer;
    std::size_t size = 0;
};

// SDL allocates from any thread; the lent buffers are found by their address.
struct Lending {
    std::mutex mutex;
    std::optional<std::vector<std::uint8_t>> offer;
    std::map<void*, Lent> lent;
    // Read without the lock, so that SDL's many small frees pay nothing.
    std::atomic<std::size_t> lent_count{0};
};

Lending& lending() {
    // Never destroyed: SDL may free memory after static destructors have run.
    static Lending* const made = new Lending();
    return *made;
}

// The offer, when it fits `size`, now lent; null otherwise.
void* lend(std::size_t size) {
    if (size < kLentAtLeast) return nullptr;
    Lending& l = lending();
    const std::lock_guard lock(l.mutex);
    if (!l.offer || l.offer->capacity() < size) return nullptr;
    std::vector<std::uint8_t> buffer = std::move(*l.offer);
    l.offer.reset();
    void* at = buffer.data();
    l.lent.emplace(at, Lent{std::move(buffer), size});
    l.lent_count.fetch_add(1);
    return at;
}

void lend_again(void* at, Lent lent) {
    Lending& l = lending();
    const std::lock_guard lock(l.mutex);
    l.lent.emplace(at, std::move(lent));
    l.lent_count.fetch_add(1);
}

// The lent buffer at `memory`, taken back; nothing when it is not one.
std::optional<Lent> take_back(void* memory) {
    Lending& l = lending();
    if (memory == nullptr || l.lent_count.load() == 0) return std::nullopt;
    const std::lock_guard lock(l.mutex);
    const auto found = l.lent.find(memory);
    if (found == l.lent.end()) return std::nullopt;
    Lent lent = std::move(found->second);
    l.lent.erase(found);
    l.lent_count.fetch_sub(1);
    return lent;
}

void* SDLCALL routed_malloc(std::size_t size) {
    return sdl_malloc(size);
}
void* SDLCALL routed_calloc(std::size_t count, std::size_t size) {
    return sdl_calloc(count, size);
}
void* SDLCALL routed_realloc(void* memory, std::size_t size) {
    return sdl_realloc(memory, size);
}
void SDLCALL routed_free(void* memory) {
    sdl_free(memory);
}

}  // namespace

void* sdl_malloc(std::size_t size) {
    if (void* at = lend(size)) return at;
    void* made = std::malloc(size);
    // Large blocks are textures and surfaces, filled whole right away.
    if (size >= kLentAtLeast) core::prefer_huge_pages(made, size);
    return made;
}

void* sdl_calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count <= SIZE_MAX / size) {
        if (void* at = lend(count * size)) {
            std::memset(at, 0, count * size);
            return at;
        }
    }
    return std::calloc(count, size);
}

void* sdl_realloc(void* memory, std::size_t size) {
    std::optional<Lent> lent = take_back(memory);
    if (!lent) return std::realloc(memory, size);
    if (size <= lent->buffer.capacity()) {
        lent->size = size;
        lend_again(memory, std::move(*lent));
        return memory;
    }
    void* moved = std::malloc(size);
    if (moved == nullptr) {
        lend_again(memory, std::move(*lent));
        return nullptr;
    }
    std::memcpy(moved, lent->buffer.data(), std::min(lent->size, size));
    return moved;
}

void sdl_free(void* memory) {
    if (take_back(memory)) return;
    std::free(memory);
}

void route_sdl_memory() {
    static const bool routed =
        SDL_SetMemoryFunctions(routed_malloc, routed_calloc, routed_realloc, routed_free);
    (void)routed;
}

void offer_to_sdl(std::vector<std::uint8_t> buffer) {
    std::optional<std::vector<std::uint8_t>> old;
    Lending& l = lending();
    {
        const std::lock_guard lock(l.mutex);
        old = std::exchange(l.offer, std::move(buffer));
    }
}

void withdraw_offer() {
    std::optional<std::vector<std::uint8_t>> old;
    Lending& l = lending();
    const std::lock_guard lock(l.mutex);
    old = std::exchange(l.offer, std::nullopt);
}

std::size_t buffers_lent() {
    return lending().lent_count.load();
}

}  // namespace halvkit::platform
