/*
 * Moves the cities' economy on by one step: goods are eaten, taxes and running costs change the
 * owner's gold, and levels, monuments and reminders are granted or announced. advance_cities first
 * fills the scratch buffers with costs, workers and consumer wares, then goes through the cities
 * by their owner's behaviour. For settlers, consume serves the demand left by the previous call,
 * rates the supply, derives class satisfaction and only then books new demand. The wanted and
 * served sums it works on carry over between calls. Rates and levels are fixed point, with 128
 * standing for one.
 */
#include "sim/towns/city_economy.h"

#include <algorithm>
#include <array>
#include <limits>

#include "assets/building_table.h"
#include "halvkit/core/random.h"
#include "halvkit/core/sort.h"
#include "sim/paths/catchment.h"
#include "sim/towns/town_numbers.h"
#include "sim/towns/upkeep.h"
#include "sim/world/building_at.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace town_numbers;

constexpr std::uint8_t kNormalRate = 128;
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

using Wide = unsigned __int128;

std::uint64_t clamp_u64(Wide value) {
    return value > kMaxU64 ? kMaxU64 : static_cast<std::uint64_t>(value);
}

// Compares a with the room left above b before adding, because a wrapped sum would turn a huge
// demand into a tiny one.
std::uint64_t add_saturated(std::uint64_t a, std::uint64_t b) {
    return a > kMaxU64 - b ? kMaxU64 : a + b;
}

// Straight lines between the knots, worked out once in 256ths. Index 134 lies between (128, 128)
// and (140, 147): the slope is 19 * 256 / 12 = 405, and (128 * 256 + 6 * 405) >> 8 gives 137.
struct Curve {
    std::array<std::int32_t, 256> entries{};

    Curve() {
        // clang-format off
        constexpr std::array<std::array<std::int32_t, 2>, 10> knots = {{
            {0, 76}, {76, 89}, {102, 102}, {115, 108}, {128, 128},
            {140, 147}, {166, 213}, {179, 256}, {192, 352}, {254, 640}}};
        // clang-format on
        std::int32_t x0 = knots[0][0];
        std::int32_t y0 = knots[0][1];
        for (std::size_t k = 1; k < knots.size(); ++k) {
            const std::int32_t x1 = knots[k][0];
            const std::int32_t y1 = knots[k][1];
            if (x1 > x0) {
                const std::int32_t slope = (y1 - y0) * 256 / (x1 - x0);
                for (std::int32_t n = x0; n < x1; ++n) {
                    entries[static_cast<std::size_t>(n)] = (y0 * 256 + (n - x0) * slope) >> 8;
                }
            }
            // The knot itself is stored exactly, so the rounding of one slope does not run on into
            // the next stretch. It is also the only write that reaches index 254.
            entries[static_cast<std::size_t>(x1)] = y1;
            x0 = x1;
            y0 = y1;
        }
        // The last knot is 254, so the final index repeats its value.
        entries[255] = entries[254];
    }
};

// rates[0] is the newest rate. A ware the city has no supply record for counts as fully supplied.
std::uint8_t level_of(const City& city, std::uint8_t ware) {
    return ware < city.supplies.size() ? city.supplies[ware].rates[0] : kFull;
}

std::uint8_t warned_flag(const City& city, std::uint8_t ware) {
    return ware < city.ledger.wares.size() && city.ledger.wares[ware].warned ? 1 : 0;
}

// Answers 0 past the end, which lets consume ask for slot c + 1 of the highest class as well.
std::uint32_t slot_claim(const City& city, std::size_t slot) {
    return slot < city.upgrade_slots.size() ? city.upgrade_slots[slot].value : 0;
}

CityEvent event_of(const City& city, CityEvent::Kind kind) {
    CityEvent event;
    event.kind = kind;
    event.island = city.island;
    event.city = city.number;
    event.player = city.owner;
    return event;
}

// The cost a record adds and the city it adds it to, by the piece on its tile.
struct CostSite {
    std::size_t city = 0;
    const assets::BuildingType* type = nullptr;
};

