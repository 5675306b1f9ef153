/*
 * Draws the interface sprites of the sample installation from small formulas and writes them as
 * sprite sheets. Each picture is an Art, a nominal size with a function that gives the colour of a
 * pixel, and Design builds all of them once, handing out palette entries through a ColourPool. For
 * a sheet slot and an art size, sample_interface_sheet scales every Art of that slot, renders it
 * and encodes it, and write_sample_interface does so for each sheet that has a path. Colours
 * depend on the order of the requests to the pool, so moving statements in Design's constructor
 * recolours the sprites after them.
 */
#include "tools/halvwrite/sample_interface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "tools/halvwrite/font_writer.h"

namespace halvwrite {

namespace {

using namespace sample_interface;

// Palette ramps the gradients take whole (index = ramp × 16 + shade).
constexpr int kGreyRamp = 0;
constexpr int kGreenRamp = 1;
constexpr int kShallowRamp = 4;
constexpr int kDeepRamp = 5;
constexpr int kStoneRamp = 6;
constexpr int kWoodRamp = 9;
constexpr int kBlueRamp = 11;
constexpr int kRedRamp = 12;

// Indexed by art size, these scale the nominal sizes: a picture 1024 wide becomes 640, 800 or 1024
// pixels wide.
constexpr double kArtScales[3] = {0.625, 0.78125, 1.0};

// Hands out palette entries so that no two interface sprites share one: the
// gradients first by ramp, then the rest in palette order. Entries whose
// colour an earlier entry already has, and the glyphs' two entries, are
// never handed out.
class ColourPool {
public:
    // Of several entries with the same colour only the first stays available, because j runs over
    // earlier entries only. Without this, two sprites with different indices could still look the
    // same.
    ColourPool() {
        const auto palette = sample_palette();
        for (std::size_t i = 0; i < palette.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) used_[i] = used_[i] || palette[j] == palette[i];
        }
        used_[kGlyphBody] = used_[kGlyphEdge] = true;
    }
    // Claims one fixed shade, for instance ramp 5, shade 12 is entry 5 × 16 + 12 = 92. It also
    // aborts for an entry the constructor ruled out. Every fixed shade has to be claimed before
    // the first call of next(), which could otherwise have given it away already.
    std::uint8_t take(int ramp, int shade) {
        const auto index = static_cast<std::size_t>(ramp * 16 + shade);
        if (used_[index]) std::abort();  // two sprites would share a colour
        used_[index] = true;
        return static_cast<std::uint8_t>(index);
    }
    // The cursor stays on the entry it hands out, and the following call steps over it because it
    // is now marked used. Entries claimed by take() are skipped in the same way.
    std::uint8_t next() {
        while (cursor_ < used_.size() && used_[cursor_]) ++cursor_;
        if (cursor_ == used_.size()) std::abort();  // the palette is spent
        used_[cursor_] = true;
        return static_cast<std::uint8_t>(cursor_);
    }

private:
    // True for entries already handed out and for those ruled out from the start, with no
    // distinction between the two.
    std::array<bool, 256> used_{};
    // Every entry below the cursor is used, so the search never has to go back.
    std::size_t cursor_ = 0;
};

// A picture's colour at pixel (x, y) of a w × h drawing; none: transparent.
using Paint = std::function<std::optional<std::uint8_t>(std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                                        std::uint32_t h)>;

// A default Art is 1 × 1 with no paint. That is what resize() leaves in sheet slots that get no
// picture, so the numbers of the others do not shift.
struct Art {
    std::uint32_t width = 1;  // of the 1024 art
    std::uint32_t height = 1;
    Paint paint;
};

// Paints at the target size instead of shrinking a finished picture, so only palette entries the
// paint function returned are set and no mixed colours arise.
Picture render(const Art& art, double scale) {
    const auto side = [&](std::uint32_t v) {
        // Rounds to the nearest pixel but keeps at least one: at 0.625 a side of 53 becomes 33 and
        // a side of 2 becomes 1.
        return static_cast<std::uint32_t>(std::max<long>(1, std::lround(v * scale)));
    };
    Picture picture(side(art.width), side(art.height));
    // An Art without paint still yields a picture, so its sheet slot still gets a record.
    if (!art.paint) return picture;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            if (const auto c = art.paint(x, y, picture.width, picture.height)) picture.set(x, y, *c);
        }
    }
    return picture;
}

