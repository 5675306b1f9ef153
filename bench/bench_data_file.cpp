// parse_data_file on a generated 1 MB file of tables with integer, boolean
// and string values, comments and blank lines. There is no reference parser
// of this subset; the throughput is what to watch.
#include <string>

#include "bench/compare.h"
#include "halvkit/core/data_file.h"

namespace {

const std::string& text() {
    static const std::string file = [] {
        std::string t = "# generated rules\nversion = 3\n\n";
        for (int table = 0; t.size() < (1u << 20); ++table) {
            t += "[building.b" + std::to_string(table) + "]\n";
            t += "name = \"Building number " + std::to_string(table) + " \\u00e9\"\n";
            t += "cost = " + std::to_string(table * 37 % 5000) + "  # in gold\n";
            t += "upkeep = 0x" + std::to_string(table % 90 + 10) + "\n";
            t += "workers = 1_" + std::to_string(100 + table % 900) + "\n";
            t += "enabled = " + std::string(table % 3 ? "true" : "false") + "\n";
            t += "sprite.file = 'gfx\\buildings\\b" + std::to_string(table) + ".png'\n";
            t += "\"display.group\" = \"industry\"\n\n";
        }
        return t;
    }();
    return file;
}

void parse(benchmark::State& state) {
    for (auto _ : state) {
        auto r = halvkit::core::parse_data_file(text());
        if (!r.ok()) state.SkipWithError(r.error().message.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

}  // namespace

BENCHMARK(parse)->Name("parse_data_file_1MB/kit")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    text();  // made before any timing starts
    return tavro_bench::run_and_compare(argc, argv);
}
