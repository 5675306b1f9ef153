/*
 * Checks the marks the map editor lays over the map: dotted lines, frames, outlines and labels.
 * Each expectation comes from MarksRule, a plain second version of the drawing rules that walks
 * every dot, and is compared item by item with what the editor's drawing functions put on a
 * MarkCanvas. MarksScreen opens a world in the viewer, sets its page and aims the mouse, then
 * supplies matching canvases and rules. A rule copies the camera when it is made, so a test moves
 * the view or mouse first and asks for the rule afterwards. The last tests cover the order of the
 * groups and whole frames.
 */
#include "app/editor/editor_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/buildings.h"
#include "editor/placeholders.h"
#include "editor/special_pieces.h"
#include "editor/terrain_pieces.h"
#include "editor/terrain_tools.h"
#include "render/figure_sprites.h"
#include "sim/construction/build_check.h"
#include "tests/app/editor/object_tools_fixture.h"
#include "tests/app/input/mouse_aim.h"

namespace tavro_test::editing {
namespace {

namespace tui = tavro::ui;
namespace tr = tavro::render;
using tapp::MarkCanvas;
using tapp::MarkPoint;
using Page = tapp::EditorPanel::Page;
using Mode = tapp::IslandPlacing::Mode;
using MarksTool = tapp::EditorObjects::Tool;
using MarksTiles = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// --- the marks as the rules make them, written out here ----------------------

tui::DrawItem marks_dot(std::int64_t x, std::int64_t y, std::uint32_t colour) {
    tui::DrawItem dot;
    dot.kind = tui::DrawItem::Kind::fill;
    // A dot is a 3 x 3 square with the given point in its middle, so its corner lies one pixel up
    // and left: the point (150, 80) gives the corner (149, 79).
    dot.x = static_cast<std::int32_t>(x - 1);
    dot.y = static_cast<std::int32_t>(y - 1);
    dot.w = 3;
    dot.h = 3;
    dot.colour = colour;
    return dot;
}

// Every dot of every line walked, the point projected and rounded down, the
// inside test applied dot by dot.
struct MarksRule {
    // Camera, view and viewport are copies taken from the canvas, so a rule keeps describing the
    // view it was made for even when the viewer's camera moves on.
    tr::Camera camera;
    tr::WorldView view;
    tui::Rect viewport;
    std::vector<tui::DrawItem> items;

    explicit MarksRule(const MarkCanvas& c) : camera(c.camera), view(c.view), viewport(c.viewport) {}

    MarkPoint point(double x, double y) const {
        std::int32_t px = 0;
        std::int32_t py = 0;
        tr::text_figure_point(view, x, y, 0.0, px, py);
        double sx = 0.0;
        double sy = 0.0;
        camera.world_to_screen(px, py, sx, sy);
        // Rounds with floor and not with a bare cast, because a cast cuts towards zero: -0.5 has
        // to become -1, or points left of or above the screen's origin would shift by a pixel.
        return {static_cast<std::int64_t>(std::floor(sx)), static_cast<std::int64_t>(std::floor(sy))};
    }
    void line(MarkPoint a, MarkPoint b, std::uint32_t colour) {
        const double dx = static_cast<double>(b.x - a.x);
        const double dy = static_cast<double>(b.y - a.y);
        // n counts the gaps of about six pixels, so a line gets n + 1 dots. A length of 12 gives n
        // = 2 and dots at 0, 6 and 12. The cap of 4000 gaps stretches the spacing of very long
        // lines instead of adding dots.
        const auto n =
            std::min<std::int64_t>(static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy) / 6), 4000);
        for (std::int64_t i = 0; i <= n; ++i) {
            std::int64_t x = a.x;
            std::int64_t y = a.y;
            // A line under six pixels has n = 0. It keeps its start as the only dot, and the
            // division by n is skipped.
            if (n != 0) {
                const double t = static_cast<double>(i) / static_cast<double>(n);
                x = static_cast<std::int64_t>(std::floor(static_cast<double>(a.x) + t * dx));
                y = static_cast<std::int64_t>(std::floor(static_cast<double>(a.y) + t * dy));
            }
            // The whole 3 x 3 square must fit, not just its middle. With a viewport at 100 and a
            // width of 200, x may run from 101 to 298, so that the square covers at most columns
            // 100 to 299.
            if (x > viewport.x && y > viewport.y && x + 2 <= viewport.x + viewport.w &&
                y + 2 <= viewport.y + viewport.h)
                items.push_back(marks_dot(x, y, colour));
        }
    }
    void frame(double x, double y, double w, double h, std::uint32_t colour) {
        // The sides run top, right, bottom, left, each starting where the last one ended, so a
        // corner can be dotted twice. The tests compare whole item lists, which makes this order
        // and the repeated corner dots part of the rule.
        line(point(x, y), point(x + w, y), colour);
        line(point(x + w, y), point(x + w, y + h), colour);
        line(point(x + w, y + h), point(x, y + h), colour);
        line(point(x, y + h), point(x, y), colour);
    }
    void outline(const MarksTiles& tiles, std::uint32_t colour) {
        // The set drops repeated tiles and sorts by x, then y, which fixes the order of the lines
        // whatever order the brush lists its tiles in. The signed 64 bit keys let a neighbour at
        // -1 be looked up as simply absent.
        const std::set<std::pair<std::int64_t, std::int64_t>> set(tiles.begin(), tiles.end());
        const auto in = [&](std::int64_t x, std::int64_t y) { return set.count({x, y}) != 0; };
        for (const auto& [tx, ty] : set) {
            const double x = static_cast<double>(tx);
            const double y = static_cast<double>(ty);
            // Only a side without a neighbour in the set is drawn, so edges shared by two tiles
            // stay empty. The sides follow the same order and direction as in frame(), which is
            // why the outline of a single tile equals a frame of 1 x 1.
            if (ty == 0 || !in(tx, ty - 1)) line(point(x, y), point(x + 1, y), colour);
            if (!in(tx + 1, ty)) line(point(x + 1, y), point(x + 1, y + 1), colour);
            if (!in(tx, ty + 1)) line(point(x + 1, y + 1), point(x, y + 1), colour);
            if (tx == 0 || !in(tx - 1, ty)) line(point(x, y + 1), point(x, y), colour);
        }
    }
    void label(double x, double y, const std::string& text) {
        const MarkPoint at = point(x, y);
        // Only the anchor point is tested, and all four edges count as inside, unlike the test for
        // dots. The text itself may reach beyond the viewport.
        if (at.x < viewport.x || at.y < viewport.y || at.x > viewport.x + viewport.w ||
            at.y > viewport.y + viewport.h)
            return;
        tui::DrawItem item;
        item.kind = tui::DrawItem::Kind::text;
        item.x = static_cast<std::int32_t>(at.x);
        item.y = static_cast<std::int32_t>(at.y);
        item.sheet = 0;
        item.colour = 0;
        item.body_colour = -1;
        item.align = tui::Align::centre;
        item.text = text;
        items.push_back(item);
    }
};

