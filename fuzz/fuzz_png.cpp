#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "halvkit/core/png.h"

// A decoded image has exactly its pixels, and the header reader agrees with
// the full decoder on the size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hc = halvkit::core;
    const std::span<const std::uint8_t> bytes(data, size);
    auto image = hc::decode_png(bytes);
    auto header = hc::png_size(bytes);
    if (image.index() == 0) {
        const hc::PngImage& p = std::get<0>(image);
        if (p.pixels.size() != std::uint64_t{p.width} * p.height * 4) std::abort();
        if (header.index() == 0 &&
            (std::get<0>(header).width != p.width || std::get<0>(header).height != p.height)) {
            std::abort();
        }
    }
    return 0;
}
