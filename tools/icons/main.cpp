// Draws the program's six built-in interface icons (the blueprint, copy,
// demolish, move and templates tools at 53 × 50 pixels, the native
// settlement at 30 × 30) as RGBA PNG files into the folder it is given.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/png.h"

namespace {

// One byte a channel, in the order the pixel buffer holds them. Drawing replaces a pixel's colour
// and does not blend with it, so what is drawn later hides what was there.
struct Colour {
    std::uint8_t r, g, b, a;
};

constexpr Colour kInk{28, 22, 14, 255};
constexpr Colour kPaper{236, 226, 196, 255};
constexpr Colour kBlue{44, 86, 158, 255};
constexpr Colour kPaleBlue{150, 186, 232, 255};
constexpr Colour kWhite{250, 250, 246, 255};
constexpr Colour kRed{196, 40, 30, 255};
constexpr Colour kBrick{164, 84, 52, 255};
constexpr Colour kMortar{208, 190, 160, 255};
constexpr Colour kWood{130, 86, 44, 255};
constexpr Colour kSteel{150, 156, 164, 255};
constexpr Colour kGreen{60, 132, 60, 255};
constexpr Colour kHide{206, 168, 112, 255};

// Pixels lie row by row, four bytes each, and start as zeros, which is fully transparent. The
// outline takes any alpha other than 0 as the mark of a drawn pixel, so a shape drawn with alpha 0
// would count as empty there.
struct Canvas {
    int width;
    int height;
    std::vector<std::uint8_t> rgba;

    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w * h * 4), 0) {}

    // The shapes all end up here, so they may reach over the edges: a pixel outside the canvas is
    // skipped. At width 53 the pixel (2, 1) starts at byte (53 + 2) * 4 = 220.
    void dot(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const std::size_t at = static_cast<std::size_t>(y * width + x) * 4;
        rgba[at] = c.r;
        rgba[at + 1] = c.g;
        rgba[at + 2] = c.b;
        rgba[at + 3] = c.a;
    }

    // Both corners belong to the box: from 4 to 48 is 45 pixels wide. If the second corner lies
    // left of or above the first, nothing is drawn.
    void box(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) dot(x, y, c);
        }
    }

    // The corners count as they do for a box, so a frame with the same numbers covers the box's
    // outermost pixels and has to be drawn after it.
    void frame(int x0, int y0, int x1, int y1, Colour c) {
        line(x0, y0, x1, y0, c);
        line(x1, y0, x1, y1, c);
        line(x1, y1, x0, y1, c);
        line(x0, y1, x0, y0, c);
    }

    // Takes one step per pixel along the longer axis, which leaves no gaps at any slope; equal
    // ends give a single step. An even thickness reaches one pixel further to the left and up: 4
    // covers x - 2 to x + 1, while 3 covers x - 1 to x + 1.
    void line(int x0, int y0, int x1, int y1, Colour c, int thickness = 1) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
            const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
            const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
            box(x - thickness / 2, y - thickness / 2, x + (thickness - 1) / 2, y + (thickness - 1) / 2, c);
        }
    }

    // Fills the triangle whose corners are given, with pixel centres inside.
    void triangle(double ax, double ay, double bx, double by, double cx, double cy, Colour c) {
        // The sign tells on which side of the edge from p to q the point lies, and 0 means on the
        // edge itself. A pixel is filled unless its three signs disagree, so the corners may come
        // in either turning direction and centres exactly on an edge are filled.
        const auto side = [](double px, double py, double qx, double qy, double x, double y) {
            return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                const double d1 = side(ax, ay, bx, by, px, py);
                const double d2 = side(bx, by, cx, cy, px, py);
                const double d3 = side(cx, cy, ax, ay, px, py);
                const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
                const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
                if (!(negative && positive)) dot(x, y, c);
            }
        }
    }

    // An outline of one pixel around everything drawn so far.
    void outline(Colour c) {
        // The drawn pixels are noted before any ink is set. Testing the canvas itself would let
        // fresh ink count as drawn and spread across the empty area. Diagonal neighbours count
        // too, and ink goes only onto empty pixels, so the shape keeps its size.
        std::vector<std::uint8_t> filled(static_cast<std::size_t>(width * height));
        for (std::size_t i = 0; i < filled.size(); ++i) filled[i] = rgba[i * 4 + 3] != 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (filled[static_cast<std::size_t>(y * width + x)]) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        near = nx >= 0 && ny >= 0 && nx < width && ny < height &&
                               filled[static_cast<std::size_t>(ny * width + nx)];
                    }
                }
                if (near) dot(x, y, c);
            }
        }
    }
};

// A small house: walls, a door and a roof.
void house(Canvas& canvas, int left, int bottom, int size, Colour wall, Colour roof, Colour ink) {
    // With left 15, bottom 38 and size 22, top is 16 and the walls span rows 23 to 38.
    const int top = bottom - size;
    canvas.box(left, top + size / 3, left + size, bottom, wall);
    canvas.frame(left, top + size / 3, left + size, bottom, ink);
    // The half pixel puts the roof's base on the pixel centres of the walls' top row, so the roof,
    // drawn after the frame, covers the frame's upper line. The eaves stand out past the walls on
    // both sides.
    canvas.triangle(left - 2, top + size / 3 + 0.5, left + size / 2.0 + 0.5, top - size / 6.0,
                    left + size + 3, top + size / 3 + 0.5, roof);
    canvas.box(left + size / 2 - 2, bottom - size / 3, left + size / 2 + 2, bottom, ink);
}

