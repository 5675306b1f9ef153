/*
 * Adds up people and money for cities and players: workers from the building lists, military
 * upkeep from soldiers, queues of military buildings, ship cargo and towers, and balances from
 * taxes, running costs and trade. Results are vectors in the order of world.cities or
 * world.players, and readers index them directly, so they fit only the World lists they were taken
 * from. town_figures fills a TownScratch once, and the player_balance that takes a scratch can
 * then answer for many players. charge_upkeep is the one function here that changes the World.
 */
#include "sim/towns/upkeep.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/paths/catchment.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/town_numbers.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace town_numbers;

// Lies past the end of soldier_upkeep as long as that list has at most 255 entries, so
// class_upkeep gives 0 for it.
constexpr std::uint8_t kNoClass = 255;
constexpr std::uint8_t kDeadSoldier = 3;
constexpr std::uint8_t kFirstSoldierWare = 25;
constexpr std::uint8_t kLastSoldierWare = 44;
// Subtracted from a soldier ware to get its figure number: wares 25 to 44 become figures 1 to 20.
constexpr std::uint8_t kSoldierWareBase = 24;

const assets::FigureType* present_figure(const assets::FigureTable& figures, std::uint32_t figure) {
    if (figure >= figures.types.size() || !figures.types[figure].present) {
        return nullptr;
    }
    return &figures.types[figure];
}

std::uint32_t class_upkeep(const assets::FigureTable& figures, std::uint32_t figure) {
    const std::uint8_t c = unit_class(figures, figure);
    if (c >= figures.soldier_upkeep.size()) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::max(figures.soldier_upkeep[c], 0));
}

// Stops at the largest 32-bit value instead of wrapping; a player number past the list is ignored.
void add_to(std::vector<std::uint32_t>& sums, std::uint8_t player, std::uint32_t amount) {
    if (player < sums.size()) {
        sums[player] = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{sums[player]} + amount, kMaxU32));
    }
}

// The cities of the cells building records stand on, as indexes of the
// World's list. Records in a row mostly stand in one city, so the last city
// found is asked first.
class WorkplaceCities {
public:
    // Holds a reference and remembers an index, so the World must outlive it and its city list
    // must not change meanwhile.
    explicit WorkplaceCities(const World& world) : world_(world) {}

    std::optional<std::size_t> at(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
        if (island >= world_.islands.size()) {
            return std::nullopt;
        }
        const IslandMap& map = world_.islands[island].map;
        if (x >= map.width || y >= map.height) {
            return std::nullopt;
        }
        const std::uint8_t number = map.cell(x, y).city;
        // Cities are looked up by island and number, so both parts must match. asked_ is needed
        // because island 0 with number 0 equals the starting values and would pass for a
        // remembered answer. A failed lookup is remembered too.
        if (!asked_ || island != island_ || number != number_) {
            const City* city = world_.city(island, number);
            asked_ = true;
            island_ = island;
            number_ = number;
            found_ = city == nullptr
                         ? std::nullopt
                         : std::optional<std::size_t>(static_cast<std::size_t>(city - world_.cities.data()));
        }
        return found_;
    }

private:
    const World& world_;
    bool asked_ = false;
    std::uint16_t island_ = 0;
    std::uint8_t number_ = 0;
    std::optional<std::size_t> found_;
};

// Calls `add(city index, workers)` for every building that employs people.
template <typename Add>
void for_each_workplace(const World& world, const assets::BuildingTable& buildings, Add&& add) {
    WorkplaceCities cities(world);
    const auto visit = [&](std::uint16_t island, std::uint16_t x, std::uint16_t y) {
        const auto city = cities.at(island, x, y);
        if (!city) {
            return;
        }
        // The cell decides the type, not the record; reading it is in bounds because a found city
        // means `at` has checked the position.
        const assets::BuildingType* type = type_of_cell(buildings, world.islands[island].map.cell(x, y));
        if (type != nullptr) {
            add(*city, island, type->workers);
        }
    };
    for (const Production& p : world.productions) {
        // Only in_use counts here: a production whose `on` is not set still adds its workers.
        if (p.in_use != 0) {
            visit(p.island, p.x, p.y);
        }
    }
    for (const CostBuilding& b : world.cost_buildings) {
        visit(b.island, b.x, b.y);
    }
    for (const Tower& t : world.towers) {
        visit(t.island, t.x, t.y);
    }
}

}  // namespace

