/*
 * Decides which items of a build order may stand, in which variant and rotation, and what the
 * accepted ones cost, without changing the world. plan_order first settles the player, then the
 * city from the first item, then the stocks that pay. ItemCheck takes the items in sequence over
 * shared running totals and the planner's taken tiles, so an accepted item affects those after it,
 * and the first refusal ends an item's check. plan_build and plan_blueprint enter the same path
 * and differ in whether costs count.
 */
#include "sim/construction/build_check.h"

#include <algorithm>
#include <array>
#include <limits>

#include "assets/building_table.h"
#include "sim/construction/ground_tiles.h"
#include "sim/construction/planner.h"
#include "sim/orders/command.h"
#include "sim/paths/catchment.h"
#include "sim/towns/fertility.h"
#include "sim/towns/growth.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// Takes the place of real gold when costs are not checked, so that cost_refusal needs no separate
// path for that case.
constexpr std::int64_t kNoLimitMoney = (std::int64_t{1} << 62) - 1;
constexpr std::int64_t kNoLimitMaterial = (std::int64_t{1} << 31) - 1;
// The upper bound for the world's own limit, and the whole allowance in the editor.
constexpr std::int32_t kEditorCities = 31;
constexpr std::int32_t kShipReachRows = 16;
// Far enough off that the reach test fails for any tile on the island: row 0 is already 1000 rows
// away, against a reach of 16.
constexpr std::int64_t kUnknownShip = -1000;
constexpr std::uint8_t kTrees = 53;
// A road farther than this does not turn a door toward it.
constexpr std::int64_t kDoorReach = 5;

namespace kind = building_kind;

constexpr std::int32_t kProdMarket = 7;
constexpr std::int32_t kProdKontor = 8;
constexpr std::int32_t kProdGrowing = 10;
constexpr std::int32_t kProdWatchTower = 16;

// clang-format off
constexpr std::array<const char*, 26> kRefusalNames = {
    "ok", "unknown building", "outside the island", "terrain", "outside the city", "another player's city",
    "no further city on this island", "the city has a Kontor", "no coast", "no ore", "no rock face", "no river",
    "a unit is in the way", "not unlocked", "limit reached", "does not grow here", "overlaps",
    "not enough gold", "not enough tools", "not enough wood", "not enough bricks", "not enough cannons",
    "the ship is too far away", "the building cannot be moved",
    "no Kontor or market for the neutral buildings", "an enemy soldier is near",
};
// clang-format on

// The stocks an order is paid from, and running totals against them.
struct Amounts {
    // Signed 64-bit sums, so that adding 32-bit costs over a long order does not wrap before they
    // are compared or clamped.
    std::int64_t tools = 0;
    std::int64_t wood = 0;
    std::int64_t bricks = 0;
    std::int64_t cannons = 0;
    std::int64_t money = 0;

    // Answers a new sum and leaves this one alone. A refused item therefore costs nothing: the
    // totals change when accept stores the sum.
    Amounts plus(const BuildBill& bill) const {
        return {tools + bill.tools, wood + bill.wood, bricks + bill.bricks, cannons + bill.cannons,
                money + bill.money};
    }
};

// Clamps at both ends: -5 gives 0, and 0x100000000 gives 0xFFFFFFFF.
std::uint32_t saturated32(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 0xFFFFFFFFll));
}

BuildBill to_bill(const Amounts& a) {
    return {saturated32(a.tools), saturated32(a.wood), saturated32(a.bricks), saturated32(a.cannons),
            a.money};
}

// Widens before adding, so the clamp sees the true sum; money is added without a clamp.
void add_to(BuildBill& bill, const BuildBill& more) {
    bill.tools = saturated32(std::int64_t{bill.tools} + more.tools);
    bill.wood = saturated32(std::int64_t{bill.wood} + more.wood);
    bill.bricks = saturated32(std::int64_t{bill.bricks} + more.bricks);
    bill.cannons = saturated32(std::int64_t{bill.cannons} + more.cannons);
    bill.money += more.money;
}

// Relies on the enum keeping no_gold through no_cannons side by side. These are the refusals that
// cost_refusal carries on to later items.
bool is_cost_refusal(BuildRefusal r) {
    return r == BuildRefusal::limit_reached || (r >= BuildRefusal::no_gold && r <= BuildRefusal::no_cannons);
}

bool beach_kind(std::int32_t k) {
    return (k >= 23 && k <= 27) || k == kind::kShoreRuin || k == kind::kPier;
}

// Null off the map, so callers can probe neighbours at -1 or past the far edge without testing
// bounds first.
const assets::BuildingType* building_type(const assets::BuildingTable& table, const IslandMap& map,
                                          std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= map.width || y >= map.height) return nullptr;
    return type_of_cell(table, map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
}

// Whether all `length` tiles of a line from (x, y) in the step (dx, dy) lie on
// the map and pass the test.
template <typename Test>
bool line_holds(const assets::BuildingTable& table, const IslandMap& map, std::int64_t x, std::int64_t y,
                int dx, int dy, std::uint32_t length, Test test) {
    // A cell without a known type fails the line just as the map edge does. A length of 0 passes
    // without a look.
    for (std::uint32_t i = 0; i < length; ++i) {
        const assets::BuildingType* t =
            building_type(table, map, x + std::int64_t{dx} * i, y + std::int64_t{dy} * i);
        if (t == nullptr || !test(*t)) return false;
    }
    return true;
}

// A road tile for the door rule: road, bridge, or the passage of a gate.
bool road_tile(const assets::BuildingTable& table, const IslandMap& map, std::uint32_t x, std::uint32_t y) {
    const MapCell& cell = map.cell(x, y);
    const assets::BuildingType* t = type_of_cell(table, cell);
    if (t == nullptr) return false;
    if (t->kind == kind::kRoad || t->kind == kind::kBridge) return true;
    return gate_passage(*t, cell);
}

