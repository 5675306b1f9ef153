/*
 * Breaks out, spreads and ends fires and plagues, and sends robbers out of houses.
 * advance_city_events rolls for new trouble per city, while advance_disasters ages the running
 * disasters, lets them spread and burns buildings down. Both start a disaster through
 * start_disaster, which first removes the one already at that building, so it leaves a single
 * record per building origin. The list of disasters, the marks on houses and productions and the
 * disaster count per city describe the same state and have to change together. Random draws come
 * from one stream, so adding, dropping or reordering a draw shifts the outcomes that follow.
 */
#include "sim/disasters/disasters.h"

#include <algorithm>
#include <array>
#include <limits>

#include "assets/building_table.h"
#include "sim/construction/destruction.h"
#include "sim/paths/catchment.h"
#include "sim/paths/path_finder.h"
#include "sim/rules.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

// The bits of a house's flags that hold the kind of its disaster, and the
// production flag of a building halted by one.
constexpr std::uint64_t kHouseDisasterBits = 3;
// Bit 7 of the flags; fire_target tests the same bit as a plain 0x80, so the two have to change
// together.
constexpr std::uint8_t kHaltedByDisaster = 0x80;

// Takes the disaster at the origin out of the list, keeping the others'
// order, and clears its marks on the building; false when there is none.
bool take(World& world, std::uint16_t island, TilePos origin) {
    // Records hold 16-bit coordinates, so a tile outside that range cannot have one. Without this
    // test the casts below would wrap 65536 to 0 and could remove the disaster of another
    // building.
    if (origin.x < 0 || origin.y < 0 || origin.x > 0xFFFF || origin.y > 0xFFFF) {
        return false;
    }
    const auto x = static_cast<std::uint16_t>(origin.x);
    const auto y = static_cast<std::uint16_t>(origin.y);
    const auto found = std::find_if(world.disasters.begin(), world.disasters.end(), [&](const Disaster& d) {
        return d.island == island && d.x == x && d.y == y;
    });
    if (found == world.disasters.end()) {
        return false;
    }
    // Erasing moves the later records down, so references and pointers into the list from here on
    // are no longer valid. Callers copy what they need before they come here.
    world.disasters.erase(found);
    if (House* house = world.house(island, x, y)) {
        house->services &= ~kHouseDisasterBits;
    }
    // Only the halt flag is lifted; the rate that start_disaster set to 0 is not put back here.
    if (const std::optional<std::uint32_t> slot = world.production_index(island, x, y)) {
        world.productions[*slot].flags &= static_cast<std::uint8_t>(~kHaltedByDisaster);
    }
    return true;
}

}  // namespace

