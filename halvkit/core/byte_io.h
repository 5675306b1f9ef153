#pragma once

// The one way bytes are read and written: little-endian (and, for formats that
// need it, big-endian) values over spans, every read checked against the bytes
// that are there.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/untraced.h"

namespace halvkit::core {

// A read or write outside a record of fixed size is a mistake in the program,
// never in the data (the record's size was checked when it was taken), so it
// ends the program rather than reading a neighbour's bytes.
[[noreturn]] void outside_record();

// A record of a fixed size N. Every offset it reads is bounded by N: a
// record's size constant is the only bound its reader needs.
template <std::size_t N>
class ByteRecord {
public:
    static constexpr std::size_t kSize = N;

    explicit ByteRecord(std::span<const std::uint8_t, N> bytes) : bytes_(bytes) {}

    std::span<const std::uint8_t, N> bytes() const { return bytes_; }

    std::uint8_t u8(std::size_t at) const {
        check(at, 1);
        return bytes_[at];
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(little(at, 2)); }
    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(little(at, 4)); }
    std::uint64_t u64(std::size_t at) const { return little(at, 8); }
    std::uint16_t u16_be(std::size_t at) const { return static_cast<std::uint16_t>(big(at, 2)); }
    std::uint32_t u32_be(std::size_t at) const { return static_cast<std::uint32_t>(big(at, 4)); }

    // The bytes of a text field of `max` bytes up to its first zero (all of
    // them when none is zero).
    std::string text(std::size_t at, std::size_t max) const {
        const std::span<const std::uint8_t> field = span(at, max);
        std::size_t n = 0;
        while (n < max && field[n] != 0) ++n;
        return std::string(reinterpret_cast<const char*>(field.data()), n);
    }

    std::span<const std::uint8_t> span(std::size_t at, std::size_t count) const {
        check(at, count);
        return std::span<const std::uint8_t>(bytes_).subspan(at, count);
    }

    // A record of M bytes inside this one, for repeated parts at a stride.
    template <std::size_t M>
    ByteRecord<M> record(std::size_t at) const {
        check(at, M);
        return ByteRecord<M>(std::span<const std::uint8_t, M>(bytes_.data() + at, M));
    }

private:
    static void check(std::size_t at, std::size_t width) {
        if (at > N || N - at < width) outside_record();
    }
    // Untraced: the byte loops run alike for every value, and a read past
    // the record still stops in the check.
    HALVKIT_UNTRACED std::uint64_t little(std::size_t at, std::size_t width) const {
        check(at, width);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{bytes_[at + i]} << (8 * i);
        return v;
    }
    HALVKIT_UNTRACED std::uint64_t big(std::size_t at, std::size_t width) const {
        check(at, width);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v = v << 8 | bytes_[at + i];
        return v;
    }

    std::span<const std::uint8_t, N> bytes_;
};

