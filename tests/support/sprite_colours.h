#pragma once

// The colours sprites draw with, for tests that find a sprite's pixels in a
// picture by colour.

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "assets/sprite_sheet.h"

namespace tavro_test {

using Colour = std::array<std::uint8_t, 3>;

// The colours the sprites [first, first + count) of `sheet` draw with at zoom 0.
inline std::set<Colour> colours_of(const tavro::assets::SpriteSheet& sheet,
                                   const tavro::assets::Palette& palette, std::size_t first,
                                   std::size_t count) {
    std::set<Colour> out;
    for (std::size_t i = first; i < first + count && i < sheet.sprites.size(); ++i) {
        auto image = sheet.decode(i, 0);
        if (!image.ok()) continue;
        const std::vector<std::uint8_t> rgba = image.value().to_rgba(palette);
        for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
            if (rgba[p + 3] != 0) out.insert({rgba[p], rgba[p + 1], rgba[p + 2]});
        }
    }
    return out;
}

inline std::set<Colour> without(std::set<Colour> a, const std::set<Colour>& b) {
    for (const Colour& c : b) a.erase(c);
    return a;
}

}  // namespace tavro_test
