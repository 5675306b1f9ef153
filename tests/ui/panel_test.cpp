/*
 * The tests drive a Panel built from hand-made gadgets and check the pixel arithmetic beneath it,
 * its answers to the mouse and what it draws. Mouse tests mostly send Steps through run and
 * compare the PanelEvents; drawing tests compare the DrawItems from draw or draw_gadget. A Panel
 * keeps its states in the order of the layout's gadgets, so states[i] belongs to gadget i, while
 * the setters take an Id. The last test also fills the package icon and interface sprite tables,
 * which live outside the panel and have to be emptied again.
 */
#include "ui/panel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/ui/sample_font.h"
#include "ui/interface_sprites.h"
#include "ui/text_wrap.h"

namespace tu = tavro::ui;
namespace ta = tavro::assets;

namespace {

using EventKind = tu::PanelEvent::Kind;

// Sets just the fields that nearly all tests need; flags, colours and slider fields keep their
// defaults until a test changes them. Kind 0 makes a dead record that neither draws nor takes the
// mouse.
ta::Gadget gadget(std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, std::int32_t w,
                  std::int32_t h, std::int32_t graphic = 0) {
    ta::Gadget g;
    g.id = id;
    g.kind = kind;
    g.position = {x, y};
    g.size = {w, h};
    g.graphic = graphic;
    return g;
}

// The order of the vector is the layout order, on which drawing, overlap and the indices into
// states depend.
tu::Panel panel_of(std::vector<ta::Gadget> gadgets, double scale = 1.0) {
    ta::GadgetLayout layout;
    layout.gadgets = std::move(gadgets);
    return tu::Panel(std::move(layout), scale);
}

// One mouse report in pixels, with the button's state at that moment. Presses and releases are not
// spelled out: they arise from the change of down between two steps.
struct Step {
    std::int32_t x;
    std::int32_t y;
    bool down;
};

// The panel remembers the button and the held gadget between calls, so a press and its release may
// be split over two runs, with checks in between.
std::vector<tu::PanelEvent> run(tu::Panel& panel, const std::vector<Step>& steps) {
    std::vector<tu::PanelEvent> all;
    for (const Step& s : steps) {
        const auto events = panel.mouse(s.x, s.y, s.down);
        all.insert(all.end(), events.begin(), events.end());
    }
    return all;
}

const tu::Font& sample_font() {
    return tavro_test::ui::sample_font(1);
}

// The position is the gadget's block number: blocks 0 and 1 have a font, 2 and 3 have none. The
// struct holds plain pointers, so the font has to outlive it.
tu::Fonts fonts_with_sample() {
    return tu::Fonts{&sample_font(), &sample_font(), nullptr, nullptr};
}

}  // namespace

// A unit is taken at its centre and the product is floored: 10 at 1.5 is 10.5 × 1.5 = 15.75, so
// 15, and -3 at 1.5 is -2.5 × 1.5 = -3.75, so -4 and not -3. The last rows matter because C++
// leaves the conversion of NaN or an out-of-range double to an integer undefined.
TEST(ToPixels, RoundsTheScaledCentreDownAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::int64_t units;
        double scale;
        std::int32_t pixels;
    } cases[] = {
        {10, 1.5, 15},
        {0, 0.7, 0},
        {3, 2.0, 7},
        {-1, 1.0, -1},
        {-2, 1.0, -2},
        {-3, 1.5, -4},
        {std::int64_t{1} << 40, 1.0, INT32_MAX},
        {-(std::int64_t{1} << 40), 1.0, INT32_MIN},
        {5, std::nan(""), 0},
        {5, inf, INT32_MAX},
        {-5, inf, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " at " + std::to_string(c.scale));
        EXPECT_EQ(tu::to_pixels(c.units, c.scale), c.pixels);
    }
    // Corner by corner: neighbours share their edge whatever the rounding.
    const tu::Rect a = tu::to_pixels(tu::Rect{1, 1, 1, 1}, 1.5);
    // The right edge of a is unit 2, and 2.5 × 1.5 = 3.75 gives 3, which is also where b starts.
    // Scaling the width by itself would not guarantee that.
    const tu::Rect b = tu::to_pixels(tu::Rect{2, 1, 1, 1}, 1.5);
    EXPECT_EQ(a, (tu::Rect{2, 2, 1, 1}));
    EXPECT_EQ(a.x + a.w, b.x);
    // Both the left and the right edge saturate at INT32_MAX, which leaves a width of 0.
    // Vertically the edges are 0.5 × 2 = 1 and 1.5 × 2 = 3, so the height is 2.
    EXPECT_EQ(tu::to_pixels(tu::Rect{INT32_MAX, 0, INT32_MAX, 1}, 2.0), (tu::Rect{INT32_MAX, 1, 0, 2}));
}

