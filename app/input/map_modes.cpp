/*
 * Switches the building modes on and off and turns the tile under the mouse, or the selected
 * building, into orders. The world is only read here; blueprint, planting and gate changes leave
 * as sim::Command values through submit. The blueprint flag lives in the build tool, and the HUD's
 * build panel gets a copy of it on each change. Work that needs no HUD still runs when there is
 * none.
 */
#include <SDL3/SDL.h>

#include <limits>

#include "app/hud/hud.h"
#include "app/input/map_input.h"
#include "app/screen/game_state.h"
#include "assets/building_table.h"
#include "halvkit/platform/window.h"
#include "sim/construction/blueprint.h"
#include "sim/towns/field_planting.h"
#include "sim/towns/growth.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"
#include "ui/build_menu.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

constexpr std::int32_t kGrowingField = 10;

// The island cell of a world tile; none over the sea or off the map.
std::optional<sim::World::Cell> island_cell(const sim::World& world, const render::TilePos& tile) {
    // Each test guards the read after it: the map bounds before the cell, the island index before
    // the island, the island's own size before the position is handed out. Callers can therefore
    // index the island and its map with the result without testing again.
    if (tile.x >= world.width || tile.y >= world.height) return std::nullopt;
    const sim::World::Cell& cell = world.cell(tile.x, tile.y);
    if (cell.island >= world.islands.size()) return std::nullopt;
    const sim::IslandMap& map = world.islands[cell.island].map;
    if (cell.x >= map.width || cell.y >= map.height) return std::nullopt;
    return cell;
}

}  // namespace

// Searches backwards from a ware to its field: a growing type counts when its ripe record yields
// the ware. Table order decides between several matches, and a match that usable refuses does not
// end the search. If two fields yield ware 7 and the first is refused, the second is returned.
std::optional<std::uint32_t> field_for_raw(const assets::BuildingTable& buildings, std::uint8_t raw,
                                           const std::function<bool(std::uint32_t)>& usable) {
    for (const assets::BuildingType& type : buildings.types) {
        if (type.production_kind != kGrowingField) continue;
        const assets::BuildingType* ripe = sim::ripe_record(buildings, type);
        if (ripe == nullptr || ripe->ware != raw) continue;
        if (usable(type.id)) return type.id;
    }
    return std::nullopt;
}

// Undoes one step per call, from the innermost outwards: the open build category, then what the
// tool holds, then the mode itself. False means that there was nothing left to undo.
bool MapInput::cancel_build_step() {
    Hud* hud = parts.hud;
    if (hud != nullptr && hud->deselect_build_category()) return true;
    BuildTool& tool = parts.build_tool;
    if (tool.mode == BuildTool::Mode::none) return false;
    if (tool.drop_held()) return true;
    tool.set_mode(BuildTool::Mode::none);
    if (hud != nullptr && hud->founding_kontor) set_mode(kInformationPage);
    return true;
}

// Compares with the last state, so that it can be called again and again and reaches SDL only on a
// change. SDL sends typed text only while text input is started for the window.
void MapInput::sync_text_input() {
    const bool wanted = parts.hud != nullptr && parts.hud->takes_text();
    if (wanted == text_input) return;
    text_input = wanted;
    SDL_Window* handle = parts.window != nullptr ? parts.window->sdl_window() : nullptr;
    if (handle == nullptr) return;
    if (wanted) {
        (void)SDL_StartTextInput(handle);
    } else {
        (void)SDL_StopTextInput(handle);
    }
}

void MapInput::toggle_blueprint() {
    BuildTool& tool = parts.build_tool;
    tool.blueprints = !tool.blueprints;
    Hud* hud = parts.hud;
    if (hud == nullptr) return;
    if (hud->build_panel) hud->build_panel->blueprint_mode = tool.blueprints;
    // The build page has to be open while blueprints are on, because end_blueprint_outside_build
    // clears the flag on any other page.
    if (tool.blueprints && hud->mode != Hud::kBuildPage) set_mode(Hud::kBuildPage);
}

void MapInput::end_blueprint_outside_build() {
    BuildTool& tool = parts.build_tool;
    if (!tool.blueprints || parts.hud == nullptr || parts.hud->mode == Hud::kBuildPage) return;
    tool.blueprints = false;
    if (parts.hud->build_panel) parts.hud->build_panel->blueprint_mode = false;
}