// The distance (0 for the first tile) of the first road tile from (x, y) on in
// the step (dx, dy), within the door's reach; `far` when there is none.
std::int64_t road_distance(const assets::BuildingTable& table, const IslandMap& map, std::int64_t x,
                           std::int64_t y, int dx, int dy, std::int64_t far) {
    // Looks at five tiles at most, j 0 to 4, and gives up at the map edge.
    for (std::int64_t j = 0; j < kDoorReach; ++j) {
        const std::int64_t cx = x + dx * j;
        const std::int64_t cy = y + dy * j;
        if (cx < 0 || cy < 0 || cx >= map.width || cy >= map.height) break;
        if (road_tile(table, map, static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy))) return j;
    }
    return far;
}

// What orient answers; place_new takes over the rotation when the refusal is ok.
struct Orientation {
    BuildRefusal refusal = BuildRefusal::ok;
    std::uint8_t rotation = 0;
};

// Turns a house's door toward the nearest road, or fits its shape.
std::uint8_t face_road(const Planner& planner, const assets::BuildingType& type, std::uint8_t city,
                       std::uint8_t rotation, std::int32_t x, std::int32_t y) {
    const IslandMap& map = planner.island.map;
    // Rotations 0 and 1 speak for their half turns too: 0 and 2 cover size_x by size_y tiles, 1
    // and 3 the swapped shape.
    const bool a0 = planner.can_place(type, city, 0, x, y) == BuildRefusal::ok;
    const bool a1 = planner.can_place(type, city, 1, x, y) == BuildRefusal::ok;
    // Marks a direction in which no road was found or none was looked for.
    const std::int64_t far = std::int64_t{map.width} + map.height;
    std::int64_t up = far, down = far, left = far, right = far;
    // In the swapped shape the building is size_y wide and size_x high, so each column it covers
    // is searched downward from y + size_x and upward from y - 1.
    if (a1 && type.door_flag) {
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{x} + type.size_y, map.width);
        for (std::int64_t c = x; c < end; ++c) {
            down = std::min(down,
                            road_distance(planner.table, map, c, std::int64_t{y} + type.size_x, 0, 1, far));
            if (y > 0)
                up = std::min(up, road_distance(planner.table, map, c, std::int64_t{y} - 1, 0, -1, far));
        }
    }
    // In the unswapped shape the door faces left or right, so the search goes out from each row
    // the building covers.
    if (a0 && type.door_flag) {
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{y} + type.size_y, map.height);
        for (std::int64_t r = y; r < end; ++r) {
            right = std::min(right,
                             road_distance(planner.table, map, std::int64_t{x} + type.size_x, r, 1, 0, far));
            if (x > 0)
                left = std::min(left, road_distance(planner.table, map, std::int64_t{x} - 1, r, -1, 0, far));
        }
    }
    const std::int64_t side = std::min(left, right);
    // A tie between left and right goes to the right, rotation 0.
    const std::uint8_t side_rotation = left < right ? 2 : 0;
    if (std::min({side, up, down}) < kDoorReach) {
        // A side must be strictly nearer to win. With right 1 and down 1 the door turns down,
        // rotation 1; with right 0 and down 1 it turns right, rotation 0.
        if (side < std::min(up, down)) return side_rotation;
        return up < down ? 3 : 1;
    }
    // No road is in reach. Where just one shape fits, the ordered rotation moves to that shape: 2
    // becomes 3 here, and 3 becomes 2 below. With both or neither fitting it stays.
    if (a1 && !a0) return static_cast<std::uint8_t>(rotation | 1);
    if (a0 && !a1) return static_cast<std::uint8_t>(rotation & 2);
    return rotation;
}

// The edge lines of a building's own footprint: left, right, top, bottom.
template <typename Test>
std::optional<int> own_edge(const assets::BuildingTable& table, const IslandMap& map,
                            const assets::BuildingType& type, std::int32_t x, std::int32_t y, Test test) {
    // The rotation is not known yet, so both shapes are tried: columns of the long side on a
    // footprint m wide, then rows of the long side on one m high. A 2 by 3 building tries columns
    // x and x + 1 and rows y and y + 1, three tiles each.
    const std::uint32_t m = std::min(type.size_x, type.size_y);
    const std::uint32_t big = std::max(type.size_x, type.size_y);
    const std::int64_t lines[4][2] = {
        {x, y}, {std::int64_t{x} + m - 1, y}, {x, y}, {x, std::int64_t{y} + m - 1}};
    for (int i = 0; i < 4; ++i) {
        const bool column = i < 2;
        // The first line that holds wins, so with water on several edges left goes before right,
        // top and bottom.
        if (line_holds(table, map, lines[i][0], lines[i][1], column ? 0 : 1, column ? 1 : 0, big, test))
            return i;
    }
    return std::nullopt;
}

