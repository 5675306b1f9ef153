// figuren.cod text through the figure table, then every figure of it drawn
// as a land figure, an effect, a building figure and a ship, at one zoom and
// rotation that the text's length picks, over an atlas whose sprites all have
// a size; run as a
// soldier, a hit, a tower's flash, a ship's smoke and a wreck through the
// soldier figures and the combat effects; and every figure as a sea creature
// and a townsman, with figure 70 as a market's juggler, through the ambient
// life's frames and drawn from them.
//
// One zoom and rotation an input: the figure table's values reach every path
// of the drawing at each of them, and drawing all twelve was most of an
// input's time; the length picks them as it picks the place and the player.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "render/ambient.h"
#include "render/combat_effects.h"
#include "render/figure_sprites.h"
#include "render/soldier_figures.h"
#include "render/sprite_atlas.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"
#include "sim/world/world.h"

namespace {

namespace tr = tavro::render;
namespace ta = tavro::assets;
namespace ts = tavro::sim;

tr::SpriteAtlas sized_atlas() {
    tr::SpriteAtlas atlas;
    atlas.rects.resize(120000);
    for (std::size_t i = 0; i < atlas.rects.size(); ++i) {
        atlas.rects[i].width = static_cast<std::uint16_t>(1 + i % 61);
        atlas.rects[i].height = static_cast<std::uint16_t>(1 + i % 47);
    }
    return atlas;
}

ts::World small_world() {
    ts::World world(24, 24);
    ts::Player player;
    player.colour = 1;
    world.players.push_back(player);
    return world;
}

// Every figure as a soldier, a hit, a tower's flash, a ship's smoke and a
// sunk ship's wreck, the effects aged over a few seconds and drawn.
void fight(const ts::World& world, const ta::FigureTable& figures, const tr::WorldLayers& layers,
           std::size_t count) {
    ts::World battle = world;
    battle.time_ms = 1000;
    std::vector<ts::MilitaryEvent> events;
    std::vector<ts::ShipEvent> shots;
    // Room for every figure's records at once: grown one by one, the ships'
    // list moved its ships, each with its lists, a dozen times an input.
    battle.soldiers.reserve(battle.soldiers.size() + count);
    battle.towers.reserve(battle.towers.size() + count);
    battle.ships.reserve(battle.ships.size() + count);
    events.reserve(2 * count);
    shots.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        const auto number = static_cast<std::uint16_t>(n);
        ts::Soldier s;
        s.id = static_cast<std::uint32_t>(n + 1);
        s.x = static_cast<std::int32_t>(4096 * (n % 20) + 77);
        s.y = static_cast<std::int32_t>(4096 * (n / 20 % 20));
        s.figure = number;
        s.pose = static_cast<std::uint8_t>(n % 5);
        s.activity = static_cast<std::uint8_t>(n % 7);
        const std::int32_t soldier_x = s.x;
        const std::int32_t soldier_y = s.y;
        // Moved in, as copies each allocated their lists again.
        battle.add_soldier(std::move(s));
        ts::Tower t;
        t.x = static_cast<std::uint16_t>(n);
        t.figure = number;
        t.facing = static_cast<std::uint8_t>(n);
        battle.towers.push_back(t);
        ts::Ship ship;
        ship.id = static_cast<std::uint32_t>(n + 1);
        ship.figure = number;
        ship.direction = static_cast<std::uint8_t>(n % 8);
        ship.sunk = n % 2 == 0;
        battle.add_ship(std::move(ship));
        ts::MilitaryEvent hit;
        hit.kind = ts::MilitaryEvent::Kind::shot_landed;
        hit.subject.kind = static_cast<std::uint8_t>(n % 7);
        hit.figure = number;
        hit.x = soldier_x;
        hit.y = soldier_y;
        events.push_back(hit);
        ts::MilitaryEvent fired;
        fired.actor.kind = ts::Target::kBuilding;
        fired.actor.x = static_cast<std::uint32_t>(n);
        events.push_back(fired);
        ts::ShipEvent shot;
        shot.kind = ts::ShipEvent::Kind::cannons_fired;
        shot.ship = static_cast<std::uint32_t>(n + 1);
        shot.detail = static_cast<std::uint8_t>(n);
        shots.push_back(shot);
        (void)tr::wreck_frame(figures.types[n], n * 977);
    }
    const ta::BuildingTable buildings;
    tr::SoldierFigures soldiers;
    soldiers.reset(battle, buildings, figures);
    tr::CombatEffects effects;
    effects.military(battle, buildings, figures, events);
    effects.ships(battle, figures, shots);
    tr::FigureSprites out;
    const tr::WorldView view;
    for (int step = 0; step < 4; ++step) {
        soldiers.capture(battle);
        battle.time_ms += 700;
        if (step == 1) battle.erase_ships([](const ts::Ship& ship) { return ship.sunk; });
        soldiers.sync(battle, buildings, figures, 0.5, tr::TileBox{0, 0, 10, 10});
        soldiers.advance(700, figures);
        effects.frame(battle, figures, 0.5);
        for (const tr::EffectFigure& e : effects.figures())
            (void)tr::effect_figure_sprites(e, battle, view, layers, battle.time_ms, out);
        for (const tr::FigureInstance& f : soldiers.instances)
            (void)tr::land_figure_sprites(f, battle, view, layers, out);
    }
}

