#pragma once

// What the computer players build for the goods of content packages that
// residents consume: one entry per package good with a building that makes
// it, worked out once from the building table.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim::ai {

inline constexpr std::uint8_t kFirstPackageNeedSlot = 55;
inline constexpr std::size_t kMostPackageNeeds = 150;

// A package building the computers can use, counted under `slot` in the
// city plan's slot states.
struct PackageNeed {
    std::uint8_t slot = 0;  // 55 + the entry's position
    std::uint32_t building = 0;
    std::uint8_t ware = 0;          // the package good it makes
    std::uint8_t task = 0;          // 19 workshop, 26 pasture, 28 plantation
    std::uint8_t fields = 0;        // grass for a pasture, the crop for a plantation
    std::uint8_t fertile = 0;       // the crop the island must grow
    std::uint8_t input_slot = 255;  // the slot whose buildings make its input
    std::uint32_t rate = 1;         // made per minute, in 1/32 t, at least 1
    std::uint32_t input_rate = 0;   // used per minute

    friend bool operator==(const PackageNeed&, const PackageNeed&) = default;
};

// The built-in slot that makes a ware of the game, or 255.
std::uint8_t original_need_slot(std::uint8_t ware);

// The entries for the package goods the building table's residents consume
// and for the package goods those makers use, at most 150.
std::vector<PackageNeed> package_needs(const assets::BuildingTable& buildings);

// The buildings wanted per entry for a town's demand per entry's ware
// (missing values count as 0), a maker's count raised by what the
// workshops using its good need; at most 8 each.
std::vector<std::uint32_t> package_wanted(const std::vector<PackageNeed>& needs,
                                          const std::vector<std::uint32_t>& demand);

}  // namespace tavro::sim::ai
