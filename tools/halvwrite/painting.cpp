/*
 * Draws terrain tiles, buildings, trees and walker parts as palette indices into a Picture. Shapes
 * are reduced to convex polygons and ellipses, whose colour callbacks choose a ramp and a level,
 * and shade turns the two into an index. Texture comes from noise, a pure hash of position and
 * seed, so no state is kept between calls and equal arguments give equal pictures. Later shapes
 * overwrite earlier ones, so the order of fill calls decides what is seen in front.
 */
#include "tools/halvwrite/painting.h"

#include <algorithm>
#include <cmath>

namespace halvwrite::paint {

namespace {

// How far inside the land a pixel of a coast tile lies (positive: land).
double coast_land(int kind, double u, double v) {
    // The four sides: north-west is u → -1, north-east v → 1, south-east u → 1, south-west v → -1.
    const double toward[4] = {-u, v, u, -v};
    // Kinds 0 to 3 are sides, 4 to 7 outer corners and 8 to 11 inner corners; the remainder picks
    // the side, or the first of a corner's two sides.
    const int side = kind % 4;
    if (kind < 4) return toward[side];
    // Corners: north lies between the north-west and north-east sides, and so on clockwise.
    const double a = toward[side];
    // The remainder wraps the last corner round: kind 7 pairs side 3 with side 0.
    const double b = toward[(side + 1) % 4];
    // The minimum needs both sides to be land, which leaves a small land corner; the maximum below
    // needs just one, which leaves a small water corner. At the tile's middle (u = v = 0) kind 4
    // gives -0.1 and kind 8 gives 0.1.
    if (kind < 8) return std::min(a, b) - 0.1;
    return std::max(a, b) + 0.1;
}

}  // namespace

// Rounds and clamps the level to 0 to 15, so that an overshooting callback stays in its own ramp
// instead of running into the next one. Ramp 3 at level 11.4 gives 3 × 16 + 11 = 59.
std::uint8_t shade(int ramp, double level) {
    const int s = std::clamp(static_cast<int>(std::lround(level)), 0, 15);
    return static_cast<std::uint8_t>(ramp * 16 + s);
}

// The hash works on unsigned values, where overflow wraps and negative inputs convert in a defined
// way. The result runs from 0 to 1, both included.
double noise(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<double>(h & 0xFFFF) / 65535.0;
}

void fill(Picture& picture, const std::vector<Point>& polygon,
          const std::function<std::uint8_t(int, int)>& colour) {
    // Sums to twice the signed area; its sign tells which way round the corners are listed, and
    // the inside test below relies on it.
    double area = 0;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
        left = std::min(left, a.x);
        right = std::max(right, a.x);
        top = std::min(top, a.y);
        bottom = std::max(bottom, a.y);
    }
    // An empty or flat polygon stops here. With an area of 0 the product in the inside test would
    // be 0 for each edge, and the whole bounding box would be painted.
    if (area == 0) return;
    // The bounds are cut to the picture, so shapes may reach over its edge and the unsigned casts
    // below never see a negative number.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int x1 = std::min(static_cast<int>(picture.width) - 1, static_cast<int>(std::ceil(right)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(static_cast<int>(picture.height) - 1, static_cast<int>(std::ceil(bottom)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Point p{x + 0.5, y + 0.5};
            bool inside = true;
            for (std::size_t i = 0; i < polygon.size() && inside; ++i) {
                const Point& a = polygon[i];
                const Point& b = polygon[(i + 1) % polygon.size()];
                const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
                // Multiplying by the area accepts corners listed in either direction. Points
                // exactly on an edge count as inside, so two polygons sharing an edge leave no
                // gap, and the later one wins there.
                inside = cross * area >= 0;
            }
            if (inside)
                picture.set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), colour(x, y));
        }
    }
}

// The callback gets the offset from the centre divided by the radii, so both values lie between -1
// and 1 whatever the ellipse's size.
void fill_ellipse(Picture& picture, double cx, double cy, double rx, double ry,
                  const std::function<std::uint8_t(double, double)>& colour) {
    for (int y = std::max(0, static_cast<int>(cy - ry - 1)); y <= static_cast<int>(cy + ry + 1); ++y) {
        for (int x = std::max(0, static_cast<int>(cx - rx - 1)); x <= static_cast<int>(cx + rx + 1); ++x) {
            // The loops start at 0 or later but may run past the right and bottom edges, so those
            // are checked here.
            if (x >= static_cast<int>(picture.width) || y >= static_cast<int>(picture.height)) continue;
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) {
                picture.set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), colour(dx, dy));
            }
        }
    }
}

