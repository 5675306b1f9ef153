// Mixing 1024 frames of 16 and 48 looping voices, mono and stereo at 22050
// and 44100 Hz (the installation's rates, which take the vector code), beside
// a memcpy of the voices' 1024 × 4 bytes each.
#include <cstring>
#include <memory>
#include <vector>

#include "bench/compare.h"
#include "halvkit/audio/mixer.h"
#include "tools/halvwrite/wave_writer.h"

namespace {
namespace mixing {

namespace ha = halvkit::audio;

constexpr std::size_t kFrames = 1024;

std::shared_ptr<const ha::Pcm> tone(std::uint32_t rate, std::uint16_t channels, double hz) {
    return std::make_shared<const ha::Pcm>(
        ha::Pcm{rate, static_cast<std::uint8_t>(channels), halvwrite::tone16(hz, rate, channels, rate, 0.3)});
}

// Made in main, before any timing starts.
std::vector<std::shared_ptr<const ha::Pcm>>& sounds() {
    static std::vector<std::shared_ptr<const ha::Pcm>> all;
    return all;
}

void mix_kit(benchmark::State& state) {
    const auto voices = static_cast<std::size_t>(state.range(0));
    ha::Mixer mixer(44100, voices);
    for (std::size_t i = 0; i < voices; ++i) {
        const float pan = static_cast<float>(i % 7) / 3.0f - 1.0f;
        mixer.play(sounds()[i % sounds().size()], {ha::Group::effects, 0.8f, pan, true});
    }
    std::vector<std::int16_t> out(2 * kFrames);
    for (auto _ : state) {
        mixer.mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void mix_reference(benchmark::State& state) {
    const auto voices = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> from(voices * kFrames * 4, 1);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace mixing
}  // namespace

BENCHMARK(mixing::mix_kit)->Name("mix_1024_frames/kit")->Arg(16)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(mixing::mix_reference)
    ->Name("mix_1024_frames/reference")
    ->Arg(16)
    ->Arg(48)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Mono and stereo at 22050 and 44100 Hz, each of its own pitch.
    for (int i = 0; i < 4; ++i) {
        mixing::sounds().push_back(
            mixing::tone(i % 2 == 0 ? 22050 : 44100, static_cast<std::uint16_t>(1 + i / 2), 300.0 + 50 * i));
    }
    return tavro_bench::run_and_compare(argc, argv);
}
