/*
 * Checks the sprite renderer and the map canvas on SDL's software renderer in two ways: by
 * comparing the pixels left on a small surface with a picture obtained separately, and by counting
 * batches, textures and recorded SDL calls. A sprite test makes a surface, builds a renderer on
 * it, uploads an atlas and then draws commands whose sprite numbers refer to that atlas. Where an
 * SDL call has to be counted or made to fail, an SdlRecorder is alive around the calls in
 * question, in some tests with one of its entries replaced.
 */
#include "render/sdl/sdl_sprite_renderer.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "halvkit/platform/sdl_memory.h"
#include "render/animation.h"
#include "render/sdl/sdl_map_canvas.h"
#include "render/world_draw_list.h"
#include "tests/halvkit/platform/sdl_recorder.h"
#include "tests/render/scene.h"
#include "tests/render/sdl/software_surface.h"

namespace {

using namespace tavro_test::render;
namespace hc = halvkit::core;
using halvkit::platform::testing::SdlRecorder;

using Surface = SoftwareSurface;

class SdlWorldPicture : public testing::TestWithParam<std::tuple<unsigned, std::uint8_t>> {};

// The golden scene drawn by SDL's software renderer: exactly the decoded
// sprites pasted tile by tile, as the blitter draws it.
TEST_P(SdlWorldPicture, DrawsTheSheetsSpritesTileByTile) {
    const auto [zoom, rotation] = GetParam();
    const SampleArt& art = SampleArt::at(zoom);
    const ts::World world = golden_world(art.buildings);
    tr::AnimationClock clock(art.buildings);
    // Three steps, matched by the 3 handed to expected_world below; a different count here needs
    // the same change there.
    for (int i = 0; i < 3; ++i) clock.advance(200, 1);
    // The viewport starts margin pixels above the map's origin, leaving room for sprites that rise
    // over the first row. Zoom 0 gives margin 192 and a picture of 448 x 416.
    const int margin = 192 >> zoom;
    const int w = 14 * (32 >> zoom);
    const int h = 14 * (16 >> zoom) + margin;
    std::vector<tr::DrawCommand> list;
    tr::build_world_draw_list(
        world, art.buildings, clock, tr::WorldView{static_cast<tr::Zoom>(zoom), rotation, 0, 0},
        tr::Viewport{0, -margin, w, h}, tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height}, list);
    Surface target(w, h);
    tr::SdlSpriteRenderer renderer(target.renderer);
    ASSERT_TRUE(renderer.upload(art.atlas).ok());
    renderer.draw(list, 0, -margin, 1.0);
    // A single batch means that no command in the scene made the renderer change its texture.
    EXPECT_EQ(renderer.batches(), 1u);
    expect_same_picture(target.picture(), expected_world(art, world, zoom, rotation, 3, w, h, 0, -margin),
                        "sdl_world_z" + std::to_string(zoom) + "_r" + std::to_string(int{rotation}));
}

INSTANTIATE_TEST_SUITE_P(EveryZoomAndRotation, SdlWorldPicture,
                         testing::Combine(testing::Values(0u, 1u, 2u),
                                          testing::Values(std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2},
                                                          std::uint8_t{3})));

// y is the row just below the sprite: one that is h rows high and drawn at y = 84 covers rows 84 -
// h to 83.
tr::DrawCommand command(std::uint32_t sprite, std::int32_t x, std::int32_t y, std::uint8_t mode = 0,
                        ta::Rgba c = {}) {
    tr::DrawCommand d;
    d.sprite = sprite;
    d.x = x;
    d.y = y;
    d.mode = mode;
    d.r = c.r, d.g = c.g, d.b = c.b, d.a = c.a;
    return d;
}

