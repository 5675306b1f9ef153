/*
 * Drives the editor panel without a window and checks its frame: which page is shown, where its
 * dialog lies, how pages are left and what a press does. Tests set public fields of the panel,
 * call layout with a model, then read the form's widgets through the probe helpers or send presses
 * by id, by helper click or by raw mouse position. A press changes the panel's own state, such as
 * page, scroll and focus, and may return a request for the host to carry out. Positions and
 * heights are compared as exact layout units, so a change of a margin or row height shows up here
 * as a changed number.
 */
#include "app/editor_panel/editor_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/model_builder.h"
#include "tests/ui/sample_font.h"
#include "ui/catalogue.h"
#include "ui/text_wrap.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using FramePage = tapp::EditorPanel::Page;
using FrameKind = tapp::EditorRequest::Kind;
using tavro_test::editor_panel::ModelBuilder;

// A panel on a screen of that size in layout units, the side column at its
// right edge.
tapp::EditorPanel panel_on(std::int32_t w, std::int32_t h, FramePage page) {
    // Nothing is laid out yet: the form has no widgets for the page until layout runs, so a test
    // that reads widgets or the dialog's rectangle has to lay the panel out first.
    tapp::EditorPanel panel;
    panel.screen_width = w;
    panel.screen_height = h;
    panel.side_left = w - 280;
    panel.page = page;
    return panel;
}

// An empty optional counts as no match, so the result of a click can be passed in directly without
// a check before it.
bool request_is(const std::optional<tapp::EditorRequest>& r, FrameKind kind) {
    return r.has_value() && r->is(kind);
}

}  // namespace

// One row per page: how the page is shown and left, as the Part's page
// table gives it. The height is the dialog's on a screen large enough for
// it, with the heights the model decides for an empty model.
TEST(EditorPanelFrame, PageTable) {
    // Width and height are compared for dialog rows alone, and escape for rows with text set; in
    // the other rows these fields are fillers and a wrong value there would go unnoticed.
    struct Row {
        FramePage page;
        bool dialog;
        std::int32_t width;  // 0 for the side column
        std::int32_t height;
        bool narrow;
        FramePage escape;
        bool text;
        bool stays;
    };
    using P = FramePage;
    // The position of a row is the number of its page, which the loop checks. A page inserted in
    // the middle of the enumeration needs its row at the same place, not at the end.
    const Row rows[] = {
        {P::document, false, 0, 0, false, P::document, false, false},
        {P::new_map, false, 0, 0, false, P::document, false, true},
        {P::open, false, 0, 0, false, P::document, false, true},
        {P::save, false, 0, 0, false, P::document, true, true},
        {P::selection, false, 0, 0, false, P::document, false, false},
        {P::view, false, 0, 0, false, P::document, false, false},
        {P::check, true, 560, 104, false, P::document, false, false},
        {P::islands, false, 0, 0, false, P::document, false, false},
        {P::world_size, true, 560, 440, false, P::document, false, false},
        {P::fertility, false, 0, 0, false, P::document, false, false},
        {P::open_island, false, 0, 0, false, P::document, false, false},
        {P::terrain, false, 0, 0, false, P::document, false, false},
        {P::objects, false, 0, 0, false, P::document, false, false},
        {P::city_name, false, 0, 0, false, P::selection, true, true},
        {P::city_goods, false, 0, 0, false, P::document, false, false},
        {P::city_trade, false, 0, 0, false, P::document, false, false},
        {P::city_ware, false, 0, 0, false, P::document, false, false},
        {P::ship_cargo, false, 0, 0, false, P::document, false, false},
        {P::ship_route, false, 0, 0, false, P::document, false, false},
        {P::players, true, 980, 620, true, P::document, false, false},
        {P::player_name, true, 560, 230, false, P::players, true, true},
        {P::relations, true, 980, 620, true, P::document, false, false},
        {P::rules, true, 980, 620, true, P::document, false, false},
        {P::random, true, 980, 620, true, P::document, false, false},
        {P::goals, true, 980, 620, false, P::document, false, false},
        {P::goal_text, true, 560, 330, false, P::goals, true, true},
        {P::scenario, true, 560, 470, false, P::document, false, false},
        {P::scenario_text, true, 560, 330, false, P::scenario, true, true},
        {P::find, false, 0, 0, false, P::document, true, false},
        {P::markers, false, 0, 0, false, P::document, false, true},
        {P::marker_name, false, 0, 0, false, P::markers, true, true},
        {P::script, true, 560, 400, false, P::document, false, false},
        {P::open_script, true, 560, 176, false, P::document, false, false},
        {P::packages, true, 560, 206, false, P::document, false, false},
        {P::package_save, true, 560, 360, false, P::scenario, true, false},
        {P::campaign, true, 560, 180, false, P::document, true, false},
        {P::neutrals, true, 980, 620, true, P::document, false, false},
        {P::sound, false, 0, 0, false, P::document, false, false},
        {P::test_as, false, 0, 0, false, P::document, false, false},
    };
    // A page added without a row stops the test here, before rows and pages are compared out of
    // step.
    ASSERT_EQ(std::size(rows), tapp::EditorPanel::kPageCount);
    const tapp::EditorModel model;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(static_cast<int>(row.page));
        ASSERT_EQ(static_cast<std::size_t>(row.page), i);
        // 2000 units leave 2000 - 66 = 1934 for a dialog's height, so the tallest one here, 620,
        // is not cut down by the screen.
        tapp::EditorPanel panel = panel_on(2000, 2000, row.page);
        panel.layout(model);
        EXPECT_EQ(panel.dialog(), row.dialog);
        if (row.dialog) {
            EXPECT_EQ(panel.dialog_rect().w, row.width);
            // No dialog is lower than 200. The check page's 104, the script list's 176 and the
            // campaign's 180 are the heights their content asks for, and all three give a dialog
            // of 200.
            EXPECT_EQ(panel.dialog_rect().h, std::max(200, row.height));
        }
        const tapp::EditorPanel::PageInfo* info = tapp::EditorPanel::page_info(row.page);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->narrow, row.narrow);
        EXPECT_EQ(info->text, row.text);
        // The page that escape leads to is compared for pages with a text field; elsewhere the
        // table's escape entry is left unchecked.
        if (row.text) {
            EXPECT_EQ(info->escape, row.escape);
        }
        // The pages that stay keep showing when the selection changes; on a
        // panel not laid out yet, as a page that needs a selected object
        // turns to the selection page in its layout.
        tapp::EditorPanel unshown = panel_on(2000, 2000, row.page);
        // show_selection returns true when it turned the panel to the selection page, so a page
        // that stays is one where it returns false. The selection page itself returns true and
        // remains where it is.
        EXPECT_EQ(!unshown.show_selection(), row.stays);
        EXPECT_EQ(unshown.page, row.stays ? row.page : P::selection);
    }
    // The 39 pages are numbered 0 to 38, so 39 is the first value without an entry. The lookup
    // must answer it with null rather than read past the table.
    EXPECT_EQ(tapp::EditorPanel::page_info(static_cast<FramePage>(39)), nullptr);
}

