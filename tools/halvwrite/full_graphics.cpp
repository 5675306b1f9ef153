/*
 * Draws a large set of map and figure sprites and writes them, with a palette and a cursor
 * library, into an installation folder. Two catalogues, each built once, give out sprite numbers
 * by counting up from the end of the sample's own sprites. The sprite functions then walk the same
 * catalogues in the same order and append one picture per number, so a number finds its picture
 * only while both sides agree on order and count. Map pictures come from the ground, tree and
 * building painters, figures from FigurePainter. The work is repeated for three zooms, and the
 * numbers are shared by all of them.
 */
#include "tools/halvwrite/full_graphics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/halvwrite/output.h"
#include "tools/halvwrite/sample_graphics.h"

namespace halvwrite {

namespace {

using namespace paint;

// One group takes 16 sprites: four kinds with one frame, water with 8 and coast with 4. The 125
// groups therefore fill 2000 sprite numbers.
constexpr std::uint32_t kGroundGroups = 125;  // six kinds each: 750 ground kinds
constexpr std::uint32_t kTrees = 120;
// A lower bound and not an exact size: buildings are added until the count reaches it, and the
// last one may run past it.
constexpr std::uint32_t kMapSprites = 6000;
constexpr double kPi = 3.14159265358979;

// Another frame of a picture: a few of its pixels a shade lighter or darker.
void vary(Picture& picture, int seed) {
    // The palette is treated as ramps of 16 shades, so index % 16 is the shade and the rest the
    // ramp. The same seed gives the same changes, which keeps a frame reproducible.
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::size_t at = std::size_t{y} * picture.width + x;
            // Transparent pixels stay as they are, so the outline is the same in each frame.
            if (picture.opaque[at] == 0) continue;
            const double n = noise(static_cast<int>(x), static_cast<int>(y), seed);
            if (n < 0.92) continue;
            const int shade_now = picture.pixels[at] % 16;
            // The clamp keeps the pixel in its own ramp. Index 37 is shade 5 of its ramp and may
            // become 38 or 36, while 47 is shade 15 and stays 47 when moved up; without the clamp
            // it would become 48, the first shade of the next ramp.
            const int moved = std::clamp(shade_now + (n > 0.96 ? 1 : -1), 0, 15);
            picture.pixels[at] = static_cast<std::uint8_t>(picture.pixels[at] - shade_now + moved);
        }
    }
}

// Draws one frame of a ground kind. The seed makes kinds of the same look differ; the frame
// matters for water and coast alone, which are the looks given more than one frame in
// make_map_catalogue().
Picture ground_picture(unsigned zoom, const FullGround& kind, std::uint32_t frame) {
    const int seed = kind.seed;
    switch (kind.look) {
        case FullGround::Look::grass:
            return ground_tile(
                zoom, [&](double u, double v, int x, int y) { return grass_pixel(u, v, x, y, zoom, seed); });
        case FullGround::Look::sand:
            return ground_tile(
                zoom, [&](double u, double, int x, int y) { return sand_pixel(u, x, y, zoom, seed); });
        case FullGround::Look::earth:
            return ground_tile(zoom, [&](double u, double, int x, int y) {
                const double n = noise(at_zoom0(x, zoom), at_zoom0(y, zoom), seed);
                return shade(kEarthRamp, 9 - u + (n - 0.5) * 3);
            });
        case FullGround::Look::water:
            return ground_tile(zoom, [&](double, double, int x, int y) {
                // The seed shifts the pattern sideways and leaves the frame alone, so two water
                // kinds differ in place but run through the same frame numbers 0 to 7.
                return water_pixel(x + seed, y, zoom, static_cast<int>(frame));
            });
        case FullGround::Look::coast:
            // The seed picks the starting step in a cycle of 12 and the frames go on from there.
            // The coast of group 1 has seed 10, so its four frames are steps 10, 11, 0 and 1.
            return coast_tile(zoom, static_cast<int>((static_cast<std::uint32_t>(seed) + frame) % 12));
        case FullGround::Look::meadow:
            return ground_tile(zoom, [&](double u, double v, int x, int y) {
                const double n = noise(at_zoom0(x, zoom), at_zoom0(y, zoom), seed);
                // Spots of high noise become leaves; the remaining pixels are grass. The grass
                // takes seed + 1 so that it does not follow the noise that placed the leaves.
                if (n > 0.9) return shade(kLeaves, 8 + 4 * n);
                return grass_pixel(u, v, x, y, zoom, seed + 1);
            });
    }
    // Reached only for a look without a case above.
    return Picture{};
}

