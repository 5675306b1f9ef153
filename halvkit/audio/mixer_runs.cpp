/*
 * Resamples stretches of one voice, applies its gains and adds the result to a stereo accumulator,
 * which saturate later narrows to 16 bits. add_frame_exact holds the arithmetic for a single frame
 * and add_run_exact repeats it along a run. With SSE2, add_run does steps of a whole or half frame
 * in blocks and leaves the remainder to add_run_exact. The two paths meet within one run, so a
 * change to the rounding in one has to be made in the other as well.
 */
#include "halvkit/audio/mixer_runs.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halvkit::audio {

namespace {

// One frame and half a frame in 16.16 fixed point, the two steps that have vector code.
constexpr std::uint64_t kUnit = 65536;
constexpr std::uint64_t kHalf = 32768;

// The fraction runs from 0 to 65535. The shift rounds down, also below zero: from 0 to -1 at 32768
// gives -1. The result stays between a and b, so it still fits 16 bits.
inline std::int32_t between(std::int32_t a, std::int32_t b, std::int64_t fraction) {
    // (b − a) × f reaches ±2^32, so it is formed in 64 bits.
    return a + static_cast<std::int32_t>((static_cast<std::int64_t>(b - a) * fraction) >> 16);
}

inline void add_sides(std::int32_t left, std::int32_t right, std::int32_t left_gain, std::int32_t right_gain,
                      std::int32_t* to) {
    // A division, not a shift: -1 × 4095 ÷ 4096 is 0, where a shift by 12 would give -1. The
    // product is at most 2^27 in size, so 32 bits hold it.
    to[0] += left * left_gain / 4096;
    to[1] += right * right_gain / 4096;
}

#if defined(__SSE2__)

// Adds eight 16-bit values times their gains (left, right alternating) to
// eight accumulator values, each product divided by 4096 toward zero.
inline void add_products(__m128i values, __m128i gains, std::int32_t* to) {
    // SSE2 gives the low and high halves of the 16-bit products separately; interleaving them
    // yields the full 32-bit products, the first four and then the last four.
    const __m128i low = _mm_mullo_epi16(values, gains);
    const __m128i high = _mm_mulhi_epi16(values, gains);
    __m128i first = _mm_unpacklo_epi16(low, high);
    __m128i second = _mm_unpackhi_epi16(low, high);
    // A negative product gets 4095 added before the shift, which then
    // truncates toward zero as the division does.
    first = _mm_srai_epi32(_mm_add_epi32(first, _mm_srli_epi32(_mm_srai_epi32(first, 31), 20)), 12);
    // The sign mask shifted right by 20 leaves 4095 for a negative product and 0 otherwise: -4097
    // becomes -2, and -2 >> 12 is -1.
    second = _mm_srai_epi32(_mm_add_epi32(second, _mm_srli_epi32(_mm_srai_epi32(second, 31), 20)), 12);
    auto* at = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), first));
    _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), second));
}

// Unaligned, since a run may begin at any frame. It reads eight samples, all of which must lie
// inside the sound.
inline __m128i load(const std::int16_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

// Halfway between a and b by the general rule, a + ((b − a) × 32768 >> 16),
// which is ⌊(a + b) ÷ 2⌋: the common bits plus half the differing ones.
inline __m128i halfway(__m128i a, __m128i b) {
    // Adding a and b directly could overflow 16 bits; this cannot. For 3 and 6 the common bits are
    // 2 and half of the differing 5 is 2, giving 4.
    return _mm_add_epi16(_mm_and_si128(a, b), _mm_srai_epi16(_mm_xor_si128(a, b), 1));
}

// Full frames (step 65536 at fraction 0): the samples as they are. Answers
// the output frames done.
std::size_t add_whole_frames(const VoiceRun& run, __m128i gains, std::int32_t* to) {
    const std::int16_t* from = run.samples + (run.position >> 16) * run.channels;
    std::size_t done = 0;
    if (run.channels == 1) {
        for (; done + 8 <= run.count; done += 8) {
            const __m128i x = load(from + done);
            // Each mono sample is doubled to stand under both the left and the right gain, so
            // eight samples fill sixteen accumulator values.
            add_products(_mm_unpacklo_epi16(x, x), gains, to + 2 * done);
            add_products(_mm_unpackhi_epi16(x, x), gains, to + 2 * done + 8);
        }
    } else {
        // Four stereo frames are already eight values in gain order. A remainder too short for a
        // block is left to the caller.
        for (; done + 4 <= run.count; done += 4) add_products(load(from + 2 * done), gains, to + 2 * done);
    }
    return done;
}

// Half frames (step 32768 from fraction 0): each frame, then the point
// halfway to the next. Answers the output frames done.
std::size_t add_half_frames(const VoiceRun& run, __m128i gains, std::int32_t* to) {
    const std::int16_t* from = run.samples + (run.position >> 16) * run.channels;
    std::size_t done = 0;
    if (run.channels == 1) {
        for (; done + 16 <= run.count; done += 16) {
            // Sixteen output frames use up eight input frames, so the input moves at half the pace
            // of the output.
            const std::int16_t* x = from + done / 2;
            const __m128i now = load(x);
            // Loading one sample further on reads up to frame x[8]. The block's last output frame
            // lies between x[7] and x[8], so a valid run has that frame.
            const __m128i half = halfway(now, load(x + 1));
            const __m128i first = _mm_unpacklo_epi16(now, half);
            const __m128i second = _mm_unpackhi_epi16(now, half);
            std::int32_t* at = to + 2 * done;
            add_products(_mm_unpacklo_epi16(first, first), gains, at);
            add_products(_mm_unpackhi_epi16(first, first), gains, at + 8);
            add_products(_mm_unpacklo_epi16(second, second), gains, at + 16);
            add_products(_mm_unpackhi_epi16(second, second), gains, at + 24);
        }
    } else {
        for (; done + 8 <= run.count; done += 8) {
            // Output frames advance half an input frame each and a frame has two samples, so done
            // is also the sample offset.
            const std::int16_t* x = from + done;
            const __m128i now = load(x);
            const __m128i half = halfway(now, load(x + 2));
            // Interleaving 32-bit units keeps each left and right pair together while whole and
            // halfway frames alternate.
            add_products(_mm_unpacklo_epi32(now, half), gains, to + 2 * done);
            add_products(_mm_unpackhi_epi32(now, half), gains, to + 2 * done + 8);
        }
    }
    return done;
}

#endif

}  // namespace

