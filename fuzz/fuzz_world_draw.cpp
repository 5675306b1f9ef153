// Savegame bytes through the world loader with the sample installation's
// building table, then the world drawn: the draw list of a screen's view at
// every zoom and rotation with its ships, building figures, land figures and
// the ambient life's townsfolk, effects and lighting, and the tiles under a
// few of its pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/chunk_file.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "render/ambient.h"
#include "render/animation.h"
#include "render/camera.h"
#include "render/combat_effects.h"
#include "render/figure_sprites.h"
#include "render/picking.h"
#include "render/soldier_figures.h"
#include "render/sprite_atlas.h"
#include "render/world_draw_list.h"
#include "sim/forces/military.h"
#include "sim/paths/catchment.h"
#include "sim/world/load_world.h"
#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sprite_writer.h"

namespace {

namespace tr = tavro::render;
namespace ta = tavro::assets;

ta::BuildingTable sample_table() {
    auto table = ta::BuildingTable::from_cod(
        ta::cod::parse(halvwrite::sample_haeuser_text(), ta::cod_predefined_haeuser()));
    return table.ok() ? std::move(table).value() : ta::BuildingTable{};
}

ta::FigureTable sample_figures() {
    auto table = ta::FigureTable::from_cod(
        ta::cod::parse(halvwrite::minimal_figuren_text(), ta::cod_predefined_figuren()));
    return table.ok() ? std::move(table).value() : ta::FigureTable{};
}

// The sample's map sprites of one zoom in an atlas, and their masks.
struct Art {
    ta::SpriteSheet sheet;
    tr::SpriteAtlas atlas;
    tr::SpriteHitMask mask;
};

std::unique_ptr<Art> art_of(unsigned zoom) {
    auto art = std::make_unique<Art>();
    auto file = ta::ChunkFile::from_bytes(halvwrite::sprite_sheet_file(halvwrite::sample_map_sprites(zoom)));
    if (!file.ok()) return art;
    auto sheet = ta::SpriteSheet::from_chunk_file(std::move(file).value());
    if (!sheet.ok()) return art;
    art->sheet = std::move(sheet).value();
    ta::Palette palette;
    palette.colours = halvwrite::sample_palette();
    auto atlas = tr::SpriteAtlas::build(art->sheet, palette, 2048);
    if (atlas.ok()) art->atlas = std::move(atlas).value();
    art->mask = tr::SpriteHitMask::build(art->atlas, 0);
    return art;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ta::BuildingTable table = sample_table();
    static const std::array<std::unique_ptr<Art>, 3> art = {art_of(0), art_of(1), art_of(2)};
    static const ta::FigureTable figures = sample_figures();
    static const ta::GameDirectory directory = [] {
        ta::GameDirectory d;
        d.root = "/nonexistent/tavro-fuzz-installation";
        return d;
    }();
    auto file = ta::ChunkFile::from_bytes(std::vector<std::uint8_t>(data, data + size));
    if (!file.ok()) return 0;
    auto loaded = tavro::sim::load_world(file.value(), table, directory, nullptr, {});
    if (!loaded.ok()) return 0;
    // Only the ambient life below moves the clock, and puts it back.
    tavro::sim::World& clocked = loaded.value();
    const tavro::sim::World& world = clocked;
    tr::AnimationClock clock(table);
    clock.advance(250, 1);
    // The lists live as long as the run, as the game screen keeps them from
    // frame to frame; every call fills them anew.
    static std::vector<tr::DrawCommand> list;
    static tr::DrawListScratch scratch;
    static std::vector<tr::TileHit> hits;
    // Figures of every kind where the ships are, blended half way.
    tr::ShipTrail trail;
    trail.capture(world);
    trail.trail.fraction = 0.5;
    const std::vector<tr::BuildingFigure> building_figures =
        tr::collect_building_figures(world, table, figures);
    std::vector<tr::FigureInstance> walkers;
    std::vector<tr::EffectFigure> effects;
    for (const tavro::sim::Ship& ship : world.ships) {
        tr::FigureInstance f;
        f.x = ship.x + 0.25;
        f.y = ship.y + 0.75;
        f.figure = static_cast<std::uint16_t>(ship.id % 4);
        f.direction = ship.direction;
        f.crop_cut = static_cast<std::uint16_t>(ship.id % 300);
        f.owner = ship.owner;
        walkers.push_back(f);
        tr::EffectFigure e;
        e.x = f.x;
        e.y = f.y;
        e.figure = f.figure;
        e.height = 1.0;
        effects.push_back(e);
    }
    // The world's soldiers as the game screen draws them, and the combat
    // effects of a hit on each.
    tr::SoldierFigures soldiers;
    soldiers.reset(world, table, figures);
    soldiers.capture(world);
    soldiers.sync(world, table, figures, 0.5, tr::TileBox{0, 0, 80, 80});
    std::vector<tavro::sim::MilitaryEvent> shots;
    for (const tavro::sim::Soldier& soldier : world.soldiers) {
        tavro::sim::MilitaryEvent hit;
        hit.kind = tavro::sim::MilitaryEvent::Kind::shot_landed;
        hit.subject.kind = tavro::sim::Target::kSoldier;
        hit.x = soldier.x;
        hit.y = soldier.y;
        hit.figure = soldier.figure;
        shots.push_back(hit);
    }
    tr::CombatEffects combat;
    combat.military(world, table, figures, shots);
    combat.frame(world, figures, 0.5);
    effects.insert(effects.end(), combat.figures().begin(), combat.figures().end());
    // The ambient life of the loaded world over a minute, its townsfolk and
    // creatures drawn with the rest. The world's own clock moves, rather than
    // a copy's: a copy of every input's world cost more than the rest.
    tr::Ambient ambient(5000);
    tr::AmbientView view;
    view.islands.assign(world.islands.size(), true);
    view.player = size % 2 == 0 ? std::uint8_t{0} : std::uint8_t{255};
    view.min_x = -6;
    view.min_y = -6;
    view.max_x = world.width + 6.0;
    view.max_y = world.height + 6.0;
    const std::uint64_t loaded_ms = world.time_ms;
    for (std::uint64_t step = 0; step <= 60; ++step) {
        clocked.time_ms = loaded_ms + step * 1000;
        ambient.tick(world, table, figures);
        ambient.frame(world, table, figures, view);
    }
    clocked.time_ms = loaded_ms;
    effects.insert(effects.end(), ambient.effects.begin(), ambient.effects.end());
    tr::TileLighting lighting;
    lighting.territory(0);
    lighting.foreign_borders = true;
    if (!world.islands.empty()) {
        tavro::sim::Catchment c;
        c.centre = tavro::sim::TilePos{static_cast<std::uint16_t>(world.islands[0].x),
                                       static_cast<std::uint16_t>(world.islands[0].y)};
        c.radius = static_cast<std::uint8_t>(size % 12);
        lighting.circle(0, c);
        lighting.light_sea = true;
        lighting.set_outline(c);
        lighting.harbour(world, table, 0, 1, 1);
    }
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        tr::WorldLayers layers(tr::SpriteExtent{art[zoom]->atlas.max_width, art[zoom]->atlas.max_height});
        layers.atlas = &art[zoom]->atlas;
        layers.player = size % 2 == 0 ? std::uint8_t{0} : std::uint8_t{255};
        layers.figures = &figures;
        layers.ship_trail = &trail;
        layers.building_figures = &building_figures;
        layers.land_figures = {&soldiers.instances, &walkers, &ambient.walker_figures};
        layers.ship_smoke = &combat.ship_smoke;
        layers.effects = &effects;
        layers.lighting = size % 3 == 0 ? nullptr : &lighting;
        for (std::size_t sheet = 0; sheet < layers.sheet_base.size(); ++sheet) {
            if (sheet % 4 != 1) layers.sheet_base[sheet] = static_cast<std::uint32_t>(sheet);
        }
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            tr::Camera camera;
            camera.set_world_size(world.width, world.height);
            camera.set_screen(640, 400, 1.0);
            camera.view.zoom = static_cast<tr::Zoom>(zoom);
            camera.view.rotation = rotation;
            if (!world.islands.empty()) {
                camera.center_on(tr::TilePos{world.islands[0].x, world.islands[0].y});
            }
            const tr::Viewport view = camera.viewport();
            tr::build_world_draw_list(world, table, clock, camera.view, view, layers, list, scratch);
            for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{view.width / 2, view.height / 2},
                                         std::pair{view.width - 1, view.height - 1}}) {
                tr::tiles_at_pixel(world, table, clock, camera.view, layers, art[zoom]->mask, view.x + dx,
                                   view.y + dy, hits);
            }
        }
    }
    return 0;
}
