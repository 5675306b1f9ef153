#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor_panel/editor_panel.h"
#include "tests/app/editor_panel/form_probe.h"
#include "tests/app/editor_panel/player_models.h"
#include "ui/catalogue.h"

namespace tapp = tavro::app;
namespace tui = tavro::ui;

namespace {

using PlayersPage = tapp::EditorPanel::Page;
using PlayersKind = tapp::EditorRequest::Kind;
using PlayersTone = tui::Form::Tone;
using PlayersParty = tapp::EditorNeutral;
using PlayersTowards = tapp::EditorPlayer::Towards;
using tavro_test::editor_panel::PlayersModel;
using tavro_test::editor_panel::probe;

// A page area of its own, outside any dialog, so that the width alone
// chooses between the narrow page and the table.
tapp::EditorPanel players_panel(PlayersPage page, std::int32_t width, std::int32_t height) {
    tapp::EditorPanel panel;
    panel.page = page;
    panel.left = 100;
    panel.top = 50;
    panel.width = width;
    panel.height = height;
    return panel;
}

// The height that gives a table room for `rows` rows.
std::int32_t players_height_for(std::int32_t rows) {
    return 146 + 32 * rows;
}

// The texts of every label in the form, in order.
std::vector<std::string> players_labels(const tui::Form& form) {
    std::vector<std::string> texts;
    for (const tui::Form::Widget& w : form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::label) texts.push_back(w.text);
    }
    return texts;
}

const tui::Form::Widget* players_label_with(const tui::Form& form, const std::string& text) {
    return tavro_test::editor_panel::widget_with(form, tui::Form::Widget::Kind::label, text);
}

}  // namespace

// The narrow players page, with and without the faction row: where each
// value sits, what it shows, and the buttons its model enables.
TEST(EditorPlayerPages, NarrowPlayersPage) {
    struct Case {
        const char* label;
        PlayersModel model;
        std::int32_t f;  // the row of monuments and arches, from the top
        bool faction_row;
    };
    const Case cases[] = {
        {"one faction", std::move(PlayersModel{}.players(3).factions(1)), 184, false},
        {"two factions", std::move(PlayersModel{}.players(3).factions(2)), 234, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = players_panel(PlayersPage::players, 256, 560);
        panel.player_row = 1;
        panel.layout(c.model.model);
        const tui::Form& form = panel.form;
        EXPECT_EQ(probe(form, 91).rect, (tui::Rect{100, 102, 256, 30}));
        EXPECT_EQ(probe(form, 91).text, "Player 2");
        EXPECT_NE(players_label_with(form, tui::tr("editor.players.slot", {"2", "3"})), nullptr);
        EXPECT_EQ(probe(form, 92).rect, (tui::Rect{100, 152, 125, 30}));
        EXPECT_EQ(probe(form, 92).text, tui::tr("editor.players.computer"));
        EXPECT_EQ(probe(form, 93).rect, (tui::Rect{231, 152, 125, 30}));
        EXPECT_EQ(probe(form, 93).text, "Colour 2");
        EXPECT_EQ(probe(form, 94).rect, (tui::Rect{100, 202, 256, 30}));
        EXPECT_EQ(probe(form, 94).text, tui::tr("editor.players.money_value", {"2000"}));
        EXPECT_EQ(probe(form, 267).found, c.faction_row);
        const std::int32_t f = 50 + c.f;
        EXPECT_EQ(probe(form, 95).rect, (tui::Rect{100, f + 18, 125, 30}));
        EXPECT_EQ(probe(form, 95).text, "2");
        EXPECT_EQ(probe(form, 96).text, "3");
        EXPECT_EQ(probe(form, 97).rect, (tui::Rect{100, f + 54, 125, 30}));
        EXPECT_EQ(probe(form, 161).rect, (tui::Rect{231, f + 54, 125, 30}));
        EXPECT_TRUE(probe(form, 161).enabled);
        EXPECT_EQ(probe(form, 276).rect, (tui::Rect{100, f + 90, 256, 30}));
        EXPECT_FALSE(probe(form, 276).enabled);  // no neutral party
        EXPECT_EQ(probe(form, 98).rect, (tui::Rect{100, f + 126, 125, 30}));
        EXPECT_TRUE(probe(form, 98).enabled);
        EXPECT_FALSE(probe(form, 99).enabled);  // the last player sits in slot 2
        EXPECT_EQ(probe(form, 20).text, tui::tr("editor.back"));
        EXPECT_EQ(probe(form, 20).rect.y, 50 + 560 - 34);
    }

    // Without a player every value reads "-", subdued and disabled; the
    // started-from-a-slot map calls the money what the player has now.
    tapp::EditorModel none = PlayersModel{}.players(0).build();
    none.from_slot = true;
    tapp::EditorPanel panel = players_panel(PlayersPage::players, 256, 560);
    panel.layout(none);
    const tui::Form::Widget* slot =
        players_label_with(panel.form, tui::tr("editor.players.slot", {"-", "-"}));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->tone, PlayersTone::muted);
    EXPECT_EQ(probe(panel.form, 91).text, tui::tr("editor.objects.no_owner"));
    for (const std::int32_t id : {91, 92, 93, 94, 95, 96, 97, 161, 276}) {
        EXPECT_FALSE(probe(panel.form, id).enabled) << id;
    }
    for (const std::int32_t id : {92, 93, 94, 95, 96}) EXPECT_EQ(probe(panel.form, id).text, "-") << id;
    const tui::Form::Widget* money = players_label_with(panel.form, tui::tr("editor.players.money_now"));
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->tone, PlayersTone::muted);
}