namespace {

// kFireTakes: whether a fire takes hold, by the row of the building and a draw & 7.
constexpr std::uint8_t kFireTakes[2][8] = {{0, 0, 1, 0, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 1, 1, 1}};
// kPlagueTakes: by the number of bath house and clinic reaching the house, and a draw & 15.
constexpr std::uint8_t kPlagueTakes[3][16] = {{0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1},
                                              {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1},
                                              {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}};
// Two of the eight entries are 1, so a robber gets past a gallows in a quarter of the draws.
constexpr std::uint8_t kRobberPastGallows[8] = {0, 0, 1, 0, 0, 0, 0, 1};
// The plague spread knots: residents density D against the chance out of 128.
constexpr std::uint32_t kPlagueKnots[4][2] = {{0, 0}, {25, 25}, {38, 51}, {128, 64}};

// These are bits of House::services, which also holds the kind of the house's disaster in its two
// lowest bits; a new service bit must stay clear of those.
constexpr std::uint64_t kBathHouse = std::uint64_t{1} << 6;
constexpr std::uint64_t kClinic = std::uint64_t{1} << 9;
constexpr std::uint64_t kGallows = std::uint64_t{1} << 11;
// Durations count calls of advance_disasters. With 20, a disaster survives 19 calls, each with a
// chance to spread, and ends on the 20th.
constexpr std::uint8_t kSpreadDuration = 20;
constexpr std::uint8_t kOutbreakFireDuration = 25;
constexpr std::size_t kMostSpreadGoals = 20;
constexpr std::int64_t kMinute = 60'000;
constexpr std::int32_t kHouseKind = 13;
constexpr std::int32_t kShipyardKind = 14;

// The stream shared by outbreaks, robbers and spreading. Several functions draw before they test
// whether the result can matter, and others return before drawing, so moving a draw across an
// early return changes the sequence.
halvkit::core::Random& stream(World& world) {
    return world.random[1];
}

// Picks the row of kFireTakes: row 1 takes hold in 7 of 8 draws, row 0 in 3 of 8. A building
// costing at least as much wood as bricks gets row 1, and the fire_risk rule swaps the two rows.
// Equal costs, even 0 and 0, count as wooden.
std::uint8_t fire_row(const assets::BuildingType& type, const Rules& rules) {
    const bool wooden = type.cost_wood >= type.cost_bricks;
    return rules.bugs.fire_risk != wooden ? 1 : 0;
}

// Either service alone gives row 1, both give row 2. The plague takes hold in 8, 5 and 3 of 16
// draws for rows 0, 1 and 2.
std::uint8_t plague_row(const House& house) {
    return static_cast<std::uint8_t>(((house.services & kBathHouse) != 0 ? 1 : 0) +
                                     ((house.services & kClinic) != 0 ? 1 : 0));
}

// The class's maximum residents per house; 0 for a class outside the table.
std::uint64_t class_maximum(const assets::BuildingTable& buildings, std::uint8_t resident_class) {
    // The class number indexes the table directly, so the bound is checked first.
    return resident_class < buildings.classes.size() ? buildings.classes[resident_class].max_per_house : 0;
}

// Whether a house has at least half its class's maximum residents.
bool half_full(const assets::BuildingTable& buildings, const House& house) {
    // House residents are counted in 64ths of a person, so half the maximum is the maximum times
    // 32: for a class of 40 the bound is 1280. A class outside the table is treated as having a
    // maximum of one.
    const std::uint64_t half = house.resident_class < buildings.classes.size()
                                   ? class_maximum(buildings, house.resident_class) * 32
                                   : 32;
    return house.residents >= half;
}

// The cast wraps, turning 65536 into 0 and -1 into 65535; fits16 tells beforehand whether the
// value survives.
std::uint16_t narrow(std::int32_t value) {
    return static_cast<std::uint16_t>(value);
}

bool fits16(TilePos tile) {
    return tile.x >= 0 && tile.y >= 0 && tile.x <= 0xFFFF && tile.y <= 0xFFFF;
}

// Matches the origin of a building, not its other tiles. The pointer holds only until the list
// changes.
Disaster* record_at(World& world, std::uint16_t island, TilePos origin) {
    if (!fits16(origin)) return nullptr;
    for (Disaster& d : world.disasters) {
        if (d.island == island && d.x == origin.x && d.y == origin.y) return &d;
    }
    return nullptr;
}

// Does nothing without an event list. City and player are looked up from the map cell under the
// origin and keep their defaults when the tile is off the map; the player also does when no city
// is found there.
void emit(World& world, std::vector<DisasterEvent>* events, DisasterEvent::Kind kind, std::uint8_t disaster,
          std::uint16_t island, TilePos origin, std::uint8_t spread) {
    if (events == nullptr) return;
    DisasterEvent e;
    e.kind = kind;
    e.disaster = disaster;
    e.island = island;
    e.x = narrow(origin.x);
    e.y = narrow(origin.y);
    e.spread = spread;
    if (island < world.islands.size()) {
        const IslandMap& map = world.islands[island].map;
        if (origin.x >= 0 && origin.y >= 0 && static_cast<std::uint32_t>(origin.x) < map.width &&
            static_cast<std::uint32_t>(origin.y) < map.height) {
            e.city =
                map.cell(static_cast<std::uint32_t>(origin.x), static_cast<std::uint32_t>(origin.y)).city;
            if (const City* city = world.city(island, e.city)) e.player = city->owner;
        }
    }
    events->push_back(e);
}

// The spread search's goals, in pop order, at most 20: every popped cell is
// taken when it is a goal and expanded either way.
std::size_t collect_goals(PathFinder& finder, TilePos start, std::array<TilePos, kMostSpreadGoals>& goals) {
    std::size_t count = 0;
    // The start tile itself may come out as a goal, and so may several tiles of one building,
    // which makes a larger building likelier to be picked.
    if (!finder.start_search(start)) return 0;
    std::uint32_t index = 0;
    while (count < kMostSpreadGoals && finder.pop(index)) {
        const TilePos tile = finder.tile_of(index);
        if (finder.cell(tile) == PathFinder::Cell::goal) goals[count++] = tile;
        finder.expand(index);
    }
    return count;
}

// One finder per thread, reused so that its memory is kept. It still holds the last search, so
// begin has to run before the cells are marked.
PathFinder& spread_finder() {
    thread_local PathFinder finder;
    return finder;
}

// Marks every window cell whose building passes `goal` a goal and, when
// `block_rest`, every other cell blocked.
template <typename Goal>
void mark_spread(PathFinder& finder, const IslandMap& map, const assets::BuildingTable& buildings,
                 bool block_rest, Goal&& goal) {
    const TilePos o = finder.origin();
    for (std::uint32_t wy = 0; wy < finder.height(); ++wy) {
        for (std::uint32_t wx = 0; wx < finder.width(); ++wx) {
            const TilePos tile{o.x + static_cast<std::int32_t>(wx), o.y + static_cast<std::int32_t>(wy)};
            // The window is a rectangle that may contain tiles the finder does not count as
            // inside; those are left untouched.
            if (!finder.inside(tile)) continue;
            const bool on_map = tile.x >= 0 && tile.y >= 0 &&
                                static_cast<std::uint32_t>(tile.x) < map.width &&
                                static_cast<std::uint32_t>(tile.y) < map.height;
            const MapCell* cell =
                on_map ? &map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y))
                       : nullptr;
            // Tiles off the map have no cell and so no type. They are never goals, and are blocked
            // when block_rest is set.
            const assets::BuildingType* type = cell != nullptr ? type_of_cell(buildings, *cell) : nullptr;
            if (type != nullptr && goal(*type, *cell)) {
                finder.set(tile, PathFinder::Cell::goal);
            } else if (block_rest) {
                finder.set(tile, PathFinder::Cell::blocked);
            }
        }
    }
}

