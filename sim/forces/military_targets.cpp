// What soldiers and towers aim at, how they fire, and what a shot does when
// it lands: hurt soldiers and ships, damage, take or destroy buildings.
#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/construction/build_check.h"
#include "sim/construction/destruction.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Index into world.random. The curse draws its bit from this stream and from no other one in this
// file.
constexpr std::size_t kCurseStream = 7;
constexpr std::int32_t kProdTower = 16;
constexpr std::int32_t kProdVillageHut = 31;
// One second in microseconds. It is how long a soldier stands after attack(), not its reload time,
// which comes from the figure's work_time.
constexpr std::uint32_t kReloadStandUs = 1000000;
constexpr std::int32_t kTowerRankReach = 96;

// A land cell is 2048 position units wide, so position 5000 lies in cell 2. Two cells make one
// tile along each axis.
std::int32_t target_cell(std::int32_t position) {
    return position / 2048;
}

// Building kinds that take reduced damage from a hit without full_damage; damage_building applies
// the reduction.
bool sturdy_kind(std::int32_t k) {
    return (k >= 3 && k <= 7) || k == 14 || k == 28 || k == 30 || (k >= 34 && k <= 37);
}

// Finds the building on the target's tile. The target may name a tile other than the origin, since
// the result carries the origin with it. Island and coordinates are checked first because targets
// hold 32-bit coordinates, and values over 0xFFFF are turned away before the casts to signed.
std::optional<BuildingAt> building_of(const World& world, const assets::BuildingTable& table,
                                      const Target& t) {
    if (t.island >= world.islands.size() || t.x > 0xFFFF || t.y > 0xFFFF) {
        return std::nullopt;
    }
    return building_at(world, table, t.island,
                       TilePos{static_cast<std::int32_t>(t.x), static_cast<std::int32_t>(t.y)});
}

// Tile (x, y) covers cells 2x to 2x+1 and 2y to 2y+1, so tile (5, 3) gives cells (10, 6) to (11,
// 7). The clamp stops one short of the largest 32-bit value because 1 is still added for the far
// corner.
CellRect tile_cells(std::int64_t x, std::int64_t y) {
    const auto cx = static_cast<std::int32_t>(std::min<std::int64_t>(2 * x, 0x7FFFFFFE));
    const auto cy = static_cast<std::int32_t>(std::min<std::int64_t>(2 * y, 0x7FFFFFFE));
    return CellRect{cx, cy, cx + 1, cy + 1};
}

Target building_target(std::uint16_t island, std::uint32_t x, std::uint32_t y) {
    return Target{Target::kBuilding, island, 0, x, y, 0, 0};
}

}  // namespace

// Tells whether the target still exists in a form that can be aimed at or walked to. target_cells
// is laxer: it still gives cells for a sunk ship or for a soldier that no longer blocks, so a
// caller that needs a live target has to ask here.
bool Military::target_valid(const Target& target) const {
    switch (target.kind) {
        case Target::kPoint:
            return target.x < world.width && target.y < world.height;
        case Target::kCity: {
            const City* city = world.city(target.island, target.city);
            // A city is located by its kontor, so one without both kontor coordinates is no
            // target.
            return city != nullptr && city->kontor_x.has_value() && city->kontor_y.has_value();
        }
        case Target::kShip: {
            const Ship* ship = world.ship(target.id);
            return ship != nullptr && !ship->sunk;
        }
        case Target::kBuilding:
            return building_of(world, buildings, target).has_value();
        case Target::kSoldier: {
            const Soldier* soldier = world.soldier(target.id);
            return soldier != nullptr && soldier_blocks(*soldier);
        }
        case Target::kHalfPoint:
            // Half points are counted in land cells, two to a tile, while the world size is in
            // tiles. In a world 100 tiles wide, x may run from 0 to 199.
            return target.x / 2 < world.width && target.y / 2 < world.height;
        default:
            return false;
    }
}