void add_frame_exact(const std::int16_t* samples, std::uint8_t channels, std::uint64_t position,
                     std::uint64_t next, std::int32_t left_gain, std::int32_t right_gain,
                     std::int32_t* accumulator) {
    // Position 98304 splits into frame 1 and fraction 32768, halfway to next.
    const std::uint64_t k = position >> 16;
    const auto f = static_cast<std::int64_t>(position & 0xFFFFu);
    if (channels == 1) {
        const std::int32_t s = between(samples[k], samples[next], f);
        add_sides(s, s, left_gain, right_gain, accumulator);
    } else {
        add_sides(between(samples[2 * k], samples[2 * next], f),
                  between(samples[2 * k + 1], samples[2 * next + 1], f), left_gain, right_gain, accumulator);
    }
}

void add_run_exact(const VoiceRun& run, std::int32_t* accumulator) {
    std::uint64_t position = run.position;
    for (std::size_t i = 0; i < run.count; ++i) {
        // Reads frame k + 1 without a check, so the caller must end the run before the sound's
        // last frame.
        add_frame_exact(run.samples, run.channels, position, (position >> 16) + 1, run.left_gain,
                        run.right_gain, accumulator + 2 * i);
        position += run.step;
    }
}

void add_run(const VoiceRun& run, std::int32_t* accumulator) {
#if defined(__SSE2__)
    // The fraction has to fit as well: a whole step must start at 0, a half step at 0 or 32768.
    // Any other start takes the general path.
    const bool whole = run.step == kUnit && (run.position & (kUnit - 1)) == 0;
    const bool half = run.step == kHalf && (run.position & (kHalf - 1)) == 0;
    if (whole || half) {
        VoiceRun rest = run;
        std::int32_t* to = accumulator;
        if (half && (rest.position & kHalf) != 0 && rest.count > 0) {
            // Start on a whole frame.
            VoiceRun one = rest;
            one.count = 1;
            add_run_exact(one, to);
            rest.position += kHalf;
            rest.count -= 1;
            to += 2;
        }
        // Gains go up to 4096, so they fit the 16-bit lanes.
        const auto l = static_cast<std::int16_t>(rest.left_gain);
        const auto r = static_cast<std::int16_t>(rest.right_gain);
        // _mm_set_epi16 lists the highest lane first, so l lands in lane 0, under the left sample.
        const __m128i gains = _mm_set_epi16(r, l, r, l, r, l, r, l);
        const std::size_t done = whole ? add_whole_frames(rest, gains, to) : add_half_frames(rest, gains, to);
        // With 19 mono frames at half step, 16 are done here, the position moves on by 8 input
        // frames and 3 frames remain for add_run_exact.
        rest.position += done * rest.step;
        rest.count -= done;
        add_run_exact(rest, to + 2 * done);
        return;
    }
#endif
    add_run_exact(run, accumulator);
}

void saturate(const std::int32_t* accumulator, std::int16_t* out, std::size_t values) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // The saturating pack is the same clamp to -32768..32767, eight at a time.
    for (; i + 8 <= values; i += 8) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(accumulator + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(accumulator + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(first, second));
    }
#endif
    // Takes the last values, up to seven after the vector loop, or all of them without SSE2; 40000
    // becomes 32767.
    for (; i < values; ++i) out[i] = static_cast<std::int16_t>(std::clamp(accumulator[i], -32768, 32767));
}

}  // namespace halvkit::audio
