// What the tutorial's chapters read of the running game.

#include <algorithm>
#include <cmath>

#include "app/hud/tutorial.h"
#include "assets/figure_table.h"
#include "sim/fleet/harbour_reach.h"
#include "sim/paths/catchment.h"
#include "sim/paths/path_finder.h"
#include "sim/simulation.h"
#include "sim/towns/fertility.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"
#include "ui/unit_selection.h"

namespace tavro::app {

namespace {

using ShipFacts = TutorialFacts::ShipFacts;

namespace tutorial_facts_ids {
constexpr std::uint8_t kIronOre = 2;  // EISENERZ
constexpr std::uint8_t kCloth = 19;   // STOFFE
constexpr std::uint8_t kBricks = 24;  // ZIEGEL
constexpr std::int32_t kHouseKind = 13;
constexpr std::int32_t kMarketKind = 7;
constexpr std::uint8_t kRival = 1;
constexpr std::uint8_t kTreatyInForce = 3;
constexpr std::uint8_t kSoldierDead = 3;
constexpr std::int32_t kSwordsman = 1;
constexpr std::int32_t kCavalry = 2;
constexpr std::int32_t kMusketeer = 3;
// The home Kontor's road search reaches this far.
constexpr std::uint8_t kRoadSearchRadius = 70;
}  // namespace tutorial_facts_ids

namespace tf = tutorial_facts_ids;

// A building chapter 1 wants joined to the Kontor's roads.
struct SettleSite {
    // Type id of the building, which join_sites compares to choose the flag it sets.
    std::uint32_t id = 0;
    sim::TilePos origin;
    // Sides as they lie on the map, already swapped for a turned building, so the loops over a
    // site need not know its rotation.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A ware beyond the end of the stock list reads as 0. Amounts above INT32_MAX are capped first,
// because the plain cast would turn them negative.
std::int32_t stock_of(const sim::City& city, std::uint8_t ware) {
    if (ware >= city.stock.size()) return 0;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(city.stock[ware], INT32_MAX));
}

// One ware may lie in several slots, so all of them are added up. The sum runs in 64 bits and is
// capped before it is narrowed to 32.
std::int32_t cargo_of(const sim::Ship& ship, std::uint8_t ware) {
    std::int64_t sum = 0;
    for (const sim::CargoSlot& slot : ship.cargo) {
        if (slot.ware == ware) sum += slot.amount;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

// The city the chapter started with, else the player's largest now.
const sim::City* tutorial_city(const sim::World& world, const std::optional<Tutorial::CityRef>& found,
                               std::uint8_t player) {
    // A stored reference is final: if the lookup yields no city there is no fallback to the
    // largest one, and the callers test for null.
    if (found) return world.city(found->island, found->number);
    const sim::City* best = nullptr;
    std::uint64_t most = 0;
    for (const sim::City& city : world.cities) {
        if (city.owner != player) continue;
        std::uint64_t residents = 0;
        for (const std::uint32_t r : city.residents) residents += r;
        // The null test lets a city without residents be chosen when there is nothing better. The
        // strict comparison keeps the first of equals: with 0, 40 and 40 residents the second city
        // wins.
        if (best == nullptr || residents > most) {
            best = &city;
            most = residents;
        }
    }
    return best;
}

// Scans the island for the player's buildings, each counted at its
// top-left tile; the sites to join by road are kept.
void count_buildings(const sim::WorldIsland& island, const assets::BuildingTable& buildings,
                     std::uint8_t player, TutorialFacts::Settlement& out, std::vector<SettleSite>& sites) {
    const sim::IslandMap& map = island.map;
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const sim::MapCell& cell = map.cell(x, y);
            if (cell.owner != player || cell.graphic == sim::MapCell::kEmpty) continue;
            const sim::SubTile sub = map.sub_tile(buildings, x, y);
            // sub names the top-left tile of the building this cell belongs to, so the other three
            // cells of a 2 by 2 building are dropped here.
            if (sub.type == nullptr || sub.x != x || sub.y != y) continue;
            const assets::BuildingType& type = *sub.type;
            // Houses and markets are told by production kind, outside the switch on the id, so one
            // building can add to such a tally and to an id count as well.
            if (type.production_kind == tf::kHouseKind) ++out.houses;
            if (type.production_kind == tf::kMarketKind) ++out.markets;
            switch (type.id) {
                case 22001:
                    ++out.count_22001;
                    break;
                case 21075:
                    ++out.count_21075;
                    break;
                case 21515:
                    ++out.count_21515;
                    break;
                case 20507:
                    ++out.count_20507;
                    break;
                default:
                    // This continues the x loop, not the switch: a building of another id is done
                    // after the two tallies and does not become a site.
                    continue;
            }
            // This id is counted but has no connected flag to set, so it is kept out of the road
            // search.
            if (type.id == 21515) continue;
            // An odd rotation is a quarter turn and swaps the sides: a type of 2 by 3 then covers
            // 3 by 2 tiles.
            const bool turned = (cell.rotation & 1) != 0;
            sites.push_back(
                SettleSite{type.id, sim::TilePos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)},
                           turned ? type.size_y : type.size_x, turned ? type.size_x : type.size_y});
        }
    }
}

