#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/package_images.h"
#include "assets/sprite_sheet.h"
#include "render/draw_command.h"

namespace tavro::render {

class SpriteAtlas;

// A numbered list of RGBA sprites produced on request: rows from the top,
// four bytes per pixel (red, green, blue, alpha), no padding. Every kind is
// unchanged after it is built, so any number of threads may ask at once.
class SpriteSource {
public:
    virtual ~SpriteSource() = default;
    virtual unsigned count() const = 0;
    virtual void size(unsigned index, unsigned& width, unsigned& height) const = 0;
    // Fills `rgba` with width × height × 4 bytes; false when the sprite is not produced.
    virtual bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const = 0;
    // Writes the same pixels into an RGBA area that starts `out` and whose
    // rows lie `stride` bytes apart; false when the sprite is not produced,
    // the area then in any state. Unless a kind writes directly, through
    // `pixels` and a buffer of the calling thread.
    virtual bool write_pixels(unsigned index, std::span<std::uint8_t> out, std::size_t stride) const;
};

// A sheet's sprite through the palette; false when it does not decode.
bool decode_rgba(const assets::SpriteSheet& sheet, const assets::Palette& palette, unsigned index,
                 std::vector<std::uint8_t>& rgba, unsigned& width, unsigned& height);
// An exact 2 × 2 reduction: a pixel needs two opaque pixels of its block.
void halve_rgba(const std::vector<std::uint8_t>& rgba, unsigned width, unsigned height,
                std::vector<std::uint8_t>& out, unsigned& out_width, unsigned& out_height);

// The sprites of an installation sheet. The sheet and palette must outlive it.
class SheetSource : public SpriteSource {
public:
    SheetSource(const assets::SpriteSheet& sheet, const assets::Palette& palette)
        : sheet_(&sheet), palette_(&palette) {}
    unsigned count() const override;
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;
    bool write_pixels(unsigned index, std::span<std::uint8_t> out, std::size_t stride) const override;

protected:
    const assets::SpriteSheet* sheet_;
    const assets::Palette* palette_;
};

// A sheet's sprites at half size, for the next smaller zoom level.
class HalfSizeSource : public SheetSource {
public:
    using SheetSource::SheetSource;
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;
    bool write_pixels(unsigned index, std::span<std::uint8_t> out, std::size_t stride) const override {
        return SpriteSource::write_pixels(index, out, stride);
    }
};

// Two checkered copies of every sprite of a source: copy 0 keeps the pixels
// with x + y even, copy 1 those with x + y odd. Sprite i is copy i / n of
// sprite i mod n.
class DitheredSource : public SpriteSource {
public:
    explicit DitheredSource(const SpriteSource& source) : source_(&source) {}
    unsigned count() const override;
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;

private:
    const SpriteSource* source_;
};

// Sources placed at sprite numbers; numbers that no placement covers are
// empty sprites.
class PlacedSources : public SpriteSource {
public:
    struct Placed {
        unsigned first = 0;
        const SpriteSource* source = nullptr;
    };

    // Later placements with the same first number hide earlier ones.
    void place(unsigned first, const SpriteSource& source);
    const Placed* find(unsigned index) const;
    unsigned count() const override { return count_; }
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;

    const std::vector<Placed>& placed() const { return placed_; }

private:
    std::vector<Placed> placed_;  // by first, ascending
    unsigned count_ = 0;
};

// A source whose sprite ranges show other sprites of the same source.
class RedirectedSprites : public SpriteSource {
public:
    // Drops empty redirects, those reaching past the source and those that
    // start inside an earlier kept one; of equal starts the first listed stays.
    RedirectedSprites(const SpriteSource& source, std::vector<assets::SpriteRedirect> redirects);
    unsigned target(unsigned index) const;
    unsigned count() const override { return source_->count(); }
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;

    const std::vector<assets::SpriteRedirect>& redirects() const { return redirects_; }

private:
    const SpriteSource* source_;
    std::vector<assets::SpriteRedirect> redirects_;  // kept, by sprite, not overlapping
};

// A plain sheet in the atlas and its dithered copies.
struct DitheredSheet {
    std::uint32_t first = 0;  // atlas number of the plain sheet's sprite 0
    std::uint32_t count = 0;
    std::uint32_t base = 0;  // atlas number of its DitheredSource's sprite 0
};

// Points half-transparent commands at the dithered copy that matches their
// pixel parity, so that every dithered sprite keeps the pixels at odd x + y of
// the draw list's grid wherever it stands.
struct Dither {
    std::vector<DitheredSheet> sheets;

    void apply(DrawCommand& command, const SpriteAtlas& atlas) const;
};

}  // namespace tavro::render
