// The recruiting pass: a computer player keeps its army with a person's
// orders. It dismisses a soldier deep in debt, releases trained units from its
// castles, queues new ones within its budget and sends spare soldiers to the
// guard posts of one city per pass, its markets and its shipyard in turn.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/ai/arithmetic.h"
#include "sim/ai/army_common.h"
#include "sim/ai/engine.h"
#include "sim/forces/military.h"
#include "sim/orders/command.h"
#include "sim/simulation.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"

namespace tavro::sim::ai {

namespace {

constexpr std::uint8_t kGuardMarketSlot = 8;
constexpr std::uint8_t kShipyardSlot = 25;
constexpr std::uint8_t kStoneTowerSlot = 40;
constexpr std::uint8_t kSwordsSlot = 43;
constexpr std::uint8_t kMusketsSlot = 44;
constexpr std::uint8_t kCannonsSlot = 45;
constexpr std::uint8_t kMusketWare = 12;
constexpr std::uint8_t kCannonWare = 13;
constexpr std::int32_t kCastleKind = 15;  // production kind of a castle
constexpr std::uint16_t kStoneTower = 20305;
constexpr std::int32_t kDebtFloor = -1000;
constexpr std::int64_t kDismissPriceFactor = 30;
constexpr std::uint32_t kPeoplePerUnit = 16;
constexpr std::uint32_t kRecruitTurns = 3;
// The cursor over the market list is kept in a byte and can stand one past the last entry, so 64
// leaves ample space.
constexpr std::size_t kMaxMarkets = 64;
constexpr std::size_t kKeptNearCastle = 8;
constexpr std::uint32_t kHomeTowerCannons = 65;
constexpr std::uint32_t kColonyTowerCannons = 32;
constexpr std::uint32_t kMusketsNeeded = 31;   // more than this
constexpr std::uint32_t kCannonsNeeded = 127;  // more than this
constexpr std::uint32_t kSmallCity = 100;
constexpr std::uint32_t kArmyKeptHome = 8;
constexpr std::uint8_t kSendSoldiers = 1;  // the ship mission that brings soldiers from home
constexpr std::uint8_t kDismiss = 1;       // the soldier command kind
constexpr std::uint8_t kQueueUnit = 0;     // castle actions
constexpr std::uint8_t kReleaseUnit = 1;
constexpr std::int32_t kWatchTowerKind = 16;  // production kinds
constexpr std::int32_t kYardKind = 14;
constexpr std::int32_t kRuinKind = 12;  // building kinds
constexpr std::int32_t kLastPlainKind = 29;
constexpr std::uint8_t kGrass = 52, kTrees = 53;
constexpr std::int32_t kEdgeScore = 500;  // a wall or beach side
constexpr std::uint32_t kInfantry = 1, kCavalry = 5, kMusketeers = 9, kCannons = 13;

// The half-tile point at the middle of an island tile.
Target half_point(const WorldIsland& island, std::int64_t x, std::int64_t y) {
    Target t;
    t.kind = Target::kHalfPoint;
    // Two half points make a tile and the added one is its middle: island x 10 and tile 3 give 2 *
    // 13 + 1 = 27.
    t.x = static_cast<std::uint32_t>(2 * (std::int64_t{island.x} + x) + 1);
    t.y = static_cast<std::uint32_t>(2 * (std::int64_t{island.y} + y) + 1);
    return t;
}

// The class a castle slot or soldier counts as when there is no figure table.
std::uint8_t plain_class(std::uint32_t figure) {
    // Figures 5 to 8 give class 1, 9 to 12 class 2 and 13 to 16 class 3. Everything else, 1 to 4
    // included, falls to class 0.
    return figure >= 5 && figure <= 16 ? static_cast<std::uint8_t>((figure - 1) / 4) : 0;
}

// What a cell beside a market is worth for its tower: a wall or beach side
// most, open ground the ring's weight.
std::int32_t tower_score(const Tile& t, std::int32_t weight) {
    const bool open = t.ware == kGrass || t.ware == kTrees;
    if (t.kind > kLastPlainKind) return open ? weight : 0;
    switch (t.kind) {
        case 4:
        case 5:
        case 23:
        case 25:
        case 26:
        case 27:
        case 29:
            return kEdgeScore;
        default:
            return t.kind == kRuinKind || open ? weight : 0;
    }
}

}  // namespace

// Only builds the command; the callers execute it, one in `recruit_in_debt` and one in
// `tend_castles`.
SoldierCommand Engine::dismissal(const AiPlayer& p, const Soldier& s) const {
    SoldierCommand c;
    c.player = p.player;
    c.unit = s.id;
    c.kind = kDismiss;
    c.slot = 0;
    c.on = true;
    c.one_way = false;
    return c;
}

// The first soldier whose class may be dismissed for the gold it saves.
const Soldier* Engine::dismissable(const AiPlayer& p) const {
    // Without the figure table neither upkeep nor price is known, so nobody is dismissed for debt.
    if (sim.figures == nullptr) return nullptr;
    const assets::FigureTable& figures = *sim.figures;
    for (const Soldier& s : world.soldiers) {
        if (s.owner != p.player || !standing(s)) continue;
        const std::uint8_t c = unit_class(figures, s.figure);
        if (c >= figures.soldier_upkeep.size()) continue;
        const std::int64_t upkeep = figures.soldier_upkeep[c];
        // The price may be at most thirty times the upkeep: with an upkeep of 10 a soldier may go
        // for up to 300. One without upkeep saves nothing and stays.
        if (upkeep != 0 && figures.soldier_disband_cost[c] <= kDismissPriceFactor * upkeep) return &s;
    }
    return nullptr;
}

// True means the player is in debt and the recruiting pass ends here, whether or not a soldier was
// dismissed. False lets `recruit` go on. At most one soldier goes per pass.
bool Engine::recruit_in_debt(AiPlayer& p, std::int32_t upkeep, std::int32_t budget) {
    if (!rivals() || net_income(p) >= 0 || player_of(p.player).gold >= kDebtFloor || war_economy(p)) {
        return false;
    }
    std::uint64_t army = 0;
    for (const std::uint32_t n : army_counts(p.player)) army += n;
    const std::uint32_t per_unit = world.balance.inhabitants_per_unit();
    // Half of what the population supports is kept: 1600 people at 16 per unit make 100, so 50
    // stay. A ratio of zero keeps none and avoids the division.
    const std::uint64_t keep = per_unit == 0 ? 0 : std::uint64_t{total_population(p.player)} / per_unit / 2;
    if (keep >= army) return true;
    const Soldier* s = dismissable(p);
    if (s == nullptr) return true;
    execute(Command{dismissal(p, *s)});
    log(p, "disbands a soldier in debt (%u left, gold %d, upkeep %d of %d)", held32(army - 1),
        player_of(p.player).gold, upkeep, budget);
    return true;
}

// The cursor moves before it looks, so the search starts behind the city served last and comes to
// that one at the end. With four cities and the cursor on 1 it tries 2, 3, 0, 1, and a player with
// a single city gets it every time.
City* Engine::next_recruit_city(AiPlayer& p) {
    const std::size_t n = world.cities.size();
    std::size_t at = p.recruit_cursor;
    bool met = false;
    for (std::size_t looked = 0; looked < n; ++looked) {
        at = (at + 1) % n;
        if (world.cities[at].owner == p.player) {
            met = true;
            break;
        }
    }
    p.recruit_cursor = static_cast<std::uint32_t>(at);
    if (!met) return nullptr;
    const City& listed = world.cities[at];
    // The result is looked up by island and number and not taken from the list, so the caller must
    // test it for null.
    return world.city(listed.island, listed.number);
}

// `room` decides between two jobs: with room in the army trained units are released, without it
// one soldier of class 0 may be dismissed. The castle list is tidied first in both cases, so no
// order goes to a castle that is gone or has changed hands.
void Engine::tend_castles(AiPlayer& p, const City& city, const CityPlan& plan, bool room) {
    const std::uint16_t island = p.castle_island.value_or(0);
    std::erase_if(p.castles, [&](const CastleEntry& e) {
        const Tile t = tile(island, e.x, e.y);
        return t.type == nullptr || t.prod_kind != kCastleKind || t.owner != p.player;
    });
    // An empty list also forgets the island; otherwise `recruit` would go on treating its city as
    // the castle city and skip the help by ship.
    if (p.castles.empty()) p.castle_island.reset();

    if (room && !p.castles.empty()) {
        for (const CastleEntry& e : p.castles) {
            const auto castle = std::find_if(
                world.cost_buildings.begin(), world.cost_buildings.end(), [&](const CostBuilding& b) {
                    return b.kind == CostBuilding::military && b.island == island && b.x == e.x && b.y == e.y;
                });
            if (castle == world.cost_buildings.end()) continue;
            for (std::size_t slot = 0; slot < castle->queue.size(); ++slot) {
                const CastleSlot& s = castle->queue[slot];
                // A slot with a figure and no training left holds a finished unit. The first one
                // found is released and the loop ends, so each castle lets out one unit per pass.
                if (s.figure == 0 || s.training != 0) continue;
                CastleOrder order;
                order.player = p.player;
                order.island = island;
                order.x = e.x;
                order.y = e.y;
                order.action = kReleaseUnit;
                order.figure = 0;
                order.slot = static_cast<std::uint8_t>(slot);
                if (island < world.islands.size())
                    order.target = half_point(world.islands[island], e.ref_x, e.ref_y);
                execute(Command{order});
                break;
            }
        }
    }
    // Needs both a building in the musket slot and muskets in stock. Just one soldier is
    // dismissed, the first of class 0 standing on this city's island.
    if (!room && plan.slots[kMusketsSlot].built > 0 && stock_of(city, kMusketWare) > 0) {
        for (const Soldier& s : world.soldiers) {
            if (s.owner != p.player || s.island != city.island || !standing(s)) continue;
            const std::uint8_t c =
                sim.figures != nullptr ? unit_class_of(*sim.figures, s.figure) : plain_class(s.figure);
            if (c != 0) continue;
            execute(Command{dismissal(p, s)});
            break;
        }
    }
}

// The limits below bind only a rival that pays upkeep; all other players may arm at once.
bool Engine::may_arm(const AiPlayer& p, std::int32_t upkeep, std::uint64_t target) const {
    if (!rivals() || !pays_upkeep(world, player_of(p.player))) return true;
    for (const CostBuilding& b : world.cost_buildings) {
        if (b.kind != CostBuilding::military || tile(b.island, b.x, b.y).owner != p.player) continue;
        for (const CastleSlot& s : b.queue) {
            // One unit still in training in any of the player's castles blocks new arms, as its
            // upkeep would come on top of what is summed below.
            if (s.figure != 0 && s.training != 0) return false;
        }
    }
    const std::int64_t costs = std::int64_t{unit_upkeep_estimate(p)} + upkeep;
    // The costs may take up three quarters of the budget: a budget of 400 allows 300, since 3 *
    // 400 = 4 * 300.
    const bool within_budget = 3 * std::int64_t{army_budget(p)} >= 4 * costs;
    // While the weighted army is below the target and there is gold, civil income that covers the
    // costs is enough even if the budget is not.
    if (weighted_army(p.player) < target && player_of(p.player).gold > 0) {
        return civil_income(p) >= costs || within_budget;
    }
    return within_budget;
}

void Engine::recruit(AiPlayer& p) {
    if (world.cities.empty()) return;
    std::int32_t upkeep = 0;
    std::int32_t budget = 0;
    if (rivals()) {
        upkeep = military_cost(p);
        if (upkeep != 0) budget = army_budget(p);
    }
    // Debt comes before everything else: in that state the city cursor does not move and no castle
    // or guard post is served.
    if (recruit_in_debt(p, upkeep, budget)) return;

    City* city = next_recruit_city(p);
    if (city == nullptr) return;
    CityPlan& plan = plan_of(p, city->island, city->number);
    std::int32_t post_x = 0;
    std::int32_t post_y = 0;
    bool is_yard = false;
    // This also moves the city's post cursor on. A city with neither market nor shipyard ends the
    // pass here, before its castles are tended.
    if (!guard_post(p, *city, plan, post_x, post_y, is_yard)) return;

    const std::uint32_t army = sim.military.army_size(p.player);
    const std::uint32_t people = total_population(p.player);
    const std::int32_t limit = sim.rules.units;
    // A unit limit of zero or less means no limit. Beyond that 1600 people allow room while the
    // army is below 100, and fewer than 16 people allow none.
    const bool room =
        (limit <= 0 || army < static_cast<std::uint32_t>(limit)) && army < people / kPeoplePerUnit;

    tend_castles(p, *city, plan, room);

    const std::uint32_t per_unit = world.balance.inhabitants_per_unit();
    // Multiplied first and in 64 bits, so rounding comes late and large populations do not
    // overflow. With a weight of 10, 1000 people and 20 per unit the target is 250.
    const std::uint64_t target = per_unit == 0 ? 0 : std::uint64_t{unit_weights()[0]} * people / per_unit / 2;
    const bool arm = may_arm(p, upkeep, target);

    if (arm && !is_yard) {
        const std::uint32_t need = city == home_city(p) ? kHomeTowerCannons : kColonyTowerCannons;
        const assets::BuildingType* tower = buildings.by_id(kStoneTower);
        if (tower != nullptr && stock_of(*city, buildings.cannons_ware) >= need && unlocked(p, *tower) &&
            affordable(p, *city, *tower)) {
            // `market_tower` reads the player's current city for its map and ownership tests, so
            // the city being served is made current for the call. The old values come back
            // afterwards, whether the tower was built or not.
            const bool was_current =
                p.has_city && p.city_island == city->island && p.city_number == city->number;
            const bool had_city = p.has_city;
            const std::uint16_t old_island = p.city_island;
            const std::uint8_t old_number = p.city_number;
            p.has_city = true;
            p.city_island = city->island;
            p.city_number = city->number;
            const bool built = market_tower(p, *city, post_x, post_y);
            if (!was_current) {
                p.has_city = had_city;
                p.city_island = old_island;
                p.city_number = old_number;
            }
            if (built) {
                // The plan's count is raised by hand to match the new tower, and the pass ends: a
                // tower and a new unit do not come from the same pass.
                ++plan.slots[kStoneTowerSlot].built;
                return;
            }
        }
    }

    const std::uint32_t aim = army_target(p);
    // Without an army goal the rest is skipped too: no soldier goes to the post and no ship is
    // sent for help.
    if (aim == 0) return;
    // The turn runs 0, 1, 2 and picks the castle of that index. With a single castle only one pass
    // in three can queue there; the other two just post guards.
    p.recruit_turn = static_cast<std::uint8_t>((p.recruit_turn + 1) % kRecruitTurns);

    if (p.castle_island && *p.castle_island == city->island) {
        if (arm && p.recruit_turn < p.castles.size() && aim >= weighted_army(p.player)) {
            const CastleEntry entry = p.castles[p.recruit_turn];
            const bool pays = rivals() && pays_upkeep(world, player_of(p.player));
            bool queued = false;
            const auto attempt = [&](std::uint32_t family) {
                // A player that pays upkeep stops after the first accepted unit, so the order of
                // the attempts below is its order of preference. Others try every family that
                // applies.
                if (pays && queued) return;
                if (queue_unit(p, entry, family)) queued = true;
                if (queued && pays) {
                    log(p,
                        "recruits unit family %u (upkeep %d + %d, budget %d, civil %d, trade %d, gold %d, "
                        "goal %u, "
                        "war %u, army %u core %u)",
                        family, upkeep, unit_upkeep_estimate(p), army_budget(p), civil_income(p),
                        trade_balance(player_of(p.player)), player_of(p.player).gold, unsigned{p.goal},
                        unsigned{p.war_target}, weighted_army(p.player), held32(target));
                }
            };
            if (plan.slots[kMusketsSlot].built > 0 && stock_of(*city, kMusketWare) > kMusketsNeeded) {
                attempt(kMusketeers);
            }
            if (plan.slots[kCannonsSlot].built > 0 && stock_of(*city, kCannonWare) > kCannonsNeeded) {
                attempt(kCannons);
            }
            if (plan.slots[kSwordsSlot].built > 0) {
                attempt(kCavalry);
                // Only a city with neither a musket nor a cannon building gets here. A paying
                // player tries infantry only after its cavalry order was refused.
                if (plan.slots[kCannonsSlot].built == 0 && plan.slots[kMusketsSlot].built == 0) {
                    attempt(kInfantry);
                    attempt(kCavalry);
                }
            }
        }
        // The castle island keeps eight soldiers back and returns after this, so it is not sent
        // help by ship.
        if (!is_yard) guard(p, *city, post_x, post_y, plan.slots[kGuardMarketSlot].built, true);
        return;
    }

    const std::uint32_t garrison = soldiers_on_island(p.player, city->island);
    if (garrison != 0 && !is_yard) {
        guard(p, *city, post_x, post_y, static_cast<std::uint32_t>(plan.markets.size()), false);
    }
    const City* home = home_city(p);
    // Help is fetched from the home city, so that city cannot be the one in need.
    if (home == nullptr || home == city) return;
    const Target home_target = at_city(*home);
    if (!classic()) {
        const std::vector<std::uint8_t> enemies = island_enemies(p, city->island);
        std::uint64_t foes = 0;
        for (const Soldier& s : world.soldiers) {
            if (s.island == city->island && standing(s) &&
                std::find(enemies.begin(), enemies.end(), s.owner) != enemies.end()) {
                ++foes;
            }
        }
        // The garrison should outnumber the enemy by a quarter and one more: 8 foes ask for 8 + 2
        // + 1 = 11, so with 10 help is called. At least four soldiers must be near home. If no
        // ship is found, the general rule below still gets its chance.
        if (foes > 0 && garrison < foes + foes / 4 + 1 &&
            soldiers_near(p.player, *home, kNearKontor, kNearKontorLimit).size() > 3) {
            if (Ship* ship = best_armed_ship(p, home_target)) {
                ship_send(p, *ship, home_target, kSendSoldiers, city_key(*city));
                return;
            }
        }
    }
    if (army >= kArmyKeptHome) {
        const std::uint64_t k = population(*city, 0) < kSmallCity ? 15 : 40;
        // The wanted garrison grows with the army beyond eight. An army of 108 gives 40 * 100 * 6
        // = 24000, so a larger city is helped below 24 soldiers, a small one with 15 * 100 * 6 =
        // 9000 below 9. An army of exactly eight sends nobody.
        if (std::uint64_t{garrison} * 1000 < k * (army - kArmyKeptHome) * 6 &&
            soldiers_near(p.player, *home, kNearKontor, kNearKontorLimit).size() > 7) {
            if (Ship* ship = best_armed_ship(p, home_target)) {
                // The ship's target is the home city, where the soldiers are; the city that needs
                // them travels along as the mission's key.
                ship_send(p, *ship, home_target, kSendSoldiers, city_key(*city));
            }
        }
    }
}

// Answers whether the order was accepted, which `recruit` uses to decide if a paying player may
// try the next family.
bool Engine::queue_unit(AiPlayer& p, const CastleEntry& castle, std::uint32_t family) {
    const std::uint16_t island = p.castle_island.value_or(0);
    const CostBuilding* building = nullptr;
    for (const CostBuilding& b : world.cost_buildings) {
        if (b.kind == CostBuilding::military && b.island == island && b.x == castle.x && b.y == castle.y) {
            building = &b;
        }
    }
    if (building == nullptr) return false;
    const auto class_of = [this](std::uint32_t figure) {
        return sim.figures != nullptr ? unit_class_of(*sim.figures, figure) : plain_class(figure);
    };
    if (rivals() && sim.figures != nullptr) {
        // A family is named by a figure number, so the same function classes both the request and
        // the table's entries. With fewer than two candidates nothing is drawn and the requested
        // family stays.
        const std::uint8_t wanted = class_of(family);
        std::vector<std::uint32_t> candidates;
        for (const std::uint32_t start : sim.figures->unit_families) {
            if (class_of(start) == wanted) candidates.push_back(start);
        }
        // A plain draw, not an unbiased one: twins and reloaded games keep the stream in step.
        if (candidates.size() >= 2) family = candidates[draw() % candidates.size()];
    }
    const std::uint8_t c = class_of(family);
    // Units of classes 0 and 1 stand at most once in a castle's queue, in training or finished;
    // higher classes may repeat.
    if (c <= 1) {
        for (const CastleSlot& s : building->queue) {
            if (s.figure != 0 && class_of(s.figure) == c) return false;
        }
    }
    CastleOrder order;
    order.player = p.player;
    order.island = island;
    order.x = castle.x;
    order.y = castle.y;
    order.action = kQueueUnit;
    order.figure = static_cast<std::uint16_t>(family);
    order.slot = 0;
    return execute(Command{order}).accepted;
}

// --- guard posts -----------------------------------------------------------------

bool Engine::valid_market(const City& city, std::int32_t x, std::int32_t y) const {
    const Tile t = tile(city.island, x, y);
    return t.type != nullptr && t.city == city.number && t.prod_kind == kMarketProduction &&
           !t.type->destroy_flag;
}

// The posts come round in a cycle: the markets, then the shipyard, then the first market again.
// With two markets and a yard the calls give market 0, market 1, yard. Without a yard the third
// call gives market 0 at once, so no pass is lost at the wrap.
bool Engine::guard_post(AiPlayer& p, City& city, CityPlan& plan, std::int32_t& x, std::int32_t& y,
                        bool& is_yard) {
    const std::size_t n = plan.slots[kGuardMarketSlot].built;
    bool rebuild = plan.markets.empty();
    if (!classic()) {
        // Outside classic mode the list is made anew when it holds fewer markets than were built,
        // or when the next post is no longer a market. In classic mode only an empty list is
        // refilled.
        if (plan.markets.size() < std::min(n, kMaxMarkets)) {
            rebuild = true;
        } else if (plan.market_cursor < plan.markets.size()) {
            const GuardPost& at = plan.markets[plan.market_cursor];
            if (!valid_market(city, at.x, at.y)) rebuild = true;
        }
    }
    std::size_t cursor = plan.market_cursor;
    if (rebuild) {
        plan.markets.clear();
        if (city.island < world.islands.size()) {
            const IslandMap& map = world.islands[city.island].map;
            for (const Production& r : world.productions) {
                if (plan.markets.size() >= kMaxMarkets) break;
                if (r.in_use == 0 || r.island != city.island || r.x >= map.width || r.y >= map.height)
                    continue;
                if (valid_market(city, r.x, r.y)) plan.markets.push_back(GuardPost{r.x, r.y});
            }
        }
        // An old position means nothing in the new list, so the round starts from its first
        // market.
        cursor = 0;
    }
    is_yard = false;
    if (cursor < plan.markets.size()) {
        x = plan.markets[cursor].x;
        y = plan.markets[cursor].y;
        plan.market_cursor = static_cast<std::uint8_t>(cursor + 1);
        return true;
    }
    plan.market_cursor = 0;
    if (p.has_yard && p.yard_island == city.island && plan.slots[kShipyardSlot].built > 0) {
        x = p.yard_x;
        y = p.yard_y;
        is_yard = true;
        return true;
    }
    if (plan.markets.empty()) return false;
    x = plan.markets.front().x;
    y = plan.markets.front().y;
    // The first market is handed out in this very call, so the cursor must already point behind
    // it.
    plan.market_cursor = 1;
    return true;
}

void Engine::guard(AiPlayer& p, City& city, std::int32_t x, std::int32_t y, std::uint32_t posts,
                   bool keep_eight) {
    const std::vector<Soldier*> near = soldiers_near(p.player, city, kNearKontor, kNearKontorLimit);
    const std::size_t skip = keep_eight ? kKeptNearCastle : 0;
    // Too few soldiers near the city means nobody goes: with eight kept back, at least nine must
    // be there.
    if (near.size() <= skip || city.island >= world.islands.size()) return;
    const Target post = half_point(world.islands[city.island], x, y);
    // Compares the whole target, so a soldier counts as posted only with exactly the order given
    // below. The same test later leaves those soldiers out, so they are not ordered again.
    const auto at_post = [&post](const Soldier& s) {
        return s.target.kind == post.kind && s.target.island == 0 && s.target.city == 0 &&
               s.target.x == post.x && s.target.y == post.y && s.target.id == 0;
    };
    std::uint64_t there = 0;
    for (const Soldier& s : world.soldiers) {
        if (s.owner == p.player && at_post(s)) ++there;
    }
    // The post has its share at soldiers / posts + 1: with 12 on the island and 3 posts no more
    // are sent once 5 have it as target. With one post or none the test is skipped, which also
    // avoids dividing by zero.
    if (posts > 1 && there >= soldiers_on_island(p.player, city.island) / posts + 1) return;

    SoldierOrder order;
    order.player = p.player;
    for (std::size_t i = skip; i < near.size(); ++i) {
        const Soldier& s = *near[i];
        // Soldiers whose target is a building keep that order.
        if (s.target.kind == Target::kBuilding || at_post(s)) continue;
        order.units.push_back(s.id);
    }
    if (order.units.empty()) return;
    order.target = post;
    order.attack = false;
    order.attack_move = false;
    order.formation = 255;
    order.queued = false;
    execute(Command{order});
}

// The market comes from `city`, but the map and the cell owner come from the player's current
// city, so both must be the same city; `recruit` sees to that.
bool Engine::market_tower(AiPlayer& p, City& city, std::int32_t x, std::int32_t y) {
    const Tile market = tile(city.island, x, y);
    const assets::BuildingType* tower = buildings.by_id(kStoneTower);
    if (market.type == nullptr || tower == nullptr) return false;
    if (p.city_island >= world.islands.size()) return false;
    const IslandMap& map = world.islands[p.city_island].map;
    std::int64_t w = market.type->size_x;
    std::int64_t h = market.type->size_y;
    if (city.island < world.islands.size()) {
        const IslandMap& own = world.islands[city.island].map;
        if (x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < own.width &&
            static_cast<std::uint32_t>(y) < own.height &&
            own.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).rotation % 2 == 1) {
            // An odd rotation turns the building on its side, so 4 by 3 covers 3 by 4 cells and
            // the rings must follow.
            std::swap(w, h);
        }
    }

