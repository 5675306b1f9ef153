// The game screen's side of the multiplayer menu: opening it, feeding its
// model each frame, the search for games on the local network while the
// browse page is shown, and every event the menu sends, carried out through
// the sessions.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/menus/host_setup.h"
#include "app/menus/multiplayer_menu.h"
#include "app/menus/scenario_lists.h"
#include "app/screen/map_viewer.h"
#include "app/startup/save_slots.h"
#include "assets/text_table.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/platform/clock.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

// How often the browse page searches, and how long a silent game stays.
constexpr std::uint64_t kMenuSearchMs = 3000;
// Twice the search interval: a game whose answer to one search is lost stays listed until the next
// search has had its turn.
constexpr std::uint32_t kMenuGameAgeMs = 6000;
// A frame never counts for more than this, so a stalled frame does not age
// every game out of the list at once.
constexpr std::uint64_t kMenuLongestFrameMs = 1000;

// The GAME lines that head the installation's scenario groups.
constexpr std::size_t kMenuFirstHeading = 85;

// An index past the end gives an empty string, so an installation whose section is shorter than
// expected gets a blank heading instead of a read outside the list.
std::string menu_text_line(const assets::TextTable& texts, std::string_view section, std::size_t index) {
    const std::vector<std::string>& lines = texts.section(section);
    return index < lines.size() ? lines[index] : std::string();
}

// The slots with a name whose file is there, in slot order.
std::vector<std::pair<std::uint64_t, std::string>> menu_savegames(const SaveSlots& slots,
                                                                  const std::filesystem::path& folder) {
    // The slot number travels with the name because skipped slots leave gaps. With names in slots
    // 0 and 3 but a file for slot 3 alone, the list has one entry, and its number is 3, not 0.
    std::vector<std::pair<std::uint64_t, std::string>> games;
    for (std::size_t slot = 0; slot < slots.names.size(); ++slot) {
        if (slots.names[slot].empty()) continue;
        // The overload with an error code does not throw; a folder that cannot be read makes the
        // slot count as having no file.
        std::error_code error;
        if (!std::filesystem::exists(slot_file(folder, slot), error)) continue;
        games.emplace_back(slot, slots.names[slot]);
    }
    return games;
}

}  // namespace

// The name is chosen in a fixed order: the one passed in, then the saved one, then the translated
// default. It runs when the menu opens and again on each pass of apply_multiplayer_menu, so
// whatever is changed in the settings reaches the model on the next pass, and a value written to
// the model alone is overwritten.
void MapViewer::remembered_to_model(MultiplayerModel& model, const AppSettings& settings,
                                    const std::string& name) {
    if (!name.empty()) {
        model.player_name = name;
    } else if (!settings.player_name.empty()) {
        model.player_name = settings.player_name;
    } else {
        model.player_name = ui::tr("menu.default_name");
    }
    model.setup = settings.multiplayer_setup;
}

// Fills the parts of the model that are read from disk once per opening; apply_multiplayer_menu
// refreshes the rest.
void MapViewer::open_multiplayer_menu() {
    if (!hud || !hud->multiplayer_menu || !hud->multiplayer_model) return;
    MultiplayerModel& model = *hud->multiplayer_model;
    // If the texts cannot be loaded, the level names and scenarios stay as the model had them, and
    // the menu still opens.
    if (const auto texts = assets::TextTable::load(directory); texts.ok()) {
        const assets::TextTable& table = texts.value();
        model.level_names = table.section("ENDLESSKIND");
        std::array<std::string, 4> headings;
        // Four consecutive lines, 85 to 88, one for each heading.
        for (std::size_t i = 0; i < headings.size(); ++i)
            headings[i] = menu_text_line(table, "GAME", kMenuFirstHeading + i);
        // Cleared before the folder is looked up, so an installation without it ends up with no
        // scenarios of its own rather than those of an earlier opening.
        model.scenarios.clear();
        if (const auto folder = directory.resolve("Szenes"))
            model.scenarios = scenario_list(*folder, headings, &directory);
        // The own scenarios are listed while the model holds just the installation's, because that
        // list is an argument here. Appending has to wait until the call is done.
        std::vector<MenuScenario> own =
            own_scenario_list(own_scenario_folder(), ui::tr("menu.own_scenarios"), model.scenarios, nullptr);
        model.scenarios.insert(model.scenarios.end(), std::make_move_iterator(own.begin()),
                               std::make_move_iterator(own.end()));
    }
    remembered_to_model(model, settings, options.player_name);
    // Without hud->main_menu the model is still filled, but the menu is not opened.
    if (hud->main_menu) hud->open_multiplayer({});
    // Zero stands for "no search yet", which makes search_lan_games search on its next pass over
    // the browse page without waiting out the interval.
    last_search_ms = 0;
}