// Takes the rotation from the surroundings for kinds that depend on a coast, road, rock or river;
// other kinds keep the ordered one. place_new afterwards runs can_place with the rotation given
// here.
Orientation orient(const Planner& planner, const BuildOrder& order, const assets::BuildingType& type,
                   std::uint8_t city, std::uint8_t rotation, std::int32_t x, std::int32_t y) {
    const assets::BuildingTable& table = planner.table;
    const IslandMap& map = planner.island.map;
    const std::uint32_t m = std::min(type.size_x, type.size_y);
    const std::uint32_t big = std::max(type.size_x, type.size_y);
    const std::int32_t k = type.kind;
    if ((k == kind::kBuilding || k == kind::kHq) && type.beach_flag) {
        struct Side {
            std::int64_t x, y;
            int dx, dy;
            std::uint8_t rotation;
        };
        // These lines lie just outside the footprint, while those of own_edge lie within it. Each
        // carries the rotation that goes with its side.
        const Side sides[] = {{std::int64_t{x} - 1, y, 0, 1, 2},
                              {std::int64_t{x} + m, y, 0, 1, 0},
                              {x, std::int64_t{y} - 1, 1, 0, 3},
                              {x, std::int64_t{y} + m, 1, 0, 1}};
        for (const Side& s : sides) {
            if (!line_holds(table, map, s.x, s.y, s.dx, s.dy, big,
                            [](const assets::BuildingType& t) { return beach_kind(t.kind); })) {
                continue;
            }
            // The city comes from the first tile of the shore line and not from the order. The
            // casts hold because line_holds has already found that tile on the map.
            const std::uint8_t line_city =
                map.cell(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y)).city;
            // A side with shore but no valid place is passed over, and the next side gets its
            // turn.
            if (planner.can_place(type, line_city, s.rotation, x, y) == BuildRefusal::ok) {
                return {BuildRefusal::ok, s.rotation};
            }
        }
        return {BuildRefusal::no_coast, rotation};
    }
    if (k == kind::kBuilding) {
        // Blueprint orders switch face_road off, so they keep the rotation they were planned with.
        return {BuildRefusal::ok,
                order.face_road ? face_road(planner, type, city, rotation, x, y) : rotation};
    }
    if (k == kind::kBeachHouse) {
        if (x < 0 || y < 0 || std::uint32_t(x) >= map.width || std::uint32_t(y) >= map.height) {
            return {BuildRefusal::no_coast, rotation};
        }
        // The rotation stored in the map cell decides: 15 there counts as no coast, and other
        // values give their low two bits.
        const std::uint8_t turned =
            map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).rotation;
        if (turned == 15) return {BuildRefusal::no_coast, rotation};
        return {BuildRefusal::ok, static_cast<std::uint8_t>(turned & 3)};
    }
    if (k == kind::kMine) {
        // North, east, south, west, and the rotation each gives.
        constexpr std::array<std::array<int, 3>, 4> kFaces = {{{0, -1, 1}, {1, 0, 2}, {0, 1, 3}, {-1, 0, 0}}};
        // The direction is clear with exactly one rock beside the mine, and turned then holds its
        // rotation. Rock to the north and to the east makes two, so the mine is refused.
        int rocks = 0;
        std::uint8_t turned = rotation;
        for (const auto& face : kFaces) {
            const assets::BuildingType* t =
                building_type(table, map, std::int64_t{x} + face[0], std::int64_t{y} + face[1]);
            if (t != nullptr && t->kind == kind::kRock) {
                ++rocks;
                turned = static_cast<std::uint8_t>(face[2]);
            }
        }
        return rocks == 1 ? Orientation{BuildRefusal::ok, turned}
                          : Orientation{BuildRefusal::no_rock_face, rotation};
    }
    if (k == kind::kHarbour) {
        // Indexed by the edge found: left 2, right 0, top 3, bottom 1, the same rotations as for
        // the beach sides above.
        constexpr std::array<std::uint8_t, 4> kTurns = {2, 0, 3, 1};
        const auto edge = own_edge(table, map, type, x, y, [](const assets::BuildingType& t) {
            return t.kind == kind::kShoreWall || (t.kind >= 23 && t.kind <= 27) ||
                   t.kind == kind::kShoreRuin || t.kind == kind::kPier;
        });
        if (!edge) return {BuildRefusal::no_coast, rotation};
        return {BuildRefusal::ok, kTurns[static_cast<std::size_t>(*edge)]};
    }
    if (k == kind::kWaterMill) {
        // Half a turn from the harbour's: a river on the left gives 0 where a shore on the left
        // gives 2.
        constexpr std::array<std::uint8_t, 4> kTurns = {0, 2, 1, 3};
        const auto edge = own_edge(table, map, type, x, y,
                                   [](const assets::BuildingType& t) { return t.kind == kind::kRiver; });
        if (!edge) return {BuildRefusal::no_river, rotation};
        return {BuildRefusal::ok, kTurns[static_cast<std::size_t>(*edge)]};
    }
    return {BuildRefusal::ok, rotation};
}

// How many buildings of an unlock level 11 to 14 the player may still add.
std::uint64_t unique_room(const Player& player, std::uint8_t level) {
    // Any level but 11 to 13 falls to the group 14 case, so the caller must rule out the others,
    // as unique_limit does.
    switch (level) {
        case 11:
            return player.built_once_a == 0 ? 1 : 0;
        case 12:
            return player.built_once_b == 0 ? 1 : 0;
        case 13:
            // Compared before subtracting, so a count above the limit means no room and not a
            // wrapped number.
            return player.group13_limit > player.group13_count ? player.group13_limit - player.group13_count
                                                               : 0;
        default:
            return player.group14_limit > player.group14_count ? player.group14_limit - player.group14_count
                                                               : 0;
    }
}

// Level n is bit n - 1 across 32-bit words, so level 33 is bit 0 of word 1. Level 0 has no bit and
// must not be passed in.
bool unlocked(const Player& player, std::uint8_t level) {
    const unsigned bit = level - 1u;
    return (player.unlocked[bit / 32] >> (bit % 32) & 1u) != 0;
}

std::int64_t city_stock(const City* city, std::uint8_t ware) {
    if (city == nullptr || ware >= city->stock.size()) return 0;
    const std::uint32_t stock = city->stock[ware];
    // Less than 32 in stock counts as nothing: 31 gives 0, while 32 gives 32.
    return stock < 32 ? 0 : stock;
}

