/*
 * Recolours RGBA pixels by turning brightness into a shade level, which tint_shade maps to black,
 * the colour or white. tint_rgba takes the grey pixels of an image as levels, so a flag that is
 * still coloured has to pass through original_flag_to_template first. tint_shape needs no
 * template: it picks pixels by a mask and scales their luma against the brighter part of the area.
 * TintedFlagSource runs the flag steps on sprites it fetches from another source, which it holds
 * by pointer and which must outlive it.
 */
#include "render/tint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tavro::render {

namespace {

std::uint8_t clamp_byte(long v) {
    return static_cast<std::uint8_t>(std::clamp<long>(v, 0, 255));
}

// A run of columns with both ends included, so a single pixel has start equal to end.
struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

std::optional<Span> intersect(const std::optional<Span>& a, const std::optional<Span>& b) {
    if (!a || !b) return std::nullopt;
    const Span s{std::max(a->start, b->start), std::min(a->end, b->end)};
    if (s.start > s.end) return std::nullopt;
    return s;
}

// Takes the hull, so columns between two separate spans are covered too: {1, 2} and {6, 7} give
// {1, 7}.
void merge(std::optional<Span>& into, const std::optional<Span>& add) {
    if (!add) return;
    if (!into) {
        into = add;
        return;
    }
    into->start = std::min(into->start, add->start);
    into->end = std::max(into->end, add->end);
}

}  // namespace

double luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

// Luma 0 to 255 lands on 5 to 127, so a template stays in the dark half of tint_shade's scale,
// where white comes out just below the full colour.
std::uint8_t template_grey(double l) {
    return clamp_byte(std::lround(l * 0.48 + 5.0));
}

assets::Rgba tint_shade(std::uint8_t shade, assets::Rgba colour) {
    const auto channel = [shade](std::uint8_t k) -> std::uint8_t {
        // Dividing by 128 gives the exact colour at shade 128; channel 200 at shade 64 becomes
        // 100. Above that the channel climbs towards 255: 200 at shade 191 becomes 227.
        if (shade <= 128) return static_cast<std::uint8_t>((k * shade) >> 7);
        return static_cast<std::uint8_t>(k + (255 - k) * (shade - 128) / 127);
    };
    return {channel(colour.r), channel(colour.g), channel(colour.b), 255};
}

void tint_rgba(std::vector<std::uint8_t>& rgba, assets::Rgba colour) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        std::uint8_t* p = rgba.data() + i;
        // Coloured pixels are left alone, which is how an image protects the parts that must keep
        // their look.
        if (p[3] == 0 || p[0] != p[1] || p[1] != p[2]) continue;
        const assets::Rgba c = tint_shade(p[0], colour);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
}

void original_flag_to_template(std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        std::uint8_t* p = rgba.data() + i;
        if (p[3] == 0) continue;
        const std::uint8_t v = template_grey(luma(p[0], p[1], p[2]));
        p[0] = v;
        p[1] = v;
        p[2] = v;
    }
}

