/*
 * Supplies the game data and the SDL double that UI renderer tests run on. UiInstallation opens
 * the two folders it has written, and decoded turns a sprite of a sample sheet into RGBA bytes to
 * compare with. FakeTextures replaces entries in the recorder's call table with functions that log
 * into whichever object current_ points to, so a test keeps one alive at a time and destroys its
 * renderer first.
 */
#pragma once

// The sample installation's interface for the UI renderer's tests: written
// once, with a copy that lacks a font; its sprites decoded in the test; and a
// stand-in for SDL's texture calls that counts what is made and destroyed.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tests/halvkit/platform/sdl_recorder.h"
#include "tests/render/render_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_interface.h"

namespace tavro_test::render {

namespace tu = tavro::ui;
namespace si = halvwrite::sample_interface;

// The sample installation, and a copy without "Zei14V.ZEI" (font 0 of the
// 640 art and font 3 of the 1024 art).
struct UiInstallation {
    // Declared first, so it is destroyed last, after the directories opened inside it.
    TempFolder folder{"ui_installation"};
    ta::GameDirectory directory;
    ta::GameDirectory without_font;
    ta::Palette palette;

    UiInstallation() {
        const std::filesystem::path full = folder.path / "full";
        const std::filesystem::path lacking = folder.path / "lacking";
        EXPECT_TRUE(halvwrite::write_sample_installation(full).ok());
        std::filesystem::copy(full, lacking, std::filesystem::copy_options::recursive);
        // The font goes before the copy is opened, so without_font never sees it.
        std::filesystem::remove(lacking / "TOOLGFX" / "Zei14V.ZEI");
        directory = ta::GameDirectory::open(full).value();
        without_font = ta::GameDirectory::open(lacking).value();
        palette.colours = halvwrite::sample_palette();
    }

    static const UiInstallation& get() {
        // Built by the first call and kept to the end of the program, so a failed expectation in
        // the constructor shows up in whichever test asks first.
        static const UiInstallation installation;
        return installation;
    }
};

// A sample interface sprite decoded through the palette.
struct DecodedSprite {
    int width = 0;
    int height = 0;
    Bytes rgba;
    Bytes opaque;

    // Points at the four RGBA bytes of a pixel: in a sprite 10 wide, (3, 2) starts at byte 4 * (2
    // * 10 + 3) = 92. The caller keeps x and y inside the sprite, and the pointer lasts no longer
    // than rgba does.
    const std::uint8_t* at(int x, int y) const { return rgba.data() + 4 * (std::size_t(y) * width + x); }
};

// The default palette is evaluated only when the caller leaves it out, and the first such call
// writes the sample installation. The index must name a sprite that decodes, since value() is
// taken directly.
inline DecodedSprite decoded(unsigned slot, unsigned art, std::uint32_t index,
                             const ta::Palette& palette = UiInstallation::get().palette) {
    const auto records = halvwrite::sample_interface_sheet(slot, art);
    const ta::SpriteSheet sheet = sheet_of(records);
    const ta::IndexedImage image = sheet.decode(index, 0).value();
    return DecodedSprite{static_cast<int>(image.width), static_cast<int>(image.height),
                         image.to_rgba(palette), image.opaque};
}

// Stands in for SDL's texture and drawing calls: textures are numbers that
// are never handed to SDL, and what is made, destroyed and drawn is kept.
// Every other call goes to the recorder, and so to SDL.
class FakeTextures {
public:
    struct Drawn {
        SDL_Texture* texture;
        // False when the call passed a null source, which SDL takes as the whole texture; source
        // is then all zeros.
        bool has_source;
        SDL_FRect source;
        SDL_FRect target;
        SDL_FlipMode flip;
    };