// Every page lays out its heading and a way back: the 33 pages still to
// come their back button, the map's own pages their cancel button; a page
// value past the last lays out nothing beyond the frame.
TEST(EditorPanelFrame, EveryPageHasItsHeading) {
    const tapp::EditorModel model;
    for (std::size_t i = 0; i < tapp::EditorPanel::kPageCount; ++i) {
        SCOPED_TRACE(i);
        tapp::EditorPanel panel = panel_on(1024, 768, static_cast<FramePage>(i));
        panel.layout(model);
        const tapp::EditorPanel::PageInfo* info = tapp::EditorPanel::page_info(panel.page);
        // The objects page is headed by its tool's title.
        const std::string key = panel.page == FramePage::objects ? "editor.tool.build"
                                : *info->title != '\0'           ? info->title
                                                                 : "editor.title";
        // The label is looked up by its translated text, so the test holds for whichever language
        // the catalogue has loaded.
        EXPECT_NE(
            tavro_test::editor_panel::widget_with(panel.form, tui::Form::Widget::Kind::label, tui::tr(key)),
            nullptr);
        // The way back has a different id on some pages: 10 cancels the three map pages, 21
        // returns to the islands, 266 to the script page, 271 to the scenario, and 20 is the
        // common back button.
        const std::int32_t back =
            panel.page == FramePage::new_map || panel.page == FramePage::open || panel.page == FramePage::save
                ? 10
            : panel.page == FramePage::open_island ? 21
            : panel.page == FramePage::open_script ? 266
            // The package pages go back to the scenario page.
            : panel.page == FramePage::packages || panel.page == FramePage::package_save ? 271
                                                                                         : 20;
        // The document page is where the others lead back to, so it has no way back to look for.
        if (panel.page != FramePage::document) {
            EXPECT_TRUE(tavro_test::editor_panel::probe(panel.form, back).enabled);
        }
    }
    // 40 lies past the last page, 38. The layout must cope with a page number that has no entry in
    // the page table, and leaves a single widget, the panel's frame.
    tapp::EditorPanel beyond = panel_on(1024, 768, static_cast<FramePage>(40));
    beyond.layout(model);
    ASSERT_EQ(beyond.form.widgets.size(), 1u);
    EXPECT_EQ(beyond.form.widgets[0].kind, tui::Form::Widget::Kind::panel);
}

