// A computer player's settlement from the chosen island to its new city: the
// island's town land is checked, the Kontor's site chosen on the coast of its
// best piece of land, the settling ship sent there and the city founded with
// the build order a person gives, the ship paying. Also the end of a
// settlement and the taking apart of a city its stage gave up.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "sim/ai/engine.h"
#include "sim/ai/town/town_types.h"
#include "sim/construction/build_check.h"
#include "sim/fleet/fleet.h"
#include "sim/paths/catchment.h"
#include "sim/simulation.h"
#include "sim/world/island_map.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

// Drives a settlement as a chain of tasks on the player's stack, with the island, remaining
// regions, chosen site and retry count kept in p.settlement between them. The area check copies
// the island's regions and hands over to the site search, which uses up one region per run until a
// site is found and the ship is sent. Once the ship rests, the landing task checks the island
// again and then founds the city, sails closer or gives up. A refused founding goes back to the
// site search. Abandoning runs the other way, taking buildings down in batches and the Kontor
// last.
constexpr std::uint32_t kKontor = 22101;
constexpr std::uint32_t kPirateKontor = 22221;
// Established: more than one city, or one of this many first-class residents.
constexpr std::uint32_t kEstablishedResidents = 1200;
constexpr int kEstablishedRun = 12;  // the free run behind the Kontor must be longer
// Compared strictly, like the run above: a run of exactly 21 still fails for a player who is not
// yet established.
constexpr int kFirstCityRun = 21;
constexpr std::int32_t kForestRadius = 12;
// Demanded only from players who are not established; 61 trees in the window pass, 60 do not.
constexpr std::int32_t kLeastTrees = 61;
constexpr std::int32_t kFreeRadius = 32;
constexpr std::int32_t kDepositReach = 25;
// Outweighs the count of free cells: a square of radius 32 holds 65 * 65 = 4225 cells, so a site
// near a wanted deposit beats any site without one.
constexpr std::int64_t kDepositScore = 65536;
// Before the first water in front of a Kontor at most three cells of land.
constexpr int kLandBeforeSea = 3;
// Repeat sailings allowed after the first one to a site.
constexpr std::uint8_t kApproaches = 4;
// A player's first city needs more than this, so 600 free tiles are refused and 601 accepted.
constexpr std::uint32_t kFirstCityLand = 600;
// Applies only when somebody else's city stands on the island; exactly 300 is enough.
constexpr std::uint32_t kLeastRivalLand = 300;
constexpr std::uint32_t kRivalResidents = 49;  // a rival city of more stops the landing
constexpr std::uint32_t kSiteRivalCities = 2;  // a rival with fewer stops it
constexpr std::uint32_t kLargeIsland = 3;      // size classes above it
constexpr std::uint32_t kSettlingRivalCities = 3;
constexpr std::uint32_t kLandingRadius = 12;
constexpr std::int32_t kFoundingBudget = 14;
constexpr std::uint32_t kTon = 32;
// Bounds the work of one abandon step; the task stays on the stack and carries on in its next run.
constexpr int kDemolitionsPerStep = 25;

// A shortage within the range from no_gold to no_bricks does not rule a site out, because the
// search asks where a Kontor fits and the founding order is checked again later. The test relies
// on the enum's order: a refusal inserted between those two would be accepted as well.
bool acceptable(BuildRefusal refusal) {
    return refusal == BuildRefusal::ok ||
           (refusal >= BuildRefusal::no_gold && refusal <= BuildRefusal::no_bricks);
}

struct KontorSize {
    std::int32_t w = 0;
    std::int32_t h = 0;
};

// Odd rotations are quarter turns and swap the sides: a type of 2 by 3 covers 3 by 2 at rotation 1
// or 3.
KontorSize footprint(const assets::BuildingType& type, std::uint8_t rotation) {
    const auto x = static_cast<std::int32_t>(type.size_x);
    const auto y = static_cast<std::int32_t>(type.size_y);
    return (rotation & 1) == 0 ? KontorSize{x, y} : KontorSize{y, x};
}

}  // namespace

// --- settle area ------------------------------------------------------------

