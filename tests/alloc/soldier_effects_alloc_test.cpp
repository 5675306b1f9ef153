// A warm frame of soldier figures and combat effects allocates nothing when
// nothing new is fired, sunk or placed: the soldiers' capture, sync and
// animation, and the effects' frame with bursts, smoke and wrecks alive.
#include <gtest/gtest.h>

#include <vector>

#include "assets/figure_table.h"
#include "render/combat_effects.h"
#include "render/soldier_figures.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"
#include "sim/world/world.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;

TEST(SoldierEffectAllocations, AWarmFrameAllocatesNothing) {
    ta::BuildingTable buildings;
    ts::World world(64, 64);
    ta::FigureTable figures;
    // 67 is the highest type index written below, so 70 entries keep all four indices in range.
    figures.types.resize(70);
    ta::FigureAnim anim;
    anim.count = 4;
    anim.add = 1;
    anim.speed = 100;
    anim.present = true;
    for (const std::uint16_t n : {1, 5, 6, 67}) {
        figures.types[n].present = true;
        figures.types[n].anims = {anim, anim, anim, anim};
        figures.types[n].work_time = 100000;
    }
    figures.types[1].shot_figure = 6;
    // Soldiers stand 60 to a row in five rows, 4096 units apart: i = 125 gives x = 4096 * 5 + 100
    // and y = 4096 * 2 + 100. Six of them (i = 0, 50 and so on up to 250) get activity 4, which is
    // why 294 instances are expected below and not 300.
    for (std::uint32_t i = 0; i < 300; ++i) {
        ts::Soldier s;
        s.id = i + 1;
        s.x = static_cast<std::int32_t>(4096 * (i % 60) + 100);
        s.y = static_cast<std::int32_t>(4096 * (i / 60) + 100);
        s.figure = 1;
        s.pose = static_cast<std::uint8_t>(i % 4);
        s.activity = i % 50 == 0 ? 4 : 0;
        world.add_soldier(s);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        ts::Ship ship;
        ship.id = i + 1;
        ship.figure = 1;
        // Ship 4 alone is sunk; it has to be in the world for the first effects frame, which makes
        // the wreck.
        ship.sunk = i == 3;
        ship.fine_x = static_cast<std::int32_t>(4096 * (10 + i));
        ship.fine_y = 4096 * 40;
        world.add_ship(ship);
    }
    world.time_ms = 10000;
    tr::SoldierFigures soldiers;
    tr::CombatEffects effects;
    std::vector<ts::MilitaryEvent> hits(20);
    for (ts::MilitaryEvent& e : hits) {
        e.kind = ts::MilitaryEvent::Kind::shot_landed;
        e.figure = 5;
        e.subject.kind = ts::Target::kShip;
    }
    effects.military(world, buildings, figures, hits);
    std::vector<ts::ShipEvent> shots(2);
    shots[0].kind = shots[1].kind = ts::ShipEvent::Kind::cannons_fired;
    shots[0].ship = 1;
    shots[1].ship = 2;
    effects.ships(world, figures, shots);
    soldiers.reset(world, buildings, figures);
    // A wreck already afloat.
    effects.frame(world, figures, 0.5);
    // Erased only after that frame, the ship is gone while its wreck lives on: the check for one
    // wreck comes two frames later.
    world.erase_ships([](const ts::Ship& s) { return s.sunk; });

    const tr::TileBox box{0, 0, 30, 30};
    const auto frame = [&] {
        // The world changes between capture and sync, so each run has a soldier who moved by 512
        // and another whose pose flips between 0 and 1.
        soldiers.capture(world);
        world.soldiers[7].x += 512;
        world.soldiers[8].pose ^= 1;
        soldiers.sync(world, buildings, figures, 0.5, box);
        soldiers.advance(16, figures);
        world.time_ms += 50;
        effects.frame(world, figures, 0.5);
    };
    frame();
    frame();
    // The effects must still be alive when counting starts, or the frame would prove little: 20
    // landed shots and one wreck add up to 21 figures, and the two ships that fired smoke.
    ASSERT_EQ(effects.wrecks.size(), 1u);
    ASSERT_EQ(effects.figures().size(), 21u);
    ASSERT_EQ(effects.ship_smoke.size(), 2u);
    ASSERT_EQ(soldiers.instances.size(), 294u);
    const auto stats = tavro_test::count_allocations(frame);
    EXPECT_EQ(stats.count, 0u);
}

}  // namespace