// Maps a pixel to the middle of its cell on a scale from 0 to 1, so shapes written in these
// fractions keep their proportions at every art size. Pixel 0 of 24 gives about 0.021, pixel 23
// about 0.979.
double centre(std::uint32_t i, std::uint32_t n) {
    return (i + 0.5) / n;
}

Art solid(std::uint32_t w, std::uint32_t h, std::uint8_t colour) {
    return Art{w, h, [colour](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
                   return std::optional<std::uint8_t>(colour);
               }};
}

// A square with an edge and a hole whose place tells the pictures apart.
Art control_picture(unsigned k, std::uint8_t body, std::uint8_t edge) {
    return Art{18, 18, [=](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
                   const double u = centre(x, w), v = centre(y, h);
                   // The hole sits in a grid of four columns: k = 5 is column 1, row 1, so it
                   // starts at 0.32 across and 0.40 down. At the smallest art the picture is 11
                   // pixels wide and the hole about 1.5 by 1.8 pixels, which still covers at least
                   // one pixel centre.
                   const double hu = 0.14 + (k % 4) * 0.18, hv = 0.18 + (k / 4) * 0.22;
                   if (u >= hu && u < hu + 0.14 && v >= hv && v < hv + 0.16)
                       return std::optional<std::uint8_t>();
                   // The edge is two pixels wide at every art size, unlike the hole, which scales.
                   // The hole is tested first and so wins where the two overlap.
                   const bool border = x < 2 || y < 2 || x + 2 >= w || y + 2 >= h;
                   return std::optional<std::uint8_t>(border ? edge : body);
               }};
}

// A framed field in two shades, the lighter one over the upper left.
Art variant(std::uint8_t frame, std::uint8_t light, std::uint8_t dark) {
    return Art{24, 24, [=](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
                   const double u = centre(x, w), v = centre(y, h);
                   if (u < 0.125 || v < 0.125 || u > 0.875 || v > 0.875)
                       return std::optional<std::uint8_t>(frame);
                   return std::optional<std::uint8_t>(u + v < 1.0 ? light : dark);
               }};
}

Art shield(std::uint8_t top, std::uint8_t middle, std::uint8_t bottom) {
    return Art{24, 24, [=](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
                   const double u = centre(x, w), v = centre(y, h);
                   // Full width down to 0.55 of the height, then a straight taper to a point at
                   // the bottom: at v = 0.775 half of the taper is done and the half width is
                   // 0.21.
                   const double half = v < 0.55 ? 0.42 : 0.42 * (1.0 - (v - 0.55) / 0.45);
                   if (std::fabs(u - 0.5) > half) return std::optional<std::uint8_t>();
                   return std::optional<std::uint8_t>(v < 0.33 ? top : (v < 0.66 ? middle : bottom));
               }};
}

// Columns: the first third (and what lies between the middle and the last)
// `head`, the middle third a gradient, the last third `tail`.
Art wide_bar(std::uint32_t width, std::uint8_t head, std::vector<std::uint8_t> middle, std::uint8_t tail) {
    return Art{width, 12, [=](std::uint32_t x, std::uint32_t, std::uint32_t w, std::uint32_t) {
                   // Integer thirds can leave a spare column: for w = 40, t is 13, the gradient
                   // takes columns 13 to 25, column 26 falls back to `head` and the tail starts at
                   // 27.
                   const std::uint32_t t = w / 3;
                   if (x < t || (x >= 2 * t && x + t < w)) return std::optional<std::uint8_t>(head);
                   if (x + t >= w) return std::optional<std::uint8_t>(tail);
                   // Stretches the gradient so that its first and last shade land on the first and
                   // last column of the middle third. With 13 shades over 13 columns each column
                   // gets its own; at 25 pixels wide, 8 columns pick shades 0, 1, 3, 5, 6, 8, 10
                   // and 12. The test of t avoids a division by zero, and `middle` must not be
                   // empty.
                   const std::size_t shade = t > 1 ? (x - t) * (middle.size() - 1) / (t - 1) : 0;
                   return std::optional<std::uint8_t>(middle[shade]);
               }};
}

