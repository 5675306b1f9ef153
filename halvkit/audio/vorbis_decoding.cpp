// Ogg Vorbis through libvorbisfile, the format's reference decoder.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "halvkit/audio/memory_source.h"
#include "halvkit/audio/sound_decoding.h"

namespace halvkit::audio {

using core::Error;
using core::ErrorKind;
using core::Result;

namespace {

constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 31;
constexpr int kFramesPerRead = 4096;
// Compressed audio holds a few frames per byte; a stream's own length is
// trusted for the first reservation only up to this many frames a byte.
constexpr std::uint64_t kVorbisFramesPerByte = 64;

std::size_t read_source(void* to, std::size_t size, std::size_t count, void* source) {
    if (size == 0 || count > std::numeric_limits<std::size_t>::max() / size) return 0;
    return static_cast<MemorySource*>(source)->read(to, size * count) / size;
}

int seek_source(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemorySource*>(source);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(s->position);
    if (whence == SEEK_END) base = static_cast<std::int64_t>(s->bytes.size());
    // The file is below 2 GiB, so neither side can overflow.
    const std::int64_t to = base + offset;
    return to >= 0 && s->seek(static_cast<std::uint64_t>(to)) ? 0 : -1;
}

long tell_source(void* source) {
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

// Closes the stream however decoding ends.
struct OpenedStream {
    OggVorbis_File file{};
    ~OpenedStream() { ov_clear(&file); }
};

// A float sample as 16 bits: times 32768, rounded to nearest, saturated. The
// sum with 1.5 × 2^23 rounds a value of this size to the nearest integer (ties
// to even) in plain float arithmetic, which the compiler can vectorise.
inline std::int32_t vorbis_sample(float v) {
    constexpr float kRound = 12582912.0f;
    float scaled = v * 32768.0f;
    // Written as selections of values, which the compiler turns into the
    // processor's min and max (a NaN goes to the lowest value).
    scaled = scaled > -32768.0f ? scaled : -32768.0f;
    scaled = scaled < 32767.0f ? scaled : 32767.0f;
    return static_cast<std::int32_t>((scaled + kRound) - kRound);
}

inline std::int16_t saturated_sum(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

// Where each channel of a 3- to 8-channel stream goes, by the Vorbis I
// channel order: left side, right side, or both for centre and LFE.
enum class Side : std::uint8_t { left, right, both };
constexpr Side L = Side::left;
constexpr Side R = Side::right;
constexpr Side B = Side::both;
constexpr Side kSides[6][8] = {
    {L, B, R},                 // left, centre, right
    {L, R, L, R},              // front and rear pairs
    {L, B, R, L, R},           // front three, rear pair
    {L, B, R, L, R, B},        // 5.1
    {L, B, R, L, R, B, B},     // 6.1: side pair, rear centre, LFE
    {L, B, R, L, R, L, R, B},  // 7.1: side pair, rear pair, LFE
};

// Appends `frames` frames of the decoder's channel planes to `out` as one or
// two interleaved channels: mono and stereo as they are, 3 to 8 channels
// folded into two by side, each output the saturated_sum sum of its channels,
// and above 8 channels the first two.
void fold_channels(float* const* planes, int channels, std::size_t frames, std::vector<std::int16_t>& out) {
    const std::size_t at = out.size();
    if (channels == 1) {
        out.resize(at + frames);
        std::int16_t* to = out.data() + at;
        for (std::size_t i = 0; i < frames; ++i)
            to[i] = static_cast<std::int16_t>(vorbis_sample(planes[0][i]));
        return;
    }
    out.resize(at + 2 * frames);
    std::int16_t* to = out.data() + at;
    if (channels == 2 || channels > 8) {
        const float* left = planes[0];
        const float* right = planes[1];
        for (std::size_t i = 0; i < frames; ++i) {
            to[2 * i] = static_cast<std::int16_t>(vorbis_sample(left[i]));
            to[2 * i + 1] = static_cast<std::int16_t>(vorbis_sample(right[i]));
        }
        return;
    }
    const Side* sides = kSides[channels - 3];
    for (std::size_t i = 0; i < frames; ++i) {
        std::int32_t left = 0;
        std::int32_t right = 0;
        for (int c = 0; c < channels; ++c) {
            const std::int32_t v = vorbis_sample(planes[c][i]);
            if (sides[c] != Side::right) left += v;
            if (sides[c] != Side::left) right += v;
        }
        to[2 * i] = saturated_sum(left);
        to[2 * i + 1] = saturated_sum(right);
    }
}

Error layout_error(long channels, long rate) {
    return Error{ErrorKind::unsupported,
                 "Ogg Vorbis: " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz"};
}

}  // namespace

Result<Pcm> decode_vorbis(std::span<const std::uint8_t> bytes, std::uint64_t most_seconds) {
    if (bytes.size() >= kLargestFile) return Error{ErrorKind::limit, "Ogg Vorbis: the file is too large"};
    MemorySource source{bytes};
    OpenedStream stream;
    const ov_callbacks callbacks{read_source, seek_source, nullptr, tell_source};
    const int opened = ov_open_callbacks(&source, &stream.file, nullptr, 0, callbacks);
    if (opened < 0) {
        // A failed open leaves the file cleared, and clearing it again is harmless.
        return Error{ErrorKind::damaged,
                     "Ogg Vorbis: damaged or no Vorbis stream (" + std::to_string(opened) + ")"};
    }
    // libvorbisfile 1.3.7 starts some short chained files in their second
    // stream; going back to the start puts it in the first.
    if (ov_streams(&stream.file) > 1) ov_raw_seek(&stream.file, 0);
    const vorbis_info* info = ov_info(&stream.file, 0);
    if (info == nullptr) return Error{ErrorKind::damaged, "Ogg Vorbis: damaged or no Vorbis stream (0)"};
    if (info->rate < 1 || info->rate > kHighestRate || info->channels <= 0) {
        return layout_error(info->channels, info->rate);
    }
    const int channels = info->channels;
    Pcm pcm{static_cast<std::uint32_t>(info->rate), static_cast<std::uint8_t>(std::min(channels, 2)), {}};
    const std::uint64_t most = pcm.rate * std::clamp<std::uint64_t>(most_seconds, 1, kMostSeconds);
    const ogg_int64_t length = ov_pcm_total(&stream.file, 0);
    if (length > 0) {
        const std::uint64_t hint =
            std::min({static_cast<std::uint64_t>(length), most, bytes.size() * kVorbisFramesPerByte});
        pcm.samples.reserve(static_cast<std::size_t>(hint * pcm.channels));
    }
    std::uint64_t frames = 0;
    while (frames < most) {
        float** planes = nullptr;
        int link = -1;
        const long got = ov_read_float(&stream.file, &planes, kFramesPerRead, &link);
        if (got == OV_HOLE) continue;
        // The first logical stream only: a chained file ends where the next begins.
        if (got <= 0 || link != 0) break;
        const std::uint64_t kept = std::min<std::uint64_t>(static_cast<std::uint64_t>(got), most - frames);
        fold_channels(planes, channels, static_cast<std::size_t>(kept), pcm.samples);
        frames += kept;
    }
    if (frames == 0) return Error{ErrorKind::damaged, "Ogg Vorbis: the stream holds no sound"};
    return pcm;
}

}  // namespace halvkit::audio
