/*
 * Works out who can fight whom: it keeps a list of nearby enemies for ships, soldiers and towers,
 * scores those enemies as targets and queues shots. update() collects the fighters, sorts them
 * into square buckets and searches the buckets around each fighter; hostiles() then hands out the
 * finished lists, so it depends on the last update(). rank() reads the current state of the listed
 * targets through fighter(), as they may have changed or died since. The buckets, lists and
 * candidates live in vectors reused from call to call, so the returned spans last only until those
 * are refilled.
 */
#include "sim/forces/combat.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "halvkit/core/untraced.h"
#include "sim/fleet/cargo.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Position units per quarter cell.
constexpr std::int32_t kQuarterUnits = 512;

struct ScoreKnot {
    std::int32_t x;
    std::int32_t y;
};

// Input is the victim's health left after one shot, in 128ths of its maximum; less left scores
// higher. Knots must rise strictly in x, since along() divides by their distance.
constexpr std::array<ScoreKnot, 5> kKillKnots{{{0, 30}, {25, 17}, {64, 9}, {96, 5}, {128, 0}}};
// Input is one shot's damage in 128ths of the victim's maximum health. The score falls again past
// 128, where the shot is stronger than needed.
constexpr std::array<ScoreKnot, 7> kHurtKnots{
    {{0, 0}, {25, 8}, {64, 20}, {96, 50}, {128, 60}, {192, 40}, {256, 20}}};
// Input is the enemy's damage rate in 128ths of the ranking fighter's own maximum health.
constexpr std::array<ScoreKnot, 8> kThreatKnots{
    {{0, 0}, {6, 12}, {12, 28}, {38, 45}, {64, 60}, {96, 50}, {128, 40}, {256, 30}}};
// Input is how far the enemy stands beyond weapon range, in quarter cells.
constexpr std::array<ScoreKnot, 4> kNearKnots{{{0, 40}, {24, 20}, {48, 10}, {96, 0}}};

// Piecewise linear between knots; a value on a knot belongs to the segment
// that ends there. Outside the knots the nearest end holds.
template <std::size_t N>
std::int32_t along(const std::array<ScoreKnot, N>& knots, std::int64_t v) {
    if (v <= knots[0].x) {
        return knots[0].y;
    }
    for (std::size_t i = 1; i < N; ++i) {
        if (v <= knots[i].x) {
            const ScoreKnot a = knots[i - 1];
            const ScoreKnot b = knots[i];
            // Computed in 64 bits and cut towards zero. On the kill knots, v = 10 gives 30 + 10 *
            // -13 / 25 = 30 - 5 = 25.
            return static_cast<std::int32_t>(a.y + (v - a.x) * (b.y - a.y) / (b.x - a.x));
        }
    }
    return knots[N - 1].y;
}

std::uint32_t saturated(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// Rounds down for negative values too: -1 by 8 gives -1, where plain division gives 0 and would
// merge the buckets on both sides of zero. The 64-bit negation also covers the smallest 32-bit
// value.
std::int32_t floor_div(std::int32_t v, std::int32_t d) {
    return v >= 0 ? v / d : -((-static_cast<std::int64_t>(v) + d - 1) / d);
}

// Decides which buildings without a tower can take part in a fight; fighter() returns an invalid
// result for the others.
bool fighting_kind(std::int32_t kind) {
    return kind == 1 || (kind >= 3 && kind <= 7) || kind == 10 || kind == 14 || kind == 18 || kind == 28 ||
           kind == 30 || (kind >= 34 && kind <= 37);
}

// Centre and covered cells of a building of size (w, h) whose origin is the
// world tile (ox, oy).
void place_building(Fighter& f, std::int64_t ox, std::int64_t oy, std::int64_t w, std::int64_t h) {
    // Eight quarter cells make a tile, so half a width is w * 4. A building three tiles wide at
    // column 10 has its centre at 80 + 12 = 92.
    f.x = static_cast<std::int32_t>(ox * 8 + w * 4);
    f.y = static_cast<std::int32_t>(oy * 8 + h * 4);
    // Two land cells per tile, with both ends included: the same building covers columns 20 to 25.
    f.rect =
        CellRect{static_cast<std::int32_t>(2 * ox), static_cast<std::int32_t>(2 * oy),
                 static_cast<std::int32_t>(2 * (ox + w) - 1), static_cast<std::int32_t>(2 * (oy + h) - 1)};
}

std::uint16_t cart_island(const LandMap& map, const Ship& ship) {
    return map.island_at(ship.x, ship.y);
}

std::int32_t land_cell_of(std::int32_t position) {
    // Four quarter cells of 512 units make one land cell.
    return position / 2048;
}

}  // namespace