// Adds up all slots that hold the ware. Ware 0 adds nothing, so slots marked 0 are not taken for a
// material.
std::int64_t hold_stock(const Ship& ship, std::uint8_t ware) {
    std::int64_t sum = 0;
    for (const CargoSlot& slot : ship.cargo) {
        if (slot.ware == ware && ware != 0) sum += slot.amount;
    }
    return sum;
}

// With only_owner false the owner argument is ignored and cities of anyone count.
std::uint64_t cities_on(const World& world, std::uint16_t island, std::uint8_t owner, bool only_owner) {
    std::uint64_t count = 0;
    for (const City& city : world.cities) {
        if (city.island == island && (!only_owner || city.owner == owner)) ++count;
    }
    return count;
}

// --- plan_order, step by step ------------------------------------------------

// What the set-up decides once for the whole order.
struct OrderSetup {
    // A reference without a default, so the set-up has to be created with its island, as
    // order_player does.
    const WorldIsland& island;
    // Null both for nobody and for an unknown index; unknown_player tells the two apart.
    const Player* player = nullptr;
    bool unknown_player = false;  // an index that names neither a player nor nobody
    bool neutral = false;
    bool settler = false;  // a human or computer player
    std::uint8_t city = kNoCity;
    // Set when the first item touches someone else's city and does not take it over;
    // permission_refusal then turns down the order's known buildings.
    bool foreign = false;
    Amounts stock{};
    std::int64_t ship_x = kUnknownShip;  // the paying ship's tile on the island
    std::int64_t ship_y = kUnknownShip;
};

void clear_plan(BuildPlan& plan, std::size_t items) {
    // Clearing before resizing resets each entry to its defaults while the vector keeps its
    // storage. A bare resize would leave the entries of the last plan standing.
    plan.items.clear();
    plan.items.resize(items);
    plan.cost = {};
    plan.bill = {};
    plan.city = kNoCity;
    plan.accepted = 0;
    plan.take_over = false;
}

OrderSetup order_player(const World& world, const BuildOrder& order) {
    OrderSetup setup{world.islands[order.island]};
    setup.player = order.player < world.players.size() ? &world.players[order.player] : nullptr;
    // kNoPlayer properly names nobody; any other index past the list is unknown, and
    // founding_refusal turns it down.
    setup.unknown_player = setup.player == nullptr && order.player != kNoPlayer;
    setup.neutral =
        setup.player != nullptr && world.behaviour_of_player(order.player) == FactionBehaviour::neutral;
    setup.settler = setup.player != nullptr &&
                    (setup.player->kind == PlayerKind::human || setup.player->kind == PlayerKind::computer);
    return setup;
}

// The first item's footprint, tile by tile: the tiles of each city of the
// order's player, or the first city of anyone else.
struct FootprintCities {
    // One counter for each number a city can have in a map cell.
    std::array<std::uint32_t, 256> counted{};
    std::optional<std::uint8_t> foreign;
};

FootprintCities count_footprint_cities(const World& world, const BuildOrder& order,
                                       const assets::BuildingType& type) {
    FootprintCities cities;
    const IslandMap& map = world.islands[order.island].map;
    const BuildItem& first = order.items.front();
    const Footprint f = footprint_of(type, first.x, first.y, static_cast<std::uint8_t>(first.rotation & 3));
    // Clips to the map, since an item may hang over its edge. x1 and y1 are exclusive here.
    const std::int64_t x0 = std::max<std::int64_t>(f.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(f.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{f.x} + f.width, map.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{f.y} + f.height, map.height);
    for (std::int64_t ty = y0; ty < y1; ++ty) {
        for (std::int64_t tx = x0; tx < x1; ++tx) {
            const std::uint8_t c =
                map.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)).city;
            const City* found = c == kNoCity ? nullptr : world.city(order.island, c);
            // Tiles without a city, or with a number that no city on the island has, count for
            // nobody.
            if (found == nullptr) continue;
            // One foreign tile is enough, and the counts gathered so far no longer matter.
            if (found->owner != order.player) {
                cities.foreign = c;
                return cities;
            }
            ++cities.counted[c];
        }
    }
    return cities;
}

// The city with the most tiles; a tie goes to the lowest number.
std::uint8_t most_counted(const std::array<std::uint32_t, 256>& counted) {
    // Stays kNoCity when no tile was counted.
    std::uint8_t city = kNoCity;
    std::uint32_t most = 0;
    for (std::size_t c = 0; c < counted.size(); ++c) {
        if (counted[c] > most) {
            most = counted[c];
            city = static_cast<std::uint8_t>(c);
        }
    }
    return city;
}

// A neutral player outside any city builds in its own city on the island.
std::uint8_t own_city_on_island(const World& world, const BuildOrder& order) {
    for (const City& c : world.cities) {
        // With several such cities the first in the world's list is taken.
        if (c.island == order.island && c.owner == order.player) return c.number;
    }
    return kNoCity;
}

// Whether the single item takes over the defenceless foreign city: an HQ
// upgrade on that city's destroyable building of the same family.
bool takes_over(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                const OrderSetup& setup, const assets::BuildingType& type, std::uint8_t foreign_city) {
    if (!setup.settler || type.kind != kind::kHq || !type.upgrade_flag || order.items.size() != 1)
        return false;
    const BuildItem& first = order.items.front();
    const std::optional<BuildingAt> there = building_at(world, table, order.island, {first.x, first.y});
    // city_defenceless walks over all cells of the island, so it comes last, after the cheaper
    // tests.
    return there && there->type->destroy_flag && there->type->cross_base == type.cross_base &&
           there->city == foreign_city && city_defenceless(world, table, order.island, foreign_city);
}