// Diamonds exactly as the blitter draws them; coloured sprites within one
// step of the blitter's formulas; mode 1 in black is the shape in black;
// mode 5, which the software renderer cannot overlay, gets the lighter quad.
TEST(SdlSpriteRenderer, ModesAndDiamondsAsTheBlitterDrawsThem) {
    const SampleArt& art = SampleArt::at(0);
    const std::uint32_t house = ss::kHouse.first;
    struct Case {
        const char* name;
        tr::DrawCommand c;
        int tolerance;
    };
    // Diamonds put a special constant in the sprite field and take their extent from size, so they
    // need no sprite of the atlas.
    tr::DrawCommand filled = command(tr::DrawCommand::kFilled, 3, 40, 0, {200, 100, 50, 160});
    filled.size = 64;
    tr::DrawCommand checkered = command(tr::DrawCommand::kCheckered, 4, 41, 0, {20, 250, 90, 255});
    checkered.size = 64;
    tr::DrawCommand small = checkered;
    small.size = 16;
    small.x = 7;
    const Case cases[] = {
        {"filled diamond", filled, 0},
        {"checkered diamond", checkered, 0},
        {"small checkered diamond", small, 0},
        {"mode 0", command(house, 2, 84), 0},
        {"mode 1 in black", command(house, 2, 84, 1, {0, 0, 0, 255}), 1},
        {"mode 2", command(house, 2, 84, 2, {0, 0, 0, 100}), 1},
        {"mode 3", command(house, 2, 84, 3, {158, 158, 158, 255}), 1},
        {"mode 4", command(house, 2, 84, 4, {100, 200, 50, 180}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface target(80, 90);
        tr::SdlSpriteRenderer renderer(target.renderer);
        ASSERT_TRUE(renderer.upload(art.atlas).ok());
        // The returned count covers textured batches: a house makes one, a diamond none.
        EXPECT_EQ(renderer.draw({c.c}, 0, 0, 1.0), c.c.sprite == house ? 1u : 0u);
        tr::RgbaImage expected = blank(80, 90);
        tr::blit_draw_list({c.c}, art.atlas, expected, 0, 0);
        expect_same_picture(target.picture(), expected, std::string("sdl_") + c.name, c.tolerance);
    }
    // Mode 5: the sprite, then the same sprite tinted lighter at half alpha.
    Surface target(80, 90);
    tr::SdlSpriteRenderer renderer(target.renderer);
    ASSERT_TRUE(renderer.upload(art.atlas).ok());
    const ta::Rgba c{40, 80, 120, 255};
    renderer.draw({command(house, 2, 84, 5, c)}, 0, 0, 1.0);
    EXPECT_TRUE(renderer.checker_failed());
    tr::RgbaImage expected = blank(80, 90);
    const int w = static_cast<int>(art.width[house]), h = static_cast<int>(art.height[house]);
    // A taller house would make 84 - h + y negative below and write before the start of the
    // pixels.
    ASSERT_LE(h, 84);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = art.rgba[house].data() + 4 * static_cast<std::size_t>(y * w + x);
            if (s[3] == 0) continue;
            std::uint8_t* d =
                expected.pixels.data() + 4 * static_cast<std::size_t>((84 - h + y) * 80 + 2 + x);
            const std::uint8_t tint[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k) {
                // The tint is moved halfway towards white, then the result is mixed half and half
                // with the plain sprite. For a channel of 200 and a tint of 40: 200 * (40 / 255 +
                // 1) / 2 = 115.7, and (200 + 115.7) / 2 rounds to 158.
                const double lighter = s[k] * (tint[k] / 255.0 + 1) / 2;
                d[k] = static_cast<std::uint8_t>(std::lround((s[k] + lighter) / 2));
            }
        }
    }
    expect_same_picture(target.picture(), expected, "sdl_mode_5", 2);
}

