// The functions of the table `game` that change treaties, buildings, ships,
// land units, money, goods and the outcome. Orders go through
// Simulation::execute with the checks every player's order gets; the rest
// through the Simulation's script hooks.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "assets/content_package.h"
#include "assets/original_names.h"
#include "assets/package_figures.h"
#include "script/game_api.h"
#include "sim/construction/build_check.h"
#include "sim/forces/military.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::script {

namespace hs = halvkit::script;
using hs::Value;

namespace {

// Bounds x and y on both sides of zero, so the later casts to std::int32_t keep their value.
constexpr std::int64_t kMostCoordinate = 65535;
constexpr std::int64_t kMostIsland = 65535;
// The largest std::uint32_t; ids are checked against it before they are narrowed to 32 bits.
constexpr std::int64_t kMostId = 4294967295;
constexpr std::int64_t kMostFigure = 65535;
// The largest number that fits in 24 bits, 16777215.
constexpr std::int64_t kMostBuildingId = 0xFFFFFF;
// 2 to the power of 40. Clamped to this, a script's tons can be negated and multiplied by
// kUnitsPerTon (2 to the power of 45 at most) without overflowing std::int64_t.
constexpr std::int64_t kMostTons = std::int64_t{1} << 40;
// Stock, capacity and reserved amounts are counted in units, while scripts speak in whole tons: 96
// units are 3 tons.
constexpr std::int64_t kUnitsPerTon = 32;

// True for 0 to 65535, the values that survive the cast to std::uint16_t. It doesn't tell whether
// such an island exists.
bool island_number(std::int64_t island) {
    return island >= 0 && island <= kMostIsland;
}

// Only a range check before narrowing. Negative values pass here, unlike in world_tile, which
// tests against the size of the World.
bool coordinate(std::int64_t value) {
    return value >= -kMostCoordinate && value <= kMostCoordinate;
}

// A bare name is the calling package's own.
std::string full_id(std::string_view package, const std::string& name) {
    // A colon anywhere in the name marks it as complete. For a package "isles", "mill" becomes
    // "isles:mill", while "other:mill" stays as it is.
    if (name.find(':') != std::string::npos) return name;
    std::string id(package);
    id.append(":").append(name);
    return id;
}

// Compares in 64 bits, before any narrowing, so a huge or negative script number can't wrap into
// the map. The last valid tile is width - 1, height - 1.
bool world_tile(const sim::World& world, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < std::int64_t{world.width} && y < std::int64_t{world.height};
}

// --- treaties ----------------------------------------------------------------------

GameResult set_treaty(GameScripts& host, std::string_view name, bool peace, Arguments arguments) {
    // The Simulation is null outside a tick, so each function that changes the game tests it
    // before reading any argument.
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running(name);
    const auto a = integer_argument(arguments, 0);
    const auto b = integer_argument(arguments, 1);
    const auto on = boolean_argument(arguments, 2);
    // Arguments of the wrong type raise a script error; well-formed numbers that name no player
    // only answer false, just below.
    if (!a || !b || !on) return game_error(name, "two players' numbers and true or false are needed");
    // Must come before the casts: as a byte, 256 would turn into player 0 and the treaty would
    // change for the wrong one.
    if (!is_player(host.world(), *a) || !is_player(host.world(), *b)) return Value(false);
    // The flag peace picks the kind of treaty, and the script's third argument switches it on or
    // off.
    return Value(
        simulation->script_treaty(static_cast<std::uint8_t>(*a), static_cast<std::uint8_t>(*b), peace, *on));
}

// --- buildings ---------------------------------------------------------------------

// The building id that the argument names: an id, a package building's
// content id, or one of Halvoria's.
std::optional<std::uint32_t> building_argument(const sim::World& world, std::string_view package,
                                               Arguments arguments, std::size_t position) {
    // An integer is decided here and never tried as a name. It is only checked for range, so a
    // number that no building has still comes back and is left to the build order to judge.
    if (const auto n = integer_argument(arguments, position)) {
        if (*n < 0 || *n > kMostBuildingId) return std::nullopt;
        return static_cast<std::uint32_t>(*n);
    }
    const std::string* name = string_argument(arguments, position);
    if (name == nullptr) return std::nullopt;
    const std::string id = full_id(package, *name);
    // The World's own buildings are searched first, so a package's id wins over an original one of
    // the same spelling.
    if (const assets::OwnBuilding* own = assets::find_own_building(world.own_buildings, id))
        return own->building;
    return assets::original_building_id(id);
}

// The answer of a build order: true, the first item's refusal, or "refused"
// for an order dropped without a plan.
Value build_answer(const sim::CommandResult& result) {
    // Both cases must be ruled out before front() is called, which is undefined on an empty list.
    if (!result.plan || result.plan->items.empty()) return Value(std::string("refused"));
    // game_build orders a single item, so the first refusal is the whole answer. A script gets
    // true or a text, and since a text also counts as true in Lua, it has to compare the answer
    // with true.
    const sim::BuildRefusal refusal = result.plan->items.front().refusal;
    if (refusal == sim::BuildRefusal::ok) return Value(true);
    return Value(std::string(sim::refusal_name(refusal)));
}

// --- ships and land units ----------------------------------------------------------

const sim::Ship* ship_with_id(const sim::World& world, std::int64_t id) {
    // Compares in 64 bits, so a negative or oversized id simply matches no ship and needs no range
    // check by the caller. The pointer refers into world.ships and lasts only as long as that list
    // isn't changed.
    for (const sim::Ship& ship : world.ships) {
        if (std::int64_t{ship.id} == id) return &ship;
    }
    return nullptr;
}

// One unit's order in the name of its owner; false for a unit that cannot
// take one.
Value unit_order(sim::Simulation& simulation, std::int64_t id, const sim::Target& target, bool attack,
                 bool attack_move) {
    // Checked before the cast, as 4294967296 would otherwise wrap to 0 and address another unit.
    if (id < 0 || id > kMostId) return Value(false);
    const sim::Soldier* unit = simulation.world.soldier(static_cast<std::uint32_t>(id));
    // The order is given in the owner's name, so a unit with owner 255 has nobody to give it.
    // Dying and healing units are turned away before an order is built.
    if (unit == nullptr || unit->owner == 255 || unit->activity == sim::Military::kDying ||
        unit->activity == sim::Military::kHealing) {
        return Value(false);
    }
    sim::SoldierOrder order;
    order.player = unit->owner;
    order.units = {unit->id};
    order.target = target;
    order.attack = attack;
    order.attack_move = attack_move;
    order.formation = 255;
    // Tells whether the order was accepted, not whether the unit has reached or beaten its target.
    return Value(simulation.execute(order).accepted);
}

// What `game.add_unit` and `game.add_ship` place and where, after their checks.
struct Placement {
    std::uint8_t player = 0;
    // Empty when the number is out of range, the name is unknown or the argument is neither number
    // nor text. The callers answer false then, whereas a bad player or position is an error.
    std::optional<std::uint32_t> figure;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

using FigureLookup = std::optional<std::uint32_t> (*)(const sim::Simulation&, const std::string& name);

// The lookup for game_add_unit: it resolves a full id to the number of a unit family.
std::optional<std::uint32_t> family_named(const sim::Simulation& simulation, const std::string& name) {
    return assets::unit_family_number(simulation.world.own_figures, name);
}

// Dereferences simulation.figures, so the caller has to make sure it isn't null; game_add_ship
// does that before it calls placement.
std::optional<std::uint32_t> ship_named(const sim::Simulation& simulation, const std::string& name) {
    return assets::figure_number(simulation.world.own_figures, *simulation.figures, name);
}

// Reads the arguments shared by both functions: player, figure, x, y. The lookup is passed in
// because a name means a unit family for one and a figure for the other. Nothing is changed here,
// so an error leaves the game as it was.
halvkit::core::Result<Placement> placement(const sim::Simulation& simulation, std::string_view name,
                                           std::string_view package, FigureLookup lookup,
                                           Arguments arguments) {
    const auto player = integer_argument(arguments, 0);
    if (!player || !is_player(simulation.world, *player)) return game_error(name, "no such player");
    Placement p;
    p.player = static_cast<std::uint8_t>(*player);
    // A number is taken as it is, without the lookup; only names go through it.
    if (const auto n = integer_argument(arguments, 1)) {
        if (*n >= 0 && *n <= kMostFigure) p.figure = static_cast<std::uint32_t>(*n);
    } else if (const std::string* figure = string_argument(arguments, 1)) {
        p.figure = lookup(simulation, full_id(package, *figure));
    }
    const auto x = integer_argument(arguments, 2);
    const auto y = integer_argument(arguments, 3);
    // A position beyond kMostCoordinate gets the same error as a missing one.
    if (!x || !y || !coordinate(*x) || !coordinate(*y)) return game_error(name, "x and y must be integers");
    p.x = static_cast<std::int32_t>(*x);
    p.y = static_cast<std::int32_t>(*y);
    return p;
}

// Tests whether there is an id, not its value, so an id of 0 is still returned as a number.
Value new_id(std::optional<std::uint32_t> id) {
    return id ? Value(std::int64_t{*id}) : Value(false);
}

// --- goods -------------------------------------------------------------------------

std::uint64_t ware_amount(const std::vector<std::uint32_t>& amounts, std::uint8_t ware) {
    // The list may be shorter than the ware's number; a ware past its end counts as 0 instead of
    // being read out of bounds.
    return ware < amounts.size() ? amounts[ware] : 0;
}

// The whole tons that can move: as many as asked, within the store's room
// when adding and above the held-back amount when taking.
std::int64_t tons_that_move(const sim::City& city, std::uint8_t ware, std::int64_t tons) {
    // Without the clamp, negating the smallest std::int64_t further down would overflow.
    tons = std::clamp(tons, -kMostTons, kMostTons);
    const std::uint64_t stock = ware_amount(city.stock, ware);
    if (tons >= 0) {
        // The amounts are unsigned, so a stock above the capacity would wrap to a huge room; it
        // gives 0 instead.
        const std::uint64_t room = city.capacity > stock ? city.capacity - stock : 0;
        // Division rounds down to whole tons. With capacity 1600 and stock 1000 the room is 600
        // units, or 18 tons, so a request for 50 moves 18.
        return std::min(tons, static_cast<std::int64_t>(room / kUnitsPerTon));
    }
    const std::uint64_t held = ware_amount(city.reserved, ware);
    const std::uint64_t available = stock > held ? stock - held : 0;
    // The result keeps the sign of the request. With stock 1000 and 200 held back, 800 units or 25
    // tons are available, so a request for -30 gives -25.
    return -std::min(-tons, static_cast<std::int64_t>(available / kUnitsPerTon));
}

// The shared body of game_win and game_defeat, which differ only in the member function passed as
// decision.
GameResult decide(GameScripts& host, std::string_view name, bool (sim::Simulation::*decision)(std::uint8_t),
                  Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running(name);
    const auto player = integer_argument(arguments, 0);
    if (!player) return game_error(name, "the player's number is missing");
    // An unknown player answers false here, while a missing or non-integer one is an error.
    if (!is_player(host.world(), *player)) return Value(false);
    return Value((simulation->*decision)(static_cast<std::uint8_t>(*player)));
}

}  // namespace

// --- treaties and buildings ----------------------------------------------------------

GameResult game_set_peace(GameScripts& host, Arguments arguments) {
    return set_treaty(host, "set_peace", true, arguments);
}

GameResult game_set_trade(GameScripts& host, Arguments arguments) {
    return set_treaty(host, "set_trade", false, arguments);
}

GameResult game_build(GameScripts& host, const GameScripts::Package& package, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("build");
    const sim::World& world = host.world();
    const auto player = integer_argument(arguments, 0);
    const bool valid_player = player && is_player(world, *player);
    // With no third argument there is no building to look up, so the error is settled here. A bad
    // player is reported ahead of a missing building, the same order as below.
    if (arguments.size() <= 2)
        return game_error("build", valid_player ? "no such building" : "no such player");
    const auto building = building_argument(world, package.package, arguments, 2);
    if (!valid_player) return game_error("build", "no such player");
    if (!building) return game_error("build", "no such building");
    const auto island = integer_argument(arguments, 1);
    const auto x = integer_argument(arguments, 3);
    const auto y = integer_argument(arguments, 4);
    // A left-out or nil rotation means 0. A value of another type leaves the optional empty and is
    // refused below.
    const auto rotation =
        nil_argument(arguments, 5) ? std::optional<std::int64_t>(0) : integer_argument(arguments, 5);
    // The tests for presence come first, so no empty optional is dereferenced.
    if (!island || !x || !y || !rotation || *rotation < 0 || *rotation > 3 || !island_number(*island) ||
        !coordinate(*x) || !coordinate(*y)) {
        return game_error("build", "the island, x, y and the rotation (0 to 3) must be integers");
    }
    sim::BuildOrder order;
    order.player = static_cast<std::uint8_t>(*player);
    order.island = static_cast<std::uint16_t>(*island);
    order.items = {sim::BuildItem{*building, static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y),
                                  static_cast<std::uint8_t>(*rotation), 0}};
    order.face_road = false;
    return build_answer(simulation->execute(order));
}