// --- the disasters step ------------------------------------------------------

// The chance out of 128 that a plague of that density spreads.
std::uint32_t plague_spread_chance(std::uint64_t density) {
    // The table ends at 128, where the chance is 64; returning early also keeps k + 1 within the
    // four knots.
    if (density > 127) return 64;
    const std::size_t k = density < 25 ? 0 : density < 38 ? 1 : 2;
    const std::uint64_t x0 = kPlagueKnots[k][0], y0 = kPlagueKnots[k][1];
    const std::uint64_t x1 = kPlagueKnots[k + 1][0], y1 = kPlagueKnots[k + 1][1];
    // Straight line between two knots, with the slope in 256ths and rounded down. For density 30
    // the slope is 26 * 256 / 13 = 512, giving 25 + (512 * 5 >> 8) = 35. For density 100 it is 13
    // * 256 / 90 = 36, giving 51 + (36 * 62 >> 8) = 59.
    return static_cast<std::uint32_t>(y0 + ((((y1 - y0) * 256) / (x1 - x0)) * (density - x0) >> 8));
}

// The maximum over the classes in 64ths of a person, the unit of House::residents. It is the
// divisor of the plague density, hence the 1 in place of 0.
std::uint64_t largest_class_maximum(const assets::BuildingTable& buildings) {
    std::uint64_t most = 0;
    bool any = false;
    for (const assets::ResidentClass& c : buildings.classes) {
        most = std::max<std::uint64_t>(most, c.max_per_house);
        any = true;
    }
    const std::uint64_t m = any ? most * 64 : 64;
    return m == 0 ? 1 : m;
}

