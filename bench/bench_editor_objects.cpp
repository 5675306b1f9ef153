// The editor's object tools. The drag: on a 500 x 350 sea map with an island
// whose land is 90 x 60 tiles, a city founded by a Kontor and its land
// painted, a house dragged along a row of 40 tiles so that 40 houses stand,
// ending in one undo step. Estimate: the drag with its end within 5 ms. The
// frame of the palette and the hover refusal with a Kontor in hand: see
// FrameSample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/editor/object_palette.h"
#include "app/screen/map_viewer.h"
#include "bench/compare.h"
#include "bench/sample_screen.h"
#include "editor/island_edits.h"
#include "editor/terrain_stroke.h"
#include "sim/construction/build_check.h"

namespace {

namespace tapp = tavro::app;
namespace ts = tavro::sim;
using Stroke = tapp::MapInput::Host::Stroke;
using Tool = tapp::EditorObjects::Tool;

constexpr std::uint32_t kDragIslandX = 100;
constexpr std::uint32_t kDragIslandY = 60;
constexpr std::uint32_t kDragKontor = 22101;
constexpr std::uint32_t kRowStart = kDragIslandX + 20;
constexpr std::uint32_t kRowY = kDragIslandY + 40;
constexpr std::uint32_t kRowTiles = 40;

[[noreturn]] void failed(const char* what) {
    std::fprintf(stderr, "bench_editor_objects: %s\n", what);
    std::abort();
}

// A made 110 × 80 island of land at the drag's place: the sample's islands are
// too small to hold a row of forty houses or a deep inland.
void add_island(ts::World& world, const tavro::assets::BuildingTable& buildings) {
    auto made = tavro::editor::add_sea_island(world, kDragIslandX, kDragIslandY, 110, 80, 0, buildings);
    if (!made.ok()) failed("no island");
    made.value()->apply(world);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
    for (std::uint32_t y = 10; y < 70; ++y) {
        for (std::uint32_t x = 10; x < 100; ++x) tiles.emplace_back(x, y);
    }
    tavro::editor::TerrainStroke stroke(world, buildings);
    (void)stroke.shape(0, tiles, true, 7);
    (void)stroke.finish("island");
}

struct DragSample {
    tavro_bench::SampleScreen screen{"bench_editor_objects_drag"};
    std::unique_ptr<tapp::MapViewer>& viewer = screen.viewer;
    tapp::EditorObjects house;
    std::size_t placed = 0;

    DragSample() {
        ts::World world = viewer->sea_world(500, 350);
        std::vector<ts::Player> players(1);
        players[0].kind = ts::PlayerKind::human;
        world.set_players(players);
        add_island(world, viewer->buildings);
        if (!viewer->enter_editor(std::move(world), {}, std::nullopt).ok() || !viewer->hud ||
            !viewer->hud->editor_panel) {
            failed("the map did not open in the editor");
        }
        viewer->hud->editor_panel->page = tapp::EditorPanel::Page::objects;
        found_city();
        paint_land();
        const tavro::assets::BuildingType* first = viewer->buildings.first_house(1);
        if (first == nullptr) failed("no house");
        house = in_hand(first->id);
        choose(house);
        drag();
        placed = viewer->editor_session->pending.size();
        end();
        undo();
    }

    tapp::EditorObjects in_hand(std::uint32_t id) const {
        const std::vector<const tavro::ui::BuildCategory*> groups = viewer->object_groups();
        for (std::uint64_t g = 0; g < groups.size(); ++g) {
            const std::optional<std::size_t> piece =
                viewer->editor_group(*groups[g], viewer->buildings).index_of(id);
            if (!piece) continue;
            tapp::EditorObjects objects;
            objects.group = g;
            objects.piece = *piece;
            return objects;
        }
        failed("a building is missing from the palette");
    }
    void choose(const tapp::EditorObjects& objects) const {
        tapp::EditorRequest request(tapp::EditorRequest::Kind::object_brush);
        request.object = objects;
        viewer->editor_request(request, false);
    }
    void click(std::uint32_t x, std::uint32_t y) const {
        (void)viewer->editor_stroke(tavro::render::TilePos{x, y}, Stroke::begin, false);
        (void)viewer->editor_stroke(std::nullopt, Stroke::end, false);
    }
    // The Kontor on the first tile of the island's top coast where it stands.
    void found_city() const {
        choose(in_hand(kDragKontor));
        const ts::World& world = viewer->state->world;
        for (std::uint32_t y = kDragIslandY; y < kDragIslandY + 80 && world.cities.empty(); ++y) {
            for (std::uint32_t x = kDragIslandX + 20; x < kDragIslandX + 90 && world.cities.empty(); ++x) {
                const std::optional<ts::BuildOrder> order = viewer->editor_object_order(x, y);
                if (!order) continue;
                const ts::BuildPlan plan = ts::plan_build(world, viewer->buildings, *order);
                if (plan.accepted == 0) continue;
                click(x, y);
            }
        }
        if (world.cities.empty()) failed("the Kontor found no coast");
    }
    // The city's land over the rows of the drag, with the largest brush.
    void paint_land() const {
        tapp::EditorObjects territory;
        territory.tool = Tool::territory;
        territory.brush = 7;
        choose(territory);
        viewer->editor_session->territory_back = false;
        (void)viewer->editor_stroke(tavro::render::TilePos{kRowStart, kRowY}, Stroke::begin, false);
        (void)viewer->editor_stroke(tavro::render::TilePos{kRowStart + kRowTiles, kRowY}, Stroke::extend,
                                    false);
        (void)viewer->editor_stroke(std::nullopt, Stroke::end, false);
    }

