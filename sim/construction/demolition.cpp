/*
 * Decides which buildings a demolition order may tear down, forecasts what else would go with the
 * land they hold, and carries the order out with a refund. The forecast and the execution both
 * start from `plan_demolish`, so they agree on the buildings as long as the World does not change
 * in between. The forecast recomputes coverage as if the planned buildings were gone, and counts
 * those left on land no one would keep. Coverage is one 32-bit mask per tile in row order, with
 * bit n standing for city n of the island. The execution refunds and removes building by building
 * through one Builder and settles the consequences in a single `finish`.
 */
#include "sim/construction/demolition.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "halvkit/core/sort.h"
#include "sim/construction/build_check.h"
#include "sim/construction/builder.h"
#include "sim/orders/command.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace production_kind;

// One bit per city in a 32-bit mask. A city number must be checked against this before it is used
// as a shift, which also keeps out 255, the mark for no city.
constexpr std::uint8_t kCoverageMaskCities = 32;
// The loss forecast looks only at land of cities 0 to 7; tiles of higher numbers are passed over.
constexpr std::uint8_t kLastReexamined = 7;
using building_kind::kHq;
constexpr std::uint32_t kTowerRadius = 8;
// A floor, not a fixed reach: a market or Kontor whose own radius is larger claims with that
// radius.
constexpr std::uint32_t kLeastMarketRadius = 8;

// Building kinds with which a neutral town holds the land it stands on.
constexpr std::array<std::int32_t, 15> kNeutralHolders = {1,  3,  4,  5,  6,  7,  10, 13,
                                                          14, 18, 28, 30, 34, 36, 37};

bool is_tower_type(const assets::BuildingType& type) {
    return type.kind == building_kind::kTower || type.kind == building_kind::kShoreTower;
}

bool real_building(std::int32_t kind) {
    return std::find(kRealBuildings.begin(), kRealBuildings.end(), kind) != kRealBuildings.end();
}

// Row in the upper half, column in the lower: (3, 2) becomes 2 * 2^32 + 3. Narrowing to 32 bits
// first keeps a negative column from spilling its sign into the row.
std::uint64_t tile_key(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32 | static_cast<std::uint32_t>(x);
}

// The listed origins, searchable.
class Excluded {
public:
    explicit Excluded(const std::vector<TilePos>& origins) {
        keys_.reserve(origins.size());
        for (const TilePos& t : origins) {
            keys_.push_back(tile_key(t.x, t.y));
        }
        // `contains` searches by halving and needs the keys in ascending order.
        halvkit::core::sort_ascending(keys_);
    }
    bool contains(std::int64_t x, std::int64_t y) const {
        return !keys_.empty() && std::binary_search(keys_.begin(), keys_.end(), tile_key(x, y));
    }

private:
    std::vector<std::uint64_t> keys_;
};

// Whether the cell shows the origin piece of its building; its type then.
const assets::BuildingType* origin_type(const IslandMap& map, const assets::BuildingTable& table,
                                        std::uint32_t x, std::uint32_t y) {
    const MapCell& cell = map.cell(x, y);
    if (cell.graphic == MapCell::kEmpty) {
        return nullptr;
    }
    // Answers a type for the origin tile alone, so a scan over all tiles meets a building of
    // several tiles once.
    const SubTile sub = map.sub_tile(table, x, y);
    return sub.type != nullptr && sub.x == x && sub.y == y ? sub.type : nullptr;
}

// ORs `bits` into the disc of radius r around the catchment's centre block.
void claim_disc(std::vector<std::uint32_t>& cover, const IslandMap& map, const Catchment& c, std::uint32_t r,
                std::uint32_t bits) {
    // `half[k]` is the half width of the disc k rows away from the centre. The table takes an
    // 8-bit radius, hence the cap at 255.
    const std::vector<std::uint8_t>& half =
        circle_table(static_cast<std::uint8_t>(std::min<std::uint32_t>(r, 255)));
    const std::int64_t w = map.width;
    const std::int64_t h = map.height;
    for (std::uint32_t k = 0; k <= r && k < half.size(); ++k) {
        // The centre may be a block of more than one tile, which `even_x` and `even_y` widen to
        // the right and downward. With centre column 20, `even_x` 1 and half width 5, the row runs
        // from 15 to 26 before it is clipped to the map.
        const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{c.centre.x} - half[k], 0);
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{c.centre.x} + c.even_x + half[k], w - 1);
        // The rows above and below are drawn together. At k = 0 they can be the same row, which
        // does no harm because the bits are ORed.
        for (const std::int64_t row :
             {std::int64_t{c.centre.y} - k, std::int64_t{c.centre.y} + c.even_y + k}) {
            if (row < 0 || row >= h) {
                continue;
            }
            std::uint32_t* line = cover.data() + row * w;
            for (std::int64_t x = x0; x <= x1; ++x) {
                line[x] |= bits;
            }
        }
    }
}

