/*
 * Checks the blueprint window from three sides: the wording of a building bill, the exact list of
 * widgets a model is laid out into, and the answers to mouse presses and releases. The form and
 * click tests share one sample model, and their numbers belong together: the click points only
 * make sense against the rectangles listed in the widget test, so moving a widget means changing
 * both tables. Texts are compared byte for byte, no-break spaces included.
 */
#include "app/hud/blueprint_window.h"

#include <gtest/gtest.h>

#include "ui/catalogue.h"

namespace {

using tavro::app::BlueprintModel;
using tavro::app::BlueprintWindow;
using Result = BlueprintWindow::Result;
using WidgetKind = tavro::ui::Form::Widget::Kind;
using FormTone = tavro::ui::Form::Tone;
namespace ts = tavro::sim;

// A single byte of value 160, the no-break space of Latin-1. In UTF-8 the same character takes two
// bytes, so the expected texts hold for a single-byte encoding.
const std::string kNoBreakSpace(1, static_cast<char>(160));

// Each part of the bill keeps together; only ", " may break.
TEST(BlueprintBill, PartsInOrderRoundedUpToWholeTons) {
    // The bill's fields run tools, wood, bricks, cannons, gold, but the text puts gold first and
    // shows it even at 0 or below. Goods at 0 are left out; the others are divided by 32 and
    // rounded up, so 32 gives 1, 33 gives 2 and a single unit still gives 1. Cannons carry no "t".
    // The largest value must give 2^32 / 32 = 134217728; adding 31 in 32 bits before dividing
    // would wrap round to 0.
    const struct {
        ts::BuildBill bill;
        std::string text;
    } cases[] = {
        {{0, 0, 0, 0, 0}, "0" + kNoBreakSpace + "gold"},
        {{32, 0, 0, 0, 150},
         "150" + kNoBreakSpace + "gold, 1" + kNoBreakSpace + "t" + kNoBreakSpace + "tools"},
        {{33, 0, 0, 0, 5}, "5" + kNoBreakSpace + "gold, 2" + kNoBreakSpace + "t" + kNoBreakSpace + "tools"},
        {{0, 64, 0, 1, 20},
         "20" + kNoBreakSpace + "gold, 2" + kNoBreakSpace + "t" + kNoBreakSpace + "wood, 1" + kNoBreakSpace +
             "cannons"},
        {{1, 2, 3, 4, -7},
         "-7" + kNoBreakSpace + "gold, 1" + kNoBreakSpace + "t" + kNoBreakSpace + "tools, 1" + kNoBreakSpace +
             "t" + kNoBreakSpace + "wood, 1" + kNoBreakSpace + "t" + kNoBreakSpace + "bricks, 1" +
             kNoBreakSpace + "cannons"},
        {{0xFFFFFFFFu, 0, 0, 0, 0},
         "0" + kNoBreakSpace + "gold, 134217728" + kNoBreakSpace + "t" + kNoBreakSpace + "tools"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BlueprintWindow::bill_text(c.bill), c.text);
    }
}

BlueprintModel blueprint_sample() {
    BlueprintModel model;
    model.shown = true;
    model.name = "Farm";
    model.city = "Harbour";
    // The two bills use different goods, tools here and wood for the city, so a form that swapped
    // them would show the wrong texts: 64 / 32 = 2 t of tools against 96 / 32 = 3 t of wood.
    model.bill = {64, 0, 0, 0, 200};
    model.count = 3;
    model.city_bill = {0, 96, 0, 0, 600};
    model.automatic = true;
    return model;
}

// The widgets, their ids, places and texts.
TEST(BlueprintWindowForm, ItsWidgets) {
    BlueprintWindow window;
    window.layout(blueprint_sample());
    // The order matters, since the loop compares by index. The tone is compared for labels and
    // paragraphs only; in the other rows it just fills the field.
    const struct {
        WidgetKind kind;
        std::int32_t id;
        tavro::ui::Rect rect;
        std::string text;
        FormTone tone;
    } expected[] = {
        {WidgetKind::panel, -1, {0, 0, 420, 386}, "", FormTone::normal},
        {WidgetKind::label, -1, {16, 8, 248, 34}, "Blueprint", FormTone::highlight},
        {WidgetKind::button, 1, {274, 8, 130, 34}, "Close", FormTone::normal},
        {WidgetKind::label, -1, {16, 48, 388, 28}, "Farm", FormTone::normal},
        {WidgetKind::paragraph,
         -1,
         {16, 78, 388, 44},
         "Costs: 200" + kNoBreakSpace + "gold, 2" + kNoBreakSpace + "t" + kNoBreakSpace + "tools",
         FormTone::muted},
        {WidgetKind::button, 2, {16, 126, 388, 34}, "Build", FormTone::normal},
        {WidgetKind::label, -1, {16, 172, 388, 28}, "All 3 in Harbour", FormTone::normal},
        {WidgetKind::paragraph,
         -1,
         {16, 198, 388, 44},
         "600" + kNoBreakSpace + "gold, 3" + kNoBreakSpace + "t" + kNoBreakSpace + "wood",
         FormTone::muted},
        {WidgetKind::button, 3, {16, 246, 388, 34}, "Build all in this city", FormTone::normal},
        {WidgetKind::check, 4, {16, 288, 388, 34}, "City builds them when it can pay", FormTone::normal},
        {WidgetKind::button, 5, {16, 336, 388, 34}, "Remove blueprint", FormTone::normal},
    };
    const auto& widgets = window.form.widgets;
    ASSERT_EQ(widgets.size(), std::size(expected));
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& w = widgets[i];
        EXPECT_EQ(w.kind, expected[i].kind);
        // Any negative id counts as "no number", so the form is not tied to -1 itself.
        EXPECT_EQ(w.id < 0 ? -1 : w.id, expected[i].id);
        EXPECT_EQ(w.rect, expected[i].rect);
        EXPECT_EQ(w.text, expected[i].text);
        if (w.kind == WidgetKind::label || w.kind == WidgetKind::paragraph) {
            EXPECT_EQ(w.tone, expected[i].tone);
            EXPECT_EQ(w.align, tavro::ui::Align::left);
        }
        if (w.kind == WidgetKind::paragraph) {
            EXPECT_EQ(w.line_height, 22);
            EXPECT_EQ(w.detail, "");
        }
        if (w.kind == WidgetKind::button || w.kind == WidgetKind::check) {
            EXPECT_TRUE(w.enabled);
        }
        if (w.kind == WidgetKind::button) {
            EXPECT_FALSE(w.on);
        }
    }
    // Index 9 is the check box, the one widget whose state comes from the model's automatic flag.
    EXPECT_TRUE(widgets[9].on) << "the city builds by itself";