// The column of a building's picture over one of its tiles, down to that tile's bottom.
Picture building_piece(unsigned zoom, std::uint32_t n, std::uint32_t side, std::uint32_t a, std::uint32_t b,
                       const Picture& whole) {
    // Half the size of a ground tile, which is 64 by 32 pixels at zoom 0, 32 by 16 at zoom 1 and
    // 16 by 8 at zoom 2.
    const std::uint32_t half_w = 32u >> zoom;
    const std::uint32_t half_h = 16u >> zoom;
    unsigned ia = 0, ib = 0;
    // Turns the position (a, b) as seen from `side` into the tile (ia, ib) of the drawn picture,
    // which the two offsets below are measured with.
    building_piece_tile(n, side, a, b, ia, ib);
    // Tiles lie in a diamond: a step in ia goes half a tile right and down, a step in ib half a
    // tile left and down. For n = 2 at zoom 0, tile (0, 0) has left 32 and lower 32, tile (1, 0)
    // left 64 and lower 16, and tile (1, 1) left 32 and lower 0.
    const std::uint32_t left = (ia + n - 1 - ib) * half_w;
    const std::uint32_t lower = (2 * (n - 1) - ia - ib) * half_h;
    // Cuts off the rows below this tile's bottom and keeps everything above. The subtraction is
    // unsigned, so a picture no taller than the part cut off must take the other branch, which
    // leaves a single row.
    const std::uint32_t height = whole.height > lower + 1 ? whole.height - lower : 1;
    Picture out(2 * half_w, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        // The second condition stops at the right edge of the whole picture; past it the index
        // would run into the next row.
        for (std::uint32_t x = 0; x < 2 * half_w && left + x < whole.width; ++x) {
            const std::size_t at = std::size_t{y} * whole.width + left + x;
            if (whole.opaque[at] != 0) out.set(x, y, whole.pixels[at]);
        }
    }
    return out;
}

// Lays out the map sprites after the sample's: ground, then trees, then buildings.
// full_map_sprites() must push the same kinds in the same order with the same frame counts, or
// every later number points at a wrong picture.
FullMapCatalogue make_map_catalogue() {
    FullMapCatalogue c;
    std::uint32_t next = sample_sprites::kCount;
    const FullGround::Look looks[6] = {FullGround::Look::grass, FullGround::Look::sand,
                                       FullGround::Look::earth, FullGround::Look::water,
                                       FullGround::Look::coast, FullGround::Look::meadow};
    for (std::uint32_t g = 0; g < kGroundGroups; ++g) {
        for (std::uint32_t k = 0; k < 6; ++k) {
            FullGround kind;
            kind.gfx = next;
            kind.look = looks[k];
            // These counts set how far `next` moves on and how often ground_picture() is called
            // for the kind.
            kind.frames = kind.look == FullGround::Look::water   ? 8
                          : kind.look == FullGround::Look::coast ? 4
                                                                 : 1;
            // Unique for each kind, from 0 to 749.
            kind.seed = static_cast<int>(g * 6 + k);
            next += kind.frames;
            c.ground.push_back(kind);
        }
    }
    for (std::uint32_t t = 0; t < kTrees; ++t) {
        // Four frames each, with the two tree kinds taking turns.
        c.trees.push_back(FullTree{next, 4, static_cast<int>(t % 2)});
        next += 4;
    }
    // Footprints from one to four tiles, walls and roofs of many heights.
    static constexpr std::uint32_t kTiles[8] = {1, 2, 2, 3, 1, 2, 3, 4};
    static constexpr int kWalls[6] = {kPlaster, kWood, kStone, kPlaster, kStone, kWood};
    static constexpr int kRoofs[5] = {kRoof, kStone, kWood, kClothYellow, kRoof};
    // The lists below have different lengths and the heights different strides, so their
    // combinations change from building to building. The loop tests `next` before adding, so a
    // building is never cut short at the limit.
    for (std::uint32_t k = 0; next < kMapSprites; ++k) {
        FullBuilding b;
        b.gfx = next;
        b.tiles = kTiles[k % 8];
        b.frames = k % 3 == 0 ? 3 : 1;
        b.look.tiles = static_cast<int>(b.tiles);
        // Walls are 18 to 67 high and roofs 14 to 49. For k = 8 the wall is 18 + 56 % 50 = 24 and
        // the roof 14 + 88 % 36 = 30.
        b.look.wall = 18 + static_cast<double>((k * 7) % 50);
        b.look.roof = 14 + static_cast<double>((k * 11) % 36);
        // Every fourth building falls on an entry of kTiles that is 1, so the pyramid roofs stand
        // on the one-tile buildings and the larger ones get gables.
        b.look.shape = k % 4 == 0 ? RoofShape::pyramid : RoofShape::gable;
        b.look.wall_ramp = kWalls[k % 6];
        b.look.roof_ramp = kRoofs[k % 5];
        b.look.windows = 1 + static_cast<int>(k % 4);
        // Four sides, one piece per tile and all of it for each frame: a building of 3 by 3 tiles
        // with 3 frames takes 4 * 9 * 3 = 108 numbers.
        next += 4 * b.tiles * b.tiles * b.frames;
        c.buildings.push_back(b);
    }
    c.count = next;
    return c;
}

