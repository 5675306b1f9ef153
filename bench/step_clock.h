#pragma once

// Steps of a benchmark's work (ticks, frames, search steps) timed one by one
// on two clocks: the wall clock and the processor time of the measuring
// thread. On a shared machine a preemption lands in the wall time of
// whichever step it hits, so a slowest step read on the wall clock may be
// another process's doing rather than the step's work; the thread's processor
// time counts only this thread. Both figures are printed as counters, the
// wall clock's under the given name ("slowest_tick_ms") and the processor
// time's with "_cpu" before the unit ("slowest_tick_cpu_ms"); the budgets of
// the slowest steps are judged on the processor time.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro_bench {

// The calling thread's processor time in nanoseconds.
inline std::uint64_t thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

inline std::uint64_t wall_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A time in nanoseconds on both clocks.
struct StepTime {
    std::uint64_t wall_ns = 0;
    std::uint64_t cpu_ns = 0;

    StepTime& operator+=(const StepTime& other) {
        wall_ns += other.wall_ns;
        cpu_ns += other.cpu_ns;
        return *this;
    }
};

// The larger on each clock, which may come from two different steps.
inline StepTime slower_of(const StepTime& a, const StepTime& b) {
    return {std::max(a.wall_ns, b.wall_ns), std::max(a.cpu_ns, b.cpu_ns)};
}

// Reads both clocks when made; `elapsed` answers the time since.
class StepTimer {
public:
    StepTimer() : wall_(wall_ns()), cpu_(thread_cpu_ns()) {}
    StepTime elapsed() const { return {wall_ns() - wall_, thread_cpu_ns() - cpu_}; }

private:
    std::uint64_t wall_;
    std::uint64_t cpu_;
};

// The units the counters are given in.
enum class TimeUnit { ms, us };

inline double in_unit(std::uint64_t ns, TimeUnit unit) {
    return static_cast<double>(ns) / (unit == TimeUnit::ms ? 1e6 : 1e3);
}

// Sets the counter `name` (which ends in "_ms" or "_us") to the wall-clock
// figure and the same name with "_cpu" before its unit to the processor time.
inline void set_time_counters(benchmark::State& state, std::string_view name, const StepTime& time,
                              TimeUnit unit) {
    const std::string wall(name);
    const std::size_t cut = wall.rfind('_');
    const std::string cpu =
        cut == std::string::npos ? wall + "_cpu" : wall.substr(0, cut) + "_cpu" + wall.substr(cut);
    state.counters[wall] = in_unit(time.wall_ns, unit);
    state.counters[cpu] = in_unit(time.cpu_ns, unit);
}

// The mean and the slowest of many steps, on each clock.
struct StepStats {
    std::uint64_t steps = 0;
    StepTime total;
    StepTime slowest;

    void add(const StepTime& time) {
        ++steps;
        total += time;
        slowest = slower_of(slowest, time);
    }
    StepTime mean() const {
        if (steps == 0) return {};
        return {total.wall_ns / steps, total.cpu_ns / steps};
    }
};

// The p-th quantile (0 to 1) of each clock on its own.
inline StepTime percentile(const std::vector<StepTime>& times, double p) {
    if (times.empty()) return {};
    std::vector<std::uint64_t> wall;
    std::vector<std::uint64_t> cpu;
    wall.reserve(times.size());
    cpu.reserve(times.size());
    for (const StepTime& time : times) {
        wall.push_back(time.wall_ns);
        cpu.push_back(time.cpu_ns);
    }
    const std::size_t at =
        std::min(times.size() - 1, static_cast<std::size_t>(p * static_cast<double>(times.size())));
    std::nth_element(wall.begin(), wall.begin() + static_cast<std::ptrdiff_t>(at), wall.end());
    std::nth_element(cpu.begin(), cpu.begin() + static_cast<std::ptrdiff_t>(at), cpu.end());
    return {wall[at], cpu[at]};
}

}  // namespace tavro_bench
