#include "render/world_draw_list.h"

#include <algorithm>

#include "render/animation.h"
#include "render/building_sprites.h"
#include "render/tile_rows.h"
#include "sim/island_map.h"

namespace tavro::render {

namespace {

constexpr std::uint8_t kOwnerAlpha = 110;

std::uint64_t mark_key(std::uint64_t island, std::uint64_t x, std::uint64_t y) {
    return island << 32 | x << 16 | y;
}

bool listed(const TintedTiles* tiles, std::uint32_t x, std::uint32_t y) {
    if (tiles == nullptr) return false;
    return std::binary_search(
        tiles->tiles.begin(), tiles->tiles.end(), TilePos{x, y},
        [](const TilePos& a, const TilePos& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
}

DrawCommand diamond(std::uint32_t sprite, std::int32_t x, std::int32_t y, assets::Rgba colour,
                    std::int32_t size) {
    DrawCommand c;
    c.sprite = sprite;
    c.x = x;
    c.y = y;
    c.r = colour.r;
    c.g = colour.g;
    c.b = colour.b;
    c.a = colour.a;
    c.size = static_cast<std::uint8_t>(size);
    return c;
}

// Everything one call needs, worked out once.
class Rows {
public:
    Rows(const sim::World& world, const assets::BuildingTable& buildings, const AnimationClock& clock,
         const WorldView& view, const WorldLayers& layers, DrawListScratch& scratch,
         std::vector<DrawCommand>& out)
        : world_(world),
          layers_(layers),
          scratch_(scratch),
          out_(out),
          view_(view),
          tile_width_(64 >> zoom_shift(view.zoom)),
          half_width_(32 >> zoom_shift(view.zoom)),
          drawer_(world, buildings, clock, layers.phases, layers.player, view.rotation, tile_width_),
          buildings_(buildings),
          cells_ok_(world.cells.size() == std::size_t{world.width} * world.height) {}

    // Pass 0 and the extras of one tile, or its tall pieces in pass 1.
    void tile(std::uint32_t x, std::uint32_t y, std::int32_t left, std::int32_t base, std::uint8_t pass) {
        const sim::World::Cell cell = cells_ok_ ? world_.cell(x, y) : sim::World::Cell{};
        if (pass == 0) extras(cell, left, base);
        const std::size_t start = out_.size();
        const TileSprites sprites = drawer_.tile(x, y, cell, left, base, pass);
        for (std::uint8_t i = 0; i < sprites.count; ++i) out_.push_back(sprites.commands[i]);
        if (out_.size() == start) return;
        if (listed(layers_.checker, x, y)) {
            const assets::Rgba c = layers_.checker->colour;
            for (std::size_t i = start; i < out_.size(); ++i) {
                DrawCommand& d = out_[i];
                if (d.mode != 0 && d.mode != 3) continue;
                d.mode = 5;
                d.r = c.r, d.g = c.g, d.b = c.b, d.a = c.a;
            }
        }
        if (listed(layers_.tint, x, y)) {
            const assets::Rgba c = layers_.tint->colour;
            for (std::size_t i = start; i < out_.size(); ++i) {
                DrawCommand& d = out_[i];
                if (d.mode == 3) {
                    d.r = static_cast<std::uint8_t>(d.r * c.r / 255);
                    d.g = static_cast<std::uint8_t>(d.g * c.g / 255);
                    d.b = static_cast<std::uint8_t>(d.b * c.b / 255);
                    d.a = c.a;
                    d.mode = 4;
                } else if (d.mode == 0) {
                    d.r = c.r, d.g = c.g, d.b = c.b, d.a = c.a;
                    d.mode = 4;
                }
            }
        }
    }

    void figure(const FigureSprites& f) {
        for (std::uint8_t i = 0; i < f.count && i < f.commands.size(); ++i) {
            DrawCommand c = f.commands[i];
            if (layers_.dither != nullptr && layers_.atlas != nullptr)
                layers_.dither->apply(c, *layers_.atlas);
            out_.push_back(c);
        }
    }

private:
    // Owner colours and marks of a land tile.
    void extras(const sim::World::Cell& cell, std::int32_t left, std::int32_t base) {
        const sim::WorldIsland* island = drawer_.island_of(cell);
        if (island == nullptr) return;
        const bool unexplored = drawer_.unexplored(*island);
        const sim::MapCell* chosen = &island->map.cell(cell.x, cell.y);
        if (unexplored) {
            const sim::MapCell& ground = island->map.ground_cell(cell.x, cell.y);
            if (ground.graphic != sim::MapCell::kEmpty) chosen = &ground;
        }
        if (chosen->graphic == sim::MapCell::kEmpty) return;
        const assets::BuildingType* type = sim::type_of_graphic(buildings_, chosen->graphic);
        const std::int32_t y = base - (type != nullptr ? drawer_.lift(*type) : 0);
        if (!unexplored && layers_.show_owners && layers_.banners != nullptr &&
            chosen->owner < world_.players.size()) {
            const std::uint16_t banner = world_.players[chosen->owner].colour;
            if (banner < layers_.banners->banners.size()) {
                assets::Rgba colour = layers_.banners->banners[banner].colour;
                colour.a = kOwnerAlpha;
                scratch_.row.push_back(diamond(DrawCommand::kFilled, left, y, colour, tile_width_));
            }
        }
        if (layers_.marks == nullptr || scratch_.marks.empty()) return;
        const std::uint64_t key = mark_key(cell.island, cell.x, cell.y);
        const auto it = std::lower_bound(scratch_.marks.begin(), scratch_.marks.end(),
                                         std::pair<std::uint64_t, std::uint32_t>{key, 0});
        if (it == scratch_.marks.end() || it->first != key) return;
        const TileMark& mark = (*layers_.marks)[it->second];
        const bool patterned = mark.patterned != 0;
        const DrawCommand d = diamond(patterned ? DrawCommand::kCheckered : DrawCommand::kFilled, left, y,
                                      mark.colour, tile_width_);
        (patterned && mark.in_row != 0 ? scratch_.row : scratch_.overlay).push_back(d);
    }

    const sim::World& world_;
    const WorldLayers& layers_;
    DrawListScratch& scratch_;
    std::vector<DrawCommand>& out_;
    WorldView view_;
    std::int32_t tile_width_;
    std::int32_t half_width_;
    TileDrawer drawer_;
    const assets::BuildingTable& buildings_;
    bool cells_ok_;
};

}  // namespace

void draw_world_rows(const sim::World& world, const assets::BuildingTable& buildings,
                     const AnimationClock& clock, const WorldView& view_in, const Viewport& viewport,
                     const WorldLayers& layers, std::span<const FigureSprites> figures,
                     std::vector<DrawCommand>& out, DrawListScratch& scratch) {
    out.clear();
    if (viewport.width <= 0 || viewport.height <= 0) return;
    WorldView view = view_in;
    view.width = world.width;
    view.height = world.height;
    const unsigned shift = zoom_shift(view.zoom);
    const std::int64_t tw = 64 >> shift;
    const std::int64_t hw = 32 >> shift;
    const std::int64_t hh = 16 >> shift;
    const std::int64_t vx = viewport.x;
    const std::int64_t vy = viewport.y;
    const std::int64_t vw = viewport.width;
    const std::int64_t vh = viewport.height;
    const std::int64_t ew = layers.extent.width;
    const std::int64_t eh = layers.extent.height;
    const rows::Frame frame = rows::frame_of(view);
    const std::int64_t first_row = std::max<std::int64_t>(0, rows::floor_div(vy - (hw - 1), hh));
    const std::int64_t last_row =
        std::min<std::int64_t>(frame.a + frame.b - 2, rows::floor_div(vy + vh + tw - hw + eh + 1, hh));
    if (last_row < first_row) return;

    // A row holds at most min(A, B) tiles, whatever the viewport claims.
    const std::int64_t columns = std::min((vw + ew) / hw + 2, 2 * std::min(frame.a, frame.b) + 2);
    out.reserve(
        static_cast<std::size_t>(std::max<std::int64_t>(0, columns * (last_row - first_row + 1) * 5 / 8)));

    scratch.order.clear();
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const FigureSprites& f = figures[i];
        if (f.count == 0 || f.row < first_row || f.row > last_row) continue;
        scratch.order.push_back(FigureKey{f.row, f.depth, static_cast<std::uint32_t>(i)});
    }
    std::sort(scratch.order.begin(), scratch.order.end(), [](const FigureKey& a, const FigureKey& b) {
        if (a.row != b.row) return a.row < b.row;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.index < b.index;
    });
    scratch.marks.clear();
    if (layers.marks != nullptr) {
        for (std::size_t i = 0; i < layers.marks->size(); ++i) {
            const TileMark& m = (*layers.marks)[i];
            scratch.marks.emplace_back(mark_key(m.island, m.x, m.y), static_cast<std::uint32_t>(i));
        }
        std::sort(scratch.marks.begin(), scratch.marks.end());
    }
    scratch.row.clear();
    scratch.overlay.clear();
    scratch.outline.clear();

    Rows tiles(world, buildings, clock, view, layers, scratch, out);
    const std::int64_t c0 = rows::floor_div(vx - ew, hw);
    const std::int64_t c1 = rows::floor_div(vx + vw, hw);
    std::size_t next = 0;
    for (std::int64_t r = first_row; r <= last_row; ++r) {
        std::int64_t ia_first = 0;
        std::int64_t ia_last = -1;
        rows::tiles_of_row(frame, r, c0, c1, ia_first, ia_last);
        const auto base = static_cast<std::int32_t>(r * hh + hw - 1);
        for (const std::uint8_t pass : {std::uint8_t{0}, std::uint8_t{1}}) {
            for (std::int64_t ia = ia_first; ia <= ia_last; ++ia) {
                const std::int64_t ib = r - ia;
                const TilePos t =
                    rows::world_tile_of(view, static_cast<std::uint32_t>(ia), static_cast<std::uint32_t>(ib));
                const auto left = static_cast<std::int32_t>((frame.b - 1 + ia - ib) * hw);
                tiles.tile(t.x, t.y, left, base, pass);
            }
            if (pass == 1) break;
            out.insert(out.end(), scratch.row.begin(), scratch.row.end());
            scratch.row.clear();
            while (next < scratch.order.size() && scratch.order[next].row <= r) {
                tiles.figure(figures[scratch.order[next].index]);
                ++next;
            }
        }
    }
    out.insert(out.end(), scratch.overlay.begin(), scratch.overlay.end());
    out.insert(out.end(), scratch.outline.begin(), scratch.outline.end());
}

void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                           const WorldLayers& layers, std::vector<DrawCommand>& out,
                           DrawListScratch& scratch) {
    // The figure passes (ships, building figures, land figures, effects) fill
    // this list once figures have sprites; until then the world is its ground
    // and buildings.
    scratch.figures.clear();
    draw_world_rows(world, buildings, clock, view, viewport, layers, scratch.figures, out, scratch);
}

void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                           const WorldLayers& layers, std::vector<DrawCommand>& out) {
    DrawListScratch scratch;
    build_world_draw_list(world, buildings, clock, view, viewport, layers, out, scratch);
}

void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                           SpriteExtent extent, std::vector<DrawCommand>& out) {
    build_world_draw_list(world, buildings, clock, view, viewport, WorldLayers(extent), out);
}

std::vector<DrawCommand> build_world_draw_list(const sim::World& world,
                                               const assets::BuildingTable& buildings,
                                               const AnimationClock& clock, const WorldView& view,
                                               const Viewport& viewport, SpriteExtent extent) {
    std::vector<DrawCommand> out;
    build_world_draw_list(world, buildings, clock, view, viewport, extent, out);
    return out;
}

}  // namespace tavro::render
