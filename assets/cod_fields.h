#pragma once

// Reading the fields of a parsed COD record into the tables' units. Shared by
// the building and figure tables.

#include <cstdint>
#include <string_view>

#include "assets/cod.h"

namespace tavro::assets::cod_fields {

// Value `index` of a field, or null when the record lacks it.
inline const cod::Value* value(const cod::Object& record, std::string_view name, std::uint64_t index = 0) {
    const cod::Field* field = record.field(name);
    if (field == nullptr || field->values.size() <= index) return nullptr;
    return &field->values[index];
}

inline std::uint64_t value_count(const cod::Object& record, std::string_view name) {
    const cod::Field* field = record.field(name);
    return field == nullptr ? 0 : field->values.size();
}

inline std::int64_t clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The integer of a field's value, limited to lo ... hi; the fallback when absent.
inline std::int64_t clamped(const cod::Object& record, std::string_view name, std::int64_t lo,
                            std::int64_t hi, std::int64_t fallback = 0, std::uint64_t index = 0) {
    const cod::Value* v = value(record, name, index);
    return v == nullptr ? fallback : clamp(v->integer, lo, hi);
}

// Negative gives 0.
inline std::uint32_t non_negative(const cod::Object& record, std::string_view name, std::uint64_t index = 0) {
    return static_cast<std::uint32_t>(clamped(record, name, 0, INT32_MAX, 0, index));
}

inline bool flag(const cod::Object& record, std::string_view name) {
    return (record.integer(name, 0, 0) & 1) != 0;
}

// A real scaled and truncated: 0 when not above 0 or not a number, at most
// 4,294,967,295 (+infinity included).
inline std::uint32_t scaled(double real, double factor) {
    const double x = real * factor;
    if (!(x > 0.0)) return 0;
    if (x >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(x);
}

// An amount in 32nds from a field's real.
inline std::uint32_t x32(const cod::Object& record, std::string_view name, std::uint64_t index = 0) {
    const cod::Value* v = value(record, name, index);
    return v == nullptr ? 0 : scaled(v->real, 32.0);
}

// A time in milliseconds from seconds, rounded.
inline std::uint32_t ms(const cod::Object& record, std::string_view name) {
    const cod::Value* v = value(record, name);
    if (v == nullptr) return 0;
    const double x = v->real * 1000.0 + 0.5;
    if (!(x > 0.0)) return 0;
    if (x >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(x);
}

}  // namespace tavro::assets::cod_fields
