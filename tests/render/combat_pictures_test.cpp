// Soldiers and combat effects drawn into pictures: the commands blitted must
// give exactly the decoded sprites the test works out, pasted where the
// figure formulas put them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

namespace combat_pictures_test {

using namespace tavro_test::render;
namespace fx = tavro::sim::fixture;

constexpr std::uint32_t kSquareSize = 12;
constexpr std::uint32_t kShoreRuin = 23001;
constexpr std::uint16_t kFamily = 1;  // figures 1 to 4: one unit in four colour blocks
constexpr std::uint16_t kFlash = 50;
constexpr std::uint16_t kTowerFigure = 51;
constexpr std::uint16_t kWreckFigure = 67;
constexpr std::uint32_t kPoseOffsets[4] = {0, 2, 4, 6};

// The art's figures plus a unit family whose colour blocks take 8 walker
// sprites each (four poses of two frames), a tower's flash among the ship
// sheet's flag sprites, and a wreck whose second phase plays the splash.
ta::FigureTable combat_table(const FigureArt& art) {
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
    return table;
}

ts::World square_world(const ta::BuildingTable& buildings) {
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

ta::BuildingTable ruin_table() {
    fx::TableBuilder b;
    ta::BuildingType ruin;
    ruin.id = kShoreRuin;
    ruin.size_x = 1;
    ruin.size_y = 1;
    ruin.kind = 29;
    b.add(ruin);
    return b.table;
}

tr::WorldView square_view(unsigned zoom) {
    tr::WorldView v;
    v.zoom = static_cast<tr::Zoom>(zoom);
    return v;
}

std::vector<tr::DrawCommand> drawn(const tr::FigureSprites& f) {
    return std::vector<tr::DrawCommand>(f.commands.begin(), f.commands.begin() + f.count);
}

struct Square {
    const FigureArt& art = FigureArt::get();
    ta::FigureTable table = combat_table(art);
    ta::BuildingTable buildings = ruin_table();
    ts::World world = square_world(buildings);
    tr::WorldLayers layers = [this] {
        tr::WorldLayers l = art.layers();
        l.figures = &table;
        l.sheet_base[1] = art.walkers();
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
};

// A soldier in every pose in the first two banners' colours: the member of
// its family in the banner's colour block, the frame its animation is at.
TEST(SoldierPicture, EveryPoseInTwoBannersColours) {
    Square sq;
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
    ASSERT_EQ(soldiers.instances.size(), 8u);
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        for (const tr::FigureInstance& f : soldiers.instances) {
            SCOPED_TRACE(testing::Message() << zoom << " owner " << int{f.owner} << " pose " << int{f.anim});
            tr::FigureSprites out;
            ASSERT_TRUE(tr::land_figure_sprites(f, sq.world, square_view(zoom), sq.layers, out));
            std::int64_t ox = 0, oy = 0;
            sq.origin(f.x, f.y, zoom, ox, oy);
            tr::RgbaImage expected = tavro_test::render::blank(120, 120);
            sq.paste_soldier(expected, f, zoom, ox, oy);
            tr::RgbaImage actual = tavro_test::render::blank(120, 120);
            tr::blit_draw_list(drawn(out), sq.art.atlas, actual, static_cast<int>(ox), static_cast<int>(oy));
            tavro_test::render::expect_same_picture(actual, expected,
                                                    "soldier_z" + std::to_string(zoom) + "_o" +
                                                        std::to_string(f.owner) + "_p" +
                                                        std::to_string(f.anim));
        }
    }
}

// A hit on a soldier standing on a shore ruin, 250 ms on: the burst's third
// frame above the soldier, both lifted by the ruin.
TEST(CombatPicture, BurstAtItsThirdFrameOverASoldierOnARuin) {
    Square sq;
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
    ASSERT_DOUBLE_EQ(soldiers.instances.at(0).height, 0.56);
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
    ASSERT_EQ(effects.figures().size(), 1u);
    const tr::EffectFigure& burst = effects.figures()[0];
    ASSERT_EQ(burst.frame, 2);
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        SCOPED_TRACE(zoom);
        tr::FigureSprites soldier, effect;
        ASSERT_TRUE(
            tr::land_figure_sprites(soldiers.instances[0], sq.world, square_view(zoom), sq.layers, soldier));
        ASSERT_TRUE(tr::effect_figure_sprites(burst, sq.world, square_view(zoom), sq.layers, 0, effect));
        std::int64_t ox = 0, oy = 0;
        sq.origin(5.5, 6.5, zoom, ox, oy);
        tr::RgbaImage expected = tavro_test::render::blank(120, 120);
        sq.paste_soldier(expected, soldiers.instances[0], zoom, ox, oy);
        sq.paste_effect(expected, sq.art.effects() + 2, 5.5, 6.5, 0.56 + 1.25, zoom, ox, oy);
        tr::RgbaImage actual = tavro_test::render::blank(120, 120);
        std::vector<tr::DrawCommand> both = drawn(soldier);
        for (const tr::DrawCommand& c : drawn(effect)) both.push_back(c);
        tr::blit_draw_list(both, sq.art.atlas, actual, static_cast<int>(ox), static_cast<int>(oy));
        tavro_test::render::expect_same_picture(actual, expected, "burst_z" + std::to_string(zoom));
    }
}

// A tower firing: its flash 0.75 tiles towards smaller y for facing 0,
// towards larger x for facing 2, each with the sprite of its facing.
TEST(CombatPicture, TowerFlashesTowardsItsFacing) {
    Square sq;
    for (const std::uint8_t facing : {std::uint8_t{0}, std::uint8_t{2}}) {
        SCOPED_TRACE(int{facing});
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
        ASSERT_EQ(effects.figures().size(), 1u);
        const tr::EffectFigure& flash = effects.figures()[0];
        const double x = facing == 0 ? 6.5 : 7.25;
        const double y = facing == 0 ? 5.75 : 6.5;
        EXPECT_NEAR(flash.x, x, 1e-12);
        EXPECT_NEAR(flash.y, y, 1e-12);
        for (unsigned zoom = 0; zoom < 3; ++zoom) {
            tr::FigureSprites out;
            ASSERT_TRUE(tr::effect_figure_sprites(flash, sq.world, square_view(zoom), sq.layers, 0, out));
            std::int64_t ox = 0, oy = 0;
            sq.origin(6.5, 6.5, zoom, ox, oy);
            tr::RgbaImage expected = tavro_test::render::blank(120, 120);
            sq.paste_effect(expected, sq.art.ships() + 8 + facing, x, y, 1.5, zoom, ox, oy);
            tr::RgbaImage actual = tavro_test::render::blank(120, 120);
            tr::blit_draw_list(drawn(out), sq.art.atlas, actual, static_cast<int>(ox), static_cast<int>(oy));
            tavro_test::render::expect_same_picture(
                actual, expected, "flash_f" + std::to_string(facing) + "_z" + std::to_string(zoom));
        }
    }
}

// A wreck 1.5 s after its ship left: the second phase's second frame where
// the ship was last drawn.
TEST(CombatPicture, WreckInItsSecondPhase) {
    Square sq;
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
    ASSERT_EQ(effects.figures().size(), 1u);
    const tr::EffectFigure& wreck = effects.figures()[0];
    ASSERT_EQ(wreck.anim, 1);
    ASSERT_EQ(wreck.frame, 1);
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        tr::FigureSprites out;
        ASSERT_TRUE(tr::effect_figure_sprites(wreck, sq.world, square_view(zoom), sq.layers, 0, out));
        std::int64_t ox = 0, oy = 0;
        sq.origin(9.0, 4.25, zoom, ox, oy);
        tr::RgbaImage expected = tavro_test::render::blank(120, 120);
        sq.paste_effect(expected, sq.art.effects() + 8 + 1, 9.0, 4.25, 0.0, zoom, ox, oy);
        tr::RgbaImage actual = tavro_test::render::blank(120, 120);
        tr::blit_draw_list(drawn(out), sq.art.atlas, actual, static_cast<int>(ox), static_cast<int>(oy));
        tavro_test::render::expect_same_picture(actual, expected, "wreck_z" + std::to_string(zoom));
    }
}

}  // namespace combat_pictures_test
