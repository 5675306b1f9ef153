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

constexpr std::int64_t kNoLimitMoney = (std::int64_t{1} << 62) - 1;
constexpr std::int64_t kNoLimitMaterial = (std::int64_t{1} << 31) - 1;
constexpr std::uint8_t kNone = 255;
constexpr std::int32_t kEditorCities = 31;
constexpr std::int32_t kShipReachRows = 16;
constexpr std::int64_t kUnknownShip = -1000;
constexpr std::uint8_t kTrees = 53;
// A road farther than this does not turn a door toward it.
constexpr std::int64_t kDoorReach = 5;

namespace kind {
constexpr std::int32_t kRoad = 1, kGate = 3, kShoreWall = 5, kBuilding = 14, kRock = 15, kRiver = 16,
                       kBridge = 18, kBeachHouse = 28, kBeachRuin = 29, kPier = 30, kMine = 34, kHq = 35,
                       kHarbour = 36, kWaterMill = 37;
}  // namespace kind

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
    std::int64_t tools = 0;
    std::int64_t wood = 0;
    std::int64_t bricks = 0;
    std::int64_t cannons = 0;
    std::int64_t money = 0;

    Amounts plus(const BuildBill& bill) const {
        return {tools + bill.tools, wood + bill.wood, bricks + bill.bricks, cannons + bill.cannons,
                money + bill.money};
    }
};

std::uint32_t saturated32(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 0xFFFFFFFFll));
}

BuildBill to_bill(const Amounts& a) {
    return {saturated32(a.tools), saturated32(a.wood), saturated32(a.bricks), saturated32(a.cannons),
            a.money};
}

void add_to(BuildBill& bill, const BuildBill& more) {
    bill.tools = saturated32(std::int64_t{bill.tools} + more.tools);
    bill.wood = saturated32(std::int64_t{bill.wood} + more.wood);
    bill.bricks = saturated32(std::int64_t{bill.bricks} + more.bricks);
    bill.cannons = saturated32(std::int64_t{bill.cannons} + more.cannons);
    bill.money += more.money;
}

bool cost_refusal(BuildRefusal r) {
    return r == BuildRefusal::limit_reached || (r >= BuildRefusal::no_gold && r <= BuildRefusal::no_cannons);
}

bool beach_piece(std::int32_t k) {
    return (k >= 23 && k <= 27) || k == kind::kBeachRuin || k == kind::kPier;
}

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
    for (std::int64_t j = 0; j < kDoorReach; ++j) {
        const std::int64_t cx = x + dx * j;
        const std::int64_t cy = y + dy * j;
        if (cx < 0 || cy < 0 || cx >= map.width || cy >= map.height) break;
        if (road_tile(table, map, static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy))) return j;
    }
    return far;
}

struct Orientation {
    BuildRefusal refusal = BuildRefusal::ok;
    std::uint8_t rotation = 0;
};

// Turns a house's door toward the nearest road, or fits its shape.
std::uint8_t face_road(const Planner& planner, const assets::BuildingType& type, std::uint8_t city,
                       std::uint8_t rotation, std::int32_t x, std::int32_t y) {
    const IslandMap& map = planner.island.map;
    const bool a0 = planner.can_place(type, city, 0, x, y) == BuildRefusal::ok;
    const bool a1 = planner.can_place(type, city, 1, x, y) == BuildRefusal::ok;
    const std::int64_t far = std::int64_t{map.width} + map.height;
    std::int64_t up = far, down = far, left = far, right = far;
    if (a1 && type.door_flag) {
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{x} + type.size_y, map.width);
        for (std::int64_t c = x; c < end; ++c) {
            down = std::min(down,
                            road_distance(planner.table, map, c, std::int64_t{y} + type.size_x, 0, 1, far));
            if (y > 0)
                up = std::min(up, road_distance(planner.table, map, c, std::int64_t{y} - 1, 0, -1, far));
        }
    }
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
    const std::uint8_t side_rotation = left < right ? 2 : 0;
    if (std::min({side, up, down}) < kDoorReach) {
        if (side < std::min(up, down)) return side_rotation;
        return up < down ? 3 : 1;
    }
    if (a1 && !a0) return static_cast<std::uint8_t>(rotation | 1);
    if (a0 && !a1) return static_cast<std::uint8_t>(rotation & 2);
    return rotation;
}

