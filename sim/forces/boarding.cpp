// Land units cross the sea as cargo: a soldier boards its owner's ship, and
// the owner brings the units ashore on the nearest free land.
#include <algorithm>
#include <limits>

#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/fleet/cargo.h"
#include "sim/forces/combat.h"
#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

constexpr std::uint32_t kUnitWareBase = 24;  // ware 24 + figure for the built-in units
constexpr std::uint32_t kBuiltInUnits = 16;
// The cargo amount that stands for a unit at full health. Boarding scales health to it and landing
// scales back.
constexpr std::uint64_t kFullStrength = 1600;
constexpr std::uint8_t kLandUnitGroup = 2;

bool carries_unit(const CargoSlot& slot) {
    return assets::kWareGroups[slot.ware] == kLandUnitGroup;
}

// The cargo ware of a unit: its own for the built-in figures, else that of
// the built-in family its kind resembles.
std::uint8_t unit_ware(std::uint16_t figure, std::int32_t kind) {
    // Built-in figures 1 to 16 map to wares 25 to 40. For others, kinds 0 and 1 or below take the
    // first family, 2 the second, 3 the third, and 4 and above the fourth.
    if (figure >= 1 && figure <= kBuiltInUnits) {
        return static_cast<std::uint8_t>(kUnitWareBase + figure);
    }
    const auto& families = assets::figure::kUnitFamilies;
    const std::size_t family = kind <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(kind) - 1, 3);
    return static_cast<std::uint8_t>(kUnitWareBase + families[family]);
}

Target ship_target(const Ship& ship) {
    return Target{Target::kShip, 0, 0, 0, 0, ship.id, 0};
}

}  // namespace

// Turns the soldier into one hold of cargo, so a unit needs a wholly empty usable hold. Every
// refusal comes before the first change, leaving soldier and ship as they were.
bool Military::board(Soldier& soldier, Ship& ship) {
    const assets::FigureType* type = type_of(soldier);
    if (type == nullptr || soldier.owner == kNoPlayer || ship.owner != soldier.owner || ship.sunk ||
        ship.figure == Ship::kTradeCart) {
        return false;
    }
    // The usable count can exceed the cargo list, so the smaller bounds the search.
    const std::size_t holds = std::min(usable_holds(ship, figures), ship.cargo.size());
    const auto slot =
        std::find_if(ship.cargo.begin(), ship.cargo.begin() + static_cast<std::ptrdiff_t>(holds),
                     [](const CargoSlot& s) { return s.ware == 0; });
    if (slot == ship.cargo.begin() + static_cast<std::ptrdiff_t>(holds)) {
        return false;
    }
    // At least 1, because the health is divided by it below.
    const std::uint64_t most = std::max<std::uint64_t>(1, type->combat_health);
    // A stored health of 0 is read as full health.
    const std::uint64_t health = soldier.health == 0 ? most : soldier.health;
    const bool built_in = soldier.figure >= 1 && soldier.figure <= kBuiltInUnits;
    slot->ware = unit_ware(soldier.figure, type->kind);
    // The ware alone would name only the resembling family, so other figures leave their own
    // number here for land_units to restore. Zero means the ware itself tells the figure.
    slot->reserved = built_in ? 0 : soldier.figure;
    // Health 45 of 60 becomes 45 × 1600 / 60 = 1200. The lower bound of 1 keeps a barely living
    // unit from boarding with amount 0.
    slot->amount = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
        health * kFullStrength / most, 1, std::numeric_limits<std::uint32_t>::max()));
    slot->price = 0;

    // The event is built from the soldier before its owner is cleared below.
    MilitaryEvent event = own_event(MilitaryEvent::Kind::boarded, soldier);
    event.subject = ship_target(ship);
    record(event);

    // Having no owner takes the soldier off the land; from here on the hold stands for the unit.
    soldier.owner = kNoPlayer;
    idle_wait(soldier);
    return true;
}