// The rectangle of land cells that distances and lines of sight are measured against: one cell for
// a soldier or half point, two by two for a point or ship, and the whole rectangle Combat gives
// for a building.
std::optional<CellRect> Military::target_cells(const Target& target) const {
    switch (target.kind) {
        case Target::kPoint:
            return tile_cells(target.x, target.y);
        case Target::kCity: {
            const City* city = world.city(target.island, target.city);
            if (city == nullptr || !city->kontor_x || !city->kontor_y) {
                return std::nullopt;
            }
            // Goes round once more as a building target, which the default branch answers through
            // Combat, so the result covers the kontor building and not just its one tile.
            return target_cells(building_target(target.island, *city->kontor_x, *city->kontor_y));
        }
        case Target::kShip: {
            const Ship* ship = world.ship(target.id);
            if (ship == nullptr) {
                return std::nullopt;
            }
            return tile_cells(ship->x, ship->y);
        }
        case Target::kSoldier: {
            const Soldier* soldier = world.soldier(target.id);
            if (soldier == nullptr) {
                return std::nullopt;
            }
            const std::int32_t cx = target_cell(soldier->x);
            const std::int32_t cy = target_cell(soldier->y);
            return CellRect{cx, cy, cx, cy};
        }
        case Target::kHalfPoint: {
            // The coordinate is unsigned 32-bit; capping it keeps the cast from turning a huge
            // value into a negative cell.
            const auto x = static_cast<std::int32_t>(std::min<std::uint32_t>(target.x, 0x7FFFFFFF));
            const auto y = static_cast<std::int32_t>(std::min<std::uint32_t>(target.y, 0x7FFFFFFF));
            return CellRect{x, y, x, y};
        }
        default: {
            const Fighter f = combat.fighter(target);
            if (!f.valid) {
                return std::nullopt;
            }
            return f.rect;
        }
    }
}

// Answers kNoPlayer both for targets that cannot have an owner, such as points, and for those that
// no longer exist. Callers must rule that value out before they treat the result as a player.
std::uint8_t Military::owner_of(const Target& target) const {
    switch (target.kind) {
        case Target::kCity: {
            const City* city = world.city(target.island, target.city);
            return city != nullptr ? city->owner : kNoPlayer;
        }
        case Target::kShip: {
            const Ship* ship = world.ship(target.id);
            return ship != nullptr ? ship->owner : kNoPlayer;
        }
        case Target::kBuilding: {
            const Fighter f = combat.fighter(target);
            return f.valid ? f.owner : kNoPlayer;
        }
        case Target::kSoldier: {
            const Soldier* soldier = world.soldier(target.id);
            return soldier != nullptr ? soldier->owner : kNoPlayer;
        }
        default:
            return kNoPlayer;
    }
}

// Decides by kind, ownership and diplomacy alone. Range and line of sight are left to
// fire_direction, so a target can be attackable and still out of reach.
bool Military::attackable(const Soldier& soldier, const Target& target) const {
    if (target.kind != Target::kShip && target.kind != Target::kBuilding && target.kind != Target::kSoldier) {
        return false;
    }
    if (target.kind == Target::kBuilding) {
        const auto at = building_of(world, buildings, target);
        // These building types are refused before the fellable test, so not even a fellable
        // building of such a type can be attacked.
        if (!at || at->type->destroy_flag || at->type->kind == 11 || at->type->kind == 12 ||
            at->type->kind == 29) {
            return false;
        }
        // What Combat calls fellable for this owner may be attacked without any hostility between
        // the players, so this has to come before the diplomacy test.
        if (combat.fellable(target, soldier.owner)) {
            return true;
        }
    }
    const std::uint8_t owner = owner_of(target);
    return owner != kNoPlayer && owner != soldier.owner && world.diplomacy.hostile(soldier.owner, owner);
}

