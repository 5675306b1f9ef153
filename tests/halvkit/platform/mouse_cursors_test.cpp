/*
 * Checks how MouseCursors picks, makes, shows and frees SDL cursors for its shapes. An image given
 * for a shape is preferred, a system cursor is the fallback, and SDL's current cursor stays if
 * neither can be had. Most tests share a fixture on a running SDL and read SdlRecorder's log to
 * see which calls were made, clearing it just before the step under test. MadeCursors keeps the
 * handles SDL returned so they can be compared with SDL_GetCursor. The last test repeats the
 * fallback on an X server, where system cursors exist.
 */
#include "halvkit/platform/mouse_cursors.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "halvkit/platform/window.h"
#include "tests/halvkit/platform/sdl_recorder.h"
#include "tests/support/x_server.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace halvkit::platform {
namespace {

using Shape = MouseCursors::Shape;
using testing::ScopedHint;
using testing::SdlRecorder;
using Calls = std::vector<std::string>;

// An RGBA image whose every pixel differs from its neighbours.
std::vector<std::uint8_t> make_rgba(unsigned w, unsigned h, std::uint8_t seed) {
    std::vector<std::uint8_t> rgba;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // Values wrap at 256. With seed 1, the pixel at x = 1, y = 0 is 41, 1, 4, 255.
            rgba.push_back(static_cast<std::uint8_t>(seed + x * 40));
            rgba.push_back(static_cast<std::uint8_t>(seed + y * 60));
            rgba.push_back(static_cast<std::uint8_t>(seed * 3 + x + y));
            // The left column is fully transparent, so the copies are also checked for keeping the
            // colour values under zero alpha.
            rgba.push_back(static_cast<std::uint8_t>(x == 0 ? 0 : 255));
        }
    }
    return rgba;
}

// Every cursor SDL made for the layer, newest last.
struct MadeCursors {
    // These are borrowed handles: MouseCursors destroys the cursors, so an entry may point to one
    // that is already gone. An entry is null where SDL could not make the cursor. They are static
    // because the recording lambdas capture nothing.
    static inline std::vector<SDL_Cursor*> color;
    static inline std::vector<SDL_Cursor*> system;
    static inline std::vector<SDL_SystemCursor> system_ids;
};

// Clears the lists left by an earlier test, then hooks both creation calls. The hooks log the
// call, forward it to SDL and keep the result, so real cursors are still made. It must run before
// the first cursor is created, or the indexes used by the tests would be off.
void record_made_cursors(SdlRecorder& recorder) {
    MadeCursors::color.clear();
    MadeCursors::system.clear();
    MadeCursors::system_ids.clear();
    recorder.calls.CreateColorCursor = [](SDL_Surface* surface, int hot_x, int hot_y) {
        SdlRecorder::record("CreateColorCursor");
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
        MadeCursors::color.push_back(cursor);
        return cursor;
    };
    recorder.calls.CreateSystemCursor = [](SDL_SystemCursor id) {
        SdlRecorder::record("CreateSystemCursor");
        SDL_Cursor* cursor = SDL_CreateSystemCursor(id);
        MadeCursors::system.push_back(cursor);
        // Kept in step with the handles: system_ids[i] is the id asked for when system[i] was
        // made.
        MadeCursors::system_ids.push_back(id);
        return cursor;
    };
}

class CursorTest : public ::testing::Test {
protected:
    // SDL starts before the recorder exists, so its start-up calls stay out of the log. The hooks
    // are in place before MouseCursors is built, so no cursor it makes can be missed.
    void SetUp() override {
        auto system = SdlSystem::init(AppInfo{});
        ASSERT_TRUE(system.ok()) << system.error().message;
        system_ = std::move(system.value());
        recorder_ = std::make_unique<SdlRecorder>();
        record_made_cursors(*recorder_);
        cursors_ = std::make_unique<MouseCursors>();
    }
    // Cursors have to be destroyed while SDL is still running, so the order is the reverse of
    // SetUp.
    void TearDown() override {
        cursors_.reset();
        recorder_.reset();
        system_.reset();
    }

    std::unique_ptr<SdlSystem> system_;
    std::unique_ptr<SdlRecorder> recorder_;
    std::unique_ptr<MouseCursors> cursors_;
};

