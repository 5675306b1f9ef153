/*
 * Sends the program's global new and delete through malloc, posix_memalign and free, and keeps
 * per-thread statistics while counting is on. The operators do nothing themselves: the new forms
 * go to four helpers that note the request and then add the block's usable size to what is held,
 * and the delete forms go to release, which subtracts it again. Starting clears the state and
 * stopping hands back a copy, so both must run on the thread being measured, and a nested start
 * wipes the outer count.
 */
#include "tests/alloc/allocation_counter.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

thread_local bool g_counting = false;
thread_local tavro_test::AllocationStats g_stats;
// Bytes held now, relative to the start: frees of older blocks make it negative.
thread_local std::int64_t g_held = 0;

// Runs before the block is taken, so a failed request counts too. Sizes are as asked: a request
// for 0 bytes adds one call and no bytes.
void note(std::size_t n) {
    if (!g_counting) return;
    ++g_stats.count;
    g_stats.bytes += n;
    g_stats.largest = std::max(g_stats.largest, n);
}

void hold(void* p) {
    if (!g_counting || p == nullptr) return;
    g_held += static_cast<std::int64_t>(malloc_usable_size(p));
    // A negative balance must not be cast: -64 would turn into a huge unsigned number and stay as
    // the peak.
    if (g_held > 0) g_stats.peak = std::max(g_stats.peak, static_cast<std::size_t>(g_held));
}

void release(void* p) {
    // The size has to be read before the free, while the block still belongs to the caller.
    if (g_counting && p != nullptr) g_held -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

void* allocate(std::size_t n) {
    note(n);
    // malloc(0) may return null, which would look like a failure here, so at least one byte is
    // asked for.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    hold(p);
    return p;
}

void* allocate_aligned(std::size_t n, std::align_val_t alignment) {
    note(n);
    void* p = nullptr;
    // posix_memalign refuses alignments below the size of a pointer: where that is 8, an alignment
    // of 4 is raised to 8.
    const std::size_t a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, a, n == 0 ? 1 : n) != 0) throw std::bad_alloc();
    hold(p);
    return p;
}

void* allocate_nothrow(std::size_t n) noexcept {
    note(n);
    void* p = std::malloc(n == 0 ? 1 : n);
    hold(p);
    return p;
}

void* allocate_aligned_nothrow(std::size_t n, std::align_val_t a) noexcept {
    // An exception leaving a noexcept function would end the program, so the failure becomes null
    // here.
    try {
        return allocate_aligned(n, a);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

namespace tavro_test {

void start_counting() {
    g_stats = {};
    g_held = 0;
    g_counting = true;
}

AllocationStats stop_counting() {
    g_counting = false;
    return g_stats;
}

}  // namespace tavro_test

void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return allocate_aligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocate_aligned(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate_nothrow(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate_nothrow(n);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_aligned_nothrow(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_aligned_nothrow(n, a);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