TEST(ScreenRegions, SidePanelBarsAndMapAtTheScreensScale) {
    // At 1024 pixels the scale is 1 and the sizes are the layout's own. The map runs down to the
    // bottom bar at 734, so the upper bar, from 594 to 734, lies over it.
    const tu::ScreenRegions small = tu::screen_regions(1024, 768);
    EXPECT_EQ(small.scale, 1.0);
    EXPECT_EQ(small.side_panel, (tu::Rect{768, 0, 256, 768}));
    EXPECT_EQ(small.bottom_bar, (tu::Rect{0, 734, 768, 34}));
    EXPECT_EQ(small.upper_bar, (tu::Rect{0, 594, 768, 140}));
    EXPECT_EQ(small.screen, (tu::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(small.map_view, (tu::Rect{0, 0, 768, 734}));
    // 1.875: a side panel of 480.9, bars of 64.7 and 263.4 pixels.
    const tu::ScreenRegions large = tu::screen_regions(1920, 1080);
    // The scale comes from the width, 1920 / 1024; the height would give about 1.41.
    EXPECT_EQ(large.scale, 1.875);
    EXPECT_EQ(large.side_panel, (tu::Rect{1440, 0, 480, 1080}));
    // The bars are stacked up from the lower edge in whole pixels: 1080 - 64 = 1016, then 1016 -
    // 263 = 753. They therefore meet without a gap.
    EXPECT_EQ(large.bottom_bar, (tu::Rect{0, 1016, 1440, 64}));
    EXPECT_EQ(large.upper_bar, (tu::Rect{0, 753, 1440, 263}));
    EXPECT_EQ(large.map_view, (tu::Rect{0, 0, 1440, 1016}));
    // A scale passed in replaces the one from the width, so the side panel is back to 256 pixels
    // and the map gains the rest.
    const tu::ScreenRegions own = tu::screen_regions(1920, 1080, 1.0);
    EXPECT_EQ(own.side_panel, (tu::Rect{1664, 0, 256, 1080}));
    EXPECT_EQ(own.map_view, (tu::Rect{0, 0, 1664, 1046}));
}

// Every setter and query with an Id that no live gadget has: nothing
// changes; a dead gadget (kind 0) of an Id gives way to the first live one.
TEST(Panel, SettersActOnTheFirstLiveGadgetOfAnId) {
    tu::Panel panel = panel_of({gadget(7, 0, 0, 0, 10, 10), gadget(7, 2, 0, 0, 10, 10),
                                gadget(7, 2, 0, 0, 10, 10), gadget(5, 0, 0, 0, 10, 10)});
    // Both of these are copies, taken before the setters run; references would change along with
    // the panel.
    const auto before = panel.states;
    const ta::GadgetLayout layout_before = panel.layout();
    // 999 is in no record, and 5 has just a dead one. The setters must treat the two alike.
    for (const std::int32_t id : {999, 5}) {
        panel.set_text(id, "x");
        panel.set_fit(id, true, 3);
        panel.set_selected(id, true);
        panel.set_hidden(id, true);
        panel.set_visible(id, false);
        panel.set_no_select(id, true);
        panel.set_hover_only(id, true);
        panel.set_disabled(id, true);
        panel.set_faded(id, true);
        panel.set_rows(id, 1, 2);
        panel.set_columns(id, 1, 2);
        panel.set_graphic(id, 1, 2, std::nullopt);
        panel.set_scroll(id, 4);
        panel.set_slider(id, 0, 5, 10);
        panel.set_offset(id, 1, 1);
        panel.set_position(id, 1, 1);
        panel.set_size(id, 1, 1);
        EXPECT_FALSE(panel.selected(id));
        EXPECT_EQ(panel.slider(id, 0, 100), 0);
        EXPECT_FALSE(panel.position(id).has_value());
        EXPECT_EQ(panel.max_scroll(id, fonts_with_sample()), 0);
        EXPECT_EQ(panel.flow_rows(id), 0);
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(panel.states[i].selected, before[i].selected);
        EXPECT_EQ(panel.states[i].text, before[i].text);
        EXPECT_EQ(panel.states[i].graphic, before[i].graphic);
    }
    // Position, size and offset are kept in the layout and not in the states, so this comparison
    // covers those setters.
    EXPECT_EQ(panel.layout().gadgets, layout_before.gadgets);

    panel.set_text(7, "seven");
    panel.set_selected(7, true);
    panel.set_position(7, 3, 4);
    // Index 0 is the dead record with Id 7 and index 2 the second live one; the text must land
    // between them.
    EXPECT_EQ(panel.states[1].text, "seven");
    EXPECT_TRUE(panel.states[1].selected);
    EXPECT_TRUE(panel.states[2].text.empty());
    EXPECT_EQ(panel.position(7), (std::pair<std::int32_t, std::int32_t>{3, 4}));
    // Negative rows, columns and scroll lines count as 0.
    panel.set_rows(7, -4, 9);
    panel.set_columns(7, 2, -1);
    panel.set_scroll(7, -3);
    EXPECT_EQ(panel.states[1].rows, (std::array<std::int32_t, 2>{0, 9}));
    EXPECT_EQ(panel.states[1].columns, (std::array<std::int32_t, 2>{2, 0}));
    EXPECT_EQ(panel.states[1].scroll, 0);
    // Hiding this way sets two flags, so the gadget is neither drawn nor open to the mouse.
    panel.set_visible(7, false);
    EXPECT_TRUE(panel.states[1].hidden && panel.states[1].no_select);
    // The offset is stored in 16 bits. 40000 is held at 32767 instead of wrapping round to a
    // negative number.
    panel.set_offset(7, 40000, -40000);
    EXPECT_EQ(panel.layout().gadgets[1].position_offset, (std::array<std::int16_t, 2>{32767, -32768}));
}

// Pixels become UI units by the scale; a click is a press and a release on
// the same gadget.
TEST(Panel, ClicksNeedPressAndReleaseOnTheSameGadget) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<tu::PanelEvent> events;
    } cases[] = {
        {"press and release on A", {{4, 4, true}, {6, 6, false}}, {{EventKind::click, 1}}},
        {"released over B", {{4, 4, true}, {44, 4, true}, {44, 4, false}}, {}},
        {"moved off and back",
         {{4, 4, true}, {44, 4, true}, {4, 4, true}, {4, 4, false}},
         {{EventKind::click, 1}}},
        {"pressed outside", {{100, 100, true}, {4, 4, false}}, {}},
        {"a plain move", {{4, 4, false}, {44, 4, false}}, {}},
        {"released twice", {{44, 4, true}, {44, 4, false}, {44, 4, false}}, {{EventKind::click, 2}}},
    };
    for (const auto& c : cases) {
        // A new panel for each case keeps a held gadget or a pressed button from leaking into the
        // next one.
        SCOPED_TRACE(c.name);
        // At scale 2: A covers pixels 0 to 19, B pixels 40 to 59.
        tu::Panel panel = panel_of({gadget(1, 2, 0, 0, 10, 10), gadget(2, 2, 20, 0, 10, 10)}, 2.0);
        EXPECT_EQ(run(panel, c.steps), c.events);
        // The steps all end with the button up, so nothing may still be held, even after a release
        // elsewhere.
        EXPECT_FALSE(panel.held().has_value());
    }
    // The last gadget in layout order wins where gadgets overlap; with no
    // usable scale the point is taken as it is.
    for (const double scale : {0.0, std::nan(""), -1.0}) {
        tu::Panel panel = panel_of({gadget(1, 2, 0, 0, 50, 50), gadget(2, 1, 10, 10, 10, 10)}, scale);
        panel.mouse(15, 15, false);
        EXPECT_EQ(panel.hovered(), 2);
        panel.mouse(30, 30, false);
        EXPECT_EQ(panel.hovered(), 1);
    }
    // Dividing a pixel by an infinite scale gives unit 0, so the farthest pixel still lands on a
    // gadget one unit wide.
    tu::Panel far = panel_of({gadget(1, 2, 0, 0, 1, 1)}, std::numeric_limits<double>::infinity());
    far.mouse(INT32_MAX, INT32_MAX, false);
    EXPECT_EQ(far.hovered(), 1);
    // Pos + Size beyond 32 bits still contains the points up to the limit.
    tu::Panel edge = panel_of({gadget(1, 2, INT32_MAX - 5, 0, 100, 10)});
    // hit gives the index in the layout, not the Id. The right edge, INT32_MAX - 5 + 100, does not
    // fit in 32 bits, so a sum of that width would overflow and miss the point.
    EXPECT_EQ(edge.hit(INT32_MAX, 3), 0u);
    EXPECT_FALSE(edge.hit(INT32_MAX - 6, 3).has_value());
    // Records of kind 0 (unused numbers) take no mouse, wherever they lie.
    tu::Panel holes = panel_of({gadget(1, 2, 0, 0, 50, 50), gadget(5, 0, 0, 0, 50, 50),
                                gadget(3, 2, 60, 0, 5, 5), gadget(4, 0, 0, 0, 80, 80)});
    // Two dead records also cover this point and come later in the layout; if they counted, the
    // last of them would win over index 0.
    EXPECT_EQ(holes.hit(5, 5), 0u);
    EXPECT_EQ(holes.hit(61, 1), 2u);
    // x 55 lies between the live gadgets, covered by nothing but the dead record of 80 units.
    EXPECT_FALSE(holes.hit(55, 1).has_value());
    EXPECT_FALSE(holes.hit(70, 70).has_value());
}