TEST(EditorPanelFrame, DialogPlacement) {
    // A tiny screen: the wide dialog shrinks to its least, and the narrow
    // variant is laid out inside it.
    tapp::EditorPanel small = panel_on(300, 200, FramePage::rules);
    small.side_left = 20;
    const tapp::EditorModel model;
    small.layout(model);
    // The dialog's rectangle is measured from the left edge of the side column, not from the
    // screen's, which is why side_left is subtracted in the expected x.
    const tui::Rect f = small.dialog_rect();
    EXPECT_EQ(f.w, 280);
    EXPECT_EQ(f.h, 200);
    // Worked out: 300 - 58 - 280 is -38, half of it -19, then + 50 - 20 gives 11. The negative
    // half shows that the dialog is wider than the space it is centred in and keeps its least
    // width all the same.
    EXPECT_EQ(f.x, (300 - 58 - 280) / 2 + 50 - 20);
    // The same for the height: 200 - 66 - 200 is -66, half of it -33, and + 34 puts the top at 1.
    EXPECT_EQ(f.y, (200 - 66 - 200) / 2 + 34);
    const auto title = tavro_test::editor_panel::widget_with(small.form, tui::Form::Widget::Kind::label,
                                                             tui::tr("editor.rules.title"));
    ASSERT_NE(title, nullptr);
    // The content is inset by 18 on both sides, so the title is 280 - 36 = 244 wide and starts at
    // x 29; 8 + 6 below the dialog's top of 1 puts it at y 15.
    EXPECT_EQ(title->rect, (tui::Rect{f.x + 18, f.y + 8 + 6, 244, 28}));
    // The content area comes back after the dialog's layout.
    EXPECT_EQ(small.left, 12);
    EXPECT_EQ(small.width, 256);

    tapp::EditorPanel big = panel_on(1920, 1080, FramePage::rules);
    big.side_left = 1640;
    big.layout(model);
    // With room to spare the dialog has its full 980 by 620. Its x is (1920 - 58 - 980) / 2 + 50 -
    // 1640 = -1149, negative because it lies left of the side column, and its y is (1080 - 66 -
    // 620) / 2 + 34 = 231.
    EXPECT_EQ(big.dialog_rect(), (tui::Rect{-1149, 231, 980, 620}));
    // The frame is the first widget of the form, so it is drawn beneath the content added after
    // it.
    EXPECT_EQ(big.form.widgets[0].rect, big.dialog_rect());
}

