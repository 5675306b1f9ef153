// Decoding three minutes of 44.1 kHz stereo: Ogg Vorbis and FLAC through
// decode_sound beside their libraries' own decoding into a buffer of the
// known size, a 16-bit WAVE beside copying its data chunk into a new vector,
// and the installation's 4-bit music (7,938,000 bytes) on its own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "bench/compare.h"
#include "halvkit/audio/sound_decoding.h"
#include "tools/halvwrite/wave_writer.h"
#include "tools/mediawrite/media_writer.h"

namespace {
namespace decoding {

namespace ha = halvkit::audio;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRate = 44100;
// 180 × 44,100 = 7,938,000 frames, which is 15,876,000 samples over both channels and 31,752,000
// bytes as 16-bit PCM. The decoders are checked against this count.
constexpr std::size_t kFrames = 180 * kRate;

struct Inputs {
    Bytes vorbis;
    Bytes flac;
    Bytes wave;
    Bytes music4;
    // Offset in wave of the first sample byte; wave_reference copies from here to the end of the
    // file.
    std::size_t wave_data_at = 0;
};

// Made in main, before any timing starts.
Inputs& inputs() {
    // Built empty on the first call and filled by make_inputs, so a benchmark run before that
    // would decode nothing.
    static Inputs all;
    return all;
}

// Something like music: a few tones that change every half second, and a
// little noise, so that the encoders have real work.
std::vector<float> music() {
    std::vector<float> v(2 * kFrames);
    // The fixed seed gives every run of a build the same sound, so its timings can be compared.
    std::mt19937 random(1719);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    double hz[3] = {220, 330, 440};
    for (std::size_t i = 0; i < kFrames; ++i) {
        // True at i = 0 as well, so the frequencies given above are replaced before they are used.
        // A change comes every 22,050 frames, 360 in all.
        if (i % (kRate / 2) == 0) {
            // The remainder is 0 to 879, so a tone lies between 110 and 989 Hz.
            for (double& h : hz) h = 110 + static_cast<double>(random() % 880);
        }
        const double t = static_cast<double>(i) / kRate;
        // The channels share the tone hz[1] and differ in the other. A sample stays within 0.3 +
        // 0.2 + 0.02 = 0.52, so nothing clips.
        const double left = 0.3 * std::sin(2 * std::numbers::pi * hz[0] * t) +
                            0.2 * std::sin(2 * std::numbers::pi * hz[1] * t);
        const double right = 0.3 * std::sin(2 * std::numbers::pi * hz[2] * t) +
                             0.2 * std::sin(2 * std::numbers::pi * hz[1] * t);
        v[2 * i] = static_cast<float>(left) + noise(random);
        v[2 * i + 1] = static_cast<float>(right) + noise(random);
    }
    return v;
}

// Makes one piece of music and encodes it four ways. Vorbis gets the floats; the other three get
// the same rounded 16-bit samples.
void make_inputs() {
    const std::vector<float> floats = music();
    std::vector<std::int16_t> pcm(floats.size());
    std::vector<std::int32_t> wide(floats.size());
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // No clamp is needed: the largest magnitude, 0.52 × 32767, rounds to about 17,039 and fits
        // 16 bits.
        pcm[i] = static_cast<std::int16_t>(std::lround(floats[i] * 32767));
        wide[i] = pcm[i];
    }
    Inputs& in = inputs();
    auto vorbis = mediawrite::vorbis_file({.rate = kRate, .channels = 2, .quality = 0.4f}, floats);
    auto flac = mediawrite::flac_file({kRate, 2, 16}, wide);
    // Checked before value() is taken; without its inputs no benchmark here has a meaning.
    if (!vorbis.ok() || !flac.ok()) std::abort();
    in.vorbis = std::move(vorbis).value();
    in.flac = std::move(flac).value();
    in.wave = halvwrite::wave_pcm16(kRate, 2, pcm);
    // A plain PCM WAVE header takes 12 bytes for RIFF, 24 for the format chunk and 8 for the data
    // chunk's head. The offset is set, not searched for, so it has to follow the writer's layout.
    in.wave_data_at = 44;
    in.music4 = halvwrite::wave_music4(kRate, pcm);
    std::printf("inputs: Ogg Vorbis %zu bytes, FLAC %zu, WAVE %zu, 4-bit music %zu\n", in.vorbis.size(),
                in.flac.size(), in.wave.size(), in.music4.size());
}

// The timed body of all the kit benchmarks. The result lives inside the loop, so allocating and
// freeing it count too, and a result of another length is reported as an error rather than timed
// as a success.
void decode_kit(benchmark::State& state, const Bytes& bytes) {
    for (auto _ : state) {
        auto pcm = ha::decode_sound(bytes);
        if (!pcm.ok() || pcm.value().samples.size() != 2 * kFrames) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(pcm);
    }
}

void vorbis_kit(benchmark::State& state) {
    decode_kit(state, inputs().vorbis);
}
void flac_kit(benchmark::State& state) {
    decode_kit(state, inputs().flac);
}
void wave_kit(benchmark::State& state) {
    decode_kit(state, inputs().wave);
}
void music4_kit(benchmark::State& state) {
    decode_kit(state, inputs().music4);
}

// A read position over bytes it does not own, standing in for a file in both libraries' callbacks.
// The reads and seeks keep at between 0 and the size, so the subtraction in read_memory cannot
// wrap.
struct Memory {
    const Bytes* bytes;
    std::size_t at = 0;
};

// Works like fread: copies what is left at most, moves the position and returns whole items, 0 at
// the end. The size must not be zero, as the count is divided by it.
std::size_t read_memory(void* to, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    const std::size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(to, m->bytes->data() + m->at, n);
    m->at += n;
    return n / size;
}

// Works like fseek. The end itself is a valid target, which lets libvorbisfile seek there and ask
// tell_memory for the length; a target outside the bytes returns -1 and leaves the position alone.
int seek_memory(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                  : static_cast<ogg_int64_t>(m->bytes->size());
    if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(m->bytes->size())) return -1;
    m->at = static_cast<std::size_t>(base + offset);
    return 0;
}