// The city of the order, from the first item alone.
void decide_city(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                 OrderSetup& setup, BuildPlan& plan) {
    // The items after the first are checked against this same city, even when they lie elsewhere.
    const assets::BuildingType* first_type = table.by_id(order.items.front().building);
    if (first_type == nullptr) {
        // Without a known first building there is no footprint to find a city by, and the order
        // goes on without the rules for neutral players.
        setup.neutral = false;
    } else {
        const FootprintCities cities = count_footprint_cities(world, order, *first_type);
        if (!cities.foreign) {
            setup.city = most_counted(cities.counted);
            // Other players stay without a city here, which founding_refusal treats as founding a
            // new one.
            if (setup.city == kNoCity && setup.neutral) setup.city = own_city_on_island(world, order);
        } else if (takes_over(world, table, order, setup, *first_type, *cities.foreign)) {
            // The city taken over becomes the order's city, which find_upgrade needs in order to
            // match the old building there.
            setup.city = *cities.foreign;
            plan.take_over = true;
        } else {
            setup.foreign = true;
        }
    }
    plan.city = setup.city;
}

// What the order is paid from. A ship pays only for its owner: another's
// hold counts as unknown.
void order_stocks(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                  PlanOptions options, OrderSetup& setup) {
    const Ship* ship = nullptr;
    if (order.ship) {
        ship = world.ship(*order.ship);
        if (ship != nullptr && ship->owner != order.player) ship = nullptr;
    }
    Amounts& stock = setup.stock;
    if (order.ship) {
        // A ship that is missing or belongs to another leaves the materials at 0; the order does
        // not fall back on a city's stock. Cannons are not read from a hold and stay 0 for a ship
        // order.
        if (ship != nullptr) {
            stock.tools = hold_stock(*ship, table.tools_ware);
            stock.wood = hold_stock(*ship, table.wood_ware);
            stock.bricks = hold_stock(*ship, table.bricks_ware);
        }
    } else {
        const City* home = setup.city == kNoCity ? nullptr : world.city(order.island, setup.city);
        stock.tools = city_stock(home, table.tools_ware);
        stock.wood = city_stock(home, table.wood_ware);
        stock.bricks = city_stock(home, table.bricks_ware);
        stock.cannons = city_stock(home, table.cannons_ware);
    }
    // Gold comes from the player whether a city or a ship gives the materials.
    stock.money = setup.player != nullptr ? setup.player->gold : 0;
    // Has to follow the reading above, as it overwrites whatever was found there.
    if (!options.costs() || order.from_editor) {
        stock = {kNoLimitMaterial, kNoLimitMaterial, kNoLimitMaterial, kNoLimitMaterial, kNoLimitMoney};
    }
    // Set even when costs are not checked, because the reach test runs regardless. World positions
    // become island tiles: ship x 120 and island x 100 give 20.
    if (ship != nullptr) {
        setup.ship_x = std::int64_t{ship->x} - setup.island.x;
        setup.ship_y = std::int64_t{ship->y} - setup.island.y;
    }
}

// How many buildings of a unique unlock level the order may still add.
struct UniqueLimit {
    // cost_refusal reads the limit just when this is true.
    bool unique = false;
    std::uint64_t limit = 0;
};

// The per-item steps of the check, over the set-up and the running totals.
class ItemCheck {
public:
    // Keeps references, so the set-up, the planner and the plan must outlive this object;
    // plan_order holds them until finish() has run.
    ItemCheck(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
              PlanOptions options, const OrderSetup& setup, Planner& planner, BuildPlan& plan)
        : world_(world),
          table_(table),
          order_(order),
          options_(options),
          setup_(setup),
          planner_(planner),
          plan_(plan),
          circle_(circle_table(kShipReachRows)) {}

    // The steps build on each other: find_upgrade or place_new settles position and rotation, the
    // reach test and the variant need both, and the variant decides whether a field is planted.
    // Costs come last, so a refusal for the ground or the reach hides a lack of money.
    void check(std::size_t i) {
        PlannedBuild& entry = plan_.items[i];
        const assets::BuildingType* ordered = start_item(order_.items[i], entry);
        if (ordered == nullptr) return;
        const UniqueLimit limit = unique_limit(*ordered);
        if (refused(entry, permission_refusal(*ordered))) return;
        find_upgrade(*ordered, entry);
        // An upgrade in place keeps the tiles of the old building, so it needs no orientation,
        // tile check or founding.
        if (!entry.upgrade && refused(entry, place_new(*ordered, entry))) return;
        if (refused(entry, ship_reach_refusal(*ordered, entry))) return;
        if (refused(entry, choose_variant(*ordered, entry))) return;
        if (refused(entry, plant_field(entry))) return;
        const BuildBill costs = build_costs(table_, *ordered);
        // Comes before the cost test, so the bill also counts items that fail for lack of stock.
        // Two items of 4 tools each against a stock of 6 give a bill of 8 and a cost of 4.
        add_to(plan_.bill, costs);
        const Amounts sum = totals_.plus(costs);
        if (refused(entry, cost_refusal(limit, *ordered, sum))) return;
        accept(limit, *ordered, sum, entry, i + 1 == order_.items.size());
    }

    // Has to run after the last check, as the cost and the number of accepted items reach the plan
    // here.
    void finish() {
        if (order_.items.size() == 1 && plan_.items[0].type != nullptr) {
            // A single building of a known type shows its price even when it was refused for its
            // ground, before check() came to the bill.
            plan_.bill = build_costs(table_, *table_.by_id(order_.items[0].building));
        }
        plan_.cost = to_bill(totals_);
        plan_.accepted = accepted_;
    }

private:
    // Stores the outcome of a step in the entry, ok included, and answers true when the check has
    // to stop.
    static bool refused(PlannedBuild& entry, BuildRefusal refusal) {
        entry.refusal = refusal;
        return refusal != BuildRefusal::ok;
    }

