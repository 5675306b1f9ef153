// Figures on the map: 5,000 walkers all inside a 1920 × 1080 view at zoom 0
// over a road-covered island of 200 × 200 cells — the walker list's capture
// and update, the draw list with them (the figure passes and their sort), and
// the trail's lookups with one shared hint against a fresh one per walker;
// 2,000 soldiers in the same view, synchronised, animated and drawn;
// and the dimming of a zoom-2 view (about 52,000 tiles) under 8 catchment
// circles and 4 harbours against the same view unlit. The ambient life: its
// tick on the scaled game (50 islands, its cities with 200 residents of
// classes 1 and 2), mean and 99th percentile (by the wall clock and in the
// thread's processor time, bench/step_clock.h), and a frame with 500 townsfolk
// and 100 sea creatures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "bench/running_sample.h"
#include "bench/sample_island.h"
#include "bench/step_clock.h"
#include "render/ambient.h"
#include "render/animation.h"
#include "render/camera.h"
#include "render/soldier_figures.h"
#include "render/tile_lighting.h"
#include "render/walker_figures.h"
#include "render/world_draw_list.h"
#include "sim/logistics/logistics.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sprite_writer.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;
namespace ts = tavro::sim;
namespace hw = halvwrite;

constexpr std::uint32_t kFigureIds = 20000;
constexpr std::uint32_t kFigureIsland = 200;
constexpr std::uint32_t kFigureWorld = 400;
constexpr std::uint32_t kOrigin = (kFigureWorld - kFigureIsland) / 2;
constexpr std::uint16_t kWalkerFigure = 10;
constexpr std::size_t kFigureWalkers = 5000;

ta::FigureTable walker_table() {
    ta::FigureTable table;
    table.types.resize(16);
    ta::FigureType& carrier = table.types[kWalkerFigure];
    carrier.present = true;
    carrier.gfx = 0;
    carrier.block = 3;
    carrier.rotations = 1;
    carrier.shadow = kWalkerFigure + 1;
    for (std::uint32_t a = 0; a < 2; ++a) {
        ta::FigureAnim anim;
        anim.count = 4;
        anim.add = 1;
        anim.speed = 80;
        anim.present = true;
        carrier.anims.push_back(anim);
    }
    ta::FigureType& shadow = table.types[kWalkerFigure + 1];
    shadow.present = true;
    shadow.block = 8;
    return table;
}

struct FigureCrowd {
    ta::BuildingTable table;
    ta::FigureTable figures = walker_table();
    std::unique_ptr<ts::World> world;
    std::unique_ptr<ts::Logistics> logistics;
    tr::SpriteAtlas atlas[3];

    FigureCrowd() {
        table = tavro_bench::sample_haeuser();
        world = std::make_unique<ts::World>(kFigureWorld, kFigureWorld);
        tavro_bench::add_square_island(*world, table, kFigureIsland, kOrigin, [&](ts::IslandMap& map) {
            const ta::BuildingType& road = *table.by_id(kFigureIds + hw::kSampleRoad);
            for (std::uint32_t y = 0; y < kFigureIsland; ++y) {
                for (std::uint32_t x = 0; x < kFigureIsland; ++x) {
                    // Owned by player 0 in the left half, by nobody in the right.
                    (void)map.load(road, static_cast<int>(x), static_cast<int>(y), 0, 0,
                                   x < kFigureIsland / 2 ? 0 : 255, 0, true, 0);
                }
            }
        });
        world->players.resize(1);
        logistics = std::make_unique<ts::Logistics>(*world, table, figures, nullptr);
        // Walkers on 12 × 40 tiles round the island's middle, which a 1920 ×
        // 1080 view at zoom 0 shows whole, every one walking east.
        for (std::size_t placed = 0; placed < kFigureWalkers; ++placed) {
            const auto x = static_cast<std::uint16_t>(kFigureIsland / 2 - 6 + (placed * 7) % 12);
            const auto y = static_cast<std::uint16_t>(kFigureIsland / 2 - 20 + (placed * 13) % 40);
            ts::Walker w;
            w.kind = ts::WalkerKind::carrier;
            w.island = 0;
            w.figure = kWalkerFigure;
            w.pos = ts::TilePos{x, y};
            w.path = {ts::TilePos{static_cast<std::uint16_t>(x + 1), y}};
            w.step_length = 65536;
            w.progress = static_cast<std::uint32_t>((placed * 977) % 65536);
            w.direction = static_cast<std::uint8_t>(placed % 8);
            logistics->walkers.add(std::move(w));
        }
        tavro_bench::build_map_atlases(atlas);
    }