TEST(EditorPanelFrame, DialogHeightsFollowTheModel) {
    struct Case {
        const char* label;
        FramePage page;
        ModelBuilder model;
        // A pointer to the member names the height field that belongs to the case's page, so one
        // loop can check the four different fields.
        std::int32_t tapp::EditorPanel::*member;
        std::int32_t height;
    };
    // The check list starts from 104 and adds each line: the heading's 42 and 2 * 20 + 10 = 50 for
    // the 100 characters make 196. The script list is 132 plus 24 a row: five rows, as many as
    // three files and two group names, give 252, and the rows stop at twelve, 12 * 24 = 288.
    const Case cases[] = {
        {"check without lines", FramePage::check, ModelBuilder{}, &tapp::EditorPanel::check_height, 104},
        {"check with a heading and a line", FramePage::check,
         std::move(ModelBuilder{}.check_line("Islands", 0).check_line(std::string(100, 'x'), 2)),
         &tapp::EditorPanel::check_height, 104 + 42 + 50},
        {"script files in groups A, A, B", FramePage::open_script,
         std::move(ModelBuilder{}.files({{"A", 2}, {"B", 1}})), &tapp::EditorPanel::script_files_height, 252},
        {"no script files", FramePage::open_script, ModelBuilder{}, &tapp::EditorPanel::script_files_height,
         176},
        {"twenty files are twelve rows", FramePage::open_script, std::move(ModelBuilder{}.files({{"A", 20}})),
         &tapp::EditorPanel::script_files_height, 132 + 288},
        {"no packages", FramePage::packages, ModelBuilder{}, &tapp::EditorPanel::packages_height, 206},
        {"twenty packages", FramePage::packages, std::move(ModelBuilder{}.required_packages(20)),
         &tapp::EditorPanel::packages_height, 470},
        {"campaign of a package scenario", FramePage::campaign,
         std::move(ModelBuilder{}.package(0, "north.sea", "sea")), &tapp::EditorPanel::campaign_height, 430},
        {"campaign of another map", FramePage::campaign, ModelBuilder{}, &tapp::EditorPanel::campaign_height,
         180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = panel_on(2000, 2000, c.page);
        // The layout works the heights out from the model and stores them in the panel, so the
        // fields are read after it and not before.
        panel.layout(c.model.model);
        EXPECT_EQ(panel.*c.member, c.height);
        // The stored height is what the content needs, while the dialog applies the least height
        // of 200 on top of it: the check case with 196 is shown 200 high.
        EXPECT_EQ(panel.dialog_rect().h, std::max(200, c.height));
    }
    // The screen rule: a short check list still makes a dialog 200 high,
    // a long one no higher than the screen leaves.
    tapp::EditorPanel shown = panel_on(1024, 768, FramePage::check);
    shown.layout(tapp::EditorModel{});
    // An empty check list asks for 104 and is raised to 200.
    EXPECT_EQ(shown.dialog_rect().h, 200);
    ModelBuilder many;
    for (int i = 0; i < 40; ++i) many.check_line("line", 1);
    // The same panel is laid out a second time, so the height has to be taken afresh from the new
    // model and not kept from the short list before it.
    shown.layout(many.model);
    // Even at 30 a line the forty lines need 1200, far more than the 768 - 66 = 702 that the
    // screen leaves, so the dialog is cut to 702.
    EXPECT_EQ(shown.dialog_rect().h, 768 - 66);
}

TEST(EditorPanelFrame, CheckLineHeight) {
    // Without a font the number of lines is estimated from the length of the text and the width. A
    // line of text adds 20 and the entry 10 more, and the count is held between one and eight.
    tapp::EditorPanel panel;
    tapp::EditorCheckLine line;
    line.kind = tapp::EditorCheckLine::warning;
    line.text = std::string(1000, 'a');
    // 1000 characters at 64 a line would be 16 lines; the cap of eight gives 8 * 20 + 10 = 170.
    EXPECT_EQ(panel.check_line_h(line, 516), 170);  // 64 a line, 16 lines, capped at 8
    line.text = std::string(130, 'a');
    // 130 characters fill two lines of 64 and leave two over, so a third line is counted and not
    // rounded away.
    EXPECT_EQ(panel.check_line_h(line, 516), 3 * 20 + 10);
    line.text.clear();
    // An empty text still takes the height of one line, 20 + 10, so that its row does not
    // collapse.
    EXPECT_EQ(panel.check_line_h(line, 516), 30);
    line.text = std::string(30, 'a');
    EXPECT_EQ(panel.check_line_h(line, 40), 2 * 20 + 10);  // at least 20 characters a line
    tapp::EditorCheckLine heading;
    heading.text = std::string(1000, 'a');
    // A line whose kind is left at its default is a heading. It has a fixed height of 42, however
    // long its text.
    EXPECT_EQ(panel.check_line_h(heading, 516), 42);

    // With a font the lines are wrapped as they are drawn.
    panel.font = &tavro_test::ui::sample_font(0);
    // The line keeps its kind, warning, from above; a heading would give 42 with or without a
    // font.
    line.text = "The island has no room for a harbour on its coast, and no city can be founded there";
    // The text is wrapped 16 units narrower than the row, the width the panel itself has to use.
    // Wrapping at the full 200 could give a line fewer and a row too low for its text.
    const std::size_t wrapped = tui::wrap_text(*panel.font, line.text, 200 - 16).size();
    // These two bounds keep the next comparison meaningful: the text must really wrap, and must
    // stay within eight lines, as the expected height leaves the cap out.
    ASSERT_GT(wrapped, 1u);
    ASSERT_LE(wrapped, 8u);
    EXPECT_EQ(panel.check_line_h(line, 200), static_cast<std::int32_t>(wrapped) * 20 + 10);
}

// A press begun on one page is not released as a click on the next.
TEST(EditorPanelFrame, PageChangeDropsAHeldPress) {
    const tapp::EditorModel model;
    tapp::EditorPanel panel = panel_on(1024, 768, FramePage::view);
    panel.layout(model);
    const tavro_test::editor_panel::Probe back = tavro_test::editor_panel::probe(panel.form, 20);
    ASSERT_TRUE(back.found);
    const auto [x, y] = tavro_test::editor_panel::centre(panel.form, back.rect);
    // The fourth argument's true and false are not the outcome but the model call's inputs before
    // it: the third argument tells a press from a release, and this first half of a click returns
    // no request.
    EXPECT_FALSE(panel.mouse(x, y, true, model, tui::MouseButton::left));
    panel.page = FramePage::sound;  // its back button lies at the same place
    // The release hits a back button with the same id at the same spot, so neither place nor id
    // tells the two pages apart. The panel has to drop the press because the page changed;
    // otherwise it would go back to the document.
    EXPECT_FALSE(panel.mouse(x, y, false, model, tui::MouseButton::left));
    EXPECT_EQ(panel.page, FramePage::sound);
    // On the same page a press and a release click.
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 20));
    EXPECT_EQ(panel.page, FramePage::document);
}