TEST_F(CursorTest, BadImagesAreRefusedWithoutAskingSdl) {
    const std::vector<std::uint8_t> image = make_rgba(4, 3, 1);
    struct Case {
        const char* what;
        Shape shape;
        unsigned w;
        unsigned h;
        std::size_t bytes;
    };
    // A 4 x 3 image needs 4 * 3 * 4 = 48 bytes, which the one-off sizes miss on either side. 32768
    // * 32768 * 4 is 2^32, which is 0 in 32 bits and would then match the empty span. 0x80000000
    // is one more than the largest int, the type SDL takes for a width.
    const Case cases[] = {
        {"hidden shape", Shape::hidden, 4, 3, 48},
        {"unknown shape", static_cast<Shape>(7), 4, 3, 48},
        {"no width", Shape::pointer, 0, 3, 0},
        {"no height", Shape::pick, 4, 0, 0},
        {"one byte short", Shape::pointer, 4, 3, 47},
        {"one byte over", Shape::pointer, 4, 3, 49},
        {"size wraps in 32 bits", Shape::pointer, 32768, 32768, 0},
        {"width beyond SDL", Shape::pick, 0x80000000u, 1, 0},
    };
    // Backs the spans of all the cases, so it must be at least as long as the largest byte count
    // in the table, 49.
    std::vector<std::uint8_t> bytes(64, 0x55);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_->log.clear();
        EXPECT_FALSE(cursors_->set_image(c.shape, c.w, c.h, 0, 0, std::span(bytes).first(c.bytes)));
        EXPECT_TRUE(recorder_->log.empty());
    }
    // The right size is accepted, which shows that the refusals above come from the bad values and
    // not from the setup.
    EXPECT_TRUE(cursors_->set_image(Shape::pick, 4, 3, 0, 0, image));
}

