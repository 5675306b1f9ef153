/*
 * Finds which world tiles are drawn under a pixel, by rebuilding the draw commands of the tiles
 * near it and testing them against a one-bit opacity mask of the atlas. The mask has to be laid
 * out before sprites are masked, since the layout fixes where the bits of a sprite go and clears
 * them. `build` does both steps in one go, while the builder does them from the atlas packer's
 * callbacks. The tile search then tests a command's rectangle first and its mask bit last.
 */
#include "render/picking.h"

#include <algorithm>
#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/building_sprites.h"
#include "render/tile_rows.h"
#include "render/world_draw_list.h"

namespace tavro::render {

namespace {

// Numbers from `kCheckered` up do not index the atlas, so callers test this before they ask for a
// rectangle.
bool special(std::uint32_t sprite) {
    return sprite >= DrawCommand::kCheckered;
}

// One bit per pixel of `count` RGBA pixels, set where alpha is not 0; at
// most 64.
std::uint64_t opaque_bits(const std::uint8_t* pixels, std::uint32_t count) {
    std::uint64_t bits = 0;
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const auto* p = reinterpret_cast<const __m128i*>(pixels + 4 * i);
        // Alpha to the low byte of each pixel, then 16 of them into bytes;
        // the saturating packs keep every alpha above 0 above 0.
        const __m128i a = _mm_srli_epi32(_mm_loadu_si128(p), 24);
        const __m128i b = _mm_srli_epi32(_mm_loadu_si128(p + 1), 24);
        const __m128i c = _mm_srli_epi32(_mm_loadu_si128(p + 2), 24);
        const __m128i d = _mm_srli_epi32(_mm_loadu_si128(p + 3), 24);
        const __m128i alpha = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        const auto clear = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(alpha, zero)));
        // The comparison marks the clear pixels, hence the inversion; the mask drops the upper 16
        // bits that the inversion sets as well.
        bits |= std::uint64_t{~clear & 0xFFFFu} << i;
    }
#endif
    // Takes the last pixels that do not fill a group of 16, or all of them without SSE2.
    for (; i < count; ++i) bits |= std::uint64_t{pixels[4 * i + 3] != 0} << i;
    return bits;
}

}  // namespace

// Sprites lie end to end without padding, so one may start in the middle of a word. A 3 by 3
// sprite followed by a 10 by 7 one puts the second at bit 9, and the 79 bits take 2 words. `from`
// is capped at the number of rectangles so that the subtraction cannot wrap.
void SpriteHitMask::lay_out(const SpriteAtlas& atlas, std::uint32_t from) {
    const auto count = static_cast<std::uint32_t>(atlas.rects.size());
    first = std::min(from, count);
    entries.assign(count - first, Entry{});
    std::uint64_t total = 0;
    for (std::uint32_t n = first; n < count; ++n) {
        const AtlasRect& r = atlas.rects[n];
        entries[n - first] = Entry{total, r.width, r.height};
        total += std::uint64_t{r.width} * r.height;
    }
    bits.assign(static_cast<std::size_t>((total + 63) / 64), 0);
}

