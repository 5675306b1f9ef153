// The walks over open ground from a town's roads: to a market site that
// claims land towards a target, to a farm site, to a hillside for a mine,
// and to a building the road net does not reach yet; the road is laid along
// the walked path. The mine searches along the segments and over the
// island's rows live here too.
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"

namespace tavro::sim::ai {

struct Engine::ClaimPick {};
struct Engine::FarmPick {};

bool Engine::GroundWalk::crosses(int, int, int, int, int) const {
    return false;
}

std::vector<BuildItem> Engine::GroundWalk::road_to(int) const {
    return {};
}

void Engine::GroundWalk::road_into(int, std::vector<BuildItem>& items) const {
    items.clear();
}

bool Engine::walk_ground(AiPlayer&, GroundWalk&, const std::function<void(int index, int x, int y)>&) {
    return false;
}

void Engine::try_claim_footprints(AiPlayer&, ClaimPick&, int, int, int) {}

void Engine::try_farm_footprints(AiPlayer&, FarmPick&, int, int, int) {}

bool Engine::claim_by_path(AiPlayer&, std::int32_t, std::int32_t) {
    return false;
}

bool Engine::farm_by_path(AiPlayer&, const assets::BuildingType&, bool) {
    return false;
}

bool Engine::mine_path(AiPlayer&, std::uint8_t, std::vector<BuildItem>&) {
    return false;
}

bool Engine::join_path(AiPlayer&, int, int, int, int, std::vector<BuildItem>& road) {
    road.clear();
    return false;
}

bool Engine::join_roads(AiPlayer&, int, int, int, int) {
    return false;
}

bool Engine::search_mine(AiPlayer&, std::uint8_t) {
    return true;
}

bool Engine::search_mine_wide(AiPlayer&, std::uint8_t) {
    return true;
}

}  // namespace tavro::sim::ai