GameResult game_demolish(GameScripts& host, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("demolish");
    const auto player = integer_argument(arguments, 0);
    // Unlike in set_treaty, an unknown player is an error here, not false.
    if (!player || !is_player(host.world(), *player)) return game_error("demolish", "no such player");
    const auto island = integer_argument(arguments, 1);
    const auto x = integer_argument(arguments, 2);
    const auto y = integer_argument(arguments, 3);
    if (!island || !x || !y || !island_number(*island) || !coordinate(*x) || !coordinate(*y))
        return game_error("demolish", "the island, x and y must be integers");
    // The order takes two tiles; giving the same one twice keeps it to that tile.
    const sim::TilePos tile{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)};
    const sim::DemolishOrder order{static_cast<std::uint8_t>(*player), static_cast<std::uint16_t>(*island),
                                   tile, tile};
    // The answer is a number, and 0 counts as true in Lua, so a script must compare it with 0.
    return Value(static_cast<std::int64_t>(simulation->execute(order).demolished));
}

GameResult game_destroy(GameScripts& host, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("destroy");
    const auto island = integer_argument(arguments, 0);
    const auto x = integer_argument(arguments, 1);
    const auto y = integer_argument(arguments, 2);
    // Missing or non-integer arguments are an error, but integers out of range answer false,
    // unlike in game_demolish. No player is asked for, as the hook is called without one.
    if (!island || !x || !y) return game_error("destroy", "the island, x and y must be integers");
    if (!island_number(*island) || !coordinate(*x) || !coordinate(*y)) return Value(false);
    return Value(simulation->script_destroy(static_cast<std::uint16_t>(*island),
                                            static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)));
}

