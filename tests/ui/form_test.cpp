/*
 * Drives the form as a frame loop would: clear it, add the widgets again, pass one mouse event or
 * draw, then check the returned widget id or the list of draw items. Press, hover, drag and focus
 * state stay in the form and have to outlast clear(), because the widgets themselves are rebuilt
 * between events. The numbered palette lets a colour in an item tell which style part it came
 * from. Without a font a byte is nine units wide, so expected sizes can be worked out by hand;
 * tests that need real text widths switch to the sample font.
 */
#include "ui/form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/form_style.h"
#include "tests/ui/sample_font.h"
#include "ui/panel.h"
#include "ui/text_wrap.h"

namespace tu = tavro::ui;

namespace {

using Tone = tu::Form::Tone;
using Kind = tu::DrawItem::Kind;
using tu::MouseButton;

// Font index 7 lies past the four slots filled in the tests that use a real font, so those tests
// set style.font back to 0 before they draw.
tu::FormStyle style(bool translucent = false) {
    tu::FormStyle s = tavro_test::ui::numbered_style(translucent);
    s.font = 7;  // no font: nine units a byte
    return s;
}

const tu::Fonts kNoFonts{};

// The widgets every mouse case runs on, in UI units; pixels are twice that.
void add_widgets(tu::Form& form) {
    // The order of the calls below matters: the panel takes a place in form.widgets too, which
    // puts the slider at index 3, where the drag test looks for it.
    form.clear();
    form.panel(tu::Rect{0, 0, 200, 200});
    form.button(5, tu::Rect{10, 10, 50, 20}, "five", true, false);
    form.cycle_button(6, tu::Rect{10, 40, 50, 20}, "six", true);
    form.slider(7, tu::Rect{10, 70, 114, 20}, 0.25, true);
    form.button(8, tu::Rect{10, 100, 50, 20}, "eight", false, false);
}

// A mouse event in pixels. `down` is the state of the button after the event, so a move with the
// button held is a further event with `down` true, and a release is one with it false.
struct Event {
    std::int32_t x;
    std::int32_t y;
    bool down;
    MouseButton button = MouseButton::left;
};

// Copies the items of one kind in the order they were drawn. The tests rely on that order: the
// last fill of a button is its face, and the first fill of a tooltip is its outer box.
std::vector<tu::DrawItem> of_kind(const std::vector<tu::DrawItem>& items, Kind kind) {
    std::vector<tu::DrawItem> out;
    for (const tu::DrawItem& i : items) {
        if (i.kind == kind) out.push_back(i);
    }
    return out;
}

}  // namespace