long tell_memory(void* source) {
    return static_cast<long>(static_cast<Memory*>(source)->at);
}

// libvorbisfile's own 16-bit output into a buffer of the known size.
void vorbis_reference(benchmark::State& state) {
    for (auto _ : state) {
        // Made anew in each iteration, so its allocation and zeroing are timed, as decode_sound's
        // own result is.
        std::vector<std::int16_t> out(2 * kFrames);
        Memory memory{&inputs().vorbis};
        OggVorbis_File file;
        // No bytes were read beforehand, hence the null pointer and 0. The close callback is null
        // because Memory has nothing to release.
        if (ov_open_callbacks(&memory, &file, nullptr, 0, {read_memory, seek_memory, nullptr, tell_memory}) !=
            0) {
            state.SkipWithError("open failed");
            break;
        }
        std::size_t bytes = 0;
        int link = 0;
        // ov_read hands out a small piece at a time, often less than asked for, so it is called
        // until the buffer is full.
        while (bytes < out.size() * 2) {
            // The request is capped by the room left, so the last call cannot write past the
            // buffer. The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples.
            const long got = ov_read(&file, reinterpret_cast<char*>(out.data()) + bytes,
                                     static_cast<int>(std::min<std::size_t>(out.size() * 2 - bytes, 16384)),
                                     0, 2, 1, &link);
            // Zero is the end of the stream and a negative value an error; both leave bytes short,
            // which is reported after the file is cleared.
            if (got <= 0) break;
            bytes += static_cast<std::size_t>(got);
        }
        ov_clear(&file);
        if (bytes != out.size() * 2) state.SkipWithError("short read");
        benchmark::DoNotOptimize(out);
    }
}

// The client data of both FLAC callbacks: flac_read takes from memory, flac_write fills out and
// counts the stereo frames stored.
struct FlacReference {
    Memory memory;
    std::vector<std::int16_t> out;
    std::size_t frames = 0;
};

// On entry *bytes is the room in the buffer, on return the number of bytes placed there.
FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                        void* client) {
    *bytes = read_memory(buffer, 1, *bytes, &static_cast<FlacReference*>(client)->memory);
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                       : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* client) {
    auto* r = static_cast<FlacReference*>(client);
    // Limits a block to the room left in out. With blocks of 4,096 frames, 1,937 full ones would
    // leave 4,048 for the last.
    const std::size_t n = std::min<std::size_t>(frame->header.blocksize, kFrames - r->frames);
    std::int16_t* to = r->out.data() + 2 * r->frames;
    for (std::size_t i = 0; i < n; ++i) {
        // libFLAC gives each channel an array of its own; they are interleaved here. The stream
        // holds 16-bit samples, so the narrowing loses nothing.
        to[2 * i] = static_cast<std::int16_t>(buffer[0][i]);
        to[2 * i + 1] = static_cast<std::int16_t>(buffer[1][i]);
    }
    r->frames += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC requires an error callback. This one does nothing, and flac_reference judges the run by
// its frame count.
void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// libFLAC's stream decoder storing 16-bit samples into a buffer of the known size.
void flac_reference(benchmark::State& state) {
    for (auto _ : state) {
        FlacReference r{{&inputs().flac}, std::vector<std::int16_t>(2 * kFrames), 0};
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        // Has to come before the decoder is initialised, as settings are refused afterwards. The
        // time then holds no MD5 sum over the samples.
        FLAC__stream_decoder_set_md5_checking(decoder, false);
        // The null seek, tell, length and end-of-file callbacks make this a purely forward read;
        // the later null is the metadata callback.
        FLAC__stream_decoder_init_stream(decoder, flac_read, nullptr, nullptr, nullptr, nullptr, flac_write,
                                         nullptr, flac_error, &r);
        // Runs the whole decode on this thread, calling flac_read for input and flac_write for
        // each block, so r has to outlive the decoder.
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        FLAC__stream_decoder_delete(decoder);
        if (r.frames != kFrames) state.SkipWithError("short read");
        benchmark::DoNotOptimize(r.out);
    }
}

// The WAVE's data chunk copied into a new vector.
void wave_reference(benchmark::State& state) {
    const Bytes& wave = inputs().wave;
    for (auto _ : state) {
        // Copies up to the end of the file, so the data chunk has to be the last one. The range
        // constructor writes each byte once, without zeroing first.
        std::vector<std::uint8_t> copy(wave.begin() + static_cast<std::ptrdiff_t>(inputs().wave_data_at),
                                       wave.end());
        benchmark::DoNotOptimize(copy);
    }
}

}  // namespace decoding
}  // namespace

// The names before /kit and /reference must agree for the two to be paired; music4 has no
// counterpart and so no suffix.
BENCHMARK(decoding::vorbis_kit)->Name("ogg_vorbis_3_minutes/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(decoding::vorbis_reference)->Name("ogg_vorbis_3_minutes/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(decoding::flac_kit)->Name("flac_3_minutes/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(decoding::flac_reference)->Name("flac_3_minutes/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(decoding::wave_kit)->Name("wave16_3_minutes/kit")->Unit(benchmark::kMillisecond);
BENCHMARK(decoding::wave_reference)->Name("wave16_3_minutes/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(decoding::music4_kit)->Name("music4_3_minutes")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Has to come first: the benchmarks read the shared inputs without checking that they are
    // filled.
    decoding::make_inputs();
    return tavro_bench::run_and_compare(argc, argv);
}
