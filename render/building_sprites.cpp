/*
 * Turns map cells and their building types into sprite numbers, places them as draw commands and
 * can paint such a list into a picture. A cell's graphic leads to its type, the type and its state
 * to a frame, and building_sprite() joins graphic, quarter turn and frame into one number.
 * TileDrawer does this for world tiles, with production records and a clock; build_draw_list()
 * does it for one island from a plain time counter. A command's y is the sprite's bottom edge, and
 * command order alone decides what covers what.
 */
#include "render/building_sprites.h"

#include <algorithm>
#include <map>
#include <string>

#include "render/animation.h"
#include "sim/world/island_map.h"

namespace tavro::render {

namespace hc = halvkit::core;

namespace {

constexpr std::int32_t kMarket = 7;
// Sprite numbers above this are the diamonds; no atlas holds that many sprites.
constexpr std::uint64_t kLastSprite = DrawCommand::kCheckered - 1;

// Clamps before narrowing, so a 64-bit sum that is too large ends at the last plain sprite number
// instead of wrapping round to an unrelated sprite.
std::uint32_t sprite_number(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min(value, kLastSprite));
}

std::uint64_t frames_of(const assets::BuildingType& type) {
    return type.anim_count;
}

// (ia, ib) of a frame of size a_extent × b_extent → cell (x, y) of a grid w × h.
void cell_of(std::uint8_t rotation, std::uint32_t w, std::uint32_t h, std::uint32_t ia, std::uint32_t ib,
             std::uint32_t& x, std::uint32_t& y) {
    // At an odd turn ia runs along h and ib along w, so the caller swaps the extents. With w = 3,
    // h = 2 and rotation 1, (0, 0) gives cell (0, 1) and (1, 2) gives cell (2, 0). The
    // subtractions are unsigned and hold only while ia and ib are below their extents.
    switch (rotation & 3) {
        case 0:
            x = ia;
            y = ib;
            break;
        case 1:
            x = ib;
            y = h - 1 - ia;
            break;
        case 2:
            x = w - 1 - ia;
            y = h - 1 - ib;
            break;
        default:
            x = w - 1 - ib;
            y = ia;
            break;
    }
}

}  // namespace

std::uint32_t building_sprite(const sim::MapCell& cell, const assets::BuildingType& type, std::uint64_t frame,
                              std::uint8_t rotation) {
    // The cell's own turn and the view's add up modulo 4: a cell at 3 in a view at 2 shows turn 1.
    // The frame is not reduced here, so the callers below pass one that is already under the frame
    // count.
    std::uint64_t sprite =
        cell.graphic +
        std::uint64_t{static_cast<std::uint8_t>((cell.rotation + rotation) & 3)} * type.rotations;
    if (frames_of(type) >= 2) sprite += frame * type.anim_add;
    return sprite_number(sprite);
}

std::uint32_t default_frame(const sim::MapCell& cell, const assets::BuildingType& type,
                            std::uint32_t clock_frame) {
    const std::uint64_t n = frames_of(type);
    if (n < 2) return 0;
    // Summed in 64 bits so that a clock near the 32-bit limit does not wrap before the remainder.
    // Clock 5 and stage 2 with 4 frames give frame 3.
    return static_cast<std::uint32_t>((std::uint64_t{clock_frame} + cell.stage) % n);
}

bool has_production_animation(const assets::BuildingType& type) {
    return type.production_kind >= 1 && type.production_kind <= kMarket && type.anim_count >= 2;
}