// Zoom 0 gives 64 × 31, zoom 1 gives 32 × 15 and zoom 2 gives 16 × 7. The odd height gives the
// diamond a single middle row.
Tile tile_size(unsigned zoom) {
    return Tile{64 >> zoom, (32 >> zoom) - 1};
}

Picture ground_tile(unsigned zoom, const std::function<std::uint8_t(double, double, int, int)>& paint) {
    const Tile tile = tile_size(zoom);
    Picture picture(static_cast<std::uint32_t>(tile.width), static_cast<std::uint32_t>(tile.height));
    for (int y = 0; y < tile.height; ++y) {
        for (int x = 0; x < tile.width; ++x) {
            // Pixel centres mapped to -1 to 1 across the tile: at zoom 0, x = 0 gives -63/64 and x
            // = 63 gives 63/64.
            const double a = (2.0 * x + 1 - tile.width) / tile.width;
            const double b = (2.0 * y + 1 - tile.height) / tile.height;
            // The diamond is |a| + |b| <= 1, which also keeps a + b and a - b within -1 to 1. The
            // tiny allowance stops rounding from dropping pixels on the rim.
            if (std::abs(a) + std::abs(b) > 1.0 + 1e-9) continue;
            picture.set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                        paint(a + b, a - b, x, y));
        }
    }
    return picture;
}

// Pixel 5 at zoom 2 becomes 20, so it samples the texture where pixel 20 does at zoom 0.
int at_zoom0(int v, unsigned zoom) {
    return v << zoom;
}

std::uint8_t grass_pixel(double u, double v, int x, int y, unsigned zoom, int seed) {
    // Halving makes blocks of 2 × 2 pixels share one value at zoom 0.
    const double n = noise(at_zoom0(x, zoom) / 2, at_zoom0(y, zoom) / 2, seed);
    // The level falls with u, so grass is lighter towards the north-west.
    double level = 9.0 - 1.2 * u + 0.6 * v + (n - 0.5) * 4.0;
    if (n > 0.97) return shade(kClothYellow, 12);  // a flower
    if (n < 0.04) level -= 3;
    return shade(kGrassRamp, level);
}

std::uint8_t sand_pixel(double u, int x, int y, unsigned zoom, int seed) {
    const double n = noise(at_zoom0(x, zoom), at_zoom0(y, zoom), seed);
    return shade(kSandRamp, 11.0 - u + (n - 0.5) * 3.0);
}

std::uint8_t water_pixel(int x, int y, unsigned zoom, int frame, double lift) {
    const int wx = at_zoom0(x, zoom);
    const int wy = at_zoom0(y, zoom);
    // Two crossing waves add up to a value between -2 and 2. The frame moves the first by 8 zoom-0
    // pixels a step.
    const double wave =
        std::sin((wx + 2.0 * wy + frame * 8.0) * 0.2) + std::sin((wx - 2.0 * wy) * 0.13 + frame);
    const double n = noise(wx / 3, wy / 2, 77 + frame);
    // Crests get a fixed light shade that ignores `lift`; the noise breaks them up, and its seed
    // changes with the frame.
    if (wave > 1.6 && n > 0.4) return shade(kShallow, 13);
    return shade(kDeep, 9.0 + lift + wave * 1.5 + (n - 0.5));
}

Picture coast_tile(unsigned zoom, int kind) {
    return ground_tile(zoom, [&](double u, double v, int x, int y) {
        // Shifts the shoreline by up to 0.06 either way so that it does not run straight.
        const double wobble = 0.06 * std::sin((at_zoom0(x, zoom) + at_zoom0(y, zoom)) * 0.35 + kind);
        const double land = coast_land(kind, u, v) + wobble;
        // The tests go from land to sea and each relies on the ones before: grass above 0.12, sand
        // down to -0.02, foam down to -0.1, then shallow water that darkens with distance.
        if (land > 0.12) return grass_pixel(u, v, x, y, zoom, 40 + kind);
        if (land > -0.02) return sand_pixel(u, x, y, zoom, 60 + kind);
        if (land > -0.1) return shade(kFoam, 12 + 3 * noise(x, y, kind));
        return shade(kShallow, 8 + 20 * (land + 0.1) + (noise(x, y, 90 + kind) - 0.5) * 2);
    });
}