// Answers whether the soldier could hit the target from where it stands, and in which direction it
// would face. The direction means nothing when the first value is false.
std::pair<bool, std::uint8_t> Military::fire_direction(const Soldier& soldier,
                                                       const assets::FigureType& figure,
                                                       const Target& target) const {
    const std::optional<CellRect> rect = target_cells(target);
    if (!rect) {
        return {false, 0};
    }
    const std::int32_t cx = target_cell(soldier.x);
    const std::int32_t cy = target_cell(soldier.y);
    // combat_range is in quarter cells and the distance in whole cells, so a range of 10 reaches 2
    // cells. The distance is taken to the nearest cell of the target, which lets large buildings
    // be hit at their edge.
    if (rect->distance(cx, cy) > figure.combat_range / 4) {
        return {false, 0};
    }
    const TilePos c = rect->nearest(cx, cy);
    if (!line_of_sight(combat.map, cx, cy, c.x, c.y, *rect)) {
        return {false, 0};
    }
    return {true, direction_to(c.x - cx, c.y - cy)};
}

// True means the soldier is in position and now stands there, whether or not a shot went off.
// False means out of range or sight and leaves the soldier untouched, so the caller can still move
// it closer.
bool Military::attack(Soldier& soldier, const assets::FigureType& figure, const Target& target) {
    const auto [in_range, direction] = fire_direction(soldier, figure, target);
    if (!in_range) {
        return false;
    }
    // Drops the rest of the route: the soldier stops where it is to fight, and a new plan is
    // needed before it can run on.
    soldier.path_index = 0;
    soldier.path.clear();
    soldier.facing = direction;
    bool fired = false;
    // The reload time is separate from the wait set below. With a work_time of 2500, a soldier
    // that fires at 0 and attacks again after each one-second wait is still reloading at 1000 and
    // 2000 and fires at about 3000.
    if (now() >= soldier.next_shot_ms) {
        const Fighter me = combat.fighter(Target{Target::kSoldier, 0, 0, 0, 0, soldier.id, 0});
        const Fighter them = combat.fighter(target);
        if (me.valid && them.valid) {
            combat.shoot(me, them, figure.combat_shot_time);
            soldier.next_shot_ms = now() + figure.work_time;
            soldier.last_shot_ms = now();
            soldier.pose = 2;
            fired = true;
            MilitaryEvent event;
            event.kind = MilitaryEvent::Kind::fired;
            event.actor = me.target;
            event.subject = target;
            event.actor_player = soldier.owner;
            event.subject_player = them.owner;
            event.x = soldier.x;
            event.y = soldier.y;
            event.figure = soldier.figure;
            record(event);
        }
    }
    // Pose 2 is set by a shot and kept through the reload; a soldier that has not fired yet takes
    // pose 1 instead.
    if (!fired && soldier.pose != 2) {
        soldier.pose = 1;
    }
    // Waiting makes the activity clock come back in a second, when the soldier decides anew and
    // can react to a target that moved or died.
    soldier.activity = kWaiting;
    soldier.elapsed_us = 0;
    soldier.duration_us = kReloadStandUs;
    return true;
}

