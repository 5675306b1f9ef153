#pragma once

// What the tests of game screens playing together on loopback share: a LAN
// browser that finds nothing (their joins go by address) and the fixed clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/menus/multiplayer_event.h"
#include "app/menus/multiplayer_menu.h"
#include "halvkit/core/result.h"
#include "halvkit/platform/clock.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/lan.h"
#include "tests/net/free_port.h"

namespace tavro_test::loopback {

class NoGames : public tavro::net::LanBrowser {
public:
    void search(const std::vector<std::string>&) override {}
    void update(std::uint32_t, std::uint32_t) override {}
    const std::vector<tavro::net::FoundGame>& games() const override { return none; }
    std::vector<tavro::net::FoundGame> none;
};

inline halvkit::core::Result<std::unique_ptr<tavro::net::LanBrowser>> open_no_games() {
    return std::unique_ptr<tavro::net::LanBrowser>(std::make_unique<NoGames>());
}

// The fixed clock for one test, handed back to SDL's afterwards.
struct FixedClock {
    explicit FixedClock(unsigned step_ms) { halvkit::platform::use_fixed_clock(step_ms); }
    ~FixedClock() { halvkit::platform::use_fixed_clock(0); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

// Both screens' frames on the fixed clock until `done`, at most `frames` of
// them; whether `done` came.
template <class Side>
bool run_both(Side& host, Side& guest, int frames, const std::function<bool()>& done) {
    for (int frame = 0; frame < frames && !done(); ++frame) {
        halvkit::platform::advance_fixed_clock();
        host.frame();
        guest.frame();
    }
    return done();
}

// The host's lobby of a new endless world for four, opened from its menu on a
// free port (another one when the first was taken meanwhile), kept in `port`.
template <class Side>
bool open_lobby(Side& host, std::uint16_t& port, const std::string& title) {
    for (int attempt = 0; attempt < 3 && !host.viewer->host_session(); ++attempt) {
        port = tavro::net::fixture::free_udp_port();
        tavro::app::MultiplayerEvent hosting;
        hosting.kind = tavro::app::MultiplayerEvent::Kind::host;
        hosting.setup.kind = 0;
        hosting.setup.world_number = 4;
        hosting.setup.players = 4;
        hosting.setup.title = title;
        hosting.setup.port = port;
        host.push(hosting);
        host.frame();
    }
    return host.viewer->host_session() != nullptr;
}

// The first open seat of the lobby a client was sent.
inline std::optional<std::uint8_t> first_open_seat(const tavro::net::ClientSession& client) {
    for (std::size_t i = 0; i < client.lobby.seats.size(); ++i)
        if (client.lobby.seats[i].kind == tavro::net::LobbySeat::Kind::Open)
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

// Once the guest's lobby has come, the guest takes its first open seat and is
// ready; whether the host then sees it there and everyone ready, each wait at
// most `frames` frames.
template <class Side>
bool sit_and_ready(Side& host, Side& guest, int frames) {
    using Kind = tavro::app::MultiplayerEvent::Kind;
    const bool welcomed = run_both(host, guest, frames, [&] {
        const tavro::net::ClientSession* client = guest.viewer->client_session();
        return client && client->welcomed && !client->lobby.seats.empty() &&
               guest.hud().multiplayer_menu->page == tavro::app::MultiplayerMenu::Page::lobby;
    });
    if (!welcomed) return false;
    const std::optional<std::uint8_t> open = first_open_seat(*guest.viewer->client_session());
    if (!open) return false;
    tavro::app::MultiplayerEvent seat;
    seat.kind = Kind::take_seat;
    seat.seat = *open;
    tavro::app::MultiplayerEvent ready;
    ready.kind = Kind::set_ready;
    ready.ready = true;
    guest.push(seat);
    guest.push(ready);
    return run_both(host, guest, frames, [&] {
        const tavro::net::ClientSession* now = guest.viewer->client_session();
        const auto* hosting = host.viewer->host_session();
        return now && now->seat == *open && hosting && hosting->everyone_ready();
    });
}

}  // namespace tavro_test::loopback