// The city is read from the map cell, not from the record that names the tile. A record whose tile
// is off the map, has no building type or belongs to no listed city yields nothing and so costs
// nothing.
std::optional<CostSite> cost_site(const World& world, const assets::BuildingTable& buildings,
                                  std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    if (island >= world.islands.size()) {
        return std::nullopt;
    }
    const IslandMap& map = world.islands[island].map;
    if (x >= map.width || y >= map.height) {
        return std::nullopt;
    }
    const MapCell& cell = map.cell(x, y);
    const assets::BuildingType* type = type_of_cell(buildings, cell);
    if (type == nullptr) {
        return std::nullopt;
    }
    const City* city = world.city(island, cell.city);
    if (city == nullptr) {
        return std::nullopt;
    }
    // The pointer difference is an index only because world.city points into world.cities.
    return CostSite{static_cast<std::size_t>(city - world.cities.data()), type};
}

// Calls `add(city index, cost)` for every building that costs money to run.
template <typename Add>
void for_each_cost(const World& world, const assets::BuildingTable& buildings, Add&& add) {
    for (const Production& p : world.productions) {
        if (p.in_use == 0) {
            continue;
        }
        if (const auto site = cost_site(world, buildings, p.island, p.x, p.y)) {
            // running_costs[0] is the price of a working building, [1] that of an idle one.
            add(site->city, site->type->running_costs[p.on != 0 ? 0 : 1]);
        }
    }
    for (const CostBuilding& b : world.cost_buildings) {
        const auto site = cost_site(world, buildings, b.island, b.x, b.y);
        if (!site) {
            continue;
        }
        if (b.kind == CostBuilding::military) {
            // Castles cost only people their running money.
            const std::uint8_t owner = world.cities[site->city].owner;
            if (owner < world.players.size() && world.players[owner].kind == PlayerKind::human) {
                add(site->city, site->type->running_costs[0]);
            }
        } else {
            add(site->city, site->type->running_costs[b.flag != 0 ? 0 : 1]);
        }
    }
}

// Counts the class `first` and all above it; a `first` past the end gives 0.
std::uint64_t residents_from(const City& city, std::size_t first) {
    std::uint64_t sum = 0;
    for (std::size_t c = first; c < city.residents.size(); ++c) {
        sum += city.residents[c];
    }
    return sum;
}

// Levels count from 1: level 14 is bit 13 of word 0, level 33 is bit 0 of word 1. Level 0 must not
// be passed, since level - 1 would wrap.
bool level_unlocked(const Player& player, std::uint32_t level) {
    const std::uint32_t bit = level - 1;
    return (player.unlocked[bit / 32] >> (bit % 32) & 1) != 0;
}

void set_level(Player& player, std::uint32_t level) {
    const std::uint32_t bit = level - 1;
    player.unlocked[bit / 32] |= std::uint32_t{1} << (bit % 32);
}

}  // namespace

std::int32_t tax_curve(std::uint32_t index) {
    // Built on the first call and only read afterwards.
    static const Curve curve;
    return curve.entries[std::min<std::uint32_t>(index, 255)];
}

std::vector<std::uint8_t> consumer_goods(const assets::BuildingTable& buildings) {
    std::vector<std::uint8_t> wares;
    consumer_goods(buildings, wares);
    return wares;
}

void consumer_goods(const assets::BuildingTable& buildings, std::vector<std::uint8_t>& wares) {
    wares.assign(1, buildings.food_ware);
    for (const assets::ResidentClass& c : buildings.classes) {
        for (const assets::ResidentClass::Need& need : c.needs) {
            wares.push_back(need.ware);
        }
    }
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    halvkit::core::sort_ascending(wares);
    wares.erase(std::unique(wares.begin(), wares.end()), wares.end());
}

// Divides the supply levels of the needs by what the class expects at this tax rate. With two
// needs at 128, a share of 128, no pressure and rate 128, supplied is 32768 and f >> 7 is 256,
// which gives 128. At rate 192 the curve gives 352, f >> 7 becomes 704 and the answer drops to 46.
std::uint8_t satisfaction_of(const City& city, const assets::ResidentClass& resident_class,
                             std::uint8_t rate) {
    std::uint64_t supplied = 0;
    for (const assets::ResidentClass::Need& need : resident_class.needs) {
        supplied += std::uint64_t{level_of(city, need.ware)} * 128;
    }
    // Pressure lowers the index into the tax curve, as a lower tax would: 640 takes 20 off the
    // 128. From 4128 on the unsigned subtraction would wrap, hence the cut at 4127.
    const std::uint32_t m = city.pressure > 4127 ? 0 : 128 - city.pressure / 32u;
    const auto t = static_cast<std::uint64_t>(tax_curve((m * rate) >> 7));
    const Wide f = Wide{resident_class.share} * resident_class.needs.size() * t;
    // Below 128 the shifted divisor would be 0. A class without needs ends here too and is fully
    // content.
    if (f < 128) {
        return kFull;
    }
    return static_cast<std::uint8_t>(std::min<Wide>(kFull, Wide{supplied} / (f >> 7)));
}

