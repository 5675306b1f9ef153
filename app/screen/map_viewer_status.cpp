#include <algorithm>
#include <array>
#include <limits>

#include "app/screen/map_viewer.h"
#include "app/screen/status_texts.h"
#include "halvkit/platform/clock.h"
#include "sim/outcome/score_sheet.h"
#include "sim/paths/catchment.h"

namespace tavro::app {

namespace {

constexpr std::int32_t kKontorKind = 8;  // KONTOR
constexpr std::int32_t kShipyard = 14;   // WERFT
constexpr std::uint64_t kStatusMs = 100;
constexpr std::uint64_t kFiguresMs = 1000;

std::int32_t saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

sim::Catchment MapViewer::world_catchment(std::uint16_t island, sim::Catchment catchment) const {
    const sim::World& world = state->world;
    if (island >= world.islands.size()) return catchment;
    catchment.centre.x = saturate(std::int64_t{catchment.centre.x} + world.islands[island].x);
    catchment.centre.y = saturate(std::int64_t{catchment.centre.y} + world.islands[island].y);
    return catchment;
}

std::optional<render::TileLighting> MapViewer::building_lighting(const Selection& selection) const {
    const sim::World& world = state->world;
    CatchmentCache& cache = catchment_cache;
    if (!cache.valid || !(cache.selection == selection) || cache.counter != construction_counter) {
        // The selection's player byte, which the map input sets for a
        // building, asks for the circles of its kind's other buildings too.
        cache.circles = catchment_circles(world, buildings, local_player, selection.island, selection.x,
                                          selection.y, selection.player != 0);
        cache.selection = selection;
        cache.counter = construction_counter;
        cache.valid = true;
    }
    if (!cache.circles || cache.circles->circles.empty()) return std::nullopt;
    const CatchmentCircles& circles = *cache.circles;
    render::TileLighting lighting;
    lighting.circle(local_player, world_catchment(selection.island, circles.circles.front()));
    for (std::size_t i = 1; i < circles.circles.size(); ++i)
        lighting.add_circle(world_catchment(selection.island, circles.circles[i]));
    if (circles.type != nullptr) {
        lighting.light_sea = sim::catchment_covers_water(*circles.type);
        const std::int32_t kind = circles.type->production_kind;
        if (kind == kKontorKind || kind == kShipyard) {
            for (const sim::TilePos& tile : circles.positions) {
                lighting.harbour(world, buildings, selection.island, static_cast<std::uint32_t>(tile.x),
                                 static_cast<std::uint32_t>(tile.y));
            }
        }
    }
    return lighting;
}

render::TileLighting MapViewer::tile_lighting() const {
    render::TileLighting result;
    const bool modern = settings.display.graphics == 0;
    if (editor_session) {
        if (std::optional<render::TileLighting> lit = editor_lighting()) {
            result = std::move(*lit);
            result.foreign_borders = modern;
        }
        return result;
    }
    // An editor that is not open yet lights nothing.
    if (options.editor) return result;
    const sim::World& world = state->world;
    std::optional<Selection> selected;
    if (hud && hud->selection.kind == Selection::Kind::building) selected = hud->selection;
    const BuildTool::Mode mode = build_tool.mode;
    const bool building = mode == BuildTool::Mode::build && build_tool.selected();
    const bool copying = mode == BuildTool::Mode::copy && build_tool.held.has_value();
    if (building || copying || (hud && hud->mode == Hud::kBuildPage)) {
        std::optional<render::TileLighting> circles;
        if (selected) circles = building_lighting(*selected);
        if (circles) {
            result = std::move(*circles);
        } else {
            result.territory(local_player);
        }
        result.foreign_borders = modern;
        if (building && input) {
            const assets::BuildingType* type = build_tool.selected();
            const std::optional<BuildTool::Spot> spot = input->spot_at_mouse();
            if (type != nullptr && spot && shows_catchment(*type)) {
                const sim::Catchment local =
                    sim::catchment_of(*type, build_tool.rotation, sim::TilePos{spot->x, spot->y});
                result.set_outline(world_catchment(spot->island, local));
            }
        }
        return result;
    }
    if (selected && hud->mode == Hud::kInformationPage) {
        if (std::optional<render::TileLighting> circles = building_lighting(*selected))
            return std::move(*circles);
        if (const std::optional<sim::TilePos> kontor = foreign_trade_kontor(
                world, buildings, local_player, selected->island, selected->x, selected->y)) {
            result.harbours_only(local_player);
            result.harbour(world, buildings, selected->island, static_cast<std::uint32_t>(kontor->x),
                           static_cast<std::uint32_t>(kontor->y));
        }
    }
    return result;
}

std::string MapViewer::tile_status() const {
    if (!hud || hud->texts == nullptr || !input) return {};
    const double x = input->mouse_x;
    const double y = input->mouse_y;
    const ui::Rect& view = hud->regions.map_view;
    const double left = view.x;
    const double top = view.y;
    const bool on_map = x >= left && y >= top && x < left + view.w && y < top + view.h;
    if (!on_map) return {};
    const sim::World& world = state->world;
    if (const std::optional<ui::UnitRef> unit = input->unit_at_mouse())
        return unit_status(world, *unit, figures, *hud->texts);
    const std::optional<BuildTool::Spot> spot = input->spot_at_mouse();
    if (!spot || spot->island >= world.islands.size()) return {};
    return app::tile_status(world.islands[spot->island], spot->x, spot->y, local_player, buildings,
                            *hud->texts, world.balance.climates);
}

const std::string& MapViewer::status_line(std::uint64_t now) {
    const bool tool = build_tool.mode != BuildTool::Mode::none;
    // A saved template's notice stays through the copy tool it was made with.
    if (now < presenter.notice_until() && (!tool || now < template_notice_until)) return presenter.notice();
    if (!preview_text.empty() || tool) {
        status_cache.mouse_x = -1.0;
        status_cache.mouse_y = -1.0;
        return preview_text;
    }
    const double x = input ? input->mouse_x : 0.0;
    const double y = input ? input->mouse_y : 0.0;
    const bool moved = x != status_cache.mouse_x || y != status_cache.mouse_y;
    if (moved || now < status_cache.made || now - status_cache.made >= kStatusMs) {
        status_cache.text = tile_status();
        status_cache.made = now;
        status_cache.mouse_x = x;
        status_cache.mouse_y = y;
    }
    return status_cache.text;
}

void MapViewer::update_hud() {
    const std::uint64_t now = halvkit::platform::ticks_ms();
    // Pointed anew every frame, so a replaced game is never read through
    // the old one's pointers.
    hud->world = &state->world;
    hud->simulation = &state->simulation;
    hud->figures = &figures;
    hud->package_ships = own_ships;
    hud->package_units = own_units;
    hud->goods_trend = settings.display.goods_trend;
    hud->buildings = &buildings;
    hud->banners = &banners;
    hud->messages = &messages;
    hud->player = local_player;
    hud->status_text = status_line(now);
    hud->view_rotation = static_cast<std::uint8_t>(camera.view.rotation & 3);
    hud->tool_rotation = build_tool.rotation;
    if (hud->build_panel) hud->build_panel->moving_allowed = !sim::moving_refused(state->simulation.rules);
    const BuildTool::Mode mode = build_tool.mode;
    hud->placing = (mode == BuildTool::Mode::build && build_tool.selected()) ||
                   (mode == BuildTool::Mode::copy && build_tool.held.has_value());
    hud->lacks_wood = hud->placing && wood_shortage;

    const sim::World& world = state->world;
    FiguresCache& cache = figures_cache;
    if (hud->mode == Hud::kInformationPage &&
        (!cache.refreshed || now < *cache.refreshed || now - *cache.refreshed >= kFiguresMs)) {
        cache.figures = sim::player_figures(world, buildings, figures, local_player);
        cache.points = sim::score_sheet(world, buildings, local_player).total;
        cache.refreshed = now;
    }
    if (hud->info_panel) {
        const auto humans =
            std::count_if(world.players.begin(), world.players.end(), [](const sim::Player& p) {
                return p.kind == sim::PlayerKind::human && p.state != sim::PlayerState::gone;
            });
        hud->info_panel->set_points(cache.points, humans < 2 && world.tutorial == 0);
    }
    hud->resources = resources();
    draw_unit_arms();
    draw_hud(now);
}

void MapViewer::draw_hud(std::uint64_t now) {
    const sim::World& world = state->world;
    const ui::Rect& map = hud->regions.map_view;
    std::array<std::pair<double, double>, 4> view{};
    const std::array<std::pair<double, double>, 4> corners{{{map.x, map.y},
                                                            {double(map.x) + map.w, map.y},
                                                            {double(map.x) + map.w, double(map.y) + map.h},
                                                            {map.x, double(map.y) + map.h}}};
    for (std::size_t k = 0; k < view.size(); ++k) {
        const render::Point p = camera.point_at_screen(corners[k].first, corners[k].second);
        view[k] = {p.x, p.y};
    }
    std::uint8_t banner = 0;
    if (local_player < world.players.size()) {
        const std::uint16_t colour = world.players[local_player].colour;
        banner = static_cast<std::uint8_t>(std::min<std::uint16_t>(colour, 255));
    }
    hud->draw(world, buildings, banners, view, now, figures_cache.figures, banner);
}

}  // namespace tavro::app
