#pragma once

#include <cstdint>

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct World;

// The per-tick index of everything that fights. Until fighting is written it
// indexes nothing.
class Combat {
public:
    Combat(World& world, const assets::BuildingTable& buildings, const assets::FigureTable& figures);

    World& world;
    const assets::BuildingTable& buildings;
    const assets::FigureTable& figures;

    // Rebuilds the index for this tick.
    void update();
    // The island's land changed.
    void island_changed(std::uint16_t island);
};

}  // namespace tavro::sim
