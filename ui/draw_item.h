#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "assets/sprite_sheet.h"

namespace tavro::ui {

// A box in pixels.
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Align : std::uint8_t { left = 0, centre = 1, right = 2 };

enum class MouseButton : std::uint8_t { left = 0, right = 1 };

// Which of the installation's three sets of interface art is loaded: the one
// for 640-, 800- or 1024-pixel-wide screens.
enum class ArtSize : std::uint8_t { art640 = 0, art800 = 1, art1024 = 2 };

// A recolouring of an interface sprite toward `colour`, either from the colour
// variants that lie `variant_step` sprites apart in its sheet or through a mask
// sprite at `shape_offset`.
struct ColourTint {
    assets::Rgba colour{};
    std::int32_t variant_step = 0;
    std::uint8_t variant_count = 0;
    std::uint8_t own_variant = 0;
    std::uint8_t reference_variant = 0;
    std::optional<std::int32_t> shape_offset;

    // A tint with neither a mask nor a variant beyond the drawn one changes nothing.
    bool usable() const { return shape_offset.has_value() || variant_count > own_variant; }
    friend bool operator==(const ColourTint&, const ColourTint&) = default;
};

// One element of a window's drawing, in pixels relative to the origin the
// renderer is given. Emitters set `kind` and the fields that kind reads.
struct DrawItem {
    // Numbers beyond `shade` are kept and draw nothing.
    enum class Kind : std::uint8_t { sprite = 0, shadow = 1, hatch = 2, text = 3, fill = 4, shade = 5 };

    Kind kind = Kind::sprite;
    std::int32_t x = 0;  // text: the alignment's anchor
    std::int32_t y = 0;  // text: the bottom edge
    std::int32_t w = 0;  // fill and shade: the box; sprite: the fitting box (0 = none)
    std::int32_t h = 0;
    std::int32_t sheet = 0;  // sprite kinds: interface sheet 0 to 4; text: font 0 to 3
    std::int32_t index = 0;  // sprite number
    // shadow, hatch: palette index; text: colour number; fill: see item_colour.
    std::uint32_t colour = 0;
    std::int32_t body_colour = -1;  // text only: see item_colour
    Align align = Align::left;
    std::uint8_t faded = 0;
    std::uint8_t dithered = 0;
    std::string text;
    std::optional<ColourTint> tint;
    std::int32_t crop_top = 0;  // UI units; a height or width of 0 crops nothing that way
    std::int32_t crop_height = 0;
    std::int32_t crop_left = 0;
    std::int32_t crop_width = 0;

    friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

// Sets the item's box in pixels: its top left and its size.
inline void place(DrawItem& item, const Rect& box) {
    item.x = box.x;
    item.y = box.y;
    item.w = box.w;
    item.h = box.h;
}

// What a fill colour or a text's body colour stands for.
struct ItemColour {
    enum class Kind : std::uint8_t { own, palette, packed };
    Kind kind = Kind::own;   // own: the text colour's own body
    std::uint8_t index = 0;  // palette
    assets::Rgba rgb{};      // packed, opaque
    friend bool operator==(const ItemColour&, const ItemColour&) = default;
};

// The one reading of `fill`'s colour and of `body_colour`: a positive number
// with bit 24 set is 0x01RRGGBB, any other non-negative one a palette index
// clamped to 255, and a negative one (only a body colour can be) keeps the
// text colour's own body.
ItemColour item_colour(std::int64_t value);

// The colour number of a text item, clamped to the sixteen text colours.
std::uint32_t text_colour_number(std::uint32_t colour);

}  // namespace tavro::ui
