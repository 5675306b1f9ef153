#pragma once

// Golden records for the readers of Halvoria's chunk records: every byte of a
// record holds a value that depends on its position, so each field read from
// the wrong place or with the wrong width shows up as a wrong number.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/chunk_file.h"
#include "tools/halvwrite/chunk_file_writer.h"

namespace record_pattern {

using Bytes = std::vector<std::uint8_t>;

// Differs between positions 256 apart as well.
inline std::uint8_t at(std::size_t i) {
    return static_cast<std::uint8_t>(i + 1 + 97 * (i >> 8));
}

inline Bytes fill(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = at(i);
    return b;
}

inline std::uint64_t u8(std::size_t o) {
    return at(o);
}
inline std::uint64_t u16(std::size_t o) {
    return at(o) | std::uint64_t{at(o + 1)} << 8;
}
inline std::uint64_t u32(std::size_t o) {
    return u16(o) | u16(o + 2) << 16;
}
// `count` bits of byte o from bit `first`.
inline std::uint64_t bits(std::size_t o, unsigned first, unsigned count) {
    return (at(o) >> first) & ((1u << count) - 1);
}
inline std::string text(std::size_t o, std::size_t max) {
    std::string s;
    for (std::size_t i = 0; i < max && at(o + i) != 0; ++i) s.push_back(static_cast<char>(at(o + i)));
    return s;
}

// A field of record type R: its reader is a plain function of the record
// and up to two indices (an element of an array, a stop and one of its
// goods), since a std::function per field compiled some twenty functions of
// its own in every test that lists fields.
template <typename R>
struct Field {
    std::string name;
    std::uint64_t expected;
    std::uint64_t (*get)(const R&, std::size_t i, std::size_t j);
    std::size_t i = 0;
    std::size_t j = 0;
};

// A field of record type R by its member name.
// clang-format off
#define FIELD(R, member, value) \
    record_pattern::Field<R> { #member, value, \
        [](const R& r, std::size_t, std::size_t) -> std::uint64_t { return r.member; } }
// clang-format on

template <typename R>
void expect_fields(const R& record, const std::vector<Field<R>>& fields) {
    for (const Field<R>& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.get(record, f.i, f.j), f.expected);
    }
}

inline tavro::assets::ChunkFile file_of(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    halvwrite::ChunkFileWriter writer;
    for (const auto& [name, payload] : chunks) writer.add(name, payload);
    auto parsed = tavro::assets::ChunkFile::from_bytes(writer.bytes);
    EXPECT_TRUE(parsed.ok());
    return std::move(parsed).value();
}

inline void put16(Bytes& b, std::size_t o, std::uint16_t v) {
    b[o] = static_cast<std::uint8_t>(v);
    b[o + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(Bytes& b, std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace record_pattern