// A road island at (2, 2) with a market at (4, 4) whose juggler is figure 70.
struct Fair {
    ta::BuildingTable table;
    ts::World world{24, 24};
    Fair() {
        ta::BuildingType road;
        road.id = 20001;
        road.kind = 1;
        ta::BuildingType market;
        market.id = 20002;
        market.gfx = 1;
        market.size_x = 2;
        market.kind = 14;
        market.production_kind = 7;
        market.smoke_figures = {0, 70};
        table.types = {road, market};
        table.sprite_owner = {0, 1, 1};
        table.id_index.assign(3501, -1);
        table.id_index[1] = 0;
        table.id_index[2] = 1;
        ts::WorldIsland island;
        island.number = 1;
        island.width = 10;
        island.height = 10;
        island.header().x = 2;
        island.header().y = 2;
        island.x = 2;
        island.y = 2;
        island.map = ts::IslandMap(10, 10);
        for (std::int32_t y = 0; y < 10; ++y) {
            for (std::int32_t x = 0; x < 10; ++x) (void)island.map.place(road, x, y, 0, 0, 0, 0);
        }
        (void)island.map.place(market, 4, 4, 1, 0, 0, 0);
        (void)world.add_island(std::move(island), &table);
        ts::City city;
        city.residents = {0, 50, 80};
        world.add_city(city);
        ts::Production production;
        production.x = 4;
        production.y = 4;
        production.in_use = 1;
        production.on = 1;
        world.productions.push_back(production);
    }
};

