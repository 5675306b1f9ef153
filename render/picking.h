#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/camera.h"
#include "render/draw_command.h"
#include "render/sprite_atlas.h"
#include "sim/world/world.h"

namespace tavro::render {

class AnimationClock;
struct WorldLayers;

// One bit per atlas pixel: opaque or not. Atlas numbers without a mask count
// as opaque everywhere.
struct SpriteHitMask {
    struct Entry {
        std::uint64_t offset = 0;  // the sprite's first bit
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };

    std::uint32_t first = 0;
    std::vector<Entry> entries;
    std::vector<std::uint64_t> bits;

    // Masks for the atlas numbers from `first` on, read from the pages that
    // still hold their pixels.
    static SpriteHitMask build(const SpriteAtlas& atlas, std::uint32_t first);
    // Lays the masks out for the atlas's rectangles, all bits clear.
    void lay_out(const SpriteAtlas& atlas, std::uint32_t first);
    // Sets the bits of one sprite from its page. Words it shares with the
    // sprites before and after it are changed atomically, so that sprites may
    // be masked from several threads at once.
    void mask_sprite(const SpriteAtlas& atlas, std::uint32_t number);
    bool visible(std::uint32_t sprite, std::int64_t x, std::int64_t y) const;
    // The memory the bits take.
    std::uint64_t bytes() const { return bits.size() * sizeof(std::uint64_t); }
};

// The masks `SpriteHitMask::build(atlas, 0)` gives, made while the atlas is
// packed: each sprite's as soon as its pixels are on the page.
class HitMaskBuilder : public AtlasObserver {
public:
    void planned(const SpriteAtlas& atlas) override;
    void written(const SpriteAtlas& atlas, std::uint32_t number) override;
    SpriteHitMask take() { return std::move(mask_); }

private:
    SpriteHitMask mask_;
};

struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The drawn rectangle of a sprite command; none for diamonds, empty sprites
// and commands whose clip hides every row.
std::optional<PixelRect> command_bounds(const DrawCommand& command, const SpriteAtlas& atlas);
// Whether the command draws an opaque pixel at draw-list pixel (px, py).
bool command_hit(const DrawCommand& command, const SpriteAtlas& atlas, const SpriteHitMask& mask,
                 std::int64_t px, std::int64_t py);

// One tile whose drawn piece covers a pixel.
struct TileHit {
    std::uint32_t x = 0;  // world tile
    std::uint32_t y = 0;
    std::uint16_t island = 0xFFFF;
    std::uint16_t cell_x = 0;
    std::uint16_t cell_y = 0;
    std::int32_t row = 0;
    std::uint8_t tall = 0;  // hit in the tall pass
    friend bool operator==(const TileHit&, const TileHit&) = default;
};

// The tiles whose drawn pieces cover world pixel (px, py), front-most first.
void tiles_at_pixel(const sim::World& world, const assets::BuildingTable& buildings,
                    const AnimationClock& clock, const WorldView& view, const WorldLayers& layers,
                    const SpriteHitMask& mask, std::int32_t px, std::int32_t py, std::vector<TileHit>& hits);

}  // namespace tavro::render
