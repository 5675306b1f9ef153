// Indexing a 10,000-sprite sheet, and decoding a mix like the map's (many
// ground tiles, buildings up to 256 × 256, figures) on one thread and on a
// pool of as many workers as the machine has hardware threads, started
// before timing, in Mpixels/s.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "assets/sprite_sheet.h"
#include "bench/compare.h"
#include "bench/sprite_mix.h"
#include "tools/halvwrite/sample_graphics.h"

namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;

// 10,000 sprites: 8,000 ground tiles, 1,000 figures, 960 sample buildings and
// trees, and 40 large buildings of 128 to 256 pixels.
const ta::ChunkFile& mix_file() {
    static const ta::ChunkFile file =
        ta::ChunkFile::from_bytes(hw::sprite_sheet_file(tavro_bench::sprite_mix(8000, 1000, 960))).value();
    return file;
}

const ta::SpriteSheet& mix_sheet() {
    static const ta::SpriteSheet sheet = ta::SpriteSheet::from_chunk_file(mix_file()).value();
    return sheet;
}

std::uint64_t mix_pixels() {
    std::uint64_t total = 0;
    for (const ta::SpriteInfo& info : mix_sheet().sprites) total += std::uint64_t{info.width} * info.height;
    return total;
}

void index_sheet(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ta::ChunkFile copy = mix_file();
        state.ResumeTiming();
        auto sheet = ta::SpriteSheet::from_chunk_file(std::move(copy));
        benchmark::DoNotOptimize(sheet);
    }
    state.counters["sprites"] = static_cast<double>(mix_sheet().sprites.size());
}

void decode_range(const ta::SpriteSheet& sheet, std::atomic<std::size_t>& next) {
    constexpr std::size_t kBatch = 64;
    while (true) {
        const std::size_t first = next.fetch_add(kBatch);
        if (first >= sheet.sprites.size()) return;
        for (std::size_t i = first; i < std::min(first + kBatch, sheet.sprites.size()); ++i) {
            auto image = sheet.decode(i, 0);
            benchmark::DoNotOptimize(image);
        }
    }
}

// Workers that wait for a job; run() gives every worker (the caller among
// them) the same job and returns when all have finished it.
class Pool {
public:
    explicit Pool(unsigned workers) {
        for (unsigned i = 1; i < workers; ++i) threads_.emplace_back([this] { work(); });
    }

    ~Pool() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        start_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void run(const std::function<void()>& job) {
        {
            const std::lock_guard lock(mutex_);
            job_ = &job;
            busy_ = threads_.size();
            ++round_;
        }
        start_.notify_all();
        job();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }

private:
    void work() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        while (true) {
            start_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) return;
            seen = round_;
            const std::function<void()>* job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const std::function<void()>* job_ = nullptr;
    std::uint64_t round_ = 0;
    std::size_t busy_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

void decode_mix(benchmark::State& state) {
    const ta::SpriteSheet& sheet = mix_sheet();
    const unsigned workers = static_cast<unsigned>(state.range(0));
    Pool pool(workers);
    std::atomic<std::size_t> next{0};
    const std::function<void()> job = [&] { decode_range(sheet, next); };
    for (auto _ : state) {
        next = 0;
        pool.run(job);
    }
    state.counters["Mpixels"] =
        benchmark::Counter(static_cast<double>(mix_pixels()) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["workers"] = workers;
}

}  // namespace

BENCHMARK(index_sheet)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode_mix)
    ->Arg(1)
    ->Arg(std::max(1u, std::thread::hardware_concurrency()))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    mix_sheet();  // made before any timing starts
    return tavro_bench::run_and_compare(argc, argv);
}
