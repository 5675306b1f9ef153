#pragma once

#include <cstdint>

namespace tavro::sim {

// A player's outcome: a win, the end of the game, a defeat, or a conqueror's
// permission for a triumphal arch.
struct GameEvent {
    enum class Kind : std::uint8_t { won = 0, game_over = 1, defeated = 2, arch_allowed = 3 };
    enum class Reason : std::uint8_t {
        none = 0,
        landless = 1,  // no city and no ship left
        bankrupt = 2,
        mission_failed = 3,
        computer_landless = 4,  // a computer or pirate player without city and ship
        by_script = 5,
    };

    Kind kind = Kind::won;
    std::uint8_t player = 255;
    std::uint8_t other = 255;
    Reason reason = Reason::none;
    std::uint16_t message = 0;  // the announcing message of a win or the end of the game

    friend bool operator==(const GameEvent&, const GameEvent&) = default;
};

}  // namespace tavro::sim
