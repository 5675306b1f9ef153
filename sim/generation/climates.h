#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavro::sim {

// One of Halvoria's six plantation crops: its name in package files, its
// ware number and its bit in a climate's crops (bit ware - 45).
struct CropName {
    std::string_view name;
    std::uint8_t ware = 0;
    std::uint32_t bit = 0;
};

inline constexpr std::array<CropName, 6> kCrops = {{
    {"tobacco", 46, 0x02},
    {"spices", 47, 0x04},
    {"sugar", 48, 0x08},
    {"cotton", 49, 0x10},
    {"wine", 50, 0x20},
    {"cocoa", 51, 0x40},
}};

// The bit of a crop name of `kCrops` (exact, case-sensitive), or nothing.
std::optional<std::uint32_t> crop_bit(std::string_view name);

}  // namespace tavro::sim
