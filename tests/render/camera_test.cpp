#include "render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tr = tavro::render;
namespace ts = tavro::sim;

namespace {

constexpr tr::Zoom kZooms[] = {tr::Zoom::large, tr::Zoom::medium, tr::Zoom::small};

tr::WorldView view_of(tr::Zoom zoom, std::uint8_t rotation, std::uint32_t w, std::uint32_t h) {
    return tr::WorldView{zoom, rotation, w, h};
}

// The rotated frame coordinates of a world pixel, from the formulas.
void frame_of_pixel(const tr::WorldView& view, double px, double py, double& a, double& b) {
    const double hw = (64 >> static_cast<int>(view.zoom)) * 0.5;
    const double hh = (32 >> static_cast<int>(view.zoom)) * 0.5;
    const double big_b = (view.rotation & 1) != 0 ? view.width : view.height;
    const double u = px / hw;
    const double v = py / hh;
    a = (u + v - big_b) / 2.0;
    b = (v - u + big_b) / 2.0;
}

}  // namespace

TEST(WorldCoordinates, TheLargeWorldsFirstTileAndSize) {
    const tr::WorldView view = view_of(tr::Zoom::large, 0, 500, 350);
    std::int64_t px = 0;
    std::int64_t py = 0;
    tr::world_tile_center(view, 0, 0, px, py);
    EXPECT_EQ(px, 11200);
    EXPECT_EQ(py, 16);
    std::int64_t w = 0;
    std::int64_t h = 0;
    tr::world_pixel_size(view, w, h);
    EXPECT_EQ(w, 27200);
    EXPECT_EQ(h, 13600);
    // The other levels halve it, rotations keep it.
    tr::world_pixel_size(view_of(tr::Zoom::small, 3, 500, 350), w, h);
    EXPECT_EQ(w, 6800);
    EXPECT_EQ(h, 3400);
}

TEST(WorldCoordinates, TilesAndPointsSurviveTheRoundTripAtEveryZoomAndRotation) {
    struct World {
        std::uint32_t w;
        std::uint32_t h;
        std::vector<tr::TilePos> tiles;
    };
    std::vector<World> worlds;
    World small{7, 5, {}};
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) small.tiles.push_back({x, y});
    }
    worlds.push_back(small);
    worlds.push_back(World{4096, 4096, {{0, 0}, {4095, 0}, {0, 4095}, {4095, 4095}}});
    for (const World& world : worlds) {
        for (tr::Zoom zoom : kZooms) {
            for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
                const tr::WorldView view = view_of(zoom, rotation, world.w, world.h);
                for (const tr::TilePos& tile : world.tiles) {
                    SCOPED_TRACE(testing::Message()
                                 << world.w << "x" << world.h << " zoom " << static_cast<int>(zoom)
                                 << " rotation " << static_cast<int>(rotation) << " tile " << tile.x << ","
                                 << tile.y);
                    std::int64_t px = 0;
                    std::int64_t py = 0;
                    tr::world_tile_center(view, tile.x, tile.y, px, py);
                    EXPECT_EQ(tr::world_tile_at(view, static_cast<double>(px), static_cast<double>(py)),
                              tile);
                    const double x = tile.x + 0.25;
                    const double y = tile.y + 0.625;
                    const tr::Point pixel = tr::world_pixel_of(view, x, y);
                    const tr::Point back = tr::world_point_at(view, pixel.x, pixel.y);
                    EXPECT_NEAR(back.x, x, 1e-9);
                    EXPECT_NEAR(back.y, y, 1e-9);
                    EXPECT_EQ(tr::world_tile_at(view, pixel.x, pixel.y), tile);
                }
            }
        }
    }
}

TEST(WorldCoordinates, PixelsOutsideTheDiamondHitNoTile) {
    const tr::WorldView view = view_of(tr::Zoom::large, 0, 7, 5);
    // The diamond of 7 × 5 tiles at zoom 0 spans 384 × 192 pixels, top corner at (160, 0).
    struct Case {
        const char* name;
        double px;
        double py;
    };
    const Case cases[] = {
        {"left of it", -1.0, 80.0},  {"right of it", 385.0, 112.0}, {"above it", 160.0, -0.5},
        {"below it", 224.0, 192.5},  {"a is -0.5", 80.0, 24.0},  // (5 - 0.5 - 2) × 32, (-0.5 + 2) × 16
        {"b is -0.25", 264.0, 44.0},                             // (5 + 3 + 0.25) × 32, (3 - 0.25) × 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double a = 0.0;
        double b = 0.0;
        frame_of_pixel(view, c.px, c.py, a, b);
        EXPECT_TRUE(a < 0.0 || b < 0.0 || a >= 7.0 || b >= 5.0) << a << " " << b;
        EXPECT_FALSE(tr::world_tile_at(view, c.px, c.py).has_value());
    }
    // Just inside the top corner.
    EXPECT_EQ(tr::world_tile_at(view, 160.0, 0.5), (tr::TilePos{0, 0}));
}

