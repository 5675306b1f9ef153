#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavro::sim {

// The counter an amount of goods goes to: 0 to 3 inflows, 4 to 10 outflows,
// 11 to 16 neither.
enum class GoodsFlow : std::uint8_t {
    produced = 0,
    bought = 1,
    shipped_in = 2,
    returned = 3,
    residents = 4,
    workshops = 5,
    military = 6,
    construction = 7,
    sold = 8,
    shipped_out = 9,
    lost = 10,
    demanded = 11,
    earned = 12,
    paid = 13,
    earned_from_traders = 14,
    paid_to_traders = 15,
    held_back = 16,
};

inline constexpr std::size_t kGoodsFlows = 17;

// Goods flow statistics of one city, per ware. The rules that fill it belong to
// the economy; the World stores, copies and saves it.
struct GoodsLedger {
    struct Sample {
        std::array<std::uint16_t, kGoodsFlows> flows{};
        std::uint32_t stock = 0;
        friend bool operator==(const Sample&, const Sample&) = default;
    };

    struct Ware {
        std::array<std::uint32_t, kGoodsFlows> running{};
        std::array<std::uint32_t, kGoodsFlows> quarter_sums{};
        std::array<Sample, 60> by_minute{};
        std::array<Sample, 48> by_quarter{};
        bool seen = false;
        bool warned = false;
        friend bool operator==(const Ware&, const Ware&) = default;
    };

    std::vector<Ware> wares;  // indexed by ware number; grows on demand
    std::uint32_t minutes = 0;

    friend bool operator==(const GoodsLedger&, const GoodsLedger&) = default;
};

}  // namespace tavro::sim