// Expects a layout made from the same rectangles. A sprite that is skipped after the range test
// keeps its clear bits and so counts as invisible, unlike a number outside the layout, which
// counts as opaque.
void SpriteHitMask::mask_sprite(const SpriteAtlas& atlas, std::uint32_t n) {
    if (n < first || n - first >= entries.size()) return;
    const AtlasRect& r = atlas.rects[n];
    if (r.width == 0 || r.height == 0 || r.page >= atlas.pages.size()) return;
    const RgbaImage& page = atlas.pages[r.page];
    const std::size_t needed = std::size_t{atlas.page_size} * atlas.page_size * 4;
    if (page.pixels.size() < needed || page.width <= 0) return;
    const Entry& e = entries[n - first];
    const std::uint64_t end = e.offset + std::uint64_t{r.width} * r.height;
    // Words wholly inside the sprite are its own; the first and last may be shared.
    const std::uint64_t first_word = e.offset / 64;
    const std::uint64_t last_word = (end - 1) / 64;
    const auto set = [&](std::uint64_t word, std::uint64_t value) {
        if (value == 0) return;
        // A sprite of 100 pixels from bit 60 covers bits 60 to 159: it may share words 0 and 2
        // with its neighbours but owns word 1, which needs no atomic write. Relaxed order is
        // enough for the OR itself, as the order of the ORs does not change the result; it does
        // not make the bits ready for a reader in another thread.
        if (word == first_word || word == last_word) {
            std::atomic_ref<std::uint64_t>(bits[word]).fetch_or(value, std::memory_order_relaxed);
        } else {
            bits[word] |= value;
        }
    };
    std::uint64_t bit = e.offset;
    for (std::uint32_t y = 0; y < r.height; ++y) {
        const std::uint8_t* row =
            page.pixels.data() + (std::size_t{r.y + y} * static_cast<std::size_t>(page.width) + r.x) * 4;
        // A word at a time: as many pixels as fit before the next word starts.
        for (std::uint32_t x = 0; x < r.width;) {
            const auto shift = static_cast<std::uint32_t>(bit % 64);
            // Stopping at the word's end keeps the shift from losing bits: a row of 10 pixels from
            // bit 60 is written as 4 pixels, then 6. Rows follow each other directly, so `bit`
            // runs on from one to the next.
            const std::uint32_t take = std::min(64 - shift, r.width - x);
            set(bit / 64, opaque_bits(row + 4 * x, take) << shift);
            x += take;
            bit += take;
        }
    }
}

SpriteHitMask SpriteHitMask::build(const SpriteAtlas& atlas, std::uint32_t from) {
    SpriteHitMask mask;
    mask.lay_out(atlas, from);
    for (std::uint32_t n = mask.first; n < atlas.rects.size(); ++n) mask.mask_sprite(atlas, n);
    return mask;
}

void HitMaskBuilder::planned(const SpriteAtlas& atlas) {
    mask_.lay_out(atlas, 0);
}

void HitMaskBuilder::written(const SpriteAtlas& atlas, std::uint32_t number) {
    mask_.mask_sprite(atlas, number);
}

bool SpriteHitMask::visible(std::uint32_t sprite, std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0) return false;
    // Without a mask there is no size to check against, so any coordinates that are not negative
    // count as a hit; the caller has to test the rectangle first, as `command_hit` does.
    if (sprite < first || sprite - first >= entries.size()) return true;
    const Entry& e = entries[sprite - first];
    if (x >= e.width || y >= e.height) return false;
    const std::uint64_t bit =
        e.offset + static_cast<std::uint64_t>(y) * e.width + static_cast<std::uint64_t>(x);
    return ((bits[bit / 64] >> (bit % 64)) & 1) != 0;
}

std::optional<PixelRect> command_bounds(const DrawCommand& command, const SpriteAtlas& atlas) {
    if (special(command.sprite)) return std::nullopt;
    const AtlasRect& r = atlas.rect(command.sprite);
    // The command's y is the edge below the sprite's last row, and the clip takes rows off the
    // bottom. Height 40, y 100 and clip 10 leave 30 rows, from 60 to 89.
    const std::int32_t visible = r.height - std::min<std::int32_t>(r.height, command.clip);
    if (r.width == 0 || visible <= 0) return std::nullopt;
    return PixelRect{command.x, command.y - r.height, r.width, visible};
}

bool command_hit(const DrawCommand& command, const SpriteAtlas& atlas, const SpriteHitMask& mask,
                 std::int64_t px, std::int64_t py) {
    if (special(command.sprite)) return false;
    const AtlasRect& r = atlas.rect(command.sprite);
    const std::int64_t visible = r.height - std::min<std::int64_t>(r.height, command.clip);
    if (r.width == 0 || visible <= 0) return false;
    // The top does not move with the clip, so `py - top` is the row within the whole sprite, as
    // the mask expects. The 64-bit sums keep positions near the 32-bit limits from overflowing.
    const std::int64_t top = std::int64_t{command.y} - r.height;
    if (px < command.x || px >= std::int64_t{command.x} + r.width) return false;
    if (py < top || py >= top + visible) return false;
    return mask.visible(command.sprite, px - command.x, py - top);
}

