/*
 * Turns combat events into short-lived pictures: impact and muzzle bursts, smoke beside ships, and
 * wrecks where sunk ships vanish. The event methods only record effects, stamped with the world's
 * current time; the per-frame method then expires old ones and rebuilds figures_ and ship_smoke
 * from the rest. Frames are shown up to one tick behind the world's time, so a fresh effect can
 * start later than the moment being drawn and counts as age 0 until then. Wrecks need no event:
 * they come from comparing the sunk ships of successive frames.
 */
#include "render/combat_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/figure_table.h"
#include "halvkit/core/sort.h"
#include "render/figure_placement.h"
#include "render/land_figures.h"
#include "render/ship_trail.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"
#include "sim/world/world.h"

namespace tavro::render {

namespace {

// Event positions are divided by this: 6144 becomes 1.5.
constexpr double kEffectFine = 4096.0;
constexpr std::uint64_t kTickMs = 50;
constexpr std::uint8_t kEffectSheet = 6;
constexpr std::uint8_t kShipSheet = 2;
constexpr double kBuildingGround = 1.0;

// A figure number an effect may name: 0 and 0xFFFF name none.
const assets::FigureType* effect_type(const assets::FigureTable& figures, std::uint64_t number) {
    if (number == 0 || number >= 0xFFFF) return nullptr;
    return defined_figure(figures, number);
}

// A start still ahead of the displayed time gives 0; the plain unsigned subtraction would wrap to
// a huge age and expire the effect at once.
std::uint64_t age_at(std::uint64_t now, std::uint64_t start) {
    return now > start ? now - start : 0;
}

// The frame of a figure's animation 0 that plays once and holds its last.
std::uint8_t held_frame(const assets::FigureType& type, std::uint64_t age) {
    // The count test also protects the `count - 1` below from wrapping. With 4 frames at speed
    // 100, age 250 shows frame 2 and age 900 stays on frame 3.
    if (!defines_animation(type, 0) || type.anims[0].count == 0) return 0;
    const assets::FigureAnim& a = type.anims[0];
    const std::uint64_t frame =
        std::min<std::uint64_t>(age / std::max<std::uint32_t>(a.speed, 1), a.count - 1);
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(frame, 255));
}

// The display time: one tick behind the game, `fraction` of the way into it.
std::uint64_t display_time(std::uint64_t game_ms, double fraction) {
    // Clamps to 0..1, and a NaN becomes 0. At game time 1000 a fraction of 0.5 gives 1000 - 50 +
    // 25 = 975; results below zero, as in the first tick, become 0.
    const double f = fraction >= 1.0 ? 1.0 : fraction > 0.0 ? fraction : 0.0;
    const double t = static_cast<double>(game_ms) - static_cast<double>(kTickMs) + f * kTickMs;
    return t > 0.0 ? static_cast<std::uint64_t>(t) : 0;
}

// Unique only while x and y fit in 16 bits: a y of 65541 at x 0 would give the same key as x 1, y
// 5. Callers must check the range of event coordinates first.
std::uint64_t tower_key(std::uint64_t island, std::uint64_t x, std::uint64_t y) {
    return island << 32 | x << 16 | y;
}

}  // namespace

// Walks through animations 0 to 3, taking each phase's length off the age until the rest falls
// inside one. With work time 1000 and 4 frames at speed 100 in animation 0, age 650 shows its
// frame 6 % 4 = 2, and age 1050 is 50 into animation 1. A missing or empty animation ends the
// wreck there, even if later ones exist; `shown` is then false.
WreckFrame wreck_frame(const assets::FigureType& type, std::uint64_t age) {
    for (std::uint64_t anim = 0; anim < 4; ++anim) {
        if (!defines_animation(type, anim) || type.anims[anim].count == 0) return {};
        const assets::FigureAnim& a = type.anims[anim];
        const std::uint64_t speed = std::max<std::uint32_t>(a.speed, 1);
        // The first phase lasts the figure's work time, looping; the others
        // play their frames the given number of times.
        const std::uint64_t length =
            anim == 0 ? type.work_time
                      : std::uint64_t{a.count} * speed * std::max<std::uint32_t>(a.repeat, 1);
        if (age < length)
            return WreckFrame{true, static_cast<std::uint8_t>(anim),
                              static_cast<std::uint8_t>((age / speed) % a.count)};
        age -= length;
    }
    return {};
}

