/*
 * Closes the game minute for the cities' goods and figures, and answers questions about them for
 * one player, over all of the player's cities or those of one island. close_goods_minute first
 * closes a city's ledger, then looks for wares running low, and last adds a sample to the city's
 * history; the warnings read the minute just closed, so this order matters. The goods_ and city_
 * functions only read the world and add up what the cities have stored. GoodsScope decides which
 * cities count, through in_scope.
 */
#include "sim/towns/goods_statistics.h"

#include <algorithm>
#include <limits>

#include "assets/building_table.h"
#include "halvkit/core/sort.h"
#include "sim/paths/catchment.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/production_cycle.h"
#include "sim/towns/town_numbers.h"
#include "sim/towns/upkeep.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using town_numbers::kTradePeriod;
constexpr std::uint64_t kMaxU32Wide = std::numeric_limits<std::uint32_t>::max();

bool in_scope(const City& city, const GoodsScope& scope) {
    return city.owner == scope.player && (!scope.one_island || city.island == scope.island);
}

// Adds `samples` to the newest end of `result`, growing it at the front first.
template <typename Result, typename Sample, typename Add>
void add_newest(std::vector<Result>& result, const std::vector<Sample>& samples, Add&& add) {
    // Cities may have histories of different length, and their newest samples must line up. If the
    // result has 3 entries and a city brings 5, two blank ones go in front; if it is the other way
    // round, offset 2 skips the oldest entries.
    if (samples.size() > result.size()) {
        result.insert(result.begin(), samples.size() - result.size(), Result{});
    }
    const std::size_t offset = result.size() - samples.size();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        add(result[offset + i], samples[i]);
    }
}

void warn_running_low(City& city, const std::vector<std::uint8_t>& wares, std::vector<CityEvent>* events) {
    for (const std::uint8_t ware : wares) {
        const FlowTotals totals = city.ledger.totals(ware, 5);
        const std::uint32_t stock = ware < city.stock.size() ? city.stock[ware] : 0;
        const std::optional<std::uint32_t> left = minutes_left(stock, totals);
        // A standing warning is only checked for clearing, so one shortage does not raise an event
        // every minute. It clears when the stock no longer shrinks or would last at least
        // kRunningLowClear minutes.
        if (ware < city.ledger.wares.size() && city.ledger.wares[ware].warned) {
            if (!left || *left >= kRunningLowClear) {
                city.ledger.set_warned(ware, false);
            }
            continue;
        }
        // A new warning needs residents who used the ware in the last five minutes and some stock
        // left; a ware that has already run out raises none.
        if (totals.flows[static_cast<std::size_t>(GoodsFlow::residents)] == 0 || stock == 0 || !left ||
            *left > kRunningLowMinutes) {
            continue;
        }
        city.ledger.set_warned(ware, true);
        // The flag is set even when the caller wants no events, so the ledger's state does not
        // depend on who listens.
        if (events != nullptr) {
            CityEvent event;
            event.kind = CityEvent::Kind::running_low;
            event.island = city.island;
            event.city = city.number;
            event.player = city.owner;
            event.ware = ware;
            event.minutes = static_cast<std::uint16_t>(*left);
            events->push_back(event);
        }
    }
}

}  // namespace

std::uint64_t GoodsSample::in() const {
    return flows[0] + flows[1] + flows[2] + flows[3];
}

std::uint64_t GoodsSample::out() const {
    std::uint64_t sum = 0;
    for (std::size_t f = 4; f <= 10; ++f) {
        sum += flows[f];
    }
    return sum;
}

std::int64_t GoodsSample::balance() const {
    // The unsigned sum may wrap below zero, and the cast turns it back into a negative number: 3
    // in and 5 out give -2.
    return static_cast<std::int64_t>(in() + flows[static_cast<std::size_t>(GoodsFlow::held_back)] - out());
}

void close_goods_minute(World& world, const assets::BuildingTable& buildings,
                        std::vector<CityEvent>* events) {
    TownScratch scratch;
    close_goods_minute(world, buildings, events, scratch);
}

