/*
 * Checks the chat window through its public state, without a screen. A test builds a model and a
 * history by hand, lets layout or draw turn them into form widgets, and then looks those up by id
 * or text. Clicks and key codes go straight into the window, and the tests compare its typed line,
 * recipients and open flag afterwards. Widgets exist only after a layout, so the click helper lays
 * out first. The last tests cover the strip of recent lines, which comes back as draw items, and
 * the history list with its log output.
 */
#include "app/windows/chat_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/panel.h"
#include "ui/text_wrap.h"

namespace {

namespace tu = tavro::ui;
using tavro::app::add_chat_line;
using tavro::app::ChatHistory;
using tavro::app::ChatLine;
using tavro::app::ChatModel;
using tavro::app::ChatPartner;
using tavro::app::ChatSay;
using tavro::app::ChatWindow;
using ChatWidget = tu::Form::Widget;
using Seats = std::vector<std::uint8_t>;

// Every glyph 10 pixels wide: 56 characters to a row of the history.
tu::Font chat_font() {
    tu::Font font;
    font.glyphs.resize(tu::Font::kMaxGlyphs);
    // History labels are 568 units wide, so at scale 1 a row takes 56 glyphs (560) and a 57th
    // (570) no longer fits.
    for (tu::Font::Glyph& glyph : font.glyphs) glyph.advance = 10;
    font.cell_height = 10;
    font.ink_centre = 4.5;
    return font;
}

ChatModel chat_model(std::vector<ChatPartner> partners, bool can_write = true) {
    ChatModel model;
    model.in_session = true;
    model.can_write = can_write;
    model.partners = std::move(partners);
    return model;
}

std::vector<ChatPartner> chat_partners(std::size_t n) {
    std::vector<ChatPartner> partners;
    // Seats start at 1 while widget ids start at 100, so the partner at position i has seat i + 1
    // and button 100 + i.
    for (std::size_t i = 0; i < n; ++i)
        partners.push_back({static_cast<std::uint8_t>(i + 1), "P" + std::to_string(i + 1), 0});
    return partners;
}

// The result points into the form's own widget list, so look the widget up again after another
// layout.
const ChatWidget* chat_widget(const tu::Form& form, std::int32_t id) {
    for (const ChatWidget& w : form.widgets)
        if (w.id == id) return &w;
    return nullptr;
}

// The labels inside the history panel, top to bottom.
std::vector<const ChatWidget*> history_labels(const tu::Form& form, std::int32_t top) {
    std::vector<const ChatWidget*> rows;
    // The panel is 204 units high: eight rows of 24 with 6 above and 6 below. Labels outside it,
    // such as the hint under the panel, are left out.
    for (const ChatWidget& w : form.widgets)
        if (w.kind == ChatWidget::Kind::label && w.rect.y >= top && w.rect.y < top + 204) rows.push_back(&w);
    // Widgets need not be stored in screen order; labels at the same height keep their order in
    // the form.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ChatWidget* a, const ChatWidget* b) { return a->rect.y < b->rect.y; });
    return rows;
}

// A press and release on the middle of the widget, at scale 1.
bool chat_click(ChatWindow& window, const ChatModel& model, std::int32_t id) {
    window.layout(model, nullptr, nullptr);
    const ChatWidget* w = chat_widget(window.form, id);
    // A missing widget also answers false, the same as a click that does not close the window, so
    // tests check the resulting state as well.
    if (w == nullptr) return false;
    const std::int32_t x = w->rect.x + w->rect.w / 2;
    const std::int32_t y = w->rect.y + w->rect.h / 2;
    window.mouse(x, y, true, model);
    // The release carries the answer: true for the close button, false for a partner's button. The
    // press before it is needed to make a complete click.
    return window.mouse(x, y, false, model);
}

// An empty name makes the line a notice, which is shown without a prefix and in the quiet tone.
ChatLine said(std::string name, std::string text, std::uint64_t time_ms = 0) {
    ChatLine line;
    line.name = std::move(name);
    line.text = std::move(text);
    line.time_ms = time_ms;
    return line;
}

TEST(ChatWindowSize, RecipientRowsSetHeightAndHistoryTop) {
    struct Case {
        std::size_t partners;
        bool can_write;
        std::int32_t height;
        std::int32_t top;
    };
    // Three partners fit in a row. The first row moves the history from 52 to 98 and each further
    // one adds 40, so 4 partners give 138 and 8 give 178. The height is the top plus 260
    // throughout. Without the right to write the partners take no room.
    const Case cases[] = {
        {0, true, 312, 52},  {1, true, 358, 98},  {3, true, 358, 98},
        {4, true, 398, 138}, {8, true, 438, 178}, {4, false, 312, 52},
    };
    for (const Case& c : cases) {
        const ChatModel model = chat_model(chat_partners(c.partners), c.can_write);
        ChatWindow window;
        EXPECT_EQ(window.height(model), c.height) << c.partners << " partners";
        EXPECT_EQ(ChatWindow::history_top(model), c.top) << c.partners << " partners";
        window.layout(model, nullptr, nullptr);
        EXPECT_EQ(window.form.widgets.front().rect, (tu::Rect{0, 0, 600, c.height}));
        // The button for everyone has id 3 and needs both the right to write and someone to write
        // to.
        EXPECT_EQ(chat_widget(window.form, 3) != nullptr, c.can_write && c.partners > 0);
    }
    ChatWindow window;
    window.layout(chat_model(chat_partners(4)), nullptr, nullptr);
    ASSERT_NE(chat_widget(window.form, 103), nullptr);
    // Columns are 132 apart and rows 40 apart. The fourth partner is back in the first column at
    // 64 with y 52 + 40 = 92, and the second partner is in the third column, 64 + 2 * 132 = 328.
    EXPECT_EQ(chat_widget(window.form, 103)->rect, (tu::Rect{64, 92, 126, 34}))
        << "the fourth partner opens row 2";
    EXPECT_EQ(chat_widget(window.form, 101)->rect, (tu::Rect{328, 52, 126, 34}));
}

TEST(ChatWindowSize, PartnerSwatchTakesBannerColourOrFallback) {
    ChatWindow window;
    // A partner's last value is an index into these colours: 1 picks 22, while 2 lies past the end
    // and takes the fallback 7.
    window.banner_colours = {11, 22};
    window.fallback_colour = 7;
    window.layout(chat_model({{2, "A", 1}, {5, "B", 2}}), nullptr, nullptr);
    std::vector<std::int32_t> colours;
    for (const ChatWidget& w : window.form.widgets)
        if (w.kind == ChatWidget::Kind::swatch) colours.push_back(w.colour);
    EXPECT_EQ(colours, (std::vector<std::int32_t>{22, 7}));
}

TEST(ChatWindowSpectator, ReadsTheHistoryAndEnterOnlyCloses) {
    ChatWindow window;
    const ChatModel model = chat_model({}, false);
    ChatHistory history;
    add_chat_line(&history, said("A", "hello"), false);
    const tu::Font font = chat_font();
    const tu::Fonts fonts{&font, &font, &font, &font};
    window.open();
    // Set beforehand, so that the test sees drawing clear the mark together with the focus when
    // there is no field to type in.
    window.form.focus_selected = true;
    window.draw(model, history, fonts);
    EXPECT_EQ(chat_widget(window.form, 1), nullptr) << "no field";
    EXPECT_FALSE(window.form.focus.has_value());
    EXPECT_FALSE(window.form.focus_selected);
    bool read_only = false;
    bool line_shown = false;
    for (const ChatWidget& w : window.form.widgets) {
        read_only |= w.text == "Spectators only read the chat in this game.";
        line_shown |= w.text == "A: hello";
    }
    EXPECT_TRUE(read_only);
    EXPECT_TRUE(line_shown);
    // 13 is Enter. A spectator's Enter sends nothing and closes the window.
    EXPECT_EQ(window.key(model, 13), std::nullopt);
    EXPECT_FALSE(window.is_open);
}

TEST(ChatWindowRecipients, TabCyclesClicksToggleAndAllClears) {
    const ChatModel model = chat_model({{2, "A", 0}, {5, "B", 0}});
    ChatWindow window;
    window.open();
    // Tab (9) walks from everyone through the partners in order and back to everyone, which is the
    // empty list. The fourth press shows that the round starts again.
    const std::vector<Seats> tabs = {{2}, {5}, {}, {2}};
    for (const Seats& expected : tabs) {
        EXPECT_EQ(window.key(model, 9), std::nullopt);
        EXPECT_EQ(window.recipients, expected);
    }
    // The last Tab left seat 2 chosen, so clicking the second partner adds seat 5 rather than
    // replacing the choice.
    EXPECT_FALSE(chat_click(window, model, 101));
    EXPECT_EQ(window.recipients, (Seats{2, 5}));
    window.layout(model, nullptr, nullptr);
    bool hint = false;
    for (const ChatWidget& w : window.form.widgets)
        hint |= w.text == "Private to A, B (Enter sends, Esc closes)";
    EXPECT_TRUE(hint);
    EXPECT_TRUE(chat_widget(window.form, 3) != nullptr && !chat_widget(window.form, 3)->on);
    EXPECT_EQ(window.key(model, 9), std::nullopt) << "several recipients: Tab goes to everyone";
    EXPECT_TRUE(window.recipients.empty());
    // The second partner is clicked before the first, so the list would read 5, 2 if it kept the
    // order of the clicks.
    chat_click(window, model, 101);
    chat_click(window, model, 100);
    EXPECT_EQ(window.recipients, (Seats{2, 5})) << "kept ascending";
    // Another click on a chosen partner takes only that one out.
    chat_click(window, model, 100);
    EXPECT_EQ(window.recipients, (Seats{5}));
    chat_click(window, model, 3);
    EXPECT_TRUE(window.recipients.empty());
    window.layout(model, nullptr, nullptr);
    EXPECT_TRUE(chat_widget(window.form, 3)->on);
    bool all_hint = false;
    for (const ChatWidget& w : window.form.widgets)
        all_hint |= w.text == "Message to all (Enter sends, Esc closes)";
    EXPECT_TRUE(all_hint);
}

TEST(ChatWindowRecipients, ALeavingPartnerIsDroppedAndStaleIdsDoNothing) {
    ChatWindow window;
    window.recipients = {2, 5};
    // Laying out with a model that lacks seat 5 drops it from the recipients, so no line can go to
    // a player who has left.
    window.layout(chat_model({{2, "A", 0}}), nullptr, nullptr);
    EXPECT_EQ(window.recipients, (Seats{2}));
    window.recipients = {5};
    // No layout runs between the assignment and the key here, so the key itself has to drop the
    // gone seat. The list is then empty and Tab moves on to the first partner, seat 2.
    EXPECT_EQ(window.key(chat_model({{2, "A", 0}}), 9), std::nullopt);
    EXPECT_EQ(window.recipients, (Seats{2})) << "the gone seat counts as none before cycling";
    window.recipients = {2};
    window.layout(chat_model({}), nullptr, nullptr);
    EXPECT_TRUE(window.recipients.empty());
}

TEST(ChatWindowRecipients, CloseButtonClosesAndKeepsTheLine) {
    const ChatModel model = chat_model({{2, "A", 0}});
    ChatWindow window;
    window.open();
    window.type("draft");
    window.recipients = {2};
    // Closing by the button must not lose the draft or the chosen recipients, so that both are
    // there when the window opens again.
    EXPECT_TRUE(chat_click(window, model, 2));
    EXPECT_FALSE(window.is_open);
    EXPECT_EQ(window.typed, "draft");
    EXPECT_EQ(window.recipients, (Seats{2}));
}

TEST(ChatWindowTyping, SelectAllAndEditingKeys) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        const char* text;  // typed after the keys, or null
        std::string typed;
    };
    // Code 1 is Ctrl+A, which only marks the line; the next key or text decides what happens to
    // it. Backspace (8) empties a marked line but otherwise removes one byte. Code 42 is an
    // asterisk, yet as a key it adds nothing, because text arrives through type().
    const Case cases[] = {
        {"Ctrl+A then x replaces", {1}, "x", "x"},
        {"Ctrl+A then Backspace empties", {1, 8}, nullptr, ""},
        {"Ctrl+A then Tab keeps the line", {1, 9}, "x", "linex"},
        {"Backspace removes one byte", {8}, nullptr, "lin"},
        {"other keys clear the mark", {1, 42}, "x", "linex"},
    };
    const ChatModel model = chat_model({});
    for (const Case& c : cases) {
        ChatWindow window;
        window.open();
        window.layout(model, nullptr, nullptr);
        window.type("line");
        for (int code : c.keys) EXPECT_EQ(window.key(model, code), std::nullopt) << c.name;
        if (c.text != nullptr) window.type(c.text);
        EXPECT_EQ(window.typed, c.typed) << c.name;
        // The mark must be gone after each case, or the next text typed would replace the whole
        // line.
        EXPECT_FALSE(window.form.focus_selected) << c.name;
    }
    // Without a focused field there is nothing to mark, and Backspace on an empty line must leave
    // it empty.
    ChatWindow unfocused;
    unfocused.form.focus.reset();
    EXPECT_EQ(unfocused.key(model, 1), std::nullopt);
    EXPECT_FALSE(unfocused.form.focus_selected) << "Ctrl+A marks only a focused field";
    ChatWindow empty;
    EXPECT_EQ(empty.key(model, 8), std::nullopt);
    EXPECT_EQ(empty.typed, "");
}

