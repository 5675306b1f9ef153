#pragma once

// The open list of the path searches: a binary min-heap of cells ordered by
// cost and then by the order in which they were pushed. Sequence numbers are
// unique, so the order of pops is fully determined, whatever the heap's
// layout. Its array keeps its capacity from one search to the next.
// Pushing and popping go untraced: their sifting runs alike for any keys and
// its comparisons tell a fuzzer nothing, where tracing them was three fifths
// of a pop and a sixth of a soldier's plan.

#include <cstdint>
#include <vector>

#include "halvkit/core/untraced.h"

namespace tavro::sim {

class SearchHeap {
public:
    struct Entry {
        std::uint32_t cost = 0;
        std::uint32_t sequence = 0;
        std::uint32_t index = 0;
    };

    bool empty() const { return slots_.empty(); }
    std::size_t size() const { return slots_.size(); }
    void clear() { slots_.clear(); }

    HALVKIT_UNTRACED void push(const Entry& entry) {
        // Sift a hole up from the end and drop the entry into it.
        const Slot slot{static_cast<std::uint64_t>(entry.cost) << 32 | entry.sequence, entry.index};
        std::size_t hole = slots_.size();
        slots_.push_back(slot);
        while (hole > 0) {
            const std::size_t parent = (hole - 1) / 2;
            if (slots_[parent].key <= slot.key) {
                break;
            }
            slots_[hole] = slots_[parent];
            hole = parent;
        }
        slots_[hole] = slot;
    }

    // Removes and returns the least entry; the heap must not be empty.
    HALVKIT_UNTRACED Entry pop() {
        const Slot top = slots_.front();
        const Slot last = slots_.back();
        slots_.pop_back();
        const std::size_t n = slots_.size();
        if (n > 0) {
            // Move the hole down along the lesser children, then place the
            // last entry where it fits.
            std::size_t hole = 0;
            while (true) {
                std::size_t child = 2 * hole + 1;
                if (child >= n) {
                    break;
                }
                child += child + 1 < n && slots_[child + 1].key < slots_[child].key ? 1 : 0;
                if (last.key <= slots_[child].key) {
                    break;
                }
                slots_[hole] = slots_[child];
                hole = child;
            }
            slots_[hole] = last;
        }
        return Entry{static_cast<std::uint32_t>(top.key >> 32), static_cast<std::uint32_t>(top.key),
                     top.index};
    }

private:
    // The cost in the high half of the key and the sequence in the low half:
    // one comparison orders by both.
    struct Slot {
        std::uint64_t key;
        std::uint32_t index;
    };

    std::vector<Slot> slots_;
};

}  // namespace tavro::sim