// One pass of the menu: search, fill the model, then carry out the queued events. The search comes
// first so that the games copied into the model are those of this pass.
void MapViewer::apply_multiplayer_menu() {
    if (!hud || !hud->multiplayer_menu || !hud->multiplayer_model) return;
    const std::uint64_t now = halvkit::platform::ticks_ms();
    // A clock that reads earlier than last time counts as no time, which also keeps the unsigned
    // subtraction from wrapping. From 5000 to 9000 the difference is 4000, and 1000 is passed on.
    const std::uint64_t elapsed = now >= last_menu_ms ? std::min(now - last_menu_ms, kMenuLongestFrameMs) : 0;
    last_menu_ms = now;
    search_lan_games(now, static_cast<std::uint32_t>(elapsed));
    MultiplayerModel& model = *hud->multiplayer_model;
    remembered_to_model(model, settings, options.player_name);
    if (lan_browser) {
        model.games = lan_browser->games();
    } else {
        // Off the browse page there is no browser, so games from an earlier visit must not linger
        // in the model.
        model.games.clear();
    }
    model.savegames = menu_savegames(slots, save_folder());
    session_to_model();
    // The queue is emptied before the first event is handled. An event queued by a handler lands
    // in the fresh list and waits for the next pass, and this loop's iterators stay valid.
    std::vector<MultiplayerEvent> events = std::exchange(hud->multiplayer_events, {});
    for (const MultiplayerEvent& event : events) {
        handle_multiplayer(event);
        // An event that left the menu drops the rest of the burst.
        if (!hud->multiplayer_shown()) break;
    }
    // Filled a second time because the events may have started or ended a session. The model holds
    // a bare pointer to it, which would otherwise be left from before the events.
    session_to_model();
}

// The browser lives just as long as the browse page is shown. The caller has already checked hud
// and its menu, which are used here without a test.
void MapViewer::search_lan_games(std::uint64_t now, std::uint32_t elapsed) {
    if (hud->multiplayer_menu->page != MultiplayerMenu::Page::browse) {
        lan_browser.reset();
        // Forgetting the logged games means that a new visit to the page reports them again.
        found_games.clear();
        last_search_ms = 0;
        return;
    }
    if (!lan_browser) {
        auto opened = lan_browser_opener();
        if (!opened.ok()) {
            std::fprintf(stderr, "multiplayer: no search on the local network: %s\n",
                         opened.error().message.c_str());
            last_search_ms = now;
            return;
        }
        lan_browser = std::move(opened).value();
    }
    // Due at once after an opening or a refresh, both of which set zero, and otherwise after 3000
    // ms: with the last search at 7000, the next one goes out at 10000.
    if (last_search_ms == 0 || now - last_search_ms >= kMenuSearchMs) {
        lan_browser->search(settings.remembered_hosts);
        last_search_ms = now;
    }
    // Runs on every pass with an open browser, not just when a search goes out, so silent games
    // age steadily between searches.
    lan_browser->update(elapsed, kMenuGameAgeMs);
    log_found_games();
}

// Logs a game when it was not in the list of the call before. A game that drops out and comes back
// is therefore logged again. Needs an open lan_browser.
void MapViewer::log_found_games() {
    std::vector<std::string> listed;
    for (const net::FoundGame& game : lan_browser->games()) {
        // Address and port together identify a game, so two games on one computer count as two,
        // and a game that changes its name is not reported anew.
        std::string where = game.address + ":" + std::to_string(game.info.port);
        if (std::find(found_games.begin(), found_games.end(), where) == found_games.end()) {
            // The name comes from another computer: no control characters
            // reach the terminal.
            std::string name = game.info.name;
            for (char& c : name) {
                // The cast matters: where char is signed, the accented letters of code page 1252
                // are negative and would pass for control characters.
                if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
            }
            std::fprintf(stderr, "multiplayer: found \"%s\" on the local network at %s\n",
                         halvkit::core::cp1252_to_utf8(name).c_str(), where.c_str());
        }
        listed.push_back(std::move(where));
    }
    // The new list replaces the old one, which is how games that vanished are forgotten.
    found_games = std::move(listed);
}

// The host's values fall back to false without a host session, so a client or a player without a
// session sees no host state. The port comes from the chosen setup, or is the default one before
// there is a setup.
void MapViewer::session_to_model() {
    MultiplayerModel& model = *hud->multiplayer_model;
    const net::HostSession* host = host_session();
    model.session = net_session.get();
    model.hosting = host != nullptr;
    model.everyone_ready = host != nullptr && host->everyone_ready();
    model.port = host_setup ? host_setup->port : net::kGamePort;
    join_to_model();
}

// The byte counts are reset first, so a finished or abandoned join leaves no old progress behind.
void MapViewer::join_to_model() {
    if (!hud || !hud->multiplayer_model) return;
    MultiplayerModel& model = *hud->multiplayer_model;
    const net::ClientSession* client = client_session();
    model.join_stage = client ? client->join_stage() : 0;
    model.received_bytes = 0;
    model.total_bytes = 0;
    if (!client) return;
    // A complete transfer is tested first and reports its size as both numbers, which shows as
    // full. A partial one reports what has arrived against part_total, and with neither buffer
    // filled it stays at 0 of 0.
    if (!client->assembled.empty()) {
        model.received_bytes = client->assembled.size();
        model.total_bytes = client->assembled.size();
    } else if (!client->part_buffer.empty()) {
        model.received_bytes = client->part_buffer.size();
        model.total_bytes = client->part_total;
    }
}

