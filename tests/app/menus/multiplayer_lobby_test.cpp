// The multiplayer menu's lobby page over real sessions: the chat with its
// hint, scrolling and speech rows, the seat list with its rows, paging and
// the host's buttons, the banner choice, the start list while everyone
// loads, the join progress, and what each click and the wheel do.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "tests/app/menus/multiplayer_lobby_models.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using tavro_test::lobby::lobby_banners;
using tavro_test::lobby::lobby_of_open_seats;
using tavro_test::lobby::lobby_setup_text;
using tavro_test::lobby::lobby_text;
using tavro_test::lobby::lobby_widget;
using tavro_test::lobby::LobbyClientRig;
using tavro_test::lobby::LobbyHostRig;
using LobbyWidget = ui::Form::Widget;
using LobbyEventKind = MultiplayerEvent::Kind;
using LobbySeatKind = net::LobbySeat::Kind;

// A menu on the lobby page with the test's banners and no font: every byte
// is 9 units wide, so a chat row holds 65 bytes.
struct LobbyMenuPage {
    MultiplayerMenu menu;
    // The model is not part of this fixture: each test passes in the model of the rig it built,
    // and a menu can be shown over several models. With the English texts set, widgets without an
    // id can be found by what they say.
    LobbyMenuPage() {
        EXPECT_TRUE(ui::set_language("en", {}, {}));
        menu.page = MultiplayerMenu::Page::lobby;
        menu.banners = lobby_banners();
        menu.fallback_colour = 7;
        menu.chat_font = nullptr;
    }
    // The form is emptied first, since the readers take the first widget that matches. Pointers
    // from lobby_widget(), lobby_text() or chat_shown() end here.
    void lay(const MultiplayerModel& model) {
        menu.form.clear();
        menu.layout_lobby(model);
    }
    // Does not lay the page out afterwards. A test can so click several times on one layout, or
    // change the session between layout and click, and must call lay() itself before it reads new
    // widgets.
    std::vector<MultiplayerEvent> click(const MultiplayerModel& model, std::int32_t id) {
        std::vector<MultiplayerEvent> events;
        menu.click_lobby(model, id, events);
        return events;
    }
    // The chat rows shown: labels and speech widgets inside the chat panel's rows.
    std::vector<const LobbyWidget*> chat_shown() const {
        // Chat rows have no ids, so they are picked out by their left edge, width and height, in
        // the order in which the menu added them.
        std::vector<const LobbyWidget*> out;
        for (const LobbyWidget& w : menu.form.widgets) {
            const bool kind = w.kind == LobbyWidget::Kind::label || w.kind == LobbyWidget::Kind::speech;
            if (kind && w.rect.x == 48 && w.rect.w == 604 && w.rect.h == 28) out.push_back(&w);
        }
        return out;
    }
    std::vector<std::string> chat_texts() const {
        std::vector<std::string> out;
        for (const LobbyWidget* w : chat_shown()) out.push_back(w->text + w->detail);
        return out;
    }
};

// A lobby with the seats of a new world and no banners offered. It can hold seats of the kind
// Fixed, which the list leaves out.
net::Lobby lobby_of_endless_seats(std::size_t players) {
    net::Lobby lobby;
    lobby.seats = endless_seats(players);
    return lobby;
}

// Seat 255 stands for a sender without a seat.
ChatLine lobby_line(std::uint64_t number, std::string name, std::string text, std::uint8_t seat = 255) {
    ChatLine line;
    line.number = number;
    line.name = std::move(name);
    line.text = std::move(text);
    line.seat = seat;
    return line;
}

// Continues from the last line's number, or starts at 1 in an empty chat. The numbers matter
// because the menu tells by them which lines are new.
void lobby_add_lines(MultiplayerModel& model, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t number = model.chat.empty() ? 1 : model.chat.back().number + 1;
        model.chat.push_back(lobby_line(number, "Hosta", "line " + std::to_string(number), 0));
    }
}

// --- the chat ----------------------------------------------------------------

TEST(LobbyPage, TheChatHintShowsUntilTheFieldHasTheFocusOrText) {
    const struct {
        const char* what;
        const char* input;
        bool focused;
        bool hint;
    } cases[] = {
        {"empty, not focused", "", false, true},
        {"empty, focused", "", true, false},
        {"typed, not focused", "hello", false, false},
    };
    // One session serves every case, since the cases differ in the menu alone.
    LobbyHostRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LobbyMenuPage page;
        page.menu.chat_input = c.input;
        // The focus is kept in the form, which lay() clears with form.clear(), so this also relies
        // on the focus surviving that call.
        if (c.focused) page.menu.form.focus = MultiplayerMenu::kChatField;
        page.lay(rig.model);
        const LobbyWidget* field = lobby_widget(page.menu.form, MultiplayerMenu::kChatField);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->rect, (ui::Rect{52, 622, 596, 36}));
        EXPECT_EQ(field->text, c.input);
        const LobbyWidget* hint = lobby_text(page.menu.form, "Message to all (Enter sends)");
        EXPECT_EQ(hint != nullptr, c.hint);
        if (hint != nullptr) {
            // The hint lies exactly over the field, so showing it together with typed text would
            // draw one over the other.
            EXPECT_EQ(hint->rect, field->rect);
            EXPECT_EQ(hint->tone, ui::Form::Tone::muted);
        }
        // Without lines the chat shows no rows.
        EXPECT_TRUE(page.chat_shown().empty());
    }
}