std::uint8_t unit_class(const assets::FigureTable& figures, std::uint32_t figure) {
    // Halvoria's four families are infantry, cavalry, musketeers and cannons,
    // one figure per player colour.
    const std::size_t families = std::min<std::size_t>(figures.unit_families.size(), 4);
    for (std::size_t f = 0; f < families; ++f) {
        const std::uint32_t first = figures.unit_families[f];
        // The first test keeps the unsigned subtraction from wrapping. A family starting at 9
        // holds figures 9 to 12; the result is its place in the list, 0 to 3.
        if (figure >= first && figure - first < 4) {
            return static_cast<std::uint8_t>(f);
        }
    }
    return kNoClass;
}

std::uint32_t city_einwohner(const City& city, std::uint32_t start) {
    for (const std::uint32_t residents : city.residents) {
        start += residents;
    }
    return start;
}

std::vector<std::uint32_t> city_workers(const World& world, const assets::BuildingTable& buildings) {
    TownScratch scratch;
    city_workers(world, buildings, scratch);
    return std::move(scratch.workers);
}

// Sums in 64 bits and caps at the end, so many workplaces cannot wrap a city's total; the scratch
// vectors can keep their storage from call to call.
void city_workers(const World& world, const assets::BuildingTable& buildings, TownScratch& scratch) {
    std::vector<std::uint64_t>& sums = scratch.worker_sums;
    sums.assign(world.cities.size(), 0);
    for_each_workplace(world, buildings, [&](std::size_t city, std::uint16_t, std::uint16_t workers) {
        sums[city] += workers;
    });
    scratch.workers.resize(sums.size());
    std::transform(sums.begin(), sums.end(), scratch.workers.begin(), [](std::uint64_t s) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(s, kMaxU32));
    });
}

// Looks the city up by island and number, so a copy of a City works too; one the World does not
// list gives 0. Each call walks all workplaces, so the vector form is cheaper for many cities.
std::uint32_t city_workers(const World& world, const assets::BuildingTable& buildings, const City& city) {
    const City* listed = world.city(city.island, city.number);
    if (listed == nullptr) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(listed - world.cities.data());
    std::uint64_t sum = 0;
    for_each_workplace(world, buildings, [&](std::size_t c, std::uint16_t, std::uint16_t workers) {
        if (c == index) {
            sum += workers;
        }
    });
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kMaxU32));
}

std::vector<std::uint32_t> military_upkeep(const World& world, const assets::FigureTable& figures) {
    std::vector<std::uint32_t> upkeep;
    military_upkeep(world, figures, upkeep);
    return upkeep;
}

void military_upkeep(const World& world, const assets::FigureTable& figures,
                     std::vector<std::uint32_t>& upkeep) {
    upkeep.assign(world.players.size(), 0);
    for (const Soldier& s : world.soldiers) {
        if (present_figure(figures, s.figure) != nullptr && s.owner < upkeep.size() &&
            s.pose != kDeadSoldier) {
            add_to(upkeep, s.owner, class_upkeep(figures, s.figure));
        }
    }
    for (const CostBuilding& b : world.cost_buildings) {
        if (b.kind != CostBuilding::military || b.island >= world.islands.size()) {
            continue;
        }
        const IslandMap& map = world.islands[b.island].map;
        if (b.x >= map.width || b.y >= map.height) {
            continue;
        }
        // Paid by whoever owns the map cell under the building, as the map stands at this moment.
        const std::uint8_t owner = map.cell(b.x, b.y).owner;
        for (const CastleSlot& slot : b.queue) {
            if (present_figure(figures, slot.figure) != nullptr) {
                add_to(upkeep, owner, class_upkeep(figures, slot.figure));
            }
        }
    }
    for (const Ship& ship : world.ships) {
        for (const CargoSlot& slot : ship.cargo) {
            if (slot.ware >= kFirstSoldierWare && slot.ware <= kLastSoldierWare) {
                // A hold of land units names no figure of its own: the ware does.
                add_to(upkeep, ship.owner, class_upkeep(figures, slot.ware - kSoldierWareBase));
            }
        }
    }
    const std::uint32_t tower = static_cast<std::uint32_t>(std::max(figures.tower_upkeep, 0));
    for (const Tower& t : world.towers) {
        add_to(upkeep, t.owner, tower);
    }
    // Clearing comes last, since the sums above do not ask who pays.
    for (std::size_t p = 0; p < upkeep.size(); ++p) {
        if (!pays_upkeep(world, world.players[p])) {
            upkeep[p] = 0;
        }
    }
}