// A name given through the options is not saved as long as the player leaves it alone. Once
// another is typed, the option is cleared, because remembered_to_model prefers it and would put it
// back on the next pass.
void MapViewer::remember_typed_name() {
    if (!hud || !hud->multiplayer_menu) return;
    const std::string& typed = hud->multiplayer_menu->name;
    if (typed == options.player_name) return;
    options.player_name.clear();
    // An empty field leaves the saved name as it is, and an unchanged name causes no write to
    // disk.
    if (typed.empty() || typed == settings.player_name) return;
    settings.player_name = typed;
    save_settings();
}

void MapViewer::remember_multiplayer_setup(const EndlessSetup& setup) {
    if (setup == settings.multiplayer_setup) return;
    settings.multiplayer_setup = setup;
    save_settings();
}

// Carries out one event. Both session pointers are fetched before the switch and are null when
// this side does not have that role, so an event meant for the other role does nothing. Failures
// go back to the player as text: a failed join reopens the menu with it, a failed hosting leaves
// the session with it, and a failed start adds a line to the session.
void MapViewer::handle_multiplayer(const MultiplayerEvent& event) {
    using EventKind = MultiplayerEvent::Kind;
    net::HostSession* host = host_session();
    net::ClientSession* client = client_session();
    switch (event.kind) {
        case EventKind::close:
            lan_browser.reset();
            if (hud) hud->multiplayer_open = false;
            return;
        case EventKind::refresh:
            last_search_ms = 0;
            return;
        case EventKind::join: {
            // The name is stored before joining, as in the host case, so it is kept even when the
            // connection fails.
            remember_typed_name();
            const auto joined = join_game(event.host, event.port, event.password, false, event.watch);
            if (!joined.ok() && hud)
                hud->open_multiplayer(mp_text(MpText::cannot_connect, session_error_text(joined.error())));
            return;
        }
        case EventKind::host:
            remember_typed_name();
            // A savegame brings its own rules, which are no setup to remember.
            if (event.setup.scope() != SetupScope::savegame) remember_multiplayer_setup(event.setup.settings);
            if (const auto hosted = host_lobby(event.setup); !hosted.ok())
                leave_session(mp_text(MpText::cannot_host, session_error_text(hosted.error())));
            return;
        case EventKind::leave:
            leave_session(std::string());
            return;
        case EventKind::start:
            if (const auto started = start_hosted_game(); !started.ok())
                session_line(MpText::start_failed, session_error_text(started.error()), net::kNoSeat);
            return;
        case EventKind::take_seat:
            if (host) {
                host->take_seat(event.seat);
            } else if (client) {
                client->take_seat(event.seat);
            }
            return;
        case EventKind::set_seat: {
            // The kind arrives as a plain number, so anything above Fixed is dropped before the
            // cast to the enumeration.
            if (!host || event.seat_kind > static_cast<std::uint8_t>(net::LobbySeat::Kind::Fixed)) return;
            const auto kind = static_cast<net::LobbySeat::Kind>(event.seat_kind);
            // Blocking a seat depends on the lobby as it stands now, so it is asked here, at the
            // time of the event.
            if (kind == net::LobbySeat::Kind::Blocked && !may_block_seats(host->lobby)) return;
            host->set_seat(event.seat, kind);
            return;
        }
        case EventKind::kick:
            if (host) host->kick(event.seat);
            return;
        case EventKind::kick_member:
            if (host) host->kick_member(event.member, event.seat, event.text);
            return;
        case EventKind::set_ready:
            if (client) client->set_ready(event.ready);
            return;
        case EventKind::say:
            if (net_session) net_session->say(event.text, {});
            return;
        case EventKind::set_name:
            remember_typed_name();
            return;
        case EventKind::set_banner:
            // The host names the seat whose banner changes; the client's call carries the banner
            // alone.
            if (host) {
                host->set_banner(event.seat, event.banner);
            } else if (client) {
                client->set_banner(event.banner);
            }
            return;
        case EventKind::change_settings:
            change_lobby_settings(event.setup.settings);
            return;
        case EventKind::start_now:
            if (host) host->start_now();
            return;
    }
}

// Rules can be changed by the host alone, before the game runs, and not for a savegame, which
// brings its own.
void MapViewer::change_lobby_settings(const EndlessSetup& setup) {
    net::HostSession* host = host_session();
    if (!host || host->lobby.running || !host_setup || host_setup->scope() == SetupScope::savegame) return;
    // Stored first, because the lobby information below is built from host_setup. The lobby's name
    // and summary are passed back unchanged.
    host_setup->settings = setup;
    host->set_lobby_info(host->lobby.name, host->lobby.summary,
                         lobby_setup(host_setup->game_settings(), host_setup->scope(), host_setup->level));
    // Also needed for the menu itself: model.setup is refilled from the settings on the next pass
    // and would otherwise fall back to the old rules.
    remember_multiplayer_setup(setup);
}

}  // namespace tavro::app