void tiles_at_pixel(const sim::World& world, const assets::BuildingTable& buildings,
                    const AnimationClock& clock, const WorldView& view_in, const WorldLayers& layers,
                    const SpriteHitMask& mask, std::int32_t px, std::int32_t py, std::vector<TileHit>& hits) {
    hits.clear();
    if (layers.atlas == nullptr) return;
    WorldView view = view_in;
    // The world's own size replaces the one in the caller's view, so the tiles computed below
    // match the world being read.
    view.width = world.width;
    view.height = world.height;
    const unsigned shift = zoom_shift(view.zoom);
    const std::int64_t tw = 64 >> shift;
    const std::int64_t hw = 32 >> shift;
    const std::int64_t hh = 16 >> shift;
    const rows::Frame frame = rows::frame_of(view);
    // Row r has its base at r * hh + hw - 1, and these limits solve that for the rows that can
    // reach `py`. With hw 32 and hh 16, pixel 100 starts at row 4, whose base is 95. The upper
    // limit goes further by the tile width and the layers' extent, because pieces standing on
    // lower rows reach up to the pixel.
    const std::int64_t first_row = std::max<std::int64_t>(0, rows::floor_div(py - hw + 1, hh));
    const std::int64_t last_row = std::min<std::int64_t>(
        frame.a + frame.b - 2, rows::floor_div(py + tw + layers.extent.height - hw + 2, hh));
    // Columns count steps of half a tile, the unit of `left` below. The range reaches back by the
    // extent's width to include pieces that start left of the pixel and still cover it.
    const std::int64_t c0 = rows::floor_div(px - layers.extent.width, hw);
    const std::int64_t c1 = rows::floor_div(px + 1, hw);
    // A cell list that does not fit the world's size is not indexed; the tiles are then drawn from
    // default cells.
    const bool cells_ok = world.cells.size() == std::size_t{world.width} * world.height;
    const TileDrawer drawer(world, buildings, clock, layers.phases, layers.player, view.rotation,
                            static_cast<std::int32_t>(tw));
    // Rows, passes and tiles all run from high to low, which gives the hits their front-to-back
    // order without sorting. Pass 1 of a whole row comes before its pass 0.
    for (std::int64_t r = last_row; r >= first_row; --r) {
        std::int64_t ia_first = 0;
        std::int64_t ia_last = -1;
        rows::tiles_of_row(frame, r, c0, c1, ia_first, ia_last);
        const auto base = static_cast<std::int32_t>(r * hh + hw - 1);
        for (const std::uint8_t pass : {std::uint8_t{1}, std::uint8_t{0}}) {
            for (std::int64_t ia = ia_last; ia >= ia_first; --ia) {
                const std::int64_t ib = r - ia;
                const TilePos t =
                    rows::world_tile_of(view, static_cast<std::uint32_t>(ia), static_cast<std::uint32_t>(ib));
                const sim::World::Cell cell = cells_ok ? world.cell(t.x, t.y) : sim::World::Cell{};
                const auto left = static_cast<std::int32_t>((frame.b - 1 + ia - ib) * hw);
                const TileSprites sprites = drawer.tile(t.x, t.y, cell, left, base, pass);
                for (std::uint8_t i = 0; i < sprites.count; ++i) {
                    if (!command_hit(sprites.commands[i], *layers.atlas, mask, px, py)) continue;
                    hits.push_back(
                        TileHit{t.x, t.y, cell.island, cell.x, cell.y, static_cast<std::int32_t>(r), pass});
                    // One hit is enough for a tile in a pass, but the same tile can be listed
                    // again from the other pass.
                    break;
                }
            }
        }
    }
}

}  // namespace tavro::render
