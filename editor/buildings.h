#pragma once

// The editor's rules for buildings placed with its object tool, their
// removal, and the picture of the whole map.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/operation.h"
#include "halvkit/core/png.h"
#include "halvkit/core/result.h"
#include "sim/construction/build_plan.h"
#include "sim/orders/command.h"
#include "sim/world/tile_pos.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {
struct World;
}

namespace tavro::editor {

// What place_buildings did: the edit (empty when nothing was placed) and the
// checked plan.
struct PlacedBuildings {
    std::unique_ptr<Operation> edit;
    sim::BuildPlan plan;

    PlacedBuildings() = default;
    PlacedBuildings(PlacedBuildings&&) = default;
    PlacedBuildings& operator=(PlacedBuildings&&) = default;
    // The plan's items go before the operation.
    ~PlacedBuildings() {
        plan.items.clear();
        edit.reset();
    }
};

// The map picture's colour per preview class.
struct MapColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};
inline constexpr std::array<MapColour, 7> kColours = {{
    {30, 60, 110},    // open sea, unknown pieces
    {60, 105, 160},   // surf, surf corners, river mouths
    {220, 200, 140},  // beach
    {125, 150, 70},   // ground and every other kind
    {45, 95, 40},     // forest
    {125, 105, 85},   // rock, slopes, mines
    {190, 60, 40},    // roads, squares, buildings
}};

// Places the order's buildings as the editor does: without costs, founding
// cities as needed (named from `city_names`, or by numbered_name from
// `base_name` when it is not empty).
PlacedBuildings place_buildings(const sim::World& world, const assets::BuildingTable& buildings,
                                sim::BuildOrder order, const std::vector<std::string>& city_names,
                                std::string_view base_name);

// As place_buildings, carried out in `world` at once: the edit it answers is
// applied already and keeps only what the placing changed (the island's cells
// and the world's records as they were), not a copy of the whole world. A
// refused order leaves the world as it was.
PlacedBuildings place_buildings_in(sim::World& world, const assets::BuildingTable& buildings,
                                   sim::BuildOrder order, const std::vector<std::string>& city_names,
                                   std::string_view base_name);

// A player founds at most one city per island in the editor: a plan that
// would found a new city for a player who owns one on the order's island has
// its accepted items refused. True when it refused the plan.
bool refuse_second_city(const sim::World& world, const sim::BuildOrder& order, sim::BuildPlan& plan);

// The base, or the base with the first number from 2 on that no city bears.
std::string numbered_name(const sim::World& world, std::string_view base);

// Takes away the building covering the island tile.
halvkit::core::Result<std::unique_ptr<Operation>> remove_building(const sim::World& world,
                                                                  const assets::BuildingTable& buildings,
                                                                  std::uint16_t island, sim::TilePos tile);

// The largest side of a map picture: the scale is lowered until it fits.
inline constexpr std::uint32_t kMapImageMaxSide = 8192;

// The whole map, `scale` (1 to 8) pixels per tile, the start areas marked.
halvkit::core::PngImage map_image(const sim::World& world, const assets::BuildingTable& buildings,
                                  std::uint32_t scale);

}  // namespace tavro::editor