void consume(City& city, const assets::BuildingTable& buildings, std::vector<CityEvent>* events) {
    const std::vector<std::uint8_t> wares = consumer_goods(buildings);
    consume(city, buildings, wares, events);
}

// `wares` must contain the food ware and the needs of all classes, because the loops below index
// the supplies by them. The order matters: purchases and rates use the old demand, satisfaction
// uses the new rates, and this round's demand is added last.
void consume(City& city, const assets::BuildingTable& buildings, std::span<const std::uint8_t> wares,
             std::vector<CityEvent>* events) {
    for (const std::uint8_t ware : wares) {
        city.ensure_ware(ware);
    }
    if (city.supplies.size() < city.stock.size()) {
        city.supplies.resize(city.stock.size());
    }
    const std::size_t classes = buildings.classes.size();
    // Classes the city has no entry for yet start empty, fully content and at the normal tax rate.
    if (city.residents.size() < classes) {
        city.residents.resize(classes, 0);
    }
    if (city.class_satisfaction.size() < classes) {
        city.class_satisfaction.resize(classes, kFull);
    }
    if (city.tax_rates.size() < classes) {
        city.tax_rates.resize(classes, kNormalRate);
    }

    std::uint8_t lowest = 255;
    std::uint8_t lowest_ware = 0;
    for (const std::uint8_t ware : wares) {
        City::Supply& s = city.supplies[ware];
        if (s.served < s.wanted) {
            // wanted and served count 256ths of a stock unit. The + 1 rounds up: a gap of 300 buys
            // 2 units, or 512, and the surplus of 212 is set against later demand.
            const auto want = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(((s.wanted - s.served) >> 8) + 1, kMaxU32));
            // The demand is booked before the stock is looked at, so the ledger also shows what
            // could not be served.
            city.ledger.add(ware, GoodsFlow::demanded, want);
            const std::uint32_t stock = city.stock[ware];
            const std::uint32_t reserved = city.reserved[ware];
            // Reserved goods are not eaten; the test also keeps stock - reserved from wrapping.
            if (stock > reserved) {
                const std::uint32_t take = std::min(want, stock - reserved);
                city.stock[ware] = stock - take;
                city.ledger.add(ware, GoodsFlow::residents, take);
                s.served = add_saturated(s.served, std::uint64_t{take} * 256);
            }
        }
        // Moves the history back by one, the oldest rate dropping out. Slot 0 holds the previous
        // rate until the next statement replaces it.
        s.rates = {s.rates[0], s.rates[0], s.rates[1], s.rates[2]};
        // The served part of the demand in 128ths: 3000 of 4000 gives 96. No demand counts as full
        // and avoids a division by zero.
        s.rates[0] = s.wanted == 0
                         ? kFull
                         : static_cast<std::uint8_t>(std::min<Wide>(kFull, Wide{s.served} * 128 / s.wanted));
        const std::uint8_t a = s.rates[3];
        const std::uint8_t b = s.rates[2];
        const std::uint8_t c = s.rates[1];
        const std::uint8_t d = s.rates[0];
        // Only a rate that fell twice running counts. A slide from full through 128, 128, 120,
        // 110, 100 reports a shortage at 110 and again at 100, while the oldest of the four rates
        // is still full. After that only food is reported, as hunger, once it is at 76 or less.
        if (d < c && c < b) {
            if (events != nullptr) {
                if (a >= kFull) {
                    CityEvent event = event_of(city, CityEvent::Kind::shortage);
                    event.ware = ware;
                    event.warned = warned_flag(city, ware);
                    events->push_back(event);
                } else if (ware == buildings.food_ware && d <= 76) {
                    CityEvent event = event_of(city, CityEvent::Kind::hunger);
                    event.ware = ware;
                    events->push_back(event);
                }
            }
            // Only wares in such a slide compete here, with or without an event list; if there is
            // none, the summary stays 0.
            if (d < lowest) {
                lowest = d;
                lowest_ware = ware;
            }
        }
    }
    city.main_supply = city.supplies[buildings.food_ware].rates[0];
    city.supply_summary = lowest_ware;

    // Runs from the highest class down; the test before the decrement lets the unsigned index end
    // at 0.
    for (std::size_t c = classes; c-- > 0;) {
        const assets::ResidentClass& resident_class = buildings.classes[c];
        city.class_satisfaction[c] = satisfaction_of(city, resident_class, city.tax_rates[c]);
        if (city.residents[c] == 0) {
            // Comes after the satisfaction, which still used the old rate; whoever moves in later
            // starts at the normal one.
            city.tax_rates[c] = kNormalRate;
        }
        // A house holding the claim on the next class's slot already lives
        // like that class.
        const std::int64_t consumers =
            std::int64_t{city.residents[c]} + slot_claim(city, c) - std::int64_t{slot_claim(city, c + 1)};
        // Signed, since the claims on the next slot can outnumber the residents; then the class
        // adds no demand. 100 residents with claims of 10 on this slot and 4 on the next count as
        // 106.
        if (consumers <= 0) {
            continue;
        }
        const auto count = static_cast<std::uint64_t>(consumers);
        for (const assets::ResidentClass::Need& need : resident_class.needs) {
            City::Supply& s = city.supplies[need.ware];
            s.wanted = add_saturated(s.wanted, clamp_u64(Wide{count} * need.amount));
        }
        City::Supply& food = city.supplies[buildings.food_ware];
        // Food is added on top of the class's own needs, at the same amount per head in all
        // classes.
        food.wanted = add_saturated(food.wanted, clamp_u64(Wide{count} * buildings.food_consumption));
    }

    // Shrinking both sums alike keeps their ratio but lets old demand fade. With a steady demand D
    // per call, wanted settles near 15 * D, so the rates react smoothly, not in jumps.
    for (const std::uint8_t ware : wares) {
        City::Supply& s = city.supplies[ware];
        s.wanted = static_cast<std::uint64_t>(Wide{s.wanted} * 15 / 16);
        s.served = static_cast<std::uint64_t>(Wide{s.served} * 15 / 16);
    }
    // Rounding down takes at least 1 off any pressure above 0, so it does reach 0.
    city.pressure = static_cast<std::uint16_t>(std::uint32_t{city.pressure} * 255 / 256);
}

