#pragma once

// What the editor shows over the map that the world itself does not draw:
// island numbers, markers, placeholders, the ghost of a placing, the tool's
// frame under the mouse, the selected area, resources and the selection. All
// of it is dotted lines and labels for the HUD's UI renderer.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/camera.h"
#include "ui/draw_item.h"

namespace tavro::app {

class MapViewer;

inline constexpr std::uint32_t kMarkWhite = 0x01FAFAFA;
inline constexpr std::uint32_t kMarkLightBlue = 0x0178C8FA;
inline constexpr std::uint32_t kMarkSkyBlue = 0x0178C8FF;
inline constexpr std::uint32_t kMarkMarkerGreen = 0x015ADC5A;
inline constexpr std::uint32_t kMarkYellow = 0x01F0D246;
inline constexpr std::uint32_t kMarkFitsGreen = 0x015AE65A;
inline constexpr std::uint32_t kMarkGhostRed = 0x01EB463C;
inline constexpr std::uint32_t kMarkRefusedRed = 0x01E63C3C;
inline constexpr std::uint32_t kMarkOrange = 0x01EB7850;

// Screen pixels between two dots of a line, and the most steps of one line.
inline constexpr std::int64_t kDotSpacing = 6;
inline constexpr std::int64_t kMostDotSteps = 4000;

// A point on the screen in whole pixels.
struct MarkPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const MarkPoint&, const MarkPoint&) = default;
};

// Where the marks of one frame go: the camera's view with the map's size,
// the map's viewport and the items so far. `every_dot` walks all dots of a
// line and keeps those inside, where the normal way makes only the dots
// that fall inside; both give the same items.
struct MarkCanvas {
    render::Camera camera;
    render::WorldView view;
    ui::Rect viewport;
    bool every_dot = false;
    std::vector<ui::DrawItem> items;
};

// The screen point of a point in tile units (x + 0.5 is a tile's centre).
MarkPoint mark_point(const MarkCanvas& canvas, double x, double y);

// A line of dots every 6 pixels from `a` to `b`, at most 4001, of those the
// ones inside the viewport.
void dotted_line(MarkCanvas& canvas, MarkPoint a, MarkPoint b, std::uint32_t colour);
// A label centred on the point in tile units when the point lies in the
// viewport; `text` in Windows-1252.
void mark_label(MarkCanvas& canvas, double x, double y, std::string text);
// A rectangle in tiles as its four sides, clockwise from the top left.
void mark_frame(MarkCanvas& canvas, double x, double y, double w, double h, std::uint32_t colour);
// The border of a set of world tiles (any order, no repeats needed).
void mark_outline(MarkCanvas& canvas, std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles,
                  std::uint32_t colour);

// The marks in their drawing order; each adds to the canvas what it has to.
void island_labels(const MapViewer& v, MarkCanvas& canvas);
void marker_marks(const MapViewer& v, MarkCanvas& canvas);
void placeholder_marks(const MapViewer& v, MarkCanvas& canvas);
void placing_ghost(const MapViewer& v, MarkCanvas& canvas);
void terrain_marks(const MapViewer& v, MarkCanvas& canvas);
void object_marks(const MapViewer& v, MarkCanvas& canvas);
void area_mark(const MapViewer& v, MarkCanvas& canvas);
void resource_labels(const MapViewer& v, MarkCanvas& canvas);
void selection_mark(const MapViewer& v, MarkCanvas& canvas);

// Sets the canvas to the viewer's camera and viewport, empties it and adds
// every mark of this frame; nothing without an editor session and a HUD.
void editor_mark_items(const MapViewer& v, MarkCanvas& canvas);

}  // namespace tavro::app
