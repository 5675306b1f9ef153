#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tavro::assets {
struct BuildingTable;
}
namespace tavro::sim {
struct World;
}

namespace tavro::render {

// The graphics zoom level; the levels' sprites come from "GFX", "MGFX" and "SGFX".
enum class Zoom : std::uint8_t { large = 0, medium = 1, small = 2 };

// What a picture of the world depends on. Only rotation & 3 counts.
struct WorldView {
    Zoom zoom = Zoom::large;
    std::uint8_t rotation = 0;
    std::uint32_t width = 0;  // tiles
    std::uint32_t height = 0;
    friend bool operator==(const WorldView&, const WorldView&) = default;
};

struct TilePos {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    friend bool operator==(const TilePos&, const TilePos&) = default;
};

// A world position in tiles, or a pixel, as doubles.
struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The part of the world the screen shows, in world pixels.
struct Viewport {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// How one frame of the map reaches the screen: straight, or through a canvas
// drawn at a whole factor and scaled onto the screen.
struct RenderPlan {
    bool direct = true;
    std::int32_t factor = 1;
    std::int32_t x = 0;  // top-left corner in magnified world pixels
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double offset_x = 0.0;
    double offset_y = 0.0;
    double canvas_scale = 1.0;
    friend bool operator==(const RenderPlan&, const RenderPlan&) = default;
};

struct ZoomScale {
    Zoom zoom = Zoom::large;
    double scale = 1.0;
    friend bool operator==(const ZoomScale&, const ZoomScale&) = default;
};

// The lift of a tile's picture in world pixels.
using TileLift = std::function<std::int32_t(TilePos)>;

// The level as a shift, 0 to 2, whatever the byte holds.
unsigned zoom_shift(Zoom zoom);

// World position (tiles) → world pixel, and back (no clamping).
Point world_pixel_of(const WorldView& view, double x, double y);
Point world_point_at(const WorldView& view, double px, double py);
// The tile under a world pixel; none outside the world's diamond, and none for
// pixels that are not finite or lie 2^30 tiles or more away.
std::optional<TilePos> world_tile_at(const WorldView& view, double px, double py);
// The front-most tile whose lifted picture covers the pixel; lifts up to
// `max_lift` world pixels are looked for.
std::optional<TilePos> world_ground_tile_at(const WorldView& view, double px, double py,
                                            std::int32_t max_lift, const TileLift& lift);
// The centre of a tile's diamond in whole world pixels.
void world_tile_center(const WorldView& view, std::uint32_t tx, std::uint32_t ty, std::int64_t& px,
                       std::int64_t& py);
void world_pixel_size(const WorldView& view, std::int64_t& width, std::int64_t& height);
// The lift in pixels of the building or ground on a world tile, as the
// given player sees it (255: everything as it is).
std::int32_t tile_elevation(const sim::World& world, const assets::BuildingTable* buildings,
                            std::uint8_t player, std::uint32_t tx, std::uint32_t ty, Zoom zoom);

ZoomScale zoom_for_magnification(double magnification);
bool whole_scale(double scale);
std::int32_t pixel_scale_for(double factor, std::int32_t max);

// The map's view on the screen: the world view, the world pixel at the
// screen's middle and a continuous scale. Every member except `place` keeps
// the centre inside the world's diamond.
struct Camera {
    WorldView view{Zoom::large, 0, 500, 350};
    double center_x = 0.0;
    double center_y = 0.0;
    std::int32_t screen_width = 640;
    std::int32_t screen_height = 480;
    double scale = 1.0;

    void set_world_size(std::uint32_t width, std::uint32_t height);
    void clamp();
    void set_screen(std::int32_t width, std::int32_t height, double new_scale);
    double magnification() const;
    Viewport viewport() const;
    void screen_origin(double& ox, double& oy) const;
    // budget: most canvas pixels, max_side: longest canvas side; 0 or less: no limit.
    RenderPlan render_plan(std::int64_t budget, std::int32_t max_side) const;
    void center_on(TilePos tile);
    void scroll(double dx, double dy);
    void screen_to_world(double sx, double sy, double& wx, double& wy) const;
    void world_to_screen(double wx, double wy, double& sx, double& sy) const;
    void place(double wx, double wy, double sx, double sy);
    std::optional<TilePos> tile_at_screen(double sx, double sy) const;
    Point point_at_screen(double sx, double sy) const;
    std::optional<TilePos> ground_tile_at_screen(double sx, double sy, const TileLift& lift) const;
    void set_zoom(Zoom zoom, double sx, double sy);
    void set_rotation(std::uint8_t rotation, double sx, double sy);
    void set_scale(double new_scale, double sx, double sy);
    void set_magnification(double magnification, double sx, double sy);

private:
    void turn_around(const WorldView& old_view, double sx, double sy);
};

}  // namespace tavro::render
