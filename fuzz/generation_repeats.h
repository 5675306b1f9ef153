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
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "halvkit/core/checksums.h"

namespace tavro_fuzz {

// Little-endian bytes of the values added, hashed by `finish`; the buffer
// keeps its room from one input to the next. A value's bytes are put together
// first and copied in at once: the island digests add four values a tile.
class GenerationDigest {
public:
    template <typename Int>
    GenerationDigest& add(Int value) {
        std::array<std::uint8_t, sizeof(Int)> little{};
        for (std::size_t i = 0; i < sizeof(Int); ++i)
            little[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
        put(little.data(), little.size());
        return *this;
    }
    // Several values put together and copied in at once.
    template <typename... Ints>
    GenerationDigest& add_all(Ints... values) {
        std::array<std::uint8_t, (sizeof(Ints) + ...)> little{};
        std::size_t at = 0;
        const auto one = [&little, &at](auto value) {
            for (std::size_t i = 0; i < sizeof(value); ++i)
                little[at++] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
        };
        (one(values), ...);
        put(little.data(), little.size());
        return *this;
    }
    GenerationDigest& add_text(std::string_view text) {
        add(text.size());
        put(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return *this;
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
        if (bytes_.size() - used_ < size) bytes_.resize(std::max(2 * bytes_.size(), used_ + size));
        std::memcpy(bytes_.data() + used_, data, size);
        used_ += size;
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