TEST(LobbyPage, AScrolledBackChatStaysPutAndTheNewestFollowsNewLines) {
    LobbyHostRig rig;
    LobbyMenuPage page;
    lobby_add_lines(rig.model, 20);
    page.lay(rig.model);
    // Four seats of 36 units leave room for 11 rows.
    ASSERT_EQ(page.menu.chat_visible, 11u);
    EXPECT_EQ(page.chat_texts().back(), "Hosta: line 20");
    EXPECT_EQ(page.chat_texts().front(), "Hosta: line 10");

    // Three steps back with the pointer over the chat.
    page.menu.pointer = {300, 500};
    // A positive step goes to older rows, one row for each step. The pointer decides which list
    // moves, so it is placed in the chat, below the seats.
    EXPECT_TRUE(page.menu.wheel_lobby(rig.model, 3));
    EXPECT_EQ(page.menu.chat_back, 3u);
    page.lay(rig.model);
    const std::vector<std::string> before = page.chat_texts();
    EXPECT_EQ(before.back(), "Hosta: line 17");

    // Two new lines, one of them wrapped into two rows: the rows stay.
    lobby_add_lines(rig.model, 1);
    // "Hosta: " and 70 letters are 77 bytes, more than the 65 a row holds, so this line takes two
    // rows.
    rig.model.chat.push_back(lobby_line(22, "Hosta", std::string(70, 'w'), 0));
    page.lay(rig.model);
    EXPECT_EQ(page.chat_texts(), before);
    // The distance is counted in rows from the newest. To keep the same rows in view it grows by
    // what was added: 3 + 1 + 2 = 6.
    EXPECT_EQ(page.menu.chat_back, 6u);

    // Scrolled to the newest, the view follows.
    EXPECT_TRUE(page.menu.wheel_lobby(rig.model, -100));
    // A hundred steps forward are held at 0, and at 0 the view is tied to the newest row instead
    // of to fixed rows.
    EXPECT_EQ(page.menu.chat_back, 0u);
    lobby_add_lines(rig.model, 1);
    page.lay(rig.model);
    EXPECT_EQ(page.chat_texts().back(), "Hosta: line 23");

    // Far back is held at the oldest rows.
    EXPECT_TRUE(page.menu.wheel_lobby(rig.model, 1000));
    // The 23 lines make 24 rows, so the view can go back 24 - 11 = 13 rows at most.
    page.lay(rig.model);
    EXPECT_EQ(page.chat_texts().front(), "Hosta: line 1");

    // A chat that began anew shows its newest rows.
    rig.model.chat.clear();
    lobby_add_lines(rig.model, 12);
    page.lay(rig.model);
    EXPECT_EQ(page.menu.chat_back, 0u);
    EXPECT_EQ(page.chat_texts().back(), "Hosta: line 12");
}

TEST(LobbyPage, ChatRowsShowSpeechForASeatedSendersFirstRowAndTonesByLine) {
    LobbyHostRig rig;
    // Bo has to be in the session, because a speech row takes its colour from the seat that the
    // line names.
    rig.join("Bo", 1);
    ASSERT_EQ(rig.host->lobby.seats[1].kind, LobbySeatKind::Person);
    // "Bo (to you): " is 13 bytes, which with 80 letters makes 93, so the line needs two rows.
    ChatLine secret = lobby_line(1, "Bo", std::string(80, 's'), 1);
    secret.private_line = true;
    secret.to = "to you";
    rig.model.chat.push_back(secret);
    rig.model.chat.push_back(lobby_line(2, "Bo", "hello all", 1));
    // No name and no seat: a notice and not a message, shown muted as it stands.
    rig.model.chat.push_back(lobby_line(3, "", "Cy joined the game."));
    // Seat 9 does not exist among the four. The line must still be shown, as a plain label,
    // without looking up a banner past the end.
    rig.model.chat.push_back(lobby_line(4, "Dee", "from nowhere", 9));
    LobbyMenuPage page;
    page.lay(rig.model);
    const std::vector<const LobbyWidget*> rows = page.chat_shown();
    ASSERT_EQ(rows.size(), 5u);
    using Kind = LobbyWidget::Kind;
    using Tone = ui::Form::Tone;
    // A seated sender's first row is speech in the colour 200 plus his banner, here 201. Rows that
    // continue a line, notices and senders without a seat are labels with -1 as the name colour.
    const struct {
        Kind kind;
        std::string text;
        std::string detail;
        Tone tone;
        std::int32_t name_colour;
    } want[] = {
        {Kind::speech, "Bo", "", Tone::highlight, 201},
        {Kind::label, "", "", Tone::highlight, -1},
        {Kind::speech, "Bo", ": hello all", Tone::normal, 201},
        {Kind::label, "Cy joined the game.", "", Tone::muted, -1},
        {Kind::label, "Dee: from nowhere", "", Tone::normal, -1},
    };
    // The long line's second row holds what did not fit on the first.
    EXPECT_EQ(rows[0]->text, "Bo");
    // Joined, the two rows must give the full text, so nothing is lost or doubled at the break,
    // wherever it falls.
    EXPECT_EQ(rows[0]->detail + rows[1]->text, " (to you): " + std::string(80, 's'));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k]->kind, want[k].kind);
        // The first two rows have no texts in the table; they were compared above.
        if (k > 1) {
            EXPECT_EQ(rows[k]->text, want[k].text);
            EXPECT_EQ(rows[k]->detail, want[k].detail);
        }
        EXPECT_EQ(rows[k]->tone, want[k].tone);
        EXPECT_EQ(rows[k]->name_colour, want[k].name_colour);
        // The chat begins below the four seats, at 96 + 4 * 36 = 240. Its first row is 58 units
        // further down and each row is 28 high.
        EXPECT_EQ(rows[k]->rect.y, 240 + 58 + 28 * static_cast<std::int32_t>(k));
    }
}

TEST(LobbyPage, ChatRowsAreCachedUntilTheLinesOrTheFontChange) {
    LobbyHostRig rig;
    LobbyMenuPage page;
    lobby_add_lines(rig.model, 3);
    // chat_rows() returns a reference to rows the menu keeps, so this pointer is read before the
    // rows are made anew.
    const std::vector<MultiplayerMenu::ChatRow>* rows = &page.menu.chat_rows(rig.model);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[2], (MultiplayerMenu::ChatRow{2, 3, "Hosta: line 3", true}));
    // The same lines with another text are taken from the cache.
    rig.model.chat[0].text = "changed";
    // Changing a line's text in place goes unnoticed, since the cache looks at which lines there
    // are and not at what they say. Code that edits a line already shown cannot count on the rows
    // following.
    EXPECT_EQ(page.menu.chat_rows(rig.model)[0].text, "Hosta: line 1");
    // A new line, or the oldest dropped, makes them anew.
    lobby_add_lines(rig.model, 1);
    // One line added and one dropped leave three, so a cache that compared the count alone would
    // keep the old rows. The line numbers now run from 2 to 4 instead of 1 to 3.
    rig.model.chat.pop_front();
    const std::vector<MultiplayerMenu::ChatRow>& made = page.menu.chat_rows(rig.model);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0], (MultiplayerMenu::ChatRow{0, 2, "Hosta: line 2", true}));
    EXPECT_EQ(made[2], (MultiplayerMenu::ChatRow{2, 4, "Hosta: line 4", true}));
}

// --- the seat list -------------------------------------------------------------

