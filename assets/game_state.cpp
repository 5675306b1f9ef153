#include "assets/game_state.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "assets/le_bytes.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

hc::Error size_error(std::string_view name, std::size_t record_size) {
    return hc::Error{hc::ErrorKind::damaged,
                     std::string(name) + " size is not a multiple of " + std::to_string(record_size)};
}

// Visits every record of every chunk named `name`, in file order, after
// checking that each chunk holds whole records.
template <typename Callback>
hc::Result<hc::Ok> for_each_record(const ChunkFile& file, const char* name, std::size_t record_size,
                                   Callback callback) {
    for (const Chunk& chunk : file.chunks) {
        if (chunk.name != name) continue;
        const auto payload = file.payload(chunk);
        if (payload.size() % record_size != 0) return size_error(chunk.name, record_size);
        for (std::size_t at = 0; at < payload.size(); at += record_size) {
            callback(payload.data() + at);
        }
    }
    return hc::Ok{};
}

CityRecord read_city(const std::uint8_t* p) {
    CityRecord c;
    c.island = p[0];
    c.number = p[1];
    c.owner = p[2];
    c.name = le::text(p + 135, 33);
    for (int i = 0; i < 5; ++i) {
        c.residents[i] = le::u32(p + 92 + 4 * i);
        c.growth_levels[i] = p[120 + i];
        c.tax_rates[i] = p[127 + i];
    }
    c.extra_level = p[134];
    for (int i = 0; i < 7; ++i) c.counts[i] = le::u32(p + 24 + 4 * i);
    c.flag_4 = (p[4] & 1) != 0;
    c.byte_5 = p[5];
    c.income_a = le::u32(p + 8);
    c.income_b = le::u32(p + 12);
    return c;
}

WarehouseRecord read_warehouse(const std::uint8_t* p) {
    WarehouseRecord w;
    w.island = p[0];
    w.x = p[1];
    w.y = p[2];
    w.city = p[3] & 0x0F;
    for (int k = 0; k < 23; ++k) {
        const std::uint8_t* s = p + 44 + 20 * k;
        WareSlot& slot = w.slots[k];
        slot.ware = static_cast<std::uint8_t>(k + 2);
        slot.good = le::ware(le::u16(s + 16));
        std::copy(s, s + 16, slot.data.begin());
    }
    return w;
}

ProductionRecord read_production(const std::uint8_t* p) {
    ProductionRecord r;
    r.island = p[0];
    r.x = p[1];
    r.y = p[2];
    r.on = (p[20] & 1) != 0;
    r.value_20 = (p[20] >> 2) & 0x0F;
    r.output_stock = le::u16(p + 5);
    r.value_8 = le::u16(p + 8);
    r.input_b = le::u16(p + 10);
    r.input_a = le::u16(p + 12);
    r.byte_15 = p[15];
    r.value_16 = le::u16(p + 16);
    r.value_18 = le::u16(p + 18);
    r.value_21 = p[21] & 0x0F;
    r.flag_a = (p[20] & 0x40) != 0;
    r.flag_b = (p[20] & 0x02) != 0;
    std::copy(p + 3, p + 24, r.raw.begin());
    return r;
}

AnimalRecord read_animal(const std::uint8_t* p) {
    return AnimalRecord{p[0], p[1], p[2], le::u32(p + 4)};
}

SoldierRecord read_soldier(const std::uint8_t* p) {
    SoldierRecord s;
    s.x = le::u16(p);
    s.y = le::u16(p + 2);
    s.value_4 = le::u16(p + 4);
    s.figure = le::u16(p + 6);
    s.id = le::u16(p + 8);
    s.target_a = le::u32(p + 10);
    s.target_b = le::u32(p + 18);
    s.byte_23 = p[23];
    s.owner = p[24];
    s.byte_25 = p[25];
    s.byte_26 = p[26];
    s.value_27 = p[27] & 7;
    s.value_28 = p[28];
    s.value_29 = p[29] & 3;
    s.target_c = le::u32(p + 30);
    s.target_d = le::u32(p + 34);
    std::copy(p, p + 68, s.raw.begin());
    return s;
}

