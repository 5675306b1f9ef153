/*
 * Steps building counters on real time and figure animations on the milliseconds the caller passes
 * in. A figure's AnimState begins in start_animation and is then changed in place by
 * advance_animation, which uses only that state, the type and dt, so equal inputs give equal
 * results. walking_pace makes such a dt from game time, with a carry the caller must keep between
 * calls.
 */
#include "render/animation.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "assets/figure_table.h"

namespace tavro::render {

namespace {

// A non-zero x gives a non-zero result, while 0 would stay 0 for good, so start_animation replaces
// a zero.
std::uint32_t xorshift(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

const assets::FigureAnim* defined(const assets::FigureType& type, std::uint64_t anim) {
    if (anim >= type.anims.size() || !type.anims[anim].present) return nullptr;
    return &type.anims[anim];
}

// The animation values as the stepping uses them: never 0.
struct Timing {
    std::uint64_t count;
    std::uint64_t repeat;
    std::uint64_t speed;
};

// Raising zeros to 1 keeps the divisions and remainders defined and lets each frame step use up
// some time.
Timing timing(const assets::FigureAnim& a) {
    return {std::max<std::uint64_t>(a.count, 1), std::max<std::uint64_t>(a.repeat, 1),
            std::max<std::uint64_t>(a.speed, 1)};
}

}  // namespace

// Only a pointer to the table is kept, so the table must outlive the clock.
AnimationClock::AnimationClock(const assets::BuildingTable& buildings)
    : buildings_(&buildings), counters_(buildings.types.size()), time_in_frame_(buildings.types.size()) {
    for (std::size_t i = 0; i < buildings.types.size(); ++i) counters_[i] = buildings.types[i].anim_frame;
}

void AnimationClock::advance(std::uint32_t dt, std::uint32_t speed) {
    real_ms += dt;
    game_ms += std::min<std::uint64_t>(std::uint64_t{dt} * speed, 90);
    const std::size_t n = std::min(counters_.size(), buildings_->types.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t anim_time = buildings_->types[i].anim_time;
        if (anim_time <= 0) continue;
        const std::uint64_t in_frame = std::uint64_t{time_in_frame_[i]} + dt;
        // Half of dt is added to pick the nearer drawn frame: with anim_time 100 and dt 16 the
        // counter steps at 96 ms, not at 112. The time then restarts from 0 and the difference is
        // not carried over.
        if (in_frame + dt / 2 >= static_cast<std::uint64_t>(anim_time)) {
            time_in_frame_[i] = 0;
            ++counters_[i];
        } else {
            time_in_frame_[i] = static_cast<std::uint32_t>(in_frame);
        }
    }
}

std::uint32_t AnimationClock::frame(const assets::BuildingType& type) const {
    const auto& types = buildings_->types;
    if (!types.empty() && &type >= types.data() && &type < types.data() + types.size()) {
        const auto index = static_cast<std::size_t>(&type - types.data());
        if (index < counters_.size()) return counters_[index];
    }
    return type.anim_frame;
}

AnimState start_animation(const assets::FigureType& type, std::uint8_t anim, std::uint32_t seed) {
    std::uint32_t x = seed * 0x9E3779B1u + 0x9E3779B9u;
    if (x == 0) x = 1;
    const assets::FigureAnim* a = defined(type, anim);
    if (a == nullptr) return AnimState{anim, 0, 0, 0, x};
    const Timing t = timing(*a);
    // The first draw picks the frame, the second the time within it; the second also stays as the
    // state for later random choices.
    const std::uint32_t first = xorshift(x);
    const std::uint32_t second = xorshift(first);
    return AnimState{anim, static_cast<std::uint8_t>(first % t.count), 0,
                     static_cast<std::uint32_t>(second % t.speed), second};
}

void advance_animation(AnimState& state, const assets::FigureType& type, std::uint32_t dt) {
    const assets::FigureAnim* current = defined(type, state.anim);
    if (current == nullptr) return;
    std::uint64_t total = std::uint64_t{state.elapsed} + dt;
    std::uint32_t steps = 0;
    for (;;) {
        Timing t = timing(*current);
        // An animation that follows itself without drawing lands where whole
        // cycles later it would: jump there.
        const bool random = current->kind == 2 && !current->frames.empty();
        // A random animation is stepped through even if it can only pick itself, because each pass
        // draws from rng.
        const bool loops = !random && (current->kind != 3 || current->frames.empty() ||
                                       current->frames.front() == state.anim);
        if (loops && state.frame < t.count && state.repeat < t.repeat) {
            // With 4 frames, 2 repeats and 100 ms each, frame 3 of repeat 1 at 50 ms plus dt 900
            // gives 700 + 950 = 1650; modulo 800 that is frame 0, repeat 0, 50 ms.
            const std::uint64_t cycle = t.count * t.repeat * t.speed;
            const std::uint64_t done = (std::uint64_t{state.repeat} * t.count + state.frame) * t.speed;
            const std::uint64_t at = (done + total) % cycle;
            const std::uint64_t frames = at / t.speed;
            state.frame = static_cast<std::uint8_t>(frames % t.count);
            state.repeat = static_cast<std::uint8_t>(frames / t.count);
            state.elapsed = static_cast<std::uint32_t>(at % t.speed);
            return;
        }
        if (total < t.speed) break;
        if (steps == kMaxFrameSteps) {
            total %= t.speed;
            break;
        }
        ++steps;
        total -= t.speed;
        ++state.frame;
        if (state.frame < t.count) continue;
        state.frame = 0;
        ++state.repeat;
        if (state.repeat < t.repeat) continue;
        state.repeat = 0;
        std::uint8_t next = state.anim;
        if (random) {
            state.rng = xorshift(state.rng);
            next = current->frames[state.rng % current->frames.size()];
        } else if (current->kind == 3 && !current->frames.empty()) {
            next = current->frames.front();
        }
        if (next == state.anim) continue;
        const assets::FigureAnim* following = defined(type, next);
        // The state stays in the old animation, already reset to frame 0 and repeat 0, and the
        // unused time is left in elapsed for the next call.
        if (following == nullptr) break;
        state.anim = next;
        current = following;
    }
    state.elapsed =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

// At pace 48, 10 ms gives 320 / 48 = 6 with 32 carried, and the next 10 ms gives 352 / 48 = 7 with
// 16 carried.
std::uint32_t walking_pace(std::uint32_t& carry, std::uint32_t ms, std::uint32_t pace) {
    const std::uint64_t total = std::uint64_t{ms} * 32 + carry;
    const std::uint64_t divisor = pace == 0 ? 1 : pace;
    carry = static_cast<std::uint32_t>(total % divisor);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(total / divisor, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace tavro::render