void Engine::task_settle_area(AiPlayer& p) {
    // Popped before the checks, so an early return ends the task, and the push below leaves the
    // site search on top of the stack. Popping last would remove that new task instead.
    pop(p);
    Settlement& s = p.settlement;
    s.regions.clear();
    if (s.island < 0 || static_cast<std::size_t>(s.island) >= world.islands.size()) return;
    const AreaScan& scan = area_scan(static_cast<std::uint16_t>(s.island));
    // A copy, because best_region overwrites the size of regions it has handed out and the scan
    // must keep its own values.
    s.regions = scan.regions;
    if (scan.area < s.need) return;
    push(p, kSettleSite, true);
}

// --- settle site ------------------------------------------------------------

std::optional<Region> Engine::best_region(AiPlayer& p) {
    std::vector<Region>& regions = p.settlement.regions;
    const auto best = std::max_element(regions.begin(), regions.end(),
                                       [](const Region& a, const Region& b) { return a.size < b.size; });
    // A region must be larger than a quarter of the need: with a need of 1000 the floor is 250 and
    // 251 is the least size taken. From a need of 4 upwards the floor is at least 1, which keeps
    // out regions already marked with size 1.
    const std::int64_t floor = std::int64_t{p.settlement.need} / 4;
    if (best == regions.end() || std::int64_t{best->size} <= floor) return std::nullopt;
    const Region found = *best;
    best->size = 1;  // the next run takes the next region
    return found;
}

// Decides how strict the site rules are: an established player gets by with a shorter free run and
// without a forest. Two cities suffice whatever their size; a single city needs 1200 residents,
// and exactly 1200 counts.
bool Engine::established(const AiPlayer& p) const {
    std::uint32_t cities = 0;
    bool large = false;
    for (const City& city : world.cities) {
        if (city.owner != p.player) continue;
        ++cities;
        if (population(city, 0) >= kEstablishedResidents) large = true;
    }
    return cities > 1 || large;
}

// Collects once what the test of each corner needs. The rules keep pointers to the Kontor type and
// the counts, so both must outlive them.
Engine::SiteRules Engine::site_rules(const AiPlayer& p, std::uint16_t island, const Region& region,
                                     const assets::BuildingType& kontor, const SiteCounts& counts) {
    SiteRules rules;
    rules.island = island;
    rules.kontor = &kontor;
    rules.counts = &counts;
    rules.established = established(p);
    rules.fisher_wanted = false;
    // Room for a fisher is demanded only if some coast cell of the island offers a fisher spot;
    // otherwise the demand could reject every site on an island without one.
    if (rivals() && !p.pirate) {
        const AreaScan& scan = area_scan(island);
        rules.fisher_wanted = std::any_of(scan.coast.begin(), scan.coast.end(),
                                          [&](const auto& c) { return fisher_spot(counts, c.x, c.y); });
    }
    const std::uint8_t crop = p.settlement.crop;
    // Zero means that no deposit is preferred, which is the case unless the settlement's crop is
    // set and still the player's goal.
    rules.deposit_ware = crop != 0 && crop == goal_crop(p) ? crop : 0;
    const IslandMap& map = world.islands[island].map;
    const auto width = static_cast<std::int64_t>(map.width);
    const auto height = static_cast<std::int64_t>(map.height);
    // The region's box grows by one cell on each side, clamped to the map, so that coast cells
    // just outside the region still count as its coast.
    rules.x0 = std::max<std::int64_t>(std::int64_t{region.x0} - 1, 0);
    rules.y0 = std::max<std::int64_t>(std::int64_t{region.y0} - 1, 0);
    rules.x1 = std::min<std::int64_t>(width - 1, std::int64_t{region.x1} + 1);
    rules.y1 = std::min<std::int64_t>(height - 1, std::int64_t{region.y1} + 1);
    // Offsets of the tried corners from a coast cell. For a Kontor of 2 by 3 they run from -3 to
    // +1 on both axes, 25 corners; in classic mode from -2 to 0, 9 corners.
    rules.reach = classic() ? 2 : static_cast<std::int32_t>(std::max(kontor.size_x, kontor.size_y));
    rules.lead = classic() ? 0 : 1;
    rules.least_run = rules.established ? kEstablishedRun : kFirstCityRun;
    return rules;
}

