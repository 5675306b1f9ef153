/*
 * Decodes the colour numbers that draw items carry into a form a renderer can use, bringing
 * out-of-range numbers into range instead of refusing them.
 */
#include "ui/draw_item.h"

#include <algorithm>

namespace tavro::ui {

ItemColour item_colour(std::int64_t value) {
    ItemColour result;
    if (value < 0) return result;
    if (value > 0 && (value & 0x01000000) != 0) {
        result.kind = ItemColour::Kind::packed;
        result.rgb =
            assets::Rgba{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value), 255};
        return result;
    }
    result.kind = ItemColour::Kind::palette;
    // Clamped before narrowing: 300 becomes index 255, where a plain cast would give 44.
    result.index = static_cast<std::uint8_t>(std::min<std::int64_t>(value, 255));
    return result;
}

std::uint32_t text_colour_number(std::uint32_t colour) {
    return std::min<std::uint32_t>(colour, 15);
}

}  // namespace tavro::ui