// Walks the roads from the home Kontor and marks the sites it reaches.
void join_sites(const sim::World& world, const assets::BuildingTable& buildings, const sim::City& home,
                const std::vector<SettleSite>& sites, TutorialFacts::Settlement& out) {
    // With nothing to join or no known Kontor tile the search is skipped and the connected flags
    // stay as they were.
    if (sites.empty() || !home.kontor_x || !home.kontor_y) return;
    const sim::TilePos kontor_tile{*home.kontor_x, *home.kontor_y};
    const std::optional<sim::BuildingAt> kontor =
        sim::building_at(world, buildings, home.island, kontor_tile);
    if (!kontor) return;
    // The catchment follows the Kontor's own type, rotation and place; just its radius is then
    // replaced by the wider one for roads.
    sim::Catchment area = sim::catchment_of(*kontor->type, kontor->rotation, kontor->origin);
    area.radius = tf::kRoadSearchRadius;
    sim::PathFinder finder;
    finder.begin(world.islands[home.island].map, buildings, area, sim::WalkClass::road, 0, true);
    // Visits the tiles of a site row by row until visit returns true. A visitor that returns false
    // throughout sees the whole footprint, as in the marking below, while one that returns a test
    // turns the walk into "does one tile match".
    const auto each_tile = [](const SettleSite& site, const auto& visit) {
        for (std::uint32_t dy = 0; dy < site.height; ++dy) {
            for (std::uint32_t dx = 0; dx < site.width; ++dx) {
                if (visit(sim::TilePos{
                        static_cast<std::int32_t>(site.origin.x + static_cast<std::int64_t>(dx)),
                        static_cast<std::int32_t>(site.origin.y + static_cast<std::int64_t>(dy))}))
                    return true;
            }
        }
        return false;
    };
    for (const SettleSite& site : sites) {
        each_tile(site, [&](sim::TilePos tile) {
            // The whole footprint becomes goal tiles, so a road may arrive at whichever side of
            // the building it touches.
            finder.set(tile, sim::PathFinder::Cell::goal);
            return false;
        });
    }
    // The search starts at the centre tile, which lies inside the Kontor's own footprint, so the
    // footprint is opened before start_search is called.
    finder.open_footprint(kontor->origin, kontor->width, kontor->height);
    if (!finder.start_search(sim::centre_tile(*kontor))) return;
    std::uint32_t index = 0;
    while (finder.pop(index)) {
        // Goals are not expanded, so the walk does not pass through one building to roads on its
        // far side. The loop also does not stop at the first goal: it runs until the finder is
        // empty, and one search serves all sites.
        if (finder.cell(finder.tile_of(index)) != sim::PathFinder::Cell::goal) finder.expand(index);
    }
    for (const SettleSite& site : sites) {
        // A single reached tile joins the whole site. Sites with the same id share a flag, so one
        // joined building is enough to set it.
        if (!each_tile(site, [&](sim::TilePos tile) { return finder.reached(tile); })) continue;
        if (site.id == 22001) out.connected_22001 = true;
        if (site.id == 21075) out.connected_21075 = true;
        if (site.id == 20507) out.connected_20507 = true;
    }
}

// Counts first and searches second, since join_sites works on the list count_buildings fills. The
// range check on the island covers both, as neither repeats it before indexing. The counts take in
// the player's buildings on the whole island, whichever city they belong to.
TutorialFacts::Settlement settlement_facts(const sim::World& world, const assets::BuildingTable& buildings,
                                           const sim::City& home, std::uint8_t player) {
    TutorialFacts::Settlement out;
    if (home.island >= world.islands.size()) return out;
    std::vector<SettleSite> sites;
    count_buildings(world.islands[home.island], buildings, player, out, sites);
    join_sites(world, buildings, home, sites, out);
    return out;
}

