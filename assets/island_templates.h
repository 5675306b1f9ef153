#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// Halvoria's island templates: one file per island shape, in a folder per
// climate (and one more per climate for the same shapes with a native
// village), named by size class and number.
namespace tavro::assets::templates {

inline constexpr std::array<const char*, 2> kClimateDir = {"Nord", "Sued"};
inline constexpr std::array<const char*, 2> kNativeDir = {"NordNat", "SuedNat"};
inline constexpr std::array<const char*, 5> kSizeName = {"lit", "mit", "med", "big", "lar"};
// Templates are numbered 0 to count - 1 per climate (north, south) and class.
inline constexpr std::uint16_t kTemplateCount[2][5] = {{51, 48, 36, 67, 5}, {49, 45, 48, 63, 6}};
// The rectangle that a world plans for an island of each class, in tiles.
inline constexpr std::array<std::int32_t, 5> kClassWidth = {30, 40, 50, 70, 100};
inline constexpr std::array<std::int32_t, 5> kClassHeight = {30, 40, 52, 60, 90};

// The template's file name relative to the installation ("Nord/lit07.scp",
// "SuedNat/big12.scp"): only the climate's lowest bit counts, and classes
// above the largest count as the largest.
inline std::string template_path(std::uint8_t climate, std::uint8_t size_class, std::uint16_t number,
                                 bool native) {
    const char* folder = native ? kNativeDir[climate & 1] : kClimateDir[climate & 1];
    const char* size = kSizeName[size_class > 4 ? 4 : size_class];
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s/%s%02u.scp", folder, size, unsigned{number});
    return buffer;
}

}  // namespace tavro::assets::templates