// Below 600 units a page shows one player at a time, from 600 on the
// table of all players with its tabs.
TEST(EditorPlayerPages, NarrowBelowSixHundredUnits) {
    const tapp::EditorModel model = PlayersModel{}.players(3).parties({PlayersParty::pirates}, false).build();
    struct Case {
        PlayersPage page;
        std::int32_t narrow_id;  // a widget of the narrow page only
        std::int32_t table_id;   // one of the table only
    };
    for (const Case c : {Case{PlayersPage::players, 91, 300}, Case{PlayersPage::relations, 162, 501},
                         Case{PlayersPage::neutrals, 282, 432}}) {
        for (const std::int32_t width : {599, 600}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.page)) + " at " + std::to_string(width));
            tapp::EditorPanel panel = players_panel(c.page, width, 560);
            panel.layout(model);
            const bool table = width >= 600;
            EXPECT_EQ(probe(panel.form, c.narrow_id).found, !table);
            EXPECT_EQ(probe(panel.form, c.table_id).found, table);
            EXPECT_EQ(probe(panel.form, 180).found, table);
            EXPECT_EQ(panel.page, c.page);
        }
    }
}

// With one player there is no one to stand towards: the Diplomacy button
// and tab are off, and a relations page left open shows the players page,
// narrow or wide. Without a party the same holds for the neutrals page.
TEST(EditorPlayerPages, PagesFallBackToThePlayers) {
    const tapp::EditorModel one = PlayersModel{}.players(1).parties({PlayersParty::natives}, true).build();
    const tapp::EditorModel two = PlayersModel{}.players(2).build();
    const tapp::EditorModel none = PlayersModel{}.players(0).parties({PlayersParty::natives}, true).build();
    struct Case {
        const char* label;
        PlayersPage page;
        const tapp::EditorModel* model;
        std::int32_t width;
        std::int32_t players_widget;  // shows the players page
    };
    const Case cases[] = {
        {"relations, narrow", PlayersPage::relations, &one, 256, 91},
        {"relations, table", PlayersPage::relations, &one, 944, 300},
        {"neutrals without a party", PlayersPage::neutrals, &two, 256, 91},
        {"neutrals table without a party", PlayersPage::neutrals, &two, 944, 300},
        {"neutrals without a player", PlayersPage::neutrals, &none, 256, 91},
        {"name without a player", PlayersPage::player_name, &none, 256, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = players_panel(c.page, c.width, 560);
        panel.layout(*c.model);
        EXPECT_EQ(panel.page, PlayersPage::players);
        EXPECT_TRUE(probe(panel.form, c.players_widget).found);
    }

    tapp::EditorPanel narrow = players_panel(PlayersPage::players, 256, 560);
    narrow.layout(one);
    EXPECT_FALSE(probe(narrow.form, 161).enabled);
    EXPECT_TRUE(probe(narrow.form, 276).enabled);
    EXPECT_FALSE(narrow.press(161, one, true));
    EXPECT_EQ(narrow.page, PlayersPage::players);
    tapp::EditorPanel table = players_panel(PlayersPage::players, 944, 560);
    table.layout(one);
    EXPECT_FALSE(probe(table.form, 181).enabled);
    table.press(181, one, true);
    EXPECT_EQ(table.page, PlayersPage::players);
    table.press(275, one, true);
    EXPECT_EQ(table.page, PlayersPage::neutrals);
}

// The narrow relations page never shows the chosen player as its own
// counterpart, and stepping the counterpart skips it both ways.
TEST(EditorPlayerPages, CounterpartNeverTheChosenPlayer) {
    const tapp::EditorModel model = PlayersModel{}.players(4).standing(2, 0, false, false).build();
    tapp::EditorPanel panel = players_panel(PlayersPage::relations, 256, 560);
    panel.player_row = 2;
    panel.other_player = 2;
    panel.layout(model);
    EXPECT_EQ(panel.other_player, 3u);
    EXPECT_EQ(probe(panel.form, 162).text, "Player 4");
    panel.other_player = 9;  // a removed player
    panel.layout(model);
    EXPECT_EQ(panel.other_player, 3u);

    std::vector<std::uint64_t> seen;
    for (int i = 0; i < 6; ++i) {
        tavro_test::editor_panel::click(panel, model, 162);
        seen.push_back(panel.other_player);
    }
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 3, 0, 1, 3}));
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        tavro_test::editor_panel::click(panel, model, 162, tui::MouseButton::right);
        seen.push_back(panel.other_player);
    }
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 0, 3}));

    // Towards player 1 the chosen player is at war: no treaty to choose.
    panel.other_player = 0;
    panel.layout(model);
    EXPECT_EQ(probe(panel.form, 163).text, tui::tr("editor.relations.war"));
    EXPECT_EQ(probe(panel.form, 164).text, tui::tr("editor.relations.trade_no"));
    EXPECT_FALSE(probe(panel.form, 164).enabled);
    const tui::Form::Widget* trade = players_label_with(panel.form, tui::tr("editor.relations.trade"));
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->tone, PlayersTone::muted);
    EXPECT_EQ(probe(panel.form, 160).text, tui::tr("editor.relations.back"));

    // Pressed before the page corrected it, the counterpart sends nothing
    // while it is the player itself or gone.
    for (const std::uint64_t other : {std::uint64_t{2}, std::uint64_t{9}}) {
        panel.other_player = other;
        EXPECT_FALSE(panel.press(163, model, true)) << other;
        EXPECT_FALSE(panel.press(164, model, true)) << other;
    }
}