// Picks one house tile of the same city within the plague radius and gives that single house a
// chance to fall ill. Other cells keep what begin gave them, so the search passes over open
// ground, unlike that of a fire. The sick house can be picked too, and then nothing happens.
void spread_plague(World& world, const assets::BuildingTable& buildings, const Disaster& d,
                   const BuildingAt& b, std::uint8_t city, std::vector<DisasterEvent>* events) {
    const IslandMap& map = world.islands[d.island].map;
    PathFinder& finder = spread_finder();
    const TilePos centre = centre_tile(b);
    // The catchment takes an 8-bit radius; a larger balance value is capped, as a plain cast would
    // wrap 256 to 0.
    const auto radius =
        static_cast<std::uint8_t>(std::min<std::uint32_t>(world.balance.plague_radius(), 255));
    finder.begin(map, buildings, Catchment{centre, radius, 0, 0}, WalkClass::ground, 0, true);
    mark_spread(finder, map, buildings, false, [&](const assets::BuildingType& type, const MapCell& cell) {
        return type.production_kind == kHouseKind && cell.city == city;
    });
    std::array<TilePos, kMostSpreadGoals> goals{};
    const std::size_t count = collect_goals(finder, centre, goals);
    if (count == 0) return;
    const TilePos picked = goals[stream(world).below(static_cast<std::uint32_t>(count))];
    const std::optional<BuildingAt> target = building_at(world, buildings, d.island, picked);
    if (!target || (target->origin.x == d.x && target->origin.y == d.y) || !fits16(target->origin)) return;
    const House* house = world.house(d.island, narrow(target->origin.x), narrow(target->origin.y));
    // A house that already has a disaster is left alone, so a plague does not replace a fire by
    // spreading.
    if (house == nullptr || disaster_at(world, d.island, house->x, house->y) != nullptr ||
        !half_full(buildings, *house)) {
        return;
    }
    const std::uint32_t s = stream(world).next();
    if (kPlagueTakes[plague_row(*house)][s & 15] == 1) {
        start_disaster(world, buildings, d.island, target->origin, Disaster::plague, kSpreadDuration, events,
                       1);
    }
}

// Decides which buildings carry the fire search onward, by kind. Walls and forests count here
// although fire_target refuses them unless their production kind is one it accepts, so fire can
// reach past them without burning them.
bool burnable_kind(std::int32_t kind) {
    using namespace building_kind;
    return kind == kGate || kind == kWall || kind == kShoreWall || kind == kTower || kind == kShoreTower ||
           kind == kForest || kind == kBuilding || kind == kHarbour || kind == kWaterMill;
}

// Whether a fire may start at that building by spreading.
bool fire_target(const World& world, const BuildingAt& b, std::uint16_t island) {
    const std::int32_t k = b.type->production_kind;
    const auto x = narrow(b.origin.x);
    const auto y = narrow(b.origin.y);
    // Production kinds 1 to 7 are the ones start_disaster halts. One already halted cannot catch
    // fire again, while one without a production record can.
    if (k >= 1 && k <= 7) {
        const Production* p = world.production(island, x, y);
        return p == nullptr || (p->flags & 0x80) == 0;
    }
    if (k == kShipyardKind) return true;
    // A house with a plague may catch fire, and start_disaster then drops the plague; one already
    // burning may not, or its fire would start over at age 0.
    if (k == kHouseKind) {
        const Disaster* d = disaster_at(world, island, x, y);
        return world.house(island, x, y) != nullptr && (d == nullptr || d->kind != Disaster::fire);
    }
    return false;
}

void spread_fire(World& world, const assets::BuildingTable& buildings, const Rules& rules, const Disaster& d,
                 const BuildingAt& b, std::vector<DisasterEvent>* events) {
    const IslandMap& map = world.islands[d.island].map;
    PathFinder& finder = spread_finder();
    const TilePos centre = centre_tile(b);
    // The radius grows slowly with the footprint: a 2 by 2 building gives (3 >> 2) + 2 = 2, a 4 by
    // 4 building (7 >> 2) + 2 = 3.
    const auto radius = static_cast<std::uint8_t>(((b.type->size_x + b.type->size_y - 1) >> 2) + 2);
    finder.begin(map, buildings, Catchment{centre, radius, 0, 0}, WalkClass::ground, 0, true);
    // Blocking the rest confines the search to burnable buildings, so a gap of open ground stops
    // the fire.
    mark_spread(finder, map, buildings, true,
                [](const assets::BuildingType& type, const MapCell&) { return burnable_kind(type.kind); });
    std::array<TilePos, kMostSpreadGoals> goals{};
    const std::size_t count = collect_goals(finder, centre, goals);
    if (count == 0) return;
    const TilePos picked = goals[stream(world).below(static_cast<std::uint32_t>(count))];
    const std::optional<BuildingAt> target = building_at(world, buildings, d.island, picked);
    if (!target || (target->origin.x == d.x && target->origin.y == d.y)) return;
    // Drawn before fire_target is asked, so the stream advances equally whether or not the target
    // can burn.
    const std::uint32_t s = stream(world).next();
    if (kFireTakes[fire_row(*target->type, rules)][s & 7] == 1 && fire_target(world, *target, d.island)) {
        start_disaster(world, buildings, d.island, target->origin, Disaster::fire, kSpreadDuration, events,
                       1);
    }
}

