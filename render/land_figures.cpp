/*
 * Keeps a list of figures and runs their animations: `add` turns a seed into a starting animation
 * state, and `advance` steps that state and copies its animation and frame numbers back into the
 * instance. The two lists share one index, so they have to grow and be cleared together. `reset`
 * rebuilds the list from the world's animals.
 */
#include "render/land_figures.h"

#include "assets/figure_table.h"
#include "render/figure_placement.h"
#include "sim/world/world.h"

namespace tavro::render {

bool defines_animation(const assets::FigureType& type, std::uint64_t anim) {
    return anim < type.anims.size() && type.anims[anim].present;
}

void LandFigures::advance(std::uint32_t dt, const assets::FigureTable& figures) {
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (i < asleep.size() && asleep[i]) continue;
        FigureInstance& instance = instances[i];
        const assets::FigureType* type = defined_figure(figures, instance.figure);
        if (type == nullptr) continue;
        AnimState& state = states[i];
        advance_animation(state, *type, dt);
        instance.anim = state.anim;
        instance.frame = state.frame;
    }
}

void LandFigures::clear() {
    instances.clear();
    states.clear();
    asleep.clear();
}

void LandFigures::add(const FigureInstance& instance, const assets::FigureTable& figures,
                      std::uint8_t animation, std::uint32_t seed) {
    FigureInstance f = instance;
    AnimState state;
    if (const assets::FigureType* type = defined_figure(figures, f.figure)) {
        state = start_animation(*type, defines_animation(*type, animation) ? animation : 0, seed);
        f.anim = state.anim;
        f.frame = state.frame;
    } else {
        // A figure of an undefined type still gets an entry in both lists, which keeps their
        // indexes matched; `advance` passes over it.
        f.anim = 0;
        f.frame = 0;
    }
    instances.push_back(f);
    states.push_back(state);
}

void AnimalFigures::reset(const sim::World& world, const assets::BuildingTable& buildings,
                          const assets::FigureTable& figures) {
    clear();
    for (const sim::Animal& animal : world.animals) {
        if (animal.island >= world.islands.size()) continue;
        const sim::WorldIsland& island = world.islands[animal.island];
        const std::uint32_t wx = std::uint32_t{island.x} + animal.x;
        const std::uint32_t wy = std::uint32_t{island.y} + animal.y;
        // The seed depends on the world tile alone, so a reset gives an animal on the same tile
        // the same facing and phase. Tile (1, 0) gives 73856093, whose bits 3 to 5 make direction
        // 3.
        const std::uint32_t g = (wx * 73856093u) ^ (wy * 19349663u);
        FigureInstance f;
        f.x = wx + 0.5;
        f.y = wy + 0.5;
        f.figure = animal.kind;
        f.height = spawn_height(world, buildings, f.x, f.y, false);
        f.direction = static_cast<std::uint8_t>((g >> 3) & 7);
        add(f, figures, 1, g);
    }
}

}  // namespace tavro::render