// A figure's picture: frame `frame` of animation `anim` in `direction`.
struct FigurePainter {
    // Held by reference, so the figure must outlive the painter. The members are initialised in
    // the order declared here, and width and height need scale to be set before them.
    const FullFigure& figure;
    unsigned zoom;
    double scale;
    int width;
    int height;

    // The size is halved with each zoom step and rounded down, but not below 3 pixels, so that
    // small figures keep something to draw on. A width of 10 at zoom 2 gives 2.5, then 2, and is
    // raised to 3.
    FigurePainter(const FullFigure& f, unsigned z)
        : figure(f),
          zoom(z),
          scale(1.0 / (1 << z)),
          width(std::max(3, static_cast<int>(f.width * scale))),
          height(std::max(3, static_cast<int>(f.height * scale))) {}

    // Picks the painter for the figure's look. The animation number goes to walker() alone; the
    // other looks move by direction and frame, so their animations differ just in length.
    Picture paint(std::uint32_t anim, int direction, std::uint32_t frame) const {
        Picture p(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        // How far the figure faces sideways: 0 for directions 0 and 4, 1 for direction 2 and -1
        // for direction 6. The painters shift heads and stretch bodies with it.
        const double side = std::sin(direction * kPi / 4);
        // Eight frames make a full turn, so movements built on sin or cos repeat after eight
        // frames, and a four-frame animation shows half a turn.
        const double phase = frame * kPi / 4;
        switch (figure.look) {
            case FullFigure::Look::person:
            case FullFigure::Look::worker:
            case FullFigure::Look::juggler:
            case FullFigure::Look::soldier:
                walker(p, anim, direction, side, phase);
                break;
            case FullFigure::Look::rider:
                rider(p, side, phase);
                break;
            case FullFigure::Look::cannon:
                cannon(p, side, phase);
                break;
            case FullFigure::Look::animal:
            case FullFigure::Look::whale:
                animal(p, side, phase);
                break;
            case FullFigure::Look::ship:
                ship(p, direction, phase);
                break;
            case FullFigure::Look::flag:
                // The direction serves as the step of the wave, so the eight directions of a flag
                // are eight steps of its waving.
                flag(p, direction);
                break;
            case FullFigure::Look::bow:
                bow(p, side, phase);
                break;
            case FullFigure::Look::effect:
                // Effect figures have two frames per direction, so direction and frame together
                // count 16 steps: direction 3, frame 1 is step 7.
                effect(p, direction * 2 + static_cast<int>(frame));
                break;
            case FullFigure::Look::shadow:
                fill_ellipse(p, width / 2.0, height / 2.0, width / 2.0, height / 2.0,
                             [](double, double) { return shade(0, 0); });
                break;
            case FullFigure::Look::fish:
                fill_ellipse(p, width / 2.0 + side, height / 2.0, width * 0.45, height * 0.3,
                             [&](double dx, double) { return shade(kShallow, 10 - 3 * dx + frame % 2); });
                break;
            case FullFigure::Look::digit:
                // The remainder keeps the digit inside the ten entries of kSegments.
                digit(p, (direction + static_cast<int>(frame)) % 10);
                break;
        }
        return p;
    }

    void walker(Picture& p, std::uint32_t anim, int direction, double side, double phase) const {
        const double cx = width / 2.0;
        // Animation 0 alone moves the legs; in the others they stand still.
        const double stride = anim == 0 ? std::sin(phase) * 3 * scale : 0.0;
        // Reaches 1 at frame 4 and stays there. The top then sinks from 0.1 to 0.6 of the height,
        // just above leg_top at 0.62, so the body is pressed flat but its height stays above zero.
        const double lean = anim == 2 ? std::min(1.0, phase / kPi) : 0.0;  // falling over
        const double top = height * (0.1 + 0.5 * lean);
        const double leg_top = height * 0.62;
        legs(p, cx, scale, side, stride, leg_top, std::max(1.0, 2.5 * scale), height, 5, 3);
        // A soldier's body is stone-coloured, and the figure's own ramp shows on the tabard, which
        // must be drawn after the body to lie over it.
        const int body_ramp = figure.look == FullFigure::Look::soldier ? kStone : figure.ramp;
        fill_ellipse(
            p, cx, (top + leg_top) / 2 + height * 0.05, width * 0.34, (leg_top - top) * 0.45,
            [&](double dx, double dy) { return shade(body_ramp, 10 - 4 * (dx - side * 0.3) - 2 * dy); });
        if (figure.look == FullFigure::Look::soldier) {
            // The tabard in the colour block's colour.
            fill_ellipse(p, cx, (top + leg_top) / 2 + height * 0.08, width * 0.24, (leg_top - top) * 0.3,
                         [&](double dx, double) { return shade(figure.ramp, 12 - 3 * dx); });
        }
        // Jugglers swing in each of their animations, other walkers in animation 1. A soldier who
        // is not swinging still holds his weapon, at the fixed reach of 0.5 instead of the moving
        // cosine.
        const bool swinging = anim == 1 || figure.look == FullFigure::Look::juggler;
        if (swinging || figure.look == FullFigure::Look::soldier) {
            // A tool, weapon or juggled ball moved by the frame.
            const double reach = (swinging ? std::cos(phase) : 0.5) * width * 0.4;
            const double hand_y = top + height * 0.2;
            fill(p,
                 {{cx, hand_y},
                  {cx + 1, hand_y},
                  {cx + reach + 1, hand_y - height * 0.25},
                  {cx + reach, hand_y - height * 0.25}},
                 [](int, int) { return shade(kStone, 13); });
        }
        // Placed from `top`, so the head sinks together with the body when the figure falls.
        head(p, direction, cx + side * scale, top + height * 0.08, width * 0.2, height * 0.09);
    }

    void rider(Picture& p, double side, double phase) const {
        const double cx = width / 2.0;
        const double hoof = std::sin(phase) * 3 * scale;
        for (int leg = 0; leg < 4; ++leg) {
            // The four legs stand at -1.5, -0.5, 0.5 and 1.5 steps from the middle, and neighbours
            // swing in opposite directions.
            const double x = cx + (leg - 1.5) * width * 0.16 + (leg % 2 == 0 ? hoof : -hoof);
            fill(p,
                 {{x, height * 0.6},
                  {x + 2 * scale + 1, height * 0.6},
                  {x + 2 * scale + 1, height - 0.5},
                  {x, height - 0.5}},
                 [](int, int) { return shade(kWood, 4); });
        }
        // The horse is longest seen from the side: its half width grows from 0.3 to 0.45 of the
        // picture. Drawn after the legs, it covers their upper ends.
        fill_ellipse(p, cx, height * 0.55, width * (0.3 + 0.15 * std::abs(side)), height * 0.14,
                     [&](double dx, double) { return shade(kWood, 9 - 3 * dx); });
        fill_ellipse(p, cx + side * width * 0.3, height * 0.42, width * 0.08, height * 0.1,
                     [](double, double) { return shade(kWood, 7); });
        fill_ellipse(p, cx, height * 0.32, width * 0.12, height * 0.16,
                     [&](double dx, double) { return shade(figure.ramp, 12 - 3 * dx); });
        head(p, 3, cx, height * 0.12, width * 0.08, height * 0.07);
    }

    void cannon(Picture& p, double side, double phase) const {
        const double cx = width / 2.0;
        // The negative half of the sine is cut off, so the barrel kicks in frames 1 to 3 and rests
        // in frames 4 to 7. It moves against the side it faces: at zoom 0, direction 2, frame 2 it
        // lies 3 pixels further left.
        const double recoil = std::max(0.0, std::sin(phase)) * 3 * scale;
        fill(p,
             {{cx - width * 0.35 - side * recoil, height * 0.45},
              {cx + width * 0.35 - side * recoil, height * 0.35},
              {cx + width * 0.35 - side * recoil, height * 0.5},
              {cx - width * 0.35 - side * recoil, height * 0.6}},
             [](int, int) { return shade(kGrey, 5); });
        fill_ellipse(p, cx, height * 0.7, width * 0.12, height * 0.2,
                     [](double dx, double) { return shade(kWood, std::abs(dx) < 0.3 ? 10 : 5); });
        fill_ellipse(p, cx + width * 0.3, height * 0.45, width * 0.1, height * 0.25,
                     [&](double dx, double) { return shade(figure.ramp, 12 - 3 * dx); });
        head(p, 3, cx + width * 0.3, height * 0.15, width * 0.07, height * 0.09);
    }

    void animal(Picture& p, double side, double phase) const {
        const double cx = width / 2.0;
        const bool whale = figure.look == FullFigure::Look::whale;
        // Sea animals share this painter but have no legs, and their body and head sit lower in
        // the picture.
        if (!whale) {
            const double step = std::sin(phase) * 2 * scale;
            for (int leg = 0; leg < 4; ++leg) {
                const double x = cx + (leg - 1.5) * width * 0.15 + (leg % 2 == 0 ? step : -step);
                fill(p,
                     {{x, height * 0.55},
                      {x + std::max(1.0, 2 * scale), height * 0.55},
                      {x + std::max(1.0, 2 * scale), height - 0.5},
                      {x, height - 0.5}},
                     [&](int, int) { return shade(figure.ramp, 4); });
            }
        }
        fill_ellipse(p, cx, height * (whale ? 0.55 : 0.45), width * (0.25 + 0.2 * std::abs(side)),
                     height * 0.22,
                     [&](double dx, double dy) { return shade(figure.ramp, 10 - 3 * dx - 2 * dy); });
        fill_ellipse(p, cx + side * width * 0.32, height * (whale ? 0.5 : 0.3), width * 0.1, height * 0.12,
                     [&](double dx, double) { return shade(figure.ramp, 8 - 2 * dx); });
    }

    void ship(Picture& p, int direction, double phase) const {
        const double cx = width / 2.0;
        const double along = std::abs(std::sin(direction * kPi / 4));
        // Half the hull's length, from 0.2 of the width seen end on to 0.45 seen from the side. A
        // ship 112 wide gives 22.4 and 50.4.
        const double half = width * (0.2 + 0.25 * along);
        const double deck = height * 0.62;
        fill(p,
             {{cx - half, deck},
              {cx + half, deck},
              {cx + half * 0.8, height - 1.0},
              {cx - half * 0.8, height - 1.0}},
             [](int, int y) { return shade(kWood, y % 3 == 0 ? 5 : 8); });
        const double mast = std::max(1.0, 2 * scale);
        fill(p,
             {{cx - mast / 2, height * 0.05},
              {cx + mast / 2, height * 0.05},
              {cx + mast / 2, deck},
              {cx - mast / 2, deck}},
             [](int, int) { return shade(kWood, 4); });
        // Moves just the lower edge of the sails; the upper edge stays fixed, so the cloth seems
        // to fill and slacken.
        const double billow = std::sin(phase) * 2 * scale;
        for (int sail = 0; sail < 2; ++sail) {
            const double y0 = height * (0.1 + 0.25 * sail);
            const double y1 = y0 + height * 0.2;
            const double w = half * (0.9 - 0.2 * sail);
            fill(p, {{cx - w, y0}, {cx + w, y0}, {cx + w + billow, y1}, {cx - w + billow, y1}},
                 [&](int x, int) { return shade(figure.ramp, x < cx ? 14 : 11); });
        }
    }

    void flag(Picture& p, int frame) const {
        fill(p, {{0, 0}, {1.5, 0}, {1.5, height - 0.5}, {0, height - 0.5}},
             [](int, int) { return shade(kWood, 4); });
        // The cloth starts right of the pole. Each column is shifted up or down as a whole, and
        // the wave closes after eight steps.
        for (int x = 2; x < width; ++x) {
            const double wave = std::sin(x * 0.6 + frame * kPi / 4) * height * 0.08;
            for (int y = 0; y < height * 0.6; ++y) {
                const int yy = static_cast<int>(y + wave + height * 0.1);
                // The wave is at most 0.08 of the height against an offset of 0.1, so rows stay
                // inside the picture with these factors. The test matters if they are changed,
                // because a negative row would turn into a huge unsigned one below.
                if (yy < 0 || yy >= height) continue;
                p.set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(yy),
                      shade(figure.ramp, 12 - (x + frame) % 3));
            }
        }
    }