void consume_natives(City& city) {
    // The store's share is worked out in 64 bits: a huge capacity must not
    // wrap into a tiny one.
    const std::uint64_t capacity = city.capacity;
    // A ware is touched only from three quarters of the capacity on, and then loses three
    // sixteenths of it. With a capacity of 1600, a stock of 1250 is over 1200 and drops by 300 to
    // 950.
    const std::uint64_t keep = (capacity * 96) >> 7;
    const std::uint64_t eat = (capacity * 96) >> 9;
    for (std::size_t ware = 2; ware <= 24 && ware < city.stock.size(); ++ware) {
        std::uint32_t& stock = city.stock[ware];
        if (stock >= keep && stock >= 32) {
            const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(eat, stock));
            stock -= take;
            city.ledger.add(static_cast<std::uint8_t>(ware), GoodsFlow::residents, take);
        }
    }
    // One further unit of each of these wares goes per call, but not below the reserved amount.
    for (const std::uint8_t ware : {19, 18, 21}) {
        if (ware >= city.stock.size()) {
            continue;
        }
        const std::uint32_t reserved = ware < city.reserved.size() ? city.reserved[ware] : 0;
        if (city.stock[ware] > reserved) {
            city.stock[ware] -= 1;
            city.ledger.add(ware, GoodsFlow::residents, 1);
        }
    }
    for (std::uint32_t& goodwill : city.goodwill) {
        // Goodwill above 49 loses at least 1 per call through rounding, and comes to rest at 49
        // (50 * 127 / 128 is 49).
        if (goodwill > 49) {
            goodwill = static_cast<std::uint32_t>(std::uint64_t{goodwill} * 127 / 128);
        }
    }
}

// Asks the generator twice whatever the stock holds, so the draws do not depend on the goods.
// Wares 0 and 1 can come up but lose nothing. Both rounds may hit the same ware if 320 are still
// left after the first.
void consume_pirates(City& city, halvkit::core::Random& random) {
    for (int round = 0; round < 2; ++round) {
        const std::uint32_t ware = random.below(25);
        if (ware >= 2 && ware < city.stock.size() && city.stock[ware] >= 320) {
            city.stock[ware] -= 96;
            city.ledger.add(static_cast<std::uint8_t>(ware), GoodsFlow::residents, 96);
        }
    }
}

