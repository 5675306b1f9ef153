#include "assets/game_state.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "assets/goods.h"
#include "halvkit/core/byte_io.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

hc::Error size_error(std::string_view name, std::size_t record_size) {
    return hc::Error{hc::ErrorKind::damaged,
                     std::string(name) + " size is not a multiple of " + std::to_string(record_size)};
}

// Visits every record of every chunk named `name`, in file order, after
// checking that each chunk holds whole records.
template <std::size_t N, typename Callback>
hc::Result<hc::Ok> for_each_record(const ChunkFile& file, const char* name, Callback callback) {
    for (const Chunk& chunk : file.chunks) {
        if (chunk.name != name) continue;
        const auto payload = file.payload(chunk);
        if (payload.size() % N != 0) return size_error(chunk.name, N);
        hc::ByteReader in(payload);
        while (const auto record = in.record<N>()) callback(*record);
    }
    return hc::Ok{};
}

CityRecord read_city(hc::ByteRecord<kCityRecordSize> p) {
    CityRecord c;
    c.island = p.u8(0);
    c.number = p.u8(1);
    c.owner = p.u8(2);
    c.name = p.text(135, 33);
    for (int i = 0; i < 5; ++i) {
        c.residents[i] = p.u32(92 + 4 * i);
        c.growth_levels[i] = p.u8(120 + i);
        c.tax_rates[i] = p.u8(127 + i);
    }
    c.extra_level = p.u8(134);
    for (int i = 0; i < 7; ++i) c.counts[i] = p.u32(24 + 4 * i);
    c.flag_4 = (p.u8(4) & 1) != 0;
    c.byte_5 = p.u8(5);
    c.income_a = p.u32(8);
    c.income_b = p.u32(12);
    return c;
}

WarehouseRecord read_warehouse(hc::ByteRecord<kWarehouseRecordSize> p) {
    WarehouseRecord w;
    w.island = p.u8(0);
    w.x = p.u8(1);
    w.y = p.u8(2);
    w.city = p.u8(3) & 0x0F;
    for (int k = 0; k < 23; ++k) {
        const auto s = p.record<20>(44 + 20 * k);
        WareSlot& slot = w.slots[k];
        slot.ware = static_cast<std::uint8_t>(k + 2);
        slot.good = good_from_stored(s.u16(16));
        const auto data = s.span(0, 16);
        std::copy(data.begin(), data.end(), slot.data.begin());
    }
    return w;
}

ProductionRecord read_production(hc::ByteRecord<kProductionRecordSize> p) {
    ProductionRecord r;
    r.island = p.u8(0);
    r.x = p.u8(1);
    r.y = p.u8(2);
    r.on = (p.u8(20) & 1) != 0;
    r.value_20 = (p.u8(20) >> 2) & 0x0F;
    r.output_stock = p.u16(5);
    r.value_8 = p.u16(8);
    r.input_b = p.u16(10);
    r.input_a = p.u16(12);
    r.byte_15 = p.u8(15);
    r.value_16 = p.u16(16);
    r.value_18 = p.u16(18);
    r.value_21 = p.u8(21) & 0x0F;
    r.flag_a = (p.u8(20) & 0x40) != 0;
    r.flag_b = (p.u8(20) & 0x02) != 0;
    const auto raw = p.span(3, 21);
    std::copy(raw.begin(), raw.end(), r.raw.begin());
    return r;
}

AnimalRecord read_animal(hc::ByteRecord<kAnimalRecordSize> p) {
    return AnimalRecord{p.u8(0), p.u8(1), p.u8(2), p.u32(4)};
}

SoldierRecord read_soldier(hc::ByteRecord<kSoldierRecordSize> p) {
    SoldierRecord s;
    s.x = p.u16(0);
    s.y = p.u16(2);
    s.value_4 = p.u16(4);
    s.figure = p.u16(6);
    s.id = p.u16(8);
    s.target_a = p.u32(10);
    s.target_b = p.u32(18);
    s.byte_23 = p.u8(23);
    s.owner = p.u8(24);
    s.byte_25 = p.u8(25);
    s.byte_26 = p.u8(26);
    s.value_27 = p.u8(27) & 7;
    s.value_28 = p.u8(28);
    s.value_29 = p.u8(29) & 3;
    s.target_c = p.u32(30);
    s.target_d = p.u32(34);
    std::copy(p.bytes().begin(), p.bytes().end(), s.raw.begin());
    return s;
}