    std::int32_t best = 0;
    std::int64_t best_x = 0;
    std::int64_t best_y = 0;
    bool watch_tower = false;
    const auto look = [&](std::int64_t cx, std::int64_t cy, std::int32_t ring, std::int32_t weight) {
        if (cx < 0 || cy < 0 || cx >= map.width || cy >= map.height) return;
        const auto ix = static_cast<std::int32_t>(cx);
        const auto iy = static_cast<std::int32_t>(cy);
        if (map.cell(static_cast<std::uint32_t>(ix), static_cast<std::uint32_t>(iy)).city != p.city_number)
            return;
        const Tile t = tile(p.city_island, ix, iy);
        // A watch tower on a cell of this city in either ring vetoes the plan, even if a good
        // place was found before it.
        if (t.prod_kind == kWatchTowerKind) watch_tower = true;
        // This kind in the inner ring discards the best place found so far; cells looked at later
        // compete from zero again.
        if (ring == 1 && t.prod_kind == kYardKind) best = 0;
        const std::int32_t score = tower_score(t, weight);
        // The placement test runs only for a cell that would win. Equal scores keep the earlier
        // cell, so the inner ring goes before the outer one among edges.
        if (score > best && can_place(p, *tower, ix, iy, 1, 1)) {
            best = score;
            best_x = cx;
            best_y = cy;
        }
    };
    for (const std::int32_t ring : {1, 2}) {
        const std::int32_t weight = ring == 1 ? 100 : 50;
        // The box grows by the ring on each side: a market at x 10 and 4 wide gives 9 to 14 for
        // ring 1 and 8 to 15 for ring 2.
        const std::int64_t left = x - ring;
        const std::int64_t right = x + w - 1 + ring;
        const std::int64_t top = y - ring;
        const std::int64_t bottom = y + h - 1 + ring;
        for (std::int64_t cx = left; cx <= right; ++cx) look(cx, top, ring, weight);
        // The side columns run down to the bottom row, which is then walked
        // in full: its two corners are looked at twice.
        for (std::int64_t cy = top + 1; cy <= bottom; ++cy) {
            look(left, cy, ring, weight);
            look(right, cy, ring, weight);
        }
        for (std::int64_t cx = left; cx <= right; ++cx) look(cx, bottom, ring, weight);
    }
    if (best < 1 || watch_tower) return false;
    BuildItem item;
    item.building = tower->id;
    item.x = static_cast<std::int32_t>(best_x);
    item.y = static_cast<std::int32_t>(best_y);
    return build(p, {item}, false) != 0;
}

}  // namespace tavro::sim::ai
