// Bink 2 videos: showing a 640 × 480 clip from the writer (a key frame in
// every ten; the other frames of copied, moved and residual macroblocks,
// most coded blocks with AC coefficients), `next` and `to_rgba` for each
// frame, target ≤ 4 ms a frame on average; and decoding a whole 3-minute
// 44.1 kHz stereo DFT track, target ≤ 0.36 s (500 × real time). There is no
// reference library to measure against: the targets are estimates of plain
// scalar code (about 7,200 blocks of 8 × 8 a frame with their transform,
// smoothing and six-tap prediction, and the colour conversion as a
// per-pixel loop; about 4,100 transforms of 4,096 values for the track).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/compare.h"
#include "halvkit/video/bink.h"
#include "tests/support/bink_clips.h"
#include "tools/halvwrite/bink_writer.h"

namespace {
namespace bink_bench {

namespace hv = halvkit::video;
using halvwrite::Bytes;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kVideoFrames = 5400;  // 3 minutes at 30 frames a second

struct Inputs {
    Bytes clip;
    Bytes track;
    std::size_t track_samples = 0;
};

Inputs& inputs() {
    static Inputs all;
    return all;
}

// 3 minutes of stereo in blocks of 1920 sample frames, spread over the
// video's frames, each block's coefficients in runs of every form.
halvwrite::BinkClip track_clip() {
    halvwrite::BinkClip clip;
    clip.revision = 'm';
    clip.width = 64;
    clip.height = 64;
    halvwrite::BinkAudioTrack track;
    track.rate = kRate;
    track.stereo = true;
    const tavro_test::Layout layout = tavro_test::layout_of({kRate, 2, false, 'm'});
    const std::size_t blocks = (std::size_t{180} * kRate + 1919) / 1920;
    tavro_test::BinkPick pick{2024};
    std::size_t written = 0;
    for (std::uint32_t f = 0; f < kVideoFrames; ++f) {
        halvwrite::BinkAudioPacket packet;
        const std::size_t due = (std::size_t{f} + 1) * blocks / kVideoFrames;
        for (; written < due; ++written) packet.blocks.push_back(tavro_test::some_block(pick, layout));
        track.packets.push_back(halvwrite::bink_audio_packet(packet, false, false));
        halvwrite::BinkFrame frame;
        frame.key = f == 0;
        frame.video = Bytes(4, 0);
        clip.frames.push_back(std::move(frame));
    }
    clip.tracks.push_back(std::move(track));
    inputs().track_samples = blocks * 3840;
    return clip;
}

void make_inputs() {
    Inputs& in = inputs();
    in.clip = halvwrite::bink_file(tavro_test::varied_bink_clip('m', 640, 480, 0, 30, 77, 10));
    in.track = halvwrite::bink_file(track_clip());
    std::printf("inputs: a 640 x 480 clip of 30 frames in %zu bytes, a 3-minute track in %zu bytes\n",
                in.clip.size(), in.track.size());
}

// One frame a round, the clip starting again after its last.
void next_and_to_rgba(benchmark::State& state) {
    auto opened = hv::Bink::open(inputs().clip);
    if (!opened.ok()) {
        state.SkipWithError(opened.error().message.c_str());
        return;
    }
    hv::Bink bink = std::move(opened).value();
    std::vector<std::uint8_t> rgba;
    for (auto _ : state) {
        if (bink.position == bink.frame_count) bink.rewind();
        if (!bink.next().ok()) {
            state.SkipWithError("a frame does not decode");
            break;
        }
        bink.to_rgba(rgba);
        benchmark::DoNotOptimize(rgba.data());
    }
}

void to_rgba_only(benchmark::State& state) {
    hv::Bink bink = hv::Bink::open(inputs().clip).value();
    if (!bink.next().ok()) state.SkipWithError("a frame does not decode");
    std::vector<std::uint8_t> rgba;
    for (auto _ : state) {
        bink.to_rgba(rgba);
        benchmark::DoNotOptimize(rgba.data());
    }
}

void audio_track(benchmark::State& state) {
    const hv::Bink bink = hv::Bink::open(inputs().track).value();
    for (auto _ : state) {
        auto pcm = bink.audio(0);
        if (!pcm.ok() || pcm.value().samples.size() != inputs().track_samples) {
            state.SkipWithError("the track does not decode");
            break;
        }
        benchmark::DoNotOptimize(pcm);
    }
}

}  // namespace bink_bench
}  // namespace

BENCHMARK(bink_bench::next_and_to_rgba)->Name("bink_640x480_frame")->Unit(benchmark::kMillisecond);
BENCHMARK(bink_bench::to_rgba_only)->Name("bink_640x480_to_rgba")->Unit(benchmark::kMillisecond);
BENCHMARK(bink_bench::audio_track)->Name("bink_audio_3_minutes_stereo")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    bink_bench::make_inputs();
    return tavro_bench::run_and_compare(argc, argv);
}