std::uint32_t saturating_add(std::uint32_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(a + b, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// --- territory ----------------------------------------------------------------------

std::vector<std::uint32_t> territory_coverage(const World& world, const assets::BuildingTable& table,
                                              std::uint16_t island, const std::vector<TilePos>& excluded,
                                              bool with_claims) {
    if (island >= world.islands.size()) {
        return {};
    }
    const WorldIsland& isle = world.islands[island];
    const IslandMap& map = isle.map;
    const std::size_t tiles = static_cast<std::size_t>(map.width) * map.height;
    std::vector<std::uint32_t> cover(tiles, 0);
    // Claims are indexed by tile, so they are used only when there is exactly one for each tile of
    // the map. A claim of a city that no longer exists is dropped.
    if (with_claims && isle.claims.size() == tiles) {
        for (std::size_t i = 0; i < tiles; ++i) {
            const std::uint8_t c = isle.claims[i];
            if (c < kCoverageMaskCities && world.city(island, c) != nullptr) {
                cover[i] |= std::uint32_t{1} << c;
            }
        }
    }
    // Per owner, the cities of the island a tower of theirs claims for.
    std::array<std::uint32_t, 256> owned{};
    // A tower holds land for all cities its owner has on the island, not just its own, so the
    // masks are gathered before the scan over the tiles.
    for (const City& city : world.cities) {
        if (city.island == island && city.number < kCoverageMaskCities) {
            owned[city.owner] |= std::uint32_t{1} << city.number;
        }
    }
    const Excluded skip(excluded);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const std::uint8_t c = map.cell(x, y).city;
            if (c == kNoCity) {
                continue;
            }
            const assets::BuildingType* type = origin_type(map, table, x, y);
            // The excluded origins are treated as already gone, which lets a caller ask what the
            // territory would be without them.
            if (type == nullptr || skip.contains(x, y)) {
                continue;
            }
            const City* city = world.city(island, c);
            const std::uint8_t rotation = map.cell(x, y).rotation;
            // A neutral town is settled completely in this branch: its markets and towers claim no
            // disc, only the listed kinds hold their own footprint, and ruins flagged
            // `destroy_flag` hold nothing.
            if (city != nullptr && world.acts_as(city->owner, FactionBehaviour::neutral)) {
                // A neutral town holds the ground its buildings stand on.
                if (c >= kCoverageMaskCities || type->destroy_flag ||
                    std::find(kNeutralHolders.begin(), kNeutralHolders.end(), type->kind) ==
                        kNeutralHolders.end()) {
                    continue;
                }
                // The footprint with its sides swapped at odd rotations, cut off at the map's
                // edge.
                const bool odd = (rotation & 1) != 0;
                const std::uint64_t w = odd ? type->size_y : type->size_x;
                const std::uint64_t h = odd ? type->size_x : type->size_y;
                for (std::uint64_t ty = y; ty < y + h && ty < map.height; ++ty) {
                    for (std::uint64_t tx = x; tx < x + w && tx < map.width; ++tx) {
                        cover[ty * map.width + tx] |= std::uint32_t{1} << c;
                    }
                }
                continue;
            }
            const Catchment catchment =
                catchment_of(*type, rotation, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            if (is_tower_type(*type)) {
                // A tower whose city does not exist has no owner to claim for, so it covers
                // nothing.
                if (city != nullptr && owned[city->owner] != 0) {
                    claim_disc(cover, map, catchment, kTowerRadius, owned[city->owner]);
                }
            } else if (type->production_kind == kMarket || type->production_kind == kKontor) {
                // Unlike a tower, a market or Kontor claims for its own city only.
                if (c < kCoverageMaskCities) {
                    claim_disc(cover, map, catchment,
                               std::max<std::uint32_t>(kLeastMarketRadius, type->radius),
                               std::uint32_t{1} << c);
                }
            }
        }
    }
    return cover;
}

std::vector<std::uint32_t> building_coverage(const World& world, const assets::BuildingTable& table,
                                             std::uint16_t island) {
    // What standing buildings cover right now: nothing is excluded, and recorded claims are left
    // out.
    return territory_coverage(world, table, island, {}, false);
}

std::uint32_t standing_cities(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                              const std::vector<TilePos>& excluded) {
    if (island >= world.islands.size()) {
        return 0;
    }
    const IslandMap& map = world.islands[island].map;
    const Excluded skip(excluded);
    std::uint32_t standing = 0;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const MapCell& cell = map.cell(x, y);
            const std::uint8_t c = cell.city;
            // Once a city's bit is set its further tiles are skipped, since one qualifying
            // building is enough.
            if (c >= kCoverageMaskCities || (standing >> c & 1) != 0) {
                continue;
            }
            const assets::BuildingType* type = type_of_cell(table, cell);
            if (type == nullptr) {
                continue;
            }
            const std::int32_t k = type->production_kind;
            // A watch tower counts whatever its `destroy_flag` says; a market or Kontor counts
            // only without it.
            if (k != kWatchTower && !((k == kMarket || k == kKontor) && !type->destroy_flag)) {
                continue;
            }
            const City* city = world.city(island, c);
            if (city == nullptr || city->owner >= world.players.size() ||
                world.players[city->owner].kind == PlayerKind::nobody) {
                continue;
            }
            // This scan looks at every tile, not just origins, so an excluded building has to be
            // traced back to its origin before the comparison.
            if (!excluded.empty()) {
                const SubTile sub = map.sub_tile(table, x, y);
                if (sub.type != nullptr && skip.contains(sub.x, sub.y)) {
                    continue;
                }
            }
            standing |= std::uint32_t{1} << c;
        }
    }
    return standing;
}

