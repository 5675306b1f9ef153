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
    // Follows a Huffman table from its root to a leaf, one node a bit: an
    // inner node holds `inner` and the index of its "1" child, whose "0"
    // child is the node after it. Each step is a load and a choice made by
    // masks, not by a branch on the bit, which no predictor could guess; the
    // index is carried with the inner marker set, as the nodes hold it, and
    // the marker is taken off the address instead.
    template <typename Node>
    std::uint32_t walk(const Node* nodes, std::uint32_t inner) {
        static_assert(sizeof(Node) == 4);
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(nodes) - std::uintptr_t{inner} * 4;
        std::uint64_t p = position_;
        std::uint32_t at = inner;
        auto node = static_cast<std::uint32_t>(nodes[0]);
        while ((node & inner) != 0) {
            std::uint32_t b = 0;
            if (p < bits_) [[likely]] {
                b = (data_[p >> 3] >> (p & 7)) & 1u;
                ++p;
            } else {
                overrun_ = true;
            }
            const std::uint32_t one = 0u - b;
            at = (node & one) | ((at + 1) & ~one);
            node = static_cast<std::uint32_t>(*reinterpret_cast<const Node*>(base + std::uintptr_t{at} * 4));
        }
        position_ = p;
        return node;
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