    FakeTextures() {
        // The functions below capture nothing and find their object through this pointer.
        current_ = this;
        auto& c = recorder.calls;
        c.CreateTexture = [](SDL_Renderer*, SDL_PixelFormat format, SDL_TextureAccess, int w, int h) {
            SdlRecorder::record("CreateTexture");
            EXPECT_EQ(format, SDL_PIXELFORMAT_RGBA32);
            // A creation that is made to fail is still recorded as a call, but leaves live and
            // made untouched.
            if (current_->fail_creation) return static_cast<SDL_Texture*>(nullptr);
            // Handles count up from 0x10001 and are not reused, so a texture made after another
            // was destroyed can't be confused with it.
            auto* t = reinterpret_cast<SDL_Texture*>(++current_->next_);
            current_->live[t] = std::pair{w, h};
            current_->made.push_back(t);
            return t;
        };
        c.DestroyTexture = [](SDL_Texture* t) {
            SdlRecorder::record("DestroyTexture");
            // erase gives 1 for a handle that is still live and 0 otherwise, so a second
            // destruction fails the test here.
            EXPECT_EQ(current_->live.erase(t), 1u) << "destroyed twice or never made";
            current_->destroyed.push_back(t);
        };
        c.UpdateTexture = [](SDL_Texture*, const SDL_Rect*, const void*, int) {
            SdlRecorder::record("UpdateTexture");
            return true;
        };
        c.SetTextureBlendMode = [](SDL_Texture*, SDL_BlendMode) { return true; };
        c.SetTextureScaleMode = [](SDL_Texture* t, SDL_ScaleMode mode) {
            // Only a change to linear is noted; a later change to another mode does not take the
            // texture out again.
            if (mode == SDL_SCALEMODE_LINEAR) current_->linear.insert(t);
            return true;
        };
        c.SetTextureAlphaMod = [](SDL_Texture*, Uint8) { return true; };
        c.SetTextureColorMod = [](SDL_Texture*, Uint8, Uint8, Uint8) { return true; };
        c.RenderTexture = [](SDL_Renderer*, SDL_Texture* t, const SDL_FRect* source,
                             const SDL_FRect* target) {
            SdlRecorder::record("RenderTexture");
            // The target is read without a check, so the code under test has to pass one, although
            // SDL itself accepts null for the whole target.
            current_->drawn.push_back(Drawn{t, source != nullptr, source != nullptr ? *source : SDL_FRect{},
                                            *target, SDL_FLIP_NONE});
            return true;
        };
        // The angle and the centre are dropped; of what this call adds, only the flip is kept.
        c.RenderTextureRotated = [](SDL_Renderer*, SDL_Texture* t, const SDL_FRect* source,
                                    const SDL_FRect* target, double, const SDL_FPoint*, SDL_FlipMode flip) {
            SdlRecorder::record("RenderTextureRotated");
            current_->drawn.push_back(
                Drawn{t, source != nullptr, source != nullptr ? *source : SDL_FRect{}, *target, flip});
            return true;
        };
        c.RenderFillRect = [](SDL_Renderer*, const SDL_FRect*) {
            SdlRecorder::record("RenderFillRect");
            return true;
        };
        c.SetRenderClipRect = [](SDL_Renderer*, const SDL_Rect*) { return true; };
        c.SetRenderDrawColor = [](SDL_Renderer*, Uint8, Uint8, Uint8, Uint8) { return true; };
        c.SetRenderDrawBlendMode = [](SDL_Renderer*, SDL_BlendMode) { return true; };
        // Zero is SDL's invalid properties id, for which its property getters return the caller's
        // default.
        c.GetRendererProperties = [](SDL_Renderer*) { return SDL_PropertiesID{0}; };
        c.GetRenderOutputSize = [](SDL_Renderer*, int* w, int* h) {
            *w = 1024;
            *h = 768;
            return true;
        };
    }
    // After this the replaced calls have no object to log into, so textures must be destroyed
    // before the fake is.
    ~FakeTextures() { current_ = nullptr; }
    FakeTextures(const FakeTextures&) = delete;
    FakeTextures& operator=(const FakeTextures&) = delete;

    // A renderer pointer that is never handed to SDL.
    SDL_Renderer* renderer() const { return reinterpret_cast<SDL_Renderer*>(0x1000); }

    using SdlRecorder = halvkit::platform::testing::SdlRecorder;
    SdlRecorder recorder;
    // Width and height of the textures made and not yet destroyed; empty after the renderer has
    // gone means none leaked.
    std::map<SDL_Texture*, std::pair<int, int>> live;
    std::vector<SDL_Texture*> made;
    std::vector<SDL_Texture*> destroyed;
    std::set<SDL_Texture*> linear;
    std::vector<Drawn> drawn;
    bool fail_creation = false;

private:
    std::uintptr_t next_ = 0x10000;
    inline static FakeTextures* current_ = nullptr;
};

}  // namespace tavro_test::render
