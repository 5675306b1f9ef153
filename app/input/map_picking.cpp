/*
 * Turns a mouse position into the unit, building, island or sea tile under it, and hands the
 * result to the HUD as a selection or to the host as an editor pick. Screen positions become world
 * pixels for tests against what was drawn, or ground tiles through the camera. Where drawn
 * graphics give no answer, units fall back on estimated boxes and buildings on the ground tile.
 * Both unit_at_drawn and building_tile_at have the host write into the shared list hits, so a
 * result taken from it has to be copied out before the next lookup.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "app/hud/hud.h"
#include "app/input/map_input.h"
#include "app/screen/game_state.h"
#include "assets/building_table.h"
#include "sim/forces/destroyable.h"
#include "sim/paths/catchment.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::app {
namespace {

// Values of a soldier's activity. units_in leaves out soldiers in either state, so they can't be
// picked or boxed.
constexpr std::uint8_t kDying = 3;
constexpr std::uint8_t kDead = 4;
// Sea, surf and the surf's corners never hide a unit.
constexpr std::int32_t kSea = 19;
constexpr std::int32_t kSurf = 20;
constexpr std::int32_t kSurfCorner = 21;
// Fixed-point steps in one tile. A ship with fine_x 6144 stands at 6144 / 4096 = 1.5, the middle
// of tile column 1.
constexpr double kFine = 4096.0;

bool is_water(const assets::BuildingType& type) {
    return type.kind == kSea || type.kind == kSurf || type.kind == kSurfCorner;
}

// Whether the player (255: everything seen) has discovered the island.
bool discovered(const sim::WorldIsland& island, std::uint8_t player) {
    // A player number past the end of the explored list counts as not having seen the island,
    // which also keeps the index in range.
    return player == 255 || (player < island.explored.size() && island.explored[player]);
}

// Whether the building's origin lies on the island's map.
bool origin_inside(const sim::IslandMap& map, const sim::SubTile& sub) {
    // Has to hold before map.cell is asked for the origin, as the editor's filter does.
    return sub.x < map.width && sub.y < map.height;
}

// What a click selects: crafts, farms, mines, pastures, hunters, fishers,
// markets and Kontors; houses, shipyards, military and public buildings up
// to the castle; the headquarters.
bool selectable_kind(std::int32_t production_kind) {
    // Kinds 0, 9 to 12, 28, 29 and those above 30 are refused. building_tile_at then goes on to
    // the next tile under the pointer, so such a building doesn't block one behind it.
    return (production_kind >= 1 && production_kind <= 8) ||
           (production_kind >= 13 && production_kind <= 27) || production_kind == 30;
}

}  // namespace

std::optional<render::TilePos> MapInput::tile_at_mouse() const {
    // The modal check sits here and not in tile_at, which answers for any coordinates whatever the
    // HUD shows.
    if (parts.hud != nullptr && parts.hud->modal()) return std::nullopt;
    return tile_at(mouse_x, mouse_y);
}

std::optional<BuildTool::Spot> MapInput::spot_at_mouse() const {
    const sim::World* w = world();
    const std::optional<render::TilePos> tile = tile_at_mouse();
    // The ground tile can lie outside the world, so both bounds are checked before the cell is
    // read.
    if (w == nullptr || !tile || tile->x >= w->width || tile->y >= w->height) return std::nullopt;
    const sim::World::Cell& cell = w->cell(tile->x, tile->y);
    // An island index past the end of the list marks a cell that belongs to no island;
    // editor_pick_at_mouse reads the same case as sea.
    if (cell.island >= w->islands.size()) return std::nullopt;
    return BuildTool::Spot{cell.island, cell.x, cell.y};
}

std::optional<ui::UnitRef> MapInput::unit_at_mouse() const {
    if (parts.hud != nullptr && parts.hud->modal()) return std::nullopt;
    return unit_at(mouse_x, mouse_y);
}

// Two earlier selections matter here: previous decides the repeat count, while the one the HUD
// holds now decides whether the serial stays.
void MapInput::select_building_at_mouse(const Selection& previous) {
    Hud* hud = parts.hud;
    const sim::World* w = world();
    if (hud == nullptr || w == nullptr) return;
    // The island index needs no check in this filter, because building_tile_at compares it with
    // the island list before calling accept.
    const auto selectable = [w](std::uint16_t island, const sim::SubTile& sub) {
        return sub.type != nullptr && origin_inside(w->islands[island].map, sub) &&
               selectable_kind(sub.type->production_kind);
    };
    const std::optional<render::TileHit> hit = building_tile_at(mouse_x, mouse_y, selectable);
    if (!hit) {
        Selection none;
        // A click on nothing also draws a new serial, so the serial changes even if nothing was
        // selected before.
        none.serial = ++hud->selection_serial;
        hud->selection = none;
        return;
    }
    const sim::IslandMap& map = w->islands[hit->island].map;
    // The hit names the clicked cell, the sub-tile the building's origin. Storing the origin makes
    // clicks on different cells of one building compare equal below.
    const sim::SubTile sub = map.sub_tile(parts.buildings, hit->cell_x, hit->cell_y);
    Selection next;
    next.kind = Selection::Kind::building;
    next.island = hit->island;
    next.x = static_cast<std::uint16_t>(sub.x);
    next.y = static_cast<std::uint16_t>(sub.y);
    const auto same = [&next](const Selection& other) {
        return other.kind == Selection::Kind::building && other.island == next.island && other.x == next.x &&
               other.y == next.y && other.ship == 0;
    };
    // The count goes 65534, 65535, 1. It skips 0 when it wraps, so a repeated click can't look
    // like a first one.
    if (same(previous))
        next.repeat = previous.repeat == 65535 ? 1 : static_cast<std::uint16_t>(previous.repeat + 1);
    // Compare before the next line overwrites hud->selection. The same building keeps its serial;
    // a different one takes the next number.
    next.serial = same(hud->selection) ? hud->selection.serial : ++hud->selection_serial;
    hud->selection = next;
    if (hud->mode == kOptionsPage) set_mode(kInformationPage);
    if (sub.type->raw == 0) return;
    // A farm opens the build menu on the field that feeds it.
    (void)field_for_raw(parts.buildings, sub.type->raw,
                        [hud](std::uint32_t id) { return hud->build_panel && hud->build_panel->show(id); });
}

// Tries the unit first, then a building, then the bare tile, and returns after the first pick it
// sends. A position with no ground tile under it sends nothing.
void MapInput::editor_pick_at_mouse() {
    const sim::World* w = world();
    if (w == nullptr) return;
    EditorPick pick;
    if (const std::optional<ui::UnitRef> unit = unit_at(mouse_x, mouse_y)) {
        pick.kind = unit->kind == ui::UnitRef::kSoldier ? EditorPick::unit : EditorPick::ship;
        pick.id = unit->id;
        parts.host.editor_pick(pick);
        return;
    }
    // The order of the tests matters: the type is checked for null before it is dereferenced, and
    // the origin for range before its cell is read. City 255 means the cell belongs to no city.
    const auto pickable = [w](std::uint16_t island, const sim::SubTile& sub) {
        if (sub.type == nullptr || !sim::destroyable(*sub.type, true)) return false;
        const sim::IslandMap& map = w->islands[island].map;
        if (!origin_inside(map, sub)) return false;
        // A tree belongs to the editor's picks only inside a city.
        return sub.type->kind != sim::building_kind::kForest || map.cell(sub.x, sub.y).city != 255;
    };
    if (const std::optional<render::TileHit> hit = building_tile_at(mouse_x, mouse_y, pickable)) {
        const sim::SubTile sub =
            w->islands[hit->island].map.sub_tile(parts.buildings, hit->cell_x, hit->cell_y);
        pick.kind = EditorPick::building;
        pick.index = hit->island;
        // These are cells of the island's own map, with the island in index. The sea and island
        // picks further down carry world tiles in the same two fields.
        pick.x = static_cast<std::int32_t>(sub.x);
        pick.y = static_cast<std::int32_t>(sub.y);
        parts.host.editor_pick(pick);
        return;
    }
    const std::optional<render::TilePos> tile = tile_at_mouse();
    if (!tile) return;
    pick.x = static_cast<std::int32_t>(tile->x);
    pick.y = static_cast<std::int32_t>(tile->y);
    // Sea is the default and also stands for tiles beyond the world's edge. It becomes an island
    // only if the cell names one in the list.
    pick.kind = EditorPick::sea;
    if (tile->x < w->width && tile->y < w->height && w->cell(tile->x, tile->y).island < w->islands.size()) {
        pick.kind = EditorPick::island;
        pick.index = w->cell(tile->x, tile->y).island;
    }
    parts.host.editor_pick(pick);
}

// Floor keeps pixels left of or above the origin in step. With scale 2 and origin 10, x = -13
// gives -1.5 and so pixel -2, where a plain cast would give -1 and make pixel 0 twice as wide as
// its neighbours.
std::pair<std::int64_t, std::int64_t> MapInput::world_pixel(double x, double y) const {
    double ox = 0.0;
    double oy = 0.0;
    parts.camera.screen_origin(ox, oy);
    const double s = parts.camera.scale;
    return {static_cast<std::int64_t>(std::floor((x + ox) / s)),
            static_cast<std::int64_t>(std::floor((y + oy) / s))};
}

std::optional<render::TilePos> MapInput::tile_at(double x, double y) const {
    const sim::World* w = world();
    if (w == nullptr) return std::nullopt;
    const std::uint8_t seen_by = player();
    const render::Zoom zoom = parts.camera.view.zoom;
    const assets::BuildingTable* buildings = &parts.buildings;
    // The camera asks for the height of candidate tiles through this callback, so raised ground is
    // matched with its elevation, as this player sees it at this zoom.
    return parts.camera.ground_tile_at_screen(x, y, [w, buildings, seen_by, zoom](render::TilePos tile) {
        return render::tile_elevation(*w, buildings, seen_by, tile.x, tile.y, zoom);
    });
}

// Builds the mapping from the centres of three tiles. Tile (0, 0) has its centre at 0.5, hence the
// subtraction: wx = 1.5, wy = 0.5 lands exactly on the centre of tile (1, 0).
std::pair<double, double> MapInput::screen_of(double wx, double wy) const {
    const render::WorldView& view = parts.camera.view;
    std::int64_t x00 = 0, y00 = 0, x10 = 0, y10 = 0, x01 = 0, y01 = 0;
    render::world_tile_center(view, 0, 0, x00, y00);
    render::world_tile_center(view, 1, 0, x10, y10);
    render::world_tile_center(view, 0, 1, x01, y01);
    const double px = static_cast<double>(x00) + static_cast<double>(x10 - x00) * (wx - 0.5) +
                      static_cast<double>(x01 - x00) * (wy - 0.5);
    const double py = static_cast<double>(y00) + static_cast<double>(y10 - y00) * (wx - 0.5) +
                      static_cast<double>(y01 - y00) * (wy - 0.5);
    double sx = 0.0;
    double sy = 0.0;
    parts.camera.world_to_screen(px, py, sx, sy);
    return {sx, sy};
}

// The box on the screen is the union of the unit's sprite bounds. Without prepared graphics,
// sprites or any bounds, it is estimated from the unit's position and the zoom.
std::optional<MapInput::Box> MapInput::unit_box(const ui::UnitRef& unit) const {
    const sim::World* w = world();
    if (w == nullptr) return std::nullopt;
    const double s = parts.camera.scale;
    if (const ZoomGraphics* graphics = parts.host.graphics(); graphics != nullptr && graphics->prepared) {
        if (const std::optional<UnitSprites> sprites = parts.host.unit_sprites(unit)) {
            double ox = 0.0;
            double oy = 0.0;
            parts.camera.screen_origin(ox, oy);
            std::optional<Box> box;
            // Only the first count commands belong to the unit, and the minimum keeps the loop
            // inside the array.
            const std::size_t count = std::min<std::size_t>(sprites->count, sprites->commands.size());
            for (std::size_t i = 0; i < count; ++i) {
                const auto bounds =
                    render::command_bounds(sprites->commands[i], graphics->prepared->graphics.atlas);
                if (!bounds) continue;
                // The reverse of world_pixel: scale first, then take off the screen origin.
                const Box part{bounds->x * s - ox, bounds->y * s - oy, bounds->width * s, bounds->height * s};
                if (!box) {
                    box = part;
                    continue;
                }
                const double left = std::min(box->x, part.x);
                const double top = std::min(box->y, part.y);
                const double right = std::max(box->x + box->width, part.x + part.width);
                const double bottom = std::max(box->y + box->height, part.y + part.height);
                box = Box{left, top, right - left, bottom - top};
            }
            if (box) return box;
        }
    }
    const std::optional<ui::WorldPoint> at = ui::unit_position(*w, unit);
    if (!at) return std::nullopt;
    const auto [sx, sy] = screen_of(at->x, at->y);
    // With zoom shift 1 and scale 2, b is 32 * 2 = 64. A soldier's box is then 28.8 wide and 48
    // high, from 43.2 above the position to 4.8 below it.
    const double b = static_cast<double>(64u >> render::zoom_shift(parts.camera.view.zoom)) * s;
    if (unit.kind == ui::UnitRef::kSoldier) {
        const double width = 0.45 * b;
        const double height = 0.75 * b;
        return Box{sx - width / 2.0, sy - 0.9 * height, width, height};
    }
    const double width = 1.4 * b;
    const double height = 1.5 * b;
    return Box{sx - width / 2.0, sy - 0.85 * height, width, height};
}

// The corners may come in any order. Each candidate carries the area of its box inside the
// rectangle, cut to whole square pixels, so a thin overlap is listed with area 0. Ships come
// before soldiers in the result.
std::vector<ui::UnitCandidate> MapInput::units_in(double x0, double y0, double x1, double y1) const {
    std::vector<ui::UnitCandidate> found;
    const sim::World* w = world();
    if (w == nullptr) return found;
    const double left = std::min(x0, x1);
    const double right = std::max(x0, x1);
    const double top = std::min(y0, y1);
    const double bottom = std::max(y0, y1);
    // How far outside the rectangle a position may lie before the unit is dropped. Zoom shift 1
    // and scale 2 give 256 screen pixels.
    const double t =
        static_cast<double>(256u >> render::zoom_shift(parts.camera.view.zoom)) * parts.camera.scale;
    // Positions map to the screen affinely: only units near the rectangle
    // have their boxes built.
    // Named, not bound: the fuzz build's clang cannot capture structured bindings.
    const auto a = screen_of(0.0, 0.0);
    const auto b = screen_of(1.0, 0.0);
    const auto c = screen_of(0.0, 1.0);
    const double ax = a.first, ay = a.second, bx = b.first, by = b.second, cx = c.first, cy = c.second;
    const auto consider = [&](const ui::UnitRef& unit, double wx, double wy) {
        // Point a is the corner (0, 0) and not a tile centre, so no half tile is taken off here as
        // in screen_of.
        const double sx = ax + (bx - ax) * wx + (cx - ax) * wy;
        const double sy = ay + (by - ay) * wx + (cy - ay) * wy;
        if (sx < left - t || sx > right + t || sy < top - t || sy > bottom + t) return;
        const std::optional<Box> box = unit_box(unit);
        if (!box) return;
        const double width = std::min(right, box->x + box->width) - std::max(left, box->x);
        const double height = std::min(bottom, box->y + box->height) - std::max(top, box->y);
        // Boxes that merely touch the rectangle's edge don't count, and a rectangle without width
        // or height finds nothing.
        if (width <= 0.0 || height <= 0.0) return;
        found.push_back({unit, static_cast<std::int64_t>(width * height)});
    };
    for (const sim::Ship& ship : w->ships) {
        if (ship.sunk) continue;
        consider(ui::UnitRef{ui::UnitRef::kShip, ship.id}, ship.fine_x / kFine, ship.fine_y / kFine);
    }
    for (const sim::Soldier& soldier : w->soldiers) {
        if (soldier.activity == kDying || soldier.activity == kDead) continue;
        consider(ui::UnitRef{ui::UnitRef::kSoldier, soldier.id}, soldier.x / kFine, soldier.y / kFine);
    }
    return found;
}

// Trade carts are kept among the ships, so the reference's kind can't tell them apart and the
// figure has to be looked up. A ship id the world doesn't know stays in the list.
std::vector<ui::UnitCandidate> MapInput::without_carts(std::vector<ui::UnitCandidate> candidates) const {
    const sim::World* w = world();
    if (w == nullptr) return candidates;
    std::erase_if(candidates, [w](const ui::UnitCandidate& c) {
        if (c.unit.kind != ui::UnitRef::kShip) return false;
        const sim::Ship* ship = w->ship(c.unit.id);
        return ship != nullptr && ship->figure == sim::Ship::kTradeCart;
    });
    return candidates;
}

std::optional<ui::UnitRef> MapInput::unit_at(double x, double y) const {
    const ZoomGraphics* graphics = parts.host.graphics();
    // The pixel test needs the atlas and the hit mask of the prepared graphics; until they exist,
    // the closest box decides.
    if (graphics != nullptr && graphics->prepared) return unit_at_drawn(x, y);
    return unit_at_nearest(x, y);
}

// Narrows the units by their boxes, keeps those with a sprite pixel under the pointer, takes the
// one drawn last, and drops it if a building covers it.
std::optional<ui::UnitRef> MapInput::unit_at_drawn(double x, double y) const {
    const sim::World* w = world();
    const ZoomGraphics* graphics = parts.host.graphics();
    if (w == nullptr || graphics == nullptr || !graphics->prepared) return std::nullopt;
    const render::WorldGraphics& drawn = graphics->prepared->graphics;
    const render::SpriteHitMask& mask = graphics->prepared->hit_mask;
    const auto [px, py] = world_pixel(x, y);
    struct Best {
        ui::UnitRef unit;
        std::int32_t a = 0;
        std::int32_t b = 0;
    };
    std::optional<Best> best;
    // The point is widened to one pixel because units_in rejects an empty rectangle.
    for (const ui::UnitCandidate& candidate : units_in(x, y, x + 1.0, y + 1.0)) {
        const std::optional<UnitSprites> sprites = parts.host.unit_sprites(candidate.unit);
        if (!sprites) continue;
        const std::size_t count = std::min<std::size_t>(sprites->count, sprites->commands.size());
        bool hit = false;
        for (std::size_t i = 0; i < count && !hit; ++i) {
            hit = render::command_hit(sprites->commands[i], drawn.atlas, mask, px, py);
        }
        if (!hit) continue;
        const bool land = candidate.unit.kind == ui::UnitRef::kSoldier;
        // The larger key_a wins, then the larger key_b, then a soldier over a ship. If a ship and
        // a soldier both have keys (12, 3), the soldier is taken; on a full tie the unit found
        // first stays.
        if (!best || std::tuple(sprites->key_a, sprites->key_b, land) >
                         std::tuple(best->a, best->b, best->unit.kind == ui::UnitRef::kSoldier)) {
            best = Best{candidate.unit, sprites->key_a, sprites->key_b};
        }
    }
    if (!best) return std::nullopt;
    // A building drawn over the unit hides it.
    parts.host.tiles_at_pixel(static_cast<int>(px), static_cast<int>(py), hits);
    // Only the first hit with a building type other than water is judged; the break ends the
    // search there.
    for (const render::TileHit& hit : hits) {
        if (hit.island >= w->islands.size()) continue;
        const sim::IslandMap& map = w->islands[hit.island].map;
        if (hit.cell_x >= map.width || hit.cell_y >= map.height) continue;
        const sim::SubTile sub = map.sub_tile(parts.buildings, hit.cell_x, hit.cell_y);
        if (sub.type == nullptr || is_water(*sub.type)) continue;
        // With key_a 20, a tile in row 21 hides the unit, one in row 20 does so only if it is
        // tall, and one in row 19 leaves it visible.
        if (hit.row > best->a || (hit.row == best->a && hit.tall != 0)) return std::nullopt;
        break;
    }
    return best->unit;
}

std::optional<ui::UnitRef> MapInput::unit_at_nearest(double x, double y) const {
    const sim::World* w = world();
    if (w == nullptr) return std::nullopt;
    // Gives the pointer a reach of three unscaled pixels to each side.
    const double r = 3.0 * parts.camera.scale;
    struct Choice {
        ui::UnitRef unit;
        double d = 0.0;
        bool own = false;
    };
    std::optional<Choice> best;
    for (const ui::UnitCandidate& candidate : units_in(x - r, y - r, x + r, y + r)) {
        const std::optional<Box> box = unit_box(candidate.unit);
        if (!box) continue;
        const double dx = box->x + box->width / 2.0 - x;
        const double dy = box->y + box->height / 2.0 - y;
        const bool land = candidate.unit.kind == ui::UnitRef::kSoldier;
        // The squared distance to the box centre, with a bonus that puts soldiers before ships. A
        // soldier 50 pixels away scores 2500 - 1000000 = -997500 and beats a ship right under the
        // pointer, which scores 0.
        const double d = dx * dx + dy * dy - (land ? 1000000.0 : 0.0);
        const bool own = ui::unit_owner(*w, candidate.unit) == player();
        // Ownership outranks distance, so the player's own ship wins over a foreign soldier in
        // spite of the soldier's bonus.
        if (!best || (own && !best->own) || (own == best->own && d < best->d)) {
            best = Choice{candidate.unit, d, own};
        }
    }
    if (!best) return std::nullopt;
    return best->unit;
}

// Returns the first drawn tile that is discovered, inside its map and accepted by the filter. If
// none qualifies, the ground tile gets the same tests, so the filter can rely on a valid island
// index either way.
std::optional<render::TileHit> MapInput::building_tile_at(double x, double y,
                                                          const BuildingFilter& accept) const {
    const sim::World* w = world();
    if (w == nullptr) return std::nullopt;
    const std::uint8_t seen_by = player();
    if (const ZoomGraphics* graphics = parts.host.graphics(); graphics != nullptr) {
        const auto [px, py] = world_pixel(x, y);
        parts.host.tiles_at_pixel(static_cast<int>(px), static_cast<int>(py), hits);
        for (const render::TileHit& hit : hits) {
            if (hit.island >= w->islands.size()) continue;
            const sim::WorldIsland& island = w->islands[hit.island];
            if (!discovered(island, seen_by)) continue;
            if (hit.cell_x >= island.map.width || hit.cell_y >= island.map.height) continue;
            if (accept(hit.island, island.map.sub_tile(parts.buildings, hit.cell_x, hit.cell_y))) return hit;
        }
    }
    const std::optional<render::TilePos> tile = tile_at(x, y);
    if (!tile || tile->x >= w->width || tile->y >= w->height) return std::nullopt;
    const sim::World::Cell& cell = w->cell(tile->x, tile->y);
    if (cell.island >= w->islands.size()) return std::nullopt;
    const sim::WorldIsland& island = w->islands[cell.island];
    if (!discovered(island, seen_by)) return std::nullopt;
    if (!accept(cell.island, island.map.sub_tile(parts.buildings, cell.x, cell.y))) return std::nullopt;
    render::TileHit hit;
    hit.x = tile->x;
    hit.y = tile->y;
    hit.island = cell.island;
    hit.cell_x = cell.x;
    hit.cell_y = cell.y;
    // This hit comes from the ground and has no drawn row; the lowest value sorts it behind the
    // drawn ones.
    hit.row = std::numeric_limits<std::int32_t>::min();
    return hit;
}

}  // namespace tavro::app