TowerRecord read_tower(const std::uint8_t* p) {
    TowerRecord t;
    t.value_0 = le::u16(p);
    t.value_2 = le::u16(p + 2);
    t.value_4 = le::u16(p + 4);
    t.value_6 = le::u16(p + 6);
    t.value_8 = le::u16(p + 8);
    t.ref = le::u32(p + 10);
    t.value_23 = p[23];
    t.owner = p[24];
    t.value_25 = p[25];
    t.value_27 = p[27] & 7;
    return t;
}

ConsumptionRecord read_consumption(const std::uint8_t* p) {
    ConsumptionRecord c;
    c.island = p[0];
    c.city = p[1] & 0x0F;
    for (int e = 0; e < 16; ++e) {
        const std::uint8_t* g = p + 4 + 16 * e;
        const std::uint16_t stored = le::u16(g + 12);
        if (stored == 0) continue;
        c.goods.push_back(ConsumptionRecord::Good{le::ware(stored), le::u32(g), le::u32(g + 4), g[14]});
    }
    return c;
}

HouseRecord read_house(const std::uint8_t* p) {
    HouseRecord h;
    h.island = p[0];
    h.x = p[1];
    h.y = p[2];
    h.value_3 = p[3] & 7;
    h.value_4 = p[4] & 7;
    h.value_5 = p[5];
    h.value_6 = p[6] & 0x0F;
    h.residents = le::u16(p + 8);
    h.value_10 = p[10] & 0x0F;
    h.flag_10_5 = (p[10] & 0x20) != 0;
    h.flag_10_6 = (p[10] & 0x40) != 0;
    struct Bit {
        int flag;
        int byte;
        int bit;
    };
    static constexpr Bit kBits[] = {{2, 11, 6}, {3, 10, 7}, {4, 11, 0}, {5, 11, 4}, {6, 11, 1},
                                    {7, 11, 2}, {8, 11, 5}, {9, 11, 7}, {10, 11, 3}};
    for (const Bit& b : kBits) {
        if ((p[b.byte] >> b.bit) & 1) h.flags = static_cast<std::uint16_t>(h.flags | 1u << b.flag);
    }
    std::copy(p, p + 16, h.raw.begin());
    return h;
}

CostRecord read_shipyard(const std::uint8_t* p) {
    CostRecord c;
    c.island = p[0];
    c.x = p[1];
    c.y = p[2];
    c.flag = (p[3] >> 3) & 1;
    c.kind = p[6];
    c.value_a = le::u16(p + 8);
    c.value_b = le::u16(p + 10);
    c.value_c = le::u16(p + 4);
    c.ref = le::u16(p + 12);
    return c;
}

CostRecord read_military(const std::uint8_t* p) {
    CostRecord c;
    c.island = p[0];
    c.x = p[1];
    c.y = p[2];
    c.flag = 1;
    c.kind = 255;
    c.value_c = le::u16(p + 4);
    c.ref = 65535;
    c.value_d = le::u16(p + 8);
    c.value_e = le::u16(p + 10);
    c.value_f = le::u16(p + 12);
    for (int k = 0; k < 9; ++k) {
        const std::uint8_t* s = p + 16 + 8 * k;
        CostSlot& slot = c.slots[k];
        slot.figure = static_cast<std::uint16_t>(s[0] | (s[1] & 0x0F) << 8);
        slot.flag_a = (s[1] >> 4) & 1;
        slot.flag_b = (s[1] >> 5) & 1;
        slot.value = static_cast<std::uint16_t>(s[4] | (s[5] & 0x0F) << 8);
        slot.raw = le::u16(s + 6);
    }
    return c;
}

GrowthRecord read_growth(const std::uint8_t* p) {
    return GrowthRecord{p[0], p[1], p[2], p[3], p[4], p[5]};
}