// --- ships and land units --------------------------------------------------------------

GameResult game_move_ship(GameScripts& host, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("move_ship");
    const auto id = integer_argument(arguments, 0);
    // Only the second argument decides about stopping; with nil there, a third one is ignored.
    const bool stop = nil_argument(arguments, 1);
    const auto x = integer_argument(arguments, 1);
    const auto y = integer_argument(arguments, 2);
    if (!id || (!stop && (!x || !y)))
        return game_error("move_ship", "the ship's id and a world tile x, y (or nil to stop) are needed");
    const sim::Ship* ship = ship_with_id(host.world(), *id);
    if (ship == nullptr || ship->owner == 255) return Value(false);
    sim::ShipOrder order;
    // The script names no player: the ship's owner gives the order.
    order.player = ship->owner;
    order.ship = ship->id;
    // When stopping, the target keeps its default state and the tile is neither checked nor read,
    // since x and y may be empty.
    if (!stop) {
        // Comes before the unsigned casts, which would turn -1 into 4294967295.
        if (!world_tile(host.world(), *x, *y)) return Value(false);
        order.target.kind = sim::Target::kPoint;
        order.target.x = static_cast<std::uint32_t>(*x);
        order.target.y = static_cast<std::uint32_t>(*y);
    }
    return Value(simulation->execute(order).accepted);
}

