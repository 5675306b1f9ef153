#include "tools/halvwrite/scenario_records.h"

#include <algorithm>
#include <cstring>

#include "assets/le_bytes.h"

namespace halvwrite {

namespace ta = tavro::assets;
namespace le = tavro::assets::le;

namespace {

// A building id as Halvoria stores a ware: minus 20000, 0 when it has none.
std::uint16_t stored_ware(std::uint32_t good) {
    return good > 20000 && good <= 20000 + 65535u ? static_cast<std::uint16_t>(good - 20000) : 0;
}

void put_text(std::uint8_t* p, const std::string& text, std::size_t max) {
    std::memcpy(p, text.data(), std::min(text.size(), max));
}

void put_deposit(std::uint8_t* p, const ta::IslandHeader::Deposit& d) {
    p[0] = d.kind;
    p[1] = static_cast<std::uint8_t>(d.x);
    p[2] = static_cast<std::uint8_t>(d.y);
    p[3] = static_cast<std::uint8_t>(d.known.bits);
    p[4] = d.flag;
    le::put16(p + 6, d.value);
}

bool is_large(const ta::IslandHeader& h) {
    return h.width > 255 || h.height > 255;
}

}  // namespace

Bytes island_header(const ta::IslandHeader& h) {
    Bytes b(116, 0);
    std::uint8_t* p = b.data();
    p[0] = static_cast<std::uint8_t>(h.number);
    p[1] = static_cast<std::uint8_t>(h.width);
    p[2] = static_cast<std::uint8_t>(h.height);
    p[3] = static_cast<std::uint8_t>((h.flags & ~0x05) | (h.drought_start & 1) | (h.flag2 & 1) << 2);
    le::put16(p + 4, h.x);
    le::put16(p + 6, h.y);
    p[8] = h.state_a & 3;
    p[10] = h.epoch & 7;
    std::fill(p + 12, p + 20, 7);
    const std::size_t deposits = std::min<std::size_t>(h.deposits.size(), 2);
    const std::size_t craters = std::min<std::size_t>(h.craters.size(), 2);
    p[23] = static_cast<std::uint8_t>(craters);
    p[26] = static_cast<std::uint8_t>(deposits);
    p[27] = h.player_bits;
    for (std::size_t i = 0; i < deposits; ++i) put_deposit(p + 28 + 8 * i, h.deposits[i]);
    for (std::size_t i = 0; i < craters; ++i) {
        std::uint8_t* c = p + 60 + 8 * i;
        c[1] = h.craters[i].x;
        c[2] = h.craters[i].y;
        le::put16(c + 6, h.craters[i].value);
    }
    le::put32(p + 92, h.fertility);
    le::put16(p + 96, h.template_number);
    le::put16(p + 98, h.size_class);
    p[100] = h.climate;
    p[101] = h.no_template ? 1 : 0;
    p[102] = h.drought;
    le::put32(p + 104, h.explored);
    le::put32(p + 108, h.drought_time);
    return b;
}

Bytes island_extra(const ta::IslandHeader& h) {
    const std::size_t n = std::min<std::size_t>(h.deposits.size(), 255);
    Bytes b(5 + 4 * n + 8 * (n > 2 ? n - 2 : 0), 0);
    std::uint8_t* p = b.data();
    le::put16(p, h.width);
    le::put16(p + 2, h.height);
    p[4] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        le::put16(p + 5 + 4 * i, h.deposits[i].x);
        le::put16(p + 7 + 4 * i, h.deposits[i].y);
    }
    for (std::size_t i = 2; i < n; ++i) {
        std::uint8_t* record = p + 5 + 4 * n + 8 * (i - 2);
        put_deposit(record, h.deposits[i]);
        record[1] = record[2] = 0;
    }
    return b;
}

Bytes island_tiles(const std::vector<ta::IslandTile>& tiles) {
    Bytes b(8 * tiles.size(), 0);
    std::uint8_t* p = b.data();
    for (const ta::IslandTile& t : tiles) {
        le::put16(p, t.id);
        p[2] = static_cast<std::uint8_t>(t.x);
        p[3] = static_cast<std::uint8_t>(t.y);
        le::put32(p + 4, t.bits);
        p += 8;
    }
    return b;
}

