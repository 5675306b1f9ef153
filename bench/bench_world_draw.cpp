// The world drawn: the draw list of a 1920 × 1080 screen over a built-up
// island of 200 × 200 cells at zoom 0 (about 4,000 tiles) and at zoom 2 at
// scale 0.8 (about 52,000 tiles), the same lists drawn into SDL's software
// renderer (with the geometry calls counted), and a zoom level's graphics
// prepared from the sample installation and uploaded.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/building_table.h"
#include "assets/cod.h"
#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "bench/sample_island.h"
#include "render/animation.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/sdl/sdl_sprite_renderer.h"
#include "render/world_draw_list.h"
#include "render/world_graphics.h"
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

// Added to the sample's building numbers to get the ids under which the building table lists them.
constexpr std::uint32_t kIds = 20000;
constexpr std::uint32_t kIsland = 200;
// The island sits in the middle of the world: its corner is at (400 - 200) / 2 = 100, so it covers
// cells 100 to 299 both ways.
constexpr std::uint32_t kWorld = 400;

// The scene that both drawing benchmarks share: the building table, the world with its island, and
// one sprite atlas per zoom level, indexed by the benchmark's argument.
struct Town {
    ta::BuildingTable table;
    std::unique_ptr<ts::World> world;
    tr::SpriteAtlas atlas[3];

    Town() {
        // The table comes first, since filling the island looks its buildings up there.
        table = tavro_bench::sample_haeuser();
        world = std::make_unique<ts::World>(kWorld, kWorld);
        tavro_bench::add_square_island(
            *world, table, kIsland, (kWorld - kIsland) / 2, [&](ts::IslandMap& map) {
                // The lookup result is dereferenced without a test, here and in `put`, so the ids
                // used must be in the sample table. Grass is loaded over the whole island before
                // the blocks are placed.
                const ta::BuildingType& grass = *table.by_id(kIds + hw::kSampleGround);
                for (std::uint32_t y = 0; y < kIsland; ++y) {
                    for (std::uint32_t x = 0; x < kIsland; ++x) {
                        (void)map.load(grass, static_cast<int>(x), static_cast<int>(y), 0, 0, 255, 255, true,
                                       0);
                    }
                }
                // Blocks of 6 × 6: a road round each, a warehouse, houses, a chapel.
                const auto put = [&](std::uint16_t id, std::uint32_t x, std::uint32_t y, std::uint8_t r) {
                    (void)map.load(*table.by_id(kIds + id), static_cast<int>(x), static_cast<int>(y), r, 0, 0,
                                   0, false, 0);
                };
                // A block is placed where all 6 cells fit. The last one starts at 192, as 198 + 6
                // would pass 200, which gives 33 blocks a side and 1,089 in total. The last two
                // rows and columns stay grass.
                for (std::uint32_t by = 0; by + 6 <= kIsland; by += 6) {
                    for (std::uint32_t bx = 0; bx + 6 <= kIsland; bx += 6) {
                        // Lays road along two edges of the block; the other two sides are closed
                        // by the roads of the neighbouring blocks. The shared corner is put twice,
                        // at i = 0.
                        for (std::uint32_t i = 0; i < 6; ++i) {
                            put(hw::kSampleRoad, bx + i, by, 0);
                            put(hw::kSampleRoad, bx, by + i, 0);
                        }
                        // Block corners are multiples of 6, so the rotation alternates between 0
                        // and 2: bx = 6, by = 0 gives 2, and bx = 12, by = 0 gives 0.
                        put(hw::kSampleWarehouse, bx + 1, by + 1, static_cast<std::uint8_t>((bx + by) % 4));
                        // Six houses here, in columns 3 to 5 of rows 1 and 4; with the one beside
                        // the chapel a block has seven.
                        for (std::uint32_t i = 3; i < 6; ++i) {
                            put(hw::kSampleHouse, bx + i, by + 1, 0);
                            put(hw::kSampleHouse, bx + i, by + 4, 0);
                        }
                        put(hw::kSampleChapel, bx + 1, by + 4, 0);
                        put(hw::kSampleHouse, bx + 2, by + 4, 0);
                    }
                }
            });
        tavro_bench::build_map_atlases(atlas);
    }

    static const Town& get() {
        // Built on the first call and then shared, as building it is costly. The benchmarks call
        // this ahead of their timed loops, so the construction is not measured.
        static const Town town;
        return town;
    }
};