// Handles one region per run. If it yields no site, the task pushes itself again and best_region,
// having marked that region as used, returns the next largest. The chain stops when no region
// exceeds the floor.
void Engine::task_settle_site(AiPlayer& p) {
    pop(p);
    Settlement& s = p.settlement;
    if (s.island < 0 || static_cast<std::size_t>(s.island) >= world.islands.size() || s.regions.empty())
        return;
    const auto island = static_cast<std::uint16_t>(s.island);
    const std::optional<Region> region = best_region(p);
    if (!region) return;
    const SiteCounts& counts = site_counts(island);
    const assets::BuildingType* kontor = buildings.by_id(p.pirate ? kPirateKontor : kKontor);
    if (kontor == nullptr) return;
    const SiteRules rules = site_rules(p, island, *region, *kontor, counts);
    const std::optional<SiteChoice> site = choose_site(p, rules);
    if (!site) {
        push(p, kSettleSite, true);
        return;
    }
    s.site_x = static_cast<std::uint32_t>(site->x);
    s.site_y = static_cast<std::uint32_t>(site->y);
    s.site_rotation = site->rotation;
    send_settler(p);
}

// Tries the corners around the coast cells in the region's box and keeps the highest score. On a
// tie the site found first stays, so the result depends on the order of the scan's coast list.
std::optional<Engine::SiteChoice> Engine::choose_site(const AiPlayer& p, const SiteRules& rules) {
    const AreaScan& scan = area_scan(rules.island);
    if (scan.coast.empty()) return std::nullopt;
    const IslandMap& map = world.islands[rules.island].map;
    const auto width = static_cast<std::int64_t>(map.width);
    // Neighbouring coast cells share most of their corners. The marks, one per island tile and
    // cleared for each search, keep a corner from being tested twice.
    tested_tiles.assign(static_cast<std::size_t>(width) * map.height, 0);
    std::optional<SiteChoice> best;
    for (const auto& coast : scan.coast) {
        const std::int64_t cx = coast.x;
        const std::int64_t cy = coast.y;
        if (cx < rules.x0 || cx > rules.x1 || cy < rules.y0 || cy > rules.y1) continue;
        for (std::int64_t y = cy - rules.reach; y <= cy + rules.lead; ++y) {
            for (std::int64_t x = cx - rules.reach; x <= cx + rules.lead; ++x) {
                if (!inside(rules.island, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)))
                    continue;
                std::uint8_t& tested = tested_tiles[static_cast<std::size_t>(y * width + x)];
                if (tested != 0) continue;
                // Marked before the test, so that a rejected corner is remembered too.
                tested = 1;
                const std::optional<SiteChoice> site =
                    test_site(p, rules, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
                if (site && (!best || site->score > best->score)) best = site;
            }
        }
    }
    return best;
}

// Returns the placement with its score, or nothing as soon as one demand fails. The checks use the
// position and rotation that the planner returned, which may differ from the corner asked for.
std::optional<Engine::SiteChoice> Engine::test_site(const AiPlayer& p, const SiteRules& rules, std::int32_t x,
                                                    std::int32_t y) {
    const std::optional<SiteChoice> placed = kontor_placement(p, rules, x, y);
    if (!placed) return std::nullopt;
    const KontorSize f = footprint(*rules.kontor, placed->rotation);
    if (!open_sea_ahead(rules.island, placed->x, placed->y, static_cast<std::uint32_t>(f.w),
                        static_cast<std::uint32_t>(f.h), placed->rotation)) {
        return std::nullopt;
    }
    // Halves are rounded down: a width of 3 puts the centre one cell from the corner.
    const std::int32_t centre_x = placed->x + f.w / 2;
    const std::int32_t centre_y = placed->y + f.h / 2;
    if (!room_behind(rules, *placed)) return std::nullopt;
    if (!rules.established && !forest_near(rules, centre_x, centre_y)) return std::nullopt;
    if (rules.fisher_wanted && !fisher_room(rules.island, *rules.counts, centre_x, centre_y))
        return std::nullopt;
    SiteChoice site = *placed;
    site.score = site_score(rules, centre_x, centre_y);
    return site;
}

// Asks the build planner whether a Kontor can stand at the corner. The probe order and plan are
// members reused between calls, so the order's fields are set anew here and the plan's contents
// last only until the next probe.
std::optional<Engine::SiteChoice> Engine::kontor_placement(const AiPlayer& p, const SiteRules& rules,
                                                           std::int32_t x, std::int32_t y) const {
    probe_order.player = p.player;
    probe_order.island = rules.island;
    probe_order.items.resize(1);
    BuildItem& item = probe_order.items.front();
    item.building = rules.kontor->id;
    item.x = x;
    item.y = y;
    item.rotation = 0;
    item.animation = 0;
    probe_order.ship.reset();
    probe_order.face_road = true;
    probe_order.from_editor = false;
    probe_order.independent_costs = false;
    probe_order.blueprint_missing = false;
    plan_build(world, buildings, probe_order, probe_plan);
    if (probe_plan.items.empty() || !acceptable(probe_plan.items.front().refusal)) return std::nullopt;
    const PlannedBuild& planned = probe_plan.items.front();
    SiteChoice site;
    // Read from the plan, not from the request: rotation 0 above is just the starting value.
    site.x = planned.position.x;
    site.y = planned.position.y;
    site.rotation = static_cast<std::uint8_t>(planned.rotation & 3);
    return site;
}

