// The town builder's operations that the engine calls. Until the computers
// build towns nothing is reserved, no package building has a slot and the
// city limit is the fixed one.
#include "sim/ai/engine.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint32_t kCityLimit = 4;

}  // namespace

std::vector<PackageNeed> package_needs(const assets::BuildingTable&) {
    return {};
}

void Engine::refund(AiPlayer&) {}

std::uint32_t Engine::city_limit() const {
    return kCityLimit;
}

}  // namespace tavro::sim::ai
