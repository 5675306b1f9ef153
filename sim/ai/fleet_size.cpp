// How many ships a computer player wants and how it gets more: every
// logistics round it sizes its fleet, buys a ship that another settler
// offers, or orders one at its own shipyard; a ship idling at the yard may
// be offered for sale instead. A player without any ship buys the cheapest
// one on offer. Orders go through `execute` like a person's.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "assets/goods.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/engine.h"
#include "sim/fleet/fleet.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Turns ship counts, city counts and rival cannons into p.fleet_target, and turns ships on sale or
// a free yard into commands for execute. The target and the purchases are separate steps: buy_ship
// and order_ship do not compare the fleet with the target themselves. order_ship first settles
// whether a yard exists, whether it is busy and whether an idle ship lies near it, and only then
// reaches order_new_ship. The sale flag links both sides, since a player with a usable ship on
// sale neither buys through buy_ship nor offers a second one. Commands can be refused, so
// follow-up state and logs depend on accepted.
constexpr std::int64_t kFewCitiesCap = 9;        // ships wanted with fewer than two cities
constexpr std::int64_t kShipsAboveCities = 8;    // ... and the cap above the city count
constexpr std::uint64_t kTargetHoldMs = 600000;  // a lower target waits this long
constexpr std::size_t kCannonWorksSlot = 45;
constexpr std::uint32_t kCannonsAtHome = 33;  // 1/32 t: more than a ton
constexpr std::int64_t kCannonsPerShip = 4;
constexpr std::uint16_t kFullPrice = 128;  // price factor in 128ths of the value
constexpr std::uint16_t kHalfPrice = 64;
constexpr std::int64_t kPriceLimit = 100000;
constexpr std::uint8_t kBuildSlotTasks = 9;  // task ids from here on are build slots
// Raw command codes: 4 and 6 go into ShipCommand::kind and 0 into ShipyardOrder::action, while 255
// in a yard's order field means that nothing is on order.
constexpr std::uint8_t kOfferForSale = 4;
constexpr std::uint8_t kBuy = 6;
constexpr std::uint8_t kOrderShip = 0;
constexpr std::uint8_t kNoOrder = 255;
constexpr std::uint32_t kLargeYardWidth = 4;
constexpr std::uint8_t kSaleNote = 4;  // rounds the pickers leave a ship on sale alone
constexpr std::uint8_t kUnitGroup = 2;
constexpr std::uint8_t kHuman = static_cast<std::uint8_t>(PlayerKind::human);
constexpr std::uint8_t kComputer = static_cast<std::uint8_t>(PlayerKind::computer);

// Looks at the ware alone, so a hold that still names a ware of the unit group counts even when
// its amount is 0; holds_empty needs both ware and amount to be nonzero.
bool carries_soldiers(const Ship& ship) {
    return std::any_of(ship.cargo.begin(), ship.cargo.end(),
                       [](const CargoSlot& hold) { return assets::kWareGroups[hold.ware] == kUnitGroup; });
}

bool holds_empty(const Ship& ship) {
    return std::none_of(ship.cargo.begin(), ship.cargo.end(),
                        [](const CargoSlot& hold) { return hold.ware != 0 && hold.amount != 0; });
}

// Integer arithmetic rounds down: 10 becomes 7, 10, 15 or 20 for levels 0, 1, 2 and anything
// higher.
std::int64_t level_scaled(std::int64_t h, std::uint8_t level) {
    switch (level) {
        case 0:
            return h * 3 / 4;
        case 1:
            return h;
        case 2:
            return h + h / 2;
        default:
            return 2 * h;
    }
}

// The player's usable ships in list order, as `own_ships` lists them, without
// making the list.
template <typename Visit>
void visit_fleet(World& world, std::uint8_t player, Visit visit) {
    // The callback returns true to go on and false to stop. It gets a reference into world.ships,
    // so it must not add or remove ships.
    for (Ship& ship : world.ships) {
        if (ship.owner == player && Engine::usable_ship(ship) && !visit(ship)) return;
    }
}

std::int64_t fleet_count(World& world, std::uint8_t player) {
    std::int64_t n = 0;
    // The comparison is true after the increment, so the walk runs to the end of the list.
    visit_fleet(world, player, [&n](Ship&) { return ++n > 0; });
    return n;
}

