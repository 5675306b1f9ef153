#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace halvkit::video::detail {

// Reads bits from each byte lowest bit first; values of several bits are
// assembled lowest bit first. A read at or past the end gives 0 and marks
// the reader as overrun, so a damaged stream ends in a check, never in a
// read outside the bytes.
class BitReader {
public:
    BitReader() = default;
    explicit BitReader(std::span<const std::uint8_t> bytes)
        : data_(bytes.data()), bits_(std::uint64_t{bytes.size()} * 8) {}

    std::uint32_t bit() {
        if (position_ >= bits_) {
            overrun_ = true;
            return 0;
        }
        const std::uint32_t b = (data_[position_ >> 3] >> (position_ & 7)) & 1u;
        ++position_;
        return b;
    }
    // Up to 32 bits.
    std::uint32_t bits(unsigned count) {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < count; ++i) v |= bit() << i;
        return v;
    }
    bool overrun() const { return overrun_; }
    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return bits_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::uint64_t bits_ = 0;
    std::uint64_t position_ = 0;
    bool overrun_ = false;
};

}  // namespace halvkit::video::detail
