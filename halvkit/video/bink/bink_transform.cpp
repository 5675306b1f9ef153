/*
 * Turns a block of spectral values into samples in place, using tables computed beforehand. rdft
 * folds the packed half spectrum of a real signal into n / 2 complex values, stored as real and
 * imaginary parts in turn, and fft transforms those by bit reversal and radix-2 stages. For the
 * DCT variant, run rotates neighbouring values before rdft and combines mirrored outputs after it.
 * The methods change nothing but the caller's block, which is what lets one instance serve many
 * decoders.
 */
#include "halvkit/video/bink/bink_transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "halvkit/core/untraced.h"

namespace halvkit::video::bink {

namespace {

constexpr double kPi = std::numbers::pi;

// Mirrors the low bits of an index: with 3 bits, 1 (001) becomes 4 (100) and 6 (110) becomes 3
// (011).
std::uint32_t reversed(std::uint32_t value, int bits) {
    std::uint32_t out = 0;
    for (int b = 0; b < bits; ++b) out |= ((value >> b) & 1u) << (bits - 1 - b);
    return out;
}

}  // namespace

BinkTransform::BinkTransform(int bits, bool use_dct)
    : size(std::int32_t{1} << bits),
      dct(use_dct),
      inverse_fft(use_dct),
      negative_sin(!use_dct),
      sign(use_dct ? -1.0f : 1.0f) {
    const std::int32_t n = size;
    const double dn = n;
    tcos.resize(static_cast<std::size_t>(n / 4 + 1));
    tsin.resize(tcos.size());
    for (std::size_t i = 0; i < tcos.size(); ++i) {
        const double angle = static_cast<double>(i) * 2 * kPi / dn;
        tcos[i] = static_cast<float>(std::cos(angle));
        tsin[i] = static_cast<float>(std::sin(angle));
    }
    if (dct) {
        // The table spans a quarter turn with both ends included, so run can read the sine of
        // entry i as the cosine at n - i.
        dct_cos.resize(static_cast<std::size_t>(n + 1));
        for (std::size_t i = 0; i < dct_cos.size(); ++i)
            dct_cos[i] = static_cast<float>(std::cos(static_cast<double>(i) * kPi / (2 * dn)));
        // Half the cosecant at odd multiples of π / 2n. An odd multiple is never 0, so the
        // division is defined from i = 0 on.
        csc2.resize(static_cast<std::size_t>(n / 2));
        for (std::size_t i = 0; i < csc2.size(); ++i)
            csc2[i] = static_cast<float>(0.5 / std::sin((2 * static_cast<double>(i) + 1) * kPi / (2 * dn)));
    }
    const double half = dn / 2;
    fft_cos.resize(static_cast<std::size_t>(n / 4));
    fft_sin.resize(fft_cos.size());
    for (std::size_t i = 0; i < fft_cos.size(); ++i) {
        const double angle = static_cast<double>(i) * 2 * kPi / half;
        fft_cos[i] = static_cast<float>(std::cos(angle));
        // The sign of the sine sets the direction of the FFT: positive for the DCT variant,
        // negative for the DFT one.
        fft_sin[i] = static_cast<float>(inverse_fft ? std::sin(angle) : -std::sin(angle));
    }
    const std::int32_t complex_count = n / 2;
    // A stage of a given span needs span / 2 factors, spaced complex_count / span apart in the
    // table. For n = 512, complex_count is 256, and span 8 takes entries 0, 32, 64 and 96.
    for (std::int32_t span = 2; span <= complex_count; span *= 2) {
        for (std::int32_t k = 0; k < span / 2; ++k) {
            stage_twiddles.push_back(fft_cos[static_cast<std::size_t>(k * (complex_count / span))]);
            stage_twiddles.push_back(fft_sin[static_cast<std::size_t>(k * (complex_count / span))]);
        }
    }
    if (complex_count < 2) {
        bitrev.assign(1, 0);
    } else {
        const int b = std::max(std::countr_zero(static_cast<std::uint32_t>(complex_count)), 1);
        bitrev.resize(static_cast<std::size_t>(complex_count));
        for (std::size_t i = 0; i < bitrev.size(); ++i)
            bitrev[i] = reversed(static_cast<std::uint32_t>(i), b);
    }
}

const BinkTransform* shared_transform(int bits, bool use_dct) {
    constexpr int kFewestBits = 9;
    constexpr int kMostBits = 12;
    if (bits < kFewestBits || bits > kMostBits) return nullptr;
    // All eight at the first call (a few milliseconds at most); a static's
    // first initialisation is safe against threads.
    static const std::vector<BinkTransform> made = [] {
        std::vector<BinkTransform> all;
        all.reserve(2 * (kMostBits - kFewestBits + 1));
        for (int b = kFewestBits; b <= kMostBits; ++b) {
            all.emplace_back(b, false);
            all.emplace_back(b, true);
        }
        return all;
    }();
    // The index relies on the order of insertion above, DFT before DCT for each size: 11 bits with
    // the DCT is entry 2 × 2 + 1 = 5. The vector never changes once made, so the pointer stays
    // valid.
    return &made[static_cast<std::size_t>(2 * (bits - kFewestBits) + (use_dct ? 1 : 0))];
}

HALVKIT_UNTRACED void BinkTransform::run(float* x) const {
    if (!dct) {
        rdft(x);
        return;
    }
    const std::int32_t n = size;
    // Saved because the first pass of the loop overwrites it.
    const float next = x[n - 1];
    // Runs downwards because each pass reads x[i - 1] and writes x[i + 1]; going upwards, the next
    // pass would read a value already replaced.
    for (std::int32_t i = n - 2; i >= 2; i -= 2) {
        const float y1 = x[i];
        const float y2 = x[i - 1] - x[i + 1];
        const float c = dct_cos[static_cast<std::size_t>(i)];
        const float s = dct_cos[static_cast<std::size_t>(n - i)];
        x[i] = c * y1 + s * y2;
        x[i + 1] = s * y1 - c * y2;
    }
    x[1] = 2 * next;
    rdft(x);
    const float f = 1.0f / static_cast<float>(n);
    // Each output pair comes from the mirrored values i and n - 1 - i, so both are read before
    // either is written.
    for (std::int32_t i = 0; i < n / 2; ++i) {
        const float a = x[i] * f;
        const float b = x[n - 1 - i] * f;
        const float d = (a - b) * csc2[static_cast<std::size_t>(i)];
        x[i] = (b + a) + d;
        x[n - 1 - i] = (b + a) - d;
    }
}

HALVKIT_UNTRACED void BinkTransform::rdft(float* x) const {
    const std::int32_t n = size;
    const float first = x[0];
    // The two purely real ends of the spectrum share the first complex slot; their sum and
    // difference are halved further down, to match the 0.5 in the loop.
    x[0] = first + x[1];
    x[1] = first - x[1];
    // Slot i is handled with its mirror n / 2 - i: for n = 512 and i = 1 these are x[2], x[3] and
    // x[510], x[511]. The second result is stored as a conjugate.
    for (std::int32_t i = 1; i < n / 4; ++i) {
        const std::int32_t i1 = 2 * i;
        const std::int32_t i2 = n - 2 * i;
        const float ev_re = 0.5f * (x[i1] + x[i2]);
        const float ev_im = 0.5f * (x[i1 + 1] - x[i2 + 1]);
        const float od_re = -0.5f * (x[i1 + 1] + x[i2 + 1]);
        const float od_im = -0.5f * (x[i2] - x[i1]);
        const float c = tcos[static_cast<std::size_t>(i)];
        const float s = tsin[static_cast<std::size_t>(i)];
        float t_re = 0;
        float t_im = 0;
        if (negative_sin) {
            t_re = od_re * c + od_im * s;
            t_im = od_im * c - od_re * s;
        } else {
            t_re = od_re * c - od_im * s;
            t_im = od_im * c + od_re * s;
        }
        x[i1] = ev_re + t_re;
        x[i1 + 1] = ev_im + t_im;
        x[i2] = ev_re - t_re;
        x[i2 + 1] = t_im - ev_im;
    }
    // The middle slot n / 4 is its own mirror and the loop stops short of it. Its imaginary part
    // is negated for the DCT and kept for the DFT.
    if (n / 2 + 1 < n) x[n / 2 + 1] *= sign;
    x[0] *= 0.5f;
    x[1] *= 0.5f;
    fft(x);
}

HALVKIT_UNTRACED void BinkTransform::fft(float* x) const {
    const std::int32_t count = size / 2;
    if (count < 2) return;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto j = static_cast<std::int32_t>(bitrev[static_cast<std::size_t>(i)]);
        // Swapping just when i < j exchanges a pair once; without the test the second visit would
        // undo it.
        if (i < j) {
            std::swap(x[2 * i], x[2 * j]);
            std::swap(x[2 * i + 1], x[2 * j + 1]);
        }
    }
    const float* twiddles = stage_twiddles.data();
    for (std::int32_t span = 2; span <= count; span *= 2) {
        const std::int32_t half = span / 2;
        for (std::int32_t g = 0; g < count; g += span) {
            float* a = x + 2 * g;
            float* b = a + 2 * half;
            for (std::int32_t k = 0; k < half; ++k) {
                const float c = twiddles[2 * k];
                const float s = twiddles[2 * k + 1];
                const float t_re = c * b[2 * k] - s * b[2 * k + 1];
                const float t_im = s * b[2 * k] + c * b[2 * k + 1];
                // b is written first, since both results need the old value of a.
                b[2 * k] = a[2 * k] - t_re;
                b[2 * k + 1] = a[2 * k + 1] - t_im;
                a[2 * k] += t_re;
                a[2 * k + 1] += t_im;
            }
        }
        // Moves on to the next stage's factors, which the constructor stored in this same order of
        // spans.
        twiddles += 2 * half;
    }
}

}  // namespace halvkit::video::bink
