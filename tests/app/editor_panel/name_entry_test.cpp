/*
 * Exercises the text entry of tapp::EditorPanel: the editing keys, the length and byte limits on
 * typing, the cleaning and comparing of names, and the commit that turns a text into a request.
 * The tests put the panel's public fields into a starting state, call key, type, press or
 * commit_name, and then check both the returned optional request and the state left behind. An
 * empty result means that the panel dealt with the input itself or refused it; a filled one
 * carries a kind, an index and a text. Where a table of cases drives the panel, each row builds
 * its own, so no row depends on the one before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "halvkit/core/random.h"
#include "tests/app/editor_panel/model_builder.h"

namespace tapp = tavro::app;

namespace {

using EntryPage = tapp::EditorPanel::Page;
using EntryKind = tapp::EditorRequest::Kind;

// A panel on `page` holding `typed`, its text field focused and the whole
// text selected or not.
tapp::EditorPanel typing_on(EntryPage page, std::string typed, bool selected) {
    tapp::EditorPanel panel;
    panel.page = page;
    // Set directly and not through type(), so a case can start from text that typing would cut or
    // filter, such as a line break on a one-line page.
    panel.text = std::move(typed);
    panel.form.focus = tapp::EditorPanel::kTextField;
    panel.form.focus_selected = selected;
    return panel;
}

// Every field a name request leaves alone is at its default.
void expect_other_fields_default(const tapp::EditorRequest& r) {
    // Compared with a default-constructed request and not with literals, so the check follows a
    // changed default. The kind, index and text are left to the caller, and a field added to
    // EditorRequest is covered only once it is listed here.
    const tapp::EditorRequest fresh;
    EXPECT_EQ(r.value, fresh.value);
    EXPECT_EQ(r.width, fresh.width);
    EXPECT_EQ(r.height, fresh.height);
    EXPECT_EQ(r.good, fresh.good);
    EXPECT_EQ(r.goal_field, fresh.goal_field);
    EXPECT_EQ(r.island_template, fresh.island_template);
    EXPECT_EQ(r.island_size, fresh.island_size);
    EXPECT_EQ(r.route_stop, fresh.route_stop);
    EXPECT_EQ(r.live, fresh.live);
}

// The nine printable characters that Windows refuses in file names. Control bytes and 127 are not
// in this set, so callers test for them separately.
bool is_forbidden_in_names(char c) {
    return std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
}

}  // namespace

// Each editing key on a one-line and a many-line page, with and without the
// whole text selected; the text starts as "Bay" with the field focused.
TEST(EditorNameEntry, EditingKeys) {
    struct Case {
        EntryPage page;
        // Matters on the scenario_text page, where it decides whether key 10 breaks the line
        // (fields 2 and 3) or commits (field 1).
        std::uint64_t field;  // the scenario field being edited
        int code;
        bool selected;
        std::string text;  // after the key
        bool selected_after;
        bool focused_after;
        EntryPage page_after;
        // Empty when the key is settled inside the panel, even if it changes the page as Escape
        // does.
        std::optional<EntryKind> request;
    };
    using P = EntryPage;
    // The codes are the ASCII control values: 1 is Ctrl+A, 8 Backspace, 9 Tab, 10 Shift+Return, 13
    // Return and 27 Escape; 65 is the plain letter A. Tab and the letter change no text here but
    // still drop the selection, since letters arrive through type(). With the whole text selected,
    // Backspace empties it, and a line break replaces it, so "Bay" becomes just a break on
    // goal_text.
    const Case cases[] = {
        {P::save, 0, 1, false, "Bay", true, true, P::save, std::nullopt},
        {P::save, 0, 1, true, "Bay", true, true, P::save, std::nullopt},
        {P::save, 0, 8, false, "Ba", false, true, P::save, std::nullopt},
        {P::save, 0, 8, true, "", false, true, P::save, std::nullopt},
        {P::save, 0, 9, false, "Bay", false, true, P::save, std::nullopt},
        {P::save, 0, 9, true, "Bay", false, true, P::save, std::nullopt},
        // A one-line page takes Shift+Return for Return.
        {P::save, 0, 10, false, "Bay", false, false, P::document, EntryKind::save_as},
        {P::save, 0, 10, true, "Bay", false, false, P::document, EntryKind::save_as},
        {P::save, 0, 13, false, "Bay", false, false, P::document, EntryKind::save_as},
        {P::save, 0, 13, true, "Bay", false, false, P::document, EntryKind::save_as},
        {P::save, 0, 27, false, "Bay", false, false, P::document, std::nullopt},
        {P::save, 0, 27, true, "Bay", false, false, P::document, std::nullopt},
        {P::save, 0, 65, true, "Bay", false, true, P::save, std::nullopt},
        {P::goal_text, 0, 10, false, "Bay\n", false, true, P::goal_text, std::nullopt},
        {P::goal_text, 0, 10, true, "\n", false, true, P::goal_text, std::nullopt},
        {P::goal_text, 0, 13, true, "Bay", false, false, P::goals, EntryKind::goal_text},
        {P::goal_text, 0, 27, false, "Bay", false, false, P::goals, std::nullopt},
        {P::scenario_text, 2, 10, false, "Bay\n", false, true, P::scenario_text, std::nullopt},
        {P::scenario_text, 3, 10, false, "Bay\n", false, true, P::scenario_text, std::nullopt},
        {P::scenario_text, 1, 10, false, "Bay", false, false, P::scenario, EntryKind::scenario_text},
        {P::scenario_text, 6, 27, false, "Bay", false, false, P::scenario, std::nullopt},
        {P::city_name, 0, 27, false, "Bay", false, false, P::selection, std::nullopt},
        {P::player_name, 0, 27, false, "Bay", false, false, P::players, std::nullopt},
        {P::marker_name, 0, 27, false, "Bay", false, false, P::markers, std::nullopt},
        {P::package_save, 0, 27, false, "Bay", false, false, P::scenario, std::nullopt},
        {P::find, 0, 27, false, "Bay", false, false, P::document, std::nullopt},
        // Return on find searches and stays.
        {P::find, 0, 13, false, "Bay", false, true, P::find, EntryKind::find},
        {P::find, 0, 10, false, "Bay", false, true, P::find, EntryKind::find},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << static_cast<int>(c.page) << " key " << c.code
                                        << (c.selected ? " selected" : ""));
        tapp::EditorPanel panel = typing_on(c.page, "Bay", c.selected);
        // Has to be set before the key, because the panel reads it to tell a one-line scenario
        // field from a many-line one.
        panel.scenario_field = c.field;
        const auto result = panel.key(c.code);
        EXPECT_EQ(panel.text, c.text);
        EXPECT_EQ(panel.form.focus_selected, c.selected_after);
        EXPECT_EQ(panel.form.focus.has_value(), c.focused_after);
        EXPECT_EQ(panel.page, c.page_after);
        // An ASSERT and not an EXPECT: the check below dereferences c.request, which must not
        // happen when the row expects none.
        ASSERT_EQ(result.has_value(), c.request.has_value());
        if (result) {
            EXPECT_TRUE(result->is(*c.request));
        }
    }
}

TEST(EditorNameEntry, KeysWithoutAFocusOrOffTheTextPages) {
    // Ctrl+A selects only in a focused field; Backspace on an empty text is
    // nothing; keys reach the text whether or not the field shows the focus.
    tapp::EditorPanel panel = typing_on(EntryPage::save, "", false);
    // The helper always focuses the field, so the focus is taken away again here.
    panel.form.focus.reset();
    EXPECT_EQ(panel.key(1), std::nullopt);
    EXPECT_FALSE(panel.form.focus_selected);
    EXPECT_EQ(panel.key(8), std::nullopt);
    EXPECT_EQ(panel.text, "");
    // Typing and Backspace both work without the focus: "Bay" goes in and one byte comes off the
    // end.
    panel.type("Bay");
    EXPECT_EQ(panel.key(8), std::nullopt);
    EXPECT_EQ(panel.text, "Ba");

    // On a page that takes no text only Escape acts, leading to the document.
    tapp::EditorPanel view = typing_on(EntryPage::view, "Bay", true);
    // The selection flag survives these keys here, whereas on a text page Tab would clear it.
    for (const int code : {1, 8, 9, 10, 13}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(view.key(code), std::nullopt);
        EXPECT_EQ(view.text, "Bay");
        EXPECT_EQ(view.page, EntryPage::view);
        EXPECT_TRUE(view.form.focus_selected);
    }
    // The result is empty although the page changes, as leaving a page needs no request.
    EXPECT_EQ(view.key(27), std::nullopt);
    EXPECT_EQ(view.page, EntryPage::document);
    EXPECT_FALSE(view.form.focus.has_value());
    EXPECT_FALSE(view.form.focus_selected);
    // The document page is where Escape ends, so a second one changes nothing.
    EXPECT_EQ(view.key(27), std::nullopt);
    EXPECT_EQ(view.page, EntryPage::document);

    // The campaign page types only while its new-campaign row is chosen.
    tapp::EditorPanel campaign = typing_on(EntryPage::campaign, "", false);
    campaign.type("tour");
    EXPECT_EQ(campaign.text, "");
    // The same page and the same typing as above; this flag alone makes the difference.
    campaign.new_campaign = true;
    campaign.type("tour");
    EXPECT_EQ(campaign.text, "tour");
    EXPECT_EQ(campaign.key(27), std::nullopt);
    EXPECT_EQ(campaign.page, EntryPage::document);
    EXPECT_EQ(campaign.text, "tour") << "the text stays for the next visit";
}

// The limit per page and field; control bytes and 127 are dropped, the
// Windows-1252 letters kept.
TEST(EditorNameEntry, TypedTextLimitsAndBytes) {
    struct Case {
        EntryPage page;
        std::uint64_t field;
        // Counted in bytes, line breaks included, as the checks on text.size() show.
        std::size_t limit;
    };
    using P = EntryPage;
    // The field number counts only for scenario_text: 2 and 3 hold 2000 bytes, 6 holds 20 and the
    // other fields tried hold 80. The rows for the other pages leave it at 0.
    const Case cases[] = {
        {P::save, 0, 60},
        {P::find, 0, 60},
        {P::city_name, 0, 60},
        {P::player_name, 0, 60},
        {P::marker_name, 0, 60},
        {P::package_save, 0, 60},
        {P::goal_text, 0, 1000},
        {P::scenario_text, 2, 2000},
        {P::scenario_text, 3, 2000},
        {P::scenario_text, 6, 20},
        {P::scenario_text, 0, 80},
        {P::scenario_text, 1, 80},
        {P::scenario_text, 7, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << static_cast<int>(c.page) << " field " << c.field);
        tapp::EditorPanel panel = typing_on(c.page, "", false);
        panel.scenario_field = c.field;
        // Leaves room for exactly one more byte, so the next call shows what fits and what does
        // not.
        panel.type(std::string(c.limit - 1, 'a'));
        // Of these four bytes the first two are dropped without using up room, "b" takes the last
        // place and "c" is lost. With a limit of 60 that is 59 times "a" and then "b". The literal
        // is split because a hex escape takes in every hex digit that follows, and "b" and "c" are
        // such digits.
        panel.type(
            "\x01\x7F"
            "bc");
        EXPECT_EQ(panel.text, std::string(c.limit - 1, 'a') + "b") << "what does not fit is dropped";
        panel.type("d");
        EXPECT_EQ(panel.text.size(), c.limit);
        // On a one-line page key 10 would commit and leave the page, so the break is tried only
        // where it would be added to the text.
        if (panel.takes_new_lines()) {
            EXPECT_EQ(panel.key(10), std::nullopt);
            EXPECT_EQ(panel.text.size(), c.limit) << "no line break past the limit";
        }
        EXPECT_EQ(panel.key(8), std::nullopt);
        EXPECT_EQ(panel.text.size(), c.limit - 1) << "one Backspace, one byte";
    }

    tapp::EditorPanel panel = typing_on(P::save, "Old name", true);
    panel.type("");
    EXPECT_EQ(panel.text, "Old name");
    EXPECT_TRUE(panel.form.focus_selected) << "nothing typed keeps the selection";
    // Tab, line break, 0x1F and 0x7F fall out of the middle while the bytes from 0x80 up stay, so
    // nine bytes typed leave five. The first call that brings text replaces the selection and
    // clears the flag, which is why the "e" below is appended.
    panel.type("G\tr\n\x1F\xFC\x7F\xDF\x80");
    EXPECT_EQ(panel.text, "Gr\xFC\xDF\x80") << "the selected text was replaced";
    EXPECT_FALSE(panel.form.focus_selected);
    panel.type("e");
    EXPECT_EQ(panel.text,
              "Gr\xFC\xDF\x80"
              "e");
}

TEST(EditorNameEntry, CleaningNames) {
    // Forbidden characters and control bytes are removed, blanks and dots go from both ends but
    // stay inside, and the result holds at most 60 bytes. The ends are also clean after the cut:
    // 59 letters, a blank and "b" make 61 bytes, the cut to 60 leaves the blank last, and that
    // goes too, for 59.
    const struct {
        std::string name;
        std::string cleaned;
    } cases[] = {
        {"  North: Sea?. ", "North Sea"},
        {"....", ""},
        {"****", ""},
        {"", ""},
        {std::string(70, 'n'), std::string(60, 'n')},
        {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
        {"\x01Gr\xFC\x7F\xDF"
         "e\t",
         "Gr\xFC\xDF"
         "e"},
        {". .Bay. .", "Bay"},
        {"..\\..\\tavro", "tavro"},
        {"a.b c", "a.b c"},
        // The cut must not leave a blank or a dot at the end.
        {std::string(59, 'n') + " b", std::string(59, 'n')},
        {std::string(58, 'n') + ". b", std::string(58, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tapp::EditorPanel::clean_name(c.name), c.cleaned);
    }

    // Over generated names made mostly of the bytes the rules are about.
    halvkit::core::Random random;
    // A constant seed, so that the round number in a failure's trace leads back to the same name
    // on another run.
    random.seed(153, 102);
    // Holds the edges of the byte rules, 0x1F and 0x7F on the dropped side and 0x80 and 0xFF on
    // the kept side, next to the blank, the dot and the nine forbidden characters.
    const std::string special = ". \x01\x1F\x7F\x80\xFF<>:\"/\\|?*";
    for (int round = 0; round < 2000; ++round) {
        std::string name;
        // Lengths go from 0 to 89, so names can be empty as well as longer than the limit.
        const std::uint32_t length = random.below(90);
        for (std::uint32_t i = 0; i < length; ++i) {
            // About half of the bytes come from the special set and the rest from the whole range,
            // a zero byte included, which std::string keeps as an ordinary character.
            name.push_back(random.below(2) == 0
                               ? special[random.below(static_cast<std::uint32_t>(special.size()))]
                               : static_cast<char>(random.below(256)));
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::string cleaned = tapp::EditorPanel::clean_name(name);
        EXPECT_LE(cleaned.size(), 60u);
        for (const char c : cleaned) {
            // Where plain char is signed, 0xFC would read as -4 and fail the comparison with 32,
            // so the byte is made unsigned first.
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 32 && byte != 127 && !is_forbidden_in_names(c)) << static_cast<int>(byte);
        }
        if (!cleaned.empty()) {
            EXPECT_NE(cleaned.front(), '.');
            EXPECT_NE(cleaned.front(), ' ');
            EXPECT_NE(cleaned.back(), '.');
            EXPECT_NE(cleaned.back(), ' ');
        }
        // Cleaning twice must equal cleaning once: ask_name cleans the name it proposes and a
        // commit on the save page cleans again, so an unedited proposal is sent just as it was
        // shown.
        EXPECT_EQ(tapp::EditorPanel::clean_name(cleaned), cleaned);
    }
}

// Only ASCII letters fold; Windows-1252 letters compare as they are.
TEST(EditorNameEntry, TakenNamesFoldAsciiLettersOnly) {
    // The literals break off before "e" because it would be read as part of the hex escape; "r" is
    // no hex digit, so "\xC1rea" can stay whole.
    const tapp::EditorModel model = tavro_test::editor_panel::ModelBuilder{}
                                        .own_scenarios({"North Sea",
                                                        "Gr\xFC\xDF"
                                                        "e",
                                                        "\xC1rea"})
                                        .build();
    // In Windows-1252, 0xDC and 0xFC are the capital and small form of one letter, yet they count
    // as different. So "\xC1REA" matches "\xC1rea", while "\xE1rea" does not. The name is compared
    // as given: a blank at the end makes it a different one, so it has to be cleaned before it is
    // asked about.
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {"North Sea", true},
        {"north sea", true},
        {"NORTH SEA", true},
        {"North Sea ", false},
        {"North", false},
        {"", false},
        {"GR\xFC\xDF"
         "E",
         true},
        {"Gr\xDC\xDF"
         "e",
         false},
        {"\xE1rea", false},
        {"\xC1REA", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tapp::EditorPanel::name_taken(model, c.name), c.taken);
    }
    // With no scenarios in the model no name is taken.
    EXPECT_FALSE(tapp::EditorPanel::name_taken(tapp::EditorModel{}, "North Sea"));
}

TEST(EditorNameEntry, AskingForANameSelectsItWhole) {
    tapp::EditorPanel panel;
    // Starts on another page, so that the move to the save page is seen to come from ask_name.
    panel.page = EntryPage::view;
    panel.ask_name("  North: Sea?. ");
    EXPECT_EQ(panel.page, EntryPage::save);
    EXPECT_EQ(panel.text, "North Sea");
    EXPECT_EQ(panel.form.focus, tapp::EditorPanel::kTextField);
    EXPECT_TRUE(panel.form.focus_selected);
    panel.type("Bay");
    EXPECT_EQ(panel.text, "Bay") << "the first character typed replaces the name";
}

// Each page's check, request and page after; a failed check changes
// nothing at all.
TEST(EditorNameEntry, CommitByPage) {
    struct Case {
        EntryPage page;
        std::string text;
        // When false, commit_name must return nothing, and the row's kind, index and sent text are
        // not read.
        bool passes;
        EntryKind kind;
        std::uint64_t index;
        // What the request carries, which on the save page is the cleaned name and not the text as
        // typed.
        std::string sent;
        EntryPage page_after;
        // True for the failed rows and for find, which sends its request and stays ready for the
        // next search. A campaign commit also stays on its page but gives up the focus.
        bool focus_kept;
    };
    using P = EntryPage;
    using K = EntryKind;
    // The longest city or player name that passes: 40 bytes go through and 41 are refused,
    // although typing on those pages allows 60.
    const std::string forty(40, 'c');
    // City names refuse an empty text and line breaks, a player name may be empty, and a goal text
    // may be empty or have several lines. Marker, package and campaign names pass here with small
    // letters, digits and underscores, and fail on a capital, a blank or a hyphen. A save fails
    // when cleaning leaves nothing, as with "....". The view page takes no text, yet a commit
    // there is handled as a save.
    const Case cases[] = {
        {P::city_name, "Port Royal", true, K::city_name, 0, "Port Royal", P::selection, false},
        {P::city_name, forty, true, K::city_name, 0, forty, P::selection, false},
        {P::city_name, forty + "c", false, K::city_name, 0, "", P::city_name, true},
        {P::city_name, "", false, K::city_name, 0, "", P::city_name, true},
        {P::city_name, "Two\nlines", false, K::city_name, 0, "", P::city_name, true},
        {P::player_name, "", true, K::player, 3, "", P::players, false},
        {P::player_name, "Ann", true, K::player, 3, "Ann", P::players, false},
        {P::player_name, forty + "c", false, K::player, 0, "", P::player_name, true},
        {P::goal_text, "Go\nwest", true, K::goal_text, 4, "Go\nwest", P::goals, false},
        {P::goal_text, "", true, K::goal_text, 4, "", P::goals, false},
        {P::scenario_text, "Long\nago", true, K::scenario_text, 3, "Long\nago", P::scenario, false},
        {P::find, "Bay", true, K::find, 0, "", P::find, true},
        {P::find, "", false, K::find, 0, "", P::find, true},
        {P::marker_name, "north_sea_2", true, K::marker_name, 7, "north_sea_2", P::markers, false},
        {P::marker_name, "North", false, K::marker_name, 0, "", P::marker_name, true},
        {P::marker_name, "a b", false, K::marker_name, 0, "", P::marker_name, true},
        {P::marker_name, "a-b", false, K::marker_name, 0, "", P::marker_name, true},
        {P::package_save, "north_sea_2", true, K::package_save, 2, "north_sea_2", P::scenario, false},
        {P::package_save, "Sea", false, K::package_save, 0, "", P::package_save, true},
        {P::campaign, "tour_1", true, K::campaign_add, 0, "tour_1", P::campaign, false},
        {P::campaign, "Tour", false, K::campaign_add, 0, "", P::campaign, true},
        {P::save, "  North: Sea?. ", true, K::save_as, 0, "North Sea", P::document, false},
        {P::save, "....", false, K::save_as, 0, "", P::save, true},
        {P::save, "***", false, K::save_as, 0, "", P::save, true},
        {P::view, "Bay", true, K::save_as, 0, "Bay", P::document, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << static_cast<int>(c.page) << " text " << c.text);
        tapp::EditorPanel panel = typing_on(c.page, c.text, true);
        // The four choices all differ, so a request built from the wrong one shows up as a wrong
        // index.
        panel.goal_choice = 4;
        panel.scenario_field = 3;
        panel.marker_choice = 7;
        panel.package_choice = 2;
        // Without this flag the campaign page takes no text and its commit returns nothing.
        panel.new_campaign = c.page == P::campaign;
        const auto result = panel.commit_name();
        EXPECT_EQ(panel.page, c.page_after);
        // The panel keeps the text as it was typed even where the request carries a cleaned one.
        EXPECT_EQ(panel.text, c.text);
        EXPECT_EQ(panel.form.focus.has_value(), c.focus_kept);
        EXPECT_EQ(panel.form.focus_selected, c.focus_kept) << "a failed check keeps the selection too";
        ASSERT_EQ(result.has_value(), c.passes);
        if (!result) continue;
        EXPECT_TRUE(result->is(c.kind));
        EXPECT_EQ(result->index, c.index);
        EXPECT_EQ(result->text, c.sent);
        expect_other_fields_default(*result);
        if (c.page == P::campaign) {
            // A commit closes the new-campaign row and makes the added name the current campaign
            // text, so the page no longer takes typing until the row is chosen again.
            EXPECT_FALSE(panel.new_campaign);
            EXPECT_EQ(panel.campaign_text, "tour_1");
        }
    }
}

TEST(EditorNameEntry, CampaignWithAnExistingRowDoesNothing) {
    tapp::EditorPanel panel = typing_on(EntryPage::campaign, "tour_1", true);
    panel.campaign_choice = 0;
    panel.new_campaign = false;
    EXPECT_FALSE(panel.takes_text());
    EXPECT_EQ(panel.commit_name(), std::nullopt);
    // Return takes the same path as the commit above and must not leave the page or drop the focus
    // either.
    EXPECT_EQ(panel.key(13), std::nullopt);
    EXPECT_EQ(panel.page, EntryPage::campaign);
    EXPECT_EQ(panel.campaign_text, "");
    EXPECT_EQ(panel.form.focus, tapp::EditorPanel::kTextField);
}

// The confirm button commits; the text field itself does nothing.
TEST(EditorNameEntry, ConfirmButtonAndTextField) {
    const tapp::EditorModel model;
    tapp::EditorPanel panel = typing_on(EntryPage::city_name, "Port", true);
    // The field is pressed before the button, because the button's commit moves the panel to
    // another page.
    EXPECT_EQ(panel.press(16, model, true), std::nullopt);
    EXPECT_EQ(panel.page, EntryPage::city_name);
    EXPECT_TRUE(panel.form.focus_selected);
    const auto result = panel.press(17, model, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->is(EntryKind::city_name));
    EXPECT_EQ(result->text, "Port");
    EXPECT_EQ(panel.page, EntryPage::selection);
}

// The text pages, and the find text, page by page.
TEST(EditorNameEntry, TextPagesAndTheFindText) {
    using P = EntryPage;
    for (std::size_t i = 0; i < tapp::EditorPanel::kPageCount; ++i) {
        const auto page = static_cast<P>(i);
        SCOPED_TRACE(i);
        tapp::EditorPanel panel = typing_on(page, "Bay", false);
        // Written out here and not asked of the panel, so a page that starts or stops taking text
        // fails until this list is changed with it.
        const bool text_page = page == P::save || page == P::city_name || page == P::player_name ||
                               page == P::goal_text || page == P::scenario_text || page == P::find ||
                               page == P::marker_name || page == P::package_save;
        EXPECT_EQ(panel.takes_text(), text_page);
        // The flag opens the campaign page alone; it must not make any other page take text.
        panel.new_campaign = true;
        EXPECT_EQ(panel.takes_text(), text_page || page == P::campaign);
        // The panel holds "Bay" on each page, but it counts as a search text only on find, so a
        // name typed elsewhere never acts as one.
        EXPECT_EQ(panel.find_text(), page == P::find ? "Bay" : "");
    }
    // Even with the campaign flag set, this page value takes no text, and Escape still leads to
    // the document, so the panel cannot get stuck on it.
    tapp::EditorPanel beyond = typing_on(static_cast<P>(39), "Bay", false);
    beyond.new_campaign = true;
    EXPECT_FALSE(beyond.takes_text());
    EXPECT_EQ(beyond.key(27), std::nullopt);
    EXPECT_EQ(beyond.page, P::document);
}
