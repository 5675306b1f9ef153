/*
 * Turns the land war into bytes and back with one shared list of fields. `write_army` runs
 * `io_army` with a `FieldWriter` over the World's lists, `read_army` runs it with a `FieldReader`
 * over a decoded part, so the order of the calls in the `io_` templates is itself the layout of
 * the section. Ships and cities pass through overloads, since the World's records and the decoded
 * ones differ in shape. `read_soldiers` stands apart and reads the older form by hand.
 */
#include "sim/save/army_section.h"

#include <bit>
#include <cmath>
#include <optional>

#include "sim/save/field_io.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// The least each record takes, as the reader bounds its lists.
constexpr std::uint32_t kUnitSize = 60;
constexpr std::uint32_t kTowerSize = 24;
constexpr std::uint32_t kDamageSize = 10;
constexpr std::uint32_t kShotSize = 40;
constexpr std::uint32_t kShipPartSize = 13;
constexpr std::uint32_t kCityPartSize = 12;
constexpr std::uint32_t kCostPartSize = 16;
constexpr std::uint32_t kTrainingSlotSize = 10;
// Two 8-byte positions, a 2-byte figure and one byte each for owner, facing and pose: 8 + 8 + 2 +
// 1 + 1 + 1 = 21.
constexpr std::uint32_t kOldUnitSize = 21;

constexpr std::uint8_t kUnitDirectionBits = 7;
constexpr std::uint8_t kLegBit = 1;
constexpr std::uint8_t kMostState = 4;
// 2^31 - 128, itself excluded, so that every position let through fits a signed 32-bit integer.
constexpr double kMostOldFine = 2147483520.0;

// A unit read starts as one that nobody owns, on no island.
Soldier new_unit() {
    Soldier unit;
    unit.owner = kNoPlayer;
    return unit;
}

// Inserting, dropping or moving a line here changes the bytes of each unit for reader and writer
// alike, so sections already written would be misread.
template <typename A>
void io_unit(A& a, FieldRef<A, Soldier> unit) {
    a.value(unit.id);
    a.value(unit.x);
    a.value(unit.y);
    a.value(unit.figure);
    a.value(unit.owner);
    a.masked(unit.facing, kUnitDirectionBits);
    a.value(unit.pose);
    a.value(unit.island);
    a.value(unit.health);
    a.target(unit.home);
    a.target(unit.target);
    a.value(unit.plan_radius);
    a.value(unit.failures);
    a.value(unit.next_shot_ms);
    a.value(unit.next_chase_ms);
    a.value(unit.last_shot_ms);
    a.flag(unit.patrolling);
    a.flag(unit.patrol_once);
    a.masked(unit.patrol_leg, kLegBit);
    a.target(unit.patrol[0]);
    a.target(unit.patrol[1]);
    a.flag(unit.dismissed);
    a.value(unit.spare_tag);
    a.value(unit.activity);
    // Compiled for the reader alone; 4 still passes, 5 marks the read failed.
    if constexpr (A::kReads) {
        if (unit.activity > kMostState) a.fail();
    }
    a.masked(unit.run_direction, kUnitDirectionBits);
    a.value(unit.run_cells);
    a.value(unit.elapsed_us);
    a.value(unit.duration_us);
    a.value(unit.run_start_x);
    a.value(unit.run_start_y);
    a.bytes(unit.path);
    a.value(unit.path_index);
}

template <typename A>
void io_tower(A& a, FieldRef<A, Tower> tower) {
    a.value(tower.island);
    a.value(tower.x);
    a.value(tower.y);
    a.value(tower.owner);
    a.value(tower.figure);
    a.masked(tower.facing, kUnitDirectionBits);
    a.value(tower.next_shot_ms);
    a.value(tower.think_us);
    a.value(tower.spare_tag);
}

template <typename A>
void io_damage(A& a, FieldRef<A, BuildingDamage> damage) {
    a.value(damage.island);
    a.value(damage.x);
    a.value(damage.y);
    a.value(damage.amount);
}

template <typename A>
void io_shot(A& a, FieldRef<A, PendingHit> hit) {
    a.value(hit.due_ms);
    a.target(hit.shooter);
    a.value(hit.shooter_player);
    a.flag(hit.full_damage);
    a.value(hit.damage);
    a.target(hit.victim);
    a.value(hit.from_x);
    a.value(hit.from_y);
}

// The member types are left open because a `Ship` and a decoded ship part are both passed in. The
// time goes through as 64 bits whatever type the member has, which keeps the two sides at one
// width.
template <typename A, typename Id, typename Sinking, typename NextShot>
void io_ship_part(A& a, Id& id, Sinking& sinking, NextShot& next_shot) {
    a.value(id);
    a.flag(sinking);
    a.template as<std::uint64_t>(next_shot);
}

template <typename A, typename Island, typename Number, typename Attacked, typename Cursed>
void io_city_part(A& a, Island& island, Number& number, Attacked& attacked, Cursed& cursed) {
    a.value(island);
    a.value(number);
    a.template as<std::uint64_t>(attacked);
    a.flag(cursed);
}

