#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace halvkit::audio {

// The bytes of a file in memory as the compressed formats' libraries read
// them: in order, with seeking inside the span only.
struct MemorySource {
    std::span<const std::uint8_t> bytes;
    std::uint64_t position = 0;

    std::uint64_t left() const { return bytes.size() - position; }

    // Copies up to `count` bytes to `to` and answers how many it copied.
    std::size_t read(void* to, std::size_t count) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, left()));
        if (n > 0) std::memcpy(to, bytes.data() + position, n);
        position += n;
        return n;
    }

    bool seek(std::uint64_t to) {
        if (to > bytes.size()) return false;
        position = to;
        return true;
    }
};

}  // namespace halvkit::audio