TEST(ChatWindowTyping, LimitAndControlBytes) {
    struct Case {
        std::string input;
        std::string typed;
    };
    // The limit is 200 bytes, and tab, line break and 0x1f are filtered out. The bytes 0xe4 and
    // 0xfc must stay: where char is signed they are negative, so a plain comparison with 0x20
    // would drop them too.
    const Case cases[] = {
        {std::string(250, 'a'), std::string(200, 'a')},
        {"a\tb\nc\x1f", "abc"},
        {std::string("\xe4\xfc", 2), std::string("\xe4\xfc", 2)},
        {"", ""},
    };
    for (const Case& c : cases) {
        ChatWindow window;
        window.open();
        window.type(c.input);
        EXPECT_EQ(window.typed, c.typed) << c.input.size() << " bytes";
    }
    ChatWindow full;
    full.type(std::string(199, 'a'));
    // Text that does not fit is cut, not refused as a whole: 199 bytes leave room for the "b" but
    // not for the "c".
    full.type("bc");
    EXPECT_EQ(full.typed, std::string(199, 'a') + "b");
}

TEST(ChatWindowSending, EnterSendsANonEmptyLineAndOtherwiseCloses) {
    struct Case {
        std::string typed;
        bool can_write;
        bool sends;
    };
    // Only an empty line counts as nothing to send; three spaces are sent as they are. In the last
    // case the line has text, but the model forbids writing, so Enter closes instead.
    const Case cases[] = {
        {"hi", true, true},
        {"   ", true, true},
        {"", true, false},
        {"hi", false, false},
    };
    for (const Case& c : cases) {
        const ChatModel model = chat_model(
            c.can_write ? std::vector<ChatPartner>{{2, "A", 0}, {5, "B", 0}} : std::vector<ChatPartner>{},
            c.can_write);
        ChatWindow window;
        window.open();
        window.typed = c.typed;
        // Seat 5 has to be among the model's partners, since recipients that are not get dropped.
        if (c.can_write) window.recipients = {5};
        const std::optional<ChatSay> say = window.key(model, 13);
        EXPECT_EQ(say.has_value(), c.sends) << "'" << c.typed << "'";
        // The window stays open exactly when a line was sent, ready for the next one.
        EXPECT_EQ(window.is_open, c.sends) << "'" << c.typed << "'";
        if (!c.sends) continue;
        EXPECT_EQ(*say, (ChatSay{c.typed, {5}}));
        EXPECT_EQ(window.typed, "");
        EXPECT_EQ(window.recipients, (Seats{5})) << "recipients stay for the next line";
    }
    ChatWindow window;
    window.open();
    // 27 is Esc, which closes without sending.
    EXPECT_EQ(window.key(chat_model({}), 27), std::nullopt);
    EXPECT_FALSE(window.is_open);
}

