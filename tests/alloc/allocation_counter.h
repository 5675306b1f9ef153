// Counting allocations: the test program of this folder replaces the global
// operator new, so a test can see how many allocations (and how large) one
// piece of work makes on its own thread. The replacement sits on malloc and
// free, which the sanitizers still check; it lives in a program of its own so
// that the other test programs keep the sanitizers' new/delete checks.
#pragma once

#include <cstddef>

namespace tavro_test {

struct AllocationStats {
    std::size_t count = 0;    // calls of any operator new
    std::size_t bytes = 0;    // bytes asked for in all
    std::size_t largest = 0;  // the largest single request
    // The most bytes held at once above what the thread held when counting
    // began (as the allocator rounds them up).
    std::size_t peak = 0;
};

void start_counting();
AllocationStats stop_counting();

// What `work` allocates on the calling thread.
template <typename Work>
AllocationStats count_allocations(Work&& work) {
    start_counting();
    work();
    return stop_counting();
}

}  // namespace tavro_test
