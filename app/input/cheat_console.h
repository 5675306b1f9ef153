#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/orders/command.h"

namespace tavro::app {

// The hidden number entry of cheats: typed blind, turned into cheat orders
// that travel like every other order.
struct CheatConsole {
    // What a key press means to the entry.
    enum class Key : std::uint8_t {
        open = 0,
        digit = 1,
        erase = 2,
        close = 3,
        cancel = 4,
        apply = 5,
        eruption = 6,
        money = 7,
        bricks = 8,
        tools = 9,
        wood = 10,
        cannons = 11,
        other = 12,
    };

    // What a cheat aims at: the first selected ship and the tile under the
    // mouse.
    struct Target {
        std::optional<std::uint32_t> ship;
        std::uint32_t x = 0;
        std::uint32_t y = 0;
    };

    struct Result {
        bool taken = false;
        std::optional<sim::CheatOrder> order;
    };

    static constexpr std::size_t kMostDigits = 16;
    // The two codes that change the cheat switch, sent whether cheats are
    // allowed or not.
    static constexpr std::uint32_t kSwitchCode = 9573;
    static constexpr std::uint32_t kLastingCode = 947;

    bool open = false;
    std::string digits;

    Result key(Key kind, char digit, bool allowed, std::uint8_t player, const Target& target);
};

}  // namespace tavro::app
