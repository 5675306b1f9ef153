// Decoding Smacker videos: one frame of a 640 x 480 SMK4 clip of 100 frames
// (about a third of its blocks full, from about 1,000 pixel pairs, a third
// two-colour, the rest solid and skip runs, a palette chunk every ten frames)
// with and without its conversion to RGBA, the conversion alone, and a
// compressed 16-bit stereo tone of three minutes at 22050 Hz. Estimates from
// the tables' walk of one node per bit: about 1.5 ms a frame for the tables,
// 0.2 ms for the RGBA, about 0.19 s for the tone, so a frame within 2 ms and
// the tone within 0.25 s. There is no other decoder to compare with.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "bench/compare.h"
#include "halvkit/video/smacker.h"
#include "tools/halvwrite/smacker_writer.h"

namespace {
namespace smacker {

namespace hv = halvkit::video;
using halvwrite::Bytes;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr std::size_t kFrames = 100;
constexpr std::uint32_t kRate = 22050;
constexpr std::size_t kToneFrames = 180 * kRate;

struct Inputs {
    Bytes clip;
    Bytes tone;
};

// Made in main, before any timing starts.
Inputs& inputs() {
    static Inputs all;
    return all;
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Groups of eight blocks take turns by a hash: full blocks from a set of
// about a thousand pixel pairs, two-colour blocks, and solid or unchanged
// runs.
halvwrite::SmackerClip video_clip() {
    halvwrite::SmackerClip clip;
    clip.width = kWidth;
    clip.height = kHeight;
    std::vector<std::uint16_t> pairs(1000);
    for (std::uint32_t i = 0; i < pairs.size(); ++i) pairs[i] = static_cast<std::uint16_t>(mix(i, 7));
    std::vector<std::uint8_t> picture(std::size_t{kWidth} * kHeight, 0);
    const std::uint32_t across = kWidth / 4;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        for (std::uint32_t b = 0; b < across * (kHeight / 4); ++b) {
            const std::uint32_t group = mix(b / 8, f);
            const std::uint32_t kind = group % 3;
            if (kind == 2 && (group & 8) != 0) continue;  // unchanged
            const std::uint32_t h = mix(b, f * 31 + 1);
            std::uint8_t* out =
                picture.data() + std::size_t{b / across} * 4 * kWidth + std::size_t{b % across} * 4;
            for (std::uint32_t y = 0; y < 4; ++y, out += kWidth) {
                for (std::uint32_t x = 0; x < 4; x += 2) {
                    std::uint16_t two = 0;
                    if (kind == 0) two = pairs[mix(h, y * 4 + x) % pairs.size()];
                    if (kind == 1) {
                        const std::uint8_t a = static_cast<std::uint8_t>(h);
                        const std::uint8_t c = static_cast<std::uint8_t>(h >> 8 | 1);
                        const std::uint32_t bits = mix(h, y) >> x;
                        two = static_cast<std::uint16_t>(((bits & 1) ? a : c) | ((bits & 2) ? a : c) << 8);
                    }
                    if (kind == 2) two = static_cast<std::uint16_t>((group >> 16 & 0xFF) * 0x101);
                    out[x] = static_cast<std::uint8_t>(two);
                    out[x + 1] = static_cast<std::uint8_t>(two >> 8);
                }
            }
        }
        halvwrite::SmackerFrame frame{picture, std::nullopt, {}, {}};
        if (f % 10 == 0) {
            halvwrite::SmackerPalette palette{};
            for (std::size_t i = 0; i < 256; ++i) {
                palette[i] = {static_cast<std::uint8_t>((i + f) % 64), static_cast<std::uint8_t>(i / 4),
                              static_cast<std::uint8_t>((i * 7 + f) % 64)};
            }
            frame.palette = palette;
        }
        clip.frames.push_back(std::move(frame));
    }
    return clip;
}

// 1800 frames of 100 ms of a small picture under the tone's chunks.
halvwrite::SmackerClip tone_clip() {
    halvwrite::SmackerClip clip;
    clip.width = 4;
    clip.height = 4;
    clip.frames.assign(kToneFrames / (kRate / 10), {std::vector<std::uint8_t>(16, 1), std::nullopt, {}, {}});
    halvwrite::SmackerTrack track;
    track.compressed = true;
    track.stereo = true;
    track.rate = kRate;
    track.samples.resize(2 * kToneFrames);
    for (std::size_t i = 0; i < kToneFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        track.samples[2 * i] = static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 440 * t));
        track.samples[2 * i + 1] = static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 660 * t));
    }
    clip.tracks = {track};
    return clip;
}

void make_inputs() {
    inputs().clip = halvwrite::smacker_file(video_clip());
    inputs().tone = halvwrite::smacker_file(tone_clip());
    std::printf("inputs: a 640 x 480 clip of %zu frames in %zu bytes, a tone of 3 minutes in %zu bytes\n",
                kFrames, inputs().clip.size(), inputs().tone.size());
}

hv::Smacker opened(const Bytes& bytes) {
    auto smacker = hv::Smacker::open(bytes);
    if (!smacker.ok()) {
        std::fprintf(stderr, "%s\n", smacker.error().message.c_str());
        std::abort();
    }
    return std::move(smacker).value();
}

// One frame a pass, the clip started again after its last frame.
void frame(benchmark::State& state, bool rgba) {
    hv::Smacker smacker = opened(inputs().clip);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        if (smacker.position == smacker.frame_count) {
            state.PauseTiming();
            smacker.rewind();
            state.ResumeTiming();
        }
        if (!smacker.next().ok()) state.SkipWithError("damaged frame");
        if (rgba) smacker.to_rgba(pixels);
        benchmark::DoNotOptimize(smacker.pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

void next_frame(benchmark::State& state) {
    frame(state, false);
}
void next_frame_and_rgba(benchmark::State& state) {
    frame(state, true);
}

// The conversion alone, of the clip's first frame.
void rgba_only(benchmark::State& state) {
    hv::Smacker smacker = opened(inputs().clip);
    if (!smacker.next().ok()) state.SkipWithError("damaged frame");
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        smacker.to_rgba(pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void tone(benchmark::State& state) {
    const hv::Smacker smacker = opened(inputs().tone);
    for (auto _ : state) {
        auto pcm = smacker.audio(0);
        if (!pcm.ok() || pcm.value().samples.size() != 2 * kToneFrames)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(pcm);
    }
}

}  // namespace smacker
}  // namespace

BENCHMARK(smacker::next_frame)->Name("smacker_640x480_next")->Unit(benchmark::kMillisecond);
BENCHMARK(smacker::next_frame_and_rgba)->Name("smacker_640x480_next_and_rgba")->Unit(benchmark::kMillisecond);
BENCHMARK(smacker::rgba_only)->Name("smacker_640x480_rgba")->Unit(benchmark::kMillisecond);
BENCHMARK(smacker::tone)->Name("smacker_tone_16bit_stereo_3_minutes")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    smacker::make_inputs();
    return tavro_bench::run_and_compare(argc, argv);
}
