/*
 * Draws a frame of the map with its previews, or the menu in its place. The previews write
 * straight into the world's map cells, the draw list is built from the changed world, and the
 * cells are put back before the map is drawn. Whatever changes a cell must therefore first append
 * the old one to the saved cells. The preview methods also share the tile marks, the ghost and
 * hatch tiles, the text and the cost, which render clears before it calls them. draw_map then
 * sends the finished list to the screen, directly or through a canvas whose size canvas_budget
 * limits.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "app/screen/map_viewer.h"
#include "halvkit/platform/clock.h"
#include "sim/construction/blueprint.h"
#include "sim/construction/build_check.h"
#include "sim/construction/ground_tiles.h"
#include "sim/construction/moving.h"
#include "sim/disasters/eruption.h"
#include "sim/towns/growth.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

// The most pixels a canvas may have, as many as a square of 4096 by 4096.
constexpr std::int64_t kCanvasCap = 16'777'216;
constexpr std::uint16_t kCraterFigure = 68;
constexpr std::uint16_t kLavaFigure = 69;
constexpr std::uint8_t kEffectSheet = 6;

// Puts the saved cells back, last saved first, each with a new revision of
// its block, also when an exception leaves the preview.
struct PreviewGuard {
    sim::World& world;
    // Refers to the caller's list, so cells appended after the guard was made are put back too.
    std::vector<SavedCell>& saved;

    ~PreviewGuard() { restore(); }
    void restore() {
        // The order matters when a tile was saved twice: the later copy may already hold a
        // preview, and the first copy, the real cell, has to be written last.
        while (!saved.empty()) {
            const SavedCell& back = saved.back();
            sim::IslandMap& map = world.islands[back.island].map;
            map.cell(back.x, back.y) = back.cell;
            map.touch(back.x, back.y);
            // Emptying the list makes a second call harmless, so the destructor does nothing after
            // an explicit restore.
            saved.pop_back();
        }
    }
};

// Takes the editor's terrain preview out of the world again, also when an
// exception leaves the preview.
struct TerrainPreviewGuard {
    // Still empty when the guard is made; the reference lets the guard see a stroke that starts
    // later.
    std::optional<editor::TerrainStroke>& stroke;

    ~TerrainPreviewGuard() { cancel(); }
    void cancel() {
        if (stroke) stroke->cancel();
        // The stroke is dropped once it is cancelled, so the destructor does not cancel it again.
        stroke.reset();
    }
};

std::optional<std::string_view> canvas_setting() {
    // The environment is read at the first call only, and later changes have no effect. The
    // returned view points into this static string and so stays valid.
    static const std::optional<std::string> value = []() -> std::optional<std::string> {
        const char* text = std::getenv("TAVRO_MAP_CANVAS");
        if (text == nullptr) return std::nullopt;
        return std::string(text);
    }();
    if (!value) return std::nullopt;
    return std::string_view(*value);
}

}  // namespace

// Gives the number of pixels the map canvas may use: the output's area times a factor, up to the
// cap. The factor is 1 for software rendering and 2 otherwise, unless the setting names another.
// For 1920 by 1080 that is 2073600 or 4147200, and a setting of 9 would need 18662400 and gets the
// cap.
std::int64_t canvas_budget(std::optional<std::string_view> setting, bool software, std::int64_t width,
                           std::int64_t height) {
    // Negative sizes count as zero and so end in a budget of zero.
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
        // A number too long for 64 bits is still read to its last digit, so it can be told from
        // other text; it gets the cap.
        if (error == std::errc::result_out_of_range && end == last) return kCanvasCap;
    }
    // Besides giving the result for nothing to draw, this keeps zero out of the divisions below.
    if (factor == 0 || w == 0 || h == 0) return 0;
    // Each product is checked against the cap before it is formed.
    if (w > kCanvasCap / h) return kCanvasCap;
    const std::int64_t area = w * h;
    // The division rounds down, which keeps the test exact for whole factors: at 1920 by 1080 it
    // gives 8, so 8 still fits and 9 does not.
    if (factor > kCanvasCap / area) return kCanvasCap;
    return std::min(factor * area, kCanvasCap);
}

// Fills the layers that drawing and picking have in common, as pointers to the viewer's own data,
// so the layers must not outlive it. The layers that only a frame has are set to null here; render
// sets them afterwards, and picking leaves them empty.
void MapViewer::world_layers(const ZoomGraphics& level, render::WorldLayers& layers) const {
    const render::WorldGraphics& graphics = level.prepared->graphics;
    render::use_graphics(layers, graphics, &figures, &banners);
    layers.ship_trail = &ship_trail;
    layers.show_owners = view_switches[0];
    layers.building_figures = &building_figures;
    layers.player = local_player;
    layers.phases = &production_phases;
    // The layers object is used again from call to call, so without this the lists of figures
    // would pile up.
    layers.land_figures.clear();
    layers.land_figures.push_back(&soldier_figures.instances);
    layers.land_figures.push_back(&walker_figures.instances);
    layers.land_figures.push_back(&cart_figures.instances);
    layers.land_figures.push_back(&ambient.walker_figures);
    layers.marks = nullptr;
    layers.lighting = nullptr;
    layers.tint = nullptr;
    layers.checker = nullptr;
    layers.effects = nullptr;
    layers.ship_smoke = &combat_effects.ship_smoke;
}

// Gathers crater smoke, flying lava, combat effects and ambient effects into one list, rebuilt
// from nothing each frame.
void MapViewer::collect_effects() {
    effect_figures.clear();
    const sim::World& world = state->world;
    for (std::size_t number = 0; number < world.islands.size(); ++number) {
        const sim::WorldIsland& island = world.islands[number];
        for (const sim::Crater& crater : island.craters) {
            render::EffectFigure smoke;
            // Crater positions count from the island's corner, so the island's own position is
            // added, then 2 tiles more. An island at 100 with a crater at 5 puts the smoke at 107.
            smoke.x = static_cast<double>(island.x) + crater.x + 2.0;
            smoke.y = static_cast<double>(island.y) + crater.y + 2.0;
            smoke.height = 3.2;
            smoke.figure = kCraterFigure;
            smoke.sheet = kEffectSheet;
            smoke.island = static_cast<std::uint16_t>(number);
            effect_figures.push_back(smoke);
        }
    }
    // The world counts in milliseconds and the lava in microseconds.
    const std::uint64_t now_us = world.time_ms * 1000;
    for (const sim::LavaLump& lump : world.volcanoes.lumps) {
        const std::array<double, 3> at = sim::lava_position(lump, now_us);
        render::EffectFigure lava;
        lava.x = at[0];
        lava.y = at[1];
        lava.height = at[2];
        lava.ground = sim::lava_ground(world, buildings, at[0], at[1]);
        lava.figure = kLavaFigure;
        lava.anim = lump.size;
        // The numbers are unsigned, so a launch that lies ahead of the clock must give age 0
        // instead of wrapping to a huge one.
        const std::uint64_t age_ms = now_us > lump.launch_us ? (now_us - lump.launch_us) / 1000 : 0;
        // An age too large for 32 bits stops at the largest value rather than starting over.
        lava.time_offset = static_cast<std::uint32_t>(std::min<std::uint64_t>(age_ms, 0xFFFFFFFF));
        lava.sheet = kEffectSheet;
        lava.island = lump.island;
        effect_figures.push_back(lava);
    }
    const std::vector<render::EffectFigure>& combat = combat_effects.figures();
    effect_figures.insert(effect_figures.end(), combat.begin(), combat.end());
    effect_figures.insert(effect_figures.end(), ambient.effects.begin(), ambient.effects.end());
}

namespace {

// clang-format off
constexpr std::array<const char*, 26> kRefusalKeys = {
    "ok", "unknown", "outside_island", "terrain", "territory", "foreign_city", "city_limit", "second_kontor",
    "no_coast", "no_deposit", "no_rock", "no_river", "unit_in_the_way", "locked", "limit", "infertile", "overlap",
    "money", "tools", "wood", "bricks", "cannons", "ship_too_far", "immovable", "neutral", "enemy_near",
};
// clang-format on

constexpr assets::Rgba kRefusedMark{202, 172, 52, 255};
constexpr assets::Rgba kCopyMark{96, 160, 232, 110};
constexpr assets::Rgba kGhostMark{90, 150, 255, 100};

// Relies on the order of the enum: the refusals for lack of goods must stay together, from no_gold
// to no_cannons.
bool shortage(sim::BuildRefusal refusal) {
    return refusal >= sim::BuildRefusal::no_gold && refusal <= sim::BuildRefusal::no_cannons;
}

// What is short of goods blinks: shown for 300 ms, hidden for 300 ms.
bool blink_shown() {
    // Taken from the clock alone, so everything that blinks does so in step. At 750 ms the
    // division gives 2, which is even, so it is shown; at 400 ms it gives 1 and is hidden.
    return (halvkit::platform::ticks_ms() / 300) % 2 == 0;
}

render::TileMark mark(std::uint16_t island, std::uint32_t x, std::uint32_t y, assets::Rgba colour,
                      std::uint8_t patterned, std::uint8_t in_row) {
    return render::TileMark{
        island, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), colour, patterned, in_row};
}

}  // namespace

// The refusal's number is the index into kRefusalKeys, so the table has to follow the order of the
// enum. A number past its end gets the text for an unknown refusal instead of reading outside the
// table.
std::string refusal_text(sim::BuildRefusal code) {
    const auto value = static_cast<std::size_t>(code);
    if (value >= kRefusalKeys.size()) return ui::tr("build.refusal.unknown");
    return ui::tr(std::string("build.refusal.") + kRefusalKeys[value]);
}

// Shows the building order under the mouse as if it were carried out. The order is planned first;
// then each placement is marked as refused or written into the map, after its cells were saved.
// Last, roads and walls are joined up and the text is chosen. Without a spot or an order it leaves
// everything as render cleared it.
void MapViewer::preview_build(std::vector<SavedCell>& saved) {
    const std::optional<BuildTool::Spot> spot = input ? input->spot_at_mouse() : std::nullopt;
    if (!spot) return;
    sim::World& world = state->world;
    const std::optional<sim::BuildOrder> ordered = build_tool.build_order(world, local_player, *spot);
    if (!ordered) return;
    const sim::BuildOrder& order = *ordered;
    if (order.island >= world.islands.size()) return;
    const bool blueprint = build_tool.blueprints && !order.ship;
    // Whichever of the three planners runs, the result is left in preview_plan, and the rest of
    // the method does not care which one it was.
    if (seams.plan_build) {
        seams.plan_build(order, blueprint, preview_plan);
    } else if (blueprint) {
        sim::plan_blueprints(world, buildings, order, preview_plan);
    } else {
        sim::plan_build(world, buildings, order, preview_plan);
    }
    preview_cost = preview_plan.bill;
    preview_costed = true;
    sim::WorldIsland& island = world.islands[order.island];
    sim::IslandMap& map = island.map;
    const auto inside = [&](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < map.width && y < map.height;
    };
    const bool hatched = build_tool.hatched_drag();
    // A hatched drag marks the ordered tiles and writes no building. The loop below still runs for
    // it, to collect the counts and the text.
    if (hatched) {
        for (const sim::BuildItem& item : order.items) {
            if (inside(item.x, item.y))
                tile_marks.push_back(mark(order.island, item.x, item.y, kRefusedMark, 1, 0));
        }
    }
    const bool multi = build_tool.multi_drag();
    const bool blink = blink_shown();
    preview_joins.clear();
    std::uint64_t free = 0;
    std::uint64_t short_of_goods = 0;
    std::int64_t free_gold = 0;
    std::optional<sim::BuildRefusal> first_shortage;
    for (const sim::PlannedBuild& placement : preview_plan.items) {
        const sim::BuildRefusal refusal = placement.refusal;
        const bool lacks = shortage(refusal);
        // In a drag over many places, those refused for anything but goods drop out silently,
        // without marks and without a say in the text.
        if (multi && refusal != sim::BuildRefusal::ok && !lacks) continue;
        if (refusal == sim::BuildRefusal::ok) {
            ++free;
            // Adds up the money for the placements that could be built now, for the blueprint
            // text.
            if (placement.type != nullptr) free_gold += sim::build_costs(buildings, *placement.type).money;
        }
        if (lacks) {
            ++short_of_goods;
            if (!first_shortage) first_shortage = refusal;
        }
        // An odd rotation swaps the sides: a type of 2 by 3 covers 3 by 2 at rotation 1. A
        // placement without a type has no area at all.
        const bool odd = (placement.rotation & 1) != 0;
        const std::int64_t w = placement.type == nullptr ? 0
                               : odd                     ? placement.type->size_y
                                                         : placement.type->size_x;
        const std::int64_t h = placement.type == nullptr ? 0
                               : odd                     ? placement.type->size_x
                                                         : placement.type->size_y;
        const std::int64_t x0 = placement.position.x;
        const std::int64_t y0 = placement.position.y;
        // The first refusal met supplies the text, and later ones do not replace it.
        if (refusal != sim::BuildRefusal::ok && preview_text.empty()) {
            preview_text = refusal_text(refusal);
            if (refusal == sim::BuildRefusal::outside_city && !world.rule_copy.bugs.building_radius) {
                // Looks for a tile of the player's own under the footprint. If there is one, the
                // plain territory text would puzzle the player, so another wording is used. The
                // search stops at the first such tile.
                bool own = false;
                for (std::int64_t y = y0; y < y0 + h && !own; ++y) {
                    for (std::int64_t x = x0; x < x0 + w && !own; ++x) {
                        own = inside(x, y) &&
                              map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).owner ==
                                  local_player;
                    }
                }
                if (own) preview_text = ui::tr("build.refusal.territory.original");
            } else if (refusal == sim::BuildRefusal::does_not_grow &&
                       !world.rule_copy.bugs.infertile_fields) {
                preview_text = ui::tr("build.refusal.infertile.original");
            }
        }
        if (refusal == sim::BuildRefusal::no_wood) wood_shortage = true;
        if (hatched || placement.type == nullptr) continue;
        // What could be built is shown steadily, what only lacks goods blinks, and anything else
        // is never drawn as a building.
        const bool shown = refusal == sim::BuildRefusal::ok || (lacks && blink);
        if (w == 0 || h == 0) {
            if (!shown) continue;
        } else {
            if (refusal != sim::BuildRefusal::ok && !lacks) {
                for (std::int64_t y = y0; y < y0 + h; ++y) {
                    for (std::int64_t x = x0; x < x0 + w; ++x) {
                        if (inside(x, y)) tile_marks.push_back(mark(order.island, x, y, kRefusedMark, 1, 0));
                    }
                }
            }
            // Two opposite corners inside the map mean that the whole rectangle is, so the loop
            // below can read its cells without further checks.
            if (!shown || !inside(x0, y0) || !inside(x0 + w - 1, y0 + h - 1)) continue;
            for (std::int64_t y = y0; y < y0 + h; ++y) {
                for (std::int64_t x = x0; x < x0 + w; ++x) {
                    const auto ux = static_cast<std::uint32_t>(x);
                    const auto uy = static_cast<std::uint32_t>(y);
                    // Must come before map.write, which overwrites these cells.
                    saved.push_back(SavedCell{order.island, ux, uy, map.cell(ux, uy)});
                    if (blueprint) {
                        ghost_tiles.tiles.push_back(render::TilePos{island.x + ux, island.y + uy});
                        tile_marks.push_back(mark(order.island, ux, uy, kGhostMark, 0, 1));
                    } else {
                        hatch_tiles.tiles.push_back(render::TilePos{island.x + ux, island.y + uy});
                    }
                }
            }
        }
        // A type that has a ripe record is drawn as that record, while cost and size still come
        // from the type itself.
        const assets::BuildingType* ripe = sim::ripe_record(buildings, *placement.type);
        const assets::BuildingType& written = ripe != nullptr ? *ripe : *placement.type;
        if (!inside(x0, y0)) continue;
        // The owner and city of the first tile are handed on, so the preview does not change whose
        // land it stands on.
        const sim::MapCell& origin = map.cell(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0));
        if (!map.write(written, placement.position.x, placement.position.y, placement.rotation, 0,
                       origin.owner, origin.city, sim::IslandMap::Mode::build, 0)
                 .ok()) {
            continue;
        }
        // Pieces that connect to neighbours are only remembered here, since their shape depends on
        // pieces that later rounds of the loop still write.
        if (written.cross_base > 0) {
            preview_joins.push_back(
                IslandTile{order.island, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0)});
        }
    }
    // Roads and walls beside the preview join it, in the picture only.
    for (const IslandTile& join : preview_joins)
        sim::fit_connection(world, buildings, join.island, static_cast<std::int32_t>(join.x),
                            static_cast<std::int32_t>(join.y));
    constexpr std::array<std::pair<int, int>, 4> kSides{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    for (const IslandTile& join : preview_joins) {
        for (const auto& [dx, dy] : kSides) {
            const std::int64_t x = std::int64_t{join.x} + dx;
            const std::int64_t y = std::int64_t{join.y} + dy;
            if (!inside(x, y)) continue;
            const auto ux = static_cast<std::uint32_t>(x);
            const auto uy = static_cast<std::uint32_t>(y);
            // A neighbour may be a previewed piece itself or lie beside two of them, and is then
            // saved more than once. That does no harm, because the cells go back in reverse order
            // and the first copy wins.
            saved.push_back(SavedCell{join.island, ux, uy, map.cell(ux, uy)});
            sim::fit_connection(world, buildings, join.island, static_cast<std::int32_t>(x),
                                static_cast<std::int32_t>(y));
        }
    }
    const std::string gold = std::to_string(preview_cost.money);
    if (blueprint) {
        // A single blueprint that is refused keeps the text of its refusal. With several, or with
        // one that can be placed, the text tells how many of them are free and what those cost.
        if (free > 0 || order.items.size() > 1) {
            preview_text =
                ui::tr("build.blueprint.cost",
                       {std::to_string(free), std::to_string(order.items.size()), std::to_string(free_gold)});
        }
    } else if (build_tool.mode == BuildTool::Mode::copy) {
        preview_text =
            ui::tr("build.copy.cost", {std::to_string(free), std::to_string(order.items.size()), gold});
        // A count above zero means that first_shortage was set in the same step, so it can be read
        // here.
        if (short_of_goods > 0) {
            preview_text += ", " + ui::tr("build.copy.planned", {std::to_string(short_of_goods)}) + " - " +
                            refusal_text(*first_shortage);
        }
    } else if (preview_text.empty()) {
        // The cost appears only if no refusal has claimed the text.
        preview_text = ui::tr("build.cost", {gold});
    }
}

// Only adds marks and a text; no cell is changed, so nothing needs saving.
void MapViewer::preview_copy_selection() {
    const std::optional<BuildTool::Spot> spot = input ? input->spot_at_mouse() : std::nullopt;
    if (!spot) return;
    for (const sim::TilePos& tile : build_tool.copy_preview(state->world, local_player, *spot)) {
        tile_marks.push_back(mark(spot->island, static_cast<std::uint32_t>(tile.x),
                                  static_cast<std::uint32_t>(tile.y), kCopyMark, 0, 1));
    }
    preview_text = ui::tr("build.copy.select");
}

void MapViewer::preview_demolish() {
    const std::optional<BuildTool::Spot> spot = input ? input->spot_at_mouse() : std::nullopt;
    if (!spot) return;
    for (const sim::TilePos& tile : build_tool.demolish_preview(state->world, local_player, *spot)) {
        tile_marks.push_back(mark(spot->island, static_cast<std::uint32_t>(tile.x),
                                  static_cast<std::uint32_t>(tile.y), kRefusedMark, 1, 1));
    }
}

// Works in two stages. With nothing in hand it marks the piece under the mouse and says whether it
// can be picked up; with a piece in hand it clears the old place and draws the piece at the new
// one. save_tile has to be called for a cell before that cell changes. The caller has checked that
// there is a spot.
void MapViewer::preview_move(const BuildTool::Spot& spot, const SaveTile& save_tile) {
    sim::World& world = state->world;
    if (!build_tool.moving) {
        const sim::MovablePiece piece =
            sim::movable_at(world, buildings, local_player, spot.island, sim::TilePos{spot.x, spot.y});
        // Empty ground and fixed pieces get no marks, only the general text below.
        if (piece.status != sim::MovablePiece::none && piece.status != sim::MovablePiece::fixed) {
            const bool movable = piece.status == sim::MovablePiece::movable;
            const sim::IslandMap& map = world.islands[spot.island].map;
            for (std::int64_t y = piece.origin.y; y < std::int64_t{piece.origin.y} + piece.height; ++y) {
                for (std::int64_t x = piece.origin.x; x < std::int64_t{piece.origin.x} + piece.width; ++x) {
                    // Tiles of the piece that lie outside the map are left out rather than read.
                    if (x < 0 || y < 0 || x >= map.width || y >= map.height) continue;
                    tile_marks.push_back(mark(spot.island, static_cast<std::uint32_t>(x),
                                              static_cast<std::uint32_t>(y),
                                              movable ? kCopyMark : kRefusedMark, movable ? 0 : 1, 1));
                }
            }
            if (!movable) {
                // A piece that cannot be moved for one of three known reasons says why; any other
                // status falls back to the general text.
                const char* key = piece.status == sim::MovablePiece::holds_land      ? "build.move.holds"
                                  : piece.status == sim::MovablePiece::shipyard_busy ? "build.move.busy"
                                  : piece.status == sim::MovablePiece::disaster      ? "build.move.disaster"
                                                                                     : "build.move.select";
                preview_text = ui::tr(key);
            }
        }
        if (preview_text.empty()) preview_text = ui::tr("build.move.select");
        return;
    }

    const std::optional<sim::MoveOrder> move = build_tool.move_order(local_player, spot);
    if (!move) return;
    // The building in hand may have burnt or been taken since it was picked up.
    const BuildTool::Moving& held = *build_tool.moving;
    const sim::MovablePiece piece = sim::movable_at(world, buildings, local_player, held.island, held.origin);
    if (piece.status != sim::MovablePiece::movable) return;
    const sim::MoveOrder& order = *move;
    const sim::Rules& rules = state->simulation.rules;
    // Moving costs something only when the rule is exactly 1, and this one flag decides the plan,
    // the bill and the text.
    const bool charge = rules.moving == 1;
    preview_plan = sim::plan_move(world, buildings, order, charge);
    // The code below draws exactly one building, so any other plan is not shown.
    if (preview_plan.items.size() != 1 || preview_plan.items.front().type == nullptr) return;
    const sim::PlannedBuild& placed = preview_plan.items.front();
    const assets::BuildingType& type = *placed.type;
    preview_cost = charge ? preview_plan.bill : sim::BuildBill{};
    preview_costed = charge;

    // The building leaves its old place for this frame.
    sim::IslandMap& old_map = world.islands[held.island].map;
    // Only the look of the ground is copied: graphic, rotation and stage. The other fields of the
    // cell keep their values, so the owner and city read further down are still right where the
    // new place overlaps the old one.
    for (std::int64_t y = piece.origin.y; y < std::int64_t{piece.origin.y} + piece.height; ++y) {
        for (std::int64_t x = piece.origin.x; x < std::int64_t{piece.origin.x} + piece.width; ++x) {
            if (x < 0 || y < 0 || x >= old_map.width || y >= old_map.height) continue;
            const auto ux = static_cast<std::uint32_t>(x);
            const auto uy = static_cast<std::uint32_t>(y);
            save_tile(held.island, ux, uy);
            const sim::MapCell& ground = old_map.ground_cell(ux, uy);
            sim::MapCell& cell = old_map.cell(ux, uy);
            cell.graphic = ground.graphic;
            cell.rotation = ground.rotation;
            cell.stage = ground.stage;
            // The cell was changed directly, not through map.write, so the change has to be
            // reported by hand.
            old_map.touch(ux, uy);
        }
    }

    // The plan's island holds the piece: the check found it there.
    sim::IslandMap& map = world.islands[order.island].map;
    const auto inside = [&](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < map.width && y < map.height;
    };

    const bool odd = (order.rotation & 1) != 0;
    const std::int64_t w = odd ? type.size_y : type.size_x;
    const std::int64_t h = odd ? type.size_x : type.size_y;
    const std::int64_t x0 = order.to_x;
    const std::int64_t y0 = order.to_y;
    const sim::BuildRefusal refusal = placed.refusal;
    // Turns false as soon as one tile lies outside the map. The building is then not drawn, but
    // the refused tiles inside still get their marks.
    bool whole = true;
    for (std::int64_t y = y0; y < y0 + h; ++y) {
        for (std::int64_t x = x0; x < x0 + w; ++x) {
            if (!inside(x, y)) {
                whole = false;
            } else if (refusal != sim::BuildRefusal::ok && !shortage(refusal)) {
                tile_marks.push_back(mark(order.island, static_cast<std::uint32_t>(x),
                                          static_cast<std::uint32_t>(y), kRefusedMark, 1, 0));
            }
        }
    }
    const bool shown = refusal == sim::BuildRefusal::ok || (shortage(refusal) && blink_shown());
    if (whole && shown) {
        const sim::WorldIsland& island = world.islands[order.island];
        for (std::int64_t y = y0; y < y0 + h; ++y) {
            for (std::int64_t x = x0; x < x0 + w; ++x) {
                // Where the new place overlaps the old one, the tile is saved a second time, now
                // with bare ground in it. Moving a 2 by 2 building one tile aside does this to two
                // tiles. Putting cells back in reverse order ends with the first copy, the
                // building itself.
                save_tile(order.island, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                hatch_tiles.tiles.push_back(render::TilePos{island.x + static_cast<std::uint32_t>(x),
                                                            island.y + static_cast<std::uint32_t>(y)});
            }
        }
        // Read only after the old place was cleared and all cells were saved. A refused write just
        // leaves the building out of the picture, so its result is ignored.
        const sim::MapCell& origin = map.cell(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0));
        (void)map.write(type, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), order.rotation,
                        placed.animation, origin.owner, origin.city, sim::IslandMap::Mode::build, 0);
    }

    if (refusal != sim::BuildRefusal::ok) {
        preview_text = refusal_text(refusal);
    } else if (charge) {
        // Multiplies before dividing, so the division drops only the last fraction: a cost of 125
        // at 50 percent gives 62.
        const std::int64_t refund =
            sim::build_costs(buildings, type).money * sim::refund_percentage(rules) / 100;
        preview_text =
            ui::tr("build.move.cost", {std::to_string(preview_plan.bill.money), std::to_string(refund)});
    } else {
        preview_text = ui::tr("build.move.free");
    }
}

// Draws the local player's blueprints as ghosts. It runs after the previews that write buildings,
// because the cells they saved tell it which places are taken. A blueprint touched by such a place
// is only marked, not drawn.
void MapViewer::preview_blueprints(std::vector<SavedCell>& saved) {
    sim::World& world = state->world;
    preview_places.clear();
    // Copied before the loop adds cells of its own, so blueprints never count as covering each
    // other. The list is sorted for the binary search below.
    for (const SavedCell& cell : saved) preview_places.emplace_back(cell.island, cell.x, cell.y);
    std::sort(preview_places.begin(), preview_places.end());
    std::optional<sim::DemolishOrder> clearing;
    const std::optional<BuildTool::Spot> spot = input ? input->spot_at_mouse() : std::nullopt;
    if (spot) clearing = build_tool.demolish_order(local_player, *spot);
    // A drag can run in any direction, so the corners are put in order first: from 8,3 to 5,6
    // becomes 5,3 to 8,6. The overlap test below needs this.
    if (clearing) {
        sim::TilePos& from = clearing->from;
        sim::TilePos& to = clearing->to;
        if (from.x > to.x) std::swap(from.x, to.x);
        if (from.y > to.y) std::swap(from.y, to.y);
    }
    // The list is shared with preview_build and still holds its pieces.
    preview_joins.clear();
    for (const sim::Blueprint& blueprint : world.blueprints) {
        if (blueprint.player != local_player || blueprint.island >= world.islands.size()) continue;
        const assets::BuildingType* type = buildings.by_id(blueprint.building);
        if (type == nullptr) continue;
        sim::WorldIsland& island = world.islands[blueprint.island];
        sim::IslandMap& map = island.map;
        const bool odd = (blueprint.rotation & 1) != 0;
        const std::int64_t w = odd ? type->size_y : type->size_x;
        const std::int64_t h = odd ? type->size_x : type->size_y;
        // The whole footprint must fit on the island; after this the casts and cell reads below
        // need no further checks.
        if (blueprint.x < 0 || blueprint.y < 0 || blueprint.x + w > map.width ||
            blueprint.y + h > map.height) {
            continue;
        }
        const auto x0 = static_cast<std::uint32_t>(blueprint.x);
        const auto y0 = static_cast<std::uint32_t>(blueprint.y);
        // Both ends of the cleared area belong to it, while x0 + w is one past the blueprint. A
        // blueprint at x 4 with width 2 covers 4 and 5, so clearing from x 5 touches it and
        // clearing from x 6 does not.
        const bool cleared = clearing && clearing->island == blueprint.island && clearing->from.x < x0 + w &&
                             clearing->to.x >= blueprint.x && clearing->from.y < y0 + h &&
                             clearing->to.y >= blueprint.y;
        bool covered = false;
        for (std::uint32_t y = y0; y < y0 + h && !covered; ++y) {
            for (std::uint32_t x = x0; x < x0 + w && !covered; ++x) {
                // One shared tile is enough to count the whole blueprint as covered, and both
                // loops stop there.
                covered = std::binary_search(preview_places.begin(), preview_places.end(),
                                             std::make_tuple(blueprint.island, x, y));
            }
        }
        for (std::uint32_t y = y0; y < y0 + h; ++y) {
            for (std::uint32_t x = x0; x < x0 + w; ++x) {
                if (covered) {
                    tile_marks.push_back(mark(blueprint.island, x, y, kRefusedMark, 1, 1));
                    continue;
                }
                saved.push_back(SavedCell{blueprint.island, x, y, map.cell(x, y)});
                ghost_tiles.tiles.push_back(render::TilePos{island.x + x, island.y + y});
                tile_marks.push_back(mark(blueprint.island, x, y, kGhostMark, 0, 1));
                if (cleared) tile_marks.push_back(mark(blueprint.island, x, y, kRefusedMark, 1, 1));
            }
        }
        // Nothing of a covered blueprint was saved, so nothing of it may be written either.
        if (covered) continue;
        const assets::BuildingType* ripe = sim::ripe_record(buildings, *type);
        const assets::BuildingType& written = ripe != nullptr ? *ripe : *type;
        const sim::MapCell& origin = map.cell(x0, y0);
        // A blueprint the map refuses is simply not shown.
        if (!map.write(written, blueprint.x, blueprint.y, blueprint.rotation, 0, origin.owner, origin.city,
                       sim::IslandMap::Mode::build, blueprint.animation)
                 .ok()) {
            continue;
        }
        if (written.cross_base > 0) preview_joins.push_back(IslandTile{blueprint.island, x0, y0});
    }
    // Runs when all blueprints are written, so that they find each other. Only their own tiles are
    // fitted, since neighbours were not saved here.
    for (const IslandTile& join : preview_joins)
        sim::fit_connection(world, buildings, join.island, static_cast<std::int32_t>(join.x),
                            static_cast<std::int32_t>(join.y));
}

// Draws one frame from start to end. An open menu is drawn alone and ends the frame early.
// Otherwise come the map with its previews, the marks and overlay on it, and then the interface on
// top. A zoom level without graphics skips the map, but the interface is still drawn.
void MapViewer::render() {
    // The map input asks the interface of this frame, never one replaced since.
    if (input) input->parts.hud = hud.get();
    SDL_Renderer* renderer = window ? window->renderer() : nullptr;
    if (renderer != nullptr) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    if (hud && hud->menu_open) {
        hud->draw_menu();
        if (video && video->playing() && video->in_menu()) {
            const ui::Rect r = hud->menu_video_rect();
            video->draw_in(SDL_Rect{r.x, r.y, r.w, r.h});
        }
        present();
        return;
    }
    if (auto& level = zoom_graphics[render::zoom_shift(camera.view.zoom)]) {
        render::WorldLayers& layers = frame_layers;
        // Must come before the frame's own layers are set below, because it resets them to null.
        world_layers(*level, layers);
        collect_effects();
        // From here to the lighting, what the last frame's previews left is cleared, so a preview
        // that does not run leaves no trace.
        preview_text.clear();
        wood_shortage = false;
        preview_cost = {};
        preview_costed = false;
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
            // The list is a member to reuse its memory. It has to be empty before the guard takes
            // it over, or old cells would be written into the world.
            saved.clear();
            PreviewGuard guard{state->world, saved};
            // Made after the guard, so that an exception cancels the stroke
            // before the saved cells go back.
            std::optional<editor::TerrainStroke> stroke;
            TerrainPreviewGuard terrain_guard{stroke};
            const BuildTool::Mode mode = build_tool.mode;
            // Copies the cell as it is at the moment of the call, so it has to be called before
            // the change.
            const auto save = [this, &saved](std::uint16_t island, std::uint32_t x, std::uint32_t y) {
                saved.push_back(SavedCell{island, x, y, state->world.islands[island].map.cell(x, y)});
            };
            // Copying has two stages: with something in hand it is previewed like a building
            // order, and until then only the selection is marked.
            if ((mode == BuildTool::Mode::build && build_tool.selected()) ||
                (mode == BuildTool::Mode::copy && build_tool.held.has_value())) {
                preview_build(saved);
            } else if (mode == BuildTool::Mode::copy) {
                preview_copy_selection();
            }
            if (mode == BuildTool::Mode::move && input && input->spot_at_mouse()) {
                preview_move(*input->spot_at_mouse(), save);
            }
            if (editor_session) {
                editor_object_ghost([this, &save](std::uint16_t island, std::uint32_t x, std::uint32_t y) {
                    save(island, x, y);
                    const sim::WorldIsland& owner = state->world.islands[island];
                    hatch_tiles.tiles.push_back(render::TilePos{owner.x + x, owner.y + y});
                });
            }
            if (mode == BuildTool::Mode::demolish) preview_demolish();
            // Comes after the build, move and editor previews, whose saved cells decide which
            // blueprints are covered.
            if (!state->world.blueprints.empty()) preview_blueprints(saved);
            preview_terrain(stroke);
            // A tile shows its first mark: the previews' marks win.
            add_fertility_marks();
            if (seams.during_preview) seams.during_preview();
            // Orders by x and then by y, so the tile lists reach the draw list sorted, whatever
            // order the previews filled them in.
            const auto by_place = [](const render::TilePos& a, const render::TilePos& b) {
                return a.x != b.x ? a.x < b.x : a.y < b.y;
            };
            std::sort(ghost_tiles.tiles.begin(), ghost_tiles.tiles.end(), by_place);
            std::sort(hatch_tiles.tiles.begin(), hatch_tiles.tiles.end(), by_place);
            // Has to run while the previews still stand in the world; everything later in the
            // frame sees the real cells again.
            render::build_world_draw_list(state->world, buildings, animation_clock, camera.view,
                                          camera.viewport(), layers, draw_list, draw_scratch);
            // Done by hand in the order the destructors would follow, stroke first and cells
            // second, so the world is whole before drawing starts. The destructors then find
            // nothing left to do.
            terrain_guard.cancel();
            guard.restore();
        }
        draw_map(*level);
        draw_editor_marks();
        if (input) input->draw_overlay();
    }
    draw_stock_notes();
    if (hud) {
        update_hud();
        // A message video plays in the interface's minimap frame.
        if (video && video->playing() && video->in_minimap()) {
            const ui::Rect r = hud->minimap_rect();
            video->draw_in(SDL_Rect{r.x, r.y, r.w, r.h});
        }
    }
    draw_corner_info();
    present();
}

// Sends the draw list to the screen and keeps the numbers of sprites and batches drawn. Without a
// window, its renderer or the level's renderer it leaves those numbers as they were.
void MapViewer::draw_map(ZoomGraphics& level) {
    if (!window || !window->renderer() || !level.renderer) return;
    int width = 0;
    int height = 0;
    window->output_size(width, height);
    const std::int64_t budget = canvas_budget(canvas_setting(), software_renderer, width, height);
    // A limit of zero or less counts as unknown and becomes 8192. A very large one is cut to 2 to
    // the power of 30, so that it fits into 32 bits.
    const std::int64_t limit = window->max_texture_size();
    const render::RenderPlan plan = camera.render_plan(
        budget, static_cast<std::int32_t>(limit > 0 ? std::min<std::int64_t>(limit, 1 << 30) : 8192));
    // The canvas is begun only if the plan asks for one, smooth zoom is on and a canvas exists. If
    // beginning fails, the frame falls back to direct drawing, so the map still appears.
    canvas_drawn = !plan.direct && settings.display.smooth_zoom && map_canvas && map_canvas->begin(plan);
    if (canvas_drawn) {
        // On the canvas the position and factor come from the plan; drawn directly, they come from
        // the camera.
        drawn_sprites = level.renderer->draw(draw_list, plan.x, plan.y, plan.factor);
        map_canvas->end();
    } else {
        if (map_canvas) (void)map_canvas->begin(render::RenderPlan{});
        double ox = 0.0;
        double oy = 0.0;
        camera.screen_origin(ox, oy);
        drawn_sprites = level.renderer->draw(draw_list, ox, oy, camera.scale);
    }
    drawn_batches = level.renderer->batches();
}

}  // namespace tavro::app
