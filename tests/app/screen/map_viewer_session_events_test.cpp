// The game screen turning a session's events into what the player sees:
// session and chat lines, notices and menu pages, the computer's take-overs,
// the chat window's model, the offer of missing packages with its answer,
// and the packages that arrive from the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "app/menus/multiplayer_texts.h"
#include "app/screen/map_viewer.h"
#include "app/windows/chat_window.h"
#include "assets/received_packages.h"
#include "net/client_session.h"
#include "net/session.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "tests/assets/package_fixture.h"
#include "tests/net/free_port.h"

namespace map_viewer_session_events_cases {

namespace fs = std::filesystem;
namespace ta = tavro::assets;
namespace tn = tavro::net;
using tavro::app::ChatLine;
using tavro::app::ChatSay;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro::app::MpText;
using tavro::app::MultiplayerMenu;
using tavro_test::viewer::DataFolder;
using Kind = tn::SessionEvent::Kind;

// A session that only holds what a test gives it and keeps what is said.
class HeldSession : public tn::Session {
public:
    // Queues nothing of its own: the events a test reads back are those it handed to event()
    // itself. Since submit and update are empty, no command or passing time can add to them.
    HeldSession() : Session(nullptr, {}) {}
    void submit(tavro::sim::Command) override {}
    void update(std::uint32_t, const std::function<bool()>&) override {}
    // Keeps each line with its receivers in the order they were said, so a test can compare said
    // by index. An empty receiver list is kept as it is.
    void say(std::string text, std::vector<std::uint8_t> to) override {
        said.push_back(ChatSay{std::move(text), std::move(to)});
    }
    std::vector<ChatSay> said;
};

// A bare game screen with an interface that shows the multiplayer menu,
// and a session of its own.
struct EventsScreen {
    // Declared before the viewer on purpose: members are built in this order and destroyed in
    // reverse, so the data folder is there before the viewer is made and is still there while the
    // viewer goes away.
    DataFolder data;
    std::unique_ptr<MapViewer> viewer = tavro_test::viewer::bare_viewer();
    // Points into the session that viewer->net_session owns. It dangles as soon as the viewer
    // drops or replaces that session, so tests of an ended session ask viewer->net_session and
    // don't touch this pointer.
    HeldSession* session = nullptr;
    // Standard error of the last apply() call only; each call overwrites it.
    std::string log;

