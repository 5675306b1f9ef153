// Playing WebM videos: `next` over a 100-frame 640 x 480 AV1 clip against
// dav1d fed the same payloads directly with the same settings (the reader's
// own work is reading each payload and handing it over, so within 1.10
// times); a 3-minute stereo Opus track decoded whole against
// opus_multistream_decode_float over the same packets (the reader adds the
// conversion to 16 bits, within 1.15 times); and the RGBA conversion of a
// 1280 x 720 4:2:0 picture against a plain per-pixel loop of the same
// formulas, which takes about 3.2 ms here, where the conversion should stay
// within 1.5 ms (a ratio of about 0.47).
#include <dav1d/dav1d.h>
#include <opus/opus_multistream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/compare.h"
#include "halvkit/video/webm.h"
#include "tools/mediawrite/webm_writer.h"

namespace {
namespace webm {

namespace hv = halvkit::video;
using mediawrite::Bytes;

constexpr std::uint32_t kFrames = 100;
// 180 seconds at 48,000 samples per second make 8,640,000 sample frames. A frame holds one value
// per channel, so the stereo buffer built from this count has 17,280,000 floats.
constexpr std::size_t kToneFrames = 180 * 48000;

// Pairs the finished WebM files, which the kit reads, with the bare payloads they were muxed from,
// which the reference loops decode. `clip` is built from `pictures` and `tone` from `sound`, so
// both sides of a comparison decode the same compressed bytes. `large` has no such partner;
// rgba_reference reads its payload back out of the file.
struct Inputs {
    Bytes clip;
    mediawrite::Av1Clip pictures;
    Bytes tone;
    mediawrite::OpusTrack sound;
    Bytes large;
};

// Made in main, before any timing starts.
Inputs& inputs() {
    // Built empty on the first call and handed out by reference: make_inputs fills this one object
    // and the benchmarks read it.
    static Inputs all;
    return all;
}

// Moving gradients and a band, varied enough to cost the decoder something.
std::vector<mediawrite::YuvPicture> moving(std::uint32_t width, std::uint32_t height, std::uint32_t frames) {
    std::vector<mediawrite::YuvPicture> out;
    for (std::uint32_t f = 0; f < frames; ++f) {
        mediawrite::YuvPicture p = mediawrite::blank_picture(width, height, mediawrite::ChromaLayout::i420);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // Stripes 40 pixels wide that move 3 pixels left per frame. In frame 0, x = 0 to
                // 39 gives 60 and x = 40 to 79 gives 0; in frame 1 the first edge is already at x
                // = 37.
                const std::uint32_t band = (x + 3 * f) / 40 % 2 == 0 ? 60 : 0;
                // The sum runs from 16 to 16 + 159 + 30 = 205, so it fits 8 bits without wrapping
                // although the samples are stored in 16.
                p.y[std::size_t{y} * width + x] =
                    static_cast<std::uint16_t>(16 + (x + y + 2 * f) % 160 + band / 2);
            }
        }
        for (std::uint32_t y = 0; y < p.chroma_height(); ++y) {
            for (std::uint32_t x = 0; x < p.chroma_width(); ++x) {
                const std::size_t at = std::size_t{y} * p.chroma_width() + x;
                // Both chroma planes stay within 64 to 191. U changes along x and shifts by one
                // step a frame, V changes along y and shifts by two, so the planes differ from
                // each other and from frame to frame.
                p.u[at] = static_cast<std::uint16_t>(64 + (x + f) % 128);
                p.v[at] = static_cast<std::uint16_t>(64 + (y + 2 * f) % 128);
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Unwraps a result, or prints its error and aborts, so a benchmark cannot go on with an input that
// failed to build. The result is taken by value so that its content can be moved out instead of
// copied.
template <typename T>
T checked(halvkit::core::Result<T> result) {
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", result.error().message.c_str());
        std::abort();
    }
    return std::move(result).value();
}

// Has to run before the first benchmark, because inputs() holds nothing but empty members until
// then. Encoding happens here so that its cost stays out of the timings.
void make_inputs() {
    mediawrite::Av1Stream stream;
    stream.width = 640;
    stream.height = 480;
    stream.lossless = false;
    // The encoded pictures are kept as well as muxed, since next_reference feeds these payloads to
    // dav1d without a container.
    inputs().pictures = checked(mediawrite::av1_clip(stream, moving(640, 480, kFrames)));
    inputs().clip = mediawrite::webm_file(mediawrite::webm_clip(stream, inputs().pictures, {}));

    std::vector<float> samples(2 * kToneFrames);
    for (std::size_t i = 0; i < kToneFrames; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        // The channels are interleaved: sample frame i has its left value at 2 * i and its right
        // value at 2 * i + 1. The left is a steady 440 Hz, while the right one's pitch keeps
        // changing, so the channels are not copies of each other.
        samples[2 * i] = static_cast<float>(0.3 * std::sin(2 * 3.14159265358979 * 440 * t));
        samples[2 * i + 1] =
            static_cast<float>(0.3 * std::sin(2 * 3.14159265358979 * (660 + 40 * std::sin(t)) * t));
    }
    mediawrite::OpusStream stereo;
    stereo.channels = 2;
    stereo.bitrate = 128000;
    inputs().sound = checked(mediawrite::opus_track(stereo, samples));
    mediawrite::Av1Stream dot;
    dot.width = 16;
    dot.height = 16;
    // A single 16 x 16 picture serves as the video of the sound file, which keeps nearly all of
    // its bytes audio.
    const auto still = checked(mediawrite::av1_clip(dot, moving(16, 16, 1)));
    inputs().tone = mediawrite::webm_file(mediawrite::webm_clip(dot, still, std::vector{inputs().sound}));

    mediawrite::Av1Stream large;
    large.width = 1280;
    large.height = 720;
    large.lossless = false;
    inputs().large = mediawrite::webm_file(
        mediawrite::webm_clip(large, checked(mediawrite::av1_clip(large, moving(1280, 720, 1))), {}));
    std::printf(
        "inputs: a 640 x 480 clip of %u frames in %zu bytes, a stereo tone of 3 minutes in %zu bytes\n",
        kFrames, inputs().clip.size(), inputs().tone.size());
}

hv::Webm opened(const Bytes& bytes) {
    return checked(hv::Webm::open(bytes));
}

void next_kit(benchmark::State& state) {
    // Opening happens before the loop and is not timed. One timed iteration is the whole clip of
    // 100 frames, not one frame.
    hv::Webm clip = opened(inputs().clip);
    for (auto _ : state) {
        // Each pass must start from the first frame again; without this the second pass would
        // begin where the first one ended.
        clip.rewind();
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            if (!clip.next().ok()) state.SkipWithError("damaged frame");
        }
        benchmark::DoNotOptimize(clip.position);
    }
}

// dav1d as the reader starts it, fed the payloads from memory.
void next_reference(benchmark::State& state) {
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    // hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into
    // 1. A machine with 16 threads gets 4.
    settings.n_threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // Keeps a single frame in flight, so dav1d does not queue up several payloads before it gives
    // out the first picture.
    settings.max_frame_delay = 1;
    // The limit counts pixels: 16,777,216 is 4096 x 4096, while a frame of this clip has 307,200.
    settings.frame_size_limit = 16777216;
    Dav1dContext* context = nullptr;
    if (dav1d_open(&context, &settings) < 0) {
        state.SkipWithError("no decoder");
        return;
    }
    // The newest picture stays referenced until the next one replaces it, so at most one is held
    // between payloads. `holding` tells whether there is a reference to give back.
    Dav1dPicture held{};
    bool holding = false;
    for (auto _ : state) {
        // Drops the decoder state left by the previous pass, so that the first payload starts a
        // fresh sequence.
        dav1d_flush(context);
        for (const Bytes& payload : inputs().pictures.frames) {
            Dav1dData data{};
            std::uint8_t* bytes = dav1d_data_create(&data, payload.size());
            std::memcpy(bytes, payload.data(), payload.size());
            while (data.sz > 0) {
                const int sent = dav1d_send_data(context, &data);
                // EAGAIN means that dav1d takes no more input until a picture has been fetched.
                // The payload then keeps its size, the code below tries to fetch one, and the loop
                // sends again. Other errors give this payload up.
                if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) break;
                Dav1dPicture picture{};
                if (dav1d_get_picture(context, &picture) == 0) {
                    if (holding) dav1d_picture_unref(&held);
                    held = picture;
                    holding = true;
                }
            }
            // Once the payload has been taken, its picture may still be waiting, so one more fetch
            // is tried. A non-zero return leaves the held picture as it is.
            if (data.sz == 0) {
                Dav1dPicture picture{};
                if (dav1d_get_picture(context, &picture) == 0) {
                    if (holding) dav1d_picture_unref(&held);
                    held = picture;
                    holding = true;
                }
            }
            // Releases the payload if the loop broke off before dav1d took it.
            dav1d_data_unref(&data);
        }
        benchmark::DoNotOptimize(held.data[0]);
    }
    if (holding) dav1d_picture_unref(&held);
    dav1d_close(&context);
}

void audio_kit(benchmark::State& state) {
    const hv::Webm clip = opened(inputs().tone);
    for (auto _ : state) {
        auto pcm = clip.audio(0);
        // An empty result counts as a failure too, so a decode that yields nothing cannot pass as
        // a very fast one.
        if (!pcm.ok() || pcm.value().samples.empty()) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(pcm);
    }
}

void audio_reference(benchmark::State& state) {
    // One coupled stream carries both channels: its left output goes to channel 0 and its right
    // output to channel 1.
    const unsigned char mapping[2] = {0, 1};
    // 5,760 sample frames are 120 ms at 48 kHz, the longest duration an Opus packet can have, so
    // any packet fits. The buffer is overwritten by each packet and the decoded track is not
    // collected.
    std::vector<float> decoded(5760 * 2);
    for (auto _ : state) {
        int status = 0;
        // Opus keeps state between packets, so every pass starts with a new decoder. Creating and
        // destroying it is part of the measured time.
        OpusMSDecoder* decoder = opus_multistream_decoder_create(48000, 2, 1, 1, mapping, &status);
        for (const Bytes& packet : inputs().sound.packets) {
            const int n = opus_multistream_decode_float(
                decoder, packet.data(), static_cast<opus_int32>(packet.size()), decoded.data(), 5760, 0);
            benchmark::DoNotOptimize(n);
        }
        benchmark::DoNotOptimize(decoded.data());
        opus_multistream_decoder_destroy(decoder);
    }
}

void rgba_kit(benchmark::State& state) {
    hv::Webm clip = opened(inputs().large);
    // The one frame is decoded before the loop, which leaves the conversion alone to be timed.
    // `pixels` also lives outside it, so its storage can be used again.
    if (!clip.next().ok()) state.SkipWithError("damaged frame");
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        clip.to_rgba(pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The same conversion as a plain loop over the pixels, chroma looked up per
// pixel and the factors rounded the same way.
void rgba_reference(benchmark::State& state) {
    hv::Webm clip = opened(inputs().large);
    if (!clip.next().ok()) state.SkipWithError("damaged frame");
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    settings.n_threads = 1;
    settings.max_frame_delay = 1;
    Dav1dContext* context = nullptr;
    if (dav1d_open(&context, &settings) < 0) {
        state.SkipWithError("no decoder");
        return;
    }
    std::vector<std::uint8_t> payload;
    // Reads the compressed frame from the file itself, at the offset and size the reader has
    // listed for it, so this side converts the same picture as rgba_kit.
    clip.source->read(clip.frames[0].offset, clip.frames[0].size, payload);
    Dav1dData data{};
    std::memcpy(dav1d_data_create(&data, payload.size()), payload.data(), payload.size());
    Dav1dPicture picture{};
    dav1d_send_data(context, &data);
    if (dav1d_get_picture(context, &picture) < 0) state.SkipWithError("no picture");
    dav1d_data_unref(&data);
    // 0.2126 and 0.0722 are the red and blue luma weights of BT.709; green has the remaining
    // 0.7152.
    const hv::Webm::Factors f = hv::Webm::factors(0.2126, 0.0722, false);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        // Clears 3,686,400 bytes on every pass, and this is timed; memory is allocated on the
        // first pass alone.
        pixels.assign(1280 * 720 * 4, 0);
        const auto* luma = static_cast<const std::uint8_t*>(picture.data[0]);
        const auto* cb = static_cast<const std::uint8_t*>(picture.data[1]);
        const auto* cr = static_cast<const std::uint8_t*>(picture.data[2]);
        for (int y = 0; y < 720; ++y) {
            for (int x = 0; x < 1280; ++x) {
                const int l = (luma[y * picture.stride[0] + x] - f.y0) * f.yk;
                // In 4:2:0 a block of 2 x 2 pixels shares one chroma sample: the pixel at x = 5, y
                // = 3 reads column 2 of row 1. Subtracting 128 makes neutral chroma zero. Both
                // chroma planes use stride[1].
                const int u = cb[(y / 2) * picture.stride[1] + x / 2] - 128;
                const int v = cr[(y / 2) * picture.stride[1] + x / 2] - 128;
                std::uint8_t* out = &pixels[(static_cast<std::size_t>(y) * 1280 + x) * 4];
                // The factors are scaled by 65,536, so adding 32,768 before the shift rounds to
                // nearest: 1.5 is 98,304, which becomes 131,072 and then 2. The clamp catches
                // colours that fall outside 0 to 255.
                out[0] = static_cast<std::uint8_t>(std::clamp((l + f.cr_r * v + 32768) >> 16, 0, 255));
                out[1] = static_cast<std::uint8_t>(
                    std::clamp((l + 32768 - (f.cb_g * u + f.cr_g * v)) >> 16, 0, 255));
                out[2] = static_cast<std::uint8_t>(std::clamp((l + f.cb_b * u + 32768) >> 16, 0, 255));
                out[3] = 255;
            }
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // Released after the loop, because the plane pointers above point into this picture.
    dav1d_picture_unref(&picture);
    dav1d_close(&context);
}

}  // namespace webm
}  // namespace

BENCHMARK(webm::next_kit)->Name("webm_640x480_100_frames/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(webm::next_reference)->Name("webm_640x480_100_frames/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(webm::audio_kit)->Name("webm_opus_stereo_3_minutes/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(webm::audio_reference)->Name("webm_opus_stereo_3_minutes/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(webm::rgba_kit)->Name("webm_1280x720_rgba/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(webm::rgba_reference)->Name("webm_1280x720_rgba/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The benchmarks are registered before main but run inside run_and_compare, so filling the
    // inputs first is early enough.
    webm::make_inputs();
    return tavro_bench::run_and_compare(argc, argv);
}
