#pragma once

// Runs the registered benchmarks and then prints, for each pair named
// "<subject>/kit..." and "<subject>/reference...", how many times longer the
// kit takes than the reference (below 1 means the kit is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tavro_bench {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios() const {
        for (const auto& [name, kit_time] : times_) {
            const auto at = name.find("/kit");
            if (at == std::string::npos) continue;
            std::string reference = name;
            reference.replace(at, 4, "/reference");
            const auto found = times_.find(reference);
            if (found == times_.end() || found->second <= 0) continue;
            std::printf("ratio %-40s kit/reference = %.2f\n", name.c_str(), kit_time / found->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

inline int run_and_compare(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tavro_bench
