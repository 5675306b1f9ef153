// The editor's marks of one frame on the markers page: a 500 x 350 sea map
// with 4096 area markers of 1 to 60 tiles a side, the view zoomed in on the
// map's middle and zoomed out. Each against the same marks with every dot
// of every line walked and tested (kit: only the dots inside the viewport
// are made). Estimate: 2 ms a frame either way; zoomed in the walk takes at
// least ten times as long.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "app/editor/editor_marks.h"
#include "app/screen/map_viewer.h"
#include "bench/compare.h"
#include "bench/sample_screen.h"

namespace {

namespace tapp = tavro::app;
namespace ts = tavro::sim;

constexpr std::uint32_t kMarksWidth = 500;
constexpr std::uint32_t kMarksHeight = 350;
constexpr std::size_t kMarkers = 4096;
// Neither map side may be smaller than this: the marker positions are drawn from 0 to the map side
// minus the marker side, and that unsigned difference would wrap around.
constexpr std::uint32_t kLargestMarker = 60;

// Ends the process, so a failed set-up never yields timings that look valid.
[[noreturn]] void marks_failed(const char* what) {
    std::fprintf(stderr, "bench_editor_marks: %s\n", what);
    std::abort();
}

// The viewer member refers to the pointer inside screen, so screen has to be declared, and thus
// built, first.
struct MarksSample {
    tavro_bench::SampleScreen screen{"bench_editor_marks"};
    std::unique_ptr<tapp::MapViewer>& viewer = screen.viewer;

    MarksSample() {
        ts::World world = viewer->sea_world(kMarksWidth, kMarksHeight);
        world.planned_islands.reset();
        // The fixed seed gives the same markers on every run with the same standard library, which
        // keeps timings comparable.
        std::mt19937 random(4096);
        std::uniform_int_distribution<std::uint32_t> side(1, kLargestMarker);
        for (std::size_t i = 0; i < kMarkers; ++i) {
            // Each draw is its own statement because they share one generator: as arguments of a
            // single call, their order would be unspecified.
            const std::uint32_t w = side(random);
            const std::uint32_t h = side(random);
            // The range depends on the width just drawn, so the marker stays on the map: with w =
            // 60, x is at most 440 and the last column covered is 499.
            const std::uint32_t x = std::uniform_int_distribution<std::uint32_t>(0, kMarksWidth - w)(random);
            const std::uint32_t y = std::uniform_int_distribution<std::uint32_t>(0, kMarksHeight - h)(random);
            world.markers.push_back({"marker_" + std::to_string(i + 1), 1, x, y, w, h});
        }
        // The tests run left to right, so hud is known to exist before its panel is looked at, and
        // both before the page is set below.
        if (!viewer->enter_editor(std::move(world), {}, std::nullopt).ok() || !viewer->hud ||
            !viewer->hud->editor_panel) {
            marks_failed("the map did not open in the editor");
        }
        viewer->hud->editor_panel->page = tapp::EditorPanel::Page::markers;
        viewer->editor_session->marker_selection = 17;
    }

    // Const although it moves the camera, since that is reached through the viewer pointer. The
    // benchmarks share one camera, so each has to set its view before measuring.
    void look(bool zoomed_in) const {
        tavro::render::Camera& camera = viewer->camera;
        const double x = camera.screen_width / 2.0;
        const double y = camera.screen_height / 2.0;
        camera.set_magnification(zoomed_in ? 4.0 : 0.25, x, y);
        camera.center_on({kMarksWidth / 2, kMarksHeight / 2});
    }

    // Built on the first call and then shared, which keeps the set-up out of the timed loops.
    static MarksSample& get() {
        static MarksSample sample;
        return sample;
    }
};

void marks_frame(benchmark::State& state, bool zoomed_in, bool every_dot) {
    const MarksSample& sample = MarksSample::get();
    sample.look(zoomed_in);
    tapp::MarkCanvas canvas;
    canvas.every_dot = every_dot;
    for (auto _ : state) {
        tapp::editor_mark_items(*sample.viewer, canvas);
        benchmark::DoNotOptimize(canvas.items.data());
    }
    // Without marks in view, the loop would time next to nothing and pass its limit.
    if (canvas.items.empty()) marks_failed("no marks in view");
    state.counters["items"] = static_cast<double>(canvas.items.size());
    state.counters["magnification"] = sample.viewer->camera.magnification();
}

void marks_in_kit(benchmark::State& state) {
    marks_frame(state, true, false);
}
void marks_in_reference(benchmark::State& state) {
    marks_frame(state, true, true);
}
void marks_out_kit(benchmark::State& state) {
    marks_frame(state, false, false);
}
void marks_out_reference(benchmark::State& state) {
    marks_frame(state, false, true);
}

}  // namespace

BENCHMARK(marks_in_kit)->Name("editor_marks/zoomed_in/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(marks_in_reference)->Name("editor_marks/zoomed_in/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(marks_out_kit)->Name("editor_marks/zoomed_out/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(marks_out_reference)->Name("editor_marks/zoomed_out/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The names must match those registered above. The limits are in milliseconds.
    return tavro_bench::run_and_compare(
        argc, argv,
        {{"editor_marks/zoomed_in/kit", "a frame's marks of 4096 markers, zoomed in", 2.0},
         {"editor_marks/zoomed_out/kit", "a frame's marks of 4096 markers, zoomed out", 2.0}});
}
