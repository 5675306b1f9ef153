// The game screen's side of the multiplayer menu: opening it with its
// lists, the search for games while the browse page is shown, the model it
// is given each frame, and every event carried out through the sessions.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/menus/host_setup.h"
#include "app/menus/multiplayer_menu.h"
#include "app/screen/map_viewer.h"
#include "app/startup/app_settings.h"
#include "app/startup/save_slots.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/platform/clock.h"
#include "net/client_session.h"
#include "net/codec.h"
#include "net/host_session.h"
#include "net/lan.h"
#include "tests/app/menus/main_menu_fixture.h"
#include "tests/app/viewer_fixture.h"
#include "tests/net/memory_network.h"

namespace map_viewer_multiplayer_menu_cases {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
namespace tn = tavro::net;
using tavro::app::AppSettings;
using tavro::app::EndlessSetup;
using tavro::app::HostSetup;
using tavro::app::Hud;
using tavro::app::MapViewer;
using tavro::app::MultiplayerEvent;
using tavro::app::MultiplayerMenu;
using tavro::app::MultiplayerModel;
using tavro::app::SetupScope;
using tavro_test::viewer::DataFolder;
using EventKind = MultiplayerEvent::Kind;
using Page = MultiplayerMenu::Page;

// What the browse page's browser was asked.
struct BrowserCalls {
    // Counted when the opener is called, before it can fail, so a failed try counts as well as a
    // browser that was made.
    std::uint32_t opened = 0;
    std::vector<std::vector<std::string>> searches;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> updates;  // (ms, max_age_ms)
    std::vector<tn::FoundGame> games;
};

// The notes live in a shared record and not in the browser, because the screen destroys its
// browser when the browse page is left. A second browser gets the same record and appends to it,
// so a test can count across both.
class NotedBrowser : public tn::LanBrowser {
public:
    explicit NotedBrowser(std::shared_ptr<BrowserCalls> calls_) : calls(std::move(calls_)) {}
    void search(const std::vector<std::string>& hosts) override { calls->searches.push_back(hosts); }
    void update(std::uint32_t ms, std::uint32_t max_age_ms) override {
        calls->updates.emplace_back(ms, max_age_ms);
    }
    // Hands out the record's own list, so a test changes what the browser has found just by
    // assigning `calls->games` between two frames.
    const std::vector<tn::FoundGame>& games() const override { return calls->games; }
    std::shared_ptr<BrowserCalls> calls;
};

// A transport that keeps what is sent and never receives anything.
class KeptSends : public halvkit::net::Transport {
public:
    explicit KeptSends(std::shared_ptr<std::vector<std::vector<std::uint8_t>>> sent_)
        : sent(std::move(sent_)) {}
    void poll(std::vector<halvkit::net::TransportEvent>&) override {}
    void send(std::uint32_t, std::span<const std::uint8_t> bytes) override {
        // The span only borrows the sender's bytes, so they are copied here; the shared list lets
        // a test read them even after the session that owned this transport is gone.
        sent->emplace_back(bytes.begin(), bytes.end());
    }
    void flush() override {}
    void disconnect(std::uint32_t) override {}
    std::uint32_t round_trip_ms(std::uint32_t) const override { return 0; }
    std::string address(std::uint32_t) const override { return {}; }
    std::shared_ptr<std::vector<std::vector<std::uint8_t>>> sent;
};

// The fixed clock for one test, handed back to SDL's afterwards.
struct MenuClock {
    // Time moves only on `tick()`, by `step` ms, so frames without a tick between them see the
    // same time. Tests tick once before their first frame: with a step of 100 the first search is
    // then noted at 100, while a `last_search_ms` of 0 is what makes the screen search at once.
    explicit MenuClock(std::uint32_t step) { halvkit::platform::use_fixed_clock(step); }
    ~MenuClock() { halvkit::platform::use_fixed_clock(0); }
    void tick() const { halvkit::platform::advance_fixed_clock(); }
};

// A bare game screen whose interface shows the multiplayer menu, with a
// browser that notes what it is asked.
struct MenuScreen {
    // Declared before the viewer and therefore destroyed after it, so the folder the settings are
    // saved in is still there while the viewer goes away.
    DataFolder data;
    std::unique_ptr<MapViewer> viewer = tavro_test::viewer::bare_viewer();
    std::shared_ptr<BrowserCalls> calls = std::make_shared<BrowserCalls>();
    bool browser_fails = false;
    std::string log;

