// Neutral bodies of the money, estimates and needs rounds' operations that
// the stages call.
#include <cstdint>

#include "sim/ai/engine.h"

namespace tavro::sim::ai {

// Answers false for any player and amount; the parameters are unnamed because nothing reads them.
bool Engine::incomes_ok(const AiPlayer&, std::int32_t) const {
    return false;
}
// Leaves both the player and the city as they were, so rates set elsewhere stay in force.
void Engine::tax_rates(AiPlayer&, City&) {}
void Engine::steady_gift(AiPlayer&) {}
// The false answer comes with no change to the city or its plan, although both are passed by
// writable reference.
bool Engine::supply_ahead(AiPlayer&, City&, CityPlan&, bool) {
    return false;
}
bool Engine::need_market(AiPlayer&, std::uint32_t) {
    return false;
}
bool Engine::need_houses(AiPlayer&, std::uint32_t) {
    return false;
}
// The result does not depend on the number or the flag passed in.
bool Engine::need_public(AiPlayer&, std::uint8_t, std::uint32_t, bool) {
    return false;
}
bool Engine::need_kontor(AiPlayer&, std::uint32_t) {
    return false;
}
bool Engine::need_castle(AiPlayer&) {
    return false;
}
bool Engine::need_denkmal(AiPlayer&) {
    return false;
}
bool Engine::need_stone_roads(AiPlayer&) {
    return false;
}
bool Engine::iron_tools(AiPlayer&) {
    return false;
}
bool Engine::weapons(AiPlayer&) {
    return false;
}
bool Engine::processing(AiPlayer&) {
    return false;
}
bool Engine::more_food(AiPlayer&, City&, CityPlan&, bool) {
    return false;
}
bool Engine::farm_animals(AiPlayer&, CityPlan&) {
    return false;
}
bool Engine::grow_for_home(AiPlayer&, City&, CityPlan&) {
    return false;
}
bool Engine::luxury(AiPlayer&, std::uint32_t, bool) {
    return false;
}
bool Engine::colony_luxury(AiPlayer&, City&, CityPlan&, std::uint32_t) {
    return false;
}
bool Engine::colony_kontor(AiPlayer&, City&) {
    return false;
}
// Zero savings for every player, with nothing added up from the colonies.
std::int64_t Engine::colony_savings(AiPlayer&) {
    return 0;
}
// Zero is the lowest value the unsigned result can hold, so no ware is ever reported short.
std::uint32_t Engine::home_shortfall(AiPlayer&, std::uint8_t) {
    return 0;
}
// Moves no goods: neither the player nor the city is touched.
void Engine::unload_ship(AiPlayer&, City&) {}
bool Engine::want_colony(AiPlayer&, std::uint8_t, bool, bool) {
    return false;
}
bool Engine::wants_room(const AiPlayer&) const {
    return false;
}
// Existing buy settings are neither changed nor cleared.
void Engine::buy_settings(AiPlayer&, City&, CityPlan&) {}
void Engine::sell_settings(AiPlayer&, City&, CityPlan&) {}
void Engine::production_switches(AiPlayer&, City&) {}
void Engine::shed_producers(AiPlayer&, City&) {}
void Engine::shed_public(AiPlayer&, City&) {}
void Engine::material_lock(AiPlayer&, City&) {}

}  // namespace tavro::sim::ai
