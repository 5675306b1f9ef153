// What a Webm does once opened: pictures through dav1d, their conversion to
// RGBA, and whole sound tracks through libopus.
#include <opus/opus_multistream.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "halvkit/video/webm.h"
#include "halvkit/video/webm_decoder.h"

namespace halvkit::video {

namespace webm_decoding {
namespace {

using core::Error;
using core::ErrorKind;

constexpr int kMostRounds = 64;
constexpr int kOpusRate = 48000;
constexpr int kLongestPacket = 5760;  // 120 ms at 48 kHz
constexpr std::size_t kMostSoundBytes = 134217726;
constexpr std::size_t kOpusHeadSize = 19;
constexpr std::size_t kMappingAt = 21;

Error failure(ErrorKind kind, const std::string& text) {
    return Error{kind, "WebM: " + text};
}

// Rounded to the nearest integer, halves away from zero.
std::int32_t rounded(double v) {
    return static_cast<std::int32_t>(std::round(v));
}

struct Matrix {
    double kr = 0;
    double kb = 0;
};

constexpr Matrix kBt601{0.299, 0.114};
constexpr Matrix kBt709{0.2126, 0.0722};
constexpr Matrix kBt2020{0.2627, 0.0593};

// The matrix of the sequence header's coefficients (H.273's code points);
// without one that is known, high-definition pictures are taken as BT.709 and
// smaller ones as BT.601.
Matrix matrix_of(const Dav1dSequenceHeader* header, std::uint32_t height) {
    if (header != nullptr) {
        switch (header->mtrx) {
            case DAV1D_MC_BT470BG:
            case DAV1D_MC_BT601:
                return kBt601;
            case DAV1D_MC_BT709:
                return kBt709;
            case DAV1D_MC_BT2020_NCL:
                return kBt2020;
            default:
                break;
        }
    }
    return height >= 720 ? kBt709 : kBt601;
}

// The conversion's loops, also compiled for AVX2 where the processor has it:
// with eight lanes they take about half the time of the plain ones. Not under
// ThreadSanitizer: the clones' resolvers run while the program is loaded,
// before its runtime is up, and crash there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define HALVKIT_WEBM_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define HALVKIT_WEBM_ROW_LOOP
#endif

// One row of chroma terms, widened to one entry per luma column: what red,
// green and blue add to the luma term before the shift, rounding included.
// Subsampled rows are computed once per chroma sample and then doubled, so
// that both loops run over consecutive values.
struct ChromaRow {
    std::vector<std::int32_t> red;
    std::vector<std::int32_t> green;
    std::vector<std::int32_t> blue;
    std::vector<std::int32_t> narrow;
};

HALVKIT_WEBM_ROW_LOOP void chroma_terms(const std::uint8_t* cb, const std::uint8_t* cr, std::size_t count,
                                        const Webm::Factors& f, std::int32_t* red, std::int32_t* green,
                                        std::int32_t* blue) {
    // The factors in locals: stores through the rows could otherwise change
    // them, as far as the compiler knows, and keep the loop from vectorising.
    const std::int32_t cr_r = f.cr_r;
    const std::int32_t cb_g = f.cb_g;
    const std::int32_t cr_g = f.cr_g;
    const std::int32_t cb_b = f.cb_b;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t u = cb[i] - 128;
        const std::int32_t v = cr[i] - 128;
        red[i] = cr_r * v + 32768;
        green[i] = 32768 - (cb_g * u + cr_g * v);
        blue[i] = cb_b * u + 32768;
    }
}

// Each chroma term for the two luma columns it covers (the last alone in a
// row of odd width).
HALVKIT_WEBM_ROW_LOOP void doubled(const std::int32_t* narrow, std::size_t columns, std::int32_t* wide) {
    for (std::size_t i = 0; i < columns / 2; ++i) {
        wide[2 * i] = narrow[i];
        wide[2 * i + 1] = narrow[i];
    }
    if (columns % 2 != 0) wide[columns - 1] = narrow[columns / 2];
}

void fill_chroma(const std::uint8_t* cb, const std::uint8_t* cr, std::size_t columns, bool halved,
                 const Webm::Factors& f, ChromaRow& row) {
    if (!halved) {
        chroma_terms(cb, cr, columns, f, row.red.data(), row.green.data(), row.blue.data());
        return;
    }
    const std::size_t count = (columns + 1) / 2;
    std::int32_t* narrow = row.narrow.data();
    chroma_terms(cb, cr, count, f, narrow, narrow + count, narrow + 2 * count);
    doubled(narrow, columns, row.red.data());
    doubled(narrow + count, columns, row.green.data());
    doubled(narrow + 2 * count, columns, row.blue.data());
}

// A pixel's four bytes R, G, B, A in memory order, as one store.
std::uint32_t packed(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    if constexpr (std::endian::native == std::endian::little) return r | g << 8 | b << 16 | 0xFF000000u;
    return r << 24 | g << 16 | b << 8 | 0xFFu;
}

std::uint32_t clamped(std::int32_t v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0, 255));
}

