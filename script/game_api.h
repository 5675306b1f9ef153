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

// Posts a message of the message table for the game screen.
GameResult game_message(GameScripts& host, const GameScripts::Package& package, Arguments arguments);

}  // namespace tavro::script