    EventsScreen() {
        viewer->hud = std::make_unique<Hud>();
        tavro_test::main_menu::give_main_menu(*viewer->hud);
        viewer->hud->multiplayer_menu = std::make_unique<MultiplayerMenu>();
        auto held = std::make_unique<HeldSession>();
        // Taken before the move below, because held is null afterwards.
        session = held.get();
        viewer->net_session = std::move(held);
        session->lobby.seats.resize(5);
        // Seat 4 is a person without a name, so tests can see what is shown where the lobby has no
        // name to give: the receivers {1, 4} become "to you, 4" when seat 1 is the player here.
        const char* names[] = {"Ann", "Bea", "Cy", "Dee", ""};
        for (std::size_t i = 0; i < 5; ++i) {
            session->lobby.seats[i].name = names[i];
            session->lobby.seats[i].kind = tn::LobbySeat::Kind::Person;
        }
    }
    // Sets the two flags and the page by hand, as if the player had opened the menu and got that
    // far. Tests that leave this call out play the case of a screen without the multiplayer menu
    // up.
    void show_menu(MultiplayerMenu::Page page) {
        viewer->hud->menu_open = true;
        viewer->hud->multiplayer_open = true;
        viewer->hud->multiplayer_menu->page = page;
    }
    // Reads through the interface, so it must not be called after a test has reset viewer->hud.
    const std::deque<ChatLine>& chat() const { return viewer->hud->multiplayer_model->chat; }
    // Queues all events first and then lets the viewer work them off in a single call, as in one
    // frame. Only that call runs under the capture, so a test may compare log as a whole. It goes
    // through session, so a test that swaps the session has to queue its events itself.
    void apply(std::vector<tn::SessionEvent> events) {
        for (tn::SessionEvent& event : events) session->event(std::move(event));
        testing::internal::CaptureStderr();
        viewer->apply_session_events();
        log = testing::internal::GetCapturedStderr();
    }
};

// Without a seat the event carries kNoSeat. For a Welcomed event that is what tells a spectator
// from a player; for plain session lines it shows up as seat 255.
tn::SessionEvent event_of(Kind kind, std::uint8_t seat = tn::kNoSeat, std::string name = {}) {
    tn::SessionEvent event;
    event.kind = kind;
    event.seat = seat;
    event.name = std::move(name);
    return event;
}

// Builds the end of a session. The refusal has a meaning only with EndReason::Refused; for the
// other reasons it stays at zero. The byte count is what the host could send, and zero means there
// is nothing to download.
tn::SessionEvent ended(tn::EndReason reason, tn::RefuseReason refusal = tn::RefuseReason{0},
                       std::uint64_t bytes = 0) {
    tn::SessionEvent event = event_of(Kind::Ended);
    event.end = reason;
    event.refusal = refusal;
    event.bytes = bytes;
    // The tests build their expected texts from the same entry, roads 1.0 with 7, so a change here
    // has to be made there too.
    if (refusal == tn::RefuseReason::MissingPackages) event.packages = {{"roads", "1.0", 7}};
    return event;
}

// --- every kind of event ------------------------------------------------------

struct LineCase {
    const char* what;
    tn::SessionEvent event;
    const char* text;    // the line added; empty: none
    // Compared only when a line is expected; cases without a line just put 0 here.
    std::uint8_t seat;   // the line's seat
    // Matched as the start of a log line. Empty is stricter: then nothing at all may be logged.
    const char* logged;  // a line of the log
};

TEST(SessionEvents, EachKindGivesItsLineAndLog) {
    // The line for the player names Dee, while the log gives the seat number and the frame, here
    // "player 3 diverged after frame 40".
    tn::SessionEvent diverged = event_of(Kind::Diverged, 3, "Dee");
    diverged.frame = 40;
    tn::SessionEvent dropped = event_of(Kind::Dropped, 1);
    // The count has to turn up in both texts: "7 of your orders" in the line and "net.dropped 7"
    // in the log.
    dropped.count = 7;
    tn::SessionEvent installed = event_of(Kind::PackageInstalled);
    installed.packages = {{"roads", "1.0", 9}};
    const LineCase cases[] = {
        {"joined", event_of(Kind::Joined, 2, "Cy"), "Cy joined.", 2, "multiplayer: net.player_joined Cy"},
        {"left", event_of(Kind::Left, 2, "Cy"), "Cy left.", 2, "multiplayer: net.player_left Cy"},
        {"lagging", event_of(Kind::Lagging, 1, "Bea"), "Bea lags behind; the game goes on.", 1,
         "multiplayer: net.lagging Bea"},
        {"diverged", diverged, "Dee diverged and gets the game anew.", 3,
         "multiplayer: player 3 diverged after frame 40"},
        {"dropped", dropped, "7 of your orders were not carried out: too many at once.", 1,
         "multiplayer: net.dropped 7"},
        {"reconnecting", event_of(Kind::Reconnecting),
         "The connection to the host broke; trying to get back in.", 255, "multiplayer: net.reconnecting"},
        {"speed refused", event_of(Kind::SpeedRefused),
         "Only the host can pause this game or change its speed.", 255, "multiplayer: net.speed_refused"},
        {"package installed", installed, "Mod received: roads 1.0.", 255,
         "multiplayer: net.package_kept roads 1.0"},
        {"welcomed as a spectator", event_of(Kind::Welcomed), "", 0, "multiplayer: in as spectator"},
        {"welcomed with a seat", event_of(Kind::Welcomed, 4), "", 0, "multiplayer: in as player 4"},
        {"begins", event_of(Kind::Begins), "", 0, "multiplayer: everyone has the game, it begins"},
        {"lobby changed", event_of(Kind::LobbyChanged), "", 0, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh screen for each case, so a chat size of 1 can only come from this case's event.
        EventsScreen s;
        s.apply({c.event});
        if (*c.text == '\0') {
            EXPECT_TRUE(s.chat().empty());
        } else {
            ASSERT_EQ(s.chat().size(), 1u);
            EXPECT_EQ(s.chat().back().text, c.text);
            EXPECT_EQ(s.chat().back().seat, c.seat);
            // An empty name marks a line of the session itself; only chat lines carry a sender.
            EXPECT_TRUE(s.chat().back().name.empty());
            EXPECT_FALSE(s.chat().back().private_line);
        }
        if (*c.logged != '\0') {
            EXPECT_TRUE(tavro_test::viewer::has_line_starting(s.log, c.logged)) << s.log;
        } else {
            EXPECT_TRUE(s.log.empty()) << s.log;
        }
        EXPECT_TRUE(s.viewer->net_session) << "no event but the end drops the session";
    }
}

TEST(SessionEvents, AnEmptyNameIsShownAsTheSeatNumber) {
    // The lobby calls seat 3 Dee, yet the expected texts say "3". The line goes by the name in the
    // event and does not look in the lobby when that name is empty.
    const std::pair<Kind, const char*> cases[] = {{Kind::Joined, "3 joined."},
                                                  {Kind::Left, "3 left."},
                                                  {Kind::Lagging, "3 lags behind; the game goes on."},
                                                  {Kind::Diverged, "3 diverged and gets the game anew."}};
    for (const auto& [kind, text] : cases) {
        SCOPED_TRACE(text);
        EventsScreen s;
        s.apply({event_of(kind, 3)});
        ASSERT_EQ(s.chat().size(), 1u);
        EXPECT_EQ(s.chat().back().text, text);
    }
}

TEST(SessionEvents, ChatLinesCarryTheirSenderAndNeverLogTheirText) {
    EventsScreen s;
    tn::SessionEvent chat = event_of(Kind::Chat, 2, "Cy");
    chat.text = "hello";
    // With to_all set the line is public: it is not marked private and its receiver label stays
    // empty, even though the event has a sender's seat.
    chat.to_all = true;
    s.apply({chat});
    ASSERT_EQ(s.chat().size(), 1u);
    EXPECT_EQ(s.chat().back().name, "Cy");
    EXPECT_EQ(s.chat().back().text, "hello");
    EXPECT_EQ(s.chat().back().seat, 2);
    EXPECT_FALSE(s.chat().back().private_line);
    EXPECT_TRUE(s.chat().back().to.empty());
    // Compares the whole log, which proves that the text is nowhere in it. What is logged is the
    // sender and the length, 5 bytes for "hello".
    EXPECT_EQ(s.log, "multiplayer: chat from Cy (5 bytes)\n");
}

TEST(SessionEvents, PrivateLinesAreLabelledByTheirReceivers) {
    struct Case {
        const char* what;
        std::uint8_t from;
        std::vector<std::uint8_t> to;
        const char* label;
    };
    // Seat 1 is the player here. A line it sent names its receivers from the lobby, so {2, 3}
    // gives "to Cy, Dee". In a line it received its own seat reads "you", and the nameless seat 4
    // falls back to its number.
    const Case cases[] = {
        {"sent here to two seats", 1, {2, 3}, "to Cy, Dee"},
        {"received with one other receiver", 2, {1, 4}, "to you, 4"},
        {"received alone", 2, {1}, "to you"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventsScreen s;
        // Has to be set before the event is applied, as the label depends on which seat is the
        // player's own.
        s.session->seat = 1;
        tn::SessionEvent chat = event_of(Kind::Chat, c.from, "x");
        chat.text = "psst";
        chat.to_all = false;
        chat.to = c.to;
        s.apply({chat});
        ASSERT_EQ(s.chat().size(), 1u);
        EXPECT_TRUE(s.chat().back().private_line);
        EXPECT_EQ(s.chat().back().to, c.label);
    }
}

TEST(SessionEvents, UndeliveredSeatsFollowTheLine) {
    EventsScreen s;
    s.session->seat = 0;
    tn::SessionEvent chat = event_of(Kind::Chat, 0, "Ann");
    chat.text = "hi";
    chat.to_all = false;
    chat.to = {2};
    // Seat 2 is both a receiver and missed, so the one event gives two lines: the private line
    // itself and then a session line that names Cy.
    chat.missed = {2};
    s.apply({chat});
    ASSERT_EQ(s.chat().size(), 2u);
    EXPECT_EQ(s.chat().back().text, "Not delivered to Cy: nobody plays there right now.");
    EXPECT_EQ(s.chat().back().seat, 255);
    // Line numbers grow with the order of arrival, so the notice must have a higher number than
    // the line it speaks of.
    EXPECT_LT(s.chat().front().number, s.chat().back().number);
}

TEST(SessionEvents, WithoutAnInterfaceLinesAreOnlyLogged) {
    EventsScreen s;
    // From here on chat() would go through a null pointer, so the test looks at the log alone. The
    // exact match also shows that nothing else is reported about the lack of an interface.
    s.viewer->hud.reset();
    s.apply({event_of(Kind::Joined, 2, "Cy")});
    EXPECT_EQ(s.log, "multiplayer: net.player_joined Cy\n");
}

TEST(SessionEvents, AWelcomeWithASeatIsRememberedAndLeadsToTheLobby) {
    EventsScreen s;
    // Needs a real client session, because the token that goes into the rejoin data lives there
    // and HeldSession has none.
    auto client = std::make_unique<tn::ClientSession>(nullptr, tn::Hello{}, nullptr, tn::SessionConfig{});
    client->token = 0x1234;
    tn::ClientSession* joined = client.get();
    s.viewer->net_session = std::move(client);
    // Moving the client in has destroyed the held session, so the pointer is cleared. apply()
    // works through it and can't be used any more in this test; the events are queued through
    // joined instead.
    s.session = nullptr;
    s.viewer->last_host = "10.1.2.3";
    s.viewer->last_port = 27190;
    s.show_menu(MultiplayerMenu::Page::connecting);
    // The seat comes from the event, the token from the client session, and host and port from
    // what the viewer kept of its last join. The rejoin data is put together from all three.
    joined->event(event_of(Kind::Welcomed, 3));
    s.viewer->apply_session_events();
    ASSERT_TRUE(s.viewer->rejoin);
    EXPECT_EQ(s.viewer->rejoin->host, "10.1.2.3");
    EXPECT_EQ(s.viewer->rejoin->port, 27190);
    EXPECT_EQ(s.viewer->rejoin->seat, 3);
    EXPECT_EQ(s.viewer->rejoin->token, 0x1234u);
    EXPECT_EQ(s.viewer->hud->multiplayer_menu->page, MultiplayerMenu::Page::lobby);

    // A spectator has no seat to come back to.
    s.viewer->rejoin.reset();
    joined->event(event_of(Kind::Welcomed));
    s.viewer->apply_session_events();
    EXPECT_FALSE(s.viewer->rejoin);
}

TEST(SessionEvents, TheFollowedHostsGameLoadedEndsTheMove) {
    EventsScreen s;
    // Stands for a screen that has lost its host and is following Bea to the new game. The Loaded
    // event ends that state, and the name kept here, not one from the event, goes into the line
    // and the notice.
    s.viewer->migrating = true;
    s.viewer->new_host_name = "Bea";
    tn::SessionEvent loaded = event_of(Kind::Loaded);
    loaded.frame = 12;
    s.apply({loaded});
    EXPECT_TRUE(s.viewer->loaded_from_host);
    EXPECT_FALSE(s.viewer->migrating);
    ASSERT_EQ(s.chat().size(), 1u);
    EXPECT_EQ(s.chat().back().text, "Bea hosts the game now.");
    EXPECT_EQ(s.viewer->presenter.notice(), "Bea hosts the game now.");
    EXPECT_TRUE(
        tavro_test::viewer::has_line_starting(s.log, "multiplayer: game from the host loaded at frame 12"))
        << s.log;
}

TEST(SessionEvents, TheMenuGivesWayToTheGameWhenItIsLoadedOrBegins) {
    struct Case {
        const char* what;
        bool starting;
        bool loaded_before;
        Kind kind;
        bool menu_left;
    };
    // The menu goes only when the game is here and nobody is still waited for. While the lobby's
    // game starts, Loaded alone leaves the menu up and Begins takes it away; Begins without an
    // earlier load leaves it up too. Outside a start, Loaded is enough.
    const Case cases[] = {
        {"loaded into a running game", false, false, Kind::Loaded, true},
        {"loaded while the lobby's game starts", true, false, Kind::Loaded, false},
        {"begins after the load", true, true, Kind::Begins, true},
        {"begins before the client has the game", true, false, Kind::Begins, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventsScreen s;
        s.show_menu(MultiplayerMenu::Page::lobby);
        s.session->starting = c.starting;
        s.viewer->loaded_from_host = c.loaded_before;
        s.apply({event_of(c.kind)});
        EXPECT_EQ(s.viewer->hud->multiplayer_shown(), !c.menu_left);
    }
}

// --- the computer's take-overs -----------------------------------------------

TEST(SessionEvents, TakeOversInOneFrameGiveOneLineEachInPlayerOrder) {
    EventsScreen s;
    auto& players = s.viewer->state->world.players;
    ASSERT_GE(players.size(), 3u);
    players[0].kind = tavro::sim::PlayerKind::human;
    players[1].kind = tavro::sim::PlayerKind::human;
    players[0].name = "Ann";
    players[1].name = "Bea";
    // Each call compares the players' kinds with those seen by the call before. The first call has
    // nothing to compare with, so it must stay silent even if computers already play.
    s.viewer->announce_take_overs();
    EXPECT_TRUE(s.chat().empty()) << "the first frame only records";
    // Changed in the order 1, 0 while the lines are expected in the order 0, 1: they follow the
    // players' index.
    players[1].kind = tavro::sim::PlayerKind::computer;
    players[0].kind = tavro::sim::PlayerKind::computer;
    s.viewer->announce_take_overs();
    ASSERT_EQ(s.chat().size(), 2u);
    EXPECT_EQ(s.chat()[0].text, "The computer plays on for Ann.");
    EXPECT_EQ(s.chat()[0].seat, 0);
    EXPECT_EQ(s.chat()[1].text, "The computer plays on for Bea.");
    EXPECT_EQ(s.chat()[1].seat, 1);
    // The kinds are the same as at the last call, so no line is added.
    s.viewer->announce_take_overs();
    EXPECT_EQ(s.chat().size(), 2u) << "told once";
}

// --- the chat window ---------------------------------------------------------

TEST(SessionEvents, TheChatWindowIsOfferedInARunningGameOnly) {
    EventsScreen s;
    s.session->seat = 1;
    // Queued while no game runs. The window's model and the sending of typed lines are separate
    // matters: the model stays closed, but this line still goes out and becomes said[0].
    s.viewer->hud->chat_says.push_back(ChatSay{"early", {}});
    s.viewer->update_chat();
    EXPECT_FALSE(s.viewer->hud->chat_model.in_session) << "the lobby's game does not run yet";
    EXPECT_EQ(s.session->said.size(), 1u) << "typed lines go out with any session";

    // Running is not enough for a client. It also needs the host's game, which loaded_from_host
    // stands for, and that is set only in the third step.
    s.session->lobby.running = true;
    s.viewer->update_chat();
    EXPECT_FALSE(s.viewer->hud->chat_model.in_session) << "a client without the game";

    s.viewer->loaded_from_host = true;
    // Of the five seats, 3 now belongs to the computer and 1 is the player's own, so the partners
    // are 0, 2 and 4, in seat order.
    s.session->lobby.seats[3].kind = tn::LobbySeat::Kind::Computer;
    s.session->lobby.seats[2].banner = 6;
    s.viewer->hud->chat_says = {ChatSay{"one", {2}}, ChatSay{"two", {}}};
    s.viewer->update_chat();
    const auto& model = s.viewer->hud->chat_model;
    EXPECT_TRUE(model.in_session);
    EXPECT_TRUE(model.can_write);
    ASSERT_EQ(model.partners.size(), 3u);
    EXPECT_EQ(model.partners[0].seat, 0);
    EXPECT_EQ(model.partners[1].seat, 2);
    EXPECT_EQ(model.partners[1].name, "Cy");
    EXPECT_EQ(model.partners[1].banner, 6);
    EXPECT_EQ(model.partners[2].seat, 4);
    ASSERT_EQ(s.session->said.size(), 3u);
    // Index 0 still holds "early" from the first step, so the two new lines are at 1 and 2, in the
    // order typed and with their receivers.
    EXPECT_EQ(s.session->said[1], (ChatSay{"one", {2}}));
    EXPECT_EQ(s.session->said[2], (ChatSay{"two", {}}));
    // Sent lines must leave the queue, or the next update would send them again.
    EXPECT_TRUE(s.viewer->hud->chat_says.empty());
}

TEST(SessionEvents, ASpectatorWritesOnlyWhereTheLobbyLetsIt) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        // The session's seat is left as it is, unlike in the test above, and that makes this
        // screen a spectator's. It sees the window either way; the lobby's switch decides only
        // whether it can write.
        EventsScreen s;
        s.session->lobby.running = true;
        s.session->lobby.spectator_chat = allowed;
        s.viewer->loaded_from_host = true;
        s.viewer->update_chat();
        EXPECT_TRUE(s.viewer->hud->chat_model.in_session);
        EXPECT_EQ(s.viewer->hud->chat_model.can_write, allowed);
        // A spectator gets no partners for private lines, even when it may write and all five
        // seats are persons.
        EXPECT_TRUE(s.viewer->hud->chat_model.partners.empty());
    }
}

TEST(SessionEvents, WithoutASessionTheChatClosesAndTypedLinesGo) {
    EventsScreen s;
    s.viewer->net_session.reset();
    s.viewer->hud->chat_window = std::make_unique<tavro::app::ChatWindow>();
    // Opened by hand, since the test is about an open window being closed when the session is
    // gone.
    s.viewer->hud->chat_window->is_open = true;
    s.viewer->hud->chat_says.push_back(ChatSay{"lost", {}});
    s.viewer->update_chat();
    EXPECT_FALSE(s.viewer->hud->chat_model.in_session);
    // Typed lines are dropped, not kept, so "lost" can't turn up in a later session.
    EXPECT_TRUE(s.viewer->hud->chat_says.empty());
    EXPECT_FALSE(s.viewer->hud->chat_window->is_open);
}

// --- the end of a session -----------------------------------------------------

TEST(SessionEvents, ARefusalForPackagesTheHostCanSendIsOffered) {
    EventsScreen s;
    s.show_menu(MultiplayerMenu::Page::connecting);
    // The session is gone by the time the player answers, so everything a second join needs is
    // copied from these fields into pending_package_join along with the refusal's text.
    s.viewer->last_host = "10.0.0.9";
    s.viewer->last_port = 27191;
    s.viewer->last_password = "pw";
    s.viewer->last_watch = true;
    // All conditions for the offer are met here: the refusal is for missing packages, 2048 bytes
    // can be sent, and the last join did not ask for the download yet.
    s.apply({ended(tn::EndReason::Refused, tn::RefuseReason::MissingPackages, 2048)});
    EXPECT_FALSE(s.viewer->net_session) << "the session ends before the question";
    ASSERT_TRUE(s.viewer->hud->question);
    const std::vector<ta::ContentPackage> missing = {{"roads", "1.0", 7}};
    EXPECT_EQ(*s.viewer->hud->question, tavro::app::mp_package_offer(missing, 2048));
    EXPECT_TRUE(s.viewer->hud->choices.empty());
    ASSERT_TRUE(s.viewer->pending_package_join);
    const MapViewer::PackageJoin& join = *s.viewer->pending_package_join;
    EXPECT_EQ(join.host, "10.0.0.9");
    EXPECT_EQ(join.port, 27191);
    EXPECT_EQ(join.password, "pw");
    EXPECT_EQ(join.refusal, tavro::app::mp_text(tn::RefuseReason::MissingPackages, missing));
    EXPECT_TRUE(join.watch);
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(
        s.log, std::string("multiplayer: ") + tn::describe(tn::RefuseReason::MissingPackages)))
        << s.log;
}

TEST(SessionEvents, ARefusalIsOfferedForDownloadOnlyWithBytesAndOncePerJoin) {
    // Each round breaks just one condition of the offer. The first has 0 bytes to send; the second
    // has 2048, but last_download says the join already asked for them, so asking again would only
    // go round in circles.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "asked for the download already" : "nothing to send");
        EventsScreen s;
        s.show_menu(MultiplayerMenu::Page::connecting);
        s.viewer->last_download = second;
        s.apply({ended(tn::EndReason::Refused, tn::RefuseReason::MissingPackages, second ? 2048 : 0)});
        EXPECT_FALSE(s.viewer->net_session);
        EXPECT_FALSE(s.viewer->hud->question);
        EXPECT_FALSE(s.viewer->pending_package_join);
        EXPECT_TRUE(s.viewer->hud->multiplayer_shown());
    }
}