TEST(Panel, FlipGadgetsToggleAndRadioRowsSelectOne) {
    // A flip gadget changes its selection on every click, so three clicks give true, false, true.
    ta::Gadget flip = gadget(1, 2, 0, 0, 10, 10);
    flip.flip_flag = true;
    std::vector<ta::Gadget> gadgets = {flip};
    for (int i = 0; i < 3; ++i) {
        ta::Gadget row = gadget(10 + i, 2, 20 + 10 * i, 0, 10, 10);
        row.row_flag = true;
        // With row_flag set, base serves as the number of the radio group. Selecting one row
        // clears the others with the same number.
        row.base = 7;
        gadgets.push_back(row);
    }
    ta::Gadget other_group = gadget(20, 2, 60, 0, 10, 10);
    other_group.row_flag = true;
    other_group.base = 8;
    gadgets.push_back(other_group);
    tu::Panel panel = panel_of(gadgets);
    for (const bool expected : {true, false, true}) {
        run(panel, {{1, 1, true}, {1, 1, false}});
        EXPECT_EQ(panel.selected(1), expected);
    }
    // The other group is selected first; otherwise its staying selected through the later clicks
    // would prove nothing.
    run(panel, {{61, 1, true}, {61, 1, false}});
    run(panel, {{21, 1, true}, {21, 1, false}});
    EXPECT_TRUE(panel.selected(10));
    EXPECT_TRUE(panel.selected(20)) << "another group stays";
    const auto events = run(panel, {{41, 1, true}, {41, 1, false}});
    EXPECT_EQ(events, (std::vector<tu::PanelEvent>{{EventKind::click, 12}}));
    EXPECT_FALSE(panel.selected(10));
    EXPECT_TRUE(panel.selected(12));
    EXPECT_TRUE(panel.selected(20));
}

