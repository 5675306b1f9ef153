/*
 * Checks the list of mods by laying out its form for a model built here and reading the widgets
 * back. The tests find widgets by id, by kind or by their place in pixels, and click them with a
 * press and a release, of which the release may give an event. The menu itself keeps the first row
 * shown and the selection, while the model is handed in with each call and may have changed in
 * between. Turning a package on or adopting it does not touch the model: it comes back as an event
 * with the entry's index.
 */
#include "app/menus/mods_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/form_style.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using Entry = ModsModel::Entry;
using Event = ModsMenu::Event;
using Tone = ui::Form::Tone;
using Widget = ui::Form::Widget;
using assets::PackageProblem;
using assets::PackageProblemKind;

// One text serves as id, name and last part of the path, so a row is recognised by the id. Each
// state but off counts as turned on, which includes broken and received packages.
Entry entry(const std::string& id, std::uint8_t state) {
    Entry made;
    made.id = id;
    made.path = "/mods/" + id;
    made.name = id;
    made.version = "1.0";
    made.state = state;
    made.turned_on = state != Entry::off;
    return made;
}

// The ids count from 0: "p1" is the second entry.
ModsModel model_of(std::size_t count) {
    ModsModel model;
    for (std::size_t i = 0; i < count; ++i)
        model.entries.push_back(entry("p" + std::to_string(i), Entry::on));
    return model;
}

