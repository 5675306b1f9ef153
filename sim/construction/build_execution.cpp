// Build orders carried out: everything the check accepted goes through one
// Builder, so territories, services and events follow from the same steps as
// every other change of buildings.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/building_table.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/construction/planner.h"
#include "sim/orders/command.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace production_kind;

constexpr std::size_t kBuildStream = 4;            // the random stream construction draws from
constexpr std::uint8_t kTreasureWare = 58;         // a deposit of this ware is treasure
constexpr std::uint32_t kLeastKontorRadius = 8;    // a Kontor claims at least this circle
constexpr std::uint32_t kUniqueContentment = 800;  // a palace's or cathedral's lift of its city

// Claims for city c the tiles of the building's circle that are nobody's and
// not sea.
void claim_circle(World& world, const assets::BuildingTable& table, std::uint16_t island,
                  const assets::BuildingType& type, const PlannedBuild& entry, std::uint8_t c) {
    const City* city = world.city(island, c);
    // The island check guards the index into world.islands below, and the owner of every claimed
    // tile is read from the city.
    if (city == nullptr || island >= world.islands.size()) {
        return;
    }
    std::uint32_t radius = type.radius;
    // The table radius counts here only from 9 up: 3 and 8 both give 8, while 12 stays 12.
    if (type.production_kind == kKontor && radius < 9) {
        radius = kLeastKontorRadius;
    }
    // The catchment keeps its radius in 8 bits, so 256 would turn into 0 without this cap.
    radius = std::min<std::uint32_t>(radius, 255);
    Catchment circle = catchment_of(type, entry.rotation, entry.position);
    circle.radius = static_cast<std::uint8_t>(radius);
    const std::vector<std::uint8_t>& half = circle_table(circle.radius);
    IslandMap& map = world.islands[island].map;
    // The box is clipped to the map, so the unsigned casts in the loop stay in range. Signed
    // 64-bit sums let centre 5 with radius 8 give -3, which becomes 0, rather than wrap.
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{circle.centre.x} - radius, 0);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{circle.centre.y} - radius, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{circle.centre.x} + circle.even_x + radius,
                                                   std::int64_t{map.width} - 1);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{circle.centre.y} + circle.even_y + radius,
                                                   std::int64_t{map.height} - 1);
    for (std::int64_t y = y0; y <= y1; ++y) {
        for (std::int64_t x = x0; x <= x1; ++x) {
            const TilePos tile{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
            const auto ux = static_cast<std::uint32_t>(x);
            const auto uy = static_cast<std::uint32_t>(y);
            if (!in_shape(circle, half, tile) || map.cell(ux, uy).city != kNoCity) {
                continue;
            }
            // A cell whose type is unknown is claimed as well; just a known sea tile is passed
            // over.
            const assets::BuildingType* there = type_of_cell(table, map.cell(ux, uy));
            if (there != nullptr && there->kind == building_kind::kSea) {
                continue;
            }
            map.set_owner(ux, uy, city->owner, c);
        }
    }
}

// Takes the first treasure under the footprint; its gold, or none.
std::optional<assets::IslandHeader::Deposit> take_treasure(WorldIsland& island, const Footprint& footprint) {
    auto& deposits = island.deposits;
    // Takes at most one deposit per building, the first in list order; others under the same
    // footprint stay. The far edges are exclusive: x 10 with width 3 covers 10 to 12.
    const auto found =
        std::find_if(deposits.begin(), deposits.end(), [&](const assets::IslandHeader::Deposit& d) {
            return d.kind == kTreasureWare && d.x >= footprint.x && d.y >= footprint.y &&
                   std::int64_t{d.x} < std::int64_t{footprint.x} + footprint.width &&
                   std::int64_t{d.y} < std::int64_t{footprint.y} + footprint.height;
        });
    if (found == deposits.end()) {
        return std::nullopt;
    }
    // Copied first, because erase invalidates the iterator.
    const assets::IslandHeader::Deposit deposit = *found;
    deposits.erase(found);
    return deposit;
}

// Takes `amount` of a ware from the hold, slot by slot.
void take_from_hold(Ship& ship, std::uint8_t ware, std::uint32_t amount) {
    // Taking 5 from slots of 3 and 4 empties the first and leaves 2 in the second. If the hold has
    // less than the amount, all of the ware goes and the shortfall is not reported.
    for (CargoSlot& slot : ship.cargo) {
        if (amount == 0) {
            return;
        }
        // Ware number 0 matches no slot, so a material numbered 0 takes nothing.
        if (slot.ware != ware || ware == 0) {
            continue;
        }
        const std::uint32_t taken = std::min(amount, slot.amount);
        slot.amount -= taken;
        amount -= taken;
        if (slot.amount == 0) {
            slot = CargoSlot{};
        }
    }
}