TEST(WorldCoordinates, FarAndNonFinitePixelsHitNoTileAndAskNoLift) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {nan, inf, -inf, 1e300, -1e300, 3.5e10};
    int lifts = 0;
    const tr::TileLift lift = [&lifts](tr::TilePos) {
        ++lifts;
        return 0;
    };
    for (tr::Zoom zoom : kZooms) {
        for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
            const tr::WorldView view = view_of(zoom, rotation, 4096, 4096);
            for (double v : values) {
                for (double other : {v, 100.0}) {
                    SCOPED_TRACE(testing::Message() << v << " " << other);
                    EXPECT_FALSE(tr::world_tile_at(view, v, other).has_value());
                    EXPECT_FALSE(tr::world_tile_at(view, other, v).has_value());
                    EXPECT_FALSE(tr::world_ground_tile_at(view, v, other, 64, lift).has_value());
                    EXPECT_FALSE(tr::world_ground_tile_at(view, other, v, 64, lift).has_value());
                }
            }
        }
    }
    EXPECT_EQ(lifts, 0);

    tr::Camera camera;
    camera.set_world_size(500, 350);
    camera.center_on({250, 175});
    const double cx = camera.center_x;
    const double cy = camera.center_y;
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(camera.tile_at_screen(v, 10.0).has_value());
        EXPECT_FALSE(camera.ground_tile_at_screen(10.0, v, lift).has_value());
        if (!std::isfinite(v)) {
            camera.scroll(v, 0.0);
            camera.scroll(0.0, v);
            camera.place(v, 0.0, 0.0, 0.0);
            camera.place(0.0, 0.0, 0.0, v);
            EXPECT_EQ(camera.center_x, cx);
            EXPECT_EQ(camera.center_y, cy);
        }
    }
    EXPECT_EQ(lifts, 0);
    // A huge but finite drag ends on the world's border.
    camera.scroll(1e300, 0.0);
    EXPECT_TRUE(std::isfinite(camera.center_x));
    EXPECT_TRUE(std::isfinite(camera.center_y));
}

TEST(WorldCoordinates, RaisedTilesArePickedWhereTheirPictureIs) {
    const tr::WorldView view = view_of(tr::Zoom::large, 0, 7, 5);
    const auto lifted = [](tr::TilePos raised, std::int32_t by) {
        return [raised, by](tr::TilePos t) { return t == raised ? by : 0; };
    };
    struct Case {
        const char* name;
        tr::TilePos raised;
        std::int32_t lift;
        double px;
        double py;
        std::optional<tr::TilePos> flat;
        std::optional<tr::TilePos> picked;
    };
    // Tile (3, 2) has its centre at (192, 96); raised by 32 it shows at (192, 64), over tile (2, 1).
    const Case cases[] = {
        {"raised tile in front", {3, 2}, 32, 192.0, 64.0, tr::TilePos{2, 1}, tr::TilePos{3, 2}},
        {"not raised enough", {3, 2}, 8, 192.0, 64.0, tr::TilePos{2, 1}, tr::TilePos{2, 1}},
        {"nothing raised", {6, 4}, 0, 192.0, 96.0, tr::TilePos{3, 2}, tr::TilePos{3, 2}},
        // Tile (0, 0) raised by 32 shows above the world's top corner.
        {"above the world", {0, 0}, 32, 160.0, -16.0, std::nullopt, tr::TilePos{0, 0}},
        {"below the world", {0, 0}, 0, 224.0, 200.0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tr::world_tile_at(view, c.px, c.py), c.flat);
        EXPECT_EQ(tr::world_ground_tile_at(view, c.px, c.py, 64, lifted(c.raised, c.lift)), c.picked);
    }
    // The camera looks up to one tile height: 64 >> zoom.
    tr::Camera camera;
    camera.set_world_size(7, 5);
    camera.place(192.0, 64.0, 320.0, 240.0);
    EXPECT_EQ(camera.ground_tile_at_screen(320.0, 240.0, lifted({3, 2}, 32)), (tr::TilePos{3, 2}));
    EXPECT_EQ(camera.tile_at_screen(320.0, 240.0), (tr::TilePos{2, 1}));
}

