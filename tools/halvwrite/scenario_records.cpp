/*
 * Lays the islands, game state, players, ships, missions and plans held in structs out as the byte
 * payloads of Halvoria's chunks. The record functions take one struct, write its fields at fixed
 * offsets of a zeroed buffer and return the bytes, while tile, table and number payloads grow by
 * appending. Soldier, house and production records start from raw bytes, so the fields must be
 * written after those. add_island, add_game_state and add_scenario_header hand the finished
 * payloads to a ChunkFileWriter as named chunks in a fixed order. Masks and casts cut values to
 * the width of their field without reporting it.
 */
#include "tools/halvwrite/scenario_records.h"

#include <algorithm>

#include "halvkit/core/byte_io.h"

namespace halvwrite {

namespace ta = tavro::assets;
namespace hc = halvkit::core;

namespace {

// A building id as Halvoria stores a ware: minus 20000, 0 when it has none.
std::uint16_t stored_ware(std::uint32_t good) {
    // 20001 becomes 1 and 85535 becomes 65535. Ids up to 20000 or above 85535 give 0, so an id out
    // of range reads as no ware instead of wrapping round to another one.
    return good > 20000 && good <= 20000 + 65535u ? static_cast<std::uint16_t>(good - 20000) : 0;
}

// Fills one 8-byte deposit entry, for the header and for the TAVROISL payload alike. x and y keep
// only their low byte, so x 300 lands as 44; island_extra carries the full positions. Bytes 5 and
// 7 are not touched.
void put_deposit(hc::ByteWriter& p, std::size_t at, const ta::IslandHeader::Deposit& d) {
    p.put_u8(at, d.kind);
    p.put_u8(at + 1, static_cast<std::uint8_t>(d.x));
    p.put_u8(at + 2, static_cast<std::uint8_t>(d.y));
    p.put_u8(at + 3, static_cast<std::uint8_t>(d.known.bits));
    p.put_u8(at + 4, d.flag);
    p.put_u16(at + 6, d.value);
}

// One side over 255 is enough, because the header gives width and height a single byte each.
bool is_large(const ta::IslandHeader& h) {
    return h.width > 255 || h.height > 255;
}

}  // namespace

// Number, width and height are cut to one byte, so a width of 300 is stored as 44 and the true
// size has to come from island_extra. The counts at 23 and 26 are taken after the lists are cut to
// two, so they match the entries that follow.
Bytes island_header(const ta::IslandHeader& h) {
    hc::ByteWriter p(kIslandHeaderBytes);
    p.put_u8(0, static_cast<std::uint8_t>(h.number));
    p.put_u8(1, static_cast<std::uint8_t>(h.width));
    p.put_u8(2, static_cast<std::uint8_t>(h.height));
    // Bits 0 and 2 have fields of their own, so they are cleared in flags before drought_start and
    // flag2 fill them. Flags 7 with drought_start 0 and flag2 1 give 2 | 4 = 6.
    p.put_u8(3, static_cast<std::uint8_t>((h.flags & ~0x05) | (h.drought_start & 1) | (h.flag2 & 1) << 2));
    p.put_u16(4, h.x);
    p.put_u16(6, h.y);
    p.put_u8(8, h.state_a & 3);
    p.put_u8(10, h.epoch & 7);
    // One owner byte for each of eight cities; 7 means nobody, while a 0 left here would name
    // player 0.
    for (std::size_t at = 12; at < 20; ++at) p.put_u8(at, 7);
    const std::size_t deposits = std::min<std::size_t>(h.deposits.size(), 2);
    const std::size_t craters = std::min<std::size_t>(h.craters.size(), 2);
    p.put_u8(23, static_cast<std::uint8_t>(craters));
    p.put_u8(26, static_cast<std::uint8_t>(deposits));
    p.put_u8(27, h.player_bits);
    for (std::size_t i = 0; i < deposits; ++i) put_deposit(p, 28 + 8 * i, h.deposits[i]);
    // Crater entries start at 60 and 68. They share the deposits' 8-byte stride, but their byte 0
    // stays 0.
    for (std::size_t i = 0; i < craters; ++i) {
        const std::size_t c = 60 + 8 * i;
        p.put_u8(c + 1, h.craters[i].x);
        p.put_u8(c + 2, h.craters[i].y);
        p.put_u16(c + 6, h.craters[i].value);
    }
    p.put_u32(92, h.fertility);
    p.put_u16(96, h.template_number);
    p.put_u16(98, h.size_class);
    p.put_u8(100, h.climate);
    p.put_u8(101, h.no_template ? 1 : 0);
    p.put_u8(102, h.drought);
    p.put_u32(104, h.explored);
    p.put_u32(108, h.drought_time);
    // The move is needed to avoid a copy: bytes is a member of a local object, which a plain
    // return would not move from.
    return std::move(p.bytes);
}

// The count is one byte, hence the limit of 255 deposits. Five bytes of size and count are
// followed by a 4-byte position for every deposit kept, then an 8-byte entry for each one after
// the second. Three deposits take 5 + 12 + 8 = 25 bytes, with the one full entry at 17.
Bytes island_extra(const ta::IslandHeader& h) {
    const std::size_t n = std::min<std::size_t>(h.deposits.size(), 255);
    hc::ByteWriter p(5 + 4 * n + 8 * (n > 2 ? n - 2 : 0));
    p.put_u16(0, h.width);
    p.put_u16(2, h.height);
    p.put_u8(4, static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        p.put_u16(5 + 4 * i, h.deposits[i].x);
        p.put_u16(7 + 4 * i, h.deposits[i].y);
    }
    // The first two deposits already have their entries in the header, so here they add nothing
    // but their 16-bit positions.
    for (std::size_t i = 2; i < n; ++i) {
        const std::size_t record = 5 + 4 * n + 8 * (i - 2);
        put_deposit(p, record, h.deposits[i]);
        // put_deposit has just written the low bytes of x and y; they are cleared because the
        // position list above holds the whole values.
        p.put_u8(record + 1, 0);
        p.put_u8(record + 2, 0);
    }
    return std::move(p.bytes);
}

// Eight bytes a tile, with x and y cut to one byte. add_island therefore uses this for layers
// whose positions all fit in 255.
Bytes island_tiles(const std::vector<ta::IslandTile>& tiles) {
    hc::ByteWriter out;
    for (const ta::IslandTile& t : tiles) {
        out.u16(t.id);
        out.u8(static_cast<std::uint8_t>(t.x));
        out.u8(static_cast<std::uint8_t>(t.y));
        out.u32(t.bits);
    }
    return std::move(out.bytes);
}

Bytes large_island_tiles(const std::vector<ta::IslandTile>& tiles) {
    hc::ByteWriter out;
    for (const ta::IslandTile& t : tiles) {
        out.u16(t.id);
        out.u16(t.x);
        out.u16(t.y);
        out.u32(t.bits);
    }
    return std::move(out.bytes);
}

// The header chunk goes first, then the optional TAVROISL, then the layers in their order. A small
// island with three deposits gets a TAVROISL chunk and still keeps INSELHAUS tiles, since the two
// choices are made separately.
void add_island(ChunkFileWriter& out, const ta::Island& island) {
    const ta::IslandHeader& h = island.header;
    out.add(h.chunk.empty() ? "INSEL5" : h.chunk, island_header(h));
    const bool far_deposit =
        std::any_of(h.deposits.begin(), h.deposits.end(),
                    [](const ta::IslandHeader::Deposit& d) { return d.x > 255 || d.y > 255; });
    if (is_large(h) || h.deposits.size() > 2 || far_deposit) out.add("TAVROISL", island_extra(h));
    // The tile format is chosen for each layer, so on a small island one tile beyond 255 moves its
    // own layer to TAVROHAUS and leaves the others as they are. An empty layer still gets its
    // chunk, which keeps the number of layers.
    for (const auto& layer : island.layers) {
        const bool far_tile = std::any_of(layer.begin(), layer.end(),
                                          [](const ta::IslandTile& t) { return t.x > 255 || t.y > 255; });
        if (is_large(h) || far_tile) {
            out.add("TAVROHAUS", large_island_tiles(layer));
        } else {
            out.add("INSELHAUS", island_tiles(layer));
        }
    }
}

// The name starts at 135 and its 33 bytes reach exactly to the end of the 168-byte record, so a
// longer limit would run past it.
Bytes city_record(const ta::CityRecord& r) {
    hc::ByteWriter p(kCityRecordBytes);
    p.put_u8(0, r.island);
    p.put_u8(1, r.number);
    p.put_u8(2, r.owner);
    p.put_u8(4, r.flag_4 ? 1 : 0);
    p.put_u8(5, r.byte_5);
    p.put_u32(8, r.income_a);
    p.put_u32(12, r.income_b);
    for (int i = 0; i < 7; ++i) p.put_u32(24 + 4 * i, r.counts[i]);
    for (int i = 0; i < 5; ++i) {
        p.put_u32(92 + 4 * i, r.residents[i]);
        p.put_u8(120 + i, r.growth_levels[i]);
        p.put_u8(127 + i, r.tax_rates[i]);
    }
    p.put_u8(134, r.extra_level);
    p.put_text(135, r.name, 33);
    return std::move(p.bytes);
}

Bytes warehouse_record(const ta::WarehouseRecord& r) {
    hc::ByteWriter p(kWarehouseRecordBytes);
    p.put_u8(0, r.island);
    p.put_u8(1, r.x);
    p.put_u8(2, r.y);
    p.put_u8(3, r.city & 0x0F);
    // Slots are 20 bytes apart: the slot's own data first, then the ware at byte 16. The last one
    // ends at 44 + 20 * 23 = 504, and the rest of the record stays 0.
    for (int k = 0; k < 23; ++k) {
        const std::size_t s = 44 + 20 * k;
        p.put_bytes(s, r.slots[k].data);
        p.put_u16(s + 16, stored_ware(r.slots[k].good));
    }
    return std::move(p.bytes);
}

Bytes production_record(const ta::ProductionRecord& r) {
    hc::ByteWriter p(kProductionRecordBytes);
    // The raw bytes begin at record byte 3 and go down first. Written later they would overwrite
    // the fields, and the masks at 20 and 21 would find no bits to keep.
    p.put_bytes(3, r.raw);
    p.put_u8(0, r.island);
    p.put_u8(1, r.x);
    p.put_u8(2, r.y);
    p.put_u16(5, r.output_stock);
    p.put_u16(8, r.value_8);
    p.put_u16(10, r.input_b);
    p.put_u16(12, r.input_a);
    p.put_u8(15, r.byte_15);
    p.put_u16(16, r.value_16);
    p.put_u16(18, r.value_18);
    // Bit 7 survives from the raw bytes. Bit 0 is on, bit 1 flag_b, bits 2 to 5 value_20 and bit 6
    // flag_a: raw 0x80 with on set and value_20 at 3 gives 0x80 | 1 | 0x0C = 0x8D.
    p.bytes[20] = static_cast<std::uint8_t>((p.bytes[20] & 0x80) | (r.on ? 1 : 0) | (r.flag_b ? 2 : 0) |
                                            (r.value_20 & 0x0F) << 2 | (r.flag_a ? 0x40 : 0));
    p.put_u8(21, static_cast<std::uint8_t>((p.bytes[21] & 0xF0) | (r.value_21 & 0x0F)));
    return std::move(p.bytes);
}

Bytes animal_record(const ta::AnimalRecord& r) {
    hc::ByteWriter p(kAnimalRecordBytes);
    p.put_u8(0, r.island);
    p.put_u8(1, r.x);
    p.put_u8(2, r.y);
    p.put_u32(4, r.timer);
    return std::move(p.bytes);
}

Bytes soldier_record(const ta::SoldierRecord& r) {
    hc::ByteWriter p;
    // The record takes its length from raw, and every byte no field covers keeps its raw value.
    // Bytes 27 and 29 are shared: the fields replace the low three and low two bits, the higher
    // bits stay raw.
    p.bytes.assign(r.raw.begin(), r.raw.end());
    p.put_u16(0, r.x);
    p.put_u16(2, r.y);
    p.put_u16(4, r.value_4);
    p.put_u16(6, r.figure);
    p.put_u16(8, r.id);
    p.put_u32(10, r.target_a);
    p.put_u32(18, r.target_b);
    p.put_u8(23, r.byte_23);
    p.put_u8(24, r.owner);
    p.put_u8(25, r.byte_25);
    p.put_u8(26, r.byte_26);
    p.put_u8(27, static_cast<std::uint8_t>((p.bytes[27] & ~7) | (r.value_27 & 7)));
    p.put_u8(28, r.value_28);
    p.put_u8(29, static_cast<std::uint8_t>((p.bytes[29] & ~3) | (r.value_29 & 3)));
    p.put_u32(30, r.target_c);
    p.put_u32(34, r.target_d);
    return std::move(p.bytes);
}

Bytes tower_record(const ta::TowerRecord& r) {
    hc::ByteWriter p(kTowerRecordBytes);
    p.put_u16(0, r.value_0);
    p.put_u16(2, r.value_2);
    p.put_u16(4, r.value_4);
    p.put_u16(6, r.value_6);
    p.put_u16(8, r.value_8);
    p.put_u32(10, r.ref);
    p.put_u8(23, r.value_23);
    p.put_u8(24, r.owner);
    p.put_u8(25, r.value_25);
    p.put_u8(27, r.value_27 & 7);
    return std::move(p.bytes);
}

Bytes consumption_record(const ta::ConsumptionRecord& r) {
    hc::ByteWriter p(kConsumptionRecordBytes);
    p.put_u8(0, r.island);
    p.put_u8(1, r.city & 0x0F);
    // Entries past the sixteenth are dropped, as 4 + 16 * 16 = 260 is the whole record. A shorter
    // list leaves the remaining entries 0, which is also the stored form of no ware.
    for (std::size_t e = 0; e < r.goods.size() && e < 16; ++e) {
        const std::size_t g = 4 + 16 * e;
        p.put_u32(g, r.goods[e].amount_a);
        p.put_u32(g + 4, r.goods[e].amount_b);
        p.put_u16(g + 12, stored_ware(r.goods[e].good));
        p.put_u8(g + 14, r.goods[e].byte_14);
    }
    return std::move(p.bytes);
}

// Starts from the raw bytes like soldier_record. Bytes 3, 4 and 6 keep their upper bits from raw,
// while the low bits come from the fields.
Bytes house_record(const ta::HouseRecord& r) {
    hc::ByteWriter p;
    p.bytes.assign(r.raw.begin(), r.raw.end());
    p.put_u8(0, r.island);
    p.put_u8(1, r.x);
    p.put_u8(2, r.y);
    p.put_u8(3, static_cast<std::uint8_t>((p.bytes[3] & ~7) | (r.value_3 & 7)));
    p.put_u8(4, static_cast<std::uint8_t>((p.bytes[4] & ~7) | (r.value_4 & 7)));
    p.put_u8(5, r.value_5);
    p.put_u8(6, static_cast<std::uint8_t>((p.bytes[6] & ~0x0F) | (r.value_6 & 0x0F)));
    p.put_u16(8, r.residents);
    const auto flag = [&](int n) { return (r.flags >> n) & 1; };
    // Bit 4 alone is kept from raw. The low four bits are value_10, and flag 3 of the flags goes
    // to bit 7.
    p.bytes[10] =
        static_cast<std::uint8_t>((p.bytes[10] & 0x10) | (r.value_10 & 0x0F) | (r.flag_10_5 ? 0x20 : 0) |
                                  (r.flag_10_6 ? 0x40 : 0) | flag(3) << 7);
    // Built wholly from the flags, so nothing of the raw byte remains. The file's bit order
    // differs from that of flags: flags 0x48, bits 3 and 6, set bit 7 of byte 10 and bit 1 here,
    // making this byte 0x02.
    p.bytes[11] = static_cast<std::uint8_t>(flag(4) | flag(6) << 1 | flag(7) << 2 | flag(10) << 3 |
                                            flag(5) << 4 | flag(8) << 5 | flag(2) << 6 | flag(9) << 7);
    return std::move(p.bytes);
}

// Shipyards and castles share CostRecord, but each writer picks its own fields: this one skips the
// slots and value_d to value_f, and military_record skips value_a, value_b, kind, flag and ref.
Bytes shipyard_record(const ta::CostRecord& r) {
    hc::ByteWriter p(kShipyardRecordBytes);
    p.put_u8(0, r.island);
    p.put_u8(1, r.x);
    p.put_u8(2, r.y);
    p.put_u8(3, static_cast<std::uint8_t>((r.flag & 1) << 3));
    p.put_u16(4, r.value_c);
    p.put_u8(6, r.kind);
    p.put_u16(8, r.value_a);
    p.put_u16(10, r.value_b);
    p.put_u16(12, r.ref);
    return std::move(p.bytes);
}

Bytes military_record(const ta::CostRecord& r) {
    hc::ByteWriter p(kMilitaryRecordBytes);
    p.put_u8(0, r.island);
    p.put_u8(1, r.x);
    p.put_u8(2, r.y);
    p.put_u16(4, r.value_c);
    p.put_u16(8, r.value_d);
    p.put_u16(10, r.value_e);
    p.put_u16(12, r.value_f);
    for (int k = 0; k < 9; ++k) {
        const ta::CostSlot& slot = r.slots[k];
        const std::size_t s = 16 + 8 * k;
        p.put_u8(s + 0, static_cast<std::uint8_t>(slot.figure));
        // Figure is a 12-bit number split over two bytes, with the flags in bits 4 and 5 of the
        // second. Figure 0x123 with flag_a set is stored as 0x23, 0x11. The slot's value is split
        // the same way at 4 and 5, and higher bits are lost.
        p.bytes[s + 1] = static_cast<std::uint8_t>((slot.figure >> 8 & 0x0F) | (slot.flag_a & 1) << 4 |
                                                   (slot.flag_b & 1) << 5);
        p.put_u8(s + 4, static_cast<std::uint8_t>(slot.value));
        p.put_u8(s + 5, static_cast<std::uint8_t>(slot.value >> 8 & 0x0F));
        p.put_u16(s + 6, slot.raw);
    }
    return std::move(p.bytes);
}

Bytes growth_record(const ta::GrowthRecord& r) {
    hc::ByteWriter p(kGrowthRecordBytes);
    p.put_u8(0, r.island);
    p.put_u8(1, r.x);
    p.put_u8(2, r.y);
    p.put_u8(3, r.stage);
    p.put_u8(4, r.kind);
    p.put_u8(5, r.value_5);
    return std::move(p.bytes);
}

Bytes timers_payload(const ta::GameState& s) {
    hc::ByteWriter p(kTimersBytes);
    p.put_u8(1, s.epoch.value_or(0) & 7);
    p.put_u32(160, s.clock.value_or(0));
    p.put_u8(165, s.flag_165.value_or(0));
    p.put_u8(166, s.drought_level.value_or(0));
    p.put_u32(168, s.value_168.value_or(0));
    p.put_u32(176, s.value_176.value_or(0));
    p.put_u32(180, s.event_time.value_or(0));
    p.put_u32(184, s.value_184.value_or(0));
    // The character '3' marks a site as present. Without a site all four bytes stay 0, which tells
    // it apart from a real site on island 0 at 0, 0.
    const auto site = [&](std::size_t at, const std::optional<ta::MapSite>& site) {
        if (!site) return;
        p.put_u8(at, '3');
        p.put_u8(at + 1, site->island);
        p.put_u8(at + 2, site->x);
        p.put_u8(at + 3, site->y);
    };
    site(196, s.eruption_site);
    site(200, s.volcano_site);
    p.put_u32(204, s.volcano_time.value_or(0));
    p.put_u32(208, s.crater_count.value_or(0));
    if (s.house_timers) {
        for (int i = 0; i < 16; ++i) {
            p.put_u8(68 + i, s.house_timers->phases[i] & 7);
            p.put_u32(408 + 4 * i, s.house_timers->timers[i]);
        }
    }
    // The 32 growth timers end at 536 + 4 * 32 = 664, the last byte of the payload, so there is no
    // room for more.
    if (s.growth_timers) {
        for (int i = 0; i < 32; ++i) {
            p.put_u8(100 + i, s.growth_timers->phases[i] & 7);
            p.put_u32(536 + 4 * i, s.growth_timers->timers[i]);
        }
    }
    return std::move(p.bytes);
}

// An empty list yields an empty payload and no chunk, so a state with nothing in it adds nothing
// to the file.
void add_game_state(ChunkFileWriter& out, const ta::GameState& s) {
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
    // These tests ask whether a value is present, not whether it is nonzero, so a clock of 0 still
    // produces the chunk. The list has to name every optional that timers_payload writes; a value
    // missing here would be lost when it is the only one set.
    const bool timers = s.house_timers || s.clock || s.epoch || s.value_176 || s.flag_165 ||
                        s.drought_level || s.value_168 || s.value_184 || s.event_time || s.eruption_site ||
                        s.volcano_site || s.volcano_time || s.crater_count || s.growth_timers;
    if (timers) out.add("TIMERS", timers_payload(s));
}

Bytes player_record(const ta::PlayerRecord& r) {
    hc::ByteWriter p(kPlayerRecordBytes);
    p.put_u32(0, r.value_0);
    p.put_u8(4, r.kind);
    p.put_u8(5, r.byte_5);
    p.put_u8(7, r.byte_7);
    p.put_u8(8, r.byte_8);
    p.put_u16(10, r.value_10);
    p.put_u8(12, r.mission);
    p.put_u8(14, r.byte_14);
    p.put_u8(15, r.byte_15);
    for (int i = 0; i < 6; ++i) p.put_u16(16 + 2 * i, r.values_16[i]);
    p.put_u32(28, r.value_28);
    p.put_u16(32, r.value_32);
    p.put_u16(34, r.value_34);
    p.put_u8(36, r.byte_36);
    p.put_u8(37, r.byte_37);
    p.put_u32(52, r.value_52);
    p.put_u16(56, r.value_56);
    p.put_u16(58, r.value_58);
    // Seven entries, one per player, spread over several tables. per_player_a and per_player_b
    // share 8-byte entries from 192, the byte at 0 and the 32-bit number at 4; events use the same
    // stride from 448, with the time at 4.
    for (int k = 0; k < 7; ++k) {
        p.put_u16(64 + 2 * k, r.per_player_d[k]);
        p.put_u16(96 + 2 * k, r.per_player_e[k]);
        p.put_u32(128 + 4 * k, r.per_player_f[k]);
        p.put_u8(192 + 8 * k, r.per_player_a[k]);
        p.put_u32(196 + 8 * k, r.per_player_b[k]);
        p.put_u8(320 + 8 * k, r.per_player_c[k]);
        p.put_u8(448 + 8 * k, r.events[k].kind);
        p.put_u8(449 + 8 * k, r.events[k].player);
        p.put_u32(452 + 8 * k, r.events[k].time);
    }
    p.put_text(960, r.name, 64);
    return std::move(p.bytes);
}

Bytes ship_record(const ta::ShipRecord& r) {
    hc::ByteWriter p(kShipRecordBytes);
    p.put_text(0, r.name, 28);
    p.put_u16(28, r.x);
    p.put_u16(30, r.y);
    p.put_u16(36, r.value_36);
    p.put_u32(44, r.target_a);
    p.put_u32(48, r.target_b);
    p.put_u32(52, r.target_c);
    p.put_u16(60, r.value_60);
    p.put_u16(62, r.value_62);
    p.put_u8(64, r.byte_64);
    p.put_u8(66, r.byte_66);
    p.put_u8(67, r.flags);
    p.put_u16(68, r.value_68);
    p.put_u16(70, r.id);
    p.put_u16(72, r.figure);
    p.put_u8(74, r.state);
    p.put_u8(75, r.owner);
    p.put_u8(76, r.byte_76);
    p.put_u8(77, r.byte_77);
    p.put_u8(79, r.byte_79);
    p.put_u8(80, r.byte_80);
    // Stops are 36 bytes apart: a target, three goods of 8 bytes, and 8 bytes left at 0. The
    // second good of the third stop is at 82 + 72 + 4 + 8 = 166.
    for (int s = 0; s < 4; ++s) {
        const std::size_t stop = 82 + 36 * s;
        p.put_u32(stop, r.stops[s].target);
        for (int e = 0; e < 3; ++e) {
            const ta::ShipStopGood& good = r.stops[s].goods[e];
            const std::size_t g = stop + 4 + 8 * e;
            p.put_u16(g, stored_ware(good.good));
            p.put_u16(g + 2, good.amount);
            p.put_u8(g + 4, good.flag & 1);
        }
    }
    // The eight holds fill the record to its end at 436. An amount has 14 bits, so 1000 is stored
    // as 0xE8, 0x03 and anything above 16383 loses its top bits; value has 10 bits.
    for (int k = 0; k < 8; ++k) {
        const ta::ShipCargo& hold = r.cargo[k];
        const std::size_t c = 372 + 8 * k;
        p.put_u16(c, stored_ware(hold.good));
        p.put_u8(c + 2, static_cast<std::uint8_t>(hold.amount));
        p.put_u8(c + 3, static_cast<std::uint8_t>(hold.amount >> 8 & 0x3F));
        p.put_u8(c + 4, static_cast<std::uint8_t>(hold.value));
        p.put_u8(c + 5, static_cast<std::uint8_t>(hold.value >> 8 & 0x03));
    }
    return std::move(p.bytes);
}

// Room for 50 goods, 4 + 12 * 50 = 604 bytes; later ones are dropped.
Bytes trader_record(const ta::TraderRecord& r) {
    hc::ByteWriter p(kTraderRecordBytes);
    p.put_u8(0, 1);
    p.put_u16(1, r.ship);
    p.put_u8(3, r.byte_3);
    for (std::size_t m = 0; m < r.goods.size() && m < 50; ++m) {
        const ta::TraderRecord::Good& good = r.goods[m];
        const std::size_t g = 4 + 12 * m;
        p.put_u8(g + 0, static_cast<std::uint8_t>(good.amount));
        // The amount's bits 8 and 9 share this byte with value_a in bits 2 to 6. Amount 600 with
        // value_a 3 gives 0x58 in the byte before and 2 | 12 = 14 here.
        p.put_u8(g + 1, static_cast<std::uint8_t>((good.amount >> 8 & 3) | (good.value_a & 0x1F) << 2));
        p.put_u32(g + 4, good.value_b);
        p.put_u16(g + 8, stored_ware(good.good));
    }
    return std::move(p.bytes);
}

Bytes mission_record(const ta::MissionRecord& r) {
    hc::ByteWriter p(kMissionRecordBytes);
    p.put_u32(0, r.slot);
    p.put_u32(4, r.goal_bits);
    p.put_u32(8, r.loss_bits);
    p.put_u8(32, r.byte_32);
    p.put_u8(33, r.byte_33);
    p.put_u8(34, r.byte_34);
    p.put_u8(35, r.byte_35);
    p.put_u8(36, r.player);
    p.put_u8(43, r.byte_43);
    for (std::size_t k = 0; k < 7; ++k) {
        p.put_u8(44 + k, r.player_flags[k]);
        p.put_u32(64 + 4 * k, r.values_64[k]);
    }
    p.put_u16(92, r.value_92);
    // The text field ends in a zero, so at most 2047 of its 2048 bytes hold text.
    p.put_text(104, r.text, 2047);
    p.put_u8(2152, r.byte_2152);
    p.put_u16(2154, r.value_2154);
    p.put_u8(2156, r.byte_2156);
    p.put_u16(2158, r.value_2158);
    // Three city goals, a gap of 12 bytes, then three more.
    constexpr std::size_t kGoalAt[6] = {2160, 2172, 2184, 2208, 2220, 2232};
    // The two lists are written as one run of six: i = 4 is more_city_goals[1], at 2220. The last
    // goal ends at 2244, the end of the record.
    for (std::size_t i = 0; i < 6; ++i) {
        const ta::MissionRecord::CityGoal& goal = i < 3 ? r.city_goals[i] : r.more_city_goals[i - 3];
        p.put_u32(kGoalAt[i], goal.amount);
        p.put_u32(kGoalAt[i] + 4, goal.resident_class);
        p.put_u32(kGoalAt[i] + 8, goal.count);
    }
    return std::move(p.bytes);
}

// The payload has its full size however few islands there are. The count at 100 is the limited
// one, so 60 islands are written as 50 with a count of 50, and a reader never looks past the last
// entry.
Bytes scenario_plan_payload(const ta::ScenarioPlan& plan) {
    const std::size_t islands = std::min<std::size_t>(plan.islands.size(), 50);
    hc::ByteWriter p(kScenarioPlanBytes);
    p.put_u32(64, plan.value_64);
    p.put_u32(68, plan.value_68);
    p.put_u32(96, plan.value_96);
    p.put_u32(100, static_cast<std::uint32_t>(islands));
    p.put_u32(104, plan.value_104);
    p.put_u32(108, plan.value_108);
    for (std::size_t k = 0; k < 20; ++k) {
        const ta::PlanGood& good = plan.goods[k];
        p.put_u16(148 + 8 * k, stored_ware(good.good));
        p.put_u16(150 + 8 * k, good.extra);
        // Only the first four goods carry an amount; the other sixteen leave those four bytes 0.
        if (k < 4) p.put_u32(152 + 8 * k, good.amount);
    }
    for (std::size_t i = 0; i < islands; ++i) {
        const ta::ScenarioPlan::Island& island = plan.islands[i];
        const std::size_t at = 372 + 16 * i;
        p.put_u8(at, island.climate);
        p.put_u8(at + 1, island.size_class);
        p.put_u8(at + 2, island.flags);
        p.put_u8(at + 3, island.number);
        p.put_u16(at + 4, island.template_number);
        p.put_u32(at + 8, island.x);
        p.put_u32(at + 12, island.y);
    }
    return std::move(p.bytes);
}

Bytes random_table_payload(const ta::RandomTable& table) {
    hc::ByteWriter out;
    for (const std::uint16_t value : table) out.u16(value);
    return std::move(out.bytes);
}

Bytes u32_payload(std::uint32_t value) {
    hc::ByteWriter out;
    out.u32(value);
    return std::move(out.bytes);
}

// An empty name still gives one byte, the closing zero.
Bytes name_payload(std::string_view name) {
    Bytes b(name.begin(), name.end());
    b.push_back(0);
    return b;
}

// All six chunks are written whatever their values, each holding one 32-bit number, so a 0 is
// stated rather than left out.
void add_scenario_header(ChunkFileWriter& out, const ta::ScenarioHeader& h) {
    out.add("SZENE_MISSNR", u32_payload(h.mission_number));
    out.add("SZENE_KAMPAGNE", u32_payload(h.campaign));
    out.add("SZENE_GAMEID", u32_payload(h.game_id));
    out.add("SZENE_RANKING", u32_payload(h.ranking));
    out.add("SZENE_PLAYERMIN", u32_payload(h.players_min));
    out.add("SZENE_PLAYERMAX", u32_payload(h.players_max));
}

}  // namespace halvwrite