template <typename A>
void io_castle(A& a, FieldRef<A, CostBuilding> castle) {
    // No count goes before the stocks, so both sides must hold the same number of them; a change
    // in the size of `weapons` changes the layout. The record also names neither island nor place,
    // so only its position in the list tells which castle it is.
    for (auto& stock : castle.weapons) a.value(stock);
    a.list(castle.queue, kTrainingSlotSize, [&](auto& slot) {
        a.value(slot.figure);
        a.flag(slot.training);
        a.flag(slot.paid);
        a.value(slot.health);
        a.value(slot.progress);
    });
}

// The writer is handed the whole `Ship` and takes three members of it; the overload below fills
// the decoded part with the same three. `io_army` picks between them by the types it is called
// with.
void io_army_ship(FieldWriter& a, const Ship& ship) {
    io_ship_part(a, ship.id, ship.sunk, ship.next_shot_ms);
}
void io_army_ship(FieldReader& a, Decoded::ArmyPart::ShipPart& part) {
    io_ship_part(a, part.ship, part.sinking, part.next_shot_ms);
}

void io_army_city(FieldWriter& a, const City& city) {
    // Any byte other than 0 becomes a plain true, so a `defence_byte` of 3 is saved just like one
    // of 1 and the exact value is not kept.
    const bool cursed = city.defence_byte != 0;
    io_city_part(a, city.island, city.number, city.attacked_time, cursed);
}
void io_army_city(FieldReader& a, Decoded::ArmyPart::CityPart& part) {
    io_city_part(a, part.island, part.city, part.last_attack_ms, part.cursed);
}

// The section's one field list over the World's lists or the decoded part's.
template <typename A, typename Ships, typename Cities>
void io_army(A& a, FieldRef<A, std::uint32_t> next_unit_id, FieldRef<A, std::vector<Soldier>> units,
             FieldRef<A, std::vector<Tower>> towers, FieldRef<A, std::vector<BuildingDamage>> damages,
             FieldRef<A, std::vector<PendingHit>> hits, Ships& ships, Cities& cities,
             FieldRef<A, std::vector<CostBuilding>> castles) {
    a.value(next_unit_id);
    a.list(units, kUnitSize, [&](auto& unit) {
        // Done before the fields are read, so a member that `io_unit` does not list keeps its
        // value from `new_unit`.
        if constexpr (A::kReads) unit = new_unit();
        io_unit(a, unit);
    });
    a.list(towers, kTowerSize, [&](auto& tower) { io_tower(a, tower); });
    a.list(damages, kDamageSize, [&](auto& damage) { io_damage(a, damage); });
    a.list(hits, kShotSize, [&](auto& hit) { io_shot(a, hit); });
    a.list(ships, kShipPartSize, [&](auto& ship) { io_army_ship(a, ship); });
    a.list(cities, kCityPartSize, [&](auto& city) { io_army_city(a, city); });
    a.list(castles, kCostPartSize, [&](auto& castle) { io_castle(a, castle); });
}

// A position of the older section, or none when it lies beyond what the
// World's fine units hold (or is no number).
std::optional<std::int32_t> old_position(std::uint64_t bits) {
    // The 64 bits are taken as a double in whole cells, scaled to fine units and cut towards zero:
    // a product of -10.7 gives -10.
    const double fine = std::trunc(std::bit_cast<double>(bits) * World::kFinePerCell);
    // Written as a negated "less than" because every comparison with a NaN is false, so a NaN is
    // refused here along with infinities and values too large. The cast below would be undefined
    // for them.
    if (!(std::fabs(fine) < kMostOldFine)) return std::nullopt;
    return static_cast<std::int32_t>(fine);
}

}  // namespace

// The arguments must stand in the same order as in `read_army`, as `io_army` tells the lists apart
// by position.
void write_army(Writer& out, const World& world) {
    FieldWriter a{out, 1};
    io_army(a, world.next_soldier_id, world.soldiers, world.towers, world.building_damage, world.hits,
            world.ships, world.cities, world.cost_buildings);
}

// The part is returned even when the read failed, possibly half filled, so the caller has to ask
// the reader before using it.
Decoded::ArmyPart read_army(Reader& in) {
    Decoded::ArmyPart part;
    FieldReader a{in, 1};
    io_army(a, part.next_soldier_id, part.soldiers, part.towers, part.damages, part.hits, part.ships,
            part.cities, part.castles);
    return part;
}

std::vector<Soldier> read_soldiers(Reader& in) {
    std::vector<Soldier> units;
    in.list(units, kOldUnitSize, [&](Soldier& unit) {
        // x comes first, then y. A position that does not fit marks the reader failed and leaves 0
        // in its place.
        for (std::int32_t* at : {&unit.x, &unit.y}) {
            const std::optional<std::int32_t> fine = old_position(in.u64());
            if (!fine) in.fail();
            *at = fine.value_or(0);
        }
        unit.figure = in.u16();
        unit.owner = in.u8();
        unit.facing = in.u8();
        unit.pose = in.u8();
    });
    return units;
}

}  // namespace tavro::sim::save