GameResult game_add_unit(GameScripts& host, const GameScripts::Package& package, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("add_unit");
    auto p = placement(*simulation, "add_unit", package.package, family_named, arguments);
    if (!p.ok()) return p.error();
    // Arguments were well formed but the figure is unknown, so the script gets false and can carry
    // on.
    if (!p.value().figure) return Value(false);
    return new_id(simulation->script_unit(p.value().player, *p.value().figure, p.value().x, p.value().y));
}

GameResult game_add_ship(GameScripts& host, const GameScripts::Package& package, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    // Missing figures are treated like a missing Simulation, because ship_named dereferences them.
    if (simulation == nullptr || simulation->figures == nullptr) return not_running("add_ship");
    auto p = placement(*simulation, "add_ship", package.package, ship_named, arguments);
    if (!p.ok()) return p.error();
    if (!p.value().figure) return Value(false);
    return new_id(simulation->fleet.add_ship(p.value().player, *p.value().figure, p.value().x, p.value().y));
}

GameResult game_move_unit(GameScripts& host, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("move_unit");
    const auto id = integer_argument(arguments, 0);
    const bool stop = nil_argument(arguments, 1);
    const auto x = integer_argument(arguments, 1);
    const auto y = integer_argument(arguments, 2);
    // Left out or nil means a plain move. Anything else but a boolean is an error, even 1.
    const auto attack_move =
        nil_argument(arguments, 3) ? std::optional<bool>(false) : boolean_argument(arguments, 3);
    if (!id || (!stop && (!x || !y)) || !attack_move) {
        return game_error("move_unit",
                          "the unit's id, a world tile x, y (or nil to stop) and true or false are needed");
    }
    sim::Target target;
    if (!stop) {
        if (!world_tile(host.world(), *x, *y)) return Value(false);
        target.kind = sim::Target::kHalfPoint;
        // kHalfPoint counts in half tiles, so tile 10 becomes 20. The tile was checked against the
        // World before, so doubling is done on a small, non-negative number.
        target.x = static_cast<std::uint32_t>(2 * *x);
        target.y = static_cast<std::uint32_t>(2 * *y);
    }
    // Whether the unit exists and can take orders is checked last, in unit_order; a bad tile has
    // already answered false.
    return unit_order(*simulation, *id, target, false, *attack_move);
}

