#pragma once

// Trade routes that ships and carts run from the first moment of a game, and
// patrols that land units walk. A route is edited with the game's own route
// order on a copy of the world, under the editor's rules: its stops are
// cities, a cart's stop lies on its roads, and a running route heads for its
// first stop. Each edit returns a refusal or one WorldEdit of the changed copy.

#include <cstdint>
#include <memory>

#include "editor/operation.h"
#include "halvkit/core/result.h"
#include "sim/orders/command.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

using RoutePatrolEdit = halvkit::core::Result<std::unique_ptr<Operation>>;

// The edit acts for whoever owns the ship.
RoutePatrolEdit edit_route(const sim::World& world, const assets::BuildingTable& buildings,
                           const assets::FigureTable& figures, std::uint32_t ship, sim::RouteEdit edit);

// The unit walks from where it stands to world tile (x, y) and back.
RoutePatrolEdit set_patrol(const sim::World& world, const assets::BuildingTable& buildings,
                           std::uint32_t unit, std::int64_t x, std::int64_t y);
RoutePatrolEdit stop_patrol(const sim::World& world, std::uint32_t unit);

}  // namespace tavro::editor