TEST(EditorPanelFrame, PageChangesOfTheHudAndTheGameScreen) {
    tapp::EditorPanel panel;
    // A new panel is on the document page, where there is nothing to go back to, and false tells
    // the caller that nothing changed.
    EXPECT_FALSE(panel.back());
    panel.page = FramePage::rules;
    panel.form.focus = 16;
    panel.form.focus_selected = true;
    // Going back clears the focus together with its selected flag; if either were left, it would
    // carry over to a text field on a later page.
    EXPECT_TRUE(panel.back());
    EXPECT_EQ(panel.page, FramePage::document);
    EXPECT_FALSE(panel.form.focus.has_value());
    EXPECT_FALSE(panel.form.focus_selected);

    panel.page = FramePage::find;
    panel.form.focus = 16;
    // show_document goes straight to the document, whatever the page, and drops the focus as back
    // does.
    panel.show_document();
    EXPECT_EQ(panel.page, FramePage::document);
    EXPECT_FALSE(panel.form.focus.has_value());

    panel.page = FramePage::goal_text;
    panel.form.focus = 16;
    // Typing a goal's text must not be interrupted when the selection changes on the map, so both
    // the page and the focus are left alone and false is returned.
    EXPECT_FALSE(panel.show_selection());
    EXPECT_EQ(panel.page, FramePage::goal_text);
    EXPECT_EQ(panel.form.focus, 16);
    panel.page = FramePage::document;
    // The document page does give way to the selection, and the focus left over from the page
    // before goes with it.
    EXPECT_TRUE(panel.show_selection());
    EXPECT_EQ(panel.page, FramePage::selection);
    EXPECT_FALSE(panel.form.focus.has_value());

    // The player count is held between 1 and 12: 0 becomes 1 and 13 becomes 12, while the two
    // limits themselves are kept. The seed is passed on unchanged.
    for (const auto& [players, kept] :
         {std::pair{0, 1}, std::pair{1, 1}, std::pair{12, 12}, std::pair{13, 12}}) {
        tapp::EditorNewMap settings;
        settings.players = static_cast<std::uint8_t>(players);
        settings.seed = 77;
        panel.form.focus = 16;
        panel.ask_new(settings);
        EXPECT_EQ(panel.page, FramePage::new_map);
        EXPECT_EQ(panel.new_map.players, kept);
        EXPECT_EQ(panel.new_map.seed, 77u);
        EXPECT_FALSE(panel.form.focus.has_value());
    }
}

// While the model shows the dice preview the panel shows only its page,
// in the side column, whatever page it had; the page comes back after.
TEST(EditorPanelFrame, DicePreviewOverridesEveryPage) {
    const tapp::EditorModel rolled = ModelBuilder{}.plan().preview(3, 7).build();
    // Two pages of the side column and two dialogs, so that the preview is seen to replace both
    // forms of page.
    for (const FramePage page : {FramePage::document, FramePage::rules, FramePage::check, FramePage::save}) {
        SCOPED_TRACE(static_cast<int>(page));
        tapp::EditorPanel panel = panel_on(1024, 768, page);
        panel.layout(rolled);
        EXPECT_FALSE(panel.dialog());
        // The panel's page field is not touched by the preview, and this is what lets the page
        // come back without being stored anywhere else.
        EXPECT_EQ(panel.page, page);
        // The page's own back button is missing during the preview; the way out is button 172 with
        // its request.
        EXPECT_FALSE(tavro_test::editor_panel::probe(panel.form, 20).found);
        EXPECT_EQ(panel.form.widgets[0].rect, (tui::Rect{6, 0, 268, 400}));
        EXPECT_NE(tavro_test::editor_panel::widget_with(panel.form, tui::Form::Widget::Kind::label,
                                                        tui::tr("editor.preview.roll", {"3", "7"})),
                  nullptr);
        // The two buttons are 30 high with a gap of 6, so the second starts at 148 + 36 = 184.
        EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 171).rect, (tui::Rect{12, 148, 256, 30}));
        EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 172).rect, (tui::Rect{12, 184, 256, 30}));
        EXPECT_TRUE(request_is(tavro_test::editor_panel::click(panel, rolled, 171), FrameKind::dice_roll));
        EXPECT_TRUE(request_is(tavro_test::editor_panel::click(panel, rolled, 172), FrameKind::dice_back));
        // Rolling again and going back are left to the host through the requests. The panel stays
        // on its page until a model without the preview arrives.
        EXPECT_EQ(panel.page, page);
        // An empty model ends the preview, and the rules and check pages are dialogs again at
        // once.
        panel.layout(tapp::EditorModel{});
        EXPECT_EQ(panel.dialog(), page == FramePage::rules || page == FramePage::check);
    }
}

