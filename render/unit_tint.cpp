/*
 * Makes unit images that can be tinted, by comparing several colour blocks of the same picture.
 * unit_template finds the pixels that change with the block colour, turns them grey and nudges the
 * others off pure grey, so that tint_rgba later recolours just the first kind. TintedUnitSource
 * splits an index into a tint and an image, builds each template on first use and keeps it for the
 * tints that share it. TintedTemplateSource does the same split for images that are templates
 * already, and UnitTint::sprite translates a sheet sprite into this numbering. tint_variant stands
 * apart and recolours one variant directly, without a template.
 */
#include "render/unit_tint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavro::render {

namespace {

constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// A colour minus its own mean, which leaves hue and strength without brightness: (100, 40, 10)
// becomes (50, -10, -40). Greys have norm 0.
struct Chroma {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    double norm() const { return std::sqrt(r * r + g * g + b * b); }
};

Chroma chroma_of(double r, double g, double b) {
    const double m = (r + g + b) / 3.0;
    return {r - m, g - m, b - m};
}

Chroma chroma_of(const std::uint8_t* p) {
    return chroma_of(p[0], p[1], p[2]);
}

// 1 for the same hue and -1 for the opposite one. A grey has no direction and gets 0, which fails
// the positive thresholds used here.
double cosine(const Chroma& a, const Chroma& b) {
    const double n = a.norm() * b.norm();
    if (n == 0.0) return 0.0;
    return (a.r * b.r + a.g * b.g + a.b * b.b) / n;
}

double luma_of(const std::uint8_t* p) {
    return luma(p[0], p[1], p[2]);
}

// Alpha is not compared.
bool same_colour(const std::uint8_t* p, const std::uint8_t* q) {
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

// Keeps a pixel that is not part of the player colour out of reach of tint_rgba.
void nudge_off_grey(std::uint8_t* p) {
    // One step of blue is enough to fail the grey test: (80, 80, 80) becomes (80, 80, 81). 255
    // steps down because a byte can't go higher.
    if (p[0] == p[1] && p[1] == p[2]) p[2] = p[0] == 255 ? 254 : static_cast<std::uint8_t>(p[0] + 1);
}

// The chroma of skin in the blocks Halvoria paints its soldiers in.
const Chroma kSkin{58.33333333333333, 7.333333333333329, -65.66666666666667};

// A square window of radius 2 over a mask, as two passes: any (dilate) or all
// (erode) of the window's pixels set; pixels outside the image are unset.
std::vector<std::uint8_t> window_pass(const std::vector<std::uint8_t>& mask, std::int64_t w, std::int64_t h,
                                      bool all) {
    // The row pass needs its own buffer, since the column pass reads its neighbours' results.
    // Together they cover the 5 by 5 window with 10 reads instead of 25.
    std::vector<std::uint8_t> rows(mask.size(), 0);
    std::vector<std::uint8_t> out(mask.size(), 0);
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            bool any = false;
            bool every = true;
            for (std::int64_t d = -2; d <= 2; ++d) {
                const std::int64_t sx = x + d;
                // With `all`, a pixel within two columns of the edge is cleared even in a fully
                // set mask, because part of its window lies outside.
                const bool set = sx >= 0 && sx < w && mask[static_cast<std::size_t>(y * w + sx)] != 0;
                any = any || set;
                every = every && set;
            }
            rows[static_cast<std::size_t>(y * w + x)] = (all ? every : any) ? 1 : 0;
        }
    }
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            bool any = false;
            bool every = true;
            for (std::int64_t d = -2; d <= 2; ++d) {
                const std::int64_t sy = y + d;
                const bool set = sy >= 0 && sy < h && rows[static_cast<std::size_t>(sy * w + x)] != 0;
                any = any || set;
                every = every && set;
            }
            out[static_cast<std::size_t>(y * w + x)] = (all ? every : any) ? 1 : 0;
        }
    }
    return out;
}