// The upper half `top`, the lower half a gradient row by row.
Art tall_bar(std::uint8_t top, std::vector<std::uint8_t> lower) {
    return Art{12, 32, [=](std::uint32_t, std::uint32_t y, std::uint32_t, std::uint32_t h) {
                   if (y < h / 2) return std::optional<std::uint8_t>(top);
                   // With 12 shades over 16 rows some shades cover two rows: rows 16 to 19 get
                   // shades 0, 0, 1 and 2, and the last row gets 11. `lower` must not be empty,
                   // since the bound below subtracts one from its size.
                   const std::size_t shade = (y - h / 2) * lower.size() / (h - h / 2);
                   return std::optional<std::uint8_t>(lower[std::min(shade, lower.size() - 1)]);
               }};
}

Art ring(std::uint32_t w, std::uint32_t h, std::uint32_t thickness, std::uint8_t colour) {
    return Art{w, h, [=](std::uint32_t x, std::uint32_t y, std::uint32_t pw, std::uint32_t ph) {
                   // The thickness follows the rendered width, on all four sides, and never drops
                   // to zero. The two 53 wide rings of 3 and 5 become 2 and 3 pixels thick at a
                   // width of 33, so they remain distinct.
                   const auto t =
                       static_cast<std::uint32_t>(std::max<long>(1, std::lround(thickness * pw / double(w))));
                   const bool edge = x < t || y < t || x + t >= pw || y + t >= ph;
                   return edge ? std::optional<std::uint8_t>(colour) : std::nullopt;
               }};
}

// A house with a door whose place follows the number; the locked picture a cross.
Art building_picture(unsigned n, bool locked, std::uint8_t colour) {
    return Art{53, 50, [=](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
                   const double u = centre(x, w), v = centre(y, h);
                   std::optional<std::uint8_t> none;
                   if (locked) {
                       const bool cross = std::fabs(u - v) < 0.12 || std::fabs(u + v - 1.0) < 0.12;
                       return cross ? std::optional<std::uint8_t>(colour) : none;
                   }
                   // The roof is a triangle that widens from its tip at the top to 0.45 on either
                   // side of the middle at v = 0.4.
                   if (v < 0.4)
                       return std::fabs(u - 0.5) < v / 0.4 * 0.45 ? std::optional<std::uint8_t>(colour)
                                                                  : none;
                   if (u < 0.12 || u > 0.88 || v > 0.95) return none;
                   // Door and window together give 18 different houses: n = 8 puts the door at
                   // 0.38 and the window band at 0.53, while n = 18 looks like n = 0 again and
                   // differs by colour alone. The lowest window ends at 0.67, just above the
                   // door's top at 0.68, so the two gaps never merge.
                   const double door = 0.18 + (n % 6) * 0.1;
                   if (v > 0.68 && u >= door && u < door + 0.1) return none;
                   const double window = 0.45 + (n / 6 % 3) * 0.08;
                   if (v >= window && v < window + 0.06 && u > 0.2 && u < 0.8) return none;
                   return std::optional<std::uint8_t>(colour);
               }};
}

// A banner: a field with a cross of another colour over its middle.
Art flag(std::uint32_t w, std::uint32_t h, std::uint8_t field, std::uint8_t cross) {
    return Art{w, h, [=](std::uint32_t x, std::uint32_t y, std::uint32_t pw, std::uint32_t ph) {
                   const double u = centre(x, pw), v = centre(y, ph);
                   const bool bar = std::fabs(u - 0.5) < 0.08 || std::fabs(v - 0.5) < 0.1;
                   return std::optional<std::uint8_t>(bar ? cross : field);
               }};
}

// A button with `notches` gaps in its upper edge.
Art notched(std::uint32_t w, std::uint32_t h, unsigned notches, std::uint8_t colour) {
    return Art{w, h, [=](std::uint32_t x, std::uint32_t y, std::uint32_t pw, std::uint32_t ph) {
                   const double u = centre(x, pw), v = centre(y, ph);
                   for (unsigned n = 0; n < notches; ++n) {
                       // Gaps start at 0.2, 0.35, 0.5 and so on. The sixth, at 0.95, is cut by the
                       // right edge and a seventh would start at 1.1, outside the picture, so the
                       // shape tells at most six notches apart.
                       const double at = 0.2 + 0.15 * n;
                       if (v < 0.35 && u >= at && u < at + 0.08) return std::optional<std::uint8_t>();
                   }
                   return std::optional<std::uint8_t>(colour);
               }};
}

