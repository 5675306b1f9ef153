#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace halvkit::core {

// Appends little-endian values to a growing byte vector. Signed values of a
// width are written through the unsigned function of that width.
struct ByteWriter {
    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    void i64(std::int64_t v);
    // A 32-bit length, then the bytes.
    void string(std::string_view text);
    // Overwrites the u32 written at `at` (a length that is known only after
    // what follows it). A position without four written bytes changes nothing.
    void patch_u32(std::size_t at, std::uint32_t v) {
        if (at > bytes.size() || bytes.size() - at < 4) {
            return;
        }
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

private:
    void put(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
};

// Reads little-endian values from bytes it does not own. A read that does not
// fit returns nothing and leaves the position where it was.
struct ByteReader {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;

    ByteReader() = default;
    ByteReader(const std::uint8_t* data_, std::uint64_t size_) : data(data_), size(size_) {}

    std::uint64_t remaining() const { return size - pos; }

    std::optional<std::uint8_t> u8() { return get<std::uint8_t>(); }
    std::optional<std::uint16_t> u16() { return get<std::uint16_t>(); }
    std::optional<std::uint32_t> u32() { return get<std::uint32_t>(); }
    std::optional<std::uint64_t> u64() { return get<std::uint64_t>(); }
    std::optional<std::int64_t> i64() {
        auto v = get<std::uint64_t>();
        if (!v) return std::nullopt;
        return static_cast<std::int64_t>(*v);
    }

private:
    template <typename T>
    std::optional<T> get() {
        if (remaining() < sizeof(T)) {
            return std::nullopt;
        }
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            v = static_cast<T>(v | (static_cast<T>(data[pos + i]) << (8 * i)));
        }
        pos += sizeof(T);
        return v;
    }
};

}  // namespace halvkit::core
