/*
 * Shows what the object tools would do at a tile and picks a tool setting up from a building that
 * already stands. editor_object_ghost plans the order in hand and sets the accepted pieces into
 * state->world, passing each tile to save_tile before it is overwritten. editor_hover_refusal puts
 * similar questions through the session's document world, changes nothing there and answers a
 * translated reason, or an empty string when there is nothing to tell. editor_object_at goes the
 * other way, from the building on a tile to a copy of the tool settings that would place it.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/object_palette.h"
#include "app/screen/map_viewer.h"
#include "editor/buildings.h"
#include "editor/special_pieces.h"
#include "sim/construction/build_check.h"
#include "sim/towns/growth.h"
#include "sim/world/building_at.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Tool = EditorObjects::Tool;

// The production_kind that makes pick_candidates add the first house of the resident class.
constexpr std::int32_t kHouseKind = 13;
// The owner value that editor_hover_refusal reads as no player being there to own a cart.
constexpr std::uint8_t kNoOne = 255;
// Upper bound for the chosen resource before it is cast to the enum: a stored 9 is treated as 4.
constexpr std::uint64_t kHighestResource = 4;

// A true answer also proves that v.hud is set. map_tile_at_mouse relies on this, so test this
// first.
bool previews_page_open(const MapViewer& v) {
    return v.hud && v.hud->editor_panel && v.hud->editor_panel->page == EditorPanel::Page::objects;
}

// The tile under the mouse when it is not over the HUD.
std::optional<render::TilePos> map_tile_at_mouse(const MapViewer& v) {
    // v.hud is used unchecked here, so the caller must have seen previews_page_open answer true.
    if (!v.input || v.hud->covers(v.input->mouse_x, v.input->mouse_y)) return std::nullopt;
    return v.input->tile_at_mouse();
}

// The ids that put a building in hand, most alike first: its own, for a
// house its class's first house, its ripe and its growing kind.
std::vector<std::uint32_t> pick_candidates(const assets::BuildingTable& buildings,
                                           const assets::BuildingType& type) {
    // The order counts, since editor_object_at takes the first id that a group knows. An id that
    // comes up twice does no harm: it is merely looked up again.
    std::vector<std::uint32_t> ids{type.id};
    if (type.production_kind == kHouseKind) {
        if (const assets::BuildingType* first = buildings.first_house(type.resident_class))
            ids.push_back(first->id);
    }
    if (const assets::BuildingType* ripe = sim::ripe_record(buildings, type)) ids.push_back(ripe->id);
    if (const assets::BuildingType* growing = sim::growing_record(buildings, type))
        ids.push_back(growing->id);
    return ids;
}

}  // namespace

// Works on the live world, so the caller has to put the tiles it received through save_tile back
// before the next ghost.
void MapViewer::editor_object_ghost(const SaveTile& save_tile) {
    if (!editor_session || !previews_page_open(*this)) return;
    const EditorSession& session = *editor_session;
    if (session.placing || session.plan) return;
    if (session.objects.tool != Tool::build || special_group(session.objects.group)) return;
    const std::optional<render::TilePos> tile = map_tile_at_mouse(*this);
    if (!tile) return;
    const std::optional<sim::BuildOrder> in_hand = editor_object_order(tile->x, tile->y);
    if (!in_hand) return;
    sim::World& world = state->world;
    const sim::BuildOrder& order = *in_hand;
    // The index is tested against state->world, because that is the world whose islands it selects
    // below.
    if (order.island >= world.islands.size()) return;
    // A planner set in seams takes the place of the simulation's own. Both fill preview_plan,
    // which the loop below reads.
    if (seams.plan_build) {
        seams.plan_build(order, false, preview_plan);
    } else {
        sim::plan_build(world, buildings, order, preview_plan);
    }
    // Has to follow the planning, as it works on the finished plan, and come before the loop,
    // which skips what is refused.
    editor::refuse_second_city(world, order, preview_plan);
    sim::IslandMap& map = world.islands[order.island].map;
    for (const sim::PlannedBuild& placed : preview_plan.items) {
        // Refused pieces are left out one by one, so the accepted rest of a plan still shows.
        if (placed.refusal != sim::BuildRefusal::ok || placed.type == nullptr) continue;
        // An odd number of quarter turns swaps the sides: a type of 2 by 3 covers 3 by 2 at
        // rotation 1 and 2 by 3 again at rotation 2.
        const bool odd = (placed.rotation & 1) != 0;
        const std::int64_t w = odd ? placed.type->size_y : placed.type->size_x;
        const std::int64_t h = odd ? placed.type->size_x : placed.type->size_y;
        const std::int64_t x0 = placed.position.x;
        const std::int64_t y0 = placed.position.y;
        // The whole footprint must lie on the island's map, because the casts to unsigned below
        // would turn a position of -1 into a huge index.
        if (x0 < 0 || y0 < 0 || x0 + w > map.width || y0 + h > map.height) continue;
        for (std::int64_t y = y0; y < y0 + h; ++y) {
            for (std::int64_t x = x0; x < x0 + w; ++x) {
                // Must run before map.build writes the footprint. Called afterwards, it would hand
                // over tiles that already hold the ghost.
                save_tile(order.island, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            }
        }
        // A field shows ripe.
        const assets::BuildingType* ripe = sim::ripe_record(buildings, *placed.type);
        // Owner and city come from the tile under the piece's origin, not from the order.
        const sim::MapCell& origin = map.cell(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0));
        (void)map.build(ripe != nullptr ? *ripe : *placed.type, placed.position.x, placed.position.y,
                        placed.rotation, 0, origin.owner, origin.city);
    }
}

std::string MapViewer::editor_hover_refusal(std::int64_t x, std::int64_t y) const {
    if (!editor_session || !previews_page_open(*this)) return {};
    const EditorSession& session = *editor_session;
    if (session.placing || session.stroke_active) return {};
    const sim::World& world = *session.document.world;
    // Rejects negative positions before the casts to unsigned further down.
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) return {};
    const EditorObjects& objects = session.objects;
    const bool no_owner = object_owners(world, false, false, false).empty();
    switch (objects.tool) {
        case Tool::build: {
            if (special_group(objects.group)) return special_refusal(editor_special_fits(x, y));
            const std::optional<sim::BuildOrder> order = editor_object_order(x, y);
            // No order has two readings here: without any possible owner the missing players are
            // named, otherwise the island is.
            if (!order)
                return ui::tr(no_owner ? "editor.objects.note.no_players" : "editor.objects.refused.island");
            sim::BuildPlan plan;
            if (seams.plan_build) {
                seams.plan_build(*order, false, plan);
            } else {
                sim::plan_build(world, buildings, *order, plan);
            }
            editor::refuse_second_city(world, *order, plan);
            // Only the first piece of the plan decides the text. An empty plan gives none.
            if (plan.items.empty() || plan.items.front().refusal == sim::BuildRefusal::ok) return {};
            return build_refusal(plan.items.front().refusal);
        }
        case Tool::ship:
        case Tool::unit:
            // The missing owner is reported before the position is looked at, as no position would
            // help.
            if (editor_cart() && editor_object_owner() == kNoOne)
                return ui::tr("editor.objects.note.no_players");
            return editor_figure_refusal(editor_figure_fits(x, y), {});
        case Tool::resource: {
            const sim::World::Cell& cell =
                world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            if (cell.island >= world.islands.size()) return ui::tr("editor.objects.refused.resource.0");
            const auto resource = static_cast<editor::Resource>(std::min(objects.resource, kHighestResource));
            const editor::ResourceRefusal refusal =
                editor::resource_fits(world, buildings, cell.island, sim::TilePos{cell.x, cell.y}, resource);
            if (refusal == editor::ResourceRefusal::none) return {};
            // The message keys count from 0 and "none" has already returned, so a refusal with the
            // value 3 reads the key ending in 2.
            return ui::tr("editor.objects.refused.resource." + std::to_string(static_cast<int>(refusal) - 1));
        }
        case Tool::territory:
            if (no_owner) return ui::tr("editor.objects.note.no_players");
            if (editor_claim_city(x, y)) return {};
            return ui::tr("editor.objects.refused.territory");
        default:
            return {};
    }
}

std::optional<EditorObjects> MapViewer::editor_object_at(std::int64_t x, std::int64_t y) const {
    if (!editor_session) return std::nullopt;
    const sim::World& world = *editor_session->document.world;
    if (x < 0 || y < 0 || x >= world.width || y >= world.height) return std::nullopt;
    const sim::World::Cell& cell = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (cell.island >= world.islands.size()) return std::nullopt;
    const sim::TilePos local{cell.x, cell.y};
    const std::optional<sim::BuildingAt> found = sim::building_at(world, buildings, cell.island, local);
    if (!found) return std::nullopt;
    const std::vector<std::uint32_t> candidates = pick_candidates(buildings, *found->type);
    const std::vector<const ui::BuildCategory*> groups = object_groups();
    // Groups form the outer loop: the first group that knows any candidate wins, and the order of
    // the candidates ranks only within that group.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const ui::BuildCategory& group = editor_group(*groups[g], buildings);
        for (const std::uint32_t id : candidates) {
            const std::optional<std::size_t> index = group.index_of(id);
            if (!index) continue;
            const sim::MapCell& on = world.islands[cell.island].map.cell(cell.x, cell.y);
            // Starts from the present settings, so whatever is not set below, such as the chosen
            // resource, stays as it was.
            EditorObjects picked = editor_session->objects;
            picked.tool = Tool::build;
            picked.group = g;
            picked.piece = *index;
            // Keeps the two low bits, which gives 0 to 3: a stored 5 becomes 1.
            picked.rotation = on.rotation & 3;
            const std::vector<std::uint8_t> owners = object_owners(world, false, false, false);
            const auto owner = std::find(owners.begin(), owners.end(), on.owner);
            // The owner is kept as a place in the list, not as a player slot: with owners 0, 2 and
            // 3, slot 2 is stored as 1. An owner missing from the list leaves the present choice
            // alone.
            if (owner != owners.end()) picked.owner = static_cast<std::uint64_t>(owner - owners.begin());
            return picked;
        }
    }
    return std::nullopt;
}

}  // namespace tavro::app