// Ages one disaster; at its end a plague ends and a fire burns the building
// down. Answers whether the disaster still runs.
bool age_disaster(World& world, const assets::BuildingTable& buildings, Disaster& d,
                  std::vector<DisasterEvent>* events, std::vector<ConstructionEvent>* constructions) {
    ++d.age;
    if (d.age < d.duration) return true;
    // Origin and island are copied because d lies in the list, and ending or forgetting the
    // disaster erases it there.
    const TilePos origin{d.x, d.y};
    const std::uint16_t island = d.island;
    if (d.kind == Disaster::plague) {
        end_disaster(world, island, origin, Disaster::plague, events);
    } else {
        // Sent before the destruction, since emit reads the city from the map cell of the building
        // that is about to go.
        emit(world, events, DisasterEvent::Kind::burned_down, Disaster::fire, island, origin, 0);
        // The destruction drops the disaster with its building; one that
        // fails leaves the building but not its fire.
        destroy_building(world, buildings, island, origin, constructions);
        forget_disaster(world, island, origin);
    }
    return false;
}

void run_disaster(World& world, const assets::BuildingTable& buildings, const Rules& rules, Disaster& record,
                  std::vector<DisasterEvent>* events, std::vector<ConstructionEvent>* constructions) {
    // Once this answers false the record has been taken out of the list, so the reference must not
    // be read again.
    if (!age_disaster(world, buildings, record, events, constructions)) return;
    // Spreading appends to the list and may erase from it, either of which can invalidate the
    // reference, so the work goes on with a copy.
    const Disaster d = record;
    if (d.island >= world.islands.size()) return;
    const std::optional<BuildingAt> b = building_at(world, buildings, d.island, {d.x, d.y});
    if (d.kind == Disaster::plague) {
        const House* house = world.house(d.island, d.x, d.y);
        if (house == nullptr) return;
        const std::uint32_t r = stream(world).next();
        // Residents measured against the largest class, not the house's own: with a largest
        // maximum of 40, a house of 20 people has 1280 * 128 / 2560 = 64. That gives a chance of
        // 54 in 128.
        const std::uint64_t density =
            std::uint64_t{house->residents} * 128 / largest_class_maximum(buildings);
        if ((r & 127) < plague_spread_chance(density) && b) {
            spread_plague(world, buildings, d, *b, house->city, events);
        }
        return;
    }
    const std::uint32_t r = stream(world).next();
    // The fire spread balance is a chance out of 128; at 128 or more the test always passes.
    if ((r & 127) < world.balance.fire_spread() && b) {
        spread_fire(world, buildings, rules, d, *b, events);
    }
}

// --- the city events step ----------------------------------------------------

struct ClassSums {
    std::uint64_t c0 = 0, c1 = 0, u1 = 0, u2 = 0;
};

// c0 and c1 are the residents of the two lowest classes, u1 the sum from class 1 up and u2 from
// class 2 up. Residents of 100, 50, 30 and 20 give c0 = 100, c1 = 50, u1 = 100 and u2 = 50.
ClassSums class_sums(const City& city) {
    ClassSums s;
    for (std::size_t c = 0; c < city.residents.size(); ++c) {
        const std::uint64_t n = city.residents[c];
        if (c == 0) s.c0 = n;
        if (c == 1) s.c1 = n;
        if (c >= 1) s.u1 += n;
        if (c >= 2) s.u2 += n;
    }
    return s;
}

