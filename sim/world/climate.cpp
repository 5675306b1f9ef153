/*
 * Checks climates, answers lookups in them with fallbacks, and gives the crop bits of the two
 * basic climates. The crop masks here share one numbering, so the mask that limits a package
 * climate must cover the bits of both basic ones.
 */
#include "sim/world/climate.h"

#include <algorithm>

#include "sim/generation/world_settings.h"

namespace tavro::sim {

namespace {

constexpr std::size_t kMostClimates = 32;
constexpr std::size_t kMostKinds = 16;  // trees, and kinds of ground
constexpr std::size_t kMostShares = 32;
// Bits 1 to 6, which are wares 46 to 51 when counted as ware - 45. It equals the two masks of
// original_climate_crops joined: 0x2A | 0x54.
constexpr std::uint32_t kCropBits = 0x7E;
constexpr std::uint8_t kWhole = 100;

bool valid_climate(const Climate& climate) {
    if (climate.id.empty() || climate.like > 1 || (climate.crops & ~kCropBits) != 0) return false;
    if (climate.share > kWhole || climate.trees.size() > kMostKinds || climate.ground.size() > kMostKinds)
        return false;
    if (climate.shares.size() > kMostShares) return false;
    return std::all_of(climate.shares.begin(), climate.shares.end(), [](const auto& entry) {
        return is_landscape_name(entry.first) && entry.second <= kWhole;
    });
}

}  // namespace

// The result refers to a string inside this climate, so it lasts only as long as the climate and
// its names stay unchanged.
const std::string& Climate::name(std::string_view language) const {
    for (const std::string_view code : {language, std::string_view(), std::string_view("en")}) {
        if (const auto found = names.find(code); found != names.end()) return found->second;
    }
    if (!names.empty()) return names.begin()->second;
    return id;
}

std::uint8_t Climate::share_in(std::string_view kind) const {
    const auto found = shares.find(kind);
    // A listed share of 0 counts as an answer: with a general share of 40, that kind of world
    // still gets 0.
    return found != shares.end() ? found->second : share;
}

// The ids are compared with every earlier one: there are at most 32.
bool valid(std::span<const Climate> climates) {
    if (climates.size() > kMostClimates) return false;
    for (std::size_t i = 0; i < climates.size(); ++i) {
        if (!valid_climate(climates[i])) return false;
        // The range ends before the climate itself, so it is never compared with its own id; for
        // the first one the range is empty.
        const auto earlier = climates.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::any_of(climates.begin(), earlier,
                        [&](const Climate& other) { return other.id == climates[i].id; }))
            return false;
    }
    return true;
}

std::uint32_t original_climate_crops(std::uint8_t climate) {
    switch (climate) {
        case 0:
            return 0x02 | 0x08 | 0x20;
        case 1:
            return 0x04 | 0x10 | 0x40;
        default:
            return 0;
    }
}

}  // namespace tavro::sim