Picture building(unsigned zoom, const Building& spec) {
    const double scale = 1.0 / (1 << zoom);
    const Tile tile = tile_size(zoom);
    const double wall = spec.wall * scale;
    const double roof = spec.roof * scale;
    const int width = tile.width * spec.tiles;
    const double half_w = width / 2.0 * 0.82;
    const double half_h = half_w / 2.0;
    // Room for the footprint's diamond, the walls and the roof, plus two spare rows. One tile at
    // zoom 0 with wall 20 and roof 14 gives ceil(26.24 + 34) + 2 = 63.
    const int height = static_cast<int>(std::ceil(2 * half_h + wall + roof)) + 2;
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));

    const double cx = width / 2.0;
    // Puts the front corner at height - 1, so the building grows upwards from a fixed base.
    const double cy = height - half_h - 1;
    const Point left{cx - half_w, cy}, front{cx, cy + half_h}, right{cx + half_w, cy}, back{cx, cy - half_h};
    auto up = [&](Point p, double by) { return Point{p.x, p.y - by}; };

    // Walls: the left face in light, the right face in shadow, with windows and a door.
    auto wall_face = [&](Point from, Point to, double light, bool door) {
        fill(picture, {from, to, up(to, wall), up(from, wall)}, [&, from, to, light, door](int x, int y) {
            // Here s runs from 0 to 1 along the wall and t from 0 at the ground to 1 at the eaves.
            // A wall height of 0 gives a face without area, so fill returns before this division
            // by `wall` is reached.
            const double s = (x + 0.5 - from.x) / (to.x - from.x);
            const double ground = from.y + s * (to.y - from.y);
            const double t = (ground - (y + 0.5)) / wall;
            const double n = noise(at_zoom0(x, zoom), at_zoom0(y, zoom), spec.wall_ramp);
            if (door && std::abs(s - 0.5) < 0.09 && t < 0.5) return shade(kWood, light - 6);
            for (int w = 0; w < spec.windows; ++w) {
                const double centre = (w + 0.5) / spec.windows;
                // Windows too near a door are left out: with three, the centres are 1/6, 1/2 and
                // 5/6, and a face with a door loses the middle one.
                if (std::abs(s - centre) < 0.06 && t > 0.55 && t < 0.8 &&
                    !(door && std::abs(s - 0.5) < 0.15)) {
                    return shade(kDeep, 4 + 2 * t);
                }
            }
            return shade(spec.wall_ramp, light + (n - 0.5) * 2 - 2 * (1 - t));
        });
    };
    wall_face(left, front, 12, spec.door == 0);
    wall_face(front, right, 7, spec.door == 1);

    const Point l2 = up(left, wall), f2 = up(front, wall), r2 = up(right, wall), b2 = up(back, wall);
    auto roof_colour = [&](double light) {
        // `light` is captured by value because the returned function outlives this call; the
        // references reach only what lives until building returns.
        return [&, light](int x, int y) {
            // Rows three zoom-0 pixels high alternate between lighter and darker, like courses of
            // tiles.
            const int row = at_zoom0(y, zoom) / 3;
            const double n = noise(at_zoom0(x, zoom) / 4, row, spec.roof_ramp);
            return shade(spec.roof_ramp, std::min<double>(light + (row % 2 == 0 ? 1 : -1) + (n - 0.5) * 2,
                                                          spec.roof_lightest));
        };
    };
    if (spec.shape == RoofShape::pyramid) {
        // Only the two faces turned to the viewer are drawn.
        const Point apex{cx, cy - wall - roof};
        fill(picture, {l2, f2, apex}, roof_colour(11));
        fill(picture, {f2, r2, apex}, roof_colour(6));
    } else if (spec.gable_on_left) {
        // The ridge ends lie above the middles of two opposite wall tops. The far slope is filled
        // first, so the gable and the near slope cover it where they overlap.
        const Point m1{(l2.x + f2.x) / 2, (l2.y + f2.y) / 2 - roof};
        const Point m2{(b2.x + r2.x) / 2, (b2.y + r2.y) / 2 - roof};
        fill(picture, {l2, m1, m2, b2}, roof_colour(9));
        fill(picture, {l2, f2, m1},
             [&](int x, int y) { return shade(spec.wall_ramp, 11 + (noise(x, y, 5) - 0.5) * 2); });
        fill(picture, {f2, r2, m2, m1}, roof_colour(6));
    } else {
        const Point m1{(f2.x + r2.x) / 2, (f2.y + r2.y) / 2 - roof};
        const Point m2{(l2.x + b2.x) / 2, (l2.y + b2.y) / 2 - roof};
        fill(picture, {m2, m1, r2, b2}, roof_colour(5));
        fill(picture, {l2, f2, m1, m2}, roof_colour(11));
        fill(picture, {f2, r2, m1},
             [&](int x, int y) { return shade(spec.wall_ramp, 7 + (noise(x, y, 5) - 0.5) * 2); });
    }
    return picture;
}

