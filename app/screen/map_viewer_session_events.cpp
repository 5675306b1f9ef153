// What the running session tells the player: the frame's events as chat and
// session lines, notices and menu pages; the chat window's side; the
// computer's take-overs; the offer to fetch missing packages from the host
// and the packages that arrive.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "app/screen/map_viewer.h"
#include "app/startup/data_folder.h"
#include "app/windows/chat_window.h"
#include "assets/received_packages.h"
#include "halvkit/core/text_encoding.h"
#include "halvkit/platform/clock.h"

namespace tavro::app {

namespace {

using SessionEventKind = net::SessionEvent::Kind;

// What the frame's events leave for the end of the frame.
struct SessionEnding {
    bool ended = false;
    // Shown when the session is left, or kept with a package offer for the case that the player
    // says no.
    std::string text;
    // Stays false when there is an offer. It is what allows a move to another host at the end of
    // apply_session_events.
    bool connection_ended = false;
    // A refusal for missing packages that the host can send.
    struct PackageOffer {
        std::vector<assets::ContentPackage> packages;
        std::uint64_t bytes = 0;
    };
    std::optional<PackageOffer> offer;
};

ChatHistory* session_history(Hud* hud) {
    return hud && hud->multiplayer_model ? &hud->multiplayer_model->chat : nullptr;
}

// A line about a seat names the seat by its number when the name is empty.
std::string named_or_seat(const net::SessionEvent& event) {
    return event.name.empty() ? std::to_string(event.seat) : event.name;
}

// An empty argument picks the form of mp_text that has nothing to fill in.
std::string session_text(MpText key, std::string_view argument) {
    return argument.empty() ? mp_text(key) : mp_text(key, argument);
}

void log_welcome(std::uint8_t seat) {
    if (seat == net::kNoSeat) {
        std::fputs("multiplayer: in as spectator\n", stderr);
    } else {
        std::fprintf(stderr, "multiplayer: in as player %u\n", static_cast<unsigned>(seat));
    }
}

// Logs the ending but only collects what follows from it. Acting at once could end the session
// while later events of the same frame still need it.
void note_ending(const net::SessionEvent& event, bool asked_for_download, SessionEnding& ending) {
    const bool refused = event.end == net::EndReason::Refused;
    std::fprintf(stderr, "multiplayer: %s\n",
                 refused ? net::describe(event.refusal) : net::describe(event.end));
    ending.ended = true;
    ending.text = refused ? mp_text(event.refusal, event.packages) : mp_text(event.end);
    // A join that asked for the packages already is refused for good.
    if (refused && event.refusal == net::RefuseReason::MissingPackages && event.bytes > 0 &&
        !asked_for_download) {
        // An offer takes a refusal for missing packages, a size above 0 and a join that had not
        // asked for them. With 0 bytes there is nothing to fetch, and the ending stays a plain
        // refusal.
        ending.offer = SessionEnding::PackageOffer{event.packages, event.bytes};
    } else {
        ending.connection_ended = event.end == net::EndReason::ConnectionEnded;
    }
}

}  // namespace

// Makes two texts from one key, mp_text's for the player and mp_log's for stderr.
void MapViewer::session_line(MpText key, std::string_view argument, std::uint8_t seat) {
    session_line(session_text(key, argument), mp_log(key, argument), seat);
}

void MapViewer::session_line(std::string text, std::string_view log, std::uint8_t seat) {
    // A string_view need not end in a zero byte, so its length is passed along.
    if (!log.empty()) std::fprintf(stderr, "multiplayer: %.*s\n", static_cast<int>(log.size()), log.data());
    ChatHistory* history = session_history(hud.get());
    // Without a HUD or its model the line goes to the log alone.
    if (history == nullptr) return;
    ChatLine line;
    line.text = std::move(text);
    line.seat = seat;
    line.time_ms = halvkit::platform::ticks_ms();
    add_chat_line(history, std::move(line), false);
}

void MapViewer::chat_line(const net::SessionEvent& event) {
    ChatLine line;
    line.name = event.name;
    line.text = event.text;
    line.seat = event.seat;
    line.time_ms = halvkit::platform::ticks_ms();
    if (!event.to_all) {
        line.private_line = true;
        const std::uint8_t local = net_session ? net_session->seat : net::kNoSeat;
        // Words the recipients as this player sees them. For local seat 2, its own line to 0 and 3
        // names both; a line from 0 to 2 and 3 drops seat 2 and reads as to you and seat 3; a line
        // from 0 to 2 alone is simply to you.
        if (event.seat == local) {
            line.to = mp_text(MpText::chat_to, seat_names(event.to));
        } else {
            std::vector<std::uint8_t> others = event.to;
            std::erase(others, local);
            line.to = others.empty() ? mp_text(MpText::chat_to_you)
                                     : mp_text(MpText::chat_to_you_and, seat_names(others));
        }
    }
    add_chat_line(session_history(hud.get()), std::move(line), true);
    if (!event.missed.empty()) session_line(MpText::chat_missed, seat_names(event.missed), net::kNoSeat);
}

// Finds take-overs by comparison with the kinds seen at the last call: human then, computer now.
// If the number of players differs, as on the first call of a session, entries cannot be matched,
// so the kinds are only recorded.
void MapViewer::announce_take_overs() {
    if (!state) return;
    const std::vector<sim::Player>& players = state->world.players;
    if (seen_player_kinds.size() == players.size()) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (seen_player_kinds[i] != static_cast<std::uint8_t>(sim::PlayerKind::human) ||
                players[i].kind != sim::PlayerKind::computer)
                continue;
            // Narrowed to a byte only below kNoSeat, since a larger index would wrap round to some
            // other player's seat.
            const std::uint8_t seat = i < net::kNoSeat ? static_cast<std::uint8_t>(i) : net::kNoSeat;
            session_line(MpText::computer_took_over,
                         players[i].name.empty() ? std::to_string(i) : players[i].name, seat);
        }
    }
    // Recorded after the comparison, so a take-over is announced once and not again in the next
    // frame.
    seen_player_kinds.resize(players.size());
    for (std::size_t i = 0; i < players.size(); ++i)
        seen_player_kinds[i] = static_cast<std::uint8_t>(players[i].kind);
}