TEST(ChatWindowHistory, ShowsTheNewestEightRowsFromTheTop) {
    const tu::Font font = chat_font();
    const tu::Fonts fonts{&font, &font, &font, &font};
    const ChatModel model = chat_model({});
    const std::int32_t top = ChatWindow::history_top(model);

    ChatHistory nine;
    for (int i = 1; i <= 9; ++i) add_chat_line(&nine, said("A", "line " + std::to_string(i)), false);
    ChatWindow window;
    window.draw(model, nine, fonts);
    std::vector<const ChatWidget*> rows = history_labels(window.form, top);
    ASSERT_EQ(rows.size(), 8u) << "the hint lies below the panel";
    EXPECT_EQ(rows.front()->text, "A: line 2");
    EXPECT_EQ(rows.front()->rect, (tu::Rect{16, top + 6, 568, 24}));
    EXPECT_EQ(rows[7]->text, "A: line 9");
    // The eighth row starts at 6 + 7 * 24 = 174 below the panel's top.
    EXPECT_EQ(rows[7]->rect.y, top + 174);

    // An oldest line of three rows with six single rows after it keeps its
    // last two rows.
    ChatHistory wrapped;
    // "one" and the 50 letters make 54 characters, and " two" would make 58, more than the 56 of a
    // row. The second row fills the same way, which leaves "three" for a third. With the six short
    // lines that is nine rows, so only "one" and its word are cut off.
    const std::string word(50, 'w');
    add_chat_line(&wrapped, said("", "one " + word + " two " + word + " three"), false);
    for (int i = 0; i < 6; ++i) add_chat_line(&wrapped, said("B", "x"), false);
    window.typed = "t";  // no hint
    window.draw(model, wrapped, fonts);
    rows = history_labels(window.form, top);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0]->text.substr(0, 3), "two");
    EXPECT_EQ(rows[0]->tone, tu::Form::Tone::muted) << "a notice is quiet";
    EXPECT_NE(rows[1]->text.find("three"), std::string::npos);
    EXPECT_EQ(rows[2]->text, "B: x");

    // Without fonts a line is one row.
    window.layout(model, &wrapped, nullptr);
    // A missing set of fonts differs from a set without fonts: the first gives no history rows,
    // the second gives one row per line, here 1 + 6 = 7.
    EXPECT_EQ(history_labels(window.form, top).size(), 0u) << "no history rows without the fonts";
    const tu::Fonts none{};
    window.draw(model, wrapped, none);
    EXPECT_EQ(history_labels(window.form, top).size(), 7u);
}

