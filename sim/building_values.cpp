/*
 * Keeps a balance's building and figure values in sorted lists with one entry per key, and writes
 * them into the asset tables. The set and add functions both go through put and differ only in who
 * wins when the key is already there. The apply functions for values first restore the settable
 * fields from an original table and then store each value by its type number, scaled where the
 * field is kept in 32nds. Resident classes and infra levels are not merged but replaced as whole
 * lists.
 */
#include "sim/building_values.h"

#include <algorithm>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/value_readers.h"

namespace tavro::sim {

namespace {

// Orders by building, then by type. The value itself is left out on purpose: two entries that
// differ only in it count as the same key, which is how put finds a duplicate.
bool building_before(const BuildingValue& a, const BuildingValue& b) {
    return a.building != b.building ? a.building < b.building : a.type < b.type;
}
bool figure_before(const FigureValue& a, const FigureValue& b) {
    return a.figure != b.figure ? a.figure < b.figure : a.type < b.type;
}

// Sets (replace true) or adds (replace false) one value in a sorted list.
template <typename Value, typename Before>
void put(std::vector<Value>& list, const Value& value, Before before, bool replace) {
    // The list must already be sorted by the same order. With the keys (3,0), (3,4), (7,1),
    // putting (3,4) stops at the equal entry, while (3,5) stops at (7,1) and is inserted before
    // it.
    const auto at = std::lower_bound(list.begin(), list.end(), value, before);
    if (at != list.end() && !before(value, *at)) {
        // Only the value changes, never the key, so the list stays sorted.
        if (replace) at->value = value.value;
        return;
    }
    list.insert(at, value);
}

std::uint32_t times_32(std::uint32_t value) {
    return value * 32u;
}

// The fields a building value may set, copied as a group when a table is reset.
void reset_building(assets::BuildingType& type, const assets::BuildingType& original) {
    // Each field that store_building writes must be restored here too, or a value since removed
    // from the balance would live on in the table.
    type.produce_amount = original.produce_amount;
    type.raw_amount = original.raw_amount;
    type.work_amount = original.work_amount;
    type.interval = original.interval;
    type.max_store = original.max_store;
    type.running_costs = original.running_costs;
    type.cost_money = original.cost_money;
    type.cost_tools = original.cost_tools;
    type.cost_wood = original.cost_wood;
    type.cost_bricks = original.cost_bricks;
    type.cost_cannons = original.cost_cannons;
    type.radius = original.radius;
    type.workers = original.workers;
    type.max_no_raw = original.max_no_raw;
    type.max_energy = original.max_energy;
}

// The case numbers are the types in kBuildingFields, and the scaling of each case matches the
// scale given there; a change to one needs the same change in the other.
void store_building(assets::BuildingType& type, std::uint8_t field, std::uint32_t value) {
    const auto as_int = static_cast<std::int32_t>(value);  // every maximum fits
    switch (field) {
        case 0:
            type.produce_amount = times_32(value);
            break;
        case 1:
            type.raw_amount = times_32(value);
            break;
        case 2:
            type.work_amount = times_32(value);
            break;
        case 3:
            type.interval = as_int;
            break;
        case 4:
            type.max_store = times_32(value);
            break;
        case 5:
            type.running_costs[0] = as_int;
            break;
        case 6:
            type.running_costs[1] = as_int;
            break;
        case 7:
            type.cost_money = as_int;
            break;
        case 8:
            type.cost_tools = times_32(value);
            break;
        case 9:
            type.cost_wood = times_32(value);
            break;
        case 10:
            type.cost_bricks = times_32(value);
            break;
        case 11:
            type.cost_cannons = times_32(value);
            break;
        case 12:
            // Fits because the field's maximum is 32. The range is not checked again here, so the
            // limits must hold before a value gets this far.
            type.radius = static_cast<std::uint8_t>(value);
            break;
        case 13:
            type.workers = static_cast<std::uint16_t>(value);
            break;
        case 14:
            type.max_no_raw = as_int;
            break;
        case 15:
            type.max_energy = times_32(value);
            break;
        default:
            break;
    }
}

void reset_figure(assets::FigureType& type, const assets::FigureType& original) {
    // As with buildings, this list must cover what store_figure writes, including both copies of
    // the fields that live twice.
    type.speed = original.speed;
    type.max_carry = original.max_carry;
    type.work_time = original.work_time;
    type.health = original.health;
    type.combat_health = original.combat_health;
    type.hit = original.hit;
    type.combat_hit = original.combat_hit;
    type.range = original.range;
    type.combat_range = original.combat_range;
    type.shot_time = original.shot_time;
    type.combat_shot_time = original.combat_shot_time;
    type.cannons = original.cannons;
    type.price = original.price;
    type.material_amount = original.material_amount;
    type.combat_material_amount = original.combat_material_amount;
    type.holds = original.holds;
    type.load_slowdown = original.load_slowdown;
}

void store_figure(assets::FigureType& type, std::uint8_t field, std::uint32_t value) {
    switch (field) {
        case 0:
            type.speed = value;
            break;
        case 1:
            type.max_carry = times_32(value);
            break;
        case 2:
            type.work_time = value;
            break;
        case 3:
            // One value fills the walking and the fighting copy alike, so the two cannot drift
            // apart: 10 becomes 320 in both.
            type.health = type.combat_health = times_32(value);
            break;
        case 4:
            type.hit = type.combat_hit = times_32(value);
            break;
        case 5:
            type.range = static_cast<std::int32_t>(value);
            // The two copies of the range use different units: a value of 5 is stored as 5 in the
            // first and as 40 in the second.
            type.combat_range = value * 8u;
            break;
        case 6:
            type.shot_time = type.combat_shot_time = value;
            break;
        case 7:
            type.cannons = static_cast<std::uint8_t>(value);
            break;
        case 8:
            type.price = static_cast<std::int32_t>(value);
            break;
        case 9:
            type.material_amount = type.combat_material_amount = times_32(value);
            break;
        case 10:
            type.holds = static_cast<std::uint8_t>(value);
            break;
        case 11:
            type.load_slowdown = static_cast<std::uint8_t>(value);
            break;
        default:
            break;
    }
}

}  // namespace

void set_building_value(Balance& balance, const BuildingValue& value) {
    put(balance.building_values, value, building_before, true);
}

void set_figure_value(Balance& balance, const FigureValue& value) {
    put(balance.figure_values, value, figure_before, true);
}

// What was there first wins, also within the given values: of two with the same building and type,
// the first is inserted and the second passed over.
void add_building_values(Balance& balance, std::span<const BuildingValue> values) {
    for (const BuildingValue& value : values) put(balance.building_values, value, building_before, false);
}

void add_figure_values(Balance& balance, std::span<const FigureValue> values) {
    for (const FigureValue& value : values) put(balance.figure_values, value, figure_before, false);
}

std::vector<BuildingValue> rule_building_values(const Rules& rules) {
    return rule_balance(rules).building_values;
}

std::vector<FigureValue> rule_figure_values(const Rules& rules) {
    return rule_balance(rules).figure_values;
}

void apply_building_values(assets::BuildingTable& table, const assets::BuildingTable& original,
                           const Balance& balance) {
    const std::size_t common = std::min(table.types.size(), original.types.size());
    // The reset has to come before the storing. If an interval of 10 was set to 20 and the balance
    // then loses that value, the next call brings back the 10. Both tables must hold the same
    // building at the same index.
    for (std::size_t i = 0; i < common; ++i) reset_building(table.types[i], original.types[i]);
    for (const BuildingValue& value : balance.building_values) {
        if (const assets::BuildingType* type = table.by_id(value.building)) {
            // by_id gives a pointer to a const type, so its distance from the start of the list is
            // used to reach the same element for writing.
            const auto index = static_cast<std::size_t>(type - table.types.data());
            store_building(table.types[index], value.type, value.value);
        }
    }
}

void apply_figure_values(assets::FigureTable& table, const assets::FigureTable& original,
                         const Balance& balance) {
    const std::size_t common = std::min(table.types.size(), original.types.size());
    for (std::size_t i = 0; i < common; ++i) reset_figure(table.types[i], original.types[i]);
    for (const FigureValue& value : balance.figure_values) {
        // A figure is named by its index in the table, not looked up by id as a building is, so
        // the bound must be checked before the access.
        if (value.figure >= table.types.size()) continue;
        assets::FigureType& type = table.types[value.figure];
        if (type.present) store_figure(type, value.type, value.value);
    }
}

void apply_resident_classes(assets::BuildingTable& table, const assets::BuildingTable& installed,
                            std::span<const assets::ResidentClass> classes) {
    if (classes.empty()) {
        table.classes = installed.classes;
    } else {
        // The list replaces the old classes entirely: two given classes leave exactly two. It must
        // not be a view of table.classes itself, since assign may not read from the vector it
        // overwrites.
        table.classes.assign(classes.begin(), classes.end());
    }
}

void apply_infra_levels(assets::BuildingTable& table, const assets::BuildingTable& installed,
                        std::span<const assets::InfraLevel> levels) {
    if (levels.empty()) {
        table.levels = installed.levels;
    } else {
        // The same holds for levels: a full replacement, from a list that lies outside
        // table.levels.
        table.levels.assign(levels.begin(), levels.end());
    }
}

}  // namespace tavro::sim