// Builds the position bits in three stages: the island itself, then a Kontor in reach or else a
// founding site, and last a shipyard. The order matters, because the pirate and shipyard stages
// rewrite bits set before them.
std::uint8_t ship_position(const sim::Simulation& simulation, const assets::BuildingTable& buildings,
                           const sim::Ship& ship, std::uint8_t player, std::optional<std::uint16_t> island) {
    const sim::World& world = simulation.world;
    std::uint8_t position = 0;
    if (island) {
        position |= ShipFacts::at_island;
        if (simulation.fleet.explore_state(ship, player) == 2) position |= ShipFacts::explored;
    }
    // A founding site is looked for only when no Kontor is in reach. A foreign Kontor without the
    // right to trade therefore adds no bit, and may_found stays unset beside it.
    if (const std::optional<std::size_t> at = sim::kontor_in_reach(world, buildings, ship.x, ship.y)) {
        const std::uint8_t owner = world.cities[*at].owner;
        if (world.acts_as(owner, sim::FactionBehaviour::pirates)) {
            // This assigns instead of adding: at_island is dropped and explored survives if it was
            // set, so at_island with explored becomes pirate_kontor with explored.
            position = static_cast<std::uint8_t>(ShipFacts::pirate_kontor | (position & ShipFacts::explored));
        } else if (owner == player || world.diplomacy.may_trade(player, owner)) {
            position |= ShipFacts::trade_kontor;
            // ship_state lets through only ships of the player, so this marks the player's own
            // Kontor and not that of a trading partner.
            if (owner == ship.owner) position |= ShipFacts::own_land;
        }
    } else if (const std::optional<sim::KontorSite> site =
                   sim::kontor_site_near(world, buildings, ship.x, ship.y)) {
        // One city of the player on the island rules out founding there. What matters then is
        // whether the site's tile already belongs to the player.
        const bool has_city = std::any_of(world.cities.begin(), world.cities.end(), [&](const sim::City& c) {
            return c.owner == player && c.island == site->island;
        });
        if (!has_city) {
            position |= ShipFacts::may_found;
        } else if (site->island < world.islands.size()) {
            const sim::IslandMap& map = world.islands[site->island].map;
            // The site's coordinates are signed, so they are tested against zero before the casts;
            // -1 would otherwise turn into a huge unsigned number.
            if (site->x >= 0 && site->y >= 0 && static_cast<std::uint32_t>(site->x) < map.width &&
                static_cast<std::uint32_t>(site->y) < map.height &&
                map.cell(static_cast<std::uint32_t>(site->x), static_cast<std::uint32_t>(site->y)).owner ==
                    player)
                position |= ShipFacts::own_land;
        }
    }
    for (const sim::CostBuilding& yard : world.cost_buildings) {
        if (yard.kind != sim::CostBuilding::shipyard || yard.island >= world.islands.size()) continue;
        const sim::IslandMap& map = world.islands[yard.island].map;
        // Ownership of a yard is read from the map cell it stands on, and that cell must lie on
        // the map before it is read.
        if (yard.x >= map.width || yard.y >= map.height || map.cell(yard.x, yard.y).owner != ship.owner)
            continue;
        if (!sim::building_in_reach(world, buildings, yard.island, yard.x, yard.y, ship.x, ship.y)) continue;
        constexpr std::uint8_t kept = ShipFacts::trade_kontor | ShipFacts::pirate_kontor |
                                      ShipFacts::own_land | ShipFacts::may_found | ShipFacts::explored;
        // The mask leaves out at_island, so near_shipyard takes its place while the other bits
        // remain: at_island with explored becomes near_shipyard with explored. The first matching
        // yard settles it, as a second could add nothing.
        position = static_cast<std::uint8_t>((position & kept) | ShipFacts::near_shipyard);
        break;
    }
    return position;
}

// Health from 0 to 1 is scaled to whole steps from 0 to 128 and cut off, not rounded: 0.5 gives 64
// and 0.999 gives 127.
std::int32_t ship_health(const sim::World& world, const assets::FigureTable& figures, std::uint32_t id) {
    const std::optional<double> health = ui::unit_health(world, figures, ui::UnitRef{ui::UnitRef::kShip, id});
    // Unknown health counts as full. A NaN has to be caught here, since clamp would let it through
    // and its conversion to an integer is undefined.
    if (!health || !std::isfinite(*health)) return 128;
    return static_cast<std::int32_t>(std::clamp(*health, 0.0, 1.0) * 128.0);
}