// Per class tax * residents * 6 / 32, scaled by the rate in 128ths and rounded down at both steps.
// A tax of 10 on 160 residents gives 300, and at rate 192 it gives 450.
std::int32_t tax_income(const City& city, const assets::BuildingTable& buildings) {
    const std::size_t classes = std::min(buildings.classes.size(), city.residents.size());
    Wide sum = 0;
    for (std::size_t c = 0; c < classes; ++c) {
        const std::uint64_t rate = c < city.tax_rates.size() ? city.tax_rates[c] : kNormalRate;
        const Wide base = (Wide{buildings.classes[c].tax} * city.residents[c] * 6) >> 5;
        sum += (base * rate) >> 7;
    }
    return static_cast<std::int32_t>(std::min<Wide>(sum, kMaxI32));
}

std::vector<std::int32_t> running_costs(const World& world, const assets::BuildingTable& buildings) {
    TownScratch scratch;
    running_costs(world, buildings, scratch);
    // A member of a local is not moved out by a plain return, so the move is spelled out.
    return std::move(scratch.costs);
}

void running_costs(const World& world, const assets::BuildingTable& buildings, TownScratch& scratch) {
    // Added up in 64 bits and clamped once at the end, so the order of the buildings cannot change
    // the result.
    std::vector<std::int64_t>& sums = scratch.cost_sums;
    sums.assign(world.cities.size(), 0);
    for_each_cost(world, buildings, [&](std::size_t city, std::int32_t cost) { sums[city] += cost; });
    scratch.costs.resize(sums.size());
    std::transform(sums.begin(), sums.end(), scratch.costs.begin(), clamp_i32);
}

std::int32_t running_cost(const World& world, const assets::BuildingTable& buildings, const City& city) {
    // Looked up by island and number, so `city` may also be a copy held outside the World.
    const City* listed = world.city(city.island, city.number);
    if (listed == nullptr) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(listed - world.cities.data());
    std::int64_t sum = 0;
    for_each_cost(world, buildings, [&](std::size_t c, std::int32_t cost) {
        if (c == index) {
            sum += cost;
        }
    });
    return clamp_i32(sum);
}

// One city alone has to reach the threshold; the residents of a player's cities are not added
// together. The bit belongs to the player and is not cleared here, so each level is announced once
// and survives a later loss of people.
void unlock_levels(World& world, const assets::BuildingTable& buildings, const City& city,
                   std::vector<CityEvent>* events) {
    if (city.owner >= world.players.size() || buildings.levels.size() < 2) {
        return;
    }
    Player& player = world.players[city.owner];
    // Entry 0 has no bit and is skipped; 255 is the highest level the event's byte can hold.
    for (std::uint32_t i = 1; i < buildings.levels.size() && i <= 255; ++i) {
        const assets::InfraLevel& level = buildings.levels[i];
        if (level_unlocked(player, i) || residents_from(city, level.resident_class) < level.min_residents) {
            continue;
        }
        set_level(player, i);
        if (events != nullptr) {
            CityEvent event = event_of(city, CityEvent::Kind::level);
            event.level = static_cast<std::uint8_t>(i);
            events->push_back(event);
        }
    }
}

