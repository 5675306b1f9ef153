// The main of every test program: tests run headless under SDL's dummy
// drivers unless the environment or a test itself asks for another.
#include <gtest/gtest.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    ::setenv("SDL_VIDEO_DRIVER", "dummy", 0);
    ::setenv("SDL_AUDIO_DRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
