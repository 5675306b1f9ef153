// Shipyards build ships and repair them: carriers bring the yard's two
// materials, once a second the yard works through a cycle, and a finished
// ship is launched onto a free sea tile next to the yard.

#include <algorithm>
#include <limits>

#include "assets/figure_table.h"
#include "sim/fleet/cargo.h"
#include "sim/fleet/fleet.h"
#include "sim/orders/command.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Kinds of yard order as they arrive in ShipyardOrder::action. Fleet::shipyard hands kRepair to
// repair_order first and then refuses any number above kPauseYard, so a new kind needs a branch
// ahead of that check.
enum YardOrderKind : std::uint8_t { kOrderShip = 0, kCancelShip = 1, kPauseYard = 2, kRepair = 3 };

constexpr std::uint32_t kYardSecondMs = 1000;
constexpr std::uint8_t kNoShipType = 255;
// Rates count 128ths of a full batch, which is why amounts below are multiplied by a rate and then
// shifted right by 7.
constexpr std::uint32_t kFullRate = 128;
constexpr std::uint32_t kLeastRate = 31;  // at or below it the yard idles
constexpr std::uint8_t kMostShortCycles = 15;
// Seconds until a yard without a batch looks again. yards_tick runs the cycle once the wait is
// below 2, so 11 means one try every 11 seconds.
constexpr std::uint16_t kIdleWaitS = 11;
constexpr std::uint64_t kStockCycles = 384;  // three cycles' worth, in 128ths
constexpr std::uint8_t kComplainAfter = 100;
constexpr std::int32_t kYardComplaintRadius = 8;
constexpr std::uint32_t kSmallYardWidth = 3;

// The sum is formed in 64 bits and capped at the 32-bit maximum, so a huge delivery leaves the
// count full instead of wrapping round to a small number.
std::uint32_t saturated_add(std::uint32_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(a + b, std::numeric_limits<std::uint32_t>::max()));
}

// Odd type numbers are warships. kNoShipType is odd too, but order_ship checks the number against
// kShips before it asks.
bool warship(std::uint8_t type) {
    return (type & 1) != 0;
}

// The figure a yard builds: the ordered one, else the type's own.
std::uint32_t ordered_figure(const CostBuilding& yard) {
    if (yard.ship_figure != 0) return yard.ship_figure;
    return yard.order < assets::figure::kShips.size() ? assets::figure::kShips[yard.order] : 0;
}

}  // namespace

// The position is an island cell and must equal the stored one exactly; another cell of the same
// building finds nothing. The pointer leads into world.cost_buildings, so changes through it reach
// the world directly.
CostBuilding* Fleet::yard_at(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    for (CostBuilding& yard : world.cost_buildings) {
        if (yard.kind == CostBuilding::shipyard && yard.island == island && yard.x == x && yard.y == y) {
            return &yard;
        }
    }
    return nullptr;
}

// Ownership is read from the map cell under the yard, not kept in the yard, so it follows the land
// when that changes hands. A position outside the islands or the map gives kNoPlayer.
std::uint8_t Fleet::yard_owner(const CostBuilding& yard) const {
    if (yard.island >= world.islands.size()) return kNoPlayer;
    const IslandMap& map = world.islands[yard.island].map;
    if (yard.x >= map.width || yard.y >= map.height) return kNoPlayer;
    return map.cell(yard.x, yard.y).owner;
}

// Entry point for yard orders; false means the order was refused and changed nothing. An order
// whose player is kNoPlayer skips the ownership check, while a player's order must come from the
// owner of the yard's cell.
bool Fleet::shipyard(const ShipyardOrder& o) {
    if (o.action == kRepair) return repair_order(o);
    CostBuilding* yard = yard_at(o.island, o.x, o.y);
    if (yard == nullptr || o.action > kPauseYard ||
        (o.player != kNoPlayer && o.player != yard_owner(*yard))) {
        return false;
    }
    if (o.action == kOrderShip) return order_ship(*yard, o);
    if (o.action == kPauseYard) {
        // A stopped yard with no batch running starts afresh in the next yard second. With a batch
        // under way (rate above 0) the remaining wait is kept, because that wait is the time the
        // batch still has to take.
        if (o.active && yard->flag == 0 && yard->rate == 0) {
            yard->wait_s = 0;
            yard->short_cycles = 0;
        }
        yard->flag = o.active ? 1 : 0;
        return true;
    }
    // From here on the order is a cancellation, which needs an ordered ship. Progress already made
    // is dropped, and material used for it does not return to stock.
    if (yard->order == kNoShipType) return false;
    yard->order = kNoShipType;
    yard->ship_figure = 0;
    yard->progress = 0;
    // Cancelling the ordered ship must not stop a repair in the same yard, so the yard keeps
    // running if its ship still exists and is marked as in repair.
    const Ship* repaired = yard->ship != 0 ? world.ship(yard->ship) : nullptr;
    yard->flag = repaired != nullptr && repaired->in_repair == 1 ? 1 : 0;
    return true;
}