// A canvas of its own for lines given in screen points.
MarkCanvas marks_screen_canvas(tui::Rect viewport, bool every_dot = false) {
    // Camera and view keep their defaults, since dotted_line takes screen points and needs no
    // projection. With every_dot set the line is walked dot by dot, which gives the reference for
    // the clipped way.
    MarkCanvas canvas;
    canvas.viewport = viewport;
    canvas.every_dot = every_dot;
    return canvas;
}

std::vector<MarkPoint> marks_dot_points(const std::vector<tui::DrawItem>& items) {
    std::vector<MarkPoint> points;
    // Undoes the shift of marks_dot, turning the square's corner back into the point it stands
    // for.
    for (const tui::DrawItem& item : items) points.push_back({item.x + 1, item.y + 1});
    return points;
}

// --- the editor on a sea of 500 x 350 with one island ------------------------

struct MarksScreen {
    ObjectScreen o;

    // A window of 1024 x 768 with the map at half size, so that a test's
    // marks lie in view.
    bool open(ts::World world, Page page) {
        // The world is handed over here, so a test makes its changes to the world before this call
        // and reads it back through the object screen afterwards.
        if (!o.open(std::move(world))) return false;
        o.t.e.panel().page = page;
        if (!v().window) return false;
        v().window->set_window_size(1024, 768);
        v().lay_out();
        tr::Camera& camera = v().camera;
        // Zooms about the middle of the screen. The window gets its size and layout first, because
        // the fixed point is computed from the camera's screen width and height.
        camera.set_magnification(0.5, camera.screen_width / 2.0, camera.screen_height / 2.0);
        return true;
    }
    // The island of the object tools' fixture, without the sea's plan.
    ts::World island_world() {
        // The tests rely on this island having its corner at (40, 30) and a size of 60 x 50 tiles.
        // Positions on the island become map tiles by adding 40 and 30, and (70, 55) is its
        // middle.
        ts::World world = o.free_island();
        world.planned_islands.reset();
        return world;
    }
    tapp::MapViewer& v() { return o.viewer(); }
    tapp::EditorSession& session() { return o.session(); }
    void page(Page shown) { o.t.e.panel().page = shown; }
    // The view on the tile and the mouse over it, outside the interface.
    bool aim(std::uint32_t x, std::uint32_t y) {
        // The view is centred before the mouse is aimed, as the tile's place on the screen depends
        // on the camera. The result is false when the interface covers that place, so callers
        // assert it instead of testing a hidden mouse.
        v().camera.center_on({x, y});
        return tavro_test::viewer::aim_at_tile(*v().input, tr::TilePos{x, y}) &&
               !v().hud->covers(v().input->mouse_x, v().input->mouse_y);
    }
    // For groups that do not follow the mouse: it centres the view and then takes the mouse off
    // the map.
    void look_at(std::uint32_t x, std::uint32_t y) {
        v().camera.center_on({x, y});
        tavro_test::viewer::aim_off_map(*v().input);
    }
    MarkCanvas canvas() {
        // Built from the viewer's state at the moment of the call. A canvas taken before aim() or
        // look_at() would still hold the old camera.
        MarkCanvas made;
        made.camera = v().camera;
        made.view = v().overlay_view();
        made.viewport = v().hud->regions.map_view;
        return made;
    }
    MarksRule rule() { return MarksRule(canvas()); }
    template <typename Group>
    std::vector<tui::DrawItem> drawn(Group group) {
        // Each group draws on a fresh canvas, so the list returned holds the marks of that group
        // alone.
        MarkCanvas made = canvas();
        group(v(), made);
        return made.items;
    }
};

// --- dotted lines and labels ----------------------------------------------------