// The edge lines of a building's own footprint: left, right, top, bottom.
template <typename Test>
std::optional<int> own_edge(const assets::BuildingTable& table, const IslandMap& map,
                            const assets::BuildingType& type, std::int32_t x, std::int32_t y, Test test) {
    const std::uint32_t m = std::min(type.size_x, type.size_y);
    const std::uint32_t big = std::max(type.size_x, type.size_y);
    const std::int64_t lines[4][2] = {
        {x, y}, {std::int64_t{x} + m - 1, y}, {x, y}, {x, std::int64_t{y} + m - 1}};
    for (int i = 0; i < 4; ++i) {
        const bool column = i < 2;
        if (line_holds(table, map, lines[i][0], lines[i][1], column ? 0 : 1, column ? 1 : 0, big, test))
            return i;
    }
    return std::nullopt;
}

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
        const Side sides[] = {{std::int64_t{x} - 1, y, 0, 1, 2},
                              {std::int64_t{x} + m, y, 0, 1, 0},
                              {x, std::int64_t{y} - 1, 1, 0, 3},
                              {x, std::int64_t{y} + m, 1, 0, 1}};
        for (const Side& s : sides) {
            if (!line_holds(table, map, s.x, s.y, s.dx, s.dy, big,
                            [](const assets::BuildingType& t) { return beach_piece(t.kind); })) {
                continue;
            }
            const std::uint8_t line_city =
                map.cell(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y)).city;
            if (planner.can_place(type, line_city, s.rotation, x, y) == BuildRefusal::ok) {
                return {BuildRefusal::ok, s.rotation};
            }
        }
        return {BuildRefusal::no_coast, rotation};
    }
    if (k == kind::kBuilding) {
        return {BuildRefusal::ok,
                order.face_road ? face_road(planner, type, city, rotation, x, y) : rotation};
    }
    if (k == kind::kBeachHouse) {
        if (x < 0 || y < 0 || std::uint32_t(x) >= map.width || std::uint32_t(y) >= map.height) {
            return {BuildRefusal::no_coast, rotation};
        }
        const std::uint8_t turned =
            map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).rotation;
        if (turned == 15) return {BuildRefusal::no_coast, rotation};
        return {BuildRefusal::ok, static_cast<std::uint8_t>(turned & 3)};
    }
    if (k == kind::kMine) {
        // North, east, south, west, and the rotation each gives.
        constexpr std::array<std::array<int, 3>, 4> kFaces = {{{0, -1, 1}, {1, 0, 2}, {0, 1, 3}, {-1, 0, 0}}};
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
        constexpr std::array<std::uint8_t, 4> kTurns = {2, 0, 3, 1};
        const auto edge = own_edge(table, map, type, x, y, [](const assets::BuildingType& t) {
            return t.kind == kind::kShoreWall || (t.kind >= 23 && t.kind <= 27) ||
                   t.kind == kind::kBeachRuin || t.kind == kind::kPier;
        });
        if (!edge) return {BuildRefusal::no_coast, rotation};
        return {BuildRefusal::ok, kTurns[static_cast<std::size_t>(*edge)]};
    }
    if (k == kind::kWaterMill) {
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
    switch (level) {
        case 11:
            return player.built_once_a == 0 ? 1 : 0;
        case 12:
            return player.built_once_b == 0 ? 1 : 0;
        case 13:
            return player.group13_limit > player.group13_count ? player.group13_limit - player.group13_count
                                                               : 0;
        default:
            return player.group14_limit > player.group14_count ? player.group14_limit - player.group14_count
                                                               : 0;
    }
}

bool unlocked(const Player& player, std::uint8_t level) {
    const unsigned bit = level - 1u;
    return (player.unlocked[bit / 32] >> (bit % 32) & 1u) != 0;
}

std::int64_t city_stock(const City* city, std::uint8_t ware) {
    if (city == nullptr || ware >= city->stock.size()) return 0;
    const std::uint32_t stock = city->stock[ware];
    return stock < 32 ? 0 : stock;
}

std::int64_t hold_stock(const Ship& ship, std::uint8_t ware) {
    std::int64_t sum = 0;
    for (const CargoSlot& slot : ship.cargo) {
        if (slot.ware == ware && ware != 0) sum += slot.amount;
    }
    return sum;
}

