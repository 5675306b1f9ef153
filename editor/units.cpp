/*
 * Places, loads and removes ships, land units and trade carts by building a changed copy of the
 * world; the world passed in is const and stays as it was. Each placing call looks up the figure,
 * checks owner and tile, and only then copies the world, adds the record and wraps the copy in a
 * WorldEdit. Carts are ships with a figure of their own, so both share one list and the tests on
 * it have to tell them apart. Removal also clears the targets by which other ships and units refer
 * to the erased one.
 */
#include "editor/units.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "editor/random_elements.h"
#include "sim/fleet/trade_carts.h"
#include "sim/paths/catchment.h"
#include "sim/paths/land_map.h"
#include "sim/world/world.h"

namespace tavro::editor {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using sim::FactionBehaviour;
using sim::PlayerKind;
using sim::Ship;
using sim::Soldier;
using sim::Target;

namespace {

constexpr std::uint16_t kTraderShip = 29;
constexpr std::uint16_t kPirateShip = 31;
constexpr std::uint16_t kSpearman = 33;
constexpr std::uint8_t kCartHolds = 3;  // when the cart's figure names none
constexpr std::uint32_t kShipHold = 1600;
constexpr std::uint32_t kCartHold = 320;
constexpr std::int64_t kPerTile = sim::World::kFinePerCell;

UnitEdit placed(sim::World copy, const char* kind) {
    // Takes the copy over by move; the caller's world is not to be used after this.
    return std::unique_ptr<Operation>(std::make_unique<WorldEdit>(std::move(copy), kind));
}

Error unit_refused(UnitRefusal refusal) {
    return Error{ErrorKind::damaged, std::string(refusal_name(refusal))};
}

Error unit_refused(const char* text) {
    return Error{ErrorKind::damaged, text};
}

bool off_map(const sim::World& world, std::int64_t x, std::int64_t y) {
    // Callers narrow the coordinates to 32 bits after this test, so it has to come first and see
    // them in full width and with their sign.
    return x < 0 || y < 0 || x >= std::int64_t{world.width} || y >= std::int64_t{world.height};
}

bool human_or_computer(const sim::Player& player) {
    return player.kind == PlayerKind::human || player.kind == PlayerKind::computer;
}

bool trader_slot(const sim::World& world, std::uint8_t owner) {
    return world.acts_as(owner, FactionBehaviour::free_trader);
}

// --- where things stand -------------------------------------------------------------

// What the building layer holds on an island tile; null for none.
const assets::BuildingType* island_piece(const sim::World& world, const assets::BuildingTable& buildings,
                                         const sim::World::Cell& cell) {
    if (cell.island >= world.islands.size()) return nullptr;
    const sim::IslandMap& map = world.islands[cell.island].map;
    // The position inside the island is tested as well before the map is indexed.
    if (cell.x >= map.width || cell.y >= map.height) return nullptr;
    return sim::type_of_cell(buildings, map.cell(cell.x, cell.y));
}

bool ship_nearby(const sim::World& world, std::int64_t x, std::int64_t y) {
    return std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& ship) {
        // Ships keep one tile of distance, diagonals included: a ship at x = 10 blocks 9 to 11 and
        // leaves 12 free. Widening before the subtraction lets the difference go below zero.
        return ship.figure != Ship::kTradeCart && std::abs(std::int64_t{ship.x} - x) <= 1 &&
               std::abs(std::int64_t{ship.y} - y) <= 1;
    });
}

// Units off the map (aboard a ship) keep negative positions: they stand nowhere.
bool unit_on_tile(const sim::World& world, std::int64_t x, std::int64_t y) {
    return std::any_of(world.soldiers.begin(), world.soldiers.end(), [&](const Soldier& unit) {
        // The sign is tested before the division, which rounds towards zero and would put a
        // position just below zero on tile 0.
        return unit.x >= 0 && unit.y >= 0 && unit.x / kPerTile == x && unit.y / kPerTile == y;
    });
}

bool cart_on_tile(const sim::World& world, std::int64_t x, std::int64_t y) {
    return std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& ship) {
        return ship.figure == Ship::kTradeCart && ship.x == x && ship.y == y;
    });
}

