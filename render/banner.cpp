/*
 * Builds the list of banners and decides how each is drawn on a given set of art. Banners are
 * addressed by their position: the fixed seven come first, and later ones are appended through
 * add, so positions handed out earlier keep their meaning. shuffle_art_patterns may then overwrite
 * the arms patterns, which banner_art reads only when it has to tint the fallback sprite.
 */
#include "render/banner.h"

#include <random>

#include "assets/figure_table.h"

namespace tavro::render {

namespace {

constexpr std::uint32_t kFlagFrames = 8;
constexpr std::uint8_t kPlainPattern = 3;

// A flag figure drawn from the ship sheet, or none.
const assets::FigureType* ship_flag(const assets::FigureTable* figures, std::uint32_t number) {
    // A missing table, a number past its end, an absent type or one on another sheet all give
    // null, and callers then keep the art they had.
    if (figures == nullptr || number >= figures->types.size()) return nullptr;
    const assets::FigureType& type = figures->types[number];
    if (!type.present || type.block != static_cast<std::uint8_t>(assets::FigureSheet::ships)) return nullptr;
    return &type;
}

Banner plain(std::string_view id, assets::Rgba colour, std::uint8_t kind) {
    Banner banner;
    banner.id = std::string(id);
    banner.colour = colour;
    banner.art = BannerFlagArt{kind, 0, kFlagFrames};
    banner.body = kPlainPattern;
    banner.arms_pattern = kPlainPattern;
    return banner;
}

std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t h = 0x811C9DC5u;
    for (const char c : text) {
        // The cast makes bytes above 127 hash alike whether char is signed or not, so an id gets
        // the same patterns on every platform.
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x01000193u;
    }
    return h;
}

}  // namespace

BannerTable BannerTable::original(const assets::FigureTable* figures, BannerOptions options) {
    static constexpr std::array<std::string_view, 4> kPlayers = {"halvoria:red", "halvoria:blue",
                                                                 "halvoria:yellow", "halvoria:white"};
    BannerTable table;
    for (std::uint8_t i = 0; i < 4; ++i) {
        Banner banner = plain(kPlayers[i], kDefaultColours[i], BannerFlagArt::tinted);
        banner.colour_index = i;
        banner.has_colour_index = true;
        if (options.original_flags) {
            if (const auto* flag = ship_flag(figures, assets::FigureTable::kFlagFigures[i])) {
                banner.art = BannerFlagArt{BannerFlagArt::figure, flag->gfx, kFlagFrames};
            }
        }
        table.banners.push_back(std::move(banner));
    }
    Banner pirates = plain("halvoria:pirates", {40, 40, 40, 255}, BannerFlagArt::none);
    // Unlike the players' flags, this one does not depend on original_flags; without the figure
    // the pirates keep the art kind none.
    if (const auto* flag = ship_flag(figures, assets::FigureTable::kFlagFigures[4])) {
        pirates.art = BannerFlagArt{BannerFlagArt::figure, flag->gfx, kFlagFrames};
    }
    table.banners.push_back(std::move(pirates));
    table.banners.push_back(plain("halvoria:natives", {160, 104, 48, 255}, BannerFlagArt::none));
    table.banners.push_back(plain("halvoria:trader", {48, 160, 96, 255}, BannerFlagArt::none));
    // The white player's flag is the one that tints best.
    if (const auto* white = ship_flag(figures, assets::FigureTable::kFlagFigures[3])) {
        table.flag_template = FlagTemplate{white->gfx, kFlagFrames, true};
    }
    return table;
}

void BannerTable::add_more_players() {
    // Any other size means the table was already extended or is not the fixed seven, so a repeated
    // call does not add the players twice.
    if (banners.size() != 7) return;
    for (const auto& [id, colour] : kMore) add_colour(id, kDefaultColours[colour]);
}

std::uint16_t BannerTable::add_colour(std::string_view id, assets::Rgba colour) {
    const std::uint32_t h = fnv1a(id);
    Banner banner = plain(id, colour, BannerFlagArt::tinted);
    // Body and arms use separate bits of the hash, so they can differ: one ending in 0x0306 gives
    // body 2 and arms 3.
    banner.body = static_cast<std::uint8_t>(h & 3);
    banner.arms_pattern = static_cast<std::uint8_t>((h >> 8) & 3);
    return add(std::move(banner));
}

std::uint16_t BannerTable::add(Banner banner) {
    banners.push_back(std::move(banner));
    return static_cast<std::uint16_t>(banners.size() - 1);
}

