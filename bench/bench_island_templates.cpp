// The template list that every new world of template islands starts from:
// every template the tables name (418) and a native variant of each, all at
// the full size of their class, read and counted. The installation is written
// before timing; the time per template file read is reported (the aim: the
// whole list in at most 80 ms).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "assets/game_directory.h"
#include "bench/compare.h"
#include "bench/scaled_game.h"
#include "sim/generation/island_templates.h"
#include "tools/halvwrite/sample_templates.h"

namespace island_templates_bench {

namespace fs = std::filesystem;

struct Installed {
    tavro::assets::GameDirectory directory;
    tavro::assets::BuildingTable buildings;
    std::size_t files = 0;

    Installed() {
        directory.root = fs::temp_directory_path() / ("tavro_bench_templates_" + std::to_string(getpid()));
        const auto written = halvwrite::write_templates(directory.root, halvwrite::kClassTemplateSizes, true);
        auto table = tavro_bench::sample_buildings();
        if (!written.ok() || !table.ok()) {
            std::fprintf(stderr, "the templates: %s\n",
                         !written.ok() ? written.error().message.c_str() : table.error().message.c_str());
            std::exit(1);
        }
        buildings = std::move(table).value();
        for (const auto& entry : fs::recursive_directory_iterator(directory.root)) {
            if (entry.is_regular_file()) ++files;
        }
    }
    ~Installed() {
        std::error_code ignored;
        fs::remove_all(directory.root, ignored);
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

    static const Installed& get() {
        static const Installed installed;
        return installed;
    }
};

void list_templates(benchmark::State& state) {
    const Installed& installed = Installed::get();
    for (auto _ : state) {
        const auto list = tavro::sim::island_templates(installed.directory, installed.buildings, {});
        if (list.size() != 418) state.SkipWithError("the list lacks templates");
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["time/file"] =
        benchmark::Counter(static_cast<double>(installed.files),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace island_templates_bench

BENCHMARK(island_templates_bench::list_templates)
    ->Name("island_templates_418_with_natives")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly();

int main(int argc, char** argv) {
    (void)island_templates_bench::Installed::get();
    return tavro_bench::run_and_compare(argc, argv);
}