// Walks from the middle of the Kontor's front straight to the island map's edge. Up to three cells
// of land may come first, then water must follow without a break. Two land cells and then water to
// the edge pass; four land cells, or land behind water, fail.
bool Engine::open_sea_ahead(std::uint16_t island, std::int32_t x, std::int32_t y, std::uint32_t width,
                            std::uint32_t height, std::uint8_t rotation) const {
    if (island >= world.islands.size()) return false;
    const WorldIsland& isle = world.islands[island];
    const Step step = kStep[rotation & 3];
    // First cell outside the footprint in the walking direction, or its middle across it. With a
    // corner at 10 and a size of 3 this gives 13 going up, 9 going down and 11 across.
    const auto start = [](std::int64_t at, std::int64_t size, std::int32_t d) {
        return d > 0 ? at + size : d < 0 ? at - 1 : at + size / 2;
    };
    std::int64_t cx = start(x, width, step.dx);
    std::int64_t cy = start(y, height, step.dy);
    const auto on_island = [&](std::int64_t ax, std::int64_t ay) {
        return ax >= 0 && ay >= 0 && ax < isle.map.width && ay < isle.map.height;
    };
    if (!on_island(cx, cy)) return false;
    const SeaMap& sea = sim.fleet.sea_map();
    bool water = false;
    int land = 0;
    while (true) {
        const std::int64_t wx = cx + isle.x;
        const std::int64_t wy = cy + isle.y;
        // Cells beyond the sea map count as not sailable, which also guards the array index.
        const bool sailable = wx >= 0 && wy >= 0 && wx < sea.width && wy < sea.height &&
                              sea.sailable[static_cast<std::size_t>(wy * sea.width + wx)] != 0;
        if (sailable) {
            // Land is counted only until the first water; after that a single cell that is not
            // sailable ends the walk.
            water = true;
        } else if (water || ++land > kLandBeforeSea) {
            return false;
        }
        // Checked before stepping, so the walk stays on the island map. Reaching the edge over
        // land alone returns false, because no water was seen.
        if (!on_island(cx + step.dx, cy + step.dy)) return water;
        cx += step.dx;
        cy += step.dy;
    }
}

// Measures the free run inland, starting at the cell just outside the side that faces away from
// the sea, level with the footprint's centre.
bool Engine::room_behind(const SiteRules& rules, const SiteChoice& site) const {
    const KontorSize f = footprint(*rules.kontor, site.rotation);
    const std::int32_t centre_x = site.x + f.w / 2;
    const std::int32_t centre_y = site.y + f.h / 2;
    std::int32_t x = centre_x;
    std::int32_t y = centre_y;
    switch (site.rotation & 3) {
        case 0:
            x = site.x - 1;
            break;
        case 1:
            y = site.y - 1;
            break;
        case 2:
            x = site.x + f.w;
            break;
        default:
            y = site.y + f.h;
            break;
    }
    // Flipping bit 1 gives the opposite direction: 0 and 2 swap, as do 1 and 3.
    const auto inland = static_cast<std::uint8_t>((site.rotation & 3) ^ 2);
    return free_run(rules.island, kNoCity, x, y, inland) > rules.least_run;
}

bool Engine::forest_near(const SiteRules& rules, std::int32_t x, std::int32_t y) const {
    return rules.counts->trees.window_count(x, y, kForestRadius) >= kLeastTrees;
}