    static DragSample& get() {
        static DragSample sample;
        return sample;
    }

    // Right along one row: the sample's houses take one tile each.
    void drag() const {
        (void)viewer->editor_stroke(tavro::render::TilePos{kRowStart, kRowY}, Stroke::begin, false);
        for (std::uint32_t i = 1; i < kRowTiles; ++i) {
            (void)viewer->editor_stroke(tavro::render::TilePos{kRowStart + i, kRowY}, Stroke::extend, false);
        }
    }
    void end() const { (void)viewer->editor_stroke(std::nullopt, Stroke::end, false); }
    void undo() const { (void)viewer->editor_session->document.history.undo(viewer->state->world); }
};

void objects_drag(benchmark::State& state) {
    DragSample& sample = DragSample::get();
    for (auto _ : state) {
        sample.drag();
        sample.end();
        state.PauseTiming();
        sample.undo();
        state.ResumeTiming();
    }
    state.counters["buildings"] = static_cast<double>(sample.placed);
}

// The frame: a large island opened in the editor with a Kontor in hand, the objects page's members and the
// hover refusal made as each frame makes them; on a coast tile where the Kontor fits, and deep inland, where
// the whole search for a spot runs, against one check of the same order there. Estimate: 30 µs a frame on the
// coast; inland at most as many checks as the search makes.
struct FrameSample {
    tavro_bench::SampleScreen screen{"bench_editor_objects_frame"};
    std::unique_ptr<tapp::MapViewer>& viewer = screen.viewer;
    std::uint32_t coast_x = 0;
    std::uint32_t coast_y = 0;
    std::uint32_t inland_x = 0;
    std::uint32_t inland_y = 0;
    ts::BuildOrder inland_order;
    std::size_t searched = 0;

    FrameSample() {
        // The sample game's islands are 12 x 12 tiles and its largest holds
        // the first player's Kontor, so a Kontor fits on none of them: the
        // island is one of the size of a large island of the game instead.
        ts::World world = viewer->sea_world(300, 200);
        std::vector<ts::Player> players(1);
        players[0].kind = ts::PlayerKind::human;
        world.set_players(players);
        add_island(world, viewer->buildings);
        if (!viewer->enter_editor(std::move(world), {}, std::nullopt).ok() || !viewer->hud ||
            !viewer->hud->editor_panel) {
            failed("the map did not open in the editor");
        }
        viewer->hud->editor_panel->page = tapp::EditorPanel::Page::objects;
        const tavro::assets::BuildingType* kontor = nullptr;
        for (const tavro::assets::BuildingType& type : viewer->buildings.types) {
            if (type.production_kind == 8 && viewer->buildings.by_id(type.id) == &type) {
                kontor = &type;
                break;
            }
        }
        if (kontor == nullptr) failed("no Kontor");
        hold(kontor->id);
        // The first owner who may found a city there: the sample's players
        // have theirs on some islands already.
        const std::size_t owners = tapp::object_owners(viewer->state->world, false, false, false).size();
        for (std::size_t owner = 0; owner < owners; ++owner) {
            viewer->editor_session->objects.owner = owner;
            if (find_tiles(*kontor)) return;
        }
        failed("the Kontor fits nowhere on the largest island");
    }

