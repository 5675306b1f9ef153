#pragma once

// The functions of the table `game` that package scripts call, and the
// argument readers they all share. Arguments are read by position, a position
// past the call counting as absent, and never converted between types: a Lua
// float is no integer, even 3.0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "halvkit/core/result.h"
#include "halvkit/script/value.h"
#include "script/game_scripts.h"

namespace tavro::script {

using Arguments = std::span<const halvkit::script::Value>;
using GameResult = halvkit::core::Result<halvkit::script::Value>;

// The argument at the position when it holds that type; none otherwise.
std::optional<std::int64_t> integer_argument(Arguments arguments, std::size_t position);
const std::string* string_argument(Arguments arguments, std::size_t position);
std::optional<bool> boolean_argument(Arguments arguments, std::size_t position);
// Whether the argument is absent or nil.
bool nil_argument(Arguments arguments, std::size_t position);

// The script error "game.<name>: <text>".
halvkit::core::Error game_error(std::string_view name, std::string_view what);
// The error of a function that changes the game, called outside a tick.
halvkit::core::Error not_running(std::string_view name);

// Whether the number names a player of the World; players are bytes, so a
// 256th seat is none.
bool is_player(const sim::World& world, std::int64_t number);

// The trade ware that the argument names: a ware number, or a content id where
// a bare name is the package's own.
std::optional<std::uint8_t> ware_argument(const sim::World& world, std::string_view package,
                                          Arguments arguments, std::size_t position);

// Reading the game; none of these changes the World.
GameResult game_time(const GameScripts& host, Arguments arguments);
GameResult game_markers(const GameScripts& host, Arguments arguments);
GameResult game_marker(const GameScripts& host, Arguments arguments);
GameResult game_in_marker(const GameScripts& host, Arguments arguments);
GameResult game_players(const GameScripts& host, Arguments arguments);
GameResult game_player(const GameScripts& host, Arguments arguments);
GameResult game_cities(const GameScripts& host, Arguments arguments);
GameResult game_goods(const GameScripts& host, const GameScripts::Package& package, Arguments arguments);
GameResult game_city(const GameScripts& host, Arguments arguments);
GameResult game_ships(const GameScripts& host, Arguments arguments);
GameResult game_relation(const GameScripts& host, Arguments arguments);
GameResult game_units(const GameScripts& host, Arguments arguments);
GameResult game_mission(const GameScripts& host, Arguments arguments);

// Changing the game. Each needs the running Simulation and acts on it at
// once, inside the tick: every peer runs the same scripts on the same events,
// so nothing is queued or sent. Every check comes before any change.
GameResult game_set_peace(GameScripts& host, Arguments arguments);
GameResult game_set_trade(GameScripts& host, Arguments arguments);
GameResult game_build(GameScripts& host, const GameScripts::Package& package, Arguments arguments);
GameResult game_demolish(GameScripts& host, Arguments arguments);
GameResult game_destroy(GameScripts& host, Arguments arguments);
GameResult game_move_ship(GameScripts& host, Arguments arguments);
GameResult game_add_unit(GameScripts& host, const GameScripts::Package& package, Arguments arguments);
GameResult game_add_ship(GameScripts& host, const GameScripts::Package& package, Arguments arguments);
GameResult game_move_unit(GameScripts& host, Arguments arguments);
GameResult game_attack_unit(GameScripts& host, Arguments arguments);
GameResult game_add_money(GameScripts& host, Arguments arguments);
GameResult game_add_goods(GameScripts& host, const GameScripts::Package& package, Arguments arguments);
GameResult game_win(GameScripts& host, Arguments arguments);
GameResult game_defeat(GameScripts& host, Arguments arguments);
GameResult game_set_mission(GameScripts& host, const GameScripts::Package& package, Arguments arguments);

// Posts a message of the message table for the game screen.
GameResult game_message(GameScripts& host, const GameScripts::Package& package, Arguments arguments);

}  // namespace tavro::script