Art disc(std::uint32_t w, std::uint32_t h, std::uint8_t colour) {
    return Art{w, h, [=](std::uint32_t x, std::uint32_t y, std::uint32_t pw, std::uint32_t ph) {
                   const double u = centre(x, pw) - 0.5, v = centre(y, ph) - 0.5;
                   // The radius is about 0.45 in fractions of each side, so a picture that is not
                   // square gets an ellipse.
                   return u * u + v * v < 0.2 ? std::optional<std::uint8_t>(colour) : std::nullopt;
               }};
}

Art triangle(std::uint32_t w, std::uint32_t h, std::uint8_t colour) {
    return Art{w, h, [=](std::uint32_t x, std::uint32_t y, std::uint32_t pw, std::uint32_t ph) {
                   const double u = centre(x, pw), v = centre(y, ph);
                   return std::fabs(u - 0.5) < v * 0.5 ? std::optional<std::uint8_t>(colour) : std::nullopt;
               }};
}

// A cannon: a barrel over a wheel.
Art cannon(std::uint8_t colour) {
    return Art{26, 26, [=](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
                   const double u = centre(x, w), v = centre(y, h);
                   const bool barrel = u > 0.1 && u < 0.9 && v > 0.3 && v < 0.5;
                   // The wheel reaches up to 0.45 and the barrel down to 0.5, so both join into
                   // one shape.
                   const double du = u - 0.4, dv = v - 0.65;
                   const bool wheel = du * du + dv * dv < 0.04;
                   return barrel || wheel ? std::optional<std::uint8_t>(colour) : std::nullopt;
               }};
}

// A standing man: a head over a body.
Art figure(std::uint8_t colour) {
    return Art{26, 26, [=](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
                   const double u = centre(x, w), v = centre(y, h);
                   const double du = u - 0.5, dv = v - 0.2;
                   const bool head = du * du + dv * dv < 0.015;
                   const bool body = v > 0.35 && v < 0.95 && std::fabs(u - 0.5) < 0.18;
                   return head || body ? std::optional<std::uint8_t>(colour) : std::nullopt;
               }};
}

// An open crate: its sides and, darker, its bottom.
Art crate(std::uint8_t side, std::uint8_t bottom) {
    return Art{26, 26, [=](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
                   const double u = centre(x, w), v = centre(y, h);
                   if (v > 0.8) return std::optional<std::uint8_t>(bottom);
                   const bool wall = (u < 0.2 || u > 0.8) && v > 0.3;
                   return wall ? std::optional<std::uint8_t>(side) : std::nullopt;
               }};
}

Art ship(std::uint8_t colour, bool two_masts) {
    return Art{53, 50, [=](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
                   const double u = centre(x, w), v = centre(y, h);
                   // The hull narrows downwards, from a half width of 0.45 at the deck to 0.2 at
                   // the keel. The masts below end where it begins.
                   const bool hull = v > 0.65 && v < 0.9 && std::fabs(u - 0.5) < 0.45 - (v - 0.65);
                   bool mast = std::fabs(u - (two_masts ? 0.35 : 0.5)) < 0.04 && v > 0.1 && v <= 0.65;
                   if (two_masts) mast = mast || (std::fabs(u - 0.65) < 0.04 && v > 0.2 && v <= 0.65);
                   return hull || mast ? std::optional<std::uint8_t>(colour) : std::nullopt;
               }};
}

// Claims `count` neighbouring shades starting at `first`, in ascending order. The two together
// must not exceed 16, or the shades would run on into the next ramp.
std::vector<std::uint8_t> ramp(ColourPool& pool, int which, int first, int count) {
    std::vector<std::uint8_t> shades;
    for (int s = first; s < first + count; ++s) shades.push_back(pool.take(which, s));
    return shades;
}

// Every interface sprite of the sample by sheet slot, with its colours
// settled once for all art sizes.
struct Design {
    // Indexed by slot in the order of kPaths; the position of an Art within its sheet is its
    // record number in the file.
    std::array<std::vector<Art>, 5> sheets;