std::optional<BuildingAt> building_of(const World& world, const assets::BuildingTable& table,
                                      const Target& t) {
    // Rejects coordinates beyond 16 bits before they are cast to signed, so a huge value cannot
    // turn negative.
    if (t.island >= world.islands.size() || t.x > 0xFFFF || t.y > 0xFFFF) {
        return std::nullopt;
    }
    return building_at(world, table, t.island,
                       TilePos{static_cast<std::int32_t>(t.x), static_cast<std::int32_t>(t.y)});
}

Combat::Combat(World& world_, const assets::BuildingTable& buildings_, const assets::FigureTable& figures_)
    : world(world_), buildings(buildings_), figures(figures_), map(world_, buildings_) {}

// The constructor builds the land map from the world; after a change on an island this brings that
// island's part up to date.
void Combat::island_changed(std::uint16_t island) {
    map.update_island(world, buildings, island);
}

// Damage falls with health but never below about a third. Full health gives a share of 85 + 43 =
// 128, which is the whole damage. At 50 of 100 the share is 42 + 43 = 85, so 30 damage becomes
// 2550 >> 7 = 19.
std::uint32_t Combat::scaled_damage(std::uint32_t damage, std::uint32_t health, std::uint32_t max) {
    const std::uint64_t share =
        std::uint64_t{std::min(health, max)} * 85 / std::max<std::uint32_t>(1, max) + 43;
    return saturated(std::uint64_t{damage} * share >> 7);
}

// Steps rather than a straight line: 1 or 2 cannons multiply the ship's damage by 1, 3 to 10 by 2,
// 11 to 16 by 4, and more by 6. A ship without cannons does no damage.
std::uint32_t Combat::cannon_factor(std::uint8_t cannons) {
    if (cannons == 0) {
        return 0;
    }
    if (cannons < 3) {
        return 1;
    }
    if (cannons <= 10) {
        return 2;
    }
    return cannons <= 16 ? 4 : 6;
}

// Packs a target into one number for the sorted index. A building is known by island and position,
// anything else by its kind and id, so update() and list_index() must both build their keys here.
std::uint64_t Combat::key_of(const Target& target) {
    if (target.kind == Target::kBuilding) {
        return std::uint64_t{4} << 56 | std::uint64_t{target.island} << 32 |
               std::uint64_t{target.x & 0xFFFF} << 16 | (target.y & 0xFFFF);
    }
    return std::uint64_t{target.kind} << 56 | target.id;
}

std::int32_t Combat::kill_curve(std::int64_t v) {
    return along(kKillKnots, v);
}
std::int32_t Combat::hurt_curve(std::int64_t v) {
    return along(kHurtKnots, v);
}
std::int32_t Combat::threat_curve(std::int64_t v) {
    return along(kThreatKnots, v);
}
std::int32_t Combat::near_curve(std::int64_t v) {
    return along(kNearKnots, v);
}

// Describes a tower as a fighter, with strength from its figure and size from the building it
// stands on. The result stays invalid when the figure or island is unknown.
Fighter Combat::tower_fighter(const Tower& tower) const {
    Fighter f;
    const assets::FigureType* figure = defined_figure(figures, tower.figure);
    if (figure == nullptr || tower.island >= world.islands.size()) {
        return f;
    }
    const WorldIsland& island = world.islands[tower.island];
    const std::int64_t ox = std::int64_t{island.x} + tower.x;
    const std::int64_t oy = std::int64_t{island.y} + tower.y;
    const assets::BuildingType* type =
        map.building(static_cast<std::int32_t>(ox), static_cast<std::int32_t>(oy));
    // Without a building on the map at that spot the tower is treated as one tile in size.
    const std::int64_t w = type != nullptr ? type->size_x : 1;
    const std::int64_t h = type != nullptr ? type->size_y : 1;
    f.target = Target{Target::kBuilding, tower.island, 0, tower.x, tower.y, 0, 0};
    f.owner = tower.owner;
    f.island = tower.island;
    place_building(f, ox, oy, w, h);
    // At least 1, because rank() and scaled_damage divide by maximum health.
    f.max_health = std::max<std::uint32_t>(1, figure->combat_health);
    f.health = f.max_health;
    f.range = static_cast<std::int32_t>(std::min<std::uint32_t>(figure->combat_range, 0x7FFFFFFF));
    f.damage = figure->combat_hit;
    // Damage per 1000 units of work_time, with zero treated as 1: 12 damage at a work_time of 1500
    // gives a rate of 8.
    f.damage_rate = saturated(std::uint64_t{f.damage} * 1000 / std::max<std::uint32_t>(1, figure->work_time));
    f.full_damage = 1;
    f.valid = 1;
    return f;
}

