// Cities, houses, productions, animals, crops and the clocks of a savegame.
#include <algorithm>

#include "assets/game_state_fields.h"
#include "halvkit/core/byte_io.h"
#include "sim/disasters/eruption.h"
#include "sim/towns/growth.h"
#include "sim/world/world_load_steps.h"

namespace tavro::sim::load {

namespace {
// Carries the town side of a savegame into the World: cities with their warehouses, houses,
// production buildings, animals, growing tiles and the clocks that drive them. Records name an
// island by its number, which is first turned into an index; one that names an unknown island or a
// cell off the grid is dropped so that the rest still loads. Islands and players must be in the
// world before load_cities, and load_cities must run before load_consumption and trim_trade, which
// work on the cities it made. Houses also read the map cells for what their records leave out.
constexpr std::int32_t kWarehouseKind = 8;
constexpr std::int32_t kResidenceKind = 13;
constexpr std::uint8_t kDeer = 0x59;
constexpr std::uint8_t kDeerOtherClimate = 0x5B;
constexpr std::uint64_t kTenth = 100;  // ms per stored time unit

// A stored 0 means no value was set and reads as 128; any other value passes unchanged, so 0 never
// reaches the city through this.
std::uint8_t or_128(std::uint8_t value) {
    return value == 0 ? 128 : value;
}

std::string num(std::uint64_t value) {
    return std::to_string(value);
}

// Gives null for an unknown island, before any city is looked up. Callers test the result and skip
// the record.
City* city_of(World& world, std::uint8_t island_number, std::uint8_t city) {
    const auto island = island_of(world, island_number);
    return island ? world.city(*island, city) : nullptr;
}
}  // namespace

// Works in two passes: first all cities, then the warehouse records, which fill in the position,
// stock and trade settings of a city that must already be there.
void load_cities(World& world, const assets::GameState& state, const WarningSink& sink) {
    for (const assets::CityRecord& r : state.cities) {
        const auto island = island_of(world, r.island);
        if (!island) {
            sink.warn("city '" + r.name + "' on unknown island " + num(r.island));
            continue;
        }
        City c;
        c.island = *island;
        c.number = r.number;
        // Owners 0 to 6 are player numbers; 7 and above become kNoPlayer silently. With four
        // players, owner 9 is simply nobody, while owner 5 gets the warning below and then becomes
        // nobody too.
        c.owner = r.owner < 7 ? r.owner : kNoPlayer;
        if (c.owner != kNoPlayer && c.owner >= world.players.size()) {
            sink.warn("city '" + r.name + "' of unknown player " + num(c.owner) + ": owned by none");
            c.owner = kNoPlayer;
        }
        c.name = r.name;
        c.residents.assign(r.residents.begin(), r.residents.end());
        for (const std::uint8_t v : r.growth_levels) {
            c.class_satisfaction.push_back(or_128(v));
        }
        for (const std::uint8_t v : r.tax_rates) {
            c.tax_rates.push_back(or_128(v));
        }
        c.main_supply = or_128(r.extra_level);
        c.material_lock = r.flag_4;
        c.population_mark = r.byte_5;
        c.goodwill.assign(r.counts.begin(), r.counts.end());
        c.purchases = r.income_a;
        c.sales = r.income_b;
        world.cities.push_back(std::move(c));
    }
    // Runs after the last city is added and before the first city_of call below, which looks
    // cities up by island and number.
    world.index_cities();
    for (const assets::WarehouseRecord& r : state.warehouses) {
        City* city = city_of(world, r.island, r.city);
        if (city == nullptr) {
            sink.warn("warehouse of unknown city " + num(r.island) + "/" + num(r.city));
            continue;
        }
        // The position stays unset for a city without a warehouse record, and trim_trade passes
        // over such a city.
        city->kontor_x = r.x;
        city->kontor_y = r.y;
        // The highest ware first, so that the city's lists and its ledger of
        // large records grow once rather than slot by slot.
        city->ensure_ware(std::max_element(r.slots.begin(), r.slots.end(),
                                           [](const assets::WareSlot& a, const assets::WareSlot& b) {
                                               return a.ware < b.ware;
                                           })
                              ->ware);
        // If two slots name the same ware, the later one overwrites stock and trade settings.
        for (const assets::WareSlot& slot : r.slots) {
            const std::uint8_t w = slot.ware;
            city->ensure_ware(w);
            const halvkit::core::ByteRecord<16> d(slot.data);
            city->stock[w] = d.u16(assets::kontor2::kSlotStock);
            // The list must reach index w before the reference t is taken, since a later resize
            // could move the elements. Ware 12 needs 13 entries.
            if (city->trade.size() <= w) {
                city->trade.resize(static_cast<std::size_t>(w) + 1);
            }
            // One word packs four settings: bits 0 to 9 the amount to keep, bits 10 to 19 the
            // amount to buy up to, bit 20 sell, bit 21 buy. 0x119032 gives keep 50, buy up to 100,
            // selling on and buying off. Each amount can be at most 1023.
            const std::uint32_t bits = d.u32(assets::kontor2::kSlotLimits);
            City::Trade& t = city->trade[w];
            t.sell = static_cast<std::uint8_t>(bits >> 20 & 1);
            t.buy = static_cast<std::uint8_t>(bits >> 21 & 1);
            t.keep = static_cast<std::int32_t>(bits & 0x3FF);
            t.buy_up_to = static_cast<std::int32_t>(bits >> 10 & 0x3FF);
            t.sell_price = d.u16(assets::kontor2::kSlotSellPrice);
            t.buy_price = d.u16(assets::kontor2::kSlotBuyPrice);
        }
    }
}

// The record brings only the position and the house's own values; its city comes from the map cell
// and its resident class from the building type of the cell's graphic. The island maps must
// therefore be filled first.
void load_houses(World& world, const assets::GameState& state, const assets::BuildingTable& buildings,
                 const WarningSink& sink) {
    for (const assets::HouseRecord& r : state.houses) {
        const auto island = island_of(world, r.island);
        if (!island || !on_island(world, *island, r.x, r.y)) {
            sink.warn("house outside its island " + num(r.island));
            continue;
        }
        const MapCell& cell = world.islands[*island].map.cell(r.x, r.y);
        // An empty cell, or below a building that is no residence, drops the record without a
        // warning.
        if (cell.graphic == MapCell::kEmpty) {
            continue;
        }
        const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
        if (type == nullptr || type->production_kind != kResidenceKind) {
            continue;
        }
        House h;
        h.island = *island;
        h.x = r.x;
        h.y = r.y;
        h.city = cell.city;
        h.resident_class = type->resident_class;
        h.residents = r.residents;
        h.group = r.value_10;
        h.cycle = r.value_3;
        h.claim_step = r.value_4;
        h.market_distance = r.value_6;
        h.market = r.flag_10_6 ? 1 : 0;
        h.needs_met = r.flag_10_5 ? 1 : 0;
        h.services = r.flags;
        world.add_house(h);
    }
}

// Each value is optional in the file; one that is absent leaves the world's own value as it was.
void load_clock(World& world, const assets::GameState& state) {
    if (state.clock) {
        // Widened before the multiplication so that a large count does not overflow a narrower
        // type. A stored 36000 becomes 3600000 ms, one hour.
        world.time_ms = static_cast<std::uint64_t>(*state.clock) * kTenth;
    }
    if (state.epoch) {
        // Keeps the epoch within 0 to 7; a stored 10 becomes 2.
        world.island_epoch = *state.epoch & 7;
    }
    if (state.value_176) {
        world.city_name_cursor = *state.value_176;
    }
}

void load_volcano(World& world, const assets::GameState& state, const WarningSink& sink) {
    VolcanoState& v = world.volcanoes;
    if (state.volcano_time) {
        v.next_eruption_ms = static_cast<std::uint64_t>(*state.volcano_time) * kTenth;
    }
    // A site on an unknown island counts as no recorded site: the flag is cleared and island and
    // position are set to 0.
    if (state.volcano_site) {
        const auto island = island_of(world, state.volcano_site->island);
        v.last_recorded = island.has_value();
        v.last_island = island.value_or(0);
        v.last_x = island ? state.volcano_site->x : 0;
        v.last_y = island ? state.volcano_site->y : 0;
    }
    if (!world.islands.empty() && state.eruption_site) {
        if (const auto island = island_of(world, state.eruption_site->island)) {
            // The strength, 0 to 32767, is drawn anew rather than read from the file. The draw
            // happens only once the island is found, so only then does loading advance random
            // stream 5.
            const auto strength = static_cast<std::uint16_t>(world.random[5].next() & 0x7FFF);
            const CraterRef crater{*island, state.eruption_site->x, state.eruption_site->y};
            if (!erupt(world, crater, strength, false, nullptr)) {
                sink.warn("running eruption on an island without that crater");
            }
        }
    }
}

// The drought level decides for the whole group. Without it nothing here changes; with it, values
// missing from the file are set to defaults (flags 0, scenario value 1500, tutorial 0) instead of
// keeping what the world held.
void load_drought(World& world, const assets::GameState& state) {
    if (!state.drought_level) {
        return;
    }
    world.drought_level = *state.drought_level;
    world.flags = state.value_168.value_or(0);
    world.scenario_value = state.value_184.value_or(1500);
    world.tutorial = state.flag_165 && *state.flag_165 != 0 ? 1 : 0;
    world.tutorial_extra = 0;
}

void load_drought_check(World& world, const assets::GameState& state) {
    if (state.event_time) {
        // A stored 0 is replaced by one hour, 3600000 ms; an absent value leaves the world's time
        // alone.
        world.next_drought_ms =
            *state.event_time != 0 ? static_cast<std::uint64_t>(*state.event_time) * kTenth : 3'600'000;
    }
}

void load_house_clocks(World& world, const assets::GameState& state) {
    if (!state.house_timers) {
        return;
    }
    for (std::uint32_t k = 0; k < 16; ++k) {
        // Clock k has a period of 15000 + 64k, from 15000 for the first to 15960 for the last. The
        // remainder keeps each clock below its period: 15100 in clock 0 becomes 100.
        world.house_clocks[k] = state.house_timers->timers[k] % (15000 + 64 * k);
    }
    world.house_phases = state.house_timers->phases;
}

void load_consumption(World& world, const assets::GameState& state, const assets::BuildingTable& buildings,
                      const WarningSink& sink) {
    for (const assets::ConsumptionRecord& r : state.consumption) {
        City* city = city_of(world, r.island, r.city);
        if (city == nullptr) {
            sink.warn("consumption of unknown city " + num(r.island) + "/" + num(r.city));
            continue;
        }
        for (const auto& good : r.goods) {
            const assets::BuildingType* type = buildings.by_id(good.good);
            // Goods are named by building id. An unknown id, or a building with ware 0, has no
            // place in the city's lists.
            if (type == nullptr || type->ware == 0) {
                continue;
            }
            const std::size_t w = type->ware;
            // Stock grows first because the other lists take their size from it. With ware 12 and
            // a stock of 5 entries, stock becomes 13 long and the others at least that, so index w
            // is valid in each.
            if (city->stock.size() <= w) {
                city->stock.resize(w + 1);
            }
            if (city->reserved.size() <= w) {
                city->reserved.resize(std::max(city->reserved.size(), city->stock.size()));
            }
            if (city->incoming.size() <= w) {
                city->incoming.resize(std::max(city->incoming.size(), city->stock.size()));
            }
            if (city->supplies.size() < city->stock.size()) {
                city->supplies.resize(city->stock.size());
            }
            City::Supply& s = city->supplies[w];
            s.wanted = good.amount_a;
            s.served = good.amount_b;
            s.rates[0] = good.byte_14;
        }
    }
}

void load_productions(World& world, const assets::GameState& state, const WarningSink& sink) {
    for (const assets::ProductionRecord& r : state.productions) {
        const auto island = island_of(world, r.island);
        if (!island || !on_island(world, *island, r.x, r.y)) {
            sink.warn("production building outside its island " + num(r.island));
            continue;
        }
        Production p;
        p.island = *island;
        p.x = r.x;
        p.y = r.y;
        p.in_use = 1;
        p.on = r.on ? 1 : 0;
        p.rate = r.byte_15;
        p.phase = r.value_20;
        p.wait = r.value_21;
        p.flags = r.flags_byte();
        p.countdown = r.value_8;
        p.input1 = r.input_a;
        p.input2 = r.input_b;
        p.output = r.output_stock;
        p.work = r.value_16;
        p.time = r.value_18;
        // The record has no part in this; promises start from zero after a load.
        p.promised = 0;
        // The map cell is not consulted here, unlike in load_houses, so the position alone decides
        // whether the record is taken.
        world.set_production(p);
    }
}

void load_animals(World& world, const assets::GameState& state, const WarningSink& sink) {
    for (const assets::AnimalRecord& r : state.animals) {
        const auto island = island_of(world, r.island);
        if (!island || !on_island(world, *island, r.x, r.y)) {
            sink.warn("animal outside its island " + num(r.island));
            continue;
        }
        WorldIsland& isle = world.islands[*island];
        // Header byte 100 (the climate) picks the deer of the island's kind.
        const bool other = (isle.header().climate & 1) != 0;
        world.animals.push_back({*island, r.x, r.y, other ? kDeerOtherClimate : kDeer, 0});
        // The animal takes the first unused slot of its island, with its timer turned into ms (50
        // becomes 5000). When all slots are in use it still stands in world.animals, just without
        // a slot.
        for (WorldIsland::DeerSpot& spot : isle.slots) {
            if (spot.present == 0) {
                spot = {1, r.x, r.y, static_cast<std::int64_t>(r.timer) * 100};
                break;
            }
        }
    }
}

void load_growth(World& world, const assets::GameState& state, const assets::BuildingTable& buildings,
                 const WarningSink& sink) {
    if (state.growth_timers) {
        for (std::uint32_t j = 0; j < 32; ++j) {
            // The remainder holds each timer below its own period, whatever the file says.
            world.growth.timers[j] = state.growth_timers->timers[j] % GrowthState::period(j);
        }
        world.growth.phases = state.growth_timers->phases;
    }
    for (const assets::GrowthRecord& r : state.growing) {
        const auto island = island_of(world, r.island);
        if (!island || !on_island(world, *island, r.x, r.y)) {
            sink.warn("growing tile outside its island " + num(r.island));
            continue;
        }
        GrowthEntry g;
        g.island = *island;
        g.x = r.x;
        g.y = r.y;
        // Capped at 31, the highest index of the 32 growth timers; 40 becomes 31. The record's
        // stage goes into class_, its kind into phase and value_5 into stage, so matching names do
        // not mean matching fields.
        g.class_ = std::min<std::uint8_t>(r.stage, 31);
        g.phase = r.kind & 7;
        g.stage = r.value_5;
        world.growth.entries.push_back(g);
    }
    // Must follow the loop, so that it sees the entries that came from the file.
    add_missing_growth(world, buildings);
}

// Trims the trade settings only of cities whose player is seated and whose warehouse really stands
// on the recorded cell. The map, the players and the warehouse positions must be loaded by then.
void trim_trade(World& world, const assets::BuildingTable& buildings) {
    for (City& city : world.cities) {
        // The size test comes first because it guards the index: a city without an owner must not
        // reach the players list.
        if (city.owner >= world.players.size() || world.players[city.owner].kind == PlayerKind::nobody) {
            continue;
        }
        if (!city.kontor_x || !city.kontor_y ||
            !on_island(world, city.island, *city.kontor_x, *city.kontor_y)) {
            continue;
        }
        const MapCell& cell = world.islands[city.island].map.cell(*city.kontor_x, *city.kontor_y);
        if (cell.graphic == MapCell::kEmpty) {
            continue;
        }
        const assets::BuildingType* type = type_of_graphic(buildings, cell.graphic);
        if (type == nullptr || type->production_kind != kWarehouseKind) {
            continue;
        }
        trim_trade_settings(city, *type);
    }
}

}  // namespace tavro::sim::load
