// Draws the program's window icon, a parchment badge with a compass rose, as
// two BMP files with a BITMAPV5HEADER (32-bit straight alpha, bit fields,
// sRGB, bottom-up rows): "tavrolan-64.bmp" and "tavrolan-128.bmp" in the
// folder it is given.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"

namespace {

struct Colour {
    double r, g, b;
};

constexpr Colour kParchment{240, 226, 184};
constexpr Colour kRim{156, 118, 70};
constexpr Colour kInk{60, 40, 24};
constexpr Colour kRed{200, 36, 28};
constexpr Colour kDarkRed{138, 20, 16};
constexpr Colour kBlue{52, 92, 170};
constexpr Colour kDarkBlue{28, 52, 110};
constexpr Colour kGold{226, 178, 54};
constexpr Colour kDarkGold{166, 120, 30};

constexpr double kPi = 3.14159265358979323846;

// A point outside the badge has drawn false, and draw() counts it towards neither the colour nor
// the alpha.
struct Sample {
    bool drawn = false;
    Colour colour{0, 0, 0};
};

// The sign tells on which side of the line from a to b the point p lies; zero means on the line.
double cross(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool in_triangle(double x, double y, const std::array<double, 6>& t) {
    const double d1 = cross(t[0], t[1], t[2], t[3], x, y);
    const double d2 = cross(t[2], t[3], t[4], t[5], x, y);
    const double d3 = cross(t[4], t[5], t[0], t[1], x, y);
    // A point is outside when it has both signs among the three edges. Looking for mixed signs
    // lets the corners come in either turning order, and a point on an edge, where a value is
    // zero, counts as inside.
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// One point of the rose in direction `angle` (0 = north, clockwise): its
// two halves, the left one in shadow.
bool rose_point(double x, double y, double angle, double length, double width, Colour light, Colour dark,
                Colour& out) {
    // With y growing downwards, angle 0 gives the direction (0, -1). A north point of length 0.74
    // and width 0.16 has its tip at (0, -0.74) and its light side's corner at (0.16, 0); both
    // halves share the line from the centre to the tip.
    const double dx = std::sin(angle);
    const double dy = -std::cos(angle);
    const double tip_x = dx * length;
    const double tip_y = dy * length;
    const double side_x = -dy * width;
    const double side_y = dx * width;
    if (in_triangle(x, y, {tip_x, tip_y, 0, 0, side_x, side_y})) {
        out = light;
        return true;
    }
    if (in_triangle(x, y, {tip_x, tip_y, -side_x, -side_y, 0, 0})) {
        out = dark;
        return true;
    }
    return false;
}

// The picture at a point of the square from -1 to 1.
Sample picture(double x, double y) {
    const double r = std::hypot(x, y);
    if (r > 0.94) return {};
    Sample s{true, r > 0.80 ? kRim : kParchment};
    // The first ink line covers 0.775 to 0.825, clear of the long points, which end at 0.74. The
    // second is cut by the limit above and covers 0.925 to 0.94.
    if (std::abs(r - 0.80) < 0.025 || std::abs(r - 0.935) < 0.01) s.colour = kInk;
    if (r < 0.80) {
        Colour c{};
        // Later shapes overwrite earlier ones: the gold diagonal points come first, so the long
        // points cover their inner ends, and the hub goes over both.
        for (int i = 0; i < 4; ++i) {
            if (rose_point(x, y, kPi / 4 + i * kPi / 2, 0.46, 0.12, kGold, kDarkGold, c)) s.colour = c;
        }
        for (int i = 0; i < 4; ++i) {
            const bool north = i == 0;
            if (rose_point(x, y, i * kPi / 2, 0.74, 0.16, north ? kRed : kBlue, north ? kDarkRed : kDarkBlue,
                           c)) {
                s.colour = c;
            }
        }
        if (r < 0.07) s.colour = kInk;
    }
    return s;
}

// Straight-alpha RGBA rows, top row first, from 4 x 4 samples per pixel.
std::vector<std::uint8_t> draw(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    constexpr int kSamples = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0;
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the middles of a 4 x 4 grid in the pixel: for size 64 the
                    // first is at 0.125 / 64 * 2 - 1, about -0.996.
                    const double x = ((px + (sx + 0.5) / kSamples) / size) * 2.0 - 1.0;
                    const double y = ((py + (sy + 0.5) / kSamples) / size) * 2.0 - 1.0;
                    const Sample s = picture(x, y);
                    if (!s.drawn) continue;
                    r += s.colour.r;
                    g += s.colour.g;
                    b += s.colour.b;
                    ++covered;
                }
            }
            const std::size_t at = (static_cast<std::size_t>(py) * size + px) * 4;
            if (covered == 0) continue;
            // Dividing by the covered samples, not by 16, keeps an edge pixel's colour undimmed,
            // as straight alpha needs. With 8 of 16 covered the alpha is 127.5, rounded to 128.
            rgba[at] = static_cast<std::uint8_t>(std::lround(r / covered));
            rgba[at + 1] = static_cast<std::uint8_t>(std::lround(g / covered));
            rgba[at + 2] = static_cast<std::uint8_t>(std::lround(b / covered));
            rgba[at + 3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
        }
    }
    return rgba;
}