    // The item's place and the ordered type; null for an unknown id.
    const assets::BuildingType* start_item(const BuildItem& item, PlannedBuild& entry) const {
        entry.position = {item.x, item.y};
        // Higher bits fall away here and on the next line: rotation 5 becomes 1, and animation 17
        // becomes 1.
        entry.rotation = static_cast<std::uint8_t>(item.rotation & 3);
        entry.animation = static_cast<std::uint8_t>(item.animation & 15);
        entry.type = table_.by_id(item.building);
        if (entry.type == nullptr) entry.refusal = BuildRefusal::unknown_building;
        return entry.type;
    }

    UniqueLimit unique_limit(const assets::BuildingType& ordered) const {
        const std::uint8_t level = ordered.unlock_level;
        // Moves, editor orders and orders without a known player are free of these limits.
        const bool limited_player = setup_.player != nullptr && !options_.moving() && !order_.from_editor;
        if (!limited_player || level < 11 || level > 14) return {false, order_.items.size()};
        return {true, unique_room(*setup_.player, level)};
    }

    // A foreign city, a locked level, or a trade building of a neutral player.
    BuildRefusal permission_refusal(const assets::BuildingType& ordered) const {
        if (setup_.foreign) return BuildRefusal::foreign_city;
        const std::uint8_t level = ordered.unlock_level;
        // Level 0 is ruled out before the lookup, as it needs no unlocking and has no bit.
        if (setup_.settler && !options_.moving() && !order_.from_editor && level != 0 &&
            !unlocked(*setup_.player, level)) {
            return BuildRefusal::not_unlocked;
        }
        if (setup_.neutral && (ordered.kind == kind::kHq || ordered.production_kind == kProdMarket ||
                               ordered.production_kind == kProdKontor)) {
            return BuildRefusal::neutral_trade_building;
        }
        return BuildRefusal::ok;
    }

    // An upgrade of the same size replaces its building in place; one of
    // another size is checked as a new building.
    void find_upgrade(const assets::BuildingType& ordered, PlannedBuild& entry) const {
        if (!ordered.upgrade_flag || options_.moving() || setup_.city == kNoCity) return;
        const std::optional<BuildingAt> old = building_at(world_, table_, order_.island, entry.position);
        // An upgrade needs another building of the same family, kind and city; ordering the
        // building that already stands there is none.
        if (!old || old->type->cross_base != ordered.cross_base || old->type->id == ordered.id ||
            old->type->kind != ordered.kind || old->city != setup_.city) {
            return;
        }
        // The new type is measured in the old one's rotation. Any tile of the old building will do
        // as the item's place: an item at (12, 8) on a 3 by 3 building from (10, 7) moves to (10,
        // 7).
        const Footprint f = footprint_of(ordered, 0, 0, static_cast<std::uint8_t>(old->rotation & 3));
        if (f.width == old->width && f.height == old->height) {
            entry.position = old->origin;
            entry.rotation = static_cast<std::uint8_t>(old->rotation & 3);
            entry.upgrade = true;
        }
    }

    // Orientation, the tile checks and founding, for a building that is new.
    BuildRefusal place_new(const assets::BuildingType& ordered, PlannedBuild& entry) const {
        const std::int32_t x = entry.position.x;
        const std::int32_t y = entry.position.y;
        const Orientation turn = orient(planner_, order_, ordered, setup_.city, entry.rotation, x, y);
        if (turn.refusal != BuildRefusal::ok) return turn.refusal;
        entry.rotation = turn.rotation;
        // Tests the rotation that orient has just chosen and not the ordered one.
        const BuildRefusal placed = planner_.can_place(ordered, setup_.city, entry.rotation, x, y);
        if (placed != BuildRefusal::ok) return placed;
        return founding_refusal(ordered);
    }

    BuildRefusal founding_refusal(const assets::BuildingType& ordered) const {
        // With a city there is nothing to found, and a further HQ is refused. An HQ upgraded in
        // place skips place_new and does not get here.
        if (setup_.city != kNoCity) {
            return ordered.kind == kind::kHq ? BuildRefusal::city_has_kontor : BuildRefusal::ok;
        }
        // The world's setting is held between 1 and 31, so 0 still allows one city.
        const std::uint64_t allowed = static_cast<std::uint64_t>(
            order_.from_editor ? kEditorCities : std::clamp(world_.max_cities_per_island, 1, kEditorCities));
        // A human or computer player may have one city per island; a neutral player or nobody is
        // held by the island's total alone.
        if (setup_.unknown_player ||
            (setup_.settler && cities_on(world_, order_.island, order_.player, true) != 0) ||
            cities_on(world_, order_.island, 0, false) >= allowed) {
            return BuildRefusal::no_further_city;
        }
        return BuildRefusal::ok;
    }

