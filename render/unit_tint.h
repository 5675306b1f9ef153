#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "assets/sprite_sheet.h"
#include "render/sprite_source.h"
#include "render/tint.h"

namespace tavro::render {

// Sprites of a wrapped source laid out in colour blocks: sprite j of block b
// is `first` + j + b × `count`.
struct UnitImageGroup {
    std::uint32_t first = 0;
    std::uint32_t count = 0;   // sprites per colour block
    std::uint8_t colours = 0;  // 4 for unit families, 1 for templates
    std::uint8_t body = 0;     // the block whose pixels make the template
    std::uint32_t offset = 0;  // place in one colour's run of tinted sprites
    bool choose_body = false;  // the banner chooses which block gives the body
    std::uint32_t figure = 0;
};

struct UnitTintColour {
    assets::Rgba colour;
    std::uint8_t body = 0;  // the banner's body choice
};

struct UnitTemplateOptions {
    std::uint64_t reference = 0;  // the block whose player-coloured pixels become grey
    std::uint64_t base = 0;       // the block that gives size, placement and body pixels
    bool choose_body = false;
    double brightness = 1.0;  // factor for body pixels
};

// A grey template from a sprite's colour blocks: the pixels that carry the
// player colour become grey levels, all others keep their colours, nudged off
// pure grey so that tinting leaves them alone.
void unit_template(std::span<const RgbaView> blocks, std::span<const assets::Rgba> block_colours,
                   const UnitTemplateOptions& options, std::vector<std::uint8_t>& out, unsigned& width,
                   unsigned& height);

// Recolours one colour variant of a sprite whose other variants show it in other colours.
void tint_variant(std::span<const RgbaView> variants, std::size_t own, std::size_t shading,
                  assets::Rgba colour, std::vector<std::uint8_t>& out);

// Unit sprites in any banner colour: for each tint one run of `stride`
// sprites, made from templates that are built once per sprite, base block and
// brightness and shared by every banner.
class TintedUnitSource : public SpriteSource {
public:
    struct Template {
        std::once_flag once;
        bool ok = false;
        std::vector<std::uint8_t> pixels;
    };

    TintedUnitSource(const SpriteSource& source, std::vector<UnitImageGroup> groups,
                     std::vector<assets::Rgba> block_colours, std::vector<UnitTintColour> tints);

    unsigned count() const override;
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;

    const UnitImageGroup* locate(unsigned index, unsigned& j) const;
    // The block whose size and body pixels sprite `index` takes.
    std::uint64_t body(const UnitImageGroup& group, unsigned index) const;
    bool make_template(const UnitImageGroup& group, unsigned j, const UnitTemplateOptions& options,
                       std::vector<std::uint8_t>& out) const;

    const std::vector<UnitImageGroup>& groups() const { return groups_; }
    std::uint32_t stride() const { return stride_; }

private:
    std::optional<std::uint64_t> wrapped(const UnitImageGroup& group, std::uint64_t j,
                                         std::uint64_t block) const;

    const SpriteSource* source_;
    std::vector<UnitImageGroup> groups_;
    std::vector<assets::Rgba> block_colours_;
    std::vector<UnitTintColour> tints_;
    std::uint32_t stride_ = 0;
    mutable std::mutex mutex_;  // guards the map only, never a template's computation
    mutable std::unordered_map<std::uint64_t, std::unique_ptr<Template>> templates_;
};

// Package images that are grey templates already, tinted per banner.
class TintedTemplateSource : public SpriteSource {
public:
    TintedTemplateSource(const SpriteSource& source, std::vector<UnitImageGroup> groups,
                         std::vector<assets::Rgba> colours);

    unsigned count() const override;
    std::optional<std::uint32_t> image(unsigned index) const;
    void size(unsigned index, unsigned& width, unsigned& height) const override;
    bool pixels(unsigned index, std::vector<std::uint8_t>& rgba) const override;

private:
    const SpriteSource* source_;
    std::vector<UnitImageGroup> groups_;
    std::vector<assets::Rgba> colours_;
    std::uint32_t stride_ = 0;
};

// Where the tinted copy of a sheet sprite lies in the atlas, per banner.
struct UnitTint {
    std::vector<UnitImageGroup> groups;
    std::uint32_t stride = 0;
    std::vector<std::optional<std::uint32_t>> bases;  // per banner: atlas number of its first tinted sprite

    // A sprite of any colour block maps to the same tinted sprite.
    std::optional<std::uint32_t> sprite(std::size_t banner, unsigned sheet_sprite) const;
};

}  // namespace tavro::render