// A computer player pays only with classic_ai off and a faction that behaves as settlers; other
// kinds of player never pay.
bool pays_upkeep(const World& world, const Player& player) {
    if (player.kind == PlayerKind::human) {
        return true;
    }
    if (player.kind != PlayerKind::computer || world.rule_copy.bugs.classic_ai) {
        return false;
    }
    return behaviour_of(world.factions, player.faction) == FactionBehaviour::settlers;
}

// Each side is divided on its own, as player_figures does: sales of 960 and purchases of 479 give
// 2 - 0 = 2, while dividing the difference would give 1.
std::int32_t trade_balance(const Player& player) {
    return clamp_i32(player.sales / kTradePeriod - player.purchases / kTradePeriod);
}

std::int32_t player_balance(const World& world, const assets::BuildingTable& buildings,
                            const assets::FigureTable& figures, std::uint8_t player) {
    TownScratch scratch;
    running_costs(world, buildings, scratch);
    military_upkeep(world, figures, scratch.upkeep);
    return player_balance(world, buildings, scratch, player);
}

// Needs costs and upkeep already filled for this World. The sum stays in 64 bits and is clamped
// once at the end, so passing the limit midway loses nothing. A player number past the list still
// gets its cities' taxes less costs, without upkeep or trade.
std::int32_t player_balance(const World& world, const assets::BuildingTable& buildings,
                            const TownScratch& figures, std::uint8_t player) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        if (world.cities[i].owner == player) {
            sum += std::int64_t{tax_income(world.cities[i], buildings)} - figures.costs[i];
        }
    }
    if (player < world.players.size()) {
        sum -= figures.upkeep[player];
        sum += trade_balance(world.players[player]);
    }
    return clamp_i32(sum);
}

// Run it again once cities, players, buildings or units change; the readers of the scratch cannot
// tell that it is stale.
void town_figures(const World& world, const assets::BuildingTable& buildings,
                  const assets::FigureTable& figures, TownScratch& scratch) {
    city_workers(world, buildings, scratch);
    running_costs(world, buildings, scratch);
    military_upkeep(world, figures, scratch.upkeep);
}

PlayerFigures player_figures(const World& world, const assets::BuildingTable& buildings,
                             const assets::FigureTable& figures, std::uint8_t player) {
    const std::vector<std::int32_t> costs = running_costs(world, buildings);
    const std::vector<std::uint32_t> workers = city_workers(world, buildings);
    PlayerFigures f;
    std::int64_t inhabitants = 0;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        const City& city = world.cities[i];
        if (city.owner != player) {
            continue;
        }
        for (const std::uint32_t residents : city.residents) {
            inhabitants += residents;
        }
        inhabitants += workers[i];
        f.taxes += tax_income(city, buildings);
        f.running_costs += costs[i];
    }
    f.inhabitants = clamp_i32(inhabitants);
    if (player < world.players.size()) {
        f.upkeep = military_upkeep(world, figures)[player];
        f.trade_income = world.players[player].sales / kTradePeriod;
        f.trade_expenses = world.players[player].purchases / kTradePeriod;
    }
    // The money fields stay in 64 bits, so this balance can pass the limits at which
    // player_balance stops.
    f.balance = f.taxes + f.trade_income - f.running_costs - f.upkeep - f.trade_expenses;
    return f;
}

void charge_upkeep(World& world, std::span<const std::uint32_t> per_minute) {
    const std::size_t count = std::min(per_minute.size(), world.players.size());
    for (std::size_t p = 0; p < count; ++p) {
        std::int32_t& money = world.players[p].gold;
        // Whole division drops the rest: 100 per minute takes 8 per call, and less than 12 takes
        // nothing. The 64-bit difference cannot wrap before the lower limit is applied.
        const std::int64_t left = static_cast<std::int64_t>(money) - per_minute[p] / 12;
        money = static_cast<std::int32_t>(std::max<std::int64_t>(left, kMinI32));
    }
}

}  // namespace tavro::sim