HALVKIT_WEBM_ROW_LOOP void convert_row(const std::uint8_t* luma, const std::int32_t* red,
                                       const std::int32_t* green, const std::int32_t* blue,
                                       std::size_t columns, const Webm::Factors& f, std::uint8_t* out) {
    for (std::size_t x = 0; x < columns; ++x) {
        const std::int32_t l = (luma[x] - f.y0) * f.yk;
        const std::uint32_t pixel =
            packed(clamped((l + red[x]) >> 16), clamped((l + green[x]) >> 16), clamped((l + blue[x]) >> 16));
        std::memcpy(out + 4 * x, &pixel, 4);
    }
}

HALVKIT_WEBM_ROW_LOOP void convert_grey_row(const std::uint8_t* luma, std::size_t columns,
                                            const Webm::Factors& f, std::uint8_t* out) {
    for (std::size_t x = 0; x < columns; ++x) {
        const std::uint32_t grey = clamped(((luma[x] - f.y0) * f.yk + 32768) >> 16);
        const std::uint32_t pixel = packed(grey, grey, grey);
        std::memcpy(out + 4 * x, &pixel, 4);
    }
}

// Opaque black over `pixels` pixels.
void fill_black(std::uint8_t* out, std::size_t pixels) {
    const std::uint32_t black = packed(0, 0, 0);
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out + 4 * i, &black, 4);
}

// The Opus identification header's fields that decoding needs.
struct OpusSetup {
    int channels = 0;
    std::uint32_t pre_skip = 0;
    double gain = 1;
    int streams = 1;
    int coupled = 0;
    std::vector<unsigned char> mapping;
};

core::Result<OpusSetup> read_opus_head(const std::vector<std::uint8_t>& head) {
    OpusSetup setup;
    if (head.size() < kOpusHeadSize) return failure(ErrorKind::damaged, "damaged Opus channel mapping");
    setup.channels = head[9];
    setup.pre_skip = static_cast<std::uint32_t>(head[10] | head[11] << 8);
    const auto gain = static_cast<std::int16_t>(head[16] | head[17] << 8);
    setup.gain = std::pow(10.0, gain / (20.0 * 256.0));
    const std::uint8_t family = head[18];
    if (family != 0) {
        if (head.size() < kMappingAt + static_cast<std::size_t>(setup.channels))
            return failure(ErrorKind::damaged, "damaged Opus channel mapping");
        setup.streams = head[19];
        setup.coupled = head[20];
        setup.mapping.assign(head.begin() + kMappingAt, head.begin() + kMappingAt + setup.channels);
        return setup;
    }
    if (setup.channels > 2)
        return failure(ErrorKind::damaged, "Opus without a channel mapping for more than two channels");
    setup.streams = 1;
    setup.coupled = setup.channels == 2 ? 1 : 0;
    setup.mapping = {0, 1};
    return setup;
}

// A decoded value scaled to 16 bits: rounded to the nearest integer with
// halves away from zero, then clamped. Truncation and a look at the part cut
// off round exactly (the difference of a double and its truncation is
// exact), without a library call per sample.
std::int16_t sample_of(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, -40000.0, 40000.0);
    auto whole = static_cast<std::int32_t>(v);
    const double rest = v - whole;
    if (rest >= 0.5) ++whole;
    if (rest <= -0.5) --whole;
    return static_cast<std::int16_t>(std::clamp(whole, -32768, 32767));
}

// Decoded frames of `channels` floats as 16-bit samples of the first
// `kept` channels, scaled by the gain.
void append_samples(const float* in, std::size_t frames, std::size_t channels, std::size_t kept, double gain,
                    std::int16_t* out) {
    if (channels == kept) {
        // Every channel is kept: one run over the interleaved values.
        for (std::size_t i = 0; i < frames * kept; ++i)
            out[i] = sample_of(static_cast<double>(in[i]) * gain * 32767.0);
        return;
    }
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::size_t c = 0; c < kept; ++c)
            *out++ = sample_of(static_cast<double>(in[frame * channels + c]) * gain * 32767.0);
    }
}

struct DestroyOpus {
    void operator()(OpusMSDecoder* decoder) const { opus_multistream_decoder_destroy(decoder); }
};

// Releases the data block however the decoding ends.
struct DataBlock {
    Dav1dData data{};
    ~DataBlock() { dav1d_data_unref(&data); }
};

}  // namespace
}  // namespace webm_decoding