// Gives the first widget of the id, or null. The pointer leads into the form's own list, so it has
// to be looked up again after a layout.
const Widget* widget(const ModsMenu& menu, std::int32_t id) {
    for (const Widget& w : menu.form.widgets) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

std::vector<const Widget*> of_kind(const ModsMenu& menu, Widget::Kind kind) {
    std::vector<const Widget*> found;
    for (const Widget& w : menu.form.widgets) {
        if (w.kind == kind) found.push_back(&w);
    }
    return found;
}

// The label at the rectangle's corner, or null.
const Widget* label_at(const ModsMenu& menu, std::int32_t x, std::int32_t y) {
    // The corner has to match to the pixel, so these lookups also pin down the columns and rows of
    // the form.
    for (const Widget& w : menu.form.widgets) {
        if (w.kind == Widget::Kind::label && w.rect.x == x && w.rect.y == y) return &w;
    }
    return nullptr;
}

// The height alone is enough, as the paragraphs tested here stand at different heights.
const Widget* paragraph_at(const ModsMenu& menu, std::int32_t y) {
    for (const Widget& w : menu.form.widgets) {
        if (w.kind == Widget::Kind::paragraph && w.rect.y == y) return &w;
    }
    return nullptr;
}

// A click on the middle of the widget of that id, as laid out for the model.
std::optional<Event> click(ModsMenu& menu, const ModsModel& model, std::int32_t id) {
    // Lays the form out first, so the click uses the scroll and selection of this moment. A widget
    // that is not there gives nullopt, the same as a click without an event, so a test that needs
    // the widget has to check for it as well.
    menu.layout(model);
    const Widget* w = widget(menu, id);
    if (w == nullptr) return std::nullopt;
    const std::int32_t x = w->rect.x + w->rect.w / 2;
    const std::int32_t y = w->rect.y + w->rect.h / 2;
    // The press alone must not give an event; whatever the click does is reported on the release.
    EXPECT_EQ(menu.mouse(model, x, y, true, ui::MouseButton::left), std::nullopt);
    return menu.mouse(model, x, y, false, ui::MouseButton::left);
}

TEST(ModsMenu, WithoutPackagesTheHeadsTheHintAndTheTwoButtons) {
    ModsMenu menu(tavro_test::ui::numbered_style());
    const ModsModel model;
    menu.layout(model);
    ASSERT_EQ(of_kind(menu, Widget::Kind::panel).size(), 1u);
    EXPECT_EQ(label_at(menu, 64, 54)->text, ui::tr("mods.title"));
    EXPECT_EQ(label_at(menu, 64, 54)->tone, Tone::highlight);
    for (const auto& [x, key] : {std::pair{108, "mods.col_name"}, std::pair{564, "mods.col_version"},
                                 std::pair{704, "mods.col_state"}}) {
        ASSERT_NE(label_at(menu, x, 150), nullptr) << key;
        EXPECT_EQ(label_at(menu, x, 150)->text, ui::tr(key));
        EXPECT_EQ(label_at(menu, x, 150)->tone, Tone::highlight);
    }
    EXPECT_EQ(paragraph_at(menu, 98)->text, ui::tr("mods.hint"));
    ASSERT_NE(paragraph_at(menu, 192), nullptr);
    EXPECT_EQ(
        paragraph_at(menu, 192)->text,
        "There are no mods yet. A mod is a folder in the folder \"mods\" of Tavrolan's user data folder.");
    EXPECT_EQ(paragraph_at(menu, 192)->tone, Tone::muted);
    EXPECT_EQ(widget(menu, ModsMenu::kScrollUp), nullptr);
    EXPECT_EQ(widget(menu, ModsMenu::kScrollDown), nullptr);
    ASSERT_NE(widget(menu, ModsMenu::kAdopt), nullptr);
    // The button to adopt stays on the form when nothing is selected, but it is disabled. The
    // scroll buttons, by contrast, are left out when there is nothing to scroll.
    EXPECT_FALSE(widget(menu, ModsMenu::kAdopt)->enabled);
    EXPECT_EQ(widget(menu, ModsMenu::kAdopt)->text, "Add to my mods");
    EXPECT_TRUE(widget(menu, ModsMenu::kBack)->enabled);
    EXPECT_EQ(of_kind(menu, Widget::Kind::row).size(), 0u);
    EXPECT_FALSE(menu.draw(model, ui::Fonts{}).empty());
}

TEST(ModsMenu, TwelvePackagesScrollByTheButtonsElevenDoNot) {
    ModsMenu menu;
    // Eleven rows fit, so eleven entries are the most that need no scrolling.
    ModsModel eleven = model_of(11);
    menu.layout(eleven);
    EXPECT_EQ(widget(menu, ModsMenu::kScrollUp), nullptr);
    EXPECT_EQ(of_kind(menu, Widget::Kind::row).size(), 11u);
    EXPECT_EQ(paragraph_at(menu, 192), nullptr) << "no hint of an empty folder";

    const ModsModel twelve = model_of(12);
    menu.layout(twelve);
    ASSERT_NE(widget(menu, ModsMenu::kScrollUp), nullptr);
    EXPECT_FALSE(widget(menu, ModsMenu::kScrollUp)->enabled);
    EXPECT_TRUE(widget(menu, ModsMenu::kScrollDown)->enabled);
    EXPECT_EQ(widget(menu, ModsMenu::kScrollDown)->text, "v");
    // A click scrolls by eleven rows but stops where the last eleven are shown: 12 - 11 = 1. The
    // top row, at height 186, then shows the second entry, "p1".
    EXPECT_EQ(click(menu, twelve, ModsMenu::kScrollDown), std::nullopt);
    EXPECT_EQ(menu.first_row, 1u) << "no further than the last eleven";
    menu.layout(twelve);
    EXPECT_TRUE(widget(menu, ModsMenu::kScrollUp)->enabled);
    EXPECT_FALSE(widget(menu, ModsMenu::kScrollDown)->enabled);
    EXPECT_EQ(label_at(menu, 108, 186)->text, "p1");
    EXPECT_EQ(click(menu, twelve, ModsMenu::kScrollUp), std::nullopt);
    EXPECT_EQ(menu.first_row, 0u);

    // A first row past the end, as after a change of the list, is brought back by the layout
    // itself and not just by the buttons.
    menu.first_row = 40;
    menu.layout(twelve);
    EXPECT_EQ(menu.first_row, 1u) << "clamped by the layout";
}

TEST(ModsMenu, RowsShowTheirStatesInTheirTones) {
    ModsModel model;
    // Two received packages, of which one can be adopted: their rows look the same, and only the
    // button tells them apart once they are selected.
    model.entries = {entry("on", Entry::on), entry("off", Entry::off), entry("broken", Entry::broken),
                     entry("received", Entry::received), entry("kept", Entry::received)};
    // The short problem takes the place of the state's text in the row.
    model.entries[2].short_problem = "Needs roads";
    model.entries[3].adoptable = true;
    ModsMenu menu;
    menu.layout(model);
    const struct {
        Tone tone;
        std::string state;
        bool check;
    } rows[] = {{Tone::normal, "On", true},
                {Tone::muted, "Off", true},
                {Tone::warning, "Needs roads", true},
                {Tone::muted, "Received from a host", false},
                {Tone::muted, "Received from a host", false}};
    for (std::int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The rows stand 34 apart, so the fifth is at 186 + 4 * 34 = 322.
        const std::int32_t y = 186 + 34 * i;
        EXPECT_EQ(label_at(menu, 108, y)->tone, rows[i].tone);
        EXPECT_EQ(label_at(menu, 564, y)->tone, rows[i].tone);
        EXPECT_EQ(label_at(menu, 704, y)->text, rows[i].state);
        EXPECT_EQ(label_at(menu, 704, y)->tone, rows[i].tone);
        const Widget* check = widget(menu, ModsMenu::kFirstCheck + i);
        ASSERT_EQ(check != nullptr, rows[i].check);
        if (check) {
            EXPECT_EQ(check->on, model.entries[static_cast<std::size_t>(i)].turned_on);
        }
        // Nothing is selected at first, although the row number starts at 0: a row is lit only
        // once a selection has been made.
        EXPECT_FALSE(widget(menu, ModsMenu::kFirstRow + i)->on);
    }

    // Selects a loaded package, the adoptable one and the other received one in turn. The button
    // has to follow each selection, and its event names the row's entry, here 3.
    for (const auto& [row, adoptable] : {std::pair{0, false}, std::pair{3, true}, std::pair{4, false}}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(click(menu, model, ModsMenu::kFirstRow + row), std::nullopt);
        menu.layout(model);
        EXPECT_TRUE(widget(menu, ModsMenu::kFirstRow + row)->on);
        EXPECT_EQ(widget(menu, ModsMenu::kAdopt)->enabled, adoptable);
        const auto adopt = click(menu, model, ModsMenu::kAdopt);
        if (adoptable) {
            EXPECT_EQ(adopt, (Event{Event::adopt, 3}));
        } else {
            EXPECT_EQ(adopt, std::nullopt) << "a disabled button takes no click";
        }
    }
}

TEST(ModsMenu, TheSelectedPackagesProblemStandsAboveItsDescription) {
    ModsModel model;
    model.entries = {entry("broken", Entry::broken), entry("plain", Entry::on), entry("bare", Entry::on)};
    model.entries[0].problem = "Not loaded: it needs roads, which is not installed.";
    model.entries[0].description = "Cranes";
    model.entries[1].description = "Quays";
    ModsMenu menu;
    // Turns the selection on without a click; the selected row is still 0, the broken package.
    menu.has_selection = true;
    menu.layout(model);
    ASSERT_NE(paragraph_at(menu, 602), nullptr);
    EXPECT_EQ(paragraph_at(menu, 602)->text, model.entries[0].problem);
    EXPECT_EQ(paragraph_at(menu, 602)->tone, Tone::warning);
    EXPECT_EQ(paragraph_at(menu, 602)->rect.h, 40);
    // The description begins 2 below the problem: 602 + 40 + 2 = 644.
    ASSERT_NE(paragraph_at(menu, 644), nullptr);
    EXPECT_EQ(paragraph_at(menu, 644)->text, "Cranes");
    EXPECT_EQ(paragraph_at(menu, 644)->tone, Tone::normal);

    // Without a problem the description moves up to 602 and gets more room, 88 in height instead
    // of the problem's 40.
    menu.selected_row = 1;
    menu.layout(model);
    EXPECT_EQ(paragraph_at(menu, 602)->text, "Quays");
    EXPECT_EQ(paragraph_at(menu, 602)->rect.h, 88);
    EXPECT_EQ(paragraph_at(menu, 644), nullptr);

    // This entry has neither problem nor description, so the model's message is the one text in
    // this area and stands at its own height of 610.
    menu.selected_row = 2;
    model.message = "roads is off.";
    menu.layout(model);
    EXPECT_EQ(paragraph_at(menu, 602), nullptr);
    ASSERT_NE(paragraph_at(menu, 610), nullptr);
    EXPECT_EQ(paragraph_at(menu, 610)->text, "roads is off.");
    EXPECT_EQ(paragraph_at(menu, 610)->tone, Tone::warning);
}

TEST(ModsMenu, EveryIdOfTheMouseTable) {
    const ModsModel model = model_of(30);
    ModsMenu menu;
    // Exactly one page of rows leads back to 0. From 10 the same step would go below the first row
    // and has to stop at 0 as well.
    menu.first_row = 11;
    EXPECT_EQ(click(menu, model, ModsMenu::kScrollUp), std::nullopt);
    EXPECT_EQ(menu.first_row, 0u);
    menu.first_row = 10;
    EXPECT_EQ(click(menu, model, ModsMenu::kScrollUp), std::nullopt);
    EXPECT_EQ(menu.first_row, 0u) << "at most back to the first";
    // From 0 to 11; the next step would be 22 and is held at 30 - 11 = 19.
    EXPECT_EQ(click(menu, model, ModsMenu::kScrollDown), std::nullopt);
    EXPECT_EQ(menu.first_row, 11u);
    EXPECT_EQ(click(menu, model, ModsMenu::kScrollDown), std::nullopt);
    EXPECT_EQ(menu.first_row, 19u) << "n - 11";

    EXPECT_EQ(click(menu, model, ModsMenu::kAdopt), std::nullopt) << "nothing selected";
    EXPECT_EQ(click(menu, model, ModsMenu::kBack), (Event{Event::back, 0}));

    // Ids count the rows shown and not the entries: with the first row at 19, row 10 is entry 29,
    // and the check box of row 2 is entry 21.
    EXPECT_EQ(click(menu, model, ModsMenu::kFirstRow + 10), std::nullopt);
    EXPECT_TRUE(menu.has_selection);
    EXPECT_EQ(menu.selected_row, 29u);
    EXPECT_EQ(click(menu, model, ModsMenu::kFirstCheck + 2), (Event{Event::toggle, 21}));
    EXPECT_EQ(menu.selected_row, 21u) << "the check box selects its row too";
    // The id has no widget, as eleven rows are laid out, so the click finds nothing to press.
    EXPECT_EQ(click(menu, model, ModsMenu::kFirstCheck + 11), std::nullopt) << "no twelfth row";

    // A point on the panel that no widget of an id covers.
    menu.layout(model);
    EXPECT_EQ(menu.mouse(model, 50, 700, true, ui::MouseButton::left), std::nullopt);
    EXPECT_EQ(menu.mouse(model, 50, 700, false, ui::MouseButton::left), std::nullopt);
}

TEST(ModsMenu, AnIndexPastAShrunkModelGivesNoEvent) {
    ModsModel model = model_of(5);
    model.entries[4].state = Entry::received;
    model.entries[4].adoptable = true;
    ModsMenu menu;
    EXPECT_EQ(click(menu, model, ModsMenu::kFirstRow + 4), std::nullopt);
    ASSERT_TRUE(menu.has_selection);
    menu.layout(model);
    // Copies and not pointers: the layout for the shorter model changes the form, and the old
    // places are still needed for the clicks.
    const Widget adopt = *widget(menu, ModsMenu::kAdopt);
    const Widget check = *widget(menu, ModsMenu::kFirstCheck + 3);
    ASSERT_TRUE(adopt.enabled);

    // Entry 4, the selected one, and entry 3, whose check box is clicked next, are both gone now.
    model.entries.resize(3);
    // The mouse is given the shorter model without a layout call in the test. That the selection
    // is gone afterwards shows that the menu lays itself out again before it answers the mouse.
    EXPECT_EQ(menu.mouse(model, check.rect.x + 5, check.rect.y + 5, true, ui::MouseButton::left),
              std::nullopt);
    EXPECT_EQ(menu.mouse(model, check.rect.x + 5, check.rect.y + 5, false, ui::MouseButton::left),
              std::nullopt);
    EXPECT_FALSE(menu.has_selection) << "cleared by the layout";
    // The old place of the button is clicked with nothing selected, so no event may name an entry
    // that no longer exists.
    EXPECT_EQ(menu.mouse(model, adopt.rect.x + 5, adopt.rect.y + 5, true, ui::MouseButton::left),
              std::nullopt);
    EXPECT_EQ(menu.mouse(model, adopt.rect.x + 5, adopt.rect.y + 5, false, ui::MouseButton::left),
              std::nullopt);
}

TEST(ModsMenu, TheTextsOfStatesAndProblems) {
    // The states are passed as plain numbers, which ties the texts to their values. 4 is past the
    // last state and gives an empty text.
    EXPECT_EQ(ModsMenu::state_text(0), "On");
    EXPECT_EQ(ModsMenu::state_text(1), "Off");
    EXPECT_EQ(ModsMenu::state_text(2), "Not loaded (see the log)");
    EXPECT_EQ(ModsMenu::state_text(3), "Received from a host");
    EXPECT_EQ(ModsMenu::state_text(4), "");

    // Builds a problem of the package "harbours" that needs another one from version 1.2 on. The
    // literal is split after the escape because the letters a and d would otherwise be read as
    // further hexadecimal digits.
    const auto problem = [](PackageProblemKind kind, std::string found = {}) {
        return PackageProblem{"harbours", kind,
                              "r\xC3\xB6"
                              "ads",
                              ">=1.2", std::move(found)};
    };
    // The name goes in as UTF-8, two bytes for the umlaut, and comes out in the menu's single-byte
    // text as \xF6.
    const std::string needed =
        "r\xF6"
        "ads >=1.2";
    // One case for each way a package can fail, with the short text for the row and the long one
    // for below the list. A package that is merely turned off has no long text. The wrong version
    // has two cases, as the installed package may not state any. The last kind, 7, is outside the
    // known ones and has to give two empty texts.
    const struct {
        PackageProblem problem;
        std::string short_text;
        std::string text;
    } cases[] = {
        {problem(PackageProblemKind::turned_off), "Off", ""},
        {problem(PackageProblemKind::unreadable), "Not loaded (see the log)",
         "Not loaded: its file mod.toml cannot be read (the log says why)."},
        {problem(PackageProblemKind::missing),
         "Needs r\xF6"
         "ads",
         "Not loaded: it needs " + needed + ", which is not installed."},
        {problem(PackageProblemKind::wrong_version, "1.0"),
         "Needs r\xF6"
         "ads",
         "Not loaded: it needs " + needed + ", but version 1.0 is installed."},
        {problem(PackageProblemKind::wrong_version),
         "Needs r\xF6"
         "ads",
         "Not loaded: it needs " + needed + ", but the one installed has no version."},
        {problem(PackageProblemKind::needs_turned_off),
         "Needs r\xF6"
         "ads",
         "Not loaded: it needs " + needed + ", which is turned off."},
        {problem(PackageProblemKind::needs_not_loaded),
         "Needs r\xF6"
         "ads",
         "Not loaded: it needs " + needed + ", which cannot be loaded itself."},
        {problem(PackageProblemKind::circle), "Circular dependency",
         "Not loaded: its dependencies go round in a circle."},
        {problem(static_cast<PackageProblemKind>(7)), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.problem.kind));
        EXPECT_EQ(ModsMenu::short_problem_text(c.problem), c.short_text);
        EXPECT_EQ(ModsMenu::problem_text(c.problem), c.text);
    }
    // The field needed holds the version range and not the name. When it is empty, the blank that
    // would separate it from the name has to go too.
    PackageProblem bare = problem(PackageProblemKind::missing);
    bare.needed.clear();
    EXPECT_EQ(ModsMenu::problem_text(bare),
              "Not loaded: it needs r\xF6"
              "ads, which is not installed.")
        << "no blank without versions";
}

}  // namespace
}  // namespace tavro::app