// Scores by the free cells around the centre. One deposit that qualifies adds the bonus, and
// further ones add nothing. It must have the wanted kind, a value other than zero and a tile
// without a city, and lie at most 24 cells away on the longer axis: 24 by 10 counts, 25 by 0 does
// not.
std::int64_t Engine::site_score(const SiteRules& rules, std::int32_t x, std::int32_t y) const {
    std::int64_t score = rules.counts->free.window_count(x, y, kFreeRadius);
    if (rules.deposit_ware == 0) return score;
    const WorldIsland& isle = world.islands[rules.island];
    const bool near = std::any_of(isle.deposits.begin(), isle.deposits.end(), [&](const auto& deposit) {
        return deposit.kind == rules.deposit_ware && deposit.value != 0 &&
               tile(rules.island, deposit.x, deposit.y).city == kNoCity &&
               std::max(std::abs(std::int32_t{deposit.x} - x), std::abs(std::int32_t{deposit.y} - y)) <
                   kDepositReach;
    });
    return near ? score + kDepositScore : score;
}

// The settling ship, or the player's first, gets its free cargo and sails
// for the chosen site.
void Engine::send_settler(AiPlayer& p) {
    Settlement& s = p.settlement;
    Ship* ship = explorer(p);
    if (ship == nullptr) return;
    free_colony_cargo(p, *ship, !p.pirate);
    const auto island = static_cast<std::uint16_t>(s.island);
    // The target is water near the site, since the site itself lies on land. The retry count is
    // refilled below for each newly chosen site.
    sail_to_site(
        p, ship->id,
        water_near(island, static_cast<std::int32_t>(s.site_x), static_cast<std::int32_t>(s.site_y)));
    s.approach_tries = kApproaches;
}

void Engine::sail_to_site(AiPlayer& p, std::uint32_t ship, const Target& target) {
    ShipOrder order;
    order.player = p.player;
    order.ship = ship;
    order.target = target;
    execute(Command{order});
    p.settlement.sailing = true;
}

// --- settle land ------------------------------------------------------------

void Engine::task_settle_land(AiPlayer& p) {
    Settlement& s = p.settlement;
    Ship* ship = settle_ship(p);
    // Without a ship or a valid island nothing can be resumed, so the whole settlement is closed,
    // not just this task.
    if (ship == nullptr || s.island < 0 || static_cast<std::size_t>(s.island) >= world.islands.size()) {
        pop(p);
        end_settlement(p);
        return;
    }
    pop(p);
    // A ship still on its way ends this run early; the sailing flag records that the landing is
    // pending.
    if (ship->target.kind != Target::kNothing || under_way(*ship)) {
        s.sailing = true;
        return;
    }
    s.sailing = false;
    const auto island = static_cast<std::uint16_t>(s.island);
    // Counted afresh, because others may have built on the island during the voyage.
    const std::uint32_t land = free_land(island, kNoCity, nullptr);
    if (!p.pirate && own_city_count(p.player) == 0 && land <= kFirstCityLand) return;
    if (landing_blocked(p, island, land)) return;
    // Despite its name land_ship moves nothing: it tests whether the ship is close enough. If not,
    // another approach is ordered instead of a founding.
    if (!land_ship(p, *ship)) {
        approach_site(p, *ship);
        return;
    }
    found_city(p, *ship);
}

// One blocking city is enough. Beside a rival's city the landing goes ahead only if the rival has
// at least two cities, that city has at most 49 residents and at least 300 tiles are free. Natives
// on a large island are skipped first, so the stricter classic rule for large islands does not
// reach them.
bool Engine::landing_blocked(const AiPlayer& p, std::uint16_t island, std::uint32_t land) const {
    const std::uint32_t size = island_size(island);
    for (const City& city : world.cities) {
        if (city.island != island || city.owner == p.player) continue;
        const Player& owner = player_of(city.owner);
        if (faction_of(owner).behaviour == FactionBehaviour::natives && size > kLargeIsland) continue;
        if (classic() && owner.kind != PlayerKind::human && size > kLargeIsland) return true;
        if (own_city_count(city.owner) < kSiteRivalCities || land < kLeastRivalLand ||
            population(city, 0) > kRivalResidents) {
            return true;
        }
    }
    return false;
}

// Tests whether the ship lies in a circle round the site. The site is stored relative to the
// island and the ship in world coordinates, hence the added island origin.
bool Engine::land_ship(const AiPlayer& p, const Ship& ship) const {
    const Settlement& s = p.settlement;
    const WorldIsland& isle = world.islands[static_cast<std::size_t>(s.island)];
    const std::int64_t dx = std::abs(std::int64_t{ship.x} - (std::int64_t{isle.x} + s.site_x));
    const std::int64_t dy = std::abs(std::int64_t{ship.y} - (std::int64_t{isle.y} + s.site_y));
    // Also keeps dy within the table of half widths, which is indexed by row.
    if (dy > kLandingRadius) return false;
    static const std::vector<std::uint8_t> half_widths = circle_half_widths(kLandingRadius);
    return dx <= half_widths[static_cast<std::size_t>(dy)];
}

