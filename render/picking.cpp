#include "render/picking.h"

#include <algorithm>

#include "render/building_sprites.h"
#include "render/tile_rows.h"
#include "render/world_draw_list.h"

namespace tavro::render {

namespace {

bool special(std::uint32_t sprite) {
    return sprite >= DrawCommand::kCheckered;
}

}  // namespace

SpriteHitMask SpriteHitMask::build(const SpriteAtlas& atlas, std::uint32_t first) {
    SpriteHitMask mask;
    const auto count = static_cast<std::uint32_t>(atlas.rects.size());
    mask.first = std::min(first, count);
    mask.entries.resize(count - mask.first);
    std::uint64_t total = 0;
    for (std::uint32_t n = mask.first; n < count; ++n) {
        const AtlasRect& r = atlas.rects[n];
        mask.entries[n - mask.first] = Entry{total, r.width, r.height};
        total += std::uint64_t{r.width} * r.height;
    }
    mask.bits.assign(static_cast<std::size_t>((total + 63) / 64), 0);
    for (std::uint32_t n = mask.first; n < count; ++n) {
        const AtlasRect& r = atlas.rects[n];
        if (r.width == 0 || r.height == 0 || r.page >= atlas.pages.size()) continue;
        const RgbaImage& page = atlas.pages[r.page];
        const std::size_t needed = std::size_t{atlas.page_size} * atlas.page_size * 4;
        if (page.pixels.size() < needed || page.width <= 0) continue;
        const Entry& e = mask.entries[n - mask.first];
        for (std::uint32_t y = 0; y < r.height; ++y) {
            const std::uint8_t* row =
                page.pixels.data() + (std::size_t{r.y + y} * static_cast<std::size_t>(page.width) + r.x) * 4;
            for (std::uint32_t x = 0; x < r.width; ++x) {
                if (row[4 * x + 3] == 0) continue;
                const std::uint64_t bit = e.offset + std::uint64_t{y} * r.width + x;
                mask.bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
            }
        }
    }
    return mask;
}

bool SpriteHitMask::visible(std::uint32_t sprite, std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0) return false;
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
    view.width = world.width;
    view.height = world.height;
    const unsigned shift = zoom_shift(view.zoom);
    const std::int64_t tw = 64 >> shift;
    const std::int64_t hw = 32 >> shift;
    const std::int64_t hh = 16 >> shift;
    const rows::Frame frame = rows::frame_of(view);
    const std::int64_t first_row = std::max<std::int64_t>(0, rows::floor_div(py - hw + 1, hh));
    const std::int64_t last_row = std::min<std::int64_t>(
        frame.a + frame.b - 2, rows::floor_div(py + tw + layers.extent.height - hw + 2, hh));
    const std::int64_t c0 = rows::floor_div(px - layers.extent.width, hw);
    const std::int64_t c1 = rows::floor_div(px + 1, hw);
    const bool cells_ok = world.cells.size() == std::size_t{world.width} * world.height;
    const TileDrawer drawer(world, buildings, clock, layers.phases, layers.player, view.rotation,
                            static_cast<std::int32_t>(tw));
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
                    break;
                }
            }
        }
    }
}

}  // namespace tavro::render
