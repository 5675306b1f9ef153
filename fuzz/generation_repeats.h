#pragma once

// What the generation targets made for each request of the run, so that a
// request seen again is checked against its first result instead of every
// input making its result twice. The mutator hands the same request back
// often (bytes past those read, values equal after their reduction), and a
// repeat comes after other inputs: it also shows state one call leaves for
// the next, which two calls in a row would not.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "halvkit/core/checksums.h"

namespace tavro_fuzz {

template <typename Value>
class GenerationRepeats {
public:
    explicit GenerationRepeats(std::size_t most_kept) : most_kept_(most_kept) {}

    // False when the request was seen before with another value; the first
    // value of each request is kept (all forgotten past a bound).
    bool same_as_before(std::span<const std::uint8_t> request, const Value& value) {
        const std::uint64_t key = halvkit::core::xxh64(request, 0);
        const auto found = seen_.find(key);
        if (found != seen_.end()) return found->second == value;
        if (seen_.size() >= most_kept_) seen_.clear();
        seen_.emplace(key, value);
        return true;
    }

private:
    std::size_t most_kept_;
    std::unordered_map<std::uint64_t, Value> seen_;
};

// Appends the little-endian bytes of an integer to a request key.
template <typename Int>
void append_key(std::vector<std::uint8_t>& key, Int value) {
    for (std::size_t i = 0; i < sizeof(Int); ++i)
        key.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

}  // namespace tavro_fuzz