    // Moves every walker a little, as a tick does.
    void tick() {
        for (ts::Pool::Slot& slot : logistics->walkers.slots) {
            if (slot.walker) slot.walker->progress = (slot.walker->progress + 3000) % 65536;
        }
    }

    static FigureCrowd& get() {
        static FigureCrowd crowd;
        return crowd;
    }
};

tr::WorldLayers layers_for(const FigureCrowd& crowd, unsigned zoom) {
    tr::WorldLayers layers(tr::SpriteExtent{crowd.atlas[zoom].max_width, crowd.atlas[zoom].max_height});
    layers.atlas = &crowd.atlas[zoom];
    layers.figures = &crowd.figures;
    layers.sheet_base[3] = 0;  // the walkers borrow the map's first sprites
    layers.sheet_base[8] = 1;
    return layers;
}

void walker_capture(benchmark::State& state) {
    FigureCrowd& crowd = FigureCrowd::get();
    tr::WalkerFigures walkers;
    for (auto _ : state) {
        walkers.capture(*crowd.logistics, *crowd.world);
        benchmark::DoNotOptimize(walkers.trail.points.data());
    }
}
BENCHMARK(walker_capture)->Unit(benchmark::kMicrosecond);

void walker_update(benchmark::State& state) {
    FigureCrowd& crowd = FigureCrowd::get();
    tr::WalkerFigures walkers;
    walkers.capture(*crowd.logistics, *crowd.world);
    crowd.tick();
    walkers.update(*crowd.logistics, *crowd.world, crowd.table, crowd.figures, 16, 0.5);
    for (auto _ : state) {
        walkers.update(*crowd.logistics, *crowd.world, crowd.table, crowd.figures, 16, 0.5);
        benchmark::DoNotOptimize(walkers.instances.data());
    }
    state.counters["walkers"] = static_cast<double>(walkers.instances.size());
}
BENCHMARK(walker_update)->Unit(benchmark::kMicrosecond);

