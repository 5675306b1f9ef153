/*
 * Turns the ships whose figure is kCart into land figures, once per frame. The update clears the
 * marks on the stored slots, picks an animation for each such ship, starts or advances it, and
 * finally drops the slots left unmarked. Slots outlive the frame so that animations run on, while
 * instances and ids are rebuilt side by side and share their indices, which the lookup by ship id
 * relies on.
 */
#include "render/cart_figures.h"

#include <algorithm>
#include <cmath>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "render/figure_placement.h"
#include "render/ship_trail.h"
#include "sim/world/world.h"

namespace tavro::render {

namespace {

constexpr std::uint8_t kDriving = 0;
constexpr std::uint8_t kStanding = 1;
constexpr std::uint8_t kSinking = 3;
constexpr std::uint8_t kRunning = 1;  // the ship's activity
constexpr std::uint32_t kNormalPace = 32;
// Odd, so multiplying by it modulo 2^32 gives different ids different seeds.
constexpr std::uint32_t kSeedStep = 0x9E3779B1u;

bool defines(const assets::FigureType& type, std::uint64_t anim) {
    return anim < type.anims.size() && type.anims[anim].present;
}

// The walking pace of the ground under a position for a figure's speed type.
std::uint32_t ground_pace(const sim::World& world, const assets::BuildingTable& buildings,
                          const assets::FigureType& type, double x, double y) {
    const assets::BuildingType* under = building_under(world, buildings, x, y);
    if (under == nullptr) return kNormalPace;
    // Speed types above 3 use entry 3, and an entry of 0 becomes a pace of 1.
    const std::uint8_t pace = under->walk_speed[std::min<std::uint8_t>(type.speed_type, 3)];
    return pace == 0 ? 1 : pace;
}

// The island of the world tile under a position; negative coordinates count as 0.
std::uint16_t island_under(const sim::World& world, double x, double y) {
    const double fx = x > 0 ? std::floor(x) : 0.0;
    const double fy = y > 0 ? std::floor(y) : 0.0;
    // Tested before the casts below, so an infinite position ends here as well.
    if (!(fx < world.width) || !(fy < world.height) ||
        world.cells.size() != std::size_t{world.width} * world.height)
        return sim::kNoIsland;
    return world.cell(static_cast<std::uint32_t>(fx), static_cast<std::uint32_t>(fy)).island;
}

}  // namespace

void CartFigures::update(const sim::World& world, const assets::BuildingTable& buildings,
                         const assets::FigureTable& figures, const ShipTrail& trail, std::uint32_t game_ms) {
    instances.clear();
    ids.clear();
    for (auto& [id, slot] : carts) slot.seen = false;
    const assets::FigureType* type =
        kCart < figures.types.size() && figures.types[kCart].present ? &figures.types[kCart] : nullptr;
    if (type != nullptr) {
        for (const sim::Ship& ship : world.ships) {
            // A sunk cart without a sinking animation is skipped before it is marked, so it loses
            // its slot at the end.
            if (ship.figure != kCart || (ship.sunk && !defines(*type, kSinking))) continue;
            double x = 0, y = 0;
            trail.position(ship, x, y);
            // Without a standing animation a stopped cart stays on kDriving: its frame freezes,
            // and it later drives on from there with no restart.
            const std::uint8_t anim = ship.sunk                   ? kSinking
                                      : ship.activity == kRunning ? kDriving
                                      : defines(*type, kStanding) ? kStanding
                                                                  : kDriving;
            const auto restart = [&](Slot& slot) {
                slot.anim = anim;
                slot.state = start_animation(*type, anim, ship.id * kSeedStep);
                // Sinking begins at the first frame, whatever start was derived from the seed.
                if (ship.sunk) {
                    slot.state.frame = 0;
                    slot.state.elapsed = 0;
                }
            };
            auto [it, fresh] = carts.try_emplace(ship.id);
            Slot& slot = it->second;
            // A new slot's anim is 0, the same as kDriving, so without `fresh` a new driving cart
            // would never be started.
            if (fresh || slot.anim != anim) {
                restart(slot);
            } else if (ship.sunk) {
                advance_animation(slot.state, *type, game_ms);
            } else if (ship.activity == kRunning) {
                const std::uint32_t pace = ground_pace(world, buildings, *type, x, y);
                advance_animation(slot.state, *type, walking_pace(slot.carry, game_ms, pace));
            }
            // Marked before the visibility test, so a hidden cart gets no instance but keeps its
            // running animation.
            slot.seen = true;
            if (!walker_visible_at(world, buildings, x, y)) continue;
            FigureInstance f;
            f.x = x;
            f.y = y;
            f.figure = kCart;
            f.anim = slot.state.anim;
            f.frame = slot.state.frame;
            f.direction = ship.direction;
            f.height = std::max(spawn_height(world, buildings, x, y, false), kLandHeight);
            f.owner = 255;
            f.sheet = 3;
            f.has_sheet = true;
            f.island = island_under(world, x, y);
            instances.push_back(f);
            ids.push_back(ship.id);
        }
    }
    // Drops carts that left the world or were skipped above, and every slot when the figure type
    // is absent.
    std::erase_if(carts, [](const auto& entry) { return !entry.second.seen; });
}

// The pointer goes into `instances`, so it holds only until the next update.
const FigureInstance* CartFigures::find(std::uint32_t ship_id) const {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == ship_id) return &instances[i];
    }
    return nullptr;
}

}  // namespace tavro::render
