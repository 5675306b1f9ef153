#pragma once

// Runs the registered benchmarks and then prints, for each pair named
// "<subject>/kit" and "<subject>/reference", how many times longer the kit
// takes than the reference (below 1 means the kit is faster), by the wall
// clock and by the CPU time of the measuring thread (which other load on a
// shared machine disturbs less). With repetitions each ratio is that of the
// two medians, whether the single runs are reported or only the aggregates.
//
// The allocator keeps its default settings, as in the program. Given
// --raised_malloc_thresholds, malloc's mmap and trim thresholds go up to
// 1 GiB instead (freed memory then stays in the process, which flatters
// whoever allocates large buffers per call); the run says so in its context.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavro_bench {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0) continue;
            // Seconds per iteration, whatever unit each benchmark displays.
            const auto iterations = static_cast<double>(run.iterations);
            const Seconds seconds{run.real_accumulated_time / iterations,
                                  run.cpu_accumulated_time / iterations};
            Timing& timing = timings_[run.run_name.str()];
            if (run.run_type == Run::RT_Iteration) {
                timing.runs.push_back(seconds);
            } else if (run.aggregate_name == "median") {
                timing.median = seconds;
                timing.repetitions = static_cast<std::size_t>(run.repetitions);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios() const {
        for (const auto& [name, kit] : timings_) {
            // "/kit" ends the name or is followed by the arguments ("/kit/1024").
            const auto at = name.find("/kit");
            if (at == std::string::npos || (at + 4 != name.size() && name[at + 4] != '/')) continue;
            std::string reference_name = name;
            reference_name.replace(at, 4, "/reference");
            const auto reference = timings_.find(reference_name);
            if (reference == timings_.end()) continue;
            const Seconds kit_median = kit.median_time();
            const Seconds reference_median = reference->second.median_time();
            if (reference_median.real <= 0 || reference_median.cpu <= 0) continue;
            std::printf("ratio %-44s kit/reference = %.2f (CPU time %.2f; medians of %zu runs)\n",
                        name.c_str(), kit_median.real / reference_median.real,
                        kit_median.cpu / reference_median.cpu, kit.count());
        }
    }

    // The median milliseconds of a benchmark by its function's name, whatever
    // arguments and repetitions follow it; none when it did not run.
    std::optional<double> median_ms(const std::string& function) const {
        for (const auto& [name, timing] : timings_) {
            if (name == function || name.rfind(function + "/", 0) == 0)
                return timing.median_time().real * 1000.0;
        }
        return std::nullopt;
    }

private:
    struct Seconds {
        double real = 0;
        double cpu = 0;
    };

    static double median_of(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    struct Timing {
        std::vector<Seconds> runs;
        std::optional<Seconds> median;  // the reported aggregate, where there is one
        std::size_t repetitions = 0;

        Seconds median_time() const {
            if (median || runs.empty()) return median.value_or(Seconds{});
            std::vector<double> real;
            std::vector<double> cpu;
            for (const Seconds& run : runs) {
                real.push_back(run.real);
                cpu.push_back(run.cpu);
            }
            return {median_of(real), median_of(cpu)};
        }
        std::size_t count() const { return std::max(repetitions, runs.size()); }
    };

    std::map<std::string, Timing> timings_;
};

// A benchmark whose median is printed against an estimate once all have run.
struct Estimate {
    const char* function;
    const char* what;
    double ms;
};

inline int run_and_compare(int argc, char** argv, const std::vector<Estimate>& estimates = {}) {
    bool raised = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raised_malloc_thresholds") == 0) {
            raised = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (raised) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    benchmark::AddCustomContext(
        "allocator",
        raised ? "mmap and trim thresholds raised to 1 GiB (not the program's)" : "default settings");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    for (const Estimate& e : estimates) {
        if (const std::optional<double> ms = reporter.median_ms(e.function)) {
            std::printf("%-40s %9.3f ms  target <= %g ms (median)\n", e.what, *ms, e.ms);
        }
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace tavro_bench
