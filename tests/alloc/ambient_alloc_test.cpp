// A warm frame of the ambient life allocates nothing while nothing new is
// sent, placed or heard: townsfolk, sea creatures, a juggler and the scenery's
// emitter caches all reuse their room.
#include <gtest/gtest.h>

#include "assets/figure_table.h"
#include "render/ambient.h"
#include "sim/world/world.h"
#include "tests/alloc/allocation_counter.h"
#include "tests/sim/world_fixture.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

TEST(AmbientAllocations, AWarmFrameAllocatesNothing) {
    fx::TableBuilder b;
    const std::uint32_t road = b.add(20501, 1, 1, fx::kKindRoad);
    const std::uint32_t tree = b.add(20502, 1, 1, fx::kKindForest, fx::kProdRaw, 53);
    ta::BuildingType fair = fx::building_type(20503, 2, 1, fx::kKindBuilding, fx::kProdMarket);
    // The fair carries smoke figures, which gives the scenery an emitter; the test later asserts
    // that the emitter list is not empty.
    fair.smoke_figures = {0, 70};
    b.add(fair);
    const ta::BuildingTable& table = b.table;
    ta::FigureTable figures;
    // Room for indices up to 103; the loop below fills only the four figures that this test uses:
    // 70 for the smoke, 96 for the walkers, 101 and 102 for the creatures.
    figures.types.resize(104);
    ta::FigureAnim anim;
    anim.count = 6;
    anim.speed = 80;
    anim.add = 1;
    anim.present = true;
    for (const std::uint32_t n : {70u, 96u, 101u, 102u}) {
        figures.types[n].present = true;
        figures.types[n].anims = {anim, anim, anim, anim, anim};
    }

    ts::World world(100, 100);
    ts::WorldIsland island = fx::make_island(1, 10, 10, 40, 40, table.by_id(tree));
    for (std::int32_t x = 0; x < 40; ++x)
        ASSERT_TRUE(island.map.place(*table.by_id(road), x, 20, 0, 0, 0, 0).ok());
    ASSERT_TRUE(island.map.place(*table.by_id(20503), 5, 5, 0, 0, 0, 0).ok());
    ASSERT_TRUE(world.add_island(std::move(island), &table).ok());

    tr::Ambient ambient;
    ambient.tick(world, table, figures);
    for (std::uint32_t i = 0; i < 500; ++i) {
        tr::Ambient::Walker w;
        w.figure = 96;
        w.house = i;
        for (std::uint32_t x = 0; x < 12; ++x) {
            // Each path runs twelve tiles along the road in row 20 and wraps at the island's
            // width: walker 35 starts at x 35 and its step 7 lands on 42 % 40 = 2. The times go
            // from 0 to 5500.
            w.path.push_back({(i + x) % 40, 20});
            w.times.push_back(500 * x);
        }
        // Far beyond the last frame time of 11000, so no walker reaches its end during the test.
        w.end = 1000000;
        ambient.walkers.push_back(w);
    }
    for (std::uint32_t i = 0; i < 100; ++i) {
        tr::Ambient::Creature c;
        c.figure = i % 2 == 0 ? 101 : 102;
        c.x = 60 + i % 30;
        c.y = 60 + i / 30;
        // Even creatures drift and odd ones stand still, so both cases are in the measured frames.
        c.vx = i % 2 == 0 ? 0.0005 : 0.0;
        c.end = 1000000;
        ambient.creatures.push_back(c);
    }
    // The shift binds before the or, so the key holds one 5 above bit 16 and one below it: the
    // numbers of the tile the fair was placed on.
    ambient.jugglers[std::uint64_t{5} << 16 | 5] = {};

    tr::AmbientView view;
    view.islands = {true};
    view.player = 255;
    view.speed = 1;
    view.max_x = 100;
    view.max_y = 100;
    std::uint64_t now = 1000;
    // Reads the time through the captured reference, so setting now moves the next frame. At 1015
    // the fraction is 15 / 50 = 0.3.
    const auto frame = [&] {
        world.time_ms = now;
        view.fraction = static_cast<double>(now % 50) / 50.0;
        ambient.frame(world, table, figures, view);
    };
    // Two unmeasured frames let the lists grow; the sounds of the first are taken away in between.
    frame();
    ASSERT_FALSE(ambient.emitters.at(0).emitters.empty());
    (void)ambient.take_sounds();
    frame();
    ASSERT_EQ(ambient.walker_figures.size(), 500u);
    // One hundred creatures and one juggler.
    ASSERT_EQ(ambient.effects.size(), 101u);
    // Frames a little later; the second rebuilds the emitters, ten seconds on.
    for (const std::uint64_t later : {1015u, 11000u}) {
        // An unmeasured frame 10 ms earlier (1005, then 10990) comes first and its sounds are
        // taken away, so the counted frame starts with an empty sound list.
        now = later - 10;
        frame();
        (void)ambient.take_sounds();
        now = later;
        const auto stats = tavro_test::count_allocations(frame);
        EXPECT_EQ(stats.count, 0u) << later;
        ASSERT_TRUE(ambient.sounds.empty()) << "nothing was heard";
    }
}

}  // namespace