void ambient_frames(const ta::FigureTable& figures, std::size_t count, const tr::WorldLayers& layers) {
    static Fair fair;
    tr::Ambient ambient(5000);
    fair.world.time_ms = 0;
    ambient.tick(fair.world, fair.table, figures);
    ambient.walkers.reserve(ambient.walkers.size() + count);
    ambient.creatures.reserve(ambient.creatures.size() + count);
    for (std::size_t n = 0; n < count; ++n) {
        const auto number = static_cast<std::uint16_t>(n);
        tr::Ambient::Walker w;
        w.figure = number;
        w.house = n;
        w.path = {{1, 1}, {2, 1}, {3, 2}};
        w.times = {0, 300, 600};
        w.end = 200000;
        w.state.anim = static_cast<std::uint8_t>(n % 3);
        ambient.walkers.push_back(std::move(w));
        tr::Ambient::Creature c;
        c.figure = number;
        c.x = 15.5;
        c.y = 18.5;
        c.vx = -0.0001;
        c.direction = static_cast<std::uint8_t>(n % 8);
        c.end = 200000;
        c.state.anim = static_cast<std::uint8_t>(n % 4);
        ambient.creatures.push_back(c);
    }
    tr::AmbientView view;
    view.islands = {true};
    view.player = 255;
    view.max_x = 24;
    view.max_y = 24;
    tr::WorldView world_view;
    tr::FigureSprites out;
    for (const std::uint64_t time : {1000u, 1450u, 150000u}) {
        fair.world.time_ms = time;
        ambient.tick(fair.world, fair.table, figures);
        ambient.frame(fair.world, fair.table, figures, view);
        for (const tr::FigureInstance& f : ambient.walker_figures)
            (void)tr::land_figure_sprites(f, fair.world, world_view, layers, out);
        for (const tr::EffectFigure& e : ambient.effects)
            (void)tr::effect_figure_sprites(e, fair.world, world_view, layers, time, out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tr::SpriteAtlas atlas = sized_atlas();
    static const ts::World world = small_world();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto table = ta::FigureTable::from_cod(ta::cod::parse(text, ta::cod_figuren_symbols()));
    if (!table.ok()) return 0;
    const ta::FigureTable& figures = table.value();
    tr::WorldLayers layers;
    layers.figures = &figures;
    layers.atlas = &atlas;
    layers.ship_base = 20000;
    for (std::size_t s = 0; s < layers.sheet_base.size(); ++s)
        layers.sheet_base[s] = static_cast<std::uint32_t>(s * 10000);
    layers.player = size % 2 == 0 ? std::uint8_t{0} : std::uint8_t{255};
    const double x = 3.0 + static_cast<double>(size % 17) / 7.0;
    const double y = 5.0 + static_cast<double>(size % 13) / 5.0;
    tr::FigureSprites out;
    tr::ShipSprites ship_out;
    const std::size_t count = std::min<std::size_t>(figures.types.size(), 4096);
    tr::WorldView view;
    view.zoom = static_cast<tr::Zoom>(size % 3);
    view.rotation = static_cast<std::uint8_t>(size / 3 % 4);
    for (std::size_t n = 0; n < count; ++n) {
        const auto number = static_cast<std::uint16_t>(n);
        tr::FigureInstance f;
        f.x = x;
        f.y = y;
        f.figure = number;
        f.anim = static_cast<std::uint8_t>(n % 5);
        f.frame = static_cast<std::uint8_t>(n % 9);
        f.direction = static_cast<std::uint8_t>(n % 8);
        f.height = 0.56;
        f.crop_cut = static_cast<std::uint16_t>(n % 300);
        f.owner = 0;
        (void)tr::land_figure_sprites(f, world, view, layers, out);
        tr::EffectFigure e;
        e.x = x;
        e.y = y;
        e.height = 2.0;
        e.figure = number;
        e.anim = static_cast<std::uint8_t>(n % 3);
        e.sheet = static_cast<std::uint8_t>(n % 11);
        e.direction = static_cast<std::uint8_t>(n % 8);
        (void)tr::effect_figure_sprites(e, world, view, layers, 12345, out);
        tr::BuildingFigure b;
        b.role = static_cast<tr::BuildingFigureRole>(n % 6);
        b.x = x;
        b.y = y;
        b.height = 1.0;
        b.figure = number;
        b.owner = 0;
        (void)tr::building_figure_sprites(b, world, ta::BuildingTable{}, view, layers, 777, out);
        ts::Ship ship;
        ship.id = static_cast<std::uint32_t>(n);
        ship.figure = number;
        ship.owner = 0;
        ship.fine_x = static_cast<std::int32_t>(x * 4096);
        ship.fine_y = static_cast<std::int32_t>(y * 4096);
        ship.direction = static_cast<std::uint8_t>(n % 8);
        ship.hit_points = static_cast<std::uint32_t>(n * 13);
        ship.activity = static_cast<std::uint8_t>(n % 5);
        ship.sunk = n % 3 == 0;
        ship.white_flag = n % 4 == 0;
        ship.elapsed_us = static_cast<std::uint32_t>(n * 7919);
        ship.duration_us = 4000000;
        (void)tr::ship_sprites(ship, world, view, layers, 4321, ship_out);
    }
    fight(world, figures, layers, std::min<std::size_t>(count, 1024));
    ambient_frames(figures, count, layers);
    return 0;
}
