#include "tools/halvwrite/sample_graphics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "tools/halvwrite/painting.h"

namespace halvwrite {

namespace {

struct RampEnds {
    tavro::assets::Rgba dark;
    tavro::assets::Rgba light;
};

constexpr RampEnds kRamps[16] = {
    {{0, 0, 0, 255}, {255, 255, 255, 255}},       {{22, 48, 12, 255}, {150, 200, 80, 255}},
    {{8, 30, 10, 255}, {90, 150, 60, 255}},       {{110, 90, 50, 255}, {250, 232, 170, 255}},
    {{20, 80, 110, 255}, {120, 200, 220, 255}},   {{6, 18, 60, 255}, {50, 100, 170, 255}},
    {{40, 38, 36, 255}, {200, 196, 186, 255}},    {{110, 96, 70, 255}, {250, 240, 215, 255}},
    {{70, 16, 10, 255}, {230, 110, 80, 255}},     {{40, 22, 10, 255}, {190, 130, 70, 255}},
    {{90, 50, 30, 255}, {250, 205, 170, 255}},    {{10, 20, 70, 255}, {100, 140, 240, 255}},
    {{70, 8, 8, 255}, {240, 80, 70, 255}},        {{90, 70, 0, 255}, {250, 230, 90, 255}},
    {{120, 150, 170, 255}, {255, 255, 255, 255}}, {{50, 30, 14, 255}, {170, 120, 70, 255}},
};

using namespace paint;

// A carrier walking in `direction` (0 north, clockwise), frame 0 to 3.
Picture carrier(unsigned zoom, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(3, static_cast<int>(12 * scale));
    const int height = std::max(6, static_cast<int>(24 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double cx = width / 2.0;
    const double stride = std::sin(frame * 3.14159265 / 2) * 2.5 * scale;
    const double side = std::sin(direction * 3.14159265 / 4);  // leftward or rightward
    const double leg_top = height * 0.62;
    const double leg_w = std::max(1.0, 2 * scale);
    legs(picture, cx, scale, side, stride, leg_top, leg_w, height, 5, 3);
    fill_ellipse(picture, cx, height * 0.48, width * 0.36, height * 0.2, [&](double dx, double dy) {
        return shade(kClothBlue, 10 - 4 * (dx - side * 0.3) - 2 * dy);
    });
    // A sack on the back: on the side away from the walking direction.
    fill_ellipse(picture, cx - side * width * 0.22, height * 0.36, width * 0.2, height * 0.12,
                 [&](double dx, double) { return shade(kSandRamp, 9 - 3 * dx); });
    head(picture, direction, cx + side * scale, height * 0.2, width * 0.22, height * 0.12);
    return picture;
}

// A farm worker in a white smock and a straw hat, walking (frame 0 to 3 of
// the stride) or, `working`, swinging a scythe to the side he faces.
Picture farm_worker(unsigned zoom, int direction, int frame, bool working) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(5, static_cast<int>(20 * scale));
    const int height = std::max(6, static_cast<int>(24 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double cx = width / 2.0;
    const double side = std::sin(direction * 3.14159265 / 4);
    const double stride = working ? 0.0 : std::sin(frame * 3.14159265 / 2) * 2.5 * scale;
    const double leg_top = height * 0.62;
    const double leg_w = std::max(1.0, 2 * scale);
    legs(picture, cx, scale, side, stride, leg_top, leg_w, height, 4, 2);
    if (working) {
        // The scythe: a handle from the hands and a blade low to the ground,
        // swept from behind to in front over the four frames.
        const double sweep = (frame - 1.5) / 1.5;  // -1 … 1
        const double facing = side >= 0 ? 1.0 : -1.0;
        const double tip_x = cx + facing * (3 + 5 * sweep) * scale;
        const double hand_x = cx + facing * 2 * scale;
        const double w = std::max(0.6, scale);
        fill(picture,
             {{hand_x - w, height * 0.45},
              {hand_x + w, height * 0.45},
              {tip_x + w, height * 0.85},
              {tip_x - w, height * 0.85}},
             [&](int, int) { return shade(kWood, 6); });
        fill_ellipse(picture, tip_x + facing * 2.5 * scale, height * 0.88, std::max(1.0, 3.5 * scale),
                     std::max(0.6, scale), [&](double, double) { return shade(kStone, 14); });
    }
    fill_ellipse(picture, cx, height * 0.5, std::max(1.5, 4.5 * scale), height * 0.21,
                 [&](double dx, double dy) { return shade(0, 14 - 2 * (dx - side * 0.3) - dy); });
    head(picture, direction, cx + side * scale, height * 0.22, std::max(1.0, 2.6 * scale), height * 0.11);
    // The straw hat's brim over the head.
    fill_ellipse(picture, cx + side * scale, height * 0.13, std::max(1.5, 4.5 * scale),
                 std::max(0.8, 1.6 * scale),
                 [&](double dx, double) { return shade(kClothYellow, 13 - 2 * dx); });
    return picture;
}

// A handcart going in `direction` (0 north, clockwise): a red box on two
// wooden wheels whose spokes turn over the four frames.
Picture handcart(unsigned zoom, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(6, static_cast<int>(24 * scale));
    const int height = std::max(5, static_cast<int>(18 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double cx = width / 2.0;
    // Seen along its way the cart is narrow, from the side long.
    const double across = std::abs(std::sin(direction * 3.14159265 / 4));
    const double half_len = (4 + 6 * across) * scale;
    const double top = height * 0.25;
    const double bottom = height * 0.68;
    const double w = std::max(1.0, half_len);
    fill(picture, {{cx - w, top}, {cx + w, top}, {cx + w, bottom}, {cx - w, bottom}},
         [&](int, int y) { return shade(kClothRed, y < (top + bottom) / 2 ? 12 : 8); });
    // The load: a heap of sacks above the box.
    fill_ellipse(picture, cx, top, w * 0.8, std::max(1.0, 2.5 * scale),
                 [&](double dx, double) { return shade(kSandRamp, 10 - 2 * dx); });
    const double wheel_r = std::max(1.0, 4 * scale);
    const double wheel_y = height - wheel_r - 0.5;
    const double wheel_dx = across > 0.5 ? w * 0.6 : 0.0;
    const double wheel_w = std::max(0.8, wheel_r * (0.35 + 0.65 * across));
    for (const double offset : {-1.0, 1.0}) {
        const double wx = cx + offset * (wheel_dx == 0.0 ? w : wheel_dx);
        fill_ellipse(picture, wx, wheel_y, wheel_w, wheel_r, [&](double dx, double dy) {
            // A spoke turned by a quarter each frame.
            const bool spoke = frame % 2 == 0 ? std::abs(dx) < 0.3 : std::abs(dy) < 0.3;
            return shade(kWood, spoke ? 10 : 4);
        });
    }
    return picture;
}

// A ship seen heading in a direction (0 north, clockwise): a wooden hull
// drawn along its heading on the map's diamond, a sail above its middle.
// Larger kinds are longer and carry a darker sail.
Picture ship_hull(unsigned zoom, int direction, int kind) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(8, static_cast<int>(64 * scale));
    const int height = std::max(6, static_cast<int>(48 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double angle = direction * 3.14159265 / 4;
    // The heading on screen: east goes right and down, north right and up.
    const double hx = std::sin(angle) + std::cos(angle);
    const double hy = (std::sin(angle) - std::cos(angle)) / 2;
    const double norm = std::max(0.01, std::sqrt(hx * hx + hy * hy));
    const double ux = hx / norm;
    const double uy = hy / norm;
    const double length = (14 + 3 * kind) * scale;
    const double beam = std::max(1.0, 4.5 * scale);
    const double cx = width / 2.0;
    const double cy = height * 0.7;
    const auto at = [&](double along, double across) {
        return Point{cx + ux * along - uy * across, cy + uy * along + ux * across * 0.5};
    };
    fill(picture,
         {at(length, 0), at(length * 0.4, beam), at(-length, beam * 0.8), at(-length, -beam * 0.8),
          at(length * 0.4, -beam)},
         [&](int, int y) { return shade(kWood, y < cy ? 11 : 6); });
    const double sail_w = std::max(1.0, (6 + kind) * scale);
    const double sail_h = std::max(2.0, (16 + 2 * kind) * scale);
    fill(picture,
         {{cx - sail_w, cy - sail_h},
          {cx + sail_w, cy - sail_h},
          {cx + sail_w, cy - 2},
          {cx - sail_w, cy - 2}},
         [&](int x, int) { return shade(kind < 2 ? kPlaster : kClothRed, x < cx ? 12 : 9); });
    return picture;
}

// The shadow under a walker's feet: an ellipse, drawn as black at half cover.
Picture walker_shadow(unsigned zoom) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(4, static_cast<int>(16 * scale));
    const int height = std::max(2, static_cast<int>(8 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    fill_ellipse(picture, width / 2.0, height / 2.0, width / 2.0, height / 2.0,
                 [](double, double) { return shade(0, 0); });
    return picture;
}

// Smoke over a chimney, frame 0 to 7: three grey puffs that rise, grow and
// thin out, one starting where the last left.
Picture smoke(unsigned zoom, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(4, static_cast<int>(16 * scale));
    const int height = std::max(6, static_cast<int>(28 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    for (int puff = 0; puff < 3; ++puff) {
        const double age = (frame + puff * 8.0 / 3.0) / 8.0 - std::floor((frame + puff * 8.0 / 3.0) / 8.0);
        const double r = std::max(1.0, (2 + 4 * age) * scale);
        const double cy = height - r - age * (height - 2 * r);
        const double cx = width / 2.0 + std::sin(age * 3.14159265) * 2 * scale;
        fill_ellipse(picture, cx, cy, r, r,
                     [&](double dx, double dy) { return shade(0, 8 - 3 * age - (dx + dy)); });
    }
    return picture;
}

// A musket ball's hit: a yellow flash with an orange heart that grows over five
// frames, throwing sparks, and turns to a puff of smoke.
Picture hit_burst(unsigned zoom, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int size = std::max(6, static_cast<int>(24 * scale));
    Picture picture(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size));
    const double c = size / 2.0;
    const double r = std::max(1.5, (4 + 1.5 * frame) * scale);
    const bool smoke = frame == 4;
    fill_ellipse(picture, c, c, r, r, [&](double dx, double dy) {
        const double edge = dx * dx + dy * dy;
        return smoke ? shade(kGrey, 11 - 3 * edge) : shade(kClothYellow, 15 - frame - 3 * edge);
    });
    if (!smoke) {
        fill_ellipse(picture, c, c, r * 0.45, r * 0.45,
                     [](double, double) { return shade(kClothYellow, 9); });
    }
    for (int spark = 0; spark < 6; ++spark) {
        const double a = spark * 3.14159265 / 3 + frame * 0.3;
        const double reach = std::min(c - 1.0, r + 1.5 * scale + 1);
        fill_ellipse(picture, c + std::cos(a) * reach, c + std::sin(a) * reach, 0.9, 0.9,
                     [](double, double) { return shade(kClothYellow, 14); });
    }
    return picture;
}

// A sunk ship's wreck in four phases of four frames: the hull burning
// afloat, sinking by the stern, the masts alone above the water, and the
// last rings on the water.
Picture wreck(unsigned zoom, int phase, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(6, static_cast<int>(48 * scale));
    const int height = std::max(5, static_cast<int>(32 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double cx = width / 2.0;
    const double water = height * 0.75;
    const double sunk = phase == 0 ? 0.0 : phase == 1 ? (frame + 1) * height * 0.08 : height * 0.5;
    // The rings on the water first, so that the hull stands in them.
    const double ring = width * (0.2 + 0.05 * frame + (phase == 3 ? 0.1 : 0.0));
    fill_ellipse(picture, cx, water, ring, std::max(1.0, ring * 0.25), [](double dx, double dy) {
        return dx * dx + dy * dy > 0.6 ? shade(kFoam, 13) : std::uint8_t{0};
    });
    if (phase < 2) {
        fill(picture,
             {{cx - width * 0.4, water - height * 0.2 + sunk},
              {cx + width * 0.35, water - height * 0.3 + sunk * 1.4},
              {cx + width * 0.3, water + 0.5},
              {cx - width * 0.3, water + 0.5}},
             [](int, int) { return shade(kWood, 5); });
    }
    if (phase < 3) {
        const double mast_top = height * 0.05 + sunk;
        fill(picture, {{cx - 1, mast_top}, {cx + 1, mast_top}, {cx + 1, water}, {cx - 1, water}},
             [](int, int) { return shade(kWood, 3); });
    }
    if (phase == 0) {
        fill_ellipse(picture, cx + width * 0.1, water - height * 0.35, width * 0.1, height * 0.12 + frame % 2,
                     [&](double, double dy) { return shade(kClothYellow, 13 - 3 * dy + frame % 2); });
    }
    return picture;
}

// A tower's muzzle flash pointing in `direction`, three frames of fading
// fire and smoke.
Picture tower_flash(unsigned zoom, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int size = std::max(5, static_cast<int>(24 * scale));
    Picture picture(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size));
    const double c = size / 2.0;
    const double dx = std::sin(direction * 3.14159265 / 4);
    const double dy = -std::cos(direction * 3.14159265 / 4) * 0.5;
    for (int puff = 0; puff < 3; ++puff) {
        const double along = (puff + 1) * size * 0.12;
        const double r = std::max(1.0, (3.5 - puff * 0.8 + frame) * scale * 1.5);
        fill_ellipse(picture, c + dx * along, c + dy * along, r, r, [&](double ex, double ey) {
            return frame == 0 ? shade(kClothYellow, 15 - 3 * (ex * ex + ey * ey))
                              : shade(kGrey, 13 - 2 * frame - 2 * (ex * ex + ey * ey));
        });
    }
    return picture;
}

// The sign over a building that does not work: a red disc on a dark post;
// `kind` 0 plain, 1 a ring, 2 crossed.
Picture status_sign(unsigned zoom, int kind) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(4, static_cast<int>(14 * scale));
    const int height = std::max(6, static_cast<int>(22 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double cx = width / 2.0;
    const double post = std::max(0.5, scale);
    fill(picture, {{cx - post, 0}, {cx + post, 0}, {cx + post, height - 0.5}, {cx - post, height - 0.5}},
         [](int, int) { return shade(0, 2); });
    const double r = width / 2.0 - 0.5;
    fill_ellipse(picture, cx, r + 0.5, r, r, [&](double dx, double dy) {
        const double d = std::sqrt(dx * dx + dy * dy);
        if (kind == 1 && d < 0.55) return shade(0, 1);
        if (kind == 2 && (std::abs(dx - dy) < 0.25 || std::abs(dx + dy) < 0.25)) return shade(0, 1);
        return shade(kClothRed, d < 0.7 ? 15 : 14);
    });
    return picture;
}

// The tiles of a 2 × 2 building in draw order: rows of the rotated frame
// first, then along the row.
unsigned draw_order(unsigned ia, unsigned ib) {
    return (ia + ib) * 2 + ia;
}

// Piece a + 2b of a 2 × 2 building seen from `side`: the picture's columns
// over its tile, where no piece drawn later covers them, down to its tile's
// bottom.
Picture large_piece(unsigned zoom, unsigned side, unsigned piece, const Picture& whole) {
    const int half_w = 32 >> zoom;
    const int half_h = 16 >> zoom;
    unsigned ia = 0, ib = 0;
    large_piece_tile(side, piece % 2, piece / 2, ia, ib);
    const int left = (static_cast<int>(ia) - static_cast<int>(ib) + 1) * half_w;
    const int lower = (2 - static_cast<int>(ia) - static_cast<int>(ib)) * half_h;
    const int height = std::max(1, static_cast<int>(whole.height) - lower);
    Picture out(static_cast<std::uint32_t>(2 * half_w), static_cast<std::uint32_t>(height));
    for (int x = 0; x < 2 * half_w; ++x) {
        const int column = left + x;
        // The piece drawn last among those whose columns hold this one.
        unsigned owner = 4;
        unsigned owner_order = 0;
        for (unsigned p = 0; p < 4; ++p) {
            unsigned pa = 0, pb = 0;
            large_piece_tile(side, p % 2, p / 2, pa, pb);
            const int l = (static_cast<int>(pa) - static_cast<int>(pb) + 1) * half_w;
            if (column < l || column >= l + 2 * half_w) continue;
            if (owner == 4 || draw_order(pa, pb) > owner_order) {
                owner = p;
                owner_order = draw_order(pa, pb);
            }
        }
        if (owner != piece) continue;
        for (int y = 0; y < height; ++y) {
            const std::size_t at =
                static_cast<std::size_t>(y) * whole.width + static_cast<std::size_t>(column);
            if (whole.opaque[at] != 0)
                out.set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), whole.pixels[at]);
        }
    }
    return out;
}

// A figure's eight directions (0 north, clockwise) of four frames each.
// A land unit of family `family` (0 swordsman, 1 rider, 2 musketeer, 3
// cannon) in a dark stone coat over a tabard of `colour`'s ramp, in pose
// `anim` (0 walking, 1 standing, 2 shooting, 3 falling) at a frame.
Picture soldier(unsigned zoom, int family, int colour, int direction, int anim, int frame) {
    static constexpr int kBlockRamps[4] = {kClothRed, kClothBlue, kClothYellow, kGrey};
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(5, static_cast<int>((family == 1 || family == 3 ? 24 : 16) * scale));
    const int height = std::max(6, static_cast<int>(28 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double cx = width / 2.0;
    const double side = std::sin(direction * 3.14159265 / 4);
    const double stride = anim == 0 ? std::sin(frame * 3.14159265 / 2) * 2.5 * scale : 0.0;
    // A falling soldier sinks lower with every frame.
    const double top = height * (0.1 + (anim == 3 ? 0.15 * frame : 0.0));
    const double leg_top = height * 0.62;
    legs(picture, cx, scale, side, stride, leg_top, std::max(1.0, 2 * scale), height, 5, 3);
    fill_ellipse(picture, cx, (top + leg_top) / 2 + height * 0.05, width * 0.3, (leg_top - top) * 0.45,
                 [&](double dx, double dy) { return shade(kDeep, 9 - 3 * dx - 2 * dy); });
    fill_ellipse(picture, cx, (top + leg_top) / 2 + height * 0.08, width * 0.2, (leg_top - top) * 0.3,
                 [&](double dx, double) {
                     return shade(kBlockRamps[colour], dx < -0.3 ? 10 : dx < 0.3 ? 11 : 13);
                 });
    // A dark belt in the block's colour, a shade no other sprite of the
    // sample paints, so that a soldier's pixels can be told by colour.
    const double belt = leg_top - std::max(1.0, 2 * scale);
    fill(picture,
         {{cx - width * 0.22, belt},
          {cx + width * 0.22, belt},
          {cx + width * 0.22, leg_top},
          {cx - width * 0.22, leg_top}},
         [&](int, int) { return shade(kBlockRamps[colour], 1); });
    // The weapon: a blade, a lance, a musket or a barrel, raised and flashing
    // while shooting.
    const double length = (family == 3 ? 0.45 : family == 1 ? 0.5 : 0.35) * width;
    const double hand_y = top + height * 0.25;
    const double lift = anim == 2 ? -height * 0.05 * (1 + frame % 2) : 0.0;
    const double reach = side >= 0 ? length : -length;
    fill(picture,
         {{cx, hand_y},
          {cx + 1, hand_y},
          {cx + reach + 1, hand_y + lift - 1},
          {cx + reach, hand_y + lift - 1}},
         [&](int, int) { return shade(kStone, anim == 2 && frame % 2 == 0 ? 15 : 4); });
    head(picture, direction, cx + side * scale, top + height * 0.08, width * 0.2, height * 0.09);
    return picture;
}

void add_walk_cycle(std::vector<SpriteRecord>& sprites, const std::function<Picture(int, int)>& paint) {
    for (int direction = 0; direction < 8; ++direction) {
        for (int frame = 0; frame < 4; ++frame) sprites.push_back(encode_rle8(paint(direction, frame)));
    }
}

// A picture stood on a ground tile: the tile's diamond at the bottom, the
// picture's foot at the diamond's middle.
Picture on_ground(const Picture& ground, const Picture& thing) {
    const std::uint32_t foot = ground.height / 2;
    const std::uint32_t width = std::max(ground.width, thing.width);
    const std::uint32_t height = std::max(ground.height, thing.height + foot);
    Picture out(width, height);
    const auto copy = [&out](const Picture& from, std::uint32_t left, std::uint32_t top) {
        for (std::uint32_t y = 0; y < from.height; ++y) {
            for (std::uint32_t x = 0; x < from.width; ++x) {
                const std::size_t at = std::size_t{y} * from.width + x;
                if (from.opaque[at] != 0) out.set(left + x, top + y, from.pixels[at]);
            }
        }
    };
    copy(ground, (width - ground.width) / 2, height - ground.height);
    copy(thing, (width - thing.width) / 2, height - foot - thing.height);
    return out;
}

// The sample sprite that sprite `i` of a shape kind's run copies.
std::uint32_t shape_source(const ShapeKind& kind, std::uint32_t i) {
    namespace s = sample_sprites;
    switch (kind.look) {
        // The island shapes turn a beach to face south at 0, the sample's
        // coast faces east there.
        case ShapeLook::beach:
            return s::kCoast.first + ((i + 1) & 3);
        case ShapeLook::outer_corner:
            return s::kCoast.first + 4 + ((i + 1) & 3);
        case ShapeLook::inner_corner:
            return s::kCoast.first + 8 + ((i + 3) & 3);
        case ShapeLook::water:
        case ShapeLook::shallow_water:
        case ShapeLook::deep_water:
            return s::kWater.first + i;
        case ShapeLook::still_water:
            return s::kWater.first;
        case ShapeLook::rock:
            return s::kStonyGround.first;
        case ShapeLook::earth:
            return s::kEarth.first;
        case ShapeLook::sand:
            return s::kSand.first + kind.variant % s::kSand.count;
        case ShapeLook::grass:
        case ShapeLook::tree:
            break;
    }
    return s::kGrass.first + kind.variant % s::kGrass.count;
}

// The runs of the island shapes' kinds, after the sample's own sprites:
// copies of those, trees stood on grass, and the waves lighter and darker.
void add_shape_sprites(std::vector<SpriteRecord>& sprites, unsigned zoom) {
    const Picture grass =
        ground_tile(zoom, [&](double u, double v, int x, int y) { return grass_pixel(u, v, x, y, zoom, 0); });
    const SpriteRecord trees[2] = {encode_rle8(on_ground(grass, tree(zoom, 0))),
                                   encode_rle8(on_ground(grass, tree(zoom, 1)))};
    // The waves' frames, lighter and darker.
    std::vector<SpriteRecord> shallow;
    std::vector<SpriteRecord> deep;
    for (int frame = 0; frame < static_cast<int>(sample_sprites::kWater.count); ++frame) {
        const auto waves = [&](double lift) {
            return encode_rle8(ground_tile(
                zoom, [&](double, double, int x, int y) { return water_pixel(x, y, zoom, frame, lift); }));
        };
        shallow.push_back(waves(3.0));
        deep.push_back(waves(-3.0));
    }
    for (const ShapeKind& kind : kShapeKinds) {
        for (std::uint32_t i = 0; i < kind.sprites(); ++i) {
            SpriteRecord copy = kind.look == ShapeLook::tree            ? trees[kind.variant % 2]
                                : kind.look == ShapeLook::shallow_water ? shallow[i]
                                : kind.look == ShapeLook::deep_water    ? deep[i]
                                                                        : sprites[shape_source(kind, i)];
            sprites.push_back(std::move(copy));
        }
    }
}

// Cobbles: a grid of grey stones with dark joints.
Picture cobbles(unsigned zoom, int seed) {
    return ground_tile(zoom, [zoom, seed](double u, double, int x, int y) {
        const int cx = at_zoom0(x, zoom);
        const int cy = at_zoom0(y, zoom);
        const double joint = (cx / 2 + cy) % 5 == 0 || (cx / 2 - cy + 64) % 5 == 0 ? -4 : 0;
        return shade(kStone, 10 - u + (noise(cx, cy, seed) - 0.5) * 3 + joint);
    });
}

// The town's buildings that the computers build, after the island shapes'
// runs; `add_large` adds a 2 x 2 building's pieces from its four sides.
void add_town_sprites(std::vector<SpriteRecord>& sprites, unsigned zoom,
                      const std::function<void(SpriteRange)>& add_large) {
    const auto add = [&](const Picture& picture) { sprites.push_back(encode_rle8(picture)); };
    add_large(sample_sprites::kTownHouse);
    add_large(sample_sprites::kWoodcutter);
    // The marketplace: stalls round the edge, yellow and tan canvas awnings
    // in turn, and the two tiles of its middle left open. The tan is the
    // sand ramp's darkest shades, which nothing else draws.
    for (unsigned piece = 0; piece < 12; ++piece) {
        const unsigned a = piece % 4;
        const unsigned b = piece / 4;
        if (b == 1 && (a == 1 || a == 2)) {
            add(cobbles(zoom, 70));
            continue;
        }
        Building stall{1, 10, 10, RoofShape::pyramid, kWood, kClothYellow, 0, -1};
        if (piece % 2 != 0) {
            stall.roof_ramp = kSandRamp;
            stall.roof_lightest = sample_sprites::kMarketplaceAwningLast - kSandRamp * 16;
        }
        add(building(zoom, stall));
    }
    add(cobbles(zoom, 50));
    // The plaza: large square flags with light joints.
    add(ground_tile(zoom, [&](double u, double, int x, int y) {
        const int cx = at_zoom0(x, zoom);
        const int cy = at_zoom0(y, zoom);
        const double joint = (cx / 2 + cy) % 12 == 0 || (cx / 2 - cy + 96) % 12 == 0 ? 3 : 0;
        return shade(kPlaster, 9 - u + (noise(cx, cy, 71) - 0.5) * 2 + joint);
    }));
    // The fisher's hut under dark red tiles, shades of the red cloth's ramp
    // that nothing else draws.
    Building fisher{1, 12, 12, RoofShape::gable, kWood, kClothRed, 0};
    fisher.roof_lightest = sample_sprites::kFisherRoofLast - kClothRed * 16;
    add(building(zoom, fisher));
}

}  // namespace

std::array<tavro::assets::Rgba, 256> sample_palette() {
    std::array<tavro::assets::Rgba, 256> colours{};
    for (int ramp = 0; ramp < 16; ++ramp) {
        const RampEnds& ends = kRamps[ramp];
        for (int s = 0; s < 16; ++s) {
            auto mix = [s](std::uint8_t dark, std::uint8_t light) {
                return static_cast<std::uint8_t>(dark + (light - dark) * s / 15);
            };
            colours[ramp * 16 + s] = {mix(ends.dark.r, ends.light.r), mix(ends.dark.g, ends.light.g),
                                      mix(ends.dark.b, ends.light.b), 255};
        }
    }
    return colours;
}

std::vector<SpriteRecord> sample_map_sprites(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    auto add = [&](const Picture& picture) { sprites.push_back(encode_rle8(picture)); };
    for (int i = 0; i < 8; ++i) {
        add(ground_tile(zoom,
                        [&](double u, double v, int x, int y) { return grass_pixel(u, v, x, y, zoom, i); }));
    }
    for (int i = 0; i < 2; ++i) {
        add(ground_tile(zoom,
                        [&](double u, double, int x, int y) { return sand_pixel(u, x, y, zoom, 20 + i); }));
    }
    for (int i = 0; i < 2; ++i) {
        add(ground_tile(zoom, [&](double u, double, int x, int y) {
            const double n = noise(at_zoom0(x, zoom), at_zoom0(y, zoom), 30 + i);
            // Furrows along one axis on the second variant: a ploughed field.
            const double furrow = i == 1 && (at_zoom0(x, zoom) / 2 + at_zoom0(y, zoom)) % 6 < 2 ? -3 : 0;
            return shade(kEarthRamp, 9 - u + (n - 0.5) * 3 + furrow);
        }));
    }
    for (int frame = 0; frame < 8; ++frame) {
        add(ground_tile(zoom, [&](double, double, int x, int y) { return water_pixel(x, y, zoom, frame); }));
    }
    for (int kind = 0; kind < 12; ++kind) add(coast_tile(zoom, kind));
    add(building(zoom, Building{1, 26, 22, RoofShape::pyramid, kPlaster, kRoof, 2}));
    const auto add_large = [&](SpriteRange kind) {
        for (unsigned side = 0; side < 4; ++side) {
            const Picture whole = sample_large_building(zoom, kind, side);
            for (unsigned piece = 0; piece < 4; ++piece) add(large_piece(zoom, side, piece, whole));
        }
    };
    add_large(sample_sprites::kWarehouse);
    add(building(zoom, Building{1, 70, 40, RoofShape::pyramid, kStone, kRoof, 1}));
    // Trees stand on grass: a wood's front row shows its tiles' ground.
    const Picture meadow =
        ground_tile(zoom, [&](double u, double v, int x, int y) { return grass_pixel(u, v, x, y, zoom, 0); });
    for (int kind = 0; kind < 2; ++kind) add(on_ground(meadow, tree(zoom, kind)));
    add_walk_cycle(sprites, [&](int direction, int frame) { return carrier(zoom, direction, frame); });
    for (int i = 0; i < 2; ++i) {
        add(ground_tile(zoom, [&](double u, double, int x, int y) {
            const double n = noise(at_zoom0(x, zoom), at_zoom0(y, zoom), 40 + i);
            const double furrow = (at_zoom0(x, zoom) / 2 + at_zoom0(y, zoom)) % 6 < 2 ? -3 : 0;
            return shade(i == 0 ? kClothYellow : kWood, 10 - u + (n - 0.5) * 3 + furrow);
        }));
    }
    add_large(sample_sprites::kFarm);
    add_large(sample_sprites::kWeaver);
    add_large(sample_sprites::kDistillery);
    add_large(sample_sprites::kMarket);
    add(building(zoom, Building{1, 56, 14, RoofShape::pyramid, kStone, kStone, 2}));
    add_large(sample_sprites::kClinic);
    for (unsigned side = 0; side < 4; ++side) {
        for (unsigned piece = 0; piece < 3; ++piece) {
            Building spec = piece == 1 ? Building{1, 34, 22, RoofShape::gable, kWood, kClothYellow, 2}
                                       : Building{1, 18, 16, RoofShape::gable, kWood, kWood, 1};
            spec.gable_on_left = side % 2 == 0;
            spec.door = piece == 1 ? static_cast<int>(side % 2) : -1;
            add(building(zoom, spec));
        }
    }
    for (unsigned piece = 0; piece < 9; ++piece) {
        const bool corner = piece == 0 || piece == 2 || piece == 6 || piece == 8;
        add(building(zoom, piece == 4 ? Building{1, 58, 20, RoofShape::pyramid, kStone, kRoof, 2}
                           : corner   ? Building{1, 40, 14, RoofShape::pyramid, kStone, kStone, 1}
                                      : Building{1, 22, 4, RoofShape::pyramid, kStone, kStone, 0, -1}));
    }
    add(building(zoom, Building{1, 16, 10, RoofShape::gable, kStone, kWood, 0}));
    add(building(zoom, Building{1, 26, 18, RoofShape::gable, kPlaster, kStone, 2}));
    for (unsigned piece = 0; piece < 9; ++piece) {
        const bool corner = piece == 0 || piece == 2 || piece == 6 || piece == 8;
        add(building(zoom, piece == 4 ? Building{1, 24, 22, RoofShape::gable, kWood, kClothYellow, 1}
                           : corner   ? Building{1, 34, 10, RoofShape::pyramid, kWood, kWood, 0, -1}
                                      : Building{1, 16, 3, RoofShape::gable, kWood, kWood, 0, -1}));
    }
    add(building(zoom, Building{1, 18, 16, RoofShape::gable, kWood, kLeaves, 1}));
    add(building(zoom, Building{1, 12, 14, RoofShape::pyramid, kWood, kClothYellow, 0}));
    add(ground_tile(zoom, [&](double u, double, int x, int y) {
        // Packed earth, two darker ruts along the way.
        const int cx = at_zoom0(x, zoom);
        const int cy = at_zoom0(y, zoom);
        const double rut = (cx / 2 + cy + 64) % 16 < 2 ? -3 : 0;
        return shade(kEarthRamp, 10 - u + (noise(cx, cy, 50) - 0.5) * 3 + rut);
    }));
    add(building(zoom, Building{1, 14, 12, RoofShape::gable, kWood, kClothYellow, 2, 1, false}));
    add(ground_tile(zoom, [&](double u, double, int x, int y) {
        const double n = noise(at_zoom0(x, zoom), at_zoom0(y, zoom), 60);
        if (n > 0.9) return shade(kStone, 13 - u);  // a stone
        return shade(kEarthRamp, 8 - u + (n - 0.5) * 3);
    }));
    add(ground_tile(zoom, [&](double u, double, int x, int y) {
        const int cx = at_zoom0(x, zoom);
        const int cy = at_zoom0(y, zoom);
        // Rows of plants, their leaves lit from the left, dark earth between.
        const bool plant = (cx / 2 + cy) % 8 < 5;
        const double n = noise(cx, cy, 61);
        return plant ? shade(kLeaves, 10 - u + (n - 0.5) * 4) : shade(kEarthRamp, 5 - u + (n - 0.5) * 2);
    }));
    add_shape_sprites(sprites, zoom);
    add_town_sprites(sprites, zoom, add_large);
    // The sapling: a tree of half the size on grass.
    add(on_ground(meadow, tree(zoom + 1, 0)));
    add(building(zoom, Building{1, 30, 24, RoofShape::gable, kStone, kRoof, 3}));
    return sprites;
}

std::vector<SpriteRecord> sample_carrier_sheet(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    add_walk_cycle(sprites, [&](int direction, int frame) { return carrier(zoom, direction, frame); });
    add_walk_cycle(sprites, [&](int direction, int frame) { return handcart(zoom, direction, frame); });
    for (SpriteRecord& townsman : sample_townsfolk_sprites(zoom)) sprites.push_back(std::move(townsman));
    return sprites;
}

std::vector<SpriteRecord> sample_soldier_sheet(unsigned zoom) {
    namespace ss = sample_soldier_sprites;
    std::vector<SpriteRecord> sprites;
    for (int family = 0; family < 4; ++family) {
        for (int colour = 0; colour < 4; ++colour) {
            for (int direction = 0; direction < 8; ++direction) {
                for (int anim = 0; anim < 4; ++anim) {
                    for (std::uint32_t frame = 0; frame < ss::kFrames[anim]; ++frame) {
                        sprites.push_back(encode_rle8(
                            soldier(zoom, family, colour, direction, anim, static_cast<int>(frame))));
                    }
                }
            }
        }
    }
    return sprites;
}

std::vector<SpriteRecord> sample_ship_sheet(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    for (int kind = 0; kind < 4; ++kind) {
        for (int direction = 0; direction < 8; ++direction) {
            sprites.push_back(encode_rle8(ship_hull(zoom, direction, kind)));
        }
    }
    for (int direction = 0; direction < 8; ++direction) {
        for (int frame = 0; frame < 3; ++frame)
            sprites.push_back(encode_rle8(tower_flash(zoom, direction, frame)));
    }
    for (SpriteRecord& smoke : sample_cannon_smoke_sprites(zoom)) sprites.push_back(std::move(smoke));
    return sprites;
}

std::vector<SpriteRecord> sample_mower_sheet(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    for (const bool working : {false, true}) {
        add_walk_cycle(
            sprites, [&](int direction, int frame) { return farm_worker(zoom, direction, frame, working); });
    }
    return sprites;
}

std::vector<SpriteRecord> sample_effects_sheet(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    for (int frame = 0; frame < 8; ++frame) sprites.push_back(encode_rle8(smoke(zoom, frame)));
    for (int kind = 0; kind < 3; ++kind) sprites.push_back(encode_rle8(status_sign(zoom, kind)));
    for (int frame = 0; frame < 5; ++frame) sprites.push_back(encode_rle8(hit_burst(zoom, frame)));
    for (int phase = 0; phase < 4; ++phase) {
        for (int frame = 0; frame < 4; ++frame) sprites.push_back(encode_rle8(wreck(zoom, phase, frame)));
    }
    return sprites;
}

std::vector<SpriteRecord> sample_shadow_sheet(unsigned zoom) {
    return {encode_rle8(walker_shadow(zoom))};
}

Picture sample_large_building(unsigned zoom, SpriteRange kind, unsigned side) {
    // A warehouse of timber under stone slates, a low barn under thatch, a
    // tall workshop of plaster under tiles, a squat stone distillery under timber.
    Building spec{2, 40, 30, RoofShape::gable, kWood, kStone, 3};
    if (kind.first == sample_sprites::kFarm.first) {
        spec = Building{2, 24, 34, RoofShape::gable, kWood, kClothYellow, 2};
    } else if (kind.first == sample_sprites::kWeaver.first) {
        spec = Building{2, 52, 26, RoofShape::gable, kPlaster, kRoof, 4};
    } else if (kind.first == sample_sprites::kDistillery.first) {
        spec = Building{2, 34, 38, RoofShape::gable, kStone, kWood, 2};
    } else if (kind.first == sample_sprites::kMarket.first) {
        spec = Building{2, 18, 24, RoofShape::gable, kWood, kClothYellow, 5};
    } else if (kind.first == sample_sprites::kClinic.first) {
        spec = Building{2, 30, 28, RoofShape::gable, kPlaster, kRoof, 3};
    } else if (kind.first == sample_sprites::kTownHouse.first) {
        spec = Building{2, 26, 26, RoofShape::gable, kPlaster, kFoam, 4};
        spec.roof_lightest = sample_sprites::kTownHouseRoofLast - kFoam * 16;
    } else if (kind.first == sample_sprites::kWoodcutter.first) {
        spec = Building{2, 20, 22, RoofShape::gable, kWood, kClothYellow, 1};
    }
    spec.gable_on_left = side % 2 == 0;
    // The door faces the world's south: on the left face from side 0, on the right one from side 3.
    spec.door = side == 0 ? 0 : side == 3 ? 1 : -1;
    return building(zoom, spec);
}

void building_piece_tile(unsigned tiles, unsigned side, unsigned a, unsigned b, unsigned& ia, unsigned& ib) {
    switch (side & 3) {
        case 0:
            ia = a, ib = b;
            break;
        case 1:
            ia = tiles - 1 - b, ib = a;
            break;
        case 2:
            ia = tiles - 1 - a, ib = tiles - 1 - b;
            break;
        default:
            ia = b, ib = tiles - 1 - a;
            break;
    }
}

void large_piece_tile(unsigned side, unsigned a, unsigned b, unsigned& ia, unsigned& ib) {
    building_piece_tile(2, side, a, b, ia, ib);
}

namespace {

// A black-and-white cursor of a 32 x 32 shape: white inside a black border.
CursorPicture bordered_cursor(const Picture& shape, std::uint16_t hot_x, std::uint16_t hot_y) {
    CursorPicture cursor;
    cursor.hot_x = hot_x;
    cursor.hot_y = hot_y;
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const auto inside = [&](int dx, int dy) {
                const int nx = static_cast<int>(x) + dx;
                const int ny = static_cast<int>(y) + dy;
                return nx >= 0 && ny >= 0 && nx < 32 && ny < 32 && shape.opaque[ny * 32 + nx] != 0;
            };
            const bool drawn = inside(0, 0);
            const bool border = drawn && (x == 0 || y == 0 || !inside(-1, 0) || !inside(1, 0) ||
                                          !inside(0, -1) || !inside(0, 1));
            cursor.and_mask.push_back(drawn ? 0 : 1);
            cursor.xor_mask.push_back(drawn && !border ? 1 : 0);
        }
    }
    return cursor;
}

}  // namespace

Bytes sample_cursor_dll() {
    Picture arrow(32, 32);
    // The head and the tail, each convex.
    const auto white = [](int, int) { return std::uint8_t{1}; };
    fill(arrow, {{0, 0}, {0, 17.5}, {12.5, 12.5}}, white);
    fill(arrow, {{3.5, 12}, {8, 21}, {10.5, 20}, {6.5, 11}}, white);
    arrow.set(0, 0, 1);  // the tip, which the slanted edge just misses

    // The picking cross: two bars three pixels wide, crossing at the hot spot.
    Picture cross(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool across = std::abs(y - 15) <= 1 && x >= 3 && x <= 27;
            const bool down = std::abs(x - 15) <= 1 && y >= 3 && y <= 27;
            if (across || down) cross.set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 1);
        }
    }

    std::vector<PeResource> resources =
        cursor_group(kSampleArrowCursor, 1, std::vector{bordered_cursor(arrow, 0, 0)});
    for (PeResource& resource :
         cursor_group(kSamplePickCursor, 2, std::vector{bordered_cursor(cross, 15, 15)})) {
        resources.push_back(std::move(resource));
    }
    return pe_file(resources);
}

halvkit::core::Result<halvkit::core::Ok> write_sample_graphics(const std::filesystem::path& root) {
    auto written = write_tree_file(root, "TOOLGFX/STADTFLD.COL", palette_file(sample_palette()));
    if (!written.ok()) return written;
    const char* folders[3] = {"GFX/", "MGFX/", "SGFX/"};
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        const std::vector<SpriteRecord> sprites = sample_map_sprites(zoom);
        written =
            write_tree_file(root, std::string(folders[zoom]) + "STADTFLD.BSH", sprite_sheet_file(sprites));
        if (!written.ok()) return written;
        for (const auto& [name, sheet] : {std::pair{"SOLDAT.BSH", sample_soldier_sheet(zoom)},
                                          std::pair{"TRAEGER.BSH", sample_carrier_sheet(zoom)},
                                          std::pair{"MAEHER.BSH", sample_mower_sheet(zoom)},
                                          std::pair{"SHIP.BSH", sample_ship_sheet(zoom)},
                                          std::pair{"SCHATTEN.BSH", sample_shadow_sheet(zoom)},
                                          std::pair{"EFFEKTE.BSH", sample_effects_sheet(zoom)},
                                          std::pair{"FISCHE.BSH", sample_fish_sheet(zoom)},
                                          std::pair{"GAUKLER.BSH", sample_juggler_sheet(zoom)}}) {
            written = write_tree_file(root, std::string(folders[zoom]) + name, sprite_sheet_file(sheet));
            if (!written.ok()) return written;
        }
    }
    return write_tree_file(root, "LANGUAGE.DLL", sample_cursor_dll());
}

}  // namespace halvwrite