    // Fixed shades are claimed first and free ones afterwards. A clash or an exhausted palette
    // ends the program here, before any sheet is rendered.
    Design() {
        ColourPool pool;
        // The gradients and the tinted pictures take their shades first.
        const std::uint8_t wide_head = pool.take(kShallowRamp, 0);
        const std::vector<std::uint8_t> wide_middle = ramp(pool, kShallowRamp, 1, 13);
        const std::uint8_t wide_tail = pool.take(kShallowRamp, 14);
        // Twelve shades over the tall bar's sixteen lower rows leave the
        // deep ramp's lightest for the holds' pictures.
        const std::vector<std::uint8_t> tall_lower = ramp(pool, kDeepRamp, 0, 12);
        const std::uint8_t cannon_colour = pool.take(kDeepRamp, 12);
        const std::uint8_t figure_colour = pool.take(kDeepRamp, 13);
        const std::uint8_t crate_side = pool.take(kDeepRamp, 15);
        const std::uint8_t crate_bottom = pool.take(kDeepRamp, 14);
        const std::uint8_t short_head = pool.take(kWoodRamp, 2);
        const std::vector<std::uint8_t> short_middle = ramp(pool, kWoodRamp, 4, 8);
        const std::uint8_t short_tail = pool.take(kWoodRamp, 13);
        const int variant_ramps[4] = {kGreyRamp, kRedRamp, kBlueRamp, kGreenRamp};
        std::vector<Art> variants;
        for (const int r : variant_ramps) {
            // Each variant uses three shades of its own ramp, so these four ramps must still have
            // them free at this point.
            const std::uint8_t frame = pool.take(r, r == kGreyRamp ? 2 : 1);
            variants.push_back(variant(frame, pool.take(r, 11), pool.take(r, 8)));
        }
        const Art shield_art =
            shield(pool.take(kStoneRamp, 12), pool.take(kStoneRamp, 9), pool.take(kStoneRamp, 6));
        const std::uint8_t mask = pool.take(kStoneRamp, 15);

        std::vector<Art>& tools = sheets[0];
        tools.resize(kToolsCount);
        for (unsigned k = 0; k < kControlPictures.count; ++k) {
            // The body colour is fetched in a statement of its own because C++ leaves the order in
            // which arguments are evaluated open; two calls of next() in one argument list could
            // swap body and edge.
            const std::uint8_t body = pool.next();
            tools[kControlPictures.first + k] = control_picture(k, body, pool.next());
        }
        // `variants` holds four pictures, one for each ramp above, so kVariants.count must not
        // exceed four.
        for (unsigned v = 0; v < kVariants.count; ++v) tools[kVariants.first + v] = variants[v];
        tools[kShapeImage] = shield_art;
        tools[kShapeMask] =
            Art{24, 24, [mask](std::uint32_t, std::uint32_t y, std::uint32_t, std::uint32_t h) {
                    return y < h / 2 ? std::optional<std::uint8_t>(mask) : std::nullopt;
                }};
        tools[kBar2] = solid(2, 12, pool.next());
        tools[kBar24] = wide_bar(24, short_head, short_middle, short_tail);
        tools[kBar40] = wide_bar(40, wide_head, wide_middle, wide_tail);
        tools[kBar3Rows] = solid(12, 3, pool.next());
        tools[kBar32Rows] = tall_bar(pool.next(), tall_lower);
        tools[kCannonIcon] = cannon(cannon_colour);
        tools[kSwordsmanIcon] = figure(figure_colour);
        tools[kEmptyHoldIcon] = crate(crate_side, crate_bottom);

        std::vector<Art>& bauhaus = sheets[3];
        bauhaus.resize(kBauhausCount);
        const std::uint32_t base = kBuildIconBase;
        bauhaus[base] = solid(241, 5, pool.next());
        const std::uint8_t strip = pool.next();
        const std::uint8_t strip_end = pool.next();
        bauhaus[base + 1] =
            Art{241, 60, [=](std::uint32_t x, std::uint32_t, std::uint32_t w, std::uint32_t) {
                    // Converts the pixel back to a column of the 241 wide drawing, so the marked
                    // part keeps its place when scaled. At 151 pixels wide it covers columns 113
                    // to 124.
                    const double column = centre(x, w) * 241;
                    return std::optional<std::uint8_t>(column >= 180 && column < 200 ? strip_end : strip);
                }};
        bauhaus[base + 2] = solid(241, 4, pool.next());
        bauhaus[base + 3] = ring(53, 50, 3, pool.next());
        bauhaus[base + 4] = ring(53, 50, 5, pool.next());
        // Keeps the build pictures' colours because the end screen and the menu use them again on
        // another sheet. This is the one place where sprites of different sheets share entries,
        // and it saves the pool from having to supply them twice.
        std::vector<std::uint8_t> building_colours;
        for (unsigned i = 0; i < kBuildingPictures.count; ++i) {
            const bool locked = kBuildingPictures.first + i == base + kLockedOffset;
            building_colours.push_back(pool.next());
            bauhaus[kBuildingPictures.first + i] = building_picture(i, locked, building_colours.back());
        }
        for (unsigned i = 0; i < kCategoryPictures.count; ++i) {
            bauhaus[kCategoryPictures.first + i] = disc(34, 34, pool.next());
        }

        sheets[1] = {solid(120, 30, pool.next()), solid(80, 20, pool.next())};
        // Counts how many build colours the two calls below have used. Both advance it, so the
        // menu goes on where the end screen stopped. They also append to the sheet, so their order
        // sets the record numbers, starting at 2 after the two plain pictures.
        std::size_t taken = 0;
        add_end_screen(sheets[1], building_colours, taken);
        add_menu(sheets[1], building_colours, taken);
        sheets[2] = {disc(20, 20, pool.next()), triangle(20, 20, pool.next()), solid(20, 20, pool.next())};
        sheets[4] = {ship(pool.next(), false), ship(pool.next(), true)};

        // The interface's own pictures, each one flat colour: the side's
        // background, the minimap's, the four rotations, the bar's
        // background, the message icons, the resource bar's icons and the
        // goods' icons where the sheet has no picture yet.
        tools[kSideBackground] = solid(256, 320, pool.next());
        tools[kMinimapBackground] = solid(176, 176, pool.next());
        for (unsigned k = 0; k < kRotations.count; ++k)
            tools[kRotations.first + k] = solid(28, 28, pool.next());
        tools[kBarBackground] = solid(40, 34, pool.next());
        for (unsigned k = 0; k < kBarIcons.count; ++k) {
            // The skipped slot takes no colour from the pool and keeps whatever it held before.
            if (kBarIcons.first + k != kUnusedBarIcon)
                tools[kBarIcons.first + k] = solid(28, 28, pool.next());
        }
        // The message icons the interface shows: four variants of each of
        // the four kinds (and the pirates' fifth) with their pressed
        // pictures six on, and the kinds above 3 at 294 + 2 × kind.
        for (unsigned kind = 0; kind < 4; ++kind) {
            const unsigned variants = kind == 2 ? 5 : 4;
            for (unsigned v = 0; v < variants; ++v) {
                // Each kind spans twelve slots, for instance kind 2, variant 4, pressed lies at 24
                // + 4 + 6 = 34 after the first. Slots in between that no variant reaches are not
                // filled here.
                for (const unsigned pressed : {0u, 6u})
                    tools[kMessageArts.first + 12 * kind + v + pressed] = solid(26, 26, pool.next());
            }
        }
        // Kind 4 gives 294 + 2 × 4 = 302, the first slot of the higher kinds; from there every
        // slot to the end of the range is filled.
        for (unsigned k = 302; k < kMessageArts.first + kMessageArts.count; ++k)
            tools[k] = solid(26, 26, pool.next());
    }