// Levels count from 1: level 13 is bit 12 of word 0, level 33 is bit 0 of word 1. Level 0 must not
// be passed, since the subtraction would wrap.
void set_unlock_bit(Player& player, std::uint8_t level, bool open) {
    const unsigned bit = level - 1u;
    std::uint32_t& word = player.unlocked[bit / 32];
    const std::uint32_t mask = std::uint32_t{1} << (bit % 32);
    word = open ? word | mask : word & ~mask;
}

// Palaces, cathedrals, arches and monuments counted for the player; the first
// two lift their city's contentment.
void count_unique(Player& player, std::uint8_t level, City* city) {
    const auto lift = [city] {
        if (city != nullptr) {
            // Summed in 32 bits and capped: 65000 becomes 65535 instead of wrapping to a small
            // number.
            city->pressure = static_cast<std::uint16_t>(
                std::min<std::uint32_t>(std::uint32_t{city->pressure} + kUniqueContentment, 0xFFFF));
        }
    };
    // Works for counters of any width; each stops at the maximum of its own type.
    const auto more = [](auto& count) {
        using Count = std::remove_reference_t<decltype(count)>;
        if (count < std::numeric_limits<Count>::max()) {
            ++count;
        }
    };
    switch (level) {
        case 11:
            more(player.built_once_a);
            lift();
            break;
        case 12:
            more(player.built_once_b);
            lift();
            break;
        case 13:
            more(player.group13_count);
            // The bit follows the count after this building: with a limit of 2, the first leaves
            // the level open and the second closes it.
            set_unlock_bit(player, 13, player.group13_count < player.group13_limit);
            break;
        case 14:
            more(player.group14_count);
            set_unlock_bit(player, 14, player.group14_count < player.group14_limit);
            break;
        default:
            break;
    }
}

}  // namespace