TEST(ChatWindowHistory, PrivateLinesShowTheirReceiversInTheHeadingTone) {
    ChatLine line = said("A", "psst");
    line.private_line = true;
    line.to = "to you";
    EXPECT_EQ(tavro::app::chat_prefix(line), "A (to you): ");
    EXPECT_EQ(tavro::app::chat_prefix(said("A", "x")), "A: ");
    EXPECT_EQ(tavro::app::chat_prefix(said("", "x")), "");
    ChatHistory history;
    add_chat_line(&history, line, false);
    const tu::Font font = chat_font();
    const tu::Fonts fonts{&font, &font, &font, &font};
    ChatWindow window;
    window.typed = "t";
    window.draw(chat_model({}), history, fonts);
    // 52 is the history's top for a model without partners.
    const std::vector<const ChatWidget*> rows = history_labels(window.form, 52);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->text, "A (to you): psst");
    EXPECT_EQ(rows[0]->tone, tu::Form::Tone::highlight);
}

TEST(ChatWindowRecent, TakesFiveRecentLinesUntilTheFirstTooOld) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> times;  // oldest first
        std::uint64_t now;
        std::size_t shown;
    };
    // A line shows while it is less than 10000 ms old, and at most five show. The walk goes back
    // from the newest line and ends at the first that is too old or lies after now, so the line at
    // 5000 stays hidden behind the one at 7000. At 21000 the ages are 500, 1000 and 20900, which
    // gives two lines.
    const Case cases[] = {
        {"10 seconds ago", {0}, 10000, 0},
        {"9999 ms ago", {1}, 10000, 1},
        {"six in one second", {5000, 5100, 5200, 5300, 5400, 5500}, 6000, 5},
        {"a line after now stops the walk", {5000, 7000}, 6000, 0},
        {"an old line stops the walk", {100, 20000, 20500}, 21000, 2},
        {"empty history", {}, 0, 0},
    };
    const tu::Font font = chat_font();
    const tu::Fonts fonts{&font, &font, &font, &font};
    for (const Case& c : cases) {
        ChatHistory history;
        for (std::uint64_t t : c.times)
            add_chat_line(&history, said("A", "at " + std::to_string(t), t), false);
        ChatWindow window;
        const std::vector<tu::DrawItem> items = window.draw_recent(history, c.now, fonts);
        // A backdrop comes before the lines, hence one item more; with no line to show there is no
        // backdrop either.
        EXPECT_EQ(items.size(), c.shown == 0 ? 0 : c.shown + 1) << c.name;
        if (c.shown == 0 || items.empty()) continue;
        EXPECT_EQ(items[0].kind, tu::DrawItem::Kind::fill) << c.name;
        EXPECT_EQ(items[1].text, "A: at " + std::to_string(c.times.back())) << c.name << ": the newest first";
    }
}

