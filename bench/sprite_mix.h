#pragma once

// A mix of sprites like the map's: the sample's ground tiles, figures, houses
// and trees, and large buildings drawn here.

#include <cstdint>
#include <vector>

#include "tools/halvwrite/sample_graphics.h"

namespace tavro_bench {

// A large building: a box with transparent corners and a few gaps per row,
// so its runs look like those of a real one.
inline halvwrite::SpriteRecord big_building(std::uint32_t size, std::uint32_t seed) {
    halvwrite::Picture picture(size, size);
    for (std::uint32_t y = 0; y < size; ++y) {
        const std::uint32_t inset = y < size / 4 ? (size / 4 - y) * 2 : 0;
        for (std::uint32_t x = inset; x + inset < size; ++x) {
            if ((x * 7 + y * 3 + seed) % 97 == 0) continue;
            picture.set(x, y, static_cast<std::uint8_t>(16 + (x / 8 + y / 5 + seed) % 200));
        }
    }
    return halvwrite::encode_rle8(picture);
}

// `ground` ground tiles, `figures` carrier frames and `houses` houses and
// trees of the sample's first zoom level, then 40 large buildings of 128 to
// 256 pixels.
inline std::vector<halvwrite::SpriteRecord> sprite_mix(std::uint32_t ground, std::uint32_t figures,
                                                       std::uint32_t houses) {
    namespace ss = halvwrite::sample_sprites;
    const std::vector<halvwrite::SpriteRecord> sample = halvwrite::sample_map_sprites(0);
    std::vector<halvwrite::SpriteRecord> sprites;
    sprites.reserve(ground + figures + houses + 40);
    for (std::uint32_t i = 0; i < ground; ++i) sprites.push_back(sample[i % ss::kHouse.first]);
    for (std::uint32_t i = 0; i < figures; ++i)
        sprites.push_back(sample[ss::kCarrier.first + i % ss::kCarrier.count]);
    for (std::uint32_t i = 0; i < houses; ++i) sprites.push_back(sample[ss::kHouse.first + i % 5]);
    for (std::uint32_t i = 0; i < 40; ++i) sprites.push_back(big_building(128 + (i % 5) * 32, i));
    return sprites;
}

}  // namespace tavro_bench