    BuildRefusal ship_reach_refusal(const assets::BuildingType& ordered, const PlannedBuild& entry) const {
        // With a ship, anything but an upgrade in place without a take-over must be in reach.
        // Without a ship just a take-over is tested, and it is refused below, since it needs one.
        const bool tested = order_.ship ? !(entry.upgrade && !plan_.take_over) : plan_.take_over;
        if (!tested) return BuildRefusal::ok;
        const std::int64_t x = entry.position.x;
        const std::int64_t y = entry.position.y;
        const Footprint f = footprint_of(ordered, entry.position.x, entry.position.y, entry.rotation);
        // The distance from the ship to the nearest column of the building, 0 or less when the
        // ship is level with it. A building on x 10 to 12 gives 3 for a ship at 7 (10 - 7) and
        // also at 15 (15 - 10 - 3 + 1).
        const std::int64_t gx = std::max(x - setup_.ship_x, setup_.ship_x - x - std::int64_t{f.width} + 1);
        const std::int64_t gy = std::max(y - setup_.ship_y, setup_.ship_y - y - std::int64_t{f.height} + 1);
        // The row limit is tested before circle_ is read, and a negative distance uses row 0, so
        // the index stays between 0 and 16.
        if (!order_.ship || gy > kShipReachRows ||
            gx > circle_[static_cast<std::size_t>(std::max<std::int64_t>(gy, 0))]) {
            return BuildRefusal::ship_too_far;
        }
        return BuildRefusal::ok;
    }

    // The variant that will stand there: southern trees, then the beach
    // variant, checked again when its shape differs.
    BuildRefusal choose_variant(const assets::BuildingType& ordered, PlannedBuild& entry) const {
        const std::int32_t x = entry.position.x;
        const std::int32_t y = entry.position.y;
        const assets::BuildingType* final_type = &ordered;
        if ((setup_.island.header().climate & 1) != 0 && crop_ware(table_, ordered) == kTrees) {
            // The southern type lies edge_count times edge_add records further on: 2 times 3 leads
            // from record 100 to 106. The sum is capped before the cast so that it cannot wrap to
            // a low record, and a record the table lacks leaves the ordered type.
            const std::uint64_t step = std::uint64_t{ordered.edge_count} * ordered.edge_add;
            if (const assets::BuildingType* southern = table_.by_record(static_cast<std::uint32_t>(
                    std::min<std::uint64_t>(ordered.record + step, 0xFFFFFFFFu)))) {
                final_type = southern;
            }
        }
        // An upgrade keeps the place and rotation of the old building, so no beach variant is
        // looked for.
        if (!entry.upgrade) {
            const auto [variant, turned] =
                beach_variant(table_, setup_.island.map, *final_type, x, y, entry.rotation);
            // Must be measured before the rotation is overwritten below, or the ordered shape
            // would be taken in the new rotation.
            const Footprint before = footprint_of(ordered, x, y, entry.rotation);
            const Footprint after = footprint_of(*variant, x, y, turned);
            final_type = variant;
            entry.rotation = static_cast<std::uint8_t>(turned & 3);
            // place_new tested the tiles of the ordered shape. A variant of the same size covers
            // those same tiles and needs no second test.
            if (after.width != before.width || after.height != before.height) {
                const BuildRefusal placed =
                    planner_.can_place(*final_type, setup_.city, entry.rotation, x, y);
                if (placed != BuildRefusal::ok) return placed;
            }
        }
        // From here on the entry holds what will be built, while the costs still go by the ordered
        // type.
        entry.type = final_type;
        return BuildRefusal::ok;
    }

    // Fields grow only where their crop is fertile; under a drought they are
    // planted withered.
    BuildRefusal plant_field(PlannedBuild& entry) const {
        const assets::BuildingType& final_type = *entry.type;
        if (final_type.production_kind != kProdGrowing) return BuildRefusal::ok;
        const std::uint8_t ware = crop_ware(table_, final_type);
        const assets::BuildingType* ripe = ripe_record(table_, final_type);
        const assets::BuildingType* withered = ripe != nullptr ? withered_record(table_, *ripe) : nullptr;
        // Without a crop ware or a withered form there is nothing to test or to swap, and the
        // field is accepted as it is.
        if (ware == 0 || withered == nullptr) return BuildRefusal::ok;
        const std::int32_t x = entry.position.x;
        const std::int32_t y = entry.position.y;
        // Asks twice, first with a drought of 0 and then with the island's own. Fertile at first
        // but not the second time means planted withered. Not fertile even at 0 means refused,
        // unless the infertile_fields rule lets the field be planted withered.
        if (tile_fertile_at(world_, table_, order_.island, ware, x, y, 0)) {
            if (!tile_fertile_at(world_, table_, order_.island, ware, x, y, setup_.island.drought)) {
                entry.type = withered;
            }
        } else if (world_.rule_copy.bugs.infertile_fields) {
            entry.type = withered;
        } else {
            return BuildRefusal::does_not_grow;
        }
        return BuildRefusal::ok;
    }

    // Unique buildings, materials and money, against what the accepted items
    // already take. A cost refusal carries over to the following items unless
    // the order's costs are independent.
    BuildRefusal cost_refusal(const UniqueLimit& limit, const assets::BuildingType& ordered,
                              const Amounts& sum) {
        // Say 10 tools are in stock and four items need 4, 4, 4 and 0. The third would reach 12
        // and is refused, and the fourth is refused with it. With independent costs the fourth is
        // tested at 8 and has tools enough.
        if (is_cost_refusal(last_cost_) && !order_.independent_costs) return last_cost_;
        BuildRefusal refusal = BuildRefusal::ok;
        // The first shortage in this sequence is the one reported: limit, tools, wood, bricks,
        // cannons, gold.
        if (limit.unique && placed_of_level_[ordered.unlock_level - 11u] >= limit.limit) {
            refusal = BuildRefusal::limit_reached;
        } else if (sum.tools > setup_.stock.tools) {
            refusal = BuildRefusal::no_tools;
        } else if (sum.wood > setup_.stock.wood) {
            refusal = BuildRefusal::no_wood;
        } else if (sum.bricks > setup_.stock.bricks) {
            refusal = BuildRefusal::no_bricks;
        } else if (sum.cannons > setup_.stock.cannons) {
            refusal = BuildRefusal::no_cannons;
        } else if (sum.money != 0 && sum.money > setup_.stock.money) {
            // An order whose money sum is 0 does not come here, even when the player's gold is
            // below 0.
            refusal = BuildRefusal::no_gold;
        }
        // Stored even when ok. An item refused by an earlier step leaves it as it was.
        last_cost_ = refusal;
        return refusal;
    }