TEST(LobbyPage, SeatRowsAre36UnitsHighBelowNineSeatsAndAtMostTwelveAreShown) {
    // Each row gives the seats listed, the row height and the rows shown. The change lies between
    // eight and nine seats: eight rows take 8 * 36 = 288 units, nine take 9 * 30 = 270. More than
    // twelve seats are cut to twelve rows.
    const struct {
        const char* what;
        net::Lobby lobby;
        std::size_t listed;
        std::int32_t height;
        std::size_t shown;
    } cases[] = {
        {"three seats", lobby_of_open_seats(3), 3, 36, 3},
        {"eight seats", lobby_of_open_seats(8), 8, 36, 8},
        {"nine seats", lobby_of_open_seats(9), 9, 30, 9},
        {"a new world of twelve: three seats are no seats", lobby_of_endless_seats(12), 12, 30, 12},
        {"fifteen seats", lobby_of_open_seats(15), 15, 30, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LobbyHostRig rig(c.lobby);
        LobbyMenuPage page;
        page.lay(rig.model);
        EXPECT_EQ(page.menu.seat_count, c.listed);
        EXPECT_EQ(page.menu.seat_visible, c.shown);
        const auto shown = static_cast<std::int32_t>(c.shown);
        // The area that takes the wheel is the rows plus 50 units, so for three seats 3 * 36 + 50
        // = 158.
        EXPECT_EQ(page.menu.seat_area, (ui::Rect{40, 84, 620, shown * c.height + 50}));
        // The host sits on seat 0; every other shown seat has a "Take" button.
        std::vector<std::int32_t> listed;
        // Seats of the kind Fixed get no row, but the others keep their own numbers. Button ids
        // are built from the seat number and the place from the position in this list, and the two
        // differ after a skipped seat.
        for (std::size_t s = 0; s < c.lobby.seats.size(); ++s) {
            if (c.lobby.seats[s].kind != LobbySeatKind::Fixed) listed.push_back(static_cast<std::int32_t>(s));
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const LobbyWidget* take = lobby_widget(page.menu.form, 1300 + listed[i]);
            // Position 0 is the host's own seat, and positions past the shown rows are reached by
            // paging.
            EXPECT_EQ(take != nullptr, i > 0 && i < c.shown) << listed[i];
            if (take == nullptr) continue;
            EXPECT_EQ(take->rect,
                      (ui::Rect{500, 96 + c.height * static_cast<std::int32_t>(i), 150, c.height - 2}));
        }
        const LobbyWidget* watchers = lobby_text(page.menu.form, "Watching: nobody");
        ASSERT_NE(watchers, nullptr);
        // The line gives up 80 units of its width when the list has more seats than rows, where
        // the paging buttons stand.
        EXPECT_EQ(watchers->rect, (ui::Rect{48, shown * c.height + 100, c.listed > c.shown ? 520 : 600, 30}));
        // Nothing lies above the first seat yet, so there is no button to page back, whatever the
        // number of seats.
        EXPECT_EQ(lobby_widget(page.menu.form, 68), nullptr);
        EXPECT_EQ(lobby_widget(page.menu.form, 69) != nullptr, c.listed > c.shown);
        // The chat sits below the list.
        EXPECT_NE(lobby_text(page.menu.form, "Message to all (Enter sends)"), nullptr);
        // The chat gets the height the seats leave, in rows of 28 units and at most twelve. Three
        // seats leave (556 - 108 - 96) / 28, which is 12, and twelve seats leave (556 - 360 - 96)
        // / 28, which is 3.
        EXPECT_EQ(page.menu.chat_visible,
                  static_cast<std::size_t>(std::min(12, (556 - shown * c.height - 96) / 28)));
    }
}

TEST(LobbyPage, FifteenSeatsPageByTheShownCount) {
    LobbyHostRig rig(lobby_of_open_seats(15));
    LobbyMenuPage page;
    page.lay(rig.model);
    // The click itself gives no event, since paging concerns this menu alone and not the session.
    EXPECT_TRUE(page.click(rig.model, 69).empty());
    page.lay(rig.model);
    // Twelve on: held at the last twelve seats.
    EXPECT_EQ(page.menu.seat_top, 3u);
    // Button ids stay with their seat while the rows move: seat 3 now stands in the first row, and
    // seat 14 in the twelfth, at 96 + 330 = 426.
    EXPECT_EQ(lobby_widget(page.menu.form, 1303)->rect.y, 96);
    EXPECT_EQ(lobby_widget(page.menu.form, 1314)->rect.y, 96 + 30 * 11);
    EXPECT_EQ(lobby_widget(page.menu.form, 1302), nullptr);
    EXPECT_NE(lobby_widget(page.menu.form, 68), nullptr);
    EXPECT_EQ(lobby_widget(page.menu.form, 69), nullptr);
    page.click(rig.model, 68);
    page.lay(rig.model);
    EXPECT_EQ(page.menu.seat_top, 0u);

    // The wheel pages inside the list only: its right and bottom edges lie outside.
    const struct {
        std::array<std::int32_t, 2> pointer;
        int steps;
        std::size_t top;
    } wheel[] = {
        {{40, 84}, -2, 2},       {{659, 100}, -1, 3},  {{660, 100}, -5, 3}, {{100, 84 + 410 - 1}, 1, 2},
        {{100, 84 + 410}, 1, 2}, {{100, 100}, -50, 3}, {{100, 100}, 50, 0},
    };
    for (const auto& w : wheel) {
        page.menu.pointer = w.pointer;
        // The result is true outside the list as well, so the position has to be compared to see
        // whether anything moved.
        EXPECT_TRUE(page.menu.wheel_lobby(rig.model, w.steps));
        EXPECT_EQ(page.menu.seat_top, w.top) << w.pointer[0] << "," << w.pointer[1];
    }
}

TEST(LobbyPage, SeatRowsShowNamesStatesAndTheHostsButtons) {
    LobbyHostRig rig(lobby_of_open_seats(5));
    rig.join("Bo", 1);
    // Seat 255 and the watch flag let Cy in as a spectator, who must appear in the line below the
    // seats and in no row.
    rig.join("Cy", 255, true);
    rig.host->set_seat(3, LobbySeatKind::Computer);
    rig.host->set_seat(4, LobbySeatKind::Blocked);
    rig.update();
    // The host, Bo and Cy. A computer or a blocked seat is not a member.
    ASSERT_EQ(rig.host->members.size(), 3u);
    LobbyMenuPage page;
    page.lay(rig.model);
    using Tone = ui::Form::Tone;
    // Who may be acted on shows in the buttons: the host changes a seat's kind through its name,
    // unless a person sits there. 1601 removes Bo and 1302 takes the open seat. A computer or a
    // blocked seat offers neither.
    const struct {
        std::uint8_t seat;
        std::string name;
        bool name_button;
        std::string state;
        Tone state_tone;
        std::int32_t action;  // 0 none
    } rows[] = {
        {0, "Hosta (you)", false, "Ready", Tone::normal, 0},
        {1, "Bo", false, "choosing", Tone::muted, 1601},
        {2, "Open", true, "free", Tone::muted, 1302},
        {3, "Computer", true, "Ready", Tone::normal, 0},
        {4, "Blocked", true, "", Tone::muted, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.seat));
        const std::int32_t y = 96 + 36 * r.seat;
        const LobbyWidget* name_button = lobby_widget(page.menu.form, 1000 + r.seat);
        EXPECT_EQ(name_button != nullptr, r.name_button);
        // A name that is no button has no id and is found by its text.
        const LobbyWidget* name = name_button != nullptr ? name_button : lobby_text(page.menu.form, r.name);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text, r.name);
        EXPECT_EQ(name->rect.y, y);
        // The state is looked up by place, because a blocked seat's state is an empty text. The
        // flag makes sure the widget exists, as an unmatched loop would check nothing.
        bool state_found = false;
        for (const LobbyWidget& w : page.menu.form.widgets) {
            if (w.rect == ui::Rect{344, y, 150, 34}) {
                state_found = true;
                EXPECT_EQ(w.text, r.state);
                EXPECT_EQ(w.tone, r.state_tone);
            }
        }
        EXPECT_TRUE(state_found);
        // Both ranges are tested for each seat, so a second button beside the expected one would
        // be noticed.
        for (const std::int32_t first : {1300, 1600}) {
            const LobbyWidget* action = lobby_widget(page.menu.form, first + r.seat);
            EXPECT_EQ(action != nullptr, first + r.seat == r.action) << first;
        }
        // The swatch in the seat's banner colour.
        bool swatch = false;
        for (const LobbyWidget& w : page.menu.form.widgets) {
            // The rig gives seat n the banner n, and the test banners have the swatch colour 100 +
            // n.
            if (w.kind == LobbyWidget::Kind::swatch && w.rect == ui::Rect{52, y + 4, 22, 26})
                swatch = w.colour == 100 + r.seat;
        }
        EXPECT_TRUE(swatch);
    }
    EXPECT_NE(lobby_text(page.menu.form, "Watching: Cy"), nullptr);
}