void world_draw_list(benchmark::State& state) {
    const Town& town = Town::get();
    const auto zoom = static_cast<unsigned>(state.range(0));
    const tr::Camera camera = tavro_bench::camera_over_middle(kWorld, zoom, zoom == 0 ? 1.0 : 0.8);
    const tr::AnimationClock clock(town.table);
    // The layers are told the largest sprite width and height of the zoom level's atlas.
    tr::WorldLayers layers(tr::SpriteExtent{town.atlas[zoom].max_width, town.atlas[zoom].max_height});
    layers.atlas = &town.atlas[zoom];
    std::vector<tr::DrawCommand> list;
    // The list and the scratch space live outside the loop, so later passes can use the memory of
    // earlier ones.
    tr::DrawListScratch scratch;
    for (auto _ : state) {
        tr::build_world_draw_list(*town.world, town.table, clock, camera.view, camera.viewport(), layers,
                                  list, scratch);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["commands"] = static_cast<double>(list.size());
}
BENCHMARK(world_draw_list)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void software_renderer_draw(benchmark::State& state) {
    const Town& town = Town::get();
    const auto zoom = static_cast<unsigned>(state.range(0));
    const tr::Camera camera = tavro_bench::camera_over_middle(kWorld, zoom, zoom == 0 ? 1.0 : 0.8);
    const tr::AnimationClock clock(town.table);
    const tr::WorldLayers layers(tr::SpriteExtent{town.atlas[zoom].max_width, town.atlas[zoom].max_height});
    std::vector<tr::DrawCommand> list;
    // The list is built once, ahead of the loop, so that the loop times drawing and nothing of the
    // list's construction.
    tr::build_world_draw_list(*town.world, town.table, clock, camera.view, camera.viewport(), layers, list);
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        // The inner block ends the sprite renderer's life before SDL_DestroyRenderer runs, since
        // it was made on that renderer.
        tr::SdlSpriteRenderer sprites(renderer);
        if (!sprites.upload(town.atlas[zoom]).ok()) state.SkipWithError("upload failed");
        double ox = 0, oy = 0;
        camera.screen_origin(ox, oy);
        for (auto _ : state) {
            sprites.draw(list, ox, oy, camera.scale);
            // SDL queues draw calls and may carry them out later. The flush makes the software
            // renderer do the work within the iteration that asked for it.
            SDL_FlushRenderer(renderer);
        }
        // Has to be read inside the block, while the sprite renderer still exists.
        state.counters["batches"] = static_cast<double>(sprites.batches());
        state.counters["commands"] = static_cast<double>(list.size());
    }
    // The renderer goes before the surface it draws into.
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(software_renderer_draw)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// A sample installation written to a temporary folder, with the tables that preparing graphics
// needs. The steps depend on each other: files, then the directory, then the figures, then the
// banners, which are given a pointer to the `figures` member.
struct Installation {
    std::filesystem::path root;
    ta::GameDirectory directory;
    ta::FigureTable figures;
    tr::BannerTable banners;
    ta::Palette palette;
    Installation() {
        // The process id in the name keeps benchmark runs going on at the same time out of each
        // other's folder.
        root = std::filesystem::temp_directory_path() / ("tavro_bench_world_" + std::to_string(getpid()));
        (void)hw::write_sample_installation(root);
        directory = ta::GameDirectory::open(root).value();
        figures = ta::FigureTable::load(directory).value();
        banners = tr::BannerTable::original(&figures, {});
        palette = ta::Palette::load(*directory.resolve("TOOLGFX/STADTFLD.COL")).value();
    }
    // The two benchmarks below hold separate static objects with the same path, so the folder
    // lasts until the program exits. The second removal finds nothing, which remove_all does not
    // treat as an error.
    ~Installation() { std::filesystem::remove_all(root); }
};

void prepare_world_graphics(benchmark::State& state) {
    // Static because the library may call the function several times while it looks for an
    // iteration count, and the installation should be written just once.
    static const Installation install;
    const auto zoom = static_cast<tr::Zoom>(state.range(0));
    const tr::GraphicsOptions options;
    std::size_t sprites = 0;
    for (auto _ : state) {
        auto prepared =
            tr::prepare_world_graphics(install.directory, install.palette, zoom, tr::kWorldFigureSheets,
                                       options, &install.banners, &install.figures);
        if (!prepared.ok()) state.SkipWithError(prepared.error().message.c_str());
        // The value may be read only after success, so a failed pass counts 0 sprites.
        sprites = prepared.ok() ? prepared.value().graphics.atlas.rects.size() : 0;
    }
    state.counters["sprites"] = static_cast<double>(sprites);
}
BENCHMARK(prepare_world_graphics)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void upload_world_graphics(benchmark::State& state) {
    static const Installation install;
    const auto zoom = static_cast<tr::Zoom>(state.range(0));
    auto prepared =
        tr::prepare_world_graphics(install.directory, install.palette, zoom, tr::kWorldFigureSheets, {},
                                   &install.banners, &install.figures);
    // Leaves before any SDL object is created, so there is nothing to destroy on this path.
    if (!prepared.ok()) {
        state.SkipWithError(prepared.error().message.c_str());
        return;
    }
    // Nothing is drawn here; the small surface exists because a software renderer needs a target.
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        tr::SdlSpriteRenderer sprites(renderer);
        for (auto _ : state) {
            // Every pass uploads to the same sprite renderer, so from the second one on the time
            // includes replacing what was uploaded before.
            if (!sprites.upload(prepared.value().graphics.atlas).ok()) state.SkipWithError("upload failed");
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(upload_world_graphics)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