// Starts or ends the repair of one ship. The link has two halves, yard.ship and ship.in_repair,
// and yard_cycle and yard_work read both, so they are set together here.
bool Fleet::repair_order(const ShipyardOrder& o) {
    Ship* ship = world.ship(o.repair_ship);
    if (ship == nullptr || (o.player != kNoPlayer && o.player != ship->owner)) return false;
    CostBuilding* yard = yard_at(o.island, o.x, o.y);
    // Ending a repair needs no valid yard: the ship's mark is cleared in any case, and the yard is
    // released only if it is holding this very ship.
    if (!o.active) {
        ship->in_repair = 0;
        if (yard != nullptr && yard->ship == ship->id) yard->ship = 0;
        return true;
    }
    if (yard == nullptr || yard_owner(*yard) != ship->owner ||
        !building_in_reach(world, buildings, yard->island, yard->x, yard->y, ship->x, ship->y)) {
        return false;
    }
    // A yard repairs one ship at a time. An id whose ship no longer exists does not count as busy,
    // and ordering the same ship again is accepted.
    if (yard->ship != 0 && yard->ship != ship->id && world.ship(yard->ship) != nullptr) return false;
    const assets::FigureType* type = type_of(*ship);
    if (type == nullptr || ship->hit_points >= type->health) return false;
    yard->ship = ship->id;
    ship->in_repair = 1;
    // Only a stopped yard has its wait cleared; a running one finishes its current wait first, so
    // a batch cannot be cut short by a repair order.
    if (yard->flag == 0) {
        yard->flag = 1;
        yard->wait_s = 0;
    }
    return true;
}

// Takes one ship into the yard, which holds a single order until launch or cancellation. All
// checks come before the first change, so a refused order leaves the yard as it was.
bool Fleet::order_ship(CostBuilding& yard, const ShipyardOrder& o) {
    if (o.size >= assets::figure::kShips.size() || yard.order != kNoShipType) return false;
    // An ordered figure must belong to the ordered type. Figure 0 leaves the choice to
    // ordered_figure, which then takes the type's own.
    if (o.figure != 0 && figures.ship_type_of(o.figure) != o.size) return false;
    const std::optional<BuildingAt> building =
        building_at(world, buildings, yard.island, TilePos{yard.x, yard.y});
    // Without a building the width is 0 and counts as small. A yard 3 cells wide refuses warships
    // and one 4 wide accepts them, unless the rule copy lets small yards build them.
    const std::uint32_t width = building ? building->type->size_x : 0;
    if (warship(o.size) && width <= kSmallYardWidth && !world.rule_copy.bugs.small_yard_warships)
        return false;
    const std::uint8_t owner = yard_owner(yard);
    // A limit of 0 or less means no limit. With a limit of 5, the order is refused once the
    // owner's fleet size is 5, and the player is told by an event.
    if (rules->ships > 0 && fleet_size(owner) >= static_cast<std::uint32_t>(rules->ships)) {
        ShipEvent event;
        event.kind = ShipEvent::Kind::fleet_limit;
        event.player = owner;
        event.island = yard.island;
        events.push_back(event);
        return false;
    }
    yard.order = o.size;
    yard.ship_figure = o.figure;
    yard.progress = 0;
    if (yard.flag == 0) {
        yard.flag = 1;
        if (yard.rate == 0) {
            yard.wait_s = 0;
            yard.short_cycles = 0;
        }
    }
    return true;
}