// Takes a fresh snapshot of a target from the world. Callers must check valid, which is set only
// at the end of a branch, once the target is known to exist and be able to fight.
Fighter Combat::fighter(const Target& target) const {
    Fighter f;
    if (target.kind == Target::kShip) {
        const Ship* ship = world.ship(target.id);
        const assets::FigureType* figure = ship != nullptr ? defined_figure(figures, ship->figure) : nullptr;
        if (ship == nullptr || ship->sunk || figure == nullptr) {
            return f;
        }
        f.target = Target{Target::kShip, 0, 0, 0, 0, ship->id, 0};
        f.owner = ship->owner;
        f.x = ship->fine_x / kQuarterUnits;
        f.y = ship->fine_y / kQuarterUnits;
        // A ship covers one tile, which is two by two land cells.
        f.rect = CellRect{2 * ship->x, 2 * ship->y, 2 * ship->x + 1, 2 * ship->y + 1};
        f.max_health = std::max<std::uint32_t>(1, figure->combat_health);
        // Zero hit points, or more than the figure allows, are read as undamaged; sunk ships were
        // turned away above.
        f.health =
            ship->hit_points != 0 && ship->hit_points <= f.max_health ? ship->hit_points : f.max_health;
        // Trade carts are kept among the ships but travel on land: their island comes from their
        // position, and they get no range or damage.
        if (ship->figure == Ship::kTradeCart) {
            f.island = cart_island(map, *ship);
        } else {
            f.island = ship->near_island;
            f.range = static_cast<std::int32_t>(std::min<std::uint32_t>(figure->combat_range, 0x7FFFFFFF));
            f.damage = saturated(std::uint64_t{figure->combat_hit} * cannon_factor(ship->cannons));
            // For ships the rate is simply the damage of one broadside, without the work_time
            // division used for towers and soldiers.
            f.damage_rate = f.damage;
            f.full_damage = 1;
            f.naval = 1;
        }
        f.valid = 1;
        return f;
    }
    if (target.kind == Target::kBuilding) {
        // Towers come first, so a building that carries one fights with the tower's figure values
        // rather than as a plain building.
        for (const Tower& tower : world.towers) {
            if (tower.island == target.island && tower.x == target.x && tower.y == target.y) {
                return tower_fighter(tower);
            }
        }
        const auto at = building_of(world, buildings, target);
        if (!at || at->type->destroy_flag || !fighting_kind(at->type->kind)) {
            return f;
        }
        const WorldIsland& island = world.islands[target.island];
        const auto ox = static_cast<std::uint32_t>(at->origin.x);
        const auto oy = static_cast<std::uint32_t>(at->origin.y);
        // The target is rewritten to the building's origin, so hits on different tiles of it name
        // the same target and find the same damage record.
        f.target = Target{Target::kBuilding, target.island, 0, ox, oy, 0, 0};
        f.owner = island.map.cell(ox, oy).owner;
        f.island = target.island;
        place_building(f, std::int64_t{island.x} + ox, std::int64_t{island.y} + oy, at->width, at->height);
        f.max_health = std::max<std::uint32_t>(1, at->type->max_energy);
        // A building without a damage record is intact.
        std::uint32_t damage = 0;
        for (const BuildingDamage& d : world.building_damage) {
            if (d.island == target.island && d.x == ox && d.y == oy) {
                damage = d.amount;
                break;
            }
        }
        // Damage at or above the maximum gives zero health instead of wrapping the unsigned
        // subtraction.
        f.health = damage < f.max_health ? f.max_health - damage : 0;
        f.valid = 1;
        return f;
    }
    if (target.kind == Target::kSoldier) {
        const Soldier* soldier = world.soldier(target.id);
        const assets::FigureType* figure =
            soldier != nullptr ? defined_figure(figures, soldier->figure) : nullptr;
        // Soldiers in activity 3 or 4 no longer fight. add_entries leaves out the same two, and
        // the tests must stay alike or lists would name targets that are refused here.
        if (soldier == nullptr || soldier->activity == 3 || soldier->activity == 4 || figure == nullptr) {
            return f;
        }
        f.target = Target{Target::kSoldier, 0, 0, 0, 0, soldier->id, 0};
        f.owner = soldier->owner;
        f.island = soldier->island;
        f.x = soldier->x / kQuarterUnits;
        f.y = soldier->y / kQuarterUnits;
        const std::int32_t cx = land_cell_of(soldier->x);
        const std::int32_t cy = land_cell_of(soldier->y);
        f.rect = CellRect{cx, cy, cx, cy};
        f.max_health = std::max<std::uint32_t>(1, figure->combat_health);
        // Health 0 is read as full health, not as dead.
        f.health = soldier->health != 0 ? soldier->health : f.max_health;
        f.range = static_cast<std::int32_t>(std::min<std::uint32_t>(figure->combat_range, 0x7FFFFFFF));
        // Unlike towers and ships, a soldier hits less hard as he loses health.
        f.damage = scaled_damage(figure->combat_hit, f.health, f.max_health);
        f.damage_rate =
            saturated(std::uint64_t{f.damage} * 1000 / std::max<std::uint32_t>(1, figure->work_time));
        f.full_damage = figure->kind == 4 ? 1 : 0;
        f.valid = 1;
        return f;
    }
    return f;
}