void add_island(ta::ChunkWriter& out, const ta::Island& island) {
    const ta::IslandHeader& h = island.header;
    out.add(h.chunk.empty() ? "INSEL5" : h.chunk, island_header(h));
    const bool far_deposit =
        std::any_of(h.deposits.begin(), h.deposits.end(),
                    [](const ta::IslandHeader::Deposit& d) { return d.x > 255 || d.y > 255; });
    if (is_large(h) || h.deposits.size() > 2 || far_deposit) out.add("TAVROISL", island_extra(h));
    for (const auto& layer : island.layers) {
        const bool far_tile = std::any_of(layer.begin(), layer.end(),
                                          [](const ta::IslandTile& t) { return t.x > 255 || t.y > 255; });
        if (is_large(h) || far_tile) {
            out.add("TAVROHAUS", ta::large_tile_bytes(layer));
        } else {
            out.add("INSELHAUS", island_tiles(layer));
        }
    }
}

Bytes city_record(const ta::CityRecord& r) {
    Bytes b(ta::kCityRecordSize, 0);
    std::uint8_t* p = b.data();
    p[0] = r.island;
    p[1] = r.number;
    p[2] = r.owner;
    p[4] = r.flag_4 ? 1 : 0;
    p[5] = r.byte_5;
    le::put32(p + 8, r.income_a);
    le::put32(p + 12, r.income_b);
    for (int i = 0; i < 7; ++i) le::put32(p + 24 + 4 * i, r.counts[i]);
    for (int i = 0; i < 5; ++i) {
        le::put32(p + 92 + 4 * i, r.residents[i]);
        p[120 + i] = r.growth_levels[i];
        p[127 + i] = r.tax_rates[i];
    }
    p[134] = r.extra_level;
    put_text(p + 135, r.name, 33);
    return b;
}

Bytes warehouse_record(const ta::WarehouseRecord& r) {
    Bytes b(ta::kWarehouseRecordSize, 0);
    std::uint8_t* p = b.data();
    p[0] = r.island;
    p[1] = r.x;
    p[2] = r.y;
    p[3] = r.city & 0x0F;
    for (int k = 0; k < 23; ++k) {
        std::uint8_t* s = p + 44 + 20 * k;
        std::copy(r.slots[k].data.begin(), r.slots[k].data.end(), s);
        le::put16(s + 16, stored_ware(r.slots[k].good));
    }
    return b;
}

Bytes production_record(const ta::ProductionRecord& r) {
    Bytes b(ta::kProductionRecordSize, 0);
    std::uint8_t* p = b.data();
    std::copy(r.raw.begin(), r.raw.end(), p + 3);
    p[0] = r.island;
    p[1] = r.x;
    p[2] = r.y;
    le::put16(p + 5, r.output_stock);
    le::put16(p + 8, r.value_8);
    le::put16(p + 10, r.input_b);
    le::put16(p + 12, r.input_a);
    p[15] = r.byte_15;
    le::put16(p + 16, r.value_16);
    le::put16(p + 18, r.value_18);
    p[20] = static_cast<std::uint8_t>((p[20] & 0x80) | (r.on ? 1 : 0) | (r.flag_b ? 2 : 0) |
                                      (r.value_20 & 0x0F) << 2 | (r.flag_a ? 0x40 : 0));
    p[21] = static_cast<std::uint8_t>((p[21] & 0xF0) | (r.value_21 & 0x0F));
    return b;
}

Bytes animal_record(const ta::AnimalRecord& r) {
    Bytes b(ta::kAnimalRecordSize, 0);
    b[0] = r.island;
    b[1] = r.x;
    b[2] = r.y;
    le::put32(b.data() + 4, r.timer);
    return b;
}

Bytes soldier_record(const ta::SoldierRecord& r) {
    Bytes b(r.raw.begin(), r.raw.end());
    std::uint8_t* p = b.data();
    le::put16(p, r.x);
    le::put16(p + 2, r.y);
    le::put16(p + 4, r.value_4);
    le::put16(p + 6, r.figure);
    le::put16(p + 8, r.id);
    le::put32(p + 10, r.target_a);
    le::put32(p + 18, r.target_b);
    p[23] = r.byte_23;
    p[24] = r.owner;
    p[25] = r.byte_25;
    p[26] = r.byte_26;
    p[27] = static_cast<std::uint8_t>((p[27] & ~7) | (r.value_27 & 7));
    p[28] = r.value_28;
    p[29] = static_cast<std::uint8_t>((p[29] & ~3) | (r.value_29 & 3));
    le::put32(p + 30, r.target_c);
    le::put32(p + 34, r.target_d);
    return b;
}

