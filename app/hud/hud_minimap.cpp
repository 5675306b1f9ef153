/*
 * Keeps a picture of the world with one pixel per cell, and makes from it the scaled picture for
 * the screen. update_minimap() rebuilds the first picture when the world's size or island count
 * changes, and otherwise refreshes one island per call, raising minimap_upload at limited
 * intervals. shrink_minimap() reads those pixels, so it gives a picture only after a build. The
 * rectangle functions place the picture in the side panel, and minimap_tile() turns a screen point
 * back into a map position.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "app/hud/hud.h"
#include "assets/building_table.h"
#include "halvkit/core/saturate.h"
#include "render/banner.h"
#include "sim/world/world.h"

namespace tavro::app {

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// The fourth byte does more than set opacity: shrink_minimap() reads 0 as no vote, 255 as a vote
// for land, and anything else as a vote against it. Sea and island water therefore must keep
// different values.
constexpr Pixel kSea{0, 0, 0, 0};
constexpr Pixel kWater{0, 0, 0, 1};
// Also the colour of land without an owner and of islands the player has not explored.
constexpr Pixel kLand{137, 99, 64, 255};
// Halvoria's four player colours as the minimap shows them.
constexpr std::array<Pixel, 4> kStandard{
    {{172, 39, 5, 255}, {17, 136, 220, 255}, {248, 194, 48, 255}, {192, 192, 192, 255}}};
// Sea, surf, surf corner and river mouth count as the island's water.
constexpr std::int32_t kFirstWaterKind = 19;
constexpr std::int32_t kLastWaterKind = 22;
// No minimap is made larger than this on a side, whatever the layout says.
constexpr std::int32_t kMaxShrunkSide = 16384;
constexpr int kMinimapGadget = 30005;

// A colour index below 4 takes the standard colour, other banners their own. A number past the
// table gives plain land.
Pixel banner_pixel(const render::BannerTable& banners, std::uint16_t banner) {
    if (banner >= banners.banners.size()) return kLand;
    const render::Banner& b = banners.banners[banner];
    if (b.has_colour_index && b.colour_index < kStandard.size()) return kStandard[b.colour_index];
    return Pixel{b.colour.r, b.colour.g, b.colour.b, 255};
}

// An owner beyond the player list, or a player who is gone, leaves the land in its plain colour.
Pixel owner_pixel(const sim::World& world, const render::BannerTable& banners, std::uint8_t owner) {
    if (owner >= world.players.size()) return kLand;
    const sim::Player& p = world.players[owner];
    if (p.state == sim::PlayerState::gone) return kLand;
    return banner_pixel(banners, p.colour);
}

// Player 255 is the spectator, who sees every island. A player beyond the explored list sees
// nothing.
bool sees(const sim::WorldIsland& island, std::uint8_t player) {
    return player == 255 || (player < island.explored.size() && island.explored[player]);
}

}  // namespace

namespace {

// The pixel of one world cell.
Pixel cell_pixel(const sim::World& world, const assets::BuildingTable& buildings,
                 const render::BannerTable& banners, std::uint8_t player, const sim::World::Cell& cell) {
    // A cell without a valid island is open sea and takes no part in the vote when the picture is
    // shrunk.
    if (cell.island == sim::kNoIsland || cell.island >= world.islands.size()) return kSea;
    const sim::WorldIsland& island = world.islands[cell.island];
    const sim::IslandMap& map = island.map;
    // This test must come before the two lookups below, which need coordinates inside the island's
    // map.
    if (cell.x >= map.width || cell.y >= map.height) return kWater;
    const sim::MapCell& ground = map.ground_cell(cell.x, cell.y);
    const sim::MapCell& built = map.cell(cell.x, cell.y);
    const bool seen = sees(island, player);
    const sim::MapCell* piece = nullptr;
    std::uint8_t owner = 255;
    // An explored island shows what stands on it, in the owner's colour. The owner on the ground
    // layer goes before the one on the built layer.
    if (seen) {
        piece = &built;
        owner = ground.owner != 255 ? ground.owner : built.owner;
    } else {
        // On an unexplored island the ground is preferred to what is built on it, and the result
        // below is plain land, so the minimap gives no owner away.
        piece = ground.graphic != sim::MapCell::kEmpty ? &ground : &built;
    }
    if (piece->graphic == sim::MapCell::kEmpty) return kWater;
    const assets::BuildingType* type = sim::type_of_graphic(buildings, piece->graphic);
    if (type == nullptr || (type->kind >= kFirstWaterKind && type->kind <= kLastWaterKind)) return kWater;
    return seen ? owner_pixel(world, banners, owner) : kLand;
}

// The index counts pixels, not bytes: index 5 writes bytes 20 to 23.
void put(std::vector<std::uint8_t>& pixels, std::size_t index, const Pixel& pixel) {
    std::memcpy(pixels.data() + index * 4, pixel.data(), 4);
}

}  // namespace

// Draws every cell afresh and records the world's size and island count, which update_minimap()
// compares to notice a changed world. The round over the islands starts again at the first.
void Hud::build_minimap(const sim::World& world, const assets::BuildingTable& buildings,
                        const render::BannerTable& banners) {
    minimap_width = world.width;
    minimap_height = world.height;
    minimap_islands = world.islands.size();
    next_island = 0;
    // One factor is widened before multiplying, so the product is not cut to 32 bits.
    const std::size_t cells = static_cast<std::size_t>(world.width) * world.height;
    minimap_pixels.assign(cells * 4, 0);
    for (std::uint32_t y = 0; y < world.height; ++y) {
        for (std::uint32_t x = 0; x < world.width; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * world.width + x;
            put(minimap_pixels, index, cell_pixel(world, buildings, banners, player, world.cell(x, y)));
        }
    }
}

// Redraws the cells of one island and tells whether a pixel changed. It writes into the buffer
// that build_minimap() has sized, so that must have run before.
bool Hud::refresh_minimap_island(const sim::World& world, const assets::BuildingTable& buildings,
                                 const render::BannerTable& banners, std::uint64_t island) {
    if (island >= world.islands.size()) return false;
    const sim::WorldIsland& at = world.islands[island];
    // The island's edge is summed in 64 bits and cut to the smaller of the stored and the present
    // width, so neither the pixels nor the world are read outside their bounds. The bottom edge is
    // treated alike.
    const std::uint64_t right =
        std::min<std::uint64_t>(std::uint64_t{at.x} + at.map.width, std::min(minimap_width, world.width));
    const std::uint64_t bottom =
        std::min<std::uint64_t>(std::uint64_t{at.y} + at.map.height, std::min(minimap_height, world.height));
    bool changed = false;
    for (std::uint64_t y = at.y; y < bottom; ++y) {
        for (std::uint64_t x = at.x; x < right; ++x) {
            const sim::World::Cell& cell =
                world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            // The rectangle around an island can hold sea or cells of another island; those are
            // left alone.
            if (cell.island != island) continue;
            const Pixel pixel = cell_pixel(world, buildings, banners, player, cell);
            const std::size_t index = static_cast<std::size_t>(y * minimap_width + x);
            // Equal pixels are not counted as a change, which spares an upload when nothing looks
            // different.
            if (std::memcmp(minimap_pixels.data() + index * 4, pixel.data(), 4) == 0) continue;
            put(minimap_pixels, index, pixel);
            changed = true;
        }
    }
    return changed;
}

// To be called repeatedly: with n islands, a change on one of them reaches the pixels within n
// calls. A full rebuild asks for the upload at once, without waiting for the interval.
void Hud::update_minimap(const sim::World& world, const assets::BuildingTable& buildings,
                         const render::BannerTable& banners, std::uint64_t now) {
    if (minimap_rebuild || world.width != minimap_width || world.height != minimap_height ||
        world.islands.size() != minimap_islands) {
        build_minimap(world, buildings, banners);
        upload_time = now;
        minimap_upload = true;
        minimap_rebuild = false;
        minimap_changed = false;
        return;
    }
    if (minimap_islands != 0) {
        // With three islands the calls visit 0, 1, 2, and then 3 % 3 = 0 again.
        const std::uint64_t island = next_island % minimap_islands;
        next_island = island + 1;
        // The refresh stands left of the || so that it runs even when an earlier change is still
        // waiting for its upload.
        minimap_changed = refresh_minimap_island(world, buildings, banners, island) || minimap_changed;
    }
    // A change that comes too soon stays noted in minimap_changed, and a later call uploads it.
    if (minimap_changed && now >= upload_time + kUploadInterval) {
        upload_time = now;
        minimap_upload = true;
        minimap_changed = false;
    }
}

// Scales the picture to the given size. Each pixel is decided by a vote of the cells that fall on
// it, so narrow land does not depend on which single cell is sampled. An unusable size leaves an
// empty picture with zero width and height.
void Hud::shrink_minimap(int width, int height) {
    const bool usable = width > 0 && height > 0 && width <= kMaxShrunkSide && height <= kMaxShrunkSide &&
                        minimap_width != 0 && minimap_height != 0;
    shrunk_width = usable ? width : 0;
    shrunk_height = usable ? height : 0;
    minimap_shrunk.assign(
        static_cast<std::size_t>(shrunk_width) * static_cast<std::size_t>(shrunk_height) * 4, 0);
    if (!usable) return;
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t h = static_cast<std::uint64_t>(height);
    // The scale as a fixed-point number with 16 fraction bits. For 400 cells on 100 pixels it is
    // 6553600 / 400 = 16384, a quarter, so cells 4 to 7 fall on pixel 1.
    const std::uint64_t fx = (w << 16) / minimap_width;
    const std::uint64_t fy = (h << 16) / minimap_height;
    // Gives the half-open range of pixels under one cell. It is at least one pixel wide before the
    // cut to the limit, so that a shrunk cell still has a pixel to vote on.
    const auto span = [](std::uint64_t at, std::uint64_t factor, std::uint64_t limit) {
        const std::uint64_t first = (at * factor) >> 16;
        const std::uint64_t last = std::max(((at + 1) * factor) >> 16, first + 1);
        return std::pair{std::min(first, limit), std::min(last, limit)};
    };
    // Both directions must be at least 1:1. If just one grows, several cells can still share a
    // pixel and the vote is needed.
    if (fx >= (std::uint64_t{1} << 16) && fy >= (std::uint64_t{1} << 16)) {
        grow_minimap(w, h, fx, fy);
        return;
    }
    std::vector<std::int32_t> votes(w * h, 0);
    std::vector<std::uint32_t> candidate(w * h, 0);
    for (std::uint64_t y = 0; y < minimap_height; ++y) {
        const auto [top, bottom] = span(y, fy, h);
        for (std::uint64_t x = 0; x < minimap_width; ++x) {
            const std::size_t source = static_cast<std::size_t>(y * minimap_width + x);
            const std::uint8_t alpha = minimap_pixels[source * 4 + 3];
            if (alpha == 0) continue;
            const auto [left, right] = span(x, fx, w);
            for (std::uint64_t ty = top; ty < bottom; ++ty) {
                for (std::uint64_t tx = left; tx < right; ++tx) {
                    const std::size_t target = static_cast<std::size_t>(ty * w + tx);
                    if (alpha == 255) {
                        ++votes[target];
                        // The last opaque cell in reading order lends its colour; the vote decides
                        // between land and clear, not between owners.
                        candidate[target] = static_cast<std::uint32_t>(source);
                    } else {
                        --votes[target];
                    }
                }
            }
        }
    }
    for (std::size_t target = 0; target < votes.size(); ++target) {
        // A tie stays clear: two land and two water cells give 0. Two land and two sea cells give
        // 2, as sea does not vote, and the pixel is painted.
        if (votes[target] > 0)
            std::memcpy(minimap_shrunk.data() + target * 4, &minimap_pixels[candidate[target] * 4], 4);
    }
}

// Writes only opaque cells, and relies on shrink_minimap() having sized and cleared
// minimap_shrunk.
void Hud::grow_minimap(std::uint64_t w, std::uint64_t h, std::uint64_t fx, std::uint64_t fy) {
    // Grown both ways, each pixel lies under exactly one cell, so no cell
    // outvotes another: an opaque cell is repeated, any other leaves its
    // pixels clear. A row is made once and copied for the rows below it.
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
    for (std::uint64_t y = 0; y < minimap_height; ++y) {
        const std::uint64_t top = std::min((y * fy) >> 16, h);
        const std::uint64_t bottom = std::min(std::max(((y + 1) * fy) >> 16, top + 1), h);
        // A cell cut off entirely by the lower edge has no row to write.
        if (top >= bottom) continue;
        std::uint8_t* row = minimap_shrunk.data() + static_cast<std::size_t>(top) * row_bytes;
        for (std::uint64_t x = 0; x < minimap_width; ++x) {
            const std::size_t source = static_cast<std::size_t>(y * minimap_width + x);
            if (minimap_pixels[source * 4 + 3] != 255) continue;
            const std::uint64_t left = std::min((x * fx) >> 16, w);
            const std::uint64_t right = std::min(std::max(((x + 1) * fx) >> 16, left + 1), w);
            for (std::uint64_t tx = left; tx < right; ++tx)
                std::memcpy(row + tx * 4, &minimap_pixels[source * 4], 4);
        }
        for (std::uint64_t ty = top + 1; ty < bottom; ++ty)
            std::memcpy(minimap_shrunk.data() + static_cast<std::size_t>(ty) * row_bytes, row, row_bytes);
    }
}

// Finds the minimap's place on the screen from the layout's gadget. An empty rectangle means that
// there is no place for it, and minimap_tile() then accepts no point.
ui::Rect Hud::minimap_rect() const {
    if (!ctrl_panel) return {};
    const assets::Gadget* found = ctrl_panel->layout().find(kMinimapGadget);
    if (found == nullptr) return {};
    const double s = regions.scale;
    const std::int32_t w = halvkit::core::saturate_i32(found->size[0] * s);
    const std::int32_t h = halvkit::core::saturate_i32(found->size[1] * s);
    // A place that is no picture, or larger than the window, shows nothing.
    if (w <= 0 || h <= 0 || w > regions.screen.w || h > regions.screen.h) return {};
    const ui::Rect& side = regions.side_panel;
    // Under the editor's chrome the layout's position is not used: the picture is centred across
    // the side panel, 12 scaled pixels below its top. A 200 pixel picture in a 300 pixel panel
    // starts at 50.
    if (editing && editor_chrome) {
        return {halvkit::core::clamp_i32(std::int64_t{side.x} + (side.w - w) / 2),
                halvkit::core::clamp_i32(std::int64_t{side.y} + ui::to_pixels(12, s)), w, h};
    }
    return {halvkit::core::clamp_i32(std::int64_t{side.x} + ui::to_pixels(found->position[0], s)),
            halvkit::core::clamp_i32(std::int64_t{side.y} + ui::to_pixels(found->position[1], s)), w, h};
}

// Stays empty until a world with cells has been built, even where the layout has a place.
ui::Rect Hud::minimap_image() const {
    if (minimap_width == 0 || minimap_height == 0) return {};
    return minimap_rect();
}

// The reverse of the scaling, with fractions kept. On a picture 200 pixels wide starting at 10,
// for a world 500 cells wide, x = 110 gives 100 * 500 / 200 = 250.
std::optional<std::pair<double, double>> Hud::minimap_tile(int x, int y) const {
    const ui::Rect m = minimap_rect();
    if (minimap_width == 0 || minimap_height == 0 || m.w <= 0 || m.h <= 0) return std::nullopt;
    // The right and bottom edges are outside, and their sums are made in 64 bits against overflow.
    if (x < m.x || y < m.y || std::int64_t{x} >= std::int64_t{m.x} + m.w ||
        std::int64_t{y} >= std::int64_t{m.y} + m.h)
        return std::nullopt;
    const double tx = (static_cast<double>(x) - m.x) * minimap_width / m.w;
    const double ty = (static_cast<double>(y) - m.y) * minimap_height / m.h;
    if (tx < 0.0 || ty < 0.0 || tx >= minimap_width || ty >= minimap_height) return std::nullopt;
    return std::pair{tx, ty};
}

}  // namespace tavro::app