void allow_monument(World& world, City& city, std::vector<CityEvent>* events) {
    if (city.owner >= world.players.size() || city.monument_credit <= 0 || city.residents.size() < 3 ||
        residents_from(city, 2) < 200) {
        return;
    }
    // A negative time means no permission was given yet. It is tested before the cast, which would
    // turn it into a huge number. After a permission at 600,000 ms the next is due at 2,400,000
    // ms.
    const std::int64_t start = city.monument_time;
    const bool due = start < 0 || world.time_ms >= static_cast<std::uint64_t>(start) + kMonumentPeriodMs;
    if (!due) {
        return;
    }
    // Capped so that the stored time cannot become negative and read as "not given yet".
    city.monument_time = static_cast<std::int64_t>(std::min<std::uint64_t>(
        world.time_ms, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    Player& player = world.players[city.owner];
    if (player.group14_limit < 65535) {
        ++player.group14_limit;
    }
    // The same bits unlock_levels tests, so an entry 14 in the level table counts as unlocked from
    // here on.
    set_level(player, kMonumentLevel);
    if (events != nullptr) {
        events->push_back(event_of(city, CityEvent::Kind::monument));
    }
}

// The result must not fall as the population grows, because announce_population compares it with
// the last mark. It gives 17 from 100, 18 from 200, 19 from 300, 20 from 500, 21 from 1000, then
// one more per thousand up to 29 from 9000.
std::uint8_t population_message(std::uint32_t population) {
    if (population < 100) {
        return 0;
    }
    if (population < 300) {
        return static_cast<std::uint8_t>(16 + population / 100);
    }
    if (population < 500) {
        return 19;
    }
    if (population < 1000) {
        return 20;
    }
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>(20 + std::min<std::uint32_t>(population / 100, 100) / 10, 29));
}

void announce_population(City& city, std::uint32_t workers, std::vector<CityEvent>* events) {
    const std::uint64_t people = residents_from(city, 0) + workers;
    const std::uint8_t message =
        population_message(static_cast<std::uint32_t>(std::min<std::uint64_t>(people, kMaxU32)));
    // The mark only rises: a town that shrinks and grows back repeats no message, and one that
    // jumps several steps gets only the highest.
    if (message <= city.population_mark) {
        return;
    }
    city.population_mark = message;
    if (events != nullptr) {
        CityEvent event = event_of(city, CityEvent::Kind::population);
        event.message = message;
        events->push_back(event);
    }
}

void remind_material_lock(const World& world, City& city, std::vector<CityEvent>* events) {
    if (!city.material_lock) {
        return;
    }
    // A clock of 0 means not started. The first call only starts it, so the first reminder comes a
    // full period later.
    if (city.material_clock == 0) {
        city.material_clock = world.time_ms;
        return;
    }
    // The first test keeps the sum in the second from wrapping.
    if (city.material_clock > kMaxU64 - kMaterialLockReminderMs ||
        world.time_ms < city.material_clock + kMaterialLockReminderMs) {
        return;
    }
    city.material_clock = world.time_ms;
    if (events != nullptr) {
        events->push_back(event_of(city, CityEvent::Kind::material_lock));
    }
}

void advance_cities(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events) {
    TownScratch scratch;
    advance_cities(world, buildings, events, scratch);
}

void advance_cities(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events,
                    TownScratch& scratch) {
    // Costs and workers are taken for all cities before any of them changes, so the order of the
    // loop does not affect them.
    running_costs(world, buildings, scratch);
    city_workers(world, buildings, scratch);
    consumer_goods(buildings, scratch.wares);
    const std::vector<std::int32_t>& costs = scratch.costs;
    const std::vector<std::uint32_t>& workers = scratch.workers;
    if (world.players.empty()) {
        return;
    }
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        City& city = world.cities[i];
        // A city without a listed owner is left out entirely, including the fading sums below.
        if (city.owner >= world.players.size()) {
            continue;
        }
        switch (world.behaviour_of_player(city.owner)) {
            case FactionBehaviour::natives:
                consume_natives(city);
                break;
            case FactionBehaviour::pirates:
                // All pirate cities draw from this one generator, so the order of world.cities
                // decides which draw each one gets.
                consume_pirates(city, world.random[3]);
                break;
            case FactionBehaviour::settlers: {
                consume(city, buildings, scratch.wares, events);
                // Taxes less costs can leave the i32 range; the gold is held
                // at its limits either way.
                const std::int64_t balance = std::int64_t{tax_income(city, buildings)} - costs[i];
                std::int32_t& gold = world.players[city.owner].gold;
                // The balance is per game minute and a sixth of it is booked per call. The
                // division drops the remainder: 100 adds 16, -100 takes 16, and anything between
                // -5 and 5 changes nothing.
                gold = clamp_i32(std::int64_t{gold} + balance / 6);
                unlock_levels(world, buildings, city, events);
                announce_population(city, i < workers.size() ? workers[i] : 0, events);
                allow_monument(world, city, events);
                remind_material_lock(world, city, events);
                break;
            }
            case FactionBehaviour::free_trader:
            case FactionBehaviour::neutral:
                break;
        }
        // Fades by a ninetieth per call, 900 becoming 890; the product with 89 may not fit 64
        // bits.
        city.sales = static_cast<std::int64_t>(static_cast<__int128>(city.sales) * 89 / 90);
        city.purchases = static_cast<std::int64_t>(static_cast<__int128>(city.purchases) * 89 / 90);
        // Runs through 0 to 7 and starts over.
        city.house_round = static_cast<std::uint8_t>((city.house_round + 1) & 7);
    }
}

}  // namespace tavro::sim