Picture tree(unsigned zoom, int kind) {
    const double scale = 1.0 / (1 << zoom);
    const int width = std::max(4, static_cast<int>(40 * scale));
    const int height = std::max(6, static_cast<int>((kind == 0 ? 56 : 64) * scale));
    Picture picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // At least one pixel wide, so that the trunk still covers pixel centres when zoomed far out.
    const double trunk_w = std::max(1.0, 4 * scale);
    fill(picture,
         {{width / 2.0 - trunk_w / 2, height - 1.0},
          {width / 2.0 + trunk_w / 2, height - 1.0},
          {width / 2.0 + trunk_w / 2, height * 0.5},
          {width / 2.0 - trunk_w / 2, height * 0.5}},
         [](int, int) { return shade(kWood, 6); });
    if (kind == 0) {
        fill_ellipse(
            picture, width / 2.0, height * 0.38, width * 0.46, height * 0.34, [&](double dx, double dy) {
                // Brightest up and to the left of the middle, at (-0.4, -0.4), and darker with
                // distance from there.
                const double light = 13 - 5 * std::hypot(dx + 0.4, dy + 0.4);
                return shade(
                    kLeaves,
                    light + (noise(static_cast<int>(dx * 40), static_cast<int>(dy * 40), 3) - 0.5) * 3);
            });
    } else {
        // A fir: three stacked triangles.
        for (int layer = 0; layer < 3; ++layer) {
            // Each layer starts above the bottom of the one before, so no gap shows: they span
            // 0.02 to 0.42, 0.22 to 0.60 and 0.42 to 0.78 of the height.
            const double top = height * (0.02 + 0.2 * layer);
            const double bottom = height * (0.42 + 0.18 * layer);
            const double half = width * (0.28 + 0.1 * layer);
            fill(picture, {{width / 2.0, top}, {width / 2.0 + half, bottom}, {width / 2.0 - half, bottom}},
                 [&](int x, int) { return shade(kLeaves, x < width / 2 ? 10 : 6); });
        }
    }
    return picture;
}

void legs(Picture& picture, double cx, double scale, double side, double stride, double leg_top, double leg_w,
          int height, int back, int front) {
    for (const double offset : {-1.0, 1.0}) {
        // A `side` of 1 or -1 halves the stride. With cx 10, scale 1, stride 2 and side 1, the
        // feet stand at 7.5 and 12.5.
        const double foot = cx + offset * 1.5 * scale + offset * stride * (1 - std::abs(side) * 0.5);
        fill(picture,
             {{cx + offset * scale - leg_w / 2, leg_top},
              {cx + offset * scale + leg_w / 2, leg_top},
              {foot + leg_w / 2, height - 0.5},
              {foot - leg_w / 2, height - 0.5}},
             [&](int, int) { return shade(kWood, offset < 0 ? back : front); });
    }
}

void head(Picture& picture, int direction, double x, double y, double rx, double ry) {
    // These directions show hair only; the others keep hair on the top part, where dy is below
    // -0.3, and show skin beneath.
    const bool facing_away = direction == 0 || direction == 1 || direction == 7;
    fill_ellipse(picture, x, y, rx, ry, [&](double dx, double dy) {
        if (facing_away || dy < -0.3) return shade(kWood, 4 + dx);
        return shade(kSkin, 11 - 3 * dx);
    });
}

}  // namespace halvwrite::paint
