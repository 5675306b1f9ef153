#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/model_builder.h"
#include "tests/app/editor_panel/settings_models.h"
#include "ui/catalogue.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using SettingsPage = tapp::EditorPanel::Page;
using SettingsKind = tapp::EditorRequest::Kind;
using SettingsTone = tui::Form::Tone;
using tavro_test::editor_panel::ModelBuilder;
using tavro_test::editor_panel::probe;
using tavro_test::editor_panel::settings_random;
using tavro_test::editor_panel::settings_rules;

// A screen whose wide dialog has a content area of 930 × 438 units: nine
// grid rows a column.
constexpr std::int32_t kSettingsScreenW = 1024;
constexpr std::int32_t kSettingsScreenH = 520;

tapp::EditorPanel settings_dialog(SettingsPage page, std::int32_t w = kSettingsScreenW,
                                  std::int32_t h = kSettingsScreenH) {
    tapp::EditorPanel panel;
    panel.screen_width = w;
    panel.screen_height = h;
    panel.side_left = w - 224;
    panel.page = page;
    return panel;
}

// The side column without a screen: left 12, width 256, top 0.
tapp::EditorPanel settings_column(SettingsPage page, std::int32_t height) {
    tapp::EditorPanel panel;
    panel.height = height;
    panel.page = page;
    return panel;
}

tapp::EditorModel settings_model(std::size_t rules, bool own, bool original = false, bool plan = true,
                                 std::size_t random = 0) {
    ModelBuilder builder;
    builder.plan(plan);
    settings_rules(builder, rules, own, original);
    settings_random(builder, random);
    return builder.build();
}

// The dialog's content area, as the frame gives it to the page.
tui::Rect settings_area(const tapp::EditorPanel& panel) {
    const tui::Rect frame = panel.dialog_rect();
    return {frame.x + 18, frame.y + 8, frame.w - 36, frame.h - 16};
}

std::vector<std::int32_t> settings_row_ids(const tui::Form& form) {
    std::vector<std::int32_t> ids;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.id >= 100 && w.id <= 119) ids.push_back(w.id);
    }
    return ids;
}

const tui::Form::Widget* settings_tip(const tui::Form& form) {
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::tooltip) return &w;
    }
    return nullptr;
}

// The label laid out at the left of a grid entry's button, or above a
// narrow row's button.
const tui::Form::Widget* settings_label_of(const tui::Form& form, std::int32_t id) {
    const tui::Form::Widget* button = tavro_test::editor_panel::widget(form, id);
    if (button == nullptr) return nullptr;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind != tui::Form::Widget::Kind::label) continue;
        const bool left_of = w.rect.y == button->rect.y && w.rect.x < button->rect.x &&
                             w.rect.x + w.rect.w + 6 >= button->rect.x &&
                             w.rect.x + w.rect.w <= button->rect.x;
        const bool above = w.rect.y + w.rect.h == button->rect.y && w.rect.x == button->rect.x;
        if (left_of || above) return &w;
    }
    return nullptr;
}

}  // namespace

// Rule rows can be changed only while the map has rules of its own and the
// row is in use; "Original" is drawn selected only for own rules that
// equal Halvoria's. The narrow page and the grid agree.
TEST(EditorSettingsPages, RuleRowsAndSourceButtonsFollowTheModel) {
    struct Case {
        const char* label;
        bool own;
        bool original;
        const char* source;
        bool original_on;
    };
    const Case cases[] = {
        {"the player's rules", false, false, "editor.rules.players", false},
        {"the player's rules, flagged original", false, true, "editor.rules.players", false},
        {"own rules", true, false, "editor.rules.own", false},
        {"own rules equal to Halvoria's", true, true, "editor.rules.own", true},
    };
    for (const Case& c : cases) {
        const tapp::EditorModel model = settings_model(9, c.own, c.original);
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (wide ? ", grid" : ", narrow"));
            tapp::EditorPanel panel =
                wide ? settings_dialog(SettingsPage::rules) : settings_column(SettingsPage::rules, 1000);
            panel.layout(model);
            EXPECT_EQ(probe(panel.form, 166).text, tui::tr(c.source));
            EXPECT_TRUE(probe(panel.form, 166).enabled);
            EXPECT_EQ(probe(panel.form, 167).selected, c.original_on);
            EXPECT_FALSE(probe(panel.form, 168).selected);
            ASSERT_EQ(settings_row_ids(panel.form).size(), 9u);
            for (std::int32_t i = 0; i < 9; ++i) {
                const bool active = c.own && i % 3 != 1;
                const auto button = probe(panel.form, 100 + i);
                EXPECT_EQ(button.text, "Value " + std::to_string(i + 1)) << i;
                EXPECT_EQ(button.enabled, active) << i;
                const tui::Form::Widget* label = settings_label_of(panel.form, 100 + i);
                ASSERT_NE(label, nullptr) << i;
                EXPECT_EQ(label->text, "Rule " + std::to_string(i + 1));
                EXPECT_EQ(label->tone, active ? SettingsTone::normal : SettingsTone::muted) << i;
            }
        }
    }
}

