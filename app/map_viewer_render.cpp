/*
 * Draws one frame of the map. render() fills the layers, writes the player's blueprints into the
 * world's cells for a moment, builds the draw list from that changed world and puts the cells
 * back. draw_map() then needs only the finished list and the camera, and draws through the canvas
 * or directly. The canvas is limited by canvas_budget(), which works from the window's size and an
 * environment setting. The lists are members reused from frame to frame, so each is cleared before
 * it is filled.
 */
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "app/map_viewer.h"
#include "sim/growth.h"

namespace tavro::app {

namespace {

// Upper bound of every budget, equal to 4096 by 4096.
constexpr std::int64_t kCanvasCap = 16'777'216;

// Puts the saved cells back, last saved first, each with a new revision of
// its block, also when an exception leaves the preview.
struct PreviewGuard {
    sim::World& world;
    std::vector<SavedCell>& saved;

    ~PreviewGuard() { restore(); }
    void restore() {
        // Going backwards lets the oldest copy win if a cell was saved twice. The list ends empty,
        // so a second restore does nothing.
        while (!saved.empty()) {
            const SavedCell& back = saved.back();
            sim::IslandMap& map = world.islands[back.island].map;
            map.cell(back.x, back.y) = back.cell;
            map.touch(back.x, back.y);
            saved.pop_back();
        }
    }
};

std::optional<std::string_view> canvas_setting() {
    // The environment is read once, at the first call; later changes have no effect. The returned
    // view points into this static string and so outlives the call.
    static const std::optional<std::string> value = []() -> std::optional<std::string> {
        const char* text = std::getenv("TAVRO_MAP_CANVAS");
        if (text == nullptr) return std::nullopt;
        return std::string(text);
    }();
    if (!value) return std::nullopt;
    return std::string_view(*value);
}

}  // namespace

// The budget is the window's area times a factor: 1 for software, 2 otherwise, or the setting's
// own number. A 1920 by 1080 window without a setting or software rendering gives 2 * 2073600 =
// 4147200. A result of 0 means no canvas area at all.
std::int64_t canvas_budget(std::optional<std::string_view> setting, bool software, std::int64_t width,
                           std::int64_t height) {
    const std::int64_t w = std::max<std::int64_t>(width, 0);
    const std::int64_t h = std::max<std::int64_t>(height, 0);
    std::int64_t factor = software ? 1 : 2;
    if (setting) {
        std::int64_t value = 0;
        const char* first = setting->data();
        const char* last = first + setting->size();
        const auto [end, error] = std::from_chars(first, last, value);
        // Anything but a whole decimal number counts as no setting.
        if (error == std::errc{} && end == last && !setting->empty()) factor = value > 0 ? value : 0;
        // A number too large for 64 bits leaves value untouched, so it cannot become the factor
        // and counts as the cap instead.
        if (error == std::errc::result_out_of_range && end == last) return kCanvasCap;
    }
    // This also keeps h and area from being zero in the divisions below.
    if (factor == 0 || w == 0 || h == 0) return 0;
    // Each product is checked against the cap before it is formed.
    if (w > kCanvasCap / h) return kCanvasCap;
    const std::int64_t area = w * h;
    // For 5000 by 3000 the area is 15000000 and the quotient 1, so a factor of 2 gives the cap.
    if (factor > kCanvasCap / area) return kCanvasCap;
    return std::min(factor * area, kCanvasCap);
}

// Most entries are pointers into the zoom level and the viewer, so the layers are valid only while
// those live and must be set again when the zoom changes.
void MapViewer::world_layers(const ZoomGraphics& level, render::WorldLayers& layers) const {
    const render::WorldGraphics& graphics = level.prepared->graphics;
    layers.extent = render::SpriteExtent{graphics.atlas.max_width, graphics.atlas.max_height};
    layers.atlas = &graphics.atlas;
    layers.figures = &figures;
    layers.banners = &banners;
    layers.sheet_base = graphics.sheet_base;
    layers.banner_flags = &graphics.banner_flags;
    layers.package_flags = &graphics.package_flags;
    layers.units = &graphics.units;
    layers.package_units = &graphics.package_units;
    layers.templates = &graphics.templates;
    layers.dither = &graphics.dither;
    layers.ship_trail = &ship_trail;
    layers.show_owners = view_switches[0];
    layers.building_figures = &building_figures;
    layers.player = local_player;
    layers.phases = &production_phases;
    // The same layers object serves every frame; without this the pointers would pile up.
    layers.land_figures.clear();
    layers.land_figures.push_back(&walker_figures.instances);
    layers.land_figures.push_back(&cart_figures.instances);
    // Cleared here so that nothing stays from the frame before; render() points these at its own
    // lists afterwards.
    layers.marks = nullptr;
    layers.lighting = nullptr;
    layers.tint = nullptr;
    layers.checker = nullptr;
    layers.effects = nullptr;
}

render::TileLighting MapViewer::tile_lighting() const {
    render::TileLighting result;
    // The editor's lighting comes with the editor, a building's circles with
    // the interface's selection.
    if (options.editor || !hud || hud->main_menu_shown) return result;
    if (hud->mode == Hud::kBuildPage) {
        result.territory(local_player);
        result.foreign_borders = settings.display.graphics == 0;
    }
    return result;
}

void MapViewer::collect_effects() {
    effect_figures.clear();
}

// Each of the local player's blueprints that fits its island is either written into the map, with
// its old cells added to saved, or only marked when an earlier one holds some of its tiles. The
// caller must restore the saved cells.
void MapViewer::preview_blueprints(std::vector<SavedCell>& saved) {
    sim::World& world = state->world;
    for (const sim::Blueprint& blueprint : world.blueprints) {
        if (blueprint.player != local_player || blueprint.island >= world.islands.size()) continue;
        const assets::BuildingType* type = buildings.by_id(blueprint.building);
        if (type == nullptr) continue;
        sim::WorldIsland& island = world.islands[blueprint.island];
        sim::IslandMap& map = island.map;
        // An odd rotation swaps the sides: a 2 by 3 building takes 3 by 2 tiles.
        const bool odd = (blueprint.rotation & 1) != 0;
        const std::int64_t w = odd ? type->size_y : type->size_x;
        const std::int64_t h = odd ? type->size_x : type->size_y;
        // The whole footprint must lie on the map, since its cells are read below without another
        // check. On a map 10 wide, x 8 with width 3 reaches 11 and is skipped.
        if (blueprint.x < 0 || blueprint.y < 0 || blueprint.x + w > map.width ||
            blueprint.y + h > map.height) {
            continue;
        }
        const auto x0 = static_cast<std::uint32_t>(blueprint.x);
        const auto y0 = static_cast<std::uint32_t>(blueprint.y);
        bool covered = false;
        // The break leaves only the inner loop; the test of covered ends the outer one.
        for (std::uint32_t y = y0; y < y0 + h && !covered; ++y) {
            for (std::uint32_t x = x0; x < x0 + w; ++x) {
                const auto same = [&](const SavedCell& c) {
                    return c.island == blueprint.island && c.x == x && c.y == y;
                };
                // saved doubles as the list of tiles taken so far, so the earlier blueprint in the
                // world's list wins.
                if (std::any_of(saved.begin(), saved.end(), same)) {
                    covered = true;
                    break;
                }
            }
        }
        const assets::Rgba demolish{202, 172, 52, 255};
        const assets::Rgba ghost{90, 150, 255, 100};
        for (std::uint32_t y = y0; y < y0 + h; ++y) {
            for (std::uint32_t x = x0; x < x0 + w; ++x) {
                const auto ix = static_cast<std::uint16_t>(x);
                const auto iy = static_cast<std::uint16_t>(y);
                // One shared tile is enough to mark the whole footprint, and nothing of it is
                // saved or written.
                if (covered) {
                    tile_marks.push_back(render::TileMark{blueprint.island, ix, iy, demolish, 1, 1});
                    continue;
                }
                // The copy must be taken before map.write below changes the cell.
                saved.push_back(SavedCell{blueprint.island, x, y, map.cell(x, y)});
                // Tinted tiles are in world coordinates, hence the island's offset; marks stay
                // relative to their island.
                ghost_tiles.tiles.push_back(render::TilePos{island.x + x, island.y + y});
                tile_marks.push_back(render::TileMark{blueprint.island, ix, iy, ghost, 0, 1});
            }
        }
        if (covered) continue;
        const assets::BuildingType* shown = sim::ripe_record(buildings, *type);
        const sim::MapCell& origin = map.cell(x0, y0);
        // Owner and city come from the footprint's first cell. Without a ripe record the
        // building's own type is written.
        const auto written =
            map.write(shown != nullptr ? *shown : *type, blueprint.x, blueprint.y, blueprint.rotation, 0,
                      origin.owner, origin.city, sim::IslandMap::Mode::build, blueprint.animation);
        (void)written;  // a refused blueprint is simply not shown
    }
}

// Without a window the draw list is still built; only clearing and drawing are skipped.
void MapViewer::render() {
    SDL_Renderer* renderer = window ? window->renderer() : nullptr;
    if (renderer != nullptr) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    if (hud && hud->main_menu_shown) {
        present();
        return;
    }
    // A zoom level without graphics leaves the map out, but the frame is still presented.
    if (auto& level = zoom_graphics[render::zoom_shift(camera.view.zoom)]) {
        render::WorldLayers& layers = frame_layers;
        world_layers(*level, layers);
        collect_effects();
        preview_text.clear();
        wood_shortage = false;
        tile_marks.clear();
        ghost_tiles.colour = {255, 255, 255, 150};
        ghost_tiles.tiles.clear();
        hatch_tiles.colour = {202, 172, 52, 255};
        hatch_tiles.tiles.clear();
        lighting = tile_lighting();

        layers.marks = &tile_marks;
        layers.lighting = &lighting;
        layers.tint = &ghost_tiles;
        layers.checker = &hatch_tiles;
        layers.effects = &effect_figures;
        {
            std::vector<SavedCell>& saved = saved_cells;
            // Must be empty before the guard exists, or old cells would be written back into the
            // world.
            saved.clear();
            // Lives until the end of this block, so the world is itself again before draw_map
            // runs, even if building the list throws.
            PreviewGuard guard{state->world, saved};
            if (!state->world.blueprints.empty()) preview_blueprints(saved);
            if (seams.during_preview) seams.during_preview();
            const auto by_place = [](const render::TilePos& a, const render::TilePos& b) {
                return a.x != b.x ? a.x < b.x : a.y < b.y;
            };
            std::sort(ghost_tiles.tiles.begin(), ghost_tiles.tiles.end(), by_place);
            std::sort(hatch_tiles.tiles.begin(), hatch_tiles.tiles.end(), by_place);
            render::build_world_draw_list(state->world, buildings, animation_clock, camera.view,
                                          camera.viewport(), layers, draw_list, draw_scratch);
        }
        draw_map(*level);
    }
    present();
}

void MapViewer::draw_map(ZoomGraphics& level) {
    if (!window || !window->renderer() || !level.renderer) return;
    int width = 0;
    int height = 0;
    window->output_size(width, height);
    const std::int64_t budget = canvas_budget(canvas_setting(), software_renderer, width, height);
    const std::int64_t limit = window->max_texture_size();
    // A limit of 0 or less is replaced by 8192, and a huge one is cut to 2^30 so that it fits 32
    // bits.
    const render::RenderPlan plan = camera.render_plan(
        budget, static_cast<std::int32_t>(limit > 0 ? std::min<std::int64_t>(limit, 1 << 30) : 8192));
    // begin() is tested last, so end() follows only a begin() that succeeded.
    if (!plan.direct && settings.display.smooth_zoom && map_canvas && map_canvas->begin(plan)) {
        drawn_sprites = level.renderer->draw(draw_list, plan.x, plan.y, plan.factor);
        map_canvas->end();
    } else {
        // Drawing goes directly from here on, whatever the canvas answers to the empty plan.
        if (map_canvas) (void)map_canvas->begin(render::RenderPlan{});
        double ox = 0.0;
        double oy = 0.0;
        camera.screen_origin(ox, oy);
        drawn_sprites = level.renderer->draw(draw_list, ox, oy, camera.scale);
    }
    drawn_batches = level.renderer->batches();
}

}  // namespace tavro::app