// The fighter type of a soldier's figure; 0 for a figure the table lacks.
std::int32_t fighter_type(const assets::FigureTable& figures, const sim::Soldier& soldier) {
    const assets::FigureType* type = assets::defined_figure(figures, soldier.figure);
    // 0 equals none of the three fighter constants, so an undefined figure falls into the default
    // branch of the count.
    return type != nullptr ? type->kind : 0;
}

void count_soldiers(const sim::World& world, const assets::FigureTable& figures, const TutorialView& view,
                    std::uint8_t player, TutorialFacts& out) {
    for (const sim::Soldier& soldier : world.soldiers) {
        // Stands before both tallies, so the dead and those away from island 0 are left out for
        // the rival and the player alike.
        if (soldier.activity == tf::kSoldierDead || soldier.island != 0) continue;
        if (soldier.owner == tf::kRival) ++out.enemy_soldiers;
        // The rival was tallied one line earlier, so enemy_soldiers includes figures the table
        // does not define, while the player's soldiers need a defined one.
        if (soldier.owner != player || assets::defined_figure(figures, soldier.figure) == nullptr) continue;
        // Attacking means aiming at a soldier of another owner. A target id that finds no soldier,
        // or a target of another kind, does not count.
        bool attacks = false;
        if (soldier.target.kind == sim::Target::kSoldier) {
            const sim::Soldier* foe = world.soldier(soldier.target.id);
            attacks = foe != nullptr && foe->owner != player;
        }
        switch (fighter_type(figures, soldier)) {
            case tf::kCavalry:
                ++out.cavalry;
                out.cavalry_attacking += attacks ? 1 : 0;
                break;
            case tf::kMusketeer:
                ++out.musketeers;
                out.musketeers_attacking += attacks ? 1 : 0;
                break;
            case tf::kSwordsman:
                ++out.swordsmen;
                out.swordsmen_attacking += attacks ? 1 : 0;
                break;
            default:
                break;
        }
    }
    for (const ui::UnitRef& unit : view.units) {
        if (unit.kind != ui::UnitRef::kSoldier) continue;
        // The view holds ids and not soldiers, so each is looked up again and skipped when nothing
        // is found.
        const sim::Soldier* soldier = world.soldier(unit.id);
        if (soldier != nullptr && fighter_type(figures, *soldier) == tf::kCavalry) ++out.selected_cavalry;
    }
}

void trade_facts(const sim::World& world, const sim::City* home, const sim::City* rival, std::uint8_t player,
                 TutorialFacts& out) {
    const sim::Relation& relation = world.diplomacy.relation(player, tf::kRival);
    // treaty accepts any nonzero trade or alliance state, trade_treaty just the one in force: a
    // trade state of 1 sets the first and not the second.
    out.treaty = relation.trade != 0 || relation.alliance != 0;
    out.trade_treaty = relation.trade == tf::kTreatyInForce;
    if (home != nullptr) out.home_cloth = stock_of(*home, tf::kCloth);
    // The treaty and the home stock are already filled in and stay valid without a rival city.
    if (rival == nullptr) return;
    out.rival_cloth = stock_of(*rival, tf::kCloth);
    // What the rival still wants is its limit less its stock, so rival_cloth must be set before
    // this. A limit of 50 with 20 in stock gives 30; with 60 in stock it gives 0.
    if (tf::kCloth < rival->trade.size() && rival->trade[tf::kCloth].buy != 0)
        out.rival_buys_cloth = std::max(0, rival->trade[tf::kCloth].buy_up_to - out.rival_cloth);
    // Selling works the other way round: the part of the stock above the amount to keep is on
    // offer, so 30 bricks with 10 to keep give 20.
    if (tf::kBricks < rival->trade.size() && rival->trade[tf::kBricks].sell != 0)
        out.rival_sells_bricks = std::max(0, stock_of(*rival, tf::kBricks) - rival->trade[tf::kBricks].keep);
}

}  // namespace

