// The town builder's operations that the engine calls. Until the computers
// build whole towns the city limit is the fixed one, no wall is planned, and
// the figures the report and the budget read are the neutral ones. A ship
// already unloads its goods into a city as the colony ships will.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "assets/building_table.h"
#include "assets/goods.h"
#include "sim/ai/engine.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint32_t kCityLimit = 4;
constexpr std::uint8_t kGoodsGroup = 1;
constexpr std::uint8_t kFirstPackageGood = 59;

}  // namespace

bool Engine::at_war_with_a_human(const AiPlayer&) const {
    return false;
}

std::optional<BuildItem> Engine::wall_item(AiPlayer&, const City&, const Tile&, int, int, bool) {
    return std::nullopt;
}

bool Engine::inner_wall(AiPlayer&, int, int) {
    return false;
}

std::uint32_t Engine::city_limit() const {
    return kCityLimit;
}

std::int64_t Engine::colony_deficit(const AiPlayer&) const {
    return 0;
}

void Engine::continue_colony_load(AiPlayer&) {
    ++seam_calls[static_cast<std::size_t>(Seam::continue_colony_load)];
}

void Engine::colony_plan(AiPlayer&, bool) {
    ++seam_calls[static_cast<std::size_t>(Seam::colony_plan)];
}

std::uint32_t Engine::colony_ship_candidate(AiPlayer&) {
    return 0;
}

void Engine::unload_at(City& city, Ship& ship, bool keep_colony_wares, bool empty_slots) {
    const std::uint8_t colony_wares[] = {buildings.wood_ware, buildings.tools_ware, buildings.bricks_ware,
                                         buildings.food_ware};
    for (CargoSlot& slot : ship.cargo) {
        const std::uint8_t ware = slot.ware;
        const bool goods =
            ware != 0 && (assets::kWareGroups[ware] == kGoodsGroup || ware >= kFirstPackageGood);
        if (!goods) continue;
        if (keep_colony_wares &&
            std::find(std::begin(colony_wares), std::end(colony_wares), ware) != std::end(colony_wares)) {
            continue;
        }
        city.ensure_ware(ware);
        std::uint32_t& stock = city.stock[ware];
        const std::uint32_t room = stock < city.capacity ? city.capacity - stock : 0;
        const std::uint32_t moved = std::min(slot.amount, room);
        stock += moved;
        city.ledger.add(ware, GoodsFlow::shipped_in, moved);
        slot.amount -= moved;
        if (empty_slots || slot.amount == 0) slot = CargoSlot{};
    }
}

}  // namespace tavro::sim::ai