TEST(WorldCoordinates, ConversionsOfZoomScaleAndPixelFactor) {
    struct MagnificationCase {
        double m;
        tr::Zoom zoom;
        double scale;
    };
    const MagnificationCase magnifications[] = {
        {0.5, tr::Zoom::medium, 1.0},
        {0.1, tr::Zoom::small, 0.8},
        {100.0, tr::Zoom::large, 8.0},
        {std::numeric_limits<double>::quiet_NaN(), tr::Zoom::large, 1.0},
        {std::numeric_limits<double>::infinity(), tr::Zoom::large, 1.0},
        {0.75, tr::Zoom::large, 0.75},
        {0.375, tr::Zoom::medium, 0.75},
        {0.3, tr::Zoom::small, 1.2},
        {2.5, tr::Zoom::large, 2.5},
    };
    for (const MagnificationCase& c : magnifications) {
        SCOPED_TRACE(c.m);
        const tr::ZoomScale z = tr::zoom_for_magnification(c.m);
        EXPECT_EQ(z.zoom, c.zoom);
        EXPECT_DOUBLE_EQ(z.scale, c.scale);
    }

    struct WholeCase {
        double s;
        bool whole;
    };
    const WholeCase wholes[] = {{2.0000001, true}, {0.999999999, false}, {1.0, true},
                                {2.5, false},      {3.000002, false},    {std::nan(""), false}};
    for (const WholeCase& c : wholes) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(tr::whole_scale(c.s), c.whole);
    }

    struct FactorCase {
        double f;
        std::int32_t max;
        std::int32_t factor;
    };
    const FactorCase factors[] = {{1.0, 4, 1},          {1.5, 4, 2},
                                  {2.4, 4, 2},          {3.6, 3, 3},
                                  {100.0, 99, 64},      {0.3, 4, 1},
                                  {2.0, 1, 1},          {2.0, -5, 1},
                                  {std::nan(""), 8, 1}, {std::numeric_limits<double>::infinity(), 8, 1}};
    for (const FactorCase& c : factors) {
        SCOPED_TRACE(testing::Message() << c.f << " max " << c.max);
        EXPECT_EQ(tr::pixel_scale_for(c.f, c.max), c.factor);
    }
}

TEST(Camera, DragsFarOutsideEndOnTheDiamondsBorder) {
    std::mt19937 random(1719);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        for (tr::Zoom zoom : kZooms) {
            tr::Camera camera;
            camera.view.zoom = zoom;
            camera.view.rotation = rotation;
            camera.set_world_size(7, 5);
            const double big_a = (rotation & 1) != 0 ? 5.0 : 7.0;
            const double big_b = (rotation & 1) != 0 ? 7.0 : 5.0;
            for (int drag = 0; drag < 50; ++drag) {
                camera.center_on({3, 2});
                const double t = angle(random);
                camera.scroll(1e6 * std::cos(t), 1e6 * std::sin(t));
                double a = 0.0;
                double b = 0.0;
                frame_of_pixel(camera.view, camera.center_x, camera.center_y, a, b);
                SCOPED_TRACE(testing::Message()
                             << "rotation " << int{rotation} << " angle " << t << ": " << a << ", " << b);
                EXPECT_GE(a, -1e-9);
                EXPECT_LE(a, big_a + 1e-9);
                EXPECT_GE(b, -1e-9);
                EXPECT_LE(b, big_b + 1e-9);
                const bool on_border = std::fabs(a) < 1e-9 || std::fabs(a - big_a) < 1e-9 ||
                                       std::fabs(b) < 1e-9 || std::fabs(b - big_b) < 1e-9;
                EXPECT_TRUE(on_border);
            }
        }
    }
    // place does not clamp; the next clamped step pulls the centre back.
    tr::Camera camera;
    camera.set_world_size(7, 5);
    camera.place(-5000.0, -5000.0, 320.0, 240.0);
    EXPECT_EQ(camera.center_x, -5000.0);
    camera.scroll(0.0, 0.0);
    double a = 0.0;
    double b = 0.0;
    frame_of_pixel(camera.view, camera.center_x, camera.center_y, a, b);
    EXPECT_NEAR(a, 0.0, 1e-9);
    EXPECT_GE(b, -1e-9);
}

