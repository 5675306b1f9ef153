/*
 * Turns mouse gestures on the map into terrain edits and hands finished ones to the document,
 * where they can be undone. editor_stroke routes events by the open panel page; terrain presses
 * reach editor_terrain_stroke, which either acts at once, as fill and paste do, or opens a
 * TerrainStroke that editor_paint adds to at each brush position until editor_end_stroke closes
 * it. Settings, the live stroke, the selection and the stroke counter live in editor_session. The
 * counter must advance before a stroke paints, because random choices are seeded from it. The
 * preview runs the same painting code on a stroke of its own.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_terrain.h"
#include "app/screen/map_viewer.h"
#include "editor/operation.h"
#include "editor/terrain_pieces.h"
#include "editor/terrain_stroke.h"
#include "editor/terrain_tools.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

using Refusal = editor::TerrainStroke::Refusal;
using Kind = EditorRequest::Kind;

// Values of EditorTerrain::tool beside kPaste and kBrush. The order matters: editor_terrain_stroke
// opens a stroke for any tool up to kToolRandom that has no case of its own, so a tool that acts
// on a single press must be numbered above it.
constexpr std::uint8_t kToolLand = 1;
constexpr std::uint8_t kToolWater = 2;
constexpr std::uint8_t kToolCoast = 3;
constexpr std::uint8_t kToolRandom = 4;
constexpr std::uint8_t kToolFill = 5;
constexpr std::uint8_t kToolReplace = 6;
constexpr std::uint8_t kToolPipette = 7;
constexpr std::uint8_t kToolArea = 8;

// Odd, so multiplying by it modulo 2^64 gives different products for different counters.
constexpr std::uint64_t kTerrainSeedMix = 0x9E3779B97F4A7C15ULL;
// Land keeps this far from the land of another island when either is in use.
constexpr std::int64_t kLandInUseDistance = 4;

// The seed of a brush position; unsigned, so that it wraps as it should.
std::uint64_t terrain_position_seed(std::int64_t x, std::int64_t y, std::uint64_t counter) {
    // Within one stroke the counter stands still, so a position visited twice gets the same seed;
    // the next stroke gets another one there.
    return (static_cast<std::uint64_t>(x) << 32) ^ static_cast<std::uint64_t>(y) ^
           (counter * kTerrainSeedMix);
}

// Seeds one world tile instead of the brush centre, with y in the upper half and x in the lower.
// Neighbouring brush positions of a drag overlap, and a tile covered by both gets the same seed
// each time, so its drawn piece does not change under the moving brush.
std::uint64_t terrain_tile_seed(std::uint32_t x, std::uint32_t y, std::uint64_t counter) {
    return (counter * kTerrainSeedMix) ^ ((std::uint64_t{y} << 32) | x);
}

// The tools that have nothing to paint with the right button.
bool left_button_tool(std::uint8_t tool) {
    return tool == kToolCoast || tool == kToolFill || tool == kToolReplace || tool == kToolPipette ||
           tool == kToolArea || tool == EditorTerrain::kPaste;
}

// False without a HUD or an open panel, so a true result also tells the caller that hud may be
// dereferenced.
bool panel_shows(const Hud* hud, EditorPanel::Page page) {
    return hud != nullptr && hud->editor_panel && hud->editor_panel->page == page;
}

// The tiles in the second row or column from a map edge bring the edge's
// own tile, so that land painted to the edge leaves no strip of water.
void add_map_edge_tiles(std::vector<std::pair<std::uint32_t, std::uint32_t>>& tiles, std::uint32_t width,
                        std::uint32_t height) {
    // Gives the edge index next to a second row or column. With size 10, 1 gives 0 and 8 gives 9,
    // while others give nothing. The size check keeps the unsigned subtraction from wrapping.
    const auto edge_of = [](std::uint32_t at, std::uint32_t size) -> std::optional<std::uint32_t> {
        if (at == 1) return 0;
        if (size > 2 && at == size - 2) return size - 1;
        return std::nullopt;
    };
    // The count is taken first because the loop appends to the same vector, and added tiles must
    // not be looked at again. The pair is copied for the same reason: an append may move the
    // storage.
    const std::size_t count = tiles.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto [x, y] = tiles[i];
        const std::optional<std::uint32_t> ex = edge_of(x, width);
        const std::optional<std::uint32_t> ey = edge_of(y, height);
        if (ex) tiles.emplace_back(*ex, y);
        if (ey) tiles.emplace_back(x, *ey);
        // A corner needs its own tile besides the two edge tiles: on a map of 10 by 10, (1, 1)
        // adds (0, 1), (1, 0) and (0, 0).
        if (ex && ey) tiles.emplace_back(*ex, *ey);
    }
    // The brush may have covered edge tiles already, and several tiles may add the same one;
    // unique removes only neighbouring duplicates, hence the sort.
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
}

// Whether land at the tile would come near another island's beach or land
// while one of the two is in use; `use` caches the islands' use.
bool near_land_in_use(const sim::World& world, const assets::BuildingTable& table, std::uint16_t island,
                      std::uint32_t x, std::uint32_t y, std::vector<std::optional<bool>>& use) {
    // An unset entry means not asked yet, so each island's use is worked out at most once per
    // cache. The caller must size the vector to the number of islands and pass a valid island
    // index.
    const auto in_use = [&](std::uint16_t index) {
        if (!use[index]) use[index] = world.island_use(index) != 0;
        return *use[index];
    };
    // Signed 64-bit arithmetic keeps the subtraction from wrapping near the edge: x = 2 gives -2,
    // clipped to 0. The window is a square, so diagonal land counts like straight: land 4 tiles
    // away in both directions is found, land 5 away in either is not.
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{x} - kLandInUseDistance, 0);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{y} - kLandInUseDistance, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + kLandInUseDistance, world.width - 1);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + kLandInUseDistance, world.height - 1);
    for (std::int64_t ty = y0; ty <= y1; ++ty) {
        for (std::int64_t tx = x0; tx <= x1; ++tx) {
            const sim::World::Cell& place =
                world.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
            // The island's own cells never count against it, and open sea has an island index past
            // the end of the list.
            if (place.island == island || place.island >= world.islands.size()) continue;
            if (!in_use(island) && !in_use(place.island)) continue;
            if (land_island_at(world, table, tx, ty)) return true;
        }
    }
    return false;
}

}  // namespace

// Goes from the world cell to the island's own map and its graphic, and gives the island's index
// only if that graphic belongs to a type with a terrain level other than 0. Coordinates off the
// map are allowed and give nothing, as do open sea, empty cells and graphics without a type.
std::optional<std::uint16_t> land_island_at(const sim::World& world, const assets::BuildingTable& table,
                                            std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) return std::nullopt;
    const sim::World::Cell& place = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (place.island >= world.islands.size()) return std::nullopt;
    const sim::IslandMap& map = world.islands[place.island].map;
    if (place.x >= map.width || place.y >= map.height) return std::nullopt;
    const sim::MapCell& cell = map.cell(place.x, place.y);
    if (cell.graphic == sim::MapCell::kEmpty) return std::nullopt;
    const assets::BuildingType* type = sim::type_of_graphic(table, cell.graphic);
    if (type == nullptr || editor::terrain_level(*type) == 0) return std::nullopt;
    return place.island;
}

std::string terrain_refusal(std::uint8_t refusal) {
    // Numbers past the last enumerator give an empty text and never reach the cast. A new Refusal
    // added after shape needs this bound moved.
    if (refusal > static_cast<std::uint8_t>(Refusal::shape)) return {};
    return ui::tr(editor::refusal_key(static_cast<Refusal>(refusal)));
}

// --- settings ---------------------------------------------------------------

void MapViewer::editor_terrain_request(const EditorRequest& request) {
    // Needs an open editor session. The asked values are brought into range before they are
    // stored, so that the indices used later in painting hold.
    EditorSession& session = *editor_session;
    const EditorTerrain& asked = request.terrain;
    const std::uint8_t group = asked.group & 7;
    const std::vector<const assets::BuildingType*> pieces =
        editor::terrain_pieces(buildings, static_cast<editor::TerrainGroup>(group));
    std::uint64_t piece = 0;
    std::uint8_t rotation = asked.rotation & 3;
    if (!pieces.empty()) {
        // A piece past the end becomes the last of its group: 12 asked in a group of 5 gives 4. An
        // empty group keeps piece 0, and editor_terrain_piece then returns null.
        piece = std::min<std::uint64_t>(asked.piece, pieces.size() - 1);
        // A piece without rotations is stored unturned, whatever was asked.
        if (pieces[piece]->rotations == 0) rotation = 0;
    }
    EditorTerrain& terrain = session.terrain;
    terrain.tool = asked.tool;
    terrain.group = group;
    terrain.piece = piece;
    terrain.rotation = rotation;
    terrain.brush = asked.brush & 7;
    terrain.shape = asked.shape % 3;
    terrain.paste_exact = asked.paste_exact;
    terrain.open_edge = asked.open_edge;
    session.notice.clear();
    session.notice_problem = false;
}

// Looks the piece up anew from group and index at each call. Null means no session or an empty
// group, and callers must check for it.
const assets::BuildingType* MapViewer::editor_terrain_piece() const {
    if (!editor_session) return nullptr;
    const EditorTerrain& terrain = editor_session->terrain;
    const std::vector<const assets::BuildingType*> pieces =
        editor::terrain_pieces(buildings, static_cast<editor::TerrainGroup>(terrain.group & 7));
    if (pieces.empty()) return nullptr;
    return pieces[std::min<std::uint64_t>(terrain.piece, pieces.size() - 1)];
}

// --- strokes ----------------------------------------------------------------

bool MapViewer::editor_stroke(std::optional<render::TilePos> tile, Stroke stroke, bool right) {
    // The dice preview's roll is never edited: nothing of it reaches the
    // history, which belongs to the plan kept aside.
    if (!editor_session || in_test_game() || editor_session->plan) return false;
    EditorSession& session = *editor_session;
    // While something is being placed, no page gets the gesture: control falls through both page
    // branches, closing whatever they had begun, and ends in the last one with false.
    const bool placing = session.placing.has_value();
    if (panel_shows(hud.get(), EditorPanel::Page::objects) && !placing) {
        editor_end_stroke();
        if (session.objects.tool == EditorObjects::Tool::territory) {
            // The button decides the direction once, at the press, so the rest of the drag keeps
            // it. Other object tools refuse the right button.
            if (stroke == Stroke::begin) session.territory_back = right;
        } else if (right) {
            return false;
        }
        return editor_objects_stroke(tile, stroke);
    }
    // Past this point the objects page is not in charge, so its unfinished gesture is closed
    // before another page starts one. The marker start below is dropped for the same reason.
    editor_end_objects();
    if (panel_shows(hud.get(), EditorPanel::Page::markers) && !placing) {
        editor_end_stroke();
        if (right) return false;
        return editor_marker_stroke(tile, stroke);
    }
    session.marker_stroke_start.reset();
    if (!panel_shows(hud.get(), EditorPanel::Page::terrain) || placing) {
        editor_end_stroke();
        return false;
    }
    return editor_terrain_stroke(tile, stroke, right);
}

// Handles one event of a gesture: end and extend return early, and what follows them is the press.
// Needs an open session, which editor_stroke has checked.
bool MapViewer::editor_terrain_stroke(std::optional<render::TilePos> tile, Stroke stroke, bool right) {
    EditorSession& session = *editor_session;
    const std::uint8_t tool = session.terrain.tool;
    if (stroke == Stroke::end) {
        if (tool == kToolArea && session.area_drag.active) {
            session.area_drag.active = false;
            // No area at release means the last tile tried was not on the island where the drag
            // began. Both corners are inclusive, so x0 = 3 and x1 = 7 are reported as 5 wide.
            if (session.area) {
                const EditorArea& area = *session.area;
                editor_notice(ui::tr("editor.terrain.selected", {std::to_string(area.x1 - area.x0 + 1),
                                                                 std::to_string(area.y1 - area.y0 + 1)}),
                              false, "terrain selected");
            } else {
                editor_notice(ui::tr("editor.terrain.refused.select"), true, "selection not on one island");
            }
        } else {
            editor_end_stroke();
        }
        return true;
    }
    if (stroke == Stroke::extend) {
        if (tool == kToolArea && session.area_drag.active) {
            // Leaving the map during a drag keeps the last selection, because there is no tile to
            // select with.
            if (tile) (void)editor_select(tile->x, tile->y);
            return true;
        }
        if (!session.stroke || !tile || !session.terrain_last) return session.stroke != nullptr;
        const EditorTile to{tile->x, tile->y};
        if (to == *session.terrain_last) return true;
        const auto [fx, fy] = *session.terrain_last;
        // Mouse events can skip tiles in a fast drag, so each tile on the line between the two
        // positions is painted.
        const auto line = editor::line_tiles(fx, fy, to.first, to.second);
        // The line's first tile was painted last time.
        for (std::size_t i = 1; i < line.size() && session.stroke; ++i) {
            editor_paint(*session.stroke, line[i].first, line[i].second, true);
        }
        if (session.stroke) session.terrain_last = to;
        return true;
    }
    // A press closes any stroke still open, so that the older edit is entered before this one
    // changes the world.
    editor_end_stroke();
    if (right && left_button_tool(tool)) return false;
    if (!tile) return !right;
    switch (tool) {
        case EditorTerrain::kPaste:
            editor_paste(tile->x, tile->y);
            break;
        case kToolArea:
            // The drag must be active before editor_select is called, which otherwise refuses. The
            // old area is dropped first; the press itself then selects a single tile if it lies on
            // an island.
            session.area_drag = EditorAreaDrag{true, tile->x, tile->y};
            session.area.reset();
            (void)editor_select(tile->x, tile->y);
            break;
        case kToolPipette:
            editor_pipette(tile->x, tile->y);
            break;
        case kToolFill:
        case kToolReplace:
            editor_fill(tile->x, tile->y);
            break;
        default:
            if (tool <= kToolRandom) editor_start_terrain(*tile, right);
            break;
    }
    return true;
}

void MapViewer::editor_start_terrain(const render::TilePos& tile, bool right) {
    EditorSession& session = *editor_session;
    // Everything editor_paint reads has to be in place before the first position: the counter for
    // the seeds, the button for the choice of tool, and session.stroke, by whose address it
    // recognises the live stroke.
    ++session.stroke_counter;
    session.stroke_right = right;
    session.stroke = std::make_unique<editor::TerrainStroke>(*session.document.world, buildings);
    session.terrain_last = EditorTile{tile.x, tile.y};
    editor_paint(*session.stroke, tile.x, tile.y, false);
}

// Closes the live stroke and enters it in the history; without one it does nothing, so callers
// need not check.
void MapViewer::editor_end_stroke() {
    if (!editor_session || !editor_session->stroke) return;
    EditorSession& session = *editor_session;
    // Read before finish and reset, since the stroke is gone afterwards.
    const Refusal refusal = session.stroke->first_refusal;
    std::unique_ptr<editor::Operation> own =
        session.stroke->finish(session.terrain.tool == kToolCoast ? "terrain_coast" : "terrain");
    session.stroke.reset();
    session.terrain_last.reset();
    // The next stroke may then put its first large piece over the last one of this stroke.
    session.last_large.reset();
    session.stroke_right = false;
    // Without room steps a refusal is shown only if the stroke yielded no operation; if part of it
    // succeeded, that part is performed and the refusal stays unmentioned.
    if (session.room_steps.empty()) {
        if (own) {
            session.document.perform(std::move(own));
            session.notice.clear();
            session.notice_problem = false;
        } else if (refusal != Refusal::none) {
            editor_notice(terrain_refusal(static_cast<std::uint8_t>(refusal)), true, "terrain refused");
        }
        return;
    }
    // Making room changed the world already, so the whole stroke is entered
    // as it stands and undone in one step.
    std::vector<std::unique_ptr<editor::Operation>> steps = std::exchange(session.room_steps, {});
    if (own) steps.push_back(std::move(own));
    session.document.history.record(std::make_unique<editor::Steps>(std::move(steps), "terrain"));
}

// --- fill and replace -------------------------------------------------------

void MapViewer::editor_fill(std::uint32_t x, std::uint32_t y) {
    EditorSession& session = *editor_session;
    const assets::BuildingType* piece = editor_terrain_piece();
    if (piece == nullptr) return;
    sim::World& world = *session.document.world;
    // Terrain found at the tile must have the level of the chosen piece. If nothing is found
    // there, the check is passed over and the fill or replace call decides.
    if (const std::optional<editor::TerrainPiece> on = editor::terrain_at(world, buildings, x, y)) {
        const assets::BuildingType* type = buildings.by_id(on->id);
        if (type != nullptr && editor::terrain_level(*type) != editor::terrain_level(*piece)) {
            editor_notice(ui::tr("editor.terrain.refused.level"), true, "terrain of another level");
            return;
        }
    }
    const editor::TerrainPiece laid{piece->id, session.terrain.rotation};
    hc::Result<std::unique_ptr<editor::Operation>> done =
        session.terrain.tool == kToolFill ? editor::fill_terrain(world, buildings, x, y, laid)
                                          : editor::replace_terrain(world, buildings, x, y, laid);
    if (!done.ok()) {
        const hc::Error& error = done.error();
        // The default text holds for any error kind not singled out below. For an unsupported one
        // the message depends on whether the chosen piece is a single tile or larger.
        const char* key = "editor.terrain.unchanged";
        if (error.kind == hc::ErrorKind::not_found) {
            key = "editor.terrain.refused.no_island";
        } else if (error.kind == hc::ErrorKind::unsupported) {
            const bool single = piece->size_x == 1 && piece->size_y == 1;
            key = single ? "editor.terrain.refused.tiles" : "editor.terrain.refused.large";
        }
        editor_notice(ui::tr(key), true, error.message);
        return;
    }
    session.document.perform(std::move(done).value());
    session.notice.clear();
    session.notice_problem = false;
}

// --- one brush position -----------------------------------------------------

void MapViewer::editor_paint(editor::TerrainStroke& stroke, std::int64_t x, std::int64_t y, bool continuing) {
    // Applies one brush position to the given stroke, which is either the live one or another that
    // only borrows the settings. The address comparison tells them apart: the right button, making
    // room and the memory of the last large piece concern the live stroke alone.
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    const bool under_way = session.stroke.get() == &stroke;
    std::uint8_t tool = session.terrain.tool;
    // The right button paints the opposite of land and water, else water.
    if (under_way && session.stroke_right) tool = tool == kToolWater ? kToolLand : kToolWater;
    if (tool == kToolLand || tool == kToolWater) return editor_paint_land(stroke, x, y, tool == kToolLand);

    const sim::World& world = *session.document.world;
    const EditorTerrain& terrain = session.terrain;
    const std::uint32_t size = editor::kBrushSizes[terrain.brush & 7];
    const auto tiles = editor::brush_tiles(x, y, size, world.width, world.height,
                                           static_cast<editor::BrushShape>(terrain.shape));
    const std::uint64_t seed = terrain_position_seed(x, y, session.stroke_counter);
    if (tool == kToolCoast) {
        // The stroke works on one island at a time in that island's own coordinates, so tiles are
        // sorted by island first. The map's ascending order also makes the result independent of
        // the order of the tiles.
        std::map<std::uint16_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> by_island;
        for (const auto& [tx, ty] : tiles) {
            const sim::World::Cell& place = world.cell(tx, ty);
            if (place.island < world.islands.size()) by_island[place.island].emplace_back(place.x, place.y);
        }
        if (by_island.empty()) stroke.note(Refusal::no_island);
        for (const auto& [island, local] : by_island) (void)stroke.tidy_coast(island, local, seed);
        return;
    }
    if (tool == kToolRandom) {
        const auto group = static_cast<editor::TerrainGroup>(terrain.group & 7);
        for (const auto& [tx, ty] : tiles) {
            const sim::World::Cell& place = world.cell(tx, ty);
            // Open sea has no climate of its own and draws as climate 0.
            const std::uint8_t climate =
                place.island < world.islands.size() ? world.islands[place.island].climate : 0;
            const auto drawn = editor::random_piece(buildings, group, climate & 1,
                                                    terrain_tile_seed(tx, ty, session.stroke_counter));
            if (!drawn) continue;
            if (const assets::BuildingType* type = buildings.by_id(drawn->id))
                (void)stroke.stamp_world(tx, ty, *type, drawn->rotation, 0);
        }
        return;
    }
    if (tool != EditorTerrain::kBrush) return;
    const assets::BuildingType* piece = editor_terrain_piece();
    if (piece == nullptr) return;
    const std::uint8_t rotation = terrain.rotation & 3;
    // A single-tile piece fills the whole brush. A larger one is laid once at the position,
    // whatever the brush size.
    if (piece->size_x == 1 && piece->size_y == 1) {
        for (const auto& [tx, ty] : tiles) (void)stroke.stamp_world(tx, ty, *piece, rotation, 0);
        return;
    }
    // A quarter turn swaps the sides. A piece of 3 by 2 at rotation 1 is 2 wide and 3 high, and at
    // tile (10, 10) its corner is (10, 9); an even side puts the extra tile to the right or below.
    const bool odd = (rotation & 1) != 0;
    const std::int64_t w = odd ? piece->size_y : piece->size_x;
    const std::int64_t h = odd ? piece->size_x : piece->size_y;
    const std::int64_t ox = x - (w - 1) / 2;
    const std::int64_t oy = y - (h - 1) / 2;
    // A drag lays large pieces side by side, not over each other.
    if (continuing && session.last_large) {
        const std::int64_t dx = ox - std::int64_t{session.last_large->first};
        const std::int64_t dy = oy - std::int64_t{session.last_large->second};
        // The two overlap only if both distances are smaller than the sides. With a width of 3 and
        // the last corner at 9 in the same row, 11 is skipped and 12 is laid. Only the last piece
        // laid is compared.
        if (std::abs(dx) < w && std::abs(dy) < h) return;
    }
    // Remembered only after success, so a refused position does not block the next one. EditorTile
    // is unsigned, hence the test for negative corners.
    if (stroke.stamp_world(ox, oy, *piece, rotation, 0) && under_way && ox >= 0 && oy >= 0)
        session.last_large = EditorTile{static_cast<std::uint32_t>(ox), static_cast<std::uint32_t>(oy)};
}

void MapViewer::editor_paint_land(editor::TerrainStroke& stroke, std::int64_t x, std::int64_t y, bool land) {
    EditorSession& session = *editor_session;
    const bool under_way = session.stroke.get() == &stroke;
    const EditorTerrain& terrain = session.terrain;
    const std::uint32_t size = editor::kBrushSizes[terrain.brush & 7];
    const bool open_edge = land && terrain.open_edge == 1;
    {
        const sim::World& world = *session.document.world;
        auto tiles = editor::brush_tiles(x, y, size, world.width, world.height,
                                         static_cast<editor::BrushShape>(terrain.shape));
        if (open_edge) add_map_edge_tiles(tiles, world.width, world.height);
        if (land && under_way) {
            // The same rectangle as the brush, with inclusive corners: size 5 reaches from x - 2
            // to x + 2, size 4 from x - 1 to x + 2.
            const std::int64_t f = (std::int64_t{size} - 1) / 2;
            editor_make_room(x - f, y - f, x + size - f - 1, y + size - f - 1);
            // Making room replaces the stroke under way, or ends it.
            if (!editor_session || !editor_session->stroke) return;
        }
        // After making room the parameter may refer to a destroyed stroke, so the live one is
        // fetched again from the session. Islands and local coordinates are likewise read only
        // now, while the tiles, being world coordinates, stay usable.
        editor::TerrainStroke& target = under_way ? *session.stroke : stroke;
        const sim::World& now = *session.document.world;
        std::map<std::uint16_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> by_island;
        // Shared by all tiles of this position, so a large brush does not ask for the same
        // island's use again and again.
        std::vector<std::optional<bool>> use(now.islands.size());
        bool kept_away = false;
        for (const auto& [tx, ty] : tiles) {
            const sim::World::Cell& place = now.cell(tx, ty);
            if (place.island >= now.islands.size()) continue;
            // Only land is held back near islands in use; water may be painted there.
            if (land && near_land_in_use(now, buildings, place.island, tx, ty, use)) {
                kept_away = true;
                continue;
            }
            by_island[place.island].emplace_back(place.x, place.y);
        }
        // Tiles held back by the distance rule did lie on an island, so they do not count as open
        // sea.
        if (by_island.empty() && !kept_away) target.note(Refusal::no_island);
        target.open_edges = open_edge;
        const std::uint64_t seed = terrain_position_seed(x, y, session.stroke_counter);
        for (const auto& [island, local] : by_island) (void)target.shape(island, local, land, seed);
    }
}

// --- pipette, area and paste ------------------------------------------------

void MapViewer::editor_pipette(std::uint32_t x, std::uint32_t y) {
    EditorSession& session = *editor_session;
    // A building hides the terrain beneath it, so it is picked first and switches the HUD to the
    // build tool.
    if (const std::optional<EditorObjects> picked = editor_object_at(x, y); picked && hud) {
        hud->editor_tool(EditorTool::build, &*picked);
        editor_notice(ui::tr("editor.objects.picked"), false, "building picked");
        return;
    }
    const sim::World& world = *session.document.world;
    const std::optional<editor::TerrainPiece> on = editor::terrain_at(world, buildings, x, y);
    const assets::BuildingType* type = on ? buildings.by_id(on->id) : nullptr;
    const std::optional<editor::TerrainGroup> group =
        type != nullptr ? editor::terrain_group(buildings, *type) : std::nullopt;
    if (!group) {
        editor_notice(ui::tr("editor.terrain.pipette_none"), true, "no terrain there");
        return;
    }
    const std::vector<const assets::BuildingType*> pieces = editor::terrain_pieces(buildings, *group);
    EditorTerrain& terrain = session.terrain;
    terrain.group = static_cast<std::uint8_t>(*group);
    // The settings hold an index into the group's list, not an id, so the type's place in that
    // list is looked up. This must be the same list that editor_terrain_piece builds.
    terrain.piece =
        static_cast<std::uint64_t>(std::find(pieces.begin(), pieces.end(), type) - pieces.begin());
    terrain.rotation = type->rotations != 0 ? on->rotation : 0;
    // Leaves the pipette, so the next press already paints with the picked piece.
    terrain.tool = EditorTerrain::kBrush;
    editor_notice(ui::tr("editor.terrain.picked", {std::to_string(on->id)}), false, "terrain picked");
}

// Spans the area from the tile where the drag began to this one, if both lie on the same island.
// Otherwise it clears the area but leaves the drag active, so moving back onto the island selects
// again.
bool MapViewer::editor_select(std::int64_t x, std::int64_t y) {
    EditorSession& session = *editor_session;
    if (!session.area_drag.active) return false;
    const sim::World& world = *session.document.world;
    const std::uint32_t ax = session.area_drag.x;
    const std::uint32_t ay = session.area_drag.y;
    const bool inside =
        ax < world.width && ay < world.height && x >= 0 && y >= 0 && x < world.width && y < world.height;
    if (inside) {
        const sim::World::Cell& from = world.cell(ax, ay);
        const sim::World::Cell& to = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        if (from.island < world.islands.size() && from.island == to.island) {
            // Stored in island coordinates with ordered corners, so the drag may go in any
            // direction: from (8, 2) to (3, 6) gives 3 to 8 and 2 to 6.
            session.area = EditorArea{from.island, std::min(from.x, to.x), std::min(from.y, to.y),
                                      std::max(from.x, to.x), std::max(from.y, to.y)};
            return true;
        }
    }
    session.area.reset();
    return false;
}

void MapViewer::editor_paste(std::int64_t x, std::int64_t y) {
    EditorSession& session = *editor_session;
    const editor::TerrainClip& clip = session.clip;
    if (clip.width == 0 || clip.height == 0) {
        editor_notice(ui::tr("editor.terrain.refused.no_copy"), true, "nothing copied");
        return;
    }
    sim::World& world = *session.document.world;
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) return;
    const sim::World::Cell& place = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (place.island >= world.islands.size()) {
        editor_notice(ui::tr("editor.terrain.refused.no_island"), true, "paste on the open sea");
        return;
    }
    // Advanced only once the tile is known to be on an island, so that presses beside it leave the
    // seed, and with it the preview, unchanged.
    ++session.stroke_counter;
    editor::TerrainStroke scratch(world, buildings);
    // The clip is centred on the tile in island coordinates: a width of 5 starts 2 tiles to the
    // left, a width of 4 starts 1. The corner may be negative near the island's edge, hence the
    // signed arithmetic.
    const bool pasted =
        scratch.paste(place.island, std::int64_t{place.x} - (std::int64_t{clip.width} - 1) / 2,
                      std::int64_t{place.y} - (std::int64_t{clip.height} - 1) / 2, clip,
                      terrain_position_seed(x, y, session.stroke_counter), session.terrain.paste_exact != 0);
    if (!pasted) {
        scratch.cancel();
        editor_notice(terrain_refusal(static_cast<std::uint8_t>(scratch.first_refusal)), true,
                      "paste refused");
        return;
    }
    // No operation means there is nothing to enter, and the history stays as it was.
    if (std::unique_ptr<editor::Operation> done = scratch.finish("terrain_paste")) {
        session.document.perform(std::move(done));
        session.notice.clear();
        session.notice_problem = false;
    }
}

void MapViewer::editor_rotate_tool() {
    if (!editor_session || !hud || !hud->editor_panel) return;
    EditorSession& session = *editor_session;
    const EditorPanel::Page page = hud->editor_panel->page;
    if (page == EditorPanel::Page::terrain) {
        // With paste active there is no brush piece to turn, so the request is for the copied
        // terrain instead.
        if (session.terrain.tool == EditorTerrain::kPaste)
            return editor_request(EditorRequest(Kind::turn_terrain), false);
        EditorRequest request(Kind::terrain_brush);
        // The request carries a full copy of the settings with only the rotation changed, 3 going
        // back to 0. editor_terrain_request takes every setting from the request, so fields left
        // out would be reset.
        request.terrain = session.terrain;
        request.terrain.rotation = (session.terrain.rotation + 1) & 3;
        return editor_request(request, false);
    }
    if (page == EditorPanel::Page::objects) {
        EditorRequest request(Kind::object_brush);
        request.object = session.objects;
        request.object.rotation = (session.objects.rotation + 1) & 3;
        editor_request(request, false);
    }
}

// --- the preview ------------------------------------------------------------

void MapViewer::preview_terrain(std::optional<editor::TerrainStroke>& stroke) {
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    // Cleared before any early return, so a refusal from an earlier mouse position does not
    // linger. The stroke parameter stays empty when there is nothing to show.
    session.paste_refused = false;
    const EditorTerrain& terrain = session.terrain;
    const bool paste =
        terrain.tool == EditorTerrain::kPaste && session.clip.width != 0 && session.clip.height != 0;
    // Only the plain brush and a filled clip are previewed, and not while a stroke is live. The
    // panel test also guarantees the HUD used below.
    if ((terrain.tool != EditorTerrain::kBrush && !paste) || session.stroke || session.placing ||
        !panel_shows(hud.get(), EditorPanel::Page::terrain) || !input)
        return;
    if (hud->covers(input->mouse_x, input->mouse_y)) return;
    const std::optional<render::TilePos> tile = input->tile_at_mouse();
    if (!tile) return;
    sim::World& world = state->world;
    stroke.emplace(world, buildings);
    if (!paste) {
        editor_paint(*stroke, tile->x, tile->y, false);
        return;
    }
    // Counts as refused until proven otherwise, so that open sea and tiles off the map show it too
    // through the early returns.
    session.paste_refused = true;
    if (tile->x >= world.width || tile->y >= world.height) return;
    const sim::World::Cell& cell = world.cell(tile->x, tile->y);
    if (cell.island >= world.islands.size()) return;
    const editor::TerrainClip& clip = session.clip;
    // One ahead of the counter, because editor_paste advances it before seeding: the press then
    // uses the very seed shown here.
    const std::uint64_t seed = terrain_position_seed(tile->x, tile->y, session.stroke_counter + 1);
    const bool pasted = stroke->paste(cell.island, std::int64_t{cell.x} - (std::int64_t{clip.width} - 1) / 2,
                                      std::int64_t{cell.y} - (std::int64_t{clip.height} - 1) / 2, clip, seed,
                                      terrain.paste_exact != 0);
    session.paste_refused = !pasted && stroke->first_refusal != Refusal::none;
}

}  // namespace tavro::app