// True for a building of kind 10 on ground that does not belong to the player. Ownership is read
// at the building's origin, whichever of its tiles was named.
bool Combat::fellable(const Target& target, std::uint8_t player) const {
    if (target.kind != Target::kBuilding) {
        return false;
    }
    const auto at = building_of(world, buildings, target);
    if (!at || at->type->kind != 10) {
        return false;
    }
    const MapCell& origin = world.islands[target.island].map.cell(static_cast<std::uint32_t>(at->origin.x),
                                                                  static_cast<std::uint32_t>(at->origin.y));
    return origin.owner != player;
}

// Appends ships, then soldiers, then towers; an entry's place in this order identifies it in the
// later steps. Fighters without an owner are left out, and so are buildings without a tower.
// Returns whether two players present are at war.
bool Combat::add_entries() {
    for (const Ship& ship : world.ships) {
        if (ship.sunk || ship.owner == kNoPlayer) {
            continue;
        }
        Entry e;
        e.target = Target{Target::kShip, 0, 0, 0, 0, ship.id, 0};
        e.owner = ship.owner;
        const bool cart = ship.figure == Ship::kTradeCart;
        // A ship counts for the island it lies near, a cart for the one it stands on.
        // find_neighbours compares these across land and sea.
        e.island = cart ? cart_island(map, ship) : ship.near_island;
        e.x = ship.fine_x / kQuarterUnits;
        e.y = ship.fine_y / kQuarterUnits;
        e.is_ship = cart ? 0 : 1;
        e.is_cart = cart ? 1 : 0;
        entries.push_back(e);
    }
    for (const Soldier& soldier : world.soldiers) {
        if (soldier.activity == 3 || soldier.activity == 4 || soldier.owner == kNoPlayer) {
            continue;
        }
        Entry e;
        e.target = Target{Target::kSoldier, 0, 0, 0, 0, soldier.id, 0};
        e.owner = soldier.owner;
        e.island = soldier.island;
        e.x = soldier.x / kQuarterUnits;
        e.y = soldier.y / kQuarterUnits;
        entries.push_back(e);
    }
    for (const Tower& tower : world.towers) {
        if (tower.owner == kNoPlayer || tower.island >= world.islands.size()) {
            continue;
        }
        // Goes through tower_fighter to get the centre of the building as its position, not the
        // corner tile.
        const Fighter f = tower_fighter(tower);
        if (!f.valid) {
            continue;
        }
        Entry e;
        e.target = f.target;
        e.owner = tower.owner;
        e.island = f.island;
        e.x = f.x;
        e.y = f.y;
        entries.push_back(e);
    }
    return weigh_sides();
}

// Its loops run alike for any fighters of that many players, so they go
// untraced; what they find shows in the searches that follow.
HALVKIT_UNTRACED bool Combat::weigh_sides() {
    const std::size_t n = world.players.size();
    // Fills an n by n table in which row a, column b tells whether a is hostile to b.
    world.diplomacy.hostility(n, hostility);
    present.assign(n, 0);
    for (const Entry& e : entries) {
        // Owners outside the player list are skipped, as they have no row in the tables.
        if (e.owner < n) {
            present[e.owner] = 1;
        }
    }
    threatened.assign(n, 0);
    std::uint8_t any = 0;
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            // A player is threatened when someone he is hostile to has fighters, even if he has
            // none himself. The overall answer also needs him to be present, otherwise there is
            // nobody to search for.
            const std::uint8_t threat = present[b] & hostility[a * n + b];
            threatened[a] |= threat;
            any |= threat & present[a];
        }
    }
    return any != 0;
}

// Keys are made in entry order and the entry fills their low 24 bits, so a
// stable sort of the upper 40 bits alone puts them in full key order. Eight
// bits a pass; a pass whose byte is the same in every key is skipped, as the
// high bytes of cells near each other and of owners mostly are. Its loops
// run alike for any keys, so a fuzzer learns nothing from tracing them.
HALVKIT_UNTRACED void Combat::sort_keys() {
    // The passes below read keys.front(), which needs at least one key.
    if (keys.empty()) {
        return;
    }
    constexpr int kPasses = 5;
    constexpr int kFirstBit = 24;
    // Reordering does not change how often a byte occurs, so one read of the keys serves all five
    // passes.
    std::array<std::array<std::uint32_t, 256>, kPasses> counts{};
    for (const std::uint64_t key : keys) {
        for (int p = 0; p < kPasses; ++p) {
            ++counts[static_cast<std::size_t>(p)][(key >> (kFirstBit + 8 * p)) & 0xFF];
        }
    }
    key_scratch.resize(keys.size());
    for (int p = 0; p < kPasses; ++p) {
        auto& count = counts[static_cast<std::size_t>(p)];
        const int shift = kFirstBit + 8 * p;
        if (count[(keys.front() >> shift) & 0xFF] == keys.size()) {
            continue;
        }
        std::uint32_t sum = 0;
        // Turns counts into start positions: counts 3, 0, 2 become 0, 3, 3.
        for (std::uint32_t& c : count) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (const std::uint64_t key : keys) {
            // Equal bytes keep their order, which each later pass needs in order to preserve the
            // work of the earlier ones.
            key_scratch[count[(key >> shift) & 0xFF]++] = key;
        }
        // After the swap the newest order is in keys again, so a skipped pass needs no copying.
        keys.swap(key_scratch);
    }
}

