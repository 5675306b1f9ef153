#include "app/screen/map_viewer.h"
#include "editor/buildings.h"
#include "editor/terrain_pieces.h"
#include "editor/terrain_tools.h"
#include "sim/construction/build_check.h"
#include "sim/towns/growth.h"

namespace tavro::app {

void MapViewer::editor_object_ghost(const SaveTile& save_tile) {
    if (!editor_session || !input) return;
    const std::optional<render::TilePos> tile = input->tile_at_mouse();
    if (!tile) return;
    const std::optional<sim::BuildOrder> in_hand = editor_object_order(tile->x, tile->y);
    if (!in_hand) return;
    sim::World& world = state->world;
    const sim::BuildOrder& order = *in_hand;
    if (order.island >= world.islands.size()) return;
    if (seams.plan_build) {
        seams.plan_build(order, false, preview_plan);
    } else {
        sim::plan_build(world, buildings, order, preview_plan);
    }
    editor::refuse_second_city(world, order, preview_plan);
    sim::IslandMap& map = world.islands[order.island].map;
    for (const sim::PlannedBuild& placed : preview_plan.items) {
        if (placed.refusal != sim::BuildRefusal::ok || placed.type == nullptr) continue;
        const bool odd = (placed.rotation & 1) != 0;
        const std::int64_t w = odd ? placed.type->size_y : placed.type->size_x;
        const std::int64_t h = odd ? placed.type->size_x : placed.type->size_y;
        const std::int64_t x0 = placed.position.x;
        const std::int64_t y0 = placed.position.y;
        if (x0 < 0 || y0 < 0 || x0 + w > map.width || y0 + h > map.height) continue;
        for (std::int64_t y = y0; y < y0 + h; ++y) {
            for (std::int64_t x = x0; x < x0 + w; ++x) {
                save_tile(order.island, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            }
        }
        // A field shows ripe.
        const assets::BuildingType* ripe = sim::ripe_record(buildings, *placed.type);
        const sim::MapCell& origin = map.cell(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0));
        (void)map.build(ripe != nullptr ? *ripe : *placed.type, placed.position.x, placed.position.y,
                        placed.rotation, 0, origin.owner, origin.city);
    }
}

void MapViewer::editor_paint(editor::TerrainStroke& stroke, std::uint32_t x, std::uint32_t y,
                             bool /*commit*/) {
    if (!editor_session) return;
    const EditorTerrain& terrain = editor_session->terrain;
    if (terrain.tool != EditorTerrain::kBrush ||
        terrain.group > static_cast<std::uint8_t>(editor::TerrainGroup::sea))
        return;
    const std::vector<const assets::BuildingType*> pieces =
        editor::terrain_pieces(buildings, static_cast<editor::TerrainGroup>(terrain.group));
    if (terrain.piece >= pieces.size()) return;
    const assets::BuildingType& piece = *pieces[terrain.piece];
    const std::uint8_t rotation = terrain.rotation & 3;
    if (piece.size_x == 1 && piece.size_y == 1) {
        const std::uint32_t size = editor::kBrushSizes[std::min<std::size_t>(terrain.brush, 7)];
        for (const auto& [tx, ty] : editor::brush_tiles(x, y, size, state->world.width, state->world.height,
                                                        static_cast<editor::BrushShape>(terrain.shape))) {
            stroke.stamp_world(tx, ty, piece, rotation, 0);
        }
        return;
    }
    // A larger piece is laid once, centred on the tile.
    const bool odd = (rotation & 1) != 0;
    const std::int64_t w = odd ? piece.size_y : piece.size_x;
    const std::int64_t h = odd ? piece.size_x : piece.size_y;
    stroke.stamp_world(std::int64_t{x} - (w - 1) / 2, std::int64_t{y} - (h - 1) / 2, piece, rotation, 0);
}

void MapViewer::preview_terrain(std::optional<editor::TerrainStroke>& stroke) {
    if (!editor_session) return;
    EditorSession& session = *editor_session;
    session.paste_refused = false;
    const EditorTerrain& terrain = session.terrain;
    const bool paste =
        terrain.tool == EditorTerrain::kPaste && session.clip.width != 0 && session.clip.height != 0;
    const bool on_terrain_page =
        hud && hud->editor_panel && hud->editor_panel->page == EditorPanel::Page::terrain;
    if ((terrain.tool != EditorTerrain::kBrush && !paste) || session.stroke || !on_terrain_page) return;
    const std::optional<render::TilePos> tile = input ? input->tile_at_mouse() : std::nullopt;
    if (!tile) return;
    sim::World& world = state->world;
    stroke.emplace(world, buildings);
    if (!paste) {
        editor_paint(*stroke, tile->x, tile->y, false);
        return;
    }
    session.paste_refused = true;
    if (tile->x >= world.width || tile->y >= world.height) return;
    const sim::World::Cell& cell = world.cell(tile->x, tile->y);
    if (cell.island >= world.islands.size()) return;
    const editor::TerrainClip& clip = session.clip;
    const bool pasted = stroke->paste(cell.island, std::int64_t{cell.x} - (std::int64_t{clip.width} - 1) / 2,
                                      std::int64_t{cell.y} - (std::int64_t{clip.height} - 1) / 2, clip,
                                      session.stroke_counter + 1, terrain.paste_exact != 0);
    session.paste_refused = !pasted && stroke->changed;
}

// The object palette brings the editor's lighting, the editor's marks come
// with its marker tools; the open editor has neither yet.
std::optional<render::TileLighting> MapViewer::editor_lighting() const {
    return std::nullopt;
}

void MapViewer::draw_editor_marks() {}

}  // namespace tavro::app