Canvas blueprint() {
    Canvas c(53, 50);
    c.box(3, 3, 49, 46, kBlue);
    // The grid comes before the house, whose walls and roof then wipe it out beneath them. The
    // roof has the paper's own blue, so the two white lines that follow are what makes its edges
    // show.
    for (int x = 7; x < 49; x += 6) c.line(x, 4, x, 45, kPaleBlue);
    for (int y = 7; y < 46; y += 6) c.line(4, y, 48, y, kPaleBlue);
    house(c, 15, 38, 22, kBlue, kBlue, kWhite);
    c.line(13, 25, 26, 13, kWhite);
    c.line(26, 13, 40, 25, kWhite);
    c.frame(3, 3, 49, 46, kInk);
    return c;
}

Canvas copy() {
    Canvas c(53, 50);
    // The second sheet is drawn 12 pixels further right and down and covers part of the first. Its
    // last row is 17 + 32 = 49, the bottom row of the canvas, so a larger shift would be cut off.
    for (const int shift : {0, 12}) {
        const int x = 5 + shift;
        const int y = 5 + shift;
        c.box(x, y, x + 30, y + 32, kPaper);
        c.frame(x, y, x + 30, y + 32, kInk);
        house(c, x + 8, y + 27, 14, kPaper, kRed, kInk);
    }
    return c;
}

Canvas demolish() {
    Canvas c(53, 50);
    for (int row = 0; row < 5; ++row) {
        // Five courses of five rows fill rows 22 to 46, the same span as the frame below.
        const int y = 22 + row * 5;
        c.box(4, y, 48, y + 4, kBrick);
        c.line(4, y, 48, y, kMortar);
        // Odd courses start their joints 5 pixels later, half the spacing of 10, so that the
        // bricks overlap.
        for (int x = 4 + (row % 2) * 5; x < 48; x += 10) c.line(x, y, x, y + 4, kMortar);
    }
    c.frame(4, 22, 48, 46, kInk);
    // The hammer over the wall.
    c.line(14, 36, 34, 12, kWood, 4);
    c.box(28, 5, 44, 13, kSteel);
    c.frame(28, 5, 44, 13, kInk);
    c.line(6, 20, 46, 46, kRed, 3);
    return c;
}

Canvas move() {
    Canvas c(53, 50);
    const int cx = 26;
    const int cy = 25;
    // A thickness of 4 covers columns 24 to 27, which is even on both sides of the coordinate 26
    // where the arrowheads have their tips.
    c.line(cx, 8, cx, 42, kGreen, 4);
    c.line(9, cy, 43, cy, kGreen, 4);
    c.triangle(cx, 1, cx - 8, 11, cx + 8, 11, kGreen);
    c.triangle(cx, 49, cx - 8, 39, cx + 8, 39, kGreen);
    c.triangle(2, cy, 12, cy - 8, 12, cy + 8, kGreen);
    c.triangle(51, cy, 41, cy - 8, 41, cy + 8, kGreen);
    // Comes last, so that shafts and heads get one common outline and no ink runs between them.
    c.outline(kInk);
    return c;
}

Canvas native() {
    Canvas c(30, 30);
    c.triangle(15, 3, 3, 27, 27, 27, kHide);
    c.line(15, 3, 11, 0, kWood);
    c.line(15, 3, 19, 0, kWood);
    c.triangle(15, 14, 11, 27, 19, 27, kInk);
    c.line(8, 20, 22, 20, kRed);
    c.outline(kInk);
    return c;
}

Canvas templates() {
    Canvas c(53, 50);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Squares of 21 pixels, 24 apart across and 23 down, leave gaps of 3 and 2 pixels.
            const int x = 4 + column * 24;
            const int y = 3 + row * 23;
            c.box(x, y, x + 20, y + 20, kBlue);
            c.frame(x, y, x + 20, y + 20, kInk);
            house(c, x + 5, y + 17, 10, kBlue, kPaleBlue, kWhite);
        }
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrolan-icons FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // The overload with an error code does not throw, and a folder that already exists is no
    // error.
    std::filesystem::create_directories(folder, error);
    const struct {
        const char* name;
        Canvas canvas;
    } icons[] = {{"blueprint", blueprint()}, {"copy", copy()},     {"demolish", demolish()},
                 {"move", move()},           {"native", native()}, {"templates", templates()}};
    // The six pictures are already drawn by now. The first failed write ends the run with 1, and
    // icons written before it stay in the folder.
    for (const auto& icon : icons) {
        const std::filesystem::path path = folder / (std::string(icon.name) + ".png");
        auto written =
            halvkit::core::write_png_rgba(path, static_cast<std::uint32_t>(icon.canvas.width),
                                          static_cast<std::uint32_t>(icon.canvas.height), icon.canvas.rgba);
        if (!written.ok()) {
            std::fprintf(stderr, "tavrolan-icons: %s: %s\n", path.c_str(), written.error().message.c_str());
            return 1;
        }
    }
    return 0;
}
