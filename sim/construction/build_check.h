#pragma once

// The build check: whether the items of a build order may stand where they
// are asked for and can be paid, and the small queries it shares.

#include <cstdint>

#include "sim/construction/build_plan.h"
#include "sim/construction/construction.h"

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
}  // namespace tavro::assets

namespace tavro::sim {

struct BuildOrder;
struct World;

// What a check weighs besides the places.
struct PlanOptions {
    static constexpr std::uint16_t kCosts = 1;        // money and materials limit the order
    static constexpr std::uint16_t kMoving = 1 << 8;  // the item is a building being moved
    std::uint16_t bits = 0;

    bool costs() const { return (bits & kCosts) != 0; }
    bool moving() const { return (bits & kMoving) != 0; }
};

// A new plan of the order, money and materials counted.
BuildPlan plan_build(const World& world, const assets::BuildingTable& table, const BuildOrder& order);
// The same into a plan whose item storage is reused.
void plan_build(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                BuildPlan& plan);
// The same without regard to money and materials.
void plan_blueprint(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                    BuildPlan& plan);
// The check itself.
void plan_order(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                BuildPlan& plan, PlanOptions options);

// The text of a refusal; "?" for a value without one.
const char* refusal_name(BuildRefusal refusal);

// The type whose costs a type has: its cost template where it names one (a
// beach or mouth variant costs as its base), else itself; null when the
// template is missing. Checks, refunds and wall upgrades all read costs
// through this.
const assets::BuildingType* cost_template(const assets::BuildingTable& table,
                                          const assets::BuildingType& type);

// What building a type costs (nothing when its template is missing).
BuildBill build_costs(const assets::BuildingTable& table, const assets::BuildingType& type);

// Whether the city has no watch tower and no market or Kontor that can be
// destroyed.
bool city_defenceless(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                      std::uint8_t city);

// The order in which build lists lay buildings: 0 roads and walls, 1 fields,
// 2 everything else.
int build_priority(const assets::BuildingType& type);

}  // namespace tavro::sim
