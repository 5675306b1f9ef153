#pragma once

// Scenes of soldiers, combat effects and ambient life on a small square
// island, each as the draw commands the figure passes make and the picture
// they must give: the decoded sprites the test works out, pasted where the
// figure formulas put them. The blit path and SDL's software renderer draw
// the same scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render/ambient.h"
#include "render/combat_effects.h"
#include "render/figure_sprites.h"
#include "render/soldier_figures.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"
#include "sim/world/world.h"
#include "tests/render/figure_anim.h"
#include "tests/render/figure_art.h"
#include "tests/render/scene.h"
#include "tests/sim/world_fixture.h"

namespace tavro_test::render::combat {

namespace fx = tavro::sim::fixture;

inline constexpr std::uint32_t kSquareSize = 12;
inline constexpr int kPictureSize = 120;
inline constexpr std::uint32_t kShoreRuin = 23001;
inline constexpr std::uint32_t kFairGround = 23002;  // a 2 x 2 market where a juggler works
inline constexpr std::uint16_t kFamily = 1;          // figures 1 to 4: one unit in four colour blocks
inline constexpr std::uint16_t kFlash = 50;
inline constexpr std::uint16_t kTowerFigure = 51;
inline constexpr std::uint16_t kWreckFigure = 67;
inline constexpr std::uint16_t kJuggler = 70;
inline constexpr std::uint16_t kWhale = 101;
inline constexpr std::uint32_t kPoseOffsets[4] = {0, 2, 4, 6};

// The art's figures plus a unit family whose colour blocks take 8 walker
// sprites each (four poses of two frames), a tower's flash among the ship
// sheet's flag sprites, a wreck whose second phase plays the splash, and a
// whale and a juggler drawn with the walker's sprites from the sea life's
// and the juggler's sheets.
inline ta::FigureTable combat_table(const FigureArt& art) {
    ta::FigureTable table = art.table;
    table.unit_families = {kFamily};
    for (std::uint16_t c = 0; c < 4; ++c) {
        ta::FigureType& unit = table.types[kFamily + c];
        unit.present = true;
        unit.block = 1;
        unit.gfx = c * 8u;
        unit.pos_offset = {-3, 5};
        for (const std::uint32_t offset : kPoseOffsets) {
            ta::FigureAnim pose = figure_anim(2, 120);
            pose.offset = offset;
            unit.anims.push_back(pose);
        }
    }
    ta::FigureType& flash = table.types[kFlash];
    flash.present = true;
    flash.block = 2;
    flash.gfx = 8;
    flash.rotations = 1;
    flash.work_time = 300;
    flash.flag_offset = {0.75, 0.0, 1.5};
    flash.anims = {figure_anim(1, 100)};
    flash.anims[0].rotations = 1;
    table.types[kTowerFigure].present = true;
    table.types[kTowerFigure].shot_figure = kFlash;
    ta::FigureType& smoke = table.types[kArtSmoke];
    smoke.work_time = 1000;
    ta::FigureType& wreck = table.types[kWreckFigure];
    wreck.present = true;
    wreck.block = 6;
    wreck.work_time = 1000;
    wreck.anims = {figure_anim(4, 100), figure_anim(4, 100, 2)};
    wreck.anims[1].offset = 8;
    if (table.types.size() <= kWhale) table.types.resize(kWhale + 1);
    for (const std::uint16_t n : {kJuggler, kWhale}) {
        ta::FigureType& life = table.types[n];
        life.number = n;
        life.present = true;
        life.rotations = 4;
        life.speed = 250;
        life.work_time = 20000;
        ta::FigureAnim frames = figure_anim(4, 150);
        frames.rotations = 4;
        const std::size_t count = n == kJuggler ? 5 : 1;
        life.anims.clear();
        for (std::size_t i = 0; i < count; ++i) life.anims.push_back(frames);
    }
    table.types[kJuggler].flag_offset = {0.0, 0.0, 0.75};
    return table;
}

inline ta::BuildingTable square_table() {
    fx::TableBuilder b;
    ta::BuildingType ruin;
    ruin.id = kShoreRuin;
    ruin.size_x = 1;
    ruin.size_y = 1;
    ruin.kind = 29;
    b.add(ruin);
    ta::BuildingType fair = fx::building_type(kFairGround, 2, 2, fx::kKindBuilding, 7);
    fair.smoke_figures = {0, kJuggler};
    b.add(fair);
    return b.table;
}

inline ts::World square_world(const ta::BuildingTable& buildings) {
    ts::World world(kSquareSize, kSquareSize);
    ts::WorldIsland island = fx::make_island(1, 2, 2, 6, 6);
    EXPECT_TRUE(island.map.load(*buildings.by_id(kShoreRuin), 3, 4, 0, 0, 255, 255, true, 0).ok());
    EXPECT_TRUE(world.add_island(std::move(island), &buildings).ok());
    world.players.resize(2);
    world.players[0].colour = 0;
    world.players[1].colour = 1;
    world.time_ms = 5000;
    return world;
}

inline tr::WorldView square_view(unsigned zoom) {
    tr::WorldView v;
    v.zoom = static_cast<tr::Zoom>(zoom);
    return v;
}

inline std::vector<tr::DrawCommand> drawn(const tr::FigureSprites& f) {
    return std::vector<tr::DrawCommand>(f.commands.begin(), f.commands.begin() + f.count);
}

// What a scene draws and the picture that must come of it; `ox`, `oy` the
// picture's top left in the world's pixels.
struct ScenePicture {
    std::string name;
    std::vector<tr::DrawCommand> commands;
    tr::RgbaImage expected;
    std::int64_t ox = 0;
    std::int64_t oy = 0;
};

struct Square {
    const FigureArt& art = FigureArt::get();
    ta::FigureTable table = combat_table(art);
    ta::BuildingTable buildings = square_table();
    ts::World world = square_world(buildings);
    tr::WorldLayers layers = [this] {
        tr::WorldLayers l = art.layers();
        l.figures = &table;
        l.sheet_base[1] = art.walkers();
        l.sheet_base[9] = art.walkers();
        l.sheet_base[10] = art.walkers();
        return l;
    }();