// Puts the fighters in order of bucket row, bucket column, owner and entry. group_buckets and the
// range searches rely on exactly this order.
void Combat::bucket_entries() {
    bucketed.clear();
    // Packed keys need the entry index in 24 bits and both bucket coordinates in 16; otherwise the
    // comparison sort below is used.
    bool fits = entries.size() < 0x1000000;
    for (const Entry& e : entries) {
        const std::int64_t cx = floor_div(e.x, kReach) + std::int64_t{0x8000};
        const std::int64_t cy = floor_div(e.y, kReach) + std::int64_t{0x8000};
        fits = fits && cx >= 0 && cx < 0x10000 && cy >= 0 && cy < 0x10000;
    }
    const auto make = [this](std::uint32_t i) {
        const Entry& e = entries[i];
        return Bucketed{floor_div(e.x, kReach),
                        floor_div(e.y, kReach),
                        e.x,
                        e.y,
                        i,
                        e.owner,
                        e.island,
                        e.is_ship,
                        e.is_cart};
    };
    if (fits) {
        keys.clear();
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            const Bucketed b = make(i);
            // Row, column, owner and index, from the highest bits down. Adding 0x8000 keeps
            // negative buckets in order: column -1 becomes 0x7FFF, just below column 0 at 0x8000.
            keys.push_back(static_cast<std::uint64_t>(b.cell_y + 0x8000) << 48 |
                           static_cast<std::uint64_t>(b.cell_x + 0x8000) << 32 |
                           static_cast<std::uint64_t>(b.owner) << 24 | i);
        }
        sort_keys();
        for (const std::uint64_t key : keys) {
            bucketed.push_back(make(static_cast<std::uint32_t>(key & 0xFFFFFF)));
        }
        return;
    }
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        bucketed.push_back(make(i));
    }
    // Compares the same four fields as the packed key, so both ways give the same order.
    std::sort(bucketed.begin(), bucketed.end(), [](const Bucketed& a, const Bucketed& b) {
        if (a.cell_y != b.cell_y) {
            return a.cell_y < b.cell_y;
        }
        if (a.cell_x != b.cell_x) {
            return a.cell_x < b.cell_x;
        }
        if (a.owner != b.owner) {
            return a.owner < b.owner;
        }
        return a.entry < b.entry;
    });
}

// Cuts the sorted fighters into cells, and the cells into groups of one owner. Ranges include
// their start and exclude their end: a cell with owners 0, 0, 2 holds two groups, of two fighters
// and one.
void Combat::group_buckets() {
    cells.clear();
    groups.clear();
    for (std::uint32_t k = 0; k < bucketed.size(); ++k) {
        const Bucketed& b = bucketed[k];
        const bool new_cell =
            cells.empty() || cells.back().cell_x != b.cell_x || cells.back().cell_y != b.cell_y;
        if (new_cell) {
            // The new cell begins at the group about to be added; its end moves along as groups
            // follow.
            const auto g = static_cast<std::uint32_t>(groups.size());
            cells.push_back(Cell{b.cell_x, b.cell_y, g, g});
        }
        // A new cell starts a new group even if the owner stays the same, so no group spans two
        // cells.
        if (new_cell || groups.back().owner != b.owner) {
            groups.push_back(Group{b.owner, k, k});
            cells.back().end_group = static_cast<std::uint32_t>(groups.size());
        }
        groups.back().end = k + 1;
    }
}

void Combat::map_cells() {
    // Only the slots set last time are emptied: the box may have 4,096 slots
    // for a few hundred cells, and filling it all every tick cost more than
    // the searches through it.
    for (const std::uint32_t slot : grid_set) {
        cell_grid[slot] = kNoCell;
    }
    grid_set.clear();
    // A width of zero tells row_cells that there is no table and that it must search the sorted
    // list.
    grid_width = 0;
    grid_height = 0;
    if (cells.empty()) {
        return;
    }
    // Cells are sorted by row first, so the first and last give the height directly, while the
    // width needs a full pass.
    std::int32_t min_x = cells.front().cell_x;
    std::int32_t max_x = min_x;
    for (const Cell& c : cells) {
        min_x = std::min(min_x, c.cell_x);
        max_x = std::max(max_x, c.cell_x);
    }
    const std::int64_t width = std::int64_t{max_x} - min_x + 1;
    const std::int64_t height = std::int64_t{cells.back().cell_y} - cells.front().cell_y + 1;
    // A table of the whole box only while it stays near the number of
    // cells; sparse boxes search the sorted list row by row instead.
    const std::int64_t limit = std::max<std::int64_t>(4096, 4 * static_cast<std::int64_t>(cells.size()));
    // Each side is tested alone before the product, which could overflow 64 bits for a very wide
    // and tall box.
    if (width > limit || height > limit || width * height > limit) {
        return;
    }
    grid_x = min_x;
    grid_y = cells.front().cell_y;
    grid_width = static_cast<std::uint32_t>(width);
    grid_height = static_cast<std::uint32_t>(height);
    // The table only grows. Slots used last time were emptied above, so old contents cannot show
    // through when the width changes.
    if (cell_grid.size() < static_cast<std::size_t>(width * height)) {
        cell_grid.resize(static_cast<std::size_t>(width * height), kNoCell);
    }
    for (std::uint32_t c = 0; c < cells.size(); ++c) {
        const std::size_t slot = static_cast<std::size_t>(cells[c].cell_y - grid_y) * grid_width +
                                 static_cast<std::uint32_t>(cells[c].cell_x - grid_x);
        cell_grid[slot] = c;
        grid_set.push_back(static_cast<std::uint32_t>(slot));
    }
}