    MenuScreen() {
        viewer->hud = std::make_unique<Hud>();
        tavro_test::main_menu::give_main_menu(*viewer->hud);
        viewer->hud->multiplayer_menu = std::make_unique<MultiplayerMenu>();
        // The opener keeps `this` to reach `calls` and `browser_fails` at the time of each call,
        // so a test may flip the failure between frames. It also means a MenuScreen must stay
        // where it was built and not be moved.
        viewer->lan_browser_opener = [this]() -> hc::Result<std::unique_ptr<tn::LanBrowser>> {
            ++calls->opened;
            if (browser_fails) return hc::Error{hc::ErrorKind::io, "no socket"};
            return std::unique_ptr<tn::LanBrowser>(std::make_unique<NotedBrowser>(calls));
        };
        // Opened on the interface itself and not through `open_multiplayer_menu()`, so the lists
        // start without the installation's texts and the tests of opening can call that method
        // themselves.
        viewer->hud->open_multiplayer({});
    }
    MultiplayerMenu& menu() { return *viewer->hud->multiplayer_menu; }
    MultiplayerModel& model() { return *viewer->hud->multiplayer_model; }
    // Runs one pass of the menu's handling. The event list is replaced on each call, so a plain
    // `frame()` runs with no events, and `log` holds only what this one frame wrote to stderr.
    // Nothing here moves the clock; that is left to the test.
    void frame(std::vector<MultiplayerEvent> events = {}) {
        viewer->hud->multiplayer_events = std::move(events);
        testing::internal::CaptureStderr();
        viewer->apply_multiplayer_menu();
        log = testing::internal::GetCapturedStderr();
    }
    // A lobby this screen hosts, with seat 0 the host's; `setup_scope`
    // says what the lobby's setup text tells the guests.
    tn::HostSession& host_lobby(SetupScope setup_scope) {
        // Built by hand and put straight into the viewer, so no port is opened and the hosting
        // event is not involved. The setup's values are the multiplayer defaults for every scope;
        // `setup_scope` changes only how the lobby's text describes them.
        tn::Lobby lobby;
        lobby.name = "Evening";
        lobby.summary = "four players";
        lobby.seats = tavro::app::endless_seats(4);
        lobby.banners = tavro::app::player_banners();
        lobby.setup =
            tavro::app::lobby_setup(EndlessSetup::defaults(SetupScope::multiplayer), setup_scope, 1);
        auto sent = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
        auto host = std::make_unique<tn::HostSession>(std::make_unique<KeptSends>(sent), std::move(lobby), 0,
                                                      "Ann", 1, tn::SessionConfig{}, [] { return 99u; });
        // Taken before the pointer is moved from. The session itself stays at its address, so the
        // reference holds until the viewer drops or replaces `net_session`, as it does on a leave
        // event or a failed attempt to host.
        tn::HostSession& made = *host;
        viewer->net_session = std::move(host);
        HostSetup setup;
        // Kind 2 is the savegame case, the one whose settings are not remembered. A scenario scope
        // gets 0 just like multiplayer, so for those two only the lobby's setup text tells them
        // apart.
        setup.kind = setup_scope == SetupScope::savegame ? 2 : 0;
        setup.port = 27190;
        viewer->host_setup = setup;
        return made;
    }
    // A client welcomed into a lobby, with what it sends to the host.
    tn::ClientSession& joined(std::shared_ptr<std::vector<std::vector<std::uint8_t>>> sent,
                              std::uint8_t seat) {
        auto client = std::make_unique<tn::ClientSession>(std::make_unique<KeptSends>(std::move(sent)),
                                                          tn::Hello{}, nullptr, tn::SessionConfig{});
        // The transport never delivers anything, so no welcome could arrive. The state after one
        // is written directly, and because no handshake runs, the packets in `sent` are those the
        // menu's events cause.
        client->connected = true;
        client->welcomed = true;
        client->seat = seat;
        tn::ClientSession& made = *client;
        viewer->net_session = std::move(client);
        return made;
    }
};

// Everything but the kind keeps its default; a test fills in the fields that its kind of event
// reads.
MultiplayerEvent menu_event(EventKind kind) {
    MultiplayerEvent event;
    event.kind = kind;
    return event;
}

// --- opening ------------------------------------------------------------------

TEST(MenuHandling, OpeningFillsTheListsAndShowsTheBrowsePage) {
    MenuScreen s;
    s.viewer->directory = tavro_test::viewer::Sample::get().directory;
    // Closed, on another page, with an old status and an old search time: each value differs from
    // what opening must leave, so a reset that is skipped shows up below.
    s.viewer->hud->multiplayer_open = false;
    s.viewer->last_search_ms = 77;
    s.menu().page = Page::lobby;
    s.menu().status = "old";
    s.viewer->open_multiplayer_menu();
    const auto texts = tavro::assets::TextTable::load(s.viewer->directory);
    ASSERT_TRUE(texts.ok());
    // Checked first because the comparison that follows would also hold for two empty lists.
    EXPECT_FALSE(s.model().level_names.empty());
    EXPECT_EQ(s.model().level_names, texts.value().section("ENDLESSKIND"));
    ASSERT_FALSE(s.model().scenarios.empty());
    EXPECT_TRUE(s.model().scenarios.front().heading);
    EXPECT_EQ(s.model().scenarios.front().name, texts.value().section("GAME").at(85));
    EXPECT_TRUE(s.viewer->hud->multiplayer_shown());
    EXPECT_EQ(s.menu().page, Page::browse);
    EXPECT_TRUE(s.menu().status.empty());
    // Zero makes the next frame search without waiting for the interval to pass.
    EXPECT_EQ(s.viewer->last_search_ms, 0u);
}

TEST(MenuHandling, AnInstallationWithoutTextsKeepsTheLists) {
    MenuScreen s;
    // Filled by hand, since an empty list could not show whether the lists were kept or cleared
    // when the texts fail to load. The menu must open all the same.
    s.model().level_names = {"kept"};
    s.viewer->open_multiplayer_menu();
    EXPECT_EQ(s.model().level_names, std::vector<std::string>{"kept"});
    EXPECT_TRUE(s.viewer->hud->multiplayer_shown());
}

// An empty string counts as not set. "Otto" over "Sam" gives "Otto", an empty override falls
// through to "Sam", and with both empty the model shows "Nameless".
TEST(MenuHandling, TheModelsNameComesFromTheOverrideTheSettingsOrTheDefault) {
    struct Case {
        const char* override_name;
        const char* settings_name;
        const char* shown;
    };
    const Case cases[] = {{"Otto", "Sam", "Otto"}, {"", "Sam", "Sam"}, {"", "", "Nameless"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        AppSettings settings;
        settings.player_name = c.settings_name;
        // A seed set by hand lets the comparison of the setups show that the model takes the
        // remembered one and not its own defaults.
        settings.multiplayer_setup.world_seed = 4242;
        MultiplayerModel model;
        MapViewer::remembered_to_model(model, settings, c.override_name);
        EXPECT_EQ(model.player_name, c.shown);
        EXPECT_EQ(model.setup, settings.multiplayer_setup);
    }
}

// --- the search on the local network -----------------------------------------

TEST(MenuHandling, LeavingTheBrowsePageDropsTheBrowserAndComingBackSearchesAtOnce) {
    MenuClock clock(100);
    MenuScreen s;
    s.viewer->settings.remembered_hosts = {"10.0.0.5", "lan.example:27190"};
    // Put in the record before the first frame, so that frame must open the browser, search and
    // pass the list to the model all in one go.
    s.calls->games.push_back(tn::FoundGame{"10.0.0.5", {}, 3, 0});
    clock.tick();
    s.frame();
    EXPECT_EQ(s.calls->opened, 1u);
    ASSERT_EQ(s.calls->searches.size(), 1u);
    EXPECT_EQ(s.calls->searches[0], s.viewer->settings.remembered_hosts);
    EXPECT_EQ(s.model().games, s.calls->games);

    // Only the page changes here; it is the next frame that notices, destroys the browser, empties
    // the model's list and sets the search time back to 0.
    s.menu().page = Page::create;
    clock.tick();
    s.frame();
    EXPECT_FALSE(s.viewer->lan_browser);
    EXPECT_EQ(s.viewer->last_search_ms, 0u);
    EXPECT_TRUE(s.model().games.empty());

    // The clock stands at 300 in the coming frame, just 200 ms after the first search at 100.
    // Without the reset to 0 the second search would have to wait for the 3000 ms interval.
    s.menu().page = Page::browse;
    clock.tick();
    s.frame();
    EXPECT_EQ(s.calls->opened, 2u);
    EXPECT_EQ(s.calls->searches.size(), 2u);
}

// Each frame's list is compared with the one before, and only newcomers are logged. The steps
// therefore build on each other and cannot be reordered: the last one logs the first game again
// because the step before it had dropped it.
TEST(MenuHandling, AGameIsLoggedWhenItJoinsTheListAndAgainWhenItComesBack) {
    MenuClock clock(100);
    MenuScreen s;
    tn::FoundGame cafe{"10.0.0.5", {}, 3, 0};
    cafe.info.port = 17190;
    // A name from another computer, with a control character in it.
    cafe.info.name = "Caf\xe9\x1b[2J";
    tn::FoundGame other = cafe;
    other.info.port = 17192;
    other.info.name = "Night";
    // The name's byte E9 is written to the log as the two UTF-8 bytes C3 A9, and the escape
    // character becomes a question mark. The "[2J" after it is then plain text and no longer a
    // command to the terminal.
    const std::string cafe_line =
        "multiplayer: found \"Caf\xc3\xa9?[2J\" on the local network at 10.0.0.5:17190\n";
    const std::string other_line = "multiplayer: found \"Night\" on the local network at 10.0.0.5:17192\n";
    const struct {
        const char* what;
        std::vector<tn::FoundGame> games;
        std::string logged;
    } steps[] = {
        {"found", {cafe}, cafe_line},
        {"still listed", {cafe}, ""},
        {"another port of the same computer", {cafe, other}, other_line},
        {"the first one gone", {other}, ""},
        {"the first one back", {other, cafe}, cafe_line},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        s.calls->games = step.games;
        clock.tick();
        s.frame();
        EXPECT_EQ(s.log, step.logged);
    }
}

// The searches fall at 1000, 2000 and 5000 ms. The frame at 2000 is too early for a second one;
// the refresh allows it at that same time, and the interval then counts from 2000, so the frames
// at 3000 and 4000 stay quiet.
TEST(MenuHandling, ARefreshSearchesOnTheNextFrame) {
    MenuClock clock(1000);
    MenuScreen s;
    clock.tick();
    s.frame();
    clock.tick();
    s.frame();
    EXPECT_EQ(s.calls->searches.size(), 1u) << "1000 ms after the search";
    // A frame does its searching before it carries out its events, so a refresh can only take
    // effect one frame later. The count is still 1 here and reaches 2 in the next frame, though
    // the clock has not moved.
    s.frame({menu_event(EventKind::refresh)});
    EXPECT_EQ(s.calls->searches.size(), 1u);
    s.frame();
    EXPECT_EQ(s.calls->searches.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        clock.tick();
        s.frame();
    }
    EXPECT_EQ(s.calls->searches.size(), 3u) << "again after 3000 ms";
}

// The two frames are 5000 ms apart, but the browser is told of 1000. The cap keeps one slow frame
// from using up most of the 6000 ms a game may go unheard before it leaves the list.
TEST(MenuHandling, ALongFrameAgesTheGamesByOneSecond) {
    MenuClock clock(5000);
    MenuScreen s;
    clock.tick();
    s.frame();
    clock.tick();
    s.frame();
    ASSERT_EQ(s.calls->updates.size(), 2u);
    EXPECT_EQ(s.calls->updates[1], (std::pair<std::uint32_t, std::uint32_t>{1000, 6000}));
}

// Opening and searching follow different rules. Opening is tried again in each frame, at 100, 200
// and 300 ms, while the search time is noted at 100 even though the browser failed. So the browser
// that opens at 300 does not search yet, as only 200 of the 3000 ms have passed.
TEST(MenuHandling, ABrowserThatCannotOpenIsTriedEveryFrame) {
    MenuClock clock(100);
    MenuScreen s;
    s.browser_fails = true;
    clock.tick();
    s.frame();
    EXPECT_EQ(s.log, "multiplayer: no search on the local network: no socket\n");
    EXPECT_EQ(s.viewer->last_search_ms, 100u);
    clock.tick();
    s.frame();
    EXPECT_EQ(s.calls->opened, 2u);
    EXPECT_TRUE(s.model().games.empty());
    s.browser_fails = false;
    clock.tick();
    s.frame();
    EXPECT_EQ(s.calls->searches.size(), 0u) << "the failed try counts as the last search";
    EXPECT_TRUE(s.viewer->lan_browser);
}

// --- the model ------------------------------------------------------------------

TEST(MenuHandling, TheModelListsTheSavegamesWhoseFilesAreThere) {
    MenuScreen s;
    s.viewer->slots.set(1, "first", 1);
    // Slot 2 has a name but gets no file below, so it must not be listed.
    s.viewer->slots.set(2, "gone", 1);
    s.viewer->slots.set(3, "third", 1);
    fs::create_directories(s.viewer->save_folder());
    for (const std::size_t slot : {1, 3}) {
        // One byte is enough, because the list depends on the file being there and not on its
        // holding a readable game.
        const std::vector<std::uint8_t> bytes = {1};
        ASSERT_TRUE(hc::write_file(tavro::app::slot_file(s.viewer->save_folder(), slot), bytes).ok());
    }
    s.frame();
    // The slot numbers are kept beside the names and not closed up: the second entry is slot 3, so
    // picking it leads to the right file.
    const std::vector<std::pair<std::uint64_t, std::string>> expected = {{1, "first"}, {3, "third"}};
    EXPECT_EQ(s.model().savegames, expected);
}

TEST(MenuHandling, TheModelTellsTheHostedSession) {
    MenuScreen s;
    tn::HostSession& host = s.host_lobby(SetupScope::multiplayer);
    s.frame();
    // The model points at the viewer's own session instead of holding a copy, which is why the
    // addresses are compared.
    EXPECT_EQ(s.model().session, &host);
    EXPECT_TRUE(s.model().hosting);
    EXPECT_EQ(s.model().port, 27190);
    EXPECT_EQ(s.model().everyone_ready, host.everyone_ready());
    EXPECT_EQ(s.model().join_stage, 0);
}

// Progress has three states. While parts arrive, the buffer's size is set against the announced
// total, 300 of 1000. Once the game is assembled, its size serves as both numbers. With both
// buffers empty the two are 0, although `part_total` still says 1000 at that point.
TEST(MenuHandling, TheJoinsProgressComesFromTheArrivingGame) {
    MenuScreen s;
    auto sent = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
    tn::ClientSession& client = s.joined(sent, 1);
    client.part_buffer.assign(300, 0);
    client.part_total = 1000;
    s.viewer->join_to_model();
    EXPECT_EQ(s.model().received_bytes, 300u);
    EXPECT_EQ(s.model().total_bytes, 1000u);
    client.assembled.assign(1000, 0);
    s.viewer->join_to_model();
    EXPECT_EQ(s.model().received_bytes, 1000u);
    EXPECT_EQ(s.model().total_bytes, 1000u);
    client.assembled.clear();
    client.part_buffer.clear();
    s.viewer->join_to_model();
    EXPECT_EQ(s.model().received_bytes, 0u);
    EXPECT_EQ(s.model().total_bytes, 0u);
    EXPECT_EQ(s.model().join_stage, client.join_stage());
}

// --- the events ---------------------------------------------------------------

TEST(MenuHandling, ATypedNameIsRememberedOnlyWhenItChanges) {
    MenuScreen s;
    s.viewer->options.player_name = "Otto";
    s.viewer->settings.player_name = "Sam";
    s.menu().name = "Otto";
    // Removed so that the file's presence after a frame can only mean that this frame saved the
    // settings.
    fs::remove(s.data.path / "settings.cfg");
    s.frame({menu_event(EventKind::set_name)});
    EXPECT_EQ(s.viewer->options.player_name, "Otto") << "the override's own name changes nothing";
    EXPECT_EQ(s.viewer->settings.player_name, "Sam");
    EXPECT_FALSE(fs::exists(s.data.path / "settings.cfg"));

    // A new name must clear the override as well as reach the settings. The override wins when the
    // model's name is chosen, so a leftover "Otto" would hide "Mia".
    s.menu().name = "Mia";
    s.frame({menu_event(EventKind::set_name)});
    EXPECT_TRUE(s.viewer->options.player_name.empty());
    EXPECT_EQ(s.viewer->settings.player_name, "Mia");
    ASSERT_TRUE(fs::exists(s.data.path / "settings.cfg"));
    EXPECT_NE(s.data.read("settings.cfg").find("Mia"), std::string::npos);

    // The same name is sent once more with the file gone; a name that is already in use must not
    // write it again.
    fs::remove(s.data.path / "settings.cfg");
    s.frame({menu_event(EventKind::set_name)});
    EXPECT_FALSE(fs::exists(s.data.path / "settings.cfg")) << "saved once";
    EXPECT_EQ(s.model().player_name, "Mia");
}

// A join that fails leaves the running lobby alone, unlike a failed attempt to host, which ends
// it. The menu turns from the create page to the browse page, where the status is shown.
TEST(MenuHandling, AFailedJoinOpensTheMenuAgainWithTheReason) {
    MenuScreen s;
    s.host_lobby(SetupScope::multiplayer);
    s.menu().page = Page::create;
    MultiplayerEvent join = menu_event(EventKind::join);
    join.host = "127.0.0.1";
    join.port = 27199;
    s.frame({join});
    EXPECT_EQ(s.menu().page, Page::browse);
    // `rfind` with position 0 matches only at the start of the text. The reason after the prefix
    // is left open, since it depends on how the connection failed.
    EXPECT_EQ(s.menu().status.rfind("Cannot connect: ", 0), 0u) << s.menu().status;
    EXPECT_TRUE(s.viewer->host_session()) << "the running session stays";
}

TEST(MenuHandling, ASavegameLobbyNeverChangesTheRememberedSetup) {
    // Each kind gets a fresh screen, because the failed attempt ends the session and kinds 0 and 1
    // change the settings. Those two are remembered even though hosting fails.
    for (const std::uint8_t kind : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(kind));
        MenuScreen s;
        // The lobby already open refuses the second one before any port opens.
        s.host_lobby(SetupScope::multiplayer);
        const EndlessSetup before = s.viewer->settings.multiplayer_setup;
        MultiplayerEvent host = menu_event(EventKind::host);
        host.setup.kind = kind;
        // The offset makes the new setup differ from the remembered one, so both a change and the
        // lack of one can be seen.
        host.setup.settings.world_seed = before.world_seed + 11;
        s.frame({host});
        if (kind == 2) {
            EXPECT_EQ(s.viewer->settings.multiplayer_setup, before);
        } else {
            EXPECT_EQ(s.viewer->settings.multiplayer_setup, host.setup.settings);
        }
        EXPECT_FALSE(s.viewer->net_session) << "a failed lobby leaves the session";
        EXPECT_EQ(s.menu().page, Page::browse);
        EXPECT_EQ(s.menu().status, "Cannot host: a multiplayer game runs already");
    }
}

// Without a session this event is still answered, with a line in the chat. The other session
// events, `start_now` among them, pass silently in that case.
TEST(MenuHandling, AStartThatFailsIsToldInTheChat) {
    MenuScreen s;
    s.frame({menu_event(EventKind::start)});
    ASSERT_EQ(s.model().chat.size(), 1u);
    EXPECT_EQ(s.model().chat.back().text.rfind("The game cannot start: ", 0), 0u)
        << s.model().chat.back().text;
    EXPECT_EQ(s.model().chat.back().seat, 255);
}

TEST(MenuHandling, LeavingEndsTheSessionAndShowsTheBrowsePage) {
    MenuScreen s;
    s.host_lobby(SetupScope::multiplayer);
    s.menu().page = Page::lobby;
    s.menu().status = "old";
    s.frame({menu_event(EventKind::leave)});
    EXPECT_FALSE(s.viewer->net_session);
    EXPECT_FALSE(s.viewer->host_setup);
    EXPECT_EQ(s.menu().page, Page::browse);
    EXPECT_TRUE(s.menu().status.empty());
    // The model's pointer must be cleared in the same frame that destroys the session, or the menu
    // would be left holding a dangling one.
    EXPECT_FALSE(s.model().session);
}

// Closing drops the browser but keeps the search time, unlike a change of page, which sets it to
// 0. The time therefore tells whether the refresh ran: it would have turned 100 into 0.
TEST(MenuHandling, EventsAfterAClosingOneAreDropped) {
    MenuClock clock(100);
    MenuScreen s;
    clock.tick();
    s.frame();
    ASSERT_TRUE(s.viewer->lan_browser);
    ASSERT_EQ(s.viewer->last_search_ms, 100u);
    clock.tick();
    s.frame({menu_event(EventKind::close), menu_event(EventKind::refresh)});
    EXPECT_FALSE(s.viewer->hud->multiplayer_shown());
    EXPECT_TRUE(s.viewer->hud->menu_open) << "back to the main menu";
    EXPECT_FALSE(s.viewer->lan_browser);
    EXPECT_EQ(s.viewer->last_search_ms, 100u) << "the refresh after the close is dropped";
}

// A blocked seat is accepted only under the multiplayer scope, while a computer player is accepted
// under both. A kind number that matches no seat kind, 9 here, must leave the seat as it was.
TEST(MenuHandling, BlockingASeatNeedsALobbyThatAllowsIt) {
    for (const SetupScope scope : {SetupScope::multiplayer, SetupScope::scenario}) {
        SCOPED_TRACE(static_cast<int>(scope));
        MenuScreen s;
        tn::HostSession& host = s.host_lobby(scope);
        MultiplayerEvent block = menu_event(EventKind::set_seat);
        block.seat = 2;
        block.seat_kind = static_cast<std::uint8_t>(tn::LobbySeat::Kind::Blocked);
        MultiplayerEvent computer = block;
        computer.seat = 3;
        computer.seat_kind = static_cast<std::uint8_t>(tn::LobbySeat::Kind::Computer);
        MultiplayerEvent unknown = block;
        unknown.seat = 1;
        unknown.seat_kind = 9;
        const tn::LobbySeat::Kind before = host.lobby.seats[1].kind;
        s.frame({block, computer, unknown});
        // Comparing the two conditions covers both passes of the loop: blocked under the
        // multiplayer scope, not blocked under the scenario scope.
        EXPECT_EQ(host.lobby.seats[2].kind == tn::LobbySeat::Kind::Blocked, scope == SetupScope::multiplayer);
        EXPECT_EQ(host.lobby.seats[3].kind, tn::LobbySeat::Kind::Computer);
        EXPECT_EQ(host.lobby.seats[1].kind, before);
    }
}

TEST(MenuHandling, TheHostsEventsReachItsSession) {
    MenuScreen s;
    tn::HostSession& host = s.host_lobby(SetupScope::multiplayer);
    MultiplayerEvent seat = menu_event(EventKind::take_seat);
    seat.seat = 2;
    MultiplayerEvent banner = menu_event(EventKind::set_banner);
    banner.seat = 2;
    ASSERT_FALSE(host.lobby.banners.empty());
    banner.banner = host.lobby.banners.back();
    // The last banner in the list must differ from the one seat 2 already has, or the check after
    // the frame would pass without any change.
    ASSERT_NE(banner.banner, host.lobby.seats[2].banner);
    MultiplayerEvent say = menu_event(EventKind::say);
    say.text = "welcome";
    MultiplayerEvent settings = menu_event(EventKind::change_settings);
    settings.setup.settings.world_seed = 31337;
    // The events run in the order given, all within one frame, and a `start_now` at the end must
    // not undo what the earlier ones did.
    s.frame({seat, banner, say, settings, menu_event(EventKind::start_now)});
    EXPECT_EQ(host.seat, 2);
    EXPECT_EQ(host.lobby.seats[2].banner, banner.banner);
    // The host's own words come back as a chat event of its session, and handling the menu leaves
    // that event in the queue for whoever takes the events next.
    bool chat = false;
    for (const tn::SessionEvent& event : host.take_events())
        chat = chat || (event.kind == tn::SessionEvent::Kind::Chat && event.text == "welcome");
    EXPECT_TRUE(chat);
    ASSERT_TRUE(s.viewer->host_setup);
    EXPECT_EQ(s.viewer->host_setup->settings.world_seed, 31337u);
    // The lobby's text is rebuilt from the changed host setup, so guests are told the same
    // settings the host will use, while the lobby's name stays. The new settings are also
    // remembered.
    EXPECT_EQ(host.lobby.setup,
              tavro::app::lobby_setup(s.viewer->host_setup->game_settings(), SetupScope::multiplayer,
                                      s.viewer->host_setup->level));
    EXPECT_EQ(host.lobby.name, "Evening");
    EXPECT_EQ(s.viewer->settings.multiplayer_setup, settings.setup.settings);
}

// Two ways to send someone away are needed because a watcher has no seat: `kick` names a seat,
// `kick_member` a place in the member list. Real sessions talk over a network in memory here, so
// the guests learn of it from the host's packets.
TEST(MenuHandling, TheHostSendsAwayAPersonOrAMember) {
    MenuScreen s;
    tn::fixture::MemoryNetwork network;
    tn::Lobby lobby;
    lobby.seats = tavro::app::endless_seats(4);
    lobby.banners = tavro::app::player_banners();
    auto made = std::make_unique<tn::HostSession>(network.listen("menu host"), std::move(lobby), 0, "Ann", 5,
                                                  tn::SessionConfig{}, [] { return 99u; });
    tn::HostSession& host = *made;
    s.viewer->net_session = std::move(made);
    std::vector<std::unique_ptr<tn::ClientSession>> guests;
    for (const auto& [name, seat] : {std::pair<std::string, std::uint8_t>{"Bo", 2}, {"Cy", tn::kNoSeat}}) {
        tn::Hello hello;
        // The same number the host was built with above.
        hello.fingerprint = 5;
        hello.name = name;
        hello.seat = seat;
        hello.watch = seat == tn::kNoSeat;
        guests.push_back(std::make_unique<tn::ClientSession>(
            network.connect("menu host", "10.0.0." + std::to_string(guests.size() + 2)).transport, hello,
            nullptr, tn::SessionConfig{}));
    }
    // Sessions move on only when updated, and an answer takes several turns of both sides. The
    // loop stops as soon as the condition holds, and after 200 rounds at the latest, so a guest
    // who never gets there fails the test instead of hanging it.
    const auto run = [&](const std::function<bool()>& done) {
        for (int round = 0; round < 200 && !done(); ++round) {
            host.update(2, {});
            for (auto& guest : guests) guest->update(2, {});
        }
        return done();
    };
    // Three members are the host Ann, Bo in seat 2 and Cy, who watches.
    ASSERT_TRUE(run([&] { return guests[0]->welcomed && guests[1]->welcomed && host.members.size() == 3; }));
    ASSERT_EQ(guests[0]->seat, 2);
    MultiplayerEvent kick = menu_event(EventKind::kick);
    kick.seat = 2;
    s.frame({kick});
    EXPECT_TRUE(run([&] { return guests[0]->ended; }));
    EXPECT_FALSE(guests[1]->ended);

    // Looked up only after Bo has gone, since his leaving may shift the places in the list. An
    // index of 0 stands for not found, which the assertion below relies on.
    std::size_t index = 0;
    for (std::size_t i = 0; i < host.members.size(); ++i)
        if (host.members[i].name == "Cy") index = i;
    ASSERT_NE(index, 0u);
    MultiplayerEvent away = menu_event(EventKind::kick_member);
    away.member = index;
    away.seat = tn::kNoSeat;
    away.text = "Cy";
    s.frame({away});
    EXPECT_TRUE(run([&] { return guests[1]->ended; }));
}

// The settings of a saved game are fixed, so a change must touch neither the lobby's text nor the
// remembered setup. The scope given here sets the host setup's kind to 2.
TEST(MenuHandling, ASavegameLobbyKeepsItsSettings) {
    MenuScreen s;
    tn::HostSession& host = s.host_lobby(SetupScope::savegame);
    const std::vector<std::uint8_t> before = host.lobby.setup;
    const EndlessSetup remembered = s.viewer->settings.multiplayer_setup;
    MultiplayerEvent settings = menu_event(EventKind::change_settings);
    settings.setup.settings.world_seed = 31337;
    s.frame({settings});
    EXPECT_EQ(host.lobby.setup, before);
    EXPECT_EQ(s.viewer->settings.multiplayer_setup, remembered);
}

TEST(MenuHandling, TheClientsEventsGoToTheHost) {
    MenuScreen s;
    auto sent = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
    s.joined(sent, 1);
    MultiplayerEvent seat = menu_event(EventKind::take_seat);
    seat.seat = 3;
    MultiplayerEvent ready = menu_event(EventKind::set_ready);
    ready.ready = true;
    MultiplayerEvent banner = menu_event(EventKind::set_banner);
    banner.banner = 5;
    MultiplayerEvent say = menu_event(EventKind::say);
    say.text = "hi";
    // Hosts' own requests do nothing on a client.
    MultiplayerEvent block = menu_event(EventKind::set_seat);
    block.seat = 2;
    block.seat_kind = static_cast<std::uint8_t>(tn::LobbySeat::Kind::Blocked);
    // Seven events go in and four packets come out, in the order of the events: the blocked seat,
    // the immediate start and the kick are for hosts and send nothing.
    s.frame({seat, ready, banner, say, block, menu_event(EventKind::start_now), menu_event(EventKind::kick)});
    // Each packet is read where it is checked: a list of the messages would
    // compile the copies and moves of every kind of message.
    ASSERT_EQ(sent->size(), 4u);
    // The size check above makes the four indices valid. `std::get` throws if the packet holds
    // another kind of message, so the order of the packets is tested along with their contents.
    const std::optional<tn::Message> seat_taken = tn::decode((*sent)[0]);
    ASSERT_TRUE(seat_taken);
    EXPECT_EQ(std::get<tn::TakeSeat>(*seat_taken).seat, 3);
    const std::optional<tn::Message> readied = tn::decode((*sent)[1]);
    ASSERT_TRUE(readied);
    EXPECT_TRUE(std::get<tn::SetReady>(*readied).ready);
    const std::optional<tn::Message> bannered = tn::decode((*sent)[2]);
    ASSERT_TRUE(bannered);
    EXPECT_EQ(std::get<tn::SetBanner>(*bannered).banner, 5);
    const std::optional<tn::Message> said = tn::decode((*sent)[3]);
    ASSERT_TRUE(said);
    EXPECT_EQ(std::get<tn::Chat>(*said).text, "hi");
}

// Covers the nine events that need a session and must pass silently without one. `start` is not in
// the list because it answers in the chat instead.
TEST(MenuHandling, WithoutASessionTheSessionsEventsDoNothing) {
    MenuScreen s;
    std::vector<MultiplayerEvent> events;
    for (const EventKind kind : {EventKind::take_seat, EventKind::set_seat, EventKind::kick,
                                 EventKind::kick_member, EventKind::set_ready, EventKind::say,
                                 EventKind::set_banner, EventKind::change_settings, EventKind::start_now})
        events.push_back(menu_event(kind));
    s.frame(events);
    EXPECT_FALSE(s.viewer->net_session);
    EXPECT_TRUE(s.viewer->hud->multiplayer_shown());
}

}  // namespace map_viewer_multiplayer_menu_cases