Bytes tower_record(const ta::TowerRecord& r) {
    Bytes b(ta::kTowerRecordSize, 0);
    std::uint8_t* p = b.data();
    le::put16(p, r.value_0);
    le::put16(p + 2, r.value_2);
    le::put16(p + 4, r.value_4);
    le::put16(p + 6, r.value_6);
    le::put16(p + 8, r.value_8);
    le::put32(p + 10, r.ref);
    p[23] = r.value_23;
    p[24] = r.owner;
    p[25] = r.value_25;
    p[27] = r.value_27 & 7;
    return b;
}

Bytes consumption_record(const ta::ConsumptionRecord& r) {
    Bytes b(ta::kConsumptionRecordSize, 0);
    std::uint8_t* p = b.data();
    p[0] = r.island;
    p[1] = r.city & 0x0F;
    for (std::size_t e = 0; e < r.goods.size() && e < 16; ++e) {
        std::uint8_t* g = p + 4 + 16 * e;
        le::put32(g, r.goods[e].amount_a);
        le::put32(g + 4, r.goods[e].amount_b);
        le::put16(g + 12, stored_ware(r.goods[e].good));
        g[14] = r.goods[e].byte_14;
    }
    return b;
}

Bytes house_record(const ta::HouseRecord& r) {
    Bytes b(r.raw.begin(), r.raw.end());
    std::uint8_t* p = b.data();
    p[0] = r.island;
    p[1] = r.x;
    p[2] = r.y;
    p[3] = static_cast<std::uint8_t>((p[3] & ~7) | (r.value_3 & 7));
    p[4] = static_cast<std::uint8_t>((p[4] & ~7) | (r.value_4 & 7));
    p[5] = r.value_5;
    p[6] = static_cast<std::uint8_t>((p[6] & ~0x0F) | (r.value_6 & 0x0F));
    le::put16(p + 8, r.residents);
    const auto flag = [&](int n) { return (r.flags >> n) & 1; };
    p[10] = static_cast<std::uint8_t>((p[10] & 0x10) | (r.value_10 & 0x0F) | (r.flag_10_5 ? 0x20 : 0) |
                                      (r.flag_10_6 ? 0x40 : 0) | flag(3) << 7);
    p[11] = static_cast<std::uint8_t>(flag(4) | flag(6) << 1 | flag(7) << 2 | flag(10) << 3 | flag(5) << 4 |
                                      flag(8) << 5 | flag(2) << 6 | flag(9) << 7);
    return b;
}

Bytes shipyard_record(const ta::CostRecord& r) {
    Bytes b(ta::kShipyardRecordSize, 0);
    std::uint8_t* p = b.data();
    p[0] = r.island;
    p[1] = r.x;
    p[2] = r.y;
    p[3] = static_cast<std::uint8_t>((r.flag & 1) << 3);
    le::put16(p + 4, r.value_c);
    p[6] = r.kind;
    le::put16(p + 8, r.value_a);
    le::put16(p + 10, r.value_b);
    le::put16(p + 12, r.ref);
    return b;
}

Bytes military_record(const ta::CostRecord& r) {
    Bytes b(ta::kMilitaryRecordSize, 0);
    std::uint8_t* p = b.data();
    p[0] = r.island;
    p[1] = r.x;
    p[2] = r.y;
    le::put16(p + 4, r.value_c);
    le::put16(p + 8, r.value_d);
    le::put16(p + 10, r.value_e);
    le::put16(p + 12, r.value_f);
    for (int k = 0; k < 9; ++k) {
        const ta::CostSlot& slot = r.slots[k];
        std::uint8_t* s = p + 16 + 8 * k;
        s[0] = static_cast<std::uint8_t>(slot.figure);
        s[1] = static_cast<std::uint8_t>((slot.figure >> 8 & 0x0F) | (slot.flag_a & 1) << 4 |
                                         (slot.flag_b & 1) << 5);
        s[4] = static_cast<std::uint8_t>(slot.value);
        s[5] = static_cast<std::uint8_t>(slot.value >> 8 & 0x0F);
        le::put16(s + 6, slot.raw);
    }
    return b;
}

