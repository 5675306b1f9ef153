/*
 * Turns coded spectra into 16-bit samples. The constructor derives the block length, band edges
 * and quantiser steps from the rate and channel count; decode then takes a packet block by block.
 * For each coded channel decode_block reads two leading values and the band quantisers, lets
 * read_coefficients fill the rest of coeffs and transforms it in place; after the cross-fade
 * append_samples rounds the result. The fields previous and first carry a block's tail into the
 * next block, across packets too, so packets must come in order.
 */
#include "halvkit/video/bink/bink_audio.h"

#include <algorithm>
#include <cmath>

namespace halvkit::video::bink {

namespace {

using core::Error;
using core::ErrorKind;

// Band edges in hertz. The constructor takes bands up to the first edge that reaches half the
// effective rate and scales the edges below it to coefficient indices.
constexpr std::array<std::uint16_t, 25> kCriticalFreqs = {
    100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480,  1720, 2000,
    2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 24500};
constexpr std::array<std::uint8_t, 16> kRleLengths = {2,  3,  4,  5,  6,  8,  9,  10,
                                                      11, 12, 13, 14, 15, 16, 32, 64};

constexpr std::int32_t kMostFrameLen = 4096;

int floor_log2(std::uint32_t v) {
    int bits = 0;
    while (v >= 2) {
        v >>= 1;
        ++bits;
    }
    return bits;
}

// 9, 10 or 11 bits by the rate; the DFT variant codes all channels in one
// transform and so needs more.
int frame_bits(std::uint32_t rate, std::uint8_t channels, bool dct) {
    // Stereo at 44100 gives 11 bits, so 2048 values a channel with the DCT, but 12 bits and 4096
    // values for both channels with the DFT.
    int bits = rate < 22050 ? 9 : rate < 44100 ? 10 : 11;
    if (!dct) bits += floor_log2(channels);
    return bits;
}

// A float packed as 5 bits of exponent, 23 of mantissa and a sign.
float get_float(Bits& bits) {
    const auto exponent = static_cast<int>(bits.read(5));
    const auto mantissa = static_cast<float>(bits.read(23));
    // The mantissa is a whole number with no implied leading bit: exponent 1 and mantissa 4194304
    // (2^22) give 2^22 × 2^-22 = 1.0.
    const float value = std::ldexp(mantissa, exponent - 23);
    return bits.bit() ? -value : value;
}

// Rounded to the nearest, halves to even, and clamped to 16 bits. Adding and
// taking away 1.5 × 2^23 rounds a float of that range in the processor's
// default mode, as a call of lrintf would, without the call.
std::int16_t sample(float x) {
    const float v = x * 32768.0f;
    if (v >= 32767.0f) return 32767;
    // Written as a negation so that NaN, which fails both comparisons, lands here and becomes 0
    // before the cast to int.
    if (!(v > -32768.0f)) return v != v ? 0 : -32768;
    constexpr float kRound = 12582912.0f;
    return static_cast<std::int16_t>(static_cast<int>((v + kRound) - kRound));
}

Error damaged(const char* text) {
    return Error{ErrorKind::damaged, std::string("Bink audio: ") + text};
}

}  // namespace

BinkAudio::BinkAudio(std::uint32_t rate, std::uint8_t channel_count, bool dct, char revision)
    : use_dct(dct),
      revision_n(revision == 'n'),
      block_channels(dct ? channel_count : 1),
      channels(channel_count) {
    const int bits = frame_bits(rate, channel_count, dct);
    frame_len = std::int32_t{1} << bits;
    // A sixteenth of the block is held back to fade into the next one. At the longest supported
    // block, 4096, that is 256 values, just what a row of previous holds.
    overlap_len = frame_len / 16;
    block_size =
        (frame_len - overlap_len) * static_cast<std::int32_t>(std::min<std::uint64_t>(block_channels, 2));
    // The DCT's factor of frame_len cancels the division by n at the end of BinkTransform::run;
    // the 32768 is multiplied back in by sample.
    root = static_cast<float>((dct ? static_cast<double>(frame_len) : 2.0) /
                              (std::sqrt(static_cast<double>(frame_len)) * 32768.0));
    for (std::size_t i = 0; i < quant.size(); ++i)
        quant[i] = std::exp(static_cast<float>(i) * 0.15289165f) * root;

    // The DFT codes interleaved channels as one signal, so its band edges follow the rate times
    // the channel count.
    const std::uint64_t effective = dct ? rate : std::uint64_t{rate} * channel_count;
    const std::uint64_t half = (effective + 1) / 2;
    const auto divisor = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(half, 1, 0xFFFFFFFFu));
    band_count = 25;
    for (std::int32_t k = 1; k <= 24; ++k) {
        if (half <= kCriticalFreqs[static_cast<std::size_t>(k - 1)]) {
            band_count = k;
            break;
        }
    }
    // Bands start at 2 because the first two values are stored as floats. Other edges are rounded
    // down to even: at 44100 mono with 2048 values, 100 Hz gives 204800 / 22050 = 9, hence 8.
    bands[0] = 2;
    for (std::int32_t i = 1; i < band_count; ++i)
        bands[static_cast<std::size_t>(i)] = (std::uint32_t{kCriticalFreqs[static_cast<std::size_t>(i - 1)]} *
                                              static_cast<std::uint32_t>(frame_len) / divisor) &
                                             ~1u;
    // The closing edge equals the block length, which stops the search for the next edge in
    // read_coefficients before it leaves the table.
    bands[static_cast<std::size_t>(band_count)] = static_cast<std::uint32_t>(frame_len);
    // A track of other channel counts or longer blocks is refused by decode,
    // so it needs neither tables nor blocks.
    if (supported()) {
        transform = shared_transform(bits, dct);
        for (std::vector<float>& x : coeffs) x.assign(static_cast<std::size_t>(frame_len) + 2, 0.0f);
    }
}