void Engine::found_city(AiPlayer& p, Ship& ship) {
    Settlement& s = p.settlement;
    const auto island = static_cast<std::uint16_t>(s.island);
    // Must come before the order, so that the gold is there when the order is carried out.
    founding_gift(p);
    BuildOrder order;
    order.player = p.player;
    order.island = island;
    order.items.push_back(BuildItem{p.pirate ? kPirateKontor : kKontor, static_cast<std::int32_t>(s.site_x),
                                    static_cast<std::int32_t>(s.site_y), s.site_rotation, 0});
    order.ship = ship.id;
    order.face_road = true;
    // Kept because carrying out the order may change the world's ships; the ship is looked up
    // again by this id instead of through the old reference.
    const std::uint32_t ship_id = ship.id;
    // Taken before the order runs, since the new city itself could change the answer. It affects
    // only the log.
    const bool contested = !island_allowed(p, island);
    const CommandResult result = execute(Command{std::move(order)});
    const bool built = result.plan && result.plan->accepted != 0;
    const char* outcome = "?";
    if (built) {
        outcome = "built";
    } else if (result.plan && !result.plan->items.empty()) {
        outcome = refusal_name(result.plan->items.front().refusal);
    }
    log(p, "found a city on island %u at %u,%u%s: %s", unsigned{island}, s.site_x, s.site_y,
        contested ? " (contested)" : "", outcome);
    // The regions are still stored and the failed one is marked as used, so the search goes on
    // with the next.
    if (!built) {
        push(p, kSettleSite, true);
        return;
    }
    // The city is found through the tile where the plan really placed the Kontor, which need not
    // be the requested corner.
    const TilePos at = result.plan->items.front().position;
    const City* city = world.city(island, tile(island, at.x, at.y).city);
    Ship* settler = world.ship(ship_id);
    if (city != nullptr && city->owner == p.player && settler != nullptr) take_up_founded(p, *settler, *city);
    end_settlement(p);
}

// Tops up the gold only while it is below the threshold. With a threshold of 5000 and a gift of
// 2000, 4999 becomes 6999 and 5000 stays. The sum is formed in 64 bits and capped, so it cannot
// overflow the player's gold.
void Engine::founding_gift(AiPlayer& p) {
    if (!gifts() || p.player >= world.players.size()) return;
    const ComputerGifts g = cheats();
    std::int32_t& gold = world.players[p.player].gold;
    if (gold >= g.founding_below) return;
    const std::int64_t sum = std::int64_t{gold} + g.founding_money;
    gold = static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

void Engine::take_up_founded(AiPlayer& p, Ship& ship, const City& founded) {
    const std::uint16_t island = founded.island;
    const std::uint8_t number = founded.number;
    p.has_city = true;
    p.city_island = island;
    p.city_number = number;
    p.settled = true;
    // The index comes from the address, so the reference must point into world.cities itself; a
    // copy of the city would give a meaningless value.
    p.city_cursor = static_cast<std::uint32_t>(&founded - world.cities.data());
    ++p.city_count;
    std::uint32_t percent = 0;
    const std::uint32_t land = free_land(island, number, &percent);
    CityPlan& plan = plan_of(p, island, number);
    // Starts from a blank plan, so nothing carries over from an earlier city with the same island
    // and number.
    plan = CityPlan{};
    plan.island = island;
    plan.number = number;
    plan.stage_at = static_cast<std::int64_t>(now());
    plan.land = land;
    plan.land2 = percent;
    City* city = world.city(island, number);
    if (city == nullptr) return;
    unload_at(*city, ship, false, false);
    if (gifts()) {
        const ComputerGifts g = cheats();
        add_goods(
            *city, buildings.bricks_ware,
            static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{g.founding_bricks} * kTon, 0)));
    }
    p.settlement.exploring = false;
    p.push_budget = kFoundingBudget;
    if (!p.has_home) {
        p.has_home = true;
        p.home_island = island;
        p.home_number = number;
    }
    // The layout runs first, then the survey.
    push(p, kSurvey, true);
    push(p, kLayout, true);
}