// --- the plan -----------------------------------------------------------------------

namespace {

// The buildings a Kontor (HQ) still has beside it: live productions, houses
// and shipyards or castles of its city.
std::uint64_t buildings_of_city(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                                std::uint8_t city) {
    // Production and cost records are matched to a city through the building on the map at their
    // position; houses below carry their city themselves.
    const auto of_city = [&](std::int32_t x, std::int32_t y) {
        const std::optional<BuildingAt> b = building_at(world, table, island, {x, y});
        return b && b->city == city;
    };
    std::uint64_t count = 0;
    for (const Production& p : world.productions) {
        if (p.in_use == 1 && p.island == island && of_city(p.x, p.y)) {
            ++count;
        }
    }
    for (const House& h : world.houses) {
        if (h.island == island && h.city == city) {
            ++count;
        }
    }
    for (const CostBuilding& c : world.cost_buildings) {
        if (c.island == island && of_city(c.x, c.y)) {
            ++count;
        }
    }
    return count;
}

}  // namespace

std::vector<TilePos> plan_demolish(const World& world, const assets::BuildingTable& table,
                                   const DemolishOrder& order) {
    std::vector<TilePos> main;
    if (order.island >= world.islands.size()) {
        return main;
    }
    const IslandMap& map = world.islands[order.island].map;
    // The corners may come in either order and may lie outside the map. From column 9 to column 4
    // on a map 8 wide gives 4 to 7; a rectangle wholly outside ends up empty.
    const std::int64_t x0 = std::max<std::int64_t>(0, std::min(order.from.x, order.to.x));
    const std::int64_t x1 =
        std::min<std::int64_t>(std::max(order.from.x, order.to.x), std::int64_t{map.width} - 1);
    const std::int64_t y0 = std::max<std::int64_t>(0, std::min(order.from.y, order.to.y));
    const std::int64_t y1 =
        std::min<std::int64_t>(std::max(order.from.y, order.to.y), std::int64_t{map.height} - 1);
    if (x0 > x1 || y0 > y1) {
        return main;
    }
    // Judged after clipping, so a rectangle of which one tile is left on the map acts like a click
    // on that tile.
    const bool drag = x1 > x0 || y1 > y0;
    std::vector<bool> seen;
    if (drag) {
        seen.assign(static_cast<std::size_t>(map.width) * map.height, false);
    }
    std::vector<TilePos> houses;
    for (std::int64_t y = y0; y <= y1; ++y) {
        for (std::int64_t x = x0; x <= x1; ++x) {
            const std::optional<BuildingAt> b = building_at(
                world, table, order.island, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            if (!b || b->type->kind == building_kind::kBareGround || b->city == kNoCity) {
                continue;
            }
            // Only the ordering player's own buildings qualify, and an order from nobody (255)
            // takes nothing.
            const City* city = world.city(order.island, b->city);
            if (city == nullptr || order.player == kNoCity || city->owner != order.player) {
                continue;
            }
            const auto ox = static_cast<std::uint32_t>(b->origin.x);
            const auto oy = static_cast<std::uint32_t>(b->origin.y);
            if (drag) {
                const std::size_t at = static_cast<std::size_t>(oy) * map.width + ox;
                // Marked at the origin, because the rectangle can meet the same building on
                // several tiles. Its origin may itself lie outside the rectangle.
                if (seen[at]) {
                    continue;
                }
                seen[at] = true;
            }
            if (b->type->kind != building_kind::kForest) {
                // What belongs to the island's own ground stays.
                const MapCell& built = map.cell(ox, oy);
                const MapCell& ground = map.ground_cell(ox, oy);
                // A building that looks just like the ground at its origin would be restored to
                // the same picture, so it is left out. Forest is exempt and can be cleared even
                // then.
                if (built.graphic == ground.graphic && built.rotation == ground.rotation) {
                    continue;
                }
            }
            // The HQ goes only when its city counts at most one building. The count does not leave
            // out the HQ itself, so a live production record of its own is included.
            if (b->type->kind == kHq && buildings_of_city(world, table, order.island, b->city) >= 2) {
                continue;
            }
            // A drag does not take real buildings along by accident: houses are set aside and the
            // others are passed over. A click on a single tile skips this test and takes them.
            if (drag && real_building(b->type->kind)) {
                if (b->type->production_kind == kHouse) {
                    houses.push_back(b->origin);
                }
                continue;
            }
            main.push_back(b->origin);
        }
    }
    // Houses go in a drag only when it caught nothing else. Over two roads and three houses it
    // takes the roads; repeated over the houses alone, it takes those.
    return main.empty() ? houses : main;
}

// --- the loss -----------------------------------------------------------------------

DemolishLoss demolish_loss(const World& world, const assets::BuildingTable& table,
                           const DemolishOrder& order) {
    DemolishLoss loss;
    const std::vector<TilePos> plan = plan_demolish(world, table, order);
    // Only markets, Kontors and towers hold land, so without one in the plan the costly scan is
    // skipped and the loss is zero.
    const bool shrinks = std::any_of(plan.begin(), plan.end(), [&](const TilePos& origin) {
        const std::optional<BuildingAt> b = building_at(world, table, order.island, origin);
        return b && (b->type->production_kind == kMarket || b->type->production_kind == kKontor ||
                     is_tower_type(*b->type));
    });
    if (!shrinks) {
        return loss;
    }
    const IslandMap& map = world.islands[order.island].map;
    const std::vector<std::uint32_t> cover = territory_coverage(world, table, order.island, plan, true);
    const std::uint32_t standing = standing_cities(world, table, order.island, plan);
    const Excluded planned(plan);
    std::vector<bool> counted(static_cast<std::size_t>(map.width) * map.height, false);
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * map.width + x;
            const std::uint8_t c = map.cell(x, y).city;
            // Land still covered for its own city is not lost. The first test also bounds the
            // shift that follows it.
            if (c > kLastReexamined || (cover[at] >> c & 1) != 0) {
                continue;
            }
            if (const City* city = world.city(order.island, c)) {
                const std::uint8_t owner = city->owner;
                bool kept = false;
                // Land covered for another city of the same owner stays with that owner, so its
                // buildings are not counted.
                for (std::uint8_t i = 0; i < kCoverageMaskCities && !kept; ++i) {
                    const City* other = i == c ? nullptr : world.city(order.island, i);
                    kept = other != nullptr && other->owner == owner && (cover[at] >> i & 1) != 0;
                }
                const bool settles =
                    owner < world.players.size() && (world.players[owner].kind != PlayerKind::nobody ||
                                                     world.acts_as(owner, FactionBehaviour::neutral));
                if (!kept && settles) {
                    // Otherwise another city that still stands and covers the tile can take it
                    // over. For city 1 with coverage 0110 and standing 0101, the result is 0100:
                    // city 2 keeps the building.
                    const std::uint32_t others = cover[at] & standing & ~(std::uint32_t{1} << c);
                    kept = others != 0;
                }
                if (kept) {
                    continue;
                }
            }
            const std::optional<BuildingAt> b = building_at(
                world, table, order.island, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            // Buildings in the plan are torn down on purpose and are not part of the further loss.
            if (!b || !territory_building(table, *b->type) || planned.contains(b->origin.x, b->origin.y)) {
                continue;
            }
            const std::size_t origin = static_cast<std::size_t>(b->origin.y) * map.width + b->origin.x;
            // A building counts once, however many of its tiles are lost, and a single lost tile
            // is enough.
            if (counted[origin]) {
                continue;
            }
            counted[origin] = true;
            if (world.house(order.island, static_cast<std::uint16_t>(b->origin.x),
                            static_cast<std::uint16_t>(b->origin.y)) != nullptr) {
                ++loss.houses;
            } else if (real_building(b->type->kind)) {
                ++loss.buildings;
            }
        }
    }
    return loss;
}