// The city's houses of those classes without a disaster, in the World's house order.
void houses_of(const World& world, const City& city, bool upper, std::vector<std::uint32_t>& out) {
    // The output holds indices into world.houses, good only while that vector is unchanged. With
    // upper set, it lists houses of class 2 and above, otherwise those of classes 0 and 1.
    out.clear();
    for (std::uint32_t i = 0; i < world.houses.size(); ++i) {
        const House& h = world.houses[i];
        if (h.island != city.island || h.city != city.number) continue;
        if (upper != (h.resident_class >= 2)) continue;
        if (disaster_at(world, h.island, h.x, h.y) != nullptr) continue;
        out.push_back(i);
    }
}

// Shared by the three rolls, each of which refills it through houses_of before picking; the
// contents do not outlive one roll.
std::vector<std::uint32_t>& scratch_houses() {
    thread_local std::vector<std::uint32_t> houses;
    return houses;
}

void roll_plague(World& world, const assets::BuildingTable& buildings, const Rules& rules, const City& city,
                 const ClassSums& s, std::vector<DisasterEvent>* events) {
    // A plague breaks out only in a city free of disasters. disaster_count must therefore be
    // current, which is why changes to the list are followed by a recount.
    if (s.u1 < 200 || city.disaster_count != 0) return;
    std::uint32_t n = s.u2 < 200 ? 400 : s.u2 < 400 ? 250 : 180;
    if (rules.plagues == 1) n *= 2;
    const std::uint32_t r = stream(world).below(n);
    // Values 0 to 12 pass, so the chance is 13 in n: 13 in 400 for a small upper class, or 13 in
    // 800 when plagues is 1. With plagues at 2 the number is still drawn, but nothing breaks out.
    if (r > 12 || rules.plagues == 2) return;
    std::vector<std::uint32_t>& houses = scratch_houses();
    houses_of(world, city, true, houses);
    for (int pick = 0; pick < 4 && !houses.empty(); ++pick) {
        const House h = world.houses[houses[stream(world).below(static_cast<std::uint32_t>(houses.size()))]];
        // A house less than half full uses up one of the four picks without a second draw. The
        // same house may be picked more than once.
        if (!half_full(buildings, h)) continue;
        const std::uint32_t draw = stream(world).next();
        if (kPlagueTakes[plague_row(h)][draw & 15] == 1) {
            start_disaster(world, buildings, h.island, {h.x, h.y}, Disaster::plague, kSpreadDuration, events,
                           0);
            return;
        }
    }
}

void roll_robber(World& world, const Rules& rules, const City& city, const ClassSums& s,
                 std::vector<RobberSpawn>* robbers) {
    if (s.u2 < 300) return;
    const std::uint32_t n = s.u2 < 500 ? 400 : s.u2 < 700 ? 250 : 180;
    // Values 0 to 150 pass, so the chance is 151 in n, which reaches 151 in 180 once u2 is 700 or
    // more.
    const std::uint32_t r = stream(world).below(n);
    std::vector<std::uint32_t>& houses = scratch_houses();
    houses_of(world, city, true, houses);
    if (r > 150 || houses.empty()) return;
    // More picks mean more robbers: if a gallows reaches each house, one pick succeeds in 1 of 4
    // cases, three in 1 - (3/4)^3 = 37 of 64.
    const int picks = rules.bugs.gallows ? 3 : 1;
    for (int pick = 0; pick < picks; ++pick) {
        const House& h = world.houses[houses[stream(world).below(static_cast<std::uint32_t>(houses.size()))]];
        const std::uint32_t draw = stream(world).next();
        // A house no gallows reaches yields a robber at once. The draw above is made in either
        // case.
        if ((h.services & kGallows) == 0 || kRobberPastGallows[draw & 7] == 1) {
            if (robbers != nullptr) robbers->push_back({h.island, h.x, h.y, city.number});
            return;
        }
    }
}