// Plans the order against the present world and carries out the accepted entries in list order.
// Each entry founds a city if needed, claims land, clears old records, registers the new building
// and then writes the map. Takeover, payment and counting follow once for the whole order. The
// plan is returned in every case, so the caller finds the refusals in it.
BuildPlan execute_build(World& world, const assets::BuildingTable& table, const BuildOrder& order,
                        const std::vector<std::string>& city_names, std::vector<ConstructionEvent>* events) {
    BuildPlan plan = plan_build(world, table, order);
    // Leaves before a Builder exists and before construction draws a random number.
    if (plan.accepted == 0 || order.island >= world.islands.size()) {
        return plan;
    }
    const std::uint16_t island = order.island;
    Builder builder(world, table, island, events);
    const bool neutral = world.acts_as(order.player, FactionBehaviour::neutral);
    const std::uint64_t classes = table.classes.size();
    const auto emit = [events](const ConstructionEvent& event) {
        if (events != nullptr) {
            events->push_back(event);
        }
    };
    // Once an entry founds a city, c keeps its number, so the later entries of the order join that
    // city.
    std::uint8_t c = plan.city;
    for (const PlannedBuild& entry : plan.items) {
        if (entry.refusal != BuildRefusal::ok || entry.type == nullptr) {
            continue;
        }
        // Drawn before the founding below can skip the entry, so each accepted entry uses one
        // draw. Builder::ruin_variant draws from the same stream, so moving this shifts later
        // results.
        const std::uint32_t r = world.random[kBuildStream].next();
        const assets::BuildingType& type = *entry.type;
        const std::int32_t x = entry.position.x;
        const std::int32_t y = entry.position.y;
        if (c == kNoCity) {
            // A neutral player founds a city with any building, unnamed and without a Kontor
            // position. Others found one with a Kontor, and it takes a name from the list.
            if (neutral) {
                c = builder.found(order.player, x, y, {}, classes, false);
                if (c == kNoCity) {
                    continue;
                }
            } else if (type.kind == kKontorKind) {
                c = builder.found(order.player, x, y, city_names, classes, true);
                if (c == kNoCity) {
                    continue;
                }
            }
        }
        // Comes after the founding, because claim_circle needs the city to exist.
        if (type.production_kind == kMarket || type.production_kind == kKontor) {
            claim_circle(world, table, island, type, entry, c);
        }
        const Footprint footprint = footprint_of(type, x, y, entry.rotation);
        // Must run before register_building and write: it finds the old buildings through the map
        // and would otherwise remove the new records. What it returns, such as stores and
        // progress, is kept for an upgrade alone.
        std::optional<Production> carried = builder.unregister(footprint);
        if (!entry.upgrade) {
            carried.reset();
        }
        builder.register_building(type, x, y, c, r & 31, carried);
        std::optional<assets::IslandHeader::Deposit> treasure;
        // Orders from the editor leave deposits in the ground and, further down, pay nothing.
        if (!order.from_editor) {
            treasure = take_treasure(world.islands[island], footprint);
            if (treasure && order.player < world.players.size()) {
                add_gold(world.players[order.player], treasure->value);
            }
        }
        builder.write(type, x, y, entry.rotation, entry.animation, c);
        const ConstructionEvent placed = builder.placed(type, x, y, c);
        if (treasure) {
            // Starts as a copy of the placed event, so it has the same building and position, and
            // is sent right after it.
            ConstructionEvent found = placed;
            found.kind = ConstructionEvent::Kind::treasure_found;
            found.production.reset();
            found.player = order.player;
            found.deposit_x = treasure->x;
            found.deposit_y = treasure->y;
            found.gold = treasure->value;
            emit(found);
        }
    }
    // The city keeps its number, and its buildings and residents are not touched here; the owner
    // changes on each of its tiles and in its record.
    if (plan.take_over && c != kNoCity) {
        if (City* city = world.city(island, c)) {
            IslandMap& map = world.islands[island].map;
            for (std::uint32_t y = 0; y < map.height; ++y) {
                for (std::uint32_t x = 0; x < map.width; ++x) {
                    if (map.cell(x, y).city == c) {
                        map.set_owner(x, y, order.player, c);
                    }
                }
            }
            city->owner = order.player;
            // Emptied before pay_costs runs, so materials taken from this city for the order are
            // entered in the new ledger.
            city->ledger = GoodsLedger{};
            city->history = CityHistory{};
            ConstructionEvent taken;
            taken.kind = ConstructionEvent::Kind::city_taken_over;
            taken.island = island;
            taken.x = 0;
            taken.y = 0;
            taken.city = c;
            emit(taken);
        }
    }
    if (!order.from_editor) {
        pay_costs(world, table, island, order.player, order.ship, c, plan.cost);
    }
    if (order.player < world.players.size()) {
        // Counted after the loop, when c is final, so a city founded by this very order gets the
        // contentment too.
        for (const PlannedBuild& entry : plan.items) {
            if (entry.refusal == BuildRefusal::ok && entry.type != nullptr) {
                count_unique(world.players[order.player], entry.type->unlock_level, world.city(island, c));
            }
        }
    }
    // Has to come last: it settles territory and services for all entries together and sees the
    // owner set by a takeover.
    builder.finish();
    return plan;
}

// Materials come from one source, the ship or else the city, and are never split between them.
// Gold comes from the player in either case.
void pay_costs(World& world, const assets::BuildingTable& table, std::uint16_t island, std::uint8_t player,
               std::optional<std::uint32_t> ship_id, std::uint8_t city, const BuildBill& costs) {
    // Only the player's own ship pays, as the check counted it.
    Ship* ship = ship_id ? world.ship(*ship_id) : nullptr;
    if (ship != nullptr && ship->owner != player) {
        ship = nullptr;
    }
    if (ship != nullptr) {
        // The hold gives tools, wood and bricks; cannons are taken in take_from_city.
        take_from_hold(*ship, table.tools_ware, costs.tools);
        take_from_hold(*ship, table.wood_ware, costs.wood);
        take_from_hold(*ship, table.bricks_ware, costs.bricks);
    } else if (City* paying = world.city(island, city)) {
        take_from_city(*paying, table, costs);
    }
    if (player < world.players.size()) {
        add_gold(world.players[player], -costs.money);
    }
}

void take_from_city(City& city, const assets::BuildingTable& table, const BuildBill& bill) {
    const struct {
        std::uint8_t ware;
        std::uint32_t amount;
    } materials[] = {
        {table.tools_ware, bill.tools},
        {table.wood_ware, bill.wood},
        {table.bricks_ware, bill.bricks},
        {table.cannons_ware, bill.cannons},
    };
    for (const auto& m : materials) {
        if (m.ware >= city.stock.size()) {
            continue;
        }
        // With 3 in stock and 5 on the bill, 3 are taken and the ledger records 3, so stock never
        // drops below zero and the books match it.
        const std::uint32_t taken = std::min(city.stock[m.ware], m.amount);
        city.stock[m.ware] -= taken;
        city.ledger.add(m.ware, GoodsFlow::construction, taken);
    }
}

}  // namespace tavro::sim
