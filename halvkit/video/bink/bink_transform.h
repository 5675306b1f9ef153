#pragma once

#include <cstdint>
#include <vector>

namespace halvkit::video::bink {

// The transform of Bink audio blocks: an inverse real DFT of n values over a
// complex radix-2 FFT of n / 2, or a DCT-III made of the same real DFT with
// a step before and after it. Every table is made by the constructor; the
// tables depend on the size and variant only, so decoders share them.
struct BinkTransform {
    BinkTransform(int bits, bool use_dct);

    // One block of `size` values in place.
    void run(float* x) const;
    void rdft(float* x) const;
    void fft(float* x) const;

    std::int32_t size = 0;
    bool dct = false;
    bool inverse_fft = false;
    bool negative_sin = true;
    float sign = 1.0f;
    std::vector<float> tcos;
    std::vector<float> tsin;
    std::vector<float> dct_cos;
    std::vector<float> csc2;
    std::vector<float> fft_cos;
    std::vector<float> fft_sin;
    std::vector<std::uint32_t> bitrev;
    // fft_cos and fft_sin in the order each stage of the FFT takes them, the
    // stages one after the other.
    std::vector<float> stage_twiddles;
};

// The transform of 2^bits values, made once per size and variant on first
// use and never changed after, so decoders on any thread may share it; null
// outside the sizes Bink audio decodes (512 to 4096 values).
const BinkTransform* shared_transform(int bits, bool use_dct);

}  // namespace halvkit::video::bink