// With Selmoveflg the selection follows the held mouse from gadget to
// gadget, selecting on the press already.
TEST(Panel, SelectionFollowsTheMouseWithSelmoveflg) {
    // The three rows keep the default base and so form one group, which is why selecting the
    // second clears the first.
    std::vector<ta::Gadget> gadgets;
    for (int i = 0; i < 3; ++i) {
        ta::Gadget g = gadget(30 + i, 2, 10 * i, 0, 10, 10);
        g.row_flag = true;
        g.select_move = true;
        gadgets.push_back(g);
    }
    gadgets[2].select_move = false;
    tu::Panel panel = panel_of(gadgets);
    EXPECT_TRUE(run(panel, {{1, 1, true}}).empty());
    EXPECT_TRUE(panel.selected(30));
    EXPECT_EQ(panel.held(), 30);
    // state_of takes an index. It is 1 while the gadget is held and selected, and back to 0 at the
    // end, when it is neither.
    EXPECT_EQ(panel.state_of(0), 1);
    run(panel, {{11, 1, true}});
    EXPECT_FALSE(panel.selected(30));
    EXPECT_TRUE(panel.selected(31));
    EXPECT_EQ(panel.held(), 31);
    // The third does not follow the mouse: the second stays held.
    run(panel, {{21, 1, true}});
    EXPECT_EQ(panel.held(), 31);
    // The press was on 30, yet the click goes to 31: the hold moved along with the selection, and
    // the release is compared with the gadget held last.
    EXPECT_EQ(run(panel, {{11, 1, false}}), (std::vector<tu::PanelEvent>{{EventKind::click, 31}}));
    EXPECT_FALSE(panel.held().has_value());
    EXPECT_EQ(panel.state_of(0), 0);
}

TEST(Panel, MenuGadgetsReportThePressAndThenTheClick) {
    ta::Gadget menu = gadget(40, 1, 0, 0, 1024, 768);
    menu.menu_flag = true;
    tu::Panel panel = panel_of({menu});
    // A menu gadget answers twice, so that a menu can open on the press. The click still needs the
    // release on the same gadget.
    EXPECT_EQ(run(panel, {{500, 300, true}}), (std::vector<tu::PanelEvent>{{EventKind::press, 40}}));
    EXPECT_EQ(run(panel, {{501, 300, false}}), (std::vector<tu::PanelEvent>{{EventKind::click, 40}}));
}

// A slider reports on the press and on every drag while held, wherever the
// mouse goes; its knob stays on its track.
TEST(Panel, SlidersFollowTheDragAndReadBackTheirRange) {
    // The knob's value is the mouse position less the gadget's position and slider_offset, kept
    // between 0 and slider_size. At x 50 that is 50 - 10 - 2 = 38.
    ta::Gadget across = gadget(50, 9, 10, 10, 100, 10);
    across.slider = true;
    across.slider_horizontal = true;
    across.slider_offset = {2, 0};
    across.slider_size = {80, 0};
    ta::Gadget up = gadget(51, 9, 200, 0, 10, 100);
    up.slider = true;
    up.slider_vertical = true;
    up.slider_offset = {0, 5};
    up.slider_size = {0, 50};
    tu::Panel panel = panel_of({across, up});
    EXPECT_EQ(run(panel, {{50, 12, true}}), (std::vector<tu::PanelEvent>{{EventKind::slide, 50}}));
    EXPECT_EQ(panel.states[0].sliders[0], 38);
    // The pointer is far outside the gadget, yet the drag goes on because the slider is held; 888
    // is cut to the size of 80.
    EXPECT_EQ(run(panel, {{900, 400, true}}), (std::vector<tu::PanelEvent>{{EventKind::slide, 50}}));
    EXPECT_EQ(panel.states[0].sliders[0], 80);
    EXPECT_EQ(panel.slider(50, 0, 100), 100);
    EXPECT_EQ(run(panel, {{-50, 400, true}}), (std::vector<tu::PanelEvent>{{EventKind::slide, 50}}));
    EXPECT_EQ(panel.states[0].sliders[0], 0);
    // A release ends the drag without a slide event, and away from the gadget there is no click
    // either.
    EXPECT_TRUE(run(panel, {{900, 400, false}}).empty()) << "released off the slider";
    // The vertical one counts upward from its bottom.
    run(panel, {{205, 15, true}, {205, 15, false}});
    // The track ends at 0 + 5 + 50 = 55, and 55 - 15 = 40. Read back over a range of 10 this is 40
    // × 10 / 50 = 8.
    EXPECT_EQ(panel.states[1].sliders[1], 40);
    EXPECT_EQ(panel.slider(51, 1, 10), 8);
    EXPECT_EQ(panel.slider(51, 0, 10), 0) << "no size on that axis";
    // There are two axes, 0 and 1. Another number reads as 0 instead of reaching past the array.
    EXPECT_EQ(panel.slider(51, 2, 10), 0);
}