    // Where a soldier's sprite goes: the walker formulas with its lift.
    void paste_soldier(tr::RgbaImage& image, const tr::FigureInstance& f, unsigned zoom, std::int64_t ox,
                       std::int64_t oy) const {
        const std::int64_t tw = 64 >> zoom;
        double px = 0, py = 0;
        world_pixel(zoom, 0, kSquareSize, kSquareSize, f.x, f.y, px, py);
        const std::uint32_t colour = world.players[f.owner].colour;
        const std::uint32_t sprite = art.walkers() + colour * 8 + kPoseOffsets[f.anim] + f.frame;
        const std::int64_t lift = static_cast<std::int64_t>(std::trunc(f.height * tw / 2));
        const std::int64_t d = floor_pixel(py) + tw * 5 / 64;
        art.paste(image, sprite, floor_pixel(px) - art.width[sprite] / 2 - ox,
                  d - lift - 1 + tw * -3 / 64 - oy);
    }
    // Where an effect's sprite goes: centred, its bottom its lift above the point.
    void paste_effect(tr::RgbaImage& image, std::uint32_t sprite, double x, double y, double height,
                      unsigned zoom, std::int64_t ox, std::int64_t oy) const {
        const std::int64_t tw = 64 >> zoom;
        double px = 0, py = 0;
        world_pixel(zoom, 0, kSquareSize, kSquareSize, x, y, px, py);
        art.paste(image, sprite, floor_pixel(px) - art.width[sprite] / 2 - ox,
                  floor_pixel(py) - static_cast<std::int64_t>(std::trunc(height * tw / 2)) - 1 - oy);
    }
    void origin(double x, double y, unsigned zoom, std::int64_t& ox, std::int64_t& oy) const {
        double px = 0, py = 0;
        world_pixel(zoom, 0, kSquareSize, kSquareSize, x, y, px, py);
        ox = floor_pixel(px) - 60;
        oy = floor_pixel(py) - 90;
    }
    // One effect figure at every zoom, its sprite `sprite` pasted at (x, y)
    // with its lift; the picture centred on (cx, cy).
    void effect_pictures(const tr::EffectFigure& effect, std::uint32_t sprite, double x, double y,
                         double height, double cx, double cy, const std::string& name,
                         std::vector<ScenePicture>& out) const {
        for (unsigned zoom = 0; zoom < 3; ++zoom) {
            tr::FigureSprites sprites;
            EXPECT_TRUE(tr::effect_figure_sprites(effect, world, square_view(zoom), layers, 0, sprites))
                << name;
            ScenePicture p{name + "_z" + std::to_string(zoom), drawn(sprites),
                           blank(kPictureSize, kPictureSize)};
            origin(cx, cy, zoom, p.ox, p.oy);
            paste_effect(p.expected, sprite, x, y, height, zoom, p.ox, p.oy);
            out.push_back(std::move(p));
        }
    }
};

// A soldier in every pose in the first two banners' colours: the member of
// its family in the banner's colour block, the frame its animation is at.
inline std::vector<ScenePicture> soldier_poses(Square& sq) {
    for (std::uint8_t owner = 0; owner < 2; ++owner) {
        for (std::uint8_t pose = 0; pose < 4; ++pose) {
            ts::Soldier s;
            s.id = 1u + owner * 4u + pose;
            s.x = static_cast<std::int32_t>(4096 * (3.3 + pose));
            s.y = static_cast<std::int32_t>(4096 * (8.6 + owner));
            s.figure = kFamily;
            s.owner = owner;
            s.pose = pose;
            s.facing = static_cast<std::uint8_t>(pose * 2);
            sq.world.add_soldier(s);
        }
    }
    tr::SoldierFigures soldiers;
    soldiers.reset(sq.world, sq.buildings, sq.table);
    soldiers.advance(130, sq.table);
    EXPECT_EQ(soldiers.instances.size(), 8u);
    std::vector<ScenePicture> out;
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        for (const tr::FigureInstance& f : soldiers.instances) {
            tr::FigureSprites sprites;
            EXPECT_TRUE(tr::land_figure_sprites(f, sq.world, square_view(zoom), sq.layers, sprites));
            ScenePicture p{"soldier_z" + std::to_string(zoom) + "_o" + std::to_string(f.owner) + "_p" +
                               std::to_string(f.anim),
                           drawn(sprites), blank(kPictureSize, kPictureSize)};
            sq.origin(f.x, f.y, zoom, p.ox, p.oy);
            sq.paste_soldier(p.expected, f, zoom, p.ox, p.oy);
            out.push_back(std::move(p));
        }
    }
    return out;
}