GameResult game_attack_unit(GameScripts& host, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("attack_unit");
    const auto id = integer_argument(arguments, 0);
    const auto victim = integer_argument(arguments, 1);
    if (!id || !victim)
        return game_error("attack_unit", "the ids of the unit and of the one it attacks are needed");
    // The range is tested before the cast, and the lookup runs only for an id that passes. A unit
    // told to attack itself also gets false.
    if (*victim < 0 || *victim > kMostId || *victim == *id ||
        host.world().soldier(static_cast<std::uint32_t>(*victim)) == nullptr) {
        return Value(false);
    }
    sim::Target target;
    target.kind = sim::Target::kSoldier;
    target.id = static_cast<std::uint32_t>(*victim);
    // Here only the victim's existence was checked; the attacker is checked in unit_order.
    return unit_order(*simulation, *id, target, true, false);
}

// --- money, goods and the outcome ------------------------------------------------------

GameResult game_add_money(GameScripts& host, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("add_money");
    const auto player = integer_argument(arguments, 0);
    const auto amount = integer_argument(arguments, 1);
    if (!player || !amount) return game_error("add_money", "the player and the amount must be integers");
    // The hook runs only for a valid player, and its own refusal is reported with the same error.
    if (!is_player(host.world(), *player) ||
        !simulation->script_money(static_cast<std::uint8_t>(*player), *amount)) {
        return game_error("add_money", "no such player");
    }
    // Read after the hook has run, so the answer is the player's gold after the change, not the
    // amount added.
    return Value(std::int64_t{host.world().players[static_cast<std::size_t>(*player)].gold});
}

GameResult game_add_goods(GameScripts& host, const GameScripts::Package& package, Arguments arguments) {
    sim::Simulation* simulation = host.simulation();
    if (simulation == nullptr) return not_running("add_goods");
    const sim::World& world = host.world();
    const auto island = integer_argument(arguments, 0);
    const auto number = integer_argument(arguments, 1);
    const auto tons = integer_argument(arguments, 3);
    if (!island || !number || !tons)
        return game_error("add_goods", "the island, the city and the tons must be integers");
    // Looked up after the integers are checked, so a wrong island, city or tons is reported before
    // an unknown good.
    const auto ware = ware_argument(world, package.package, arguments, 2);
    if (!ware) return game_error("add_goods", "no such good");
    // Out-of-range numbers skip the lookup, as city 256 would wrap to 0 and fill another city's
    // store.
    const sim::City* city =
        island_number(*island) && *number >= 0 && *number <= 255
            ? world.city(static_cast<std::uint16_t>(*island), static_cast<std::uint8_t>(*number))
            : nullptr;
    if (city == nullptr) return game_error("add_goods", "no such city");
    // May be less than asked, down to 0, when the store is full or nothing is free to take.
    const std::int64_t moving = tons_that_move(*city, *ware, *tons);
    const auto moved = simulation->script_goods(city->island, city->number, *ware, moving * kUnitsPerTon);
    // Turns the moved units back into tons with their sign: -800 units answer -25. If the hook
    // gives no result, the answer is 0.
    return Value(moved ? *moved / kUnitsPerTon : std::int64_t{0});
}

GameResult game_win(GameScripts& host, Arguments arguments) {
    return decide(host, "win", &sim::Simulation::script_win, arguments);
}

GameResult game_defeat(GameScripts& host, Arguments arguments) {
    return decide(host, "defeat", &sim::Simulation::script_defeat, arguments);
}

}  // namespace tavro::script