// Without an island plan the random-elements button is disabled and a
// pending random page shows the rules, narrow or as the grid.
TEST(EditorSettingsPages, WithoutAPlanTheRandomPageShowsTheRules) {
    for (const bool plan : {false, true}) {
        const tapp::EditorModel model = settings_model(3, true, false, plan, 4);
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(plan ? "plan" : "no plan") + (wide ? ", grid" : ", narrow"));
            tapp::EditorPanel rules =
                wide ? settings_dialog(SettingsPage::rules) : settings_column(SettingsPage::rules, 600);
            rules.layout(model);
            EXPECT_EQ(probe(rules.form, 169).enabled, plan);

            tapp::EditorPanel random =
                wide ? settings_dialog(SettingsPage::random) : settings_column(SettingsPage::random, 600);
            random.layout(model);
            EXPECT_EQ(random.page, plan ? SettingsPage::random : SettingsPage::rules);
            EXPECT_EQ(probe(random.form, 166).found, !plan);
            EXPECT_EQ(probe(random.form, 100).text,
                      plan ? tui::tr("editor.random.value", {"0", "0"}) : std::string("Value 1"));
            // The press of 169 opens the random page only with a plan.
            tapp::EditorPanel press = settings_column(SettingsPage::rules, 600);
            press.scroll = 2;
            EXPECT_FALSE(press.press(169, model, true));
            EXPECT_EQ(press.page, plan ? SettingsPage::random : SettingsPage::rules);
            EXPECT_EQ(press.scroll, plan ? 0u : 2u);
        }
    }
}

// The narrow pages' geometry in the side column: rows of 50 units under
// the head, paging under the rows, and the foot's buttons; a short page
// still shows one row and moves its foot under it.
TEST(EditorSettingsPages, NarrowPagesLayOutRowsPagingAndFoot) {
    const tapp::EditorModel model = settings_model(9, true, false, true, 9);
    struct Case {
        SettingsPage page;
        std::int32_t height;
        std::uint64_t rows_shown;
        std::int32_t first_button_y;
        std::int32_t paging_y;
        std::vector<std::int32_t> foot;  // ids at paging_y + 36, + 72
    };
    const Case cases[] = {
        {SettingsPage::rules, 400, 3, 160, 324, {20}},
        {SettingsPage::rules, 100, 1, 160, 194, {20}},
        {SettingsPage::random, 400, 4, 96, 288, {171, 170}},
        {SettingsPage::random, 120, 1, 96, 130, {171, 170}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.page)) + " at height " + std::to_string(c.height));
        tapp::EditorPanel panel = settings_column(c.page, c.height);
        panel.layout(model);
        EXPECT_EQ(panel.rows_shown, c.rows_shown);
        EXPECT_EQ(settings_row_ids(panel.form).size(), c.rows_shown);
        EXPECT_EQ(probe(panel.form, 100).rect, (tui::Rect{12, c.first_button_y, 256, 30}));
        if (c.rows_shown > 1) {
            EXPECT_EQ(probe(panel.form, 101).rect.y, c.first_button_y + 50);
        }
        EXPECT_EQ(probe(panel.form, 18).rect, (tui::Rect{12, c.paging_y, 125, 30}));
        EXPECT_EQ(probe(panel.form, 19).rect, (tui::Rect{143, c.paging_y, 125, 30}));
        EXPECT_FALSE(probe(panel.form, 18).enabled);
        EXPECT_TRUE(probe(panel.form, 19).enabled);
        for (std::size_t k = 0; k < c.foot.size(); ++k) {
            EXPECT_EQ(probe(panel.form, c.foot[k]).rect,
                      (tui::Rect{12, c.paging_y + 36 * static_cast<std::int32_t>(k + 1), 256, 30}));
        }
        // Forward to the last page, where More is disabled and a scroll
        // beyond it is brought back to that page's first row.
        const std::uint64_t last = 8 - 8 % c.rows_shown;
        panel.scroll = 1000;
        panel.layout(model);
        EXPECT_EQ(panel.scroll, last);
        EXPECT_FALSE(probe(panel.form, 19).enabled);
        EXPECT_TRUE(probe(panel.form, 18).enabled);
    }
    // The random rows show their counts, always enabled, under the note.
    tapp::EditorPanel random = settings_column(SettingsPage::random, 400);
    random.scroll = 4;
    random.layout(model);
    EXPECT_EQ(probe(random.form, 100).text, tui::tr("editor.random.value", {"4", "8"}));
    EXPECT_TRUE(probe(random.form, 100).enabled);
    EXPECT_NE(tavro_test::editor_panel::widget_with(random.form, tui::Form::Widget::Kind::paragraph,
                                                    tui::tr("editor.random.note")),
              nullptr);
    // No rows: scroll 0, neither way enabled.
    tapp::EditorPanel empty = settings_column(SettingsPage::rules, 400);
    empty.scroll = 7;
    empty.layout(settings_model(0, true));
    EXPECT_EQ(empty.scroll, 0u);
    EXPECT_TRUE(settings_row_ids(empty.form).empty());
    EXPECT_FALSE(probe(empty.form, 19).enabled);
}