TEST(ChatWindowRecent, BackdropAndLinesInPixelsAndTones) {
    tu::FormStyle style;
    style.well = 9;
    style.tone_colours = {20, 21, 22, 23};
    ChatWindow window(style);
    // A scale other than 1 shows whether positions are converted from form units to pixels.
    window.form.scale = 2.0;
    ChatHistory history;
    add_chat_line(&history, said("A", "hi", 1000), false);
    add_chat_line(&history, said("", "Bea joined", 1000), false);
    const tu::Font font = chat_font();
    const tu::Fonts fonts{&font, &font, &font, &font};
    const std::vector<tu::DrawItem> items = window.draw_recent(history, 1500, fonts);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, tu::DrawItem::Kind::fill);
    EXPECT_EQ(items[0].colour, 9u);
    EXPECT_EQ(items[0].faded, 1);
    // The strip is built upwards from y 0, so its positions are negative. Two rows of 24 and 4
    // units of space at either end make 56, and the height equals -y because the backdrop ends at
    // 0.
    EXPECT_EQ(items[0].y, tu::to_pixels(-56, 2.0)) << "two boxes of 24 units and 8 more";
    EXPECT_EQ(items[0].h, -items[0].y);
    EXPECT_EQ(items[0].w, tu::to_pixels(600, 2.0));
    EXPECT_EQ(items[1].text, "Bea joined");
    EXPECT_EQ(items[1].colour, 22u) << "a notice in the quiet tone";
    EXPECT_EQ(items[2].text, "A: hi");
    EXPECT_EQ(items[2].colour, 20u);
    EXPECT_EQ(items[1].x, tu::to_pixels(10, 2.0));
    // The newest line takes the lowest box, from -28 to -4, and the older one the box above it at
    // -52.
    EXPECT_EQ(items[1].y, tu::to_pixels(tu::text_bottom(&font, -28, 24), 2.0));
    EXPECT_EQ(items[2].y, tu::to_pixels(tu::text_bottom(&font, -52, 24), 2.0));
    EXPECT_LT(items[1].y, 0);
}