Webm::Factors Webm::factors(double kr, double kb, bool full_range) {
    using webm_decoding::rounded;
    const double s = full_range ? 1.0 : 255.0 / 224.0;
    const double kg = 1.0 - kr - kb;
    Factors f;
    f.y0 = full_range ? 0 : 16;
    f.yk = full_range ? 65536 : rounded(65536.0 * 255.0 / 219.0);
    f.cr_r = rounded(s * 2.0 * (1.0 - kr) * 65536.0);
    f.cb_b = rounded(s * 2.0 * (1.0 - kb) * 65536.0);
    f.cr_g = rounded(kr * 2.0 * (1.0 - kr) / kg * s * 65536.0);
    f.cb_g = rounded(2.0 * (1.0 - kb) * kb / kg * s * 65536.0);
    return f;
}

core::Result<core::Ok> Webm::next() {
    using core::ErrorKind;
    using webm_decoding::failure;
    if (position >= frame_count) return failure(ErrorKind::invalid, "no more frames");
    const std::string index = std::to_string(position);
    if (position >= frames.size() || !source || !decoder ||
        !source->read(frames[position].offset, frames[position].size, decoder->buffer)) {
        return failure(ErrorKind::damaged, "cannot read frame " + index);
    }
    ++position;
    if (decoder->context == nullptr)
        return failure(ErrorKind::platform, "the AV1 decoder could not be started");

    webm_decoding::DataBlock block;
    std::uint8_t* bytes = dav1d_data_create(&block.data, decoder->buffer.size());
    if (bytes == nullptr) return failure(ErrorKind::platform, "out of memory");
    if (!decoder->buffer.empty()) std::memcpy(bytes, decoder->buffer.data(), decoder->buffer.size());

    bool received = false;
    for (int round = 0; round < webm_decoding::kMostRounds && (block.data.sz > 0 || !received); ++round) {
        if (block.data.sz > 0) {
            const int sent = dav1d_send_data(decoder->context, &block.data);
            if (sent < 0 && sent != DAV1D_ERR(EAGAIN))
                return failure(ErrorKind::damaged, "damaged picture in frame " + index);
        }
        Dav1dPicture picture{};
        const int got = dav1d_get_picture(decoder->context, &picture);
        if (got == DAV1D_ERR(EAGAIN)) {
            if (block.data.sz > 0) continue;
            break;
        }
        if (got < 0) return failure(ErrorKind::damaged, "damaged picture in frame " + index);
        if (picture.p.bpc != 8) {
            dav1d_picture_unref(&picture);
            return failure(ErrorKind::unsupported, "only pictures of 8 bits per component");
        }
        if (decoder->has_picture) dav1d_picture_unref(&decoder->picture);
        decoder->picture = picture;
        decoder->has_picture = true;
        received = true;
    }
    return core::Ok{};
}

void Webm::rewind() {
    if (decoder && decoder->context != nullptr) dav1d_flush(decoder->context);
    position = 0;
}

void Webm::to_rgba(std::vector<std::uint8_t>& out) const {
    // Every byte is written once: the picture's pixels converted, the rest
    // opaque black.
    const std::size_t row_bytes = std::size_t{width} * 4;
    out.resize(row_bytes * height);
    if (!decoder || !decoder->has_picture) {
        webm_decoding::fill_black(out.data(), std::size_t{width} * height);
        return;
    }

    const Dav1dPicture& p = decoder->picture;
    const std::size_t rows = std::min<std::size_t>(static_cast<std::size_t>(std::max(p.p.h, 0)), height);
    const std::size_t columns = std::min<std::size_t>(static_cast<std::size_t>(std::max(p.p.w, 0)), width);
    const webm_decoding::Matrix m = webm_decoding::matrix_of(p.seq_hdr, height);
    const bool full_range = p.seq_hdr != nullptr && p.seq_hdr->color_range != 0;
    const Factors f = factors(m.kr, m.kb, full_range);
    const auto* luma = static_cast<const std::uint8_t*>(p.data[0]);
    const bool grey = p.p.layout == DAV1D_PIXEL_LAYOUT_I400;
    const bool halved = p.p.layout != DAV1D_PIXEL_LAYOUT_I444;
    const int shift_y = p.p.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    const auto* cb = static_cast<const std::uint8_t*>(p.data[1]);
    const auto* cr = static_cast<const std::uint8_t*>(p.data[2]);
    webm_decoding::ChromaRow chroma;
    if (!grey) {
        chroma.red.resize(columns);
        chroma.green.resize(columns);
        chroma.blue.resize(columns);
        if (halved) chroma.narrow.resize(3 * ((columns + 1) / 2));
    }
    std::size_t filled = static_cast<std::size_t>(-1);
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = out.data() + y * row_bytes;
        const std::uint8_t* luma_row = luma + static_cast<std::ptrdiff_t>(y) * p.stride[0];
        if (grey) {
            webm_decoding::convert_grey_row(luma_row, columns, f, row);
        } else {
            const std::size_t chroma_row = y >> shift_y;
            if (chroma_row != filled) {
                const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(chroma_row) * p.stride[1];
                webm_decoding::fill_chroma(cb + at, cr + at, columns, halved, f, chroma);
                filled = chroma_row;
            }
            webm_decoding::convert_row(luma_row, chroma.red.data(), chroma.green.data(), chroma.blue.data(),
                                       columns, f, row);
        }
        webm_decoding::fill_black(row + 4 * columns, width - columns);
    }
    webm_decoding::fill_black(out.data() + rows * row_bytes, (height - rows) * std::size_t{width});
}

