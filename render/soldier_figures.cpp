/*
 * Builds the figures of the land units anew for each frame, carrying over only their animation
 * states. `sync` moves the last frame's states, poses and entries into the previous_ vectors, then
 * walks the soldiers, blends each position through the trail and picks up the old state by soldier
 * id. `capture` fills that trail and has to run before the tick moves the soldiers.
 */
#include "render/soldier_figures.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "assets/figure_table.h"
#include "render/figure_placement.h"
#include "sim/world/world.h"

namespace tavro::render {

namespace {

constexpr double kSoldierFine = 4096.0;
constexpr std::uint8_t kHealing = 4;  // inside a building, not drawn
constexpr std::uint8_t kSoldierSheet = 1;

bool inside(const TileBox& box, double x, double y) {
    return box.min_x <= x && x <= box.max_x && box.min_y <= y && y <= box.max_y;
}

}  // namespace

void SoldierFigures::reset(const sim::World& world, const assets::BuildingTable& buildings,
                           const assets::FigureTable& figures) {
    clear();
    poses.clear();
    entries.clear();
    previous_states.clear();
    previous_poses.clear();
    previous_entries.clear();
    trail.clear();
    constexpr double kAll = std::numeric_limits<double>::infinity();
    // `sync` swaps the emptied `entries` into the previous ones, so it finds no old state and
    // starts each animation afresh. The infinite bounds let every soldier pass `inside`.
    sync(world, buildings, figures, 1.0, TileBox{-kAll, -kAll, kAll, kAll});
}

void SoldierFigures::sync(const sim::World& world, const assets::BuildingTable& buildings,
                          const assets::FigureTable& figures, double fraction, const TileBox& box) {
    // The swaps have to come before the clearing, which would otherwise wipe the poses and entries
    // that lead to last frame's states.
    std::swap(states, previous_states);
    std::swap(poses, previous_poses);
    std::swap(entries, previous_entries);
    clear();
    poses.clear();
    entries.clear();
    trail.fraction = fraction;

    // Each list needs its own hint: the trail also holds healing soldiers, which `entries` leaves
    // out, so places in the two drift apart.
    std::uint64_t trail_hint = 0;
    std::uint64_t previous_hint = 0;
    for (const sim::Soldier& soldier : world.soldiers) {
        if (soldier.activity == kHealing) continue;
        double x = soldier.x / kSoldierFine;
        double y = soldier.y / kSoldierFine;
        trail.position(soldier.id, x, y, trail_hint);

        FigureInstance f;
        f.x = x;
        f.y = y;
        f.figure = soldier.figure;
        f.direction = soldier.facing;
        f.owner = soldier.owner;
        f.sheet = kSoldierSheet;
        f.has_sheet = true;
        f.island = soldier.island;
        // The blended position decides, so a soldier wakes when its drawn place enters the box.
        // One outside keeps the default height.
        const bool awake = inside(box, x, y);
        if (awake) f.height = spawn_height(world, buildings, x, y, true);

        AnimState state;
        std::uint8_t pose = soldier.pose;
        const std::uint32_t before = lookup(previous_entries, soldier.id, previous_hint);
        if (before != kNone && previous_poses[before] == soldier.pose) {
            state = previous_states[before];
        } else if (const assets::FigureType* type = defined_figure(figures, soldier.figure)) {
            // A pose without an animation plays animation 0, but `poses` still records the
            // soldier's own pose, so the next frame carries the state on instead of restarting it.
            state =
                start_animation(*type, defines_animation(*type, soldier.pose) ? soldier.pose : 0, soldier.id);
            // A soldier that changes its pose starts the new one from the top.
            if (before != kNone) {
                state.frame = 0;
                state.elapsed = 0;
            }
        } else {
            // The default state is recorded under pose 0, so a soldier in another pose fails the
            // comparison next frame and looks for its figure again.
            pose = 0;
        }
        f.anim = state.anim;
        f.frame = state.frame;
        entries.push_back(Entry{soldier.id, static_cast<std::uint32_t>(instances.size())});
        instances.push_back(f);
        states.push_back(state);
        asleep.push_back(!awake);
        poses.push_back(pose);
    }
    // Only the entries are sorted; the instances keep the world's order, and each index still
    // points to the right one.
    const auto by_id = [](const Entry& a, const Entry& b) { return a.id < b.id; };
    if (!std::is_sorted(entries.begin(), entries.end(), by_id))
        std::sort(entries.begin(), entries.end(), by_id);
}

void SoldierFigures::capture(const sim::World& world) {
    trail.points.clear();
    for (const sim::Soldier& soldier : world.soldiers)
        trail.points.push_back({soldier.id, soldier.x / kSoldierFine, soldier.y / kSoldierFine});
    trail.sort();
}

std::uint32_t SoldierFigures::lookup(const std::vector<Entry>& entries, std::uint32_t id,
                                     std::uint64_t& hint) {
    const std::uint64_t i =
        hinted_search(entries, id, hint, TickTrail::kLinearSteps, [](const Entry& e) { return e.id; });
    if (i == entries.size() || entries[i].id != id) return kNone;
    return entries[i].index;
}

std::uint32_t SoldierFigures::lookup(const std::vector<Entry>& entries, std::uint32_t id) {
    std::uint64_t hint = 0;
    return lookup(entries, id, hint);
}

std::optional<FigureInstance> SoldierFigures::find(std::uint32_t id) const {
    const std::uint32_t index = lookup(entries, id);
    if (index == kNone || index >= instances.size()) return std::nullopt;
    return instances[index];
}

}  // namespace tavro::render