TEST(ChatHistoryLines, SerialsCountOnAndTheHundredAndFirstDropsTheFirst) {
    ChatHistory history;
    // The history keeps 100 lines. The 101st pushes out the first, but the remaining lines keep
    // their numbers, so number and position differ from then on.
    for (int i = 1; i <= 101; ++i) add_chat_line(&history, said("A", std::to_string(i)), false);
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.front().text, "2");
    EXPECT_EQ(history.front().number, 2u);
    EXPECT_EQ(history.back().number, 101u);
    add_chat_line(&history, said("A", "next"), false);
    EXPECT_EQ(history.back().number, 102u) << "serials keep counting while lines drop";
    history.clear();
    add_chat_line(&history, said("A", "again"), false);
    // Numbering starts again at 1 once the history is empty.
    EXPECT_EQ(history.back().number, 1u);
    // A null history is allowed and the line is simply not kept.
    add_chat_line(nullptr, said("A", "nowhere"), false);
}

TEST(ChatHistoryLines, LogsSendersByNameAndLengthNeverTextOrNotices) {
    struct Case {
        ChatLine line;
        bool log;
        std::string logged;
    };
    // The name's single byte 0xf6 must come out in the log as the UTF-8 pair 0xc3 0xb6. Only the
    // text's length is logged, 12 bytes for "secret words". Notices and calls with logging off
    // write nothing.
    const Case cases[] = {
        {said(std::string("J\xf6rg", 4), "secret words"), true,
         "multiplayer: chat from J\xc3\xb6rg (12 bytes)\n"},
        {said("", "Bea joined"), true, ""},
        {said("A", "quiet"), false, ""},
    };
    for (const Case& c : cases) {
        ChatHistory history;
        testing::internal::CaptureStderr();
        add_chat_line(&history, c.line, c.log);
        add_chat_line(nullptr, c.line, c.log);
        const std::string err = testing::internal::GetCapturedStderr();
        // Logging does not depend on having a history, so the call with null writes the same text
        // a second time.
        EXPECT_EQ(err, c.logged + c.logged);
        EXPECT_EQ(err.find(c.line.text), std::string::npos) << "the text stays out of the log";
        EXPECT_EQ(history.size(), 1u);
    }
}

}  // namespace
