#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "render/sdl/sdl_ui_renderer.h"
#include "tests/render/sdl/ui_fixture.h"
#include "ui/interface_sprites.h"

namespace {

using namespace tavro_test::render;
using tu::ArtSize;

tr::SdlUiRenderer make_renderer(FakeTextures& fake, ArtSize art = ArtSize::art1024,
                                const ta::GameDirectory* directory = nullptr) {
    const UiInstallation& sample = UiInstallation::get();
    return tr::SdlUiRenderer(fake.renderer(), directory != nullptr ? *directory : sample.directory,
                             sample.palette, art, false);
}

}  // namespace

TEST(SdlUiRenderer, FontsFollowTheScalesArtSize) {
    FakeTextures fake;
    const tr::SdlUiRenderer ui = make_renderer(fake);
    const struct {
        double scale;
        ArtSize art;
    } cases[] = {{0.5, ArtSize::art640},     {0.78, ArtSize::art640},  {0.7812495, ArtSize::art800},
                 {0.78125, ArtSize::art800}, {0.999, ArtSize::art800}, {0.9999995, ArtSize::art1024},
                 {1.0, ArtSize::art1024},    {2.5, ArtSize::art1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(tr::art_size_for(c.scale), c.art);
        const tu::Fonts fonts = ui.fonts(c.scale);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(fonts[static_cast<std::size_t>(i)], ui.font(i, c.art));
            ASSERT_NE(fonts[static_cast<std::size_t>(i)], nullptr);
            EXPECT_EQ(fonts[static_cast<std::size_t>(i)]->scale, tr::art_scale_of(c.art));
        }
    }
    // The heights the files' names give: 14, 16 and 20 for font 0.
    EXPECT_EQ(ui.fonts(0.78)[0]->cell_height, 14u);
    EXPECT_EQ(ui.fonts(0.78125)[0]->cell_height, 16u);
    EXPECT_EQ(ui.fonts(1.0)[0]->cell_height, 20u);
    EXPECT_EQ(ui.font(4, ArtSize::art1024), nullptr);
    EXPECT_EQ(ui.font(-1, ArtSize::art1024), nullptr);
    // Font 3 of the 1024 art is its own bold file.
    const tu::Font* bold = ui.font(3, ArtSize::art1024);
    const tu::Font* plain = ui.font(1, ArtSize::art1024);
    bool differ = false;
    for (std::size_t g = 0; g < std::min(bold->glyphs.size(), plain->glyphs.size()); ++g) {
        differ = differ || bold->glyphs[g].advance != plain->glyphs[g].advance;
    }
    EXPECT_TRUE(differ);
}

// Without "Zei14V.ZEI": font 3 of the 1024 art is font 1's file, and font 0
// of the 640 art the 1024 art's, whose texts are scaled smoothly.
TEST(SdlUiRenderer, MissingFontsFallBack) {
    FakeTextures fake;
    tr::SdlUiRenderer ui = make_renderer(fake, ArtSize::art1024, &UiInstallation::get().without_font);
    const tu::Font* three = ui.font(3, ArtSize::art1024);
    const tu::Font* one = ui.font(1, ArtSize::art1024);
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(three->glyphs.size(), one->glyphs.size());
    for (std::size_t g = 0; g < three->glyphs.size(); ++g)
        EXPECT_EQ(three->glyphs[g].advance, one->glyphs[g].advance);
    EXPECT_NE(three, one) << "loaded again, not shared";
    EXPECT_EQ(ui.fonts(0.7)[0], ui.font(0, ArtSize::art1024));
    EXPECT_EQ(ui.fonts(0.7)[0]->scale, 1.0);
    EXPECT_EQ(ui.fonts(0.7)[1]->scale, 0.625);

    const tr::SdlUiRenderer::Texture fallback = ui.text("Text", 0, ArtSize::art640, 0, -1);
    const tr::SdlUiRenderer::Texture own = ui.text("Text", 1, ArtSize::art640, 0, -1);
    ASSERT_NE(fallback.texture, nullptr);
    ASSERT_NE(own.texture, nullptr);
    EXPECT_EQ(fake.linear.count(fallback.texture), 1u);
    EXPECT_EQ(fake.linear.count(own.texture), 0u);
    EXPECT_EQ(fallback.height, 20);
}