void read_timers(std::span<const std::uint8_t> payload, GameState& s) {
    const std::size_t n = payload.size();
    const std::uint8_t* p = payload.data();
    if (n >= 2) s.epoch = p[1] & 7;
    if (n >= 164) s.clock = le::u32(p + 160);
    if (n >= 180) s.value_176 = le::u32(p + 176);
    if (n >= 184) {
        s.flag_165 = p[165];
        s.drought_level = p[166];
        s.value_168 = le::u32(p + 168) | (p[164] != 0 ? 8u : 0u);
        s.event_time = le::u32(p + 180);
    }
    if (n >= 188) s.value_184 = le::u32(p + 184);
    if (n >= 212) {
        if (p[196] == '3') s.eruption_site = MapSite{p[197], p[198], p[199]};
        if (p[200] == '3') s.volcano_site = MapSite{p[201], p[202], p[203]};
        s.volcano_time = le::u32(p + 204);
        s.crater_count = le::u32(p + 208);
    }
    if (n >= 472) {
        HouseTimers t;
        for (int i = 0; i < 16; ++i) {
            t.phases[i] = p[68 + i] & 7;
            t.timers[i] = le::u32(p + 408 + 4 * i);
        }
        s.house_timers = t;
    }
    if (n >= 664) {
        GrowthTimers t;
        for (int i = 0; i < 32; ++i) {
            t.phases[i] = p[100 + i] & 7;
            t.timers[i] = le::u32(p + 536 + 4 * i);
        }
        s.growth_timers = t;
    }
}

// One step of the fixed reading order: every chunk of one kind into its list.
template <typename Record, typename Decode>
hc::Result<hc::Ok> read_all(const ChunkFile& file, const char* name, std::size_t record_size, Decode decode,
                            std::vector<Record>& out) {
    return for_each_record(file, name, record_size, [&](const std::uint8_t* p) { out.push_back(decode(p)); });
}

// Shipyards, military buildings and growing fields mark unused records with 255.
template <typename Record, typename Decode>
hc::Result<hc::Ok> read_used(const ChunkFile& file, const char* name, std::size_t record_size, Decode decode,
                             std::vector<Record>& out) {
    return for_each_record(file, name, record_size, [&](const std::uint8_t* p) {
        if (p[0] != 255) out.push_back(decode(p));
    });
}

}  // namespace

hc::Result<GameState> load_game_state(const ChunkFile& file) {
    GameState s;
    // In this order, stopping at the first chunk that does not hold whole records.
    const std::function<hc::Result<hc::Ok>()> steps[] = {
        [&] { return read_all(file, "STADT4", kCityRecordSize, read_city, s.cities); },
        [&] { return read_all(file, "KONTOR2", kWarehouseRecordSize, read_warehouse, s.warehouses); },
        [&] { return read_all(file, "PRODLIST2", kProductionRecordSize, read_production, s.productions); },
        [&] { return read_all(file, "HIRSCH2", kAnimalRecordSize, read_animal, s.animals); },
        [&] { return read_all(file, "SOLDAT3", kSoldierRecordSize, read_soldier, s.soldiers); },
        [&] { return read_all(file, "TURM", kTowerRecordSize, read_tower, s.towers); },
        [&] { return read_all(file, "MARKT2", kConsumptionRecordSize, read_consumption, s.consumption); },
        [&] { return read_all(file, "SIEDLER", kHouseRecordSize, read_house, s.houses); },
        [&] { return read_used(file, "WERFT", kShipyardRecordSize, read_shipyard, s.shipyards); },
        [&] { return read_used(file, "MILITAR", kMilitaryRecordSize, read_military, s.military); },
        [&] { return read_used(file, "ROHWACHS2", kGrowthRecordSize, read_growth, s.growing); },
    };
    for (const auto& step : steps) {
        auto done = step();
        if (done.index() == 1) return std::get<1>(std::move(done));
    }
    if (const Chunk* timers = file.find("TIMERS")) read_timers(file.payload(*timers), s);
    return s;
}

}  // namespace tavro::assets
