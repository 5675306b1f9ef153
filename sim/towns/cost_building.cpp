/*
 * Defines CostBuilding's copying, moving and destruction memberwise in one place, so a member
 * added to the struct needs no change here.
 */
#include "sim/towns/cost_building.h"

namespace tavro::sim {

CostBuilding::CostBuilding() = default;
CostBuilding::CostBuilding(const CostBuilding& other) = default;
CostBuilding::CostBuilding(CostBuilding&& other) noexcept = default;
CostBuilding& CostBuilding::operator=(const CostBuilding& other) = default;
CostBuilding& CostBuilding::operator=(CostBuilding&& other) noexcept = default;
CostBuilding::~CostBuilding() = default;

}  // namespace tavro::sim
