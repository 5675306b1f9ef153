/*
 * Checks the create page of the multiplayer menu in three steps: lay out its widgets from a model,
 * send it a click by widget id, then read back the widgets, the menu's fields and the events. The
 * fixture holds one model and one menu and lays the page out again after each click, so a test
 * sees the state the click left behind. The host event can also be built without a click, which
 * shows how typed texts become numbers, titles and descriptions. Where a table varies the menu's
 * setup, each row builds its own page, so the rows do not affect each other.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "tests/app/menus/multiplayer_create_models.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using CreateWidget = ui::Form::Widget;
using CreateKind = CreateWidget::Kind;
using CreateTone = ui::Form::Tone;
using CreateEventKind = MultiplayerEvent::Kind;

// The create page of a menu over a model, laid out as the menu does before
// every draw and mouse step: the page's widgets alone.
struct CreatePage {
    // Held by value, so a test may clear or resize its lists without touching another page's
    // model.
    MultiplayerModel model = create_test::sample_model();
    MultiplayerMenu menu;

    // Fixes the language first, because the tests compare English texts. The world number and port
    // are valid from the start, so a test that wants a closed lobby has to spoil one of them
    // itself. EXPECT is used because a fatal assertion returns from its function and does not
    // compile in a constructor.
    CreatePage() {
        EXPECT_TRUE(ui::set_language("en", {}, {}));
        menu.page = MultiplayerMenu::Page::create;
        menu.name = "Anna";
        menu.seed_text = "4711";
        menu.port_text = "17190";
    }

    // The form is emptied first because find() and at() return the first match: a widget left from
    // an earlier layout would hide the new one. Widget pointers taken before this call dangle
    // after it.
    void layout() {
        menu.form.clear();
        menu.layout_create(model);
    }
    // Hands the id straight to the menu, without a pointer position or a look at the widget. A
    // test can therefore click a disabled button or an id that is not on the page, and the menu
    // has to refuse it by itself. The layout afterwards makes earlier widget pointers invalid.
    std::vector<MultiplayerEvent> click(std::int32_t id) {
        std::vector<MultiplayerEvent> events;
        menu.click_create(model, id, events);
        layout();
        return events;
    }
    // Null when no widget has the id, which tests use to show that a button is absent. The pointer
    // lasts until the next layout or click.
    const CreateWidget* find(std::int32_t id) const {
        for (const CreateWidget& w : menu.form.widgets) {
            if (w.id == id) return &w;
        }
        return nullptr;
    }
    // For labels, which the tests know by place and not by id. Both the kind and the whole
    // rectangle must match, since a label can lie inside a row or beside a button.
    const CreateWidget* at(CreateKind kind, ui::Rect rect) const {
        for (const CreateWidget& w : menu.form.widgets) {
            if (w.kind == kind && w.rect == rect) return &w;
        }
        return nullptr;
    }
    // False for a missing widget as well as for a disabled one. A test that must tell the two
    // apart also asks find().
    bool enabled(std::int32_t id) const {
        const CreateWidget* w = find(id);
        return w != nullptr && w->enabled;
    }
    // Builds the event without pressing the button, so even a setup whose button is disabled can
    // be examined.
    MultiplayerEvent host() const { return menu.host_event(model); }
};

TEST(MultiplayerCreate, PlayerButtonsStopAtFourAndTwelve) {
    struct Case {
        std::uint8_t players;
        bool fewer;
        bool more;
    };
    // Both limits and their inner neighbours: 4 may only grow, 5 and 11 may go either way, 12 may
    // only shrink.
    const Case cases[] = {{4, false, true}, {5, true, true}, {11, true, true}, {12, true, false}};
    for (const Case& c : cases) {
        // Widened to int because a std::uint8_t would be printed as a character in the trace.
        SCOPED_TRACE(int{c.players});
        CreatePage page;
        page.menu.host_setup.players = c.players;
        page.layout();
        EXPECT_EQ(page.enabled(53), c.fewer);
        EXPECT_EQ(page.enabled(54), c.more);
        const CreateWidget* count = page.at(CreateKind::label, {100, 428, 80, 36});
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->text, std::to_string(c.players));
        EXPECT_EQ(count->align, ui::Align::centre);
    }
    // The buttons are disabled at the limits, but click() goes past that, so this shows that the
    // click handler keeps the range too: 4 stays 4 and then becomes 5, 12 stays 12 and then
    // becomes 11.
    CreatePage page;
    page.menu.host_setup.players = 4;
    page.click(53);
    EXPECT_EQ(page.menu.host_setup.players, 4);
    page.click(54);
    EXPECT_EQ(page.menu.host_setup.players, 5);
    page.menu.host_setup.players = 12;
    page.click(54);
    EXPECT_EQ(page.menu.host_setup.players, 12);
    page.click(53);
    EXPECT_EQ(page.menu.host_setup.players, 11);
}

TEST(MultiplayerCreate, OpenLobbyNeedsAPortAndAWorldNumberOrAChoice) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        const char* seed;
        const char* port;
        bool chosen;
        bool open;
    };
    // An endless game needs a world number that fits 32 bits, while a scenario or savegame needs a
    // choice instead; each kind needs a port from 1 to 65535. Both numbers are tried on each side
    // of their upper limit. The port 9999999999 catches wrapping: cut to 32 bits it is 1410065407,
    // and cut to 16 bits 58367, which would pass as a port.
    const Case cases[] = {
        {"endless, both numbers", 0, "4711", "17190", false, true},
        {"endless, no world number", 0, "", "17190", false, false},
        {"endless, largest world number", 0, "4294967295", "17190", false, true},
        {"endless, world number over 32 bits", 0, "4294967296", "17190", false, false},
        {"endless, leading zeros", 0, "0004711", "0017190", false, true},
        {"no port", 0, "4711", "", false, false},
        {"port 0", 0, "4711", "0", false, false},
        {"port 1", 0, "4711", "1", false, true},
        {"port 65535", 0, "4711", "65535", false, true},
        {"port 65536", 0, "4711", "65536", false, false},
        {"port over 32 bits", 0, "4711", "9999999999", false, false},
        {"scenario chosen, no world number", 1, "", "17190", true, true},
        {"scenario not chosen", 1, "4711", "17190", false, false},
        {"scenario chosen, port 65536", 1, "", "65536", true, false},
        {"savegame chosen", 2, "", "00080", true, true},
        {"savegame not chosen", 2, "4711", "17190", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreatePage page;
        page.menu.host_setup.kind = c.kind;
        page.menu.seed_text = c.seed;
        page.menu.port_text = c.port;
        page.menu.has_chosen = c.chosen;
        // A savegame is chosen by slot number, here 7, and a scenario by its index, here 1. The
        // value is set even in rows where nothing is chosen, so that has_chosen alone must decide.
        page.menu.chosen = c.kind == 2 ? 7 : 1;
        page.layout();
        const CreateWidget* open = page.find(49);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->enabled, c.open);
        // The button is marked on whether or not it is enabled, so this check does not depend on
        // the row.
        EXPECT_TRUE(open->on);
        const std::vector<MultiplayerEvent> events = page.click(49);
        // A closed lobby must give no event although the click reaches the handler. The size is
        // asserted before events[0] is read, since indexing an empty vector is undefined.
        ASSERT_EQ(events.size(), c.open ? 1u : 0u);
        if (c.open) {
            EXPECT_EQ(events[0].kind, CreateEventKind::host);
        }
    }
}

TEST(MultiplayerCreate, TheHostEventFallsBackOnTheRolledWorldNumberAndTheGamePort) {
    struct Case {
        const char* seed;
        const char* port;
        std::uint32_t world_number;
        std::uint16_t port_number;
    };
    // A text that is empty or out of range gives way to the rolled number 777 or to port 17190,
    // each field on its own: "4294967295" with port "0" keeps its world number and replaces the
    // port alone. Leading zeros do not count towards the range, so "065535" is still 65535.
    const Case cases[] = {
        {"4711", "17190", 4711, 17190},      {"0004711", "065535", 4711, 65535},      {"", "", 777, 17190},
        {"4294967296", "65536", 777, 17190}, {"4294967295", "0", 4294967295u, 17190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seed) + " / " + c.port);
        CreatePage page;
        // A chosen scenario can be hosted with an empty world number, so this kind makes the
        // fallback reachable from the page.
        page.menu.host_setup.kind = 1;
        page.menu.has_chosen = true;
        page.menu.chosen = 1;
        // A number that none of the typed texts contains, so finding it in the event proves that
        // the fallback was used.
        page.menu.rolled_world_number = 777;
        page.menu.seed_text = c.seed;
        page.menu.port_text = c.port;
        const MultiplayerEvent event = page.host();
        EXPECT_EQ(event.setup.world_number, c.world_number);
        EXPECT_EQ(event.setup.port, c.port_number);
        // The menu keeps what was typed.
        EXPECT_EQ(page.menu.seed_text, c.seed);
        EXPECT_EQ(page.menu.port_text, c.port);
    }
}

TEST(MultiplayerCreate, AnEmptyTitleIsSentAsThePlayersGameAndStaysEmptyOnThePage) {
    CreatePage page;
    page.menu.host_setup.title.clear();
    std::vector<MultiplayerEvent> events = page.click(49);
    ASSERT_EQ(events.size(), 1u);
    // The title is made up from the player's name for the event alone. The menu's own title stays
    // empty, so the next event is built from the name as it is then, as the renamed player below
    // shows.
    EXPECT_EQ(events[0].setup.title, "Anna's game");
    EXPECT_EQ(page.menu.host_setup.title, "");
    ASSERT_NE(page.find(MultiplayerMenu::kTitleField), nullptr);
    EXPECT_EQ(page.find(MultiplayerMenu::kTitleField)->text, "");

    // A name holding a placeholder shows as typed.
    page.menu.name = "{1}";
    // The name goes in after the pattern has been read, so braces typed by the player are not
    // filled in again.
    EXPECT_EQ(page.host().setup.title, "{1}'s game");

    page.menu.host_setup.title = "Harbour night";
    events = page.click(49);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].setup.title, "Harbour night");
}

TEST(MultiplayerCreate, TheHostEventDescribesWhatIsHostedByKind) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint8_t level;
        std::uint8_t players;
        bool level_names;
        bool chosen;
        std::uint64_t choice;
        std::string description;
        std::filesystem::path file;
        std::uint64_t slot;
    };
    // The level counts from zero but is shown from one, so level 3 without a name reads "level 4";
    // an empty name counts as none, so level 1 reads "level 2". A scenario's choice is an index
    // and its first file is the one sent. A savegame's choice is a slot: slot 5 is not in the
    // list, so it has no description, yet the slot itself is still sent.
    const Case cases[] = {
        {"endless, named level",
         0,
         2,
         7,
         true,
         false,
         0,
         "Endless game, Governor, 7 players, World no. 4711",
         {},
         0},
        {"endless, no level names",
         0,
         3,
         12,
         false,
         false,
         0,
         "Endless game, level 4, 12 players, World no. 4711",
         {},
         0},
        {"endless, empty level name",
         0,
         1,
         4,
         true,
         false,
         0,
         "Endless game, level 2, 4 players, World no. 4711",
         {},
         0},
        {"scenario", 1, 1, 4, true, true, 1, "Cape Run", "Szenes/Cape1.szs", 0},
        {"scenario without files", 1, 1, 4, true, true, 2, "Bare Rock", {}, 0},
        {"scenario outside the list", 1, 1, 4, true, true, 99, "", {}, 0},
        {"scenario not chosen", 1, 1, 4, true, false, 1, "", {}, 0},
        {"savegame", 2, 1, 4, true, true, 7, "Second harbour", {}, 7},
        {"savegame slot not listed", 2, 1, 4, true, true, 5, "", {}, 5},
        {"savegame not chosen", 2, 1, 4, true, false, 7, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreatePage page;
        // Without the list, no level has a name to show, and the description must fall back on the
        // number without reading past the end.
        if (!c.level_names) page.model.level_names.clear();
        page.menu.host_setup.kind = c.kind;
        page.menu.host_setup.level = c.level;
        page.menu.host_setup.players = c.players;
        page.menu.has_chosen = c.chosen;
        page.menu.chosen = c.choice;
        const MultiplayerEvent event = page.host();
        EXPECT_EQ(event.kind, CreateEventKind::host);
        EXPECT_EQ(event.setup.kind, c.kind);
        EXPECT_EQ(event.setup.description, c.description);
        EXPECT_EQ(event.setup.scenario_file, c.file);
        EXPECT_EQ(event.setup.savegame_slot, c.slot);
        // The description is written into the event's copy of the setup, so the menu's own setup
        // must still hold none.
        EXPECT_EQ(page.menu.host_setup.description, "");
    }
}

TEST(MultiplayerCreate, HeadingRowsCannotBeChosen) {
    CreatePage page;
    page.menu.host_setup.kind = 1;
    page.layout();
    // Entry 0 is a heading: a label in the heading tone and no row.
    const CreateWidget* heading = page.at(CreateKind::label, {52, 140, 560, 32});
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text, "Missions");
    EXPECT_EQ(heading->tone, CreateTone::highlight);
    // Row ids are 200 plus the position on the screen. A heading uses up its position but gets no
    // row, so 200 is missing and the first scenario is 201.
    EXPECT_EQ(page.find(200), nullptr);
    const CreateWidget* row = page.find(201);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, CreateKind::row);
    // One row is 32 units high, so entry 1 starts at 140 + 32 = 172.
    EXPECT_EQ(row->rect, (ui::Rect{44, 172, 592, 32}));

    // There is no widget 200, but the handler still has to look at the entry and refuse a heading.
    page.click(200);
    EXPECT_FALSE(page.menu.has_chosen);
    EXPECT_FALSE(page.enabled(49));
    page.click(201);
    EXPECT_TRUE(page.menu.has_chosen);
    EXPECT_EQ(page.menu.chosen, 1u);
    EXPECT_TRUE(page.find(201)->on);
    EXPECT_TRUE(page.enabled(49));

    // Another heading further down keeps the earlier choice.
    page.click(204);
    EXPECT_EQ(page.menu.chosen, 1u);
    // A row id past the end of the list changes nothing either.
    page.model.scenarios.resize(3);
    // Id 210 stands for entry 10, while the list now has three. The handler has to compare with
    // the model as it is at the click, not as it was at the last layout.
    page.click(210);
    EXPECT_EQ(page.menu.chosen, 1u);
}

TEST(MultiplayerCreate, SavegameRowsChooseTheirSlotNumber) {
    CreatePage page;
    page.menu.host_setup.kind = 2;
    page.layout();
    // The place of the "No savegames." notice, which must stay empty while there are savegames.
    EXPECT_EQ(page.at(CreateKind::label, {52, 142, 560, 30}), nullptr);
    page.click(201);
    EXPECT_TRUE(page.menu.has_chosen);
    // Row 201 is the second savegame, whose slot is 7. Storing the position 1 instead would name a
    // slot that is not in the list.
    EXPECT_EQ(page.menu.chosen, 7u);
    EXPECT_FALSE(page.find(200)->on);
    EXPECT_TRUE(page.find(201)->on);
    const CreateWidget* name = page.at(CreateKind::label, {52, 172, 576, 32});
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, "Second harbour");

    page.model.savegames.clear();
    // Cleared by hand, because the next click on an empty list must be seen to choose nothing.
    page.menu.has_chosen = false;
    page.layout();
    const CreateWidget* none = page.at(CreateKind::label, {52, 142, 560, 30});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text, "No savegames.");
    // Position 0 does not exist in an empty list, so reading the entry without a check would go
    // out of bounds.
    page.click(200);
    EXPECT_FALSE(page.menu.has_chosen);
}

TEST(MultiplayerCreate, ChangingTheKindClearsTheChoiceAndScrollsToTheTop) {
    CreatePage page;
    page.model.scenarios = create_test::long_scenario_list(30);
    page.menu.host_setup.kind = 1;
    // One page is the eleven rows that fit, so the top goes from 0 to 11. Position 3 on the screen
    // is then entry 11 + 3 = 14, which tells a choice by entry from one by screen position.
    page.click(52);
    page.click(203);
    ASSERT_TRUE(page.menu.has_chosen);
    ASSERT_EQ(page.menu.chosen, 14u);
    ASSERT_EQ(page.menu.list_top, 11u);

    // The same kind again changes nothing.
    page.click(21);
    EXPECT_TRUE(page.menu.has_chosen);
    EXPECT_EQ(page.menu.list_top, 11u);

    page.click(22);
    EXPECT_EQ(page.menu.host_setup.kind, 2);
    EXPECT_FALSE(page.menu.has_chosen);
    EXPECT_EQ(page.menu.list_top, 0u);
    EXPECT_TRUE(page.find(22)->on);
    EXPECT_FALSE(page.find(21)->on);

    // A choice is made among the savegames as well, so that the way back to scenarios also has
    // something to clear. Otherwise slot 3 would be taken for scenario 3.
    page.click(200);
    ASSERT_TRUE(page.menu.has_chosen);
    page.click(21);
    EXPECT_EQ(page.menu.host_setup.kind, 1);
    EXPECT_FALSE(page.menu.has_chosen);
    EXPECT_EQ(page.menu.list_top, 0u);
    // With the list back at the top, row 203 is scenario 3, the entry a leftover slot 3 would
    // mark.
    EXPECT_EQ(page.find(203)->on, false);

    page.click(20);
    EXPECT_EQ(page.menu.host_setup.kind, 0);
    EXPECT_TRUE(page.find(20)->on);
    EXPECT_EQ(page.find(200), nullptr);
}

TEST(MultiplayerCreate, TheListPagesAndScrollsInsideItsEntries) {
    CreatePage page;
    page.model.scenarios = create_test::long_scenario_list(15);
    page.menu.host_setup.kind = 1;
    page.layout();
    // At the top there is nothing to page back to, so the button for it is left out and not just
    // disabled.
    EXPECT_EQ(page.find(51), nullptr);
    ASSERT_NE(page.find(52), nullptr);
    EXPECT_EQ(page.find(52)->rect, (ui::Rect{596, 498, 36, 30}));
    // The eleventh and last row: 140 + 10 * 32 = 460.
    EXPECT_EQ(page.find(210)->rect, (ui::Rect{44, 460, 592, 32}));

    // A list that shrank is shown from its last full screen.
    page.menu.list_top = 100;
    page.layout();
    // Fifteen entries less eleven rows leave 4 as the furthest top, and the layout writes the held
    // value back into the menu.
    EXPECT_EQ(page.menu.list_top, 4u);
    ASSERT_NE(page.find(51), nullptr);
    EXPECT_EQ(page.find(52), nullptr);
    const CreateWidget* last = page.at(CreateKind::label, {52, 460, 576, 32});
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, "Scenario 14");

    // A page is eleven entries, more than the 4 there are to go, so both directions are held at
    // the ends: 4 - 11 becomes 0, and 0 + 11 becomes 4.
    page.click(51);
    EXPECT_EQ(page.menu.list_top, 0u);
    page.click(52);
    EXPECT_EQ(page.menu.list_top, 4u);

    struct Step {
        int steps;
        std::size_t top;
    };
    // Positive steps go towards the top. Each row starts where the last one ended, first at 4: one
    // step gives 3, two back give 5, held at 4, and ten give 0. INT_MIN is there because its
    // negation does not fit an int, so the sum must be made in a wider type or held first.
    const Step steps[] = {{1, 3}, {-2, 4}, {10, 0}, {-1, 1}, {INT_MIN, 4}, {INT_MAX, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.steps);
        EXPECT_TRUE(page.menu.wheel_create(page.model, s.steps));
        EXPECT_EQ(page.menu.list_top, s.top);
    }

    // A short list does not scroll, and an endless game has no list.
    page.model.scenarios.resize(5);
    // True although nothing moves: the result tells whether the page has a list for the wheel, not
    // whether it scrolled.
    EXPECT_TRUE(page.menu.wheel_create(page.model, -3));
    EXPECT_EQ(page.menu.list_top, 0u);
    page.menu.host_setup.kind = 0;
    EXPECT_FALSE(page.menu.wheel_create(page.model, -3));
}

TEST(MultiplayerCreate, TheSpectatorChecksDependOnSpectatorsAndTheSpeedRule) {
    struct Case {
        bool spectators;
        bool host_speed;
        bool chat_enabled;
        bool speed_enabled;
    };
    // Chat needs spectators. Speed needs spectators and also that the host does not keep the speed
    // to himself, so it is enabled in the first row alone.
    const Case cases[] = {
        {true, false, true, true},
        {true, true, true, false},
        {false, false, false, false},
        {false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spectators) + std::to_string(c.host_speed));
        CreatePage page;
        page.menu.host_setup.allow_spectators = c.spectators;
        page.menu.host_setup.host_controls_speed = c.host_speed;
        // Both flags start on, so an accepted click turns its flag off and a refused one leaves it
        // on. That is why the expected flag below is the opposite of "enabled".
        page.menu.host_setup.allow_spectator_chat = true;
        page.menu.host_setup.spectators_speed = true;
        page.layout();
        EXPECT_EQ(page.enabled(57), c.chat_enabled);
        EXPECT_EQ(page.enabled(58), c.speed_enabled);
        // Disabled, the checks still show their kept flags.
        EXPECT_TRUE(page.find(57)->on);
        EXPECT_TRUE(page.find(58)->on);
        page.click(57);
        page.click(58);
        EXPECT_EQ(page.menu.host_setup.allow_spectator_chat, !c.chat_enabled);
        EXPECT_EQ(page.menu.host_setup.spectators_speed, !c.speed_enabled);
    }

    // Turning spectators off and on again keeps their switches.
    CreatePage page;
    page.menu.host_setup.allow_spectator_chat = false;
    // Only the spectators' switch moves. The chat flag was turned off beforehand, so a reset to
    // its default in either direction would be seen.
    page.click(46);
    EXPECT_FALSE(page.menu.host_setup.allow_spectators);
    EXPECT_FALSE(page.enabled(57));
    page.click(46);
    EXPECT_TRUE(page.menu.host_setup.allow_spectators);
    EXPECT_FALSE(page.menu.host_setup.allow_spectator_chat);
    EXPECT_TRUE(page.enabled(57));
}

TEST(MultiplayerCreate, EveryCheckShowsAndTogglesItsOwnFlag) {
    struct Case {
        std::int32_t id;
        std::int32_t y;
        const char* text;
        // A pointer to the member lets one loop read and toggle a different flag for each row.
        bool HostSetup::*flag;
    };
    // The rows stand 32 units apart in the order shown, which is not the order of their ids, so a
    // check drawn in id order would land in the wrong place.
    const Case cases[] = {
        {44, 270, "Show on the local network", &HostSetup::show_on_lan},
        {45, 302, "Joining the running game", &HostSetup::allow_join_running},
        {46, 334, "Spectators", &HostSetup::allow_spectators},
        {57, 366, "Spectators may chat", &HostSetup::allow_spectator_chat},
        {55, 398, "Computer takes over", &HostSetup::computer_takes_over},
        {47, 430, "Host without a player", &HostSetup::host_only},
        {56, 462, "Speed: host only", &HostSetup::host_controls_speed},
        {58, 494, "Spectators: speed", &HostSetup::spectators_speed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CreatePage page;
        page.layout();
        // A copy, since the click changes the menu's setup and the old values are needed for
        // comparison. Checks 57 and 58 can be toggled here because the default setup allows
        // spectators and does not keep the speed to the host.
        const HostSetup before = page.menu.host_setup;
        const CreateWidget* check = page.find(c.id);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->kind, CreateKind::check);
        EXPECT_EQ(check->rect, (ui::Rect{668, c.y, 304, 30}));
        EXPECT_EQ(check->text, c.text);
        EXPECT_EQ(check->on, before.*c.flag);
        page.click(c.id);
        EXPECT_EQ(page.menu.host_setup.*c.flag, !(before.*c.flag));
        EXPECT_EQ(page.find(c.id)->on, !(before.*c.flag));
        // No other flag moved.
        for (const Case& other : cases) {
            if (other.id == c.id) continue;
            EXPECT_EQ(page.menu.host_setup.*other.flag, before.*other.flag) << other.id;
        }
    }
}

TEST(MultiplayerCreate, TheEndlessPartShowsLevelsWorldNumberAndPlayers) {
    CreatePage page;
    page.menu.host_setup.level = 1;
    // Three names for four levels: the empty second one and the missing fourth one must both show
    // their number.
    page.model.level_names = {"Trader", "", "Governor"};
    page.layout();
    struct Level {
        std::int32_t id;
        ui::Rect rect;
        const char* text;
        bool on;
    };
    // Two columns 288 units apart and two rows 50 apart, filled from left to right; the id is 30
    // plus the level.
    const Level levels[] = {
        {30, {56, 180, 280, 42}, "Trader", false},
        {31, {344, 180, 280, 42}, "level 2", true},
        {32, {56, 230, 280, 42}, "Governor", false},
        {33, {344, 230, 280, 42}, "level 4", false},
    };
    for (const Level& l : levels) {
        SCOPED_TRACE(l.id);
        const CreateWidget* button = page.find(l.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->rect, l.rect);
        EXPECT_EQ(button->text, l.text);
        EXPECT_EQ(button->on, l.on);
    }
    const CreateWidget* seed = page.find(MultiplayerMenu::kSeedField);
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->kind, CreateKind::field);
    EXPECT_EQ(seed->rect, (ui::Rect{56, 336, 200, 36}));
    EXPECT_EQ(seed->text, "4711");
    ASSERT_NE(page.find(41), nullptr);
    EXPECT_EQ(page.find(41)->text, "Roll");
    EXPECT_EQ(page.find(200), nullptr);

    page.click(33);
    EXPECT_EQ(page.menu.host_setup.level, 3);
    EXPECT_TRUE(page.find(33)->on);
    EXPECT_FALSE(page.find(31)->on);
    page.click(30);
    EXPECT_EQ(page.menu.host_setup.level, 0);
}

TEST(MultiplayerCreate, TheSessionPanelShowsTheTextsAndMasksThePassword) {
    CreatePage page;
    page.menu.host_setup.title = "Harbour night";
    page.menu.host_setup.password = "tide";
    // The field shows the zeros as typed, while the event below carries the number 80.
    page.menu.port_text = "0080";
    page.layout();
    struct FieldCase {
        std::int32_t id;
        ui::Rect rect;
        const char* text;
    };
    // The password shows one asterisk for each of its four letters.
    const FieldCase fields[] = {
        {MultiplayerMenu::kTitleField, {668, 152, 304, 34}, "Harbour night"},
        {MultiplayerMenu::kHostPasswordField, {668, 220, 304, 34}, "****"},
        {MultiplayerMenu::kPortField, {820, 620, 152, 34}, "0080"},
    };
    for (const FieldCase& f : fields) {
        SCOPED_TRACE(f.id);
        const CreateWidget* field = page.find(f.id);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->kind, CreateKind::field);
        EXPECT_EQ(field->rect, f.rect);
        EXPECT_EQ(field->text, f.text);
    }
    EXPECT_EQ(page.menu.host_setup.password, "tide");
    // The password leaves the menu only in the host event.
    EXPECT_EQ(page.host().setup.password, "tide");
    EXPECT_EQ(page.host().setup.port, 80);
    for (const CreateWidget& w : page.menu.form.widgets) EXPECT_EQ(w.text.find("tide"), std::string::npos);
}

TEST(MultiplayerCreate, TheSettingsLineStandsAboveThePortExceptForSavegames) {
    for (std::uint8_t kind = 0; kind <= 2; ++kind) {
        SCOPED_TRACE(int{kind});
        CreatePage page;
        page.menu.host_setup.kind = kind;
        page.layout();
        const CreateWidget* settings = page.find(MultiplayerMenu::kSettingsButton);
        const CreateWidget* rules = page.at(CreateKind::label, {684, 532, 292, 30});
        // A savegame gets neither the button nor the line about the rules.
        if (kind == 2) {
            EXPECT_EQ(settings, nullptr);
            EXPECT_EQ(rules, nullptr);
        } else {
            ASSERT_NE(settings, nullptr);
            EXPECT_EQ(settings->rect, (ui::Rect{688, 532 + 34, 284, 38}));
            EXPECT_EQ(settings->text, "Game settings ...");
            ASSERT_NE(rules, nullptr);
            EXPECT_EQ(rules->text, "Rules: Tavrolan defaults");
        }
    }
}

TEST(MultiplayerCreate, RollDrawsANewWorldNumberIntoTheSetupAndItsField) {
    CreatePage page;
    std::uint32_t draw = 1234567;
    // The lambda holds draw by reference, so changing the variable later changes the next roll.
    page.menu.random_draw = [&draw] { return draw; };
    page.menu.seed_text = "12";
    EXPECT_TRUE(page.click(41).empty());
    // 1234567 becomes 34567, its remainder by 100000. The number goes to three places, the setup,
    // the field and the fallback, and all three must agree.
    EXPECT_EQ(page.menu.host_setup.world_number, 34567u);
    EXPECT_EQ(page.menu.seed_text, "34567");
    EXPECT_EQ(page.menu.rolled_world_number, 34567u);
    // The rolled number is the fallback of a field emptied afterwards.
    page.menu.seed_text.clear();
    // Changed before the host event is built: if the event drew a number of its own, it would show
    // 99999 and not the earlier 34567.
    draw = 99999;
    EXPECT_EQ(page.host().setup.world_number, 34567u);
    page.click(41);
    EXPECT_EQ(page.menu.seed_text, "99999");
}

TEST(MultiplayerCreate, TheSettingsButtonOpensTheHostsRulesToApply) {
    CreatePage page;
    page.menu.host_setup.level = 2;
    page.menu.host_setup.players = 6;
    page.menu.host_setup.world_number = 12;
    // Differs from the setup's 12, so the seed passed on shows which of the two was read.
    page.menu.seed_text = "0099";
    EXPECT_TRUE(page.click(MultiplayerMenu::kSettingsButton).empty());
    EXPECT_EQ(page.menu.page, MultiplayerMenu::Page::settings);
    EXPECT_EQ(page.menu.return_page, MultiplayerMenu::Page::create);
    const GameSettingsMenu& settings = page.menu.settings_menu;
    EXPECT_EQ(settings.mode, GameSettingsMenu::Mode::apply);
    EXPECT_EQ(settings.scope, SetupScope::multiplayer);
    EXPECT_EQ(settings.level, 2);
    EXPECT_TRUE(settings.may_reroll);
    EXPECT_EQ(settings.setup.world_seed, 99u);
    // The field is read for the settings, not written into the setup.
    EXPECT_EQ(page.menu.host_setup.world_number, 12u);

    CreatePage scenario;
    scenario.menu.host_setup.kind = 1;
    scenario.menu.seed_text = "";
    // The field is empty, so the settings must get the rolled number, by the same fallback as the
    // host event.
    scenario.menu.rolled_world_number = 31;
    scenario.click(MultiplayerMenu::kSettingsButton);
    EXPECT_EQ(scenario.menu.page, MultiplayerMenu::Page::settings);
    EXPECT_EQ(scenario.menu.settings_menu.scope, SetupScope::scenario);
    EXPECT_EQ(scenario.menu.settings_menu.setup.world_seed, 31u);

    CreatePage savegame;
    savegame.menu.host_setup.kind = 2;
    // A savegame's page has no such button, so this id can only be stale, and the page must not
    // change.
    savegame.click(MultiplayerMenu::kSettingsButton);
    EXPECT_EQ(savegame.menu.page, MultiplayerMenu::Page::create);
}

TEST(MultiplayerCreate, BackShowsTheBrowsePageAndKeepsTheChoices) {
    CreatePage page;
    page.menu.host_setup.kind = 1;
    page.click(201);
    EXPECT_TRUE(page.click(50).empty());
    EXPECT_EQ(page.menu.page, MultiplayerMenu::Page::browse);
    EXPECT_EQ(page.menu.host_setup.kind, 1);
    EXPECT_TRUE(page.menu.has_chosen);
    // The fixture's click lays out the create page whatever page the menu is on, so its Back
    // button can still be read here.
    const CreateWidget* back = page.find(50);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->rect, (ui::Rect{40, 690, 180, 44}));
    EXPECT_EQ(back->text, "Back");
}

}  // namespace
}  // namespace tavro::app