Bytes growth_record(const ta::GrowthRecord& r) {
    return Bytes{r.island, r.x, r.y, r.stage, r.kind, r.value_5, 0, 0};
}

Bytes timers_payload(const ta::GameState& s) {
    Bytes b(ta::kTimersSize, 0);
    std::uint8_t* p = b.data();
    p[1] = s.epoch.value_or(0) & 7;
    le::put32(p + 160, s.clock.value_or(0));
    p[165] = s.flag_165.value_or(0);
    p[166] = s.drought_level.value_or(0);
    le::put32(p + 168, s.value_168.value_or(0));
    le::put32(p + 176, s.value_176.value_or(0));
    le::put32(p + 180, s.event_time.value_or(0));
    le::put32(p + 184, s.value_184.value_or(0));
    const auto site = [](std::uint8_t* at, const std::optional<ta::MapSite>& site) {
        if (!site) return;
        at[0] = '3';
        at[1] = site->island;
        at[2] = site->x;
        at[3] = site->y;
    };
    site(p + 196, s.eruption_site);
    site(p + 200, s.volcano_site);
    le::put32(p + 204, s.volcano_time.value_or(0));
    le::put32(p + 208, s.crater_count.value_or(0));
    if (s.house_timers) {
        for (int i = 0; i < 16; ++i) {
            p[68 + i] = s.house_timers->phases[i] & 7;
            le::put32(p + 408 + 4 * i, s.house_timers->timers[i]);
        }
    }
    if (s.growth_timers) {
        for (int i = 0; i < 32; ++i) {
            p[100 + i] = s.growth_timers->phases[i] & 7;
            le::put32(p + 536 + 4 * i, s.growth_timers->timers[i]);
        }
    }
    return b;
}

void add_game_state(ta::ChunkWriter& out, const ta::GameState& s) {
    const auto add = [&](const char* name, const Bytes& payload) {
        if (!payload.empty()) out.add(name, payload);
    };
    add("STADT4", records(s.cities, city_record));
    add("KONTOR2", records(s.warehouses, warehouse_record));
    add("PRODLIST2", records(s.productions, production_record));
    add("HIRSCH2", records(s.animals, animal_record));
    add("SOLDAT3", records(s.soldiers, soldier_record));
    add("TURM", records(s.towers, tower_record));
    add("MARKT2", records(s.consumption, consumption_record));
    add("SIEDLER", records(s.houses, house_record));
    add("WERFT", records(s.shipyards, shipyard_record));
    add("MILITAR", records(s.military, military_record));
    add("ROHWACHS2", records(s.growing, growth_record));
    const bool timers = s.house_timers || s.clock || s.epoch || s.value_176 || s.flag_165 ||
                        s.drought_level || s.value_168 || s.value_184 || s.event_time || s.eruption_site ||
                        s.volcano_site || s.volcano_time || s.crater_count || s.growth_timers;
    if (timers) out.add("TIMERS", timers_payload(s));
}

Bytes player_record(const ta::PlayerRecord& r) {
    Bytes b(ta::kPlayerRecordSize, 0);
    std::uint8_t* p = b.data();
    le::put32(p, r.value_0);
    p[4] = r.kind;
    p[5] = r.byte_5;
    p[7] = r.byte_7;
    p[8] = r.byte_8;
    le::put16(p + 10, r.value_10);
    p[12] = r.mission;
    p[14] = r.byte_14;
    p[15] = r.byte_15;
    for (int i = 0; i < 6; ++i) le::put16(p + 16 + 2 * i, r.values_16[i]);
    le::put32(p + 28, r.value_28);
    le::put16(p + 32, r.value_32);
    le::put16(p + 34, r.value_34);
    p[36] = r.byte_36;
    p[37] = r.byte_37;
    le::put32(p + 52, r.value_52);
    le::put16(p + 56, r.value_56);
    le::put16(p + 58, r.value_58);
    for (int k = 0; k < 7; ++k) {
        le::put16(p + 64 + 2 * k, r.per_player_d[k]);
        le::put16(p + 96 + 2 * k, r.per_player_e[k]);
        le::put32(p + 128 + 4 * k, r.per_player_f[k]);
        p[192 + 8 * k] = r.per_player_a[k];
        le::put32(p + 196 + 8 * k, r.per_player_b[k]);
        p[320 + 8 * k] = r.per_player_c[k];
        p[448 + 8 * k] = r.events[k].kind;
        p[449 + 8 * k] = r.events[k].player;
        le::put32(p + 452 + 8 * k, r.events[k].time);
    }
    put_text(p + 960, r.name, 64);
    return b;
}

