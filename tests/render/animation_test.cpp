/*
 * Checks the animation clock, which moves building frames and game time on once per drawn frame,
 * and the animation chains of figures. Most figure tests build a type with anim, take a state from
 * start_animation or write one out, pass it to advance_animation and compare the whole state,
 * random number included. step_by_step is a plain second implementation that the faster one is
 * held to. The last test covers walking_pace, whose carry goes from one call to the next.
 */
#include "render/animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"

namespace {

namespace ta = tavro::assets;
namespace tr = tavro::render;

// Entry i of the table comes from pair i. The clock tests must pass these very entries to frame(),
// since a type from elsewhere only gets its start value.
ta::BuildingTable table_of(std::vector<std::pair<std::int32_t, std::uint32_t>> times_and_starts) {
    ta::BuildingTable table;
    for (const auto& [time, start] : times_and_starts) {
        ta::BuildingType t;
        t.anim_time = time;
        t.anim_frame = start;
        table.types.push_back(t);
    }
    return table;
}

// Arguments run kind, frames, repeats, milliseconds per frame, then the follow-up list. One whole
// cycle lasts count × repeat × speed. present is set because step_by_step refuses to chain into an
// animation without it.
ta::FigureAnim anim(std::int32_t kind, std::uint32_t count, std::uint32_t repeat, std::uint32_t speed,
                    std::vector<std::uint8_t> next = {}) {
    ta::FigureAnim a;
    a.kind = kind;
    a.count = count;
    a.repeat = repeat;
    a.speed = speed;
    a.frames = std::move(next);
    a.present = true;
    return a;
}

// Steps the way the animation chains run, one frame at a time, without any shortcut.
void step_by_step(tr::AnimState& s, const ta::FigureType& type, std::uint64_t dt) {
    // The sum is 64 bits wide, so a large dt on top of the time already elapsed cannot wrap.
    std::uint64_t total = s.elapsed + dt;
    for (;;) {
        const ta::FigureAnim& a = type.anims[s.anim];
        // A frame ends when its full time is reached, so total equal to speed already steps.
        // Speeds must be above 0 here, or total would stop shrinking and the loop might not end.
        if (total < a.speed) break;
        total -= a.speed;
        if (++s.frame < a.count) continue;
        s.frame = 0;
        if (++s.repeat < a.repeat) continue;
        s.repeat = 0;
        std::uint8_t next = s.anim;
        if (a.kind == 2 && !a.frames.empty()) {
            // An xorshift generator: a state of 0 would stay 0 for good, so rng has to start
            // nonzero. The draw happens before the follow-up is looked at, so it counts even when
            // the same animation is picked.
            s.rng ^= s.rng << 13;
            s.rng ^= s.rng >> 17;
            s.rng ^= s.rng << 5;
            next = a.frames[s.rng % a.frames.size()];
        } else if (a.kind == 3 && !a.frames.empty()) {
            next = a.frames.front();
        }
        // Staying in the same animation simply goes on with the next cycle; only a real change
        // needs the check for a defined target.
        if (next == s.anim) continue;
        // Leaves with frame and repeat already at 0 and the unused time still in total, so elapsed
        // can end up larger than speed.
        if (next >= type.anims.size() || !type.anims[next].present) break;
        s.anim = next;
    }
    s.elapsed = static_cast<std::uint32_t>(total);
}

TEST(AnimationClock, CountersStepOncePerFrameNearTheirDueTime) {
    // Three cases in one table: a type that moves every 100 ms, and two with a time of 0 and below
    // 0 that must keep their start frames 7 and 2.
    const ta::BuildingTable table = table_of({{100, 0}, {0, 7}, {-5, 2}});
    tr::AnimationClock clock(table);
    EXPECT_EQ(clock.frame(table.types[1]), 7u);
    // Frames of 16 ms: due at 96 + 8, so every sixth frame.
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 12; ++i) {
        clock.advance(16, 1);
        seen.push_back(clock.frame(table.types[0]));
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2}));
    clock.advance(200, 1);  // twice the frame time: still one step
    EXPECT_EQ(clock.frame(table.types[0]), 3u);
    // Even the largest 32-bit step moves the counter by one, from 3 to 4.
    clock.advance(0xFFFFFFFFu, 1);
    EXPECT_EQ(clock.frame(table.types[0]), 4u);
    EXPECT_EQ(clock.frame(table.types[1]), 7u);
    EXPECT_EQ(clock.frame(table.types[2]), 2u);
    // A type of another table shows its start value.
    ta::BuildingType stranger;
    stranger.anim_frame = 5;
    EXPECT_EQ(clock.frame(stranger), 5u);
}