std::uint32_t production_frame(const assets::BuildingType& type, std::uint32_t clock_frame,
                               const sim::Production* production, std::optional<std::uint8_t> phase) {
    const std::uint64_t n = frames_of(type);
    if (n < 2) return 0;
    if (type.production_kind == kMarket) {
        const std::uint64_t v = production != nullptr ? production->work : 0;
        // Spreads work from 0 to 512 over frames 0 to n - 1; the added 256 rounds to the nearest.
        // With 5 frames, work 256 gives (4 × 256 + 256) >> 9 = 2 and work 512 gives 4. Larger
        // values stay at the last frame.
        return static_cast<std::uint32_t>(std::min(n - 1, ((n - 1) * v + 256) >> 9));
    }
    if (type.store_anim_flag) {
        if (production == nullptr || type.max_store == 0) return 0;
        const std::uint64_t capacity = type.max_store;
        const std::uint64_t stock = production->output;
        // Half the capacity is added to round to the nearest: with 4 frames and a capacity of 10,
        // stock 5 gives (15 + 5) / 10 = 2 and stock 1 gives 0. Stock above the capacity stays at
        // the last frame.
        return static_cast<std::uint32_t>(std::min(n - 1, ((n - 1) * stock + capacity / 2) / capacity));
    }
    if (production == nullptr) return static_cast<std::uint32_t>(clock_frame % n);
    const std::uint64_t base = phase ? *phase : production->phase;
    const bool working = production->on == 1 && production->rate != 0;
    // Only a working building adds the clock to its phase; an idle one holds still. With 4 frames,
    // phase 3 and clock 6 the frame is 1 while working and 3 while idle.
    return static_cast<std::uint32_t>((base + (working ? clock_frame : 0)) % n);
}

std::uint8_t phase_after_change(const assets::BuildingType& type, std::uint8_t phase, std::uint8_t step,
                                bool backwards) {
    if (frames_of(type) < 2) return 0;
    // Phases stay within 0 to 15, so stepping back wraps: 2 less 5 is -3, and -3 & 15 is 13. This
    // also keeps them clear of 255, which means no phase in TileDrawer's list. Backwards,
    // anim_cont_flag plays no part.
    if (backwards) return static_cast<std::uint8_t>((phase - step) & 15);
    return type.anim_cont_flag ? static_cast<std::uint8_t>((phase + step) & 15) : 0;
}

std::uint32_t animated_sprite(const sim::MapCell& cell, const assets::BuildingType* type, std::uint64_t frame,
                              std::uint8_t rotation) {
    if (type == nullptr) return cell.graphic;
    const std::uint64_t n = frames_of(*type);
    return building_sprite(cell, *type, n < 2 ? 0 : (cell.stage + frame) % n, rotation);
}

std::uint32_t sprite_for_cell(const sim::MapCell& cell, const assets::BuildingType* type,
                              const RenderOptions& options) {
    if (type == nullptr) return cell.graphic;
    const std::uint64_t n = frames_of(*type);
    // Unlike animated_sprite(), this adds the type's own anim_frame: time 6, anim_frame 1 and
    // stage 2 with 4 frames give frame 1.
    const std::uint64_t frame = n < 2 ? 0 : (std::uint64_t{options.time} + type->anim_frame + cell.stage) % n;
    return building_sprite(cell, *type, frame, options.rotation);
}

// Only pointers are kept, so the world, table, clock and phases must outlive the drawer. The sea's
// frame is read once here, while other types ask the clock at each draw; a drawer therefore serves
// one animation time.
TileDrawer::TileDrawer(const sim::World& world, const assets::BuildingTable& buildings,
                       const AnimationClock& clock, const std::vector<std::uint8_t>* phases,
                       std::uint8_t player, std::uint8_t rotation, std::int32_t tile_width)
    : world_(&world),
      buildings_(&buildings),
      clock_(&clock),
      phases_(phases),
      player_(player),
      rotation_(static_cast<std::uint8_t>(rotation & 3)),
      tile_width_(tile_width) {
    const std::int32_t sea = buildings.sea_resource;
    if (sea >= 0 && static_cast<std::size_t>(sea) < buildings.types.size()) {
        sea_ = &buildings.types[static_cast<std::size_t>(sea)];
        sea_frame_ = clock.frame(*sea_);
        sea_lift_ = lift(*sea_);
    }
}

