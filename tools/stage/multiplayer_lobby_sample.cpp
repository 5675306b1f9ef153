/*
 * Renders the multiplayer lobby page in several invented situations without any network traffic.
 * draw_lobby_pages sets up one canvas, renderer and banner list, and its draw lambda builds a
 * fresh session, model and menu for each picture, lets a fill callback pose them, lays out the
 * lobby and saves the canvas. The callbacks mostly lean on lobby_fill for seats and members and on
 * lobby_chat for the conversation. Each picture is attempted even when an earlier one failed, and
 * the results are combined into one.
 */
#include "tools/stage/multiplayer_lobby_sample.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/menus/host_setup.h"
#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/files.h"
#include "halvkit/core/png.h"
#include "net/session.h"
#include "render/banner.h"
#include "render/sdl/sdl_ui_renderer.h"
#include "tools/stage/software_canvas.h"
#include "tools/stage/ui_sample.h"
#include "ui/catalogue.h"
#include "ui/font.h"

namespace {

namespace ta = tavro::assets;
namespace tapp = tavro::app;
namespace tn = tavro::net;
namespace tu = tavro::ui;
namespace hc = halvkit::core;

using SeatKind = tn::LobbySeat::Kind;

// A session the pictures fill by hand; it never sends anything.
class LobbyStageSession final : public tn::Session {
public:
    // The base class gets a null first argument and a default configuration. The overrides below
    // do nothing, so the lobby, members and seat written by the fill callbacks stay as they were
    // set.
    LobbyStageSession() : Session(nullptr, tn::SessionConfig{}) {}
    void submit(tavro::sim::Command) override {}
    void update(std::uint32_t, const std::function<bool()>&) override {}
    void say(std::string, std::vector<std::uint8_t>) override {}
};

// Packs a colour as 0x01RRGGBB and drops its alpha: red 255, green 128, blue 0 becomes 0x01FF8000.
// The set bit above red keeps black, 0x01000000, different from plain 0, and the largest result
// still fits a signed 32-bit integer.
std::int32_t lobby_packed(const ta::Rgba& c) {
    return static_cast<std::int32_t>((1u << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
                                     std::uint32_t{c.b});
}

// The game's banners as the HUD hands them to the menu.
std::vector<tapp::MenuBanner> lobby_menu_banners(const ta::Palette& palette) {
    tavro::render::BannerTable table =
        tavro::render::BannerTable::original(nullptr, tavro::render::BannerOptions{});
    // Has to come before the loop, or the banners it adds would be missing from the menu's list.
    table.add_more_players();
    const ta::Rgba panel = palette.colours[28];
    std::vector<tapp::MenuBanner> out;
    for (const tavro::render::Banner& banner : table.banners) {
        // The colour for speech is derived from the banner's own colour but judged against the
        // panel colour behind the text, so both go into the call.
        const tu::Legible speech = tu::legible_on(banner.colour, panel, 4.5);
        out.push_back(tapp::MenuBanner{lobby_packed(banner.colour), banner.id, lobby_packed(speech.colour)});
    }
    return out;
}

// Lines that no player wrote are given an empty name and seat 255 by the callers below.
tapp::ChatLine lobby_chat_line(std::uint64_t number, const char* name, std::uint8_t seat, const char* text) {
    tapp::ChatLine line;
    line.number = number;
    line.name = name;
    line.seat = seat;
    line.text = text;
    return line;
}

// Seats for `players`: the host on seat 0, Bo on 1 (ready), a computer, a
// blocked seat and, for a larger game, more players.
void lobby_fill(LobbyStageSession& session, std::size_t players, std::uint8_t own_seat) {
    tn::Lobby& lobby = session.lobby;
    lobby.name = players > 4 ? "Twelve isles" : "";
    lobby.summary = "A new endless world, level 2";
    // Smaller lobbies ask for four seats and are cut afterwards: 3 players take endless_seats(4)
    // and the resize below drops the last one.
    lobby.seats = players > 4 ? tapp::endless_seats(players) : tapp::endless_seats(4);
    if (players < 4) lobby.seats.resize(players);
    lobby.banners = tapp::player_banners();
    lobby.setup = tapp::lobby_setup(tapp::EndlessSetup::defaults(tapp::SetupScope::multiplayer),
                                    tapp::SetupScope::multiplayer, 2);
    lobby.password = true;
    const char* names[] = {"Hosta", "Bo", "Cyra", "Dag", "Eldrid", "Finn", "Gunnar", "Hild", "Ivar"};
    std::size_t named = 0;
    session.members.clear();
    for (std::size_t s = 0; s < lobby.seats.size(); ++s) {
        tn::LobbySeat& seat = lobby.seats[s];
        // Fixed seats keep the kind endless_seats gave them and get no member.
        if (seat.kind == SeatKind::Fixed) continue;
        // The order of these tests decides each seat. With 3 seats, 0 and 1 are people and 2 is
        // the computer. With 12 seats, none of them Fixed, 2 is the computer, 11 is blocked, and
        // 0, 1, 4, 5, 7, 8 and 10 are people.
        if (s == 2) {
            seat.kind = SeatKind::Computer;
            continue;
        }
        // Requiring s > 2 leaves a lobby of three seats without a blocked one.
        if (s == lobby.seats.size() - 1 && s > 2) {
            seat.kind = SeatKind::Blocked;
            continue;
        }
        // The bound of 9 is the length of names and must change with it. In larger lobbies every
        // third seat is passed over, so some seats stay as endless_seats made them.
        if (named < 9 && (s < 2 || (players > 4 && s % 3 != 0))) {
            seat.kind = SeatKind::Person;
            seat.name = names[named];
            // In a small lobby the person on seat 1 is not ready; in a larger one every person is.
            // The host's picture sets everyone_ready by the same limit of 4 players, so the two
            // have to change together.
            seat.ready = s != 1 || players > 4;
            // The member repeats the seat's index and name, and only seat 0 gets true for the
            // fourth value. Seats and members have to agree, as the page is given both.
            session.members.push_back(tn::Member{static_cast<std::uint8_t>(s), seat.name, 0, s == 0, 100});
            ++named;
        }
    }
    // A spectator belongs to no seat, so she is added after the seat holders and appears only
    // among the members.
    session.members.push_back(tn::Member{tn::kNoSeat, "Wanda", 0, false, 100});
    session.seat = own_seat;
}

// Covers the different kinds of line: notices without a speaker, a short and a long message, and a
// private one. The numbers rise from 1 in the order of the list.
void lobby_chat(tapp::MultiplayerModel& model) {
    model.chat.push_back(lobby_chat_line(1, "", 255, "Bo joined the game."));
    model.chat.push_back(lobby_chat_line(2, "Hosta", 0, "Welcome! We start once everyone is ready."));
    model.chat.push_back(
        lobby_chat_line(3, "Bo", 1,
                        "Thanks. I will take the blue banner if nobody minds; the red one is "
                        "yours anyway, and green looks good on the computer."));
    tapp::ChatLine secret = lobby_chat_line(4, "Bo", 1, "Shall we trade cloth for tools early on?");
    secret.private_line = true;
    secret.to = "to you";
    model.chat.push_back(secret);
    model.chat.push_back(lobby_chat_line(5, "", 255, "Wanda is watching."));
}

// The file name is appended to the output folder and what ends up in the printed line. Both point
// at string literals, so nothing has to be freed.
struct LobbyPicture {
    const char* file;
    const char* what;
};

}  // namespace

bool draw_lobby_pages(const ta::GameDirectory& directory, const std::filesystem::path& folder) {
    const auto palette = interface_palette(directory);
    if (!palette) return false;
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    // The language is program-wide state, so it is set before any text is drawn; otherwise the
    // pictures would depend on what ran earlier.
    tu::set_language("en", {}, {});
    SoftwareCanvas canvas;
    if (!canvas.open(kWidth, kHeight)) return false;
    tavro::render::SdlUiRenderer ui(canvas.renderer, directory, palette.value(), tu::ArtSize::art1024, true);
    const tu::Fonts fonts = ui.fonts(1.0);
    const std::vector<tapp::MenuBanner> banners = lobby_menu_banners(palette.value());

    // Session, model and menu are created anew in each call, so nothing one fill callback sets can
    // leak into the next picture. Only the canvas, renderer, fonts and banners are shared, which
    // is why the canvas is cleared first.
    const auto draw =
        [&](const LobbyPicture& picture,
            const std::function<void(tapp::MultiplayerMenu&, tapp::MultiplayerModel&, LobbyStageSession&)>&
                fill) {
            SDL_SetRenderDrawColor(canvas.renderer, 36, 40, 48, 255);
            SDL_RenderClear(canvas.renderer);
            LobbyStageSession session;
            tapp::MultiplayerModel model;
            // The model only points at the local session, so the session has to live until the
            // page has been laid out and drawn.
            model.session = &session;
            model.port = 17190;
            tapp::MultiplayerMenu menu(menu_style(palette.value()));
            menu.banners = banners;
            menu.fallback_colour = tu::nearest_colour(palette.value(), 128, 128, 128);
            menu.show_lobby();
            menu.page = tapp::MultiplayerMenu::Page::lobby;
            // Runs after the defaults above and before the layout, so a callback can override any
            // of them and the layout sees the result.
            fill(menu, model, session);
            menu.chat_font = menu.form.font(fonts);
            menu.form.clear();
            // The panel has to be added after the clear, which would remove it. It leaves 16
            // pixels at each edge: 1024 - 16 - 992 = 16 and 768 - 16 - 736 = 16.
            menu.form.panel(tu::Rect{16, 16, 992, 736});
            menu.layout_lobby(model);
            ui.draw(menu.form.draw(fonts), 0, 0, 1.0);
            ui.next_frame();
            const auto png = folder / picture.file;
            auto written = hc::write_png_rgba(png, kWidth, kHeight, canvas.pixels());
            if (!written.ok()) {
                std::fprintf(stderr, "tavrolan-stage: %s\n", written.error().message.c_str());
                return false;
            }
            std::printf("The multiplayer lobby page, %s: %s\n", picture.what, hc::path_to_utf8(png).c_str());
            return true;
        };

    bool ok = true;
    for (const std::size_t players : {std::size_t{3}, std::size_t{12}}) {
        const bool small = players == 3;
        // The call to draw stands left of && so that it runs even when ok is already false.
        // Swapping the operands would skip the remaining pictures after the first failure.
        ok = draw({small ? "lobby-host-3.png" : "lobby-host-12.png",
                   small ? "the host's with 3 seats" : "the host's with 12 seats"},
                  [players](tapp::MultiplayerMenu&, tapp::MultiplayerModel& model,
                            LobbyStageSession& session) {
                      lobby_fill(session, players, 0);
                      model.hosting = true;
                      model.everyone_ready = players > 4;
                      lobby_chat(model);
                  }) &&
             ok;
        ok = draw({small ? "lobby-client-3.png" : "lobby-client-12.png",
                   small ? "a client's with 3 seats" : "a client's with 12 seats"},
                  [players](tapp::MultiplayerMenu& menu, tapp::MultiplayerModel& model,
                            LobbyStageSession& session) {
                      // The client looks out from seat 1, Bo's, and hosting keeps its default.
                      lobby_fill(session, players, 1);
                      lobby_chat(model);
                      menu.ready = true;
                  }) &&
             ok;
    }
    ok = draw({"lobby-banners.png", "the host choosing the banner of its seat"},
              [](tapp::MultiplayerMenu& menu, tapp::MultiplayerModel& model, LobbyStageSession& session) {
                  lobby_fill(session, 3, 0);
                  model.hosting = true;
                  lobby_chat(model);
                  menu.banner_open = true;
                  // Seat 0 is the host's own seat, the one passed to lobby_fill above.
                  menu.banner_seat = 0;
              }) &&
         ok;
    ok = draw({"lobby-loading.png", "a client's start list while it receives the game"},
              [](tapp::MultiplayerMenu&, tapp::MultiplayerModel& model, LobbyStageSession& session) {
                  lobby_fill(session, 12, 1);
                  // Set after lobby_fill so that the members whose progress is filled in below
                  // already exist.
                  session.lobby.running = true;
                  session.starting = true;
                  const std::uint8_t percents[] = {100, 0, 100, 35, 0, 100, 80, 100, 0, 100};
                  for (std::size_t i = 0; i < session.members.size(); ++i) {
                      // The remainder keeps the index inside the ten values however many members
                      // there are. Members 0 and 5 get state 0 and both have 100 percent.
                      session.members[i].percent = percents[i % 10];
                      session.members[i].state = i == 0 || i == 5 ? 0 : 1;
                  }
                  model.join_stage = 2;
                  // 5 MiB of 12 MiB, so a progress display has roughly 42 percent to show.
                  model.received_bytes = 5u << 20;
                  model.total_bytes = 12u << 20;
                  lobby_chat(model);
              }) &&
         ok;
    return ok;
}