// The owner's first city among those whose store a cart at the tile reaches
// within the distance.
std::optional<std::size_t> owned_near(const sim::World& world, const assets::BuildingTable& buildings,
                                      std::uint8_t owner, std::int64_t x, std::int64_t y,
                                      std::int64_t reach) {
    std::vector<std::size_t> near;
    // Fills the list with city indices; the loop takes the first of the owner's in the order
    // given.
    sim::cities_near_cart(world, buildings, x, y, reach, near);
    for (const std::size_t i : near) {
        if (world.cities[i].owner == owner) return i;
    }
    return std::nullopt;
}

// The city a cart at the tile would belong to, as an index into the city list.
std::optional<std::size_t> cart_home(const sim::World& world, const assets::BuildingTable& buildings,
                                     std::uint8_t owner, std::int32_t x, std::int32_t y) {
    // The short distance is asked first, so that a store next to the cart wins over one two tiles
    // away whose city comes earlier in the list.
    if (const auto city = owned_near(world, buildings, owner, x, y, 1)) return city;
    return owned_near(world, buildings, owner, x, y, 2);
}

std::uint32_t carts_allowed(const sim::World& world, const assets::BuildingTable& buildings,
                            std::uint8_t owner, std::uint16_t island) {
    const std::optional<sim::Rules> rules = scenario_rules(world);
    // Scenario rules that switch trade carts off still leave one cart. Without such rules the
    // places on the island count, but never less than one: 0 places allow 1 cart, 3 places allow
    // 3.
    if (rules && !rules->trade_carts) return 1;
    return std::max<std::uint32_t>(sim::cart_places(world, buildings, owner, island), 1);
}

// --- the records ----------------------------------------------------------------------

bool listed_ship(const assets::FigureTable& figures, std::uint16_t figure) {
    // A figure counts as a ship when the built-in list or the loaded table names it; the trader's
    // and the pirates' ships are accepted even when neither does.
    const bool built_in = std::find(assets::figure::kShips.begin(), assets::figure::kShips.end(), figure) !=
                          assets::figure::kShips.end();
    const bool packaged =
        std::any_of(figures.ships.begin(), figures.ships.end(),
                    [&](const assets::FigureTable::ShipRecord& r) { return r.number == figure; });
    return built_in || packaged || figure == kTraderShip || figure == kPirateShip;
}

bool may_own_ship(const sim::World& world, std::uint8_t owner) {
    // Asked before the range test, so a slot that acts as the free trader passes without a look at
    // the player list.
    if (trader_slot(world, owner)) return true;
    // Has to stand before the player is indexed below.
    if (owner >= world.players.size()) return false;
    const FactionBehaviour behaviour = world.behaviour_of_player(owner);
    return human_or_computer(world.players[owner]) || behaviour == FactionBehaviour::pirates ||
           behaviour == FactionBehaviour::natives;
}

bool may_own_unit(const sim::World& world, std::uint8_t owner, std::uint16_t figure) {
    if (owner >= world.players.size()) return false;
    const FactionBehaviour behaviour = world.behaviour_of_player(owner);
    // Unlike ships, land units may also belong to a neutral faction.
    if (!human_or_computer(world.players[owner]) && behaviour != FactionBehaviour::pirates &&
        behaviour != FactionBehaviour::natives && behaviour != FactionBehaviour::neutral) {
        return false;
    }
    // The spearman is for natives alone, while natives may own other figures too.
    return figure != kSpearman || behaviour == FactionBehaviour::natives;
}

bool first_of_family(const assets::FigureTable& figures, std::uint16_t figure) {
    // Of each family only the figure it is listed under can be placed; its other figures are
    // refused as no such type.
    return std::find(figures.unit_families.begin(), figures.unit_families.end(), figure) !=
           figures.unit_families.end();
}

// A ship record as a new ship of the figure starts, standing at the tile's centre.
Ship new_ship(const assets::FigureType& type, std::uint16_t figure, std::uint8_t owner, std::int64_t x,
              std::int64_t y, std::uint8_t direction, std::size_t fallback_holds) {
    Ship ship;
    ship.x = static_cast<std::uint16_t>(x);
    ship.y = static_cast<std::uint16_t>(y);
    // The ship holds its place twice, as a tile and in fine units. Both are set from the same x
    // and y and must agree.
    ship.fine_x = static_cast<std::int32_t>(x * kPerTile + kPerTile / 2);
    ship.fine_y = static_cast<std::int32_t>(y * kPerTile + kPerTile / 2);
    ship.figure = figure;
    ship.owner = owner;
    // Wraps any value into the eight directions: 9 becomes 1.
    ship.direction = static_cast<std::uint8_t>(direction % 8);
    ship.hit_points = type.health;
    // Creates the holds empty. A figure that names no number gets the caller's: one for a ship,
    // three for a cart.
    ship.cargo.resize(type.holds != 0 ? type.holds : fallback_holds);
    return ship;
}