TEST(LobbyPage, AGuestSeesTheHostMarkedAndNoHostsButtons) {
    LobbyClientRig rig(1);
    net::Lobby lobby = lobby_of_open_seats(4);
    lobby.seats[0].kind = LobbySeatKind::Person;
    lobby.seats[0].name = "Hosta";
    lobby.seats[0].ready = true;
    lobby.seats[1].kind = LobbySeatKind::Person;
    lobby.seats[1].name = "Anna";
    lobby.seats[3].kind = LobbySeatKind::Computer;
    // The seats come with the lobby and the people with the member list, so both are sent before
    // the page can name the host and mark the guest's own row.
    rig.send(lobby);
    rig.send(net::Roster{
        {net::Member{0, "Hosta", 0, true, 100}, net::Member{1, "Anna", 1, false, 100}}, 255, {}, false});
    ASSERT_EQ(rig.client->members.size(), 2u);
    LobbyMenuPage page;
    page.lay(rig.model);
    EXPECT_NE(lobby_text(page.menu.form, "Hosta (host)"), nullptr);
    EXPECT_NE(lobby_text(page.menu.form, "Anna (you)"), nullptr);
    // The ranges 1000 and 1600 are the host's: changing a seat's kind and removing a player. A
    // guest gets neither for any seat, his own included.
    for (std::int32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(lobby_widget(page.menu.form, 1000 + s), nullptr) << s;
        EXPECT_EQ(lobby_widget(page.menu.form, 1600 + s), nullptr) << s;
        // Only the own seat's banner.
        EXPECT_EQ(lobby_widget(page.menu.form, 1900 + s) != nullptr, s == 1) << s;
    }
    // Seat 2 is open and can be taken; seat 3 belongs to the computer and cannot.
    EXPECT_NE(lobby_widget(page.menu.form, 1302), nullptr);
    EXPECT_EQ(lobby_widget(page.menu.form, 1303), nullptr);
    EXPECT_NE(lobby_text(page.menu.form, "Computer"), nullptr);
}