    void bow(Picture& p, double side, double phase) const {
        for (int arc = 0; arc < 3; ++arc) {
            // The three ellipses grow from 0.15 to 0.39 of the width and swell by up to one scaled
            // pixel with the frame; `side` pulls the larger ones further along.
            const double r = width * (0.15 + 0.12 * arc) + std::sin(phase) * scale;
            fill_ellipse(p, width / 2.0 + side * arc * scale, height / 2.0, r, height * 0.25,
                         [&](double dx, double dy) { return shade(kFoam, 10 + 3 * (dx * dx + dy * dy)); });
        }
    }

    void effect(Picture& p, int step) const {
        // The ramp decides between fire and smoke, so giving a smoke figure a red or yellow ramp
        // changes how it is drawn.
        const bool fire = figure.ramp == kClothRed || figure.ramp == kClothYellow;
        for (int puff = 0; puff < 4; ++puff) {
            // The four puffs are a quarter of a life apart and start again at the bottom when
            // their age passes 1. In step 6, puff 3 is at 0.375 + 0.75 = 1.125, which becomes
            // 0.125. Step 16 would equal step 0, so the 16 steps join into a loop.
            const double age = std::fmod(step / 16.0 + puff / 4.0, 1.0);
            const double r = std::max(1.0, width * (0.1 + 0.25 * age));
            // The puff touches the bottom edge at age 0 and nears the top edge as its age nears 1.
            // The radius is part of the sum, so the growing puff stays inside the height.
            const double cy = height - r - age * (height - 2 * r);
            fill_ellipse(p, width / 2.0 + std::sin(age * kPi * 2 + puff) * width * 0.15, cy, r, r,
                         [&](double dx, double dy) {
                             if (fire)
                                 return shade(dx * dx + dy * dy < 0.3 ? kClothYellow : kClothRed,
                                              14 - 4 * age);
                             return shade(figure.ramp, 10 - 3 * age - (dx + dy));
                         });
        }
    }

