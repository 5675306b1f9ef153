#include "halvkit/core/random.h"

#include "halvkit/core/untraced.h"

namespace halvkit::core {

// Its test of a draw tells nothing of the input whose work draws it, and the
// generators draw on nearly every tile.
HALVKIT_UNTRACED std::uint32_t Random::below(std::uint32_t n) {
    if (n == 0) {
        return 0;
    }
    const std::uint32_t threshold = static_cast<std::uint32_t>(0u - n) % n;
    for (;;) {
        const std::uint32_t value = next();
        if (value >= threshold) {
            return value % n;
        }
    }
}

}  // namespace halvkit::core