TowerRecord read_tower(hc::ByteRecord<kTowerRecordSize> p) {
    TowerRecord t;
    t.value_0 = p.u16(0);
    t.value_2 = p.u16(2);
    t.value_4 = p.u16(4);
    t.value_6 = p.u16(6);
    t.value_8 = p.u16(8);
    t.ref = p.u32(10);
    t.value_23 = p.u8(23);
    t.owner = p.u8(24);
    t.value_25 = p.u8(25);
    t.value_27 = p.u8(27) & 7;
    return t;
}

ConsumptionRecord read_consumption(hc::ByteRecord<kConsumptionRecordSize> p) {
    ConsumptionRecord c;
    c.island = p.u8(0);
    c.city = p.u8(1) & 0x0F;
    for (int e = 0; e < 16; ++e) {
        const auto g = p.record<16>(4 + 16 * e);
        const std::uint16_t stored = g.u16(12);
        if (stored == 0) continue;
        c.goods.push_back(ConsumptionRecord::Good{good_from_stored(stored), g.u32(0), g.u32(4), g.u8(14)});
    }
    return c;
}

HouseRecord read_house(hc::ByteRecord<kHouseRecordSize> p) {
    HouseRecord h;
    h.island = p.u8(0);
    h.x = p.u8(1);
    h.y = p.u8(2);
    h.value_3 = p.u8(3) & 7;
    h.value_4 = p.u8(4) & 7;
    h.value_5 = p.u8(5);
    h.value_6 = p.u8(6) & 0x0F;
    h.residents = p.u16(8);
    h.value_10 = p.u8(10) & 0x0F;
    h.flag_10_5 = (p.u8(10) & 0x20) != 0;
    h.flag_10_6 = (p.u8(10) & 0x40) != 0;
    struct Bit {
        int flag;
        int byte;
        int bit;
    };
    static constexpr Bit kBits[] = {{2, 11, 6}, {3, 10, 7}, {4, 11, 0}, {5, 11, 4}, {6, 11, 1},
                                    {7, 11, 2}, {8, 11, 5}, {9, 11, 7}, {10, 11, 3}};
    for (const Bit& b : kBits) {
        if ((p.u8(b.byte) >> b.bit) & 1) h.flags = static_cast<std::uint16_t>(h.flags | 1u << b.flag);
    }
    std::copy(p.bytes().begin(), p.bytes().end(), h.raw.begin());
    return h;
}

CostRecord read_shipyard(hc::ByteRecord<kShipyardRecordSize> p) {
    CostRecord c;
    c.island = p.u8(0);
    c.x = p.u8(1);
    c.y = p.u8(2);
    c.flag = (p.u8(3) >> 3) & 1;
    c.kind = p.u8(6);
    c.value_a = p.u16(8);
    c.value_b = p.u16(10);
    c.value_c = p.u16(4);
    c.ref = p.u16(12);
    return c;
}

CostRecord read_military(hc::ByteRecord<kMilitaryRecordSize> p) {
    CostRecord c;
    c.island = p.u8(0);
    c.x = p.u8(1);
    c.y = p.u8(2);
    c.flag = 1;
    c.kind = 255;
    c.value_c = p.u16(4);
    c.ref = 65535;
    c.value_d = p.u16(8);
    c.value_e = p.u16(10);
    c.value_f = p.u16(12);
    for (int k = 0; k < 9; ++k) {
        const auto s = p.record<8>(16 + 8 * k);
        CostSlot& slot = c.slots[k];
        slot.figure = static_cast<std::uint16_t>(s.u8(0) | (s.u8(1) & 0x0F) << 8);
        slot.flag_a = (s.u8(1) >> 4) & 1;
        slot.flag_b = (s.u8(1) >> 5) & 1;
        slot.value = static_cast<std::uint16_t>(s.u8(4) | (s.u8(5) & 0x0F) << 8);
        slot.raw = s.u16(6);
    }
    return c;
}

GrowthRecord read_growth(hc::ByteRecord<kGrowthRecordSize> p) {
    return GrowthRecord{p.u8(0), p.u8(1), p.u8(2), p.u8(3), p.u8(4), p.u8(5)};
}

