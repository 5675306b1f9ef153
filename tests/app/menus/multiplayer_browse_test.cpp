/*
 * Drives the multiplayer menu through its browse list, direct connection, connecting page and
 * rules line, and compares the widgets, events and menu state that come out. The menu keeps what
 * the player typed, selected and scrolled to, while the found games come in with the model on each
 * call, so one menu can be shown a changed list. Lookups through the page helper lay the menu out
 * first, and its clicks go in as a press and a release at the middle of the widget found. Widget
 * pointers lead into the form's own list, so they are to be used before the next layout. Ids,
 * texts and rectangles are compared literally, so a change to the menu's layout or wording has to
 * be made here too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "tests/app/menus/multiplayer_browse_models.h"

namespace tavro::app {
namespace {

using tavro_test::browse::browse_model;
using tavro_test::browse::BrowseMenu;
using tavro_test::browse::found_game;
using tavro_test::browse::found_games;
using BrowseEventKind = MultiplayerEvent::Kind;
using Tone = ui::Form::Tone;
using WidgetKind = ui::Form::Widget::Kind;

// Row ids count visible positions, not games: with the list scrolled down by 6, id 100 stands for
// the game at index 6.
constexpr std::int32_t kBrowseRow0 = 100;

// The labels laid out on a browse row, left to right.
std::vector<const ui::Form::Widget*> browse_row_labels(const MultiplayerMenu& menu, std::int32_t row) {
    // The result points into the menu's current form, so the caller lays the menu out first and
    // reads the labels before laying it out again.
    std::vector<const ui::Form::Widget*> labels;
    for (const ui::Form::Widget& w : menu.form.widgets) {
        // Labels carry no row number, so the row is told by its place: row 2 starts at y = 124 +
        // 32 * 2 = 188. The height check keeps out other labels that might start at the same y.
        if (w.kind == WidgetKind::label && w.rect.y == 124 + 32 * row && w.rect.h == 32) labels.push_back(&w);
    }
    return labels;
}

// With no game and no typed address, both ways to join are shut: 8 and 71 need a selected game, 4
// and 72 an address that parses.
TEST(MultiplayerBrowse, WithoutGamesTheListSaysSoAndNothingCanBeJoined) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model();
    const ui::Form::Widget* none = page.text(model, WidgetKind::label, "No games found yet.");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->rect, (ui::Rect{48, 140, 620, 30}));
    // The buttons must still be laid out, only disabled; a missing widget would fail the assertion
    // before its state is read.
    for (const std::int32_t id : {4, 8, 71, 72}) {
        SCOPED_TRACE(id);
        ASSERT_NE(page.find(model, id), nullptr);
        EXPECT_FALSE(page.find(model, id)->enabled);
    }
    EXPECT_EQ(page.find(model, kBrowseRow0), nullptr);
    // 9 and 10 turn the pages and are left out altogether, not disabled, when there is nothing to
    // turn to.
    EXPECT_EQ(page.find(model, 9), nullptr);
    EXPECT_EQ(page.find(model, 10), nullptr);
    const ui::Form::Widget* hint =
        page.text(model, WidgetKind::label, "Games on the local network appear by themselves.");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->tone, Tone::muted);
    // The press and release do reach the disabled button's rectangle, so this shows that the menu
    // itself ignores them.
    EXPECT_TRUE(page.click(model, 8).empty());
}

// Row order is the order of the model's list. A password shows as "* " before the name, and only
// the game of another protocol gets the warning tone, on its state label alone.
TEST(MultiplayerBrowse, RowsShowEachGameWithItsStateInItsTone) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model(found_games());
    page.menu.layout(model);
    // The name field starts with the player name of the model, though nothing was typed.
    EXPECT_EQ(page.find(model, 1)->text, "Ana");
    EXPECT_EQ(page.text(model, WidgetKind::label, "No games found yet."), nullptr);
    const struct {
        const char* name;
        const char* host;
        const char* players;
        const char* state;
        Tone state_tone;
        const char* ping;
    } rows[] = {
        {"Harbour", "Ana", "2 / 4", "Lobby", Tone::normal, "12 ms"},
        {"Old island", "Bo", "2 / 4", "other version", Tone::warning, "12 ms"},
        {"* Closed bay", "Cyd", "2 / 4", "Lobby", Tone::normal, "3 ms"},
        {"Full sea", "Dag", "4 / 4", "running, watch", Tone::normal, "12 ms"},
        {"Open coast", "Eli", "3 / 4", "running, join", Tone::normal, "12 ms"},
        {"Shut reef", "Fen", "4 / 4", "running", Tone::normal, "12 ms"},
    };
    for (std::int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ui::Form::Widget* row = page.find(model, kBrowseRow0 + i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->rect, (ui::Rect{44, 124 + 32 * i, 636, 32}));
        EXPECT_FALSE(row->on);
        // The row lookup above has just laid the menu out, so the labels are read from that same
        // layout.
        const std::vector<const ui::Form::Widget*> labels = browse_row_labels(page.menu, i);
        ASSERT_EQ(labels.size(), 5u);
        EXPECT_EQ(labels[0]->text, rows[i].name);
        EXPECT_EQ(labels[1]->text, rows[i].host);
        EXPECT_EQ(labels[2]->text, rows[i].players);
        EXPECT_EQ(labels[3]->text, rows[i].state);
        EXPECT_EQ(labels[3]->tone, rows[i].state_tone);
        EXPECT_EQ(labels[4]->text, rows[i].ping);
        EXPECT_EQ(labels[0]->tone, Tone::normal);
        EXPECT_EQ(labels[3]->rect, (ui::Rect{478, 124 + 32 * i, 130, 32}));
    }
    // Six games use ids 100 to 105; unused places on the page get no row widget.
    EXPECT_EQ(page.find(model, kBrowseRow0 + 6), nullptr);
}

// The cases fix an order of precedence: a different protocol wins over everything, then a game not
// running is a lobby, then joining needs both join_running and a free place, then spectators
// decide between watching and plain "running".
TEST(MultiplayerBrowse, StateTextsFollowVersionRunningPlacesAndSpectators) {
    const struct {
        std::uint16_t protocol;
        bool running;
        bool join_running;
        bool spectators;
        std::uint8_t persons;
        const char* text;
    } cases[] = {
        {30, false, false, false, 4, "Lobby"},       {31, false, true, true, 1, "other version"},
        {29, true, true, true, 1, "other version"},  {30, true, true, true, 3, "running, join"},
        {30, true, true, true, 4, "running, watch"}, {30, true, false, true, 1, "running, watch"},
        {30, true, false, false, 1, "running"},      {30, true, true, false, 4, "running"},
    };
    // Places stay at 4, so persons alone decides whether there is room: 3 of 4 can join, 4 of 4
    // can only watch. A full game that is not running still reads "Lobby", and protocols 29 and 31
    // both count as other versions than 30.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        net::GameInfo info;
        info.protocol = c.protocol;
        info.running = c.running;
        info.join_running = c.join_running;
        info.spectators = c.spectators;
        info.persons = c.persons;
        info.places = 4;
        EXPECT_EQ(MultiplayerMenu::state_text(info), c.text);
    }
}

// The first click on a row only selects it and the second sends the join, so a single click never
// connects.
TEST(MultiplayerBrowse, ASecondClickOnTheSelectedRowJoinsWithTheTypedPassword) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model(found_games());
    // Clicking the password field gives it the focus, without which the typed text would not land
    // there.
    page.click(model, 3);
    page.menu.type("sesame");
    const std::vector<MultiplayerEvent> first = page.click(model, kBrowseRow0 + 2);
    EXPECT_TRUE(first.empty());
    // The selection is kept as address and port in one string, not as a row index.
    EXPECT_EQ(page.menu.selected, "192.168.1.22:17300");
    EXPECT_TRUE(page.find(model, kBrowseRow0 + 2)->on);
    EXPECT_TRUE(page.find(model, 8)->enabled);
    EXPECT_TRUE(page.find(model, 71)->enabled);

    const std::vector<MultiplayerEvent> second = page.click(model, kBrowseRow0 + 2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].kind, BrowseEventKind::join);
    EXPECT_EQ(second[0].host, "192.168.1.22");
    EXPECT_EQ(second[0].port, 17300);
    EXPECT_EQ(second[0].password, "sesame");
    EXPECT_FALSE(second[0].watch);
    // Joining leaves the selection in place, which the button clicks below rely on.
    EXPECT_EQ(page.menu.selected, "192.168.1.22:17300");

    // Join and the lower Watch take the selected game too.
    const struct {
        // Both buttons send the same kind of event for the same game; only the watch flag differs.
        std::int32_t id;
        bool watch;
    } buttons[] = {{8, false}, {71, true}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        const std::vector<MultiplayerEvent> events = page.click(model, b.id);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, BrowseEventKind::join);
        EXPECT_EQ(events[0].host, "192.168.1.22");
        EXPECT_EQ(events[0].watch, b.watch);
    }
}

// The other protocol is a warning in the list, not a bar: the same two clicks still produce a join
// event.
TEST(MultiplayerBrowse, AGameOfAnotherVersionCanBeSelectedAndJoined) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model(found_games());
    page.click(model, kBrowseRow0 + 1);
    const std::vector<MultiplayerEvent> events = page.click(model, kBrowseRow0 + 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, BrowseEventKind::join);
    EXPECT_EQ(events[0].host, "192.168.1.21");
    EXPECT_EQ(events[0].port, 17190);
}

// Since the selection is an address and port, the highlighted row moves with its game: here from
// row 4 to row 0.
TEST(MultiplayerBrowse, ASelectionFollowsItsAddressAcrossSearches) {
    BrowseMenu page;
    MultiplayerModel model = browse_model(found_games());
    page.click(model, kBrowseRow0 + 4);
    ASSERT_EQ(page.menu.selected, "10.0.0.5:17191");

    // The next search lists the games in another order, one of them gone.
    MultiplayerModel refreshed = browse_model({model.games[4], model.games[0]});
    // A changed ping must not cost the game its selection.
    refreshed.games[0].ping = 40;
    EXPECT_TRUE(page.find(refreshed, kBrowseRow0)->on);
    EXPECT_FALSE(page.find(refreshed, kBrowseRow0 + 1)->on);
    EXPECT_TRUE(page.find(refreshed, 8)->enabled);

    // The same address on another port is another game; the selection waits
    // for its own game to answer again.
    MultiplayerModel moved = browse_model({found_game("10.0.0.5", 17192, "Open coast", "Eli")});
    // No row matches now, yet the stored selection stays, so the earlier list shown again lights
    // its row without another click.
    EXPECT_FALSE(page.find(moved, kBrowseRow0)->on);
    EXPECT_EQ(page.menu.selected, "10.0.0.5:17191");
    EXPECT_TRUE(page.find(refreshed, kBrowseRow0)->on);
}

// A click may carry an id from a list that has since shrunk, so the menu has to check the row
// against the current games before using it as an index.
TEST(MultiplayerBrowse, ARowIdOfAnEarlierListDoesNothing) {
    BrowseMenu page;
    MultiplayerModel model = browse_model(found_games());
    page.menu.layout(model);
    const MultiplayerModel fewer = browse_model({model.games[0]});
    page.menu.layout(fewer);
    std::vector<MultiplayerEvent> events;
    // With one game left, 103 was valid in the earlier list, 113 is the last row of a full page,
    // 114 lies just past it and 99 just before the first row.
    for (const std::int32_t id : {kBrowseRow0 + 3, kBrowseRow0 + 13, kBrowseRow0 + 14, kBrowseRow0 - 1}) {
        SCOPED_TRACE(id);
        // The menu is called directly because the page helper would report a failure for an id
        // that has no widget.
        page.menu.click(fewer, id, events);
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(page.menu.selected.has_value());
    }
    page.menu.click(fewer, kBrowseRow0, events);
    EXPECT_EQ(page.menu.selected, "192.168.1.20:17190");
}

// With 20 games and 14 rows the furthest top is 20 - 14 = 6, so the last page stays full instead
// of starting at game 14 with six rows.
TEST(MultiplayerBrowse, PagesOfFourteenRowsTurnByButtonsAndWheel) {
    BrowseMenu page;
    std::vector<net::FoundGame> games;
    // The last part of each address equals the game's index, so a selected address tells which
    // game a row stands for.
    for (int i = 0; i < 20; ++i) games.push_back(found_game("10.1.0." + std::to_string(i), 17190, "G", "H"));
    const MultiplayerModel model = browse_model(games);
    EXPECT_NE(page.find(model, kBrowseRow0 + 13), nullptr);
    EXPECT_EQ(page.find(model, 9), nullptr);
    ASSERT_NE(page.find(model, 10), nullptr);

    page.click(model, 10);
    page.menu.layout(model);
    EXPECT_EQ(page.menu.browse_top, 6u);  // held to the last page
    EXPECT_EQ(page.find(model, 10), nullptr);
    ASSERT_NE(page.find(model, 9), nullptr);
    page.click(model, kBrowseRow0);
    EXPECT_EQ(page.menu.selected, "10.1.0.6:17190");
    page.click(model, 9);
    EXPECT_EQ(page.menu.browse_top, 0u);

    // The steps act one after another on the same menu: from 0, -2 gives 2, -100 is held at 6, 1
    // goes back to 5 and 1000 stops at 0. The two extremes of int are there because negating or
    // adding them carelessly would overflow.
    const struct {
        int steps;
        std::size_t top;
    } wheel[] = {{-2, 2}, {-100, 6}, {1, 5}, {1000, 0}, {-2147483647 - 1, 6}, {2147483647, 0}};
    for (const auto& w : wheel) {
        SCOPED_TRACE(w.steps);
        EXPECT_TRUE(page.menu.wheel(model, w.steps));
        EXPECT_EQ(page.menu.browse_top, w.top);
    }
    const MultiplayerModel few = browse_model(found_games());
    // Six games fit on one page, so the top stays 0; 6 - 14 in unsigned arithmetic would wrap to a
    // huge value. The wheel still counts as handled.
    EXPECT_TRUE(page.menu.wheel(few, -3));
    EXPECT_EQ(page.menu.browse_top, 0u);
}

// Spaces around the address are dropped, a missing port becomes 17190, and port 0, a port above
// 65535 or a space within the host is refused.
TEST(MultiplayerBrowse, DirectConnectionNeedsAnAddressThatParses) {
    const struct {
        const char* typed;
        bool enabled;
        const char* host;
        std::uint16_t port;
    } cases[] = {
        {"", false, "", 0},
        {"example.org", true, "example.org", 17190},
        {" 10.0.0.9:1234 ", true, "10.0.0.9", 1234},
        {"10.0.0.9:0", false, "", 0},
        {"10.0.0.9:65536", false, "", 0},
        {"a b:80", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BrowseMenu page;
        const MultiplayerModel model = browse_model();
        page.menu.address = c.typed;
        page.menu.password = "pw";
        EXPECT_EQ(page.find(model, 4)->enabled, c.enabled);
        EXPECT_EQ(page.find(model, 72)->enabled, c.enabled);
        // The event and the buttons must agree: text that gives no event also leaves both buttons
        // disabled.
        const std::optional<MultiplayerEvent> join = page.menu.join_event(c.typed, true);
        ASSERT_EQ(join.has_value(), c.enabled);
        if (!join) continue;
        EXPECT_EQ(join->host, c.host);
        EXPECT_EQ(join->port, c.port);
        EXPECT_EQ(join->password, "pw");
        EXPECT_TRUE(join->watch);
        // The clicks read the address field itself, so they also show that the untrimmed text in
        // it yields the trimmed host.
        const std::vector<MultiplayerEvent> connect = page.click(model, 4);
        ASSERT_EQ(connect.size(), 1u);
        EXPECT_FALSE(connect[0].watch);
        const std::vector<MultiplayerEvent> watch = page.click(model, 72);
        ASSERT_EQ(watch.size(), 1u);
        EXPECT_TRUE(watch[0].watch);
        EXPECT_EQ(watch[0].host, c.host);
    }
}

// The mask has one star for each character, so "abc" shows as "***".
TEST(MultiplayerBrowse, ThePasswordIsShownMaskedAndTheStatusInTheWarningTone) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model();
    page.menu.password = "abc";
    // The password is set before opening, so the mask found below also shows that opening with a
    // status keeps it.
    page.menu.open("Cannot connect: refused");
    EXPECT_EQ(page.find(model, 3)->text, "***");
    EXPECT_EQ(page.find(model, 2)->text, "");
    const ui::Form::Widget* status = page.text(model, WidgetKind::label, "Cannot connect: refused");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->tone, Tone::warning);
    EXPECT_EQ(status->rect, (ui::Rect{48, 626, 620, 30}));
    const ui::Form::Widget* create = page.find(model, 5);
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->on);
    const ui::Form::Widget* hint = page.text(model, WidgetKind::paragraph,
                                             "Players on the internet need UDP port 17190 open at the host.");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->line_height, 22);
}

// Back and refresh are passed on as events, while create gives none and switches the page within
// the menu. It is clicked last because the other buttons are looked up on the browse page.
TEST(MultiplayerBrowse, BackRefreshAndCreateButtons) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model(found_games());
    const std::vector<MultiplayerEvent> back = page.click(model, 6);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind, BrowseEventKind::close);
    const std::vector<MultiplayerEvent> refresh = page.click(model, 7);
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_EQ(refresh[0].kind, BrowseEventKind::refresh);
    EXPECT_TRUE(page.click(model, 5).empty());
    EXPECT_EQ(page.menu.page, MultiplayerMenu::Page::create);
}

// The menu remembers the title it last filled in; a title equal to that one, or an empty one, may
// be replaced, and anything else is the player's own.
TEST(MultiplayerBrowse, CreateFillsTheDefaultTitleOnlyWhileEmptyOrStillTheDefault) {
    BrowseMenu page;
    MultiplayerModel model = browse_model();
    page.click(model, 5);
    EXPECT_EQ(page.menu.host_setup.title, "Ana's game");
    EXPECT_EQ(page.menu.default_title, "Ana's game");

    // Still the default: a new name gives a new title.
    page.menu.page = MultiplayerMenu::Page::browse;
    // The braces must come through as plain text and not be taken for a placeholder when the title
    // is put together.
    page.menu.name = "Bo {2}";
    page.click(model, 5);
    EXPECT_EQ(page.menu.host_setup.title, "Bo {2}'s game");

    // A title the player typed stays.
    page.menu.page = MultiplayerMenu::Page::browse;
    page.menu.host_setup.title = "Islands of Bo";
    // The name changes as well, so a wrongly replaced title would show up as "Cyd's game".
    page.menu.name = "Cyd";
    page.click(model, 5);
    EXPECT_EQ(page.menu.host_setup.title, "Islands of Bo");

    // Emptied, it is filled again.
    page.menu.page = MultiplayerMenu::Page::browse;
    page.menu.host_setup.title.clear();
    page.click(model, 5);
    EXPECT_EQ(page.menu.host_setup.title, "Cyd's game");
}

// This page replaces the browse widgets but keeps the heading; its only tested way out is button
// 70, which sends a leave event.
TEST(MultiplayerBrowse, TheConnectingPageShowsTheAddressAndLeaves) {
    BrowseMenu page;
    const MultiplayerModel model = browse_model();
    page.menu.show_connecting("10.0.0.5:17191");
    const ui::Form::Widget* line = page.text(model, WidgetKind::label, "Connecting to 10.0.0.5:17191 ...");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->align, ui::Align::centre);
    EXPECT_EQ(line->rect, (ui::Rect{40, 340, 944, 40}));
    EXPECT_NE(page.text(model, WidgetKind::label, "Multiplayer"), nullptr);
    EXPECT_EQ(page.find(model, 1), nullptr);
    const std::vector<MultiplayerEvent> events = page.click(model, 70);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, BrowseEventKind::leave);
    // There is no list to scroll here, so the wheel is reported as not handled.
    EXPECT_FALSE(page.menu.wheel(model, 1));
}

// The preset's name survives changes to victory goals and, for the original rules, a player count
// of 8. Raising the game speed by one is enough to make the line read "Custom settings".
TEST(MultiplayerBrowse, TheRulesLineNamesThePresetWhateverTheGoals) {
    const EndlessSetup defaults = EndlessSetup::defaults(SetupScope::multiplayer);
    EndlessSetup goals = defaults;
    goals.rules.victory.money = 500000;
    EndlessSetup original = EndlessSetup::original(SetupScope::multiplayer);
    original.rules.victory.score = 5000;
    original.world.players = 8;
    EndlessSetup custom = defaults;
    custom.rules.game_speed = defaults.rules.game_speed + 1;
    const struct {
        const EndlessSetup* setup;
        bool may_change;
        const char* line;
        const char* button;
    } cases[] = {
        {&defaults, true, "Rules: Tavrolan defaults", "Game settings ..."},
        {&goals, false, "Rules: Tavrolan defaults", "Show game settings"},
        {&original, true, "Rules: Original rules", "Game settings ..."},
        {&custom, true, "Rules: Custom settings", "Game settings ..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        MultiplayerMenu menu;
        // The widgets are added to a fresh menu without a layout, so the form holds exactly the
        // line and the button. From y = 300 the button starts 34 lower, at 334.
        menu.settings_button(300, *c.setup, c.may_change);
        ASSERT_EQ(menu.form.widgets.size(), 2u);
        EXPECT_EQ(menu.form.widgets[0].text, c.line);
        EXPECT_EQ(menu.form.widgets[0].tone, Tone::muted);
        EXPECT_EQ(menu.form.widgets[0].rect, (ui::Rect{684, 300, 292, 30}));
        EXPECT_EQ(menu.form.widgets[1].id, MultiplayerMenu::kSettingsButton);
        EXPECT_EQ(menu.form.widgets[1].text, c.button);
        EXPECT_EQ(menu.form.widgets[1].rect, (ui::Rect{688, 334, 284, 38}));
        // Without the right to change the rules the button only gets another text; it stays
        // enabled so the settings can still be looked at.
        EXPECT_TRUE(menu.form.widgets[1].enabled);
    }
}

}  // namespace
}  // namespace tavro::app