// Gathers the facts on one ship. If the id finds no ship, or one that is sunk or has another
// owner, the untouched defaults come back and exists is not set.
TutorialFacts::ShipFacts ship_state(const sim::Simulation& simulation, const assets::BuildingTable& buildings,
                                    const assets::FigureTable& figures, std::uint32_t id,
                                    std::uint8_t player) {
    ShipFacts out;
    const sim::World& world = simulation.world;
    const sim::Ship* ship = world.ship(id);
    if (ship == nullptr || ship->owner != player || ship->sunk) return out;
    out.exists = true;
    // Steps left to sail count as being under way even when the activity is neither 1 nor 2.
    out.under_way = ship->activity == 1 || ship->activity == 2 || ship->step_index < ship->steps.size();
    std::int64_t cargo = 0;
    for (const sim::CargoSlot& slot : ship->cargo) {
        // A slot with ware 0 is ignored whatever amount it holds.
        if (slot.ware != 0) cargo += slot.amount;
    }
    out.has_cargo = cargo != 0;
    const std::optional<std::uint16_t> island = simulation.fleet.island_at_ship(*ship);
    out.position = ship_position(simulation, buildings, *ship, player, island);
    // Ore and island_has_city need the island's record; away from an island both keep their
    // defaults.
    if (island && *island < world.islands.size()) {
        out.ore = sim::island_fertility(world.balance.climates, world.islands[*island], tf::kIronOre) != 0;
        // A city of any owner counts here, unlike the founding test in ship_position, which asks
        // for one of the player's.
        out.island_has_city = std::any_of(world.cities.begin(), world.cities.end(),
                                          [&](const sim::City& c) { return c.island == *island; });
    }
    out.cloth = cargo_of(*ship, tf::kCloth);
    out.bricks = cargo_of(*ship, tf::kBricks);
    out.health = ship_health(world, figures, id);
    out.cannons = ship->cannons;
    out.attacking = ship->target.kind == sim::Target::kShip;
    if (out.attacking) {
        const sim::Ship* target = world.ship(ship->target.id);
        // attacking stays set when the target id finds no ship, but attacks_rival needs the ship
        // itself to read its owner.
        out.attacks_rival = target != nullptr && target->owner == tf::kRival;
    }
    // An active route alone is not a patrol: at least one of its stops must have a target.
    out.patrolling = ship->route_active && std::any_of(ship->route.stops.begin(), ship->route.stops.end(),
                                                       [](const sim::RouteStop& stop) {
                                                           return stop.target.kind != sim::Target::kNothing;
                                                       });
    return out;
}

// Fills in just what the current chapter reads; the other fields keep their defaults, so a value
// is meaningful only in its own chapter.
TutorialFacts Tutorial::facts(const TutorialView& view, const sim::Simulation& simulation,
                              const assets::BuildingTable& buildings, const assets::FigureTable& figures,
                              std::uint8_t player) const {
    TutorialFacts out;
    const sim::World& world = simulation.world;
    const sim::City* home_city = tutorial_city(world, home, player);
    const sim::City* rival_city = tutorial_city(world, rival, tf::kRival);
    // A slot without a stored ship gets id 0, so out.ships may be longer than ships without a read
    // past its end.
    const auto ship_id = [this](std::size_t k) { return k < ships.size() ? ships[k] : 0; };
    switch (chapter) {
        case 0:
            // This chapter follows the ship shown in the view, and the others follow the stored
            // ids.
            if (view.shows == 1) out.ships[0] = ship_state(simulation, buildings, figures, view.ship, player);
            break;
        case 1:
            if (home_city != nullptr) out.settlement = settlement_facts(world, buildings, *home_city, player);
            break;
        case 2:
            out.ships[0] = ship_state(simulation, buildings, figures, ship_id(0), player);
            trade_facts(world, home_city, rival_city, player, out);
            break;
        case 3:
            for (std::size_t k = 0; k < out.ships.size(); ++k)
                out.ships[k] = ship_state(simulation, buildings, figures, ship_id(k), player);
            out.enemy_ships = static_cast<std::int32_t>(
                std::count_if(world.ships.begin(), world.ships.end(),
                              [](const sim::Ship& s) { return s.owner == tf::kRival && !s.sunk; }));
            break;
        // Takes in chapter 4 and whatever other number has no case of its own.
        default:
            out.ships[0] = ship_state(simulation, buildings, figures, ship_id(0), player);
            count_soldiers(world, figures, view, player, out);
            break;
    }
    return out;
}

}  // namespace tavro::app