// Every request the pages send, with the fields the game screen reads.
TEST(EditorPlayerPages, RequestsCarryTheirFields) {
    const tapp::EditorModel model = PlayersModel{}
                                        .players(5)
                                        .factions(3)
                                        .parties({PlayersParty::natives, PlayersParty::trader}, true)
                                        .standing(1, 4, true, true)
                                        .build();
    const tapp::EditorPlayer& chosen = model.players[1];
    struct Case {
        const char* label;
        std::int32_t id;
        bool forward;
        PlayersKind kind;
        std::uint64_t index;
        tapp::EditorPlayer player;  // as the request carries it
    };
    const auto changed = [&](auto change) {
        tapp::EditorPlayer p = chosen;
        change(p);
        return p;
    };
    const auto standing = [](std::uint8_t slot, bool peace, bool trade) {
        tapp::EditorPlayer p;
        p.slot = slot;
        p.standings = {{.peace = peace, .trade = trade}};
        return p;
    };
    const auto towards = [](std::uint8_t slot, PlayersTowards value) {
        tapp::EditorPlayer p;
        p.slot = slot;
        p.towards = {value};
        return p;
    };
    const Case cases[] = {
        {"kind", 92, true, PlayersKind::player, 0, changed([](tapp::EditorPlayer& p) { p.human = true; })},
        {"next banner", 93, true, PlayersKind::player, 1, chosen},
        {"banner back", 93, false, PlayersKind::player, 2, chosen},
        {"money", 94, true, PlayersKind::player, 0, changed([](tapp::EditorPlayer& p) { p.money = 3000; })},
        {"monuments", 95, true, PlayersKind::player, 0,
         changed([](tapp::EditorPlayer& p) { p.monuments = 3; })},
        {"arches back", 96, false, PlayersKind::player, 0,
         changed([](tapp::EditorPlayer& p) { p.arches = 2; })},
        {"faction", 267, true, PlayersKind::player, 4, changed([](tapp::EditorPlayer& p) { p.faction = 1; })},
        {"faction back", 267, false, PlayersKind::player, 4,
         changed([](tapp::EditorPlayer& p) { p.faction = 2; })},
        {"add", 98, true, PlayersKind::add_player, 0, {}},
        {"remove", 99, true, PlayersKind::remove_player, 0, {}},
        {"war", 163, true, PlayersKind::relations, 7, standing(1, false, false)},
        {"treaty", 164, true, PlayersKind::relations, 7, standing(1, true, false)},
        {"natives to war", 280, true, PlayersKind::neutral_relations, 0,
         towards(1, {.peace = false, .trade = false})},
        {"goodwill", 281, true, PlayersKind::neutral_relations, 0, towards(1, {.goodwill = 500})},
        {"trader stays away", 284, true, PlayersKind::neutral_relations, 2, towards(1, {.trade = false})},
        {"cell: 1 towards 5", 500 + 16 * 1 + 4, true, PlayersKind::relations, 7, standing(1, false, false)},
        {"cell back", 500 + 16 * 1 + 4, false, PlayersKind::relations, 7, standing(1, true, false)},
        {"cell: 4 towards 1", 500 + 16 * 3 + 0, true, PlayersKind::relations, 0, standing(3, true, true)},
        {"neutral cell", 430 + 5 * 2 + 0, false, PlayersKind::neutral_relations, 0,
         towards(2, {.peace = true, .trade = false})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = players_panel(PlayersPage::relations, 256, 560);
        panel.player_row = 1;
        panel.other_player = 4;
        const std::optional<tapp::EditorRequest> request = panel.press(c.id, model, c.forward);
        ASSERT_TRUE(request.has_value());
        EXPECT_TRUE(request->is(c.kind));
        EXPECT_EQ(request->index, c.index);
        if (c.kind == PlayersKind::player) {
            EXPECT_EQ(request->player, c.player);
            EXPECT_EQ(request->text, chosen.name);
        } else if (c.kind != PlayersKind::add_player && c.kind != PlayersKind::remove_player) {
            EXPECT_EQ(request->player, c.player);
        }
    }

    // Adding chooses the new player's row at once.
    tapp::EditorPanel panel = players_panel(PlayersPage::players, 256, 560);
    panel.press(98, model, true);
    EXPECT_EQ(panel.player_row, 5u);
    panel.layout(model);
    EXPECT_EQ(probe(panel.form, 91).text, "Player 5");
}

// The stepped values: money by a thousand below 50000 and by ten thousand
// from there; goodwill through its steps; the standings in their rings.
TEST(EditorPlayerPages, ValueSteps) {
    struct Money {
        std::int32_t from;
        bool forward;
        std::int32_t to;
    };
    for (const Money m : {Money{50000, false, 40000}, Money{50000, true, 60000}, Money{49000, true, 50000},
                          Money{0, false, -1000}, Money{60000, false, 50000}}) {
        SCOPED_TRACE(m.from);
        const tapp::EditorModel model = PlayersModel{}.players(1).money(0, m.from).build();
        tapp::EditorPanel panel;
        const auto request = panel.press(94, model, m.forward);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->player.money, m.to);
    }

    struct Goodwill {
        std::uint32_t from;
        bool forward;
        std::uint32_t to;
    };
    for (const Goodwill g : {Goodwill{120, true, 200}, Goodwill{120, false, 100}, Goodwill{0, false, 5000},
                             Goodwill{0, true, 50}, Goodwill{7000, true, 0}, Goodwill{7000, false, 5000},
                             Goodwill{5000, true, 0}, Goodwill{30, false, 0}, Goodwill{50, false, 0}}) {
        SCOPED_TRACE(std::to_string(g.from) + (g.forward ? " forward" : " back"));
        const tapp::EditorModel model = PlayersModel{}
                                            .players(1)
                                            .parties({PlayersParty::natives}, true)
                                            .towards(0, 0, {.goodwill = g.from})
                                            .build();
        const tapp::EditorPanel panel;
        const auto request = panel.press_neutral(model, 0, 1, g.forward);
        ASSERT_TRUE(request.has_value());
        ASSERT_EQ(request->player.towards.size(), 1u);
        EXPECT_EQ(request->player.towards[0].goodwill, g.to);
    }

    // The natives' standing: war, peace, trade; the pirates': war, peace,
    // lasting peace; a right click the other way round.
    struct Ring {
        std::size_t code;
        PlayersTowards from;
        bool forward;
        PlayersTowards to;
    };
    const Ring rings[] = {
        {0, {.peace = false, .trade = false}, true, {.peace = true, .trade = false}},
        {0, {.peace = true, .trade = false}, true, {.peace = true, .trade = true}},
        {0, {.peace = true, .trade = true}, true, {.peace = false, .trade = false}},
        {0, {.peace = false, .trade = false}, false, {.peace = true, .trade = true}},
        {2, {.peace = false, .trade = true}, true, {.peace = true, .trade = true}},
        {2, {.peace = true, .trade = false}, true, {.peace = true, .trade = false, .lasting = true}},
        {2, {.peace = true, .trade = false, .lasting = true}, true, {.peace = false, .trade = false}},
        {2, {.peace = true, .trade = false}, false, {.peace = false, .trade = false}},
        {3, {.peace = false, .trade = false}, true, {.peace = false, .trade = true}},
    };
    for (const Ring& r : rings) {
        SCOPED_TRACE(r.code);
        const std::size_t position = r.code == 0 ? 0 : 1;
        const tapp::EditorModel model = PlayersModel{}
                                            .players(1)
                                            .parties({PlayersParty::natives, PlayersParty::pirates}, false)
                                            .towards(0, position, r.from)
                                            .build();
        const tapp::EditorPanel panel;
        const auto request = panel.press_neutral(model, 0, r.code, r.forward);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->index, position);
        EXPECT_EQ(request->player.towards, std::vector<PlayersTowards>{r.to});
    }

    // Nothing to step: goodwill without a village, a party the map lacks,
    // a code past the last, a row past the last player.
    const tapp::EditorModel pirates =
        PlayersModel{}.players(2).parties({PlayersParty::pirates}, true).build();
    const tapp::EditorModel natives =
        PlayersModel{}.players(2).parties({PlayersParty::natives}, false).build();
    const tapp::EditorPanel panel;
    EXPECT_FALSE(panel.press_neutral(natives, 0, 1, true));
    EXPECT_FALSE(panel.press_neutral(pirates, 0, 0, true));
    EXPECT_FALSE(panel.press_neutral(pirates, 0, 4, true));
    EXPECT_FALSE(panel.press_neutral(pirates, 0, 5, true));
    EXPECT_FALSE(panel.press_neutral(pirates, 2, 2, true));
    EXPECT_TRUE(panel.press_neutral(pirates, 1, 2, true));
}