TEST(EditorMarkLines, DotsEverySixPixelsAndOnlyInsideTheViewport) {
    const tui::Rect viewport{100, 50, 200, 100};
    struct Case {
        const char* name;
        MarkPoint a;
        MarkPoint b;
        std::vector<MarkPoint> dots;
    };
    // The slant is 10 by 7 pixels, about 12.2 long, so it has two gaps and its middle (155, 83.5)
    // rounds down to (155, 83). The line from 80 to 110 has dots at 80, 86, 92, 98, 104 and 110,
    // of which only 104 and 110 pass the left edge at 100.
    const Case cases[] = {
        {"under six pixels: one dot at the start", {150, 80}, {153, 83}, {{150, 80}}},
        {"a point", {150, 80}, {150, 80}, {{150, 80}}},
        {"twelve pixels: three dots", {150, 80}, {162, 80}, {{150, 80}, {156, 80}, {162, 80}}},
        {"backwards", {162, 80}, {150, 80}, {{162, 80}, {156, 80}, {150, 80}}},
        {"a slant rounds each dot down", {150, 80}, {160, 87}, {{150, 80}, {155, 83}, {160, 87}}},
        {"on the left edge: none", {100, 80}, {100, 80}, {}},
        {"one right of the left edge", {101, 51}, {101, 51}, {{101, 51}}},
        {"the last column and row", {298, 148}, {298, 148}, {{298, 148}}},
        {"one beyond them", {299, 149}, {299, 149}, {}},
        {"into the viewport from outside", {80, 80}, {110, 80}, {{104, 80}, {110, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs clipped and walked dot by dot, and both ways must give the same dots in
        // the same order.
        for (const bool every : {false, true}) {
            MarkCanvas canvas = marks_screen_canvas(viewport, every);
            tapp::dotted_line(canvas, c.a, c.b, tapp::kMarkYellow);
            EXPECT_EQ(marks_dot_points(canvas.items), c.dots);
            for (const tui::DrawItem& item : canvas.items)
                EXPECT_EQ(item, marks_dot(item.x + 1, item.y + 1, tapp::kMarkYellow));
        }
    }
    // A long line makes at most 4001 dots, spread over its whole length.
    MarkCanvas canvas = marks_screen_canvas({-10, 0, 200000, 10});
    // A sixth of 100000 would be 16666 gaps, so the cap of 4000 applies and the dots stand 25
    // pixels apart. The second dot at 25 and the last one at 100000 show that the line is
    // stretched and not cut short.
    tapp::dotted_line(canvas, {0, 5}, {100000, 5}, tapp::kMarkWhite);
    ASSERT_EQ(canvas.items.size(), 4001u);
    EXPECT_EQ(marks_dot_points(canvas.items)[1], (MarkPoint{25, 5}));
    EXPECT_EQ(marks_dot_points(canvas.items).back(), (MarkPoint{100000, 5}));
}

// Only the dots inside are made, found from the line's ends; they are
// exactly those of walking every dot.
TEST(EditorMarkLines, ClippedAndUnclippedDottingAgree) {
    // The fixed seed makes a failure come back on the next run, and the message below names the
    // line's ends.
    std::mt19937_64 random(152);
    const tui::Rect viewport{40, 30, 900, 600};
    const auto coordinate = [&random](std::int64_t spread) {
        return std::uniform_int_distribution<std::int64_t>(-spread, spread)(random);
    };
    std::uint64_t made = 0;
    for (int i = 0; i < 20000; ++i) {
        // The three spreads reach different cases. Within 1200 a line is at most about 3400 pixels
        // long and stays under the cap, 30000 gives lines on both sides of the cap's 24000 pixels,
        // and 4000000 gives mostly capped lines with wide gaps, of which few dots if any fall
        // inside.
        const std::int64_t spread = i % 3 == 0 ? 1200 : (i % 3 == 1 ? 30000 : 4000000);
        MarkPoint a{coordinate(spread), coordinate(spread)};
        MarkPoint b{coordinate(spread), coordinate(spread)};
        // Lines along the edges and straight ones, where rounding is closest.
        if (i % 7 == 0) b.x = a.x;
        if (i % 11 == 0) b.y = a.y;
        // Starts the line at x from 40 to 43. The left edge is at 40, where a dot is still
        // outside, while 41 is the first column inside.
        if (i % 13 == 0) a.x = viewport.x + (i % 4);
        MarkCanvas clipped = marks_screen_canvas(viewport);
        MarkCanvas walked = marks_screen_canvas(viewport, true);
        tapp::dotted_line(clipped, a, b, tapp::kMarkOrange);
        tapp::dotted_line(walked, a, b, tapp::kMarkOrange);
        ASSERT_EQ(clipped.items, walked.items) << a.x << "," << a.y << " to " << b.x << "," << b.y;
        made += clipped.items.size();
    }
    // Two empty lists are equal too, so the comparison above proves something only if enough dots
    // really fell inside the viewport.
    EXPECT_GT(made, 100000u) << "most lines cross the viewport";
}

TEST(EditorMarkLines, AFrameHalfOutsideKeepsOnlyItsInnerDots) {
    MarksScreen s;
    ASSERT_TRUE(s.open(s.island_world(), Page::markers));
    s.look_at(100, 100);
    const MarkCanvas base = s.canvas();
    const tui::Rect& r = base.viewport;
    // The frame's left half lies left of the viewport.
    MarkCanvas probe = base;
    // Steps left tile by tile until the point lies 200 pixels beyond the viewport's left edge or
    // the map's first column is reached. The assert then makes sure that the frame really starts
    // outside.
    double left = 100.0;
    while (tapp::mark_point(probe, left, 100.0).x > r.x - 200 && left > 0.0) left -= 1.0;
    ASSERT_LT(tapp::mark_point(probe, left, 100.0).x, r.x);
    MarkCanvas whole = base;
    // Grows the viewport by 100000 pixels on each side while camera and view stay the same, so the
    // dots keep their places and none of this frame's are clipped. This gives the full list to
    // filter.
    whole.viewport = {r.x - 100000, r.y - 100000, r.w + 200000, r.h + 200000};
    tapp::mark_frame(whole, left, 95.0, 30.0, 10.0, tapp::kMarkWhite);
    MarkCanvas cut = base;
    tapp::mark_frame(cut, left, 95.0, 30.0, 10.0, tapp::kMarkWhite);
    std::vector<tui::DrawItem> inner;
    for (const tui::DrawItem& dot : whole.items) {
        const std::int64_t x = dot.x + 1;
        const std::int64_t y = dot.y + 1;
        // The inside test once more, now on the recovered middle points. Filtering keeps the
        // order, so the cut frame must match dot for dot.
        if (x > r.x && y > r.y && x + 2 <= r.x + r.w && y + 2 <= r.y + r.h) inner.push_back(dot);
    }
    EXPECT_EQ(cut.items, inner);
    // This and the next check make sure the case is a real one: some dots were cut off and some
    // were left.
    EXPECT_LT(cut.items.size(), whole.items.size());
    EXPECT_FALSE(cut.items.empty());
}

TEST(EditorMarkLabels, AreCentredOnTheirPointInsideTheViewportEdgesIncluded) {
    MarkCanvas canvas;
    canvas.camera.center_on({20, 20});
    // The point is taken first and each viewport is then laid around it, so the cases hit the
    // edges exactly, whatever the projection gives.
    const MarkPoint p = tapp::mark_point(canvas, 20.5, 20.5);
    struct Case {
        const char* name;
        tui::Rect viewport;
        bool shown;
    };
    // A viewport that starts at p.x - 10 with a width of 10 ends on p.x and still shows the label.
    // Starting at p.x - 11 it ends one pixel short and hides it.
    const Case cases[] = {
        {"on the top left edge",
         {static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y), 10, 10},
         true},
        {"on the bottom right edge",
         {static_cast<std::int32_t>(p.x - 10), static_cast<std::int32_t>(p.y - 10), 10, 10},
         true},
        {"left of it", {static_cast<std::int32_t>(p.x + 1), static_cast<std::int32_t>(p.y), 10, 10}, false},
        {"above it", {static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y + 1), 10, 10}, false},
        {"right of it", {static_cast<std::int32_t>(p.x - 11), static_cast<std::int32_t>(p.y), 10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.items.clear();
        canvas.viewport = c.viewport;
        tapp::mark_label(canvas, 20.5, 20.5, "Hafen");
        if (!c.shown) {
            EXPECT_TRUE(canvas.items.empty());
            continue;
        }
        ASSERT_EQ(canvas.items.size(), 1u);
        const tui::DrawItem& label = canvas.items.front();
        EXPECT_EQ(label.kind, tui::DrawItem::Kind::text);
        EXPECT_EQ(std::pair(std::int64_t{label.x}, std::int64_t{label.y}), std::pair(p.x, p.y));
        EXPECT_EQ(label.sheet, 0);
        EXPECT_EQ(label.colour, 0u);
        EXPECT_EQ(label.body_colour, -1);
        EXPECT_EQ(label.align, tui::Align::centre);
        EXPECT_EQ(label.text, "Hafen");
    }
}

// --- the marks of each group ----------------------------------------------------

TEST(EditorMarks, IslandNumbersOnlyWithTheOverlayOn) {
    MarksScreen s;
    ASSERT_TRUE(s.open(s.island_world(), Page::islands));
    s.look_at(70, 55);
    s.v().view_switches[1] = false;
    EXPECT_TRUE(s.drawn(tapp::island_labels).empty()) << "not even on the islands page";
    s.v().view_switches[1] = true;
    MarksRule rule = s.rule();
    // The number counts from one, and the label stands in the middle of the island: half of 60 x
    // 50 added to the corner (40, 30).
    rule.label(40 + 30.0, 30 + 25.0, "Island 1");
    EXPECT_EQ(s.drawn(tapp::island_labels), rule.items);
}

TEST(EditorMarks, MarkersOnTheirPagesTheSelectedOneWhite) {
    MarksScreen s;
    ts::World world = s.island_world();
    // The last four numbers are the marker's tile and its size. The second name holds its umlaut
    // as the two bytes of UTF-8, while the label expected below has the single byte 0xFC, so the
    // name has to be converted for drawing.
    world.markers = {{"Hafen", 1, 110, 100, 6, 4}, {"K\xC3\xBCste", 0, 120, 104, 1, 1}};
    ASSERT_TRUE(s.open(std::move(world), Page::terrain));
    s.look_at(115, 102);
    EXPECT_TRUE(s.drawn(tapp::marker_marks).empty()) << "not on the terrain page";
    s.session().marker_selection = 1;
    for (const Page page : {Page::markers, Page::marker_name}) {
        s.page(page);
        MarksRule rule = s.rule();
        // Each marker gives its frame and then its label, in the order of the list. The label
        // stands in the middle: 110 + 6 / 2 = 113 and 100 + 4 / 2 = 102.
        rule.frame(110, 100, 6, 4, tapp::kMarkLightBlue);
        rule.label(113, 102, "Hafen");
        rule.frame(120, 104, 1, 1, tapp::kMarkWhite);
        rule.label(120.5, 104.5, "K\xFCste");
        EXPECT_EQ(s.drawn(tapp::marker_marks), rule.items);
    }
    // A drag from the lower right to the upper left.
    s.session().marker_stroke_start = tapp::EditorMapTile{118, 103};
    s.session().marker_stroke_end = tapp::EditorMapTile{114, 101};
    const std::vector<tui::DrawItem> items = s.drawn(tapp::marker_marks);
    MarksRule drag = s.rule();
    // Both ends of the drag belong to the frame, whichever way it was drawn: columns 114 to 118
    // make a width of 5, rows 101 to 103 a height of 3, and the corner is the smaller tile on each
    // axis.
    drag.frame(114, 101, 5, 3, tapp::kMarkMarkerGreen);
    // The frame of the drag comes after the markers, so only the tail of the list is compared.
    // This assert keeps the step back from the end within the list.
    ASSERT_GE(items.size(), drag.items.size());
    EXPECT_EQ(
        std::vector<tui::DrawItem>(items.end() - static_cast<std::ptrdiff_t>(drag.items.size()), items.end()),
        drag.items);
}

ts::PlannedIslands marks_plan(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> places) {
    ts::PlannedIslands plan;
    std::uint8_t number = 200;
    for (const auto& [x, y] : places) {
        tavro::assets::ScenarioPlan::Island entry;
        // Each entry gets a number of its own, while the size class below is the same for all, so
        // one size serves every placeholder in the test.
        entry.number = number++;
        entry.size_class = 1;
        entry.template_number = 0xFFFF;
        entry.x = x;
        entry.y = y;
        plan.plan.islands.push_back(entry);
    }
    return plan;
}

// The open placeholders in yellow; the one being moved only as its ghost,
// green on open sea and red on the island.
TEST(EditorMarks, PlaceholdersAndTheGhostOfAPlacing) {
    MarksScreen s;
    ts::World world = s.island_world();
    world.planned_islands = marks_plan({{150, 120}, {190, 120}});
    ASSERT_TRUE(s.open(std::move(world), Page::islands));
    const tavro::editor::PlaceholderSize size =
        tavro::editor::placeholder_size(s.o.world().planned_islands->plan.islands[0]);
    s.look_at(170, 125);
    MarksRule rule = s.rule();
    for (std::uint32_t i = 0; i < 2; ++i) {
        const double x = 150.0 + 40.0 * i;
        rule.frame(x, 120, size.width, size.height, tapp::kMarkYellow);
        // The label counts from one by the entry's place in the plan, not by the number stored in
        // the entry.
        rule.label(x + 0.5 * size.width, 120 + 0.5 * size.height, "Placeholder " + std::to_string(i + 1));
    }
    EXPECT_EQ(s.drawn(tapp::placeholder_marks), rule.items);

    tapp::IslandPlacing placing;
    placing.mode = Mode::moving_placeholder;
    placing.index = 0;
    placing.width = size.width;
    placing.height = size.height;
    s.session().placing = placing;
    MarksRule moved = s.rule();
    moved.frame(190, 120, size.width, size.height, tapp::kMarkYellow);
    // The second placeholder keeps its label while the first is on the move. Leaving one out does
    // not renumber the others.
    moved.label(190 + 0.5 * size.width, 120 + 0.5 * size.height, "Placeholder 2");
    EXPECT_EQ(s.drawn(tapp::placeholder_marks), moved.items) << "the moved one's frame goes";

    struct Case {
        const char* name;
        Mode mode;
        std::uint32_t x;
        std::uint32_t y;
        std::uint32_t colour;
    };
    // The placing keeps index 0 and the placeholder's size throughout, and only its mode changes.
    // The moved entry does not block itself, so (151, 121) fits although it overlaps the old
    // place, while (191, 121) meets the other placeholder. The same goes for an island moved over
    // itself, but not for a copy of it.
    const Case cases[] = {
        {"a placeholder on open sea", Mode::moving_placeholder, 160, 150, tapp::kMarkFitsGreen},
        {"over its own old place", Mode::moving_placeholder, 151, 121, tapp::kMarkFitsGreen},
        {"over another placeholder", Mode::moving_placeholder, 191, 121, tapp::kMarkGhostRed},
        {"a placeholder on the island", Mode::new_placeholder, 70, 55, tapp::kMarkGhostRed},
        {"an island on open sea", Mode::new_island, 300, 250, tapp::kMarkFitsGreen},
        {"an island over the island", Mode::copying_island, 70, 55, tapp::kMarkGhostRed},
        {"the island over itself", Mode::moving_island, 70, 55, tapp::kMarkFitsGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placing.mode = c.mode;
        s.session().placing = placing;
        ASSERT_TRUE(s.aim(c.x, c.y));
        // The corner is asked of the viewer, so what is checked here is the ghost's size and
        // colour and its agreement with that corner, not how the corner is found.
        const auto [ox, oy] = s.v().editor_place_origin({c.x, c.y});
        MarksRule ghost = s.rule();
        ghost.frame(static_cast<double>(ox), static_cast<double>(oy), size.width, size.height, c.colour);
        EXPECT_EQ(s.drawn(tapp::placing_ghost), ghost.items);
    }
    s.session().placing.reset();
    EXPECT_TRUE(s.drawn(tapp::placing_ghost).empty());
}

TEST(EditorMarks, TheTerrainToolsOutlineOrFrameTheirTiles) {
    MarksScreen s;
    ASSERT_TRUE(s.open(s.island_world(), Page::terrain));
    ASSERT_TRUE(s.aim(70, 55));
    const ts::World& world = s.o.world();
    // The size is an index into kBrushSizes, not a width in tiles. The middle is fixed at (70,
    // 55), so the mouse must be aimed there before the marks are compared.
    const auto brush = [&](std::uint8_t size, std::uint8_t shape) {
        return tavro::editor::brush_tiles(70, 55, tavro::editor::kBrushSizes[size], world.width, world.height,
                                          static_cast<tavro::editor::BrushShape>(shape));
    };
    tapp::EditorTerrain terrain;
    // A round brush of size 1 is one tile's outline.
    terrain.tool = 1;
    terrain.brush = 0;
    terrain.shape = 1;
    s.session().terrain = terrain;
    MarksRule one = s.rule();
    // The expected mark is written as a frame, which has the same dots in the same order as the
    // outline of one tile. It is used again below for the tools that mark a single tile, so the
    // view must not move in between.
    one.frame(70, 55, 1, 1, tapp::kMarkWhite);
    EXPECT_EQ(s.drawn(tapp::terrain_marks), one.items);

    struct Case {
        const char* name;
        std::uint8_t tool;
        std::uint8_t brush;
        std::uint8_t shape;
    };
    const Case outlines[] = {
        {"land, square", 1, 3, 0},
        {"water, round", 2, 4, 1},
        {"coast, diamond", 3, 3, 2},
        {"random, round", 4, 2, 1},
    };
    for (const Case& c : outlines) {
        SCOPED_TRACE(c.name);
        s.session().terrain.tool = c.tool;
        s.session().terrain.brush = c.brush;
        s.session().terrain.shape = c.shape;
        MarksRule rule = s.rule();
        rule.outline(brush(c.brush, c.shape), tapp::kMarkWhite);
        EXPECT_EQ(s.drawn(tapp::terrain_marks), rule.items);
    }
    // Orange while the right button paints.
    s.session().terrain.tool = 1;
    (void)s.o.t.stroke({{70, 55}}, true, false);
    // Orange depends on a right stroke that is still under way, so the test makes sure of it
    // before comparing.
    ASSERT_TRUE(s.session().stroke && s.session().stroke_right);
    // Aims again after the stroke, so that the mouse and the view are back on the tile the
    // expected outline is built around.
    ASSERT_TRUE(s.aim(70, 55));
    MarksRule right = s.rule();
    right.outline(brush(s.session().terrain.brush, s.session().terrain.shape), tapp::kMarkOrange);
    EXPECT_EQ(s.drawn(tapp::terrain_marks), right.items);
    (void)s.o.t.stroke({}, true, true);

    // The brush with a large piece in an odd turn: its frame, centred.
    const std::vector<const tavro::assets::BuildingType*> forest =
        tavro::editor::terrain_pieces(s.v().buildings, static_cast<tavro::editor::TerrainGroup>(1));
    // Looks for a piece whose sides differ, because a square one would give the same frame with or
    // without the turn.
    const auto large =
        std::find_if(forest.begin(), forest.end(),
                     [](const tavro::assets::BuildingType* type) { return type->size_x != type->size_y; });
    if (large != forest.end()) {
        s.session().terrain.tool = tapp::EditorTerrain::kBrush;
        s.session().terrain.group = 1;
        // The session holds the piece as its index in the group's list, not by its id.
        s.session().terrain.piece = static_cast<std::uint64_t>(large - forest.begin());
        s.session().terrain.rotation = 1;
        // An odd turn swaps the sides, so the width on the map is the type's size_y.
        const std::int64_t w = (*large)->size_y;
        const std::int64_t h = (*large)->size_x;
        MarksRule rule = s.rule();
        rule.frame(static_cast<double>(70 - (w - 1) / 2), static_cast<double>(55 - (h - 1) / 2),
                   static_cast<double>(w), static_cast<double>(h), tapp::kMarkWhite);
        EXPECT_EQ(s.drawn(tapp::terrain_marks), rule.items) << "piece " << (*large)->id;
    }
    // Paste: the copy's size, red when the preview refuses it.
    s.session().terrain.tool = tapp::EditorTerrain::kPaste;
    s.session().clip.width = 5;
    s.session().clip.height = 4;
    for (const bool refused : {false, true}) {
        s.session().paste_refused = refused;
        MarksRule rule = s.rule();
        // The frame is centred with (size - 1) / 2 in whole numbers: a width of 5 starts at 70 - 2
        // = 68, a height of 4 at 55 - 1 = 54. An even size therefore has its extra tile on the far
        // side of the mouse.
        rule.frame(68, 54, 5, 4, refused ? tapp::kMarkRefusedRed : tapp::kMarkWhite);
        EXPECT_EQ(s.drawn(tapp::terrain_marks), rule.items);
    }
    // A height of zero alone counts as nothing copied, although the width is still 5.
    s.session().clip.height = 0;
    s.session().paste_refused = false;
    EXPECT_EQ(s.drawn(tapp::terrain_marks), one.items) << "nothing copied: one tile";
    for (const std::uint8_t tool : {5, 6, 7}) {
        s.session().terrain.tool = tool;
        EXPECT_EQ(s.drawn(tapp::terrain_marks), one.items) << "tool " << int{tool};
    }
    s.session().terrain.tool = 8;
    EXPECT_TRUE(s.drawn(tapp::terrain_marks).empty()) << "the area tool";
    // Goes back to a tool that does draw, so that the empty result below can only come from the
    // change of page.
    s.session().terrain.tool = 1;
    s.page(Page::objects);
    EXPECT_TRUE(s.drawn(tapp::terrain_marks).empty()) << "another page";
}

// --- objects ----------------------------------------------------------------------

constexpr std::uint32_t kMarksKontor = 22101;

TEST(EditorMarks, TheObjectToolsFrameGreenWhereItFitsAndRedWhereRefused) {
    MarksScreen s;
    ASSERT_TRUE(s.open(s.island_world(), Page::objects));
    const auto framed = [&](std::uint32_t x, std::uint32_t y, std::uint32_t colour) {
        MarksRule rule = s.rule();
        rule.frame(x, y, 1, 1, colour);
        return rule.items;
    };
    struct Case {
        const char* name;
        MarksTool tool;
        std::uint32_t x;
        std::uint32_t y;
        std::uint32_t colour;
    };
    // The tile (20, 20) is open sea, as the island starts at (40, 30), and (70, 55) is the
    // island's middle. The remove tool gets a white frame, as it has no fitting to judge.
    const Case cases[] = {
        {"a ship at sea", MarksTool::ship, 20, 20, tapp::kMarkFitsGreen},
        {"a ship on land", MarksTool::ship, 70, 55, tapp::kMarkRefusedRed},
        {"a unit on land", MarksTool::unit, 70, 55, tapp::kMarkFitsGreen},
        {"a unit at sea", MarksTool::unit, 20, 20, tapp::kMarkRefusedRed},
        {"a resource at sea", MarksTool::resource, 20, 20, tapp::kMarkRefusedRed},
        {"remove", MarksTool::remove, 70, 55, tapp::kMarkWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set of choices for each case, so nothing carries over from the tool before.
        tapp::EditorObjects objects;
        objects.tool = c.tool;
        s.o.choose(objects);
        ASSERT_TRUE(s.aim(c.x, c.y));
        EXPECT_EQ(s.drawn(tapp::object_marks), framed(c.x, c.y, c.colour));
    }
    // A deer fits only into a forest; open land refuses it.
    tapp::EditorObjects deer;
    deer.tool = MarksTool::resource;
    deer.resource = 4;
    s.o.choose(deer);
    ASSERT_TRUE(s.aim(70, 55));
    const ts::World::Cell& cell = s.o.world().cell(70, 55);
    // The expected colour follows the editor's own rule for this tile, so the test checks that
    // mark and rule agree without depending on what grows there.
    const bool fits =
        tavro::editor::resource_fits(s.o.world(), s.v().buildings, cell.island, ts::TilePos{cell.x, cell.y},
                                     tavro::editor::Resource::deer) == tavro::editor::ResourceRefusal::none;
    EXPECT_EQ(s.drawn(tapp::object_marks),
              framed(70, 55, fits ? tapp::kMarkFitsGreen : tapp::kMarkRefusedRed));

    // Territory without a city of the owner: the brush's outline in red.
    tapp::EditorObjects territory;
    territory.tool = MarksTool::territory;
    territory.brush = 2;
    s.o.choose(territory);
    ASSERT_TRUE(s.aim(70, 55));
    const ts::World& world = s.o.world();
    // Brush 2 means a size of 3 tiles. The shape is taken from the terrain tools' setting, which
    // the territory brush shares.
    const MarksTiles tiles =
        tavro::editor::brush_tiles(70, 55, 3, world.width, world.height,
                                   static_cast<tavro::editor::BrushShape>(s.session().terrain.shape % 3));
    MarksRule refused = s.rule();
    refused.outline(tiles, tapp::kMarkRefusedRed);
    EXPECT_EQ(s.drawn(tapp::object_marks), refused.items);
    // Nothing while the mouse is over the interface.
    tavro_test::viewer::move_mouse(*s.v().input, 2, 2);
    // Makes sure that this corner really belongs to the interface. Otherwise an empty list could
    // have another cause.
    ASSERT_TRUE(s.v().hud->covers(2.0, 2.0));
    EXPECT_TRUE(s.drawn(tapp::object_marks).empty());
}

// The Kontor in hand: green where the plan puts it, red and centred where
// nothing takes it; once its city stands the territory brush turns white.
TEST(EditorMarks, AKontorGhostAndTheTerritoryOfItsCity) {
    MarksScreen s;
    ASSERT_TRUE(s.open(s.island_world(), Page::objects));
    const std::optional<tapp::EditorObjects> kontor = s.o.building(kMarksKontor);
    ASSERT_TRUE(kontor);
    s.o.choose(*kontor);
    const tavro::assets::BuildingType& type = *s.v().buildings.by_id(kMarksKontor);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> coast;
    // Tries the island's 60 x 50 tiles row by row and stops at the first one whose order is
    // accepted, so the test does not depend on where exactly the coast runs.
    for (std::uint32_t y = 30; y < 80 && !coast; ++y) {
        for (std::uint32_t x = 40; x < 100 && !coast; ++x) {
            const std::optional<ts::BuildOrder> order = s.v().editor_object_order(x, y);
            if (order && s.o.accepted(*order)) coast = std::pair{x, y};
        }
    }
    ASSERT_TRUE(coast) << "the Kontor stands somewhere on the island's coast";
    ASSERT_TRUE(s.aim(coast->first, coast->second));
    const ts::BuildOrder order = *s.v().editor_object_order(coast->first, coast->second);
    // The plan decides where the building stands and how it is turned, so the expected frame is
    // read from the planned item and not from the tile under the mouse.
    const ts::BuildPlan plan = ts::plan_build(s.o.world(), s.v().buildings, order);
    const ts::PlannedBuild& placed = plan.items.front();
    const bool odd = (placed.rotation & 1) != 0;
    MarksRule green = s.rule();
    // The planned position counts from the island's corner, hence the 40 and 30. With an odd
    // rotation width and height change places.
    green.frame(40.0 + placed.position.x, 30.0 + placed.position.y, odd ? type.size_y : type.size_x,
                odd ? type.size_x : type.size_y, tapp::kMarkFitsGreen);
    EXPECT_EQ(s.drawn(tapp::object_marks), green.items);

    ASSERT_TRUE(s.aim(20, 20));
    MarksRule red = s.rule();
    // At sea there is no planned place to follow, so the frame is centred on the mouse with the
    // type's unturned sides.
    red.frame(20.0 - (type.size_x - 1) / 2, 20.0 - (type.size_y - 1) / 2, type.size_x, type.size_y,
              tapp::kMarkRefusedRed);
    EXPECT_EQ(s.drawn(tapp::object_marks), red.items);

    // Really builds the Kontor at the place found, which founds the city that the territory brush
    // needs. Its owner is given to the brush below, because the brush is refused for an owner
    // without a city.
    s.o.click(coast->first, coast->second);
    ASSERT_EQ(s.o.world().cities.size(), 1u) << s.session().notice;
    tapp::EditorObjects territory;
    territory.tool = MarksTool::territory;
    territory.brush = 1;
    territory.owner = kontor->owner;
    s.o.choose(territory);
    ASSERT_TRUE(s.aim(70, 55));
    const ts::World& world = s.o.world();
    const auto shape = static_cast<tavro::editor::BrushShape>(s.session().terrain.shape % 3);
    MarksRule white = s.rule();
    white.outline(tavro::editor::brush_tiles(70, 55, 2, world.width, world.height, shape), tapp::kMarkWhite);
    EXPECT_EQ(s.drawn(tapp::object_marks), white.items);
    // Both flags are set by hand to stand for a stroke that takes territory back. They are cleared
    // afterwards so that the template below is not drawn in the middle of a stroke.
    s.session().stroke_active = true;
    s.session().territory_back = true;
    MarksRule orange = s.rule();
    orange.outline(tavro::editor::brush_tiles(70, 55, 2, world.width, world.height, shape),
                   tapp::kMarkOrange);
    EXPECT_EQ(s.drawn(tapp::object_marks), orange.items);
    s.session().stroke_active = false;
    s.session().territory_back = false;

    // A template: one frame per planned building.
    tapp::EditorObjects templated;
    templated.tool = MarksTool::building_template;
    s.o.choose(templated);
    ASSERT_TRUE(s.aim(70, 55));
    MarksRule expected = s.rule();
    // Without an order for this tile the only mark is one red tile under the mouse.
    if (const std::optional<ts::BuildOrder> in_hand = s.v().editor_template_order(70, 55)) {
        ts::BuildPlan planned = ts::plan_build(world, s.v().buildings, *in_hand);
        // Runs after the planning and before the colours are read, since a city already stands
        // here and its refusals must show in the frames as well.
        tavro::editor::refuse_second_city(world, *in_hand, planned);
        for (const ts::PlannedBuild& item : planned.items) {
            const bool turned = (item.rotation & 1) != 0;
            // A planned item without a type is framed as a single tile.
            const double w = item.type ? (turned ? item.type->size_y : item.type->size_x) : 1;
            const double h = item.type ? (turned ? item.type->size_x : item.type->size_y) : 1;
            expected.frame(
                40.0 + item.position.x, 30.0 + item.position.y, w, h,
                item.refusal == ts::BuildRefusal::ok ? tapp::kMarkFitsGreen : tapp::kMarkRefusedRed);
        }
    } else {
        expected.frame(70, 55, 1, 1, tapp::kMarkRefusedRed);
    }
    EXPECT_EQ(s.drawn(tapp::object_marks), expected.items);
}

TEST(EditorMarks, TheAreaOnTheTerrainPageAndResourcesOnTheObjectsPage) {
    MarksScreen s;
    ts::World world = s.island_world();
    ts::WorldIsland& island = world.islands[0];
    // The first number is the kind and the next two are the tile on the island. As the labels
    // below show, 3 is Gold, 58 is Treasure and 7 is Ore.
    island.deposits.push_back({3, 20, 12, {}, 0, 0});
    island.deposits.push_back({58, 25, 14, {}, 0, 0});
    island.deposits.push_back({7, 30, 16, {}, 0, 0});
    island.slots[2].present = 1;
    island.slots[2].x = 22;
    island.slots[2].y = 20;
    island.slots[5].x = 9;  // an empty slot
    ASSERT_TRUE(s.open(std::move(world), Page::terrain));
    s.look_at(65, 48);
    s.session().area = tapp::EditorArea{0, 12, 10, 20, 14};
    MarksRule area = s.rule();
    // The area holds both of its corners: columns 12 to 20 make 9 and rows 10 to 14 make 5. Its
    // start on the map is 40 + 12 = 52 and 30 + 10 = 40.
    area.frame(52, 40, 9, 5, tapp::kMarkSkyBlue);
    EXPECT_EQ(s.drawn(tapp::area_mark), area.items);
    // The world has one island, so index 1 is past the end and must give no mark instead of a read
    // outside the list.
    s.session().area->island = 1;
    EXPECT_TRUE(s.drawn(tapp::area_mark).empty()) << "no such island";
    s.session().area->island = 0;
    EXPECT_TRUE(s.drawn(tapp::resource_labels).empty()) << "resources only on the objects page";

    s.page(Page::objects);
    EXPECT_TRUE(s.drawn(tapp::area_mark).empty()) << "the area only on the terrain page";
    MarksRule labels = s.rule();
    // Gold and Ore are labelled 1.5 tiles from their corner, the middle of 3 x 3 tiles, while
    // Treasure and Deer take the middle of one tile. The deposits come first and the slots after
    // them, and the slot that is not present gets no label.
    labels.label(40 + 20 + 1.5, 30 + 12 + 1.5, "Gold");
    labels.label(40 + 25 + 0.5, 30 + 14 + 0.5, "Treasure");
    labels.label(40 + 30 + 1.5, 30 + 16 + 1.5, "Ore");
    labels.label(40 + 22 + 0.5, 30 + 20 + 0.5, "Deer");
    EXPECT_EQ(s.drawn(tapp::resource_labels), labels.items);
}

TEST(EditorMarks, TheSelectionMarkWithAUnitsPatrolTargets) {
    MarksScreen s;
    ts::World world = s.island_world();
    ts::Ship ship;
    ship.id = 7;
    ship.x = 45;
    ship.y = 38;
    // Fine positions count 4096 to a tile, so 1024 is a quarter and 2048 a half: the ship's mark
    // belongs at (45.25, 38.5). The unit's 512 and 3072 give (70.125, 55.75) in the same way.
    ship.fine_x = 45 * 4096 + 1024;
    ship.fine_y = 38 * 4096 + 2048;
    world.ships.push_back(ship);
    ts::Soldier unit;
    unit.id = 9;
    unit.x = 70 * 4096 + 512;
    unit.y = 55 * 4096 + 3072;
    unit.patrolling = 1;
    // Half points count two to a tile, and the label stands in the middle of the half: 141 becomes
    // 70.5 + 0.25 = 70.75 and 110 becomes 55.25.
    unit.patrol[0].kind = ts::Target::kHalfPoint;
    unit.patrol[0].x = 141;
    unit.patrol[0].y = 110;
    unit.patrol[1].kind = ts::Target::kHalfPoint;
    unit.patrol[1].x = 150;
    unit.patrol[1].y = 115;
    world.soldiers.push_back(unit);
    ASSERT_TRUE(s.open(std::move(world), Page::objects));
    s.look_at(58, 47);
    // The byte 0xD7 is the multiplication sign in Latin-1, the one-byte form in which the labels
    // are drawn.
    const std::string cross = "\xD7";
    struct Case {
        const char* name;
        tapp::EditorPick pick;
        std::vector<std::pair<double, double>> crosses;
        std::vector<std::pair<double, double>> patrols;
    };
    // A building's tile counts from its island's corner, so (12, 14) is marked at (52.5, 44.5).
    // Sea, island and placeholder picks hold map tiles and get only the half tile added. Ships and
    // units are found by their id, the last number, and marked at their fine position.
    const Case cases[] = {
        {"a building", {tapp::EditorPick::building, 0, 12, 14, 0}, {{52.5, 44.5}}, {}},
        {"a ship", {tapp::EditorPick::ship, 0, 0, 0, 7}, {{45.25, 38.5}}, {}},
        {"a unit", {tapp::EditorPick::unit, 0, 0, 0, 9}, {{70.125, 55.75}}, {{70.75, 55.25}, {75.25, 57.75}}},
        {"a sea tile", {tapp::EditorPick::sea, 0, 33, 34, 0}, {{33.5, 34.5}}, {}},
        {"an island", {tapp::EditorPick::island, 0, 60, 50, 0}, {{60.5, 50.5}}, {}},
        {"a placeholder", {tapp::EditorPick::placeholder, 0, 61, 51, 0}, {{61.5, 51.5}}, {}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.session().selection = c.pick;
        MarksRule rule = s.rule();
        for (const auto& [x, y] : c.crosses) rule.label(x, y, cross);
        for (const auto& [x, y] : c.patrols) rule.label(x, y, "Patrol");
        // The rule leaves out labels beyond the viewport, so without this count a mark out of view
        // could pass as two equal empty lists.
        ASSERT_EQ(rule.items.size(), c.crosses.size() + c.patrols.size()) << "all in view";
        for (const Page page : {Page::selection, Page::fertility, Page::city_goods, Page::ship_route}) {
            s.page(page);
            EXPECT_EQ(s.drawn(tapp::selection_mark), rule.items);
        }
        s.page(Page::objects);
        EXPECT_TRUE(s.drawn(tapp::selection_mark).empty());
    }
}

// All groups in their order, and nothing without a session.
TEST(EditorMarks, TheFrameCollectsTheGroupsInOrder) {
    MarksScreen s;
    ts::World world = s.island_world();
    world.markers = {{"Hafen", 1, 60, 45, 6, 4}};
    world.islands[0].slots[0].present = 1;
    ASSERT_TRUE(s.open(std::move(world), Page::markers));
    s.v().view_switches[1] = true;
    s.look_at(65, 48);
    // The canvas starts with its defaults. editor_mark_items must fill in the view itself, as the
    // check of the viewport below shows.
    MarkCanvas canvas;
    tapp::editor_mark_items(s.v(), canvas);
    std::vector<tui::DrawItem> expected = s.drawn(tapp::island_labels);
    const std::vector<tui::DrawItem> markers = s.drawn(tapp::marker_marks);
    expected.insert(expected.end(), markers.begin(), markers.end());
    EXPECT_EQ(canvas.items, expected);
    EXPECT_EQ(canvas.viewport, s.v().hud->regions.map_view);
    s.page(Page::objects);
    // A sea tile just off the island's corner, so the object tool has a tile to mark while the
    // island's resource label stays in view.
    ASSERT_TRUE(s.aim(37, 28));
    // The same canvas is used again on purpose: the result must hold the marks of this call alone,
    // without those of the markers page.
    tapp::editor_mark_items(s.v(), canvas);
    expected = s.drawn(tapp::island_labels);
    // The tool's mark comes before the resource labels, and neither list may be empty, or the
    // order would not be tested.
    for (const auto group : {tapp::object_marks, tapp::resource_labels}) {
        const std::vector<tui::DrawItem> more = s.drawn(group);
        EXPECT_FALSE(more.empty());
        expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_EQ(canvas.items, expected);
    s.v().editor_session.reset();
    tapp::editor_mark_items(s.v(), canvas);
    EXPECT_TRUE(canvas.items.empty());
}

// Two frames drawn whole, the marks over the map: the markers page with
// three markers (one selected) and the objects page with a Kontor's ghost on
// the coast. TAVRO_EDITOR_PICTURES names a folder for a person to look at them.
TEST(EditorMarks, TheMarkersPageAndAKontorGhostOnTheScreen) {
    MarksScreen s;
    ts::World world = s.island_world();
    world.markers = {{"Hafen", 1, 56, 42, 8, 6}, {"Landing", 0, 60, 60, 1, 1}, {"North", 1, 74, 38, 12, 4}};
    ASSERT_TRUE(s.open(std::move(world), Page::markers));
    s.session().marker_selection = 0;
    s.v().view_switches[1] = true;
    s.look_at(70, 50);
    ASSERT_TRUE(s.v().ensure_graphics(s.v().camera.view.zoom).ok());
    s.v().render();
    const char* folder = std::getenv("TAVRO_EDITOR_PICTURES");
    const auto shot = [&](const std::string& name) {
        // The picture is asked for before the frame is drawn, and the next render takes it. With
        // the variable unset or empty the frame is still rendered, only without a file.
        if (folder != nullptr && *folder != '\0')
            s.v().pending_screenshot = std::make_pair(std::filesystem::path(folder) / (name + ".png"), false);
        s.v().render();
        EXPECT_FALSE(s.v().screenshot_error) << *s.v().screenshot_error;
    };
    MarkCanvas canvas;
    tapp::editor_mark_items(s.v(), canvas);
    EXPECT_GT(canvas.items.size(), 40u);
    shot("editor_marks_markers");

    s.page(Page::objects);
    // The island labels come before all other marks. With them off, the first item is a dot of the
    // Kontor's ghost, and its colour can be checked below.
    s.v().view_switches[1] = false;
    const std::optional<tapp::EditorObjects> kontor = s.o.building(kMarksKontor);
    ASSERT_TRUE(kontor);
    s.o.choose(*kontor);
    for (std::uint32_t y = 30; y < 80; ++y) {
        for (std::uint32_t x = 40; x < 100; ++x) {
            const std::optional<ts::BuildOrder> order = s.v().editor_object_order(x, y);
            if (!order || !s.o.accepted(*order)) continue;
            ASSERT_TRUE(s.aim(x, y));
            tapp::editor_mark_items(s.v(), canvas);
            ASSERT_FALSE(canvas.items.empty());
            EXPECT_EQ(canvas.items.front().colour, tapp::kMarkFitsGreen);
            // The first accepted place is enough and ends the test, so the failure after the loops
            // is reached only when no tile was accepted.
            return shot("editor_marks_kontor");
        }
    }
    ADD_FAILURE() << "the Kontor stands nowhere";
}

}  // namespace
}  // namespace tavro_test::editing
