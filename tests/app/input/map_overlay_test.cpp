/*
 * Checks what the input's overlay paints by rendering it in software and counting the pixels of
 * exact colours. The tests set up health, groups or a drag on the rig, then draw() renders the
 * overlay to a fresh canvas and returns the counts for green, red, cyan and white. The last test
 * swaps in a host with digit sprites and draws on its own canvas, because the sprite renderer has
 * to belong to the same SDL renderer as the overlay.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "render/sdl/sdl_sprite_renderer.h"
#include "render/world_graphics.h"
#include "tests/app/input/map_input_fixture.h"
#include "tests/render/render_fixture.h"
#include "tests/render/sdl/software_surface.h"

namespace {

using namespace tavro_test::input;
using Overlay = InputRig;
using Colour = std::array<std::uint8_t, 3>;

constexpr Colour kGreen{0, 255, 0};
constexpr Colour kRed{255, 0, 0};
constexpr Colour kCyan{0, 255, 255};
constexpr Colour kWhite{255, 255, 255};

// How many pixels of the picture have the colour.
std::size_t count(const tavro::render::RgbaImage& image, const Colour& colour) {
    // A pixel is four bytes, and the fourth, alpha, is not compared. The match is exact, so a
    // blended shade of a colour does not count.
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        if (image.pixels[i] == colour[0] && image.pixels[i + 1] == colour[1] &&
            image.pixels[i + 2] == colour[2])
            ++n;
    }
    return n;
}

struct Drawn {
    std::size_t green = 0;
    std::size_t red = 0;
    std::size_t cyan = 0;
    std::size_t white = 0;
};

// Every call starts with a new canvas, so a count holds nothing from an earlier draw; what changes
// between calls is the state of the input and the world.
Drawn draw(tavro::app::MapInput& input) {
    tavro_test::render::SoftwareSurface canvas(1280, 800);
    input.draw_overlay(canvas.renderer);
    const tavro::render::RgbaImage picture = canvas.picture();
    return {count(picture, kGreen), count(picture, kRed), count(picture, kCyan), count(picture, kWhite)};
}

// The own land unit's figure has 100 points.
void give_points(Overlay& rig, std::uint32_t health) {
    // Index 6 needs at least seven entries.
    rig.w.figures.types.resize(7);
    rig.w.figures.types[6].present = true;
    rig.w.figures.types[6].health = 100;
    rig.state.world.soldier(kOwnUnit)->health = health;
}

// The bar of a land unit at zoom 0 is 25 world pixels wide and 5 high; at
// zoom 2 it is 6 wide and 1 high; the green part follows the health.
TEST_F(Overlay, HealthBarsFollowZoomAndHealth) {
    // Green is the bar's width times the health share, rounded down: 50 of 100 on 25 pixels is
    // 12.5, so 12 green and 13 red columns of 5 pixels. At 1 of 100 the share is 0.25 pixels, so
    // the bar is all red although the unit lives.
    const struct {
        const char* what;
        tavro::render::Zoom zoom;
        std::uint32_t health;  // of 100; 0 is full
        std::size_t green;
        std::size_t red;
    } cases[] = {
        {"half at zoom 0", tavro::render::Zoom::large, 50, 12 * 5, 13 * 5},
        {"full at zoom 0", tavro::render::Zoom::large, 0, 25 * 5, 0},
        {"nearly dead at zoom 0", tavro::render::Zoom::large, 1, 0, 25 * 5},
        {"full at zoom 2", tavro::render::Zoom::small, 0, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        camera.set_zoom(c.zoom, 640.0, 400.0);
        give_points(*this, c.health);
        const Drawn drawn = draw(*input);
        EXPECT_EQ(drawn.green, c.green);
        EXPECT_EQ(drawn.red, c.red);
        EXPECT_EQ(drawn.cyan, 0u);
    }
}

// The test selects nothing itself and stores the selection the rig starts with. Only some cyan is
// asked for, as the exact count depends on the font's glyphs.
TEST_F(Overlay, GroupDigitsAreCyanTextWithoutGraphics) {
    input->selection.store_group(0);
    EXPECT_GT(draw(*input).cyan, 0u);
}

TEST_F(Overlay, TheRectangleShowsOnlyWhileADragMovedFivePixels) {
    input->selection.clear();
    motion(100.0, 100.0);
    button(true, SDL_BUTTON_LEFT, 100.0, 100.0);
    // Three pixels each way is the root of 18, about 4.2, which is still below the five that start
    // a rectangle.
    motion(103.0, 103.0);
    EXPECT_EQ(draw(*input).white, 0u) << "4.2 pixels";
    motion(140.0, 130.0);
    // The two long and two short sides make 140 pixels, but each corner belongs to two sides, so
    // four are taken off: 136.
    EXPECT_EQ(draw(*input).white, 2u * 40u + 2u * 30u - 4u) << "the outline of 40 by 30 pixels";
    button(false, SDL_BUTTON_LEFT, 140.0, 130.0);
    EXPECT_EQ(draw(*input).white, 0u);
}

}  // namespace

namespace {

// A host whose graphics hold ten digit sprites of one colour each, drawn by
// a sprite renderer of the test's canvas.
struct DigitHost : QuietHost {
    tapp::ZoomGraphics drawn;
    // Having graphics to return is what moves the overlay from debug text to digit sprites. The
    // pointer leads into this host, so the host must outlive every draw that uses it.
    const tapp::ZoomGraphics* graphics() const override { return &drawn; }
};

TEST_F(Overlay, GroupDigitsAreOneSpriteBatchWithTheGraphicsDigits) {
    // Declared before the host, so it is destroyed after the host's sprite renderer, which draws
    // through this canvas.
    tavro_test::render::SoftwareSurface canvas(1280, 800);
    DigitHost digits;
    std::vector<tavro_test::render::Sprite> sprites;
    for (std::uint8_t d = 0; d < 10; ++d) {
        // The fill of 255 makes all 24 pixels opaque; the loop below changes only red, green and
        // blue.
        tavro_test::render::Sprite sprite{4, 6, std::vector<std::uint8_t>(4 * 6 * 4, 255), true};
        for (std::size_t i = 0; i < 24; ++i) {
            sprite.rgba[4 * i] = static_cast<std::uint8_t>(10 + d);  // a red only digit d has
            sprite.rgba[4 * i + 1] = 7;
            sprite.rgba[4 * i + 2] = 9;
        }
        sprites.push_back(sprite);
    }
    tavro_test::render::FakeSource source(sprites);
    const tavro::render::SpriteSource* list[] = {&source};
    auto prepared = std::make_shared<tavro::render::PreparedGraphics>();
    tavro::render::WorldGraphics& graphics = prepared->graphics;
    graphics.atlas = tavro::render::SpriteAtlas::build(list, 64, nullptr).value();
    // The digits begin at sprite 0, so digit d is sprite d.
    graphics.group_digits = 0;
    digits.drawn.prepared = prepared;
    digits.drawn.renderer = std::make_unique<tavro::render::SdlSpriteRenderer>(canvas.renderer);
    ASSERT_TRUE(digits.drawn.renderer->upload(graphics.atlas).ok());
    // This makes a new input for the host, so the selection and the group have to be set after it.
    make_input(digits);
    input->selection.select(state.world, UnitRef{UnitRef::kSoldier, kOwnUnit});
    input->selection.store_group(1);  // the key 2

    input->draw_overlay(canvas.renderer);
    EXPECT_EQ(digits.drawn.renderer->batches(), 1u);
    const tavro::render::RgbaImage picture = canvas.picture();
    EXPECT_EQ(count(picture, kCyan), 0u) << "no debug text";
    // Group 1 shows the digit 2, whose red is 10 + 2 = 12, and the sprite has 4 by 6 pixels. A red
    // of 11 would mean that the group's index was drawn instead of its key.
    EXPECT_EQ(count(picture, Colour{12, 7, 9}), 24u) << "the digit 2's sprite, whole";
    EXPECT_EQ(count(picture, Colour{11, 7, 9}), 0u);
}

}  // namespace