std::int32_t TileDrawer::lift(const assets::BuildingType& type) const {
    return static_cast<std::int32_t>(std::int64_t{tile_width_} * type.pos_offset / 64);
}

const sim::WorldIsland* TileDrawer::island_of(const sim::World::Cell& world_cell) const {
    if (world_cell.island >= world_->islands.size()) return nullptr;
    const sim::WorldIsland& island = world_->islands[world_cell.island];
    const sim::IslandMap& map = island.map;
    if (world_cell.x >= map.width || world_cell.y >= map.height) return nullptr;
    const std::size_t cells = std::size_t{map.width} * map.height;
    // Both layers must hold exactly width × height cells, because shown() and tile() index them
    // later without a size check of their own.
    if (map.cells.size() != cells || map.ground.size() != cells) return nullptr;
    return &island;
}

bool TileDrawer::unexplored(const sim::WorldIsland& island) const {
    return player_ != sim::kNoPlayer && (player_ >= island.explored.size() || !island.explored[player_]);
}

DrawCommand TileDrawer::cell(const sim::MapCell& map_cell, std::int32_t px, std::int32_t py,
                             std::uint16_t island, const sim::IslandMap* map, std::uint32_t cell_x,
                             std::uint32_t cell_y) const {
    return piece(map_cell, sim::type_of_graphic(*buildings_, map_cell.graphic), px, py, island, map, cell_x,
                 cell_y);
}

DrawCommand TileDrawer::piece(const sim::MapCell& map_cell, const assets::BuildingType* type, std::int32_t px,
                              std::int32_t py, std::uint16_t island, const sim::IslandMap* map,
                              std::uint32_t cell_x, std::uint32_t cell_y) const {
    DrawCommand command;
    command.x = px;
    if (type == nullptr) {
        command.sprite = map_cell.graphic;
        command.y = py;
        return command;
    }
    std::uint32_t frame = 0;
    if (island != sim::kNoIsland && map != nullptr && has_production_animation(*type)) {
        const sim::Production* record = nullptr;
        // The record is asked for by the origin cell that sub_tile() finds, not by the cell being
        // drawn, so tiles with the same origin share one record.
        const sim::SubTile origin = map->sub_tile(*buildings_, cell_x, cell_y);
        if (origin.type != nullptr) {
            record = world_->production(island, static_cast<std::uint16_t>(origin.x),
                                        static_cast<std::uint16_t>(origin.y));
        }
        std::optional<std::uint8_t> phase;
        if (record != nullptr && phases_ != nullptr) {
            // The phase list runs parallel to the world's productions, so the record's distance
            // from the vector's start is its index; the record must point into that vector. A list
            // too short or an entry of 255 leaves the phase unset, and production_frame() then
            // uses the record's own.
            const auto index = static_cast<std::size_t>(record - world_->productions.data());
            if (index < phases_->size() && (*phases_)[index] != 255) phase = (*phases_)[index];
        }
        frame = production_frame(*type, clock_->frame(*type), record, phase);
    } else {
        frame = default_frame(map_cell, *type, clock_->frame(*type));
    }
    command.sprite = building_sprite(map_cell, *type, frame, rotation_);
    command.y = py - lift(*type);
    return command;
}

ShownCell TileDrawer::shown(const sim::World::Cell& world_cell) const {
    ShownCell s;
    s.at = world_cell;
    s.island = island_of(world_cell);
    if (s.island == nullptr) return s;
    const sim::IslandMap& map = s.island->map;
    s.cell = &map.cell(world_cell.x, world_cell.y);
    s.unexplored = unexplored(*s.island);
    if (s.unexplored) {
        const sim::MapCell& ground = map.ground_cell(world_cell.x, world_cell.y);
        // With empty ground, from_ground stays false, and tile() treats the building layer's cell
        // as on a found island, production frame included.
        if (ground.graphic != sim::MapCell::kEmpty) {
            s.cell = &ground;
            s.from_ground = true;
        }
    }
    if (s.cell->graphic != sim::MapCell::kEmpty) s.type = sim::type_of_graphic(*buildings_, s.cell->graphic);
    return s;
}

