// The game settings page's world picture: `picture` of a 4000 × 4000
// preview of scattered islands, once per received preview, against a memcpy
// of its 16 million tiles in the same run (goal: at most 6 times as long),
// and the island page's layout with the runs of a 500 × 350 world, every
// frame (goal: 0.5 ms).
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "app/menus/game_settings_menu.h"
#include "bench/compare.h"
#include "tests/app/menus/world_previews.h"

namespace {
namespace settings_preview {

namespace ta = tavro::app;
namespace hc = halvkit::core;

constexpr std::array<std::uint8_t, 8> kColours = {20, 21, 22, 23, 24, 25, 26, 29};

// Built on the first call and kept, so the picture and its reference read the same tiles. Both
// fetch it before their loops, which leaves the building out of the timing.
const tavro::sim::WorldPreview& large_world() {
    static const tavro::sim::WorldPreview world = tavro_test::app::scattered_islands(4000, 4000, 3000);
    return world;
}

void picture_kit(benchmark::State& state) {
    const tavro::sim::WorldPreview& world = large_world();
    ta::GameSettingsMenu menu;
    menu.preview_colours = kColours;
    for (auto _ : state) {
        menu.picture(world);
        benchmark::DoNotOptimize(menu.runs.data());
        // Makes the compiler treat the stored runs as read, so it can't drop the writes of a pass.
        benchmark::ClobberMemory();
    }
    state.counters["runs"] = static_cast<double>(menu.runs.size());
}

void picture_reference(benchmark::State& state) {
    const tavro::sim::WorldPreview& world = large_world();
    // Sized and zero-filled ahead of the loop, so a pass times the copy alone, not the allocation.
    std::vector<tavro::sim::WorldPreview::Tile> copy(world.tiles.size());
    for (auto _ : state) {
        // The tile count serves as the byte count, which holds only while a Tile is one byte: 4000
        // x 4000 tiles are then 16,000,000 bytes.
        std::memcpy(copy.data(), world.tiles.data(), world.tiles.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void island_page_layout(benchmark::State& state) {
    const tavro::sim::WorldPreview world = tavro_test::app::scattered_islands(500, 350, 40);
    auto menu = std::make_unique<ta::GameSettingsMenu>();
    ta::EndlessSetup setup = ta::EndlessSetup::defaults(ta::SetupScope::endless);
    setup.world_seed = 1;
    menu->open(setup, ta::SetupScope::endless, ta::GameSettingsMenu::Mode::start);
    menu->page = ta::GameSettingsMenu::kIslandPage;
    menu->preview_colours = kColours;
    // The maker holds its own copy of the world and returns it whatever setup, number or flag it
    // is given, so the seed set above doesn't alter the islands.
    menu->set_preview_maker([world](ta::EndlessSetup, std::uint8_t, std::shared_ptr<const std::atomic<bool>>)
                                -> hc::Result<tavro::sim::WorldPreview> { return world; });
    // Comes before the loop, so that waiting for the preview isn't counted as layout time.
    menu->wait_preview();
    for (auto _ : state) {
        menu->layout();
        benchmark::DoNotOptimize(menu->form.widgets.data());
    }
    state.counters["runs"] = static_cast<double>(menu->runs.size());
    state.counters["widgets"] = static_cast<double>(menu->form.widgets.size());
}

}  // namespace settings_preview
}  // namespace

BENCHMARK(settings_preview::picture_kit)->Name("picture_4000x4000/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(settings_preview::picture_reference)
    ->Name("picture_4000x4000/reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(settings_preview::island_page_layout)->Name("island_page_layout")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The first string repeats the name registered above, so the two must change together. The
    // limit is in milliseconds though that benchmark reports microseconds: 0.5 is 500 there.
    return tavro_bench::run_and_compare(argc, argv,
                                        {{"island_page_layout", "island page layout, 500 x 350 world", 0.5}});
}