bool BinkAudio::supported() const {
    return (block_channels == 1 || block_channels == 2) && channels <= 2 && frame_len <= kMostFrameLen;
}

core::Result<core::Ok> BinkAudio::decode(std::span<const std::uint8_t> packet, std::vector<std::int16_t>& out,
                                         std::size_t limit) {
    if (packet.size() <= 3) return damaged("packet too small");
    if (transform == nullptr) return damaged("unsupported track");
    Bits bits(packet);
    // The first 32 bits are passed over unread, so a packet of exactly four bytes succeeds without
    // adding samples.
    bits.seek(32);
    while (bits.pos < bits.bit_count) {
        if (!decode_block(bits, block_channels)) return damaged("incomplete packet");
        // Blocks start on 32-bit boundaries: a block that ends at bit 70 is followed by one at bit
        // 96.
        bits.seek((bits.pos + 31) & ~std::int64_t{31});
        append_samples(out);
        if (out.size() > limit) break;
    }
    return core::Ok{};
}

void BinkAudio::append_samples(std::vector<std::int16_t>& out) const {
    const std::size_t at = out.size();
    if (use_dct) {
        const auto count = static_cast<std::size_t>(frame_len - overlap_len);
        out.resize(at + count * block_channels);
        std::int16_t* to = out.data() + at;
        for (std::size_t i = 0; i < count; ++i) {
            for (std::uint64_t ch = 0; ch < block_channels; ++ch) *to++ = sample(coeffs[ch][i]);
        }
        return;
    }
    const auto count = static_cast<std::size_t>(block_size);
    out.resize(at + count);
    const float* x = coeffs[0].data();
    std::int16_t* to = out.data() + at;
    for (std::size_t i = 0; i < count; ++i) to[i] = sample(x[i]);
}