// The players table: its columns' shares with and without the faction
// column, the chosen player's name drawn selected, a name cell opening the
// name page with the name selected, and a cell past the last player doing
// nothing.
TEST(EditorPlayerPages, PlayersTable) {
    struct Case {
        const char* label;
        PlayersModel model;
        std::vector<std::int32_t> widths;  // name, kind, colour, money, monuments, arches, faction
    };
    // 944 wide: 868 units shared without the faction, 862 with it.
    const Case cases[] = {
        {"six columns", std::move(PlayersModel{}.players(3)), {260, 104, 138, 138, 112, 112}},
        {"seven columns", std::move(PlayersModel{}.players(3).factions(2)), {241, 112, 94, 129, 112, 77, 94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = players_panel(PlayersPage::players, 944, 604);
        panel.player_row = 2;
        panel.layout(c.model.model);
        std::int32_t x = 146;
        for (std::size_t column = 0; column < 7; ++column) {
            const auto p = probe(panel.form, 300 + 8 + static_cast<std::int32_t>(column));
            ASSERT_EQ(p.found, column < c.widths.size()) << column;
            if (!p.found) continue;
            EXPECT_EQ(p.rect, (tui::Rect{x, 148, c.widths[column], 30})) << column;
            x += c.widths[column] + 6;
        }
        EXPECT_TRUE(probe(panel.form, 300 + 16).selected);
        EXPECT_FALSE(probe(panel.form, 300 + 8).selected);
        EXPECT_EQ(probe(panel.form, 300 + 8 + 3).text, tui::tr("editor.players.money_value", {"2000"}));
        EXPECT_FALSE(probe(panel.form, 300 + 24).found);
        // All rows fit: no paging buttons.
        EXPECT_FALSE(probe(panel.form, 18).found);
        EXPECT_EQ(probe(panel.form, 20).rect, (tui::Rect{100 + 944 - 231, 50 + 604 - 34, 231, 30}));
    }

    const tapp::EditorModel model = PlayersModel{}.players(3).build();
    tapp::EditorPanel panel = players_panel(PlayersPage::players, 944, 604);
    EXPECT_FALSE(panel.press(300 + 8 * 3 + 2, model, true));
    EXPECT_EQ(panel.player_row, 0u);
    EXPECT_EQ(panel.page, PlayersPage::players);
    EXPECT_FALSE(tavro_test::editor_panel::click(panel, model, 300 + 8));
    EXPECT_EQ(panel.player_row, 1u);
    EXPECT_EQ(panel.page, PlayersPage::player_name);
    EXPECT_EQ(panel.text, "Name 2");
    EXPECT_EQ(panel.form.focus, tapp::EditorPanel::kTextField);
    EXPECT_TRUE(panel.form.focus_selected);
    // Cancel leaves it without a request.
    EXPECT_FALSE(panel.press(160, model, true));
    EXPECT_EQ(panel.page, PlayersPage::players);
    EXPECT_FALSE(panel.form.focus.has_value());

    // The session's notice takes the note's place, a problem in warning.
    const tapp::EditorModel refused = PlayersModel{}.players(3).notice("Refused.", true).build();
    panel.layout(refused);
    const tui::Form::Widget* note = nullptr;
    for (const tui::Form::Widget& w : panel.form.widgets) {
        if (w.kind == tui::Form::Widget::Kind::paragraph) note = &w;
    }
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, "Refused.");
    EXPECT_EQ(note->tone, PlayersTone::warning);
    EXPECT_EQ(note->rect, (tui::Rect{100, 50 + 604 - 80, 944, 40}));
}

// The tables page by the rows they show: with twelve players and room for
// five the first rows go 0, 5, 10 and back; with room for one every
// player can be reached.
TEST(EditorPlayerPages, TablesPageByTheRowsTheyShow) {
    const tapp::EditorModel model = PlayersModel{}.players(12).parties({PlayersParty::natives}, true).build();
    for (const PlayersPage page : {PlayersPage::players, PlayersPage::relations, PlayersPage::neutrals}) {
        SCOPED_TRACE(static_cast<int>(page));
        tapp::EditorPanel panel = players_panel(page, 944, players_height_for(5));
        panel.layout(model);
        EXPECT_EQ(panel.rows_shown, 5u);
        EXPECT_FALSE(probe(panel.form, 18).enabled);
        std::vector<std::uint64_t> firsts;
        for (int i = 0; i < 3; ++i) {
            tavro_test::editor_panel::click(panel, model, 19);
            panel.layout(model);
            firsts.push_back(panel.scroll);
        }
        EXPECT_EQ(firsts, (std::vector<std::uint64_t>{5, 10, 10}));
        EXPECT_FALSE(probe(panel.form, 19).enabled);
        EXPECT_TRUE(probe(panel.form, 18).enabled);
        // Rows 11 and 12 show, as the first two rows of the page.
        EXPECT_NE(players_label_with(panel.form, "12"), nullptr);
        EXPECT_EQ(players_label_with(panel.form, "10"), nullptr);
        tavro_test::editor_panel::click(panel, model, 18);
        EXPECT_EQ(panel.scroll, 5u);
        tavro_test::editor_panel::click(panel, model, 18);
        tavro_test::editor_panel::click(panel, model, 18);
        EXPECT_EQ(panel.scroll, 0u);

        // A scroll past the end (players removed) falls to the last page.
        panel.scroll = 12;
        panel.layout(model);
        EXPECT_EQ(panel.scroll, 10u);

        tapp::EditorPanel one_row = players_panel(page, 944, players_height_for(1) - 20);
        std::vector<std::uint64_t> all;
        for (int i = 0; i < 12; ++i) {
            one_row.layout(model);
            all.push_back(one_row.scroll);
            tavro_test::editor_panel::click(one_row, model, 19);
        }
        EXPECT_EQ(one_row.rows_shown, 1u);
        EXPECT_EQ(all, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    }

    // The tables show at most 16 rows, the neutrals 13.
    const tapp::EditorModel few = PlayersModel{}.players(3).parties({PlayersParty::natives}, true).build();
    tapp::EditorPanel tall = players_panel(PlayersPage::players, 944, 2000);
    tall.layout(few);
    EXPECT_EQ(tall.rows_shown, 16u);
    tall.page = PlayersPage::neutrals;
    tall.layout(few);
    EXPECT_EQ(tall.rows_shown, 13u);
}

// The name page: OK takes an empty name (the colour's name comes back)
// and a valid one, never one of 41 bytes or with a control byte.
TEST(EditorPlayerPages, NamePage) {
    const tapp::EditorModel model = PlayersModel{}.players(2).build();
    struct Case {
        std::string text;
        bool ok;
    };
    for (const Case& c : {Case{"", true}, Case{"Hanse", true}, Case{std::string(40, 'a'), true},
                          Case{std::string(41, 'a'), false}, Case{"Tab\there", false}}) {
        SCOPED_TRACE(c.text);
        tapp::EditorPanel panel = players_panel(PlayersPage::player_name, 524, 214);
        panel.player_row = 1;
        panel.text = c.text;
        panel.layout(model);
        EXPECT_EQ(probe(panel.form, 16).text, c.text);
        EXPECT_EQ(probe(panel.form, 16).rect, (tui::Rect{100, 114, 524, 32}));
        EXPECT_EQ(probe(panel.form, 17).enabled, c.ok);
        EXPECT_EQ(probe(panel.form, 17).rect, (tui::Rect{100, 196, 259, 30}));
        EXPECT_EQ(probe(panel.form, 160).rect, (tui::Rect{365, 196, 259, 30}));
        const auto request = panel.press(17, model, true);
        ASSERT_EQ(request.has_value(), c.ok);
        if (!request) {
            EXPECT_EQ(panel.page, PlayersPage::player_name);
            continue;
        }
        EXPECT_TRUE(request->is(PlayersKind::player));
        EXPECT_EQ(request->index, 3u);
        EXPECT_EQ(request->text, c.text);
        EXPECT_EQ(panel.page, PlayersPage::players);
    }
}

// The relations table with twelve players: eight columns fit, << and >>
// move them by eight within the players, a player's own cell is a dash
// and a click steps war, peace and trade.
TEST(EditorPlayerPages, RelationsTableColumns) {
    const tapp::EditorModel model = PlayersModel{}.players(12).standing(0, 9, true, true).build();
    tapp::EditorPanel panel = players_panel(PlayersPage::relations, 944, 604);
    panel.layout(model);
    // 724 units for the columns: 8 of 90.
    EXPECT_EQ(probe(panel.form, 500 + 7).rect, (tui::Rect{100 + 220 + 7 * 90, 116, 88, 30}));
    EXPECT_FALSE(probe(panel.form, 500 + 8).found);
    EXPECT_FALSE(probe(panel.form, 500).found);  // player 1 towards itself
    EXPECT_EQ(probe(panel.form, 500 + 1).text, tui::tr("editor.relations.peace"));
    EXPECT_FALSE(probe(panel.form, 182).enabled);
    EXPECT_TRUE(probe(panel.form, 183).enabled);
    EXPECT_FALSE(probe(panel.form, 18).found);  // all twelve rows fit
    const auto headers = [&]() {
        std::vector<std::string> shown;
        for (const std::string& t : players_labels(panel.form)) {
            if (t.size() <= 2 && t != "-" && t.find_first_not_of("0123456789") == std::string::npos) {
                shown.push_back(t);
            }
        }
        return std::vector<std::string>(shown.begin(), shown.begin() + 8);
    };
    EXPECT_EQ(headers(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));

    tavro_test::editor_panel::click(panel, model, 183);
    panel.layout(model);
    EXPECT_EQ(panel.first_column, 4u);  // eight more would pass the last player
    EXPECT_EQ(headers(), (std::vector<std::string>{"5", "6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_FALSE(probe(panel.form, 183).enabled);
    EXPECT_TRUE(probe(panel.form, 182).enabled);
    // Row 1, column of player 10: trade; row 5 meets itself in column 1.
    EXPECT_EQ(probe(panel.form, 500 + 5).text, tui::tr("editor.relations.trade_short"));
    EXPECT_FALSE(probe(panel.form, 500 + 16 * 4).found);
    const auto request = tavro_test::editor_panel::click(panel, model, 500 + 5);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->player.standings,
              (std::vector<tapp::EditorPlayer::Standing>{{.peace = false, .trade = false}}));
    EXPECT_EQ(request->index, 12u);  // player 10's slot
    // Past the last player nothing is sent.
    panel.scroll = 0;
    EXPECT_FALSE(panel.press(500 + 16 * 12 + 1, model, true));
    tavro_test::editor_panel::click(panel, model, 182);
    EXPECT_EQ(panel.first_column, 0u);

    // Two players need no column paging.
    const tapp::EditorModel two = PlayersModel{}.players(2).build();
    tapp::EditorPanel small = players_panel(PlayersPage::relations, 944, 604);
    small.first_column = 5;
    small.layout(two);
    EXPECT_EQ(small.first_column, 0u);
    EXPECT_FALSE(probe(small.form, 182).found);
    EXPECT_EQ(probe(small.form, 500 + 1).rect.w, 110);  // at most 112 a column
}

// The neutrals table shows a column for each party the map has, the
// goodwill only with native villages, and the narrow page the same cells
// for the chosen player.
TEST(EditorPlayerPages, NeutralColumns) {
    struct Case {
        const char* label;
        PlayersModel model;
        std::vector<std::string> headers;
        std::vector<std::string> first_row;  // by code 0 to 4, empty where absent
        bool goodwill_on;
    };
    const PlayersTowards war{.peace = false, .trade = false, .goodwill = 40};
    const PlayersTowards lasting{.peace = true, .trade = false, .lasting = true};
    const Case cases[] = {
        {"all parties",
         std::move(PlayersModel{}
                       .players(2)
                       .parties({PlayersParty::natives, PlayersParty::pirates, PlayersParty::trader}, true)
                       .towards(0, 0, war)
                       .towards(0, 1, lasting)),
         {"editor.neutrals.natives", "editor.neutrals.goodwill", "editor.neutrals.pirates",
          "editor.neutrals.pirate_trade", "editor.neutrals.trader"},
         {tui::tr("editor.relations.war"), "40", tui::tr("editor.neutrals.lasting"),
          tui::tr("editor.relations.trade_no"), tui::tr("editor.relations.trade_yes")},
         true},
        {"natives without villages",
         std::move(PlayersModel{}.players(2).parties({PlayersParty::natives}, false)),
         {"editor.neutrals.natives", "editor.neutrals.goodwill"},
         {tui::tr("editor.relations.trade_short"), "-", "", "", ""},
         false},
        {"the trader only",
         std::move(PlayersModel{}.players(2).parties({PlayersParty::trader}, false)),
         {"editor.neutrals.trader"},
         {"", "", "", "", tui::tr("editor.relations.trade_yes")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tapp::EditorPanel panel = players_panel(PlayersPage::neutrals, 944, 604);
        panel.layout(c.model.model);
        for (const char* key :
             {"editor.neutrals.natives", "editor.neutrals.goodwill", "editor.neutrals.pirates",
              "editor.neutrals.pirate_trade", "editor.neutrals.trader"}) {
            const bool shown = std::find(c.headers.begin(), c.headers.end(), key) != c.headers.end();
            EXPECT_EQ(players_label_with(panel.form, tui::tr(key)) != nullptr, shown) << key;
        }
        const std::int32_t cw = std::min(724 / static_cast<std::int32_t>(c.headers.size()), 176);
        std::int32_t column = 0;
        for (std::int32_t code = 0; code < 5; ++code) {
            const auto cell = probe(panel.form, 430 + code);
            const auto narrow_cell = [&]() {
                tapp::EditorPanel narrow = players_panel(PlayersPage::neutrals, 256, 560);
                narrow.layout(c.model.model);
                return probe(narrow.form, 280 + code);
            }();
            ASSERT_EQ(cell.found, !c.first_row[code].empty()) << code;
            EXPECT_EQ(narrow_cell.found, cell.found) << code;
            if (!cell.found) continue;
            EXPECT_EQ(cell.text, c.first_row[code]) << code;
            EXPECT_EQ(narrow_cell.text, c.first_row[code]) << code;
            EXPECT_EQ(cell.rect, (tui::Rect{320 + column * cw, 116, cw - 6, 30})) << code;
            EXPECT_EQ(cell.enabled, code != 1 || c.goodwill_on) << code;
            EXPECT_EQ(narrow_cell.enabled, cell.enabled) << code;
            ++column;
        }
        // The second row's cells are five ids on.
        EXPECT_TRUE(
            probe(panel.form, 435 + static_cast<std::int32_t>(c.model.model.neutrals.front()) * 2).found);
    }
}