TEST(LobbyPage, TheHostsSeatKindButtonsFollowWhetherSeatsMayBeBlocked) {
    // The column asked is the kind a click on the seat's name requests. An open seat asks for 3 in
    // a new world, but for 2 in a scenario or savegame, where the step to a blocked seat is left
    // out. A computer or a blocked seat asks for 0 in the cases tried.
    const struct {
        const char* what;
        SetupScope scope;
        LobbySeatKind kind;
        std::uint8_t asked;
    } cases[] = {
        {"open seat of a new world", SetupScope::multiplayer, LobbySeatKind::Open, 3},
        {"open seat of a scenario", SetupScope::scenario, LobbySeatKind::Open, 2},
        {"open seat of a savegame", SetupScope::savegame, LobbySeatKind::Open, 2},
        {"computer seat", SetupScope::multiplayer, LobbySeatKind::Computer, 0},
        {"blocked seat", SetupScope::multiplayer, LobbySeatKind::Blocked, 0},
        {"computer seat of a scenario", SetupScope::scenario, LobbySeatKind::Computer, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net::Lobby lobby = lobby_of_open_seats(4);
        // The menu reads the scope from this setup text, so it decides which kind an open seat
        // asks for.
        lobby.setup = lobby_setup_text(c.scope);
        LobbyHostRig rig(lobby);
        // Set in the session and not by a click, so each case starts from its own kind.
        rig.host->set_seat(2, c.kind);
        LobbyMenuPage page;
        page.lay(rig.model);
        ASSERT_NE(lobby_widget(page.menu.form, 1002), nullptr);
        const std::vector<MultiplayerEvent> events = page.click(rig.model, 1002);
        // The click asks for the change and does not make it: the session's seat keeps its kind
        // until someone carries the event out.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, LobbyEventKind::set_seat);
        EXPECT_EQ(events[0].seat, 2);
        EXPECT_EQ(events[0].seat_kind, c.asked);
        // The host's own seat is a person's: a label, no button.
        EXPECT_EQ(lobby_widget(page.menu.form, 1000), nullptr);
    }
}

TEST(LobbyPage, WatchAndReadyShowByTheSeatTheSwitchesAndWhoHosts) {
    // Watching is offered to someone on a seat while spectators are allowed. Ready is offered to a
    // seated client and not to the host, who has the start button instead.
    const struct {
        const char* what;
        bool hosting;
        bool seated;
        bool spectators;
        bool watch;
        bool ready;
    } cases[] = {
        {"host on a seat", true, true, true, true, false},
        {"host on a seat, no spectators", true, true, false, false, false},
        {"host without a seat", true, false, true, false, false},
        {"client on a seat", false, true, true, true, true},
        {"client on a seat, no spectators", false, true, false, false, true},
        {"client watching", false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LobbyMenuPage page;
        if (c.hosting) {
            net::SessionConfig config;
            config.spectators = c.spectators;
            // The rig ends with this block, but the laid out form belongs to the page outside it.
            // The checks after the branches therefore read widgets and not the session.
            LobbyHostRig rig(lobby_of_open_seats(4), c.seated ? 0 : 255, config);
            // Set by the test, since the start button's state comes from the model and not from
            // the seats.
            rig.model.everyone_ready = true;
            page.lay(rig.model);
            const LobbyWidget* start = lobby_widget(page.menu.form, 63);
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(start->rect, (ui::Rect{764, 690, 220, 44}));
            EXPECT_TRUE(start->on);
            EXPECT_TRUE(start->enabled);
            EXPECT_NE(lobby_text(page.menu.form, "Start once every player is ready."), nullptr);
        } else {
            LobbyClientRig rig(c.seated ? 1 : 255);
            net::Lobby lobby = lobby_of_open_seats(4);
            // A client learns the switch from the lobby it is sent, while the host's side above
            // takes it from the session's config.
            lobby.spectators = c.spectators;
            rig.send(lobby);
            ASSERT_EQ(rig.client->seat, c.seated ? 1 : 255);
            // The menu keeps the ready state itself, and the button must show it as on.
            page.menu.ready = true;
            page.lay(rig.model);
            EXPECT_EQ(lobby_widget(page.menu.form, 63), nullptr);
            EXPECT_NE(lobby_text(page.menu.form, "The host starts once everyone is ready."), nullptr);
            if (const LobbyWidget* ready = lobby_widget(page.menu.form, 62)) {
                EXPECT_TRUE(ready->on);
            }
        }
        const LobbyWidget* watch = lobby_widget(page.menu.form, 64);
        EXPECT_EQ(watch != nullptr, c.watch);
        // Without a readable setup text there is no settings line.
        if (watch != nullptr) {
            EXPECT_EQ(watch->rect, (ui::Rect{688, 400, 284, 38}));
        }
        EXPECT_EQ(lobby_widget(page.menu.form, 62) != nullptr, c.ready);
        EXPECT_NE(lobby_widget(page.menu.form, 61), nullptr);
        // Id 65 stops the waiting for slow players, so it has no place before a start is under
        // way.
        EXPECT_EQ(lobby_widget(page.menu.form, 65), nullptr);
    }
}

TEST(LobbyPage, TheRightColumnShowsTheSwitchesTheSettingsAndTheSpectatorsToRemove) {
    net::SessionConfig config;
    config.password = "pw";
    config.host_speed = true;
    config.spectator_speed = true;
    net::Lobby lobby = lobby_of_open_seats(4);
    lobby.summary = "Four isles";
    lobby.setup = lobby_setup_text(SetupScope::multiplayer);
    LobbyHostRig rig(lobby, 0, config);
    // The peers must send the same password as the session's config, or the host would not have
    // the four members checked below.
    rig.password = "pw";
    rig.join("Cy", 255, true);
    rig.join("Dee", 255, true);
    rig.join("Eve", 255, true);
    ASSERT_EQ(rig.host->members.size(), 4u);
    LobbyMenuPage page;
    page.lay(rig.model);
    // The last line reads "no" although spectator_speed is on in the config: with the speed kept
    // to the host, spectators have no say in it, and the page shows what holds and not the bare
    // switch.
    const struct {
        std::int32_t y;
        const char* label;
        const char* value;
    } lines[] = {
        {176, "Password", "yes"},
        {206, "Joining the running game", "yes"},
        {236, "Spectators", "yes"},
        {266, "Spectators may chat", "yes"},
        {296, "Computer takes over", "yes"},
        {326, "Speed: host only", "yes"},
        {356, "Spectators: speed", "no"},
    };
    for (const auto& line : lines) {
        const LobbyWidget* entry = lobby_text(page.menu.form, line.label);
        ASSERT_NE(entry, nullptr) << line.label;
        EXPECT_EQ(entry->kind, LobbyWidget::Kind::entry);
        EXPECT_EQ(entry->rect, (ui::Rect{684, line.y, 292, 30}));
        EXPECT_EQ(entry->detail, line.value) << line.label;
    }
    EXPECT_NE(lobby_text(page.menu.form, "Four isles"), nullptr);
    EXPECT_NE(lobby_text(page.menu.form, "Hosting on UDP port 2300"), nullptr);
    EXPECT_NE(lobby_text(page.menu.form, "Isles"), nullptr);
    // A settings line: "Watch" lower, and room for one spectator's entry.
    EXPECT_EQ(lobby_widget(page.menu.form, 64)->rect, (ui::Rect{688, 470, 284, 38}));
    // Three spectators could be removed but one entry fits. The list keeps the member's number
    // beside the name, so a later click does not depend on the order of the members.
    EXPECT_EQ(page.menu.kick_list, (std::vector<std::pair<std::uint64_t, std::string>>{{1, "Cy"}}));
    EXPECT_EQ(lobby_widget(page.menu.form, 700)->rect, (ui::Rect{822, 516, 150, 38}));
    EXPECT_EQ(lobby_widget(page.menu.form, 701), nullptr);

    // Without one, two entries.
    rig.host->lobby.setup = {'x'};
    page.lay(rig.model);
    EXPECT_EQ(page.menu.kick_list.size(), 2u);
    // The button "Watch" and the entries move up by 70 units without the settings line, which
    // makes room for a second entry, 40 units below the first. The third spectator still gets
    // none.
    EXPECT_EQ(lobby_widget(page.menu.form, 701)->rect, (ui::Rect{822, 486, 150, 38}));
    const std::vector<MultiplayerEvent> events = page.click(rig.model, 701);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LobbyEventKind::kick_member);
    // Members count from the host's 0 in the order they joined, so Dee is 2. A spectator has no
    // seat, hence 255 beside it.
    EXPECT_EQ(events[0].member, 2u);
    EXPECT_EQ(events[0].seat, 255);
    EXPECT_EQ(events[0].text, "Dee");
    // The setup text cannot be read now, so the settings button is gone, and a click on its old id
    // must leave the page as it is.
    EXPECT_TRUE(page.click(rig.model, 80).empty());
    EXPECT_EQ(page.menu.page, MultiplayerMenu::Page::lobby);
}

// --- the banner choice -------------------------------------------------------------

TEST(LobbyPage, TheBannerGridHasRowsOfSixWithATakenBannerDisabled) {
    // Twelve seats leave less height, so the rows shrink from 36 to 35 units and two of them hold
    // twelve of the fourteen banners.
    const struct {
        const char* what;
        std::size_t seats;
        std::size_t offered;
        std::size_t shown;
        std::int32_t row_height;
    } cases[] = {
        {"six banners in one row", 4, 6, 6, 36},
        {"twelve seats leave room for two rows", 12, 14, 12, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net::Lobby lobby = lobby_of_open_seats(c.seats);
        // The rig offers one banner for each seat; the list is replaced so that the number offered
        // does not depend on the seats.
        lobby.banners.clear();
        for (std::uint16_t b = 0; b < c.offered; ++b) lobby.banners.push_back(b);
        LobbyHostRig rig(lobby);
        rig.join("Bo", 1);
        LobbyMenuPage page;
        page.lay(rig.model);
        ASSERT_NE(lobby_widget(page.menu.form, 1900), nullptr);
        EXPECT_EQ(lobby_widget(page.menu.form, 1901), nullptr);  // Bo's seat
        EXPECT_TRUE(page.click(rig.model, 1900).empty());
        page.lay(rig.model);
        EXPECT_TRUE(lobby_widget(page.menu.form, 1900)->on);
        // The choice takes the chat's place, so no chat row may be counted as visible while it is
        // open.
        EXPECT_EQ(page.menu.chat_visible, 0u);
        ASSERT_EQ(page.menu.shown_banners.size(), c.shown);
        // The same height rule as for the seat rows: four seats give 4 * 36 + 154 = 298 and twelve
        // give 12 * 30 + 154 = 514.
        const std::int32_t y0 =
            static_cast<std::int32_t>(std::min<std::size_t>(c.seats, 12)) * (c.seats < 9 ? 36 : 30) + 96 + 58;
        for (std::size_t i = 0; i < c.shown; ++i) {
            SCOPED_TRACE(i);
            const LobbyWidget* button = lobby_widget(page.menu.form, 900 + static_cast<std::int32_t>(i));
            ASSERT_NE(button, nullptr);
            // Six in a row: banner 7 stands in column 1 of row 1, so at x = 150, one row height
            // below banner 1.
            const auto column = static_cast<std::int32_t>(i % 6);
            const auto row = static_cast<std::int32_t>(i / 6);
            EXPECT_EQ(button->rect,
                      (ui::Rect{50 + 100 * column, y0 + 32 + c.row_height * row, 96, c.row_height - 2}));
            // Banner 1 is Bo's. The banners set on open seats do not count as taken, which is why
            // banner 3 can be asked for below.
            EXPECT_EQ(button->enabled, i != 1);
            EXPECT_EQ(button->on, i == 0);
            const LobbyWidget* name =
                lobby_text(page.menu.form, page.menu.banner_label(static_cast<std::uint16_t>(i)));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->tone, i == 1 ? ui::Form::Tone::muted : ui::Form::Tone::normal);
        }
        EXPECT_EQ(lobby_widget(page.menu.form, 900 + static_cast<std::int32_t>(c.shown)), nullptr);
        // A chosen banner is asked for and closes the choice.
        const std::vector<MultiplayerEvent> events = page.click(rig.model, 903);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, LobbyEventKind::set_banner);
        EXPECT_EQ(events[0].seat, 0);
        EXPECT_EQ(events[0].banner, 3);
        EXPECT_FALSE(page.menu.banner_open);
        // The choice is closed, though the old layout still has button 903. A second click must
        // not ask for a banner again.
        EXPECT_TRUE(page.click(rig.model, 903).empty());
    }
}