    // A building in no build menu category shows an empty name line; the
    // rest stays.
    BlueprintModel nameless = blueprint_sample();
    nameless.name.clear();
    // A second window keeps the first one's form intact, as widgets still refers to it for the
    // comparison below.
    BlueprintWindow other;
    other.layout(nameless);
    ASSERT_EQ(other.form.widgets.size(), widgets.size());
    EXPECT_EQ(other.form.widgets[3].text, "");
    EXPECT_EQ(other.form.widgets[4].text, widgets[4].text);
    EXPECT_FALSE(other.draw(nameless, {}).empty());
}

// A press and release on a button or the check box answers its number;
// labels, the panel and the outside answer nothing.
TEST(BlueprintWindowForm, ClicksAnswerTheWidgetsNumber) {
    const struct {
        std::int32_t x, y;
        Result result;
    } cases[] = {
        {300, 20, Result::close},      {100, 140, Result::build},  {100, 260, Result::build_city},
        {100, 300, Result::automatic}, {100, 350, Result::remove}, {100, 60, Result::none},
        {100, 100, Result::none},      {10, 380, Result::none},    {500, 20, Result::none},
        {-5, 140, Result::none},
    };
    const BlueprintModel model = blueprint_sample();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The window is new for each point and is not laid out by the test, so mouse has to find
        // the widgets from the model passed with it.
        BlueprintWindow window;
        EXPECT_EQ(window.mouse(c.x, c.y, true, model), Result::none) << "the press alone";
        EXPECT_EQ(window.mouse(c.x, c.y, false, model), c.result);
    }
    // Released off the pressed button: nothing.
    BlueprintWindow window;
    (void)window.mouse(100, 140, true, model);
    // The release lands on "Remove blueprint" after a press on "Build"; neither may answer, or
    // sliding off a button could still remove something.
    EXPECT_EQ(window.mouse(100, 350, false, model), Result::none);
}

}  // namespace