    // The accepted item counts, and its tiles are taken for the items after it.
    void accept(const UniqueLimit& limit, const assets::BuildingType& ordered, const Amounts& sum,
                const PlannedBuild& entry, bool last) {
        // Level 11 counts in slot 0 and level 14 in slot 3.
        if (limit.unique) ++placed_of_level_[ordered.unlock_level - 11u];
        ++accepted_;
        totals_ = sum;
        // No item follows the last one, so its tiles need no marking. The others mark the
        // footprint of the chosen variant, as that is what will cover the ground.
        if (!last)
            planner_.take(footprint_of(*entry.type, entry.position.x, entry.position.y, entry.rotation));
    }

    const World& world_;
    const assets::BuildingTable& table_;
    const BuildOrder& order_;
    PlanOptions options_;
    const OrderSetup& setup_;
    Planner& planner_;
    BuildPlan& plan_;
    // The widest column distance allowed for each row distance from the ship.
    const std::vector<std::uint8_t>& circle_;
    std::array<std::uint64_t, 4> placed_of_level_{};  // levels 11 to 14
    // The sum over the accepted items; a refused one leaves it unchanged.
    Amounts totals_;
    // The latest outcome of cost_refusal, kept from item to item so that a shortage can carry
    // over.
    BuildRefusal last_cost_ = BuildRefusal::ok;
    std::uint64_t accepted_ = 0;
};

}  // namespace

// The names stand in the order of the enum, so a new refusal needs its name at the same place. A
// value past the table gives a question mark.
const char* refusal_name(BuildRefusal refusal) {
    const auto value = static_cast<std::size_t>(refusal);
    return value < kRefusalNames.size() ? kRefusalNames[value] : "?";
}

// A negative variant_base marks a type with prices of its own; otherwise the base record holds
// them. Null when the table lacks that record, which build_costs turns into a bill of zeros.
const assets::BuildingType* cost_template(const assets::BuildingTable& table,
                                          const assets::BuildingType& type) {
    if (type.variant_base < 0) return &type;
    return table.by_record(static_cast<std::uint32_t>(type.variant_base));
}

BuildBill build_costs(const assets::BuildingTable& table, const assets::BuildingType& type) {
    const assets::BuildingType* costs = cost_template(table, type);
    if (costs == nullptr) return {};
    return {costs->cost_tools, costs->cost_wood, costs->cost_bricks, costs->cost_cannons, costs->cost_money};
}

// A watch tower, or a market or Kontor without destroy_flag, defends the city. With none of these
// on its cells it is defenceless, even if no cell belongs to it. An unknown island answers false,
// and cells of an unknown type are passed over.
bool city_defenceless(const World& world, const assets::BuildingTable& table, std::uint16_t island,
                      std::uint8_t city) {
    if (island >= world.islands.size()) return false;
    for (const MapCell& cell : world.islands[island].map.cells) {
        if (cell.city != city) continue;
        const assets::BuildingType* type = type_of_cell(table, cell);
        if (type == nullptr) continue;
        if (type->production_kind == kProdWatchTower) return false;
        if ((type->production_kind == kProdMarket || type->production_kind == kProdKontor) &&
            !type->destroy_flag) {
            return false;
        }
    }
    return true;
}

// Lower numbers are built first when blueprints become orders: roads, kind 4 and shore walls, then
// growing fields, then the rest.
int build_priority(const assets::BuildingType& type) {
    if (type.kind == kind::kRoad || type.kind == 4 || type.kind == kind::kShoreWall) return 0;
    return type.production_kind == kProdGrowing ? 1 : 2;
}

BuildPlan plan_build(const World& world, const assets::BuildingTable& table, const BuildOrder& order) {
    BuildPlan plan;
    plan_order(world, table, order, plan, PlanOptions{PlanOptions::kCosts});
    return plan;
}

void plan_build(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                BuildPlan& plan) {
    plan_order(world, table, order, plan, PlanOptions{PlanOptions::kCosts});
}

// Without costs, order_stocks puts in the no-limit amounts. Unlocking, unique limits and founding
// are still checked, so an item that founds a city can pass here, and plan_blueprints refuses it
// afterwards.
void plan_blueprint(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                    BuildPlan& plan) {
    plan_order(world, table, order, plan, PlanOptions{});
}

void plan_order(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                BuildPlan& plan, PlanOptions options) {
    clear_plan(plan, order.items.size());
    // Has to come before the set-up, which reads the island by index and the first item without a
    // test of its own.
    if (order.island >= world.islands.size() || order.items.empty()) {
        for (PlannedBuild& entry : plan.items) entry.refusal = BuildRefusal::outside_island;
        return;
    }
    OrderSetup setup = order_player(world, order);
    // Must run before order_stocks, because the city found here pays when the order names no ship.
    decide_city(world, table, order, setup, plan);
    order_stocks(world, table, order, options, setup);
    PlannerScratch& scratch = planner_scratch();
    // Sized to the tiles of this island before the planner starts to use it.
    scratch.reset(std::size_t{setup.island.map.width} * setup.island.map.height);
    Planner planner{world, table, order, setup.island, scratch, setup.neutral};

    ItemCheck items(world, table, order, options, setup, planner, plan);
    // The sequence matters, since the items draw on the same stock and ground: swapping two can
    // change which one is accepted.
    for (std::size_t i = 0; i < order.items.size(); ++i) items.check(i);
    items.finish();
}

}  // namespace tavro::sim