void MapViewer::apply_session_events() {
    if (!net_session) return;
    // The events are held in a local list, so they stay valid whatever a handler does to the
    // session. An ending is acted on only after the loop.
    const std::vector<net::SessionEvent> events = net_session->take_events();
    SessionEnding ending;
    for (const net::SessionEvent& event : events) {
        switch (event.kind) {
            case SessionEventKind::Welcomed:
                log_welcome(event.seat);
                // Keeps the seat and token so that join_game can ask for the same place again. A
                // spectator's welcome brings no seat and leaves an earlier entry alone.
                if (const net::ClientSession* client = client_session(); client && event.seat != net::kNoSeat)
                    rejoin = RejoinSeat{last_host, last_port, event.seat, client->token};
                // Only a menu still on the connecting page moves on, so a welcome does not pull
                // the player away from another page.
                if (hud && hud->multiplayer_shown() && hud->multiplayer_menu &&
                    hud->multiplayer_menu->page == MultiplayerMenu::Page::connecting)
                    hud->multiplayer_menu->show_lobby();
                break;
            case SessionEventKind::Loaded:
                // From here on there is a game from the host worth keeping if the connection ends,
                // and the chat may be offered.
                loaded_from_host = true;
                if (migrating) {
                    // A load during a migration means that the next host's game is in place. The
                    // mark is cleared so that a later ending is not taken for a failed move.
                    migrating = false;
                    session_line(MpText::host_moved, new_host_name, net::kNoSeat);
                    presenter.notify(session_text(MpText::host_moved, new_host_name), {},
                                     halvkit::platform::ticks_ms());
                }
                std::fprintf(stderr, "multiplayer: game from the host loaded at frame %llu\n",
                             static_cast<unsigned long long>(event.frame));
                // A lobby's game that starts for everyone leaves the menu on Begins.
                if (net_session && !net_session->starting) close_lobby();
                break;
            case SessionEventKind::Joined:
                session_line(MpText::player_joined, named_or_seat(event), event.seat);
                break;
            case SessionEventKind::Left:
                session_line(MpText::player_left, named_or_seat(event), event.seat);
                break;
            case SessionEventKind::Lagging:
                session_line(MpText::lagging, named_or_seat(event), event.seat);
                break;
            case SessionEventKind::Diverged:
                std::fprintf(stderr, "multiplayer: player %u diverged after frame %llu\n",
                             static_cast<unsigned>(event.seat), static_cast<unsigned long long>(event.frame));
                session_line(MpText::desync, named_or_seat(event), event.seat);
                break;
            case SessionEventKind::Ended:
                note_ending(event, last_download, ending);
                break;
            case SessionEventKind::LobbyChanged:
                // The menu reads the lobby from the session itself.
                break;
            case SessionEventKind::Chat:
                chat_line(event);
                break;
            case SessionEventKind::Dropped:
                session_line(MpText::dropped, std::to_string(event.count), event.seat);
                break;
            case SessionEventKind::Reconnecting:
                session_line(MpText::reconnecting, {}, net::kNoSeat);
                break;
            case SessionEventKind::SpeedRefused:
                session_line(MpText::speed_refused, {}, net::kNoSeat);
                break;
            case SessionEventKind::PackageInstalled:
                // The label is UTF-8 and the session's texts are Windows-1252, so it is converted
                // before it goes into the line.
                if (!event.packages.empty())
                    session_line(MpText::package_kept,
                                 halvkit::core::utf8_to_cp1252(assets::package_label(event.packages.front())),
                                 net::kNoSeat);
                break;
            case SessionEventKind::Begins:
                std::fputs("multiplayer: everyone has the game, it begins\n", stderr);
                // A client that has not loaded its game yet keeps the menu open here. The host
                // gets no game from elsewhere, so loaded_from_host says nothing about it and it is
                // tested by its session.
                if (loaded_from_host || host_session()) close_lobby();
                break;
        }
    }
    if (!ending.ended) return;
    // With the multiplayer page open the ending is shown there, and neither a move to another host
    // nor a save is tried.
    if (hud && hud->multiplayer_shown()) {
        if (ending.offer) {
            offer_packages(ending.offer->packages, ending.offer->bytes, std::move(ending.text));
        } else {
            leave_session(std::move(ending.text));
        }
        return;
    }
    // The move to the next host failed: the game is kept here.
    if (migrating) {
        migrating = false;
        save_after_host_left();
        return;
    }
    // Only a lost connection with the host's game loaded leads to migrate, and the game is saved
    // when that returns false. After other endings the ended session stays until join_game or
    // end_finished_session clears it.
    if (ending.connection_ended && loaded_from_host && !migrate()) save_after_host_left();
}