// Brings world.towers in line with the island's map in three steps: drop towers whose building is
// gone, refresh the owners of the rest, then add new ones. Towers that stay keep their facing and
// reload time.
void Military::update_towers(std::uint16_t island) {
    if (island >= world.islands.size()) {
        return;
    }
    const IslandMap& map = world.islands[island].map;
    // True for the origin tile of a tower building alone, so a tower that covers several tiles
    // gets one entry. The bounds test comes first because it also runs on stored tower
    // coordinates.
    const auto tower_origin = [&](std::uint32_t x, std::uint32_t y) {
        if (x >= map.width || y >= map.height) {
            return false;
        }
        const SubTile sub = map.sub_tile(buildings, x, y);
        return sub.type != nullptr && sub.type->production_kind == kProdTower && sub.x == x && sub.y == y;
    };
    std::erase_if(world.towers,
                  [&](const Tower& t) { return t.island == island && !tower_origin(t.x, t.y); });
    for (Tower& tower : world.towers) {
        if (tower.island != island) {
            continue;
        }
        // The cell can be read without a bounds check here, as the erase above has already removed
        // towers outside the map.
        const City* city = world.city(island, map.cell(tower.x, tower.y).city);
        // A tower whose ground has no city keeps the owner it had.
        if (city != nullptr) {
            tower.owner = city->owner;
        }
    }
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            if (!tower_origin(x, y)) {
                continue;
            }
            const City* city = world.city(island, map.cell(x, y).city);
            // New towers take their owner from the city, so a tower building on ground without one
            // gets no entry.
            if (city == nullptr) {
                continue;
            }
            const bool known = std::any_of(world.towers.begin(), world.towers.end(), [&](const Tower& t) {
                return t.island == island && t.x == x && t.y == y;
            });
            if (known) {
                continue;
            }
            Tower tower;
            tower.island = island;
            tower.x = static_cast<std::uint16_t>(x);
            tower.y = static_cast<std::uint16_t>(y);
            tower.owner = city->owner;
            tower.figure = map.sub_tile(buildings, x, y).type->figure;
            // A new tower may fire at once.
            tower.next_shot_ms = now();
            world.towers.push_back(tower);
        }
    }
}

// Takes the first ranked candidate that passes the tests, turns towards it and fires if reloaded.
// It deals with one target per call, even while reloading, so a lower-ranked target is not tried
// just because the shot has to wait.
void Military::tower_think(Tower& tower) {
    const Fighter me = combat.fighter(building_target(tower.island, tower.x, tower.y));
    if (!me.valid) {
        return;
    }
    const bool pirate = world.acts_as(tower.owner, FactionBehaviour::pirates);
    const std::span<const Candidate> candidates =
        combat.rank(me, combat.hostiles(me.target), kTowerRankReach);
    const std::int32_t cx = me.x / 4;
    const std::int32_t cy = me.y / 4;
    for (const Candidate& c : candidates) {
        if (!c.in_reach) {
            continue;
        }
        if (pirate && c.target.kind == Target::kShip) {
            const Ship* ship = world.ship(c.target.id);
            const bool soldiers_aboard =
                ship != nullptr &&
                std::any_of(ship->cargo.begin(), ship->cargo.end(),
                            [](const CargoSlot& slot) { return assets::kWareGroups[slot.ware] == 2; });
            // Pirate towers let a ship pass when it has no cannons, is no free trader and carries
            // no goods of ware group 2. Failing one of these conditions is enough to be shot at.
            if (ship != nullptr && ship->cannons == 0 && ship->free_trader == 0 && !soldiers_aboard) {
                continue;
            }
        }
        const Fighter them = combat.fighter(c.target);
        if (!them.valid) {
            continue;
        }
        // Range is in quarter cells, as for soldiers. A negative range is raised to zero first,
        // since the cast to unsigned would otherwise make it enormous.
        if (them.rect.distance(cx, cy) > static_cast<std::uint32_t>(std::max(0, me.range / 4))) {
            continue;
        }
        const TilePos near = them.rect.nearest(cx, cy);
        tower.facing = direction_to(near.x - cx, near.y - cy);
        // A tower whose figure number lies outside the table still turns to its target but does
        // not fire.
        if (now() >= tower.next_shot_ms && tower.figure < figures.types.size()) {
            const assets::FigureType& figure = figures.types[tower.figure];
            combat.shoot(me, them, figure.combat_shot_time);
            tower.next_shot_ms = now() + figure.work_time;
            MilitaryEvent event;
            event.kind = MilitaryEvent::Kind::fired;
            event.actor = me.target;
            event.subject = c.target;
            event.actor_player = tower.owner;
            event.subject_player = them.owner;
            // Fighter coordinates are quarter cells of 512 position units each; the product is
            // formed in 64 bits before it is narrowed.
            event.x = static_cast<std::int32_t>(std::int64_t{me.x} * 512);
            event.y = static_cast<std::int32_t>(std::int64_t{me.y} * 512);
            event.figure = tower.figure;
            record(event);
        }
        return;
    }
}

