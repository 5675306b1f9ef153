#pragma once

// The colours sprites draw with, for tests that find a sprite's pixels in a
// picture by colour.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// How many pixels of an RGBA picture have a colour of each of `sets` (at most
// eight), by a table of every colour marked with the sets it is in: a
// screenshot has a million pixels, and looking each up in every set cost these
// unoptimised tests more than the run of the program they check.
inline std::vector<std::size_t> pixels_in(const std::vector<std::uint8_t>& rgba,
                                          std::initializer_list<const std::set<Colour>*> sets) {
    const auto index = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return (std::size_t{r} << 16) | (std::size_t{g} << 8) | b;
    };
    std::vector<std::uint8_t> marks(std::size_t{1} << 24, 0);
    std::size_t bit = 0;
    for (const std::set<Colour>* set : sets) {
        for (const Colour& c : *set) marks[index(c[0], c[1], c[2])] |= static_cast<std::uint8_t>(1u << bit);
        ++bit;
    }
    std::vector<std::size_t> counts(sets.size(), 0);
    for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
        const std::uint8_t mark = marks[index(rgba[p], rgba[p + 1], rgba[p + 2])];
        if (mark == 0) continue;
        for (std::size_t k = 0; k < counts.size(); ++k) counts[k] += (mark >> k) & 1u;
    }
    return counts;
}

}  // namespace tavro_test