    // Bit s of a digit's entry switches on bars[s], so the bars must keep the order named below. n
    // must lie between 0 and 9.
    void digit(Picture& p, int n) const {
        // Seven segments: top, upper left, upper right, middle, lower left, lower right, bottom.
        static constexpr std::uint8_t kSegments[10] = {0x77, 0x24, 0x5D, 0x6D, 0x2E,
                                                       0x6B, 0x7B, 0x25, 0x7F, 0x6F};
        // The last column and row; the + 1 in the polygons below carries the bars out to the
        // picture's edge.
        const double w = width - 1.0;
        const double h = height - 1.0;
        const double t = std::max(1.0, 2 * scale);
        const struct {
            double x0, y0, x1, y1;
        } bars[7] = {{0, 0, w, t},         {0, 0, t, h / 2},
                     {w - t, 0, w, h / 2}, {0, h / 2 - t / 2, w, h / 2 + t / 2},
                     {0, h / 2, t, h},     {w - t, h / 2, w, h},
                     {0, h - t, w, h}};
        for (int s = 0; s < 7; ++s) {
            if ((kSegments[n] >> s & 1) == 0) continue;
            const auto& b = bars[s];
            fill(p, {{b.x0, b.y0}, {b.x1 + 1, b.y0}, {b.x1 + 1, b.y1 + 1}, {b.x0, b.y1 + 1}},
                 [](int, int) { return shade(kGrey, 15); });
        }
    }
};