void MapViewer::update_chat() {
    if (!hud) return;
    const net::Session* session = net_session.get();
    // A client must have loaded the host's game before it may chat, while the host needs only a
    // running lobby game.
    const bool offered = session && session->lobby.running && (host_session() || loaded_from_host);
    ChatModel model;
    model.in_session = offered;
    if (offered) {
        const std::uint8_t own = session->seat;
        // A spectator may write if the lobby allows it, but has no seat and so gets an empty list
        // of partners.
        model.can_write = own != net::kNoSeat || session->lobby.spectator_chat;
        if (own != net::kNoSeat) {
            const std::vector<net::LobbySeat>& seats = session->lobby.seats;
            // Lists the other people only: with own seat 1 and a computer on seat 2 of four, seats
            // 0 and 3 remain if people hold them. The bound at kNoSeat keeps the cast to a byte
            // exact.
            for (std::size_t i = 0; i < seats.size() && i < net::kNoSeat; ++i) {
                if (i == own || seats[i].kind != net::LobbySeat::Kind::Person) continue;
                model.partners.push_back(
                    ChatPartner{static_cast<std::uint8_t>(i), seats[i].name, seats[i].banner});
            }
        }
    }
    hud->chat_model = std::move(model);
    if (!offered && hud->chat_window) hud->chat_window->is_open = false;
    // Taken out of the HUD before the session is tested, so lines written without one are dropped
    // and do not turn up in a later session.
    std::vector<ChatSay> says = std::exchange(hud->chat_says, {});
    if (!net_session) return;
    for (ChatSay& say : says) net_session->say(std::move(say.text), std::move(say.recipients));
}

void MapViewer::offer_packages(std::span<const assets::ContentPackage> packages, std::uint64_t bytes,
                               std::string refusal) {
    const std::string question = mp_package_offer(packages, bytes);
    end_session();
    // Holds all that is needed to repeat the join, and the refusal's text for a no.
    // answer_package_offer takes it from here once the player has answered.
    pending_package_join = PackageJoin{last_host, last_port, last_password, std::move(refusal), last_watch};
    if (hud) hud->ask(question);
}