TEST(AnimationClock, GameTimeGrowsAtMost90PerFrame) {
    const ta::BuildingTable table = table_of({});
    tr::AnimationClock clock(table);
    // 100 ms pass in full on the real clock but count as 90 in the game.
    clock.advance(100, 1);
    EXPECT_EQ(clock.real_ms, 100u);
    EXPECT_EQ(clock.game_ms, 90u);
    // With a factor of 0 only the real clock runs, as in a paused game.
    clock.advance(16, 0);
    EXPECT_EQ(clock.real_ms, 116u);
    EXPECT_EQ(clock.game_ms, 90u);
    // 10 ms at factor 4 add 40, which takes game time from 90 to 130.
    clock.advance(10, 4);
    EXPECT_EQ(clock.game_ms, 130u);
}

TEST(FigureAnimation, StartsFromTheSeed) {
    ta::FigureType type;
    type.anims = {anim(1, 5, 1, 100)};
    const tr::AnimState a = tr::start_animation(type, 0, 42);
    const tr::AnimState b = tr::start_animation(type, 0, 42);
    EXPECT_EQ(a, b);
    // The random start must lie inside the animation: a frame below its count of 5, an elapsed
    // time below its speed of 100.
    EXPECT_LT(a.frame, 5);
    EXPECT_LT(a.elapsed, 100u);
    // Animation 3 does not exist, so frame, repeat and elapsed stay 0 and only the mixed seed is
    // set. The mix is seed × 0x9E3779B1 + 0x9E3779B9, which for seed 0 leaves the second constant.
    const tr::AnimState undefined = tr::start_animation(type, 3, 0);
    EXPECT_EQ(undefined, (tr::AnimState{3, 0, 0, 0, 0x9E3779B9u}));
    // A seed whose mix is 0 gets 1: 0x9E3779B1 is odd, so one seed mixes to 0.
    const std::uint32_t inverse = [] {
        std::uint32_t x = 0x9E3779B1u;
        // Newton's iteration for the inverse modulo 2^32. An odd number is its own inverse modulo
        // 8, so x starts with 3 correct bits, and each round doubles them: 6, 12, 24, 48. Five
        // rounds are more than enough.
        for (int i = 0; i < 5; ++i) x *= 2 - 0x9E3779B1u * x;
        return x;
    }();
    // Multiplied by 0x9E3779B1 this gives minus 0x9E3779B9, so the mix comes to 0. The generator
    // could not leave 0, hence the 1.
    const std::uint32_t zero_seed = (0u - 0x9E3779B9u) * inverse;
    EXPECT_EQ(tr::start_animation(type, 3, zero_seed).rng, 1u);
}

TEST(FigureAnimation, ChainsFollowTheirKinds) {
    ta::FigureType type;
    type.anims = {anim(3, 2, 2, 10, {5}), anim(2, 3, 1, 7, {1}), anim(3, 2, 1, 10, {1})};
    type.anims.resize(6);
    type.anims[5] = anim(1, 4, 1, 5);
    // Jump: after 2 frames × 2 repeats × 10 ms, animation 5.
    tr::AnimState s{0, 0, 0, 0, 1};
    // One millisecond short of the 40 ms cycle: three frames are used up and 9 ms remain, so the
    // next single millisecond triggers the jump.
    tr::advance_animation(s, type, 39);
    EXPECT_EQ(s.anim, 0);
    tr::advance_animation(s, type, 1);
    EXPECT_EQ(s, (tr::AnimState{5, 0, 0, 0, 1}));
    // A jump to an undefined animation restarts the animation and ends the call.
    type.anims[5].present = false;
    s = tr::AnimState{0, 1, 1, 0, 1};
    // The first 10 ms finish the last frame of the last repeat. The jump then fails, and the other
    // 15 ms stay in elapsed although a frame takes only 10.
    tr::advance_animation(s, type, 25);
    EXPECT_EQ(s, (tr::AnimState{0, 0, 0, 15, 1}));
    // A random follow-up that is itself repeats and still draws.
    s = tr::AnimState{1, 0, 0, 0, 1};
    // 21 ms are exactly one cycle of 3 frames × 7 ms, so one follow-up is drawn from a list that
    // holds only animation 1.
    tr::advance_animation(s, type, 21);
    EXPECT_EQ(s.anim, 1);
    EXPECT_NE(s.rng, 1u);
    // An undefined state does not move.
    s = tr::AnimState{9, 0, 0, 3, 1};
    tr::advance_animation(s, type, 100);
    EXPECT_EQ(s.elapsed, 3u);
}

