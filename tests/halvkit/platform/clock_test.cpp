/*
 * Checks a process-wide millisecond clock that either follows SDL's ticks or moves by a fixed step
 * when told to. The fixture replaces SDL's tick source with a variable, so the tests can move real
 * time and fixed time apart and see which one is read.
 */
#include "halvkit/platform/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "tests/halvkit/platform/sdl_recorder.h"

namespace halvkit::platform {
namespace {

using testing::SdlRecorder;

// SDL's clock under the test's hand; the fixed clock is handed back at the end.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Not zero, so a reading of SDL's time cannot be confused with a fixed clock that has just
        // started.
        sdl_now_ms = 5000;
        recorder_.calls.GetTicks = [] { return sdl_now_ms; };
    }
    // The switch outlives the fixture, so a step left on would leak into the next test.
    void TearDown() override { use_fixed_clock(0); }

    static inline std::uint64_t sdl_now_ms;
    SdlRecorder recorder_;
};

TEST_F(ClockTest, FixedClockMovesOnlyByItsStep) {
    EXPECT_FALSE(fixed_clock());
    EXPECT_EQ(ticks_ms(), 5000u);

    use_fixed_clock(16);
    EXPECT_TRUE(fixed_clock());
    EXPECT_EQ(ticks_ms(), 0u);
    sdl_now_ms += 700;  // however long the frame really took
    advance_fixed_clock();
    EXPECT_EQ(ticks_ms(), 16u);
    sdl_now_ms += 3;
    advance_fixed_clock();
    EXPECT_EQ(ticks_ms(), 32u);
    // 5000 + 700 + 3: real time ignores the fixed clock even while it is on.
    EXPECT_EQ(real_ticks_ms(), 5703u);

    use_fixed_clock(0);
    EXPECT_FALSE(fixed_clock());
    EXPECT_EQ(ticks_ms(), 5703u);
    advance_fixed_clock();  // without a step nothing moves
    EXPECT_EQ(ticks_ms(), 5703u);
}

TEST_F(ClockTest, SwitchingOnAgainStartsFromZero) {
    use_fixed_clock(16);
    advance_fixed_clock();
    advance_fixed_clock();
    use_fixed_clock(10);
    EXPECT_EQ(ticks_ms(), 0u);
    advance_fixed_clock();
    EXPECT_EQ(ticks_ms(), 10u);
}

TEST_F(ClockTest, AdvancesFromSeveralThreadsAreNeverLost) {
    use_fixed_clock(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 10000; ++i) {
                advance_fixed_clock();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // A separate read and write in the advance could lose steps here; the full sum is 120000.
    EXPECT_EQ(ticks_ms(), 3u * 4u * 10000u);
}

TEST(RealClock, FollowsSdlsClock) {
    const std::uint64_t before = SDL_GetTicks();
    SDL_Delay(5);
    // Bracketed by two direct readings, since the exact value depends on how long the delay really
    // took.
    const std::uint64_t now = real_ticks_ms();
    EXPECT_GE(now, before + 5);
    EXPECT_LE(now, SDL_GetTicks());
}

}  // namespace
}  // namespace halvkit::platform