// Sets every unset pixel that no 4-connected path of unset pixels joins to
// the border. An explicit stack: the atlas threads have small stacks.
void fill_holes(std::vector<std::uint8_t>& mask, std::int64_t w, std::int64_t h) {
    std::vector<std::uint8_t> reached(mask.size(), 0);
    std::vector<std::int64_t> stack;
    // A pixel is marked when pushed, not when popped, so it enters the stack at most once.
    const auto push = [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        const auto at = static_cast<std::size_t>(y * w + x);
        if (mask[at] != 0 || reached[at] != 0) return;
        reached[at] = 1;
        stack.push_back(y * w + x);
    };
    // The flood starts from the unset pixels on all four edges; what it can't reach is enclosed.
    // As it moves in four directions, a ring of set pixels that touch only at their corners still
    // encloses.
    for (std::int64_t x = 0; x < w; ++x) {
        push(x, 0);
        push(x, h - 1);
    }
    for (std::int64_t y = 0; y < h; ++y) {
        push(0, y);
        push(w - 1, y);
    }
    while (!stack.empty()) {
        const std::int64_t at = stack.back();
        stack.pop_back();
        const std::int64_t x = at % w;
        const std::int64_t y = at / w;
        push(x + 1, y);
        push(x - 1, y);
        push(x, y + 1);
        push(x, y - 1);
    }
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == 0 && reached[i] == 0) mask[i] = 1;
    }
}

}  // namespace

