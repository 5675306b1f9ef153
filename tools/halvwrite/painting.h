#pragma once

// The small painter the sample and full-size installations draw their
// sprites with: palette ramps, polygons and ellipses, ground tiles, buildings,
// trees and walkers' limbs, all fixed for every run.

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/halvwrite/sprite_writer.h"

namespace halvwrite::paint {

// Palette ramps: index = ramp × 16 + shade, shade 0 darkest.
enum Ramp : int {
    kGrey = 0,
    kGrassRamp,
    kLeaves,
    kSandRamp,
    kShallow,
    kDeep,
    kStone,
    kPlaster,
    kRoof,
    kWood,
    kSkin,
    kClothBlue,
    kClothRed,
    kClothYellow,
    kFoam,
    kEarthRamp,
};

std::uint8_t shade(int ramp, double level);
// A fixed hash of a pixel position, for texture that is the same on every run.
double noise(int x, int y, int seed);

struct Point {
    double x;
    double y;
};

// Fills a convex polygon; `colour` picks the index of each pixel whose centre
// lies inside.
void fill(Picture& picture, const std::vector<Point>& polygon,
          const std::function<std::uint8_t(int, int)>& colour);
void fill_ellipse(Picture& picture, double cx, double cy, double rx, double ry,
                  const std::function<std::uint8_t(double, double)>& colour);

// The diamond of one ground tile: 64 >> zoom wide, one row less than half as tall.
struct Tile {
    int width;
    int height;
};

Tile tile_size(unsigned zoom);
// Calls paint(u, v, x, y) for each pixel of the tile's diamond, where u runs
// from the north-west edge (-1) to the south-east edge (1) and v from the
// south-west edge (-1) to the north-east edge (1).
Picture ground_tile(unsigned zoom, const std::function<std::uint8_t(double, double, int, int)>& paint);
// Texture coordinates scaled back to zoom 0, so the three zooms look alike.
int at_zoom0(int v, unsigned zoom);
std::uint8_t grass_pixel(double u, double v, int x, int y, unsigned zoom, int seed);
std::uint8_t sand_pixel(double u, int x, int y, unsigned zoom, int seed);
// Waves; `lift` lightens (shallow water) or darkens (deep water) them.
std::uint8_t water_pixel(int x, int y, unsigned zoom, int frame, double lift = 0.0);
// A coast piece of `kind` 0 to 11 (sides, outer and inner corners).
Picture coast_tile(unsigned zoom, int kind);

// A building: a box on an isometric footprint of `tiles` × `tiles` tiles, its
// walls `wall` high (at zoom 0) and a roof; drawn so the footprint's front
// corner touches the picture's bottom.
enum class RoofShape { pyramid, gable };

struct Building {
    int tiles;
    double wall;
    double roof;
    RoofShape shape;
    int wall_ramp;
    int roof_ramp;
    int windows;
    int door = 0;               // the face with the door: 0 left, 1 right, -1 none
    bool gable_on_left = true;  // a gable roof's ridge runs up to the right
    int roof_lightest = 15;     // the lightest shade of the roof's ramp it uses
};

Picture building(unsigned zoom, const Building& spec);
// A leafy tree (kind 0) or a fir (kind 1).
Picture tree(unsigned zoom, int kind);

// A walker's two legs from the hips at `leg_top` down to feet `stride` apart
// along the way, the leg behind in `back` and the one in front in `front`.
void legs(Picture& picture, double cx, double scale, double side, double stride, double leg_top, double leg_w,
          int height, int back, int front);
// A walker's head: hair seen from behind or above, the face otherwise.
void head(Picture& picture, int direction, double x, double y, double rx, double ry);

}  // namespace halvwrite::paint
