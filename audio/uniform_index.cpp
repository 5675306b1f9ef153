#include "audio/uniform_index.h"

namespace tavro::audio {

std::uint32_t uniform_index(std::mt19937& engine, std::uint32_t count) {
    if (count < 2) return 0;
    // Raw numbers from the last multiple of count below 2^32 on would favour
    // the low indexes.
    constexpr std::uint64_t kSpan = std::uint64_t{1} << 32;
    const std::uint64_t limit = kSpan - kSpan % count;
    while (true) {
        const std::uint64_t raw = engine();
        if (raw < limit) return static_cast<std::uint32_t>(raw % count);
    }
}

}  // namespace tavro::audio