void roll_fire(World& world, const assets::BuildingTable& buildings, const Rules& rules, const City& city,
               const ClassSums& s, std::vector<DisasterEvent>* events) {
    const std::uint32_t twice = rules.fires == 1 ? 2 : 1;
    bool fire = false;
    // The first matching branch alone decides; a city with c0 of 80 or more that misses its roll
    // does not try the others. The chance is 31 in n here and 16 in n in the next branch, and
    // setting fires to 1 doubles n.
    if (s.c0 >= 80) {
        const std::uint32_t n = (s.c0 < 120 ? 200 : s.c0 < 150 ? 150 : 100) * twice;
        fire = stream(world).below(n) <= 30;
    } else if (s.c0 + s.c1 >= 250) {
        const std::uint64_t c = s.c0 + s.c1;
        const std::uint32_t n = (c < 300 ? 250 : c < 350 ? 180 : 100) * twice;
        fire = stream(world).below(n) < 16;
    } else if (s.u1 >= 250) {
        const std::uint32_t r = stream(world).next();
        // Zero in all masked bits: 248 covers five bits, a chance of 1 in 32, and 504 covers six,
        // 1 in 64.
        fire = (r & (rules.fires == 1 ? 504u : 248u)) == 0;
    }
    if (!fire || rules.fires == 2) return;
    std::vector<std::uint32_t>& houses = scratch_houses();
    // Fires break out only in houses of classes 0 and 1, plagues and robbers only in those of
    // class 2 and above.
    houses_of(world, city, false, houses);
    for (int pick = 0; pick < 3 && !houses.empty(); ++pick) {
        const House h = world.houses[houses[stream(world).below(static_cast<std::uint32_t>(houses.size()))]];
        const std::uint32_t draw = stream(world).next();
        const std::optional<BuildingAt> b = building_at(world, buildings, h.island, {h.x, h.y});
        if (b && kFireTakes[fire_row(*b->type, rules)][draw & 7] == 1) {
            start_disaster(world, buildings, h.island, {h.x, h.y}, Disaster::fire, kOutbreakFireDuration,
                           events, 0);
            return;
        }
    }
}

}  // namespace

void advance_city_events(World& world, const assets::BuildingTable& buildings, const Rules& rules,
                         std::vector<DisasterEvent>* events, std::vector<RobberSpawn>* robbers) {
    const auto now = static_cast<std::int64_t>(world.time_ms);
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (city.owner >= world.players.size()) continue;
        const PlayerKind kind = world.players[city.owner].kind;
        if (kind != PlayerKind::human && kind != PlayerKind::computer) continue;
        // Zero means no roll is planned yet, so a new city waits a full minute before its first.
        if (city.event_time == 0) {
            world.cities[i].event_time = now + kMinute;
            continue;
        }
        if (now < city.event_time) continue;
        // The sums are taken once, so the three rolls judge the same numbers. Their order fixes
        // which draws each one gets.
        const ClassSums sums = class_sums(city);
        roll_plague(world, buildings, rules, world.cities[i], sums, events);
        roll_robber(world, rules, world.cities[i], sums, robbers);
        roll_fire(world, buildings, rules, world.cities[i], sums, events);
        const std::uint32_t r = stream(world).next();
        // The next roll comes 60 to 67 seconds after this one; r & 7 = 5 gives now + 65000. The
        // spread keeps cities from staying in step.
        world.cities[i].event_time = now + kMinute + static_cast<std::int64_t>(r & 7) * 1000;
    }
}

void advance_disasters(World& world, const assets::BuildingTable& buildings, const Rules& rules,
                       std::vector<DisasterEvent>* events, std::vector<ConstructionEvent>* constructions) {
    thread_local std::vector<std::uint32_t> numbers;
    numbers.clear();
    // The numbers are noted first, so a disaster started during this pass is not aged until the
    // next call. Numbers identify records where indices would shift as entries are erased.
    for (const Disaster& d : world.disasters) numbers.push_back(d.number);
    std::size_t at = 0;
    for (const std::uint32_t number : numbers) {
        // The list only loses entries before the one visited, so the next one
        // lies at or after the place of the last.
        at = std::min(at, world.disasters.size());
        std::size_t found = at;
        while (found < world.disasters.size() && world.disasters[found].number != number) ++found;
        // Not found from the last place on, so the search starts over from the front; a record
        // gone from the whole list is skipped.
        if (found == world.disasters.size()) {
            found = 0;
            while (found < world.disasters.size() && world.disasters[found].number != number) ++found;
            if (found == world.disasters.size()) continue;
        }
        at = found;
        run_disaster(world, buildings, rules, world.disasters[found], events, constructions);
    }
}

