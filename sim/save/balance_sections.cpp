/*
 * Writes and reads the numbers a game's balance consists of: the general ones as a bare row picked
 * by version, the building and figure values as lists of id, type and value. The readers fill a
 * `Balance` and let `valid` judge it as a whole, reporting trouble by marking the reader failed
 * while still returning what they have.
 */
#include "sim/save/balance_sections.h"

#include "assets/building_table.h"
#include "sim/building_values.h"

namespace tavro::sim::save {

namespace {

// A 4-byte id, a 1-byte type and a 4-byte value.
constexpr std::uint32_t kBalanceValueSize = 9;
constexpr std::uint32_t kMostValueFigure = 1023;

// A value's id, type and value; an unknown type is kept as 0 and fails.
template <typename Value, typename Fields>
void read_balance_value(Reader& in, Value& value, std::uint32_t& id, const Fields& fields) {
    id = in.u32();
    value.type = in.u8();
    value.value = static_cast<std::uint32_t>(in.i32());
    if (value.type >= fields.size()) {
        // The type stays an index into `fields` even after a failure, since the callers still pass
        // the whole list to `valid`.
        value.type = 0;
        in.fail();
    }
}

}  // namespace

// Neither count nor names are written, so the reader needs the same `version` and the same order
// of `kBalanceFields`. With version 1, a field of version 2 is skipped on both sides.
void write_balance(Writer& out, const Balance& balance, std::uint16_t version) {
    for (const BalanceField& field : kBalanceFields) {
        if (field.version <= version) out.i32(static_cast<std::int32_t>(balance.general[field.member]));
    }
}

Balance read_balance(Reader& in, std::uint16_t version) {
    Balance balance;
    for (const BalanceField& field : kBalanceFields) {
        if (field.version <= version) balance.general[field.member] = static_cast<std::uint32_t>(in.i32());
    }
    if (!valid(balance)) in.fail();
    return balance;
}

void write_building_values(Writer& out, const Balance& balance) {
    out.list(balance.building_values, kBalanceValueSize, [&](const BuildingValue& v) {
        out.u32(v.building);
        out.u8(v.type);
        out.i32(static_cast<std::int32_t>(v.value));
    });
}

std::vector<BuildingValue> read_building_values(Reader& in, const assets::BuildingTable& buildings) {
    // A whole `Balance` is made only so that `valid` can check the list; the other members keep
    // their defaults and are dropped.
    Balance balance;
    in.list(balance.building_values, kBalanceValueSize, [&](BuildingValue& v) {
        read_balance_value(in, v, v.building, kBuildingFields);
        // The table is asked only while the reader is still good.
        if (in.ok() && buildings.by_id(v.building) == nullptr) in.fail();
    });
    if (!valid(balance)) in.fail();
    return std::move(balance.building_values);
}

void write_figure_values(Writer& out, const Balance& balance) {
    out.list(balance.figure_values, kBalanceValueSize, [&](const FigureValue& v) {
        out.u32(v.figure);
        out.u8(v.type);
        out.i32(static_cast<std::int32_t>(v.value));
    });
}

std::vector<FigureValue> read_figure_values(Reader& in) {
    Balance balance;
    in.list(balance.figure_values, kBalanceValueSize, [&](FigureValue& v) {
        read_balance_value(in, v, v.figure, kFigureFields);
        // 1023 itself passes, 1024 fails.
        if (v.figure > kMostValueFigure) in.fail();
    });
    if (!valid(balance)) in.fail();
    return std::move(balance.figure_values);
}

}  // namespace tavro::sim::save