// Orders another sailing while tries remain. With four tries, the first four failed landings each
// send the ship again and the fifth gives the site up.
void Engine::approach_site(AiPlayer& p, Ship& ship) {
    Settlement& s = p.settlement;
    if (s.approach_tries == 0) {
        site_unreachable(p);
        return;
    }
    --s.approach_tries;
    sail_to_site(p, ship.id,
                 water_near(static_cast<std::uint16_t>(s.island), static_cast<std::int32_t>(s.site_x),
                            static_cast<std::int32_t>(s.site_y)));
}

// --- the end of a settlement --------------------------------------------------

void Engine::end_settlement(AiPlayer& p) {
    // Resets the settlement after success or the loss of its ship. The crop must be saved as
    // last_crop before it is cleared.
    Settlement& s = p.settlement;
    s.changed_at = static_cast<std::int64_t>(now());
    s.last_crop = s.crop;
    s.crop = 0;
    s.approach_tries = 0;
    s.sailing = false;
    s.ship = 0;
    s.active = false;
    s.regions.clear();
    s.island = -1;
}

// Classic mode closes the settlement here. Otherwise the crop, the ship and the active flag stay,
// so the search can go on with another island. The island is cleared last because the log still
// names it.
void Engine::site_unreachable(AiPlayer& p) {
    Settlement& s = p.settlement;
    if (classic()) {
        s.changed_at = static_cast<std::int64_t>(now());
        s.last_crop = s.crop;
        s.crop = 0;
        s.ship = 0;
        s.active = false;
    } else {
        log(p, "the ship cannot reach the site on island %d, the search goes on", s.island);
    }
    s.approach_tries = 0;
    s.sailing = false;
    s.regions.clear();
    s.island = -1;
}

// --- abandoning a city ----------------------------------------------------------

void Engine::task_abandon(AiPlayer& p) {
    City* city = current_city(p);
    CityPlan* plan = existing_plan(p);
    if (city == nullptr || plan == nullptr) {
        pop(p);
        return;
    }
    // The task stays on the stack as long as a step demolishes something. With 60 buildings that
    // all come down, three runs take 25, 25 and 10, and the fourth finds none left and goes on to
    // the Kontor.
    const AbandonStep step = abandon_step(p);
    if (step.demolished > 0) return;
    // Candidates remain but none came down. Clearing the flag keeps the city and stops the task
    // from repeating without progress.
    if (step.candidates > 0) {
        log(p, "abandon: nothing could be demolished, the city stays");
        pop(p);
        plan->flags &= ~CityPlan::kAbandon;
        return;
    }
    // The Kontor goes last, as abandon_step leaves it out. The city and plan pointers are not used
    // after this, because the demolition may invalidate them.
    if (city->kontor_x && city->kontor_y) demolish_tile(p, *city->kontor_x, *city->kontor_y);
    pop(p);
    if (p.city_count > 0) --p.city_count;
    // The demolition may have changed the plans' list.
    if (CityPlan* left = existing_plan(p)) left->flags &= ~CityPlan::kAbandon;
    p.has_city = false;
}

// Scans the island row by row and returns early at the limit, so candidates is then a partial
// count. The caller relies just on whether the two counts are zero.
Engine::AbandonStep Engine::abandon_step(AiPlayer& p) {
    AbandonStep step;
    if (p.city_island >= world.islands.size()) return step;
    const IslandMap& map = world.islands[p.city_island].map;
    const auto width = static_cast<std::int32_t>(map.width);
    const auto height = static_cast<std::int32_t>(map.height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Read anew for each cell, since a demolition earlier in the scan changes the map.
            const Tile t = tile(p.city_island, x, y);
            // Only the origin tile counts, so a building over several tiles is taken once. The
            // null check comes first because the type is dereferenced further on.
            if (t.type == nullptr || !t.at_origin || t.city != p.city_number || t.owner != p.player ||
                !territory_building(buildings, *t.type) || t.ware == town_ware::kTrees ||
                t.prod_kind == town_prod::kKontor) {
                continue;
            }
            ++step.candidates;
            // Only a successful demolition raises the count; a refused one leaves the building as
            // a candidate and the scan moves on.
            if (demolish_tile(p, x, y) != 0 && ++step.demolished >= kDemolitionsPerStep) return step;
        }
    }
    return step;
}

}  // namespace tavro::sim::ai