bool one_on_sale(World& world, std::uint8_t player) {
    bool found = false;
    // The assignment inside the negation is intended: it records the flag and stops at the first
    // ship on sale.
    visit_fleet(world, player, [&found](Ship& ship) { return !(found = ship.for_sale); });
    return found;
}

}  // namespace

// --- the fleet's size ------------------------------------------------------------

void Engine::update_fleet_target(AiPlayer& p) {
    const std::int64_t n = fleet_count(world, p.player);
    const std::int64_t c = p.city_count;
    // Below two cities the ship count itself is used, which also keeps a zero city count out of
    // the division. Seven ships and three cities give 7 / 3 + 1 = 3.
    p.ships_per_city = static_cast<std::int32_t>(c >= 2 ? n / c + 1 : n);
    std::int64_t target = std::min<std::int64_t>(city_limit(), c);
    std::int64_t for_supply = 0;
    if (rivals()) {
        p.ships_per_city = 1;
        const City* home = home_city(p);
        // Supply ships are added only with a home city and gold that is not negative; otherwise
        // the target stays at the city count, bounded by city_limit.
        if (home != nullptr && player_of(p.player).gold >= 0) {
            for_supply = supply_ships_wanted(p, *home);
            if (colony_crop_missing(p) && colony_ship_candidate(p) == 0) ++for_supply;
        }
        // One city gives a cap of 9, two give 10 and five give 13.
        const std::int64_t cap = c < 2 ? kFewCitiesCap : c + kShipsAboveCities;
        target = std::min(target + for_supply, cap);
    }
    // Runs after the cap, so the cannon race may lift the target above it; the ship limit in the
    // rules comes last and binds both, with 0 meaning no limit.
    if (p.built_slots[kCannonWorksSlot]) target = cannon_race(p, target, n, c);
    const std::int64_t limit = sim.rules.ships;
    if (limit != 0 && limit < target) target = limit;

    const std::int32_t old = p.fleet_target;
    const auto wanted = static_cast<std::int32_t>(target);
    if (rivals() && wanted < old) {
        // Signed subtraction matters: at time 0 the stamp is stored as 1, and the difference of -1
        // must count as recent instead of wrapping to a huge age.
        const std::int64_t since =
            static_cast<std::int64_t>(now()) - static_cast<std::int64_t>(p.fleet_changed_at);
        if (since < static_cast<std::int64_t>(kTargetHoldMs)) return;
    } else if (rivals()) {
        // Refreshed whenever the wanted size is not below the current target, so the wait for a
        // cut counts from the last such round.
        p.fleet_changed_at = now() == 0 ? 1 : now();
    }
    p.fleet_target = wanted;
    if (rivals() && wanted != old) {
        log(p, "fleet target %d (ships %d, cities %d, for supply %d)", wanted, static_cast<int>(n),
            static_cast<int>(c), static_cast<int>(for_supply));
    }
}

// Keeps up with the humans' cannons once the player makes cannons itself,
// never more than one ship above the present count.
std::int64_t Engine::cannon_race(const AiPlayer& p, std::int64_t target, std::int64_t ships,
                                 std::int64_t cities) const {
    // By owner: a u8 indexes it.
    std::array<std::int64_t, 256> sums{};
    for (const Ship& ship : world.ships) {
        if (!ship.sunk && ship.owner < world.players.size()) sums[ship.owner] += ship.cannons;
    }
    std::int64_t h = 0;
    for (std::size_t id = 0; id < world.players.size() && id < sums.size(); ++id) {
        if (world.players[id].kind == PlayerKind::human) h = std::max(h, sums[id]);
    }
    h = level_scaled(h, game_level());
    const std::int64_t own = sums[p.player];
    const City* home = home_city(p);
    // The target > 0 test guards the division. With h = 60, 20 own cannons and a target of 5, 20 /
    // 5 reaches 4 per ship and the target becomes 60 / 8 = 7.
    if (target > 0 && own < h && home != nullptr &&
        stock_of(*home, buildings.cannons_ware) >= kCannonsAtHome && own / target >= kCannonsPerShip) {
        target = h / 8;
    }
    // The ship bound is applied last and wins over the floor of two ships per city: 3 ships and 5
    // cities give min(10, 4) = 4.
    return std::min(std::max(target, 2 * cities), ships + 1);
}

// --- buying ----------------------------------------------------------------------