// Each case replays events on a fresh form and checks only what the last one returns. At scale 2
// the pixel (30, 30) is the unit point (15, 15) inside button 5, (30, 90) is (15, 45) inside
// button 6, and (380, 380) hits nothing but the panel.
TEST(Form, MouseSequencesReportClicksOnRelease) {
    constexpr auto right = MouseButton::right;
    const struct {
        const char* name;
        std::vector<Event> events;
        std::optional<std::int32_t> result;  // of the last event
        // Without a reported click this stays at left, even when the events used the right button.
        MouseButton click_button;
        // True only where the last event leaves a press open, as when the button that did not
        // start it is released.
        bool still_pressing = false;
    } cases[] = {
        {"press and release on 5", {{30, 30, true}, {32, 30, false}}, 5, MouseButton::left},
        {"moved off 5 and released",
         {{30, 30, true}, {300, 30, true}, {300, 30, false}},
         std::nullopt,
         MouseButton::left},
        {"pressed outside, released on 5",
         {{380, 380, true}, {30, 30, true}, {30, 30, false}},
         std::nullopt,
         MouseButton::left},
        {"right click on a plain button",
         {{30, 30, true, right}, {30, 30, false, right}},
         std::nullopt,
         MouseButton::left},
        {"right click on a cycle button", {{30, 90, true, right}, {30, 90, false, right}}, 6, right},
        {"left click on a cycle button", {{30, 90, true}, {30, 90, false}}, 6, MouseButton::left},
        {"the other button while pressing is ignored",
         {{30, 30, true}, {30, 30, false, right}},
         std::nullopt,
         MouseButton::left,
         true},
        {"the press's own button ends it",
         {{30, 30, true}, {30, 30, false, right}, {30, 30, false}},
         5,
         MouseButton::left},
        {"a slider released far away",
         {{60, 150, true}, {900, 900, true}, {900, 900, false}},
         7,
         MouseButton::left},
        {"a disabled button", {{30, 210, true}, {30, 210, false}}, std::nullopt, MouseButton::left},
        {"a plain move", {{30, 30, false}}, std::nullopt, MouseButton::left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tu::Form form(style());
        form.scale = 2.0;
        std::optional<std::int32_t> result;
        for (const Event& e : c.events) {
            // Rebuilding before each event proves that a press is remembered by the widget's id in
            // the form and not by the widget entry, which clear() drops.
            add_widgets(form);
            result = form.mouse(e.x, e.y, e.down, e.button);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(form.click_button, c.click_button);
        EXPECT_EQ(form.pressing, c.still_pressing);
    }
}

// A slider drag moves only the form's value until the release, which
// reports the slider wherever the mouse is; the drawing follows the drag.
TEST(Form, SliderDragsChangeOnlyTheFormsValue) {
    // Slider 7 starts at x = 10 and is 114 wide. Half of a 14-unit knob is kept free at either
    // end, so the track runs from 17 to 117 and positions beyond it are clamped to 0 or 1.
    tu::Form form(style());
    form.scale = 2.0;
    add_widgets(form);
    EXPECT_FALSE(form.mouse(48, 150, true, MouseButton::left).has_value());
    // (24 − 10 − 7) ÷ (114 − 14) = 0.07.
    EXPECT_DOUBLE_EQ(form.slider_value, 0.07);
    // held_slider() gives null when no slider is dragged, so the id may be read only after this
    // check.
    ASSERT_NE(form.held_slider(), nullptr);
    EXPECT_EQ(form.held_slider()->id, 7);
    add_widgets(form);
    // Pixel 134 is unit 67, and (67 − 17) ÷ 100 = 0.5. The y of 900 is far below the slider, yet
    // the drag goes on, since only x counts once it is held.
    EXPECT_FALSE(form.mouse(134, 900, true, MouseButton::left).has_value());
    EXPECT_DOUBLE_EQ(form.slider_value, 0.5);
    EXPECT_DOUBLE_EQ(form.widgets[3].value, 0.25) << "the owner's value stays";
    // The knob is drawn at the dragged value: 10 + lround(0.5 × 100) units.
    add_widgets(form);
    // Colour 1 is the style's frame colour. The owner's value of 0.25 would put the knob at 10 +
    // 25 = 35 units, so a fill at 60 shows that the drawing uses the dragged value.
    const auto fills = of_kind(form.draw(kNoFonts), Kind::fill);
    bool knob = false;
    for (const tu::DrawItem& f : fills) knob = knob || (f.x == tu::to_pixels(60, 2.0) && f.colour == 1);
    EXPECT_TRUE(knob);
    add_widgets(form);
    // The release takes its own position first: x = −500 is clamped to 0.0. slider_value stays
    // readable afterwards, although held_slider() is null again, so the caller can still store the
    // final value.
    EXPECT_EQ(form.mouse(-500, 900, false, MouseButton::left), 7);
    EXPECT_DOUBLE_EQ(form.slider_value, 0.0);
    EXPECT_TRUE(form.just_released);
    EXPECT_EQ(form.held_slider(), nullptr);
    // A slider narrower than 15 units has no track.
    tu::Form narrow(style());
    // At 14 units the track length is 14 − 14 = 0, and dividing by it has to be avoided.
    narrow.slider(1, tu::Rect{0, 0, 14, 10}, 0.5, true);
    EXPECT_EQ(narrow.slider_position(narrow.widgets[0], 10), 0.0);
    // A scale that is not above 0 takes the point as it is.
    for (const double scale : {0.0, -2.0, std::nan("")}) {
        // NaN is in the list because every ordered comparison with it is false: a test for "scale
        // <= 0" would let it through, while "not above 0" catches it.
        tu::Form plain(style());
        plain.scale = scale;
        plain.button(3, tu::Rect{10, 10, 5, 5}, "", true, false);
        plain.mouse(12, 12, true, MouseButton::left);
        EXPECT_EQ(plain.mouse(12, 12, false, MouseButton::left), 3);
    }
}

// Later widgets lie over earlier ones, so the search has to run from the last added to the first.
// Labels are passed over, and the topmost widget ends the search even if it doesn't take the
// button.
TEST(Form, HitTakesTheTopmostWidgetAndItsButtons) {
    tu::Form form(style());
    form.button(1, tu::Rect{0, 0, 100, 100}, "under", true, false);
    form.cycle_button(2, tu::Rect{0, 0, 100, 100}, "cycle", true);
    form.button(3, tu::Rect{40, 40, 10, 10}, "top", true, false);
    form.label(tu::Rect{0, 0, 100, 100}, "no mouse", tu::Align::left, Tone::normal);
    EXPECT_EQ(form.hit(5, 5, MouseButton::left), 2);
    EXPECT_EQ(form.hit(5, 5, MouseButton::right), 2);
    EXPECT_EQ(form.hit(45, 45, MouseButton::left), 3);
    EXPECT_FALSE(form.hit(45, 45, MouseButton::right).has_value()) << "the top button swallows a right press";
    // The right edge is outside: a rectangle from 0 with width 100 covers x from 0 to 99.
    EXPECT_FALSE(form.hit(100, 5, MouseButton::left).has_value());
    form.mouse(45, 45, false, MouseButton::right);
    EXPECT_EQ(form.hovered, 3) << "hovering ignores the button";
    EXPECT_EQ(form.colour_of(Tone::warning), 13u);
    // A tone outside the table falls back to the first colour, 10, instead of reading past the
    // end.
    EXPECT_EQ(form.colour_of(static_cast<Tone>(9)), 10u);
}

// Buttons by state: face, hot, pressed, on; a disabled one is shaded, or
// with a translucent style written in the muted tone.
TEST(Form, ButtonsDrawTheirStates) {
    const struct {
        const char* name;
        bool enabled;
        bool on;
        bool hover;
        bool press;
        bool translucent;
        std::uint32_t face;
        std::uint32_t text_colour;
        bool shaded;
    } cases[] = {
        {"plain", true, false, false, false, false, 2, 10, false},
        {"hovered", true, false, true, false, false, 4, 10, false},
        {"pressed", true, false, true, true, false, 5, 10, false},
        {"switched on", true, true, false, false, false, 5, 11, false},
        {"disabled", false, false, true, false, false, 2, 10, true},
        {"disabled, translucent", false, false, true, false, true, 2, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tu::Form form(style(c.translucent));
        // The form is built twice, because the mouse needs widgets to hit and the drawing then has
        // to find its hover and press state by id on new ones.
        const auto build = [&] {
            form.clear();
            form.button(4, tu::Rect{20, 20, 100, 30}, "Go", c.enabled, c.on);
        };
        build();
        form.mouse(30, 30, c.press, MouseButton::left);
        // The form hovers whatever the last event was over, so cases without hover move the
        // pointer off the button. This also ends no press, as the pressed case keeps hovering.
        if (!c.hover) form.mouse(500, 500, false, MouseButton::left);
        build();
        const auto items = form.draw(kNoFonts);
        const auto fills = of_kind(items, Kind::fill);
        ASSERT_FALSE(fills.empty());
        // The face is drawn after the frame, so it is the last fill whether the style is opaque or
        // translucent, although the number of fills differs.
        EXPECT_EQ(fills.back().colour, c.face);
        EXPECT_EQ(fills.back().faded, c.translucent ? 1 : 0);
        // The face is inset by 2 units in the frame.
        EXPECT_EQ(
            (std::array<std::int32_t, 4>{fills.back().x, fills.back().y, fills.back().w, fills.back().h}),
            (std::array<std::int32_t, 4>{22, 22, 96, 26}));
        const auto texts = of_kind(items, Kind::text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].colour, c.text_colour);
        EXPECT_EQ(texts[0].align, tu::Align::centre);
        // Centred text is placed by its middle: 20 + 100 ÷ 2 = 70. Its y is a bottom edge, not a
        // top.
        EXPECT_EQ(texts[0].x, 70);
        EXPECT_EQ(texts[0].y, 44) << "(30 + 18) ÷ 2 below the top without a font";
        EXPECT_EQ(of_kind(items, Kind::shade).size(), c.shaded ? 1u : 0u);
        EXPECT_EQ(fills.size(), c.translucent ? 5u : 2u);
    }
}

// A centred text wider than the padded room but not than the frame's inside
// keeps itself: a narrow button's "+" is drawn, not shortened to "...";
// left-aligned text and a frame too narrow for it are shortened as before.
TEST(Form, NarrowButtonsKeepAShortLabelWhole) {
    const tu::Font& font = tavro_test::ui::sample_font(1);
    const tu::Fonts fonts{&font, nullptr, nullptr, nullptr};
    // Rounded up, so that a width of `plus` units surely holds the text.
    const auto plus = static_cast<std::int32_t>(std::ceil(tu::text_units(&font, "+")));
    ASSERT_GT(plus, 0);
    // The frame takes 2 units a side and the padding 8. For `plus + 8` the padded room is plus −
    // 8, too little, but the inside is plus + 4, so a centred "+" stays whole. At `plus + 4` the
    // inside fits exactly; at `plus + 2` it is 2 short and the text is cut.
    const struct {
        const char* name;
        std::int32_t width;
        bool button;
        bool whole;
    } cases[] = {
        {"a button with room inside its padding", plus + 8, true, true},
        {"a button just as wide as its inside", plus + 4, true, true},
        {"a label, left-aligned, as wide", plus + 8, false, false},
        {"a button narrower than its inside", plus + 2, true, false},
        {"a wide button", plus + 40, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tu::Form form(style());
        form.style.font = 0;
        if (c.button) {
            form.button(4, tu::Rect{20, 20, c.width, 30}, "+", true, false);
        } else {
            form.label(tu::Rect{20, 20, c.width, 30}, "+", tu::Align::left, Tone::normal);
        }
        const auto texts = of_kind(form.draw(fonts), Kind::text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text == "+", c.whole) << texts[0].text;
    }
}

TEST(Form, FieldsChecksRowsAndProgress) {
    tu::Form form(style());
    form.field(1, tu::Rect{0, 0, 200, 30}, "abc", true);
    form.field(2, tu::Rect{0, 40, 200, 30}, "name", false);
    // Focus is kept by id and outlasts clear(), so the long field added further down with id 1 has
    // it too. The focused field gets a "_" after its text; a masked one shows a star for each byte
    // of "abc".
    form.focus = 1;
    auto texts = of_kind(form.draw(kNoFonts), Kind::text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "***_");
    EXPECT_EQ(texts[1].text, "name");
    form.focus_selected = true;
    auto items = form.draw(kNoFonts);
    EXPECT_EQ(of_kind(items, Kind::text)[0].text, "***") << "a selected text shows no caret";
    EXPECT_EQ(of_kind(items, Kind::fill)[1].colour, 5u);
    // A long focused text keeps its end in view.
    form.clear();
    // The room is 60 − 2 × 8 = 44 units, while ten letters and the caret need 99. The last
    // argument of fit_text decides which end is kept.
    form.field(1, tu::Rect{0, 0, 60, 30}, "abcdefghij", false);
    form.focus_selected = false;
    EXPECT_EQ(of_kind(form.draw(kNoFonts), Kind::text)[0].text,
              tu::fit_text(nullptr, "abcdefghij_", 44, true));

    form.clear();
    // The tick is on and the widget disabled. The box of 18 is centred in the height, 10 + (30 −
    // 18) ÷ 2 = 16, and the mark of 8 sits in the box 5 units from each side.
    form.check(3, tu::Rect{10, 10, 100, 30}, "tick", true, false);
    items = form.draw(kNoFonts);
    const auto fills = of_kind(items, Kind::fill);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ((std::array<std::int32_t, 4>{fills[0].x, fills[0].y, fills[0].w, fills[0].h}),
              (std::array<std::int32_t, 4>{10, 16, 18, 18}));
    EXPECT_EQ((std::array<std::int32_t, 4>{fills[2].x, fills[2].y, fills[2].w, fills[2].h}),
              (std::array<std::int32_t, 4>{15, 21, 8, 8}));
    EXPECT_EQ(of_kind(items, Kind::text)[0].colour, 12u) << "disabled: muted";

    form.clear();
    form.row(4, tu::Rect{0, 0, 50, 10}, false);
    EXPECT_TRUE(form.draw(kNoFonts).empty()) << "a row shows only when hot or on";
    form.clear();
    form.row(4, tu::Rect{0, 0, 50, 10}, true);
    EXPECT_EQ(form.draw(kNoFonts).at(0).colour, 5u);

    // The bar is inset by 4 on each side: 100 − 8 = 92 units at most and 46 at one half. Fractions
    // outside 0 to 1 are clamped, and an empty bar adds no fill, leaving just the two behind it.
    const struct {
        double fraction;
        std::int32_t bar;
    } progress[] = {{0.0, 0}, {0.5, 46}, {1.0, 92}, {7.0, 92}, {-1.0, 0}};
    for (const auto& p : progress) {
        SCOPED_TRACE(p.fraction);
        form.clear();
        form.progress(tu::Rect{0, 0, 100, 20}, p.fraction);
        const auto bars = of_kind(form.draw(kNoFonts), Kind::fill);
        ASSERT_EQ(bars.size(), p.bar > 0 ? 3u : 2u);
        if (p.bar > 0) {
            EXPECT_EQ((std::array<std::int32_t, 4>{bars[2].x, bars[2].y, bars[2].w, bars[2].h}),
                      (std::array<std::int32_t, 4>{4, 4, p.bar, 12}));
        }
    }
}

TEST(Form, ParagraphsFallBackToTheirAlternative) {
    const tu::Font& font = tavro_test::ui::sample_font(1);
    const tu::Fonts fonts{&font, nullptr, nullptr, nullptr};
    const std::string text = "the island merchants traded cloth tobacco and spices with distant colonies";
    const std::vector<std::string> lines = tu::wrap_text(font, text, 84);
    ASSERT_GT(lines.size(), 3u);
    const struct {
        const char* name;
        std::string alternative;
        std::vector<std::string> lines;
    } cases[] = {
        {"with an alternative", "in short", tu::wrap_text(font, "in short", 84)},
        {"without one", "", {lines[0], lines[1], lines[2]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tu::Form form(style());
        form.style.font = 0;
        form.paragraph(tu::Rect{0, 10, 100, 60}, text, Tone::muted, 20, c.alternative);
        const auto texts = of_kind(form.draw(fonts), Kind::text);
        std::vector<std::string> shown;
        for (const tu::DrawItem& t : texts) {
            shown.push_back(t.text);
            EXPECT_EQ(t.colour, 12u);
            EXPECT_EQ(t.x, 8);
        }
        EXPECT_EQ(shown, c.lines);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].y,
                      tu::to_pixels(tu::text_bottom(&font, 10 + 20 * static_cast<std::int32_t>(i), 20), 1.0));
        }
    }
    // Without a font the text is one line; a line taller than the box shows nothing.
    tu::Form form(style());
    form.paragraph(tu::Rect{0, 0, 100, 60}, text, Tone::normal, 20, "");
    EXPECT_EQ(of_kind(form.draw(kNoFonts), Kind::text).at(0).text, tu::fit_text(nullptr, text, 84, false));
    form.clear();
    form.paragraph(tu::Rect{0, 0, 100, 10}, "text", Tone::normal, 11, "");
    EXPECT_TRUE(form.draw(kNoFonts).empty());
}

TEST(Form, SpeechSplitsTheNameFromTheMessage) {
    tu::Form form(style());
    form.scale = 2.0;
    // The name and the message become two items, because only the name has a colour of its own; −1
    // marks a text without one. The second starts where the first ends: 5 × 9 × 2 = 90 pixels on.
    form.speech(tu::Rect{0, 0, 300, 20}, "Ann: ", 0x01FF0000, "hello", Tone::normal);
    auto texts = of_kind(form.draw(kNoFonts), Kind::text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Ann: ");
    EXPECT_EQ(texts[0].body_colour, 0x01FF0000);
    EXPECT_EQ(texts[1].text, "hello");
    EXPECT_EQ(texts[1].body_colour, -1);
    EXPECT_EQ(texts[1].x, texts[0].x + 90) << "five bytes of 9 units at scale 2";
    // A name that is cut keeps the whole shortened line in its colour.
    form.clear();
    // The name alone needs 18 × 9 = 162 units and the room is 44, so no message is left to draw
    // apart.
    form.speech(tu::Rect{0, 0, 60, 20}, "A very long name: ", 5, "hi", Tone::normal);
    texts = of_kind(form.draw(kNoFonts), Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].body_colour, 5);
    EXPECT_EQ(texts[0].text, tu::fit_text(nullptr, "A very long name: hi", 44, false));
    // An empty message leaves the name alone.
    form.clear();
    form.speech(tu::Rect{0, 0, 300, 20}, "Ann", 5, "", Tone::normal);
    EXPECT_EQ(of_kind(form.draw(kNoFonts), Kind::text).size(), 1u);
}

TEST(Form, EntriesAndTooltipsFindTheirPlace) {
    tu::Form form(style());
    // The value is drawn first, right-aligned at 200 − 8 = 192, and the label follows, hence the
    // order of the indices below.
    form.entry(tu::Rect{0, 0, 200, 20}, "Label", "value", Tone::normal, Tone::highlight);
    auto texts = of_kind(form.draw(kNoFonts), Kind::text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "value");
    EXPECT_EQ(texts[0].align, tu::Align::right);
    EXPECT_EQ(texts[0].colour, 11u);
    EXPECT_EQ(texts[0].x, 192);
    EXPECT_EQ(texts[1].text, "Label");

    // A tip goes 4 units below its anchor, or above it if it would leave the screen, and keeps 4
    // units from the edges. For the anchor at x = 1010 the box starts at 1024 − 4 − 57 = 963. The
    // tall anchor has no room on either side: above gives 20 − 38 − 4 = −22, which is raised to 4.
    const struct {
        const char* name;
        tu::Rect anchor;
        std::int32_t x;  // of the box, UI units at scale 1
        std::int32_t y;
    } tips[] = {
        {"below its anchor", {100, 100, 20, 20}, 100, 124},
        {"moved left at the right edge", {1010, 100, 10, 10}, 999 - 36, 114},
        {"at least 4 from the left", {-30, 100, 10, 10}, 4, 114},
        {"above near the bottom", {100, 740, 10, 10}, 100, 740 - 38 - 4},
        {"never above the top", {100, 20, 10, 740}, 100, 4},
    };
    for (const auto& t : tips) {
        SCOPED_TRACE(t.name);
        form.clear();
        form.tooltip(t.anchor, "tool");
        const auto fills = of_kind(form.draw(kNoFonts), Kind::fill);
        ASSERT_EQ(fills.size(), 2u);
        // Four bytes: 36 units wide, one line: a box of 57 × 38.
        EXPECT_EQ((std::array<std::int32_t, 4>{fills[0].x, fills[0].y, fills[0].w, fills[0].h}),
                  (std::array<std::int32_t, 4>{t.x, t.y, 57, 38}));
        EXPECT_LE(fills[0].x + fills[0].w, 1020);
    }
    // A form that starts 1640 units right of a 1920 × 1080 screen's corner
    // keeps the box on that screen, not on a 1024-wide one from its origin.
    form.screen = {-1640, 0, 1920, 1080};
    const struct {
        const char* name;
        tu::Rect anchor;
        std::int32_t x;
        std::int32_t y;
    } moved[] = {
        {"left of the form's origin", {-1100, 300, 200, 30}, -1100, 334},
        {"at least 4 from the screen's left", {-1700, 300, 10, 10}, -1636, 314},
        {"moved left at the screen's right", {270, 300, 10, 10}, 1920 - 1640 - 25 - 36, 314},
        {"above near the screen's bottom", {100, 1050, 10, 10}, 100, 1050 - 38 - 4},
    };
    for (const auto& t : moved) {
        SCOPED_TRACE(t.name);
        form.clear();
        form.tooltip(t.anchor, "tool");
        const auto fills = of_kind(form.draw(kNoFonts), Kind::fill);
        ASSERT_EQ(fills.size(), 2u);
        // In pixels, as the form turns units left of its origin into them.
        EXPECT_EQ((std::array<std::int32_t, 2>{fills[0].x, fills[0].y}),
                  (std::array<std::int32_t, 2>{tu::to_pixels(t.x, 1.0), tu::to_pixels(t.y, 1.0)}));
    }
}