// Skipping whole cycles lands where frame-by-frame stepping does.
TEST(FigureAnimation, LargeStepsLandWhereSmallStepsDo) {
    ta::FigureType type;
    // A plain loop, a chain from 2 over 1 to 0, a random choice that can pick itself, and a jump
    // into that choice. Animation 0 takes 7 × 3 × 13 = 273 ms a cycle, so the largest dt holds 452
    // whole cycles of it.
    type.anims = {anim(1, 7, 3, 13), anim(3, 5, 2, 9, {0}), anim(3, 4, 1, 11, {1}), anim(2, 3, 2, 5, {2, 3}),
                  anim(3, 6, 1, 3, {3})};
    for (std::uint8_t a = 0; a < 5; ++a) {
        for (const std::uint32_t dt : {0u, 1u, 12u, 13u, 300u, 999u, 5000u, 123457u}) {
            SCOPED_TRACE(testing::Message() << "anim " << int{a} << " dt " << dt);
            // dt doubles as the seed, so the starting frame and random state vary between cases
            // too.
            tr::AnimState fast = tr::start_animation(type, a, dt);
            tr::AnimState slow = fast;
            tr::advance_animation(fast, type, dt);
            step_by_step(slow, type, dt);
            // The comparison includes rng, so a shortcut must make as many draws as the slow path,
            // not just land on the same frame.
            EXPECT_EQ(fast, slow);
        }
    }
}

// A walker catching up 2^32 − 1 ms comes back at once, at AnimSpeed 1 too.
TEST(FigureAnimation, HugeStepsReturnAtOnce) {
    ta::FigureType type;
    type.anims = {anim(1, 255, 255, 1), anim(2, 255, 255, 1, {1})};
    tr::AnimState looping{0, 0, 0, 0, 1};
    tr::advance_animation(looping, type, 0xFFFFFFFFu);
    tr::AnimState expected{0, 0, 0, 0, 1};
    // A cycle is 255 × 255 = 65025 ms. 2^32 − 1 leaves 1020 after whole cycles, which is frame 0
    // of repeat 4.
    const std::uint64_t at = 0xFFFFFFFFull % (255 * 255);
    expected.frame = static_cast<std::uint8_t>(at % 255);
    expected.repeat = static_cast<std::uint8_t>(at / 255);
    EXPECT_EQ(looping, expected);
    // Each finished cycle of this animation draws a number, so whole cycles cannot be skipped with
    // a remainder as in the loop above.
    tr::AnimState random{1, 0, 0, 0, 1};
    tr::advance_animation(random, type, 0xFFFFFFFFu);
    EXPECT_LT(random.elapsed, 1u);  // the frames beyond the bound are dropped
}

TEST(FigureAnimation, WalkingPaceKeepsItsRemainder) {
    struct Case {
        std::uint32_t carry, ms, pace, result, carry_after;
    };
    // The result is (carry + ms × 32) / pace and the remainder goes back into carry: 1 ms at pace
    // 3 gives 32 / 3 = 10, carry 2, and the next gives 34 / 3 = 11, carry 1. A pace of 0 counts as
    // 1, so 7 ms give 224.
    const Case cases[] = {{0, 10, 64, 5, 0},  {0, 1, 3, 10, 2},  {2, 1, 3, 11, 1},
                          {0, 10, 32, 10, 0}, {0, 7, 0, 224, 0}, {5, 0, 1, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.carry << " " << c.ms << " " << c.pace);
        std::uint32_t carry = c.carry;
        EXPECT_EQ(tr::walking_pace(carry, c.ms, c.pace), c.result);
        EXPECT_EQ(carry, c.carry_after);
    }
}

}  // namespace