std::optional<TilePos> Military::landing_cell(const Ship& ship) const {
    // Land cells are half the width of world cells, so the range is doubled and the ship at x sits
    // at 2x + 1. A range of 3 searches 6 land cells each way.
    const std::int64_t reach = 2 * std::int64_t{world.balance.unload_range()};
    const std::int64_t cx = 2 * std::int64_t{ship.x} + 1;
    const std::int64_t cy = 2 * std::int64_t{ship.y} + 1;
    // The land_behind_walls rule lets units come ashore past walls; without it, a wall between
    // ship and cell rules the cell out.
    const bool walls_count = !world.rule_copy.bugs.land_behind_walls;
    std::optional<TilePos> best;
    std::int64_t best_distance = 0;
    // Rows are scanned upward in y, then x, and only a strictly nearer cell replaces the best, so
    // among equally near cells the first scanned wins.
    for (std::int64_t dy = -reach; dy <= reach; ++dy) {
        for (std::int64_t dx = -reach; dx <= reach; ++dx) {
            const std::int64_t d = land_distance(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
            // Only a nearer cell can win, so the costlier checks wait until then.
            if (d > reach || (best && d >= best_distance)) {
                continue;
            }
            const std::int64_t x = cx + dx;
            const std::int64_t y = cy + dy;
            // Positions are formed in 64 bits and tested here before they are narrowed to 32.
            if (x < 0 || y < 0 || x > std::numeric_limits<std::int32_t>::max() ||
                y > std::numeric_limits<std::int32_t>::max()) {
                continue;
            }
            const auto xi = static_cast<std::int32_t>(x);
            const auto yi = static_cast<std::int32_t>(y);
            if (combat.map.cell(xi, yi, 0, nullptr) != LandMap::kWalkable ||
                (walls_count && combat.map.wall_between(static_cast<std::int32_t>(cx),
                                                        static_cast<std::int32_t>(cy), xi, yi, ship.owner))) {
                continue;
            }
            best = TilePos{xi, yi};
            best_distance = d;
        }
    }
    return best;
}

// Sets every chosen unit ashore on the same cell. It goes through the whole cargo list, not just
// the usable holds, and returns whether at least one landed.
bool Military::land_units(Ship& ship, std::uint8_t slot, TilePos cell) {
    const std::uint16_t island = combat.map.island_at(cell.x / 2, cell.y / 2);
    bool landed = false;
    for (std::size_t j = 0; j < ship.cargo.size(); ++j) {
        CargoSlot& hold = ship.cargo[j];
        // Ordinary goods are passed over; kAllSlots lands every unit, any other value just the one
        // in that hold.
        if (!carries_unit(hold) || (slot != kAllSlots && slot != j)) {
            continue;
        }
        const std::uint32_t figure = hold.reserved != 0 ? hold.reserved : hold.ware - kUnitWareBase;
        const assets::FigureType* type = defined_figure(figures, figure);
        // A unit whose figure isn't defined stays aboard as cargo.
        if (type == nullptr) {
            continue;
        }
        // Health is scaled back rounding up, which makes good the rounding down at boarding: 7 of
        // 60 was stored as 186, and (60 × 186 + 1599) / 1600 gives 7 again. It is capped at the
        // figure's full health.
        const std::uint64_t most = type->combat_health;
        Soldier s;
        s.id = 0;
        // A land cell spans 2048 units and the extra 1024 puts the unit at its middle: cell 10
        // gives 21504.
        s.x = cell.x * 2048 + 1024;
        s.y = cell.y * 2048 + 1024;
        s.figure = static_cast<std::uint16_t>(figure);
        s.owner = ship.owner;
        s.facing = 0;
        s.pose = 1;
        s.island = island;
        // Formed in 64 bits: the product wraps in 32 for a package's values.
        s.health = static_cast<std::uint32_t>(
            std::min((most * hold.amount + kFullStrength - 1) / kFullStrength, most));
        s.plan_radius = 45;
        s.spare_tag = 0xFFFF;
        world.add_soldier(std::move(s));
        // Emptying the hold is what keeps the unit from landing a second time.
        hold = CargoSlot{};
        landed = true;
    }
    return landed;
}

void Military::landed_among_others(const Ship& ship, TilePos cell) {
    const std::uint16_t island = combat.map.island_at(cell.x / 2, cell.y / 2);
    // Records one event for each city of another owner on the island, so a player with two cities
    // there is named in two.
    for (const City& city : world.cities) {
        if (city.island != island || city.owner == ship.owner) {
            continue;
        }
        MilitaryEvent event;
        event.kind = MilitaryEvent::Kind::landed;
        event.actor = ship_target(ship);
        event.actor_player = ship.owner;
        event.subject_player = city.owner;
        event.x = cell.x * 2048;
        event.y = cell.y * 2048;
        record(event);
    }
}

bool Military::unload(const UnloadOrder& order) {
    Ship* ship = world.ship(order.ship);
    // A ship of nobody lands nobody's units, which would vanish at once.
    if (ship == nullptr || ship->sunk || ship->owner == kNoPlayer ||
        (order.player != kNoPlayer && order.player != ship->owner)) {
        return false;
    }
    // The landing cell is found before any hold is touched, so with no free land in range all
    // units stay aboard.
    const std::optional<TilePos> cell = landing_cell(*ship);
    if (!cell || ship->cargo.empty() || !land_units(*ship, order.slot, *cell)) {
        return false;
    }
    // Reported only after at least one unit is ashore; a failed landing raises no event.
    landed_among_others(*ship, *cell);
    return true;
}

}  // namespace tavro::sim
