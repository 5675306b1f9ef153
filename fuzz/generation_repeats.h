#pragma once

// What the generation targets made for each request of the run, so that a
// request seen again is checked against its first result instead of every
// input making its result twice. The mutator hands the same request back
// often (bytes past those read, values equal after their reduction), and a
// repeat comes after other inputs: it also shows state one call leaves for
// the next, which two calls in a row would not.
//
// Requests and results are kept as 64-bit digests in a table made once:
// memory kept from one input to the next would make libFuzzer run every
// input again to look for a leak.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "halvkit/core/checksums.h"

namespace tavro_fuzz {

// Little-endian bytes of the values added, hashed by `finish`; the buffer
// keeps its room from one input to the next.
class GenerationDigest {
public:
    template <typename Int>
    GenerationDigest& add(Int value) {
        for (std::size_t i = 0; i < sizeof(Int); ++i)
            bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        return *this;
    }
    GenerationDigest& add_text(std::string_view text) {
        add(text.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    std::uint64_t finish() {
        const std::uint64_t digest = halvkit::core::xxh64(bytes_, 0);
        bytes_.clear();
        return digest;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class GenerationRepeats {
public:
    // False when the request was seen before with another result. A request
    // takes the slot of an older one that falls on the same slot.
    bool same_as_before(std::uint64_t request, std::uint64_t result) {
        Slot& slot = slots_[request % slots_.size()];
        if (slot.used && slot.request == request) return slot.result == result;
        slot = Slot{request, result, true};
        return true;
    }

private:
    struct Slot {
        std::uint64_t request = 0;
        std::uint64_t result = 0;
        bool used = false;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(1u << 16);
};

}  // namespace tavro_fuzz