// Finds the cells of one row between two columns by binary search, then steps to the end of the
// run. The result is a half-open range of cell numbers, empty when both are equal.
std::pair<std::uint32_t, std::uint32_t> Combat::searched_row_cells(std::int32_t cell_y, std::int32_t first_x,
                                                                   std::int32_t last_x) const {
    const auto at =
        std::lower_bound(cells.begin(), cells.end(), std::pair{cell_y, first_x},
                         [](const Cell& c, const std::pair<std::int32_t, std::int32_t>& key) {
                             return c.cell_y != key.first ? c.cell_y < key.first : c.cell_x < key.second;
                         });
    auto end = at;
    while (end != cells.end() && end->cell_y == cell_y && end->cell_x <= last_x) {
        ++end;
    }
    return {static_cast<std::uint32_t>(at - cells.begin()), static_cast<std::uint32_t>(end - cells.begin())};
}

// Gives the same range as searched_row_cells, read from the table when map_cells built one.
inline std::pair<std::uint32_t, std::uint32_t> Combat::row_cells(std::int32_t cell_y, std::int32_t first_x,
                                                                 std::int32_t last_x) const {
    if (grid_width == 0) {
        return searched_row_cells(cell_y, first_x, last_x);
    }
    const std::int64_t row = std::int64_t{cell_y} - grid_y;
    // Columns are clipped to the table, so a search at the edge of the box reads nothing outside
    // the row.
    const std::int64_t from = std::max<std::int64_t>(std::int64_t{first_x} - grid_x, 0);
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{last_x} - grid_x, grid_width - 1);
    if (row < 0 || row >= grid_height || from > to) {
        return {0, 0};
    }
    // The cells of a row lie side by side in the sorted list, so the first
    // and last present cell bound all of them.
    const std::uint32_t* line = cell_grid.data() + static_cast<std::size_t>(row) * grid_width;
    std::uint32_t first = kNoCell;
    std::uint32_t last = kNoCell;
    for (std::int64_t x = from; x <= to; ++x) {
        const std::uint32_t c = line[x];
        if (c != kNoCell) {
            // Works because kNoCell is larger than any real cell number.
            first = std::min(first, c);
            last = c;
        }
    }
    return first == kNoCell ? std::pair<std::uint32_t, std::uint32_t>{0, 0}
                            : std::pair<std::uint32_t, std::uint32_t>{first, last + 1};
}

