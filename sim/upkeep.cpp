/*
 * Takes per-minute amounts from the players' gold in shares of one twelfth; the upkeep list it
 * supplies is empty, so charging that list changes no gold.
 */
#include "sim/upkeep.h"

#include <algorithm>
#include <limits>

#include "sim/world.h"

namespace tavro::sim {

// Soldiers and towers cost nothing until their upkeep is written.
std::vector<std::uint32_t> military_upkeep(const World&, const assets::FigureTable&) {
    return {};
}

void charge_upkeep(World& world, std::span<const std::uint32_t> per_minute) {
    const std::size_t count = std::min(per_minute.size(), world.players.size());
    for (std::size_t p = 0; p < count; ++p) {
        std::int32_t& money = world.players[p].gold;
        // Worked out in 64 bits, so the limit sees the true result.
        const std::int64_t left = static_cast<std::int64_t>(money) - per_minute[p] / 12;
        money =
            static_cast<std::int32_t>(std::max<std::int64_t>(left, std::numeric_limits<std::int32_t>::min()));
    }
}

}  // namespace tavro::sim
