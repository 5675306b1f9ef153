/*
 * Works out and draws what lies over the map: the signs above the player's soldiers, the rising
 * stock notes and the lines in the corners, and gathers the figures for the resource bar. Const
 * methods build plain lists from the world, the camera and the input, and the draw methods hand
 * them to the interface. A map position passes through overlay_point to the screen, then through
 * overlay_floor to a whole pixel, and is narrowed to 32 bits last. The view_switches decide
 * whether signs, frame rate and coordinates appear.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/screen/map_viewer.h"
#include "render/figure_sprites.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "sim/towns/upkeep.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

// This and the next are values of a soldier's activity for which unit_arms shows no sign.
constexpr std::uint8_t kDyingSoldier = 3;
constexpr std::uint8_t kHealingSoldier = 4;
// The first of the consecutive stock entries in the bar: material k is read from entry 22 + k.
constexpr std::uint8_t kToolsEntry = 22;
// Far enough inside 64 bits that a sum or difference of two never overflows.
constexpr double kOverlayReach = 4.0e18;

// The whole pixel a screen coordinate lies in; none for one that is not finite.
std::optional<std::int64_t> overlay_floor(double value) {
    // Neither infinity nor a non-number can be converted to an integer, so the caller is told to
    // leave the item out.
    if (!std::isfinite(value)) return std::nullopt;
    // The clamp comes before the conversion, because converting a double outside the 64-bit range
    // is undefined. Rounding goes down, so -0.5 lies in pixel -1; cutting off the fraction would
    // give 0.
    const double whole = std::floor(std::clamp(value, -kOverlayReach, kOverlayReach));
    return static_cast<std::int64_t>(whole);
}

// Values outside 32 bits stop at the nearest limit instead of wrapping round to the other side of
// the screen.
std::int32_t overlay_i32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

ui::DrawItem overlay_text(std::int64_t x, std::int64_t y, std::string text, ui::Align align) {
    ui::DrawItem item;
    item.kind = ui::DrawItem::Kind::text;
    item.x = overlay_i32(x);
    item.y = overlay_i32(y);
    item.sheet = 1;
    item.colour = 0;
    item.body_colour = -1;
    item.align = align;
    item.text = std::move(text);
    return item;
}

}  // namespace

// Turns three screen heights into a square sign on a pole. The pole runs from foot_y up to top_y,
// and the sign stands on it, as high as the distance from top_y to tip_y. Nothing is returned when
// a coordinate is not finite or the sign lies outside the map.
std::optional<Hud::UnitArms> arms_entry(double foot_x, double foot_y, double top_y, double tip_y,
                                        const ui::Rect& map) {
    const std::optional<std::int64_t> t = overlay_floor(foot_x);
    const std::optional<std::int64_t> c = overlay_floor(foot_y);
    const std::optional<std::int64_t> u = overlay_floor(top_y);
    const std::optional<std::int64_t> v = overlay_floor(tip_y);
    if (!t || !c || !u || !v) return std::nullopt;
    std::int64_t w = *u - *v;
    // The sign shrinks with the zoom but not below 4 pixels; a distance of zero or less ends up
    // here too.
    if (w < 5) w = 4;
    const std::int64_t left = map.x;
    const std::int64_t right = std::int64_t{map.x} + map.w;
    // One sign's width of margin on both sides keeps a sign that is partly in view. For a map from
    // 0 to 800 and a width of 12, positions from -12 to 812 stay.
    if (*t < left - w || *t > right + w) return std::nullopt;
    // Dropped when even the foot is above the map or even the tip is below it; anything between is
    // at least partly in view.
    if (*c < map.y || std::int64_t{map.y} + map.h < *v) return std::nullopt;
    Hud::UnitArms entry;
    // Centred on the pole, with the lower edge at its top: for a pole at x 100 with its top at 280
    // and a width of 12, the square starts at 94, 268.
    entry.x = overlay_i32(*t - w / 2);
    entry.y = overlay_i32(*u - w);
    entry.width = overlay_i32(w);
    entry.height = overlay_i32(w);
    entry.pole_x = overlay_i32(*t);
    entry.pole_top = overlay_i32(*u);
    entry.pole_bottom = overlay_i32(*c);
    return entry;
}

render::WorldView MapViewer::overlay_view() const {
    const sim::World& world = state->world;
    return render::WorldView{camera.view.zoom, camera.view.rotation, world.width, world.height};
}

// Two steps: the renderer turns tile position and height into a point of the drawn world for the
// current zoom and rotation, and the camera moves that to the screen.
std::pair<double, double> MapViewer::overlay_point(double x, double y, double height) const {
    std::int32_t px = 0;
    std::int32_t py = 0;
    render::text_figure_point(overlay_view(), x, y, height, px, py);
    double sx = 0.0;
    double sy = 0.0;
    camera.world_to_screen(px, py, sx, sy);
    return std::make_pair(sx, sy);
}

// The list is emptied before the checks, so a switch turned off or an unknown player leaves it
// empty and not as it was in the last frame.
void MapViewer::unit_arms(std::vector<Hud::UnitArms>& entries) const {
    entries.clear();
    const sim::World& world = state->world;
    if (!hud || !view_switches[4] || local_player >= world.players.size()) return;
    const ui::Rect& map = hud->regions.map_view;
    for (const sim::Soldier& soldier : world.soldiers) {
        if (soldier.owner != local_player || soldier.activity == kDyingSoldier ||
            soldier.activity == kHealingSoldier) {
            continue;
        }
        // The place is taken from the drawn figure, so the sign goes with what is seen; a soldier
        // without a figure gets none.
        const std::optional<render::FigureInstance> figure = soldier_figures.find(soldier.id);
        if (!figure) continue;
        // Heights above the figure's own: the pole spans 1.4 to 2.0, and the sign 2.0 to 2.9.
        const auto foot = overlay_point(figure->x, figure->y, figure->height + 1.4);
        const auto top = overlay_point(figure->x, figure->y, figure->height + 2.0);
        const auto tip = overlay_point(figure->x, figure->y, figure->height + 2.9);
        if (const std::optional<Hud::UnitArms> entry =
                arms_entry(foot.first, foot.second, top.second, tip.second, map))
            entries.push_back(*entry);
    }
}

void MapViewer::draw_unit_arms() {
    unit_arms(arms_entries);
    // The empty test also guards the index below: unit_arms adds no entry when local_player is
    // outside the list of players.
    if (!hud || arms_entries.empty()) return;
    const std::uint16_t colour = state->world.players[local_player].colour;
    hud->draw_unit_arms(arms_entries, colour);
}

// The height follows from the note's age, with times in milliseconds: a new note is at 0.5, and
// one 1500 ms old at 1500 * 2 / 1000 + 0.5 = 3.5.
std::vector<ui::DrawItem> MapViewer::stock_note_items(double now) const {
    std::vector<ui::DrawItem> items;
    for (const StockNote& note : stock_notes.notes) {
        // Two height units a second, from half a unit.
        const double height = (now - note.time) * 2.0 / 1000.0 + 0.5;
        const auto at = overlay_point(note.x, note.y, height);
        const std::optional<std::int64_t> x = overlay_floor(at.first);
        const std::optional<std::int64_t> y = overlay_floor(at.second);
        // A note without a finite place on the screen is skipped, and the others are still drawn.
        if (!x || !y) continue;
        items.push_back(overlay_text(*x, *y, note.text, ui::Align::centre));
    }
    return items;
}

void MapViewer::draw_stock_notes() {
    const double now = stock_note_time();
    // Done before the interface is tested, so old notes are removed even when nothing can be
    // drawn. The same time serves for expiry and height.
    stock_notes.expire(now);
    if (!hud || !hud->ui || stock_notes.notes.empty()) return;
    hud->ui->draw(stock_note_items(now), 0, 0, hud->regions.scale);
}

// The frame rate and the coordinates stack up at the top right, and the open entry stands at the
// bottom left. With none of them wanted the list is empty, and draw_corner_info draws nothing.
std::vector<ui::DrawItem> MapViewer::corner_items() const {
    std::vector<ui::DrawItem> items;
    if (!hud) return items;
    const bool entry_open = input && input->cheats.open;
    const bool fps = view_switches[2];
    const bool coordinates = view_switches[3];
    if (!fps && !coordinates && !entry_open) return items;
    const ui::Rect& map = hud->regions.map_view;
    const double s = hud->regions.scale;
    std::vector<std::string> lines;
    if (fps) lines.push_back(ui::tr("overlay.fps", {std::to_string(std::llround(title_fps))}));
    if (coordinates && input) {
        if (const std::optional<render::TilePos> tile = input->tile_at_mouse()) {
            const std::string x = std::to_string(tile->x);
            const std::string y = std::to_string(tile->y);
            const sim::World& world = state->world;
            const bool inside = tile->x < world.width && tile->y < world.height;
            // The cell is looked up just for a tile inside the world. Outside it, or where the
            // cell's island number is not in the list, the plain coordinates are shown without an
            // island.
            const sim::World::Cell* cell = inside ? &world.cell(tile->x, tile->y) : nullptr;
            if (cell != nullptr && cell->island < world.islands.size()) {
                // Island numbers are shown from 1, so island 0 reads as 1; the widening keeps the
                // sum from wrapping.
                lines.push_back(ui::tr("overlay.coordinates_island",
                                       {x, y, std::to_string(std::uint32_t{cell->island} + 1),
                                        std::to_string(cell->x), std::to_string(cell->y)}));
            } else {
                lines.push_back(ui::tr("overlay.coordinates", {x, y}));
            }
        }
    }
    // Distances are given for scale 1 and converted by to_pixels. The sums are made in 64 bits,
    // and overlay_text clamps the result.
    const std::int64_t right = std::int64_t{map.x} + map.w - ui::to_pixels(8, s);
    std::int64_t y = std::int64_t{map.y} + ui::to_pixels(40, s);
    for (std::string& line : lines) {
        items.push_back(overlay_text(right, y, std::move(line), ui::Align::right));
        // Moved on by one line after each text, so with the frame rate off the coordinates take
        // the top place.
        y += ui::to_pixels(14, s);
    }
    // An open entry implies that input exists, as entry_open is false without it.
    if (entry_open) {
        items.push_back(overlay_text(std::int64_t{map.x} + ui::to_pixels(8, s),
                                     std::int64_t{map.y} + map.h - ui::to_pixels(20, s),
                                     input->cheats.digits + "_", ui::Align::left));
    }
    return items;
}

void MapViewer::draw_corner_info() {
    if (!hud || !hud->ui) return;
    const std::vector<ui::DrawItem> items = corner_items();
    if (!items.empty()) hud->ui->draw(items, 0, 0, hud->regions.scale);
}

// Filled in stages, returning early with what is known so far. The has_ flags tell the bar which
// figures are set, so a missing one is not taken for zero.
Hud::Resources MapViewer::resources() const {
    Hud::Resources bar;
    const sim::World& world = state->world;
    if (local_player < world.players.size() && world.players[local_player].kind == sim::PlayerKind::human) {
        bar.money = world.players[local_player].gold;
        bar.has_money = true;
    }
    if (preview_costed) {
        bar.money_change = preview_cost.money;
        bar.has_money_change = true;
    }
    const std::optional<BuildTool::Spot> spot = input ? input->spot_at_mouse() : std::nullopt;
    if (!spot || spot->island >= world.islands.size()) return bar;
    const sim::WorldIsland& island = world.islands[spot->island];
    // The sign is tested before the casts, because a negative number would turn into a huge
    // unsigned one.
    if (spot->x < 0 || spot->y < 0 || static_cast<std::uint32_t>(spot->x) >= island.map.width ||
        static_cast<std::uint32_t>(spot->y) >= island.map.height) {
        return bar;
    }
    const sim::MapCell& cell =
        island.map.cell(static_cast<std::uint32_t>(spot->x), static_cast<std::uint32_t>(spot->y));
    const sim::City* city = world.city(spot->island, cell.city);
    // An island the player has not explored gives nothing away: its city is left out, and so are
    // its people and owner.
    const bool discovered = local_player < island.explored.size() && island.explored[local_player];
    if (city == nullptr || !discovered) return bar;
    // Materials appear for the player's own cities alone; population and owner follow below for
    // others as well.
    if (city->owner == local_player) {
        for (std::size_t k = 0; k < bar.materials.size(); ++k) {
            const std::size_t entry = kToolsEntry + k;
            // The stock is kept in units of 1/32, and the division drops the rest: 320 gives 10,
            // and 95 gives 2. The planned costs are divided in the same way, so both match.
            bar.materials[k] = entry < city->stock.size() ? city->stock[entry] / 32 : 0;
        }
        bar.has_materials = true;
        if (preview_costed) {
            bar.material_changes = {preview_cost.tools / 32, preview_cost.wood / 32,
                                    preview_cost.bricks / 32};
            bar.has_material_changes = true;
        }
    }
    bar.population = sim::city_einwohner(*city, sim::city_workers(world, buildings, *city));
    bar.has_population = true;
    if (city->owner < world.players.size()) {
        const sim::Player& owner = world.players[city->owner];
        if (owner.kind == sim::PlayerKind::human || owner.kind == sim::PlayerKind::computer)
            bar.owner_banner = owner.colour;
        if (!world.factions.empty()) {
            // A faction number outside the list falls back to the first faction, which exists
            // because the list was found not empty.
            const std::size_t faction = owner.faction < world.factions.size() ? owner.faction : 0;
            bar.owner_natives = world.factions[faction].behaviour == sim::FactionBehaviour::natives;
        }
    }
    return bar;
}

}  // namespace tavro::app