// Accepts any tile of the building and records the disaster at its origin. Answers false, changing
// nothing, for an unknown island, no building, a type with destroy_flag set or an origin beyond 16
// bits.
bool start_disaster(World& world, const assets::BuildingTable& buildings, std::uint16_t island, TilePos tile,
                    Disaster::Kind kind, std::uint8_t duration, std::vector<DisasterEvent>* events,
                    std::int32_t spread) {
    if (island >= world.islands.size()) return false;
    const std::optional<BuildingAt> b = building_at(world, buildings, island, tile);
    if (!b || b->type->destroy_flag || !fits16(b->origin)) return false;
    const TilePos origin = b->origin;
    // Comes before the new marks are set, because take clears the marks of the old disaster and
    // would wipe the new ones too.
    take(world, island, origin);
    const auto x = narrow(origin.x);
    const auto y = narrow(origin.y);
    const std::int32_t k = b->type->production_kind;
    if (k >= 1 && k <= 7) {
        if (const std::optional<std::uint32_t> slot = world.production_index(island, x, y)) {
            Production& p = world.productions[*slot];
            if ((p.flags & kHaltedByDisaster) == 0) {
                // Either kind sets the rate to 0, but only a fire sets the halt flag.
                p.rate = 0;
                if (kind == Disaster::fire) p.flags |= kHaltedByDisaster;
            }
        }
    } else if (k == kHouseKind) {
        if (House* house = world.house(island, x, y)) {
            // Both bits are cleared before the kind is put in; otherwise the old kind and the new
            // one would mix.
            house->services = (house->services & ~kHouseDisasterBits) | kind;
        }
    }
    world.disasters.push_back({kind, island, x, y, 0, duration, world.next_disaster_number});
    // advance_disasters finds records by this number, so it has to differ between the disasters in
    // the list.
    ++world.next_disaster_number;
    recount_disasters(world);
    emit(world, events, DisasterEvent::Kind::started, kind, island, origin, spread != 0 ? 1 : 0);
    return true;
}

// Ends the disaster only if it is of the given kind, so a plague's end cannot put out a fire. The
// origin must be the building's own, as other tiles do not match.
bool end_disaster(World& world, std::uint16_t island, TilePos origin, Disaster::Kind kind,
                  std::vector<DisasterEvent>* events) {
    const Disaster* d = record_at(world, island, origin);
    if (d == nullptr || d->kind != kind) return false;
    take(world, island, origin);
    recount_disasters(world);
    emit(world, events, DisasterEvent::Kind::ended, kind, island, origin, 0);
    return true;
}

// Searches the whole list and matches building origins only. The pointer becomes invalid when a
// disaster starts or ends.
const Disaster* disaster_at(const World& world, std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    for (const Disaster& d : world.disasters) {
        if (d.island == island && d.x == x && d.y == y) return &d;
    }
    return nullptr;
}

// Removes a disaster of either kind without an event. It is harmless when none is there, as after
// a destruction that has already dropped it.
void forget_disaster(World& world, std::uint16_t island, TilePos origin) {
    if (take(world, island, origin)) {
        recount_disasters(world);
    }
}

// Counts anew from the list instead of adjusting by one, so repeated calls give the same result. A
// disaster belongs to the city of the map cell under its origin; records off the map count for no
// city.
void recount_disasters(World& world) {
    for (City& city : world.cities) {
        city.disaster_count = 0;
    }
    for (const Disaster& d : world.disasters) {
        if (d.island >= world.islands.size()) {
            continue;
        }
        const IslandMap& map = world.islands[d.island].map;
        if (d.x >= map.width || d.y >= map.height) {
            continue;
        }
        if (City* city = world.city(d.island, map.cell(d.x, d.y).city)) {
            // Stops at 32767, the largest 16-bit signed value, instead of overflowing the count.
            if (city->disaster_count < std::numeric_limits<std::int16_t>::max()) {
                ++city->disaster_count;
            }
        }
    }
}

}  // namespace tavro::sim
