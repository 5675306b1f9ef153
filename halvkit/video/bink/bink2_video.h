#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "halvkit/core/result.h"
#include "halvkit/video/bink/bits.h"

namespace halvkit::video::bink {

// One 8-bit picture plane: pixel (0, 0) first, 32 spare columns and rows
// right of and below the coded area. A missing plane is empty.
struct Plane {
    std::vector<std::uint8_t> data;
    std::int32_t stride = 0;
};

// Decodes the video data of Bink 2 frames, in file order, into a luma plane,
// two chroma planes of half width and height (U and V) and an optional alpha
// plane. Pictures are coded in 32 × 32 macroblocks inside horizontal slices;
// key frames code every macroblock by itself, other frames also copy or
// move macroblocks of the picture before. Every error message begins with
// "Bink 2: ". Planes and row contexts are made once, by the constructor.
class Bink2Video {
public:
    struct QuantPredict {
        std::int8_t intra_q = 0;
        std::int8_t inter_q = 0;
    };
    // The DC values of a macroblock's blocks by plane (0 Y, 1 V, 2 U, 3 A),
    // the decoded ones or, for macroblocks that are not intra, the averages
    // of their pixels.
    struct DciPredict {
        std::array<std::array<std::int32_t, 16>, 4> dc{};
        std::int32_t block_type = 0;
    };
    // The vectors of the four 16 × 16 quadrants, in half luma pixels.
    struct MVectors {
        std::array<std::array<std::int32_t, 2>, 4> v{};
        std::int32_t num_vectors = 0;
    };
    // The current picture from the macroblock row being decoded on, and the
    // picture before from its pixel (0, 0); indexed Y, U, V, A.
    struct Planes {
        std::array<std::uint8_t*, 4> current{};
        std::array<std::int32_t, 4> current_stride{};
        std::array<const std::uint8_t*, 4> previous{};
        std::array<std::int32_t, 4> previous_stride{};
    };

    Bink2Video(std::int32_t width, std::int32_t height, char revision, std::uint32_t video_flags);
    Bink2Video(const Bink2Video&) = delete;
    Bink2Video& operator=(const Bink2Video&) = delete;
    // The row pointers stay valid: a moved vector keeps its storage.
    Bink2Video(Bink2Video&&) = default;
    Bink2Video& operator=(Bink2Video&&) = default;

    // On success `current` holds the new picture.
    core::Result<core::Ok> decode(std::span<const std::uint8_t> data, bool key);

    // Rows `start` to `end` of the picture; negative on a failure.
    int g_decode_slice(Planes planes, bool key, std::int32_t start, std::int32_t end);
    int g_update_intra_q(std::int8_t& quantiser, int delta, std::uint32_t flags);
    int g_update_inter_q(std::int8_t& quantiser, int delta, std::uint32_t flags);

    int g_decode_intra_luma(std::uint32_t& context, int q, std::uint8_t* dst, std::int32_t stride,
                            std::uint32_t flags);
    int g_decode_intra_chroma(std::uint32_t& context, int q, std::uint8_t* dst, std::int32_t stride,
                              std::uint32_t flags);
    int g_decode_inter_luma(std::uint32_t& context, int q, std::uint8_t* dst, std::int32_t stride);
    int g_decode_inter_chroma(std::uint32_t& context, int q, std::uint8_t* dst, std::int32_t stride);
    std::uint32_t g_decode_cbp_luma(std::uint32_t previous_pattern);
    void g_decode_dc(bool luma, int q, std::int32_t lowest, std::int32_t highest, std::uint32_t flags);
    void g_predict_dc(bool luma, int q, std::int32_t lowest, std::int32_t highest, std::uint32_t flags,
                      std::array<std::int32_t, 16>& residuals);
    void g_smooth_edges(const std::array<std::uint16_t, 4>& smoothing);

    int g_decode_mv(MVectors& mv);
    void g_predict_mv(std::uint32_t flags, MVectors mv);
    void g_mcompensate_luma(std::int32_t x, std::int32_t y, std::uint8_t* dst, std::int32_t stride,
                            const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                            std::int32_t height);
    void g_mcompensate_chroma(std::int32_t x, std::int32_t y, std::uint8_t* dst, std::int32_t stride,
                              const std::uint8_t* src, std::int32_t src_stride, std::int32_t width,
                              std::int32_t height);

    std::int32_t aligned_width() const { return (width + 31) & ~31; }
    std::int32_t aligned_height() const { return (height + 31) & ~31; }

    std::int32_t width = 0;
    std::int32_t height = 0;
    char revision = 'g';
    std::uint32_t video_flags = 0;
    bool has_alpha = false;
    bool key_seen = false;
    std::array<Plane, 4> current;
    std::array<Plane, 4> previous;
    Bits* bits = nullptr;
    std::uint32_t frame_flags = 0;
    std::int32_t plane = 0;
    std::int32_t mb_x = 0;
    alignas(16) std::array<std::array<std::int16_t, 64>, 4> coeffs{};
    std::array<std::vector<QuantPredict>, 2> quant_rows;
    std::array<std::vector<DciPredict>, 2> dc_rows;
    std::array<std::vector<MVectors>, 2> mv_rows;
    QuantPredict* current_q = nullptr;
    QuantPredict* previous_q = nullptr;
    DciPredict* current_dc = nullptr;
    DciPredict* previous_dc = nullptr;
    MVectors* current_mv = nullptr;
    MVectors* previous_mv = nullptr;
    std::vector<std::uint8_t> row_flags;
    std::vector<std::uint8_t> column_flags;

    // The end rows of the frame's slices; their number is the result.
    int slice_ends(std::array<std::int32_t, 8>& ends) const;

private:
    int predict_q(bool intra, std::uint32_t flags) const;
    void swap_rows();
    int decode_macroblock(const Planes& planes, bool alpha, std::int32_t x, std::int32_t y,
                          std::uint32_t flags, int block_type, std::array<std::uint32_t, 8>& cbp);
    void copy_macroblock(const Planes& planes, bool alpha, std::int32_t x, std::int32_t y);
    void compensate_macroblock(const Planes& planes, bool alpha, std::int32_t x, std::int32_t y);
    void average_macroblock(const Planes& planes, bool alpha, std::int32_t x);
};

}  // namespace halvkit::video::bink