std::vector<std::uint8_t> bmp_v5(int size, const std::vector<std::uint8_t>& rgba) {
    // The pixels start right after both headers. For size 64 the file has 138 + 16384 = 16522
    // bytes.
    constexpr std::uint32_t kHeaders = 14 + 124;
    const auto pixels = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(size) * 4;
    halvkit::core::ByteWriter out;
    out.u8('B');
    out.u8('M');
    out.u32(kHeaders + pixels);
    out.u16(0);
    out.u16(0);
    out.u32(kHeaders);
    out.u32(124);
    out.u32(static_cast<std::uint32_t>(size));  // width
    out.u32(static_cast<std::uint32_t>(size));  // positive height: rows bottom-up
    out.u16(1);                                 // planes
    out.u16(32);
    out.u32(3);  // bit fields
    out.u32(pixels);
    out.u32(2835);  // 72 dpi
    out.u32(2835);
    out.u32(0);
    out.u32(0);
    // Masks for red, green, blue and alpha in a little-endian pixel, which is why the loop below
    // writes blue, green, red, alpha. Four bytes a pixel also make each row a multiple of four, so
    // rows need no padding.
    out.u32(0x00FF0000);
    out.u32(0x0000FF00);
    out.u32(0x000000FF);
    out.u32(0xFF000000);
    out.u32(0x73524742);                         // "sRGB"
    for (int i = 0; i < 9 + 3; ++i) out.u32(0);  // end points and gammas, unused with sRGB
    out.u32(4);                                  // rendering intent: pictures
    out.u32(0);
    out.u32(0);
    out.u32(0);
    for (int row = size - 1; row >= 0; --row) {
        for (int x = 0; x < size; ++x) {
            const std::size_t at = (static_cast<std::size_t>(row) * size + x) * 4;
            out.u8(rgba[at + 2]);
            out.u8(rgba[at + 1]);
            out.u8(rgba[at]);
            out.u8(rgba[at + 3]);
        }
    }
    return out.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrolan-app-icon FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // The overload with an error code does not throw on a filesystem failure; the exit status then
    // depends on what write_file returns.
    std::filesystem::create_directories(folder, error);
    for (const int size : {64, 128}) {
        const std::filesystem::path path = folder / ("tavrolan-" + std::to_string(size) + ".bmp");
        const auto written = halvkit::core::write_file(path, bmp_v5(size, draw(size)));
        if (!written.ok()) {
            std::fprintf(stderr, "tavrolan-app-icon: %s: %s\n", path.c_str(),
                         written.error().message.c_str());
            return 1;
        }
    }
    return 0;
}