// The three roads after an ended session: the menu, a failed move, a lost host.
TEST(SessionEvents, AnEndInTheMenuShowsItsTextThere) {
    EventsScreen s;
    s.show_menu(MultiplayerMenu::Page::lobby);
    // A refusal with nothing to offer goes straight to the menu: the page falls back from the
    // lobby to browse, and the reason is its status text.
    s.apply({ended(tn::EndReason::Refused, tn::RefuseReason::WrongPassword)});
    EXPECT_FALSE(s.viewer->net_session);
    EXPECT_EQ(s.viewer->hud->multiplayer_menu->page, MultiplayerMenu::Page::browse);
    EXPECT_EQ(s.viewer->hud->multiplayer_menu->status,
              tavro::app::mp_text(tn::RefuseReason::WrongPassword, std::vector<ta::ContentPackage>{}));
}

TEST(SessionEvents, AnEndDuringAMoveOrOfALostHostKeepsTheGameHere) {
    struct Case {
        const char* what;
        bool migrating;
        tn::EndReason reason;
        bool loaded;
        bool saved;
    };
    // The game is saved when a move fails, even with loaded false, and when the connection ends
    // after the game was loaded. Without a loaded game there is nothing of the host's to keep, and
    // an end by Diverged saves nothing even with the game loaded.
    const Case cases[] = {
        {"the followed host never came", true, tn::EndReason::Unreachable, false, true},
        {"the host left a loaded game", false, tn::EndReason::ConnectionEnded, true, true},
        {"the host left before the game came", false, tn::EndReason::ConnectionEnded, false, false},
        {"refused in the game", false, tn::EndReason::Diverged, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventsScreen s;
        s.viewer->migrating = c.migrating;
        s.viewer->loaded_from_host = c.loaded;
        s.session->ended = true;
        s.apply({ended(c.reason)});
        EXPECT_FALSE(s.viewer->migrating);
        // Either entry shows that a save was tried. Counting the failed one as well keeps the test
        // apart from the question whether this bare screen can write a save.
        const bool saved = s.log.find("net.host_left_saved") != std::string::npos ||
                           s.log.find("notice.save_failed") != std::string::npos;
        EXPECT_EQ(saved, c.saved) << s.log;
        EXPECT_TRUE(s.viewer->net_session) << "the ended session stays until the screen ends it";
    }
}

TEST(SessionEvents, AnEndOutsideTheMenuLeavesTheEndedSessionInPlace) {
    EventsScreen s;
    s.session->ended = true;
    // show_menu() was not called, so there is no page to put the reason on. It goes to the log,
    // with no chat line and no question.
    s.apply({ended(tn::EndReason::Unreachable)});
    EXPECT_TRUE(s.viewer->net_session);
    EXPECT_TRUE(s.chat().empty());
    EXPECT_FALSE(s.viewer->hud->question);
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(
        s.log, std::string("multiplayer: ") + tn::describe(tn::EndReason::Unreachable)))
        << s.log;
}