// Each block votes on the pixels where it shows its own colour in place of the reference's. Pixels
// with enough votes form the region that turns grey; the rest of the reference is copied. The base
// block sets the output size and supplies the body and the places where the reference is
// transparent. If the base is missing or empty, `out` stays empty and the size is 0 by 0.
void unit_template(std::span<const RgbaView> blocks, std::span<const assets::Rgba> block_colours,
                   const UnitTemplateOptions& options, std::vector<std::uint8_t>& out, unsigned& width,
                   unsigned& height) {
    out.clear();
    width = 0;
    height = 0;
    if (options.base >= blocks.size() || blocks[options.base].empty()) return;
    const std::int64_t w = blocks[options.base].width;
    const std::int64_t h = blocks[options.base].height;
    width = static_cast<unsigned>(w);
    height = static_cast<unsigned>(h);
    // All zero is transparent, which is what remains where neither the reference nor the base has
    // a pixel.
    out.assign(static_cast<std::size_t>(w * h * 4), 0);
    if (w * h == 0) return;

    const std::size_t n = blocks.size();
    std::vector<std::int64_t> dx(n);
    std::vector<std::int64_t> dy(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Blocks may differ in size and are lined up by middle column and bottom row. With a base
        // of 40 by 50, a block of 30 by 44 is shifted by 5 and 6. A larger block gets negative
        // shifts.
        dx[i] = (w >> 1) - (std::int64_t{blocks[i].width} >> 1);
        dy[i] = h - std::int64_t{blocks[i].height};
    }
    // Takes base coordinates and answers null for a missing block, a spot outside it or a
    // transparent pixel, so callers need just one check.
    const auto pixel = [&](std::size_t i, std::int64_t x, std::int64_t y) -> const std::uint8_t* {
        if (i >= n || blocks[i].empty()) return nullptr;
        const std::int64_t sx = x - dx[i];
        const std::int64_t sy = y - dy[i];
        if (sx < 0 || sy < 0 || sx >= blocks[i].width || sy >= blocks[i].height) return nullptr;
        const std::uint8_t* p = blocks[i].pixels + 4 * (sy * std::int64_t{blocks[i].width} + sx);
        return p[3] == 0 ? nullptr : p;
    };

    std::vector<std::optional<Chroma>> chromas(std::min(n, block_colours.size()));
    std::vector<double> chroma_norms(chromas.size(), 0.0);
    for (std::size_t i = 0; i < chromas.size(); ++i) {
        const Chroma c = chroma_of(block_colours[i].r, block_colours[i].g, block_colours[i].b);
        chroma_norms[i] = c.norm();
        // A block colour close to grey has no clear hue to compare with, so it gets no chroma and
        // its block never votes.
        if (chroma_norms[i] >= 24.0) chromas[i] = c;
    }
    // cosine(q, chroma k) with q's norm worked out once: the same products
    // in the same order, so the same values.
    const auto cosine_to = [&](const Chroma& q, double q_norm, std::size_t k) {
        // `k` must have a chroma, as it is read without a check below; both callers test that
        // first.
        const double norms = q_norm * chroma_norms[k];
        if (norms == 0.0) return 0.0;
        const Chroma& c = *chromas[k];
        return (q.r * c.r + q.g * c.g + q.b * c.b) / norms;
    };

    // The body test reads blocks 0, 1 and 2 and is used only with four blocks or more.
    const bool with_body = n > 3 && options.choose_body;
    const auto count = static_cast<std::size_t>(w * h);
    std::vector<std::uint8_t> changes(count, 0);
    std::vector<std::uint8_t> matches_base(count, 0);
    std::vector<std::uint8_t> bright(count, 0);
    std::vector<std::uint8_t> skin(count, 0);
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint8_t* p = pixel(options.reference, x, y);
            if (p == nullptr) continue;
            const auto at = static_cast<std::size_t>(y * w + x);
            for (std::size_t i = 0; i < chromas.size(); ++i) {
                if (!chromas[i]) continue;
                const std::uint8_t* q = pixel(i, x, y);
                // This also keeps the reference block from voting, as it always equals itself.
                if (q == nullptr || same_colour(p, q)) continue;
                const Chroma qc = chroma_of(q);
                const double q_norm = qc.norm();
                if (q_norm < 12.0) continue;
                const double c = cosine_to(qc, q_norm, i);
                // A cosine of 0.5 is an angle of 60 degrees, so the pixel has to lean clearly
                // towards the colour of its block.
                if (c < 0.5) continue;
                bool beaten = false;
                for (std::size_t k = 0; k < chromas.size() && !beaten; ++k) {
                    // Another block colour must be strictly closer to win, so two equal block
                    // colours don't cancel each other's votes.
                    beaten = k != i && chromas[k] && cosine_to(qc, q_norm, k) > c;
                }
                if (beaten) continue;
                ++changes[at];
                // Remembers that the base shows its own block colour here; the body mask later
                // leaves such pixels out unless they are marked as skin.
                if (i == options.base) matches_base[at] = 1;
            }
            const Chroma pc = chroma_of(p);
            // A light, almost grey pixel. The region may spread into these on a single vote.
            bright[at] = pc.norm() <= 30.0 && luma_of(p) >= 170.0;
            if (with_body) {
                const std::uint8_t* a0 = pixel(0, x, y);
                const std::uint8_t* a1 = pixel(1, x, y);
                const std::uint8_t* a2 = pixel(2, x, y);
                // A mark needs a pixel in all three blocks, with the reference and block 1 almost
                // grey and block 2 dark. Block 0 then decides, by a skin hue or by being very
                // dark.
                if (a0 != nullptr && a1 != nullptr && a2 != nullptr && pc.norm() <= 40.0 &&
                    chroma_of(a1).norm() < 40.0 && luma_of(a2) < 130.0) {
                    const Chroma c0 = chroma_of(a0);
                    skin[at] = (c0.norm() >= 20.0 && cosine(c0, kSkin) >= 0.7) || luma_of(a0) < 70.0;
                }
            }
        }
    }

    std::vector<std::uint8_t> body(count, 0);
    if (with_body) {
        // Growing and then shrinking closes small gaps: marks at columns 10 and 15 of a row grow
        // to 8 to 17 and shrink back to 10 to 15, now joined.
        std::vector<std::uint8_t> filled = window_pass(window_pass(skin, w, h, false), w, h, true);
        // Shrinking drops marks within two pixels of the edge, so the marks themselves are put
        // back. This has to come before fill_holes, which needs closed outlines.
        for (std::size_t i = 0; i < count; ++i) filled[i] = filled[i] | skin[i];
        fill_holes(filled, w, h);
        for (std::int64_t y = 0; y < h; ++y) {
            for (std::int64_t x = 0; x < w; ++x) {
                const auto at = static_cast<std::size_t>(y * w + x);
                // Three votes outweigh the body mask and leave the pixel to the colour region.
                // With fewer, a filled pixel joins the body if it is a mark itself or if the base
                // doesn't show its block colour there.
                body[at] = filled[at] != 0 && pixel(options.reference, x, y) != nullptr && changes[at] < 3 &&
                           (skin[at] != 0 || matches_base[at] == 0);
            }
        }
    }

    // The colour region: from pixels that changed in two blocks into bright
    // neighbours that changed in one, 8-connected.
    std::vector<std::uint8_t> region(count, 0);
    std::vector<std::int64_t> stack;
    for (std::size_t i = 0; i < count; ++i) {
        // Two votes make a seed, since a single block may differ from the reference by chance.
        // Body pixels are barred here and in the spread, so the region and the body never overlap.
        if (changes[i] >= 2 && body[i] == 0) {
            region[i] = 1;
            stack.push_back(static_cast<std::int64_t>(i));
        }
    }
    while (!stack.empty()) {
        const std::int64_t at = stack.back();
        stack.pop_back();
        const std::int64_t x = at % w;
        const std::int64_t y = at / w;
        for (std::int64_t ny = y - 1; ny <= y + 1; ++ny) {
            for (std::int64_t nx = x - 1; nx <= x + 1; ++nx) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const auto next = static_cast<std::size_t>(ny * w + nx);
                // A single vote is enough next to the region if the pixel is bright. Pixels added
                // this way spread further, so a chain of them can lead away from the seed.
                if (region[next] != 0 || body[next] != 0 || changes[next] < 1 || bright[next] == 0) continue;
                region[next] = 1;
                stack.push_back(ny * w + nx);
            }
        }
    }

    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const auto at = static_cast<std::size_t>(y * w + x);
            std::uint8_t* o = out.data() + 4 * at;
            const std::uint8_t* p = pixel(options.reference, x, y);
            // The reference wins wherever it has a pixel outside the body.
            if (p != nullptr && body[at] == 0) {
                std::copy(p, p + 4, o);
                if (region[at] != 0) {
                    // This grey is left exactly equal in all channels, because that is the mark
                    // tint_rgba looks for.
                    const std::uint8_t grey = template_grey(luma_of(p));
                    o[0] = grey;
                    o[1] = grey;
                    o[2] = grey;
                } else {
                    nudge_off_grey(o);
                }
                continue;
            }
            // Reached for body pixels and where the reference is transparent.
            const std::uint8_t* q = pixel(options.base, x, y);
            if (q == nullptr) continue;
            std::copy(q, q + 4, o);
            // Brightness makes up for a different base block, so it is skipped when base and
            // reference are the same.
            if (options.brightness != 1.0 && options.base != options.reference) {
                for (int c = 0; c < 3; ++c) {
                    o[c] = static_cast<std::uint8_t>(
                        std::clamp<long>(std::lround(q[c] * options.brightness), 0, 255));
                }
            }
            // The nudge must follow the scaling, which can create a grey: (180, 200, 220) at 1.5
            // is clamped to (255, 255, 255) and would otherwise be tinted.
            nudge_off_grey(o);
        }
    }
}