// The ids whose action is the same on every page.
TEST(EditorPanelFrame, FixedPressIds) {
    struct Case {
        std::int32_t id;
        FramePage from;
        ModelBuilder model;
        FramePage page;        // after the press
        std::uint64_t scroll;  // after the press, from 5
        std::optional<FrameKind> request;
        bool focus_kept;
    };
    using P = FramePage;
    // The models differ in what the tabs need: relations want two players, neutrals want a player
    // and a neutral side. Thus alone, with pirates but no player, must not open the neutrals page,
    // and neither must two, which has no neutrals.
    const ModelBuilder none;
    const ModelBuilder two = std::move(ModelBuilder{}.players(2));
    const ModelBuilder one = std::move(ModelBuilder{}.players(1).neutrals({tapp::EditorNeutral::pirates}));
    const ModelBuilder alone = std::move(ModelBuilder{}.neutrals({tapp::EditorNeutral::pirates}));
    const ModelBuilder planned = std::move(ModelBuilder{}.plan());
    // A press that is refused leaves page and scroll as they were, as 169 does without a plan.
    // Focus is dropped by the rows that open a new map or go back with 10, 20, 89 or 271; the
    // unknown id 12345 changes nothing.
    const Case cases[] = {
        {1, P::document, none, P::new_map, 5, std::nullopt, false},
        {2, P::document, none, P::open, 0, FrameKind::list_files, true},
        {3, P::document, none, P::document, 5, FrameKind::save, true},
        {4, P::document, none, P::save, 5, std::nullopt, true},
        {5, P::view, none, P::view, 5, FrameKind::undo, true},
        {6, P::view, none, P::view, 5, FrameKind::redo, true},
        {7, P::view, none, P::view, 5, FrameKind::leave, true},
        {9, P::document, none, P::check, 0, FrameKind::check, true},
        {10, P::find, none, P::document, 5, std::nullopt, false},
        {20, P::save, none, P::document, 5, std::nullopt, false},
        {89, P::city_name, none, P::selection, 5, std::nullopt, false},
        {21, P::open_island, none, P::islands, 5, std::nullopt, true},
        {169, P::rules, planned, P::random, 0, std::nullopt, true},
        {169, P::rules, none, P::rules, 5, std::nullopt, true},
        {170, P::random, none, P::rules, 0, std::nullopt, true},
        {171, P::random, none, P::random, 5, FrameKind::dice_roll, true},
        {172, P::random, none, P::random, 5, FrameKind::dice_back, true},
        {180, P::relations, none, P::players, 0, std::nullopt, true},
        {181, P::players, two, P::relations, 0, std::nullopt, true},
        {181, P::players, one, P::players, 5, std::nullopt, true},
        {188, P::city_goods, none, P::city_trade, 0, std::nullopt, true},
        {266, P::open_script, none, P::script, 5, std::nullopt, true},
        {268, P::scenario, none, P::packages, 5, std::nullopt, true},
        {271, P::package_save, none, P::scenario, 5, std::nullopt, false},
        {275, P::players, one, P::neutrals, 0, std::nullopt, true},
        {276, P::players, one, P::neutrals, 0, std::nullopt, true},
        {275, P::players, alone, P::players, 5, std::nullopt, true},
        {275, P::players, two, P::players, 5, std::nullopt, true},
        {12345, P::view, none, P::view, 5, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        tapp::EditorPanel panel;
        panel.page = c.from;
        // Scroll, first column and focus start at values other than their defaults, so that a
        // reset and an untouched field can be told apart.
        panel.scroll = 5;
        panel.first_column = 3;
        panel.form.focus = 16;
        const auto result = panel.press(c.id, c.model.model, true);
        EXPECT_EQ(panel.page, c.page);
        EXPECT_EQ(panel.scroll, c.scroll);
        // This has to stop the test on a mismatch, as the expected kind is dereferenced below
        // whenever there is a result.
        ASSERT_EQ(result.has_value(), c.request.has_value());
        if (result) {
            EXPECT_TRUE(result->is(*c.request));
            EXPECT_EQ(result->index, 0u);
        }
        EXPECT_EQ(panel.form.focus.has_value(), c.focus_kept);
        // The column offset is reset only when the press really opened the relations page; the row
        // with a single player stays on the players page and is passed over.
        if (c.id == 181 && panel.page == P::relations) {
            EXPECT_EQ(panel.first_column, 0u);
        }
    }
}

TEST(EditorPanelFrame, PressesWithTheirValues) {
    tapp::EditorPanel panel;
    // Opening the new map page by its button repairs a draft of no players to one, as ask_new does
    // for the settings it is given.
    panel.new_map.players = 0;
    panel.press(1, tapp::EditorModel{}, true);
    EXPECT_EQ(panel.new_map.players, 1);

    // The package-save page proposes the map's package and scenario name,
    // the whole name selected for typing over.
    const tapp::EditorModel bound = ModelBuilder{}.package(2, "north.sea", "sea").build();
    // The focus is cleared first so that the one found afterwards can only have been set by the
    // press.
    panel.form.focus.reset();
    panel.form.focus_selected = false;
    EXPECT_FALSE(panel.press(269, bound, true));
    EXPECT_EQ(panel.page, FramePage::package_save);
    EXPECT_EQ(panel.package_choice, 2u);
    EXPECT_EQ(panel.text, "sea");
    EXPECT_EQ(panel.form.focus, 16);
    EXPECT_TRUE(panel.form.focus_selected);

    // The players table's cells choose the row under the scroll.
    const tapp::EditorModel three = ModelBuilder{}.players(3).build();
    tapp::EditorPanel table;
    table.page = FramePage::players;
    table.scroll = 1;
    // A cell's id is 300 + 8 * visible row + column. This is 310: visible row 1 and column 2, and
    // with the list scrolled by one it means player 1 + 1 = 2.
    EXPECT_FALSE(table.press(300 + 8 * 1 + 2, three, true));
    EXPECT_EQ(table.player_row, 2u);
    // 315 is the last column of the same visible row, so it must still give player 2 and not run
    // over into the next.
    EXPECT_FALSE(table.press(300 + 8 * 1 + 7, three, true));
    EXPECT_EQ(table.player_row, 2u);
    // Set back to 0 so that a choice wrongly made by the next press would show.
    table.player_row = 0;
    // Visible row 2 plus the scroll of 1 is row 3, while three players fill rows 0 to 2. A press
    // on an empty row is ignored.
    EXPECT_FALSE(table.press(300 + 8 * 2, three, true));  // row 3 of three players
    EXPECT_EQ(table.player_row, 0u);
    EXPECT_EQ(table.page, FramePage::players);
}

TEST(EditorPanelFrame, Paging) {
    const tapp::EditorModel model;
    // A list whose rows vary: each step forward goes by what it showed, and
    // the way back retraces the steps exactly.
    tapp::EditorPanel rows;
    rows.page = FramePage::open;
    rows.rows_shown = 5;
    rows.press(19, model, true);
    EXPECT_EQ(rows.scroll, 5u);
    rows.rows_shown = 7;
    rows.press(19, model, true);
    EXPECT_EQ(rows.scroll, 12u);
    rows.rows_shown = 2;
    rows.press(18, model, true);
    EXPECT_EQ(rows.scroll, 5u);
    rows.press(18, model, true);
    EXPECT_EQ(rows.scroll, 0u);
    // At the top with no history left a step back does nothing.
    rows.press(18, model, true);
    EXPECT_EQ(rows.scroll, 0u);
    EXPECT_TRUE(rows.scroll_history.empty());
    // Without a history (the list was scrolled otherwise) back goes by what
    // it shows, not below the top; entries at or above the scroll are stale.
    rows.scroll = 3;
    // With the scroll at 3 the entries 9 and 3 are not above it and are dropped; 1 is the first
    // usable one, so the list goes to 1 and not by its ten rows to 0.
    rows.scroll_history = {1, 3, 9};
    rows.rows_shown = 10;
    rows.press(18, model, true);
    EXPECT_EQ(rows.scroll, 1u);
    // The history is used up now, and ten rows back from 4 would go below zero. The scroll is
    // unsigned, so it has to be held at 0 before it wraps to a huge number.
    rows.scroll = 4;
    rows.press(18, model, true);
    EXPECT_EQ(rows.scroll, 0u);

    // Any other list pages by twelve rows and keeps no history.
    tapp::EditorPanel plain;
    plain.page = FramePage::find;
    plain.rows_shown = 5;
    plain.press(19, model, true);
    plain.press(19, model, true);
    EXPECT_EQ(plain.scroll, 24u);
    EXPECT_TRUE(plain.scroll_history.empty());
    plain.press(18, model, true);
    plain.press(18, model, true);
    EXPECT_EQ(plain.scroll, 0u);
    plain.press(18, model, true);
    EXPECT_EQ(plain.scroll, 0u);
    plain.scroll = 7;
    plain.press(18, model, true);
    EXPECT_EQ(plain.scroll, 0u);
}

TEST(EditorPanelFrame, MouseButtonsAndScale) {
    const tapp::EditorModel model;
    tapp::EditorPanel panel = panel_on(1024, 768, FramePage::view);
    // A right click on a plain button does nothing.
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 20, tui::MouseButton::right));
    EXPECT_EQ(panel.page, FramePage::view);
    // At scale 2 the pointer is kept in layout units, and the click lands.
    panel.form.scale = 2.0;
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 20));
    EXPECT_EQ(panel.page, FramePage::document);
    EXPECT_TRUE(panel.pointer_known);
    EXPECT_TRUE(panel.pressed);
    panel.layout(model);
    // The pointer arrives in screen pixels and is divided by the scale, dropping the fraction: 101
    // / 2 gives 50 and 51 / 2 gives 25.
    EXPECT_FALSE(panel.mouse(101, 51, false, model, tui::MouseButton::left));
    EXPECT_EQ(panel.pointer_x, 50);
    EXPECT_EQ(panel.pointer_y, 25);
}

