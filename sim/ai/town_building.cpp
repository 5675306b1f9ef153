// The town builder's operations that the engine calls and that are still
// neutral: no person is at war with a computer yet, and no wall is planned.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "assets/building_table.h"
#include "assets/goods.h"
#include "sim/ai/engine.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

bool Engine::at_war_with_a_human(const AiPlayer&) const {
    return false;
}

std::optional<BuildItem> Engine::wall_item(AiPlayer&, const City&, const Tile&, int, int, bool) {
    return std::nullopt;
}

bool Engine::inner_wall(AiPlayer&, int, int) {
    return false;
}

}  // namespace tavro::sim::ai