void CombatEffects::military(const sim::World& world, const assets::BuildingTable& buildings,
                             const assets::FigureTable& figures, std::span<const sim::MilitaryEvent> events) {
    using Kind = sim::MilitaryEvent::Kind;
    const std::uint64_t now = world.time_ms;
    std::unordered_map<std::uint64_t, std::size_t> towers;
    bool towers_listed = false;
    for (const sim::MilitaryEvent& event : events) {
        const double x = event.x / kEffectFine;
        const double y = event.y / kEffectFine;
        if (event.kind == Kind::shot_landed) {
            const assets::FigureType* hit = effect_type(figures, event.figure);
            if (hit == nullptr) continue;
            // Stays 0 for targets that are neither soldier nor building.
            double ground = 0.0;
            if (event.subject.kind == sim::Target::kSoldier) {
                ground = spawn_height(world, buildings, x, y, true);
            } else if (event.subject.kind == sim::Target::kBuilding) {
                ground = kBuildingGround;
            }
            Burst burst;
            burst.x = x;
            burst.y = y;
            burst.height = hit->flag_offset[2] + ground;
            burst.ground = ground;
            burst.figure = event.figure;
            burst.sheet = kEffectSheet;
            burst.start = now;
            // A work time of 0 makes a burst that expires before it is ever drawn.
            burst.duration = hit->work_time;
            bursts.push_back(burst);
        } else if (event.kind == Kind::fired && event.actor.kind == sim::Target::kBuilding) {
            // Keeps the coordinates within the 16 bits that tower_key gives each of them.
            if (event.actor.x > 0xFFFF || event.actor.y > 0xFFFF) continue;
            // The index is built at most once per call, and only if a building fired. Where two
            // towers share a key, emplace keeps the first.
            if (!towers_listed) {
                towers_listed = true;
                for (std::size_t i = 0; i < world.towers.size(); ++i) {
                    const sim::Tower& t = world.towers[i];
                    towers.emplace(tower_key(t.island, t.x, t.y), i);
                }
            }
            const auto found = towers.find(tower_key(event.actor.island, event.actor.x, event.actor.y));
            if (found == towers.end()) continue;
            const sim::Tower& tower = world.towers[found->second];
            const assets::FigureType* type = defined_figure(figures, tower.figure);
            if (type == nullptr) continue;
            const assets::FigureType* flash = effect_type(figures, type->shot_figure);
            if (flash == nullptr) continue;
            // Facing counts eighths of a turn, with 0 towards negative y and 2 towards positive x.
            // Facing 2 gives a sine of 1 and a cosine of 0, so the flash moves by q along x alone.
            const double theta = (tower.facing % 8) * std::numbers::pi / 4.0;
            const double q = flash->flag_offset[0];
            Burst burst;
            burst.x = x + q * std::sin(theta);
            burst.y = y - q * std::cos(theta);
            burst.height = flash->flag_offset[2];
            burst.figure = type->shot_figure;
            burst.sheet = kShipSheet;
            burst.direction = tower.facing;
            burst.start = now;
            burst.duration = flash->work_time;
            bursts.push_back(burst);
        }
    }
}

void CombatEffects::ships(const sim::World& world, const assets::FigureTable& figures,
                          std::span<const sim::ShipEvent> events) {
    for (const sim::ShipEvent& event : events) {
        if (event.kind != sim::ShipEvent::Kind::cannons_fired) continue;
        const sim::Ship* ship = world.ship(event.ship);
        if (ship == nullptr) continue;
        const assets::FigureType* type = defined_figure(figures, ship->figure);
        if (type == nullptr) continue;
        const assets::FigureType* smoke = effect_type(figures, type->shot_figure);
        if (smoke == nullptr) continue;
        // Two directions counter-clockwise of the heading is the left side.
        const bool side = ((ship->direction - event.detail) & 7) != 2;
        // One smoke per ship: a new salvo replaces the old one and restarts its time.
        smokes[event.ship] = Smoke{type->shot_figure, side, world.time_ms, smoke->work_time};
    }
}

// The order matters: sinking is tracked first so that a new wreck is drawn in the same frame,
// figures_ is emptied before bursts and wrecks append to it, and smokes are aged before ship_smoke
// is matched to them.
void CombatEffects::frame(const sim::World& world, const assets::FigureTable& figures, double fraction) {
    track_sinking(world);
    const std::uint64_t now = display_time(world.time_ms, fraction);
    figures_.clear();
    show_bursts(figures, now);
    show_wrecks(figures, now);
    age_smokes(world, now);
    show_smokes(figures, now);
}

