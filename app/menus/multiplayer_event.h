#pragma once

#include <cstdint>
#include <string>

#include "app/menus/host_setup.h"
#include "net/lobby.h"

namespace tavro::app {

// What the multiplayer menu asks of the game screen, which acts on it once
// per frame; the menu itself never touches the network.
struct MultiplayerEvent {
    enum class Kind : std::uint8_t {
        close = 0,
        refresh = 1,
        join = 2,
        host = 3,
        leave = 4,
        start = 5,
        take_seat = 6,
        set_seat = 7,
        kick = 8,
        kick_member = 9,
        set_ready = 10,
        say = 11,
        set_name = 12,
        set_banner = 13,
        change_settings = 14,
        start_now = 15,
    };

    Kind kind = Kind::close;
    std::string host;  // the host's name or address to join
    std::uint16_t port = net::kGamePort;
    std::string password;  // sent when joining; never logged
    bool watch = false;    // join as a spectator
    HostSetup setup;
    std::uint8_t seat = 255;   // 255: no seat
    std::uint64_t member = 0;  // index into the session's member list
    std::uint8_t seat_kind = 0;
    bool ready = false;
    std::string text;  // chat text or name, Windows-1252
    std::uint16_t banner = 0;
};

}  // namespace tavro::app