// A hit on a soldier standing on a shore ruin, 250 ms on: the burst's third
// frame above the soldier, both lifted by the ruin.
inline std::vector<ScenePicture> burst_over_soldier_on_ruin(Square& sq) {
    ts::Soldier s;
    s.id = 9;
    s.x = 4096 * 5 + 2048;  // the ruin at island cell (3, 4)
    s.y = 4096 * 6 + 2048;
    s.figure = kFamily;
    s.owner = 1;
    s.pose = 2;
    sq.world.add_soldier(s);
    tr::SoldierFigures soldiers;
    soldiers.reset(sq.world, sq.buildings, sq.table);
    std::vector<ScenePicture> out;
    if (soldiers.instances.size() != 1) {
        ADD_FAILURE() << "the soldier is not drawn";
        return out;
    }
    EXPECT_DOUBLE_EQ(soldiers.instances[0].height, 0.56);
    ts::MilitaryEvent hit;
    hit.kind = ts::MilitaryEvent::Kind::shot_landed;
    hit.subject.kind = ts::Target::kSoldier;
    hit.x = s.x;
    hit.y = s.y;
    hit.figure = kArtSmoke;
    tr::CombatEffects effects;
    effects.military(sq.world, sq.buildings, sq.table, std::vector<ts::MilitaryEvent>{hit});
    sq.world.time_ms += 250;
    effects.frame(sq.world, sq.table, 1.0);
    if (effects.figures().size() != 1) {
        ADD_FAILURE() << "no burst";
        return out;
    }
    const tr::EffectFigure& burst = effects.figures()[0];
    EXPECT_EQ(burst.frame, 2);
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        tr::FigureSprites soldier, effect;
        EXPECT_TRUE(
            tr::land_figure_sprites(soldiers.instances[0], sq.world, square_view(zoom), sq.layers, soldier));
        EXPECT_TRUE(tr::effect_figure_sprites(burst, sq.world, square_view(zoom), sq.layers, 0, effect));
        ScenePicture p{"burst_z" + std::to_string(zoom), drawn(soldier), blank(kPictureSize, kPictureSize)};
        for (const tr::DrawCommand& c : drawn(effect)) p.commands.push_back(c);
        sq.origin(5.5, 6.5, zoom, p.ox, p.oy);
        sq.paste_soldier(p.expected, soldiers.instances[0], zoom, p.ox, p.oy);
        sq.paste_effect(p.expected, sq.art.effects() + 2, 5.5, 6.5, 0.56 + 1.25, zoom, p.ox, p.oy);
        out.push_back(std::move(p));
    }
    return out;
}