TEST(LobbyPage, BannerLabelsNameTheBannerOrGiveItsNumber) {
    LobbyMenuPage page;
    // Banner 4 has a name in the catalogue and banner 12 a numbered one. Banner 15 is not in the
    // catalogue and shows its key without "base:". Past the sixteen banners the number itself is
    // shown.
    EXPECT_EQ(page.menu.banner_label(4), "Orange");
    EXPECT_EQ(page.menu.banner_label(12), "Colour 12");
    EXPECT_EQ(page.menu.banner_label(15), "odd");
    EXPECT_EQ(page.menu.banner_label(16), "16");
    EXPECT_EQ(page.menu.banner_label(65535), "65535");
}

TEST(LobbyPage, TheBannerChoiceClosesWhenChoosingIsNoLongerAllowed) {
    LobbyHostRig rig;
    LobbyMenuPage page;
    // A model without a session has no seats to look into, so the answer must be no before any
    // seat is read.
    EXPECT_FALSE(page.menu.may_choose_banner(MultiplayerModel{}, 0));
    EXPECT_TRUE(page.menu.may_choose_banner(rig.model, 0));   // the own seat
    EXPECT_TRUE(page.menu.may_choose_banner(rig.model, 2));   // an open seat, as the host
    EXPECT_FALSE(page.menu.may_choose_banner(rig.model, 4));  // no such seat
    EXPECT_FALSE(page.menu.may_choose_banner(rig.model, 255));
    // The host opens it for the open seat 2; Bo takes that seat.
    page.click(rig.model, 1902);
    page.lay(rig.model);
    EXPECT_TRUE(page.menu.banner_open);
    EXPECT_EQ(page.menu.banner_seat, 2);
    // The seat changes hands while the choice for it is open on the host's screen.
    rig.join("Bo", 2);
    ASSERT_EQ(rig.host->lobby.seats[2].kind, LobbySeatKind::Person);
    EXPECT_FALSE(page.menu.may_choose_banner(rig.model, 2));
    // It is the layout that closes the choice: may_choose_banner() above answers without changing
    // the menu. Chat rows come back in the same layout.
    page.lay(rig.model);
    EXPECT_FALSE(page.menu.banner_open);
    EXPECT_GT(page.menu.chat_visible, 0u);
    // Without offered banners nobody chooses.
    rig.host->lobby.banners.clear();
    // Even the own seat, which was allowed above, is refused when there is nothing to choose from.
    EXPECT_FALSE(page.menu.may_choose_banner(rig.model, 0));
}

// --- the start list and the join progress ----------------------------------------------