// Ties a sheet number, as FullFigure keeps it, to the file that holds the sheet.
struct SheetFile {
    std::uint8_t sheet;
    const char* name;
};

// The numbers also index `next` in make_figures(), so a sheet 11 would need a longer array there.
constexpr SheetFile kFigureSheets[10] = {
    {1, "SOLDAT.BSH"},  {2, "SHIP.BSH"},    {3, "TRAEGER.BSH"},  {4, "MAEHER.BSH"}, {5, "TIERE.BSH"},
    {6, "EFFEKTE.BSH"}, {7, "NUMBERS.BSH"}, {8, "SCHATTEN.BSH"}, {9, "FISCHE.BSH"}, {10, "GAUKLER.BSH"}};

// The sample's sprites of a figure sheet, which come first in it.
std::vector<SpriteRecord> sample_sheet(std::uint8_t sheet, unsigned zoom) {
    switch (sheet) {
        case 3:
            return sample_carrier_sheet(zoom);
        case 4:
            return sample_mower_sheet(zoom);
        case 6:
            return sample_effects_sheet(zoom);
        case 8:
            return sample_shadow_sheet(zoom);
        case 9:
            return sample_fish_sheet(zoom);
        case 10:
            return sample_juggler_sheet(zoom);
        default:
            // The other sheets hold no sample sprites, so the numbering of their figures starts at
            // 0.
            return {};
    }
}