// The result keeps the size and alpha of `image`. `out` must not be the buffer that either view
// points into, as it is cleared before they are read.
void tint_shape(const RgbaView& image, const RgbaView& shape, assets::Rgba colour,
                std::vector<std::uint8_t>& out) {
    out.clear();
    if (image.empty()) return;
    const std::int64_t width = image.width;
    const std::int64_t height = image.height;
    out.assign(image.pixels, image.pixels + width * height * 4);
    if (shape.empty()) return;

    std::vector<std::optional<Span>> spans(static_cast<std::size_t>(height));
    const std::int64_t shaped_rows = std::min<std::int64_t>(height, shape.height);
    for (std::int64_t y = 0; y < shaped_rows; ++y) {
        const std::uint8_t* row = shape.pixels + 4 * y * shape.width;
        for (std::int64_t x = 0; x < shape.width; ++x) {
            if (row[4 * x + 3] == 0) continue;
            auto& s = spans[static_cast<std::size_t>(y)];
            // The first opaque pixel opens the span and the last one closes it, so holes inside a
            // row count as covered.
            if (!s) s = Span{x, x};
            s->end = x;
        }
    }
    // Close the gaps of one or two rows that a shape's outline may have.
    std::vector<std::optional<Span>> bridged = spans;
    // A gap row gets the columns that the rows above and below share. The reads go to `spans`, not
    // `bridged`, so one filled row can't feed the next and widen the bridge.
    if (height > 2) {
        for (std::int64_t t = 1; t <= height - 2; ++t) {
            const auto row = [&spans](std::int64_t r) -> const std::optional<Span>& {
                return spans[static_cast<std::size_t>(r)];
            };
            auto& into = bridged[static_cast<std::size_t>(t)];
            merge(into, intersect(row(t - 1), row(t + 1)));
            if (t + 2 < height) merge(into, intersect(row(t - 1), row(t + 2)));
            if (t >= 2) merge(into, intersect(row(t - 2), row(t + 1)));
        }
    }

    struct Collected {
        std::size_t at = 0;
        double luma = 0.0;
    };
    std::vector<Collected> collected;
    for (std::int64_t y = 0; y < height; ++y) {
        const auto& s = bridged[static_cast<std::size_t>(y)];
        if (!s) continue;
        // The shape may be wider than the image.
        const std::int64_t end = std::min(s->end, width - 1);
        for (std::int64_t x = s->start; x <= end; ++x) {
            const std::size_t at = static_cast<std::size_t>(4 * (y * width + x));
            if (out[at + 3] == 0) continue;
            collected.push_back({at, luma(out[at], out[at + 1], out[at + 2])});
        }
    }
    if (collected.empty()) return;

    std::vector<double> lumas;
    lumas.reserve(collected.size());
    for (const Collected& c : collected) lumas.push_back(c.luma);
    // The upper quartile, a valid index for any non-empty list: 8 lumas give index 6, a single one
    // index 0.
    const std::size_t nth = 3 * lumas.size() / 4;
    std::nth_element(lumas.begin(), lumas.begin() + static_cast<std::ptrdiff_t>(nth), lumas.end());
    // At least 1, so an all-black area doesn't divide by zero.
    const double reference = std::max(lumas[nth], 1.0);
    for (const Collected& c : collected) {
        // The reference luma becomes shade 136, a little lighter than the colour, and half of it
        // 68.
        const assets::Rgba shade = tint_shade(clamp_byte(std::lround(c.luma * 136.0 / reference)), colour);
        out[c.at] = shade.r;
        out[c.at + 1] = shade.g;
        out[c.at + 2] = shade.b;
    }
}

TintedFlagSource::TintedFlagSource(const SpriteSource& source, unsigned first, unsigned frames,
                                   std::vector<assets::Rgba> colours, bool make_template)
    : source_(&source),
      first_(first),
      frames_(frames),
      colours_(std::move(colours)),
      make_template_(make_template) {}

unsigned TintedFlagSource::count() const {
    const std::uint64_t n = std::uint64_t{frames_} * colours_.size();
    return static_cast<unsigned>(std::min<std::uint64_t>(n, std::numeric_limits<unsigned>::max()));
}

// Callers must rule out frames_ == 0 before the modulo.
std::uint64_t TintedFlagSource::wrapped(unsigned index) const {
    return std::uint64_t{first_} + index % frames_;
}

void TintedFlagSource::size(unsigned index, unsigned& width, unsigned& height) const {
    width = 0;
    height = 0;
    if (frames_ == 0 || wrapped(index) > std::numeric_limits<unsigned>::max()) return;
    source_->size(static_cast<unsigned>(wrapped(index)), width, height);
}

// With 8 frames, index 19 is frame 3 in colour 2. An index past the last colour fails.
bool TintedFlagSource::pixels(unsigned index, std::vector<std::uint8_t>& rgba) const {
    if (frames_ == 0 || index / frames_ >= colours_.size()) return false;
    if (wrapped(index) > std::numeric_limits<unsigned>::max()) return false;
    if (!source_->pixels(static_cast<unsigned>(wrapped(index)), rgba)) return false;
    if (make_template_) original_flag_to_template(rgba);
    tint_rgba(rgba, colours_[index / frames_]);
    return true;
}

}  // namespace tavro::render