assets::Rgba BannerTable::generated_colour(std::uint64_t n) {
    // 137 shares no factor with 360, so 360 successive n give 360 different hues. Reducing n first
    // keeps the product from overflowing.
    const std::uint32_t hue = static_cast<std::uint32_t>((137 * (n % 360) + 25) % 360);
    static constexpr std::uint32_t kSaturation[3] = {210, 255, 140};
    static constexpr std::uint32_t kValue[3] = {235, 165, 255};
    const std::uint32_t s = kSaturation[n % 3];
    const std::uint32_t v = kValue[n % 3];
    const std::uint32_t c = s * v / 255;
    const std::int32_t slope = static_cast<std::int32_t>(hue % 120) - 60;
    // x is the middle channel, 0 at multiples of 120 degrees and c halfway between. For n = 1 the
    // hue is 162, c is 165, slope is -18 and x is 165 * 42 / 60 = 115, giving (0, 165, 115).
    const std::uint32_t x = c * static_cast<std::uint32_t>(60 - (slope < 0 ? -slope : slope)) / 60;
    const std::uint32_t m = v - c;
    std::uint32_t rgb[3] = {0, 0, 0};
    switch (hue / 60) {
        case 0:
            rgb[0] = c;
            rgb[1] = x;
            break;
        case 1:
            rgb[0] = x;
            rgb[1] = c;
            break;
        case 2:
            rgb[1] = c;
            rgb[2] = x;
            break;
        case 3:
            rgb[1] = x;
            rgb[2] = c;
            break;
        case 4:
            rgb[0] = x;
            rgb[2] = c;
            break;
        default:
            rgb[0] = c;
            rgb[2] = x;
            break;
    }
    return {static_cast<std::uint8_t>(rgb[0] + m), static_cast<std::uint8_t>(rgb[1] + m),
            static_cast<std::uint8_t>(rgb[2] + m), 255};
}

void BannerTable::shuffle_art_patterns(std::uint16_t first, std::uint64_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    // Groups past the table's end change nothing, whatever `count` says.
    for (std::uint64_t offset = 0; offset < count && first + offset < banners.size(); offset += 4) {
        std::array<std::uint8_t, 4> permutation = {0, 1, 2, 3};
        // Three swaps shuffle the four patterns, so a full group of four banners has each pattern
        // once. Plain remainders of mt19937 give the same order for a seed with every standard
        // library.
        std::swap(permutation[3], permutation[generator() % 4]);
        std::swap(permutation[2], permutation[generator() % 3]);
        std::swap(permutation[1], permutation[generator() % 2]);
        for (std::uint64_t o = 0; o < 4; ++o) {
            const std::uint64_t at = first + offset + o;
            // A last group may be partial: with count 6 it sets two banners, though all three
            // draws were made.
            if (offset + o >= count || at >= banners.size()) break;
            banners[static_cast<std::size_t>(at)].arms_pattern = permutation[o];
        }
    }
}

BannerLook banner_art(const BannerArt& art, const Banner* banner) {
    BannerLook look;
    const std::uint32_t fallback_sprite = art.first + std::uint32_t{art.fallback} * art.stride;
    if (banner == nullptr) {
        look.sprite = fallback_sprite;
        look.pattern = art.fallback;
        return look;
    }
    // A named match wins over the colour index, and its offset is added as it is, not multiplied
    // by the stride.
    for (const auto& [id, offset] : art.named) {
        if (id == banner->id) {
            look.sprite = art.first + offset;
            look.pattern = kPlainPattern;
            return look;
        }
    }
    if (banner->has_colour_index && banner->colour_index < art.count) {
        look.sprite = art.first + std::uint32_t{banner->colour_index} * art.stride;
        look.pattern = kPlainPattern;
        return look;
    }
    look.sprite = fallback_sprite;
    // A fallback outside the counted variants is used with its own number as the pattern, and the
    // banner's colour is not applied.
    if (art.fallback >= art.count) {
        look.pattern = art.fallback;
        return look;
    }
    look.colour = banner->colour;
    look.tint = true;
    // The sprite stays the fallback; only the pattern follows the banner. With count 3 and
    // fallback 0, arms pattern 3 is out of range and becomes 0.
    look.pattern = banner->arms_pattern < art.count ? banner->arms_pattern : art.fallback;
    return look;
}

}  // namespace tavro::render
