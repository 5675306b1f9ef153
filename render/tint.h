#pragma once

#include <cstdint>
#include <vector>

#include "assets/sprite_sheet.h"
#include "render/sprite_source.h"

namespace tavro::render {

// RGBA pixels that someone else owns; empty without pixels.
struct RgbaView {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool empty() const { return pixels == nullptr; }
};

// 0.299 R + 0.587 G + 0.114 B.
double luma(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The grey level a pixel of that luma gets in a template: lround(luma × 0.48 + 5), 0 to 255.
std::uint8_t template_grey(double luma);

// Grey shade v in a colour: 128 the colour itself, 0 black, 255 white.
assets::Rgba tint_shade(std::uint8_t shade, assets::Rgba colour);
// Every pure grey pixel (red = green = blue, alpha not 0) becomes its shade of the colour.
void tint_rgba(std::vector<std::uint8_t>& rgba, assets::Rgba colour);
// Turns an original coloured flag into a grey template.
void original_flag_to_template(std::vector<std::uint8_t>& rgba);
// Recolours the part of `image` under the opaque rows of `shape` (aligned at the top-left).
void tint_shape(const RgbaView& image, const RgbaView& shape, assets::Rgba colour,
                std::vector<std::uint8_t>& out);

// One flag animation per colour: sprite i is flag frame i mod `frames` in colour i / `frames`.
class TintedFlagSource : public SpriteSource {
public:
    TintedFlagSource(const SpriteSource& source, unsigned first, unsigned frames,
                     std::vector<assets::Rgba> colours, bool make_template);
    unsigned count() const override;
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;

private:
    // The wrapped sprite an index shows, in 64 bits so no sum wraps.
    std::uint64_t wrapped(unsigned index) const;

    const SpriteSource* source_;
    unsigned first_;
    unsigned frames_;
    std::vector<assets::Rgba> colours_;
    bool make_template_;
};

}  // namespace tavro::render