TEST(EditorPanelFrame, FocusRules) {
    tapp::EditorPanel panel;
    panel.form.focus = 16;
    panel.form.focus_selected = true;
    panel.remove_focus();
    EXPECT_FALSE(panel.form.focus.has_value());
    EXPECT_FALSE(panel.form.focus_selected);
    panel.form.focus_selected = true;  // a stale flag without a focus goes too
    panel.remove_focus();
    EXPECT_FALSE(panel.form.focus_selected);

    panel.form.focus = 16;
    panel.form.focus_selected = true;
    // Asking for the text field while it already has the focus keeps its selection, so a repeated
    // call does not undo the marking of the whole text.
    panel.focus_text();
    EXPECT_EQ(panel.form.focus, 16);
    EXPECT_TRUE(panel.form.focus_selected);
    panel.form.focus = 5;
    panel.form.focus_selected = true;
    // Coming from another widget the focus moves to the text field, 16, and the selected flag is
    // cleared, as it belonged to the widget left behind.
    panel.focus_text();
    EXPECT_EQ(panel.form.focus, 16);
    EXPECT_FALSE(panel.form.focus_selected);
}

TEST(EditorPanelFrame, NoteAndBack) {
    struct Case {
        const char* label;
        std::int32_t y;
        ModelBuilder model;
        std::int32_t lines;  // of the note, 0 for none
        std::int32_t button_y;
        tui::Form::Tone tone;
        bool own_note;
    };
    // The button lies at 366 or, if the content ends lower, right at y, as with 390. The note gets
    // the whole lines of 20 that fit above it, four at most: from 300 there are 66 units, three
    // lines; from 350 only 16, and the note is left out.
    const Case cases[] = {
        {"room for three lines", 300, ModelBuilder{}, 3, 366, tui::Form::Tone::muted, true},
        {"at most four", 100, ModelBuilder{}, 4, 366, tui::Form::Tone::muted, true},
        {"no room", 350, ModelBuilder{}, 0, 366, tui::Form::Tone::muted, true},
        {"below the foot", 390, ModelBuilder{}, 0, 390, tui::Form::Tone::muted, true},
        {"a problem", 300, std::move(ModelBuilder{}.notice("No room.", true)), 3, 366,
         tui::Form::Tone::warning, false},
        {"a result", 300, std::move(ModelBuilder{}.notice("Done.", false)), 3, 366, tui::Form::Tone::muted,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The panel is not laid out by a page here; left 12 and width 256 are its own starting
        // values, which the expected rectangles rely on.
        tapp::EditorPanel panel;
        panel.note_and_back(c.model.model, c.y, "editor.preview.note", "editor.preview.note_short", 97,
                            "editor.back");
        EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 97).rect, (tui::Rect{12, c.button_y, 256, 30}));
        const tui::Form::Widget* note = nullptr;
        for (const tui::Form::Widget& w : panel.form.widgets) {
            if (w.kind == tui::Form::Widget::Kind::paragraph) note = &w;
        }
        if (c.lines == 0) {
            EXPECT_EQ(note, nullptr);
            continue;
        }
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->rect, (tui::Rect{12, c.y, 256, 20 * c.lines}));
        EXPECT_EQ(note->tone, c.tone);
        // A notice of the model takes the place of the page's own note, and the short variant is
        // then empty, as it would belong to the text that was replaced. The warning tone is kept
        // for a notice that reports a problem.
        EXPECT_EQ(note->text, c.own_note ? tui::tr("editor.preview.note") : c.model.model.notice);
        EXPECT_EQ(note->detail, c.own_note ? tui::tr("editor.preview.note_short") : "");
    }
}

