#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "halvkit/platform/window.h"
#include "tests/app/input/key_fixture.h"
#include "tests/halvkit/platform/sdl_recorder.h"

namespace {

using namespace tavro_test::input;
using tavro::ui::KeyAction;
using tavro::ui::KeyChord;
using tavro::ui::KeyContext;

// The keyboard as scrolling reads it: the keys a test holds.
struct Scrolling : KeyRig {
    std::array<bool, SDL_SCANCODE_COUNT> held{};

    // The input reads `held` through a pointer, so a test can change keys at any time without
    // installing the function again. The base set-up has to run first because it provides `input`.
    void SetUp() override {
        KeyRig::SetUp();
        input->keyboard = [this](int* count) {
            if (count != nullptr) *count = SDL_SCANCODE_COUNT;
            return held.data();
        };
    }
    // How far the view's centre moves in screen pixels.
    std::pair<double, double> moved(const std::function<void()>& scroll) {
        // Every measurement starts from the same centre, so earlier scrolls do not add up.
        // Multiplying by the scale turns camera units into screen pixels, which keeps the expected
        // numbers independent of the zoom.
        camera.center_on({120, 120});
        const double x = camera.center_x;
        const double y = camera.center_y;
        scroll();
        return {(camera.center_x - x) * camera.scale, (camera.center_y - y) * camera.scale};
    }
};

TEST_F(Scrolling, HeldKeysScroll900PixelsASecondThreeTimesWithShiftNoneWithCtrl) {
    struct Case {
        SDL_Scancode key;
        SDL_Keymod mods;
        std::pair<double, double> by;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RIGHT, SDL_KMOD_NONE, {900.0, 0.0}},
        {SDL_SCANCODE_D, SDL_KMOD_NONE, {900.0, 0.0}},
        {SDL_SCANCODE_RIGHT, SDL_KMOD_LSHIFT, {2700.0, 0.0}},
        {SDL_SCANCODE_RIGHT, SDL_KMOD_RCTRL, {0.0, 0.0}},
        {SDL_SCANCODE_UP, SDL_KMOD_NONE, {0.0, -900.0}},
        {SDL_SCANCODE_A, SDL_KMOD_NONE, {-900.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        // The array outlives a case, so the previous key is released first.
        held.fill(false);
        held[c.key] = true;
        SDL_SetModState(c.mods);
        EXPECT_EQ(moved([&] { input->scroll_with_keys(1000); }), c.by);
    }
    // Right and left together cancel.
    held[SDL_SCANCODE_RIGHT] = true;
    // A is still held from the last case. The sum is zero all the same, so A and Left together
    // count once for their direction; adding up per key would give -900.
    held[SDL_SCANCODE_LEFT] = true;
    SDL_SetModState(SDL_KMOD_NONE);
    EXPECT_EQ(moved([&] { input->scroll_with_keys(1000); }), std::pair(0.0, 0.0));
}

TEST_F(Scrolling, AScrollKeyOfAUnitActionDoesNotScrollOwnUnitsAndTypingStopsIt) {
    input->bindings.bind(KeyContext::units, KeyChord{SDLK_RIGHT}, KeyAction::stop, 0);
    held[SDL_SCANCODE_RIGHT] = true;
    select({UnitRef{UnitRef::kSoldier, kOwnUnit}});
    EXPECT_EQ(moved([&] { input->scroll_with_keys(100); }), std::pair(0.0, 0.0));
    select({});
    // 900 pixels a second for 100 ms is 90, which shows that the key scrolls again once no unit is
    // selected.
    EXPECT_EQ(moved([&] { input->scroll_with_keys(100); }), std::pair(90.0, 0.0));

    hud.name_edit.target = tapp::NameTarget{tapp::NameTarget::kShip, 3, 0, 0};
    EXPECT_EQ(moved([&] { input->scroll_with_keys(100); }), std::pair(0.0, 0.0));
    // Typing ends before the question opens, so the question alone has to stop the last scroll.
    hud.name_edit.target.reset();
    hud.question = "Sure?";
    EXPECT_EQ(moved([&] { input->scroll_with_keys(100); }), std::pair(0.0, 0.0));
}

// The low edge covers positions below the margin, the high edge those from size minus margin on.
// With width 100 and margin 2, 1.9 gives -1, 2 and 97.9 give 0, and 98 gives 1. In a window of 3
// the position 1 meets both conditions and the low edge wins. A width or height of zero stops both
// axes.
TEST(EdgeScrolling, TheEdgesWithinTheMarginAndTheLowEdgeWinning) {
    struct Case {
        double x;
        double y;
        int width;
        int height;
        double margin;
        std::pair<int, int> by;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 2, {-1, -1}},       {0, 0, 0, 10, 2, {0, 0}},      {5, 5, 10, 0, 2, {0, 0}},
        {1.9, 50, 100, 100, 2, {-1, 0}}, {2, 50, 100, 100, 2, {0, 0}},  {97.9, 50, 100, 100, 2, {0, 0}},
        {98, 99, 100, 100, 2, {1, 1}},   {50, 1, 100, 100, 2, {0, -1}}, {1, 1, 3, 3, 2, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(tapp::edge_scroll_at(c.x, c.y, c.width, c.height, c.margin), c.by);
    }
}

// SDL for the whole fixture: made before the sound's audio output and
// shut down after it, as the game screen does.
struct WithSdl {
    std::unique_ptr<halvkit::platform::SdlSystem> system;
    WithSdl() {
        auto started = halvkit::platform::SdlSystem::init({"Tavrolan Test", "0.1", "org.tavrolan.test"});
        // A failed start leaves `system` null, which the fixture's set-up checks before it makes a
        // window.
        EXPECT_TRUE(started.ok()) << started.error().message;
        if (started.ok()) system = std::move(started.value());
    }
};

// A real window under the dummy driver, which confines the mouse as a
// focused grabbed window does.
struct WindowEdges : WithSdl, Scrolling {
    std::unique_ptr<halvkit::platform::Window> window;
    halvkit::platform::testing::SdlRecorder recorder;

    void SetUp() override {
        ASSERT_TRUE(system);
        // Both answers together make `mouse_confined()` true, which the edge test asserts before
        // it scrolls.
        recorder.calls.GetWindowMouseGrab = [](SDL_Window*) { return true; };
        recorder.calls.GetWindowFlags = [](SDL_Window*) -> SDL_WindowFlags {
            return SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS;
        };
        halvkit::platform::WindowConfig config;
        config.title = "edges";
        config.width = 320;
        config.height = 200;
        auto made = halvkit::platform::Window::create(config);
        ASSERT_TRUE(made.ok()) << made.error().message;
        window = std::move(made.value());
        Scrolling::SetUp();
        input->parts.window = window.get();
        // The left edge at half height, so only the horizontal axis scrolls.
        motion(0, 100);
    }
    void TearDown() override {
        // The input holds a plain pointer to the window, so it is destroyed before the window is.
        Scrolling::TearDown();
        input.reset();
        window.reset();
    }
};

TEST_F(WindowEdges, TheEdgeScrollsAtItsSpeedUnlessPaused) {
    ASSERT_TRUE(window->mouse_confined());
    // The second argument is a percentage of the key speed: 900 * 50 / 100 is 450 pixels in a
    // second, and Shift triples it to 1350.
    EXPECT_EQ(moved([&] { input->scroll_at_edges(1000, 50); }), std::pair(-450.0, 0.0));
    SDL_SetModState(SDL_KMOD_LSHIFT);
    EXPECT_EQ(moved([&] { input->scroll_at_edges(1000, 50); }), std::pair(-1350.0, 0.0));
    SDL_SetModState(SDL_KMOD_NONE);
    // The last pixel of a 320 by 200 window touches two edges; each axis moves the full 90 pixels.
    motion(319, 199);
    EXPECT_EQ(moved([&] { input->scroll_at_edges(100, 100); }), std::pair(90.0, 90.0));
    motion(100, 100);
    EXPECT_EQ(moved([&] { input->scroll_at_edges(100, 100); }), std::pair(0.0, 0.0));
    // Back at the left edge, where a pause that failed to hold would show as -900.
    motion(0, 100);

    struct Pause {
        const char* name;
        std::function<void(tapp::Hud&, tapp::MapInput&)> set;
    };
    const Pause pauses[] = {
        {"a question", [](tapp::Hud& h, tapp::MapInput&) { h.question = "Sure?"; }},
        {"the menu", [](tapp::Hud& h, tapp::MapInput&) { h.menu_open = true; }},
        {"typing",
         [](tapp::Hud& h, tapp::MapInput&) {
             h.name_edit.target = tapp::NameTarget{tapp::NameTarget::kShip, 3, 0, 0};
         }},
        {"dragging", [](tapp::Hud&, tapp::MapInput& i) { i.drag.active = true; }},
    };
    for (const Pause& p : pauses) {
        SCOPED_TRACE(p.name);
        // Clearing all four states first leaves each case with a single reason to stand still.
        hud.question.reset();
        hud.menu_open = false;
        hud.name_edit.target.reset();
        input->drag.active = false;
        p.set(hud, *input);
        EXPECT_EQ(moved([&] { input->scroll_at_edges(1000, 100); }), std::pair(0.0, 0.0));
    }
    EXPECT_TRUE(input->edge_scroll_paused() || input->drag.active);
    // The drag of the last case is still active, yet without a HUD `edge_scroll_paused()` is
    // false, so a drag alone does not make it true.
    input->parts.hud = nullptr;
    EXPECT_FALSE(input->edge_scroll_paused());
}

}  // namespace
