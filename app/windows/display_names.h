#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/orders/command.h"

namespace tavro::sim {
struct World;
struct City;
struct Ship;
struct Player;
}  // namespace tavro::sim

namespace tavro::app {

// The names shown to the players: a given name, else a default one from the
// catalogue. Names are Windows-1252, one byte a character.

// A colour of the lobby by number: twelve by name, any other "Colour <n + 1>".
std::string player_colour_name(std::uint64_t index);
std::string city_name(const sim::City& city);
std::string ship_name(const sim::Ship& ship);
std::string player_name(const sim::Player& player);
// The default name of a player by banner: 0 to 3 and 7 to 14 by colour,
// any other "Player <banner + 1>".
std::string colour_player_name(std::uint16_t banner);
// The same, where banners 0 to 3 take the installation's line of that index
// ("PLAYCOL") when it is not empty.
std::string colour_player_name(std::uint16_t banner, const std::vector<std::string>& playcol);
// Names the extra computer players 7 to 14 of a world that has not run yet
// by their colours, where their banner is their number and they have no name.
void name_more_players(sim::World& world);

// What a rename names: a ship or cart by id, or a city by island and number.
struct NameTarget {
    static constexpr std::uint8_t kShip = 0;
    static constexpr std::uint8_t kCity = 1;
    std::uint8_t kind = kShip;
    std::uint32_t ship = 0;
    std::uint16_t island = 0;
    std::uint8_t city = 0;

    static NameTarget of(const sim::Ship& ship);
    static NameTarget of(const sim::City& city);
    friend bool operator==(const NameTarget&, const NameTarget&) = default;
};

// The stored name of the target, or null when it does not exist.
const std::string* name_of(const sim::World& world, const NameTarget& target);
// Only the owner renames, never player 255, never a sunk ship.
bool can_rename(const sim::World& world, std::uint8_t player, const NameTarget& target);
// The order that renames; its other values are fixed so that its encoded
// form is always the same.
sim::Command rename_command(std::uint8_t player, const NameTarget& target, std::string name);

// Renaming by typing into a panel's name field. At most one edit runs; it
// ends in an order that goes the usual way, so every peer renames at the
// same tick.
class NameEdit {
public:
    static constexpr std::size_t kMaxName = 16;

    std::optional<NameTarget> target;
    std::uint8_t player = 255;
    std::string text;
    std::string old_name;
    bool seen = false;     // a panel showed the edited name this frame
    bool started = false;  // the current press started the edit

    bool active() const { return target.has_value(); }
    // The order of the edit that this start ends, if any.
    std::optional<sim::Command> start(const sim::World& world, std::uint8_t who, const NameTarget& what);
    std::optional<sim::Command> commit();
    // The text under edit with its cursor while `what` is edited, else `name`.
    std::string shown(const NameTarget& what, std::string_view name);
    void type(std::string_view typed);
    // 8 Backspace, 13 Return, 27 Escape.
    std::optional<sim::Command> key(int code);
    void cancel();
    std::optional<sim::Command> end_click();
    std::optional<sim::Command> end_frame(const sim::World& world);
};

}  // namespace tavro::app