void close_goods_minute(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events,
                        TownScratch& scratch) {
    // The references below stay bound to the scratch vectors, so what later calls store there is
    // seen through costs and workers.
    consumer_goods(buildings, scratch.wares);
    const std::vector<std::uint8_t>& wares = scratch.wares;
    const std::vector<std::int32_t>& costs = scratch.costs;
    const std::vector<std::uint32_t>& workers = scratch.workers;
    bool figures_made = false;
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        City& city = world.cities[i];
        // Every city's ledger closes, even when the checks below skip the city. Its history may
        // therefore have fewer minutes than its ledger.
        city.ledger.close_minute(city.stock);
        if (world.players.empty() || city.owner >= world.players.size()) {
            continue;
        }
        const PlayerKind kind = world.players[city.owner].kind;
        if (kind == PlayerKind::nobody || (kind == PlayerKind::computer && world.rule_copy.bugs.classic_ai)) {
            continue;
        }
        // Needs two closed minutes, so the first minute alone cannot raise a warning.
        if (kind == PlayerKind::human && city.ledger.minutes >= 2 && !wares.empty()) {
            warn_running_low(city, wares, events);
        }
        // The costs and workers are worked out for the whole world at once, so this runs at most
        // once a call, and not at all when every city is skipped.
        if (!figures_made) {
            running_costs(world, buildings, scratch);
            city_workers(world, buildings, scratch);
            figures_made = true;
        }
        CitySample sample;
        sample.set(CityFigure::taxes, tax_income(city, buildings));
        // A city beyond the end of the computed list counts as 0.
        sample.set(CityFigure::costs, i < costs.size() ? costs[i] : 0);
        sample.set(CityFigure::sales, city.sales / kTradePeriod);
        sample.set(CityFigure::purchases, city.purchases / kTradePeriod);
        sample.set(CityFigure::inhabitants, city_einwohner(city, i < workers.size() ? workers[i] : 0));
        for (std::size_t c = 0; c < city.residents.size(); ++c) {
            sample.set_class(c, city.residents[c]);
        }
        city.history.close_minute(sample);
    }
}

std::optional<std::uint32_t> minutes_left(std::uint64_t stock, const FlowTotals& totals) {
    // The flows are unsigned 64-bit sums; the wider signed type holds their difference without
    // wrapping. Held-back goods count in the city's favour.
    const auto net = static_cast<__int128>(totals.in()) - static_cast<__int128>(totals.out()) +
                     static_cast<__int128>(totals.flows[static_cast<std::size_t>(GoodsFlow::held_back)]);
    // A stock that holds or grows has no end to foretell. A period of 0 minutes gives no rate
    // either.
    if (net >= 0 || totals.minutes == 0) {
        return std::nullopt;
    }
    // Multiplying before dividing keeps the precision: a stock of 7 that loses 10 goods in 5
    // minutes lasts 7 * 5 / 10 = 3 minutes, while dividing first would give 0.
    const auto left =
        static_cast<unsigned __int128>(stock) * totals.minutes / static_cast<unsigned __int128>(-net);
    // A very slow loss can give more minutes than 32 bits hold, so the result stops at the
    // maximum.
    return static_cast<std::uint32_t>(std::min<unsigned __int128>(left, kMaxU32Wide));
}

std::uint64_t goods_stock(const World& world, const GoodsScope& scope, std::uint8_t ware) {
    std::uint64_t sum = 0;
    for (const City& city : world.cities) {
        if (in_scope(city, scope) && ware < city.stock.size()) {
            sum += city.stock[ware];
        }
    }
    return sum;
}

std::uint64_t goods_capacity(const World& world, const GoodsScope& scope) {
    std::uint64_t sum = 0;
    for (const City& city : world.cities) {
        if (in_scope(city, scope)) {
            sum += city.capacity;
        }
    }
    return sum;
}

FlowTotals goods_totals(const World& world, const GoodsScope& scope, std::uint8_t ware,
                        std::uint32_t minutes) {
    FlowTotals sum;
    for (const City& city : world.cities) {
        if (in_scope(city, scope)) {
            // The result's minutes are those of the city with the longest record; a younger city
            // adds only what it has.
            sum += city.ledger.totals(ware, minutes);
        }
    }
    return sum;
}

std::vector<GoodsSample> goods_history(const World& world, const GoodsScope& scope, std::uint8_t ware,
                                       bool quarters) {
    std::vector<GoodsSample> result;
    for (const City& city : world.cities) {
        if (!in_scope(city, scope)) {
            continue;
        }
        // Quarter samples are averages per minute, so with `quarters` the flows added here are
        // rates and not sums of a quarter hour.
        const std::vector<GoodsLedger::Sample> samples =
            quarters ? city.ledger.last_quarters(ware) : city.ledger.last_minutes(ware);
        add_newest(result, samples, [](GoodsSample& to, const GoodsLedger::Sample& from) {
            for (std::size_t f = 0; f < kGoodsFlows; ++f) {
                to.flows[f] += from.flows[f];
            }
            to.stock += from.stock;
        });
    }
    return result;
}