// Two pages: sprites alternating between them cost a call per change, the
// same sprites sorted by page one call per page; a mode-5 sprite ends its
// batch; an outline too small to draw still ends a textured batch.
TEST(SdlSpriteRenderer, BatchesFollowTheTextures) {
    // Two 20-pixel sprites fit neither side by side nor stacked in a 32-pixel page, so the three
    // sprites take three pages.
    FakeSource source({solid(20, 20, 1), solid(20, 20, 2), solid(20, 20, 3)});
    const tr::SpriteSource* list[] = {&source};
    const tr::SpriteAtlas atlas = tr::SpriteAtlas::build(list, 32, nullptr).value();
    ASSERT_EQ(atlas.pages.size(), 3u);
    Surface target(64, 64);
    tr::SdlSpriteRenderer renderer(target.renderer);
    ASSERT_TRUE(renderer.upload(atlas).ok());
    const auto draw = [&](const std::vector<tr::DrawCommand>& commands) {
        renderer.draw(commands, 0, 0, 1.0);
        return renderer.batches();
    };
    EXPECT_EQ(draw({command(0, 0, 30), command(1, 0, 30), command(0, 0, 30), command(1, 0, 30)}), 4u);
    EXPECT_EQ(draw({command(0, 0, 30), command(0, 0, 30), command(1, 0, 30), command(1, 0, 30)}), 2u);
    // The mode-5 sprite alone, then (the software renderer cannot overlay)
    // its lighter quad with the next sprite.
    EXPECT_EQ(draw({command(0, 0, 30, 5, {1, 2, 3, 4}), command(0, 0, 30)}), 2u);
    tr::DrawCommand outline = command(tr::DrawCommand::kOutline, 0, 30);
    outline.size = 1;
    // Both sprites share a page, so without the outline between them the count would be 1.
    EXPECT_EQ(draw({command(0, 0, 30), outline, command(0, 0, 30)}), 2u);
    tr::DrawCommand clipped = command(1, 0, 30);
    clipped.clip = 40;
    // A clip of 40 exceeds the sprite's height of 20, leaving nothing to draw; the count stays at
    // the 2 that the other sprites need.
    EXPECT_EQ(draw({command(0, 0, 30), clipped, command(1, 0, 30)}), 2u);
    // The atlas holds sprites 0 to 2; a number past its end is skipped without opening a batch.
    EXPECT_EQ(draw({command(99, 0, 30)}), 0u);
}

// A screen that keeps its pixels blue first gets pages in that order,
// filled in place, and shows the same picture.
TEST(SdlSpriteRenderer, ABlueFirstScreenGetsItsPagesSwappedAndShowsTheSameColours) {
    const SampleArt& art = SampleArt::at(1);
    const ts::World world = golden_world(art.buildings);
    // Not advanced, which is why expected_world gets 0 steps below.
    const tr::AnimationClock clock(art.buildings);
    const int w = 14 * 16;
    const int h = 14 * 8 + 96;
    std::vector<tr::DrawCommand> list;
    tr::build_world_draw_list(world, art.buildings, clock, tr::WorldView{tr::Zoom::medium, 0, 0, 0},
                              tr::Viewport{0, -96, w, h},
                              tr::SpriteExtent{art.atlas.max_width, art.atlas.max_height}, list);
    Surface rgba(8, 8);
    EXPECT_FALSE(tr::blue_first_pages(rgba.renderer));
    Surface target(w, h, SDL_PIXELFORMAT_XRGB8888);
    EXPECT_TRUE(tr::blue_first_pages(target.renderer));
    tr::SdlSpriteRenderer renderer(target.renderer);
    {
        // The recorder lives for the upload alone: the page pixels go through LockTexture, one
        // lock a page, and the drawing below runs without it.
        SdlRecorder recorder;
        ASSERT_TRUE(renderer.upload(art.atlas).ok());
        EXPECT_EQ(recorder.count("LockTexture"), art.atlas.pages.size());
        EXPECT_EQ(recorder.count("UpdateTexture"), 1u);  // the checker only
    }
    renderer.draw(list, 0, -96, 1.0);
    expect_same_picture(target.picture(), expected_world(art, world, 1, 0, 0, w, h, 0, -96),
                        "sdl_blue_first");
}