bool MapInput::open_blueprint_at_mouse() {
    const sim::World* w = world();
    const std::optional<render::TilePos> tile = tile_at_mouse();
    if (w == nullptr || parts.hud == nullptr || !tile) return false;
    const std::optional<sim::World::Cell> cell = island_cell(*w, *tile);
    if (!cell) return false;
    const std::optional<std::size_t> index =
        sim::blueprint_at(*w, parts.buildings, player(), cell->island, sim::TilePos{cell->x, cell->y});
    if (!index) return false;
    const sim::Blueprint& blueprint = w->blueprints[*index];
    BlueprintWindow& window = parts.hud->blueprint_window;
    window.island = blueprint.island;
    // The window gets the blueprint's place and not its index, which could name another entry once
    // the list changes.
    window.tile = sim::TilePos{blueprint.x, blueprint.y};
    parts.hud->blueprint_open = true;
    return true;
}

void MapInput::build_blueprints() {
    const sim::World* w = world();
    const std::optional<render::TilePos> tile = tile_at_mouse();
    if (w == nullptr || !tile) return;
    const std::optional<sim::World::Cell> cell = island_cell(*w, *tile);
    if (!cell) return;
    std::uint8_t city = w->islands[cell->island].map.cell(cell->x, cell->y).city;
    if (city == 255) {
        // Open land: the own blueprint nearest to the tile names the city.
        const sim::Blueprint* nearest = nullptr;
        // Squared distances order the same way as real ones and need no root; 64 bits keep the
        // products from overflowing. An offset of 3 and 4 gives 25, which beats 26, while a later
        // 25 does not replace it.
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (const sim::Blueprint& blueprint : w->blueprints) {
            if (blueprint.player != player() || blueprint.island != cell->island) continue;
            const std::int64_t dx = std::int64_t{blueprint.x} - cell->x;
            const std::int64_t dy = std::int64_t{blueprint.y} - cell->y;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest = &blueprint;
            }
        }
        if (nearest == nullptr) return;
        city = sim::blueprint_city(*w, *nearest);
        // Even the nearest blueprint may have no city, and then no order goes out.
        if (city == 255) return;
    }
    sim::BlueprintOrder order;
    order.player = player();
    order.kind = 2;
    order.island = cell->island;
    order.city = city;
    submit({sim::Command{std::move(order)}}, true, false);
}

void MapInput::plant_fields() {
    const Hud* hud = parts.hud;
    if (hud == nullptr || hud->selection.kind != Selection::Kind::building) return;
    plant_fields_at(hud->selection.island, hud->selection.x, hud->selection.y);
}

void MapInput::plant_fields_at(std::uint16_t island, int x, int y) {
    const sim::World* w = world();
    if (w == nullptr || island >= w->islands.size() || x < 0 || y < 0) return;
    const sim::IslandMap& map = w->islands[island].map;
    if (static_cast<std::uint32_t>(x) >= map.width || static_cast<std::uint32_t>(y) >= map.height) return;
    const sim::SubTile sub =
        map.sub_tile(parts.buildings, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    // A building without a raw ware has no field to plant.
    if (sub.type == nullptr || sub.type->raw == 0) return;
    const ui::BuildMenuDefinition& menu = ui::build_menu();
    // Only fields that the build menu lists under some category qualify.
    const std::optional<std::uint32_t> field =
        field_for_raw(parts.buildings, sub.type->raw,
                      [&menu](std::uint32_t id) { return menu.category_of(id) != nullptr; });
    if (!field) return;
    std::optional<sim::BuildOrder> order =
        sim::plant_fields_order(*w, parts.buildings, player(), island, sim::TilePos{x, y}, *field,
                                static_cast<std::uint32_t>(w->time_ms));
    if (!order || order->items.empty()) return;
    submit({sim::Command{std::move(*order)}}, false, false);
}

void MapInput::toggle_gates() {
    const sim::World* w = world();
    if (w == nullptr || player() >= w->players.size()) return;
    // The state before the order: the order carries its opposite and the notice names the new
    // state. Closed gates give an order with closed false and the notice "gates_opened".
    const bool closed = w->players[player()].gates_closed() != 0;
    sim::GateOrder order;
    order.player = player();
    order.closed = !closed;
    submit({sim::Command{order}}, false, false);
    const char* key = closed ? "notice.gates_opened" : "notice.gates_closed";
    parts.host.notify(ui::tr(key), key);
}

}  // namespace tavro::app
