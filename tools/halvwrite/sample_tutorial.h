#pragma once

// The sample's mission strip and tutorial bubbles.

#include <cstdint>
#include <vector>

#include "tools/halvwrite/sample_install.h"

namespace halvwrite {

namespace sample_tutorial {
// The strip's gadgets, in strip units: the button, the mission text (three
// rows of 16 units, reaching under the right-hand column, so that a long
// text is narrowed), the six page lines, and the two arrows of each row of
// the right-hand column.
inline constexpr std::int32_t kButtonX = 8;
inline constexpr std::int32_t kTextX = 40;
inline constexpr std::int32_t kTextY = 8;
inline constexpr std::int32_t kTextWidth = 380;
inline constexpr std::int32_t kTextRows = 3;
inline constexpr std::int32_t kRowHeight = 16;
inline constexpr std::int32_t kLineStep = 20;
inline constexpr std::int32_t kBackX = 400;
inline constexpr std::int32_t kOnX = 430;
inline constexpr std::int32_t kArrowSize = 18;
// A bubble's frame, and its two text lines 16 and 32 units below its top.
inline constexpr std::int32_t kBubbleWidth = 200;
inline constexpr std::int32_t kBubbleHeight = 40;
// Where bubble n's frame lies in Halvoria's 1024 x 768 screen, relative to
// its anchor.
struct BubblePlace {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
BubblePlace bubble_place(std::uint32_t n);
}  // namespace sample_tutorial

// TUTOR.GAD with GFXTUTOR, and BUBBLE.GAD with the 64 bubbles.
std::vector<SampleLayout> sample_tutorial_layouts();

}  // namespace halvwrite
