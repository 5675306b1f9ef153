/*
 * Answers scripts' questions about the running world and hands their messages to the host. The
 * game_* functions that take arguments read them by position with the shared readers, look things
 * up in host.world(), and build the reply from plain values and tables. Those tables hold copies,
 * so a reply doesn't follow later changes of the world. A wrong argument type ends in an error
 * built by game_error, while a player, city or marker that doesn't exist gives nil or, for a
 * yes-or-no question, false. Only game_message takes the host as non-const.
 */
#include "script/game_api.h"

#include <cstdio>
#include <numeric>
#include <utility>
#include <vector>

#include "halvkit/core/text_encoding.h"
#include "sim/forces/military.h"
#include "sim/world/world.h"

namespace tavro::script {

namespace hc = halvkit::core;
namespace hs = halvkit::script;
using hs::Value;

namespace {

using Entries = std::vector<std::pair<std::string, Value>>;

// Widens each integer field to 64 bits first, so that bytes and larger fields alike are held as
// the std::int64_t that integer_argument looks for when a script passes the value back.
Value integer_value(std::int64_t value) {
    return Value(value);
}

Value string_value(std::string value) {
    return Value(std::move(value));
}

// Owner 255 means nobody and becomes nil, so scripts never see the number 255 as an owner.
Value owner_value(std::uint8_t owner) {
    return owner == 255 ? Value() : integer_value(owner);
}

// A table with names only; sequence() below makes the one with a list only. An empty list still
// gives a table, not nil, so a listing without matches can be walked like any other.
Value record(Entries named) {
    return hs::make_table(std::move(named), {});
}

Value sequence(std::vector<Value> list) {
    return hs::make_table({}, std::move(list));
}

// The 64-bit start value sets the type std::accumulate adds in. With a plain 0 the sum would be
// kept in an int.
std::int64_t residents_of(const sim::City& city) {
    return static_cast<std::int64_t>(
        std::accumulate(city.residents.begin(), city.residents.end(), std::uint64_t{0}));
}

// --- time, markers and players ---------------------------------------------------------

Value marker_table(const sim::ScenarioMarker& m) {
    // Only kind 0 is a point; every other kind is reported as an area.
    return record({{"name", string_value(m.name)},
                   {"shape", string_value(m.kind == 0 ? "point" : "area")},
                   {"x", integer_value(m.x)},
                   {"y", integer_value(m.y)},
                   {"width", integer_value(m.width)},
                   {"height", integer_value(m.height)}});
}

// Names must match exactly, and the first marker wins when two share a name. The pointer leads
// into world.markers, so it is good only while that vector is left unchanged.
const sim::ScenarioMarker* find_marker(const sim::World& world, std::string_view name) {
    for (const sim::ScenarioMarker& m : world.markers) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

// Compared as signed 64-bit values, so a negative tile is never inside.
bool tile_in(const sim::ScenarioMarker& m, std::int64_t x, std::int64_t y) {
    // The right and bottom edges are outside: with x 10 and width 3, tiles 10, 11 and 12 are in
    // and 13 is not. A marker of width or height 0 therefore contains no tile.
    const std::int64_t left = m.x, top = m.y;
    return x >= left && y >= top && x < left + std::int64_t{m.width} && y < top + std::int64_t{m.height};
}

std::string_view role_of(sim::PlayerKind kind) {
    switch (kind) {
        case sim::PlayerKind::human:
            return "human";
        case sim::PlayerKind::computer:
            return "computer";
        default:
            return "neutral";
    }
}

// The first faction stands in for an index beyond the list; an empty list
// names none.
Value faction_of(const sim::World& world, const sim::Player& player) {
    if (world.factions.empty()) return Value();
    const std::size_t index = player.faction < world.factions.size() ? player.faction : 0;
    return string_value(world.factions[index].id);
}

// Walks all cities on each call, since no total is read from the player. A player without cities
// gets 0.
std::int64_t inhabitants_of(const sim::World& world, std::size_t player) {
    std::uint64_t sum = 0;
    for (const sim::City& city : world.cities) {
        if (city.owner == player) sum += static_cast<std::uint64_t>(residents_of(city));
    }
    return static_cast<std::int64_t>(sum);
}

// Indexes the players without a check, so the caller must have tested the number first, as
// game_player does with is_player. Names are held in code page 1252 and leave as UTF-8.
Value player_table(const sim::World& world, std::size_t number_asked) {
    const sim::Player& p = world.players[number_asked];
    return record({{"id", integer_value(static_cast<std::int64_t>(number_asked))},
                   {"name", string_value(hc::cp1252_to_utf8(p.name))},
                   {"role", string_value(std::string(role_of(p.kind)))},
                   {"faction", faction_of(world, p)},
                   {"money", integer_value(p.gold)},
                   {"inhabitants", integer_value(inhabitants_of(world, number_asked))},
                   {"playing", Value(p.state == sim::PlayerState::active)},
                   {"won", Value(p.won != 0)}});
}

// --- cities, goods, ships and relations -------------------------------------------------

Entries city_summary(const sim::City& city) {
    return {{"island", integer_value(city.island)},
            {"city", integer_value(city.number)},
            {"name", string_value(hc::cp1252_to_utf8(city.name))},
            {"player", owner_value(city.owner)}};
}

Value ship_record(const sim::Ship& ship) {
    return record({{"id", integer_value(ship.id)},
                   {"name", string_value(hc::cp1252_to_utf8(ship.name))},
                   {"player", owner_value(ship.owner)},
                   {"figure", integer_value(ship.figure)},
                   {"x", integer_value(ship.x)},
                   {"y", integer_value(ship.y)},
                   {"cannons", integer_value(ship.cannons)},
                   {"trader", Value(ship.free_trader != 0)}});
}

// A land unit as scripts see it: its tile, rounded toward zero, and its
// health in whole points.
Value unit_record(const sim::Soldier& unit) {
    // Health is stored in 32nds of a point and the shift drops the fraction: 79 is shown as 2.
    // Island 0xFFFF stands for no island and becomes nil.
    return record({{"id", integer_value(unit.id)},
                   {"player", owner_value(unit.owner)},
                   {"figure", integer_value(unit.figure)},
                   {"x", integer_value(unit.x / sim::World::kFinePerCell)},
                   {"y", integer_value(unit.y / sim::World::kFinePerCell)},
                   {"island", unit.island == 0xFFFF ? Value() : integer_value(unit.island)},
                   {"health", integer_value(unit.health >> 5)}});
}

// Values outside 1 to 3 all read as "none".
std::string treaty_text(std::uint8_t state) {
    switch (state) {
        case 1:
            return "offered";
        case 2:
            return "received";
        case 3:
            return "signed";
        default:
            return "none";
    }
}

// The player filter of a listing: none when the call passes no player or
// nil; an error for any other type.
struct Filter {
    bool on = false;
    std::int64_t player = 0;
    // The owner is widened rather than the player narrowed. Asking for player 300 thus matches
    // nothing, where a cast to a byte would have made it 44.
    bool matches(std::uint8_t owner) const { return !on || player == std::int64_t{owner}; }
};

// Two kinds of empty must be kept apart here: a Filter with `on` false lets every owner through,
// while no Filter at all means a wrong type, which the callers turn into an error. The number
// isn't checked against the players, so an unknown one just gives an empty list.
std::optional<Filter> player_filter(Arguments arguments) {
    if (nil_argument(arguments, 0)) return Filter{};
    if (auto player = integer_argument(arguments, 0)) return Filter{true, *player};
    return std::nullopt;
}

// The island and city when both are integers in range.
std::optional<std::pair<std::uint16_t, std::uint8_t>> city_place(std::int64_t island, std::int64_t city) {
    // The range is tested before the casts, because island 65536 would otherwise wrap to 0 and
    // name a different city.
    if (island < 0 || island > 65535 || city < 0 || city > 255) return std::nullopt;
    return std::pair{static_cast<std::uint16_t>(island), static_cast<std::uint8_t>(city)};
}

// --- messages --------------------------------------------------------------------------

std::string placeholder_text(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const double* d = std::get_if<double>(&value)) {
        char buffer[64];
        // Up to 14 significant digits without trailing zeros, so 2.5 gives "2.5" and a double of
        // 2.0 gives "2". The longest such text fits the buffer easily.
        std::snprintf(buffer, sizeof buffer, "%.14g", *d);
        return buffer;
    }
    if (const std::string* s = std::get_if<std::string>(&value)) return *s;
    // Nil and tables have no text of their own and fill the placeholder with nothing.
    return {};
}

// A player the message is for or about: absent or nil is everybody or nobody.
std::optional<std::uint8_t> message_player(const sim::World& world, Arguments arguments,
                                           std::size_t position) {
    if (nil_argument(arguments, position)) return std::uint8_t{255};
    const auto player = integer_argument(arguments, position);
    if (!player || !is_player(world, *player) || *player > 254) return std::nullopt;
    return static_cast<std::uint8_t>(*player);
}

}  // namespace

// --- the argument readers ------------------------------------------------------------

std::optional<std::int64_t> integer_argument(Arguments arguments, std::size_t position) {
    if (position >= arguments.size()) return std::nullopt;
    if (const std::int64_t* value = std::get_if<std::int64_t>(&arguments[position])) return *value;
    return std::nullopt;
}

// Points at the string inside the argument instead of copying it, so the result must not be kept
// longer than the arguments.
const std::string* string_argument(Arguments arguments, std::size_t position) {
    return position < arguments.size() ? std::get_if<std::string>(&arguments[position]) : nullptr;
}

// Test the optional before its content: one holding false is still a value that was passed.
std::optional<bool> boolean_argument(Arguments arguments, std::size_t position) {
    if (position >= arguments.size()) return std::nullopt;
    if (const bool* value = std::get_if<bool>(&arguments[position])) return *value;
    return std::nullopt;
}

// A position past the end counts as nil, which lets scripts leave out trailing arguments.
bool nil_argument(Arguments arguments, std::size_t position) {
    return position >= arguments.size() || std::holds_alternative<std::monostate>(arguments[position]);
}

// Gives texts such as "game.marker: the marker's name must be a string", so `name` is passed
// without the "game." in front.
hc::Error game_error(std::string_view name, std::string_view what) {
    std::string message = "game.";
    message.append(name).append(": ").append(what);
    return hc::Error{hc::ErrorKind::script, std::move(message)};
}

hc::Error not_running(std::string_view name) {
    return game_error(name, "only while the game runs, not at the top level");
}

// The upper limit of 255 holds even with more players in the world, so a number that passes can be
// cast to a byte without loss.
bool is_player(const sim::World& world, std::int64_t number) {
    return number >= 0 && number < static_cast<std::int64_t>(world.players.size()) && number <= 255;
}

// Takes a good by number or by id. An id with a colon is looked up as it stands; one without gets
// the calling package in front, so "wool" from package "farm" is looked up as "farm:wool".
std::optional<std::uint8_t> ware_argument(const sim::World& world, std::string_view package,
                                          Arguments arguments, std::size_t position) {
    std::optional<std::uint8_t> ware;
    if (const auto n = integer_argument(arguments, position)) {
        // A number outside a byte leaves the good empty instead of wrapping: 256 is no good, not
        // good 0.
        if (*n >= 0 && *n <= 255) ware = static_cast<std::uint8_t>(*n);
    } else if (const std::string* id = string_argument(arguments, position)) {
        if (id->find(':') != std::string::npos) {
            ware = assets::ware_of(world.goods, *id);
        } else {
            ware = assets::ware_of(world.goods, std::string(package) + ":" + *id);
        }
    }
    // Applies to both ways of naming a good, so a number can't reach one that isn't traded either.
    if (ware && !world.goods.is_trade(*ware)) return std::nullopt;
    return ware;
}

// --- time, markers and players ---------------------------------------------------------

GameResult game_time(const GameScripts& host, Arguments) {
    // Whole seconds, with the rest cut off: 1999 ms is 1.
    return integer_value(static_cast<std::int64_t>(host.world().time_ms / 1000));
}

GameResult game_markers(const GameScripts& host, Arguments) {
    std::vector<Value> list;
    list.reserve(host.world().markers.size());
    for (const sim::ScenarioMarker& m : host.world().markers) list.push_back(marker_table(m));
    return sequence(std::move(list));
}

GameResult game_marker(const GameScripts& host, Arguments arguments) {
    const std::string* name = string_argument(arguments, 0);
    if (name == nullptr) return game_error("marker", "the marker's name must be a string");
    const sim::ScenarioMarker* m = find_marker(host.world(), *name);
    // An unknown name is nil and not an error, so a script can ask whether a marker exists.
    return m ? marker_table(*m) : Value();
}

GameResult game_in_marker(const GameScripts& host, Arguments arguments) {
    const std::string* name = string_argument(arguments, 0);
    if (name == nullptr) return game_error("in_marker", "the marker's name must be a string");
    const auto x = integer_argument(arguments, 1);
    const auto y = integer_argument(arguments, 2);
    if (!x || !y) return game_error("in_marker", "the tile's x and y must be numbers");
    const sim::ScenarioMarker* m = find_marker(host.world(), *name);
    // An unknown marker answers false, the same as a tile outside it.
    return Value(m != nullptr && tile_in(*m, *x, *y));
}

GameResult game_players(const GameScripts& host, Arguments) {
    std::vector<Value> list;
    for (std::size_t i = 0; i < host.world().players.size(); ++i)
        list.push_back(integer_value(static_cast<std::int64_t>(i)));
    return sequence(std::move(list));
}

GameResult game_player(const GameScripts& host, Arguments arguments) {
    const auto n = integer_argument(arguments, 0);
    if (!n) return game_error("player", "the player's number is missing");
    // Must come before player_table, which uses the number as an index unchecked. A number without
    // a player gives nil; only a missing or non-integer one is an error.
    if (!is_player(host.world(), *n)) return Value();
    return player_table(host.world(), static_cast<std::size_t>(*n));
}

// --- cities, goods, ships and relations -------------------------------------------------

GameResult game_cities(const GameScripts& host, Arguments arguments) {
    const auto filter = player_filter(arguments);
    if (!filter) return game_error("cities", "the player must be a number");
    std::vector<Value> list;
    for (const sim::City& city : host.world().cities) {
        if (filter->matches(city.owner)) list.push_back(record(city_summary(city)));
    }
    return sequence(std::move(list));
}

GameResult game_goods(const GameScripts& host, const GameScripts::Package& package, Arguments arguments) {
    const sim::World& world = host.world();
    const auto ware = ware_argument(world, package.package, arguments, 2);
    const auto island = integer_argument(arguments, 0);
    const auto number_on_island = integer_argument(arguments, 1);
    // Tested before the good although the good was read first, so a call with both wrong reports
    // the island and city.
    if (!island || !number_on_island) return game_error("goods", "the island and the city must be numbers");
    if (!ware) return game_error("goods", "no such good");
    const auto place = city_place(*island, *number_on_island);
    const sim::City* city = place ? world.city(place->first, place->second) : nullptr;
    if (city == nullptr) return Value();
    // Stock is kept in 32nds and only whole units are told: 100 gives 3. A good numbered beyond
    // the city's stock list counts as 0, while nil is left to mean that there is no such city.
    return integer_value(*ware < city->stock.size() ? std::int64_t{city->stock[*ware] >> 5} : 0);
}

GameResult game_city(const GameScripts& host, Arguments arguments) {
    const auto island = integer_argument(arguments, 0);
    const auto number_on_island = integer_argument(arguments, 1);
    if (!island || !number_on_island) return game_error("city", "the island and the city must be numbers");
    const auto place = city_place(*island, *number_on_island);
    const sim::City* city = place ? host.world().city(place->first, place->second) : nullptr;
    if (city == nullptr) return Value();
    Entries named = city_summary(*city);
    std::vector<Value> classes;
    // Keeps the order of the city's residents, so the position in the list tells the class, and
    // the entries add up to "inhabitants".
    for (const std::uint32_t residents : city->residents) classes.push_back(integer_value(residents));
    named.emplace_back("inhabitants", integer_value(residents_of(*city)));
    named.emplace_back("classes", sequence(std::move(classes)));
    return record(std::move(named));
}

GameResult game_ships(const GameScripts& host, Arguments arguments) {
    const auto filter = player_filter(arguments);
    if (!filter) return game_error("ships", "the player must be a number");
    std::vector<Value> list;
    for (const sim::Ship& ship : host.world().ships) {
        // Sunk ships can still be in the world's list and are left out here.
        if (!ship.sunk && filter->matches(ship.owner)) list.push_back(ship_record(ship));
    }
    return sequence(std::move(list));
}

GameResult game_units(const GameScripts& host, Arguments arguments) {
    const auto filter = player_filter(arguments);
    if (!filter) return game_error("units", "the player must be a number");
    std::vector<Value> list;
    for (const sim::Soldier& unit : host.world().soldiers) {
        // Soldiers already dying are skipped, though they still have an entry in the world.
        if (unit.activity != sim::Military::kDying && filter->matches(unit.owner))
            list.push_back(unit_record(unit));
    }
    return sequence(std::move(list));
}

// Asking about an unknown player, or about a player and itself, gives nil; only arguments that
// aren't integers are errors.
GameResult game_relation(const GameScripts& host, Arguments arguments) {
    const auto a = integer_argument(arguments, 0);
    const auto b = integer_argument(arguments, 1);
    if (!a || !b) return game_error("relation", "the two players must be numbers");
    const sim::World& world = host.world();
    // Player numbers are bytes: a 256th seat cannot be asked about.
    if (!is_player(world, *a) || !is_player(world, *b) || *a == *b || *a > 255 || *b > 255) return Value();
    const auto pa = static_cast<std::uint8_t>(*a), pb = static_cast<std::uint8_t>(*b);
    const sim::Relation& r = world.diplomacy.relation(pa, pb);
    // The treaties and "hostile" are asked with the players in the order the script gave them, so
    // both describe the same pair.
    return record({{"peace", string_value(treaty_text(r.peace))},
                   {"trade", string_value(treaty_text(r.trade))},
                   {"alliance", string_value(treaty_text(r.alliance))},
                   {"hostile", Value(world.diplomacy.hostile(pa, pb))}});
}

// --- messages --------------------------------------------------------------------------

GameResult game_message(GameScripts& host, const GameScripts::Package& package, Arguments arguments) {
    const std::string* id = string_argument(arguments, 0);
    if (id == nullptr || id->empty()) return game_error("message", "the message's id is missing");
    ScriptMessage message;
    // As with goods, an id without a colon belongs to the calling package: "warning" from "farm"
    // becomes "farm:warning".
    message.id = id->find(':') != std::string::npos ? *id : package.package + ":" + *id;
    if (!nil_argument(arguments, 1)) {
        const auto* placeholders = std::get_if<std::shared_ptr<const hs::Table>>(&arguments[1]);
        if (placeholders == nullptr || *placeholders == nullptr)
            return game_error("message", "the placeholders must be a table of names");
        // Only the named entries are used; list entries in the table are ignored. Values turn into
        // text here, so the message keeps no hold on the script's table.
        for (const auto& [name, value] : (*placeholders)->named)
            message.values.emplace_back(name, placeholder_text(value));
    }
    const auto player = message_player(host.world(), arguments, 2);
    if (!player) return game_error("message", "no such player");
    const auto about = message_player(host.world(), arguments, 3);
    if (!about) return game_error("message", "no such player to be about");
    message.player = *player;
    message.about = *about;
    host.show(std::move(message));
    return Value();
}

}  // namespace tavro::script
