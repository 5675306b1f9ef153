/*
 * Builds the draw commands for one view of the world, from the back rows to the front.
 * build_world_draw_list() first gathers the sprites of ships, buildings, land figures and effects
 * near the viewport, then draw_world_rows() sorts them and walks the tile rows. Each row adds its
 * ground, its row marks, its figures and then its tall pieces, so a figure stands on its ground
 * and behind what rises in front. Rows does the work per tile and leaves marks and edges in the
 * shared scratch, whose overlay and outline lists follow after the last row.
 */
#include "render/world_draw_list.h"

#include <algorithm>
#include <optional>

#include "render/animation.h"
#include "render/building_sprites.h"
#include "render/figure_sprites.h"
#include "render/ship_trail.h"
#include "render/tile_rows.h"
#include "sim/world/island_map.h"

namespace tavro::render {

namespace {

// 110 of 255, about 43 percent, so the ground still shows through the owner's colour.
constexpr std::uint8_t kOwnerAlpha = 110;

// Packs the island above bit 32, x above bit 16 and y below, so x and y must stay under 65536.
// Island 2, x 3, y 5 gives 0x200030005.
std::uint64_t mark_key(std::uint64_t island, std::uint64_t x, std::uint64_t y) {
    return island << 32 | x << 16 | y;
}

bool listed(const TintedTiles* tiles, std::uint32_t x, std::uint32_t y) {
    if (tiles == nullptr) return false;
    // The list must be sorted by x and then y, the order used here, or the search misses tiles.
    return std::binary_search(
        tiles->tiles.begin(), tiles->tiles.end(), TilePos{x, y},
        [](const TilePos& a, const TilePos& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
}

// The size has to fit a byte; tile widths are 64 or a smaller power of two.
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

constexpr assets::Rgba kEdgeColour{255, 230, 0, 255};
constexpr std::uint8_t kDimmed = 158;

// Water kinds that lighting counts as the sea: "MEER" to "MUENDUNG".
bool water_kind(std::int32_t kind) {
    return kind >= 19 && kind <= 22;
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
          frame_(rows::frame_of(view)),
          tile_width_(64 >> zoom_shift(view.zoom)),
          half_width_(32 >> zoom_shift(view.zoom)),
          drawer_(world, buildings, clock, layers.phases, layers.player, view.rotation, tile_width_),
          buildings_(buildings),
          cells_ok_(world.cells.size() == std::size_t{world.width} * world.height),
          islands_(world.islands.size()),
          dims_(layers.lighting != nullptr && layers.lighting->mode != TileLighting::off),
          tints_(layers.checker != nullptr || layers.tint != nullptr),
          lit_sea_(dims_ ? layers.lighting->lit_sea() : TileLighting::Box{}),
          outlined_(layers.lighting != nullptr ? layers.lighting->outline.bounds() : TileLighting::Box{}) {}

    // What the tile of grid index `index` shows; only for a tile that is not
    // open sea, so the grid is whole.
    ShownCell shown_at(std::size_t index) const { return drawer_.shown(world_.cells[index]); }

    // Whether the tile's cell names no island: open sea, most tiles of a view.
    // `index` is the tile's in the world's grid.
    bool open_sea(std::size_t index) const { return !cells_ok_ || world_.cells[index].island >= islands_; }

    // How many tiles of open sea follow one another from grid index `index`
    // on, `step` apart, counting that one and at most `most`.
    std::int64_t sea_length(std::int64_t index, std::int64_t step, std::int64_t most) const {
        // The caller has already found the first tile to be open sea, so counting starts at one.
        // The limit is tested before the grid is read, which keeps the index inside the row.
        std::int64_t run = 1;
        while (run < most && open_sea(static_cast<std::size_t>(index + run * step))) ++run;
        return run;
    }

    // Pass 0 of a tile of open sea: what tile() draws there, without the
    // island look-ups.
    void sea(std::uint32_t x, std::uint32_t y, std::int64_t ia, std::int64_t ib, std::int32_t left,
             std::int32_t base) {
        // The outline is asked for first because it is drawn even where the drawer gives no sea
        // piece.
        outline(x, y, ia, ib, left, base - drawer_.sea_lift());
        DrawCommand piece;
        if (!drawer_.sea(x, y, left, base, piece)) return;
        // Dimming comes before tinting, since tint() mixes its colour with the grey of a piece
        // that is already dimmed.
        if (dims_ && sea_dimmed(x, y)) dim(piece);
        out_.push_back(piece);
        if (tints_) tint(out_.size() - 1, x, y);
    }

    // Pass 0 of `count` tiles of open sea along a row from world tile `t`
    // on, as sea() draws each: the pieces in one go, the outline and the
    // lighting asked only where their boxes reach.
    void sea_run(TilePos t, rows::Step step, std::int64_t ia, std::int64_t ib, std::int32_t left,
                 std::int32_t base, std::int64_t count) {
        // The steps can be negative, so the sum is taken in signed 64 bits before it becomes a
        // tile coordinate.
        const auto x_at = [&](std::int64_t i) { return static_cast<std::uint32_t>(t.x + step.dx * i); };
        const auto y_at = [&](std::int64_t i) { return static_cast<std::uint32_t>(t.y + step.dy * i); };
        const auto left_at = [&](std::int64_t i) {
            return static_cast<std::int32_t>(left + 2 * half_width_ * i);
        };
        // Checker and tint have to be looked up tile by tile, so the run falls back to sea().
        // Along a row ia rises as ib falls, their sum being the row number.
        if (tints_) {
            for (std::int64_t i = 0; i < count; ++i) sea(x_at(i), y_at(i), ia + i, ib - i, left_at(i), base);
            return;
        }
        const Span outlined = span_in(outlined_, t, step, count);
        // The span only narrows the search; outline() still tests the exact shape on each tile.
        for (std::int64_t i = outlined.first; i < outlined.last; ++i) {
            outline(x_at(i), y_at(i), ia + i, ib - i, left_at(i), base - drawer_.sea_lift());
        }
        // The pieces are written straight into the grown vector. The pointer stays good because
        // nothing below appends to it; outlines go to the scratch.
        const std::size_t start = out_.size();
        out_.resize(start + static_cast<std::size_t>(count));
        DrawCommand* pieces = out_.data() + start;
        if (!drawer_.sea_run(t.x, t.y, step.dx, step.dy, left, 2 * half_width_, base,
                             static_cast<std::size_t>(count), pieces)) {
            // Without sea pieces the new entries are taken off again, or blank commands would be
            // left in the list.
            out_.resize(start);
            return;
        }
        if (!dims_) return;
        // Outside the box of lit sea every tile is dimmed.
        const Span lit = span_in(lit_sea_, t, step, count);
        // With 10 tiles and a lit span of [3, 6), tiles 0 to 2 and 6 to 9 are dimmed unasked and
        // only 3 to 5 go to the lighting.
        for (std::int64_t i = 0; i < lit.first; ++i) dim(pieces[i]);
        for (std::int64_t i = lit.first; i < lit.last; ++i) {
            if (layers_.lighting->dimmed(x_at(i), y_at(i), nullptr)) dim(pieces[i]);
        }
        // An empty span can have last below first, even below zero. Starting from the larger of
        // the two keeps the index in range and goes on where the first loop stopped.
        for (std::int64_t i = std::max(lit.first, lit.last); i < count; ++i) dim(pieces[i]);
    }

    // Pass 0 and the extras of one tile, or its tall pieces in pass 1.
    void tile(std::uint32_t x, std::uint32_t y, std::int64_t ia, std::int64_t ib, std::int32_t left,
              std::int32_t base, std::uint8_t pass, const ShownCell& chosen) {
        // Extras belong to pass 0 alone; a tall tile comes back in pass 1 and would otherwise get
        // its marks and edges twice.
        if (pass == 0) extras(x, y, ia, ib, chosen, left, base);
        const std::size_t start = out_.size();
        const TileSprites sprites = drawer_.tile(x, y, chosen, left, base, pass);
        for (std::uint8_t i = 0; i < sprites.count; ++i) out_.push_back(sprites.commands[i]);
        // Nothing was added, so the lighting and tint look-ups can be spared.
        if (out_.size() == start) return;
        if (dims_ && dimmed(x, y, chosen)) {
            for (std::size_t i = start; i < out_.size(); ++i) dim(out_[i]);
        }
        if (tints_) tint(start, x, y);
    }

    void figure(const FigureSprites& f) {
        for (std::uint8_t i = 0; i < f.count && i < f.commands.size(); ++i) {
            // Works on a copy, because dithering changes the command and the caller's figures are
            // read-only.
            DrawCommand c = f.commands[i];
            if (layers_.dither != nullptr && layers_.atlas != nullptr)
                layers_.dither->apply(c, *layers_.atlas);
            out_.push_back(c);
        }
    }

private:
    // The steps [first, last) of a run of `count` tiles from `t` that lie in
    // a box; none when last <= first.
    struct Span {
        std::int64_t first = 0;
        std::int64_t last = 0;
    };
    static Span span_in(const TileLighting::Box& box, TilePos t, rows::Step step, std::int64_t count) {
        Span s{0, count};
        // Solves low <= at ± i <= high for the step number i, which holds for steps of 1 or -1.
        // From 10 going down, a box of 4 to 8 gives [2, 7): step 2 lands on 8 and step 6 on 4.
        const auto axis = [&s](std::int64_t low, std::int64_t high, std::int64_t at, std::int32_t d) {
            s.first = std::max(s.first, d > 0 ? low - at : at - high);
            s.last = std::min(s.last, (d > 0 ? high - at : at - low) + 1);
        };
        axis(box.min_x, box.max_x, t.x, step.dx);
        axis(box.min_y, box.max_y, t.y, step.dy);
        // A box that starts past the run's end leaves all of it before the box.
        s.first = std::min(s.first, count);
        return s;
    }

    static void dim(DrawCommand& d) {
        // Only plain pieces are dimmed; one that already has a mode keeps it, so a second call
        // changes nothing.
        if (d.mode != 0) return;
        d.mode = 3;
        d.r = d.g = d.b = kDimmed;
        d.a = 255;
    }

    // The checker and tint of listed tiles on the pieces from `start` on.
    void tint(std::size_t start, std::uint32_t x, std::uint32_t y) {
        // The checker replaces the dimming and sets mode 5, which the tint below passes over. On a
        // tile in both lists the checker therefore wins.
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
                // A dimmed piece keeps its darkness by multiplying both colours: grey 158 with a
                // tint channel of 200 gives 158 * 200 / 255 = 123.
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

    // The neighbour of rotated tile (ia, ib) one step along `k`, as a world
    // tile; none off the world.
    std::optional<TilePos> neighbour(std::int64_t ia, std::int64_t ib, int k) const {
        // The index k is also the bit set in a command's edges, so this order and that of the edge
        // bits must agree. The steps are taken in the rotated grid, so an edge keeps its side of
        // the screen in every rotation.
        static constexpr std::int64_t kDa[4] = {-1, 0, 1, 0};
        static constexpr std::int64_t kDb[4] = {0, -1, 0, 1};
        const std::int64_t a = ia + kDa[k];
        const std::int64_t b = ib + kDb[k];
        // Tested while still signed, since -1 would become a huge number in the unsigned call
        // below.
        if (a < 0 || b < 0 || a >= frame_.a || b >= frame_.b) return std::nullopt;
        return rows::world_tile_of(view_, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
    }

    // The building layer's cell of a neighbour on the same island as an
    // explored tile, as shown() would choose it; null for any other.
    static const sim::MapCell* same_island_cell(const sim::World::Cell& there, const ShownCell& here) {
        // The explored tile must have an island, which extras() checks before it calls.
        if (there.island != here.at.island) return nullptr;
        const sim::IslandMap& map = here.island->map;
        if (there.x >= map.width || there.y >= map.height) return nullptr;
        return &map.cell(there.x, there.y);
    }

    // The edges of the outlined circle on a tile inside it.
    void outline(std::uint32_t x, std::uint32_t y, std::int64_t ia, std::int64_t ib, std::int32_t left,
                 std::int32_t lifted) {
        const TileLighting* lighting = layers_.lighting;
        // Without lighting the box is empty, and its test must come first because it keeps the
        // null pointer from being followed.
        if (!outlined_.contains(x, y) || !lighting->outline.contains(x, y)) return;
        std::uint8_t edges = 0;
        for (int k = 0; k < 4; ++k) {
            const std::optional<TilePos> n = neighbour(ia, ib, k);
            // A neighbour off the world counts as outside, so the outline closes along the map's
            // border.
            if (!n || !lighting->outline.contains(n->x, n->y)) edges |= static_cast<std::uint8_t>(1 << k);
        }
        if (edges != 0) edge(left, lifted, edges);
    }

    // Outline edges, foreign borders, owner colours and marks of a tile.
    void extras(std::uint32_t x, std::uint32_t y, std::int64_t ia, std::int64_t ib, const ShownCell& chosen,
                std::int32_t left, std::int32_t base) {
        const assets::BuildingType* type = chosen.type;
        // Marks and edges are raised by the same lift as the tile's surface, or by that of the sea
        // where no building type is shown.
        const std::int32_t lifted = base - (type != nullptr ? drawer_.lift(*type) : drawer_.sea_lift());
        outline(x, y, ia, ib, left, lifted);
        if (const TileLighting* lighting = layers_.lighting) {
            // Owner 255 marks a cell that gets no border, and the viewer's own cells are left out
            // too.
            if (lighting->foreign_borders && chosen.island != nullptr && !chosen.unexplored &&
                chosen.cell->owner != 255 && chosen.cell->owner != lighting->player) {
                std::uint8_t edges = 0;
                for (int k = 0; k < 4; ++k) {
                    const std::optional<TilePos> n = neighbour(ia, ib, k);
                    bool border = !n;
                    if (n) {
                        const sim::MapCell* other = same_island_cell(world_.cell(n->x, n->y), chosen);
                        // A different city is enough for a border, so two towns of one owner are
                        // divided as well. Off the world or off the island also counts as a
                        // border.
                        border = other == nullptr || other->owner != chosen.cell->owner ||
                                 other->city != chosen.cell->city;
                    }
                    if (border) edges |= static_cast<std::uint8_t>(1 << k);
                }
                if (edges != 0) edge(left, lifted, edges);
            }
        }
        // Owner colours and marks need a cell with something on it. Borders were handled above and
        // do not depend on the graphic.
        if (chosen.island == nullptr || chosen.cell->graphic == sim::MapCell::kEmpty) return;
        const sim::World::Cell& cell = chosen.at;
        if (!chosen.unexplored && layers_.show_owners && layers_.banners != nullptr &&
            chosen.cell->owner < world_.players.size()) {
            // The owner number leads to a player, whose colour number leads to a banner; both are
            // checked against their tables before use.
            const std::uint16_t banner = world_.players[chosen.cell->owner].colour;
            if (banner < layers_.banners->banners.size()) {
                assets::Rgba colour = layers_.banners->banners[banner].colour;
                colour.a = kOwnerAlpha;
                scratch_.row.push_back(diamond(DrawCommand::kFilled, left, lifted, colour, tile_width_));
            }
        }
        if (layers_.marks == nullptr || scratch_.marks.empty()) return;
        const std::uint64_t key = mark_key(cell.island, cell.x, cell.y);
        // Marks are sorted by key and then by list position, and searching with position 0 finds
        // the first of a key. If a tile is marked twice, the earlier mark is the one drawn.
        const auto it = std::lower_bound(scratch_.marks.begin(), scratch_.marks.end(),
                                         std::pair<std::uint64_t, std::uint32_t>{key, 0});
        if (it == scratch_.marks.end() || it->first != key) return;
        const TileMark& mark = (*layers_.marks)[it->second];
        const bool patterned = mark.patterned != 0;
        // A patterned mark that asks for the row goes under the figures and tall pieces; all
        // others go to the overlay, above the whole world.
        const DrawCommand d = diamond(patterned ? DrawCommand::kCheckered : DrawCommand::kFilled, left,
                                      lifted, mark.colour, tile_width_);
        (patterned && mark.in_row != 0 ? scratch_.row : scratch_.overlay).push_back(d);
    }

    // Edges are held back until after the last row, so buildings in front do not cover them.
    void edge(std::int32_t left, std::int32_t y, std::uint8_t edges) {
        DrawCommand d = diamond(DrawCommand::kOutline, left, y, kEdgeColour, tile_width_);
        d.edges = edges;
        scratch_.outline.push_back(d);
    }

    // Whether the lighting dims the tile: its cell (none for the sea and
    // water) and, for a building of several tiles that the viewer can see,
    // the building's whole area.
    bool dimmed(std::uint32_t x, std::uint32_t y, const ShownCell& chosen) const {
        // Stays null for sea, empty cells, untyped cells and water kinds, which are then all
        // judged as sea.
        const sim::MapCell* lit = nullptr;
        TileLighting::Footprint footprint{x, y, 1, 1};
        const sim::World::Cell& cell = chosen.at;
        if (chosen.island != nullptr && chosen.cell->graphic != sim::MapCell::kEmpty) {
            const assets::BuildingType* type = chosen.type;
            if (type != nullptr && !water_kind(type->kind)) {
                lit = chosen.cell;
                // An unexplored building is judged by this one tile, so its dimming does not give
                // away its full extent. The product is taken in 64 bits to avoid overflow.
                if (!chosen.unexplored && std::uint64_t{type->size_x} * type->size_y > 1) {
                    const sim::SubTile sub = chosen.island->map.sub_tile(buildings_, cell.x, cell.y);
                    if (sub.type != nullptr) {
                        // An odd rotation is a quarter turn and swaps the sides: a 2 by 3 building
                        // then covers 3 by 2 tiles.
                        const bool odd = (chosen.cell->rotation & 1) != 0;
                        footprint = TileLighting::Footprint{std::int64_t{chosen.island->x} + sub.x,
                                                            std::int64_t{chosen.island->y} + sub.y,
                                                            odd ? sub.type->size_y : sub.type->size_x,
                                                            odd ? sub.type->size_x : sub.type->size_y};
                    }
                }
            }
        }
        if (lit == nullptr) return sea_dimmed(x, y);
        return layers_.lighting->dimmed(x, y, lit, footprint);
    }

    // Whether the lighting dims the sea or water at (x, y); only tiles in the
    // box of lit sea need asking.
    bool sea_dimmed(std::uint32_t x, std::uint32_t y) const {
        return !lit_sea_.contains(x, y) || layers_.lighting->dimmed(x, y, nullptr);
    }

    // Members are initialised in this order, whatever the constructor's list says: drawer_ needs
    // tile_width_, and lit_sea_ needs dims_. The references tie a Rows object to the call that
    // made it.
    const sim::World& world_;
    const WorldLayers& layers_;
    DrawListScratch& scratch_;
    std::vector<DrawCommand>& out_;
    WorldView view_;
    rows::Frame frame_;
    std::int32_t tile_width_;
    std::int32_t half_width_;
    TileDrawer drawer_;
    const assets::BuildingTable& buildings_;
    bool cells_ok_;
    std::size_t islands_;
    bool dims_;   // the lighting dims some tiles
    bool tints_;  // some tiles are checkered or tinted
    TileLighting::Box lit_sea_;
    TileLighting::Box outlined_;  // round the outlined circle, empty without one
};

}  // namespace

void draw_world_rows(const sim::World& world, const assets::BuildingTable& buildings,
                     const AnimationClock& clock, const WorldView& view_in, const Viewport& viewport,
                     const WorldLayers& layers, std::span<const FigureSprites> figures,
                     std::vector<DrawCommand>& out, DrawListScratch& scratch) {
    // Cleared before the early returns, so a view without area gives an empty list and not the
    // last frame's.
    out.clear();
    if (viewport.width <= 0 || viewport.height <= 0) return;
    // The view's size is taken from the world, so that rotated tiles map onto the grid that is
    // really read.
    WorldView view = view_in;
    view.width = world.width;
    view.height = world.height;
    const unsigned shift = zoom_shift(view.zoom);
    // Full width, half width and half height of a tile in pixels: 64, 32 and 16 at shift 0, and
    // 16, 8 and 4 at shift 2.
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
    // Solves the base line r * hh + hw - 1 for the viewport's top. At shift 0 and a top of 191
    // this gives row 10, whose base line is 10 * 16 + 31 = 191.
    const std::int64_t first_row = std::max<std::int64_t>(0, rows::floor_div(vy - (hw - 1), hh));
    // Rows below the viewport are included as far as the tallest sprite can reach up into it. The
    // last row of the world is A + B - 2, where both rotated coordinates are at their highest.
    const std::int64_t last_row =
        std::min<std::int64_t>(frame.a + frame.b - 2, rows::floor_div(vy + vh + tw - hw + eh + 1, hh));
    if (last_row < first_row) return;

    // A row holds at most min(A, B) tiles, whatever the viewport claims.
    const std::int64_t columns = std::min((vw + ew) / hw + 2, 2 * std::min(frame.a, frame.b) + 2);
    // Columns are half a tile wide and a row fills every second one, so half of them hold tiles;
    // the extra eighth is room for further pieces. It is only an estimate, and the list still
    // grows when needed.
    out.reserve(
        static_cast<std::size_t>(std::max<std::int64_t>(0, columns * (last_row - first_row + 1) * 5 / 8)));

    scratch.order.clear();
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const FigureSprites& f = figures[i];
        // Figures without sprites or outside the drawn rows are dropped here, so the merge below
        // never has to step over them.
        if (f.count == 0 || f.row < first_row || f.row > last_row) continue;
        scratch.order.push_back(FigureKey{f.row, f.depth, static_cast<std::uint32_t>(i)});
    }
    // std::sort is not stable, so the index decides ties; otherwise figures of equal row and depth
    // could change places between frames.
    std::sort(scratch.order.begin(), scratch.order.end(), [](const FigureKey& a, const FigureKey& b) {
        if (a.row != b.row) return a.row < b.row;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.index < b.index;
    });
    scratch.marks.clear();
    if (layers.marks != nullptr) {
        for (std::size_t i = 0; i < layers.marks->size(); ++i) {
            const TileMark& m = (*layers.marks)[i];
            // The position in the list travels with the key, so extras() can get back to the mark
            // after sorting.
            scratch.marks.emplace_back(mark_key(m.island, m.x, m.y), static_cast<std::uint32_t>(i));
        }
        std::sort(scratch.marks.begin(), scratch.marks.end());
    }
    // The scratch outlives the call, so leftovers must go; clearing keeps its memory for the next
    // frame.
    scratch.row.clear();
    scratch.overlay.clear();
    scratch.outline.clear();

    Rows tiles(world, buildings, clock, view, layers, scratch, out);
    // Widened to the left by the widest sprite, since a piece that starts outside the viewport can
    // still reach into it.
    const std::int64_t c0 = rows::floor_div(vx - ew, hw);
    const std::int64_t c1 = rows::floor_div(vx + vw, hw);
    // Along a row the world tile, its grid index and its left edge move by
    // fixed steps, worked out once rather than tile by tile.
    const rows::Step step = rows::row_step(view);
    // One step changes both x and y, so the grid index can move backwards: a step of (1, -1) in a
    // world 100 wide gives -99.
    const std::int64_t index_step = std::int64_t{step.dy} * world.width + step.dx;
    const auto left_step = static_cast<std::int32_t>(2 * hw);
    // Runs on across the rows and is not reset, so each sorted figure is drawn once.
    std::size_t next = 0;
    for (std::int64_t r = first_row; r <= last_row; ++r) {
        // An empty range to begin with. A row without tiles in view skips the tile loop, but its
        // figures are still drawn.
        std::int64_t ia_first = 0;
        std::int64_t ia_last = -1;
        rows::tiles_of_row(frame, r, c0, c1, ia_first, ia_last);
        const auto base = static_cast<std::int32_t>(r * hh + hw - 1);
        // Pass 0 draws every tile of the row and notes those with a tall
        // piece; pass 1 comes back only to them.
        scratch.tall.clear();
        TilePos t = rows::world_tile_of(view, static_cast<std::uint32_t>(ia_first),
                                        static_cast<std::uint32_t>(r - ia_first));
        auto index = static_cast<std::int64_t>(std::size_t{t.y} * world.width + t.x);
        // Equals (B - 1 + ia - ib) * hw, as ib is r - ia. With B = 100, ia = 3 and r = 5 at shift
        // 0 this is (99 + 3 - 2) * 32 = 3200.
        auto left = static_cast<std::int32_t>((frame.b - 1 + 2 * ia_first - r) * hw);
        std::int64_t ia = ia_first;
        while (ia <= ia_last) {
            const std::int64_t ib = r - ia;
            if (!tiles.open_sea(static_cast<std::size_t>(index))) {
                const ShownCell shown = tiles.shown_at(static_cast<std::size_t>(index));
                tiles.tile(t.x, t.y, ia, ib, left, base, 0, shown);
                // What the tile shows is stored with it, so pass 1 need not choose it again.
                if (shown.tall()) scratch.tall.push_back(TallTile{t, ia, ib, left, shown});
                ++ia;
                index += index_step;
                left += left_step;
                // A negative step becomes a large unsigned number and the sum wraps back to the
                // right value: 7 + 0xFFFFFFFF = 6 in 32 bits.
                t.x += static_cast<std::uint32_t>(step.dx);
                t.y += static_cast<std::uint32_t>(step.dy);
                continue;
            }
            // A run of open sea, most of a view, goes in one step.
            const std::int64_t run = tiles.sea_length(index, index_step, ia_last - ia + 1);
            // Open sea is finished here; it is not noted as tall, so pass 1 does not visit it.
            tiles.sea_run(t, step, ia, ib, left, base, run);
            ia += run;
            index += run * index_step;
            left += static_cast<std::int32_t>(run) * left_step;
            t.x += static_cast<std::uint32_t>(step.dx * run);
            t.y += static_cast<std::uint32_t>(step.dy * run);
        }
        // Marks of the row go above its ground but below its figures, and the list is emptied so
        // that the next row does not repeat them.
        out.insert(out.end(), scratch.row.begin(), scratch.row.end());
        scratch.row.clear();
        // Figures come after the ground of their own row and before its tall pieces, which can
        // therefore cover them.
        while (next < scratch.order.size() && scratch.order[next].row <= r) {
            tiles.figure(figures[scratch.order[next].index]);
            ++next;
        }
        for (const TallTile& tall : scratch.tall) {
            tiles.tile(tall.at.x, tall.at.y, tall.ia, tall.ib, tall.left, base, 1, tall.shown);
        }
    }
    // Overlay marks lie above every row, and the outline edges above those.
    out.insert(out.end(), scratch.overlay.begin(), scratch.overlay.end());
    out.insert(out.end(), scratch.outline.begin(), scratch.outline.end());
}

void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view_in, const Viewport& viewport,
                           const WorldLayers& layers, std::vector<DrawCommand>& out,
                           DrawListScratch& scratch) {
    // Cleared even when no figures are gathered, since the list is passed on below in either case.
    scratch.figures.clear();
    if (layers.figures != nullptr && layers.atlas != nullptr && viewport.width > 0 && viewport.height > 0) {
        WorldView view = view_in;
        view.width = world.width;
        view.height = world.height;
        const double tw = 64 >> zoom_shift(view.zoom);
        const double ew = layers.extent.width;
        const double eh = layers.extent.height;
        // The margins allow for the largest sprite and a further tile, as this test only knows the
        // ground point and not the sprite's real size.
        const double left = viewport.x - ew - tw;
        const double right = static_cast<double>(viewport.x) + viewport.width + ew + tw;
        const double top = viewport.y - tw;
        const double bottom = static_cast<double>(viewport.y) + viewport.height + eh + 2 * tw;
        // Figures outside the view are left before their sprites are worked out.
        const auto seen = [&](double x, double y, double lift) {
            const Point p = world_pixel_of(view, x, y);
            // A raised figure is drawn above its ground point, so that point may lie further below
            // the view: a lift of 2 at tile width 64 adds 64 pixels. A negative lift must not
            // shrink the margin.
            return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom + std::max(0.0, lift) * tw / 2;
        };
        const auto keep = [&scratch](const FigureSprites& f) {
            if (f.count != 0) scratch.figures.push_back(f);
        };
        constexpr double kShipLift = 2.0;
        // Ships, building figures, land figures and effects are added in this order, which settles
        // ties of row and depth when they are sorted.
        for (const sim::Ship& ship : world.ships) {
            // Fine positions count 4096 to a tile, so 10240 is 2.5. Both at zero stands for no
            // fine position, and the ship is put at the middle of its tile.
            const bool fine = ship.fine_x != 0 || ship.fine_y != 0;
            const double x = fine ? ship.fine_x / 4096.0 : ship.x + 0.5;
            const double y = fine ? ship.fine_y / 4096.0 : ship.y + 0.5;
            if (!seen(x, y, kShipLift)) continue;
            ShipSprites parts;
            if (ship_sprites(ship, world, view, layers, clock.game_ms, parts)) keep(parts.figure());
        }
        // One buffer serves the three loops below; keep() copies it into the list before the next
        // figure overwrites it.
        FigureSprites f;
        if (layers.building_figures != nullptr) {
            for (const BuildingFigure& b : *layers.building_figures) {
                if (seen(b.x, b.y, b.height) &&
                    building_figure_sprites(b, world, buildings, view, layers, clock.game_ms, f))
                    keep(f);
            }
        }
        // Each list may be absent. Land figures carry their animation frame with them, so no clock
        // is passed.
        for (const std::vector<FigureInstance>* list : layers.land_figures) {
            if (list == nullptr) continue;
            for (const FigureInstance& instance : *list) {
                if (seen(instance.x, instance.y, instance.height) &&
                    land_figure_sprites(instance, world, view, layers, f))
                    keep(f);
            }
        }
        // Effects are timed by real_ms, while ships and building figures follow game_ms.
        if (layers.effects != nullptr) {
            for (const EffectFigure& e : *layers.effects) {
                if (seen(e.x, e.y, e.height) &&
                    effect_figure_sprites(e, world, view, layers, clock.real_ms, f))
                    keep(f);
            }
        }
    }
    draw_world_rows(world, buildings, clock, view_in, viewport, layers, scratch.figures, out, scratch);
}

void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                           const WorldLayers& layers, std::vector<DrawCommand>& out) {
    // The scratch lasts for this call only, so its buffers are allocated anew; a caller that draws
    // every frame does better to keep one and use the overload above.
    DrawListScratch scratch;
    build_world_draw_list(world, buildings, clock, view, viewport, layers, out, scratch);
}

void build_world_draw_list(const sim::World& world, const assets::BuildingTable& buildings,
                           const AnimationClock& clock, const WorldView& view, const Viewport& viewport,
                           SpriteExtent extent, std::vector<DrawCommand>& out) {
    // The layers are made from the sprite extent alone, for callers that have no other layers to
    // pass.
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
