/*
 * Produces numbered RGBA sprites from a sheet, and stacks layers on top that change what a number
 * shows: half size, checkered copies, placement at chosen numbers and redirection. A layer over
 * another source keeps only a pointer to it and answers `size` and `pixels` by translating the
 * index and asking that source, so the lower source must outlive the layer. `write_pixels` copies
 * the result into the caller's area through a per-thread buffer, except for the plain sheet, which
 * decodes there directly. `Dither::apply` works at the drawing end, choosing which checkered copy
 * a command shows.
 */
#include "render/sprite_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "render/sprite_atlas.h"

namespace tavro::render {

namespace {

// Sprite numbers are `unsigned`, so counts are added up in 64 bits and cut off here instead of
// wrapping to a small number.
constexpr std::uint64_t kMaxCount = std::numeric_limits<unsigned>::max();

unsigned capped(std::uint64_t n) {
    return static_cast<unsigned>(std::min(n, kMaxCount));
}

}  // namespace

bool decode_rgba(const assets::SpriteSheet& sheet, const assets::Palette& palette, unsigned index,
                 std::vector<std::uint8_t>& rgba, unsigned& width, unsigned& height) {
    if (index >= sheet.sprites.size()) return false;
    const assets::SpriteInfo& info = sheet.sprites[index];
    // Every byte is written by the decoder, so a reused buffer needs no
    // clearing first. It decodes into a buffer of its own, swapped in only
    // once whole, so that a sprite that fails leaves the caller's pixels be.
    thread_local std::vector<std::uint8_t> decoded;
    // The width is widened before multiplying, so the byte count is not worked out in a narrower
    // type.
    decoded.resize(std::size_t{info.width} * info.height * 4);
    if (!sheet.decode_rgba(index, palette, decoded, std::size_t{info.width} * 4).ok()) return false;
    // The swap also hands the caller's old storage to this thread's buffer, so repeated decodes
    // can reuse memory on both sides.
    rgba.swap(decoded);
    width = info.width;
    height = info.height;
    return true;
}

bool SpriteSource::write_pixels(unsigned index, std::span<std::uint8_t> out, std::size_t stride) const {
    // One buffer per thread serves every source that uses this version, so a `pixels` override
    // must not call it again on the same thread: the inner call would overwrite the buffer being
    // filled.
    thread_local std::vector<std::uint8_t> buffer;
    unsigned width = 0;
    unsigned height = 0;
    size(index, width, height);
    const std::size_t row_bytes = std::size_t{width} * 4;
    if (!pixels(index, buffer) || buffer.size() < row_bytes * height) return false;
    // The last row needs no padding after it: 3 pixels by 2 rows at stride 20 need 20 + 12 = 32
    // bytes. The height test comes first because `height - 1` would wrap at zero.
    if (height > 0 && (stride < row_bytes || out.size() < (height - 1) * stride + row_bytes)) return false;
    for (std::size_t row = 0; row < height; ++row) {
        std::memcpy(out.data() + row * stride, buffer.data() + row * row_bytes, row_bytes);
    }
    return true;
}

// Each output pixel averages the opaque pixels of its 2 × 2 block. `out` must not be the same
// vector as `rgba`, because it is cleared before the input is read.
void halve_rgba(const std::vector<std::uint8_t>& rgba, unsigned width, unsigned height,
                std::vector<std::uint8_t>& out, unsigned& out_width, unsigned& out_height) {
    const std::uint64_t w = width;
    const std::uint64_t h = height;
    // Odd sizes round up, so a width of 5 gives 3 columns, the last built from source column 4
    // alone.
    const std::uint64_t ow = (w + 1) / 2;
    const std::uint64_t oh = (h + 1) / 2;
    out_width = static_cast<unsigned>(ow);
    out_height = static_cast<unsigned>(oh);
    out.assign(static_cast<std::size_t>(ow * oh * 4), 0);
    // A buffer shorter than its size says counts as transparent where it ends.
    const std::uint64_t available = rgba.size() / 4;
    for (std::uint64_t y = 0; y < oh; ++y) {
        for (std::uint64_t x = 0; x < ow; ++x) {
            unsigned sum[3] = {0, 0, 0};
            unsigned n = 0;
            for (std::uint64_t dy = 0; dy < 2; ++dy) {
                for (std::uint64_t dx = 0; dx < 2; ++dx) {
                    const std::uint64_t sx = 2 * x + dx;
                    const std::uint64_t sy = 2 * y + dy;
                    if (sx >= w || sy >= h) continue;
                    const std::uint64_t at = sy * w + sx;
                    if (at >= available) continue;
                    const std::uint8_t* p = rgba.data() + 4 * at;
                    // Transparent pixels are left out of the sum and the divisor, so their hidden
                    // colour does not tint the edge.
                    if (p[3] == 0) continue;
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++n;
                }
            }
            // The output pixel stays transparent from the `assign` above. In a 5 × 5 picture the
            // bottom right block holds a single source pixel, so that corner comes out transparent
            // even if the pixel is opaque.
            if (n < 2) continue;
            std::uint8_t* q = out.data() + 4 * (y * ow + x);
            // The mean covers only the counted pixels and rounds down: reds 10 and 11 give 21 / 2
            // = 10.
            q[0] = static_cast<std::uint8_t>(sum[0] / n);
            q[1] = static_cast<std::uint8_t>(sum[1] / n);
            q[2] = static_cast<std::uint8_t>(sum[2] / n);
            // Alpha is all or nothing here; partial alpha in the input counted as opaque.
            q[3] = 255;
        }
    }
}

unsigned SheetSource::count() const {
    return capped(sheet_->sprites.size());
}

void SheetSource::size(unsigned index, unsigned& width, unsigned& height) const {
    width = 0;
    height = 0;
    if (index >= sheet_->sprites.size()) return;
    width = sheet_->sprites[index].width;
    height = sheet_->sprites[index].height;
}

bool SheetSource::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    if (index >= sheet_->sprites.size()) return false;
    unsigned width = 0;
    unsigned height = 0;
    return decode_rgba(*sheet_, *palette_, index, rgba, width, height);
}