// Finds the coloured area as the pixels in which `own` differs from every other variant of its
// size. Their shading may come from another variant, matched to the brightness of `own`. `out`
// must not back any of the views, as it is written before they are read.
void tint_variant(std::span<const RgbaView> variants, std::size_t own, std::size_t shading,
                  assets::Rgba colour, std::vector<std::uint8_t>& out) {
    out.clear();
    if (own >= variants.size() || variants[own].empty()) return;
    const RgbaView& mine = variants[own];
    const std::int64_t w = mine.width;
    const std::int64_t h = mine.height;
    out.assign(mine.pixels, mine.pixels + w * h * 4);

    const auto same_size = [&mine](const RgbaView& v) {
        return !v.empty() && v.width == mine.width && v.height == mine.height;
    };
    std::vector<const RgbaView*> others;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // Pixels are compared by plain index with no alignment, so only variants of equal size can
        // take part.
        if (i != own && same_size(variants[i])) others.push_back(&variants[i]);
    }
    // With nothing to compare, the result is the unchanged copy.
    if (others.empty()) return;

    const auto count = static_cast<std::size_t>(w * h);
    std::vector<std::uint8_t> candidate(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = mine.pixels + 4 * i;
        if (p[3] == 0) continue;
        const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
        // Only fairly grey pixels that are not too dark qualify: (150, 140, 120) has a spread of
        // 30 and passes, (150, 140, 100) has 50 and doesn't.
        if (spread >= 48 || luma_of(p) < 64.0) continue;
        bool differs = true;
        for (const RgbaView* v : others) {
            const std::uint8_t* q = v->pixels + 4 * i;
            // One variant that is transparent or has the same colour here rules the pixel out.
            differs = differs && q[3] != 0 && !same_colour(p, q);
        }
        candidate[i] = differs ? 1 : 0;
    }
    std::vector<std::size_t> kept;
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const auto at = static_cast<std::size_t>(y * w + x);
            if (candidate[at] == 0) continue;
            int neighbours = 0;
            for (std::int64_t ny = y - 1; ny <= y + 1; ++ny) {
                for (std::int64_t nx = x - 1; nx <= x + 1; ++nx) {
                    if ((nx == x && ny == y) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    neighbours += candidate[static_cast<std::size_t>(ny * w + nx)];
                }
            }
            // Drops stray pixels with fewer than three candidates among their eight neighbours.
            // The count reads `candidate`, which doesn't change in this loop, so the scan order
            // has no effect.
            if (neighbours >= 3) kept.push_back(at);
        }
    }

    const RgbaView& shade_view = shading != own && shading < variants.size() && same_size(variants[shading])
                                     ? variants[shading]
                                     : mine;
    const auto shade_pixel = [&](std::size_t at) {
        const std::uint8_t* s = shade_view.pixels + 4 * at;
        // Where the shading variant is transparent, the variant's own pixel stands in.
        return s[3] != 0 ? s : mine.pixels + 4 * at;
    };
    double own_sum = 0.0;
    double shade_sum = 0.0;
    for (std::size_t at : kept) {
        own_sum += luma_of(mine.pixels + 4 * at);
        shade_sum += luma_of(shade_pixel(at));
    }
    // Brings the average brightness of the shading to that of `own`. Sums of 1200 and 600 give 2,
    // and a shading luma of 70 then becomes level 72. The fallback of 1 covers an empty list and
    // all-black shading.
    const double ratio = shade_sum > 0.0 ? own_sum / shade_sum : 1.0;
    for (std::size_t at : kept) {
        const long v = std::lround(luma_of(shade_pixel(at)) * 0.48 * ratio + 5.0);
        const assets::Rgba c = tint_shade(static_cast<std::uint8_t>(std::clamp<long>(v, 0, 255)), colour);
        out[4 * at] = c.r;
        out[4 * at + 1] = c.g;
        out[4 * at + 2] = c.b;
    }
}

