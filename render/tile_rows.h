#pragma once

// The row and column arithmetic that the draw list and picking share.

#include <algorithm>
#include <cstdint>

#include "render/camera.h"

namespace tavro::render::rows {

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

inline std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
    return -floor_div(-a, b);
}

// The extents of the rotated frame.
struct Frame {
    std::int64_t a = 0;
    std::int64_t b = 0;
};

inline Frame frame_of(const WorldView& view) {
    const bool odd = (view.rotation & 1) != 0;
    return odd ? Frame{view.height, view.width} : Frame{view.width, view.height};
}

// The first and last ia of row r between columns c0 and c1 (half tile widths).
inline void tiles_of_row(const Frame& f, std::int64_t r, std::int64_t c0, std::int64_t c1,
                         std::int64_t& first, std::int64_t& last) {
    first = std::max({std::int64_t{0}, r - (f.b - 1), ceil_div(c0 + r + 1 - f.b, 2)});
    last = std::min({f.a - 1, r, floor_div(c1 + r - f.b + 1, 2)});
}

// The world tile of rotated-frame tile (ia, ib).
inline TilePos world_tile_of(const WorldView& view, std::uint32_t ia, std::uint32_t ib) {
    switch (view.rotation & 3) {
        case 0:
            return {ia, ib};
        case 1:
            return {ib, view.height - 1 - ia};
        case 2:
            return {view.width - 1 - ia, view.height - 1 - ib};
        default:
            return {view.width - 1 - ib, ia};
    }
}

// The world tile's step as ia grows by one along a row (ib shrinking by one).
struct Step {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

inline Step row_step(const WorldView& view) {
    static constexpr Step kSteps[4] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    return kSteps[view.rotation & 3];
}

}  // namespace tavro::render::rows