// Due hits are first moved out of world.hits into their own list, keeping their order. Whatever a
// hit then changes in world.hits cannot disturb this loop.
void Military::resolve_hits(std::vector<ConstructionEvent>* out) {
    due_hits.clear();
    const std::int64_t t = now();
    for (const PendingHit& h : world.hits) {
        if (h.due_ms <= t) {
            due_hits.push_back(h);
        }
    }
    std::erase_if(world.hits, [t](const PendingHit& h) { return h.due_ms <= t; });
    for (const PendingHit& h : due_hits) {
        hit(h, out);
    }
}

// A shot keeps its target from the moment it was fired. If the victim is no longer a valid fighter
// on landing, the hit has no effect at all, not even an event.
void Military::hit(const PendingHit& h, std::vector<ConstructionEvent>* out) {
    const Fighter them = combat.fighter(h.victim);
    if (!them.valid) {
        return;
    }
    // Diplomacy counts the full damage of the shot, before a sturdy building reduces it.
    world.diplomacy.add_damage(them.owner, h.shooter_player, h.damage);
    // Stands for an unknown figure. It is larger than any table index, so a shooter that has died
    // or vanished since firing gives hit figure 0 below.
    std::uint32_t shooter_figure = 0xFFFFFFFF;
    if (h.shooter.kind == Target::kBuilding) {
        for (const Tower& tower : world.towers) {
            if (tower.island == h.shooter.island && tower.x == h.shooter.x && tower.y == h.shooter.y) {
                shooter_figure = tower.figure;
                break;
            }
        }
    } else if (h.shooter.kind == Target::kSoldier) {
        const Soldier* soldier = world.soldier(h.shooter.id);
        shooter_figure = soldier != nullptr ? soldier->figure : 0xFFFFFFFF;
    } else if (h.shooter.kind == Target::kShip) {
        const Ship* ship = world.ship(h.shooter.id);
        shooter_figure = ship != nullptr ? ship->figure : 0xFFFFFFFF;
    }
    const std::uint16_t hit_figure =
        shooter_figure < figures.types.size() && figures.types[shooter_figure].present
            ? figures.types[shooter_figure].hit_figure
            : 0;
    // The cell of the victim nearest to where the shot came from, so the impact shows on the side
    // facing the shooter.
    const TilePos c = them.rect.nearest(target_cell(h.from_x), target_cell(h.from_y));
    // Starts in the middle of the cell and moves a third of the way towards the victim's own
    // position. For cell 10 and position 44 quarters: the middle is 21504, the position 22528, and
    // the impact lands at 21504 + 341 = 21845.
    const auto impact = [](std::int64_t cell, std::int64_t centre_quarters) {
        const std::int64_t mid = cell * 2048 + 1024;
        return static_cast<std::int32_t>(mid + (centre_quarters * 512 - mid) / 3);
    };
    MilitaryEvent landed;
    landed.kind = MilitaryEvent::Kind::shot_landed;
    landed.actor = h.shooter;
    landed.subject = h.victim;
    landed.actor_player = h.shooter_player;
    landed.subject_player = them.owner;
    landed.x = impact(c.x, them.x);
    landed.y = impact(c.y, them.y);
    landed.figure = hit_figure;
    record(landed);
    if (h.victim.kind == Target::kShip) {
        if (fleet != nullptr) {
            const bool from_pirate_ship =
                h.shooter.kind == Target::kShip && world.acts_as(h.shooter_player, FactionBehaviour::pirates);
            fleet->hit(h.victim.id, h.damage, h.shooter_player, from_pirate_ship);
        }
    } else if (h.victim.kind == Target::kBuilding) {
        // Shelling from a ship is told by a second event on top of shot_landed, with the same
        // place and players but no figure.
        if (h.shooter.kind == Target::kShip) {
            MilitaryEvent shelled = landed;
            shelled.kind = MilitaryEvent::Kind::building_shelled;
            shelled.figure = 0;
            record(shelled);
        }
        damage_building(h.victim.island, static_cast<std::uint16_t>(them.target.x),
                        static_cast<std::uint16_t>(them.target.y), h.damage, h.full_damage != 0,
                        h.shooter_player, out);
    } else if (h.victim.kind == Target::kSoldier) {
        Soldier* soldier = world.soldier(h.victim.id);
        // Comparing before subtracting keeps health from passing below zero. Damage equal to the
        // health left kills.
        if (h.damage < them.health) {
            soldier->health = them.health - h.damage;
        } else {
            soldier->health = 0;
            kill(*soldier, h.shooter_player, false);
        }
    }
}