// One entry for every ware number up to the highest trade ware.
void give_trader_goods(const sim::World& world, Ship& ship) {
    ship.free_trader = 1;
    const std::vector<std::uint8_t>& wares = world.goods.wares;
    // With the wares 2 and 5 this gives 6 entries, for the numbers 0 to 5; without any ware the
    // list stays empty.
    const std::size_t entries =
        wares.empty() ? 0 : std::size_t{*std::max_element(wares.begin(), wares.end())} + 1;
    ship.trader_goods.assign(entries, sim::TraderGood{});
}

void forget_in(Target& target, std::uint8_t kind, std::uint32_t id) {
    // A single target falls back to the default one. Kind and id must both match, so a unit is not
    // mistaken for a ship with the same number.
    if (target.kind == kind && target.id == id) target = Target{};
}

void forget_in(std::vector<Target>& list, std::uint8_t kind, std::uint32_t id) {
    // Queued targets are taken out rather than blanked, so the ones behind move up and keep their
    // order.
    std::erase_if(list, [&](const Target& t) { return t.kind == kind && t.id == id; });
}

// Clears every target of the kind and id that ships and units hold.
void forget_everywhere(sim::World& world, std::uint8_t kind, std::uint32_t id) {
    for (Ship& ship : world.ships) {
        forget_in(ship.target, kind, id);
        forget_in(ship.order_target, kind, id);
        forget_in(ship.previous_target, kind, id);
        forget_in(ship.queue, kind, id);
    }
    for (Soldier& unit : world.soldiers) {
        forget_in(unit.home, kind, id);
        forget_in(unit.target, kind, id);
        forget_in(unit.patrol[0], kind, id);
        forget_in(unit.patrol[1], kind, id);
        forget_in(unit.queue, kind, id);
    }
}

}  // namespace

std::string_view refusal_name(UnitRefusal refusal) {
    // There is no default case; a value outside the list leaves the switch and is named below. The
    // texts also become the message of the Error that unit_refused builds.
    switch (refusal) {
        case UnitRefusal::none:
            return "none";
        case UnitRefusal::outside:
            return "outside the map";
        case UnitRefusal::no_water:
            return "no water a ship sails on";
        case UnitRefusal::no_ground:
            return "no ground a unit walks on";
        case UnitRefusal::taken:
            return "taken by another";
        case UnitRefusal::no_owner:
            return "no player to own it";
        case UnitRefusal::no_type:
            return "no such type";
        case UnitRefusal::no_road:
            return "no ground a cart drives on";
        case UnitRefusal::no_store:
            return "no Kontor or market of its owner within reach";
        case UnitRefusal::no_cart_place:
            return "no further cart for its owner on the island";
    }
    return "unknown";
}

UnitRefusal ship_fits(const sim::World& world, const assets::BuildingTable& buildings, std::int64_t x,
                      std::int64_t y) {
    if (off_map(world, x, y)) return UnitRefusal::outside;
    const sim::World::Cell& cell = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    // A tile of no island is open water and needs no piece. On an island the tile must hold a
    // piece that ships sail on, so an empty cell is refused.
    if (cell.island != sim::kNoIsland) {
        const assets::BuildingType* type = island_piece(world, buildings, cell);
        if (type == nullptr || !sim::sailable_building(*type)) return UnitRefusal::no_water;
    }
    if (ship_nearby(world, x, y)) return UnitRefusal::taken;
    return UnitRefusal::none;
}