TileSprites TileDrawer::tile(std::uint32_t x, std::uint32_t y, const sim::World::Cell& world_cell,
                             std::int32_t px, std::int32_t py, std::uint8_t pass) const {
    return tile(x, y, shown(world_cell), px, py, pass);
}

bool TileDrawer::sea(std::uint32_t x, std::uint32_t y, std::int32_t px, std::int32_t py,
                     DrawCommand& piece) const {
    if (sea_ == nullptr) return false;
    piece.sprite = sea_sprite(*sea_, y, x, sea_frame_);
    piece.x = px;
    piece.y = py - sea_lift_;
    return true;
}

bool TileDrawer::sea_run(std::uint32_t x, std::uint32_t y, std::int32_t dx, std::int32_t dy, std::int32_t px,
                         std::int32_t dpx, std::int32_t py, std::size_t count, DrawCommand* pieces) const {
    if (sea_ == nullptr) return false;
    const std::int32_t lifted = py - sea_lift_;
    // The frame sea_sprite() picks, y + 3x + frame modulo the frames, moves
    // by dy + 3dx a tile: kept as a running remainder, not divided anew. Sea
    // of one frame or none stays at its first.
    const std::uint64_t frames = std::max<std::uint64_t>(sea_->anim_count, 1);
    // A C++ remainder takes the sign of the dividend, so n is added to bring the step into 0 to n
    // - 1. With 8 frames, dx = -1 and dy = 0 move by -3, a step of 5: from phase 2 come 7 and 4,
    // the same as -1 and -4 modulo 8.
    const auto along = static_cast<std::int64_t>(dy) + 3 * static_cast<std::int64_t>(dx);
    const auto n = static_cast<std::int64_t>(frames);
    const auto step = static_cast<std::uint64_t>((along % n + n) % n);
    std::uint64_t phase = (std::uint64_t{y} + 3 * std::uint64_t{x} + sea_frame_) % frames;
    for (std::size_t i = 0; i < count; ++i) {
        pieces[i].sprite = sprite_number(sea_->gfx + phase * sea_->anim_add);
        pieces[i].x = px + static_cast<std::int32_t>(i) * dpx;
        pieces[i].y = lifted;
        phase += step;
        // Phase and step are both below frames, so one subtraction is enough to bring the sum back
        // into range.
        if (phase >= frames) phase -= frames;
    }
    return true;
}

TileSprites TileDrawer::tile(std::uint32_t x, std::uint32_t y, const ShownCell& shown, std::int32_t px,
                             std::int32_t py, std::uint8_t pass) const {
    TileSprites out;
    if (!shown.drawn()) {
        if (pass == 0 && sea(x, y, px, py, out.commands[0])) out.count = 1;
        return out;
    }
    const sim::MapCell& chosen = *shown.cell;
    const assets::BuildingType* type = shown.type;
    // The piece on show picks the pass for the whole tile, so the ground under a tall building
    // waits for pass 1 and is drawn just before it.
    if (pass != (shown.tall() ? 1 : 0)) return out;
    if (shown.from_ground) {
        DrawCommand& piece = out.commands[out.count++];
        piece.x = px;
        if (type == nullptr) {
            piece.sprite = chosen.graphic;
            piece.y = py;
        } else {
            piece.sprite =
                building_sprite(chosen, *type, default_frame(chosen, *type, clock_->frame(*type)), rotation_);
            piece.y = py - lift(*type);
        }
        return out;
    }
    const sim::IslandMap& map = shown.island->map;
    const sim::World::Cell& at = shown.at;
    if (type != nullptr && type->ground_flag) {
        const sim::MapCell& ground = map.ground_cell(at.x, at.y);
        if (ground.graphic != sim::MapCell::kEmpty) {
            // Passing kNoIsland and no map turns the production look-up off, so the ground does
            // not take its frame from the building standing on it.
            out.commands[out.count++] = cell(ground, px, py, sim::kNoIsland, nullptr, 0, 0);
        }
    }
    out.commands[out.count++] = piece(chosen, type, px, py, at.island, &map, at.x, at.y);
    return out;
}