// Matches the exact tile. damage_building files its entries under the building's origin, so pass
// the origin; other tiles of the same building find nothing and read as 0.
std::uint32_t Military::building_damage(std::uint16_t island, std::uint16_t x, std::uint16_t y) const {
    for (const BuildingDamage& d : world.building_damage) {
        if (d.island == island && d.x == x && d.y == y) {
            return d.amount;
        }
    }
    return 0;
}

// Adds damage to the building's running total and, once that reaches max_energy, has it taken or
// destroyed. The tile may be anywhere on the building, since the total is kept at its origin.
void Military::damage_building(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint32_t damage,
                               bool full_damage, std::uint8_t shooter, std::vector<ConstructionEvent>* out) {
    const auto at = building_of(world, buildings, building_target(island, x, y));
    if (!at) {
        return;
    }
    const auto ox = static_cast<std::uint16_t>(at->origin.x);
    const auto oy = static_cast<std::uint16_t>(at->origin.y);
    // Multiplies by 51/128, about 0.4, rounding down: damage 10 becomes 3, and damage of 1 or 2
    // becomes nothing. The product needs 64 bits for large values.
    if (!full_damage && sturdy_kind(at->type->kind)) {
        damage = static_cast<std::uint32_t>(std::uint64_t{damage} * 51 >> 7);
    }
    auto record_at =
        std::find_if(world.building_damage.begin(), world.building_damage.end(),
                     [&](const BuildingDamage& d) { return d.island == island && d.x == ox && d.y == oy; });
    if (record_at == world.building_damage.end()) {
        world.building_damage.push_back(BuildingDamage{island, ox, oy, 0});
        // push_back may have moved the vector's storage, so the iterator is fetched again.
        record_at = world.building_damage.end() - 1;
    }
    // The total stops at the 32-bit maximum; wrapping round would make a nearly destroyed building
    // whole again.
    record_at->amount = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{record_at->amount} + damage, 0xFFFFFFFF));
    const MapCell& origin = world.islands[island].map.cell(ox, oy);
    // Owner and city number are copied before the building is taken or destroyed, so the event and
    // the curse below refer to the state before the change.
    const std::uint8_t owner = origin.owner;
    const std::uint8_t city_number = origin.city;
    if (City* city = world.city(island, city_number)) {
        // Marks the city as attacked on each hit that gets this far, not just on the one that
        // brings the building down.
        city->attacked_time = now();
    }
    if (record_at->amount < at->type->max_energy) {
        return;
    }
    // The total goes before the outcome is known, so a building that can be neither taken nor
    // destroyed starts again from zero damage.
    world.building_damage.erase(record_at);
    const assets::BuildingType& type = *at->type;
    // Remembers who brought down such a building of this owner. curse() later reads the natives'
    // entry to find the player to blame.
    if ((type.production_kind == 7 || type.production_kind == 8) && valid_fighter_player(shooter) &&
        owner < world.diplomacy.last_attacker.size()) {
        world.diplomacy.last_attacker[owner] = shooter;
    }
    const TilePos origin_tile{ox, oy};
    // The building was taken or destroyed: tell, and bring the land and the towers up to date.
    const auto changed = [&](MilitaryEvent::Kind kind) {
        MilitaryEvent event;
        event.kind = kind;
        event.subject = building_target(island, ox, oy);
        event.actor_player = shooter;
        event.subject_player = owner;
        record(event);
        combat.island_changed(island);
        update_towers(island);
    };
    // A neutral building is offered to the shooter first; if the capture fails, it goes on to be
    // destroyed like others.
    if (world.acts_as(owner, FactionBehaviour::neutral) &&
        capture_neutral_building(world, buildings, island, origin_tile, shooter, out)) {
        changed(MilitaryEvent::Kind::building_taken);
        return;
    }
    bool curse_it = false;
    const City* city = world.city(island, city_number);
    if (world.acts_as(owner, FactionBehaviour::natives) && city_number != kNoCity) {
        // Judged before the destruction, together with city_missing, because destroying the
        // building may change the city. A nonzero defence_byte means there is no curse for this
        // city.
        curse_it = city == nullptr || city->defence_byte == 0;
    }
    const bool city_missing = city == nullptr;
    if (!destroy_building(world, buildings, island, origin_tile, out)) {
        return;
    }
    changed(MilitaryEvent::Kind::building_destroyed);
    if (curse_it) {
        curse(island, city_number, city_missing);
    }
}

