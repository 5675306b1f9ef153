/*
 * Repeats the four colour bytes across an RGBA buffer and passes it to the PNG encoder.
 */
#include "tools/halvwrite/png_file.h"

#include "halvkit/core/png.h"

namespace halvwrite {

Bytes solid_png(std::uint32_t width, std::uint32_t height, PngColour colour) {
    // Widening first avoids a 32-bit product.
    Bytes rgba(std::size_t{width} * height * colour.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = colour[i % colour.size()];
    return halvkit::core::encode_png_rgba(width, height, rgba);
}

}  // namespace halvwrite