Bytes ship_record(const ta::ShipRecord& r) {
    Bytes b(ta::kShipRecordSize, 0);
    std::uint8_t* p = b.data();
    put_text(p, r.name, 28);
    le::put16(p + 28, r.x);
    le::put16(p + 30, r.y);
    le::put16(p + 36, r.value_36);
    le::put32(p + 44, r.target_a);
    le::put32(p + 48, r.target_b);
    le::put32(p + 52, r.target_c);
    le::put16(p + 60, r.value_60);
    le::put16(p + 62, r.value_62);
    p[64] = r.byte_64;
    p[66] = r.byte_66;
    p[67] = r.flags;
    le::put16(p + 68, r.value_68);
    le::put16(p + 70, r.id);
    le::put16(p + 72, r.figure);
    p[74] = r.state;
    p[75] = r.owner;
    p[76] = r.byte_76;
    p[77] = r.byte_77;
    p[79] = r.byte_79;
    p[80] = r.byte_80;
    for (int s = 0; s < 4; ++s) {
        std::uint8_t* stop = p + 82 + 36 * s;
        le::put32(stop, r.stops[s].target);
        for (int e = 0; e < 3; ++e) {
            const ta::ShipStopGood& good = r.stops[s].goods[e];
            std::uint8_t* g = stop + 4 + 8 * e;
            le::put16(g, stored_ware(good.good));
            le::put16(g + 2, good.amount);
            g[4] = good.flag & 1;
        }
    }
    for (int k = 0; k < 8; ++k) {
        const ta::ShipCargo& hold = r.cargo[k];
        std::uint8_t* c = p + 372 + 8 * k;
        le::put16(c, stored_ware(hold.good));
        c[2] = static_cast<std::uint8_t>(hold.amount);
        c[3] = static_cast<std::uint8_t>(hold.amount >> 8 & 0x3F);
        c[4] = static_cast<std::uint8_t>(hold.value);
        c[5] = static_cast<std::uint8_t>(hold.value >> 8 & 0x03);
    }
    return b;
}

Bytes trader_record(const ta::TraderRecord& r) {
    Bytes b(ta::kTraderRecordSize, 0);
    std::uint8_t* p = b.data();
    p[0] = 1;
    le::put16(p + 1, r.ship);
    p[3] = r.byte_3;
    for (std::size_t m = 0; m < r.goods.size() && m < 50; ++m) {
        const ta::TraderRecord::Good& good = r.goods[m];
        std::uint8_t* g = p + 4 + 12 * m;
        g[0] = static_cast<std::uint8_t>(good.amount);
        g[1] = static_cast<std::uint8_t>((good.amount >> 8 & 3) | (good.value_a & 0x1F) << 2);
        le::put32(g + 4, good.value_b);
        le::put16(g + 8, stored_ware(good.good));
    }
    return b;
}

Bytes random_table_payload(const ta::RandomTable& table) {
    Bytes b(2 * table.size(), 0);
    for (std::size_t i = 0; i < table.size(); ++i) le::put16(b.data() + 2 * i, table[i]);
    return b;
}

Bytes u32_payload(std::uint32_t value) {
    Bytes b(4, 0);
    le::put32(b.data(), value);
    return b;
}

Bytes name_payload(std::string_view name) {
    Bytes b(name.begin(), name.end());
    b.push_back(0);
    return b;
}

void add_scenario_header(ta::ChunkWriter& out, const ta::ScenarioHeader& h) {
    out.add("SZENE_MISSNR", u32_payload(h.mission_number));
    out.add("SZENE_KAMPAGNE", u32_payload(h.campaign));
    out.add("SZENE_GAMEID", u32_payload(h.game_id));
    out.add("SZENE_RANKING", u32_payload(h.ranking));
    out.add("SZENE_PLAYERMIN", u32_payload(h.players_min));
    out.add("SZENE_PLAYERMAX", u32_payload(h.players_max));
}

}  // namespace halvwrite