// --- carrying it out ----------------------------------------------------------------

void refund(World& world, const assets::BuildingTable& table, std::uint16_t island, std::uint8_t player,
            const assets::BuildingType& type, std::uint8_t city_number, std::uint32_t percent,
            BuildBill& bill) {
    const BuildBill costs = build_costs(table, type);
    // Materials need a store to go to, so without a city they are not returned. The money further
    // down is paid to the player either way.
    if (City* city = world.city(island, city_number)) {
        const struct {
            std::uint8_t ware;
            std::uint32_t cost;
            std::uint32_t BuildBill::*field;
        } materials[] = {
            {table.tools_ware, costs.tools, &BuildBill::tools},
            {table.wood_ware, costs.wood, &BuildBill::wood},
            {table.bricks_ware, costs.bricks, &BuildBill::bricks},
            {table.cannons_ware, costs.cannons, &BuildBill::cannons},
        };
        for (const auto& m : materials) {
            // Multiplied in 64 bits and rounded down: 50 percent of 3 gives 1. A share that rounds
            // to 0 leaves the store and ledger untouched.
            std::uint64_t amount = std::uint64_t{m.cost} * percent / 100;
            if (amount == 0) {
                continue;
            }
            // Has to come before `stock` is read at this ware.
            city->ensure_ware(m.ware);
            const std::uint32_t stock = city->stock[m.ware];
            // A store without a limit still holds no more than its counter can.
            const std::uint64_t limit =
                city->capacity != 0 ? city->capacity : std::numeric_limits<std::uint32_t>::max();
            // Only what fits is returned and the rest is forfeited: with 90 in store, a limit of
            // 100 and 16 due, 10 arrive. Stock already over the limit takes 0, which avoids
            // wrapping below zero.
            amount = std::min<std::uint64_t>(amount, stock < limit ? limit - stock : 0);
            city->stock[m.ware] = static_cast<std::uint32_t>(stock + amount);
            city->ledger.add(m.ware, GoodsFlow::returned, static_cast<std::uint32_t>(amount));
            // The bill adds up what actually arrived, not the share that was due.
            bill.*m.field = saturating_add(bill.*m.field, amount);
        }
    }
    if (player < world.players.size() && costs.money > 0) {
        const std::int64_t amount = std::int64_t{percent} * costs.money / 100;
        std::int32_t& gold = world.players[player].gold;
        // Gold stops at the largest 32-bit value, and the bill records the difference really
        // credited.
        const std::int64_t after =
            std::min<std::int64_t>(std::int64_t{gold} + amount, std::numeric_limits<std::int32_t>::max());
        bill.money += after - gold;
        gold = static_cast<std::int32_t>(after);
    }
}