namespace {

// Numbers the groups' images one after another into `numbered`; a group that
// the numbering could not reach is left out. Answers the images numbered.
std::uint32_t number_groups(std::vector<UnitImageGroup> groups, std::vector<UnitImageGroup>& numbered) {
    std::uint64_t offset = 0;
    for (UnitImageGroup& g : groups) {
        // Stops at the first group that doesn't fit, so the later ones are left out as well, even
        // small ones.
        if (offset + g.count > kMaxU32) break;
        // Replaces whatever offset the group came with. Counts of 10, 4 and 6 give offsets 0, 10
        // and 14 and a total of 20. The offsets never fall, which the binary search in group_at
        // relies on.
        g.offset = static_cast<std::uint32_t>(offset);
        offset += g.count;
        numbered.push_back(g);
    }
    return static_cast<std::uint32_t>(offset);
}

// The images of `copies` copies of `stride` images, as far as they can be
// numbered.
unsigned images_of(std::uint32_t stride, std::size_t copies) {
    return static_cast<unsigned>(std::min<std::uint64_t>(std::uint64_t{stride} * copies, kMaxU32));
}

}  // namespace

// `source` is kept by pointer and must outlive this object.
TintedUnitSource::TintedUnitSource(const SpriteSource& source, std::vector<UnitImageGroup> groups,
                                   std::vector<assets::Rgba> block_colours, std::vector<UnitTintColour> tints)
    : source_(&source), block_colours_(std::move(block_colours)), tints_(std::move(tints)) {
    stride_ = number_groups(std::move(groups), groups_);
}

unsigned TintedUnitSource::count() const {
    return images_of(stride_, tints_.size());
}

