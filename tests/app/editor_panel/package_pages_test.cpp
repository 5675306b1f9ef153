/*
 * Checks the packages, package-save and campaign pages of the editor panel. A test builds a
 * PackageModel, puts page, choices and typed text on an EditorPanel, and calls layout, which fills
 * panel.form; the widgets are then looked up by id, text or position. Where a layout is used, the
 * state has to be set before it, because layout pulls a choice past the end of its list back into
 * range. Expected rectangles are worked out from the panel's own dialog rectangle, so they hold
 * whatever size the dialog gets. The later tests also press buttons: an empty result means nothing
 * was sent, though page, choice and focus may still have changed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/package_models.h"
#include "ui/catalogue.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using PackagesPage = tapp::EditorPanel::Page;
using PackagesTone = tui::Form::Tone;
using PackagesKind = tapp::EditorRequest::Kind;
using tavro_test::editor_panel::PackageModel;

// The id of the name field, shared by the package-save page and the campaign page's new-campaign
// position.
constexpr std::int32_t kPackagesField = 16;

// The content area a dialog page is laid out in.
struct PackagesArea {
    std::int32_t l, t, w, h;
};

tapp::EditorPanel packages_panel(PackagesPage page) {
    tapp::EditorPanel panel;
    panel.screen_width = 1280;
    panel.screen_height = 1024;
    panel.side_left = 1000;
    panel.page = page;
    return panel;
}

// Insets the dialog frame by 18 at the left and right and by 8 at the top and bottom, hence 36 off
// the width and 16 off the height. Every expected rectangle below is relative to this area.
PackagesArea packages_area(const tapp::EditorPanel& panel) {
    const tui::Rect frame = panel.dialog_rect();
    return {frame.x + 18, frame.y + 8, frame.w - 36, frame.h - 16};
}

// The one paragraph of the page; its text and tone.
const tui::Form::Widget* packages_paragraph(const tui::Form& form) {
    // The pointer leads into form.widgets, so it has to be fetched again after another layout.
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::paragraph) return &w;
    }
    // Callers assert on null before they read the widget, so a page without a paragraph fails the
    // test instead of crashing it.
    return nullptr;
}

// Keeps the positive ids in form order and skips the rest. Comparing the whole list proves that a
// page offers one button and nothing else that carries an id, which probing single ids could not.
std::vector<std::int32_t> packages_ids(const tui::Form& form) {
    std::vector<std::int32_t> ids;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.id > 0) ids.push_back(w.id);
    }
    return ids;
}

std::vector<std::string> packages_labels(const tui::Form& form) {
    std::vector<std::string> texts;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::label) texts.push_back(w.text);
    }
    return texts;
}

// Null when no label has this text; the tests use that both to demand a label and to prove one
// absent.
const tui::Form::Widget* packages_label(const tui::Form& form, const std::string& text) {
    return tavro_test::editor_panel::widget_with(form, tui::Form::Widget::Kind::label, text);
}

}  // namespace

// The packages page: none needed gives the note line; more than twelve list
// the first twelve with their state in note or warning tone, and Back
// stands below the last line or 34 above the bottom, the lower of both.
TEST(EditorPackagesPage, ListsTheNeededPackages) {
    {
        const PackageModel m;
        tapp::EditorPanel panel = packages_panel(PackagesPage::packages);
        panel.layout(m.model);
        const PackagesArea a = packages_area(panel);
        const tui::Form::Widget* none = packages_label(panel.form, tui::tr("editor.packages.none"));
        ASSERT_NE(none, nullptr);
        // The offsets belong together: the note starts at 122 and is 24 high, so it ends at 146,
        // and a gap of 6 gives the 152 that Back may not rise above.
        EXPECT_EQ(none->rect, (tui::Rect{a.l, a.t + 122, a.w, 24}));
        EXPECT_EQ(none->tone, PackagesTone::muted);
        const auto back = tavro_test::editor_panel::probe(panel.form, 271);
        // A quarter of the width once three gaps of 6 are taken off; Back takes the rightmost
        // quarter.
        const std::int32_t b = (a.w - 18) / 4;
        EXPECT_EQ(back.rect, (tui::Rect{a.l + a.w - b, std::max(a.t + a.h - 34, a.t + 152), b, 30}));
        EXPECT_EQ(back.text, "Back");
    }
    // One count below the limit of twelve lines and one above it, so both the full and the cut
    // list are covered.
    for (const std::size_t count : {std::size_t{3}, std::size_t{20}}) {
        PackageModel m;
        // The 3 makes every third package a missing one, beginning with the first: rows 0, 3, 6
        // and 9 of those shown. The check on i % 3 below relies on this.
        m.required(count, 3);
        tapp::EditorPanel panel = packages_panel(PackagesPage::packages);
        panel.layout(m.model);
        const PackagesArea a = packages_area(panel);
        // The state column starts at 55 percent of the width; the name label ends 6 before it.
        const std::int32_t c = a.w * 55 / 100;
        const std::size_t shown = std::min<std::size_t>(count, 12);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = "pkg_" + std::to_string(i + 1) + " 1.0";
            const tui::Form::Widget* label = packages_label(panel.form, name);
            // With 20 packages, pkg_13 to pkg_20 must not appear at all.
            if (i >= shown) {
                EXPECT_EQ(label, nullptr) << name;
                continue;
            }
            ASSERT_NE(label, nullptr) << name;
            // Rows are 24 apart, so the third one (i = 2) stands at 122 + 48 = 170 below the top
            // of the area.
            const auto y = a.t + 122 + 24 * static_cast<std::int32_t>(i);
            EXPECT_EQ(label->rect, (tui::Rect{a.l, y, c - 6, 24})) << name;
            EXPECT_EQ(label->tone, PackagesTone::normal);
            const bool missing = i % 3 == 0;
            const tui::Form::Widget* state = nullptr;
            // The state texts repeat from row to row, so a search by text could hit the wrong
            // line. The label is found by its exact position in the state column instead.
            for (const tui::Form::Widget& w : panel.form.widgets) {
                if (w.kind == tui::Form::Widget::Kind::label && w.rect.y == y && w.rect.x == a.l + c)
                    state = &w;
            }
            ASSERT_NE(state, nullptr) << name;
            EXPECT_EQ(state->text, missing ? "missing" : "installed");
            EXPECT_EQ(state->tone, missing ? PackagesTone::warning : PackagesTone::muted) << name;
        }
        const auto back = tavro_test::editor_panel::probe(panel.form, 271);
        // Three lines end at 122 + 72, which with the gap of 6 puts Back no higher than 200;
        // twelve lines give 122 + 288 + 6 = 416. The lower of this and the bottom position is
        // expected.
        const std::int32_t after = a.t + 122 + 24 * static_cast<std::int32_t>(shown) + 6;
        EXPECT_EQ(back.rect.y, std::max(a.t + a.h - 34, after)) << count;
    }
}

// The package-save page's edge cases: what it shows for each set of
// packages, keys and typed names.
TEST(EditorPackageSavePage, EdgeCases) {
    struct Case {
        const char* label;
        std::vector<std::string> folders;
        // The choice as it stands before layout; it may lie past the last folder.
        std::uint64_t choice;
        std::string typed;
        std::string message;  // empty: no message (no package)
        PackagesTone tone;
        // True just for the rows with two folders, as a single package leaves nothing to cycle to.
        bool cycle_on;
        std::string confirm;  // empty: no confirm button
        bool confirm_on;
    };
    const std::string bad = tui::tr("editor.package_save.bad_name");
    // A name is taken only within the chosen package: "harbour" clashes in north_sea but not in
    // coast, and "bay" is free although other:bay exists. A taken name is no error, so the button
    // turns to "Replace" and stays enabled, while a malformed or empty name disables it and shows
    // the warning tone.
    const std::vector<Case> cases = {
        {"no folder package", {}, 0, "bay", "", PackagesTone::muted, false, "", false},
        {"one package",
         {"north_sea"},
         3,
         "bay",
         tui::tr("editor.package_save.where", {"north_sea", "bay"}),
         PackagesTone::muted,
         false,
         "Save",
         true},
        {"two packages, the second",
         {"north_sea", "coast"},
         1,
         "bay",
         tui::tr("editor.package_save.where", {"coast", "bay"}),
         PackagesTone::muted,
         true,
         "Save",
         true},
        {"a capital letter", {"north_sea"}, 0, "Bay", bad, PackagesTone::warning, false, "Save", false},
        {"a blank", {"north_sea"}, 0, "north sea", bad, PackagesTone::warning, false, "Save", false},
        {"empty", {"north_sea"}, 0, "", bad, PackagesTone::warning, false, "Save", false},
        {"a taken key",
         {"north_sea"},
         0,
         "harbour",
         tui::tr("editor.package_save.taken", {"north_sea:harbour"}),
         PackagesTone::muted,
         false,
         "Replace",
         true},
        {"the key of another package",
         {"north_sea", "coast"},
         1,
         "harbour",
         tui::tr("editor.package_save.where", {"coast", "harbour"}),
         PackagesTone::muted,
         true,
         "Save",
         true},
    };
    for (const Case& c : cases) {
        PackageModel m;
        m.folders(c.folders).scenarios({"north_sea:harbour", "north_sea:isle", "other:bay"});
        tapp::EditorPanel panel = packages_panel(PackagesPage::package_save);
        panel.package_choice = c.choice;
        panel.text = c.typed;
        panel.layout(m.model);
        const PackagesArea a = packages_area(panel);
        const tui::Form::Widget* paragraph = packages_paragraph(panel.form);
        ASSERT_NE(paragraph, nullptr) << c.label;
        // Without a folder package the page has just the note and one button in the right half of
        // the row. The remaining checks are skipped, and the size() - 1 below would wrap around
        // for an empty list.
        if (c.folders.empty()) {
            EXPECT_EQ(paragraph->text, tui::tr("editor.package_save.none")) << c.label;
            EXPECT_EQ(packages_ids(panel.form), (std::vector<std::int32_t>{271})) << c.label;
            const std::int32_t hw = (a.w - 6) / 2;
            EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 271).rect,
                      (tui::Rect{a.l + hw + 6, a.t + 126, hw, 30}));
            continue;
        }
        // Layout brings the choice back to the last folder: with one package, choice 3 becomes
        // min(3, 0) = 0.
        EXPECT_EQ(panel.package_choice, std::min<std::uint64_t>(c.choice, c.folders.size() - 1)) << c.label;
        EXPECT_EQ(paragraph->text, c.message) << c.label;
        // The paragraph runs from 162 to 242, and the confirm button follows 4 lower at 246.
        EXPECT_EQ(paragraph->rect, (tui::Rect{a.l, a.t + 162, a.w, 80})) << c.label;
        EXPECT_EQ(paragraph->tone, c.tone) << c.label;
        const auto cycle = tavro_test::editor_panel::probe(panel.form, 270);
        EXPECT_EQ(cycle.enabled, c.cycle_on) << c.label;
        // Indexed with the panel's corrected choice, as the case's own choice may be past the end
        // of the folders.
        EXPECT_EQ(cycle.text, c.folders[panel.package_choice]) << c.label;
        EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, kPackagesField).text, c.typed) << c.label;
        const auto confirm = tavro_test::editor_panel::probe(panel.form, 17);
        EXPECT_EQ(confirm.text, c.confirm) << c.label;
        EXPECT_EQ(confirm.enabled, c.confirm_on) << c.label;
        EXPECT_EQ(confirm.rect.y, a.t + 246) << c.label;
        EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 271).text, "Cancel") << c.label;
    }
}

// Opening the page takes the map's package and name with the whole name
// selected; the cycle wraps both ways; Save sends the choice and the name
// and leaves for the scenario page, an invalid name sends nothing.
TEST(EditorPackageSavePage, PressesAndRequests) {
    PackageModel m;
    // The 2 marks the third folder as the map's package, which the page has to take over as its
    // choice when it opens.
    m.folders({"a", "b", "c"}, 2).own("", "north_sea_2");
    tapp::EditorPanel panel = packages_panel(PackagesPage::scenario);
    EXPECT_FALSE(panel.press(269, m.model, true));
    EXPECT_EQ(panel.page, PackagesPage::package_save);
    EXPECT_EQ(panel.package_choice, 2u);
    EXPECT_EQ(panel.text, "north_sea_2");
    EXPECT_EQ(panel.form.focus, std::optional<std::int32_t>(kPackagesField));
    EXPECT_TRUE(panel.form.focus_selected);

    // Starting from 2, the steps wrap forward to 0 and later back from 0 to 2. The last step
    // returns to 2, the index the request is expected to carry further down.
    const struct {
        bool forward;
        std::uint64_t after;
    } steps[] = {{true, 0}, {true, 1}, {false, 0}, {false, 2}};
    for (const auto& step : steps) {
        EXPECT_FALSE(tavro_test::editor_panel::click(
            panel, m.model, 270, step.forward ? tui::MouseButton::left : tui::MouseButton::right));
        EXPECT_EQ(panel.package_choice, step.after);
    }

    // The test calls no layout between setting the text and pressing, so press has to judge the
    // name itself and cannot lean on a button drawn as disabled.
    panel.text = "North";
    EXPECT_FALSE(panel.press(17, m.model, true));
    EXPECT_EQ(panel.page, PackagesPage::package_save) << "an invalid name stays";

    panel.text = "north_2";
    const auto sent = panel.press(17, m.model, true);
    // Stops the test here if nothing was sent, since the lines below read through the optional.
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->is(PackagesKind::package_save));
    EXPECT_EQ(sent->index, 2u);
    EXPECT_EQ(sent->text, "north_2");
    EXPECT_EQ(panel.page, PackagesPage::scenario);
    EXPECT_FALSE(panel.form.focus);

    panel.page = PackagesPage::packages;
    EXPECT_FALSE(panel.press(271, m.model, true));
    EXPECT_EQ(panel.page, PackagesPage::scenario);
    EXPECT_FALSE(panel.press(268, m.model, true));
    EXPECT_EQ(panel.page, PackagesPage::packages);
}

// The campaign page's edge cases as one table: the message, its tone and
// which of Add and Take out can be pressed.
TEST(EditorCampaignPage, EdgeCases) {
    struct Case {
        const char* label;
        PackageModel model;
        std::uint64_t choice;
        std::string typed;
        // A catalogue key, unlike the translated text in the package-save table; it is translated
        // at the comparison.
        const char* message;
        PackagesTone tone;
        bool add_on;
        bool remove_on;
        std::string add_text;
    };
    // Builds a model whose map is north_sea:bay, so a campaign part called "bay" is the map
    // itself. Without campaigns the only position left is the new one.
    const auto with = [](std::initializer_list<std::pair<const char*, std::vector<std::string>>> campaigns) {
        PackageModel m;
        m.own("north_sea:bay");
        for (const auto& [name, parts] : campaigns) m.campaign(name, parts);
        return m;
    };
    // A choice equal to the number of campaigns is the new position, and 7 with one campaign falls
    // back to 1, which is that position. Take out works only when the map is the last part and not
    // the only one: {isle, bay} allows it, {bay, isle} and {bay} do not. The Add text counts the
    // parts plus one even when Add is disabled, hence "part 6" for a full campaign. An empty name
    // is refused in muted tone here, a malformed one in warning.
    const std::vector<Case> cases = {
        {"new campaign, valid name", with({}), 0, "coast", "editor.campaign.note", PackagesTone::muted, true,
         false, "Add as part 1"},
        {"new campaign, empty name", with({}), 0, "", "editor.package_save.bad_name", PackagesTone::muted,
         false, false, "Add as part 1"},
        {"new campaign, capital", with({}), 0, "Coast", "editor.package_save.bad_name", PackagesTone::warning,
         false, false, "Add as part 1"},
        {"new campaign, blank", with({}), 0, "the coast", "editor.package_save.bad_name",
         PackagesTone::warning, false, false, "Add as part 1"},
        {"new name of a campaign", with({{"coast", {"isle"}}}), 1, "coast", "editor.campaign.taken",
         PackagesTone::warning, false, false, "Add as part 1"},
        {"a campaign without the map", with({{"coast", {"isle", "cape"}}}), 0, "", "editor.campaign.note",
         PackagesTone::muted, true, false, "Add as part 3"},
        {"five parts", with({{"coast", {"a", "b", "c", "d", "e"}}}), 0, "", "editor.campaign.full",
         PackagesTone::muted, false, false, "Add as part 6"},
        {"the only part", with({{"coast", {"bay"}}}), 0, "", "editor.campaign.contained", PackagesTone::muted,
         false, false, "Add as part 2"},
        {"last of two", with({{"coast", {"isle", "bay"}}}), 0, "", "editor.campaign.contained",
         PackagesTone::muted, false, true, "Add as part 3"},
        {"first of two", with({{"coast", {"bay", "isle"}}}), 0, "", "editor.campaign.contained",
         PackagesTone::muted, false, false, "Add as part 3"},
        {"choice past the list", with({{"coast", {"isle"}}}), 7, "", "editor.package_save.bad_name",
         PackagesTone::muted, false, false, "Add as part 1"},
    };
    for (const Case& c : cases) {
        tapp::EditorPanel panel = packages_panel(PackagesPage::campaign);
        panel.campaign_choice = c.choice;
        panel.text = c.typed;
        panel.layout(c.model.model);
        const PackagesArea a = packages_area(panel);
        const tui::Form::Widget* paragraph = packages_paragraph(panel.form);
        ASSERT_NE(paragraph, nullptr) << c.label;
        EXPECT_EQ(paragraph->text, tui::tr(c.message)) << c.label;
        EXPECT_EQ(paragraph->tone, c.tone) << c.label;
        const auto add = tavro_test::editor_panel::probe(panel.form, 273);
        const auto remove = tavro_test::editor_panel::probe(panel.form, 274);
        const auto close = tavro_test::editor_panel::probe(panel.form, 20);
        EXPECT_EQ(add.enabled, c.add_on) << c.label;
        EXPECT_EQ(add.text, c.add_text) << c.label;
        EXPECT_EQ(remove.enabled, c.remove_on) << c.label;
        const std::int32_t row = a.t + a.h - 34;
        // Add gets 45 and Take out 30 percent of the width without the two gaps of 6; Close takes
        // the remainder, so rounding leaves no space over. A width of 500 gives 219, 146 and 123,
        // which with the gaps is 500 again.
        const std::int32_t wa = (a.w - 12) * 45 / 100;
        const std::int32_t wr = (a.w - 12) * 30 / 100;
        EXPECT_EQ(add.rect, (tui::Rect{a.l, row, wa, 30})) << c.label;
        EXPECT_EQ(remove.rect, (tui::Rect{a.l + wa + 6, row, wr, 30})) << c.label;
        EXPECT_EQ(close.rect, (tui::Rect{a.l + wa + wr + 12, row, a.w - 12 - wa - wr, 30})) << c.label;
        // Uses the choice after layout, so a choice past the list counts as the new position too.
        // The test never sets new_campaign; layout has to derive it.
        const bool fresh = panel.campaign_choice == c.model.model.campaigns.size();
        EXPECT_EQ(panel.new_campaign, fresh) << c.label;
        EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, kPackagesField).found, fresh) << c.label;
        // With no campaign the new position is the only one, so there is nothing to cycle through.
        EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 272).enabled, !c.model.model.campaigns.empty())
            << c.label;
    }
}

// The parts list names each part by its scenario name, the map's own in
// normal tone with "(this map)"; a map that is not a package's scenario
// gets the note and Close only.
TEST(EditorCampaignPage, PartsAndTheMapWithoutPackage) {
    PackageModel m;
    m.own("north_sea:bay").campaign("coast", {"isle", "bay"});
    tapp::EditorPanel panel = packages_panel(PackagesPage::campaign);
    panel.layout(m.model);
    const PackagesArea a = packages_area(panel);
    const tui::Form::Widget* first = packages_label(panel.form, "1. isle");
    const tui::Form::Widget* second = packages_label(panel.form, "2. bay (this map)");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->rect, (tui::Rect{a.l + 8, a.t + 124, a.w - 8, 24}));
    EXPECT_EQ(first->tone, PackagesTone::muted);
    EXPECT_EQ(second->tone, PackagesTone::normal);
    EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 272).text, "coast");
    const tui::Form::Widget* paragraph = packages_paragraph(panel.form);
    ASSERT_NE(paragraph, nullptr);
    // Two parts of 24 from 124 end at 172, and the paragraph starts 4 lower. Its height brings it
    // to 40 above the bottom of the area, 6 over the button row at 34, but it is never less than
    // 40 high.
    EXPECT_EQ(paragraph->rect, (tui::Rect{a.l, a.t + 176, a.w, std::max(40, a.h - 172 - 44)}));

    // This model has no own scenario set, and the same panel is laid out again, so the earlier
    // parts, buttons and name field must be gone. The widgets are looked up anew because the old
    // pointers belong to the previous layout.
    PackageModel lone;
    lone.campaign("coast", {"isle"});
    panel.layout(lone.model);
    const PackagesArea b = packages_area(panel);
    ASSERT_NE(packages_paragraph(panel.form), nullptr);
    EXPECT_EQ(packages_paragraph(panel.form)->text, tui::tr("editor.campaign.no_package"));
    EXPECT_EQ(packages_ids(panel.form), (std::vector<std::int32_t>{20}));
    const std::int32_t w = (b.w - 18) / 4;
    EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 20).rect,
              (tui::Rect{b.l + b.w - w, b.t + b.h - 34, w, 30}));
    EXPECT_EQ(packages_labels(panel.form), (std::vector<std::string>{"Campaign"}));
}

// The cycle steps through the campaigns and the new-campaign position, the
// focus on the name field exactly there; Add and Take out send the chosen
// campaign; a new campaign sent by name is chosen once the model lists it,
// and its pending name is emptied then.
TEST(EditorCampaignPage, PressesAndTheCreatedCampaign) {
    PackageModel m;
    m.own("north_sea:bay").campaign("coast", {"isle", "bay"}).campaign("reef", {"cape"});
    tapp::EditorPanel panel = packages_panel(PackagesPage::campaign);
    // Leftover text, there to show that the first step of the cycle empties the field.
    panel.text = "typed";
    // Two campaigns and the new position make a ring of three: 0, 1, 2 and back to 0. The steps
    // cross its end in both directions.
    const struct {
        bool forward;
        std::uint64_t choice;
        bool fresh;
    } steps[] = {{true, 1, false}, {true, 2, true}, {true, 0, false}, {false, 2, true}, {false, 1, false}};
    for (const auto& step : steps) {
        EXPECT_FALSE(tavro_test::editor_panel::click(
            panel, m.model, 272, step.forward ? tui::MouseButton::left : tui::MouseButton::right));
        EXPECT_EQ(panel.campaign_choice, step.choice);
        EXPECT_EQ(panel.new_campaign, step.fresh);
        EXPECT_TRUE(panel.text.empty());
        EXPECT_EQ(panel.form.focus.has_value(), step.fresh) << step.choice;
    }

    // The choice is set directly, without a layout. "reef" does not hold the map, so Add is
    // allowed and names the campaign in the request's text.
    panel.campaign_choice = 1;
    panel.new_campaign = false;
    auto sent = panel.press(273, m.model, true);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->is(PackagesKind::campaign_add));
    EXPECT_EQ(sent->text, "reef");
    // In "coast" the map is the last of two parts, the one arrangement in which Take out sends a
    // request.
    panel.campaign_choice = 0;
    sent = panel.press(274, m.model, true);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->is(PackagesKind::campaign_remove));
    EXPECT_EQ(sent->text, "coast");
    panel.campaign_choice = 2;
    EXPECT_FALSE(panel.press(274, m.model, true)) << "the new position names no campaign";

    // A new campaign: a bad name sends nothing, a good one is sent and kept.
    panel.layout(m.model);
    panel.text = "Gulf";
    EXPECT_FALSE(panel.press(273, m.model, true));
    panel.text = "gulf";
    sent = panel.press(273, m.model, true);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->is(PackagesKind::campaign_add));
    EXPECT_EQ(sent->text, "gulf");
    // The sent name is kept as pending, because the model lists the campaign only later; layout
    // uses it to find the campaign then.
    EXPECT_EQ(panel.campaign_text, "gulf");
    EXPECT_FALSE(panel.new_campaign);
    EXPECT_FALSE(panel.form.focus);

    panel.layout(m.model);
    EXPECT_EQ(panel.campaign_choice, 2u) << "not listed yet: still the new position";
    EXPECT_EQ(panel.campaign_text, "gulf");

    // The new campaign is appended as the third and then swapped to the second place. A panel that
    // merely kept position 2 would now show "reef", so the expected 1 proves that the campaign is
    // found by its name.
    m.campaign("gulf", {"bay"});
    std::swap(m.model.campaigns[1], m.model.campaigns[2]);
    panel.layout(m.model);
    EXPECT_EQ(panel.campaign_choice, 1u);
    // Once matched, the pending name is dropped, so later layouts leave the user's choice alone.
    EXPECT_TRUE(panel.campaign_text.empty());
    EXPECT_FALSE(panel.new_campaign);
    EXPECT_EQ(tavro_test::editor_panel::probe(panel.form, 272).text, "gulf");

    EXPECT_FALSE(panel.press(20, m.model, true));
    EXPECT_EQ(panel.page, PackagesPage::document);
}
