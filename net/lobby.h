#pragma once

// The lobby of a hosted game as its guests see it: the game's name, its seats
// and its settings.

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::net {

// The UDP port a game is hosted on unless the host picks another.
inline constexpr std::uint16_t kGamePort = 17190;

// One seat: one party of the game.
struct LobbySeat {
    enum class Kind : std::uint8_t {
        Open = 0,      // free for a person
        Person = 1,    // taken by a connected person
        Computer = 2,  // played by the computer
        Blocked = 3,   // closed
        Fixed = 4,     // a party of the loaded game that no person may take
    };

    Kind kind = Kind::Open;
    std::string name;
    bool ready = false;
    std::uint16_t banner = 0;
    // The host's own mark of the person who owns the seat (their player
    // verifier, 0 for none); never sent.
    std::uint64_t owner = 0;
    friend bool operator==(const LobbySeat&, const LobbySeat&) = default;
};

struct Lobby {
    std::string name;
    std::string summary;
    std::vector<LobbySeat> seats;  // in party order
    bool running = false;
    bool join_running = true;
    bool spectators = true;
    bool password = false;
    std::vector<std::uint8_t> setup;     // the host's setup text, opaque here
    std::vector<std::uint16_t> banners;  // the banners persons may choose
    bool computer_takes_over = true;
    bool host_speed = false;
    bool spectator_chat = true;
    bool spectator_speed = false;
    friend bool operator==(const Lobby&, const Lobby&) = default;
};

}  // namespace tavro::net
