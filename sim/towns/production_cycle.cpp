/*
 * Turns stocked inputs into output, one game second per call of advance_production. When a
 * production's countdown runs out, finish_cycle settles the ended cycle at the stored rate, then
 * picks the next rate from the stocks left, or a wait. The Production record carries the state
 * between calls: rate fixes what the running cycle will use and make, while time and work keep a
 * fading measure of how busy it was. Afterwards advance_production compares the record with a copy
 * taken before and books the differences to the city's ledger.
 */
#include "sim/towns/production_cycle.h"

#include <algorithm>

#include "assets/building_table.h"
#include "assets/figure_table.h"
#include "sim/paths/catchment.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using Kind = ProductionEvent::Kind;

// Rates and supply shares count in 128ths of a full cycle: 64 means half a cycle's inputs, half
// its output and half its length.
constexpr std::uint32_t kFullRate = 128;
constexpr std::uint32_t kLeastRate = 64;
constexpr std::uint8_t kMostWaits = 15;
constexpr std::uint32_t kRetrySeconds = 11;
constexpr std::uint32_t kTimeWindow = 240;
constexpr std::uint64_t kMost16 = 65535;
constexpr std::uint8_t kHalted = 0x80;
// A store below this (two cycles' worth at rate 128) asks for more.
constexpr std::uint64_t kRequestBelow = 256;
// Stands for an input the type does not use; it must stay above kRequestBelow so that such an
// input is never asked for.
constexpr std::uint64_t kNoNeed = 384;

namespace production_kind {
// advance_production books goods for the range kWorkshop to kFishery, so these six values must
// stay next to each other.
constexpr std::int32_t kWorkshop = 1, kPlantation = 2, kMine = 3, kPasture = 4, kHunter = 5, kFishery = 6,
                       kMarket = 7, kKontor = 8, kClinic = 22, kWell = 26, kMainBuilding = 30;
}  // namespace production_kind

std::uint16_t saturated16(std::uint64_t value) {
    return static_cast<std::uint16_t>(std::min(value, kMost16));
}

// The largest output stock as the 16-bit stock can hold it: a larger limit
// would otherwise never be reached.
std::uint64_t largest_stock(const assets::BuildingType& type) {
    return std::min<std::uint64_t>(type.max_store, kMost16);
}

void report(std::vector<ProductionEvent>* events, Kind kind, std::uint32_t index, std::uint16_t value,
            std::uint8_t ware) {
    if (events != nullptr) {
        events->push_back(ProductionEvent{kind, index, value, ware});
    }
}

// The share (per 128) of a cycle's input that the stock holds.
std::uint64_t supply_share(std::uint16_t stock, std::uint32_t amount) {
    return amount == 0 ? kNoNeed : std::uint64_t{stock} * kFullRate / amount;
}

// Reports at most one wanted input, the one with the smaller share; on a tie the raw ware goes
// first. With raw_amount 64, a stock of 128 gives a share of 256 and still asks, while 130 gives
// 260 and does not.
void request_input(const Production& p, const assets::BuildingType& t, std::uint32_t index, bool idle,
                   bool full, std::vector<ProductionEvent>* events) {
    using namespace production_kind;
    if (t.production_kind == kClinic || t.production_kind == kWell) {
        report(events, Kind::input_wanted, index, 0, 0);
        return;
    }
    if (idle && full) {
        return;
    }
    const std::uint64_t s2 = supply_share(p.input2, t.work_amount);
    const std::uint64_t s1 = supply_share(p.input1, t.raw_amount);
    if (t.raw_amount == 0 || s1 > kRequestBelow) {
        if (s2 <= kRequestBelow) {
            report(events, Kind::input_wanted, index, 0, t.work_ware);
        }
        return;
    }
    if (s1 > s2) {
        report(events, Kind::input_wanted, index, 0, t.work_ware);
        return;
    }
    switch (t.production_kind) {
        case kWorkshop:
        case kMine:
        case kPasture:
        case kMarket:
        case kKontor:
        case kClinic:
        case kMainBuilding:
            report(events, Kind::input_wanted, index, 0, t.raw);
            break;
        // These kinds ask for raw goods only while idle, and a kind not listed, such as kHunter,
        // never asks for them.
        case kPlantation:
        case kFishery:
            if (idle) {
                report(events, Kind::input_wanted, index, 0, t.raw);
            }
            break;
        default:
            break;
    }
}