// Uploading while dropping the pixels shows the same sprites as a plain
// upload, leaves the atlas without pixels, and fills every texture after the
// first in the buffer of the page copied before it.
TEST(SdlSpriteRenderer, UploadingWhileDroppingLendsEachPageToTheNextTexture) {
    // Comes before the first surface or texture here, because lending depends on SDL's memory
    // going through halvkit's functions when a texture is made.
    halvkit::platform::route_sdl_memory();
    // Pages of 512 pixels hold a MiB, enough to be lent; one sprite a page.
    FakeSource source({solid(500, 400, 1), solid(500, 400, 2), solid(500, 400, 3)});
    const tr::SpriteSource* list[] = {&source};
    for (const SDL_PixelFormat format : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_XRGB8888}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        // Uploads in one of the two ways and returns a picture per sprite. The surface and
        // renderer are locals, so their textures are gone on return, which the check for 0 lent
        // buffers at the end relies on.
        const auto shown = [&](bool dropping) {
            Surface target(520, 420, format);
            tr::SdlSpriteRenderer renderer(target.renderer);
            // Built afresh: a copy's buffers would lose the room the packing leaves.
            tr::SpriteAtlas copy = tr::SpriteAtlas::build(list, 512, nullptr).value();
            EXPECT_EQ(copy.pages.size(), 3u);
            // Read beforehand so that the difference covers this upload alone. With three pages,
            // dropping lends 2 buffers: the first texture has no earlier page to borrow from.
            const std::size_t lent = halvkit::platform::buffers_lent();
            EXPECT_TRUE((dropping ? renderer.upload_dropping(copy) : renderer.upload(copy)).ok());
            EXPECT_EQ(halvkit::platform::buffers_lent() - lent, dropping ? copy.pages.size() - 1 : 0u);
            for (const tr::RgbaImage& page : copy.pages) EXPECT_EQ(page.pixels.empty(), dropping);
            std::vector<tr::RgbaImage> pictures;
            for (std::uint32_t sprite = 0; sprite < 3; ++sprite) {
                renderer.draw({command(sprite, 0, 400)}, 0, 0, 1.0);
                pictures.push_back(target.picture());
            }
            return pictures;
        };
        const std::vector<tr::RgbaImage> plain = shown(false);
        const std::vector<tr::RgbaImage> dropped = shown(true);
        for (std::size_t k = 0; k < plain.size(); ++k)
            expect_same_picture(dropped[k], plain[k], "sdl_dropping");
    }
    EXPECT_EQ(halvkit::platform::buffers_lent(), 0u) << "the textures give their buffers back";
}

// Textures made ahead wait in the renderer until an upload, which fills as many as the atlas has
// pages and destroys the rest.
TEST(SdlSpriteRenderer, PagesMadeAheadAreFilledRatherThanMadeAgain) {
    const SampleArt& art = SampleArt::at(2);
    ASSERT_EQ(art.atlas.pages.size(), 1u);
    Surface target(32, 32);
    tr::SdlSpriteRenderer renderer(target.renderer);
    // Two made for a plan of two pages; the atlas came out with one.
    ASSERT_TRUE(renderer.make_page_ahead(art.atlas.page_size));
    ASSERT_TRUE(renderer.make_page_ahead(art.atlas.page_size));
    // Another size is refused while textures of the first size are waiting.
    EXPECT_FALSE(renderer.make_page_ahead(art.atlas.page_size / 2));
    EXPECT_EQ(renderer.pages_ahead(), 2u);
    {
        SdlRecorder recorder;
        ASSERT_TRUE(renderer.upload(art.atlas).ok());
        EXPECT_EQ(recorder.count("CreateTexture"), 1u);   // the checker only
        EXPECT_EQ(recorder.count("DestroyTexture"), 1u);  // the one not needed
    }
    EXPECT_EQ(renderer.pages_ahead(), 0u);
    EXPECT_EQ(renderer.page_textures(), 1u);
    EXPECT_GT(renderer.draw({command(ss::kHouse.first, 0, 30)}, 0, 0, 1.0), 0u);

    // Textures made for pages of another size are not used.
    ASSERT_TRUE(renderer.make_page_ahead(64));
    // Started after make_page_ahead, so the 2 textures counted below belong to the upload: one
    // page and the checker.
    SdlRecorder recorder;
    ASSERT_TRUE(renderer.upload(art.atlas).ok());
    EXPECT_EQ(recorder.count("CreateTexture"), 2u);
    EXPECT_EQ(renderer.page_textures(), 1u);
}

TEST(SdlSpriteRenderer, RefusedTexturesLeaveNothing) {
    const SampleArt& art = SampleArt::at(2);
    Surface target(32, 32);
    SdlRecorder recorder;
    // The message set here has to come back in the upload's error, after the name of the failing
    // SDL call.
    recorder.calls.CreateTexture = [](SDL_Renderer*, SDL_PixelFormat, SDL_TextureAccess, int,
                                      int) -> SDL_Texture* {
        SdlRecorder::record("CreateTexture");
        SDL_SetError("no room for textures");
        return nullptr;
    };
    tr::SdlSpriteRenderer renderer(target.renderer);
    auto uploaded = renderer.upload(art.atlas);
    ASSERT_FALSE(uploaded.ok());
    EXPECT_EQ(uploaded.error().kind, hc::ErrorKind::platform);
    EXPECT_EQ(uploaded.error().message, "SDL_CreateTexture: no room for textures");
    EXPECT_EQ(renderer.page_textures(), 0u);
    // Drawing after a failed upload is allowed: with no page textures it makes no batch and sends
    // no geometry.
    EXPECT_EQ(renderer.draw({command(0, 0, 10)}, 0, 0, 1.0), 0u);
    EXPECT_EQ(recorder.count("RenderGeometry"), 0u);
}

