#pragma once

// The byte forms of the values inside a savegame section or a part of the
// running state, and how their readers fail: a short read gives 0 and clears
// `ok`, which stays cleared; the caller checks it once the payload is read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/little_endian.h"
#include "halvkit/core/untraced.h"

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

    // A u32 count, then that many elements, each read by `element` into a
    // default-made element appended first. A count that the bytes left cannot
    // hold at `minimum` bytes an element is refused before anything is
    // appended; otherwise the reading stops at the first element that fails,
    // which stays in the list as far as it was read.
    template <typename T, typename Element>
    void list(std::vector<T>& elements, std::uint32_t minimum, Element&& element) {
        const std::uint32_t count = u32();
        elements.clear();
        if (minimum != 0 && remaining() / minimum < count) {
            ok = false;
            return;
        }
        for (std::uint32_t i = 0; i < count && ok; ++i) {
            element(elements.emplace_back());
        }
    }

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
    void string(std::string_view v) { out.string(v); }

    // The element count (its low 32 bits), then each element by `element`.
    // `minimum` is the reader's bound for one element, named here so that a
    // writer and its reader say the same number.
    template <typename List, typename Element>
    void list(const List& elements, std::uint32_t minimum, Element&& element) {
        (void)minimum;
        out.u32(static_cast<std::uint32_t>(elements.size()));
        for (const auto& e : elements) element(e);
    }
    void u8s(std::span<const std::uint8_t> bytes) {
        out.u32(static_cast<std::uint32_t>(bytes.size()));
        out.append(bytes);
    }
    // The count, then the values stored into room made at once. Untraced:
    // the state hash writes every town's stock and lists on every call, and
    // the loop runs alike for any values.
    HALVKIT_UNTRACED void u32s(std::span<const std::uint32_t> values) {
        out.u32(static_cast<std::uint32_t>(values.size()));
        const std::size_t at = out.bytes.size();
        out.bytes.resize(at + values.size() * 4);
        std::uint8_t* const room = out.bytes.data() + at;
        for (std::size_t i = 0; i < values.size(); ++i) halvkit::core::store_le(room + 4 * i, values[i]);
    }
    // A u32 count, then one byte 0 or 1 per value.
    void bools(const std::vector<bool>& values) {
        out.u32(static_cast<std::uint32_t>(values.size()));
        for (const bool v : values) out.u8(v ? 1 : 0);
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

    // A count longer than the bytes left gives the empty text; the position
    // stays just after the count.
    void string(std::string& text) {
        text.clear();
        const auto count = state.in.u32();
        const auto bytes = count ? state.in.bytes(*count) : std::nullopt;
        if (!bytes) {
            fail();
            return;
        }
        text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    }
    std::string string() {
        std::string text;
        string(text);
        return text;
    }

    template <typename T, typename Element>
    void list(std::vector<T>& elements, std::uint32_t minimum, Element&& element) {
        state.list(elements, minimum, std::forward<Element>(element));
    }
    // The next N bytes as a record of that size; none, the reader failed,
    // when fewer are left.
    template <std::size_t N>
    std::optional<halvkit::core::ByteRecord<N>> record() {
        auto taken = state.in.template record<N>();
        if (!taken) fail();
        return taken;
    }
    // Lists of u8 and u32 (minimum element sizes 1 and 4), taken whole once
    // their count fits.
    void u8s(std::vector<std::uint8_t>& bytes) {
        bytes.clear();
        const std::uint32_t count = u32();
        const auto taken = state.in.bytes(count);
        if (!taken) {
            fail();
            return;
        }
        bytes.assign(taken->begin(), taken->end());
    }
    void u32s(std::vector<std::uint32_t>& values) {
        values.clear();
        const std::uint32_t count = u32();
        const auto taken = state.in.bytes(std::uint64_t{count} * 4);
        if (!taken) {
            fail();
            return;
        }
        values.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* at = taken->data() + std::size_t{i} * 4;
            values[i] = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
                        std::uint32_t{at[3]} << 24;
        }
    }
    // One byte per value, any byte but 0 true; a count beyond the bytes left
    // reads as none.
    void bools(std::vector<bool>& values) {
        const auto read = state.in.u32();
        std::uint32_t count = read.value_or(0);
        if (!read || count > remaining()) {
            fail();
            count = 0;
        }
        values.assign(count, false);
        for (std::uint32_t i = 0; i < count; ++i) values[i] = u8() != 0;
    }
};

}  // namespace save
}  // namespace tavro::sim