const assets::BuildingType* type_at(const World& world, const assets::BuildingTable& buildings,
                                    const Production& p, std::uint8_t* city) {
    if (p.island >= world.islands.size()) {
        return nullptr;
    }
    const IslandMap& map = world.islands[p.island].map;
    if (p.x >= map.width || p.y >= map.height) {
        return nullptr;
    }
    const MapCell& cell = map.cell(p.x, p.y);
    *city = cell.city;
    return type_of_cell(buildings, cell);
}

void book(City& city, const assets::Goods& goods, std::uint8_t ware, GoodsFlow flow, std::uint64_t amount) {
    if (amount != 0 && goods.is_trade(ware)) {
        city.ledger.add(ware, flow, static_cast<std::uint32_t>(std::min<std::uint64_t>(amount, 0xFFFFFFFFu)));
    }
}

std::uint32_t ware_entry(const std::vector<std::uint32_t>& list, std::uint8_t ware) {
    return ware < list.size() ? list[ware] : 0;
}

}  // namespace

// The scarcer input sets the rate: with 128 and 64 needed and 100 and 64 stocked, the shares are
// 100 and 128, so the rate is 100. A share of 63 already gives 0. Only a type with no raw ware and
// both amounts zero can run on an empty input1.
std::uint32_t cycle_rate(const Production& p, const assets::BuildingType& t) {
    const bool needs_input = !(t.raw == 0 && t.raw_amount == 0 && t.work_amount == 0);
    if ((p.input1 == 0 && needs_input) || (p.flags & kHalted) != 0 || t.ware == 0) {
        return 0;
    }
    std::uint64_t rate = kFullRate;
    if (t.raw_amount != 0) {
        rate = std::min<std::uint64_t>(rate, std::uint64_t{p.input1} * kFullRate / t.raw_amount);
    }
    if (t.work_amount != 0) {
        rate = std::min<std::uint64_t>(rate, std::uint64_t{p.input2} * kFullRate / t.work_amount);
    }
    return rate >= kLeastRate ? static_cast<std::uint32_t>(rate) : 0;
}

std::uint32_t full_speed_seconds(const assets::BuildingType& t, const assets::FigureTable* figures) {
    using namespace production_kind;
    const auto cycle = static_cast<std::uint32_t>(std::max(t.interval, 0));
    const bool walks =
        t.production_kind == kPlantation || t.production_kind == kHunter || t.production_kind == kFishery;
    if (!walks || figures == nullptr || t.figure >= figures->types.size()) {
        return cycle;
    }
    const assets::FigureType& worker = figures->types[t.figure];
    if (!worker.present || worker.speed == 0) {
        return cycle;
    }
    const std::uint64_t reach = t.radius <= 1   ? 440000
                                : t.radius == 2 ? 600000
                                : t.radius == 3 ? 800000
                                                : 1000000;
    const std::uint64_t walk = reach / worker.speed + worker.work_time;
    // The walk is cut to whole seconds first, then multiplied by the raw amount in units of 32.
    // Radius 2, speed 100 and work_time 2500 give 8500, so 8 seconds; with raw_amount 48 that adds
    // 12 to the interval.
    const std::uint64_t seconds = cycle + (walk / 1000) * t.raw_amount / 32;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(seconds, 0xFFFFFFFFu));
}

// Expects the record as finish_cycle leaves it: idle and full, yet with inputs for a cycle. The
// city must then lack space for one more unit of 32 on top of what is already incoming: with 32
// incoming, room for 63 waits and room for 64 does not.
bool waits_for_room(const Production& p, const assets::BuildingType& t, const City& city) {
    if (p.in_use != 1 || p.on != 1 || p.rate != 0 || p.output < largest_stock(t) ||
        cycle_rate(p, t) < kLeastRate) {
        return false;
    }
    const std::uint32_t stock = ware_entry(city.stock, t.ware);
    std::uint64_t room = city.capacity > stock ? city.capacity - stock : 0;
    if (room < 32) {
        room = 0;
    }
    return room < std::uint64_t{ware_entry(city.incoming, t.ware)} + 32;
}