TEST(LobbyPage, TheStartListShowsTheOwnRowFromReceivedBytesThenLoading) {
    LobbyClientRig rig(1);
    net::Lobby lobby = lobby_of_open_seats(4);
    lobby.running = true;
    lobby.seats[0].kind = LobbySeatKind::Person;
    rig.send(lobby);
    // In each member the first value is the seat, with 255 for a spectator, and the last one the
    // percentage loaded. The closing true marks the session as starting, which replaces the seat
    // list by the start list.
    rig.send(net::Roster{{net::Member{0, "Hosta", 0, true, 100}, net::Member{1, "Anna", 1, false, 0},
                          net::Member{2, "Bo", 1, false, 40}, net::Member{3, "Cy", 1, false, 0},
                          net::Member{255, "Dee", 1, false, 100}},
                         255,
                         {},
                         true});
    ASSERT_TRUE(rig.client->starting);
    ASSERT_EQ(rig.client->members.size(), 5u);
    // Stage 2 is the one in which the game is received. Five bytes above 3 MB make the fraction
    // differ from a plain 0.75, so the bar must use the exact bytes while the text still reads
    // 75%.
    rig.model.join_stage = 2;
    rig.model.received_bytes = 3 * 1048576 + 5;
    rig.model.total_bytes = 4 * 1048576;
    LobbyMenuPage page;
    page.lay(rig.model);
    EXPECT_EQ(page.menu.start_visible, 5u);
    EXPECT_EQ(page.menu.seat_visible, 0u);
    EXPECT_EQ(page.menu.start_area, (ui::Rect{40, 84, 620, 5 * 36 + 50}));
    // Finds a row's three widgets by their places. The fraction starts at -1, so a missing bar is
    // not mistaken for an empty one.
    const auto row_of = [&page](std::size_t i) {
        const std::int32_t y = 104 + 36 * static_cast<std::int32_t>(i);
        struct Row {
            std::string name;
            std::string state;
            double fraction = -1;
        } row;
        for (const LobbyWidget& w : page.menu.form.widgets) {
            if (w.rect == ui::Rect{80, y - 8, 250, 34}) row.name = w.text;
            if (w.rect == ui::Rect{538, y - 8, 114, 34}) row.state = w.text;
            if (w.kind == LobbyWidget::Kind::progress && w.rect == ui::Rect{338, y, 190, 18})
                row.fraction = w.value;
        }
        return row;
    };
    // Anna's row takes her own received bytes and not the 0 from the member list, which lags
    // behind. The others show what the list says: 0 is "Waiting", 100 without being ready is
    // "Loading", and ready is "Ready".
    const struct {
        const char* name;
        const char* state;
        double fraction;
    } want[] = {
        {"Hosta (host)", "Ready", 1.0},
        {"Anna (you)", "75%", (3.0 * 1048576 + 5) / (4.0 * 1048576)},
        {"Bo", "40%", 0.4},
        {"Cy", "Waiting", 0.0},
        {"Dee (spectator)", "Loading", 1.0},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto row = row_of(i);
        EXPECT_EQ(row.name, want[i].name);
        EXPECT_EQ(row.state, want[i].state);
        EXPECT_DOUBLE_EQ(row.fraction, want[i].fraction);
    }
    // Five members but four players: the spectator Dee is not counted.
    EXPECT_NE(lobby_text(page.menu.form, "1 of 4 players ready"), nullptr);
    EXPECT_NE(lobby_text(page.menu.form, "The game is starting"), nullptr);
    // No ready button while the game runs, and the join progress gives way.
    EXPECT_EQ(lobby_widget(page.menu.form, 62), nullptr);
    EXPECT_EQ(lobby_text(page.menu.form, "Receiving the game ..."), nullptr);

    rig.model.join_stage = 3;
    page.lay(rig.model);
    // At stage 3 everything has arrived, so the bar is full and the byte counts, left unchanged in
    // the model, no longer matter.
    EXPECT_EQ(row_of(1).state, "Loading");
    EXPECT_DOUBLE_EQ(row_of(1).fraction, 1.0);
}

TEST(LobbyPage, TheStartListPagesTenMembersAndTheHostMayStopWaiting) {
    net::Lobby lobby = lobby_of_open_seats(12);
    LobbyHostRig rig(lobby);
    // Seats 1 to 11; the host already sits on 0, so twelve members fill the twelve seats.
    for (int i = 0; i < 11; ++i) rig.join("P" + std::to_string(i), static_cast<std::uint8_t>(i + 1));
    ASSERT_EQ(rig.host->members.size(), 12u);
    // Both flags are set on the session directly, to show the list without running through a real
    // start.
    rig.host->lobby.running = true;
    rig.host->starting = true;
    LobbyMenuPage page;
    page.lay(rig.model);
    // The start list holds ten rows, two fewer than the seat list, and twelve members use the low
    // row height of 30.
    EXPECT_EQ(page.menu.start_visible, 10u);
    EXPECT_EQ(page.menu.start_area, (ui::Rect{40, 84, 620, 10 * 30 + 50}));
    EXPECT_NE(lobby_text(page.menu.form, "Hosta (you)"), nullptr);
    EXPECT_NE(lobby_widget(page.menu.form, 67), nullptr);
    EXPECT_EQ(lobby_widget(page.menu.form, 66), nullptr);
    EXPECT_NE(lobby_widget(page.menu.form, 65), nullptr);
    // While everyone loads, "start" gives way to 65, with which the host stops waiting. The two
    // are not shown together.
    EXPECT_EQ(lobby_widget(page.menu.form, 63), nullptr);
    // at(0) throws if the click gave no event, where plain indexing would be undefined.
    EXPECT_EQ(page.click(rig.model, 65).at(0).kind, LobbyEventKind::start_now);
    page.click(rig.model, 67);
    page.lay(rig.model);
    // A page is ten members, but the last full screen starts at 12 - 10 = 2.
    EXPECT_EQ(page.menu.start_top, 2u);
    EXPECT_NE(lobby_widget(page.menu.form, 66), nullptr);
    page.menu.pointer = {100, 100};
    EXPECT_TRUE(page.menu.wheel_lobby(rig.model, 1));
    EXPECT_EQ(page.menu.start_top, 1u);
    page.click(rig.model, 66);
    // Read without a new layout: the click holds the top at 0 by itself, where 1 - 10 would be
    // below zero and wrap in an unsigned number.
    EXPECT_EQ(page.menu.start_top, 0u);
}

TEST(LobbyPage, TheJoinProgressNamesTheStageAndCountsMegabytes) {
    // A total of 0 means the size is not known yet: no division, an empty bar and no byte label.
    // Received bytes are rounded down and the total up, so a little over 3 of a little over 10
    // reads "3 of 11 MB". With the largest number, adding 1048575 before dividing would wrap round
    // and give a total of 0.
    const struct {
        std::uint8_t stage;
        std::uint64_t received;
        std::uint64_t total;
        const char* text;
        double fraction;
        const char* bytes;  // empty: no label
    } cases[] = {
        {1, 0, 0, "The host is preparing the game for you ...", 0.0, ""},
        {2, 5, 0, "Receiving the game ...", 0.0, ""},
        {2, 3 * 1048576 + 1, 10 * 1048576 + 1, "Receiving the game ...",
         (3.0 * 1048576 + 1) / (10.0 * 1048576 + 1), "3 of 11 MB"},
        {2, ~std::uint64_t{0}, ~std::uint64_t{0}, "Receiving the game ...", 1.0,
         "17592186044415 of 17592186044416 MB"},
        {3, 0, 0, "Loading the game ...", 1.0, ""},
    };
    LobbyHostRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LobbyMenuPage page;
        // A copy of the host's model with hosting turned off, so the progress a joining player
        // sees can be shown without a second session.
        MultiplayerModel model = rig.model;
        model.hosting = false;
        model.join_stage = c.stage;
        model.received_bytes = c.received;
        model.total_bytes = c.total;
        page.lay(model);
        const LobbyWidget* text = lobby_text(page.menu.form, c.text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->rect, (ui::Rect{684, 560, 292, 48}));
        const LobbyWidget* bar = nullptr;
        for (const LobbyWidget& w : page.menu.form.widgets) {
            if (w.kind == LobbyWidget::Kind::progress) bar = &w;
        }
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->rect, (ui::Rect{692, 612, 276, 20}));
        EXPECT_DOUBLE_EQ(bar->value, c.fraction);
        const LobbyWidget* bytes = nullptr;
        for (const LobbyWidget& w : page.menu.form.widgets) {
            if (w.rect == ui::Rect{684, 634, 292, 26}) bytes = &w;
        }
        // The label must be missing, not merely empty, when the row has no text for it.
        EXPECT_EQ(bytes != nullptr, *c.bytes != '\0');
        if (bytes != nullptr) {
            EXPECT_EQ(bytes->text, c.bytes);
        }
    }
}

