#pragma once

// One field list for both directions: a record's fields are named once, in
// their saved order and with their version gates, and either written from the
// record or read into it. `kReads` tells a field list the few rules that only
// reading has (checks, masks); everything else it says once for both.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "sim/save/payload.h"
#include "sim/save/target_io.h"

namespace tavro::sim::save {

// A record as a field list sees it: read into, or written from.
template <typename A, typename T>
using FieldRef = std::conditional_t<A::kReads, T&, const T&>;

struct FieldWriter {
    static constexpr bool kReads = false;

    Writer& out;
    std::uint16_t version = 1;

    // An integer in the width of its type; a bool as one byte.
    template <typename T>
    void value(const T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            out.boolean(v);
        } else if constexpr (sizeof(T) == 1) {
            out.u8(static_cast<std::uint8_t>(v));
        } else if constexpr (sizeof(T) == 2) {
            out.u16(static_cast<std::uint16_t>(v));
        } else if constexpr (sizeof(T) == 4) {
            out.u32(static_cast<std::uint32_t>(v));
        } else {
            out.u64(static_cast<std::uint64_t>(v));
        }
    }
    // A value in the width of `Saved` (narrower than its field, or wider).
    template <typename Saved, typename T>
    void as(const T& v) {
        value(static_cast<Saved>(v));
    }
    // A byte that reads back as 0 or 1.
    template <typename T>
    void flag(const T& v) {
        out.u8(static_cast<std::uint8_t>(v));
    }
    // A byte of which reading keeps only the bits of `mask`.
    template <typename T>
    void masked(const T& v, std::uint8_t) {
        out.u8(static_cast<std::uint8_t>(v));
    }
    void target(const Target& t) { io_target(out, t); }
    void string(const std::string& text) { out.string(text); }
    void bytes(const std::vector<std::uint8_t>& list) { out.u8s(list); }
    void words(const std::vector<std::uint32_t>& list) { out.u32s(list); }
    void bools(const std::vector<bool>& list) { out.bools(list); }
    // A u32 count, then each element; `minimum` is the least the reader
    // takes for one.
    template <typename List, typename Item>
    void list(const List& items, std::uint32_t minimum, const Item& item) {
        out.list(items, minimum, item);
    }

    bool ok() const { return true; }
    void fail() {}
};

struct FieldReader {
    static constexpr bool kReads = true;

    Reader& in;
    std::uint16_t version = 1;

    template <typename T>
    void value(T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            v = in.boolean();
        } else if constexpr (sizeof(T) == 1) {
            v = static_cast<T>(in.u8());
        } else if constexpr (sizeof(T) == 2) {
            v = static_cast<T>(in.u16());
        } else if constexpr (sizeof(T) == 4) {
            v = static_cast<T>(in.u32());
        } else {
            v = static_cast<T>(in.u64());
        }
    }
    template <typename Saved, typename T>
    void as(T& v) {
        Saved saved{};
        value(saved);
        v = static_cast<T>(saved);
    }
    template <typename T>
    void flag(T& v) {
        v = static_cast<T>(in.u8() != 0 ? 1 : 0);
    }
    template <typename T>
    void masked(T& v, std::uint8_t mask) {
        v = static_cast<T>(in.u8() & mask);
    }
    void target(Target& t) { io_target(in, t); }
    void string(std::string& text) { in.string(text); }
    void bytes(std::vector<std::uint8_t>& list) { in.u8s(list); }
    void words(std::vector<std::uint32_t>& list) { in.u32s(list); }
    void bools(std::vector<bool>& list) { in.bools(list); }
    template <typename T, typename Item>
    void list(std::vector<T>& items, std::uint32_t minimum, const Item& item) {
        in.list(items, minimum, item);
    }

    bool ok() const { return in.ok(); }
    void fail() { in.fail(); }
};

}  // namespace tavro::sim::save