DemolishResult execute_demolish(World& world, const assets::BuildingTable& table, const DemolishOrder& order,
                                std::vector<ConstructionEvent>* events, std::uint32_t refund_percent) {
    DemolishResult result;
    const std::vector<TilePos> plan = plan_demolish(world, table, order);
    // An empty plan ends here, before a Builder exists, so it changes nothing and reports nothing.
    // An unknown island also ends up here.
    if (plan.empty()) {
        return result;
    }
    const std::uint32_t percent = std::min<std::uint32_t>(refund_percent, 100);
    Builder builder(world, table, order.island, events);
    for (const TilePos& origin : plan) {
        // Looked up again for each origin, because the plan holds positions only and earlier
        // removals have changed the World since. An origin that no longer starts a building is
        // skipped.
        const std::optional<BuildingAt> b = building_at(world, table, order.island, origin);
        if (!b || b->origin != origin) {
            continue;
        }
        // The refund comes while the building and its city are still in place, since its materials
        // go into that city's store.
        if (percent > 0) {
            refund(world, table, order.island, order.player, *b->type, b->city, percent, result.refund);
        }
        // `remove` clears the records and `restore_ground` clears the map. Leaving out either
        // would make the two disagree about what stands here.
        builder.remove(*b);
        builder.restore_ground({origin.x, origin.y, b->width, b->height}, b->city);
        ++result.removed;
    }
    // Called once after the whole plan, so that territory and services are settled for the final
    // state and not for each step between.
    builder.finish();
    return result;
}

}  // namespace tavro::sim