    // The end screen's pictures, in colours of the build pictures.
    static void add_end_screen(std::vector<Art>& start, const std::vector<std::uint8_t>& colours,
                               std::size_t& next) {
        // at() throws when the build pictures have supplied too few colours, so adding pictures
        // here or in the menu may call for more build pictures.
        const auto take = [&colours, &next] { return colours.at(next++); };
        for (unsigned k = 0; k < kEndBanners.count; ++k) {
            const std::uint8_t field = take();
            // The field's colour was taken beforehand, so it is sure to precede the cross's
            // colour.
            start.push_back(flag(96, 96, field, take()));
        }
        for (const bool pressed : {false, true}) {
            for (unsigned k = 0; k < kEndCells.count; ++k) {
                const std::uint8_t field = take();
                // Only the chosen branch runs, so a pressed cell uses one colour and an unpressed
                // one two. All unpressed cells come before the first pressed one.
                start.push_back(pressed ? ring(64, 40, 6, field) : flag(64, 40, field, take()));
            }
        }
        for (unsigned k = 0; k < kEndButtons.count; ++k) start.push_back(notched(200, 48, k + 1, take()));
    }

    // The main menu's pictures after them, one colour each: a button's
    // notches and a flag's tell the pictures of one kind apart, a ring is
    // the pressed, selected or highlighted form.
    static void add_menu(std::vector<Art>& start, const std::vector<std::uint8_t>& colours,
                         std::size_t& next) {
        const auto take = [&colours, &next] { return colours.at(next++); };
        for (unsigned k = 0; k < kMenuBackgrounds.count; ++k) start.push_back(solid(1024, 768, take()));
        for (unsigned k = 0; k < kMenuMarks.count; ++k) start.push_back(disc(20, 20, take()));
        // Every pass adds a button and its pressed form next to each other, hence half the count;
        // the number of notches grows with each pair.
        for (unsigned k = 0; k < kMenuMainButtons.count / 2; ++k) {
            start.push_back(notched(200, 48, k + 1, take()));
            start.push_back(ring(200, 48, 6, take()));
        }
        // Three kinds of small button, each followed by its ring: 160 × 40 with a notch, 24 × 24
        // as a triangle and 32 × 32 with a notch.
        for (const std::uint32_t w : {160u, 24u, 32u}) {
            const std::uint32_t h = w == 160 ? 40 : w;
            start.push_back(w == 24 ? triangle(w, h, take()) : notched(w, h, 1, take()));
            start.push_back(ring(w, h, 3, take()));
        }
        for (unsigned k = 0; k < kMenuShields.count; ++k) {
            const std::uint8_t c = take();
            start.push_back(shield(c, c, c));
        }
        for (unsigned k = 0; k < kMenuFlags.count; ++k) {
            // From the fifth picture on the rings have the same shape and differ only in colour.
            start.push_back(k < 4 ? notched(40, 52, k + 1, take()) : ring(40, 52, 4, take()));
        }
        for (unsigned k = 0; k < kMenuSwatches.count; ++k) {
            start.push_back(k < 4 ? notched(40, 52, k + 1, take()) : ring(40, 52, 4, take()));
        }
    }