// A frame may hold more texts than the cache's 512; the next frame's first
// new text drops the least recently used ones down to 511.
TEST(SdlUiRenderer, TextsOfOneFrameAreAllKept) {
    FakeTextures fake;
    tr::SdlUiRenderer ui = make_renderer(fake);
    for (int i = 0; i < 600; ++i)
        ASSERT_NE(ui.text("text " + std::to_string(i), 1, ArtSize::art1024, 0, -1).texture, nullptr);
    EXPECT_EQ(ui.cached_texts(), 600u);
    EXPECT_TRUE(fake.destroyed.empty());
    // Asked again in the same frame: the same textures.
    const std::size_t made = fake.made.size();
    for (int i = 3; i < 600; i += 7) ui.text("text " + std::to_string(i), 1, ArtSize::art1024, 0, -1);
    EXPECT_EQ(fake.made.size(), made);

    ui.next_frame();
    ui.text("text 1", 1, ArtSize::art1024, 0, -1);  // used again: most recent
    ui.text("new", 1, ArtSize::art1024, 0, -1);
    EXPECT_EQ(ui.cached_texts(), 512u);
    EXPECT_EQ(fake.destroyed.size(), 89u);
    // The oldest went first: text 0 was dropped, text 1 and the last ones stay.
    const std::size_t before = fake.made.size();
    ui.text("text 599", 1, ArtSize::art1024, 0, -1);
    ui.text("text 1", 1, ArtSize::art1024, 0, -1);
    EXPECT_EQ(fake.made.size(), before);
    ui.text("text 0", 1, ArtSize::art1024, 0, -1);
    EXPECT_EQ(fake.made.size(), before + 1);

    // The key tells fonts, art sizes, slots and colours apart; a colour beyond
    // the palette and a slot beyond 15 are clamped.
    const std::size_t count = fake.made.size();
    ui.text("key", 1, ArtSize::art1024, 3, -1);
    ui.text("key", 2, ArtSize::art1024, 3, -1);
    ui.text("key", 1, ArtSize::art800, 3, -1);
    ui.text("key", 1, ArtSize::art1024, 4, -1);
    ui.text("key", 1, ArtSize::art1024, 3, 12);
    ui.text("key", 1, ArtSize::art1024, 3, 0x01FF0000);
    ui.text("key", 1, ArtSize::art1024, 3, 300);
    ui.text("key", 1, ArtSize::art1024, 3, 255);
    ui.text("key", 1, ArtSize::art1024, 99, -7);
    ui.text("key", 1, ArtSize::art1024, 15, -1);
    EXPECT_EQ(fake.made.size(), count + 8);
}

// A text wider than the largest texture gets none and allocates nothing; a
// font number beyond 3 gets none.
TEST(SdlUiRenderer, TextsBeyondTheTextureLimitGetNoTexture) {
    FakeTextures fake;
    tr::SdlUiRenderer ui = make_renderer(fake);
    const std::string huge(100000, 'W');
    EXPECT_EQ(ui.text(huge, 1, ArtSize::art1024, 0, -1).texture, nullptr);
    EXPECT_EQ(ui.text("x", 4, ArtSize::art1024, 0, -1).texture, nullptr);
    EXPECT_TRUE(fake.made.empty());
    EXPECT_EQ(ui.cached_texts(), 2u);
}

// Sprite textures are trimmed back to 72 MiB once they hold more than 96 MiB,
// the least recently used first and never one of the current frame.
TEST(SdlUiRenderer, SpriteBytesAreTrimmedOldestFirst) {
    FakeTextures fake;
    tr::SdlUiRenderer ui = make_renderer(fake);
    // The row strip, 241 × 60, as silhouettes of many colours and modes.
    const int strip = si::kBuildIconBase + 1;
    const std::uint64_t bytes = 241 * 60 * 4;
    const auto use = [&](int first, int count) {
        for (int k = first; k < first + count; ++k) ui.sprite(3, strip, 6 + k / 256, k % 256, std::nullopt);
    };
    use(0, 700);
    ui.next_frame();
    use(700, 700);
    ui.next_frame();
    use(1400, 400);
    EXPECT_EQ(ui.sprite_bytes(), 1800 * bytes);
    EXPECT_TRUE(fake.destroyed.empty());
    ui.next_frame();
    EXPECT_LE(ui.sprite_bytes(), tr::SdlUiRenderer::kSpriteBytesTrimmed);
    EXPECT_GT(ui.sprite_bytes() + bytes, tr::SdlUiRenderer::kSpriteBytesTrimmed);
    const std::size_t dropped = fake.destroyed.size();
    EXPECT_EQ(dropped, 1800 - ui.cached_sprites());
    EXPECT_LT(dropped, 700u) << "only sprites of the first frame";
    // Those of the first frame went in key order here, all from frame 0.
    std::size_t made = fake.made.size();
    use(1000, 1);
    EXPECT_EQ(fake.made.size(), made) << "a sprite of the second frame is kept";
    // Used in the current frame: kept, however low the limit.
    use(1400, 10);
    ui.trim_sprites(0);
    EXPECT_EQ(ui.cached_sprites(), 11u);
    EXPECT_EQ(ui.sprite_bytes(), 11 * bytes);
    made = fake.made.size();
    use(1400, 10);
    EXPECT_EQ(fake.made.size(), made);
}

