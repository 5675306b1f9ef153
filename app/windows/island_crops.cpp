/*
 * Lists an island's crops with their fertility in percent and formats that list as text. The
 * climate entry, or failing that the island header, decides which crops come first; other crops
 * with a fertility above zero follow.
 */
#include "app/windows/island_crops.h"

#include <algorithm>
#include <array>

#include "sim/towns/fertility.h"
#include "sim/world/world.h"

namespace tavro::app {

namespace {

constexpr std::array<std::uint8_t, 6> kCropOrder = {46, 50, 48, 51, 49, 47};
constexpr std::array<std::uint8_t, 3> kNorthCrops = {46, 50, 48};
constexpr std::array<std::uint8_t, 3> kSouthCrops = {51, 49, 47};

}  // namespace

std::vector<IslandCrop> island_crops(const sim::WorldIsland& island, std::span<const sim::Climate> climates) {
    std::vector<IslandCrop> crops;
    const auto add = [&](std::uint8_t ware) {
        // Fertility is scaled from 128 to 100 and cut: 64 gives 50, 127 gives 99.
        crops.emplace_back(ware, std::uint32_t{sim::island_fertility(climates, island, ware)} * 100 / 128);
    };
    if (const sim::Climate* climate = sim::island_climate(climates, island)) {
        for (const std::uint8_t ware : kCropOrder) {
            // Bit ware - 45 stands for the crop, so 46 is bit 1 and 51 is bit 6. A crop set here
            // is listed even at 0 %.
            if ((climate->crops & (std::uint32_t{1} << (ware - 45))) != 0) add(ware);
        }
    } else {
        for (const std::uint8_t ware : island.header().climate == 1 ? kSouthCrops : kNorthCrops) add(ware);
    }
    for (const std::uint8_t ware : kCropOrder) {
        // Skips crops added above, so none appears twice.
        const bool listed = std::any_of(crops.begin(), crops.end(),
                                        [ware](const IslandCrop& crop) { return crop.first == ware; });
        if (!listed && sim::island_fertility(climates, island, ware) != 0) add(ware);
    }
    return crops;
}

std::string crops_text(const sim::WorldIsland& island, std::span<const sim::Climate> climates) {
    std::string text;
    for (const IslandCrop& crop : island_crops(island, climates)) {
        if (!text.empty()) text += ", ";
        text += "#" + std::to_string(crop.first) + " " + std::to_string(crop.second) + " %";
    }
    return text;
}

}  // namespace tavro::app