// Collects the enemies near one fighter, keeps at most kMaxNeighbours of the nearest and notes
// where they lie in found. Carts and fighters without a present enemy return early and keep the
// empty span set by update().
void Combat::find_neighbours(std::uint32_t i) {
    const Entry& me = entries[i];
    const std::size_t n = world.players.size();
    if (me.owner >= n || !threatened[me.owner] || me.is_cart) {
        return;
    }
    seen.clear();
    const std::int32_t home_x = floor_div(me.x, kReach);
    const std::int32_t home_y = floor_div(me.y, kReach);
    // Buckets are kReach wide, so the three by three around a fighter hold everyone within reach
    // of him.
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        const auto [first_cell, end_cell] = row_cells(home_y + dy, home_x - 1, home_x + 1);
        if (first_cell == end_cell) {
            continue;
        }
        // The groups of adjacent cells follow each other too.
        for (std::uint32_t g = cells[first_cell].first_group; g < cells[end_cell - 1].end_group; ++g) {
            const Group& group = groups[g];
            // Owners are judged a group at a time, which passes over friends without looking at
            // them singly.
            if (group.owner >= n || !hostility[me.owner * n + group.owner]) {
                continue;
            }
            for (std::uint32_t k = group.first; k < group.end; ++k) {
                const Bucketed& b = bucketed[k];
                const std::int64_t ax = std::abs(std::int64_t{b.x} - me.x);
                const std::int64_t ay = std::abs(std::int64_t{b.y} - me.y);
                if (ax > kReach || ay > kReach) {
                    continue;
                }
                // Two ships, or two fighters on land, need only be near each other. A ship and a
                // land fighter must also share an island, and ships do not see carts.
                const bool sees =
                    (b.is_ship == me.is_ship || b.island == me.island) && (!me.is_ship || !b.is_cart);
                if (sees) {
                    // Entry in the upper half, distance in the lower, so a found enemy fits in one
                    // number.
                    seen.push_back(std::uint64_t{b.entry} << 32 |
                                   static_cast<std::uint32_t>(land_distance(ax, ay)));
                }
            }
        }
    }
    // Counting by distance finds the edge at which the cap is reached, so the sort handles fewer.
    // With a cap of 2 and distances 5, 7, 7, 9, the edge is 7: 9 is dropped, and the sort picks
    // between the two sevens.
    if (seen.size() > kMaxNeighbours) {
        histogram.assign(121, 0);
        for (const Seen s : seen) {
            ++histogram[std::min<std::uint32_t>(static_cast<std::uint32_t>(s), 120)];
        }
        std::uint32_t edge = 120;
        std::uint32_t counted = 0;
        for (std::uint32_t d = 0; d <= 120; ++d) {
            counted += histogram[d];
            if (counted >= kMaxNeighbours) {
                edge = d;
                break;
            }
        }
        std::erase_if(seen, [edge](Seen s) { return static_cast<std::uint32_t>(s) > edge; });
    }
    std::sort(seen.begin(), seen.end(), [](Seen a, Seen b) {
        const auto da = static_cast<std::uint32_t>(a);
        const auto db = static_cast<std::uint32_t>(b);
        // Equal distances go by entry order, so the choice does not depend on the order in which
        // buckets were visited.
        return da != db ? da < db : (a >> 32) < (b >> 32);
    });
    const std::size_t take = std::min(seen.size(), kMaxNeighbours);
    found_spans[i] = {static_cast<std::uint32_t>(found.size()), static_cast<std::uint32_t>(take)};
    for (std::size_t k = 0; k < take; ++k) {
        found.push_back(Neighbour{entries[seen[k] >> 32].target, static_cast<std::int32_t>(seen[k])});
    }
}

// Every field of every entry is compared, so its loops run alike for any
// fighters of that count and go untraced.
HALVKIT_UNTRACED bool Combat::same_fighters() const {
    // Sizes must match first, as the loops below index both lists with one counter.
    if (entries.size() != last_entries.size() || hostility.size() != last_hostility.size()) {
        return false;
    }
    bool same = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& a = entries[i];
        const Entry& b = last_entries[i];
        const bool equal = a.target == b.target && a.target.extra == b.target.extra && a.owner == b.owner &&
                           a.island == b.island && a.x == b.x && a.y == b.y && a.is_ship == b.is_ship &&
                           a.is_cart == b.is_cart;
        same = same && equal;
    }
    for (std::size_t i = 0; i < hostility.size(); ++i) {
        same = same && hostility[i] == last_hostility[i];
    }
    return same;
}

// Brings the enemy lists up to date with the world. The steps have a fixed order, as each reads
// what the one before has written.
void Combat::update() {
    entries.clear();
    if (!add_entries()) {
        entries.clear();
        neighbours.clear();
        index.clear();
        // A single offset with no entries makes hostiles() return an empty list for any target.
        offsets.assign(1, 0);
        // Forgetting the last fighters matters: if war returned with nobody moved, same_fighters
        // would otherwise match and leave the lists empty.
        last_entries.clear();
        return;
    }
    // When no fighter moved or changed and the wars stand, everything below
    // would come out as it is.
    if (same_fighters()) {
        // The entries just collected equal the old ones, so the index and offsets still point at
        // the right places.
        return;
    }
    last_entries = entries;
    last_hostility = hostility;
    neighbours.clear();
    index.clear();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        index.emplace_back(key_of(entries[i].target), i);
    }
    // Keys are unique, so a plain sort keeps what a stable one would.
    std::sort(index.begin(), index.end());
    bucket_entries();
    group_buckets();
    map_cells();
    // Fighters are searched in bucket order, where one's neighbours are
    // mostly the last one's, and their lists then laid out in entry order.
    found.clear();
    // Fighters whose search returns early keep this empty span.
    found_spans.assign(entries.size(), {0, 0});
    for (const Bucketed& b : bucketed) {
        find_neighbours(b.entry);
    }
    lay_out_neighbours();
}

// Sized once and copied span by span: the copies run alike for any input,
// and growing the list a span at a time cost more than the copies.
HALVKIT_UNTRACED void Combat::lay_out_neighbours() {
    // One more offset than entries, so a list's length is the next offset minus its own. Counts 2,
    // 0, 3 give offsets 0, 2, 2, 5.
    offsets.resize(entries.size() + 1);
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        offsets[i] = total;
        total += found_spans[i].second;
    }
    offsets[entries.size()] = total;
    neighbours.resize(total);
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const auto [first, count] = found_spans[i];
        std::copy_n(found.begin() + first, count, neighbours.begin() + offsets[i]);
    }
}