// Numbers the figures of each sheet in the order of the add() calls. full_figure_sheets() paints
// them in that same order, so moving a call renumbers the figures after it on its sheet.
std::vector<FullFigure> make_figures() {
    using Look = FullFigure::Look;
    std::vector<FullFigure> figures;
    // The first free sprite number of each sheet, indexed by sheet number; entry 0 is unused. It
    // is taken from the sample at zoom 0, so the sample sheets must hold equally many sprites at
    // each zoom.
    std::uint32_t next[11] = {};
    for (const SheetFile& s : kFigureSheets)
        next[s.sheet] = static_cast<std::uint32_t>(sample_sheet(s.sheet, 0).size());
    const auto add = [&](std::string name, std::uint8_t sheet, Look look, std::uint32_t w, std::uint32_t h,
                         int ramp, std::vector<std::uint32_t> anims) {
        FullFigure f{std::move(name), sheet, next[sheet], look, w, h, ramp, std::move(anims)};
        // count() must equal the pictures painted for the figure, eight directions of rotate()
        // frames, or the next figure's number is off. It is read before f is moved into the list.
        next[sheet] += f.count();
        figures.push_back(std::move(f));
    };
    // The four unit families, each in the four players' colour blocks:
    // walking, fighting, dying and standing.
    static constexpr int kBlocks[4] = {kClothRed, kClothBlue, kClothYellow, kGrey};
    const struct {
        const char* name;
        Look look;
        std::uint32_t w, h;
    } families[4] = {{"SOLDAT", Look::soldier, 28, 44},
                     {"KAVALERIE", Look::rider, 48, 48},
                     {"MUSKETIER", Look::soldier, 28, 44},
                     {"KANONIER", Look::cannon, 52, 40}};
    for (const auto& family : families) {
        for (int c = 0; c < 4; ++c) {
            add(std::string(family.name) + std::to_string(c + 1), 1, family.look, family.w, family.h,
                kBlocks[c], {8, 12, 8, 1});
        }
    }
    // Ships and their wrecks, flags, bow waves and a sinking ship.
    for (const char* name : {"HANDEL1", "HANDELD1", "HANDEL2", "HANDELD2", "KRIEG1", "KRIEGD1", "KRIEG2",
                             "KRIEGD2", "HANDLER", "HANDLERD", "PIRAT", "PIRATD", "TRADER1"}) {
        // The names starting with K or P get the larger picture, 128 by 104; the others get 112 by
        // 96.
        const bool war = name[0] == 'K' || name[0] == 'P';
        add(name, 2, Look::ship, war ? 128 : 112, war ? 104 : 96, kPlaster, {4});
    }
    const struct {
        const char* name;
        int ramp;
    } flags[6] = {{"FAHNE1", kClothRed}, {"FAHNE2", kClothBlue}, {"FAHNE3", kClothYellow},
                  {"FAHNE4", kFoam},     {"FAHNEPIRAT", kGrey},  {"FAHNEWEISS", kFoam}};
    for (const auto& f : flags) add(f.name, 2, Look::flag, 18, 22, f.ramp, {1});
    add("BUGH", 2, Look::bow, 48, 24, kFoam, {4});
    add("BUGP", 2, Look::bow, 56, 28, kFoam, {4});
    add("UNTERGANG", 2, Look::ship, 112, 96, kPlaster, {8});
    // Animals on land and at sea.
    add("RIND", 5, Look::animal, 40, 30, kWood, {8, 8, 8});
    add("HIRSCH", 5, Look::animal, 36, 34, kEarthRamp, {8, 8, 8});
    add("ANTILOPE", 5, Look::animal, 36, 32, kSandRamp, {8, 8, 8});
    add("PACKESEL", 5, Look::animal, 36, 32, kGrey, {8, 8, 8});
    add("WAL", 5, Look::whale, 96, 48, kDeep, {8, 8, 8});
    add("DELPHIN", 5, Look::whale, 48, 24, kShallow, {8, 8, 8});
    add("KRAKE", 5, Look::whale, 40, 40, kClothRed, {8, 8, 8});
    // Walkers of the towns: walking, carrying and standing.
    const struct {
        const char* name;
        int ramp;
    } people[12] = {
        {"ARZT", kFoam},      {"LOESCH", kClothRed},      {"RAEUBER", kGrey},     {"ADELWEIBL", kClothYellow},
        {"ADEL", kClothBlue}, {"ALTER", kWood},           {"FRAU", kClothRed},    {"PASSANT", kPlaster},
        {"VETERAN", kStone},  {"KINDREIF", kClothYellow}, {"PILGER", kEarthRamp}, {"FLEISCHER", kFoam}};
    for (const auto& person : people) add(person.name, 3, Look::person, 20, 38, person.ramp, {8, 12, 4});
    // Workers at their work.
    for (const char* name : {"PFLUECKER", "PFLUECKER2", "HOLZFAELLER", "STEINKLOPFER", "JAEGER"}) {
        add(name, 4, Look::worker, 28, 40, kWood, {8, 12});
    }
    // Smoke, fire, shots and the flags over buildings.
    for (const char* name : {"RAUCHBAECK", "RAUCHSCHMELZ", "RAUCHWERKZEUG", "RAUCHGOLD", "RAUCHSCHWERT",
                             "RAUCHMUSKET", "RAUCHKANONEN", "VULKAN", "SENSENMANN", "SHIPSUNK"}) {
        // The grey ramp makes effect() draw smoke; the red one in the next group makes it draw
        // fire.
        add(name, 6, Look::effect, 32, 56, kGrey, {2});
    }
    for (const char* name : {"BRANDMARKT", "TREFFMUS", "TREFFKAN1", "TREFFKAN2", "KANONSHOT1", "KANONSHOT2",
                             "KANONSHOTTURM", "KANONSHOTTURM2", "VULKANFIRE1", "SHOWEISEN", "SHOWGOLD"}) {
        add(name, 6, Look::effect, 48, 48, kClothRed, {2});
    }
    for (const char* name : {"FAHNEMARKT", "FAHNEKONTOR1", "FAHNEKONTOR2", "FAHNEKONTOR3", "FAHNEKONTOR4",
                             "FAHNETURM1", "FAHNETURM2", "FAHNETURM3", "SCHILD"}) {
        add(name, 6, Look::flag, 20, 28, kClothBlue, {2});
    }
    add("SCHATTENLANG", 8, Look::shadow, 40, 16, 0, {16});
    add("", 9, Look::fish, 16, 10, kShallow, {16});
    add("GAUKLER1", 10, Look::juggler, 24, 40, kClothYellow, {12, 12});
    add("GAUKLER2", 10, Look::juggler, 24, 40, kClothRed, {12, 12});
    // Twelve groups of eight pictures, one per direction, each showing the direction's number as
    // its digit.
    for (int group = 0; group < 12; ++group) add("", 7, Look::digit, 10, 12, 0, {1});
    return figures;
}

}  // namespace

std::uint32_t FullFigure::rotate() const {
    // The number of frames in one direction over all animations, and so the distance from one
    // direction's first sprite to the next one's. Animations of 8, 12, 8 and 1 frames give 29.
    return std::accumulate(anims.begin(), anims.end(), 0u);
}