bool BinkAudio::decode_block(Bits& bits, std::uint64_t coded_channels) {
    if (use_dct) bits.skip(2);
    for (std::uint64_t ch = 0; ch < coded_channels; ++ch) {
        float* x = coeffs[ch].data();
        // Two packed floats of 5 + 23 + 1 bits each.
        if (bits.left() < 58) return false;
        x[0] = get_float(bits) * root;
        x[1] = get_float(bits) * root;
        const int width = revision_n ? 7 : 8;
        if (bits.left() < std::int64_t{width} * band_count) return false;
        std::array<float, 25> q{};
        for (std::int32_t b = 0; b < band_count; ++b)
            q[static_cast<std::size_t>(b)] = quant[std::min<std::uint32_t>(bits.read(width), 95)];
        if (!read_coefficients(bits, x, q)) return false;
        if (use_dct) x[0] *= 2;
        transform->run(x);
    }
    // Fading waits until every channel has been read, so a block that fails leaves previous and
    // first as they were.
    for (std::uint64_t ch = 0; ch < coded_channels; ++ch) {
        float* x = coeffs[ch].data();
        if (!first && overlap_len > 0) {
            const std::int64_t count = std::int64_t{overlap_len} * static_cast<std::int64_t>(coded_channels);
            for (std::int32_t i = 0; i < overlap_len; ++i) {
                // The weight rises over the interleaved sample order. With two coded channels and
                // an overlap of 128, count is 256; at i = 0 channel 1 has w = 1 and takes 255/256
                // of the old tail and 1/256 of the new block.
                const std::int64_t w = static_cast<std::int64_t>(ch) +
                                       std::int64_t{i} * static_cast<std::int64_t>(coded_channels);
                x[i] = (previous[ch][static_cast<std::size_t>(i)] * static_cast<float>(count - w) +
                        x[i] * static_cast<float>(w)) /
                       static_cast<float>(count);
            }
        }
        std::copy(x + frame_len - overlap_len, x + frame_len, previous[ch].begin());
    }
    first = false;
    return true;
}

bool BinkAudio::read_coefficients(Bits& stream, float* x, const std::array<float, 25>& q) {
    // A copy the compiler can keep in registers, handed back at the end.
    Bits bits = stream;
    // The destructor also runs on the early return. It is declared after bits, so it is destroyed
    // first and copies from a live object.
    const struct HandBack {
        Bits& to;
        const Bits& from;
        ~HandBack() { to = from; }
    } hand_back{stream, bits};
    // k is the index of the next band edge ahead, so the quantiser in use is q[k - 1] once the
    // first edge is passed.
    std::int32_t i = 2;
    std::int32_t k = 0;
    float quantiser = q[0];
    bool first_run = true;
    while (i < frame_len) {
        if (!first_run && k > band_count) return false;
        first_run = false;
        // Runs are counted in groups of eight: from i = 2, index 3 means 5 groups and ends at 42.
        // Starting at 2 puts the last run past the block, hence the clipping.
        std::int32_t j = i + 8;
        if (bits.bit()) j = i + 8 * kRleLengths[bits.read(4)];
        j = std::min(j, frame_len);
        const auto width = static_cast<int>(bits.read(4));
        if (width == 0) {
            std::fill(x + i, x + j, 0.0f);
            // A run of zeros must still step over the edges inside it, or later values would get a
            // stale quantiser. With edges 2, 8, 18 and a run from 2 to 10, k goes from 0 to 2 and
            // q[1] applies. An edge equal to j is left to the next run.
            if (bands[static_cast<std::size_t>(k)] < static_cast<std::uint32_t>(j)) {
                while (bands[static_cast<std::size_t>(k)] < static_cast<std::uint32_t>(j)) ++k;
                quantiser = q[static_cast<std::size_t>(k - 1)];
            }
        } else if (!revision_n) {
            for (std::int32_t p = i; p < j; ++p) {
                if (static_cast<std::uint32_t>(p) == bands[static_cast<std::size_t>(k)])
                    quantiser = q[static_cast<std::size_t>(k++)];
                const std::uint32_t m = bits.read(width);
                if (m == 0) {
                    x[p] = 0;
                } else {
                    x[p] = static_cast<float>(m) * (bits.bit() ? -quantiser : quantiser);
                }
            }
        } else {
            // This revision stores the magnitudes of a run first and then the signs of the nonzero
            // ones, so x holds bare magnitudes until the second loop.
            for (std::int32_t p = i; p < j; ++p) x[p] = static_cast<float>(bits.read(width));
            for (std::int32_t p = i; p < j; ++p) {
                if (static_cast<std::uint32_t>(p) == bands[static_cast<std::size_t>(k)])
                    quantiser = q[static_cast<std::size_t>(k++)];
                if (x[p] > 0) x[p] *= bits.bit() ? -quantiser : quantiser;
            }
        }
        i = j;
    }
    return true;
}

}  // namespace halvkit::video::bink