// Decodes straight into the caller's rows without the base version's buffer and copy.
// `HalfSizeSource` must go back to the base version, as this one would write full-size pixels.
bool SheetSource::write_pixels(unsigned index, std::span<std::uint8_t> out, std::size_t stride) const {
    return sheet_->decode_rgba(index, *palette_, out, stride).ok();
}

void HalfSizeSource::size(unsigned index, unsigned& width, unsigned& height) const {
    width = 0;
    height = 0;
    if (index >= sheet_->sprites.size()) return;
    // Rounds up just as `halve_rgba` does; the two must stay in step, or the reported size would
    // not match the pixels.
    width = static_cast<unsigned>((std::uint64_t{sheet_->sprites[index].width} + 1) / 2);
    height = static_cast<unsigned>((std::uint64_t{sheet_->sprites[index].height} + 1) / 2);
}

bool HalfSizeSource::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    if (index >= sheet_->sprites.size()) return false;
    // The full picture needs a vector of its own, since `halve_rgba` clears `rgba` before it reads
    // its input.
    std::vector<std::uint8_t> full;
    unsigned width = 0;
    unsigned height = 0;
    if (!decode_rgba(*sheet_, *palette_, index, full, width, height)) return false;
    unsigned half_width = 0;
    unsigned half_height = 0;
    halve_rgba(full, width, height, rgba, half_width, half_height);
    return true;
}

unsigned DitheredSource::count() const {
    return capped(2 * std::uint64_t{source_->count()});
}

void DitheredSource::size(unsigned index, unsigned& width, unsigned& height) const {
    width = 0;
    height = 0;
    const unsigned n = source_->count();
    if (n == 0) return;
    // Both copies have the size of the sprite they come from, so the phase plays no part here.
    source_->size(index % n, width, height);
}

bool DitheredSource::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    const unsigned n = source_->count();
    if (n == 0) return false;
    // With 10 sprites below, index 13 is sprite 3 in phase 1.
    const unsigned j = index % n;
    const unsigned phase = index / n;
    if (!source_->pixels(j, rgba)) return false;
    unsigned width = 0;
    unsigned height = 0;
    source_->size(j, width, height);
    const std::uint64_t available = rgba.size() / 4;
    for (std::uint64_t y = 0; y < height; ++y) {
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint64_t at = y * width + x;
            // Pixels are visited in storage order, so once one lies past the end, the rest do too.
            if (at >= available) return true;
            // Phase 0 clears the pixels with x + y odd, phase 1 those with x + y even. Only alpha
            // changes; the colour bytes stay.
            if (((x + y + phase) & 1) != 0) rgba[4 * at + 3] = 0;
        }
    }
    return true;
}

void PlacedSources::place(unsigned first, const SpriteSource& source) {
    // `upper_bound` inserts behind entries with an equal first number, and `find` takes the last
    // of them, which is how a later placement hides an earlier one.
    const auto at = std::upper_bound(placed_.begin(), placed_.end(), first,
                                     [](unsigned value, const Placed& p) { return value < p.first; });
    placed_.insert(at, Placed{first, &source});
    // The count is the furthest end of any placement, read from the source at this moment. Gaps
    // below it are counted as well.
    count_ = std::max(count_, capped(std::uint64_t{first} + source.count()));
}