const FullMapCatalogue& full_map_catalogue() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const FullMapCatalogue catalogue = make_map_catalogue();
    return catalogue;
}

std::vector<SpriteRecord> full_map_sprites(unsigned zoom) {
    const FullMapCatalogue& c = full_map_catalogue();
    // These must number exactly sample_sprites::kCount, where the catalogue starts counting.
    std::vector<SpriteRecord> sprites = sample_map_sprites(zoom);
    sprites.reserve(c.count);
    for (const FullGround& kind : c.ground) {
        for (std::uint32_t f = 0; f < kind.frames; ++f)
            sprites.push_back(encode_rle8(ground_picture(zoom, kind, f)));
    }
    for (const FullTree& t : c.trees) {
        for (std::uint32_t f = 0; f < t.frames; ++f) {
            Picture picture = tree(zoom, t.kind);
            // Each frame is varied, the first one too. The seed is the sprite's own number, so
            // trees of the same kind do not look alike, and it is the same at each zoom.
            vary(picture, static_cast<int>(t.gfx + f));
            sprites.push_back(encode_rle8(picture));
        }
    }
    for (const FullBuilding& b : c.buildings) {
        for (std::uint32_t f = 0; f < b.frames; ++f) {
            for (std::uint32_t side = 0; side < 4; ++side) {
                Building look = b.look;
                look.gable_on_left = side % 2 == 0;
                look.door = side == 0 ? 0 : side == 3 ? 1 : -1;
                Picture whole = building(zoom, look);
                // Frame 0 stays as drawn. Later frames are varied before the cutting, because
                // neighbouring pieces share columns and would disagree there if varied one by one.
                if (f > 0) vary(whole, static_cast<int>(b.gfx + f));
                for (std::uint32_t bb = 0; bb < b.tiles; ++bb) {
                    for (std::uint32_t a = 0; a < b.tiles; ++a) {
                        // `a` runs fastest, then bb, side and frame. Counted from the building's
                        // first number, the piece is at ((f * 4 + side) * n + bb) * n + a: for n =
                        // 2, frame 0, side 1, a = 1 and bb = 1 that is 7.
                        sprites.push_back(encode_rle8(building_piece(zoom, b.tiles, side, a, bb, whole)));
                    }
                }
            }
        }
    }
    return sprites;
}

const std::vector<FullFigure>& full_figures() {
    static const std::vector<FullFigure> figures = make_figures();
    return figures;
}

std::vector<std::pair<std::string, std::vector<SpriteRecord>>> full_figure_sheets(unsigned zoom) {
    std::vector<std::pair<std::string, std::vector<SpriteRecord>>> sheets;
    for (const SheetFile& s : kFigureSheets) {
        std::vector<SpriteRecord> sprites = sample_sheet(s.sheet, zoom);
        for (const FullFigure& f : full_figures()) {
            if (f.sheet != s.sheet) continue;
            const FigurePainter painter(f, zoom);
            // Direction is outermost, then animation, then frame. With animations of 8, 12, 8 and
            // 1 frames, frame 3 of animation 1 in direction 2 lies 2 * 29 + 8 + 3 = 69 sprites
            // after the figure's first.
            for (int direction = 0; direction < 8; ++direction) {
                for (std::uint32_t anim = 0; anim < f.anims.size(); ++anim) {
                    for (std::uint32_t frame = 0; frame < f.anims[anim]; ++frame) {
                        sprites.push_back(encode_rle8(painter.paint(anim, direction, frame)));
                    }
                }
            }
        }
        sheets.emplace_back(s.name, std::move(sprites));
    }
    return sheets;
}

halvkit::core::Result<halvkit::core::Ok> write_full_graphics(const std::filesystem::path& root) {
    HALVKIT_TRY(std::ignore, write_tree_file(root, "TOOLGFX/STADTFLD.COL", palette_file(sample_palette())));
    HALVKIT_TRY(std::ignore, write_tree_file(root, "LANGUAGE.DLL", sample_cursor_dll()));
    // The index is the zoom: full size in GFX, half in MGFX and a quarter in SGFX. Each folder
    // gets the same file names with the same sprite numbers.
    const char* folders[3] = {"GFX/", "MGFX/", "SGFX/"};
    for (unsigned zoom = 0; zoom < 3; ++zoom) {
        HALVKIT_TRY(std::ignore, write_tree_file(root, std::string(folders[zoom]) + "STADTFLD.BSH",
                                                 sprite_sheet_file(full_map_sprites(zoom))));
        for (const auto& [name, sprites] : full_figure_sheets(zoom)) {
            HALVKIT_TRY(std::ignore,
                        write_tree_file(root, std::string(folders[zoom]) + name, sprite_sheet_file(sprites)));
        }
    }
    return halvkit::core::Ok{};
}

}  // namespace halvwrite