// A tower firing: its flash 0.75 tiles towards smaller y for facing 0,
// towards larger x for facing 2, each with the sprite of its facing.
inline std::vector<ScenePicture> tower_flashes(Square& sq) {
    std::vector<ScenePicture> out;
    for (const std::uint8_t facing : {std::uint8_t{0}, std::uint8_t{2}}) {
        sq.world.towers = {ts::Tower{0, 4, 4, 0, kTowerFigure, facing}};
        ts::MilitaryEvent fired;
        fired.actor.kind = ts::Target::kBuilding;
        fired.actor.x = 4;
        fired.actor.y = 4;
        fired.x = 4096 * 6 + 2048;
        fired.y = 4096 * 6 + 2048;
        tr::CombatEffects effects;
        effects.military(sq.world, sq.buildings, sq.table, std::vector<ts::MilitaryEvent>{fired});
        effects.frame(sq.world, sq.table, 1.0);
        if (effects.figures().size() != 1) {
            ADD_FAILURE() << "no flash for facing " << int{facing};
            continue;
        }
        const tr::EffectFigure& flash = effects.figures()[0];
        const double x = facing == 0 ? 6.5 : 7.25;
        const double y = facing == 0 ? 5.75 : 6.5;
        EXPECT_NEAR(flash.x, x, 1e-12);
        EXPECT_NEAR(flash.y, y, 1e-12);
        for (unsigned zoom = 0; zoom < 3; ++zoom) {
            tr::FigureSprites sprites;
            EXPECT_TRUE(tr::effect_figure_sprites(flash, sq.world, square_view(zoom), sq.layers, 0, sprites));
            ScenePicture p{"flash_f" + std::to_string(facing) + "_z" + std::to_string(zoom), drawn(sprites),
                           blank(kPictureSize, kPictureSize)};
            sq.origin(6.5, 6.5, zoom, p.ox, p.oy);
            sq.paste_effect(p.expected, sq.art.ships() + 8 + facing, x, y, 1.5, zoom, p.ox, p.oy);
            out.push_back(std::move(p));
        }
    }
    return out;
}

// A wreck 1.5 s after its ship left: the second phase's second frame where
// the ship was last drawn.
inline std::vector<ScenePicture> wreck_in_its_second_phase(Square& sq) {
    ts::Ship ship;
    ship.id = 3;
    ship.sunk = true;
    ship.fine_x = 4096 * 9;
    ship.fine_y = 4096 * 4 + 1024;
    sq.world.add_ship(ship);
    tr::CombatEffects effects;
    effects.frame(sq.world, sq.table, 1.0);
    sq.world.erase_ships([](const ts::Ship&) { return true; });
    effects.frame(sq.world, sq.table, 1.0);
    sq.world.time_ms += 1500;
    effects.frame(sq.world, sq.table, 1.0);
    std::vector<ScenePicture> out;
    if (effects.figures().size() != 1) {
        ADD_FAILURE() << "no wreck";
        return out;
    }
    const tr::EffectFigure& wreck = effects.figures()[0];
    EXPECT_EQ(wreck.anim, 1);
    EXPECT_EQ(wreck.frame, 1);
    sq.effect_pictures(wreck, sq.art.effects() + 8 + 1, 9.0, 4.25, 0.0, 9.0, 4.25, "wreck", out);
    return out;
}