TEST(EditorPanelFrame, DialogTabs) {
    struct Case {
        const char* label;
        ModelBuilder model;
        FramePage current;
        bool relations_enabled;
        bool neutrals_enabled;
    };
    const Case cases[] = {
        {"one player", std::move(ModelBuilder{}.players(1)), FramePage::players, false, false},
        {"two players", std::move(ModelBuilder{}.players(2)), FramePage::relations, true, false},
        {"a player and pirates",
         std::move(ModelBuilder{}.players(1).neutrals({tapp::EditorNeutral::pirates})), FramePage::neutrals,
         false, true},
        {"pirates alone", std::move(ModelBuilder{}.neutrals({tapp::EditorNeutral::pirates})),
         FramePage::players, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel;
        // The tabs are set from the right edge, 100 + 944 = 1044: three of 150 with gaps of 6 take
        // 462, so the first starts at 582 and the others 156 further each. The title gets what is
        // left before them less a gap, 582 - 6 - 100 = 476.
        panel.left = 100;
        panel.width = 944;
        panel.top = 50;
        // The current page is passed in and not read from the panel, whose page field is still at
        // its default here.
        panel.dialog_tabs(c.model.model, "editor.players.title", c.current);
        ASSERT_EQ(panel.form.widgets.size(), 4u);
        EXPECT_EQ(panel.form.widgets[0].rect, (tui::Rect{100, 56, 476, 28}));
        EXPECT_EQ(panel.form.widgets[0].text, tui::tr("editor.players.title"));
        EXPECT_EQ(panel.form.widgets[0].tone, tui::Form::Tone::highlight);
        const struct {
            std::int32_t id;
            std::int32_t x;
            bool enabled;
            FramePage page;
        } tabs[] = {{180, 582, true, FramePage::players},
                    {181, 738, c.relations_enabled, FramePage::relations},
                    {275, 894, c.neutrals_enabled, FramePage::neutrals}};
        for (const auto& tab : tabs) {
            const tavro_test::editor_panel::Probe p = tavro_test::editor_panel::probe(panel.form, tab.id);
            EXPECT_EQ(p.rect, (tui::Rect{tab.x, 56, 150, 30})) << tab.id;
            EXPECT_EQ(p.enabled, tab.enabled) << tab.id;
            // The selected mark follows the page passed as current, so one of the three tabs is
            // marked in each case.
            EXPECT_EQ(p.selected, tab.page == c.current) << tab.id;
        }
    }
}