// TIMERS holds more values the newer the game that wrote it: each group is
// read when the payload reaches as far as the group's last byte.
void read_timers(std::span<const std::uint8_t> payload, GameState& s) {
    const hc::ByteReader in(payload);
    if (const auto p = in.record_at<2>(0)) s.epoch = p->u8(1) & 7;
    if (const auto p = in.record_at<164>(0)) s.clock = p->u32(160);
    if (const auto p = in.record_at<180>(0)) s.value_176 = p->u32(176);
    if (const auto p = in.record_at<184>(0)) {
        s.flag_165 = p->u8(165);
        s.drought_level = p->u8(166);
        s.value_168 = p->u32(168) | (p->u8(164) != 0 ? 8u : 0u);
        s.event_time = p->u32(180);
    }
    if (const auto p = in.record_at<188>(0)) s.value_184 = p->u32(184);
    if (const auto p = in.record_at<212>(0)) {
        if (p->u8(196) == '3') s.eruption_site = MapSite{p->u8(197), p->u8(198), p->u8(199)};
        if (p->u8(200) == '3') s.volcano_site = MapSite{p->u8(201), p->u8(202), p->u8(203)};
        s.volcano_time = p->u32(204);
        s.crater_count = p->u32(208);
    }
    if (const auto p = in.record_at<472>(0)) {
        HouseTimers t;
        for (std::size_t i = 0; i < 16; ++i) {
            t.phases[i] = p->u8(68 + i) & 7;
            t.timers[i] = p->u32(408 + 4 * i);
        }
        s.house_timers = t;
    }
    if (const auto p = in.record_at<kTimersSize>(0)) {
        GrowthTimers t;
        for (std::size_t i = 0; i < 32; ++i) {
            t.phases[i] = p->u8(100 + i) & 7;
            t.timers[i] = p->u32(536 + 4 * i);
        }
        s.growth_timers = t;
    }
}

// One step of the fixed reading order: every chunk of one kind into its list.
template <std::size_t N, typename Record, typename Decode>
hc::Result<hc::Ok> read_all(const ChunkFile& file, const char* name, Decode decode,
                            std::vector<Record>& out) {
    return for_each_record<N>(file, name, [&](hc::ByteRecord<N> p) { out.push_back(decode(p)); });
}

// Shipyards, military buildings and growing fields mark unused records with 255.
template <std::size_t N, typename Record, typename Decode>
hc::Result<hc::Ok> read_used(const ChunkFile& file, const char* name, Decode decode,
                             std::vector<Record>& out) {
    return for_each_record<N>(file, name, [&](hc::ByteRecord<N> p) {
        if (p.u8(0) != 255) out.push_back(decode(p));
    });
}

}  // namespace

hc::Result<GameState> load_game_state(const ChunkFile& file) {
    GameState s;
    // In this order, stopping at the first chunk that does not hold whole records.
    const std::function<hc::Result<hc::Ok>()> steps[] = {
        [&] { return read_all<kCityRecordSize>(file, "STADT4", read_city, s.cities); },
        [&] { return read_all<kWarehouseRecordSize>(file, "KONTOR2", read_warehouse, s.warehouses); },
        [&] { return read_all<kProductionRecordSize>(file, "PRODLIST2", read_production, s.productions); },
        [&] { return read_all<kAnimalRecordSize>(file, "HIRSCH2", read_animal, s.animals); },
        [&] { return read_all<kSoldierRecordSize>(file, "SOLDAT3", read_soldier, s.soldiers); },
        [&] { return read_all<kTowerRecordSize>(file, "TURM", read_tower, s.towers); },
        [&] { return read_all<kConsumptionRecordSize>(file, "MARKT2", read_consumption, s.consumption); },
        [&] { return read_all<kHouseRecordSize>(file, "SIEDLER", read_house, s.houses); },
        [&] { return read_used<kShipyardRecordSize>(file, "WERFT", read_shipyard, s.shipyards); },
        [&] { return read_used<kMilitaryRecordSize>(file, "MILITAR", read_military, s.military); },
        [&] { return read_used<kGrowthRecordSize>(file, "ROHWACHS2", read_growth, s.growing); },
    };
    for (const auto& step : steps) {
        HALVKIT_TRY(std::ignore, step());
    }
    if (const Chunk* timers = file.find("TIMERS")) read_timers(file.payload(*timers), s);
    return s;
}

}  // namespace tavro::assets