bool Engine::buy_ship(AiPlayer& p) {
    if (!sim.rules.ship_purchases || p.pirate || world.tutorial != 0) return false;
    if (one_on_sale(world, p.player)) return false;
    const std::int64_t money = player_of(p.player).gold;
    const Ship* best = nullptr;
    std::int64_t best_value = 0;
    for (const Ship& ship : world.ships) {
        if (!ship.for_sale || ship.sunk || ship.owner == p.player || ship.owner >= world.players.size())
            continue;
        const auto kind = static_cast<std::uint8_t>(world.players[ship.owner].kind);
        if ((kind != kHuman && kind != kComputer) || ship.sale_factor > kFullPrice) continue;
        if (!at_peace(p.player, ship.owner) || carries_soldiers(ship)) continue;
        const assets::FigureType* type = ship_type(ship);
        if (type == nullptr || type->price <= 0) continue;
        // The price may take at most half of the gold, so a ship at 500 needs 1000.
        if (2 * sim.fleet.sale_price(ship) > money) continue;
        const std::int64_t value = type->price;
        // The lowest price factor wins before value counts: a ship worth 800 at factor 64 beats
        // one worth 2000 at 128. Equal factors go to the more valuable ship, and full ties keep
        // the earlier one in the list.
        if (best == nullptr || ship.sale_factor < best->sale_factor ||
            (ship.sale_factor == best->sale_factor && value > best_value)) {
            best = &ship;
            best_value = value;
        }
    }
    if (best == nullptr) return false;
    const std::uint32_t id = best->id;
    // Read before execute, because the purchase may change the ship's sale data that the log line
    // needs.
    const std::int64_t price = sim.fleet.sale_price(*best);
    ShipCommand buy;
    buy.player = p.player;
    buy.ship = id;
    buy.kind = kBuy;
    if (!execute(buy).accepted) return false;
    log(p, "bought ship %u for %d", id, static_cast<int>(price));
    return true;
}

// Compares absolute prices rather than factors, and unlike buy_ship asks neither for peace with
// the seller nor for gold left over beyond the price.
void Engine::buy_first_ship(AiPlayer& p) {
    const std::int64_t gold = player_of(p.player).gold;
    const Ship* best = nullptr;
    std::int64_t best_price = 0;
    for (const Ship& ship : world.ships) {
        if (!ship.for_sale || ship.sunk || ship.owner == p.player || ship.owner >= world.players.size())
            continue;
        // Relies on the numeric order of PlayerKind: kinds above computer are skipped.
        if (static_cast<std::uint8_t>(world.players[ship.owner].kind) > kComputer || carries_soldiers(ship))
            continue;
        const std::int64_t price = sim.fleet.sale_price(ship);
        if (price >= kPriceLimit) continue;
        if (best == nullptr || price < best_price) {
            best = &ship;
            best_price = price;
        }
    }
    // The cheapest offer decides alone, since no other could be affordable if it is not. Gold must
    // exceed the price; an equal amount is not enough.
    if (best == nullptr || best_price >= gold) return;
    const std::uint32_t id = best->id;
    ShipCommand buy;
    buy.player = p.player;
    buy.ship = id;
    buy.kind = kBuy;
    if (execute(buy).accepted) log(p, "bought first ship %u for %d", id, static_cast<int>(best_price));
}

// --- the shipyard ----------------------------------------------------------------

void Engine::order_ship(AiPlayer& p) {
    if (world.tutorial != 0) return;
    if (!p.has_yard) {
        without_yard(p);
        return;
    }
    const CostBuilding* yard = nullptr;
    for (const CostBuilding& b : world.cost_buildings) {
        if (b.kind == CostBuilding::shipyard && b.island == p.yard_island && b.x == p.yard_x &&
            b.y == p.yard_y)
            yard = &b;
    }
    if (yard == nullptr) {
        log_yard(p, YardWait::yard_not_found);
        return;
    }
    // Looked up before the order check because an idle ship is offered for sale even while the
    // yard is busy.
    Ship* waiting = waiting_ship(p);
    if (yard->order != kNoOrder) {
        log_yard(p, YardWait::order_pending);
        if (waiting != nullptr) offer_for_sale(p, *waiting);
        return;
    }
    if (waiting != nullptr) {
        log_yard(p, YardWait::ship_waits);
        offer_for_sale(p, *waiting);
        return;
    }
    order_new_ship(p);
}