    // The design is built on the first call and shared from then on, which gives a sprite the same
    // colours in each art size.
    static const Design& get() {
        static const Design design;
        return design;
    }
};

// Rows are sheet slots, columns the art sizes from small to large. A null entry means that the
// slot has no sheet at that size.
constexpr std::array<std::array<const char*, 3>, 5> kPaths = {{
    {"TOOLGFX/Tools6.Bsh", "TOOLGFX/tools8.BSH", "TOOLGFX/Tools.bsh"},
    {nullptr, "TOOLGFX/start8.bsh", "TOOLGFX/Start.BSH"},
    {"TOOLGFX/Symbol.Bsh", "TOOLGFX/Symbol.Bsh", "TOOLGFX/Symbol.Bsh"},
    {nullptr, "TOOLGFX/bauhaus8.BSH", "TOOLGFX/BauHaus.bsh"},
    {nullptr, "TOOLGFX/Bauship8.bsh", "TOOLGFX/BauShip.BSH"},
}};

}  // namespace

// Null also stands for a slot or art size out of range, so callers need a single test.
const char* sample_interface_path(unsigned slot, unsigned art) {
    if (slot >= kPaths.size() || art >= 3) return nullptr;
    return kPaths[slot][art];
}

// Returns an empty list where there is no sheet. Otherwise there is one record for each Art,
// unpainted ones included, so that record numbers match the slots.
std::vector<SpriteRecord> sample_interface_sheet(unsigned slot, unsigned art) {
    std::vector<SpriteRecord> records;
    if (sample_interface_path(slot, art) == nullptr) return records;
    // SYMBOL is one sheet for every art size.
    const double scale = slot == 2 ? 1.0 : kArtScales[art];
    for (const Art& picture : Design::get().sheets[slot])
        records.push_back(encode_rle8(render(picture, scale)));
    return records;
}

// Writes ten files: three for slot 0, two each for slots 1, 3 and 4, and one for slot 2.
halvkit::core::Result<halvkit::core::Ok> write_sample_interface(const std::filesystem::path& root) {
    for (unsigned slot = 0; slot < kPaths.size(); ++slot) {
        for (unsigned art = 0; art < 3; ++art) {
            const char* path = sample_interface_path(slot, art);
            // Slot 2 names the same file for all three sizes, so it is written once, with the last
            // size, instead of three times.
            if (path == nullptr || (slot == 2 && art != 2)) continue;
            HALVKIT_TRY(std::ignore,
                        write_tree_file(root, path, sprite_sheet_file(sample_interface_sheet(slot, art))));
        }
    }
    return halvkit::core::Ok{};
}

}  // namespace halvwrite