    void hold(std::uint32_t id) const {
        const std::vector<const tavro::ui::BuildCategory*> groups = viewer->object_groups();
        for (std::uint64_t g = 0; g < groups.size(); ++g) {
            const std::optional<std::size_t> piece =
                viewer->editor_group(*groups[g], viewer->buildings).index_of(id);
            if (!piece) continue;
            viewer->editor_session->objects.group = g;
            viewer->editor_session->objects.piece = *piece;
            return;
        }
        failed("the Kontor is missing from the palette");
    }
    // On the largest island: the first tile where the Kontor stands as it
    // is held, and of the tiles where no coast is in reach the one farthest
    // from every tile where it stands.
    bool find_tiles(const tavro::assets::BuildingType& kontor) {
        const ts::World& world = viewer->state->world;
        std::size_t largest = 0;
        for (std::size_t i = 1; i < world.islands.size(); ++i) {
            const ts::IslandMap& a = world.islands[i].map;
            const ts::IslandMap& b = world.islands[largest].map;
            if (std::uint64_t{a.width} * a.height > std::uint64_t{b.width} * b.height) largest = i;
        }
        if (world.islands.empty()) failed("no island");
        const ts::WorldIsland& island = world.islands[largest];
        std::vector<std::pair<std::uint32_t, std::uint32_t>> fits;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> land;
        for (std::uint32_t y = 0; y < island.map.height; ++y) {
            for (std::uint32_t x = 0; x < island.map.width; ++x) {
                const std::uint32_t wx = island.x + x;
                const std::uint32_t wy = island.y + y;
                const std::optional<ts::BuildOrder> order = viewer->editor_object_order(wx, wy);
                if (!order) continue;
                const ts::BuildPlan plan = ts::plan_build(world, viewer->buildings, *order);
                // Land without a coast in the search's reach.
                if (!plan.items.empty() && plan.items.front().refusal == ts::BuildRefusal::no_coast)
                    land.emplace_back(wx, wy);
                const auto w = static_cast<std::int32_t>(kontor.size_x);
                const auto d = static_cast<std::int32_t>(kontor.size_y);
                const bool unmoved = order->items.front().x == static_cast<std::int32_t>(x) - (w - 1) / 2 &&
                                     order->items.front().y == static_cast<std::int32_t>(y) - (d - 1) / 2;
                if (plan.accepted != 0 && unmoved) fits.emplace_back(wx, wy);
            }
        }
        if (fits.empty() || land.empty()) return false;
        std::tie(coast_x, coast_y) = fits.front();
        std::int64_t farthest = -1;
        for (const auto& [x, y] : land) {
            std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
            for (const auto& [fx, fy] : fits)
                nearest = std::min(nearest,
                                   std::max(std::abs(std::int64_t{x} - fx), std::abs(std::int64_t{y} - fy)));
            if (nearest > farthest) {
                farthest = nearest;
                inland_x = x;
                inland_y = y;
            }
        }
        inland_order = *viewer->editor_object_order(inland_x, inland_y);
        // The held order, then every spot of every ring in all four turns.
        const std::int64_t reach = std::max(kontor.size_x, kontor.size_y) / 2;
        searched = static_cast<std::size_t>(1 + 4 * (2 * reach + 1) * (2 * reach + 1));
        return true;
    }

    void frame(std::uint32_t x, std::uint32_t y) const {
        tapp::EditorModel model;
        viewer->editor_object_model(model);
        std::string refusal = viewer->editor_hover_refusal(x, y);
        benchmark::DoNotOptimize(model);
        benchmark::DoNotOptimize(refusal);
    }

    static FrameSample& get() {
        static FrameSample sample;
        return sample;
    }
};

void objects_frame_coast(benchmark::State& state) {
    const FrameSample& sample = FrameSample::get();
    for (auto _ : state) sample.frame(sample.coast_x, sample.coast_y);
}

void objects_frame_inland(benchmark::State& state) {
    const FrameSample& sample = FrameSample::get();
    for (auto _ : state) sample.frame(sample.inland_x, sample.inland_y);
    state.counters["orders_searched"] = static_cast<double>(sample.searched);
}

void objects_inland_check(benchmark::State& state) {
    const FrameSample& sample = FrameSample::get();
    ts::BuildPlan plan;
    for (auto _ : state) {
        ts::plan_build(sample.viewer->state->world, sample.viewer->buildings, sample.inland_order, plan);
        benchmark::DoNotOptimize(plan);
    }
}

}  // namespace

BENCHMARK(objects_drag)->Name("editor_objects/drag")->Unit(benchmark::kMillisecond);
BENCHMARK(objects_frame_coast)->Name("editor_objects/frame_coast")->Unit(benchmark::kMicrosecond);
BENCHMARK(objects_frame_inland)->Name("editor_objects/inland/kit")->Unit(benchmark::kMicrosecond);
BENCHMARK(objects_inland_check)->Name("editor_objects/inland/reference")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(
        argc, argv,
        {{"editor_objects/drag", "a drag of 40 houses ending in one undo step", 5.0},
         {"editor_objects/frame_coast", "a frame's palette and hover refusal, a Kontor in hand on the coast",
          0.030}});
}