TEST(Panel, SetSliderRoundsIntoTheSizeAtAnyRange) {
    // The largest range makes the products pass 32 bits: it is multiplied by 32767 before the
    // division, so the arithmetic has to be 64 bits wide.
    constexpr std::int32_t kRange = INT32_MAX;
    ta::Gadget g = gadget(60, 9, 0, 0, 10, 10);
    g.slider = true;
    g.slider_size = {32767, 32767};
    tu::Panel panel = panel_of({g});
    const std::int64_t values[] = {0, 1, kRange / 3, kRange / 2, kRange - 1, kRange, std::int64_t{kRange} * 4,
                                   -3};
    for (const std::int64_t value : values) {
        SCOPED_TRACE(value);
        panel.set_slider(60, 0, value, kRange);
        const std::int64_t v = std::clamp<std::int64_t>(value, 0, kRange);
        // Half the divisor is added before dividing, which rounds to the nearest step. Value 1 of
        // this range becomes step 0, so small values do not survive the way there and back.
        const std::int64_t expected = (v * 32767 + kRange / 2) / kRange;
        EXPECT_EQ(panel.states[0].sliders[0], expected);
        EXPECT_EQ(panel.slider(60, 0, kRange), (std::int64_t{kRange} * expected + 32767 / 2) / 32767);
    }
    panel.set_slider(60, 1, 50, 100);
    // (50 × 32767 + 50) / 100 = 16384, and back (100 × 16384 + 16383) / 32767 = 50.
    EXPECT_EQ(panel.states[0].sliders[1], 16384);
    EXPECT_EQ(panel.slider(60, 1, 100), 50);
    // No range, no axis: nothing changes.
    panel.set_slider(60, 1, 5, 0);
    panel.set_slider(60, 2, 5, 10);
    EXPECT_EQ(panel.states[0].sliders[1], 16384);
    // A negative size keeps the knob at 0.
    ta::Gadget backwards = g;
    // With a negative size the upper limit would lie below 0, so clamping to it cannot be done in
    // the usual way.
    backwards.slider_size = {-5, 0};
    tu::Panel other = panel_of({backwards});
    other.set_slider(60, 0, 10, 10);
    EXPECT_EQ(other.states[0].sliders[0], 0);
    EXPECT_EQ(other.slider(60, 0, 10), 0);
}

TEST(Panel, HoverOnlyGadgetsAreHoveredButHoldNothing) {
    ta::Gadget beneath = gadget(70, 2, 0, 0, 20, 20);
    // The label comes later in the layout and covers the same square, so it would win the mouse if
    // it did not let it through.
    ta::Gadget label = gadget(71, 5, 0, 0, 20, 20);
    label.no_select = true;
    tu::Panel panel = panel_of({beneath, label});
    panel.mouse(5, 5, false);
    EXPECT_EQ(panel.hovered(), 70) << "a Noselflg gadget lets the mouse through";
    panel.set_hover_only(71, true);
    panel.mouse(5, 5, false);
    EXPECT_EQ(panel.hovered(), 71);
    // The press does not fall through to 70 either: a hover-only gadget shields what lies beneath
    // it. pressing still reports the button, although nothing is held.
    EXPECT_TRUE(run(panel, {{5, 5, true}}).empty());
    EXPECT_FALSE(panel.held().has_value());
    EXPECT_TRUE(panel.pressing());
    EXPECT_TRUE(run(panel, {{5, 5, false}}).empty());
    // An invisible gadget takes no mouse at all.
    panel.set_visible(71, false);
    panel.set_visible(70, false);
    panel.mouse(5, 5, false);
    EXPECT_FALSE(panel.hovered().has_value());
}

