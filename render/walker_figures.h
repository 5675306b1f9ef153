#pragma once

#include <cstdint>
#include <vector>

#include "render/animation.h"
#include "render/figure_instance.h"
#include "render/tick_trail.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets
namespace tavro::sim {
class Logistics;
struct World;
}  // namespace tavro::sim

namespace tavro::render {

// The walkers of the towns as land figures, rebuilt every frame. The drawing
// state lives per pool slot, so no walker is looked up; only the trail is
// searched.
struct WalkerFigures {
    struct Slot {
        std::uint32_t generation = 0;
        bool seen = false;
        bool valid = false;
        std::uint8_t anim = 0;  // the animation the state was started for
        AnimState state;
        double height = 0.0;      // fixed when the walker was first met
        std::uint32_t carry = 0;  // remainder of the walking pace
    };

    std::vector<Slot> slots;  // by pool slot index; grown, never shrunk
    std::vector<FigureInstance> instances;
    TickTrail trail;  // key: slot index << 32 | generation

    // The trail key of a walker.
    static std::uint64_t key(std::uint64_t slot, std::uint32_t generation) { return slot << 32 | generation; }

    // Records where every walker stands, just before a tick.
    void capture(const sim::Logistics& logistics, const sim::World& world);
    // `game_ms`: this frame's game time; `fraction`: how much of the tick has passed.
    void update(const sim::Logistics& logistics, const sim::World& world,
                const assets::BuildingTable& buildings, const assets::FigureTable& figures,
                std::uint32_t game_ms, double fraction);
    // Forgets every walker and the trail, fraction 1: for a game that is taken
    // over, whose pool slots say nothing of the drawn ones.
    void clear();
};

}  // namespace tavro::render