std::vector<CitySample> city_history(const World& world, const GoodsScope& scope, bool quarters) {
    std::vector<CitySample> result;
    for (const City& city : world.cities) {
        if (!in_scope(city, scope)) {
            continue;
        }
        const std::vector<CitySample> samples =
            quarters ? city.history.last_quarters() : city.history.last_minutes();
        add_newest(result, samples, [](CitySample& to, const CitySample& from) {
            // Sums of many cities are held in the i32 range rather than wrapped.
            const auto add = [](std::int32_t a, std::int32_t b) {
                return static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
            };
            for (std::size_t f = 0; f < kCityFigures; ++f) {
                to.figures[f] = add(to.figures[f], from.figures[f]);
            }
            for (std::size_t c = 0; c < kHistoryClasses; ++c) {
                to.classes[c] = add(to.classes[c], from.classes[c]);
            }
        });
    }
    return result;
}

std::vector<std::uint16_t> goods_islands(const World& world, std::uint8_t player) {
    std::vector<std::uint16_t> islands;
    for (const City& city : world.cities) {
        if (city.owner == player) {
            islands.push_back(city.island);
        }
    }
    // Sorting must come first, since std::unique drops only neighbouring duplicates: 3, 1, 3
    // becomes 1, 3.
    halvkit::core::sort_ascending(islands);
    islands.erase(std::unique(islands.begin(), islands.end()), islands.end());
    return islands;
}

std::vector<GoodsProducers> goods_producers(const World& world, const assets::BuildingTable& buildings,
                                            const GoodsScope& scope, std::uint8_t ware) {
    std::vector<GoodsProducers> result;
    for (const Production& p : world.productions) {
        if (p.in_use == 0 || p.island >= world.islands.size()) {
            continue;
        }
        const IslandMap& map = world.islands[p.island].map;
        // A record whose position lies outside its island's map is passed over before map.cell
        // reads the tile.
        if (p.x >= map.width || p.y >= map.height) {
            continue;
        }
        const MapCell& cell = map.cell(p.x, p.y);
        const assets::BuildingType* type = type_of_cell(buildings, cell);
        // The building comes from the tile as it stands now; only production kinds 1 to 6 that
        // make this ware are counted.
        if (type == nullptr || type->ware != ware || type->production_kind < 1 || type->production_kind > 6) {
            continue;
        }
        const City* city = world.city(p.island, cell.city);
        if (city == nullptr || !in_scope(*city, scope)) {
            continue;
        }
        const auto id = static_cast<std::int32_t>(type->id);
        auto entry = std::find_if(result.begin(), result.end(),
                                  [id](const GoodsProducers& g) { return g.building == id; });
        if (entry == result.end()) {
            result.push_back(GoodsProducers{});
            result.back().building = id;
            // push_back may move the entries, so the iterator is taken anew.
            entry = result.end() - 1;
        }
        ++entry->count;
        // Each producer falls into at most one of these groups, and the first match wins: one that
        // is switched off is not also reported as short of raw goods. An idle producer that fits
        // none shows only in count.
        if (p.on == 0) {
            ++entry->switched_off;
        } else if (p.rate != 0) {
            ++entry->working;
        } else if (waits_for_room(p, *type, *city)) {
            ++entry->waiting_for_room;
        } else if (world.goods.is_trade(type->raw) && p.input1 < type->raw_amount) {
            ++entry->short_of_raw;
        }
        // The rate is added whatever the state above, so a producer that is switched off still
        // contributes if its work is not 0. Work 20 and time 60 give 20 * 3600 / 60 = 1200 an
        // hour; a time of 0 would divide by zero.
        if (p.time != 0) {
            entry->per_hour += static_cast<std::uint32_t>(std::uint32_t{p.work} * 3600u / p.time);
        }
    }
    // Buildings with equal rates stay in the order in which world.productions first named them.
    std::stable_sort(result.begin(), result.end(), [](const GoodsProducers& a, const GoodsProducers& b) {
        return a.per_hour > b.per_hour;
    });
    return result;
}

}  // namespace tavro::sim