// Puts delivered goods into one of two stocks. Ware equal to work_ware goes to material_b,
// provided it differs from raw; everything else goes to material_a.
void Fleet::yard_delivery(std::uint16_t island, std::uint16_t x, std::uint16_t y, std::uint8_t ware,
                          std::uint32_t amount) {
    CostBuilding* yard = yard_at(island, x, y);
    if (yard == nullptr) return;
    const std::optional<BuildingAt> building = building_at(world, buildings, island, TilePos{x, y});
    const bool second = building && ware == building->type->work_ware && ware != building->type->raw;
    std::uint32_t& stock = second ? yard->material_b : yard->material_a;
    stock = saturated_add(stock, amount);
    // Clears the mark set by yard_ask_material, so the yard may ask for its next load.
    yard->fetch_pending = 0;
    // An idle yard looks at its new stock in the next yard second instead of sitting out the idle
    // wait. A running batch keeps its time.
    if (yard->rate == 0) yard->wait_s = 0;
}

// Turns tick time into whole yard seconds and carries the rest over: 2500 ms run two rounds and
// leave 500 ms on the clock. Yards that are stopped, or have neither an order nor a ship to
// repair, are skipped with their wait frozen.
void Fleet::yards_tick(std::uint32_t ms) {
    yard_clock += ms;
    while (yard_clock >= kYardSecondMs) {
        yard_clock -= kYardSecondMs;
        for (std::size_t i = 0; i < world.cost_buildings.size(); ++i) {
            CostBuilding& yard = world.cost_buildings[i];
            if (yard.kind != CostBuilding::shipyard || yard.flag == 0 ||
                (yard.order == kNoShipType && yard.ship == 0)) {
                continue;
            }
            if (yard.wait_s < 2) {
                yard.wait_s = 0;
                yard_cycle(world.cost_buildings[i]);
            } else {
                --yard.wait_s;
            }
        }
    }
}

// Settles the batch chosen in the previous cycle, then chooses the next one. The wait in between
// was the batch's working time, so material and progress are booked at its end. This order
// matters: the next rate must be worked out from the stock left after the old batch.
void Fleet::yard_cycle(CostBuilding& yard) {
    const std::optional<BuildingAt> building =
        building_at(world, buildings, yard.island, TilePos{yard.x, yard.y});
    if (!building) return;
    const assets::BuildingType& type = *building->type;
    const bool burning = std::any_of(world.disasters.begin(), world.disasters.end(), [&](const Disaster& d) {
        return d.kind == Disaster::fire && d.island == yard.island && d.x == yard.x && d.y == yard.y;
    });
    // A fire on the yard's cell voids the finished batch: no material is used and no progress
    // made. It also keeps yard_next_rate from starting another.
    if (!burning && yard.rate > 0) yard_work(yard, type, yard.rate);
    // Cleared ahead of the early returns below, so that a batch already booked cannot be booked
    // again in a later cycle.
    yard.rate = 0;
    if (yard.ship != 0) {
        // An ordered ship waits while a repair runs.
        const Ship* repaired = world.ship(yard.ship);
        if (repaired == nullptr || repaired->in_repair == 0) {
            yard.ship = 0;
            // With the repair over and no ship on order the yard stops. With an order it carries
            // on below, and the launch check follows in the next cycle.
            if (yard.order == kNoShipType) {
                yard.flag = 0;
                return;
            }
        }
    } else if (yard.order != kNoShipType && yard_launch_due(yard)) {
        return;
    }
    const std::uint16_t next_wait = yard_next_rate(yard, type, burning);
    yard_ask_material(yard, type);
    yard.wait_s = next_wait;
}

