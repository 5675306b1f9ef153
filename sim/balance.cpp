/*
 * Judges whether a balance may be used and which saved version it needs. The range check and the
 * version both walk kBalanceFields and find each number through its member, so a new row in that
 * table is covered without a change here. The building and figure lists share one template that
 * checks type, range and order. valid joins these with the checks of the computer players' lists
 * and stops at the first that fails.
 */
#include "sim/balance.h"

#include <algorithm>

#include "halvkit/core/untraced.h"
#include "sim/building_values.h"

namespace tavro::sim {

namespace {

// Every value of a known type, in its type's range, and no pair of id and
// type twice or out of order.
template <typename Value, typename Fields, typename Id>
bool valid_values(const std::vector<Value>& values, const Fields& fields, const Id& id) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Value& v = values[i];
        // Must come first, as the type is the index into fields on the next line.
        if (v.type >= fields.size()) return false;
        if (v.value < fields[v.type].minimum || v.value > fields[v.type].maximum) return false;
        if (i > 0) {
            const Value& before = values[i - 1];
            // The type decides only between equal ids: (5, 1) before (5, 2) passes, (5, 2) twice
            // fails.
            const bool ascending = id(before) != id(v) ? id(before) < id(v) : before.type < v.type;
            if (!ascending) return false;
        }
    }
    return true;
}

// Whether every general number lies in its field's range.
// Untraced: the same fields are walked for every balance.
HALVKIT_UNTRACED bool general_in_range(const Balance& balance) {
    for (const BalanceField& field : kBalanceFields) {
        const std::uint32_t number = balance.general[field.member];
        if (number < field.minimum || number > field.maximum) return false;
    }
    return true;
}

}  // namespace

Balance::Balance(const Balance& other) = default;
Balance::Balance(Balance&& other) noexcept = default;
Balance& Balance::operator=(const Balance& other) = default;
Balance& Balance::operator=(Balance&& other) noexcept = default;
Balance::~Balance() = default;

// With only war_units changed the answer is 8; a changed trader number beside it, of version 1,
// leaves it at 8.
std::uint16_t balance_version(const Balance& balance) {
    std::uint16_t version = 1;
    for (const BalanceField& field : kBalanceFields) {
        if (balance.general[field.member] != field.original) version = std::max(version, field.version);
    }
    return version;
}

bool original_numbers(const Balance& balance) {
    return balance.general == kDefaultBalance;
}

bool valid(const Balance& balance) {
    return general_in_range(balance) &&
           valid_values(balance.building_values, kBuildingFields,
                        [](const BuildingValue& v) { return v.building; }) &&
           valid_values(balance.figure_values, kFigureFields,
                        [](const FigureValue& v) { return v.figure; }) &&
           valid(balance.computer_orders) && valid(balance.computer_producers) &&
           valid(balance.computer_slots);
}

}  // namespace tavro::sim