// The trail's lookups alone: ascending keys with one hint for the pass
// ("shared"), against each key searched from the start ("fresh").
void trail_lookups(benchmark::State& state) {
    FigureCrowd& crowd = FigureCrowd::get();
    tr::WalkerFigures walkers;
    walkers.capture(*crowd.logistics, *crowd.world);
    walkers.trail.fraction = 0.5;
    const bool shared = state.range(0) != 0;
    for (auto _ : state) {
        std::uint64_t hint = 0;
        double sum = 0;
        for (const tr::TickTrail::Point& p : walkers.trail.points) {
            double x = p.x + 0.1, y = p.y;
            if (!shared) hint = 0;
            walkers.trail.position(p.key, x, y, hint);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(trail_lookups)->ArgName("shared")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A frame's figure work: the walker update, then the draw list with the
// walkers (figure passes, sort and merge into the rows); and the same draw
// list without walkers, to set the figures' share apart.
void walker_frame(benchmark::State& state) {
    FigureCrowd& crowd = FigureCrowd::get();
    const bool with_walkers = state.range(0) != 0;
    const tr::Camera camera = tavro_bench::camera_over_middle(kFigureWorld, 0, 1.0);
    const tr::AnimationClock clock(crowd.table);
    tr::WorldLayers layers = layers_for(crowd, 0);
    tr::WalkerFigures walkers;
    walkers.capture(*crowd.logistics, *crowd.world);
    if (with_walkers) layers.land_figures = {&walkers.instances};
    std::vector<tr::DrawCommand> list;
    tr::DrawListScratch scratch;
    const auto frame = [&] {
        if (with_walkers) walkers.update(*crowd.logistics, *crowd.world, crowd.table, crowd.figures, 16, 0.5);
        tr::build_world_draw_list(*crowd.world, crowd.table, clock, camera.view, camera.viewport(), layers,
                                  list, scratch);
    };
    frame();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["figures"] = static_cast<double>(scratch.figures.size());
    state.counters["commands"] = static_cast<double>(list.size());
}
BENCHMARK(walker_frame)->ArgName("walkers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

constexpr std::size_t kFigureSoldiers = 2000;

// The crowd's world with 2,000 soldiers of two owners on the walkers' tiles
// instead, in all four poses.
ts::World soldier_world(const FigureCrowd& crowd) {
    ts::World world = *crowd.world;
    for (std::size_t placed = 0; placed < kFigureSoldiers; ++placed) {
        ts::Soldier s;
        s.id = static_cast<std::uint32_t>(placed + 1);
        s.x = static_cast<std::int32_t>(4096 * (kOrigin + kFigureIsland / 2 - 6 + (placed * 7) % 12) + 1000);
        s.y =
            static_cast<std::int32_t>(4096 * (kOrigin + kFigureIsland / 2 - 20 + (placed * 13) % 40) + 2000);
        s.figure = kWalkerFigure;
        s.owner = static_cast<std::uint8_t>(placed % 2);
        s.facing = static_cast<std::uint8_t>(placed % 8);
        s.pose = static_cast<std::uint8_t>(placed % 4);
        s.island = 0;
        world.add_soldier(s);
    }
    return world;
}

// A frame of soldiers: the capture before a tick, the sync and animation,
// and the draw list with them; the same draw list without soldiers sets
// their share apart.
void soldier_frame(benchmark::State& state) {
    FigureCrowd& crowd = FigureCrowd::get();
    const bool with_soldiers = state.range(0) != 0;
    ts::World world = soldier_world(crowd);
    const tr::Camera camera = tavro_bench::camera_over_middle(kFigureWorld, 0, 1.0);
    const tr::AnimationClock clock(crowd.table);
    tr::WorldLayers layers = layers_for(crowd, 0);
    tr::SoldierFigures soldiers;
    soldiers.reset(world, crowd.table, crowd.figures);
    if (with_soldiers) layers.land_figures = {&soldiers.instances};
    layers.sheet_base[1] = 0;
    std::vector<tr::DrawCommand> list;
    tr::DrawListScratch scratch;
    const tr::TileBox box{0, 0, kFigureWorld, kFigureWorld};
    const auto frame = [&] {
        if (with_soldiers) {
            soldiers.capture(world);
            soldiers.sync(world, crowd.table, crowd.figures, 0.5, box);
            soldiers.advance(16, crowd.figures);
        }
        tr::build_world_draw_list(world, crowd.table, clock, camera.view, camera.viewport(), layers, list,
                                  scratch);
    };
    frame();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["figures"] = static_cast<double>(scratch.figures.size());
}
BENCHMARK(soldier_frame)->ArgName("soldiers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The zoom-2 view at scale 0.8 dimmed under 8 circles and 4 harbours, and unlit.
void dimmed_view(benchmark::State& state) {
    FigureCrowd& crowd = FigureCrowd::get();
    const bool lit = state.range(0) != 0;
    const tr::Camera camera = tavro_bench::camera_over_middle(kFigureWorld, 2, 0.8);
    const tr::AnimationClock clock(crowd.table);
    tr::WorldLayers layers = layers_for(crowd, 2);
    tr::TileLighting lighting;
    lighting.harbours_only(0);
    for (std::uint16_t i = 0; i < 8; ++i) {
        ts::Catchment c;
        c.centre = ts::TilePos{static_cast<std::uint16_t>(kFigureWorld / 2 - 60 + 15 * i),
                               static_cast<std::uint16_t>(kFigureWorld / 2 - 40 + 10 * i)};
        c.radius = static_cast<std::uint8_t>(6 + i);
        c.even_x = static_cast<std::uint8_t>(i % 2);
        c.even_y = static_cast<std::uint8_t>(i % 2);
        lighting.add_circle(c);
    }
    for (std::uint32_t i = 0; i < 4u; ++i) lighting.harbour(*crowd.world, crowd.table, 0, 20 + 40 * i, 100);
    lighting.light_sea = true;
    if (lit) layers.lighting = &lighting;
    std::vector<tr::DrawCommand> list;
    tr::DrawListScratch scratch;
    tr::build_world_draw_list(*crowd.world, crowd.table, clock, camera.view, camera.viewport(), layers, list,
                              scratch);
    for (auto _ : state) {
        tr::build_world_draw_list(*crowd.world, crowd.table, clock, camera.view, camera.viewport(), layers,
                                  list, scratch);
        benchmark::DoNotOptimize(list.data());
    }
    std::size_t dimmed = 0;
    for (const tr::DrawCommand& c : list) dimmed += c.mode == 3 ? 1 : 0;
    state.counters["commands"] = static_cast<double>(list.size());
    state.counters["dimmed"] = static_cast<double>(dimmed);
}
BENCHMARK(dimmed_view)->ArgName("lit")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One tick of the ambient life after each 50 ms game tick of the scaled game.
void ambient_tick(benchmark::State& state) {
    tavro_bench::RunningSample game(true);
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    for (ts::City& city : game.world->cities) city.residents = {0, 100, 100};
    // The sample's own townsfolk, sea creatures and juggler.
    tr::Ambient ambient;
    ambient.tick(*game.world, game.buildings, game.figures);
    std::vector<tavro_bench::StepTime> times;
    std::size_t most = 0;
    for (auto _ : state) {
        most = std::max(most, ambient.walkers.size());
        game.world->time_ms += 50;
        const tavro_bench::StepTimer timer;
        ambient.tick(*game.world, game.buildings, game.figures);
        times.push_back(timer.elapsed());
    }
    if (!times.empty()) {
        tavro_bench::set_time_counters(state, "p99_us", tavro_bench::percentile(times, 0.99),
                                       tavro_bench::TimeUnit::us);
    }
    state.counters["most_walkers"] = static_cast<double>(most);
    state.counters["creatures"] = static_cast<double>(ambient.creatures.size());
}
BENCHMARK(ambient_tick)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// A frame of the ambient life with 500 townsfolk and 100 sea creatures in view.
void ambient_frame(benchmark::State& state) {
    FigureCrowd& crowd = FigureCrowd::get();
    ta::FigureTable figures = crowd.figures;
    figures.types.resize(104);
    for (const std::uint32_t n : {96u, 101u, 102u}) figures.types[n] = crowd.figures.types[kWalkerFigure];
    ts::World& world = *crowd.world;
    tr::Ambient ambient;
    world.time_ms = 0;
    ambient.tick(world, crowd.table, figures);
    for (std::uint32_t i = 0; i < 500; ++i) {
        tr::Ambient::Walker w;
        w.figure = 96;
        w.house = i;
        for (std::uint32_t x = 0; x < 12; ++x) {
            w.path.push_back({(i + x) % 100 + 50, 50 + i / 10});
            w.times.push_back(500 * x);
        }
        w.end = UINT64_MAX;
        ambient.walkers.push_back(w);
    }
    for (std::uint32_t i = 0; i < 100; ++i) {
        tr::Ambient::Creature c;
        c.figure = i % 2 == 0 ? 101 : 102;
        c.x = 20 + i % 10;
        c.y = 20 + i / 10;
        c.vx = i % 2 == 0 ? 0.0005 : 0.0;
        c.end = UINT64_MAX;
        ambient.creatures.push_back(c);
    }
    tr::AmbientView view;
    view.islands.assign(world.islands.size(), false);
    view.player = 255;
    view.speed = 2;  // no scenery sounds: the figures alone
    view.max_x = kFigureWorld;
    view.max_y = kFigureWorld;
    for (auto _ : state) {
        world.time_ms += 16;
        ambient.frame(world, crowd.table, figures, view);
        benchmark::DoNotOptimize(ambient.effects.data());
    }
    world.time_ms = 0;
    state.counters["townsfolk"] = static_cast<double>(ambient.walker_figures.size());
    state.counters["effects"] = static_cast<double>(ambient.effects.size());
}
BENCHMARK(ambient_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