// Logs the message as it is and returns it in Windows-1252 for the menu. Each call writes a log
// line, so it should be called once for an error.
std::string MapViewer::session_error_text(const halvkit::core::Error& error) {
    std::fprintf(stderr, "multiplayer: %s\n", error.message.c_str());
    return halvkit::core::utf8_to_cp1252(error.message);
}

void MapViewer::answer_package_offer(bool yes) {
    if (!pending_package_join) return;
    // Moved out and cleared before the join is tried, so that a second answer finds nothing and an
    // offer made later is not wiped here.
    const PackageJoin join = std::move(*pending_package_join);
    pending_package_join.reset();
    if (!yes) {
        leave_session(join.refusal);
        return;
    }
    // Repeats the join with download set. join_game stores that in last_download, so another
    // refusal for missing packages ends the matter instead of raising the same question again.
    const auto joined = join_game(join.host, join.port, join.password, true, join.watch);
    if (!joined.ok()) leave_session(mp_text(MpText::cannot_connect, session_error_text(joined.error())));
}

bool MapViewer::install_package(const assets::ContentPackage& package,
                                std::span<const assets::PackageFile> files) {
    // The package is stored on disk before any list changes, so a failed store leaves the known
    // packages and their rules as they were.
    auto stored = assets::store_package(data_folder() / "mods-cache", package, files);
    if (!stored.ok()) {
        std::fprintf(stderr, "mods: %s\n", stored.error().message.c_str());
        return false;
    }
    std::fprintf(stderr, "mods: received %s\n", assets::package_label(package).c_str());
    // The same package received again stays once, as the newest.
    const auto same = [&package](const assets::ModPackage& known) {
        // All three must match, so a package with the same id but another version or hash stays in
        // the lists.
        return known.id == package.id && known.version == package.version && known.hash == package.hash;
    };
    std::erase_if(active_packages, same);
    std::erase_if(cached_packages, same);
    cached_packages.push_back(std::move(stored).value());
    // stored has been moved from, so the package is taken from its new place in the list.
    use_received_rules(cached_packages.back());
    return true;
}

// Adds the rules of cached packages that the host's game names and that are not in force yet. True
// tells the caller that the tables have changed and the game must be read again.
bool MapViewer::use_cached_rules(std::span<const assets::ContentPackage> named) {
    // A package received for an earlier game is in the Hello's list, so the
    // host does not send it again: the game is read and played with its
    // rules all the same.
    const std::vector<assets::ModPackage> ruling = rule_packages();
    // Unlike the test in install_package, this one leaves out the version: the same id and hash
    // are enough.
    const auto alike = [](const assets::ModPackage& have, const assets::ContentPackage& wanted) {
        return have.id == wanted.id && have.hash == wanted.hash;
    };
    bool used = false;
    for (const assets::ContentPackage& wanted : named) {
        const auto is_wanted = [&](const assets::ModPackage& have) { return alike(have, wanted); };
        if (std::any_of(ruling.begin(), ruling.end(), is_wanted)) continue;
        const auto cached = std::find_if(cached_packages.begin(), cached_packages.end(), is_wanted);
        // A package that is not in the cache is passed over without an error here; reading the
        // game shows whether it can be loaded all the same.
        if (cached == cached_packages.end()) continue;
        std::fprintf(stderr, "mods: %s from the cache for the host's game\n",
                     assets::package_label(wanted).c_str());
        // Keeps one package for each id: if the list holds an id with another hash, the wanted one
        // takes its place.
        std::erase_if(session_packages, [&](const assets::ModPackage& kept) { return kept.id == wanted.id; });
        session_packages.push_back(*cached);
        used = true;
    }
    // Staged once for all the packages added, and not at all when nothing changed.
    if (used) stage_package_rules();
    return used;
}

void MapViewer::use_received_rules(const assets::ModPackage& package) {
    // The host's game comes after its packages and is read with the tables
    // their rules make; no loading thread reads the tables before that.
    std::erase_if(session_packages, [&](const assets::ModPackage& kept) { return kept.id == package.id; });
    // package must not refer to an element of session_packages, because the erase above could move
    // or destroy it. install_package passes one from cached_packages.
    session_packages.push_back(package);
    stage_package_rules();
}

}  // namespace tavro::app
