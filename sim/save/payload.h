#pragma once

// The byte forms of the values inside a savegame section or a part of the
// running state, and how their readers fail: a short read gives 0 and clears
// `ok`, which stays cleared; the caller checks it once the payload is read.

#include <cstdint>
#include <optional>
#include <string_view>

#include "halvkit/core/byte_io.h"

namespace tavro::sim {

// The reading state of one payload, shared by the section readers and the
// readers of the running state.
struct StateIn {
    halvkit::core::ByteReader& in;
    bool ok = true;

    explicit StateIn(halvkit::core::ByteReader& reader) : in(reader) {}

    std::uint64_t remaining() const { return in.remaining(); }

    std::uint8_t u8() { return value(in.u8()); }
    std::uint16_t u16() { return value(in.u16()); }
    std::uint32_t u32() { return value(in.u32()); }
    std::uint64_t u64() { return value(in.u64()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return value(in.i64()); }
    bool boolean() { return u8() != 0; }

private:
    template <typename T>
    T value(std::optional<T> read) {
        if (!read) {
            ok = false;
            return 0;
        }
        return *read;
    }
};

namespace save {

// Appends payload values to the stream being written.
struct Writer {
    halvkit::core::ByteWriter& out;

    void u8(std::uint8_t v) { out.u8(v); }
    void u16(std::uint16_t v) { out.u16(v); }
    void u32(std::uint32_t v) { out.u32(v); }
    void u64(std::uint64_t v) { out.u64(v); }
    void i32(std::int32_t v) { out.u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v) { out.i64(v); }
    void boolean(bool v) { out.u8(v ? 1 : 0); }
    // A u32 length, then the bytes as they stand.
    void string(std::string_view v) {
        out.u32(static_cast<std::uint32_t>(v.size()));
        out.bytes.insert(out.bytes.end(), v.begin(), v.end());
    }
};

// Reads the values of one payload.
struct Reader {
    StateIn& state;

    bool ok() const { return state.ok; }
    // Marks the payload damaged.
    void fail() { state.ok = false; }
    std::uint64_t remaining() const { return state.remaining(); }

    std::uint8_t u8() { return state.u8(); }
    std::uint16_t u16() { return state.u16(); }
    std::uint32_t u32() { return state.u32(); }
    std::uint64_t u64() { return state.u64(); }
    std::int32_t i32() { return state.i32(); }
    std::int64_t i64() { return state.i64(); }
    bool boolean() { return state.boolean(); }
};

}  // namespace save
}  // namespace tavro::sim