// A sprite that fails is kept as such and not made again; modes, colours
// and tints are told apart.
TEST(SdlUiRenderer, SpriteFailuresAreCachedAndKeysTellSpritesApart) {
    FakeTextures fake;
    tr::SdlUiRenderer ui = make_renderer(fake);
    EXPECT_EQ(ui.sprite(0, 99999, 0, 0, std::nullopt).texture, nullptr);
    EXPECT_EQ(ui.sprite(0, 99999, 0, 0, std::nullopt).texture, nullptr);
    EXPECT_EQ(ui.sprite(7, 1, 0, 0, std::nullopt).texture, nullptr);
    EXPECT_EQ(ui.sprite(-1, 1, 0, 0, std::nullopt).texture, nullptr);
    EXPECT_EQ(ui.sprite(1, 0, 0, 0, std::nullopt).texture != nullptr, true);
    EXPECT_EQ(ui.cached_sprites(), 4u);
    EXPECT_EQ(fake.made.size(), 1u);
    fake.fail_creation = true;
    const std::size_t asked = fake.recorder.count("CreateTexture");
    EXPECT_EQ(ui.sprite(0, si::kBar24, 0, 0, std::nullopt).texture, nullptr);
    EXPECT_EQ(ui.sprite(0, si::kBar24, 0, 0, std::nullopt).texture, nullptr);
    EXPECT_EQ(fake.recorder.count("CreateTexture"), asked + 1);
    fake.fail_creation = false;

    const std::size_t before = ui.cached_sprites();
    tu::ColourTint tint;
    tint.colour = {200, 30, 30, 255};
    tint.variant_step = 1;
    tint.variant_count = 4;
    ui.sprite(0, si::kVariants.first, 0, 0, std::nullopt);
    ui.sprite(0, si::kVariants.first, 0, 0, tint);
    ui.sprite(0, si::kVariants.first, 4, 0, tint);
    ui.sprite(0, si::kVariants.first, 5, 0, tint);
    ui.sprite(0, si::kVariants.first, 1, 0, tint);  // no tint in a silhouette
    ui.sprite(0, si::kVariants.first, 1, 3, tint);
    ui.sprite(0, si::kVariants.first, 1, 3, std::nullopt);
    tu::ColourTint other = tint;
    other.colour = {30, 30, 200, 255};
    ui.sprite(0, si::kVariants.first, 0, 0, other);
    tu::ColourTint unusable = tint;
    unusable.own_variant = 4;
    ui.sprite(0, si::kVariants.first, 0, 0, unusable);  // the same as no tint
    EXPECT_EQ(ui.cached_sprites(), before + 7);
}

// What each kind of release destroys: exactly the textures it holds.
TEST(SdlUiRenderer, ReleasesDestroyExactlyWhatTheyHold) {
    FakeTextures fake;
    std::set<SDL_Texture*> sprites, texts, images;
    {
        tr::SdlUiRenderer ui = make_renderer(fake);
        const auto made_by = [&](auto&& call, std::set<SDL_Texture*>& into) {
            const std::size_t first = fake.made.size();
            call();
            into.insert(fake.made.begin() + static_cast<std::ptrdiff_t>(first), fake.made.end());
        };
        made_by([&] { ui.sprite(0, si::kBar24, 0, 0, std::nullopt); }, sprites);
        made_by([&] { ui.sprite(3, si::kBuildIconBase, 1, 9, std::nullopt); }, sprites);
        made_by([&] { ui.text("kept", 0, ArtSize::art1024, 0, -1); }, texts);
        made_by([&] { ui.image(4, Bytes(16, 200), 2, 2, tu::Rect{0, 0, 2, 2}, false); }, images);
        made_by(
            [&] {
                tu::DrawItem shade;
                shade.kind = tu::DrawItem::Kind::shade;
                shade.w = shade.h = 4;
                ui.draw({shade}, 0, 0, 1.0);
            },
            images);  // the checker pattern goes with the images
        ASSERT_EQ(sprites.size(), 2u);
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_EQ(images.size(), 2u);

        ui.forget_package_icons();
        EXPECT_EQ(std::set<SDL_Texture*>(fake.destroyed.begin(), fake.destroyed.end()), sprites);
        EXPECT_EQ(ui.cached_sprites(), 0u);
        EXPECT_EQ(ui.sprite_bytes(), 0u);
        EXPECT_EQ(ui.cached_texts(), 1u);
        const std::size_t made = fake.made.size();
        ui.text("kept", 0, ArtSize::art1024, 0, -1);
        EXPECT_EQ(fake.made.size(), made);

        fake.destroyed.clear();
        ui.release_textures();
        std::set<SDL_Texture*> rest = texts;
        rest.insert(images.begin(), images.end());
        EXPECT_EQ(std::set<SDL_Texture*>(fake.destroyed.begin(), fake.destroyed.end()), rest);
        EXPECT_EQ(ui.cached_texts(), 0u);
        EXPECT_TRUE(fake.live.empty());

        // Made again after the release; the destructor takes them.
        fake.destroyed.clear();
        sprites.clear();
        made_by([&] { ui.sprite(0, si::kBar24, 0, 0, std::nullopt); }, sprites);
        made_by([&] { ui.text("again", 0, ArtSize::art1024, 0, -1); }, sprites);
        EXPECT_EQ(fake.live.size(), 2u);
    }
    EXPECT_EQ(std::set<SDL_Texture*>(fake.destroyed.begin(), fake.destroyed.end()), sprites);
    EXPECT_TRUE(fake.live.empty());
}