void Engine::without_yard(AiPlayer& p) {
    // Without a yard, nothing happens until the top task has reached the build slots, ids 9 and
    // up.
    if (top(p) < kBuildSlotTasks) {
        if (rivals()) log_yard(p, YardWait::survey_first);
        return;
    }
    if (rivals()) {
        p.yard_wanted = true;
    } else if (need_shipyard(p)) {
        // A true result from need_shipyard ends the round here, before any purchase is tried.
        return;
    }
    if (fleet_count(world, p.player) == 0) buy_first_ship(p);
}

// Returns the first idle ship within reach of the yard, or null. The pointer refers into
// world.ships and holds only while that list is unchanged.
Ship* Engine::waiting_ship(AiPlayer& p) {
    Ship* waiting = nullptr;
    visit_fleet(world, p.player, [&](Ship& ship) {
        if (ship_idle(p, ship) &&
            building_in_reach(world, buildings, p.yard_island, p.yard_x, p.yard_y, ship.x, ship.y))
            waiting = &ship;
        return waiting == nullptr;
    });
    return waiting;
}

void Engine::order_new_ship(AiPlayer& p) {
    const Tile at = tile(p.yard_island, p.yard_x, p.yard_y);
    const bool large = at.type != nullptr && at.type->size_x >= kLargeYardWidth;
    // Bit 0 is the yard size and bit 1 is random, so a small yard picks type 0 or 2 and a large
    // one 1 or 3.
    const auto type = static_cast<std::uint8_t>((draw() & 1) * 2 + (large ? 1 : 0));
    // The candidates are the base kind (0) and the package ships of the type.
    std::uint32_t package_figure = 0;
    if (rivals()) {
        const std::vector<assets::FigureTable::ShipRecord>& ships = sim.figures->ships;
        const auto of_type = [type](const assets::FigureTable::ShipRecord& ship) {
            return ship.type == type;
        };
        const auto packages = static_cast<std::uint64_t>(std::count_if(ships.begin(), ships.end(), of_type));
        if (packages > 0) {
            // Pick 0 keeps the base kind; pick n takes the n-th matching record. With two packages
            // the range is 0 to 2, and pick 2 skips the first match. The count drops only on
            // matches, because of_type is tested first.
            std::uint64_t pick = draw() % (packages + 1);
            for (const assets::FigureTable::ShipRecord& ship : ships) {
                if (pick == 0) break;
                if (of_type(ship) && --pick == 0) package_figure = ship.number;
            }
        }
    }
    const std::uint32_t figure = package_figure != 0 ? package_figure : assets::figure::kShips[type];
    const assets::FigureType* kind = assets::defined_figure(*sim.figures, figure);
    const std::int64_t cost = kind != nullptr ? kind->price : 0;
    Commitment commitment;
    commitment.cost = cost;
    const bool allowed = !rivals() || p.pirate || can_commit(p, commitment, Spend::ship);
    // Classic play asks for gold above half the cost: a ship costing 800 needs more than 400
    // there, and more than 800 otherwise.
    const std::int64_t needed = classic() ? cost / 2 : cost;
    if (!allowed || needed >= player_of(p.player).gold) {
        log_yard(p, YardWait::money_short);
        return;
    }
    ShipyardOrder order;
    order.player = p.player;
    order.island = p.yard_island;
    order.x = p.yard_x;
    order.y = p.yard_y;
    order.action = kOrderShip;
    order.size = type;
    order.active = true;
    order.repair_ship = 0;
    // Stays 0 for the base kind, leaving size to name the ship type.
    order.figure = package_figure;
    if (execute(order).accepted && rivals()) {
        log(p, "ordered a ship of type %u at the yard on island %u (money %d)", static_cast<unsigned>(type),
            static_cast<unsigned>(p.yard_island), static_cast<int>(player_of(p.player).gold));
    }
}

void Engine::offer_for_sale(AiPlayer& p, Ship& ship) {
    // Sells only when the fleet is at least as large as the city count, and only a ship without
    // cannons or cargo.
    if (fleet_count(world, p.player) < std::int64_t{p.city_count} || ship.cannons != 0 || !holds_empty(ship))
        return;
    if (one_on_sale(world, p.player)) return;
    const std::uint32_t id = ship.id;
    ShipCommand offer;
    offer.player = p.player;
    offer.ship = id;
    offer.kind = kOfferForSale;
    offer.price_factor = kHalfPrice;
    if (!execute(offer).accepted) return;
    // Set only after the offer is accepted, so a refused offer leaves the ship free for other
    // work.
    note(p, id).reserved = kSaleNote;
    log(p, "ship %u offered for sale", id);
}

}  // namespace tavro::sim::ai