// Looks the target up by key and returns entries.size() when it is not listed, which hostiles()
// takes as having no enemies.
std::uint32_t Combat::list_index(const Target& target) const {
    const std::uint64_t key = key_of(target);
    const auto at = std::lower_bound(index.begin(), index.end(), key,
                                     [](const auto& entry, std::uint64_t k) { return entry.first < k; });
    if (at == index.end() || at->first != key) {
        return static_cast<std::uint32_t>(entries.size());
    }
    return at->second;
}

// The list is nearest first, as rank() expects, and points into neighbours, so it must not be kept
// across an update().
std::span<const Neighbour> Combat::hostiles(const Target& target) const {
    const std::uint32_t i = list_index(target);
    if (i >= entries.size() || i + 1 >= offsets.size()) {
        return {};
    }
    return std::span<const Neighbour>(neighbours.data() + offsets[i], offsets[i + 1] - offsets[i]);
}

// Scores the enemies within max_distance and returns them best first. The span points into the
// shared candidates and is overwritten by the next call.
std::span<const Candidate> Combat::rank(const Fighter& me, std::span<const Neighbour> near,
                                        std::int32_t max_distance) const {
    candidates.clear();
    for (const Neighbour& neighbour : near) {
        if (neighbour.distance > max_distance) {
            continue;
        }
        const Fighter them = fighter(neighbour.target);
        // A listed enemy may have died or sunk since the last update().
        if (!them.valid) {
            continue;
        }
        const std::int64_t them_max = std::max<std::uint32_t>(1, them.max_health);
        // Signed 64-bit arithmetic lets overkill go below zero, which earns the full 30. With 50
        // damage against 100 of 200 health, left is 50 * 128 / 200 = 32 and the kill score 16.
        const std::int64_t left = (std::int64_t{them.health} - me.damage) * 128 / them_max;
        const std::int32_t kill = left <= 0 ? 30 : (left > 128 ? 0 : kill_curve(left));
        // The same shot measured against maximum health is also 32, which scores 10 on the hurt
        // curve.
        const std::int64_t one_shot = std::min<std::int64_t>(256, std::int64_t{me.damage} * 128 / them_max);
        const std::int32_t hurt = one_shot > 0 ? hurt_curve(one_shot) : 0;
        std::int32_t threat = 0;
        // An enemy that cannot reach this fighter from where it stands is no threat, whatever its
        // damage.
        if (them.range >= neighbour.distance) {
            const std::int64_t rate = std::min<std::int64_t>(
                256, std::int64_t{them.damage_rate} * 128 / std::max<std::int64_t>(1, me.max_health));
            threat = rate > 0 ? threat_curve(rate) : 0;
        }
        // Within range the full 40 applies. At 12 quarter cells beyond it the score is 40 - 20 *
        // 12 / 24 = 30, and past 96 it is zero.
        const std::int64_t over = std::int64_t{neighbour.distance} - me.range;
        const std::int32_t near_score = over <= 0 ? 40 : (over <= 96 ? near_curve(over) : 0);
        std::int32_t score = near_score + kill + hurt + threat;
        // Favours enemies that this fighter can outrange.
        if (them.range < me.range) {
            score += 35;
        }
        // The last field marks enemies in range or less than one land cell, four quarter cells,
        // beyond it.
        candidates.push_back(Candidate{neighbour.target, neighbour.distance, score,
                                       over < 4 ? std::uint8_t{1} : std::uint8_t{0}});
    }
    // Insertion sort: equal scores keep the nearest-first order.
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const Candidate moving = candidates[i];
        std::size_t j = i;
        while (j > 0 && candidates[j - 1].score < moving.score) {
            candidates[j] = candidates[j - 1];
            --j;
        }
        candidates[j] = moving;
    }
    return candidates;
}

// No damage is done here: the hit joins world.hits with the time at which it falls due. Damage and
// owner are copied at the moment of firing, so what happens to the shooter during the flight does
// not alter the queued values.
void Combat::shoot(const Fighter& shooter, const Fighter& victim, std::uint32_t flight_ms) {
    PendingHit hit;
    hit.due_ms = static_cast<std::int64_t>(world.time_ms) + flight_ms;
    hit.shooter = shooter.target;
    hit.shooter_player = shooter.owner;
    hit.full_damage = shooter.full_damage;
    hit.damage = shooter.damage;
    hit.victim = victim.target;
    // Turns quarter cells back into position units, 512 to each, multiplied in 64 bits before
    // narrowing.
    hit.from_x = static_cast<std::int32_t>(std::int64_t{shooter.x} * kQuarterUnits);
    hit.from_y = static_cast<std::int32_t>(std::int64_t{shooter.y} * kQuarterUnits);
    world.hits.push_back(hit);
}

}  // namespace tavro::sim
