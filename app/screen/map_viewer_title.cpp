#include <cstdio>

#include "app/screen/map_viewer.h"
#include "app/windows/island_crops.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

constexpr std::uint8_t kExploreSteps = 11;

std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string MapViewer::title_owner(std::uint8_t owner) const {
    const sim::World& world = state->world;
    if (owner >= world.players.size()) return {};
    return " (" + player_label(world.players[owner], owner, banners, world) + ")";
}

std::string MapViewer::title_view() const {
    static constexpr const char* kZoomNames[] = {"GFX", "MGFX", "SGFX"};
    std::string text = "Tavrolan - " + game_title() + " | ";
    text += kZoomNames[render::zoom_shift(camera.view.zoom) % 3];
    char scale[64];
    std::snprintf(scale, sizeof scale, " x%.2f%s", camera.scale, canvas_drawn ? " (canvas)" : "");
    text += scale;
    text += " | rotation " + std::to_string(camera.view.rotation & 3);
    return text;
}

std::string MapViewer::title_tile() const {
    const std::optional<render::TilePos> tile = input ? input->tile_at_mouse() : std::nullopt;
    if (!tile) return {};
    const sim::World& world = state->world;
    std::string text = " | tile " + std::to_string(tile->x) + "," + std::to_string(tile->y);
    if (tile->x >= world.width || tile->y >= world.height) return text;
    const sim::World::Cell& cell = world.cell(tile->x, tile->y);
    if (cell.island >= world.islands.size()) return text;
    text += " (island " + std::to_string(cell.island);
    const sim::IslandMap& map = world.islands[cell.island].map;
    if (cell.x < map.width && cell.y < map.height) {
        const sim::MapCell& here = map.cell(cell.x, cell.y);
        if (const sim::City* city = world.city(cell.island, here.city))
            text += ", " + hc::cp1252_to_utf8(city->name);
        if (here.owner < world.players.size())
            text += ", " + player_label(world.players[here.owner], here.owner, banners, world);
    }
    return text + ")";
}

std::string MapViewer::title_selection() const {
    if (!input) return {};
    const sim::World& world = state->world;
    const std::vector<ui::UnitRef>& units = input->selection.units;
    std::string text;
    if (units.size() == 1 && units.front().kind == ui::UnitRef::kSoldier) {
        if (const sim::Soldier* soldier = world.soldier(units.front().id)) {
            text += " | unit #" + std::to_string(soldier->figure) + title_owner(soldier->owner);
            const assets::FigureType* type = assets::defined_figure(figures, soldier->figure);
            const std::uint64_t most = type != nullptr ? std::max<std::uint64_t>(type->health, 1) : 1;
            const std::uint64_t points = soldier->health != 0 ? soldier->health : most;
            text += " " + std::to_string(points * 100 / most) + " %";
        }
    } else if (units.size() >= 2) {
        text += " | " + std::to_string(units.size()) + " selected";
    }
    if (input->order_mode == MapInput::kAttackOrder) {
        text += " | ATTACK";
    } else if (input->order_mode != MapInput::kNormalOrder) {
        text += " | PATROL";
    }
    if (units.size() == 1 && units.front().kind == ui::UnitRef::kShip) {
        if (const sim::Ship* ship = world.ship(units.front().id)) text += title_ship(*ship);
    }
    return text;
}

std::string MapViewer::title_ship(const sim::Ship& ship) const {
    const sim::Fleet& fleet = state->simulation.fleet;
    std::string text = " | ship " + hc::cp1252_to_utf8(ship.name) + title_owner(ship.owner);
    text += printed(" %.1f tiles/s", static_cast<double>(fleet.speed_milli(ship)) / 1000.0);
    for (const sim::CargoSlot& slot : ship.cargo) {
        if (slot.ware == 0) continue;
        text += ", " + std::to_string(slot.amount / 32) + " t #" + std::to_string(slot.ware);
    }
    if (ship.route_active) text += ", trade route";
    if (ship.exploring != 0) {
        // A damaged savegame may hold a step beyond the first one.
        const std::uint32_t left = ship.exploring <= kExploreSteps ? kExploreSteps - ship.exploring : 0;
        text += ", exploring " + std::to_string(left * 100 / kExploreSteps) + " %";
    } else if (ship.owner == local_player && fleet.explore_state(ship, local_player) == 0) {
        text += ", X: explore island";
    }
    return text;
}

std::string MapViewer::debug_title(double fps) const {
    const sim::World& world = state->world;
    std::string title = title_view() + title_tile() + title_selection();
    if (const std::optional<BuildTool::Spot> spot = input ? input->spot_at_mouse() : std::nullopt;
        spot && spot->island < world.islands.size()) {
        const sim::WorldIsland& island = world.islands[spot->island];
        if (local_player < island.explored.size() && island.explored[local_player])
            title += " | " + crops_text(island, world.balance.climates);
    }
    if (build_tool.mode != BuildTool::Mode::none) {
        title += " | " + build_tool.describe();
        if (!preview_text.empty()) title += ": " + hc::cp1252_to_utf8(preview_text);
    }
    char counters[128];
    std::snprintf(counters, sizeof counters, " | %.0f fps, %zu sprites, %zu batches", fps,
                  static_cast<std::size_t>(drawn_sprites), static_cast<std::size_t>(drawn_batches));
    return title + counters;
}

}  // namespace tavro::app