TEST(SessionEvents, DecliningTheDownloadForgetsTheJoin) {
    EventsScreen s;
    s.show_menu(MultiplayerMenu::Page::connecting);
    s.apply({ended(tn::EndReason::Refused, tn::RefuseReason::MissingPackages, 100)});
    ASSERT_TRUE(s.viewer->hud->question);
    // The question box's "no" reaches the offer through the interface's action.
    s.viewer->apply_hud(Hud::Action{.kind = Hud::Action::Kind::answer, .value = 0});
    EXPECT_FALSE(s.viewer->pending_package_join);
    EXPECT_FALSE(s.viewer->net_session);
    EXPECT_FALSE(s.viewer->hud->question);
    const std::vector<ta::ContentPackage> missing = {{"roads", "1.0", 7}};
    // The refusal's text was kept with the pending join, so declining can still show why the first
    // join failed.
    EXPECT_EQ(s.viewer->hud->multiplayer_menu->status,
              tavro::app::mp_text(tn::RefuseReason::MissingPackages, missing));
    EXPECT_EQ(s.viewer->hud->multiplayer_menu->page, MultiplayerMenu::Page::browse);
}

TEST(SessionEvents, AcceptingTheDownloadJoinsAgainWithTheSameWatchChoice) {
    EventsScreen s;
    // The held session has to go first, because a join fails while a session is there, as the next
    // test shows.
    s.viewer->net_session.reset();
    // Nobody has to answer on this port: the test looks only at what the new client session is
    // about to say in its hello.
    const std::uint16_t port = tn::fixture::free_udp_port();
    s.viewer->pending_package_join = MapViewer::PackageJoin{"127.0.0.1", port, "pw", "refused", true};
    testing::internal::CaptureStderr();
    s.viewer->answer_package_offer(true);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(s.viewer->pending_package_join);
    const tn::ClientSession* client = s.viewer->client_session();
    ASSERT_NE(client, nullptr);
    // Accepting adds the wish for the download, while watch and password come over from the
    // refused join unchanged.
    EXPECT_TRUE(client->hello.download);
    EXPECT_TRUE(client->hello.watch);
    EXPECT_EQ(client->hello.password, "pw");
    EXPECT_EQ(s.viewer->last_port, port);
    // This is what keeps a second refusal for missing packages from raising the same question
    // again.
    EXPECT_TRUE(s.viewer->last_download);
}