namespace {

// The modulo drops the tint, and the last group whose offset is not past the remainder holds the
// image. With offsets 0, 10 and 14 and a stride of 20, index 32 leaves 12: the second group, with
// `j` 2. The pointer leads into `groups`, so it lasts only while that vector is unchanged.
const UnitImageGroup* group_at(const std::vector<UnitImageGroup>& groups, std::uint32_t stride,
                               unsigned index, unsigned& j) {
    j = 0;
    const std::uint32_t k = stride == 0 ? 0 : index % stride;
    const auto after =
        std::upper_bound(groups.begin(), groups.end(), k,
                         [](std::uint32_t value, const UnitImageGroup& g) { return value < g.offset; });
    if (after == groups.begin()) return nullptr;
    const UnitImageGroup& g = *(after - 1);
    // Also catches a stride of 0, where groups can exist but hold no images.
    if (k - g.offset >= g.count) return nullptr;
    j = k - g.offset;
    return &g;
}

}  // namespace

const UnitImageGroup* TintedUnitSource::locate(unsigned index, unsigned& j) const {
    return group_at(groups_, stride_, index, j);
}

// Picks the block that serves as base. A group without a choice of body uses its fixed block, and
// so does an index past the last tint.
std::uint64_t TintedUnitSource::body(const UnitImageGroup& group, unsigned index) const {
    if (!group.choose_body || stride_ == 0 || group.colours == 0) return group.body;
    const std::size_t t = index / stride_;
    if (t >= tints_.size()) return group.body;
    const std::uint8_t choice = tints_[t].body;
    const std::uint64_t last = group.colours - 1u;
    // A choice of 0 means block 2, and a choice past the last block is cut to it: with 4 blocks, 5
    // becomes 3. The check for 0 colours above keeps `last` from wrapping.
    return std::min<std::uint64_t>(last, choice != 0 ? choice : 2);
}

// The blocks of a group follow one another in the source, `count` images each: with `first` 100
// and `count` 8, image 3 of block 2 is sprite 119.
std::optional<std::uint64_t> TintedUnitSource::wrapped(const UnitImageGroup& group, std::uint64_t j,
                                                       std::uint64_t block) const {
    const std::uint64_t n = group.first + j + block * group.count;
    if (n > kMaxU32) return std::nullopt;
    return n;
}

void TintedUnitSource::size(unsigned index, unsigned& width, unsigned& height) const {
    width = 0;
    height = 0;
    unsigned j = 0;
    const UnitImageGroup* group = locate(index, j);
    if (group == nullptr) return;
    // A template takes the size of its base block, so this must pick the same block as pixels()
    // does.
    if (const auto n = wrapped(*group, j, body(*group, index))) {
        source_->size(static_cast<unsigned>(*n), width, height);
    }
}

// Loads the image from every block of the group. A block that can't be loaded stays an empty view
// and merely casts no votes; only the reference and the base are required.
bool TintedUnitSource::make_template(const UnitImageGroup& group, unsigned j,
                                     const UnitTemplateOptions& options,
                                     std::vector<std::uint8_t>& out) const {
    // The views point into these buffers, which therefore have to stay unchanged until
    // unit_template returns.
    std::vector<std::vector<std::uint8_t>> buffers(group.colours);
    std::vector<RgbaView> views(group.colours);
    for (std::size_t b = 0; b < group.colours; ++b) {
        const auto n = wrapped(group, j, b);
        if (!n) continue;
        unsigned w = 0;
        unsigned h = 0;
        source_->size(static_cast<unsigned>(*n), w, h);
        if (w == 0 || h == 0) continue;
        if (!source_->pixels(static_cast<unsigned>(*n), buffers[b])) continue;
        // unit_template trusts the width and height of a view, so a buffer too short for them
        // would be read past its end.
        if (buffers[b].size() < std::uint64_t{w} * h * 4) continue;
        views[b] = RgbaView{buffers[b].data(), w, h};
    }
    if (options.reference >= views.size() || options.base >= views.size()) return false;
    if (views[options.reference].empty() || views[options.base].empty()) return false;
    unsigned width = 0;
    unsigned height = 0;
    unit_template(views, block_colours_, options, out, width, height);
    return true;
}