// Remembers the last place of each sunk ship. Once a remembered id has no sunk ship in the world,
// its entry turns into a wreck at that place. A ship removed without having been seen sunk here
// leaves none.
void CombatEffects::track_sinking(const sim::World& world) {
    for (auto& [id, s] : sinking) s.seen = false;
    for (const sim::Ship& ship : world.ships) {
        if (!ship.sunk) continue;
        Sinking& s = sinking[ship.id];
        ship_place(ship, s.x, s.y);
        s.seen = true;
    }
    // Ids are collected first because erasing inside the range loop would invalidate its iterator.
    gone_.clear();
    for (const auto& [id, s] : sinking)
        if (!s.seen) gone_.push_back(id);
    // Equal inputs give equal lists whatever order the map keeps.
    halvkit::core::sort_ascending(gone_);
    for (const std::uint32_t id : gone_) {
        const auto found = sinking.find(id);
        wrecks.push_back(Wreck{found->second.x, found->second.y, world.time_ms});
        sinking.erase(found);
    }
}

void CombatEffects::show_bursts(const assets::FigureTable& figures, std::uint64_t now) {
    std::erase_if(bursts, [now](const Burst& b) { return age_at(now, b.start) >= b.duration; });
    for (const Burst& b : bursts) {
        const assets::FigureType* type = defined_figure(figures, b.figure);
        // A burst without a defined figure is not drawn but stays listed until its duration is
        // over.
        if (type == nullptr) continue;
        EffectFigure e;
        e.x = b.x;
        e.y = b.y;
        e.height = b.height;
        e.ground = b.ground;
        e.figure = b.figure;
        e.anim = b.anim;
        e.time_offset = b.time_offset;
        e.sheet = b.sheet;
        e.direction = b.direction;
        e.island = b.island;
        e.frame = held_frame(*type, age_at(now, b.start));
        e.fixed_frame = true;
        figures_.push_back(e);
    }
}

void CombatEffects::show_wrecks(const assets::FigureTable& figures, std::uint64_t now) {
    const assets::FigureType* type = defined_figure(figures, kWreckFigure);
    if (type == nullptr) {
        wrecks.clear();
        return;
    }
    // After this each wreck left has a shown phase, so the loop below need not test it again.
    std::erase_if(wrecks, [&](const Wreck& w) { return !wreck_frame(*type, age_at(now, w.start)).shown; });
    for (const Wreck& w : wrecks) {
        const WreckFrame phase = wreck_frame(*type, age_at(now, w.start));
        EffectFigure e;
        e.x = w.x;
        e.y = w.y;
        e.figure = kWreckFigure;
        e.anim = phase.anim;
        e.frame = phase.frame;
        e.fixed_frame = true;
        e.sheet = kEffectSheet;
        figures_.push_back(e);
    }
}

void CombatEffects::age_smokes(const sim::World& world, std::uint64_t now) {
    std::erase_if(smokes, [&](const auto& entry) {
        const Smoke& s = entry.second;
        // Smoke also ends early when its ship is no longer in the world.
        return age_at(now, s.start) >= s.duration || world.ship(entry.first) == nullptr;
    });
}

void CombatEffects::show_smokes(const assets::FigureTable& figures, std::uint64_t now) {
    // Removes the pictures of smokes that have just expired; the loop below only refreshes the
    // living ones.
    std::erase_if(ship_smoke, [this](const auto& entry) { return !smokes.contains(entry.first); });
    for (const auto& [id, s] : smokes) {
        const assets::FigureType* type = defined_figure(figures, s.figure);
        if (type == nullptr) {
            ship_smoke.erase(id);
            continue;
        }
        ship_smoke[id] = ShipSmoke{s.figure, s.side, held_frame(*type, age_at(now, s.start))};
    }
}

// Clearing `sinking` matters when the world is replaced: leftover entries would turn into wrecks
// on the next frame. Effects stamped with a later time than the new world's would linger at age 0.
void CombatEffects::reset() {
    bursts.clear();
    smokes.clear();
    wrecks.clear();
    sinking.clear();
    figures_.clear();
    ship_smoke.clear();
    gone_.clear();
}

}  // namespace tavro::render