// The ambient view over the whole square at game speed 2 (no scenery sounds).
inline tr::AmbientView square_ambient_view() {
    tr::AmbientView view;
    view.islands = {true};
    view.speed = 2;
    view.fraction = 1.0;
    view.min_x = -6;
    view.min_y = -6;
    view.max_x = kSquareSize + 6;
    view.max_y = kSquareSize + 6;
    return view;
}

// A whale that came up 2.6 s ago swimming east (direction 2) at 0.0005
// tiles a millisecond, 1.3 tiles on, at its frame after 2.6 s of 150 ms frames.
inline std::vector<ScenePicture> whale_at_sea(Square& sq) {
    tr::Ambient ambient;
    tr::Ambient::Creature whale;
    whale.figure = kWhale;
    whale.x = 1.5;
    whale.y = 10.5;
    whale.vx = 0.0005;
    whale.direction = 2;
    whale.start = sq.world.time_ms;
    whale.end = whale.start + 40000;
    whale.animated_until = whale.start;
    whale.state.rng = 1;
    ambient.creatures.push_back(whale);
    sq.world.time_ms += 2600;
    ambient.frame(sq.world, sq.buildings, sq.table, square_ambient_view());
    std::vector<ScenePicture> out;
    if (ambient.effects.size() != 1) {
        ADD_FAILURE() << "no whale";
        return out;
    }
    const tr::EffectFigure& e = ambient.effects[0];
    // The display time runs a tick behind: 2.6 s less 50 ms at fraction 1 is 2.6 s.
    EXPECT_NEAR(e.x, 1.5 + 2600 * 0.0005, 1e-9);
    EXPECT_DOUBLE_EQ(e.y, 10.5);
    EXPECT_EQ(e.frame, (2600 / 150) % 4);
    EXPECT_EQ(e.sheet, 9);
    const std::uint32_t sprite = sq.art.walkers() + 2 * 4 + e.frame;
    sq.effect_pictures(e, sprite, 1.5 + 1.3, 10.5, 0.0, 2.8, 10.5, "whale", out);
    return out;
}

// The juggler of a market whose town has 60 residents of the upper classes,
// turned by `rotation`: at the market's attach point, lifted by its figure's
// third flag offset, facing the way the market's turn gives.
inline std::vector<ScenePicture> juggler_at_the_market(Square& sq) {
    std::vector<ScenePicture> out;
    for (const std::uint8_t rotation : {std::uint8_t{0}, std::uint8_t{1}}) {
        sq.world = square_world(sq.buildings);
        ts::City city = fx::make_city(0, 0, 0);
        city.residents = {0, 0, 60};
        sq.world.add_city(city);
        EXPECT_TRUE(
            sq.world.islands[0].map.place(*sq.buildings.by_id(kFairGround), 1, 1, rotation, 0, 0, 0).ok());
        sq.world.productions = {ts::Production{0, 1, 1, 1, 1}};
        tr::Ambient ambient;
        ambient.juggler_round(sq.world, sq.buildings, sq.table, sq.world.time_ms);
        ambient.frame(sq.world, sq.buildings, sq.table, square_ambient_view());
        if (ambient.effects.size() != 1) {
            ADD_FAILURE() << "no juggler at rotation " << int{rotation};
            continue;
        }
        const tr::EffectFigure& e = ambient.effects[0];
        double x = 0, y = 0;
        tr::building_attach_point(sq.world.islands[0], *sq.buildings.by_id(kFairGround), 1, 1, rotation,
                                  sq.table.types[kJuggler], x, y);
        EXPECT_DOUBLE_EQ(e.x, x);
        EXPECT_DOUBLE_EQ(e.y, y);
        EXPECT_EQ(e.anim, 2) << "(x + y) mod 5";
        const std::uint8_t direction = rotation == 0 ? 2 : 4;
        EXPECT_EQ(e.direction, direction);
        EXPECT_EQ(e.sheet, 10);
        const std::uint32_t sprite = sq.art.walkers() + direction * 4 + e.frame;
        sq.effect_pictures(e, sprite, x, y, 0.75, 3.0, 3.0, "juggler_r" + std::to_string(rotation), out);
    }
    return out;
}

}  // namespace tavro_test::render::combat