// Reads bytes it does not own, in order or at offsets. A read that does not
// fit returns nothing, and an ordered read that fails leaves the position
// where it was.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::span<const std::uint8_t> all() const { return bytes_; }
    std::uint64_t size() const { return bytes_.size(); }
    std::uint64_t position() const { return pos_; }
    std::uint64_t remaining() const { return bytes_.size() - pos_; }

    // False, leaving the position, when it would lie beyond the end.
    bool seek(std::uint64_t position) {
        if (position > bytes_.size()) return false;
        pos_ = position;
        return true;
    }
    bool skip(std::uint64_t count) { return count <= remaining() && seek(pos_ + count); }

    std::optional<std::uint8_t> u8() { return next<std::uint8_t>(); }
    std::optional<std::uint16_t> u16() { return next<std::uint16_t>(); }
    std::optional<std::uint32_t> u32() { return next<std::uint32_t>(); }
    std::optional<std::uint64_t> u64() { return next<std::uint64_t>(); }
    std::optional<std::int64_t> i64() {
        const auto v = next<std::uint64_t>();
        if (!v) return std::nullopt;
        return static_cast<std::int64_t>(*v);
    }
    std::optional<std::uint32_t> u32_be() {
        const auto v = u32_be_at(pos_);
        if (v) pos_ += 4;
        return v;
    }

    std::optional<std::span<const std::uint8_t>> bytes(std::uint64_t count) {
        const auto span = bytes_at(pos_, count);
        if (span) pos_ += count;
        return span;
    }

    template <std::size_t N>
    std::optional<ByteRecord<N>> record() {
        const auto r = record_at<N>(pos_);
        if (r) pos_ += N;
        return r;
    }

    // At an offset from the start; the position stays.
    std::optional<std::uint8_t> u8_at(std::uint64_t offset) const { return at<std::uint8_t>(offset); }
    std::optional<std::uint16_t> u16_at(std::uint64_t offset) const { return at<std::uint16_t>(offset); }
    std::optional<std::uint32_t> u32_at(std::uint64_t offset) const { return at<std::uint32_t>(offset); }
    std::optional<std::uint64_t> u64_at(std::uint64_t offset) const { return at<std::uint64_t>(offset); }
    std::optional<std::uint16_t> u16_be_at(std::uint64_t offset) const {
        const auto r = record_at<2>(offset);
        if (!r) return std::nullopt;
        return r->u16_be(0);
    }
    std::optional<std::uint32_t> u32_be_at(std::uint64_t offset) const {
        const auto r = record_at<4>(offset);
        if (!r) return std::nullopt;
        return r->u32_be(0);
    }

    std::optional<std::span<const std::uint8_t>> bytes_at(std::uint64_t offset, std::uint64_t count) const {
        if (!fits(offset, count)) return std::nullopt;
        return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    }

    template <std::size_t N>
    std::optional<ByteRecord<N>> record_at(std::uint64_t offset) const {
        if (!fits(offset, N)) return std::nullopt;
        return ByteRecord<N>(std::span<const std::uint8_t, N>(bytes_.data() + offset, N));
    }

private:
    bool fits(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && bytes_.size() - offset >= count;
    }
    template <typename T>
    std::optional<T> at(std::uint64_t offset) const {
        const auto r = record_at<sizeof(T)>(offset);
        if (!r) return std::nullopt;
        if constexpr (sizeof(T) == 1) return r->u8(0);
        if constexpr (sizeof(T) == 2) return r->u16(0);
        if constexpr (sizeof(T) == 4) return r->u32(0);
        if constexpr (sizeof(T) == 8) return r->u64(0);
    }
    template <typename T>
    std::optional<T> next() {
        const auto v = at<T>(pos_);
        if (v) pos_ += sizeof(T);
        return v;
    }

    std::span<const std::uint8_t> bytes_;
    std::uint64_t pos_ = 0;
};

// Builds little-endian bytes: appended at the end, or put at an offset inside
// what is already there (a record made at its full size and filled in).
struct ByteWriter {
    std::vector<std::uint8_t> bytes;

    ByteWriter() = default;
    // A record of `size` zero bytes.
    explicit ByteWriter(std::size_t size) : bytes(size, 0) {}

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) { push_le(v, 2); }
    void u32(std::uint32_t v) { push_le(v, 4); }
    void u64(std::uint64_t v) { push_le(v, 8); }
    void i64(std::int64_t v) { push_le(static_cast<std::uint64_t>(v), 8); }
    void u32_be(std::uint32_t v);
    void append(std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    // A 32-bit length, then the bytes.
    void string(std::string_view text);

    void put_u8(std::size_t at, std::uint8_t v) { put(at, v, 1); }
    void put_u16(std::size_t at, std::uint16_t v) { put(at, v, 2); }
    void put_u32(std::size_t at, std::uint32_t v) { put(at, v, 4); }
    void put_u64(std::size_t at, std::uint64_t v) { put(at, v, 8); }
    void put_bytes(std::size_t at, std::span<const std::uint8_t> data);
    // A text field of `max` bytes: at most `max` bytes of the text, the rest
    // left as it is.
    void put_text(std::size_t at, std::string_view text, std::size_t max);
    // Overwrites the u32 written at `at` (a length that is known only after
    // what follows it). A position without four written bytes changes nothing.
    void patch_u32(std::size_t at, std::uint32_t v) {
        if (at > bytes.size() || bytes.size() - at < 4) return;
        put(at, v, 4);
    }

private:
    // The low `width` bytes of the value in one write, not byte by byte:
    // records of many fields are written often.
    void push_le(std::uint64_t v, std::size_t width);
    void put(std::size_t at, std::uint64_t v, std::size_t width);
};

}  // namespace halvkit::core
