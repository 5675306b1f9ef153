#include "sim/construction/blueprint.h"

#include <algorithm>

#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Blueprints come from saved games, so their sums stay within the field.
std::uint32_t saturated_sum(std::uint32_t a, std::uint32_t b) {
    const std::uint64_t sum = std::uint64_t{a} + b;
    return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

}  // namespace

std::optional<std::size_t> blueprint_at(const World& world, const assets::BuildingTable& table,
                                        std::uint8_t player, std::uint16_t island, TilePos tile) {
    for (std::size_t i = 0; i < world.blueprints.size(); ++i) {
        const Blueprint& blueprint = world.blueprints[i];
        if (blueprint.player != player || blueprint.island != island) continue;
        const assets::BuildingType* type = table.by_id(blueprint.building);
        if (type == nullptr) continue;
        const bool odd = (blueprint.rotation & 1) != 0;
        const std::int64_t w = odd ? type->size_y : type->size_x;
        const std::int64_t h = odd ? type->size_x : type->size_y;
        if (tile.x >= blueprint.x && tile.x < blueprint.x + w && tile.y >= blueprint.y &&
            tile.y < blueprint.y + h) {
            return i;
        }
    }
    return std::nullopt;
}

std::uint8_t blueprint_city(const World& world, const Blueprint& blueprint) {
    if (blueprint.island >= world.islands.size()) return 255;
    const IslandMap& map = world.islands[blueprint.island].map;
    if (blueprint.x < 0 || blueprint.y < 0 || std::int64_t{blueprint.x} >= map.width ||
        std::int64_t{blueprint.y} >= map.height)
        return 255;
    return map.cell(static_cast<std::uint32_t>(blueprint.x), static_cast<std::uint32_t>(blueprint.y)).city;
}

BuildBill blueprint_costs(const World& world, const assets::BuildingTable& table, std::uint8_t player,
                          std::uint16_t island, std::uint8_t city) {
    BuildBill sum;
    for (const Blueprint& blueprint : world.blueprints) {
        if (blueprint.player != player || blueprint.island != island) continue;
        if (blueprint_city(world, blueprint) != city) continue;
        const assets::BuildingType* type = table.by_id(blueprint.building);
        if (type == nullptr) continue;
        const BuildBill bill = build_costs(table, *type);
        sum.tools = saturated_sum(sum.tools, bill.tools);
        sum.wood = saturated_sum(sum.wood, bill.wood);
        sum.bricks = saturated_sum(sum.bricks, bill.bricks);
        sum.cannons = saturated_sum(sum.cannons, bill.cannons);
        // Gold costs are small; a saved game's blueprints cannot outgrow 64 bits.
        sum.money += bill.money;
    }
    return sum;
}

bool blueprint_auto(const World& world, std::uint8_t player, std::uint16_t island, std::uint8_t city) {
    return std::any_of(world.blueprint_auto.begin(), world.blueprint_auto.end(), [&](const BlueprintAuto& a) {
        return a.player == player && a.island == island && a.city == city;
    });
}

// Blueprints wait, and stay under what is built over them, until blueprints
// are written.
std::size_t build_auto_blueprints(World&, const assets::BuildingTable&, const std::vector<std::string>&,
                                  std::vector<ConstructionEvent>*) {
    return 0;
}

void drop_covered_blueprints(World&, const assets::BuildingTable&, std::span<const ConstructionEvent>) {}

}  // namespace tavro::sim
