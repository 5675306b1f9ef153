/*
 * Turns the walkers of the logistics pool into land figures, keeping animation and height per pool
 * slot from one frame to the next. Before a tick, capture() stores where the walkers stand; each
 * frame, update() advances or restarts the slot's animation, lets the trail adjust the position
 * and writes the instances. Both build the same key from slot index and generation, so a new
 * walker in a reused slot is not taken for the old one.
 */
#include "render/walker_figures.h"

#include <algorithm>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "render/figure_placement.h"
#include "render/land_figures.h"
#include "sim/logistics/logistics.h"
#include "sim/world/world.h"

namespace tavro::render {

namespace {

// Slot i gets i times this step modulo 2^32. The step is odd, so walkers of equal generation in
// different slots still start from different seeds.
constexpr std::uint32_t kWalkerSeedStep = 0x9E3779B1u;
constexpr std::uint8_t kWorking = 1;  // the animation a walker asks for while it works in place

// Kinds by number: carriers, carts, ..., robbers.
constexpr std::uint8_t kCarrier = 0;
constexpr std::uint8_t kCart = 1;
constexpr std::uint8_t kFarmer = 2;
constexpr std::uint8_t kGrazer = 3;
constexpr std::uint8_t kFisher = 4;
constexpr std::uint8_t kDeer = 5;
constexpr std::uint8_t kHunter = 6;
constexpr std::uint8_t kRobber = 9;

// A walker asks for its working animation while it works in place.
std::uint8_t requested_anim(const sim::Walker& walker) {
    return walker.wait_ms != 0 ? kWorking : 0;
}

// Kinds that show wherever they are; the others only on roads and squares.
bool always_shown(std::uint8_t kind) {
    // Kinds 2 to 6 and those from 10 up pass; 0, 1 and 7 to 9 depend on the tile they stand on.
    return (kind >= kFarmer && kind <= kHunter) || kind > kRobber;
}

}  // namespace

void WalkerFigures::capture(const sim::Logistics& logistics, const sim::World& world) {
    trail.points.clear();
    const std::vector<sim::Pool::Slot>& pool = logistics.walkers.slots;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const std::optional<sim::Walker>& walker = pool[i].walker;
        // The island gives the origin that turns a walker's local position into world tiles, so an
        // index out of range must be skipped.
        if (!walker || walker->island >= world.islands.size()) continue;
        const sim::WorldIsland& island = world.islands[walker->island];
        const auto [x, y] = sim::walker_position(*walker);
        trail.points.push_back({key(i, pool[i].generation), x + island.x, y + island.y});
    }
    trail.sort();
}

void WalkerFigures::update(const sim::Logistics& logistics, const sim::World& world,
                           const assets::BuildingTable& buildings, const assets::FigureTable& figures,
                           std::uint32_t game_ms, double fraction) {
    instances.clear();
    trail.fraction = fraction;
    for (Slot& slot : slots) slot.seen = false;
    const std::vector<sim::Pool::Slot>& pool = logistics.walkers.slots;
    std::uint32_t seed = 0;
    // Slots come in ascending key order, so one hint serves the whole pass.
    std::uint64_t hint = 0;
    // The seed advances in the loop header, so skipped slots count too and a walker's seed depends
    // on its slot index alone.
    for (std::size_t i = 0; i < pool.size(); ++i, seed += kWalkerSeedStep) {
        const std::optional<sim::Walker>& found = pool[i].walker;
        if (!found) continue;
        const sim::Walker& walker = *found;
        const std::uint32_t generation = pool[i].generation;
        const auto kind = static_cast<std::uint8_t>(walker.kind);
        if (walker.figure >= figures.types.size() || !figures.types[walker.figure].present ||
            walker.island >= world.islands.size())
            continue;
        const std::uint8_t requested = requested_anim(walker);
        // A robber at work hides.
        if (kind == kRobber && walker.wait_ms != 0 && requested == kWorking) continue;
        const assets::FigureType& type = figures.types[walker.figure];
        const sim::WorldIsland& island = world.islands[walker.island];
        auto [x, y] = sim::walker_position(walker);
        x += island.x;
        y += island.y;

        // Growing comes before the reference is taken, since a resize would leave it dangling.
        if (slots.size() <= i) slots.resize(i + 1);
        Slot& slot = slots[i];
        // Comparing the fallback instead of the request keeps a type without the working animation
        // from restarting every frame.
        const std::uint8_t wanted = defines_animation(type, requested) ? requested : 0;
        if (slot.valid && slot.generation == generation && slot.anim == wanted) {
            // A walker that neither steps nor waits keeps its current frame.
            if (walker.step_length != 0) {
                advance_animation(slot.state, type, walking_pace(slot.carry, game_ms, walker.ground));
            } else if (walker.wait_ms != 0) {
                advance_animation(slot.state, type, game_ms);
            }
        } else {
            // Must be read before the generation is overwritten. The same walker with a new
            // animation starts at frame 0 and keeps its height.
            const bool same_walker = slot.valid && slot.generation == generation;
            slot.generation = generation;
            slot.anim = wanted;
            slot.state = start_animation(type, wanted, generation + seed);
            if (same_walker) {
                slot.state.frame = 0;
                slot.state.elapsed = 0;
            } else {
                slot.height = kind == kFisher ? 0.0 : spawn_height(world, buildings, x, y, false);
                if ((kind == kCarrier || kind == kCart) && slot.height < kLandHeight)
                    slot.height = kLandHeight;
            }
        }
        slot.seen = true;
        slot.valid = true;

        // The crop and visibility look-ups below use the position as the trail leaves it.
        trail.position(key(i, generation), x, y, hint);
        FigureInstance f;
        f.x = x;
        f.y = y;
        f.figure = walker.figure;
        f.anim = slot.state.anim;
        f.frame = slot.state.frame;
        f.direction = walker.direction;
        f.height = slot.height;
        f.owner = 255;
        if (kind == kDeer) {
            f.crop_cut = crop_cut(world, buildings, x, y);
        } else {
            f.island = walker.island;
            if (kind == kFarmer || kind == kGrazer || kind == kHunter)
                f.crop_cut = crop_cut(world, buildings, x, y);
        }
        // Tested last, so a walker that is out of sight keeps its slot valid and its animation
        // running.
        if (!always_shown(kind) && !walker_visible_at(world, buildings, x, y)) continue;
        instances.push_back(f);
    }
    // Slots skipped above, such as that of a hiding robber, turn invalid; the walker starts afresh
    // when it shows again.
    for (Slot& slot : slots) slot.valid = slot.seen;
}

void WalkerFigures::clear() {
    slots.clear();
    instances.clear();
    trail.clear();
}

}  // namespace tavro::render
