// The money figures the computer players judge themselves by, per game
// minute: what their towns earn, what their soldiers cost, and what is left
// with their trade.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "sim/ai/engine.h"
#include "sim/simulation.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Sums that wrap in 32 bits as they stand, without overflowing the signed type.
std::int32_t wrapped(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

std::int32_t Engine::civil_income(const AiPlayer& p) const {
    const std::vector<std::int32_t> costs = running_costs(world, buildings);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (city.owner != p.player) continue;
        const std::int64_t cost = i < costs.size() ? costs[i] : 0;
        sum += static_cast<std::uint32_t>(std::int64_t{tax_income(city, buildings)} - cost);
    }
    return static_cast<std::int32_t>(sum);
}

std::int32_t Engine::military_cost(const AiPlayer& p) const {
    if (sim.figures == nullptr) return 0;
    const std::vector<std::uint32_t> upkeep = military_upkeep(world, *sim.figures);
    if (p.player >= upkeep.size()) return 0;
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(upkeep[p.player], std::numeric_limits<std::int32_t>::max()));
}

std::int32_t Engine::net_income(const AiPlayer& p) const {
    return wrapped(std::int64_t{civil_income(p)} - military_cost(p));
}

std::int32_t Engine::earned_income(const AiPlayer& p) const {
    const std::int64_t sum = std::int64_t{net_income(p)} + trade_balance(player_of(p.player));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tavro::sim::ai
