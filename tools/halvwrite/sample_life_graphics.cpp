// The sample's ambient life: the townsfolk who stroll to the town's public
// buildings, the whale, the dolphin and the kraken at sea, the juggler at a
// busy market, and the smoke a ship's cannons leave at its side.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tools/halvwrite/painting.h"
#include "tools/halvwrite/sample_graphics.h"

namespace halvwrite {

namespace {

using namespace paint;

constexpr double kPi = 3.14159265358979;

// How a townsman looks: the coat (or gown) and its trim, a hat, a staff,
// his size, and whether a skirt hides the legs.
struct PersonLook {
    int coat;
    double coat_level;
    int trim;
    double trim_level;
    double size;
    bool skirt;
    bool hat;
    bool staff;
};

// In the order of the figures 93 to 100: a noble lady, a nobleman, an old
// man, a woman, a passer-by, a veteran, a child and a pilgrim. Their
// clothes keep off the banner colours of the soldiers' tabards.
constexpr PersonLook kTownsfolkLooks[8] = {
    {kRoof, 12, kFoam, 15, 1.0, true, false, false},
    {kDeep, 9, kStone, 3, 1.05, false, true, false},
    {kEarthRamp, 8, kStone, 12, 0.9, false, false, true},
    {kLeaves, 10, kPlaster, 15, 0.95, true, false, false},
    {kStone, 10, kDeep, 4, 1.0, false, false, false},
    {kShallow, 6, kEarthRamp, 3, 1.0, false, true, true},
    {kSandRamp, 13, kRoof, 8, 0.7, false, false, false},
    {kSkin, 5, kSandRamp, 6, 1.0, true, true, true},
};

// A townsman walking in `direction` (0 north, clockwise), frame 0 to 3.
Picture townsman(unsigned zoom, const PersonLook& look, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(4, static_cast<int>(14 * scale));
    const int height = std::max(6, static_cast<int>(26 * scale * look.size));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double cx = width / 2.0;
    const double side = std::sin(direction * kPi / 4);
    const double stride = std::sin(frame * kPi / 2) * 2.0 * scale;
    const double leg_top = height * 0.64;
    if (look.skirt) {
        // A gown down to the feet that sways with the step.
        const double sway = stride * 0.3;
        fill(picture,
             {{cx - width * 0.2, height * 0.4},
              {cx + width * 0.2, height * 0.4},
              {cx + width * 0.42 + sway, height - 0.5},
              {cx - width * 0.42 + sway, height - 0.5}},
             [&](int x, int) { return shade(look.coat, look.coat_level + (x < cx ? -1 : 1)); });
    } else {
        legs(picture, cx, scale, side, stride, leg_top, std::max(1.0, 2 * scale), height, 4, 2);
    }
    fill_ellipse(picture, cx, height * 0.47, width * 0.32, height * 0.19, [&](double dx, double dy) {
        return shade(look.coat, look.coat_level - 2 * (dx - side * 0.3) - dy);
    });
    // The trim: a collar or an apron down the front.
    fill_ellipse(picture, cx + side * width * 0.08, height * 0.5, std::max(0.8, width * 0.1), height * 0.12,
                 [&](double, double) { return shade(look.trim, look.trim_level); });
    if (look.staff) {
        const double hand = cx + (side >= 0 ? 1 : -1) * width * 0.38;
        const double w = std::max(0.5, 0.6 * scale);
        fill(picture,
             {{hand - w, height * 0.3},
              {hand + w, height * 0.3},
              {hand + w, height - 0.5},
              {hand - w, height - 0.5}},
             [](int, int) { return shade(kWood, 3); });
    }
    head(picture, direction, cx + side * scale, height * 0.19, width * 0.22, height * 0.11);
    if (look.hat) {
        fill_ellipse(picture, cx + side * scale, height * 0.1, width * 0.34, std::max(0.8, height * 0.05),
                     [&](double, double) { return shade(look.trim, look.trim_level); });
    }
    return picture;
}

// The way a direction (0 north, clockwise) runs on the screen, as a unit vector.
Point screen_way(int direction) {
    const double angle = direction * kPi / 4;
    const double hx = std::sin(angle) + std::cos(angle);
    const double hy = (std::sin(angle) - std::cos(angle)) / 2;
    const double norm = std::max(0.01, std::sqrt(hx * hx + hy * hy));
    return {hx / norm, hy / norm};
}

// An ellipse laid along `way` on the map's diamond: `along` and `across` its
// half lengths; `colour` gets where a pixel lies along it (-1 … 1) and how
// high on the picture.
void lying_ellipse(Picture& picture, Point centre, Point way, double along, double across,
                   const std::function<std::uint8_t(double, int)>& colour) {
    std::vector<Point> outline;
    for (int k = 0; k < 16; ++k) {
        const double a = k * kPi / 8;
        const double s = std::cos(a) * along;
        const double t = std::sin(a) * across;
        outline.push_back({centre.x + way.x * s - way.y * t, centre.y + way.y * s + way.x * t * 0.5});
    }
    fill(picture, outline, [&](int x, int y) {
        const double dx = x + 0.5 - centre.x;
        const double dy = y + 0.5 - centre.y;
        const double at = (dx * way.x + dy * way.y) / std::max(0.5, along);
        return colour(at, y);
    });
}

// Foam rings where a creature breaks the water.
void foam_ring(Picture& picture, double cx, double cy, double rx, double ry) {
    fill_ellipse(picture, cx, cy, rx, ry, [](double dx, double dy) {
        return dx * dx + dy * dy > 0.55 ? shade(kFoam, 14) : shade(kShallow, 12);
    });
}

// A whale surfacing along its way: the back, a spout at frames 1 and 2, the
// fluke at frame 3.
Picture whale(unsigned zoom, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(10, static_cast<int>(60 * scale));
    const int height = std::max(7, static_cast<int>(36 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const Point way = screen_way(direction);
    const Point centre{width / 2.0, height * 0.7};
    foam_ring(picture, centre.x, centre.y + scale, width * 0.42, height * 0.2);
    const double rise = frame == 3 ? 0.6 : 1.0;
    lying_ellipse(picture, centre, way, 22 * scale, std::max(1.5, 7 * scale * rise),
                  [&](double at, int y) { return shade(kDeep, y < centre.y ? 6 + at : 3 + at); });
    const Point blowhole{centre.x + way.x * 15 * scale, centre.y + way.y * 15 * scale};
    if (frame == 1 || frame == 2) {
        const double top = std::max(0.0, blowhole.y - (frame == 1 ? 10 : 18) * scale);
        fill(picture,
             {{blowhole.x - 0.8, top},
              {blowhole.x + 0.8, top},
              {blowhole.x + 1.2, blowhole.y},
              {blowhole.x - 1.2, blowhole.y}},
             [](int, int) { return shade(kFoam, 15); });
        fill_ellipse(picture, blowhole.x, top + 1, std::max(1.0, 3 * scale * frame), std::max(1.0, 2 * scale),
                     [](double, double) { return shade(kFoam, 15); });
    }
    if (frame == 3) {
        const Point tail{centre.x - way.x * 20 * scale, centre.y - way.y * 20 * scale - 5 * scale};
        fill(picture,
             {{tail.x - 6 * scale, tail.y - 3 * scale},
              {tail.x, tail.y + 2 * scale},
              {tail.x + 6 * scale, tail.y - 3 * scale},
              {tail.x, tail.y + 4 * scale}},
             [](int, int) { return shade(kDeep, 2); });
    }
    return picture;
}

// A dolphin: swimming with its back in an arc (animation 0), leaping clear of
// the water (2) or diving tail last (3), four frames each.
Picture dolphin(unsigned zoom, int anim, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(6, static_cast<int>(32 * scale));
    const int height = std::max(6, static_cast<int>(28 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const Point way = screen_way(direction);
    const double water = height * 0.8;
    foam_ring(picture, width / 2.0, water, width * 0.3, std::max(1.0, height * 0.08));
    double lift = std::sin(frame * kPi / 4) * 3 * scale;
    if (anim == 2) lift = std::sin((frame + 0.5) * kPi / 4) * 14 * scale;
    if (anim == 3) lift = (2 - frame) * 3 * scale;
    const Point centre{width / 2.0, std::max(2.0, water - 2 * scale - lift)};
    lying_ellipse(picture, centre, way, 9 * scale, std::max(1.0, 2.5 * scale),
                  [&](double, int y) { return y < centre.y ? shade(kStone, 9) : shade(kPlaster, 14); });
    // The fin on the back.
    fill(picture,
         {{centre.x - 1, centre.y - 1},
          {centre.x + 1, centre.y - 1},
          {centre.x, centre.y - 1 - 3 * scale - 1}},
         [](int, int) { return shade(kStone, 6); });
    return picture;
}

// A kraken's head out of the water, its arms waving round it over four frames.
Picture kraken(unsigned zoom, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int size = std::max(8, static_cast<int>(36 * scale));
    Picture picture(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size));
    const double c = size / 2.0;
    foam_ring(picture, c, size * 0.75, size * 0.45, size * 0.16);
    for (int arm = 0; arm < 6; ++arm) {
        const double a = arm * kPi / 3 + direction * kPi / 4;
        const double wave = std::sin(frame * kPi / 2 + arm) * 3 * scale;
        const double reach = size * 0.38;
        const Point root{c + std::cos(a) * 3 * scale, size * 0.72};
        const Point tip{c + std::cos(a) * reach,
                        size * 0.72 - (6 + std::abs(std::sin(a)) * 6) * scale - wave};
        const double w = std::max(0.6, 1.2 * scale);
        fill(picture,
             {{root.x - w, root.y}, {root.x + w, root.y}, {tip.x + w * 0.4, tip.y}, {tip.x - w * 0.4, tip.y}},
             [](int, int) { return shade(kRoof, 5); });
    }
    fill_ellipse(picture, c, size * 0.55, size * 0.2, size * 0.22,
                 [](double dx, double dy) { return shade(kRoof, 9 - 2 * dx - 2 * dy); });
    const Point way = screen_way(direction);
    for (const double eye : {-1.0, 1.0}) {
        fill_ellipse(picture, c + way.x * 2 * scale + eye * 2.5 * scale, size * 0.55 + 0.5,
                     std::max(0.6, 1.2 * scale), std::max(0.6, scale),
                     [](double, double) { return shade(kSandRamp, 15); });
    }
    return picture;
}

// The juggler in motley, facing `direction`: three balls in a cascade
// (animation 0), two clubs (1), a ball balanced on the head (2), two
// torches (3) and a bow to the crowd (4), four frames each.
Picture juggler(unsigned zoom, int anim, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(6, static_cast<int>(26 * scale));
    const int height = std::max(8, static_cast<int>(40 * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    const double cx = width / 2.0;
    const double side = std::sin(direction * kPi / 4);
    const double bow = anim == 4 ? std::sin(frame * kPi / 4) * height * 0.12 : 0.0;
    const double body_top = height * 0.32 + bow;
    legs(picture, cx, scale, side, 0.5 * scale, height * 0.68, std::max(1.0, 2 * scale), height, 4, 2);
    // The motley: one half green, the other red.
    fill_ellipse(picture, cx, (body_top + height * 0.68) / 2, width * 0.22, (height * 0.68 - body_top) / 2,
                 [](double dx, double) { return dx < 0 ? shade(kLeaves, 14) : shade(kRoof, 14); });
    head(picture, direction, cx + side * scale, body_top - height * 0.07, width * 0.14, height * 0.07);
    // The cap with its bells.
    fill(picture,
         {{cx - width * 0.16, body_top - height * 0.12},
          {cx + width * 0.16, body_top - height * 0.12},
          {cx + side * width * 0.3, body_top - height * 0.22}},
         [](int x, int) { return x % 2 == 0 ? shade(kLeaves, 14) : shade(kRoof, 14); });
    const double hands = body_top + height * 0.05;
    switch (anim) {
        case 0:
        case 1:
        case 3: {
            const int things = anim == 0 ? 3 : 2;
            for (int k = 0; k < things; ++k) {
                const double phase = (frame + k * 4.0 / things) * kPi / 2;
                const double x = cx + std::cos(phase) * width * 0.36;
                const double y = std::max(1.5, hands - (0.5 + 0.5 * std::sin(phase)) * height * 0.3);
                if (anim == 0) {
                    fill_ellipse(picture, x, y, std::max(0.8, 1.6 * scale), std::max(0.8, 1.6 * scale),
                                 [k](double, double) { return shade(k == 1 ? kSandRamp : kFoam, 15); });
                } else {
                    const int ramp = anim == 1 ? kPlaster : kSandRamp;
                    fill_ellipse(picture, x, y, std::max(0.7, 1.0 * scale), std::max(1.0, 3 * scale),
                                 [ramp](double, double dy) { return shade(ramp, dy < 0 ? 15 : 12); });
                }
            }
            break;
        }
        case 2:
            fill_ellipse(picture, cx + side * scale + (frame % 2 == 0 ? -0.5 : 0.5),
                         std::max(1.5, body_top - height * 0.27), std::max(0.8, 2 * scale),
                         std::max(0.8, 2 * scale), [](double, double) { return shade(kFoam, 15); });
            break;
        default:
            break;
    }
    return picture;
}

// The smoke of a broadside drifting away from the ship's side toward
// `direction`: a flash at frame 0, then puffs that grow and thin out.
Picture cannon_smoke(unsigned zoom, int direction, int frame) {
    const double scale = 1.0 / (1 << zoom);
    const int size = std::max(6, static_cast<int>(32 * scale));
    Picture picture(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size));
    const double c = size / 2.0;
    const Point way = screen_way(direction);
    for (int puff = 0; puff < 3; ++puff) {
        const double along = (puff + frame * 0.6) * 3 * scale;
        const double r = std::max(1.0, (3 + frame + puff) * scale);
        fill_ellipse(picture, c + way.x * along, c + way.y * along, r, r, [&](double dx, double dy) {
            if (frame == 0 && puff == 0) return shade(kSandRamp, 15);
            return shade(kGrey, 14 - frame - (dx + dy));
        });
    }
    return picture;
}

void eight_ways(std::vector<SpriteRecord>& sprites, int frames,
                const std::function<Picture(int, int)>& paint) {
    for (int direction = 0; direction < 8; ++direction) {
        for (int frame = 0; frame < frames; ++frame) sprites.push_back(encode_rle8(paint(direction, frame)));
    }
}

}  // namespace

std::vector<SpriteRecord> sample_townsfolk_sprites(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    for (const PersonLook& look : kTownsfolkLooks) {
        eight_ways(sprites, 4,
                   [&](int direction, int frame) { return townsman(zoom, look, direction, frame); });
    }
    return sprites;
}

std::vector<SpriteRecord> sample_fish_sheet(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    eight_ways(sprites, 4, [&](int direction, int frame) { return whale(zoom, direction, frame); });
    // The dolphin's three animations lie side by side in each direction.
    for (int direction = 0; direction < 8; ++direction) {
        for (const int anim : {0, 2, 3}) {
            for (int frame = 0; frame < 4; ++frame)
                sprites.push_back(encode_rle8(dolphin(zoom, anim, direction, frame)));
        }
    }
    eight_ways(sprites, 4, [&](int direction, int frame) { return kraken(zoom, direction, frame); });
    return sprites;
}

std::vector<SpriteRecord> sample_juggler_sheet(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    for (int direction = 0; direction < 8; ++direction) {
        for (int anim = 0; anim < 5; ++anim) {
            for (int frame = 0; frame < 4; ++frame)
                sprites.push_back(encode_rle8(juggler(zoom, anim, direction, frame)));
        }
    }
    return sprites;
}

std::vector<SpriteRecord> sample_cannon_smoke_sprites(unsigned zoom) {
    std::vector<SpriteRecord> sprites;
    eight_ways(sprites, 4, [&](int direction, int frame) { return cannon_smoke(zoom, direction, frame); });
    return sprites;
}

}  // namespace halvwrite