void finish_cycle(Production& p, const assets::BuildingType& t, std::uint32_t index,
                  std::vector<ProductionEvent>* events) {
    const std::uint32_t was = p.rate;
    if (was > 0) {
        const std::uint64_t used1 = std::uint64_t{was} * t.raw_amount / kFullRate;
        const std::uint64_t used2 = std::uint64_t{was} * t.work_amount / kFullRate;
        // Capped at the stock, as the unsigned 16-bit value would otherwise wrap if the stock
        // shrank during the cycle.
        p.input1 = static_cast<std::uint16_t>(p.input1 - std::min<std::uint64_t>(p.input1, used1));
        p.input2 = static_cast<std::uint16_t>(p.input2 - std::min<std::uint64_t>(p.input2, used2));
        // An event goes out only when the count of whole units of 32 rises: 20 to 31 is silent, 20
        // to 32 reports 1.
        const std::uint32_t units = p.output / 32u;
        p.output = saturated16(p.output + std::uint64_t{was} * t.produce_amount / kFullRate);
        if (p.output / 32u > units) {
            report(events, Kind::output_grew, index, static_cast<std::uint16_t>(p.output / 32u), t.ware);
        }
    }

    // Tests the stock as it is now, not what the next cycle will add, so the output may end above
    // max_store.
    const bool full = p.output >= largest_stock(t);
    std::uint32_t rate = 0;
    std::uint64_t length = kRetrySeconds;
    if (full) {
        report(events, Kind::storage_full, index, 0, 0);
    } else {
        const std::uint32_t next = cycle_rate(p, t);
        if (next >= kLeastRate) {
            rate = next;
            length = std::uint64_t(std::max(t.interval, 0)) * next / kFullRate;
            // Work is credited at the start, along with the planned length below, so both describe
            // the same span; a wait adds its 11 seconds to time but no work.
            p.work = saturated16(p.work + std::uint64_t{next} * t.produce_amount / kFullRate);
            p.wait = 0;
            if (was == 0) {
                report(events, Kind::cycle_started, index, 0, 0);
            }
        } else if (p.wait < kMostWaits) {
            ++p.wait;
        }
    }
    if (rate == 0 && was > 0) {
        report(events, Kind::cycle_stopped, index, 0, 0);
    }

    p.time = saturated16(p.time + length);
    p.rate = static_cast<std::uint8_t>(rate);
    p.countdown = saturated16(length);
    // Halving both keeps their ratio while older cycles weigh less and less: time 260 and work 200
    // become 130 and 100.
    if (p.time >= kTimeWindow) {
        p.time = static_cast<std::uint16_t>(p.time / 2);
        p.work = static_cast<std::uint16_t>(p.work / 2);
    }
    request_input(p, t, index, rate == 0, full, events);
}

void advance_production(World& world, const assets::BuildingTable& buildings,
                        std::vector<ProductionEvent>* events, const assets::FigureTable* figures) {
    using namespace production_kind;
    for (std::size_t i = 0; i < world.productions.size(); ++i) {
        Production& p = world.productions[i];
        if (p.in_use != 1 || p.on != 1) {
            continue;
        }
        // A countdown of 0 and one of 1 both end here, so a cycle of length 0 still takes one
        // call.
        if (p.countdown != 0 && --p.countdown != 0) {
            continue;
        }
        std::uint8_t city_number = 255;
        const assets::BuildingType* type = type_at(world, buildings, p, &city_number);
        // The countdown stays at 0, so the lookup is tried again on the next call.
        if (type == nullptr) {
            continue;
        }
        const Production before = p;
        finish_cycle(p, *type, static_cast<std::uint32_t>(i), events);

        if (type->production_kind < kWorkshop || type->production_kind > kFishery || city_number == 255) {
            continue;
        }
        City* city = world.city(p.island, city_number);
        if (city == nullptr) {
            continue;
        }
        const assets::Goods& goods = world.goods;
        if (p.output > before.output) {
            book(*city, goods, type->ware, GoodsFlow::produced, p.output - before.output);
        }
        if (p.input1 < before.input1) {
            book(*city, goods, type->raw, GoodsFlow::workshops, before.input1 - p.input1);
        }
        if (p.input2 < before.input2) {
            book(*city, goods, type->work_ware, GoodsFlow::workshops, before.input2 - p.input2);
        }
        if (waits_for_room(p, *type, *city)) {
            const std::uint64_t seconds = full_speed_seconds(*type, figures);
            if (seconds != 0) {
                // Taking the difference of two running totals keeps the fractions of a wait. With
                // produce_amount 32 and 40 seconds, waits from time 0 and 11 book 8 and 9, where
                // 11 seconds alone would give 8 each time. The old time is used because
                // finish_cycle may have halved the new one.
                const std::uint64_t then = std::uint64_t{before.time} * type->produce_amount / seconds;
                const std::uint64_t now =
                    (std::uint64_t{before.time} + p.countdown) * type->produce_amount / seconds;
                book(*city, goods, type->ware, GoodsFlow::held_back, now - then);
            }
        }
    }
}

}  // namespace tavro::sim
