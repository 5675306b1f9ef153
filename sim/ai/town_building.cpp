// The town builder's operations that the engine calls. Until the computers
// build towns nothing is reserved, no package building has a slot, the city
// limit is the fixed one, every task takes itself off the stack so that no
// stack sticks, and the figures the report and the budget read are the
// neutral ones.
#include "sim/ai/engine.h"
#include "sim/world/world.h"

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

void Engine::task_settle_area(AiPlayer& p) {
    pop(p);
}

void Engine::task_settle_site(AiPlayer& p) {
    pop(p);
}

void Engine::task_settle_land(AiPlayer& p) {
    pop(p);
}

void Engine::task_develop(AiPlayer& p) {
    pop(p);
}

void Engine::task_roads(AiPlayer& p) {
    pop(p);
}

void Engine::task_paving(AiPlayer& p) {
    pop(p);
}

void Engine::task_kontor_upgrade(AiPlayer& p) {
    pop(p);
}

void Engine::task_layout(AiPlayer& p) {
    pop(p);
}

void Engine::task_survey(AiPlayer& p) {
    pop(p);
}

void Engine::task_towers(AiPlayer& p) {
    pop(p);
}

void Engine::task_abandon(AiPlayer& p) {
    pop(p);
}

void Engine::task_pirate_houses(AiPlayer& p) {
    pop(p);
}

void Engine::task_claim_land(AiPlayer& p) {
    pop(p);
}

void Engine::task_building(AiPlayer& p, std::uint8_t) {
    pop(p);
}

void Engine::tutorial_money(AiPlayer&) {}

void Engine::sweep(AiPlayer&) {}

void Engine::kontor_restore(AiPlayer&) {}

void Engine::pick_island(AiPlayer&) {}

Ship* Engine::settle_ship(AiPlayer& p) {
    Ship* ship = p.settlement.ship == 0 ? nullptr : world.ship(p.settlement.ship);
    if (ship != nullptr && ship->owner == p.player && !ship->sunk) return ship;
    p.settlement.ship = 0;
    return nullptr;
}

void Engine::end_settlement(AiPlayer&) {}

std::uint32_t Engine::grown(const CityPlan&, std::uint32_t count, bool) const {
    return count;
}

std::uint32_t Engine::houses_wanted(const City&, const CityPlan&, std::uint32_t houses, bool) const {
    return houses;
}

bool Engine::food_ahead(const City&) const {
    return false;
}

bool Engine::supplies_growth(const City&) const {
    return false;
}

std::uint8_t Engine::lacking_ware(const City&, bool) const {
    return 0;
}

bool Engine::goods_lacking(const City&, bool) const {
    return false;
}

std::int64_t Engine::yard_savings(AiPlayer&) {
    return 0;
}

std::uint32_t Engine::critical_short(std::uint8_t, std::uint8_t) const {
    return 0;
}

std::int64_t Engine::colony_deficit(const AiPlayer&) const {
    return 0;
}

std::uint32_t Engine::goods_ahead(std::uint8_t, std::uint8_t) const {
    return 0;
}

std::uint32_t Engine::ascent_extra(const City&, std::uint64_t, std::uint8_t) const {
    return 0;
}

}  // namespace tavro::sim::ai