// Books one batch: takes the material, enters it in the city's ledger and gives the work to the
// repair or the ordered ship. At rate 64 and a raw_amount of 10, (10 * 64) >> 7 = 5 units are
// used, but never more than the stock holds.
void Fleet::yard_work(CostBuilding& yard, const assets::BuildingType& type, std::uint8_t rate) {
    const std::uint64_t used_a =
        std::min<std::uint64_t>((std::uint64_t{type.raw_amount} * rate) >> 7, yard.material_a);
    const std::uint64_t used_b =
        std::min<std::uint64_t>((std::uint64_t{type.work_amount} * rate) >> 7, yard.material_b);
    yard.material_a -= static_cast<std::uint32_t>(used_a);
    yard.material_b -= static_cast<std::uint32_t>(used_b);
    const IslandMap& map = world.islands[yard.island].map;
    if (City* city = world.city(yard.island, map.cell(yard.x, yard.y).city)) {
        if (used_a != 0 && world.goods.is_trade(type.raw)) {
            city->ledger.add(type.raw, GoodsFlow::workshops, static_cast<std::uint32_t>(used_a));
        }
        if (used_b != 0 && world.goods.is_trade(type.work_ware)) {
            city->ledger.add(type.work_ware, GoodsFlow::workshops, static_cast<std::uint32_t>(used_b));
        }
    }
    const std::uint64_t work = (std::uint64_t{rate} * type.produce_amount) >> 7;
    Ship* repaired = yard.ship != 0 ? world.ship(yard.ship) : nullptr;
    if (repaired != nullptr && repaired->in_repair == 1) {
        if (world.rule_copy.bugs.remote_repair ||
            building_in_reach(world, buildings, yard.island, yard.x, yard.y, repaired->x, repaired->y)) {
            const assets::FigureType* figure = type_of(*repaired);
            const std::uint64_t v = figure != nullptr ? figure->material_amount : 0;
            if (v > 0) {
                const std::uint64_t most = figure->health;
                // Repair earns one and a half times (192 / 128) the share of health that the same
                // work would be of a new ship. With work 10, health 200 and material_amount 100,
                // 10 * 200 * 192 >> 7 is 3000, and divided by 100 gives 30 hit points instead of
                // 20.
                const std::uint64_t gained = (work * most * 192 >> 7) / v;
                repaired->hit_points =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(repaired->hit_points + gained, most));
                if (repaired->hit_points == most) {
                    repaired->in_repair = 0;
                    record(ShipEvent::Kind::repaired, *repaired, yard.island);
                }
            }
            return;
        }
        // Out of reach: the work goes to the ordered ship again.
        repaired->in_repair = 0;
    }
    yard.progress = saturated_add(yard.progress, work);
}

// True means the ship is finished, whether or not it got to sea, and yard_cycle then starts no new
// batch. After a failed launch the order and progress stay, so the next cycle tries again.
bool Fleet::yard_launch_due(CostBuilding& yard) {
    const assets::FigureType* figure = defined_figure(figures, ordered_figure(yard));
    if (figure == nullptr || figure->material_amount == 0 || yard.progress < figure->material_amount) {
        return false;
    }
    if (launch(yard)) {
        yard.ship_figure = 0;
        yard.progress = 0;
        yard.flag = 0;
        yard.order = kNoShipType;
    } else if (++yard.launch_failures >= kComplainAfter) {
        yard.launch_failures = 0;
        const WorldIsland& island = world.islands[yard.island];
        complain_of_ships(yard_owner(yard), static_cast<std::int32_t>(island.x + yard.x),
                          static_cast<std::int32_t>(island.y + yard.y), kYardComplaintRadius);
    }
    yard.wait_s = kIdleWaitS;
    return true;
}

// Sets the rate of the next batch from the scarcer material and returns its time in seconds. With
// 5 of 10 raw units and enough of the second material, q is 5 * 128 / 10 = 64; an interval of 20
// then gives (64 * 20) >> 7 = 10 seconds. Material is not taken yet; yard_work does that.
std::uint16_t Fleet::yard_next_rate(CostBuilding& yard, const assets::BuildingType& type, bool burning) {
    const std::uint64_t a = yard.material_a;
    const std::uint64_t b = yard.material_b;
    if (!burning && a > 0) {
        std::uint64_t q = type.raw_amount != 0
                              ? std::min<std::uint64_t>(a * kFullRate / type.raw_amount, kFullRate)
                              : kFullRate;
        if (type.work_amount > 0) q = std::min<std::uint64_t>(q, b * kFullRate / type.work_amount);
        if (q > kLeastRate) {
            yard.rate = static_cast<std::uint8_t>(q);
            yard.short_cycles = 0;
            const std::uint64_t interval =
                static_cast<std::uint64_t>(std::max<std::int32_t>(type.interval, 0));
            return static_cast<std::uint16_t>(std::min<std::uint64_t>((q * interval) >> 7, 0xFFFF));
        }
    }
    // No batch: the rate stays 0 as yard_cycle left it, and the count of short cycles rises up to
    // its cap.
    yard.short_cycles =
        std::min<std::uint8_t>(static_cast<std::uint8_t>(yard.short_cycles + 1), kMostShortCycles);
    return kIdleWaitS;
}