TEST(SessionEvents, AJoinThatCannotStartAfterTheOfferIsToldInTheMenu) {
    EventsScreen s;
    // A session that still runs makes the new join fail.
    s.viewer->pending_package_join = MapViewer::PackageJoin{"127.0.0.1", 27001, "", "refused", false};
    testing::internal::CaptureStderr();
    s.viewer->answer_package_offer(true);
    testing::internal::GetCapturedStderr();
    // After the failed join no session is left at all, the earlier one included. The menu comes up
    // although the test never opened it, and its status gives the new failure, not the "refused"
    // kept with the offer.
    EXPECT_FALSE(s.viewer->net_session);
    EXPECT_TRUE(s.viewer->hud->multiplayer_shown());
    EXPECT_EQ(s.viewer->hud->multiplayer_menu->status, "Cannot connect: a multiplayer game runs already");
}

// --- packages from the host ---------------------------------------------------

TEST(SessionEvents, APackageReceivedTwiceIsKnownOnceAtTheEnd) {
    EventsScreen s;
    const std::vector<ta::PackageFile> files = {{"mod.toml", tavro_test::text_bytes("name = \"Roads\"\n")}};
    // The hash is worked out from the very files that are handed over, so the description fits its
    // content.
    const ta::ContentPackage roads{"roads", "", tavro_test::files_hash(files)};
    const std::vector<ta::PackageFile> other_files = {
        {"mod.toml", tavro_test::text_bytes("name = \"Quays\"\n")}};
    const ta::ContentPackage quays{"quays", "", tavro_test::files_hash(other_files)};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(s.viewer->install_package(roads, files));
    // Quays comes in between so that order can be seen: after the third call roads must be last
    // again. Had the second copy been ignored, quays would be last; had it just been added, the
    // count of roads would be 2.
    EXPECT_TRUE(s.viewer->install_package(quays, other_files));
    EXPECT_TRUE(s.viewer->install_package(roads, files));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, "mods: received roads")) << log;
    const std::vector<ta::ModPackage> known = s.viewer->known_packages();
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(known.back().id, "roads");
    EXPECT_EQ(
        std::count_if(known.begin(), known.end(), [](const ta::ModPackage& p) { return p.id == "roads"; }),
        1);
    EXPECT_TRUE(fs::is_directory(ta::cached_package_folder(s.data.path / "mods-cache", roads)));
}

TEST(SessionEvents, ARefusedPackageIsLoggedAndChangesNothing) {
    EventsScreen s;
    const std::vector<ta::PackageFile> files = {{"../outside.txt", tavro_test::text_bytes("x")}};
    // The hash fits the files, so a mismatch can't be the reason for the refusal; what is left is
    // the file's path, which climbs out of its folder.
    const ta::ContentPackage sneaky{"sneaky", "", tavro_test::files_hash(files)};
    // Compared with the count afterwards, so the test holds whatever packages the bare viewer
    // knows at the start.
    const std::size_t before = s.viewer->known_packages().size();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.viewer->install_package(sneaky, files));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tavro_test::viewer::has_line_starting(log, "mods: ")) << log;
    EXPECT_EQ(s.viewer->known_packages().size(), before);
    EXPECT_FALSE(fs::exists(s.data.path / "outside.txt"));
    EXPECT_TRUE(s.chat().empty());
}

}  // namespace map_viewer_session_events_cases