UnitRefusal unit_fits(const sim::World& world, const assets::BuildingTable& buildings, std::int64_t x,
                      std::int64_t y) {
    if (off_map(world, x, y)) return UnitRefusal::outside;
    const sim::LandMap land(world, buildings);
    const auto tx = static_cast<std::int32_t>(x);
    const auto ty = static_cast<std::int32_t>(y);
    if (land.island_at(tx, ty) == sim::kNoIsland) return UnitRefusal::no_ground;
    // A cell without a piece is no ground either.
    const assets::BuildingType* type = land.building(tx, ty);
    if (type == nullptr || !sim::soldiers_walk_on(*type)) return UnitRefusal::no_ground;
    // Units may stand side by side; only the same tile counts as taken, whereas ships need a free
    // ring around them.
    if (unit_on_tile(world, x, y)) return UnitRefusal::taken;
    return UnitRefusal::none;
}

UnitRefusal cart_fits(const sim::World& world, const assets::BuildingTable& buildings, std::uint8_t owner,
                      std::int64_t x, std::int64_t y) {
    if (off_map(world, x, y)) return UnitRefusal::outside;
    // Narrower than for ships and units: pirates, natives and the free trader get no cart. The
    // range test guards the index after it.
    if (owner >= world.players.size() || !human_or_computer(world.players[owner]))
        return UnitRefusal::no_owner;
    if (!sim::cart_drivable(world, buildings, x, y)) return UnitRefusal::no_road;
    const auto tx = static_cast<std::int32_t>(x);
    const auto ty = static_cast<std::int32_t>(y);
    // Looks for a store at distance 1, then 2. place_cart relies on this test having passed.
    if (!cart_home(world, buildings, owner, tx, ty)) return UnitRefusal::no_store;
    if (cart_on_tile(world, x, y)) return UnitRefusal::taken;
    const std::optional<std::uint16_t> island = sim::island_of_cell(world, x, y);
    // Counts the carts the owner already has there, so with one allowed and one present the next
    // is refused. A tile for which no island is found skips the limit.
    if (island && sim::trade_carts_of(world, owner, *island).size() >=
                      carts_allowed(world, buildings, owner, *island)) {
        return UnitRefusal::no_cart_place;
    }
    return UnitRefusal::none;
}

UnitEdit place_ship(const sim::World& world, const assets::BuildingTable& buildings,
                    const assets::FigureTable& figures, std::uint8_t owner, std::uint16_t figure,
                    std::int64_t x, std::int64_t y, std::uint8_t direction) {
    const assets::FigureType* type = assets::defined_figure(figures, figure);
    const bool trader = trader_slot(world, owner);
    // Refuses both mismatches: the trader's ship for another owner, and another ship for the free
    // trader. An unknown figure is let through to the next test, which reports it as no such type.
    if (type != nullptr && (figure == kTraderShip) != trader) {
        return unit_refused("the trader's ship is the free trader's alone");
    }
    if (type == nullptr || !listed_ship(figures, figure)) return unit_refused(UnitRefusal::no_type);
    if (!may_own_ship(world, owner)) return unit_refused(UnitRefusal::no_owner);
    if (const UnitRefusal fits = ship_fits(world, buildings, x, y); fits != UnitRefusal::none) {
        return unit_refused(fits);
    }
    // Copied only after every test has passed, so a refusal costs no copy of the world.
    sim::World copy = world;
    Ship ship = new_ship(*type, figure, owner, x, y, direction, 1);
    // The goods list is sized from the copy's wares, which are still those of the given world.
    if (trader) give_trader_goods(copy, ship);
    copy.add_ship(std::move(ship));
    return placed(std::move(copy), "ship_place");
}

UnitEdit place_unit(const sim::World& world, const assets::BuildingTable& buildings,
                    const assets::FigureTable& figures, std::uint8_t owner, std::uint16_t figure,
                    std::int64_t x, std::int64_t y, std::uint8_t direction) {
    const assets::FigureType* type = assets::defined_figure(figures, figure);
    // The spearman is accepted by its number, whether or not it heads a family.
    if (type == nullptr || (figure != kSpearman && !first_of_family(figures, figure))) {
        return unit_refused(UnitRefusal::no_type);
    }
    if (!may_own_unit(world, owner, figure)) return unit_refused(UnitRefusal::no_owner);
    if (const UnitRefusal fits = unit_fits(world, buildings, x, y); fits != UnitRefusal::none) {
        return unit_refused(fits);
    }
    sim::World copy = world;
    Soldier unit;
    // A quarter tile in from the corner, where a ship gets the centre. Dividing by kPerTile still
    // gives the same tile, as unit_on_tile needs.
    unit.x = static_cast<std::int32_t>(x * kPerTile + kPerTile / 4);
    unit.y = static_cast<std::int32_t>(y * kPerTile + kPerTile / 4);
    unit.figure = figure;
    unit.owner = owner;
    unit.facing = static_cast<std::uint8_t>(direction % 8);
    unit.pose = 1;  // standing
    // unit_fits has shown that the tile lies on the map and on an island, so the index names a
    // real one.
    unit.island = world.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).island;
    // Units start from the figure's combat health, ships from its plain health.
    unit.health = type->combat_health;
    copy.add_soldier(std::move(unit));
    return placed(std::move(copy), "unit_place");
}