// Asks for the material that lasts for fewer batches, one request at a time. With 20 raw at 10 a
// batch (256) and 8 of the second at 8 a batch (128), the second is fetched; a tie fetches raw.
// Nothing is asked for when both exceed kStockCycles.
void Fleet::yard_ask_material(CostBuilding& yard, const assets::BuildingType& type) {
    if (yard.fetch_pending != 0) return;
    const std::uint64_t a = yard.material_a;
    const std::uint64_t b = yard.material_b;
    const std::uint64_t cycles_a = type.raw_amount != 0 ? a * kFullRate / type.raw_amount : kStockCycles;
    const std::uint64_t cycles_b = type.work_amount != 0 ? b * kFullRate / type.work_amount : kStockCycles;
    std::uint8_t wanted = type.raw;
    if (cycles_a > kStockCycles || cycles_b < cycles_a) wanted = cycles_b > kStockCycles ? 0 : type.work_ware;
    if (wanted == 0) return;
    fetch_requests.push_back(FetchRequest{yard.island, yard.x, yard.y, wanted});
    yard.fetch_pending = 1;
}

// Puts the finished ship on the water, or returns false and leaves the world unchanged if the
// building, the figure or a free tile is lacking. The search centre rounds down, so a building 4
// wide uses cell 1 from its corner.
bool Fleet::launch(CostBuilding& yard) {
    const std::optional<BuildingAt> building =
        building_at(world, buildings, yard.island, TilePos{yard.x, yard.y});
    const std::uint32_t figure = ordered_figure(yard);
    if (!building || defined_figure(figures, figure) == nullptr) return false;
    const WorldIsland& island = world.islands[yard.island];
    const auto cx = static_cast<std::int32_t>(island.x + yard.x + (building->width - 1) / 2);
    const auto cy = static_cast<std::int32_t>(island.y + yard.y + (building->height - 1) / 2);
    const std::int32_t radius = std::max<std::int32_t>(building->type->radius, 1);
    const std::optional<TilePos> tile = launch_tile(cx, cy, radius);
    if (!tile) return false;
    const std::uint8_t owner = yard_owner(yard);
    const std::uint8_t rotation = world.islands[yard.island].map.cell(yard.x, yard.y).rotation;
    const std::uint32_t id = place_ship(owner, figure, tile->x, tile->y);
    Ship& ship = world.ships.back();
    // Doubling the rotation and keeping bits 1 and 2 yields one of the even directions 0, 2, 4 and
    // 6; rotation 3 gives 6.
    ship.direction = static_cast<std::uint8_t>((rotation * 2) & 6);
    record(ShipEvent::Kind::launched, ship, yard.island);
    update_island(*world.ship(id));
    return true;
}

// Searches the square around the centre for the nearest sailable tile with no ship on it or on its
// eight neighbours. Of equally near tiles the first in row order wins, which keeps the result
// repeatable.
std::optional<TilePos> Fleet::launch_tile(std::int32_t cx, std::int32_t cy, std::int32_t radius) const {
    const std::int32_t reach = radius + 1;
    const auto crowded = [&](std::int32_t x, std::int32_t y) {
        return std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& ship) {
            if (ship.figure == Ship::kTradeCart) return false;
            // A quick way out: tiles lie within the radius and a crowding ship within 1 of the
            // tile, so a ship beyond radius + 1 can't matter.
            if (std::abs(ship.x - cx) > reach || std::abs(ship.y - cy) > reach) return false;
            return std::abs(ship.x - x) < 2 && std::abs(ship.y - y) < 2;
        });
    };
    std::optional<TilePos> best;
    std::int32_t best_distance = std::numeric_limits<std::int32_t>::max();
    const SeaMap& sea = sea_map();
    for (std::int32_t dy = -radius; dy <= radius; ++dy) {
        for (std::int32_t dx = -radius; dx <= radius; ++dx) {
            const std::int32_t x = cx + dx;
            const std::int32_t y = cy + dy;
            if (!sea.inside(x, y) || sea.sailable[sea.index(x, y)] == 0) continue;
            const std::int32_t ax = std::abs(dx);
            const std::int32_t ay = std::abs(dy);
            // Distance without a square root: the longer side plus a quarter of the shorter, in
            // whole numbers. An offset of 4 and 4 counts 5, one of 4 and 3 still counts 4.
            const std::int32_t distance = std::max(ax, ay) + std::min(ax, ay) / 4;
            // The comparison stands first because crowded walks through all ships; tiles that
            // can't improve the result skip that walk.
            if (distance >= best_distance || crowded(x, y)) continue;
            best_distance = distance;
            best = TilePos{x, y};
        }
    }
    return best;
}

}  // namespace tavro::sim