// What each kind of gadget draws, at scale 1.5 with position offsets.
TEST(Panel, DrawsEachKindOfGadget) {
    // The picture sets every field that a sprite hands on: block becomes the sheet, colour[0] the
    // normal and colour[1] the pressed colour, press_step the distance to the pressed sprite, and
    // alpha_flag the dithering.
    ta::Gadget picture = gadget(1, 2, 10, 20, 30, 30, 50);
    picture.position_offset = {1, 2};
    picture.press_step = 3;
    picture.block = 4;
    picture.colour = {7, 8};
    picture.alpha_flag = true;
    ta::Gadget hatch = gadget(2, 3, 0, 0, 5, 5, 60);
    hatch.press_step = 9;
    hatch.colour = {11, 12};
    ta::Gadget shadow = gadget(3, 4, 4, 4, 5, 5, 61);
    ta::Gadget left = gadget(4, 5, 100, 10, 50, 12);
    ta::Gadget centred = gadget(5, 6, 100, 30, 50, 12);
    ta::Gadget right = gadget(6, 7, 100, 50, 50, 12);
    right.colour = {3, 9};
    ta::Gadget fill = gadget(7, 8, 10, 10, 21, 7);
    fill.position_offset = {50, 50};  // a fill covers its Pos and Size only
    // slider itself is left at its default: the bar is drawn by its direction flag, and that flag
    // also picks the edge from which it grows.
    ta::Gadget bar = gadget(8, 9, 0, 100, 40, 20);
    bar.slider_horizontal = true;
    bar.slider_offset = {2, 0};
    ta::Gadget column = gadget(9, 9, 100, 100, 10, 40);
    column.slider_vertical = true;
    column.slider_size = {0, 40};
    ta::Gadget area = gadget(10, 1, 0, 0, 500, 500);
    ta::Gadget hidden = gadget(11, 2, 0, 0, 5, 5, 99);
    hidden.no_draw = true;
    tu::Panel panel = panel_of({picture, hatch, shadow, left, centred, right, fill, bar, column, area, hidden,
                                gadget(12, 0, 0, 0, 5, 5)},
                               1.5);
    panel.set_text(4, "left");
    panel.set_text(5, "centre");
    panel.set_text(6, "right");
    panel.set_selected(6, true);
    panel.set_faded(1, true);
    // The knobs are written straight into the states, by index: states[7] is the gadget with Id 8.
    panel.states[7].sliders = {10, 0};
    panel.states[8].sliders = {0, 10};

    // The remaining fields keep their defaults, so comparing whole items also catches a field that
    // the panel sets without need.
    const auto item = [](tu::DrawItem::Kind kind, std::int32_t x, std::int32_t y) {
        tu::DrawItem i;
        i.kind = kind;
        i.x = x;
        i.y = y;
        return i;
    };
    tu::DrawItem p = item(tu::DrawItem::Kind::sprite, 17, 33);  // (1 + 10 + 0.5) × 1.5, (2 + 20 + 0.5) × 1.5
    p.index = 50;
    p.sheet = 4;
    p.colour = 7;
    p.faded = 1;
    p.dithered = 1;
    tu::DrawItem h = item(tu::DrawItem::Kind::hatch, 0, 0);
    h.index = 60;
    h.colour = 11;
    tu::DrawItem s = item(tu::DrawItem::Kind::shadow, 6, 6);
    s.index = 61;
    tu::DrawItem l = item(tu::DrawItem::Kind::text, 150, 15);
    // The x is the gadget's left edge for all three alignments, 100.5 × 1.5 = 150; the alignment
    // travels in the item for the renderer to apply.
    l.text = "left";
    tu::DrawItem c = item(tu::DrawItem::Kind::text, 150, 45);
    c.text = "centre";
    c.align = tu::Align::centre;
    tu::DrawItem r = item(tu::DrawItem::Kind::text, 150, 75);
    r.text = "right";
    r.align = tu::Align::right;
    r.colour = 9;
    tu::DrawItem f = item(tu::DrawItem::Kind::fill, 15, 15);
    // The size is scaled by itself here, not corner by corner: to_pixels of the same rectangle
    // would give a width of 47 - 15 = 32.
    f.w = 31;  // 21 × 1.5, truncated
    f.h = 10;
    tu::DrawItem b = item(tu::DrawItem::Kind::fill, 0, 150);
    b.w = 18;  // (2 + 10) × 1.5: the bar's length follows the slider
    b.h = 30;
    tu::DrawItem v = item(tu::DrawItem::Kind::fill, 150, 195);  // grows from the bottom: 150 + 60 − 15
    v.w = 15;
    v.h = 15;
    // Items come in layout order. The area, the gadget with no_draw and the dead record add
    // nothing, so nine items come from twelve gadgets.
    EXPECT_EQ(panel.draw({}), (std::vector<tu::DrawItem>{p, h, s, l, c, r, f, b, v}));

    // Selected: the pressed sprite and colour; a set graphic replaces both
    // the number and the step and brings its tint; rows and columns crop.
    panel.set_selected(1, true);
    auto items = panel.draw({});
    EXPECT_EQ(items[0].index, 53);
    EXPECT_EQ(items[0].colour, 8u);
    tu::ColourTint tint;
    tint.colour = {200, 10, 10, 255};
    tint.shape_offset = 2;
    // The gadget is still selected, so the new number and step add up to 400 + 10 = 410 in place
    // of 50 + 3.
    panel.set_graphic(1, 400, 10, tint);
    panel.set_rows(1, 3, 4);
    panel.set_columns(1, 5, 6);
    panel.set_graphic(2, 700, 10, tint);
    items = panel.draw({});
    EXPECT_EQ(items[0].index, 410);
    EXPECT_EQ(items[0].tint, tint);
    EXPECT_EQ((std::array<std::int32_t, 4>{items[0].crop_top, items[0].crop_height, items[0].crop_left,
                                           items[0].crop_width}),
              (std::array<std::int32_t, 4>{3, 4, 5, 6}));
    EXPECT_EQ(items[1].index, 700) << "a hatch has no step per state";
    EXPECT_FALSE(items[1].tint.has_value());
    // Hidden gadgets are left out.
    panel.set_hidden(1, true);
    // Nine items less the picture. Hiding works on the state and leaves no_draw in the layout
    // alone.
    EXPECT_EQ(panel.draw({}).size(), 8u);
}