TEST(Camera, ScreenSizesScalesViewportAndOrigin) {
    tr::Camera camera;
    camera.set_world_size(0, 0);
    EXPECT_EQ(camera.view.width, 1u);
    EXPECT_EQ(camera.view.height, 1u);
    camera.set_world_size(500, 350);
    camera.set_screen(1, -3, 100.0);
    EXPECT_EQ(camera.screen_width, 1);
    EXPECT_EQ(camera.screen_height, 1);
    EXPECT_EQ(camera.scale, 8.0);
    camera.set_screen(800, 600, std::nan(""));
    EXPECT_EQ(camera.scale, 1.0);
    camera.set_screen(800, 600, 0.1);
    EXPECT_EQ(camera.scale, 0.5);

    camera.set_screen(801, 600, 1.5);
    camera.center_on({250, 175});
    camera.view.zoom = tr::Zoom::large;
    EXPECT_DOUBLE_EQ(camera.magnification(), 1.5);
    const tr::Viewport v = camera.viewport();
    EXPECT_EQ(v.x, static_cast<std::int32_t>(std::floor(camera.center_x - 801 / 3.0)));
    EXPECT_EQ(v.y, static_cast<std::int32_t>(std::floor(camera.center_y - 600 / 3.0)));
    EXPECT_EQ(v.width, 535);  // ceil(534) + 1
    EXPECT_EQ(v.height, 401);

    double ox = 0.0;
    double oy = 0.0;
    camera.screen_origin(ox, oy);
    EXPECT_DOUBLE_EQ(ox, camera.center_x * 1.5 - 400.5);
    camera.set_scale(2.0, 400.0, 300.0);
    camera.screen_origin(ox, oy);
    EXPECT_EQ(ox, std::round(camera.center_x * 2.0 - 400.5));

    double sx = 0.0;
    double sy = 0.0;
    double wx = 0.0;
    double wy = 0.0;
    camera.screen_to_world(123.0, 456.0, wx, wy);
    camera.world_to_screen(wx, wy, sx, sy);
    EXPECT_DOUBLE_EQ(sx, 123.0);
    EXPECT_DOUBLE_EQ(sy, 456.0);
}

