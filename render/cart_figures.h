#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "render/animation.h"
#include "render/figure_instance.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets
namespace tavro::sim {
struct World;
}

namespace tavro::render {

struct ShipTrail;

// The trade carts of the world (ships of figure 37) as land figures, rebuilt
// every frame; each cart keeps its animation while it stays drawable.
struct CartFigures {
    struct Slot {
        AnimState state;
        std::uint8_t anim = 0;  // the animation the state was started for
        bool seen = false;
        std::uint32_t carry = 0;  // remainder of the walking pace
    };

    static constexpr std::uint16_t kCart = 37;

    std::map<std::uint32_t, Slot> carts;  // by ship id
    std::vector<FigureInstance> instances;
    std::vector<std::uint32_t> ids;  // the ship id of each instance

    // `game_ms`: the game time this frame (frame time × game speed).
    void update(const sim::World& world, const assets::BuildingTable& buildings,
                const assets::FigureTable& figures, const ShipTrail& trail, std::uint32_t game_ms);
    // The cart's figure this frame, or null (also for a hidden cart).
    const FigureInstance* find(std::uint32_t ship_id) const;
};

}  // namespace tavro::render