// --- clicks -----------------------------------------------------------------------

TEST(LobbyPage, EveryLobbyClickIdYieldsItsEvent) {
    net::Lobby lobby = lobby_of_open_seats(5);
    lobby.setup = lobby_setup_text(SetupScope::multiplayer);
    // The clicks only fill a list of events and change nothing in this session, so one layout
    // serves the whole table.
    LobbyHostRig rig(lobby);
    rig.join("Bo", 1);
    rig.join("Cy", 255, true);
    LobbyMenuPage page;
    page.lay(rig.model);
    // The rows run in order on one menu. Id 62 is there twice because it toggles: the first click
    // asks for ready, the second takes it back. Id 64 takes seat 255, which means watching, and
    // ids above 1000 carry the seat number in their last digits.
    const struct {
        std::int32_t id;
        LobbyEventKind kind;
        std::uint8_t seat;
        bool ready;
    } cases[] = {
        {61, LobbyEventKind::leave, 255, false},        {62, LobbyEventKind::set_ready, 255, true},
        {62, LobbyEventKind::set_ready, 255, false},    {63, LobbyEventKind::start, 255, false},
        {65, LobbyEventKind::start_now, 255, false},    {64, LobbyEventKind::take_seat, 255, false},
        {1302, LobbyEventKind::take_seat, 2, false},    {1304, LobbyEventKind::take_seat, 4, false},
        {1601, LobbyEventKind::kick, 1, false},         {1003, LobbyEventKind::set_seat, 3, false},
        {700, LobbyEventKind::kick_member, 255, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Set to ready beforehand so that the check below proves something: watching or taking
        // another seat must withdraw it.
        if (c.id == 64 || c.id == 1302) page.menu.ready = true;
        const std::vector<MultiplayerEvent> events = page.click(rig.model, c.id);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_EQ(events[0].seat, c.seat);
        EXPECT_EQ(events[0].ready, c.ready);
        EXPECT_EQ(page.menu.ready, c.ready);
        if (c.id == 700) {
            // Bo joined first as member 1, so Cy is 2.
            EXPECT_EQ(events[0].member, 2u);
            EXPECT_EQ(events[0].text, "Cy");
        }
    }
    // The banner buttons open and close the choice; a banner of it is asked for.
    EXPECT_TRUE(page.click(rig.model, 1900).empty());
    EXPECT_TRUE(page.menu.banner_open);
    page.lay(rig.model);
    ASSERT_EQ(page.menu.shown_banners.size(), 5u);
    // The lobby offers five banners, so 904 is the last one shown. Choosing it also closes the
    // choice, which the next click opens again for seat 2.
    EXPECT_EQ(page.click(rig.model, 904).at(0).banner, 4);
    page.click(rig.model, 1902);
    EXPECT_TRUE(page.menu.banner_open);
    EXPECT_EQ(page.menu.banner_seat, 2);
    // The same button a second time closes the choice without asking for anything.
    page.click(rig.model, 1902);
    EXPECT_FALSE(page.menu.banner_open);

    // The settings button opens the settings page to apply the lobby's setup.
    EXPECT_TRUE(page.click(rig.model, 80).empty());
    EXPECT_EQ(page.menu.page, MultiplayerMenu::Page::settings);
    EXPECT_EQ(page.menu.settings_menu.mode, GameSettingsMenu::Mode::apply);
    // The level comes out of the lobby's setup text, which was written with 2. Unlike on the
    // create page, the world number may not be rolled again, as may_reroll shows.
    EXPECT_EQ(page.menu.settings_menu.level, 2);
    EXPECT_FALSE(page.menu.settings_menu.may_reroll);
}

TEST(LobbyPage, StaleClickIdsDoNothing) {
    LobbyHostRig rig;
    rig.join("Cy", 255, true);
    LobbyMenuPage page;
    page.lay(rig.model);
    // One entry, so 700 is valid for now and 701 is the first id past the list.
    ASSERT_EQ(page.menu.kick_list.size(), 1u);
    // Seats past the lobby's, kick entries and banners past the lists, the
    // banner choice closed, ids between the ranges.
    for (const std::int32_t id : {1304, 1554, 1604, 1854, 1004, 1254, 1904, 2154, 701, 899, 900,
                                  999,  1255, 1299, 1555, 1599, 1855, 1899, 2155, 60,  70}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(page.click(rig.model, id).empty());
        EXPECT_FALSE(page.menu.banner_open);
    }
    // Cy left between layout and click: the entry points past the members.
    rig.host->members.pop_back();
    // The layout still holds Cy's entry, so the handler has to look for the member in the session
    // again before it asks for the removal.
    EXPECT_TRUE(page.click(rig.model, 700).empty());
    // Without a session, nothing that names a seat.
    for (const std::int32_t id : {1300, 1600, 1000, 1900, 80})
        EXPECT_TRUE(page.click(MultiplayerModel{}, id).empty());
    // Id 1900 would open the choice and 80 the settings page; without a session both must leave
    // the menu as it was.
    EXPECT_FALSE(page.menu.banner_open);
    EXPECT_EQ(page.menu.page, MultiplayerMenu::Page::lobby);
}

TEST(LobbyPage, WithoutASessionThePageIsEmpty) {
    LobbyMenuPage page;
    page.lay(MultiplayerModel{});
    EXPECT_TRUE(page.menu.form.widgets.empty());
    // The wheel is still taken as handled, although there is neither a list nor a chat to move.
    EXPECT_TRUE(page.menu.wheel_lobby(MultiplayerModel{}, 3));
}

}  // namespace
}  // namespace tavro::app
