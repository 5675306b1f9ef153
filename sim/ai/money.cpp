// The money figures the computer players judge themselves by, per game
// minute: what their towns earn, what their soldiers cost, and what is left
// with their trade. The lists they are summed from are kept in the engine's
// scratch, so that the rounds asking them every tick allocate nothing.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "assets/figure_table.h"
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
    running_costs(world, buildings, *town_scratch);
    const std::vector<std::int32_t>& costs = town_scratch->costs;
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
    std::vector<std::uint32_t>& upkeep = town_scratch->upkeep;
    military_upkeep(world, *sim.figures, upkeep);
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

std::uint32_t Engine::unit_upkeep_estimate(const AiPlayer& p) const {
    if (sim.figures == nullptr || !pays_upkeep(world, player_of(p.player))) return 0;
    const ArmyCounts counts = army_counts(p.player);
    std::uint64_t units = 0;
    for (const std::uint32_t n : counts) units += n;
    if (units == 0) {
        // Without units the mean of what one of each class would cost.
        std::uint64_t sum = 0;
        std::uint64_t classes = 0;
        for (std::size_t k = 0; k < counts.size(); ++k) {
            const std::int32_t upkeep = sim.figures->soldier_upkeep[k];
            if (upkeep <= 0) continue;
            sum += static_cast<std::uint64_t>(upkeep);
            ++classes;
        }
        return classes == 0 ? 0 : static_cast<std::uint32_t>(sum / classes);
    }
    const auto cost = static_cast<std::uint64_t>(std::max(military_cost(p), 0));
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(cost / units, 1));
}

}  // namespace tavro::sim::ai