// Runs after a natives' building fell. A city that still stands must be defenceless and have fewer
// than three huts left; without a city, the curse goes on only if the city was already missing
// before the destruction.
void Military::curse(std::uint16_t island, std::uint8_t city_number, bool city_gone) {
    if (City* city = world.city(island, city_number)) {
        if (city->defence_byte != 0 || !city_defenceless(world, buildings, island, city_number)) {
            return;
        }
        std::uint32_t huts = 0;
        const IslandMap& map = world.islands[island].map;
        for (std::uint32_t y = 0; y < map.height; ++y) {
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const SubTile sub = map.sub_tile(buildings, x, y);
                // Counts a hut at its origin tile alone, so one that covers several tiles counts
                // once.
                if (sub.type != nullptr && sub.x == x && sub.y == y && map.cell(x, y).city == city_number &&
                    sub.type->production_kind == kProdVillageHut) {
                    ++huts;
                }
            }
        }
        if (huts >= 3) {
            return;
        }
        // Set before the attacker is looked up, so the city counts as dealt with even when no
        // player can be blamed and no event follows.
        city->defence_byte = 1;
    } else if (!city_gone) {
        return;
    }
    std::uint8_t natives = kNoPlayer;
    // Runs through all players without stopping, so if several act as natives the last one is
    // used.
    for (std::size_t p = 0; p < world.players.size(); ++p) {
        if (world.acts_as(static_cast<std::uint8_t>(p), FactionBehaviour::natives)) {
            natives = static_cast<std::uint8_t>(p);
        }
    }
    const std::uint8_t cursed =
        natives < world.diplomacy.last_attacker.size() ? world.diplomacy.last_attacker[natives] : kNoPlayer;
    if (!valid_fighter_player(cursed)) {
        return;
    }
    // Drawn after all the checks, so the stream advances once per curse that is reported. On 1 the
    // island is cursed; on 0 the event still goes out with flag 0.
    const std::uint8_t bit = world.random[kCurseStream].next() & 1;
    if (bit != 0 && island < world.islands.size()) {
        world.islands[island].cursed = 1;
    }
    MilitaryEvent event;
    event.kind = MilitaryEvent::Kind::cursed;
    event.actor_player = cursed;
    event.subject_player = natives;
    event.flag = bit;
    record(event);
}

}  // namespace tavro::sim