core::Result<audio::Pcm> Webm::audio(std::size_t track) const {
    using core::ErrorKind;
    using webm_decoding::failure;
    audio::Pcm pcm;
    pcm.rate = webm_decoding::kOpusRate;
    pcm.channels = 1;
    if (track >= packets.size() || !source) return pcm;
    const Packets& sound = packets[track];
    HALVKIT_TRY(const webm_decoding::OpusSetup setup, webm_decoding::read_opus_head(sound.head));

    int status = 0;
    const std::unique_ptr<OpusMSDecoder, webm_decoding::DestroyOpus> opus(
        opus_multistream_decoder_create(webm_decoding::kOpusRate, setup.channels, setup.streams,
                                        setup.coupled, setup.mapping.data(), &status));
    if (!opus || status != OPUS_OK) return failure(ErrorKind::damaged, "the Opus header is not usable");

    const auto channels = static_cast<std::size_t>(setup.channels);
    const std::size_t kept_channels = std::min<std::size_t>(channels, 2);
    std::vector<float> decoded(static_cast<std::size_t>(webm_decoding::kLongestPacket) * channels);
    std::vector<std::uint8_t> packet;
    std::uint32_t skip = setup.pre_skip;
    for (std::size_t i = 0; i < sound.frames.size(); ++i) {
        const Frame& where = sound.frames[i];
        const bool first_packet = i == 0;
        // libopus takes a packet's length as a signed 32-bit number.
        if (where.size > static_cast<std::uint32_t>(std::numeric_limits<opus_int32>::max()))
            return failure(ErrorKind::damaged, "damaged sound packet");
        if (!source->read(where.offset, where.size, packet))
            return failure(ErrorKind::damaged, "cannot read a sound packet");
        const int n =
            opus_multistream_decode_float(opus.get(), packet.data(), static_cast<opus_int32>(packet.size()),
                                          decoded.data(), webm_decoding::kLongestPacket, 0);
        if (n < 0) return failure(ErrorKind::damaged, "damaged sound packet");
        if (first_packet) {
            // Room for every packet at the first one's length, within the
            // limit: the samples then grow without being copied.
            const std::size_t most = webm_decoding::kMostSoundBytes / sizeof(std::int16_t) + kept_channels;
            pcm.samples.reserve(
                std::min(sound.frames.size() * static_cast<std::size_t>(n) * kept_channels, most));
        }
        const std::int64_t keep = std::int64_t{n} - (i < sound.discards.size() ? sound.discards[i] : 0);
        std::size_t first = 0;
        if (keep > 0 && skip > 0) {
            first = std::min<std::size_t>(skip, static_cast<std::size_t>(keep));
            skip -= static_cast<std::uint32_t>(first);
        }
        if (keep <= static_cast<std::int64_t>(first)) continue;
        const std::size_t count = static_cast<std::size_t>(keep) - first;
        // A frame is appended only while the samples so far hold at most the
        // limit's bytes.
        const std::size_t held = pcm.samples.size() * sizeof(std::int16_t);
        const std::size_t frame_bytes = kept_channels * sizeof(std::int16_t);
        if (held > webm_decoding::kMostSoundBytes ||
            count - 1 > (webm_decoding::kMostSoundBytes - held) / frame_bytes)
            return failure(ErrorKind::limit, "the sound is too long");
        const std::size_t at = pcm.samples.size();
        pcm.samples.resize(at + count * kept_channels);
        webm_decoding::append_samples(decoded.data() + first * channels, count, channels, kept_channels,
                                      setup.gain, pcm.samples.data() + at);
    }
    pcm.channels = static_cast<std::uint8_t>(kept_channels);
    return pcm;
}

}  // namespace halvkit::video
