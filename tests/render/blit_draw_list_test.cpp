/*
 * Compares pictures painted by blit_draw_list with ones worked out pixel by pixel from plain
 * formulas. Sprites run through each draw mode, clip and border cut, and diamonds through widths 0
 * to 64 and each edge set. Both pictures start from the same background, so a pixel changed by
 * mistake shows up as well as one left out. Commands hold world coordinates, and the last two
 * arguments of the blitter give the world position of the image's top-left pixel. Further tests
 * check that neighbouring tile diamonds meet without seams and that missing pixels or a short
 * buffer draw nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "halvkit/core/png.h"
#include "render/camera.h"
#include "render/sprite_atlas.h"
#include "tests/render/render_fixture.h"

namespace {

using namespace tavro_test::render;

struct Colour {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;
};

// An image with a different colour in every pixel.
tr::RgbaImage background(int w, int h) {
    tr::RgbaImage image{w, h, Bytes(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.data() + 4 * (static_cast<std::size_t>(y) * w + x);
            // The values wrap at 256, but 11 and 13 are odd, so columns and rows below 256 still
            // get distinct red and green values.
            p[0] = static_cast<std::uint8_t>(x * 11 + 3);
            p[1] = static_cast<std::uint8_t>(y * 13 + 5);
            p[2] = static_cast<std::uint8_t>((x + y) * 7);
            // Alpha lies between 200 and 202 and so is neither 255 nor constant, which makes a
            // wrongly written or wrongly kept alpha visible.
            p[3] = static_cast<std::uint8_t>(200 + x % 3);
        }
    }
    return image;
}

// Compares two pictures; when they differ both are written as PNG files for a person to look at.
void expect_same_blit(const tr::RgbaImage& actual, const tr::RgbaImage& expected, const std::string& name) {
    if (actual.pixels == expected.pixels) return;
    // A broken blitter fails hundreds of cases; the first few pictures say enough.
    static int written = 0;
    if (++written > 4) {
        ADD_FAILURE() << name << " differs";
        return;
    }
    std::string file = name;
    for (char& c : file) {
        // isalnum is only defined for unsigned char values and EOF, hence the cast. Case names
        // contain spaces and commas, which become underscores in the file name.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    const auto folder = std::filesystem::temp_directory_path();
    const auto a = folder / ("tavro_blit_" + file + "_actual.png");
    const auto e = folder / ("tavro_blit_" + file + "_expected.png");
    (void)halvkit::core::write_png_rgba(a, static_cast<std::uint32_t>(actual.width),
                                        static_cast<std::uint32_t>(actual.height), actual.pixels);
    (void)halvkit::core::write_png_rgba(e, static_cast<std::uint32_t>(expected.width),
                                        static_cast<std::uint32_t>(expected.height), expected.pixels);
    // A non-fatal failure: the loops go on to the next case. It is reported even if the pictures
    // could not be written, as the results of both writes are ignored.
    ADD_FAILURE() << name << " differs; see " << a << " and " << e;
}

// Null stands for a pixel outside the image, which callers skip; this is how the expected picture
// gets cut at the borders.
std::uint8_t* at(tr::RgbaImage& image, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return nullptr;
    return image.pixels.data() + 4 * (y * image.width + x);
}

// The sum is divided once and rounded down: blend(10, 200, 110) is (10 × 145 + 200 × 110) / 255 =
// 23450 / 255 = 91. Rounding in any other way would differ by one in many pixels.
std::uint8_t blend(int d, int c, int alpha) {
    return static_cast<std::uint8_t>((d * (255 - alpha) + c * alpha) / 255);
}

// In C++ −3 % 2 is −1, so the remainder is shifted to 0 or 1. World coordinates left of or above
// the origin need this.
std::int64_t even_mod(std::int64_t v) {
    return ((v % 2) + 2) % 2;
}

// Leaves clip, size and edges at their defaults; tests that need them set them afterwards.
tr::DrawCommand command(std::uint32_t sprite, std::int32_t x, std::int32_t y, Colour c, std::uint8_t mode) {
    tr::DrawCommand d;
    d.sprite = sprite;
    d.x = x;
    d.y = y;
    d.r = c.r;
    d.g = c.g;
    d.b = c.b;
    d.a = c.a;
    d.mode = mode;
    return d;
}

// A 6 × 5 sprite with transparent pixels and pixels of partial alpha.
Sprite test_sprite() {
    Sprite s = solid(6, 5, 40);
    // Pixels 3, 10, 17 and 24 become transparent, and six others from 1 to 26 get alpha 100. No
    // index below 30 meets both conditions, so neither kind hides the other.
    for (unsigned i = 0; i < 30; ++i) {
        if (i % 7 == 3) s.rgba[4 * i + 3] = 0;
        if (i % 5 == 1) s.rgba[4 * i + 3] = 100;
    }
    return s;
}

}  // namespace

TEST(BlitDrawList, SpritesInEveryModeWithClipsAndBorders) {
    const Sprite sprite = test_sprite();
    // Takes number 0, so the sprite under test is number 1 and comes from the second source. A
    // blitter that mixed up numbers or atlas positions would draw the wrong pixels.
    const FakeSource filler({solid(9, 9, 1)});
    const FakeSource source({sprite});
    const std::vector<const tr::SpriteSource*> sources = {&filler, &source};
    auto built = tr::SpriteAtlas::build(sources, 64, nullptr);
    ASSERT_TRUE(built.ok());
    const tr::SpriteAtlas& atlas = built.value();
    const unsigned number = 1;
    const Colour c{90, 160, 230, 77};
    // ox + oy is odd, so a checker pattern counted in image pixels instead of world pixels would
    // come out inverted.
    const int ox = -3;
    const int oy = 4;
    struct Place {
        const char* name;
        std::int32_t x;
        std::int32_t y;
    };
    // y is the line below the sprite's last row. "cut left and top" lands at column −6 + 3 = −3
    // and row 7 − 4 − 5 = −2 of the image, the last place at column 16 of 20 and row 13 of 16.
    const Place places[] = {{"inside", 2, 14}, {"cut left and top", -6, 7}, {"cut right and bottom", 13, 22}};
    // Modes 6 and 200 have no rule of their own and must draw like mode 0.
    for (std::uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 200}) {
        for (std::uint16_t clip : {0, 2, 5, 9}) {
            for (const Place& place : places) {
                const std::string name = std::string(place.name) + " mode " + std::to_string(mode) +
                                         " clip " + std::to_string(clip);
                SCOPED_TRACE(name);
                tr::RgbaImage image = background(20, 16);
                tr::RgbaImage expected = image;
                tr::DrawCommand d = command(number, place.x, place.y, c, mode);
                d.clip = clip;
                tr::blit_draw_list({d}, atlas, image, ox, oy);

                const int h = 5;
                // clip removes rows from the bottom while the top stays where it is: clip 2 leaves
                // the upper 3 of 5 rows. 5 hides the whole sprite, and 9 must act like 5 and not
                // turn negative.
                const int visible = h - std::min<int>(h, clip);
                for (int i = 0; i < visible; ++i) {
                    for (int j = 0; j < 6; ++j) {
                        const std::uint8_t* s = sprite.rgba.data() + 4 * (i * 6 + j);
                        // Sprite alpha only decides between drawn and not drawn. A pixel with
                        // alpha 100 is painted at full strength, as no mode below scales by s[3].
                        if (s[3] == 0) continue;
                        std::uint8_t* p = at(expected, place.x - ox + j, place.y - oy - h + i);
                        if (p == nullptr) continue;
                        const int cc[3] = {c.r, c.g, c.b};
                        for (int k = 0; k < 3; ++k) {
                            switch (mode) {
                                case 1:
                                    // A silhouette: the sprite gives only the shape, the colour
                                    // comes from the command.
                                    p[k] = blend(p[k], cc[k], c.a);
                                    break;
                                case 2:
                                    p[k] = blend(p[k], s[k], c.a);
                                    break;
                                case 3:
                                    p[k] = static_cast<std::uint8_t>(s[k] * cc[k] / 255);
                                    break;
                                case 4:
                                    // The tint is divided by 255 and rounded down before blending
                                    // rounds again, so folding both into one division would give
                                    // other values.
                                    p[k] = blend(p[k], s[k] * cc[k] / 255, c.a);
                                    break;
                                case 5:
                                    // The parity comes from the world position of the pixel, so
                                    // the pattern does not jump when the view moves by one pixel
                                    // or the sprite is cut.
                                    p[k] = even_mod(place.x + place.y - h + i + j) == 0 ? cc[k] : s[k];
                                    break;
                                default:
                                    p[k] = s[k];
                                    break;
                            }
                        }
                        // Modes that replace the colour also take the sprite's alpha; the blending
                        // modes 1, 2 and 4 keep the alpha of the picture below.
                        if (mode == 0 || mode == 3 || mode == 5 || mode >= 6) p[3] = s[3];
                    }
                }
                expect_same_blit(image, expected, name);
            }
        }
    }
}

TEST(BlitDrawList, DiamondsOfEveryWidthAndEdgeSetCutAtTheBorder) {
    // An empty atlas is enough, because a diamond's kind sits in the sprite field and no sprite is
    // looked up.
    const tr::SpriteAtlas atlas;
    const Colour c{250, 20, 120, 140};
    const int ox = 5;
    const int oy = -30;
    // Widths 0 and 1 must draw nothing, and an odd width gives the same rows as the even one below
    // it.
    for (int w = 0; w <= 64; ++w) {
        for (std::uint32_t kind :
             {tr::DrawCommand::kFilled, tr::DrawCommand::kCheckered, tr::DrawCommand::kOutline}) {
            // Only outlines use the edge bits, so they run through all 16 sets and the other kinds
            // once.
            for (std::uint8_t edges = 0; edges < (kind == tr::DrawCommand::kOutline ? 16 : 1); ++edges) {
                // Inside; over the top-left corner, rows above the world's top; over the bottom-right corner.
                for (const auto& [x, y] : {std::pair{10, 0}, std::pair{-20, -25}, std::pair{30, 12}}) {
                    const std::string name = "kind " + std::to_string(kind & 3) + " width " +
                                             std::to_string(w) + " edges " + std::to_string(edges) + " at " +
                                             std::to_string(x) + "," + std::to_string(y);
                    SCOPED_TRACE(name);
                    tr::RgbaImage image = background(48, 40);
                    tr::RgbaImage expected = image;
                    tr::DrawCommand d = command(kind, x, y, c, 3);  // diamonds ignore the mode
                    d.size = static_cast<std::uint8_t>(w);
                    // Filled and checkered diamonds get all four bits set, which must make no
                    // difference to them.
                    d.edges = kind == tr::DrawCommand::kOutline ? edges : 15;
                    tr::blit_draw_list({d}, atlas, image, ox, oy);

                    // The diamond is half as high as it is wide and fills rows y − n to y − 1, so
                    // y is the line below it, as for sprites.
                    const std::int64_t n = w / 2;
                    for (int iy = 0; iy < expected.height; ++iy) {
                        for (int ix = 0; ix < expected.width; ++ix) {
                            const std::int64_t dx = ix + ox;
                            // The image starts at world row −30, so dy is often negative. The
                            // dashes below therefore need floor: plain integer division would put
                            // rows −1 and 0 in the same pair.
                            const std::int64_t dy = iy + oy;
                            const std::int64_t i = dy - (y - n);
                            if (w < 2 || i < 0 || i >= n) continue;
                            // Counts up to the middle and down again. For n = 32, rows 15 and 16
                            // both get k = 15; for n = 3 the middle row alone gets k = 1.
                            const std::int64_t k = i < n / 2 ? i : n - 1 - i;
                            std::uint8_t* p = at(expected, ix, iy);
                            if (kind != tr::DrawCommand::kOutline) {
                                const std::int64_t centre = x + n;
                                // Row k is 4k + 2 pixels wide, from 2 at the tip to 62 in the
                                // middle of a diamond of width 64. It stays 2 short of the full
                                // width, which lets neighbouring tiles interlock without overlap.
                                if (dx < centre - 2 * k - 1 || dx > centre + 2 * k) continue;
                                if (kind == tr::DrawCommand::kCheckered && even_mod(dx + dy) != 0) continue;
                                p[0] = blend(p[0], c.r, c.a);
                                p[1] = blend(p[1], c.g, c.a);
                                p[2] = blend(p[2], c.b, c.a);
                                continue;
                            }
                            // Two rows on, two off, counted from the world's top even above it.
                            if (static_cast<std::int64_t>(std::floor(dy / 2.0)) % 2 != 0) continue;
                            // The edge bits go clockwise: 1 upper left, 2 upper right, 4 lower
                            // right, 8 lower left. With an odd n the middle row counts as lower.
                            const bool upper = i < n / 2;
                            // Each edge is two pixels wide: the outermost pixel of the filled row
                            // and the one beyond it. For k = 0 these are columns centre − 2 and
                            // centre − 1 on the left, centre and centre + 1 on the right.
                            const std::int64_t left = x + n - 2 - 2 * k;
                            const std::int64_t right = x + n + 2 * k;
                            const bool on_left =
                                dx >= left && dx < left + 2 && (edges & (upper ? 1 : 8)) != 0;
                            const bool on_right =
                                dx >= right && dx < right + 2 && (edges & (upper ? 2 : 4)) != 0;
                            if (!on_left && !on_right) continue;
                            // Outlines are painted solid: the command's alpha of 140 is not used
                            // and the picture keeps its own.
                            p[0] = c.r;
                            p[1] = c.g;
                            p[2] = c.b;
                        }
                    }
                    expect_same_blit(image, expected, name);
                }
            }
        }
    }
}

TEST(BlitDrawList, ABlockOfHalfTransparentTileDiamondsIsOneColour) {
    // Nine tiles of a 3 × 3 world, each covered by its diamond: no seams, no gaps.
    const tr::WorldView view{tr::Zoom::large, 0, 3, 3};
    std::vector<tr::DrawCommand> commands;
    for (std::uint32_t ty = 0; ty < 3; ++ty) {
        for (std::uint32_t tx = 0; tx < 3; ++tx) {
            std::int64_t cx = 0;
            std::int64_t cy = 0;
            tr::world_tile_center(view, tx, ty, cx, cy);
            // A command is placed by its left edge and the line below its last row, so a 64 × 32
            // diamond around the tile centre needs cx − 32 and cy + 16.
            tr::DrawCommand d = command(tr::DrawCommand::kFilled, static_cast<std::int32_t>(cx - 32),
                                        static_cast<std::int32_t>(cy + 16), Colour{200, 100, 50, 110}, 0);
            d.size = 64;
            commands.push_back(d);
        }
    }
    tr::RgbaImage image{200, 110, Bytes(200 * 110 * 4)};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 10;
        image.pixels[i + 1] = 20;
        image.pixels[i + 2] = 30;
        image.pixels[i + 3] = 255;
    }
    tr::blit_draw_list(commands, tr::SpriteAtlas{}, image, 0, 0);
    // Comes to 91, 54, 38. A pixel covered by two diamonds would be blended twice and match
    // neither this nor the background, so the assertion in the loop catches overlaps.
    const Bytes tinted = {blend(10, 200, 110), blend(20, 100, 110), blend(30, 50, 110), 255};
    std::size_t covered = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const Bytes p(image.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                      image.pixels.begin() + static_cast<std::ptrdiff_t>(i + 4));
        if (p == Bytes{10, 20, 30, 255}) continue;
        ASSERT_EQ(p, tinted) << "pixel " << (i / 4) % 200 << ", " << (i / 4) / 200;
        // Gaps show only in this count. One diamond has 2 × (2 + 6 + … + 62) = 1024 pixels, so
        // nine make 9216, and a single missed pixel would lower it.
        ++covered;
    }
    // Each diamond covers 64 × 32 / 2 pixels.
    EXPECT_EQ(covered, 9u * 1024);
}

TEST(BlitDrawList, NothingIsDrawnWithoutPixels) {
    const FakeSource source({solid(4, 4, 9)});
    const std::vector<const tr::SpriteSource*> sources = {&source};
    auto built = tr::SpriteAtlas::build(sources, 16, nullptr);
    ASSERT_TRUE(built.ok());
    // Moved out of the result into a variable that can be changed, since drop_pixels is called on
    // it later.
    tr::SpriteAtlas atlas = std::move(built).value();
    const tr::RgbaImage original = background(8, 8);
    tr::RgbaImage image = original;
    // The atlas holds only sprite 0, so number 7 tests a command without a sprite. With y = 5 the
    // 4 rows of sprite 0 lie inside the image.
    const std::vector<tr::DrawCommand> commands = {command(0, 1, 5, Colour{}, 0),
                                                   command(7, 1, 5, Colour{}, 0)};
    tr::blit_draw_list(commands, atlas, image, 0, 0);
    // Shows that these commands do change the image; without this the comparison after drop_pixels
    // would prove nothing.
    EXPECT_NE(image.pixels, original.pixels);
    image = original;
    atlas.drop_pixels();
    tr::blit_draw_list(commands, atlas, image, 0, 0);
    EXPECT_EQ(image.pixels, original.pixels);
    // An image whose buffer is too short for its size is left alone.
    tr::RgbaImage broken{8, 8, Bytes(10, 1)};
    // 8 × 8 pixels need 256 bytes and the buffer has 10, so drawing by width and height alone
    // would write past its end.
    tr::blit_draw_list(commands, atlas, broken, 0, 0);
    EXPECT_EQ(broken.pixels, Bytes(10, 1));
}
