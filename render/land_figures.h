#pragma once

#include <cstdint>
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

// A list of land figures with the animation of each.
struct LandFigures {
    std::vector<FigureInstance> instances;  // drawn in this order
    std::vector<AnimState> states;          // parallel to `instances`
    std::vector<bool> asleep;               // parallel, may be shorter: a missing entry is awake

    // Moves every awake figure of a defined type on by dt milliseconds.
    void advance(std::uint32_t dt, const assets::FigureTable& figures);
    // Empties the lists, keeping their storage.
    void clear();
    // Appends an awake figure whose animation (or animation 0 when its type
    // lacks it) starts where the seed says.
    void add(const FigureInstance& instance, const assets::FigureTable& figures, std::uint8_t animation,
             std::uint32_t seed);
};

// The world's animals: each keeps a facing and phase drawn from its tile.
struct AnimalFigures : LandFigures {
    void reset(const sim::World& world, const assets::BuildingTable& buildings,
               const assets::FigureTable& figures);
};

// Whether the type defines animation `anim`.
bool defines_animation(const assets::FigureType& type, std::uint64_t anim);

}  // namespace tavro::render