std::uint32_t sea_sprite(const assets::BuildingType& type, std::uint64_t a, std::uint64_t b,
                         std::uint64_t frame) {
    // Also catches a type without frames, which would make the remainder below divide by zero.
    if (type.anim_count < 2) return sprite_number(type.gfx);
    return sprite_number(type.gfx + ((a + 3 * b + frame) % type.anim_count) * type.anim_add);
}

std::vector<DrawCommand> build_draw_list(const sim::IslandMap& map, const assets::BuildingTable& buildings,
                                         const RenderOptions& options) {
    std::vector<DrawCommand> out;
    const std::size_t cells = std::size_t{map.width} * map.height;
    if (map.width == 0 || map.height == 0 || map.cells.size() != cells || map.ground.size() != cells) {
        return out;
    }
    const unsigned shift = std::min<unsigned>(options.zoom, 2);
    const std::int64_t hw = 32 >> shift;
    const std::int64_t hh = 16 >> shift;
    const std::int64_t tw = 64 >> shift;
    const bool odd = (options.rotation & 1) != 0;
    const std::int64_t a_extent = odd ? map.height : map.width;
    const std::int64_t b_extent = odd ? map.width : map.height;
    out.reserve(cells * 5 / 4);
    const auto lift = [tw](const assets::BuildingType* type) {
        return type == nullptr ? 0 : tw * type->pos_offset / 64;
    };
    const auto add = [&](const sim::MapCell& cell, std::int64_t x, std::int64_t base) {
        const assets::BuildingType* type = sim::type_of_graphic(buildings, cell.graphic);
        DrawCommand command;
        command.sprite = sprite_for_cell(cell, type, options);
        command.x = static_cast<std::int32_t>(x);
        command.y = static_cast<std::int32_t>(base - lift(type));
        out.push_back(command);
    };
    for (std::int64_t row = 0; row <= a_extent + b_extent - 2; ++row) {
        // A row is the diagonal ia + ib = row, and these bounds keep ib within 0 to b_extent - 1.
        // With extents 3 and 2, row 2 runs over ia 1 to 2, the cells (1, 1) and (2, 0).
        const std::int64_t ia_first = std::max<std::int64_t>(0, row - b_extent + 1);
        const std::int64_t ia_last = std::min(row, a_extent - 1);
        // Tall pieces follow the flat ones of their row, so a flat neighbour cannot cover them,
        // while the next row still goes over both.
        for (const bool tall : {false, true}) {
            for (std::int64_t ia = ia_first; ia <= ia_last; ++ia) {
                const std::int64_t ib = row - ia;
                std::uint32_t x = 0;
                std::uint32_t y = 0;
                cell_of(options.rotation, map.width, map.height, static_cast<std::uint32_t>(ia),
                        static_cast<std::uint32_t>(ib), x, y);
                const sim::MapCell& cell = map.cell(x, y);
                if (cell.graphic == sim::MapCell::kEmpty) continue;
                const assets::BuildingType* type = sim::type_of_graphic(buildings, cell.graphic);
                if ((type != nullptr && type->high_flag) != tall) continue;
                const std::int64_t px = (ia - ib) * hw;
                // The bottom edge before any lift: at zoom 0, row 0 ends at 31 and row 1 at 47.
                const std::int64_t base = row * hh + hw - 1;
                if (type != nullptr && type->ground_flag) {
                    const sim::MapCell& ground = map.ground_cell(x, y);
                    if (ground.graphic != sim::MapCell::kEmpty) add(ground, px, base);
                }
                add(cell, px, base);
            }
        }
    }
    return out;
}