TEST(SdlSpriteRenderer, RefusedBlendModesFallBackToTheLighterQuad) {
    const SampleArt& art = SampleArt::at(2);
    Surface target(32, 32);
    SdlRecorder recorder;
    tr::SdlSpriteRenderer renderer(target.renderer);
    ASSERT_TRUE(renderer.upload(art.atlas).ok());
    // Replaced after the upload, so that the upload's own calls succeed and the refusal meets the
    // draw of the mode-5 sprite.
    recorder.calls.SetTextureBlendMode = [](SDL_Texture*, SDL_BlendMode) {
        SdlRecorder::record("SetTextureBlendMode");
        return false;
    };
    renderer.draw({command(ss::kHouse.first, 0, 30, 5, {1, 2, 3, 4})}, 0, 0, 1.0);
    EXPECT_TRUE(renderer.checker_failed());
    EXPECT_EQ(renderer.batches(), 2u);
}

// begin picks the texture and end finishes with it; the texture outlives the pair and is reused by
// the next begin if it fits.
TEST(SdlMapCanvas, TexturesAreAnEighthLargerAndKeptWhileTheyFit) {
    Surface target(16, 16);
    tr::SdlMapCanvas canvas(target.renderer);
    const auto plan = [](int w, int h) {
        tr::RenderPlan p;
        p.direct = false;
        p.factor = 3;
        p.width = w;
        p.height = h;
        p.canvas_scale = 0.8;
        return p;
    };
    struct Step {
        int w, h, texture_w, texture_h;
    };
    // Order matters, as each later step starts from the texture the previous one left. 800 x 600
    // gives 800 * 9 / 8 = 900 by 675. 450 x 338 is at least half of that and keeps it; 449 x 337
    // is just under half and gets 505 x 379, rounded down from 505.125 and 379.125. 901 is wider
    // than 505, so a new one of 1013 x 675 is made.
    const Step steps[] = {
        {800, 600, 900, 675}, {450, 338, 900, 675}, {449, 337, 505, 379}, {901, 600, 1013, 675}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        ASSERT_TRUE(canvas.begin(plan(s.w, s.h)));
        EXPECT_TRUE(canvas.active());
        EXPECT_EQ(canvas.texture_width(), s.texture_w);
        EXPECT_EQ(canvas.texture_height(), s.texture_h);
        canvas.end();
        EXPECT_FALSE(canvas.active());
    }
    // A direct plan succeeds without a canvas: begin returns true, active stays false, and end
    // still has to be callable.
    tr::RenderPlan direct;
    EXPECT_TRUE(canvas.begin(direct));
    EXPECT_FALSE(canvas.active());
    canvas.end();
    canvas.release();
    EXPECT_EQ(canvas.texture_width(), 0);
}

TEST(SdlMapCanvas, RefusedTexturesAndTargetsMeanDrawingDirectly) {
    Surface target(16, 16);
    tr::RenderPlan plan;
    plan.direct = false;
    plan.width = 40;
    plan.height = 30;
    {
        SdlRecorder recorder;
        recorder.calls.CreateTexture = [](SDL_Renderer*, SDL_PixelFormat, SDL_TextureAccess, int,
                                          int) -> SDL_Texture* { return nullptr; };
        tr::SdlMapCanvas canvas(target.renderer);
        EXPECT_FALSE(canvas.begin(plan));
        EXPECT_FALSE(canvas.active());
    }
    {
        SdlRecorder recorder;
        // Here the texture can be made but not drawn to. begin must report failure, and the end
        // that follows must not copy the unused texture to the screen.
        recorder.calls.SetRenderTarget = [](SDL_Renderer*, SDL_Texture*) { return false; };
        tr::SdlMapCanvas canvas(target.renderer);
        EXPECT_FALSE(canvas.begin(plan));
        canvas.end();
        EXPECT_EQ(recorder.count("RenderTexture"), 0u);
    }
}

}  // namespace