// Looks only at the last placement that starts at or below the index. With 100 sprites placed at 0
// and others at 200, index 120 picks the first placement, finds 120 ≥ 100 and returns null.
const PlacedSources::Placed* PlacedSources::find(unsigned index) const {
    const auto after = std::upper_bound(placed_.begin(), placed_.end(), index,
                                        [](unsigned value, const Placed& p) { return value < p.first; });
    if (after == placed_.begin()) return nullptr;
    const Placed& p = *(after - 1);
    if (index - p.first >= p.source->count()) return nullptr;
    return &p;
}

void PlacedSources::size(unsigned index, unsigned& width, unsigned& height) const {
    width = 0;
    height = 0;
    if (const Placed* p = find(index)) p->source->size(index - p->first, width, height);
}

bool PlacedSources::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    if (const Placed* p = find(index)) return p->source->pixels(index - p->first, rgba);
    // An uncovered number succeeds with no bytes, matching its size of 0 × 0, so a gap is not
    // reported as a sprite that was not produced.
    rgba.clear();
    return true;
}

RedirectedSprites::RedirectedSprites(const SpriteSource& source,
                                     std::vector<assets::SpriteRedirect> redirects)
    : source_(&source) {
    // The 64-bit count makes the sums below 64-bit too, so a start or target near the top of the
    // range cannot wrap and pass.
    const std::uint64_t n = source.count();
    std::erase_if(redirects, [n](const assets::SpriteRedirect& r) {
        return r.count == 0 || std::uint64_t{r.target} + r.count > n || std::uint64_t{r.first} + r.count > n;
    });
    // Stable, so that among equal starts the first listed comes first and wins in the loop below.
    // Invalid redirects are already gone and cannot displace a valid one.
    std::stable_sort(
        redirects.begin(), redirects.end(),
        [](const assets::SpriteRedirect& l, const assets::SpriteRedirect& r) { return l.first < r.first; });
    // One past the last sprite of the latest kept redirect. After keeping 5 sprites from 10 it is
    // 15: a redirect starting at 12 is dropped, one at 15 is kept.
    std::uint64_t end = 0;
    for (const assets::SpriteRedirect& r : redirects) {
        if (r.first < end) continue;
        redirects_.push_back(r);
        end = std::uint64_t{r.first} + r.count;
    }
}

// Kept redirects do not overlap, so only the last one starting at or below the index can cover it.
// With 5 sprites from 10 shown as 40 onward, index 12 gives 42 and index 15 stays 15. The result
// is not looked up again, so redirects do not chain.
unsigned RedirectedSprites::target(unsigned index) const {
    const auto after =
        std::upper_bound(redirects_.begin(), redirects_.end(), index,
                         [](unsigned value, const assets::SpriteRedirect& r) { return value < r.first; });
    if (after == redirects_.begin()) return index;
    const assets::SpriteRedirect& r = *(after - 1);
    if (index - r.first < r.count) return r.target + (index - r.first);
    return index;
}

void RedirectedSprites::size(unsigned index, unsigned& width, unsigned& height) const {
    source_->size(target(index), width, height);
}

bool RedirectedSprites::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    return source_->pixels(target(index), rgba);
}

void Dither::apply(DrawCommand& command, const SpriteAtlas& atlas) const {
    if ((command.mode != 1 && command.mode != 2) || sheets.empty()) return;
    const std::uint32_t s = command.sprite;
    for (const DitheredSheet& sheet : sheets) {
        // The lower bound is tested first, which keeps the unsigned subtraction from wrapping.
        if (s < sheet.first || s - sheet.first >= sheet.count) continue;
        const std::int64_t h = atlas.rect(s).height;
        // Parity of the grid pixel under the sprite's top left corner, whose row is y minus the
        // height. For x 10, y 30 and height 20 the sum is 20, even, so copy 1 with its odd pixels
        // lands on odd grid pixels; an odd corner needs copy 0.
        const bool even = ((std::int64_t{command.x} + command.y - h) & 1) == 0;
        // The second copy lies `count` numbers after the first: with first 100, count 50 and base
        // 400, sprite 103 becomes 453 for an even corner and 403 for an odd one.
        const std::uint64_t copy = std::uint64_t{sheet.base} + (even ? sheet.count : 0) + (s - sheet.first);
        command.sprite = static_cast<std::uint32_t>(copy);
        // The missing pixels now stand in for the transparency: mode 1 keeps its mode with `a` at
        // 255, while mode 2 turns into mode 0.
        if (command.mode == 1) {
            command.a = 255;
        } else {
            command.mode = 0;
        }
        return;
    }
}

}  // namespace tavro::render
