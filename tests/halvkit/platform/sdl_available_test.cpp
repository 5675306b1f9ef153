#include <SDL3/SDL.h>
#include <gtest/gtest.h>

// The SDL3 that bootstrap builds starts its video subsystem headless.
TEST(SdlAvailable, VideoStartsUnderTheDummyDriver) {
    ASSERT_TRUE(SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE));
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    EXPECT_GE(SDL_GetVersion(), SDL_VERSIONNUM(3, 2, 0));
    SDL_Quit();
}
