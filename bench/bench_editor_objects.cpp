// The editor's object tools. The drag: on a 500 x 350 sea map with an island
// whose land is 90 x 60 tiles, a city founded by a Kontor and its land
// painted, a house dragged over two rows and back so that 41 houses stand,
// ending in one undo step. Estimate: the drag with its end within 5 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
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

[[noreturn]] void drag_failed(const char* what) {
    std::fprintf(stderr, "bench_editor_objects: %s\n", what);
    std::abort();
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
        add_island(world);
        if (!viewer->enter_editor(std::move(world), {}, std::nullopt).ok() || !viewer->hud ||
            !viewer->hud->editor_panel) {
            drag_failed("the map did not open in the editor");
        }
        viewer->hud->editor_panel->page = tapp::EditorPanel::Page::objects;
        found_city();
        paint_land();
        const tavro::assets::BuildingType* first = viewer->buildings.first_house(1);
        if (first == nullptr) drag_failed("no house");
        house = in_hand(first->id);
        choose(house);
        drag();
        placed = viewer->editor_session->pending.size();
        end();
        undo();
    }

    void add_island(ts::World& world) const {
        auto made =
            tavro::editor::add_sea_island(world, kDragIslandX, kDragIslandY, 110, 80, 0, viewer->buildings);
        if (!made.ok()) drag_failed("no island");
        made.value()->apply(world);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
        for (std::uint32_t y = 10; y < 70; ++y) {
            for (std::uint32_t x = 10; x < 100; ++x) tiles.emplace_back(x, y);
        }
        tavro::editor::TerrainStroke stroke(world, viewer->buildings);
        (void)stroke.shape(0, tiles, true, 7);
        (void)stroke.finish("island");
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
        drag_failed("a building is missing from the palette");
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
        if (world.cities.empty()) drag_failed("the Kontor found no coast");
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

    // Right along one row, down three tiles and back along the next.
    void drag() const {
        (void)viewer->editor_stroke(tavro::render::TilePos{kRowStart, kRowY}, Stroke::begin, false);
        for (std::uint32_t i = 1; i <= kRowTiles - 2; ++i) {
            (void)viewer->editor_stroke(tavro::render::TilePos{kRowStart + i, kRowY}, Stroke::extend, false);
        }
        for (std::uint32_t i = 1; i <= 3; ++i) {
            (void)viewer->editor_stroke(tavro::render::TilePos{kRowStart + kRowTiles - 2, kRowY + i},
                                        Stroke::extend, false);
        }
        for (std::uint32_t i = kRowTiles - 2; i-- > 0;) {
            (void)viewer->editor_stroke(tavro::render::TilePos{kRowStart + i, kRowY + 3}, Stroke::extend,
                                        false);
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

}  // namespace

BENCHMARK(objects_drag)->Name("editor_objects/drag")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(
        argc, argv, {{"editor_objects/drag", "a drag of 41 houses ending in one undo step", 5.0}});
}
