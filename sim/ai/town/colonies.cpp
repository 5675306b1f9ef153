// What a colony takes with it: the building cargo a settling ship is given
// when the site of the new city is chosen.
#include <algorithm>
#include <cstdint>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/world/ship.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint32_t kHoldTop = 1600;  // 50 t
constexpr std::uint32_t kWoodTarget = 1600;
constexpr std::uint32_t kToolsTarget = 1600;
constexpr std::uint32_t kFoodTarget = 480;
constexpr std::uint32_t kBricksTarget = 640;
constexpr std::size_t kLeastFreeHolds = 2;

std::uint64_t aboard(const Ship& ship, std::uint8_t ware) {
    std::uint64_t total = 0;
    for (const CargoSlot& slot : ship.cargo) {
        if (slot.ware == ware) total += slot.amount;
    }
    return total;
}

// Fills the holds that hold the ware or nothing, in order, until the ship
// carries the target.
void top_up(Ship& ship, std::uint8_t ware, std::uint32_t target) {
    if (ware == 0) return;  // a table without the ware
    std::uint64_t total = aboard(ship, ware);
    for (CargoSlot& slot : ship.cargo) {
        if (total >= target) return;
        if (slot.ware != ware && slot.ware != 0) continue;
        const std::uint32_t room = slot.amount < kHoldTop ? kHoldTop - slot.amount : 0;
        const auto added = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, target - total));
        slot.ware = ware;
        slot.amount += added;
        total += added;
    }
}

}  // namespace

void Engine::free_colony_cargo(AiPlayer&, Ship& ship, bool settler) {
    const std::uint8_t wood = buildings.wood_ware;
    const std::uint8_t tools = buildings.tools_ware;
    const std::uint8_t food = buildings.food_ware;
    const std::uint8_t bricks = buildings.bricks_ware;
    const auto colony_ware = [&](std::uint8_t w) {
        return w == wood || w == tools || w == food || w == bricks;
    };
    const auto usable = std::count_if(ship.cargo.begin(), ship.cargo.end(), [&](const CargoSlot& slot) {
        return slot.ware == 0 || colony_ware(slot.ware);
    });
    if (ship.cargo.empty() || static_cast<std::size_t>(usable) < kLeastFreeHolds) return;
    const bool carried = aboard(ship, food) != 0 || aboard(ship, bricks) != 0;
    top_up(ship, wood, kWoodTarget);
    top_up(ship, tools, kToolsTarget);
    top_up(ship, food, kFoodTarget);
    if (!settler || !carried) top_up(ship, bricks, kBricksTarget);
}

}  // namespace tavro::sim::ai
