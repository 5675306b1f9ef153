/*
 * Builds two interface layouts for the sample, the mission strip and the 64 tutorial bubbles, as
 * lists of keyed gadgets. Both builders make their gadgets with strip_gadget, number them through
 * a local add and pass the list to strip_file, which has finish turn it into a SampleLayout. Where
 * a bubble lies comes from bubble_place, which asks the program's own bubble_anchor for the part
 * of the screen that bubble n belongs to, so the layout and the program go by the same anchors. No
 * state is kept between calls.
 */
#include "tools/halvwrite/sample_tutorial.h"

#include <string>
#include <utility>

#include "app/hud/bubble_anchor.h"
#include "tools/halvwrite/panel_builder.h"
#include "tools/halvwrite/sample_interface.h"

namespace halvwrite {

namespace {

using tavro::assets::Gadget;

constexpr std::uint8_t kStripButtonKind = 2;  // GAD_GFX
constexpr std::uint8_t kStripTextKind = 5;    // GAD_TEXTL
constexpr std::uint8_t kBubbleFillKind = 8;   // GAD_FILL
constexpr std::uint8_t kStripFlowKind = 10;   // GAD_TEXTFL

Gadget strip_gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, std::int32_t w,
                    std::int32_t h) {
    Gadget g;
    g.id = id;
    g.kind = kind;
    g.position = {x, y};
    g.size = {w, h};
    return g;
}

// Takes a finished gadget list instead of building one through PanelBuilder's add, text and
// button, so each gadget keeps the key, kind and fields its builder gave it. The lists are taken
// by value and moved on, not copied again.
SampleLayout strip_file(std::string name, std::string path, std::string_view comment,
                        std::vector<std::pair<std::int64_t, Gadget>> gadgets,
                        std::vector<std::pair<std::string, std::int32_t>> constants) {
    PanelBuilder built;
    built.gadgets = std::move(gadgets);
    return finish(std::move(name), std::move(path), comment, std::move(built), std::move(constants));
}

SampleLayout strip_layout() {
    namespace st = sample_tutorial;
    std::vector<std::pair<std::int64_t, Gadget>> g;
    // The key is the list's size before the gadget goes in, so keys run 0, 1, 2 in the order of
    // the add calls; moving a call renumbers what follows.
    const auto add = [&g](Gadget gadget) { g.emplace_back(static_cast<std::int64_t>(g.size()), gadget); };
    Gadget button = strip_gadget(110001, kStripButtonKind, st::kButtonX, 8, st::kArrowSize, st::kArrowSize);
    button.graphic = static_cast<std::int32_t>(sample_interface::kControlPictures.first);
    button.press_step = 1;
    add(button);
    // Three rows of 16 make it 48 high, from y 8 to 56. It starts at the same point as the page
    // lines below and so covers the first of them.
    Gadget text = strip_gadget(110002, kStripFlowKind, st::kTextX, st::kTextY, st::kTextWidth,
                               st::kTextRows * st::kRowHeight);
    text.position_offset = {0, static_cast<std::int16_t>(st::kRowHeight)};
    text.colour = {255, 255};
    add(text);
    for (std::int32_t i = 0; i < 6; ++i) {
        Gadget line = strip_gadget(110011 + i, kStripTextKind, st::kTextX, st::kTextY + st::kLineStep * i,
                                   st::kTextWidth, st::kRowHeight);
        // A text gadget's y is its baseline: the row's text sits below its top.
        line.position_offset = {0, static_cast<std::int16_t>(st::kRowHeight)};
        line.colour = {255, 255};
        add(line);
    }
    // Row i's arrows share the y of page line i, 8 + 20 * i, and at 18 high leave 2 units to the
    // next row. Row 2 has ids 110023 and 110033, both at y 48.
    for (std::int32_t i = 0; i < 6; ++i) {
        for (const auto& [id, x] : {std::pair{110021 + i, st::kBackX}, std::pair{110031 + i, st::kOnX}}) {
            Gadget arrow =
                strip_gadget(id, kStripButtonKind, x, 8 + st::kLineStep * i, st::kArrowSize, st::kArrowSize);
            arrow.graphic = static_cast<std::int32_t>(sample_interface::kControlPictures.first) + 2;
            arrow.press_step = 1;
            add(arrow);
        }
    }
    // The strip's background is the bottom bar's: the sample's palette has
    // no colour left for a picture of its own.
    return strip_file("TUTOR.GAD", "GADDATA/Tutor.gad", "the mission strip", std::move(g),
                      {{"GFXTUTOR", static_cast<std::int32_t>(sample_interface::kBarBackground)}});
}

SampleLayout bubble_layout() {
    namespace st = sample_tutorial;
    std::vector<std::pair<std::int64_t, Gadget>> g;
    const auto add = [&g](Gadget gadget) { g.emplace_back(static_cast<std::int64_t>(g.size()), gadget); };
    for (std::uint32_t n = 0; n < 64; ++n) {
        const st::BubblePlace at = st::bubble_place(n);
        // Each bubble has a block of ten ids and uses four: frame, two lines, tail. Bubble 0 takes
        // 111001 to 111004, bubble 63 takes 111631 to 111634.
        const auto first = static_cast<std::int32_t>(111001 + 10 * n);
        Gadget frame = strip_gadget(first, kBubbleFillKind, at.x, at.y, st::kBubbleWidth, st::kBubbleHeight);
        frame.colour = {15, 15};
        add(frame);
        for (std::int32_t part = 0; part < 2; ++part) {
            // The drop to the baseline is already in y here, so no position_offset is set as on
            // the strip's lines. The 4 units on the left and the 8 off the width keep the text
            // inside the frame on both sides.
            Gadget line = strip_gadget(first + 1 + part, kStripTextKind, at.x + 4, at.y + 16 + 16 * part,
                                       st::kBubbleWidth - 8, st::kRowHeight);
            line.colour = {255, 255};
            add(line);
        }
        // The bubble's tail, pointing down and to the right.
        Gadget tail = strip_gadget(first + 3, kBubbleFillKind, at.x + st::kBubbleWidth - 12,
                                   at.y + st::kBubbleHeight, 8, 8);
        tail.colour = {15, 15};
        add(tail);
    }
    return strip_file("BUBBLE.GAD", "GADDATA/Bubble.gad", "the tutorial's speech bubbles", std::move(g), {});
}

}  // namespace