TEST(Camera, RenderPlanIsDirectAtWholeScalesAndPicksTheLargestFittingCanvas) {
    tr::Camera camera;
    camera.set_world_size(500, 350);
    camera.center_on({200, 100});
    camera.set_screen(640, 480, 2.0);
    const tr::RenderPlan direct = camera.render_plan(0, 0);
    EXPECT_TRUE(direct.direct);
    EXPECT_EQ(direct.factor, 2);
    EXPECT_EQ(direct.x, static_cast<std::int32_t>(std::round(camera.center_x * 2.0 - 320.0)));
    EXPECT_EQ(direct.y, static_cast<std::int32_t>(std::round(camera.center_y * 2.0 - 240.0)));
    EXPECT_EQ(direct.width, 640);
    EXPECT_EQ(direct.height, 480);
    EXPECT_EQ(direct.offset_x, 0.0);
    EXPECT_EQ(direct.canvas_scale, 1.0);

    camera.set_screen(640, 480, 2.5);
    const auto canvas = [](int n, std::int64_t& w, std::int64_t& h) {
        const double k = 2.5 / n;
        w = static_cast<std::int64_t>(std::ceil(640 / k)) + 2;
        h = static_cast<std::int64_t>(std::ceil(480 / k)) + 2;
    };
    std::int64_t w3 = 0;
    std::int64_t h3 = 0;
    std::int64_t w2 = 0;
    std::int64_t h2 = 0;
    std::int64_t w1 = 0;
    std::int64_t h1 = 0;
    canvas(3, w3, h3);
    canvas(2, w2, h2);
    canvas(1, w1, h1);
    struct Case {
        const char* name;
        std::int64_t budget;
        std::int32_t max_side;
        std::int32_t factor;
    };
    const Case cases[] = {
        {"no limits", 0, 0, 3},
        {"budget fits 3", w3 * h3, 0, 3},
        {"budget one short of 3", w3 * h3 - 1, 0, 2},
        {"budget fits only 1", w2 * h2 - 1, 0, 1},
        {"nothing fits the budget", 10, 0, 1},
        {"side fits 3", 0, static_cast<std::int32_t>(w3), 3},
        {"side fits 2", 0, static_cast<std::int32_t>(w3 - 1), 2},
        {"side fits 1", 0, static_cast<std::int32_t>(w1), 1},
        {"budget 3 but side 2", w3 * h3, static_cast<std::int32_t>(w2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tr::RenderPlan plan = camera.render_plan(c.budget, c.max_side);
        EXPECT_FALSE(plan.direct);
        EXPECT_EQ(plan.factor, c.factor);
        const double k = 2.5 / c.factor;
        EXPECT_DOUBLE_EQ(plan.canvas_scale, k);
        std::int64_t w = 0;
        std::int64_t h = 0;
        canvas(c.factor, w, h);
        EXPECT_EQ(plan.width, w);
        EXPECT_EQ(plan.height, h);
        const double ox = camera.center_x * 2.5 - 320.0;
        const double oy = camera.center_y * 2.5 - 240.0;
        EXPECT_EQ(plan.x, static_cast<std::int32_t>(std::floor(ox / k)));
        EXPECT_EQ(plan.y, static_cast<std::int32_t>(std::floor(oy / k)));
        EXPECT_DOUBLE_EQ(plan.offset_x, plan.x * k - ox);
        EXPECT_LE(plan.offset_x, 0.0);
        EXPECT_GT(plan.offset_x, -k);
        EXPECT_LE(plan.offset_y, 0.0);
    }
    // A canvas is drawn at the scale rounded up, and at least at factor 1.
    camera.set_screen(640, 480, 1.5);
    EXPECT_EQ(camera.render_plan(0, 0).factor, 2);
    camera.set_screen(640, 480, 0.75);
    EXPECT_EQ(camera.render_plan(0, 0).factor, 1);
}

TEST(Camera, ZoomAndTurnKeepTheTileUnderThePoint) {
    const double sx = 211.0;
    const double sy = 157.0;
    for (std::uint8_t rotation = 0; rotation < 4; ++rotation) {
        for (tr::Zoom from : kZooms) {
            for (tr::Zoom to : kZooms) {
                SCOPED_TRACE(testing::Message()
                             << "rotation " << int{rotation} << " zoom " << int(from) << "→" << int(to));
                tr::Camera camera;
                camera.view.zoom = from;
                camera.view.rotation = rotation;
                camera.set_world_size(500, 350);
                camera.set_screen(640, 480, 1.25);
                camera.center_on({240, 170});
                double px = 0.0;
                double py = 0.0;
                camera.screen_to_world(sx, sy, px, py);
                const auto tile = camera.tile_at_screen(sx, sy);
                ASSERT_TRUE(tile.has_value());
                std::int64_t cx = 0;
                std::int64_t cy = 0;
                tr::world_tile_center(camera.view, tile->x, tile->y, cx, cy);
                const double spot_x = (px - cx) / (64 >> static_cast<int>(from));
                const double spot_y = (py - cy) / (32 >> static_cast<int>(from));

                camera.set_zoom(to, sx, sy);
                EXPECT_EQ(camera.view.zoom, to);
                EXPECT_EQ(camera.tile_at_screen(sx, sy), tile);
                camera.screen_to_world(sx, sy, px, py);
                tr::world_tile_center(camera.view, tile->x, tile->y, cx, cy);
                EXPECT_NEAR((px - cx) / (64 >> static_cast<int>(to)), spot_x, 1e-9);
                EXPECT_NEAR((py - cy) / (32 >> static_cast<int>(to)), spot_y, 1e-9);
            }
            for (std::uint8_t turn = 0; turn < 4; ++turn) {
                SCOPED_TRACE(testing::Message() << "rotation " << int{rotation} << "→" << int{turn});
                tr::Camera camera;
                camera.view.zoom = from;
                camera.view.rotation = rotation;
                camera.set_world_size(500, 350);
                camera.center_on({240, 170});
                double px = 0.0;
                double py = 0.0;
                camera.screen_to_world(sx, sy, px, py);
                const auto tile = camera.tile_at_screen(sx, sy);
                ASSERT_TRUE(tile.has_value());
                camera.set_rotation(static_cast<std::uint8_t>(turn + 4), sx, sy);
                EXPECT_EQ(camera.view.rotation, turn);
                EXPECT_EQ(camera.tile_at_screen(sx, sy), tile);
                double qx = 0.0;
                double qy = 0.0;
                camera.screen_to_world(sx, sy, qx, qy);
                if (turn == rotation) {
                    // The same rotation keeps the exact spot.
                    EXPECT_NEAR(qx, px, 1e-9);
                    EXPECT_NEAR(qy, py, 1e-9);
                } else {
                    std::int64_t cx = 0;
                    std::int64_t cy = 0;
                    tr::world_tile_center(camera.view, tile->x, tile->y, cx, cy);
                    EXPECT_NEAR(qx, static_cast<double>(cx), 1e-9);
                    EXPECT_NEAR(qy, static_cast<double>(cy), 1e-9);
                }
            }
        }
    }
}

TEST(Camera, ZoomAroundAPointOutsideTheWorldScalesTheCentre) {
    tr::Camera camera;
    camera.set_world_size(500, 350);
    camera.center_on({250, 175});
    const double x0 = camera.center_x;
    const double y0 = camera.center_y;
    camera.set_zoom(tr::Zoom::medium, -1e6, -1e6);
    EXPECT_EQ(camera.center_x, x0 * 0.5);
    EXPECT_EQ(camera.center_y, y0 * 0.5);
    camera.set_zoom(tr::Zoom::small, -1e6, -1e6);
    EXPECT_EQ(camera.center_x, x0 * 0.25);
    camera.set_zoom(tr::Zoom::large, -1e6, -1e6);
    EXPECT_EQ(camera.center_x, x0);
    EXPECT_EQ(camera.center_y, y0);
}

TEST(Camera, ScaleAndMagnificationKeepThePointsSpot) {
    tr::Camera camera;
    camera.set_world_size(500, 350);
    camera.center_on({250, 175});
    const double sx = 100.0;
    const double sy = 380.0;
    const tr::Point before = camera.point_at_screen(sx, sy);
    camera.set_scale(3.0, sx, sy);
    EXPECT_EQ(camera.scale, 3.0);
    tr::Point after = camera.point_at_screen(sx, sy);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);

    // 0.3 is zoom 2 at scale 1.2: another level, the same world point.
    camera.set_magnification(0.3, sx, sy);
    EXPECT_EQ(camera.view.zoom, tr::Zoom::small);
    EXPECT_DOUBLE_EQ(camera.scale, 1.2);
    after = camera.point_at_screen(sx, sy);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    camera.set_magnification(0.25, sx, sy);
    EXPECT_EQ(camera.view.zoom, tr::Zoom::small);
    EXPECT_DOUBLE_EQ(camera.scale, 1.0);
    EXPECT_DOUBLE_EQ(camera.magnification(), 0.25);
}

TEST(TileElevation, LiftOfBuildingsGroundAndSea) {
    namespace fx = ts::fixture;
    fx::TableBuilder builder;
    tavro::assets::BuildingType grass;
    grass.id = fx::kGrass;
    grass.pos_offset = 0;
    builder.add(grass);
    tavro::assets::BuildingType tower;
    tower.id = fx::kHouse;
    tower.kind = 3;
    tower.pos_offset = 40;
    builder.add(tower);
    tavro::assets::BuildingType sea;
    sea.id = fx::kSea;
    sea.kind = fx::kKindSea;
    sea.pos_offset = -10;
    builder.add(sea);
    tavro::assets::BuildingTable table = builder.table;
    table.sea_resource = 2;

    ts::World world(10, 10);
    ts::WorldIsland island = fx::make_island(1, 2, 2, 3, 3, table.by_id(fx::kGrass));
    ASSERT_TRUE(island.map.place(*table.by_id(fx::kHouse), 1, 1, 0, 0, 0, 255).ok());
    ts::WorldIsland::set_player_flag(island.explored, 0);
    ASSERT_TRUE(world.add_island(island, &table).ok());

    struct Case {
        const char* name;
        std::uint32_t x;
        std::uint32_t y;
        std::uint8_t player;
        std::int32_t lift[3];
    };
    const Case cases[] = {
        {"building", 3, 3, 255, {40, 20, 10}},
        {"building, explored", 3, 3, 0, {40, 20, 10}},
        {"ground of an unexplored island", 3, 3, 1, {0, 0, 0}},
        {"open sea, dividing toward zero", 0, 0, 255, {-10, -5, -2}},
        {"outside the world", 10, 0, 255, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int z = 0; z < 3; ++z) {
            EXPECT_EQ(tr::tile_elevation(world, &table, c.player, c.x, c.y, static_cast<tr::Zoom>(z)),
                      c.lift[z]);
        }
    }
    EXPECT_EQ(tr::tile_elevation(world, nullptr, 255, 3, 3, tr::Zoom::large), 0);
    table.sea_resource = -1;
    EXPECT_EQ(tr::tile_elevation(world, &table, 255, 0, 0, tr::Zoom::large), 0);
}
