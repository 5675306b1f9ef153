#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::sim {

namespace shapes {
// How rugged the coasts of own island shapes are.
enum class Roughness : std::uint8_t { smooth = 0, natural = 1, rugged = 2 };
}  // namespace shapes

// Which template size classes a world of Halvoria's island templates draws.
enum class IslandSizes : std::uint8_t { small = 0, mixed = 1, large = 2 };

// Where island shapes come from: Halvoria's templates, both, or own shapes.
enum class IslandShapes : std::uint8_t { templates = 0, mixed = 1, own = 2 };

// The settings of a generated world.
struct WorldSettings {
    enum class Amount : std::uint8_t { none = 0, few = 1, normal = 2, many = 3 };

    // The shape settings of own islands.
    struct Landscape {
        enum class Spread : std::uint8_t { even = 0, mixed = 1, giants = 2 };
        enum class Gap : std::uint8_t { narrow = 0, normal = 1, wide = 2 };
        enum class Outline : std::uint8_t { round = 0, long_ = 1, branched = 2 };

        std::uint8_t land = 15;  // percent of the world's area
        std::uint16_t min_side = 30;
        std::uint16_t max_side = 100;
        Spread spread = Spread::mixed;
        Gap gap = Gap::normal;
        shapes::Roughness coast = shapes::Roughness::natural;
        Outline outline = Outline::round;
        std::uint8_t forest = 1;        // little, normal, much
        std::uint16_t mountains = 100;  // percent of the usual
        std::uint16_t lakes = 100;
        std::uint16_t veins = 100;
        std::string name;  // the preset it came from; empty for own values

        // Per mille of an island's bounding rectangle expected to be land.
        std::uint32_t fill() const;

        friend bool operator==(const Landscape&, const Landscape&) = default;
    };

    std::uint32_t width = 500;
    std::uint32_t height = 350;
    std::uint8_t players = 4;
    Amount islands = Amount::normal;
    IslandSizes island_sizes = IslandSizes::mixed;
    Amount villages = Amount::normal;
    Amount volcano_islands = Amount::normal;
    std::uint8_t level = 0;
    bool starts_together = false;
    std::uint8_t gold_islands = 0;  // 0: as the level says
    IslandShapes island_shapes = IslandShapes::templates;
    Landscape landscape;
    std::uint64_t seed = 0;
};

// A built-in landscape preset; its landscape carries the preset's name.
struct LandscapePreset {
    std::string_view name;
    WorldSettings::Landscape landscape;
};

namespace landscape_names {
// clang-format off
inline constexpr std::array<std::string_view, 11> kKeys = {
    "land", "min", "max", "spread", "gap", "coast", "outline", "forest", "mountains", "lakes", "veins"};
// clang-format on
inline constexpr std::array<std::string_view, 3> kSpread = {"even", "mixed", "giants"};
inline constexpr std::array<std::string_view, 3> kGap = {"narrow", "normal", "wide"};
inline constexpr std::array<std::string_view, 3> kCoast = {"smooth", "natural", "rugged"};
inline constexpr std::array<std::string_view, 3> kOutline = {"round", "long", "branched"};
inline constexpr std::array<std::string_view, 3> kShare = {"little", "normal", "much"};
inline constexpr std::array<std::uint16_t, 3> kMountainPercent = {50, 100, 200};
}  // namespace landscape_names

// The five built-in presets: varied, archipelago, continents, giants, even.
const std::array<LandscapePreset, 5>& landscape_presets();

// 1 to 192 bytes, none below 32 and none 127.
bool is_landscape_name(std::string_view text);

// Every value but the name equal.
bool same_islands(const WorldSettings::Landscape& a, const WorldSettings::Landscape& b);

// The landscape's own name, else the name of the first built-in preset with
// the same islands, else empty.
std::string_view landscape_name(const WorldSettings::Landscape& landscape);

// Sets the field named by one of landscape_names::kKeys from its text; a bad
// key or value changes nothing and gives false. The name is never touched.
bool set_landscape(WorldSettings::Landscape& landscape, std::string_view key, std::string_view value);

// The default settings for a number of players; above four the sides grow with
// the square root of the players per four.
WorldSettings settings_for_players(std::uint8_t players);

// A world of own shapes made large enough for its largest islands, each side
// at most 4000 (a side already beyond that is left as it is).
WorldSettings fit_landscape(WorldSettings settings);

}  // namespace tavro::sim