TEST(Panel, BaseGadgetsAreDrawnBeneath) {
    ta::Gadget base = gadget(1, 2, 0, 0, 10, 10, 80);
    base.press_step = 1;
    ta::Gadget top = gadget(2, 2, 0, 0, 10, 10, 90);
    // With base_flag set, base is the index of another gadget in the layout, not its Id and not a
    // radio group.
    top.base = 0;
    top.base_flag = true;
    ta::Gadget only_selected = top;
    only_selected.id = 3;
    only_selected.graphic = 95;
    only_selected.base_when_selected = true;
    ta::Gadget self = top;
    self.id = 4;
    // Index 3 is this gadget itself. It must be drawn once, without a base, as must the next one,
    // whose base lies beyond the layout.
    self.base = 3;
    ta::Gadget beyond = top;
    beyond.id = 5;
    beyond.base = 77;
    tu::Panel panel = panel_of({base, top, only_selected, self, beyond});
    // The base's own entry is hidden, so each 80 or 81 below was drawn on behalf of a gadget above
    // it. Hiding a base does not stop that.
    panel.set_hidden(1, true);
    const auto indices = [&] {
        std::vector<std::int32_t> out;
        for (const tu::DrawItem& i : panel.draw({})) out.push_back(i.index);
        return out;
    };
    // 80 and 90 are the base and the first gadget over it. 95 stands alone, since its base waits
    // for the selection, and the two faulty bases add nothing.
    EXPECT_EQ(indices(), (std::vector<std::int32_t>{80, 90, 95, 90, 90}));
    panel.set_selected(3, true);
    // Drawn in the state of the gadget over it: the base's pressed sprite.
    EXPECT_EQ(indices(), (std::vector<std::int32_t>{80, 90, 81, 95, 90, 90}));
}

TEST(Panel, DisabledGadgetsAreCoveredByAHatchOrAShade) {
    ta::Gadget picture = gadget(1, 2, 10, 20, 30, 30, 50);
    picture.colour = {5, 5};
    picture.alpha_flag = true;
    ta::Gadget label = gadget(2, 6, 100, 20, 40, 12);
    tu::Panel panel = panel_of({picture, label}, 2.0);
    panel.set_text(2, "off");
    panel.set_disabled(1, true);
    panel.set_disabled(2, true);
    // The rows crop the sprite but not the hatch over it, whose crop_height stays 0 below.
    panel.set_rows(1, 1, 2);
    const auto items = panel.draw({});
    // Each gadget gives its own item followed by its cover: sprite, hatch, text, shade. The
    // indices below depend on that, so a wrong count stops the test here.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].kind, tu::DrawItem::Kind::hatch);
    EXPECT_EQ(items[1].index, 50);
    EXPECT_EQ(items[1].colour, 0u);
    EXPECT_EQ((std::pair{items[1].x, items[1].y}), (std::pair{items[0].x, items[0].y}));
    EXPECT_EQ(items[1].crop_height, 0);
    // A text has no sprite shape to hatch, so its rectangle is shaded: 100.5 × 2 = 201 and 20.5 ×
    // 2 = 41, with the size doubled to 80 by 24.
    EXPECT_EQ(items[3].kind, tu::DrawItem::Kind::shade);
    EXPECT_EQ((std::array<std::int32_t, 4>{items[3].x, items[3].y, items[3].w, items[3].h}),
              (std::array<std::int32_t, 4>{201, 41, 80, 24}));
}