// Forty rules in a grid of nine rows a column page at 0, 18 and 36, two
// columns of each page's entries; the clamp keeps the last page at 36.
TEST(EditorSettingsPages, GridPagesFortyRulesByEighteen) {
    const tapp::EditorModel model = settings_model(40, true);
    tapp::EditorPanel panel = settings_dialog(SettingsPage::rules);
    panel.layout(model);
    const tui::Rect area = settings_area(panel);
    ASSERT_EQ(area.w, 930);
    ASSERT_EQ(area.h, 438);
    EXPECT_EQ(panel.rows_shown, 18u);
    const std::int32_t w = (area.w - 12) / 2;
    const std::int32_t at = w * 55 / 100;
    // Entry 0 heads the first column, entry 9 the second, 17 ends it.
    EXPECT_EQ(probe(panel.form, 100).rect, (tui::Rect{area.x + at, area.y + 76, w - at, 30}));
    EXPECT_EQ(probe(panel.form, 109).rect, (tui::Rect{area.x + w + 12 + at, area.y + 76, w - at, 30}));
    EXPECT_EQ(probe(panel.form, 117).rect.y, area.y + 76 + 8 * 34);
    const tui::Form::Widget* label = settings_label_of(panel.form, 109);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect, (tui::Rect{area.x + w + 12, area.y + 76, at - 6, 30}));
    // The head row: the source switch and three buttons c wide.
    const std::int32_t c = (area.w - 18) / 5;
    EXPECT_EQ(probe(panel.form, 166).rect, (tui::Rect{area.x, area.y + 36, area.w - 18 - 3 * c, 30}));
    EXPECT_EQ(probe(panel.form, 169).rect, (tui::Rect{area.x + area.w - c, area.y + 36, c, 30}));
    // The bottom row: paging, and Close at the right end.
    const std::int32_t q = (area.w - 18) / 4;
    const std::int32_t h = (q - 6) / 2;
    const std::int32_t b = area.y + area.h - 34;
    EXPECT_EQ(probe(panel.form, 18).rect, (tui::Rect{area.x, b, h, 30}));
    EXPECT_EQ(probe(panel.form, 19).rect, (tui::Rect{area.x + h + 6, b, q - h - 6, 30}));
    EXPECT_EQ(probe(panel.form, 20).rect, (tui::Rect{area.x + area.w - q, b, q, 30}));
    EXPECT_EQ(probe(panel.form, 20).text, tui::tr("editor.dialog.close"));

    struct Step {
        std::int32_t press;
        std::uint64_t scroll;
        std::size_t entries;
    };
    const Step steps[] = {{0, 0, 18}, {19, 18, 18}, {19, 36, 4}, {18, 18, 18}, {18, 0, 18}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        if (s.press != 0) {
            EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, s.press));
        }
        panel.layout(model);
        EXPECT_EQ(panel.scroll, s.scroll);
        EXPECT_EQ(settings_row_ids(panel.form).size(), s.entries);
        EXPECT_EQ(probe(panel.form, 100).text, "Value " + std::to_string(s.scroll + 1));
        EXPECT_EQ(probe(panel.form, 18).enabled, s.scroll > 0);
        EXPECT_EQ(probe(panel.form, 19).enabled, s.scroll < 36);
    }
    panel.scroll = 39;
    panel.layout(model);
    EXPECT_EQ(panel.scroll, 36u);

    // When all rows fit there is no paging; the random grid has its own
    // note, Back to the rules and the dice preview in the bottom row.
    const tapp::EditorModel few = settings_model(3, true, false, true, 5);
    tapp::EditorPanel random = settings_dialog(SettingsPage::random);
    random.layout(few);
    EXPECT_FALSE(probe(random.form, 18).found);
    EXPECT_FALSE(probe(random.form, 19).found);
    EXPECT_FALSE(probe(random.form, 166).found);
    EXPECT_EQ(probe(random.form, 170).rect, (tui::Rect{area.x + q + 6, b, q, 30}));
    EXPECT_EQ(probe(random.form, 171).rect, (tui::Rect{area.x + 2 * q + 12, b, q, 30}));
    EXPECT_EQ(settings_row_ids(random.form).size(), 5u);
    EXPECT_EQ(probe(random.form, 104).rect.y, area.y + 60 + 4 * 34);
    // A tall dialog shows at most twenty entries, ten a column.
    tapp::EditorPanel tall = settings_dialog(SettingsPage::rules, 1920, 1080);
    tall.layout(model);
    EXPECT_EQ(tall.rows_shown, 20u);
    EXPECT_EQ(probe(tall.form, 110).rect.y, probe(tall.form, 100).rect.y);
}

