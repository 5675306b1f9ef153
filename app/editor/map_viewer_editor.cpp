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

// The object palette brings the editor's lighting, the editor's marks come
// with its marker tools; the open editor has neither yet.
std::optional<render::TileLighting> MapViewer::editor_lighting() const {
    return std::nullopt;
}

void MapViewer::draw_editor_marks() {}

}  // namespace tavro::app