bool TintedUnitSource::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    unsigned j = 0;
    const UnitImageGroup* group = locate(index, j);
    if (group == nullptr || group->colours == 0 || stride_ == 0) return false;
    const std::size_t t = index / stride_;
    if (t >= tints_.size()) return false;
    const std::uint64_t base = body(*group, index);
    UnitTemplateOptions options;
    options.reference = group->body;
    options.base = base;
    options.choose_body = group->choose_body;
    // The brighter body applies only when the tint leaves the choice open and the default block is
    // used.
    options.brightness = group->choose_body && tints_[t].body == 0 ? 1.5 : 1.0;

    // The image number takes the low 32 bits, the base block starts at bit 32 and the brightness
    // flag is bit 40, so a base of 256 or more would run into the flag. The colour is not part of
    // the key, so tints that differ only in colour share a template.
    const std::uint64_t key = std::uint64_t{group->offset + j} + (base << 32) +
                              (options.brightness == 1.5 ? std::uint64_t{1} << 40 : 0);
    Template* entry = nullptr;
    {
        // The lock covers just the lookup. The Template sits behind a unique_ptr and keeps its
        // address when other entries are added, so `entry` can be used after the lock is gone.
        const std::lock_guard<std::mutex> lock(mutex_);
        std::unique_ptr<Template>& slot = templates_[key];
        if (!slot) slot = std::make_unique<Template>();
        entry = slot.get();
    }
    // Built outside the lock: threads that want the same template wait for it while others carry
    // on, so source_ may be called from several threads at once. A failed build is remembered and
    // not tried again.
    std::call_once(entry->once, [&] { entry->ok = make_template(*group, j, options, entry->pixels); });
    if (!entry->ok) return false;
    // Tinting works in place, so it needs a copy; the stored template stays grey for other
    // colours.
    rgba = entry->pixels;
    tint_rgba(rgba, tints_[t].colour);
    return true;
}

// Here the colour blocks of a group play no part; an image is simply `first` plus its place in the
// group. `source` must outlive this object.
TintedTemplateSource::TintedTemplateSource(const SpriteSource& source, std::vector<UnitImageGroup> groups,
                                           std::vector<assets::Rgba> colours)
    : source_(&source), colours_(std::move(colours)) {
    stride_ = number_groups(std::move(groups), groups_);
}

unsigned TintedTemplateSource::count() const {
    return images_of(stride_, colours_.size());
}

// An index at or past count() gives nothing, and pixels() relies on that for its own division and
// colour lookup.
std::optional<std::uint32_t> TintedTemplateSource::image(unsigned index) const {
    if (index >= count() || stride_ == 0) return std::nullopt;
    unsigned j = 0;
    const UnitImageGroup* group = group_at(groups_, stride_, index, j);
    if (group == nullptr) return std::nullopt;
    const std::uint64_t n = std::uint64_t{group->first} + j;
    if (n > kMaxU32) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

void TintedTemplateSource::size(unsigned index, unsigned& width, unsigned& height) const {
    width = 0;
    height = 0;
    if (const auto n = image(index)) source_->size(*n, width, height);
}

bool TintedTemplateSource::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    const auto n = image(index);
    if (!n) return false;
    if (!source_->pixels(*n, rgba)) return false;
    // With a stride of 20, index 45 is image 5 in colour 2.
    tint_rgba(rgba, colours_[index / stride_]);
    return true;
}

// All colour blocks of a group lead to the same tinted image. With `first` 100, `count` 8, 5
// colours, offset 10 and a banner base of 1000, sheet sprite 119 is place 3 of its block and
// becomes 1013. A banner without a base or a sprite outside the groups gives nothing.
std::optional<std::uint32_t> UnitTint::sprite(std::size_t banner, unsigned sheet_sprite) const {
    if (banner >= bases.size() || !bases[banner]) return std::nullopt;
    for (const UnitImageGroup& g : groups) {
        const std::uint64_t end = std::uint64_t{g.first} + std::uint64_t{g.colours} * g.count;
        // A group with no images has an empty range and is skipped here, which keeps the modulo
        // below from dividing by zero.
        if (sheet_sprite < g.first || sheet_sprite >= end) continue;
        const std::uint64_t n = std::uint64_t{*bases[banner]} + g.offset + (sheet_sprite - g.first) % g.count;
        if (n > kMaxU32) return std::nullopt;
        return static_cast<std::uint32_t>(n);
    }
    return std::nullopt;
}

}  // namespace tavro::render