std::uint64_t cities_on(const World& world, std::uint16_t island, std::uint8_t owner, bool only_owner) {
    std::uint64_t count = 0;
    for (const City& city : world.cities) {
        if (city.island == island && (!only_owner || city.owner == owner)) ++count;
    }
    return count;
}

}  // namespace

const char* refusal_name(BuildRefusal refusal) {
    const auto value = static_cast<std::size_t>(refusal);
    return value < kRefusalNames.size() ? kRefusalNames[value] : "?";
}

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

void plan_blueprint(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                    BuildPlan& plan) {
    plan_order(world, table, order, plan, PlanOptions{});
}

void plan_order(const World& world, const assets::BuildingTable& table, const BuildOrder& order,
                BuildPlan& plan, PlanOptions options) {
    plan.items.clear();
    plan.items.resize(order.items.size());
    plan.cost = {};
    plan.bill = {};
    plan.city = kNone;
    plan.accepted = 0;
    plan.take_over = false;
    if (order.island >= world.islands.size() || order.items.empty()) {
        for (PlannedBuild& entry : plan.items) entry.refusal = BuildRefusal::outside_island;
        return;
    }
    const WorldIsland& island = world.islands[order.island];
    const IslandMap& map = island.map;

    // The player, and the player index that is none at all.
    const Player* player = order.player < world.players.size() ? &world.players[order.player] : nullptr;
    const bool unknown_player = player == nullptr && order.player != kNoPlayer;
    bool neutral = player != nullptr && world.behaviour_of_player(order.player) == FactionBehaviour::neutral;
    const bool settler =
        player != nullptr && (player->kind == PlayerKind::human || player->kind == PlayerKind::computer);

    // The city, from the first item alone.
    std::uint8_t city = kNone;
    bool foreign = false;
    const BuildItem& first = order.items.front();
    const assets::BuildingType* first_type = table.by_id(first.building);
    if (first_type == nullptr) {
        neutral = false;
    } else {
        std::array<std::uint32_t, 256> counted{};
        std::uint8_t foreign_city = kNone;
        const Footprint f =
            footprint_of(*first_type, first.x, first.y, static_cast<std::uint8_t>(first.rotation & 3));
        const std::int64_t x0 = std::max<std::int64_t>(f.x, 0);
        const std::int64_t y0 = std::max<std::int64_t>(f.y, 0);
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{f.x} + f.width, map.width);
        const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{f.y} + f.height, map.height);
        for (std::int64_t ty = y0; ty < y1 && !foreign; ++ty) {
            for (std::int64_t tx = x0; tx < x1; ++tx) {
                const std::uint8_t c =
                    map.cell(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)).city;
                const City* found = c == kNone ? nullptr : world.city(order.island, c);
                if (found == nullptr) continue;
                if (found->owner != order.player) {
                    foreign = true;
                    foreign_city = c;
                    break;
                }
                ++counted[c];
            }
        }
        if (!foreign) {
            std::uint32_t most = 0;
            for (std::size_t c = 0; c < counted.size(); ++c) {
                if (counted[c] > most) {
                    most = counted[c];
                    city = static_cast<std::uint8_t>(c);
                }
            }
            if (city == kNone && neutral) {
                for (const City& c : world.cities) {
                    if (c.island == order.island && c.owner == order.player) {
                        city = c.number;
                        break;
                    }
                }
            }
        } else if (settler && first_type->kind == kind::kHq && first_type->upgrade_flag &&
                   order.items.size() == 1) {
            const std::optional<BuildingAt> there =
                building_at(world, table, order.island, {first.x, first.y});
            if (there && there->type->destroy_flag && there->type->cross_base == first_type->cross_base &&
                there->city == foreign_city && city_defenceless(world, table, order.island, foreign_city)) {
                city = foreign_city;
                foreign = false;
                plan.take_over = true;
            }
        }
    }
    plan.city = city;
    const City* home = city == kNone ? nullptr : world.city(order.island, city);

    // Stocks. A ship pays only for its owner: another's hold counts as unknown.
    const Ship* ship = nullptr;
    if (order.ship) {
        ship = world.ship(*order.ship);
        if (ship != nullptr && ship->owner != order.player) ship = nullptr;
    }
    Amounts stock;
    if (order.ship) {
        if (ship != nullptr) {
            stock.tools = hold_stock(*ship, table.tools_ware);
            stock.wood = hold_stock(*ship, table.wood_ware);
            stock.bricks = hold_stock(*ship, table.bricks_ware);
        }
    } else {
        stock.tools = city_stock(home, table.tools_ware);
        stock.wood = city_stock(home, table.wood_ware);
        stock.bricks = city_stock(home, table.bricks_ware);
        stock.cannons = city_stock(home, table.cannons_ware);
    }
    stock.money = player != nullptr ? player->gold : 0;
    if (!options.costs() || order.from_editor) {
        stock = {kNoLimitMaterial, kNoLimitMaterial, kNoLimitMaterial, kNoLimitMaterial, kNoLimitMoney};
    }
    std::int64_t sx = kUnknownShip, sy = kUnknownShip;
    if (ship != nullptr) {
        sx = std::int64_t{ship->x} - island.x;
        sy = std::int64_t{ship->y} - island.y;
    }

    PlannerScratch& scratch = planner_scratch();
    scratch.reset(std::size_t{map.width} * map.height);
    Planner planner{world, table, order, island, scratch, neutral};

    const bool limited_player = player != nullptr && !options.moving() && !order.from_editor;
    std::array<std::uint64_t, 4> placed_of_level{};  // levels 11 to 14
    Amounts totals;
    BuildRefusal last_cost = BuildRefusal::ok;
    std::uint64_t accepted = 0;
    const std::vector<std::uint8_t>& circle = circle_table(kShipReachRows);

    for (std::size_t i = 0; i < order.items.size(); ++i) {
        const BuildItem& item = order.items[i];
        PlannedBuild& entry = plan.items[i];
        entry.position = {item.x, item.y};
        entry.rotation = static_cast<std::uint8_t>(item.rotation & 3);
        entry.animation = static_cast<std::uint8_t>(item.animation & 15);
        const assets::BuildingType* ordered = table.by_id(item.building);
        if (ordered == nullptr) {
            entry.refusal = BuildRefusal::unknown_building;
            continue;
        }
        entry.type = ordered;
        const std::uint8_t level = ordered->unlock_level;
        const bool unique = limited_player && level >= 11 && level <= 14;
        const std::uint64_t limit = unique ? unique_room(*player, level) : order.items.size();

        if (foreign) {
            entry.refusal = BuildRefusal::foreign_city;
            continue;
        }
        if (settler && !options.moving() && !order.from_editor && level != 0 && !unlocked(*player, level)) {
            entry.refusal = BuildRefusal::not_unlocked;
            continue;
        }
        if (neutral && (ordered->kind == kind::kHq || ordered->production_kind == kProdMarket ||
                        ordered->production_kind == kProdKontor)) {
            entry.refusal = BuildRefusal::neutral_trade_building;
            continue;
        }

        // An upgrade of the same size replaces its building in place; one of
        // another size is checked as a new building.
        if (ordered->upgrade_flag && !options.moving() && city != kNone) {
            const std::optional<BuildingAt> old = building_at(world, table, order.island, {item.x, item.y});
            if (old && old->type->cross_base == ordered->cross_base && old->type->id != ordered->id &&
                old->type->kind == ordered->kind && old->city == city) {
                const Footprint f =
                    footprint_of(*ordered, 0, 0, static_cast<std::uint8_t>(old->rotation & 3));
                if (f.width == old->width && f.height == old->height) {
                    entry.position = old->origin;
                    entry.rotation = static_cast<std::uint8_t>(old->rotation & 3);
                    entry.upgrade = true;
                }
            }
        }

        const std::int32_t x = entry.position.x;
        const std::int32_t y = entry.position.y;
        if (!entry.upgrade) {
            const Orientation turn = orient(planner, order, *ordered, city, entry.rotation, x, y);
            if (turn.refusal != BuildRefusal::ok) {
                entry.refusal = turn.refusal;
                continue;
            }
            entry.rotation = turn.rotation;
            entry.refusal = planner.can_place(*ordered, city, entry.rotation, x, y);
            if (entry.refusal != BuildRefusal::ok) continue;
            if (city == kNone) {
                const std::uint64_t allowed = static_cast<std::uint64_t>(
                    order.from_editor ? kEditorCities
                                      : std::clamp(world.max_cities_per_island, 1, kEditorCities));
                if (unknown_player || (settler && cities_on(world, order.island, order.player, true) != 0) ||
                    cities_on(world, order.island, 0, false) >= allowed) {
                    entry.refusal = BuildRefusal::no_further_city;
                    continue;
                }
            } else if (ordered->kind == kind::kHq) {
                entry.refusal = BuildRefusal::city_has_kontor;
                continue;
            }
        }

        if (order.ship ? !(entry.upgrade && !plan.take_over) : plan.take_over) {
            const Footprint f = footprint_of(*ordered, x, y, entry.rotation);
            const std::int64_t gx = std::max(x - sx, sx - x - std::int64_t{f.width} + 1);
            const std::int64_t gy = std::max(y - sy, sy - y - std::int64_t{f.height} + 1);
            if (!order.ship || gy > kShipReachRows ||
                gx > circle[static_cast<std::size_t>(std::max<std::int64_t>(gy, 0))]) {
                entry.refusal = BuildRefusal::ship_too_far;
                continue;
            }
        }

        // The variant that will stand there.
        const assets::BuildingType* final_type = ordered;
        if ((island.header().climate & 1) != 0 && crop_ware(table, *ordered) == kTrees) {
            const std::uint64_t step = std::uint64_t{ordered->edge_count} * ordered->edge_add;
            if (const assets::BuildingType* southern = table.by_record(static_cast<std::uint32_t>(
                    std::min<std::uint64_t>(ordered->record + step, 0xFFFFFFFFu)))) {
                final_type = southern;
            }
        }
        if (!entry.upgrade) {
            const auto [variant, turned] = beach_variant(table, map, *final_type, x, y, entry.rotation);
            const Footprint before = footprint_of(*ordered, x, y, entry.rotation);
            const Footprint after = footprint_of(*variant, x, y, turned);
            final_type = variant;
            entry.rotation = static_cast<std::uint8_t>(turned & 3);
            if (after.width != before.width || after.height != before.height) {
                entry.refusal = planner.can_place(*final_type, city, entry.rotation, x, y);
                if (entry.refusal != BuildRefusal::ok) continue;
            }
        }
        entry.type = final_type;

        // Fields grow only where their crop is fertile; under a drought they
        // are planted withered.
        if (final_type->production_kind == kProdGrowing) {
            const std::uint8_t ware = crop_ware(table, *final_type);
            const assets::BuildingType* ripe = ripe_record(table, *final_type);
            const assets::BuildingType* withered = ripe != nullptr ? withered_record(table, *ripe) : nullptr;
            if (ware != 0 && withered != nullptr) {
                if (tile_fertile_at(world, table, order.island, ware, x, y, 0)) {
                    if (!tile_fertile_at(world, table, order.island, ware, x, y, island.drought)) {
                        entry.type = withered;
                    }
                } else if (world.rule_copy.bugs.infertile_fields) {
                    entry.type = withered;
                } else {
                    entry.refusal = BuildRefusal::does_not_grow;
                    continue;
                }
            }
        }

        const BuildBill costs = build_costs(table, *ordered);
        add_to(plan.bill, costs);

        if (cost_refusal(last_cost) && !order.independent_costs) {
            entry.refusal = last_cost;
            continue;
        }
        const Amounts sum = totals.plus(costs);
        if (unique && placed_of_level[level - 11u] >= limit) {
            entry.refusal = BuildRefusal::limit_reached;
        } else if (sum.tools > stock.tools) {
            entry.refusal = BuildRefusal::no_tools;
        } else if (sum.wood > stock.wood) {
            entry.refusal = BuildRefusal::no_wood;
        } else if (sum.bricks > stock.bricks) {
            entry.refusal = BuildRefusal::no_bricks;
        } else if (sum.cannons > stock.cannons) {
            entry.refusal = BuildRefusal::no_cannons;
        } else if (sum.money != 0 && sum.money > stock.money) {
            entry.refusal = BuildRefusal::no_gold;
        }
        if (entry.refusal != BuildRefusal::ok) {
            last_cost = entry.refusal;
            continue;
        }
        last_cost = BuildRefusal::ok;
        if (unique) ++placed_of_level[level - 11u];
        ++accepted;
        totals = sum;
        if (i + 1 < order.items.size()) {
            planner.take(footprint_of(*entry.type, x, y, entry.rotation));
        }
    }

    if (order.items.size() == 1 && plan.items[0].type != nullptr) {
        plan.bill = build_costs(table, *table.by_id(order.items[0].building));
    }
    plan.cost = to_bill(totals);
    plan.accepted = accepted;
}

}  // namespace tavro::sim
