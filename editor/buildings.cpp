#include "editor/buildings.h"

#include <algorithm>

#include "sim/world/world.h"

namespace tavro::editor {

bool refuse_second_city(const sim::World& world, const sim::BuildOrder& order, sim::BuildPlan& plan) {
    if (plan.accepted == 0 || plan.city != 255) return false;
    const bool has_one = std::any_of(world.cities.begin(), world.cities.end(), [&](const sim::City& city) {
        return city.island == order.island && city.owner == order.player;
    });
    if (!has_one) return false;
    for (sim::PlannedBuild& item : plan.items) {
        if (item.refusal == sim::BuildRefusal::ok) item.refusal = sim::BuildRefusal::no_further_city;
    }
    plan.accepted = 0;
    return true;
}

}  // namespace tavro::editor
