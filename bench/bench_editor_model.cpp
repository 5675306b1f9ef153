// The editor's snapshots of one frame: the panel's model and the chrome's,
// built on the sample game open in the editor, on the document page and on
// the selection page with an island selected. Target: both together within
// 50 µs a frame; printed beside one copy of the same World, which the
// panel's snapshot must stay far below.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/screen/map_viewer.h"
#include "bench/compare.h"
#include "bench/sample_screen.h"

namespace {

namespace tapp = tavro::app;

// The game screen on the sample, made once, with its sample game open in the editor.
struct EditedSample {
    tavro_bench::SampleScreen screen{"bench_editor_model"};
    std::unique_ptr<tapp::MapViewer>& viewer = screen.viewer;

    EditedSample() {
        tavro::sim::World world = viewer->state->world;
        world.simulation_state.clear();
        const auto entered = viewer->enter_editor(std::move(world), {}, std::nullopt);
        if (!entered.ok() || !viewer->hud || !viewer->hud->editor_panel ||
            viewer->state->world.islands.empty()) {
            std::fprintf(stderr, "bench_editor_model: the sample game did not open in the editor\n");
            std::abort();
        }
        // The mouse over the middle of the map, as while the user works on it.
        viewer->input->mouse_x = 500;
        viewer->input->mouse_y = 400;
    }
    static EditedSample& get() {
        static EditedSample sample;
        return sample;
    }

    // Argument 0: the document page; 1: the selection page with the first
    // island selected.
    void show(std::int64_t page) {
        tapp::EditorSession& session = *viewer->editor_session;
        if (page == 0) {
            viewer->hud->editor_panel->page = tapp::EditorPanel::Page::document;
            session.selection = tapp::EditorPick{};
            return;
        }
        viewer->hud->editor_panel->page = tapp::EditorPanel::Page::selection;
        session.selection = tapp::EditorPick{tapp::EditorPick::island, 0, 1, 1, 0};
    }
};

void editor_frame_kit(benchmark::State& state) {
    EditedSample& sample = EditedSample::get();
    sample.show(state.range(0));
    const tapp::MapViewer& viewer = *sample.viewer;
    for (auto _ : state) {
        tapp::EditorModel model = viewer.editor_model();
        tapp::EditorChromeModel chrome = viewer.editor_chrome();
        benchmark::DoNotOptimize(model);
        benchmark::DoNotOptimize(chrome);
    }
    state.counters["rows"] = static_cast<double>(viewer.editor_model().properties.size());
}

// The records that went are freed outside the timing.
void editor_frame_reference(benchmark::State& state) {
    const tavro::sim::World& world = EditedSample::get().viewer->state->world;
    for (auto _ : state) {
        tavro::sim::World copy = world;
        benchmark::DoNotOptimize(copy.islands.data());
        state.PauseTiming();
        { const tavro::sim::World gone = std::move(copy); }
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(editor_frame_kit)->Name("editor_frame/kit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(editor_frame_reference)
    ->Name("editor_frame/reference")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"editor_frame/kit/0", "editor snapshots, document page", 0.05},
                                         {"editor_frame/kit/1", "editor snapshots, island selected", 0.05}});
}
