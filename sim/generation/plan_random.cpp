#include "sim/generation/plan_random.h"

#include "halvkit/core/random.h"

namespace tavro::sim {

namespace {

// The reference defaults of PCG32, held in replay mode where they go unused.
constexpr std::uint64_t kDefaultState = 0xea1b84321029ee21ull;
constexpr std::uint64_t kDefaultIncrement = 0xb47c73972972b7b7ull;

}  // namespace

PlanRandom PlanRandom::from_seed(std::uint64_t seed) {
    halvkit::core::Random pcg;
    pcg.seed(seed, kStreamSequence);
    PlanRandom random;
    random.uses_stream = true;
    random.state = pcg.state;
    random.increment = pcg.increment;
    return random;
}

PlanRandom PlanRandom::replay(const assets::RandomTable& table, std::uint64_t seed) {
    PlanRandom random;
    random.uses_stream = false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        random.table[i] = static_cast<std::int16_t>(table[i]);
    }
    random.next = static_cast<std::uint32_t>(seed & 511);
    random.state = kDefaultState;
    random.increment = kDefaultIncrement;
    return random;
}

std::uint32_t PlanRandom::below(std::uint32_t n) {
    ++draws;
    if (n == 0) return 0;
    if (!uses_stream) {
        const std::int64_t value = table[next];
        next = (next + 1) & 511;
        // The bound counts as a signed 32-bit number; 64 bits keep the
        // correction of a negative remainder from overflowing.
        const std::int64_t bound = static_cast<std::int32_t>(n);
        std::int64_t r = value % bound;
        if (r < 0) r += bound;
        return static_cast<std::uint32_t>(r);
    }
    halvkit::core::Random pcg{state, increment};
    const std::uint32_t threshold = (0u - n) % n;
    std::uint32_t x = 0;
    do {
        x = pcg.next();
    } while (x < threshold);
    state = pcg.state;
    return x % n;
}

}  // namespace tavro::sim