// The random grid's Back to the rules and Roll, pressed with the mouse.
TEST(EditorSettingsPages, RandomGridLeadsBackAndRolls) {
    const tapp::EditorModel model = settings_model(3, true, false, true, 30);
    tapp::EditorPanel panel = settings_dialog(SettingsPage::random);
    panel.layout(model);
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 19));
    EXPECT_EQ(panel.scroll, 18u);
    const auto roll = tavro_test::editor_panel::click(panel, model, 171);
    ASSERT_TRUE(roll.has_value());
    EXPECT_TRUE(roll->is(SettingsKind::dice_roll));
    EXPECT_EQ(panel.page, SettingsPage::random);
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 170));
    EXPECT_EQ(panel.page, SettingsPage::rules);
    EXPECT_EQ(panel.scroll, 0u);
}

// What each press of the pages asks for: the rules source by the model's
// state, a row's step by the mouse button, and nothing for a row beyond
// the list or a rule of the player's rules.
TEST(EditorSettingsPages, PressesAndTheirRequests) {
    struct Case {
        const char* label;
        SettingsPage page;
        bool own;
        std::uint64_t scroll;
        std::int32_t id;
        bool forward;
        std::optional<SettingsKind> kind;
        std::uint64_t index;
        std::uint32_t value;
    };
    using K = SettingsKind;
    const Case cases[] = {
        {"give up own rules", SettingsPage::rules, true, 0, 166, true, K::rules_source, 0, 0},
        {"take a copy of the player's", SettingsPage::rules, false, 0, 166, true, K::rules_source, 3, 0},
        {"a right click on the source", SettingsPage::rules, false, 0, 166, false, K::rules_source, 3, 0},
        {"Halvoria's rules", SettingsPage::rules, true, 0, 167, true, K::rules_source, 1, 0},
        {"the program's rules", SettingsPage::rules, false, 0, 168, true, K::rules_source, 2, 0},
        {"a rule stepped forward", SettingsPage::rules, true, 0, 102, true, K::rule, 2, 1},
        {"a rule stepped back", SettingsPage::rules, true, 3, 102, false, K::rule, 5, 0},
        {"the last rule", SettingsPage::rules, true, 6, 103, true, K::rule, 9, 1},
        {"past the last rule", SettingsPage::rules, true, 6, 104, true, std::nullopt, 0, 0},
        {"a rule of the player's rules", SettingsPage::rules, false, 0, 100, true, std::nullopt, 0, 0},
        {"a random count up", SettingsPage::random, false, 2, 101, true, K::random_count, 3, 1},
        {"a random count down", SettingsPage::random, true, 0, 100, false, K::random_count, 0, 0},
        {"past the last random row", SettingsPage::random, true, 0, 104, true, std::nullopt, 0, 0},
        {"a scroll past the list", SettingsPage::random, true, 99, 100, true, std::nullopt, 0, 0},
        {"the dice preview", SettingsPage::random, true, 0, 171, true, K::dice_roll, 0, 0},
        {"back to the plan", SettingsPage::document, true, 0, 172, true, K::dice_back, 0, 0},
        {"a row on another page", SettingsPage::document, true, 0, 100, true, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const tapp::EditorModel model = settings_model(10, c.own, false, true, 4);
        tapp::EditorPanel panel = settings_column(c.page, 400);
        panel.scroll = c.scroll;
        const auto result = panel.press(c.id, model, c.forward);
        ASSERT_EQ(result.has_value(), c.kind.has_value());
        if (!result) continue;
        EXPECT_TRUE(result->is(*c.kind));
        EXPECT_EQ(result->index, c.index);
        EXPECT_EQ(result->value, c.value);
        EXPECT_EQ(panel.page, c.page);
    }
}

// A tip shows only after the pointer has rested on one rule for more than
// 499,999,999 ns, not again after a click until another rule is hovered,
// never for a rule without a tip and never on the random grid.
TEST(EditorSettingsPages, TooltipWaitsForTheRestingPointer) {
    tapp::EditorModel model = settings_model(12, true);
    model.rules[4].tip.clear();
    std::uint64_t now = 7'000'000'000;
    tapp::EditorPanel panel = settings_dialog(SettingsPage::rules);
    panel.clock = [&now] { return now; };
    panel.layout(model);
    const auto move_to = [&](std::int32_t id) {
        const tui::Form::Widget* label = settings_label_of(panel.form, id);
        EXPECT_NE(label, nullptr);
        if (label != nullptr)
            panel.mouse(label->rect.x + 3, label->rect.y + 29, false, model, tui::MouseButton::left);
    };
    const auto tip_text = [&]() -> std::string {
        panel.layout(model);
        const tui::Form::Widget* tip = settings_tip(panel.form);
        return tip != nullptr ? tip->text : std::string("(none)");
    };

    move_to(100);
    EXPECT_EQ(panel.hover_text, "Tip 1");
    EXPECT_EQ(panel.hover_since, now);
    now += 499'999'999;
    EXPECT_EQ(tip_text(), "(none)");
    now += 1;
    EXPECT_EQ(tip_text(), "Tip 1");
    // The tip covers the entry's whole cell, label and button.
    const tui::Form::Widget* tip = settings_tip(panel.form);
    ASSERT_NE(tip, nullptr);
    const tui::Rect button = probe(panel.form, 100).rect;
    const tui::Rect area = settings_area(panel);
    EXPECT_EQ(tip->rect, (tui::Rect{area.x, button.y, (area.w - 12) / 2, 30}));

    // A click on the rule's button hides the tip for as long as it stays.
    const auto stepped = tavro_test::editor_panel::click(panel, model, 100);
    ASSERT_TRUE(stepped.has_value());
    EXPECT_TRUE(stepped->is(SettingsKind::rule));
    now += 5'000'000'000;
    EXPECT_EQ(tip_text(), "(none)");
    move_to(100);
    now += 1'000'000'000;
    EXPECT_EQ(tip_text(), "(none)");

    // Another rule starts the wait anew, and coming back does too.
    move_to(102);
    now += 500'000'000;
    EXPECT_EQ(tip_text(), "Tip 3");
    move_to(100);
    EXPECT_EQ(tip_text(), "(none)");
    now += 500'000'000;
    EXPECT_EQ(tip_text(), "Tip 1");

    // A rule without a tip clears the hover; so does the random grid.
    move_to(104);
    EXPECT_EQ(panel.hover_text, "");
    now += 900'000'000;
    EXPECT_EQ(tip_text(), "(none)");
    model.random = {{.label = "Random 1", .at_random = 1, .fixed = 0}};
    model.has_plan = true;
    move_to(102);
    panel.page = SettingsPage::random;
    now += 900'000'000;
    EXPECT_EQ(tip_text(), "(none)");
    EXPECT_EQ(panel.hover_text, "");
}
