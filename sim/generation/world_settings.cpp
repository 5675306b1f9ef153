/*
 * Holds the rules for a generated world's settings: the built-in landscape presets, reading
 * landscape values from text, naming a landscape and choosing the world's size. set_landscape
 * checks each value before it stores it and keeps min_side at or below max_side.
 * settings_for_players sizes a world by its players, and fit_landscape can then enlarge it for the
 * landscape's largest islands, so it has to run after the landscape is set.
 */
#include "sim/generation/world_settings.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "halvkit/core/ascii.h"
#include "halvkit/core/integer_sqrt.h"

namespace tavro::sim {

namespace {

using Landscape = WorldSettings::Landscape;

// A number only when the whole text is decimal digits that fit 32 bits.
std::optional<std::uint32_t> plain_number(std::string_view text) {
    const auto value = halvkit::core::decimal_number(text, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// The match is exact, case included. Callers cast the index straight to an enum, so each word list
// must keep the order of its enum's values.
template <std::size_t N>
std::optional<std::uint8_t> word_index(const std::array<std::string_view, N>& words, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == text) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

// Outline, forest, mountains, lakes and veins keep their defaults in every preset.
Landscape preset_landscape(std::string_view name, std::uint8_t land, std::uint16_t min_side,
                           std::uint16_t max_side, Landscape::Spread spread, Landscape::Gap gap,
                           shapes::Roughness coast) {
    Landscape landscape;
    landscape.land = land;
    landscape.min_side = min_side;
    landscape.max_side = max_side;
    landscape.spread = spread;
    landscape.gap = gap;
    landscape.coast = coast;
    landscape.name = std::string(name);
    return landscape;
}

// Scales in 64 bits, rounds down and caps at 4000: 500 at 1500 per mille gives 750. A side already
// at 4000 or more is returned early, since the cap would otherwise shrink it.
std::uint32_t enlarged(std::uint32_t side, std::uint64_t per_mille) {
    constexpr std::uint64_t kLargestSide = 4000;
    if (side >= kLargestSide) return side;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(side * per_mille / 1000, kLargestSide));
}

}  // namespace

std::uint32_t Landscape::fill() const {
    // Land is held to 25 to 45 percent before the line is applied: the default 15 counts as 25 and
    // gives 9 * 25 + 335 = 560, or 440 when branched; 45 gives 740.
    const std::uint32_t share = std::clamp<std::uint32_t>(land, 25, 45);
    const std::uint32_t fill = 9 * share + 335;
    return outline == Outline::branched ? fill - 120 : fill;
}

const std::array<LandscapePreset, 5>& landscape_presets() {
    using S = Landscape::Spread;
    using G = Landscape::Gap;
    using R = shapes::Roughness;
    static const std::array<LandscapePreset, 5> presets = {
        LandscapePreset{"varied", preset_landscape("varied", 15, 30, 100, S::mixed, G::normal, R::natural)},
        LandscapePreset{"archipelago",
                        preset_landscape("archipelago", 20, 16, 60, S::even, G::narrow, R::rugged)},
        LandscapePreset{"continents",
                        preset_landscape("continents", 35, 150, 400, S::even, G::normal, R::natural)},
        LandscapePreset{"giants", preset_landscape("giants", 30, 25, 500, S::giants, G::wide, R::natural)},
        LandscapePreset{"even", preset_landscape("even", 20, 50, 60, S::even, G::normal, R::smooth)},
    };
    return presets;
}

bool is_landscape_name(std::string_view text) {
    if (text.empty() || text.size() > 192) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes above 127 would be negative and fail the test against 32;
        // the cast lets them pass, so UTF-8 names are accepted.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
}

// Unlike operator==, this leaves out the name. A new field in Landscape must be added here too, or
// landscapes that differ only in it will share a preset's name.
bool same_islands(const Landscape& a, const Landscape& b) {
    return a.land == b.land && a.min_side == b.min_side && a.max_side == b.max_side && a.spread == b.spread &&
           a.gap == b.gap && a.coast == b.coast && a.outline == b.outline && a.forest == b.forest &&
           a.mountains == b.mountains && a.lakes == b.lakes && a.veins == b.veins;
}

// The view points into the landscape's own string when it has a name, so it must not outlive that
// landscape. An unnamed default landscape gives "varied", whose values equal the defaults.
std::string_view landscape_name(const Landscape& landscape) {
    if (!landscape.name.empty()) return landscape.name;
    for (const LandscapePreset& preset : landscape_presets()) {
        if (same_islands(preset.landscape, landscape)) return preset.name;
    }
    return {};
}

bool set_landscape(Landscape& landscape, std::string_view key, std::string_view value) {
    namespace names = landscape_names;
    const std::optional<std::uint32_t> number = plain_number(value);
    const auto in = [&](std::uint32_t low, std::uint32_t high) {
        return number && *number >= low && *number <= high;
    };
    if (key == "land") {
        if (!in(5, 45)) return false;
        landscape.land = static_cast<std::uint8_t>(*number);
    } else if (key == "min") {
        if (!in(16, 1000)) return false;
        landscape.min_side = static_cast<std::uint16_t>(*number);
        // The value set last wins and pulls the other along, so order matters: from 30 and 100,
        // min 200 gives 200 and 200, and max 150 after that gives 150 and 150.
        if (landscape.min_side > landscape.max_side) landscape.max_side = landscape.min_side;
    } else if (key == "max") {
        if (!in(16, 1000)) return false;
        landscape.max_side = static_cast<std::uint16_t>(*number);
        if (landscape.min_side > landscape.max_side) landscape.min_side = landscape.max_side;
    } else if (key == "spread") {
        const auto index = word_index(names::kSpread, value);
        if (!index) return false;
        landscape.spread = static_cast<Landscape::Spread>(*index);
    } else if (key == "gap") {
        const auto index = word_index(names::kGap, value);
        if (!index) return false;
        landscape.gap = static_cast<Landscape::Gap>(*index);
    } else if (key == "coast") {
        const auto index = word_index(names::kCoast, value);
        if (!index) return false;
        landscape.coast = static_cast<shapes::Roughness>(*index);
    } else if (key == "outline") {
        const auto index = word_index(names::kOutline, value);
        if (!index) return false;
        landscape.outline = static_cast<Landscape::Outline>(*index);
    } else if (key == "forest") {
        const auto index = word_index(names::kShare, value);
        if (!index) return false;
        landscape.forest = *index;
    } else if (key == "mountains") {
        // Takes a percentage or a word: "much" is stored as 200, while "400" is out of range,
        // matches no word and is refused.
        if (in(0, 300)) {
            landscape.mountains = static_cast<std::uint16_t>(*number);
        } else if (const auto index = word_index(names::kShare, value)) {
            landscape.mountains = names::kMountainPercent[*index];
        } else {
            return false;
        }
    } else if (key == "lakes" || key == "veins") {
        if (!in(0, 300)) return false;
        (key == "lakes" ? landscape.lakes : landscape.veins) = static_cast<std::uint16_t>(*number);
    } else {
        return false;
    }
    return true;
}

WorldSettings settings_for_players(std::uint8_t players) {
    WorldSettings settings;
    settings.players = players;
    if (players > 4) {
        // Scaling both sides by the root makes the area grow in step with the players: 8 players
        // give a scale of about 1.414 and a world of 707 by 495.
        const double scale = std::sqrt(static_cast<double>(players) * 0.25);
        settings.width = static_cast<std::uint32_t>(std::lround(500.0 * scale));
        settings.height = static_cast<std::uint32_t>(std::lround(350.0 * scale));
    }
    return settings;
}

WorldSettings fit_landscape(WorldSettings settings) {
    // Other island shapes keep their size, and a zero side must leave here because both sides are
    // divisors below.
    if (settings.island_shapes != IslandShapes::own || settings.width == 0 || settings.height == 0) {
        return settings;
    }
    const std::uint64_t width = settings.width;
    const std::uint64_t height = settings.height;
    const std::uint64_t largest = std::min<std::uint64_t>(settings.landscape.max_side, 1000);
    // The shorter side holds one and a half largest islands plus 40 tiles; the
    // area holds sixteen of them.
    const std::uint64_t by_side = (largest * 1500 + 40000) / std::min(width, height);
    // Both sides scale together, so the area needs only the root of its shortfall. For 500 by 350
    // and islands of 400, by_side is 1828 and by_area 3824, which gives 1912 by 1338. The floor of
    // 1000 below means a world never shrinks.
    const std::uint64_t by_area =
        halvkit::core::integer_sqrt(largest * largest * 16000000 / (width * height));
    const std::uint64_t per_mille = std::max<std::uint64_t>({1000, by_side, by_area});
    settings.width = enlarged(settings.width, per_mille);
    settings.height = enlarged(settings.height, per_mille);
    return settings;
}

}  // namespace tavro::sim
