#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/sprite_sheet.h"

namespace tavro::assets {
struct FigureTable;
}

namespace tavro::render {

// A banner's flag look.
struct BannerFlagArt {
    enum Kind : std::uint8_t {
        none = 0,
        tinted = 1,  // the generic ship flag (and units) tinted with the banner's colour
        figure = 2,  // a flag figure of the figure table
    };
    std::uint8_t kind = none;
    std::uint32_t first = 0;  // the figure's first sprite, for kind 2
    std::uint32_t count = 0;
    friend bool operator==(const BannerFlagArt&, const BannerFlagArt&) = default;
};

// One party's colour and flag, named by a content id.
struct Banner {
    std::string id;
    assets::Rgba colour;
    BannerFlagArt art;
    std::uint8_t colour_index = 0;  // Halvoria's player colours 0 to 3
    bool has_colour_index = false;
    std::uint8_t body = 0;          // which colour block a tinted unit starts from
    std::uint8_t arms_pattern = 0;  // pattern of the tinted arms in the interface
    friend bool operator==(const Banner&, const Banner&) = default;
};

struct BannerOptions {
    bool original_flags = false;  // Halvoria's flag images instead of the tinted generic flag
};

// The generic ship flag that banners of art kind 1 get tinted.
struct FlagTemplate {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool desaturate = false;
    friend bool operator==(const FlagTemplate&, const FlagTemplate&) = default;
};

// Every banner a game knows; the index is the banner number players carry.
struct BannerTable {
    static constexpr std::array<assets::Rgba, 12> kDefaultColours = {{
        {216, 51, 8, 255},     // red
        {0, 0, 241, 255},      // blue
        {255, 219, 57, 255},   // yellow
        {255, 255, 255, 255},  // white
        {0, 230, 90, 255},     // green
        {255, 128, 0, 255},    // orange
        {130, 40, 190, 255},   // purple
        {0, 190, 190, 255},    // teal
        {255, 110, 180, 255},  // pink
        {220, 0, 220, 255},    // magenta
        {120, 70, 30, 255},    // brown
        {90, 90, 100, 255},    // grey
    }};
    // The further players' banners, in their order: id and colour.
    static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 8> kMore = {{
        {"tavrolan:orange", 5},
        {"tavrolan:green", 4},
        {"tavrolan:teal", 7},
        {"tavrolan:pink", 8},
        {"tavrolan:magenta", 9},
        {"tavrolan:grey", 11},
        {"tavrolan:purple", 6},
        {"tavrolan:brown", 10},
    }};

    std::vector<Banner> banners;
    std::optional<FlagTemplate> flag_template;

    // Halvoria's four players, the pirates, the natives and the free trader.
    static BannerTable original(const assets::FigureTable* figures, BannerOptions options);
    // Banners 7 to 14; only on a table of exactly the first seven.
    void add_more_players();
    std::uint16_t add_colour(std::string_view id, assets::Rgba colour);
    std::uint16_t add(Banner banner);
    // A further distinct colour for the n-th additional player.
    static assets::Rgba generated_colour(std::uint64_t n);
    // New arms patterns for banners first … first + count − 1, four at a time a permutation of 0 to 3.
    void shuffle_art_patterns(std::uint16_t first, std::uint64_t count, std::uint32_t seed);
};

// How one interface gadget shows banners.
struct BannerArt {
    std::uint32_t first = 0;                                   // sprite of variant 0
    std::uint32_t stride = 0;                                  // sprites between two variants
    std::uint8_t count = 0;                                    // variants that show Halvoria's four colours
    std::uint8_t fallback = 0;                                 // the neutral variant tinted for other banners
    std::vector<std::pair<std::string, std::uint32_t>> named;  // banners with a picture of their own
    bool package_arms_first = false;
};

struct BannerLook {
    std::uint32_t sprite = 0;
    assets::Rgba colour;
    bool tint = false;
    std::uint8_t pattern = 0;
    friend bool operator==(const BannerLook&, const BannerLook&) = default;
};

BannerLook banner_art(const BannerArt& art, const Banner* banner);

}  // namespace tavro::render
