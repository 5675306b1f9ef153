/*
 * Drives the display menu without a window. layout() fills the form with widgets for a
 * DisplayModel, mouse() turns presses and releases into changes of that model and returns a result
 * code, and draw() gives the items to paint. The static value_text() and choose() are also tested
 * directly, without a form. Rows count from 0 in those calls, while the widget ids of the rows
 * count from 1. Tests that read form.widgets call layout() first, and again after changing the
 * model, because the widgets hold what the model said at the last layout.
 */
#include "app/startup/display_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/form_style.h"
#include "ui/catalogue.h"
#include "ui/panel.h"

namespace tavro::app {
namespace {

using ui::MouseButton;

ui::FormStyle menu_style() {
    return tavro_test::ui::numbered_style();
}

// The current size is the middle one of three, so a step either way reaches a neighbour without
// wrapping. settings.window stays at its default, which lets a test see when choosing a size fills
// it in.
DisplayModel sample_model() {
    DisplayModel model;
    model.width = 1280;
    model.height = 720;
    model.sizes = {{1024, 768}, {1280, 720}, {1600, 900}};
    return model;
}

// The centre of row n's button, or a point on its slider's track at that
// place from 0 to 1, in the menu's units.
std::pair<std::int32_t, std::int32_t> button_of(int item) {
    // A row's button covers x 350 to 616 and is 30 high from 64 + 36 * item. Row 1 gives {484,
    // 116}, inside y 100 to 130 and within a unit of the middle.
    return {484, 64 + 36 * item + 16};
}
// x is passed on unchanged as a menu coordinate; only y is worked out from the row. Slider tracks
// start at 350 and are 170 wide, so 436 lies about halfway.
std::pair<std::int32_t, std::int32_t> slider_at(int item, std::int32_t x) {
    return {x, 64 + 36 * item + 16};
}

// The button defaults to left, so that a plain pair of coordinates in a test means an ordinary
// click.
struct Click {
    std::int32_t x, y;
    MouseButton button = MouseButton::left;
};

// Press and release at one point in the menu's units, given as pixels at the scale.
std::uint8_t click(DisplayMenu& menu, DisplayModel& model, const Click& c, double scale) {
    // The cast cuts off fractions. The points used at scale 1.5 all have even coordinates, so
    // their products are whole, such as 484 to 726, and nothing is lost.
    const auto px = static_cast<std::int32_t>(c.x * scale);
    const auto py = static_cast<std::int32_t>(c.y * scale);
    menu.mouse(px, py, true, model, c.button);
    // The result of the press is dropped because the release decides: a button acts and a slider
    // stores its value when the mouse button comes up.
    return menu.mouse(px, py, false, model, c.button);
}

TEST(DisplayMenu, FifteenRowsAndTheirButtons) {
    DisplayMenu menu(menu_style());
    const DisplayModel model = sample_model();
    menu.layout(model);
    std::vector<std::int32_t> ids;
    for (const ui::Form::Widget& w : menu.form.widgets) {
        // The panel, the title, the labels and the hint carry negative ids, so this leaves the
        // widgets that can be clicked, in layout order. The last two are 21 for the keys button
        // and 20 for the close button.
        if (w.id >= 0) ids.push_back(w.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 21, 20}));
    const ui::Form::Widget& panel = menu.form.widgets[0];
    EXPECT_EQ(panel.kind, ui::Form::Widget::Kind::panel);
    EXPECT_EQ(panel.rect, (ui::Rect{0, 0, 640, 756}));
    EXPECT_EQ(menu.form.widgets[1].text, ui::tr("display.title"));
    EXPECT_EQ(menu.form.widgets[1].tone, ui::Form::Tone::highlight);
    for (const ui::Form::Widget& w : menu.form.widgets) {
        if (w.id < 1 || w.id > 15) continue;
        SCOPED_TRACE(w.id);
        // Ids 8 and 15 are rows 7 and 14, edge speed and autosave.
        const bool slider = w.id == 8 || w.id == 15;
        EXPECT_EQ(w.kind, slider ? ui::Form::Widget::Kind::slider : ui::Form::Widget::Kind::button);
        // The id is one more than the row, hence the id - 1: id 8 sits at 64 + 36 * 7 = 316. A
        // slider is narrower than a button, as its value is written in a widget of its own.
        EXPECT_EQ(w.rect, (ui::Rect{350, 64 + 36 * (w.id - 1), slider ? 170 : 266, 30}));
        // Stepping back with the right button makes sense only for rows that step; a slider
        // reaches each value directly.
        EXPECT_EQ(w.right_click, !slider);
    }
    // Counted from the end, because the hint and the two bottom buttons come after all the rows.
    // Its height of 88 holds four lines of 22.
    const ui::Form::Widget& hint = menu.form.widgets[menu.form.widgets.size() - 3];
    EXPECT_EQ(hint.kind, ui::Form::Widget::Kind::paragraph);
    EXPECT_EQ(hint.rect, (ui::Rect{24, 608, 592, 88}));
    EXPECT_EQ(hint.line_height, 22);
    EXPECT_EQ(menu.form.widgets[menu.form.widgets.size() - 2].rect, (ui::Rect{24, 702, 260, 40}));
    EXPECT_EQ(menu.form.widgets.back().rect, (ui::Rect{436, 702, 180, 40}));
    EXPECT_EQ(DisplayMenu::kLabels[DisplayMenu::autosave], "display.autosave");
}

TEST(DisplayMenu, ValueTexts) {
    DisplayModel model = sample_model();
    // A reference into the model, so the changes through s below are seen by value_text().
    DisplaySettings& s = model.settings;
    s.ui_scale = 125;
    s.edge_speed = 175;
    s.autosave = 15;
    s.event_speed = EventSpeed::attacks;
    // Rows that are not set above show their defaults, such as row 8, which is off. Items 15 and
    // -1 lie on either side of the valid range 0 to 14 and give an empty text.
    const struct {
        int item;
        std::string text;
    } cases[] = {
        {0, ui::tr("display.window")},
        {1, ui::tr("display.size_value", {"1280", "720"})},
        {2, ui::tr("display.percent", {"125"})},
        {3, ui::tr("display.zoom_free")},
        {4, ui::tr("display.zoom_smooth")},
        {5, ui::tr("display.on")},
        {7, ui::tr("display.percent", {"175"})},
        {8, ui::tr("display.off")},
        {11, ui::tr("display.event_speed.attacks")},
        {13, ui::tr("display.graphics_modern")},
        {14, ui::tr("display.minutes", {"15"})},
        {15, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(DisplayMenu::value_text(model, c.item), c.text);
    }
    s.fullscreen = true;
    // 0 stands for the automatic scale, so the row shows a word and not "0 %".
    s.ui_scale = 0;
    s.free_zoom = false;
    s.smooth_zoom = false;
    s.autosave = 0;
    s.graphics = 1;
    // A number forced into the enum from outside; value_text() has to give it a text as well, and
    // it shows the one for keep.
    s.event_speed = static_cast<EventSpeed>(7);
    EXPECT_EQ(DisplayMenu::value_text(model, 0), ui::tr("display.fullscreen"));
    // The model still holds 1280 by 720, but full screen takes precedence over it.
    EXPECT_EQ(DisplayMenu::value_text(model, 1), ui::tr("display.size_desktop"));
    EXPECT_EQ(DisplayMenu::value_text(model, 2), ui::tr("display.ui_auto"));
    EXPECT_EQ(DisplayMenu::value_text(model, 3), ui::tr("display.zoom_steps"));
    EXPECT_EQ(DisplayMenu::value_text(model, 4), ui::tr("display.zoom_pixels"));
    EXPECT_EQ(DisplayMenu::value_text(model, 11), ui::tr("display.event_speed.keep"));
    EXPECT_EQ(DisplayMenu::value_text(model, 13), ui::tr("display.graphics_classic"));
    EXPECT_EQ(DisplayMenu::value_text(model, 14), ui::tr("display.off"));
}

// Each case steps one row once from the sample model. Interface size and event speed wrap at the
// end: 300 goes to 0, and keep goes to normal. Edge speed and autosave stop at 300 and 60 and
// report no change. Rows that depend on another setting refuse the step while that one rules them
// out, as the size does in full screen.
TEST(DisplayMenu, ChooseStepsEachRow) {
    const struct {
        const char* name;
        int item;
        bool forward;
        // Prepares the model before the step; {} is a null pointer and leaves the sample as it is.
        void (*before)(DisplayModel&);
        bool changed;
        // Runs for refused steps too, where it checks that the value stayed the same.
        bool (*after)(const DisplayModel&);
    } cases[] = {
        {"full screen on", 0, true, {}, true, [](const DisplayModel& m) { return m.settings.fullscreen; }},
        {"the next size",
         1,
         true,
         {},
         true,
         [](const DisplayModel& m) {
             // A chosen size goes both into the settings, to be kept, and into the model's current
             // width and height.
             return m.settings.window == WindowSize{1600, 900} && m.width == 1600 && m.height == 900;
         }},
        {"the previous size", 1, false, {}, true, [](const DisplayModel& m) { return m.width == 1024; }},
        {"no size in full screen", 1, true, [](DisplayModel& m) { m.settings.fullscreen = true; }, false,
         [](const DisplayModel& m) { return m.width == 1280 && m.settings.window == WindowSize{}; }},
        {"interface size from 300 to as large as fits", 2, true,
         [](DisplayModel& m) { m.settings.ui_scale = 300; }, true,
         [](const DisplayModel& m) { return m.settings.ui_scale == 0; }},
        {"interface size back", 2, false, [](DisplayModel& m) { m.settings.ui_scale = 100; }, true,
         [](const DisplayModel& m) { return m.settings.ui_scale == 75; }},
        {"free zoom off", 3, true, {}, true, [](const DisplayModel& m) { return !m.settings.free_zoom; }},
        {"smooth zoom off", 4, true, {}, true, [](const DisplayModel& m) { return !m.settings.smooth_zoom; }},
        {"no zoom drawing without free zoom", 4, true, [](DisplayModel& m) { m.settings.free_zoom = false; },
         false, [](const DisplayModel& m) { return m.settings.smooth_zoom; }},
        {"vsync off", 5, true, {}, true, [](const DisplayModel& m) { return !m.settings.vsync; }},
        {"edge scrolling off",
         6,
         false,
         {},
         true,
         [](const DisplayModel& m) { return !m.settings.edge_scroll; }},
        {"edge speed up",
         7,
         true,
         {},
         true,
         [](const DisplayModel& m) { return m.settings.edge_speed == 125; }},
        {"edge speed at its top", 7, true, [](DisplayModel& m) { m.settings.edge_speed = 300; }, false,
         [](const DisplayModel& m) { return m.settings.edge_speed == 300; }},
        {"edge speed down to its bottom", 7, false, [](DisplayModel& m) { m.settings.edge_speed = 40; }, true,
         [](const DisplayModel& m) { return m.settings.edge_speed == 25; }},
        {"no edge speed without edge scrolling", 7, true,
         [](DisplayModel& m) { m.settings.edge_scroll = false; }, false,
         [](const DisplayModel& m) { return m.settings.edge_speed == 100; }},
        {"mouse grab on", 8, true, {}, true, [](const DisplayModel& m) { return m.settings.grab_mouse; }},
        {"goods trend off", 9, true, {}, true, [](const DisplayModel& m) { return !m.settings.goods_trend; }},
        {"rival wars off", 10, true, {}, true, [](const DisplayModel& m) { return !m.settings.rival_wars; }},
        {"event speed on",
         11,
         true,
         {},
         true,
         [](const DisplayModel& m) { return m.settings.event_speed == EventSpeed::attacks; }},
        {"event speed back to keep",
         11,
         false,
         {},
         true,
         [](const DisplayModel& m) { return m.settings.event_speed == EventSpeed::keep; }},
        {"event speed round to normal", 11, true,
         [](DisplayModel& m) { m.settings.event_speed = EventSpeed::keep; }, true,
         [](const DisplayModel& m) { return m.settings.event_speed == EventSpeed::normal; }},
        {"plant fields on",
         12,
         true,
         {},
         true,
         [](const DisplayModel& m) { return m.settings.plant_fields; }},
        {"classic graphics",
         13,
         true,
         {},
         true,
         [](const DisplayModel& m) { return m.settings.graphics == 1; }},
        {"modern again", 13, true, [](DisplayModel& m) { m.settings.graphics = 1; }, true,
         [](const DisplayModel& m) { return m.settings.graphics == 0; }},
        {"autosave up", 14, true, {}, true, [](const DisplayModel& m) { return m.settings.autosave == 15; }},
        {"autosave beyond 60", 14, true, [](DisplayModel& m) { m.settings.autosave = 60; }, false,
         [](const DisplayModel& m) { return m.settings.autosave == 60; }},
        {"no such row", 15, true, {}, false, [](const DisplayModel& m) { return m == sample_model(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so that no step builds on the one before.
        DisplayModel model = sample_model();
        if (c.before) c.before(model);
        EXPECT_EQ(DisplayMenu::choose(model, c.item, c.forward), c.changed);
        EXPECT_TRUE(c.after(model));
    }
}

TEST(DisplayMenu, MouseStepsRowsAndReadsTheSliders) {
    DisplayMenu menu(menu_style());
    DisplayModel model = sample_model();
    // A right click steps back: from normal to keep.
    EXPECT_EQ(click(menu, model, {484, 64 + 36 * 11 + 16, MouseButton::right}, 1.0), DisplayMenu::changed);
    EXPECT_EQ(model.settings.event_speed, EventSpeed::keep);
    EXPECT_EQ(click(menu, model, {484, 64 + 36 * 11 + 16}, 1.0), DisplayMenu::changed);
    EXPECT_EQ(model.settings.event_speed, EventSpeed::normal);
    // In full screen the size row is disabled and shows the desktop.
    model.settings.fullscreen = true;
    const auto [sx, sy] = button_of(DisplayMenu::size);
    // No layout() call comes between the change to full screen and this click, so mouse() has to
    // refuse it from the model it is given.
    EXPECT_EQ(click(menu, model, {sx, sy}, 1.0), DisplayMenu::nothing);
    EXPECT_EQ(model.width, 1280);
    menu.layout(model);
    // Widgets: the panel, the title, then per row its label and its button.
    EXPECT_FALSE(menu.form.widgets[5].enabled);
    // Two widgets come before the rows and row 0 takes two more, so row 1 has its label at 4 and
    // its button at 5.
    EXPECT_EQ(menu.form.widgets[5].text, ui::tr("display.size_desktop"));
    EXPECT_EQ(menu.form.widgets[4].tone, ui::Form::Tone::muted);
    // Without edge scrolling the speed row is dimmed and takes no click.
    model.settings.edge_scroll = false;
    auto [ex, ey] = slider_at(DisplayMenu::edge_speed, 436);
    EXPECT_EQ(click(menu, model, {ex, ey}, 1.0), DisplayMenu::nothing);
    EXPECT_EQ(model.settings.edge_speed, 100);
    const auto items = menu.draw(model, {});
    std::size_t dimmed = 0;
    // Each comparison adds 0 or 1. Colour 12 is the one that dimmed text has in the style used
    // here.
    for (const ui::DrawItem& i : items) dimmed += i.kind == ui::DrawItem::Kind::text && i.colour == 12;
    EXPECT_GE(dimmed, 3u) << "the size and speed rows' labels and the speed's value, and the hint";
    // The sliders let go in their middles: 175 % and 15 minutes.
    model.settings.edge_scroll = true;
    // 436 is 86 of 170 units along the track. Edge speed has 11 steps of 25 above 25, and 0.506 *
    // 11 = 5.6 rounds to 6, which gives 25 + 6 * 25 = 175.
    EXPECT_EQ(click(menu, model, {ex, ey}, 1.0), DisplayMenu::changed);
    EXPECT_EQ(model.settings.edge_speed, 175);
    EXPECT_EQ(click(menu, model, {ex, ey}, 1.0), DisplayMenu::nothing) << "no change the second time";
    const auto [ax, ay] = slider_at(DisplayMenu::autosave, 436);
    EXPECT_EQ(click(menu, model, {ax, ay}, 1.0), DisplayMenu::changed);
    EXPECT_EQ(model.settings.autosave, 15);
    // While dragged, the row shows the value of the knob's place.
    menu.mouse(ex, ey, true, model, MouseButton::left);
    // The mouse is now 100 units below the row with the button still held, so the drag has to stay
    // with the slider it began on. x = 357 is 7 units into the track, less than half a step, which
    // means the lowest value.
    menu.mouse(357, ey + 100, true, model, MouseButton::left);
    menu.layout(model);
    // Rows 0 to 6 fill widgets 2 to 15. Row 7 has its label at 16, its slider at 17 and, as a
    // slider row, its value text at 18.
    EXPECT_EQ(menu.form.widgets[18].text, ui::tr("display.percent", {"25"}));
    // The text follows the knob at once, but the model keeps 175 until the release below.
    EXPECT_EQ(model.settings.edge_speed, 175);
    EXPECT_EQ(menu.mouse(357, ey + 100, false, model, MouseButton::left), DisplayMenu::changed);
    EXPECT_EQ(model.settings.edge_speed, 25);
    // The keys and close buttons.
    EXPECT_EQ(click(menu, model, {100, 720}, 1.0), DisplayMenu::open_keys);
    EXPECT_EQ(click(menu, model, {500, 720}, 1.0), DisplayMenu::close);
    // This point is on the panel but on none of the widgets that take clicks.
    EXPECT_EQ(click(menu, model, {30, 30}, 1.0), DisplayMenu::nothing);
}

// The menu divides pixels by its own scale: the same points in its units
// give the same results at any scale.
TEST(DisplayMenu, TheSamePointsAtEveryScale) {
    // The order matters: the second click leaves full screen again, since the size row would
    // refuse the third click otherwise. The clicks build on each other in one model, which is
    // compared as a whole at the end.
    const std::vector<Click> clicks = {
        {484, 64 + 16},                                // full screen
        {484, 64 + 16},                                // and back
        {484, 64 + 36 + 16},                           // the next size
        {484, 64 + 36 * 2 + 16, MouseButton::right},   // interface size back
        {436, 64 + 36 * 7 + 16},                       // edge speed 175
        {384, 64 + 36 * 14 + 16},                      // autosave at a sixth: 5 minutes
        {484, 64 + 36 * 11 + 16, MouseButton::right},  // event speed back
        {100, 720},                                    // keys
        {500, 720},                                    // close
        {700, 20},                                     // outside
    };
    std::vector<std::vector<std::uint8_t>> results;
    std::vector<DisplayModel> models;
    for (const double scale : {1.0, 1.5}) {
        DisplayMenu menu(menu_style());
        // Has to be set before the first click, as mouse() gets pixels and needs the scale to find
        // the widget.
        menu.form.scale = scale;
        DisplayModel model = sample_model();
        std::vector<std::uint8_t> got;
        for (const Click& c : clicks) got.push_back(click(menu, model, c, scale));
        results.push_back(got);
        models.push_back(model);
        // It draws at its own scale too.
        const auto items = menu.draw(model, {});
        // The width is the difference of two converted edges, as edges are what get turned into
        // pixels: 960 at scale 1.5.
        EXPECT_EQ(items.at(0).w, ui::to_pixels(640, scale) - ui::to_pixels(0, scale));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(models[0], models[1]);
    // The codes are 1 for changed, 3 for open_keys, 2 for close and 0 for nothing.
    EXPECT_EQ(results[0], (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 1, 3, 2, 0}));
    EXPECT_EQ(models[0].settings.edge_speed, 175);
    EXPECT_EQ(models[0].settings.autosave, 5);
    EXPECT_EQ(models[0].settings.window, (WindowSize{1600, 900}));
}

}  // namespace
}  // namespace tavro::app
