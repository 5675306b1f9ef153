/*
 * Checks what the Hud lays over the game: question boxes, the menu frame and its windows, the end
 * screen and the key help, and that reset_game clears one game's state. Most tests lay out a Hud
 * for a window size and compare rectangles or draw items with numbers worked out by hand, mostly
 * at 1024 x 768, where the scale is 1. Layout has to come before these measurements, and a
 * question or help page has to be set before its box is asked for. The end screen and reset tests
 * use a bare Hud and look at its fields alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hud/help_overlay.h"
#include "app/hud/hud.h"
#include "render/banner.h"
#include "tests/app/hud/hud_fixture.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "ui/catalogue.h"
#include "ui/text_wrap.h"

namespace {

namespace tu = tavro::ui;
using tavro::app::Hud;
using tavro::app::KeyHelpLine;
using tavro::app::KeyHelpPage;
using tavro::app::KeyHelpPages;
using tavro::app::KeyHelpSection;
using tavro_test::hud::HudFiles;
using Kind = Hud::Action::Kind;

// A font whose every glyph is 8 pixels wide and 10 high, at scale 1.
tu::Font fixed_font() {
    tu::Font font;
    // Every glyph slot gets the same advance, so a text's width is its length times 8: "A, Left"
    // has 7 glyphs and is 56 wide.
    font.glyphs.resize(tu::Font::kMaxGlyphs);
    for (tu::Font::Glyph& g : font.glyphs) g.advance = 8;
    font.cell_height = 10;
    font.ink_centre = 2.0;
    font.scale = 1.0;
    return font;
}

std::unique_ptr<Hud> laid_out_hud(HudFiles& files, std::int32_t w, std::int32_t h) {
    std::unique_ptr<Hud> hud = files.create();
    // With 0.0 the scale follows from the window: 1024 x 768 gives 1, and 1920 x 1080 gives 1080 /
    // 768 = 1.40625.
    hud->layout(w, h, 0.0);
    return hud;
}

// Builds an expected item for comparison with the Hud's own. Fields not set here keep their
// defaults, so a difference in one of them fails the comparison too.
tu::DrawItem text(std::int32_t x, std::int32_t y, std::string s, std::int32_t font, std::uint32_t colour,
                  tu::Align align) {
    tu::DrawItem item;
    item.kind = tu::DrawItem::Kind::text;
    item.x = x;
    item.y = y;
    item.sheet = font;
    item.colour = colour;
    item.body_colour = -1;
    item.align = align;
    item.text = std::move(s);
    return item;
}

// --- The question box ----------------------------------------------------

struct QuestionCase {
    const char* what;
    std::string text;
    // Zero stands for a yes/no question, put with ask() instead of ask_choice().
    std::size_t choices;
    bool menu;
    tu::Rect box;  // screen origin and size
};

// The box is centred in the map: (768 - 560) / 2 = 104 and (734 - 168) / 2 = 283. Body lines count
// 22 each but at least 30 together, so two lines give 44 and a box 14 taller. A choice box is b' +
// 52 for each row + 16 + 70 high: seven rows give 30 + 364 + 86 = 480, four give 324. Two columns
// are 776 wide, more than the map, so x stops at 0 instead of -4. In the menu the whole screen
// counts: (1024 - 560) / 2 = 232.
TEST(QuestionBox, LaysOutByLinesAndChoices) {
    // At 1024 x 768 (scale 1) the map is 768 x 734 at the origin.
    const QuestionCase cases[] = {
        {"one line: no body, b' 30", "Sure?", 0, false, {104, 283, 560, 168}},
        {"a trailing newline counts the same", "Sure?\n", 0, false, {104, 283, 560, 168}},
        {"three lines: b 44", "Sure?\nA\nB", 0, false, {104, 276, 560, 182}},
        {"seven choices in one column", "Which?", 7, false, {104, 127, 560, 480}},
        {"eight in two columns of four", "Which?", 8, false, {0, 205, 776, 324}},
        {"in the menu: centred in the screen", "Sure?", 0, true, {232, 300, 560, 168}},
    };
    HudFiles files;
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Hud> hud = laid_out_hud(files, 1024, 768);
        // Set before the box is laid out, because it decides whether the box is centred in the map
        // or in the screen.
        hud->menu_open = c.menu;
        std::vector<Hud::ChoiceOption> options;
        for (std::size_t i = 0; i < c.choices; ++i) options.push_back({"Option " + std::to_string(i), {}});
        if (c.choices == 0) {
            hud->ask(c.text);
        } else {
            hud->ask_choice(c.text, options);
        }
        EXPECT_EQ(hud->layout_question(), c.box);
    }
}

TEST(QuestionBox, ItemsOfAChoiceQuestionWithBanners) {
    HudFiles files;
    std::unique_ptr<Hud> hud = laid_out_hud(files, 1024, 768);
    ASSERT_FALSE(hud->banner_colours.empty());
    // One past the last banner index, to show that an unknown banner gets the grey swatch instead
    // of reading beyond the colours.
    const auto beyond = static_cast<std::uint16_t>(hud->banner_colours.size());
    // The first line becomes the highlighted label and the rest the body. The rectangle from
    // layout_question is dropped below; the call is there for question_form, which is compared at
    // the end.
    hud->ask_choice("Seat?\nPick one", {{"Red", 0}, {"Far", beyond}, {"None", std::nullopt}});
    (void)hud->layout_question();
    // The expected form, from the box's numbers: b = 22, b' = 30, three rows.
    tu::Form expected(hud->window_style);
    expected.scale = 1.0;
    // 30 + 156 + 16 + 70 = 272 high. The body is one line of 22, but the rows below it start as if
    // it took 30.
    expected.panel({0, 0, 560, 30 + 3 * 52 + 16 + 70});
    expected.label({24, 14, 512, 40}, "Seat?", tu::Align::left, tu::Form::Tone::highlight);
    expected.paragraph({24, 54, 512, 22}, "Pick one", tu::Form::Tone::normal, 22, {});
    // Centres the buttons: x0 is 102. They are 44 high and stand 52 apart, at 100, 152 and 204.
    const std::int32_t x0 = (560 - 356) / 2;
    // A button's id is 10 plus the index of its choice. The last argument is true for the first
    // choice only.
    expected.button(10, {x0, 100, 356, 44}, "Red", true, true);
    // 10 right of and below the button's corner, which centres a swatch of 24 in the height of 44.
    expected.swatch({x0 + 10, 110, 28, 24}, hud->banner_colours[0]);
    expected.button(11, {x0, 152, 356, 44}, "Far", true, false);
    expected.swatch({x0 + 10, 162, 28, 24}, hud->grey);
    // No swatch follows, because this choice has no banner.
    expected.button(12, {x0, 204, 356, 44}, "None", true, false);
    const tu::Fonts none{};
    // Both forms are drawn with the same empty fonts, so the comparison rests on the widgets and
    // their order and needs no font files.
    EXPECT_EQ(hud->question_form.draw(none), expected.draw(none));
}

TEST(QuestionBox, AnswersByButtonAndReplacesAnOpenQuestion) {
    HudFiles files;
    std::unique_ptr<Hud> hud = laid_out_hud(files, 1024, 768);
    // Only the release can answer, so the action of the press is dropped.
    const auto click = [&hud](std::int32_t x, std::int32_t y) {
        (void)hud->mouse(x, y, true, tu::MouseButton::left);
        return hud->mouse(x, y, false, tu::MouseButton::left);
    };
    // Yes and no at the box (104, 283) + (80, 100) and + (300, 100).
    hud->ask("Sure?");
    EXPECT_EQ(click(104 + 10, 283 + 10), std::nullopt) << "the background";
    EXPECT_EQ(click(20, 20), std::nullopt) << "outside";
    // Clicks on the background and outside the box leave the question open; only a button closes
    // it.
    EXPECT_TRUE(hud->question.has_value());
    // The second button is no and answers 0; yes, further left, answers 1.
    EXPECT_EQ(click(104 + 300 + 5, 283 + 105), (Hud::Action{.kind = Kind::answer, .value = 0}));
    EXPECT_FALSE(hud->question.has_value());
    hud->ask("Sure?");
    EXPECT_EQ(click(104 + 80 + 5, 283 + 105), (Hud::Action{.kind = Kind::answer, .value = 1}));

    hud->ask("First?");
    // Set by hand so that the new question can be seen to clear a press begun on the old one.
    hud->overlay_pressed = true;
    hud->ask_choice("Second?", {{"a", {}}, {"b", {}}});
    EXPECT_EQ(hud->question, "Second?");
    EXPECT_FALSE(hud->overlay_pressed);
    // Choice 1 at (104 + 102, 283 + 100 + 52).
    const tu::Rect box = hud->layout_question();
    // Two choices make the box 30 + 104 + 86 = 220 high, so its y is (734 - 220) / 2 = 257 and is
    // taken from the layout. The second button spans x 102 to 458 and y 152 to 196 in the box, and
    // (110, 160) lies inside it.
    EXPECT_EQ(click(box.x + 110, box.y + 160), (Hud::Action{.kind = Kind::answer, .value = 1}));
    EXPECT_TRUE(hud->choices.empty());
    // Left unanswered, so its choice is still there when the yes/no question replaces it.
    hud->ask_choice("Third?", {{"a", {}}});
    hud->ask("Fourth?");
    EXPECT_TRUE(hud->choices.empty()) << "a yes/no question has no choices";
}

// --- The menu frame, the windows' rectangles -----------------------------

TEST(MenuFrame, OriginVideoAndWindowsAtTwoSizes) {
    struct Case {
        std::int32_t w;
        std::int32_t h;
        std::int32_t origin_x;
        std::int32_t origin_y;
        tu::Rect video;
        tu::Rect display_game;
        tu::Rect display_menu;
    };
    // In the larger window the frame is 1024 * 1.40625 = 1440 wide, so its origin is (1920 - 1440)
    // / 2 = 240. The video's x is 240 + 500 * 1.40625 = 943 and its width 453 * 1.40625 = 637,
    // both rounded.
    const Case cases[] = {
        {1024, 768, 0, 0, {500, 359, 453, 367}, {64, 0, 640, 756}, {192, 6, 640, 756}},
        // Scale 1.40625: the frame 1440 wide, the map 1560 x 1032.
        {1920, 1080, 240, 0, {943, 505, 637, 516}, {330, 0, 900, 1063}, {510, 8, 900, 1063}},
    };
    HudFiles files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        std::unique_ptr<Hud> hud = laid_out_hud(files, c.w, c.h);
        ASSERT_TRUE(hud->display_menu);
        // Started at -1, which no case expects, so an output left unwritten is noticed.
        std::int32_t x = -1;
        std::int32_t y = -1;
        hud->menu_origin(x, y);
        EXPECT_EQ(x, c.origin_x);
        EXPECT_EQ(y, c.origin_y);
        EXPECT_EQ(hud->menu_video_rect(), c.video);
        // Centred in the map while the game shows: (1560 - 900) / 2 = 330. The window is taller
        // than the map, 1063 against 1032, so y is 0 rather than negative.
        EXPECT_EQ(hud->display_rect(), c.display_game);
        hud->menu_open = true;
        // With the menu open the screen is used instead: (1920 - 900) / 2 = 510 and (1080 - 1063)
        // / 2 = 8.
        EXPECT_EQ(hud->display_rect(), c.display_menu);
    }
}

// --- The end screen and a new game ---------------------------------------

TEST(HudEndScreen, ClosingGoesBackToTheGameOrTheMainMenu) {
    using Choice = tavro::app::EndScreen::Choice;
    // The menu stays open only if the choice leads there and the Hud has a main menu; without one,
    // even the main menu choice goes back to the game.
    const struct {
        Choice choice;
        bool main_menu;
        bool menu_after;
    } cases[] = {
        {Choice::keep_playing, true, false}, {Choice::keep_playing, false, false},
        {Choice::main_menu, false, false},   {Choice::main_menu, true, true},
        {Choice::mission, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.choice) << c.main_menu);
        Hud hud;
        // Starts on another page, so that the change to the main page can be told from no change
        // at all.
        if (c.main_menu) tavro_test::main_menu::give_main_menu(hud).page = tavro::app::MainMenu::Page::games;
        hud.end_screen_open = true;
        hud.menu_open = true;
        hud.display_open = true;
        hud.end_choice = c.choice;
        hud.close_end_screen(c.choice);
        EXPECT_FALSE(hud.end_screen_open);
        EXPECT_FALSE(hud.end_choice.has_value());
        EXPECT_EQ(hud.menu_open, c.menu_after);
        // An open display window survives the return to the game but is closed when the menu is
        // shown.
        EXPECT_EQ(hud.display_open, !c.menu_after);
        if (c.main_menu) {
            EXPECT_EQ(hud.main_menu->page == tavro::app::MainMenu::Page::main, c.menu_after)
                << "the menu opens on its main page";
        }
    }
}

TEST(HudEndScreen, OpeningShowsTheMenuLayerWithTheSummary) {
    Hud hud;
    const tavro::render::BannerTable banners = tavro::render::BannerTable::original(nullptr, {});
    hud.banners = &banners;
    // An answer left from an earlier end screen; opening must drop it, or it would count for the
    // new one.
    hud.end_choice = tavro::app::EndScreen::Choice::mission;
    tavro::sim::EndScreenSummary summary;
    summary.outcome = tavro::sim::kGameLost;
    summary.rows.resize(2);
    hud.open_end_screen(summary, true);
    EXPECT_EQ(hud.end_screen.summary, summary);
    EXPECT_TRUE(hud.end_screen.preview);
    EXPECT_EQ(hud.end_screen.banners, &banners);
    // One entry for each of the two rows in the summary.
    EXPECT_EQ(hud.end_screen.order.size(), 2u);
    EXPECT_FALSE(hud.end_choice.has_value());
    EXPECT_TRUE(hud.end_screen_open);
    EXPECT_TRUE(hud.menu_open);
}

TEST(ResetGame, ClearsEveryPartOfOneGame) {
    // Plain functions: a std::function per member compiled some twenty
    // functions of its own.
    struct Member {
        const char* what;
        // The lambdas in the table capture nothing, which is what lets them convert to plain
        // function pointers.
        void (*set)(Hud&);
        bool (*cleared)(const Hud&);
    };
    // Each row puts one part out of its reset state and names the test for that state. For the
    // minimap the reset state is true: a new game must have it rebuilt.
    const Member members[] = {
        {"messages", [](Hud& h) { h.events.push_back({}); }, [](const Hud& h) { return h.events.empty(); }},
        {"offers", [](Hud& h) { h.offers = {{1}}; }, [](const Hud& h) { return h.offers.empty(); }},
        {"selection",
         [](Hud& h) {
             h.selection.kind = tavro::app::Selection::Kind::ship;
             h.selection.ship = 4;
             h.selection.player = 2;
             h.selection.serial = 9;
         },
         [](const Hud& h) { return h.selection == tavro::app::Selection{}; }},
        {"question",
         [](Hud& h) {
             h.ask_choice("Q", {{"a", {}}});
         },
         [](const Hud& h) { return !h.question && h.choices.empty(); }},
        {"overlay press", [](Hud& h) { h.overlay_pressed = true; },
         [](const Hud& h) { return !h.overlay_pressed; }},
        {"help overlay", [](Hud& h) { h.help_pages = KeyHelpPages{}; },
         [](const Hud& h) { return !h.help_pages; }},
        {"goods window", [](Hud& h) { h.goods_open = true; }, [](const Hud& h) { return !h.goods_open; }},
        {"orders", [](Hud& h) { h.orders.resize(3); }, [](const Hud& h) { return h.orders.empty(); }},
        {"renaming",
         [](Hud& h) {
             // The target is what makes the edit active; the text alone is not what the check asks
             // for.
             h.name_edit.target = tavro::app::NameTarget{};
             h.name_edit.text = "x";
         },
         [](const Hud& h) { return !h.name_edit.active(); }},
        {"minimap", [](Hud& h) { h.minimap_rebuild = false; },
         [](const Hud& h) { return h.minimap_rebuild; }},
        {"mission scroll", [](Hud& h) { h.mission_page = 5; },
         [](const Hud& h) { return h.mission_page == 0; }},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.what);
        // A new Hud for each row, so a failure points at one part and nothing carries over from
        // the row before.
        Hud hud;
        m.set(hud);
        hud.reset_game();
        EXPECT_TRUE(m.cleared(hud));
    }
}

// --- The help overlay ----------------------------------------------------

KeyHelpPages hand_pages() {
    // Page 0 has a line long enough to wrap, pages 1 to 3 have titles only, and page 4 has two
    // sections to stand side by side.
    KeyHelpPages pages;
    pages[0] = KeyHelpPage{
        "Map",
        {{"Moving",
          {{"W", "Up"}, {"A, Left", "Scroll the view to the left side of the map quickly"}, {"Q", "Turn"}}}}};
    for (std::size_t i = 1; i < pages.size(); ++i) pages[i].title = "P" + std::to_string(i);
    pages[4].sections = {{"One", {{"1", "a"}}}, {"Two", {{"2", "b"}, {"3", "c"}}}};
    return pages;
}

TEST(HelpOverlay, BoxAndTabsAt1024x768) {
    HudFiles files;
    std::unique_ptr<Hud> hud = laid_out_hud(files, 1024, 768);
    const tu::Font font = fixed_font();
    hud->help_pages = hand_pages();
    const tu::Rect box = hud->help_box(&font);
    // The map's width of 768 less 16, which leaves 8 on each side.
    EXPECT_EQ(box.w, 752);
    EXPECT_EQ(box.x, (768 - 752) / 2);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Tabs are 141 wide and start every 145, leaving gaps of 4. The fifth ends at 15 + 580 +
        // 141 = 736 of 752.
        EXPECT_EQ(hud->help_tab(box, i),
                  (tu::Rect{box.x + 15 + 145 * static_cast<std::int32_t>(i), box.y + 40, 141, 20}));
    }
    // Closed, the box counts no rows.
    hud->help_pages.reset();
    // 112 is the height without rows; an open page adds 14 for each.
    EXPECT_EQ(hud->help_box(&font).h, 112);
}

TEST(HelpOverlay, ItemsOfAHandMadePage) {
    HudFiles files;
    std::unique_ptr<Hud> hud = laid_out_hud(files, 1024, 768);
    const tu::Font font = fixed_font();
    const tu::Fonts fonts{&font, &font, &font, &font};
    hud->help_pages = hand_pages();
    const tu::Rect box = hud->help_box(&font);
    // Column 362 units, keys 56 units wide ("A, Left"), text 276: 34 glyphs a row.
    const std::vector<std::vector<std::string>> rows{
        {"Up"}, {"Scroll the view to the left side", "of the map quickly"}, {"Turn"}};
    const KeyHelpPage& page = (*hud->help_pages)[0];
    // Gives the number of rows a line wraps to. The section is ignored because this page has just
    // one. The long line breaks after 32 glyphs, as " of" would make 35, over the 34 that fit.
    const tavro::app::KeyHelpHeight height = [&rows](std::size_t, std::size_t line) {
        return rows[line].size();
    };
    // The rows: one heading row and the taller column of two lines.
    ASSERT_EQ(tavro::app::key_help_rows(page, height), 4u);
    // The taller column holds the two-row line and a single one, so with the heading there are 4
    // rows and the box is 112 + 56 = 168 high.
    EXPECT_EQ(box.h, 112 + 4 * 14);

    std::vector<tu::DrawItem> expected;
    // Positions count from the box's corner, not the screen: 376 is half of 752.
    expected.push_back(text(376, 28, tu::tr("keys.title"), 0, 4, tu::Align::centre));
    const std::int32_t tab_y = tu::text_bottom(&font, 40, 16);
    const char* titles[] = {"Map", "P1", "P2", "P3", "P4"};
    for (std::int32_t i = 0; i < 5; ++i)
        expected.push_back(text(15 + 145 * i + 70, tab_y, titles[i], 1, i == 0 ? 3 : 1, tu::Align::centre));
    expected.push_back(text(14, 85, "Moving", 0, 4, tu::Align::left));
    for (std::size_t line = 0; line < rows.size(); ++line) {
        const auto [column, row] = tavro::app::key_help_cell(page, 0, line, height);
        // Column 0 has its keys at x 22 and column 1 at 384.
        const auto kx = static_cast<std::int32_t>(column * 362 + 22);
        for (std::size_t r = 0; r < rows[line].size(); ++r) {
            const auto y = static_cast<std::int32_t>((r + row) * 14 + 84);
            // The keys stand beside the first row of a wrapped line only; the rows after it hold
            // text alone.
            if (r == 0)
                expected.push_back(text(kx, y, page.sections[0].lines[line].keys, 1, 4, tu::Align::left));
            expected.push_back(text(kx + 56 + 12, y, rows[line][r], 1, 4, tu::Align::left));
        }
    }
    expected.push_back(text(376, box.h - 10, tu::tr("keys.footer"), 1, 4, tu::Align::centre));
    // The vectors must agree in order as well: title, tabs, heading, lines, footer.
    EXPECT_EQ(hud->help_items(box, fonts), expected);
}

TEST(HelpOverlay, SectionsColumnsKeysAndSmallWindows) {
    HudFiles files;
    std::unique_ptr<Hud> hud = laid_out_hud(files, 1024, 768);
    const tu::Font font = fixed_font();
    const tu::Fonts fonts{&font, &font, &font, &font};
    hud->help_pages = hand_pages();
    hud->help_page = 4;
    // Two sections stand side by side under their headings.
    std::vector<tu::DrawItem> items = hud->help_items(hud->help_box(&font), fonts);
    // Searches items by reference, so it sees the new list after each assignment. A pointer it
    // returned earlier must not be used after that.
    const auto find = [&items](const std::string& s) -> const tu::DrawItem* {
        for (const tu::DrawItem& i : items) {
            if (i.text == s) return &i;
        }
        return nullptr;
    };
    ASSERT_TRUE(find("One") && find("Two"));
    EXPECT_EQ(find("One")->x, 14);
    EXPECT_EQ(find("Two")->x, 362 + 14);
    EXPECT_EQ(find("One")->y, find("Two")->y);

    // Keys wider than 0.4 of a column are shortened.
    const std::string wide(30, 'K');
    (*hud->help_pages)[4].sections = {{"S", {{wide, "x"}}}};
    items = hud->help_items(hud->help_box(&font), fonts);
    EXPECT_EQ(find(wide), nullptr);
    EXPECT_NE(find(tu::fit_text(&font, wide, 0.4 * 362, false)), nullptr);

    // A tiny window: the box no taller than the map less 16 s, and no row
    // under the footer's band.
    (*hud->help_pages)[4].sections = {{"S", std::vector<KeyHelpLine>(40, KeyHelpLine{"k", "row"})}};
    // Laid out again with the same Hud, so the box has to be measured anew from the smaller map.
    hud->layout(400, 300, 0.0);
    const double s = hud->regions.scale;
    const tu::Rect box = hud->help_box(&font);
    EXPECT_LE(box.h, hud->regions.map_view.h - static_cast<std::int32_t>(16 * s));
    items = hud->help_items(box, fonts);
    std::size_t rows = 0;
    for (const tu::DrawItem& i : items) {
        if (i.text != "row") continue;
        ++rows;
        EXPECT_LE(i.y, box.h - static_cast<std::int32_t>(24 * s));
    }
    // Without this the loop's check would pass if no row were drawn; the next line shows that the
    // 40 rows were cut.
    EXPECT_GT(rows, 0u);
    EXPECT_LT(rows, 40u);
}

}  // namespace
