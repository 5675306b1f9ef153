#pragma once

// WebM clips made by the writer for the reader's, the player's and the fuzz
// seeds' tests, and the pictures a reader must show of them, computed from
// the source planes with the conversion's own formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tools/mediawrite/webm_writer.h"

namespace tavro_test::webm {

using mediawrite::Av1Clip;
using mediawrite::Av1Stream;
using mediawrite::Bytes;
using mediawrite::ChromaLayout;
using mediawrite::OpusStream;
using mediawrite::OpusTrack;
using mediawrite::YuvPicture;

// Frame f of a varied picture: gradients and a moving band, so that every
// plane's values and both chroma halves differ from pixel to pixel.
inline YuvPicture varied_picture(std::uint32_t width, std::uint32_t height, ChromaLayout layout,
                                 std::size_t f, unsigned bits = 8) {
    YuvPicture p = mediawrite::blank_picture(width, height, layout, bits);
    const std::uint32_t top = (1u << bits) - 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t band = ((x + y + 7 * f) / 5) % 7 == 0 ? 90 : 0;
            p.y[std::size_t{y} * width + x] =
                static_cast<std::uint16_t>((x * 3 + y * 2 + band + 11 * f) % (top + 1));
        }
    }
    for (std::uint32_t y = 0; y < p.chroma_height(); ++y) {
        for (std::uint32_t x = 0; x < p.chroma_width(); ++x) {
            const std::size_t at = std::size_t{y} * p.chroma_width() + x;
            p.u[at] = static_cast<std::uint16_t>((x * 5 + 17 * f + 40) % (top + 1));
            p.v[at] = static_cast<std::uint16_t>((y * 7 + x + 13 * f + 20) % (top + 1));
        }
    }
    return p;
}

inline std::vector<YuvPicture> varied_pictures(std::uint32_t width, std::uint32_t height, ChromaLayout layout,
                                               std::size_t frames, unsigned bits = 8) {
    std::vector<YuvPicture> out;
    for (std::size_t f = 0; f < frames; ++f) out.push_back(varied_picture(width, height, layout, f, bits));
    return out;
}

inline Av1Clip encoded(const Av1Stream& stream, const std::vector<YuvPicture>& pictures) {
    auto clip = mediawrite::av1_clip(stream, pictures);
    EXPECT_TRUE(clip.ok()) << (clip.ok() ? "" : clip.error().message);
    return clip.ok() ? std::move(clip).value() : Av1Clip{};
}

// A sine tone of `hz` in each channel c at `hz` × (c + 1), at 48 kHz.
inline std::vector<float> tones(std::uint8_t channels, std::size_t frames, double hz, float level = 0.25f) {
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
            out[i * channels + c] =
                level * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(c + 1) *
                                                    static_cast<double>(i) / 48000.0));
        }
    }
    return out;
}

inline OpusTrack opus(const OpusStream& stream, const std::vector<float>& samples) {
    auto track = mediawrite::opus_track(stream, samples);
    EXPECT_TRUE(track.ok()) << (track.ok() ? "" : track.error().message);
    return track.ok() ? std::move(track).value() : OpusTrack{};
}

struct Colour {
    double kr;
    double kb;
};

// The conversion as the reader must do it, written out per pixel: the
// matrix, the range's factors rounded to 16 fractional bits, and each
// chroma sample serving the luma samples it covers.
inline std::vector<std::uint8_t> expected_rgba(const YuvPicture& p, Colour m, bool full_range,
                                               std::uint32_t width, std::uint32_t height) {
    const double s = full_range ? 1.0 : 255.0 / 224.0;
    const double kg = 1 - m.kr - m.kb;
    const auto r = [](double v) { return static_cast<std::int32_t>(std::round(v)); };
    const std::int32_t y0 = full_range ? 0 : 16;
    const std::int32_t yk = full_range ? 65536 : r(65536.0 * 255.0 / 219.0);
    const std::int32_t cr_r = r(s * 2 * (1 - m.kr) * 65536);
    const std::int32_t cb_b = r(s * 2 * (1 - m.kb) * 65536);
    const std::int32_t cr_g = r(m.kr * 2 * (1 - m.kr) / kg * s * 65536);
    const std::int32_t cb_g = r(2 * (1 - m.kb) * m.kb / kg * s * 65536);
    const auto clamp = [](std::int32_t v) {
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    std::vector<std::uint8_t> out(std::size_t{width} * height * 4, 0);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    for (std::uint32_t y = 0; y < std::min(height, p.height); ++y) {
        for (std::uint32_t x = 0; x < std::min(width, p.width); ++x) {
            const std::int32_t l = (p.y[std::size_t{y} * p.width + x] - y0) * yk;
            std::uint8_t* px = &out[(std::size_t{y} * width + x) * 4];
            if (p.layout == ChromaLayout::mono) {
                px[0] = px[1] = px[2] = clamp((l + 32768) >> 16);
                continue;
            }
            const std::uint32_t cx = p.layout == ChromaLayout::i444 ? x : x / 2;
            const std::uint32_t cy = p.layout == ChromaLayout::i420 ? y / 2 : y;
            const std::int32_t u = p.u[std::size_t{cy} * p.chroma_width() + cx] - 128;
            const std::int32_t v = p.v[std::size_t{cy} * p.chroma_width() + cx] - 128;
            px[0] = clamp((l + cr_r * v + 32768) >> 16);
            px[1] = clamp((l + 32768 - (cb_g * u + cr_g * v)) >> 16);
            px[2] = clamp((l + cb_b * u + 32768) >> 16);
        }
    }
    return out;
}

inline constexpr Colour kBt601{0.299, 0.114};
inline constexpr Colour kBt709{0.2126, 0.0722};
inline constexpr Colour kBt2020{0.2627, 0.0593};

}  // namespace tavro_test::webm