TEST(Panel, TextBoxesWrapScrollAndFit) {
    const tu::Font& font = sample_font();
    const std::string text =
        "The sample text runs over several lines of the box, so that it can scroll down and up again at will";
    const std::int32_t line_height = 12;
    // The 5 units over are less than a line, so 41 / 12 leaves three whole rows.
    ta::Gadget box = gadget(1, 10, 4, 6, 90, 3 * line_height + 5);
    box.block = 1;
    box.position_offset = {0, line_height};
    ta::Gadget no_font = box;
    no_font.id = 2;
    no_font.block = 3;
    ta::Gadget fitted = gadget(3, 5, 0, 0, 60, 12);
    fitted.block = 0;
    fitted.position_offset = {10, 0};
    tu::Panel panel = panel_of({box, no_font, fitted});
    panel.set_text(1, text);
    panel.set_text(2, text);
    const std::vector<std::string> lines = tu::wrap_text(font, text, 90);
    // Five lines or more are needed for the scroll of 2 to fill all three rows.
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(panel.flow_rows(1), 3);
    EXPECT_EQ(panel.max_scroll(1, fonts_with_sample()), static_cast<std::int32_t>(lines.size()) - 3);
    EXPECT_EQ(panel.max_scroll(2, fonts_with_sample()), 0) << "no font for its block";
    // The last value lies beyond max_scroll. It is kept as it is and shows a single line, so
    // holding to the limit is up to the caller.
    for (const std::int32_t scroll : {0, 2, static_cast<std::int32_t>(lines.size()) - 1}) {
        SCOPED_TRACE(scroll);
        panel.set_scroll(1, scroll);
        std::vector<tu::DrawItem> items;
        panel.draw_gadget(items, 0, 0, fonts_with_sample());
        const std::size_t shown = std::min<std::size_t>(3, lines.size() - static_cast<std::size_t>(scroll));
        ASSERT_EQ(items.size(), shown);
        for (std::size_t i = 0; i < shown; ++i) {
            EXPECT_EQ(items[i].text, lines[static_cast<std::size_t>(scroll) + i]);
            EXPECT_EQ(items[i].x, 4);
            // The box starts at 6 with an offset of one line, so row i stands at 6 + 12 + 12 × i.
            EXPECT_EQ(items[i].y, static_cast<std::int32_t>(line_height * (i + 1) + 6));
        }
    }
    // A fitted text is shortened to the gadget's width less its offset, or
    // to the width given.
    panel.set_text(3, text);
    panel.set_fit(3, true, std::nullopt);
    std::vector<tu::DrawItem> items;
    panel.draw_gadget(items, 2, 0, fonts_with_sample());
    EXPECT_EQ(items.at(0).text, tu::fit_text(&font, text, 50, false));
    // draw_gadget appends to the vector, so without clearing it at(0) would still be the earlier
    // text.
    items.clear();
    panel.set_fit(3, true, 200);
    panel.draw_gadget(items, 2, 0, fonts_with_sample());
    // The offset of 10 comes off a given width too: 200 - 10 = 190.
    EXPECT_EQ(items.at(0).text, tu::fit_text(&font, text, 190, false));
    items.clear();
    // With fitting switched off the width no longer matters, and the text comes through whole.
    panel.set_fit(3, false, 200);
    panel.draw_gadget(items, 2, 0, fonts_with_sample());
    EXPECT_EQ(items.at(0).text, text);
}

// A package picture larger than its gadget gets the gadget's box, so the
// renderer fits it in; a smaller one is drawn as it is.
TEST(Panel, PackageSpritesLargerThanTheGadgetAreFittedIntoIt) {
    // The large picture passes the gadget's 30 units in width alone, which is enough to have it
    // fitted.
    std::vector<ta::PackageIcon> icons(2);
    icons[0].id = "pkg:large";
    icons[0].number = 100000;
    icons[0].width = 60;
    icons[0].height = 20;
    icons[1].id = "pkg:small";
    icons[1].number = 100001;
    icons[1].width = 8;
    icons[1].height = 8;
    // Both tables are shared by all panels; no panel is handed them, yet draw looks the numbers up
    // there.
    tu::set_package_icons(icons);
    // Number 120 now stands for the large picture, so its gadget is fitted as well, while 121 has
    // no entry and keeps a size of 0.
    tu::set_interface_sprites({ta::InterfaceSprite{0, 120, "pkg:large", std::nullopt}});
    tu::Panel panel = panel_of({gadget(1, 2, 0, 0, 30, 30, 100000), gadget(2, 2, 0, 0, 30, 30, 100001),
                                gadget(3, 2, 0, 0, 30, 30, 120), gadget(4, 2, 0, 0, 30, 30, 121)},
                               1.5);
    const auto items = panel.draw({});
    // The tables are emptied before the checks, because a failed ASSERT leaves the test at once
    // and the entries would stay behind for later tests.
    tu::set_package_icons({});
    tu::set_interface_sprites({});
    ASSERT_EQ(items.size(), 4u);
    // The box is 30 × 1.5 = 45 on both sides, not the picture's own proportions; a size of 0 by 0
    // means that the sprite is drawn as it is.
    EXPECT_EQ((std::pair{items[0].w, items[0].h}), (std::pair{45, 45}));
    EXPECT_EQ((std::pair{items[1].w, items[1].h}), (std::pair{0, 0}));
    EXPECT_EQ((std::pair{items[2].w, items[2].h}), (std::pair{45, 45})) << "an interface sprite replaced";
    EXPECT_EQ((std::pair{items[3].w, items[3].h}), (std::pair{0, 0}));
}