TEST_F(CursorTest, ImageComesWithSharpDoubleAndTripleSizes) {
    static std::vector<std::uint8_t> image;
    image = make_rgba(5, 4, 9);
    static bool inspected;
    inspected = false;
    // Looks at the surface at the moment it is handed over, because the surfaces are released
    // before set_image returns.
    recorder_->calls.CreateColorCursor = [](SDL_Surface* surface, int hot_x, int hot_y) -> SDL_Cursor* {
        inspected = true;
        EXPECT_EQ(hot_x, 2);
        EXPECT_EQ(hot_y, 3);
        int count = 0;
        // The list starts with the surface itself, followed by its alternates, hence three
        // entries. The array belongs to the caller and is freed below; the surfaces in it do not.
        SDL_Surface** images = SDL_GetSurfaceImages(surface, &count);
        EXPECT_EQ(count, 3);
        for (int i = 0; i < count; ++i) {
            // Widths of 5, 10 and 15 give the factors 1, 2 and 3.
            const int factor = images[i]->w / 5;
            SCOPED_TRACE(factor);
            EXPECT_EQ(factor, i + 1);
            EXPECT_EQ(images[i]->h, 4 * factor);
            // Every pixel of the larger images is its source pixel, unblended.
            int wrong = 0;
            for (int y = 0; y < images[i]->h; ++y) {
                for (int x = 0; x < images[i]->w; ++x) {
                    std::uint8_t px[4] = {};
                    SDL_ReadSurfacePixel(images[i], x, y, &px[0], &px[1], &px[2], &px[3]);
                    // Integer division maps a pixel back to its source. In the double size, x = 7,
                    // y = 5 comes from x = 3, y = 2, so the byte offset is (2 * 5 + 3) * 4 = 52.
                    const std::size_t at = (static_cast<std::size_t>(y / factor) * 5 + x / factor) * 4;
                    if (!std::equal(px, px + 4, image.begin() + at)) {
                        // Counted rather than checked one by one, so a bad scale gives a single
                        // failure per image.
                        ++wrong;
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
        SDL_free(images);
        return SDL_CreateColorCursor(surface, hot_x, hot_y);
    };
    EXPECT_TRUE(cursors_->set_image(Shape::pointer, 5, 4, 2, 3, image));
    // The checks sit inside the replacement, so without this the test would pass if the call never
    // came.
    EXPECT_TRUE(inspected);
    EXPECT_EQ(recorder_->count("ScaleSurface"), 2u);
    EXPECT_EQ(recorder_->count("AddSurfaceAlternateImage"), 2u);
    // The source surface and both scaled copies are released.
    EXPECT_EQ(recorder_->count("DestroySurface"), 3u);
}

TEST_F(CursorTest, RefusedImageKeepsTheOldCursor) {
    const std::vector<std::uint8_t> image = make_rgba(4, 4, 3);
    ASSERT_TRUE(cursors_->set_image(Shape::pointer, 4, 4, 0, 0, image));
    SDL_Cursor* first = MadeCursors::color.back();
    cursors_->show(Shape::pointer);
    EXPECT_EQ(SDL_GetCursor(), first);

    recorder_->log.clear();
    // One byte short, so it is turned down before SDL is asked for anything.
    EXPECT_FALSE(cursors_->set_image(Shape::pointer, 4, 4, 0, 0, std::span(image).first(image.size() - 1)));
    EXPECT_TRUE(recorder_->log.empty());
    EXPECT_EQ(SDL_GetCursor(), first);

    // A cursor SDL refuses to make leaves the old one too.
    recorder_->calls.CreateColorCursor = [](SDL_Surface*, int, int) -> SDL_Cursor* { return nullptr; };
    EXPECT_FALSE(cursors_->set_image(Shape::pointer, 4, 4, 0, 0, image));
    EXPECT_EQ(recorder_->count("DestroyCursor"), 0u);
    // Showing the shape that is already shown does nothing, so the detour over hidden is what
    // makes the stored cursor get set again. It proves that the object still holds the old cursor,
    // not just that SDL does.
    cursors_->show(Shape::hidden);
    cursors_->show(Shape::pointer);
    EXPECT_EQ(SDL_GetCursor(), first);
}

TEST_F(CursorTest, NewImageOfTheShownShapeAppearsAtOnce) {
    cursors_->show(Shape::pointer);
    SDL_Cursor* before = SDL_GetCursor();

    ASSERT_TRUE(cursors_->set_image(Shape::pick, 4, 4, 0, 0, make_rgba(4, 4, 1)));
    // The image belongs to a shape that is not shown, so it is stored without touching the screen.
    EXPECT_EQ(SDL_GetCursor(), before);

    ASSERT_TRUE(cursors_->set_image(Shape::pointer, 4, 4, 0, 0, make_rgba(4, 4, 2)));
    SDL_Cursor* pointer = MadeCursors::color.back();
    EXPECT_EQ(SDL_GetCursor(), pointer);

    recorder_->log.clear();
    ASSERT_TRUE(cursors_->set_image(Shape::pointer, 4, 4, 1, 1, make_rgba(4, 4, 3)));
    // The new cursor has to be in place without another call to show, which would be skipped for
    // an unchanged shape.
    EXPECT_EQ(SDL_GetCursor(), MadeCursors::color.back());
    EXPECT_EQ(recorder_->count("DestroyCursor"), 1u);  // the replaced image cursor

    cursors_->show(Shape::pick);
    // Index 0 is the pick cursor made first in this test; the two pointer cursors came after it.
    EXPECT_EQ(SDL_GetCursor(), MadeCursors::color[0]);
}

TEST_F(CursorTest, UnchangedShapeAsksNothingOfSdl) {
    ASSERT_TRUE(cursors_->set_image(Shape::pointer, 2, 2, 0, 0, make_rgba(2, 2, 5)));
    const Shape shapes[] = {Shape::pointer, Shape::pick, Shape::hidden};
    for (Shape shape : shapes) {
        SCOPED_TRACE(static_cast<int>(shape));
        cursors_->show(shape);
        // The first show may call SDL; the two repeats may not. Pick has no image here, so this
        // also covers a shape whose system cursor could not be made: the attempt is not repeated.
        recorder_->log.clear();
        cursors_->show(shape);
        cursors_->show(shape);
        EXPECT_TRUE(recorder_->log.empty());
    }
}

TEST_F(CursorTest, HiddenThenPointerShowsTheCursorAgain) {
    ASSERT_TRUE(cursors_->set_image(Shape::pointer, 2, 2, 0, 0, make_rgba(2, 2, 5)));
    recorder_->log.clear();
    cursors_->show(Shape::hidden);
    EXPECT_EQ(recorder_->log, Calls{"HideCursor"});
    EXPECT_FALSE(SDL_CursorVisible());
    recorder_->log.clear();
    cursors_->show(Shape::pointer);
    // The picture is set while the cursor is still hidden, so the previous one cannot flash up.
    EXPECT_EQ(recorder_->log, (Calls{"SetCursor", "ShowCursor"}));
    EXPECT_TRUE(SDL_CursorVisible());
    EXPECT_EQ(SDL_GetCursor(), MadeCursors::color.back());
}

// The dummy driver has no system cursors: without an image the shape keeps
// SDL's current cursor, and the cursor is still shown.
TEST_F(CursorTest, WithoutImageOrSystemCursorSdlsCurrentOneStays) {
    SDL_Cursor* before = SDL_GetCursor();
    // Hiding first means the next show has to bring the cursor back, even though it has no picture
    // of its own to set.
    cursors_->show(Shape::hidden);
    recorder_->log.clear();
    cursors_->show(Shape::pick);
    // There is no SetCursor between the two, because the creation returned null and there is
    // nothing to set.
    EXPECT_EQ(recorder_->log, (Calls{"CreateSystemCursor", "ShowCursor"}));
    EXPECT_EQ(MadeCursors::system_ids, std::vector<SDL_SystemCursor>{SDL_SYSTEM_CURSOR_CROSSHAIR});
    EXPECT_EQ(SDL_GetCursor(), before);
    EXPECT_TRUE(SDL_CursorVisible());
}

TEST_F(CursorTest, EveryCursorMadeIsDestroyedWithTheObject) {
    ASSERT_TRUE(cursors_->set_image(Shape::pointer, 2, 2, 0, 0, make_rgba(2, 2, 5)));
    ASSERT_TRUE(cursors_->set_image(Shape::pick, 2, 2, 0, 0, make_rgba(2, 2, 6)));
    // Replaces the pick image, which destroys its first cursor here, before the log is cleared. Of
    // the three cursors made, two are left for the destructor.
    ASSERT_TRUE(cursors_->set_image(Shape::pick, 2, 2, 0, 0, make_rgba(2, 2, 7)));
    cursors_->show(Shape::pick);
    cursors_->show(Shape::pointer);
    recorder_->log.clear();
    cursors_.reset();
    EXPECT_EQ(recorder_->log, (Calls{"DestroyCursor", "DestroyCursor"}));  // the replaced one went earlier
}

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
public:
    // The old value is copied at once, because the pointer from getenv may stop being valid when
    // the variable is changed.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    // An empty optional means the variable did not exist, which is not the same as an empty value,
    // so it is removed instead of set.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(CursorX11, FallsBackFromImageToSystemCursorAndKeepsWhatItMade) {
    tavro_test::XServer server;
    if (!server.running()) {
        GTEST_SKIP() << "no Xvfb to run the x11 driver on";
    }
    // SDL reads the display and the driver choice when it starts, so both have to be in place
    // before SdlSystem::init. They are declared after the server, so SDL is shut down and the
    // settings are restored before the server object goes.
    ScopedEnv display("DISPLAY", server.display());
    ScopedHint driver(SDL_HINT_VIDEO_DRIVER, "x11");
#if defined(__SANITIZE_ADDRESS__)
    // Xlib keeps its locale and input-method tables for the life of the
    // process, and SDL unloads it at shutdown; those are not ours to report.
    // Our own cleanup is checked under the dummy driver.
    __lsan::ScopedDisabler xlib_keeps_its_tables;
#endif
    {
        auto system = SdlSystem::init(AppInfo{});
        ASSERT_TRUE(system.ok()) << system.error().message;
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        SdlRecorder recorder;
        record_made_cursors(recorder);
        {
            // Lives in its own block, so it is destroyed while the recorder and SDL are still
            // there and the destructor's calls can be counted afterwards.
            MouseCursors cursors;
            cursors.show(Shape::pick);
            // The first show of a shape without an image makes its system cursor on demand.
            EXPECT_EQ(recorder.log, (Calls{"CreateSystemCursor", "SetCursor", "ShowCursor"}));
            ASSERT_EQ(MadeCursors::system.size(), 1u);
            SDL_Cursor* crosshair = MadeCursors::system[0];
            ASSERT_NE(crosshair, nullptr) << SDL_GetError();
            EXPECT_EQ(MadeCursors::system_ids[0], SDL_SYSTEM_CURSOR_CROSSHAIR);
            EXPECT_EQ(SDL_GetCursor(), crosshair);

            recorder.log.clear();
            cursors.show(Shape::pick);
            EXPECT_TRUE(recorder.log.empty());

            cursors.show(Shape::pointer);
            ASSERT_EQ(MadeCursors::system.size(), 2u);
            EXPECT_EQ(MadeCursors::system_ids[1], SDL_SYSTEM_CURSOR_DEFAULT);
            EXPECT_EQ(SDL_GetCursor(), MadeCursors::system[1]);

            // The system cursor is made once and kept.
            recorder.log.clear();
            cursors.show(Shape::pick);
            EXPECT_EQ(recorder.log, (Calls{"SetCursor", "ShowCursor"}));
            EXPECT_EQ(SDL_GetCursor(), crosshair);

            // An image wins over the system cursor, at once for the shown shape.
            ASSERT_TRUE(cursors.set_image(Shape::pick, 3, 3, 1, 1, make_rgba(3, 3, 4)));
            SDL_Cursor* image = MadeCursors::color.back();
            EXPECT_EQ(SDL_GetCursor(), image);
            cursors.show(Shape::pointer);
            // The image was for pick alone, so pointer still uses its system cursor.
            EXPECT_EQ(SDL_GetCursor(), MadeCursors::system[1]);
            cursors.show(Shape::pick);
            EXPECT_EQ(SDL_GetCursor(), image);
            recorder.log.clear();
        }
        // The crosshair, the default cursor and the image. The log was cleared just before the
        // destructor ran, so the count also shows that the crosshair was kept when the image took
        // its place.
        EXPECT_EQ(recorder.count("DestroyCursor"), 3u);
    }
}

}  // namespace
}  // namespace halvkit::platform