namespace sample_tutorial {

// The remainders of n shift neighbouring bubbles so that they don't all lie on one spot. On the
// strip y is 594 - 40 - 16 = 538, which leaves 16 units under the frame for the 8-unit tail. At
// the side panel x is 768 - 200 - 24 = 544, and n = 9 gives y 120 + 1 * 40 = 160. An anchor
// without a return of its own in the switch ends up at this last place too.
BubblePlace bubble_place(std::uint32_t n) {
    switch (tavro::app::bubble_anchor(n)) {
        case tavro::app::BubbleAnchor::strip:
        case tavro::app::BubbleAnchor::strip_end:
            // 594 units above the strip's top left.
            return {16 + static_cast<std::int32_t>(n % 3) * 8, 594 - kBubbleHeight - 16};
        case tavro::app::BubbleAnchor::map:
            return {40 + static_cast<std::int32_t>(n % 4) * 12, 60 + static_cast<std::int32_t>(n % 5) * 10};
        case tavro::app::BubbleAnchor::side_panel:
            break;
    }
    // 768 units left of the side region: just left of it.
    return {768 - kBubbleWidth - 24, 120 + static_cast<std::int32_t>(n % 8) * 40};
}

}  // namespace sample_tutorial

std::vector<SampleLayout> sample_tutorial_layouts() {
    return {strip_layout(), bubble_layout()};
}

}  // namespace halvwrite
