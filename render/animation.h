#pragma once

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
struct FigureType;
}  // namespace tavro::assets

namespace tavro::render {

// Animates buildings: one frame counter per building type, on real time, and
// the running totals of real and game time that figures are drawn with.
class AnimationClock {
public:
    explicit AnimationClock(const assets::BuildingTable& buildings);

    // One call per drawn frame that is not paused. A counter moves at most
    // one step per call, on the frame nearest to its due time.
    void advance(std::uint32_t dt, std::uint32_t speed);
    // The type's counter, not reduced by its frame count; a type of another
    // table gets its start value.
    std::uint32_t frame(const assets::BuildingType& type) const;

    const std::vector<std::uint32_t>& counters() const { return counters_; }

    std::uint64_t real_ms = 0;
    std::uint64_t game_ms = 0;  // at most 90 per frame

private:
    const assets::BuildingTable* buildings_;
    std::vector<std::uint32_t> counters_;
    std::vector<std::uint32_t> time_in_frame_;
};

// Where one figure stands in the animations of its figure type.
struct AnimState {
    std::uint8_t anim = 0;
    std::uint8_t frame = 0;
    std::uint8_t repeat = 0;
    std::uint32_t elapsed = 0;  // milliseconds in the current frame
    std::uint32_t rng = 1;      // the figure's own xorshift state, never 0
    friend bool operator==(const AnimState&, const AnimState&) = default;
};

// A fresh state in animation `anim`, at a start frame and time drawn from the
// seed: figures with equal seeds run in step.
AnimState start_animation(const assets::FigureType& type, std::uint8_t anim, std::uint32_t seed);

// Moves the state on by dt animation milliseconds through the animation
// chains of the type. Work per call is bounded: whole cycles of an animation
// that follows itself are skipped, and beyond 65,536 frame steps the rest of
// dt is dropped.
void advance_animation(AnimState& state, const assets::FigureType& type, std::uint32_t dt);
inline constexpr std::uint32_t kMaxFrameSteps = 65536;

// Animation milliseconds for `ms` of game time at a walking pace (32 normal,
// 0 counts as 1); the remainder stays in `carry`, so nothing is lost.
std::uint32_t walking_pace(std::uint32_t& carry, std::uint32_t ms, std::uint32_t pace);

}  // namespace tavro::render
