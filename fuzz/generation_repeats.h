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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "halvkit/core/checksums.h"

namespace tavro_fuzz {

// The bytes of the values added as the machine holds them (digests are
// compared only within a run), hashed by `finish`; the buffer keeps its room
// from one input to the next, and a value is copied in at once: the island
// digests add two values a tile.
class GenerationDigest {
public:
    template <typename Int>
    GenerationDigest& add(Int value) {
        static_assert(std::is_integral_v<Int> || std::is_enum_v<Int>);
        put(reinterpret_cast<const std::uint8_t*>(&value), sizeof(value));
        return *this;
    }
    GenerationDigest& add_text(std::string_view text) {
        add(text.size());
        put(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return *this;
    }
    // Room for `size` bytes, counted as added, that the caller fills in
    // place: values written there need no buffer of their own.
    std::uint8_t* room(std::size_t size) {
        if (bytes_.size() - used_ < size) bytes_.resize(std::max(2 * bytes_.size(), used_ + size));
        std::uint8_t* const at = bytes_.data() + used_;
        used_ += size;
        return at;
    }
    std::uint64_t finish() {
        const std::uint64_t digest =
            halvkit::core::xxh64(std::span<const std::uint8_t>(bytes_.data(), used_), 0);
        used_ = 0;
        return digest;
    }

private:
    void put(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return;
        std::memcpy(room(size), data, size);
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t used_ = 0;  // the bytes of the values added so far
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