UnitEdit place_cart(const sim::World& world, const assets::BuildingTable& buildings,
                    const assets::FigureTable& figures, std::uint8_t owner, std::int64_t x, std::int64_t y,
                    std::uint8_t direction) {
    const assets::FigureType* type = assets::defined_figure(figures, Ship::kTradeCart);
    if (type == nullptr) return unit_refused(UnitRefusal::no_type);
    if (const UnitRefusal fits = cart_fits(world, buildings, owner, x, y); fits != UnitRefusal::none) {
        return unit_refused(fits);
    }
    // cart_fits has just found a home with the same arguments, so the optional holds a value for
    // the access below.
    const std::optional<std::size_t> home =
        cart_home(world, buildings, owner, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    sim::World copy = world;
    Ship cart = new_ship(*type, Ship::kTradeCart, owner, x, y, direction, kCartHolds);
    const sim::City& city = world.cities[*home];
    // The cart's home city is kept as its previous target, by island and city number rather than
    // by the list index. Removing a ship or unit does not clear it, since those calls match other
    // kinds.
    cart.previous_target = sim::city_target(city.island, city.number);
    copy.add_ship(std::move(cart));
    return placed(std::move(copy), "cart_place");
}

UnitEdit set_ship_cargo(const sim::World& world, std::uint32_t ship, std::uint64_t hold, std::uint8_t ware,
                        std::uint32_t amount) {
    const Ship* found = world.ship(ship);
    // The hold is compared in its full 64 bits before it is narrowed to an index further down.
    if (found == nullptr || hold >= found->cargo.size()) {
        return Error{ErrorKind::not_found, "no such ship or hold"};
    }
    // Ware 0 stands for an empty hold and skips the test.
    if (ware != 0 && !world.goods.is_trade(ware)) {
        return Error{ErrorKind::invalid, "ware " + std::to_string(ware) + " is no trade ware"};
    }
    // The limit itself is allowed: a cart takes 320 in a hold and is refused at 321.
    if (amount > (found->figure == Ship::kTradeCart ? kCartHold : kShipHold)) {
        return Error{ErrorKind::invalid, "more than a hold takes"};
    }
    sim::World copy = world;
    // Looked up again by id, because the pointer found above leads into the unchanged world.
    sim::CargoSlot& slot = copy.ship(ship)->cargo[static_cast<std::size_t>(hold)];
    // Cleared first, so that ware 0 or amount 0 leaves an empty slot and no ware is stored with
    // nothing of it.
    slot = sim::CargoSlot{};
    if (ware != 0 && amount != 0) {
        slot.ware = ware;
        slot.amount = amount;
    }
    return placed(std::move(copy), "ship_cargo");
}

UnitEdit remove_ship(const sim::World& world, std::uint32_t ship) {
    // Carts are in the ship list too, so this call removes them as well.
    if (world.ship(ship) == nullptr) return Error{ErrorKind::not_found, "no such ship"};
    sim::World copy = world;
    copy.erase_ships([ship](const Ship& s) { return s.id == ship; });
    // Runs on the copy after the erasing, so just the remaining ships and units are searched,
    // queues and patrol points included.
    forget_everywhere(copy, Target::kShip, ship);
    return placed(std::move(copy), "ship_remove");
}

UnitEdit remove_unit(const sim::World& world, std::uint32_t unit) {
    if (world.soldier(unit) == nullptr) return Error{ErrorKind::not_found, "no such unit"};
    sim::World copy = world;
    copy.erase_soldiers([unit](const Soldier& s) { return s.id == unit; });
    // The soldier kind keeps targets on a ship with the same number in place.
    forget_everywhere(copy, Target::kSoldier, unit);
    return placed(std::move(copy), "unit_remove");
}

}  // namespace tavro::editor