hc::Result<RgbaImage> rasterize(const std::vector<DrawCommand>& commands, const assets::SpriteSheet& sheet,
                                const assets::Palette& palette, assets::Rgba background,
                                std::uint32_t* missing) {
    // Failed sprites are kept too, as empty entries, so each number is tried once. Entries of a
    // std::map stay in place when others are added, which keeps the returned pointers valid
    // through both passes.
    std::map<std::uint32_t, std::optional<assets::IndexedImage>> decoded;
    const auto sprite = [&](std::uint32_t number) -> const assets::IndexedImage* {
        auto it = decoded.find(number);
        if (it == decoded.end()) {
            std::optional<assets::IndexedImage> image;
            if (number < sheet.sprites.size()) {
                auto result = sheet.decode(number, 0);
                if (result.ok()) image = std::move(result).value();
            }
            it = decoded.emplace(number, std::move(image)).first;
        }
        return it->second ? &*it->second : nullptr;
    };
    std::uint32_t lost = 0;
    std::int64_t left = 0, right = 0, top = 0, bottom = 0;
    bool any = false;
    for (const DrawCommand& c : commands) {
        const assets::IndexedImage* image = sprite(c.sprite);
        if (image == nullptr) {
            // Counts commands, not sprites: one undecodable sprite used three times adds 3.
            ++lost;
            continue;
        }
        const std::int64_t l = c.x;
        const std::int64_t r = l + image->width;
        const std::int64_t t = std::int64_t{c.y} - image->height;
        const std::int64_t b = c.y;
        if (!any) {
            left = l, right = r, top = t, bottom = b;
            any = true;
        } else {
            left = std::min(left, l), right = std::max(right, r), top = std::min(top, t),
            bottom = std::max(bottom, b);
        }
    }
    // Written before the size test, so the caller gets the count even when the picture is refused.
    if (missing != nullptr) *missing = lost;
    RgbaImage picture;
    if (!any || left >= right || top >= bottom) return picture;
    const std::int64_t width = right - left;
    const std::int64_t height = bottom - top;
    // At 4 bytes a pixel, a square of 23170 pixels a side still passes and one of 23171 is
    // refused.
    if (width * height * 4 >= (std::int64_t{1} << 31)) {
        return hc::Error{hc::ErrorKind::limit, "a picture of " + std::to_string(width) + " x " +
                                                   std::to_string(height) + " pixels is too large"};
    }
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    picture.pixels.resize(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = background.r;
        picture.pixels[i + 1] = background.g;
        picture.pixels[i + 2] = background.b;
        picture.pixels[i + 3] = background.a;
    }
    for (const DrawCommand& c : commands) {
        const assets::IndexedImage* image = sprite(c.sprite);
        if (image == nullptr) continue;
        // Moves the measured box's top left corner to (0, 0). The box was built from these same
        // images, so the pixels written below fall inside the buffer.
        const std::int64_t x0 = std::int64_t{c.x} - left;
        const std::int64_t y0 = std::int64_t{c.y} - image->height - top;
        for (std::uint32_t row = 0; row < image->height; ++row) {
            for (std::uint32_t column = 0; column < image->width; ++column) {
                const std::size_t at = std::size_t{row} * image->width + column;
                if (image->opaque[at] == 0) continue;
                const assets::Rgba& colour = palette.colours[image->pixels[at]];
                std::uint8_t* p =
                    picture.pixels.data() + 4 * static_cast<std::size_t>((y0 + row) * width + x0 + column);
                p[0] = colour.r;
                p[1] = colour.g;
                p[2] = colour.b;
                p[3] = 255;
            }
        }
    }
    return picture;
}

}  // namespace tavro::render
