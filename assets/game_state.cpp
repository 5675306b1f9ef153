/*
 * Decodes the chunks of a game file into one GameState of record lists and timers.
 * `load_game_state` runs a fixed list of steps, each pairing a chunk name and record size with a
 * read function; `for_each_record` cuts the payloads into records and hands them over one by one.
 * The read functions copy fields from fixed offsets and mask packed bits, but do not check that
 * the values make sense. The timers come last and follow a looser rule: a short payload fills
 * fewer fields instead of failing.
 */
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
        // Chunks of the same name are all read, so a second one adds its records after those of
        // the first.
        if (chunk.name != name) continue;
        const auto payload = file.payload(chunk);
        // Checked before the chunk's first callback, so no record of a broken chunk is delivered,
        // though earlier chunks already were. An empty payload passes and yields no records.
        if (payload.size() % N != 0) return size_error(chunk.name, N);
        hc::ByteReader in(payload);
        while (const auto record = in.record<N>()) callback(*record);
    }
    return hc::Ok{};
}

CityRecord read_city(hc::ByteRecord<kCityRecordSize> p) {
    namespace f = stadt4;
    CityRecord c;
    c.island = p.u8(f::kIsland);
    c.number = p.u8(f::kNumber);
    c.owner = p.u8(f::kOwner);
    c.name = p.text(f::kName, f::kNameField);
    for (std::size_t i = 0; i < 5; ++i) {
        // Residents are 32-bit values and step by 4 bytes; levels and rates are single bytes and
        // step by 1.
        c.residents[i] = p.u32(f::kResidents + 4 * i);
        c.growth_levels[i] = p.u8(f::kGrowthLevels + i);
        c.tax_rates[i] = p.u8(f::kTaxRates + i);
    }
    c.extra_level = p.u8(f::kExtraLevel);
    // Seven 32-bit values in a row, starting at the goodwill offset; the last begins 24 bytes
    // after the first.
    for (std::size_t i = 0; i < 7; ++i) c.counts[i] = p.u32(f::kGoodwill + 4 * i);
    c.flag_4 = (p.u8(f::kFlags) & 1) != 0;
    c.byte_5 = p.u8(f::kPopulationMark);
    c.income_a = p.u32(f::kPurchases);
    c.income_b = p.u32(f::kSales);
    return c;
}

WarehouseRecord read_warehouse(hc::ByteRecord<kWarehouseRecordSize> p) {
    namespace f = kontor2;
    WarehouseRecord w;
    w.island = p.u8(f::kIsland);
    w.x = p.u8(f::kX);
    w.y = p.u8(f::kY);
    // Only the low four bits are the city number: a stored 0x23 gives 3.
    w.city = p.u8(f::kCity) & 0x0F;
    for (std::size_t k = 0; k < f::kSlotCount; ++k) {
        const auto s = p.record<f::kSlotSize>(f::kSlots + f::kSlotSize * k);
        WareSlot& slot = w.slots[k];
        // The ware number is not read from the slot but follows from its position: slot 0 is
        // `kFirstWare`, slot 1 the next. Reordering the slots would break this.
        slot.ware = static_cast<std::uint8_t>(k + f::kFirstWare);
        slot.good = good_from_stored(s.u16(f::kSlotGood));
        // The slot's first 16 bytes are also kept undecoded.
        const auto data = s.span(0, 16);
        std::copy(data.begin(), data.end(), slot.data.begin());
    }
    return w;
}

// The byte at `kBits` packs four values: bit 0 is `on`, bit 1 `flag_b`, bits 2 to 5 `value_20` and
// bit 6 `flag_a`. For 0x4D that gives on, flag_b clear, value_20 = 3 and flag_a set.
ProductionRecord read_production(hc::ByteRecord<kProductionRecordSize> p) {
    namespace f = prodlist2;
    ProductionRecord r;
    r.island = p.u8(f::kIsland);
    r.x = p.u8(f::kX);
    r.y = p.u8(f::kY);
    r.on = (p.u8(f::kBits) & 1) != 0;
    r.value_20 = (p.u8(f::kBits) >> 2) & 0x0F;
    r.output_stock = p.u16(f::kOutput);
    r.value_8 = p.u16(f::kCountdown);
    r.input_b = p.u16(f::kInputB);
    r.input_a = p.u16(f::kInputA);
    r.byte_15 = p.u8(f::kRate);
    r.value_16 = p.u16(f::kWork);
    r.value_18 = p.u16(f::kTime);
    r.value_21 = p.u8(f::kWait) & 0x0F;
    r.flag_a = (p.u8(f::kBits) & 0x40) != 0;
    r.flag_b = (p.u8(f::kBits) & 0x02) != 0;
    // The copy starts at byte 3, so `raw[i]` is record byte i + 3, up to byte 23. The raw copies
    // of soldiers and houses start at byte 0 instead.
    const auto raw = p.span(3, 21);
    std::copy(raw.begin(), raw.end(), r.raw.begin());
    return r;
}

AnimalRecord read_animal(hc::ByteRecord<kAnimalRecordSize> p) {
    namespace f = hirsch2;
    // The values are matched by position, so their order here must follow the order of the fields
    // in AnimalRecord.
    return AnimalRecord{p.u8(f::kIsland), p.u8(f::kX), p.u8(f::kY), p.u32(f::kTimer)};
}

SoldierRecord read_soldier(hc::ByteRecord<kSoldierRecordSize> p) {
    namespace f = soldat3;
    SoldierRecord s;
    s.x = p.u16(f::kX);
    s.y = p.u16(f::kY);
    s.value_4 = p.u16(f::kHealth);
    s.figure = p.u16(f::kFigure);
    s.id = p.u16(f::kNumber);
    s.target_a = p.u32(f::kHome);
    s.target_b = p.u32(f::kTarget);
    s.byte_23 = p.u8(f::kIsland);
    s.owner = p.u8(f::kOwner);
    s.byte_25 = p.u8(f::kPose);
    s.byte_26 = p.u8(f::kPlanRadius);
    // Three bits leave a facing from 0 to 7; the stance below keeps two bits, 0 to 3.
    s.value_27 = p.u8(f::kFacing) & 7;
    s.value_28 = p.u8(f::kDismissed);
    s.value_29 = p.u8(f::kStance) & 3;
    s.target_c = p.u32(f::kPatrol);
    s.target_d = p.u32(f::kPatrol + 4);
    std::copy(p.bytes().begin(), p.bytes().end(), s.raw.begin());
    return s;
}

TowerRecord read_tower(hc::ByteRecord<kTowerRecordSize> p) {
    namespace f = turm;
    TowerRecord t;
    t.value_0 = p.u16(f::kX);
    t.value_2 = p.u16(f::kY);
    t.value_4 = p.u16(f::kHeight);
    t.value_6 = p.u16(f::kFigure);
    t.value_8 = p.u16(f::kNumber);
    t.ref = p.u32(f::kBuilding);
    t.value_23 = p.u8(f::kIsland);
    t.owner = p.u8(f::kOwner);
    t.value_25 = p.u8(25);
    t.value_27 = p.u8(f::kFacing) & 7;
    return t;
}

ConsumptionRecord read_consumption(hc::ByteRecord<kConsumptionRecordSize> p) {
    namespace f = markt2;
    ConsumptionRecord c;
    c.island = p.u8(f::kIsland);
    c.city = p.u8(f::kCity) & 0x0F;
    for (std::size_t e = 0; e < f::kEntryCount; ++e) {
        const auto g = p.record<f::kEntrySize>(f::kEntries + f::kEntrySize * e);
        const std::uint16_t stored = g.u16(f::kEntryGood);
        // Unused entries are dropped, so `goods` can be shorter than `kEntryCount` and an index in
        // it is not the entry's number in the record. The test uses the stored number, before its
        // conversion.
        if (stored == 0) continue;
        c.goods.push_back(ConsumptionRecord::Good{good_from_stored(stored), g.u32(f::kEntryWanted),
                                                  g.u32(f::kEntryServed), g.u8(f::kEntryRate)});
    }
    return c;
}

HouseRecord read_house(hc::ByteRecord<kHouseRecordSize> p) {
    namespace f = siedler;
    HouseRecord h;
    h.island = p.u8(f::kIsland);
    h.x = p.u8(f::kX);
    h.y = p.u8(f::kY);
    h.value_3 = p.u8(f::kCycle) & 7;
    h.value_4 = p.u8(f::kClaimStep) & 7;
    h.value_5 = p.u8(f::kClass);
    h.value_6 = p.u8(f::kMarketDistance) & 0x0F;
    h.residents = p.u16(f::kResidents);
    h.value_10 = p.u8(f::kGroup) & 0x0F;
    h.flag_10_5 = (p.u8(f::kGroup) & 0x20) != 0;
    h.flag_10_6 = (p.u8(f::kGroup) & 0x40) != 0;
    struct Bit {
        int flag;
        int byte;
        int bit;
    };
    // Each row reads flag, byte, bit: the first moves bit 6 of byte 11 to bit 2 of `flags`. With
    // byte 11 = 0x41 and bit 7 of byte 10 clear, bits 6 and 0 are set and add 4 and 16, together
    // 20. No row yields flag 0 or 1.
    static constexpr Bit kBits[] = {{2, 11, 6}, {3, 10, 7}, {4, 11, 0}, {5, 11, 4}, {6, 11, 1},
                                    {7, 11, 2}, {8, 11, 5}, {9, 11, 7}, {10, 11, 3}};
    for (const Bit& b : kBits) {
        // The shift binds before the "or", and the cast brings the widened result back to 16 bits;
        // the highest flag, 10, fits.
        if ((p.u8(b.byte) >> b.bit) & 1) h.flags = static_cast<std::uint16_t>(h.flags | 1u << b.flag);
    }
    std::copy(p.bytes().begin(), p.bytes().end(), h.raw.begin());
    return h;
}

CostRecord read_shipyard(hc::ByteRecord<kShipyardRecordSize> p) {
    namespace f = werft;
    CostRecord c;
    c.island = p.u8(f::kIsland);
    c.x = p.u8(f::kX);
    c.y = p.u8(f::kY);
    c.flag = (p.u8(f::kFlag) >> 3) & 1;
    c.kind = p.u8(f::kOrder);
    c.value_a = p.u16(f::kValueA);
    c.value_b = p.u16(f::kValueB);
    c.value_c = p.u16(f::kWait);
    c.ref = p.u16(f::kShip);
    return c;
}

CostRecord read_military(hc::ByteRecord<kMilitaryRecordSize> p) {
    namespace f = militar;
    CostRecord c;
    c.island = p.u8(f::kIsland);
    c.x = p.u8(f::kX);
    c.y = p.u8(f::kY);
    // CostRecord serves shipyards and military buildings alike. A military record fills these
    // three with constants, where `read_shipyard` takes them from the file.
    c.flag = 1;
    c.kind = 255;
    c.value_c = p.u16(f::kWait);
    c.ref = 65535;
    c.value_d = p.u16(f::kWeapons);
    c.value_e = p.u16(f::kWeapons + 2);
    c.value_f = p.u16(f::kWeapons + 4);
    for (std::size_t k = 0; k < f::kSlotCount; ++k) {
        const auto s = p.record<f::kSlotSize>(f::kSlots + f::kSlotSize * k);
        CostSlot& slot = c.slots[k];
        // A 12-bit number: the low byte, then the low four bits of the flags byte on top. Figure
        // byte 0x2C with flags 0x31 gives 0x12C = 300, and bits 4 and 5 of the same flags byte set
        // `flag_a` and `flag_b`.
        slot.figure = static_cast<std::uint16_t>(s.u8(f::kSlotFigure) | (s.u8(f::kSlotFlags) & 0x0F) << 8);
        slot.flag_a = (s.u8(f::kSlotFlags) >> 4) & 1;
        slot.flag_b = (s.u8(f::kSlotFlags) >> 5) & 1;
        // Built the same way from two bytes; the upper four bits of the second are dropped, so the
        // value is at most 4095.
        slot.value =
            static_cast<std::uint16_t>(s.u8(f::kSlotHealth) | (s.u8(f::kSlotHealth + 1) & 0x0F) << 8);
        slot.raw = s.u16(f::kSlotProgress);
    }
    return c;
}

GrowthRecord read_growth(hc::ByteRecord<kGrowthRecordSize> p) {
    namespace f = rohwachs2;
    return GrowthRecord{p.u8(f::kIsland), p.u8(f::kX),     p.u8(f::kY),
                        p.u8(f::kClass),  p.u8(f::kPhase), p.u8(f::kStage)};
}

// TIMERS holds more values the newer the game that wrote it: each group is
// read when the payload reaches as far as the group's last byte.
void read_timers(std::span<const std::uint8_t> payload, GameState& s) {
    namespace f = timers;
    const hc::ByteReader in(payload);
    // Each group tests the payload's length by itself, so one that does not fit leaves its fields
    // as they were.
    if (const auto p = in.record_at<f::kEpoch + 1>(0)) s.epoch = p->u8(f::kEpoch) & 7;
    if (const auto p = in.record_at<f::kClock + 4>(0)) s.clock = p->u32(f::kClock);
    if (const auto p = in.record_at<f::kCityNameCursor + 4>(0)) s.value_176 = p->u32(f::kCityNameCursor);
    if (const auto p = in.record_at<f::kNextDrought + 4>(0)) {
        s.flag_165 = p->u8(f::kTutorial);
        s.drought_level = p->u8(f::kDroughtLevel);
        // A nonzero byte 164 is folded in as bit 3: stored flags of 5 become 13.
        s.value_168 = p->u32(f::kFlags) | (p->u8(164) != 0 ? 8u : 0u);
        s.event_time = p->u32(f::kNextDrought);
    }
    if (const auto p = in.record_at<188>(0)) s.value_184 = p->u32(184);
    if (const auto p = in.record_at<f::kCraterCount + 4>(0)) {
        // A site counts only when its first byte is the character '3', not the number 3; the three
        // bytes after it then make the MapSite.
        const auto site = [&](std::size_t at) -> std::optional<MapSite> {
            if (p->u8(at) != '3') return std::nullopt;
            return MapSite{p->u8(at + 1), p->u8(at + 2), p->u8(at + 3)};
        };
        if (const auto e = site(f::kEruptionSite)) s.eruption_site = e;
        if (const auto v = site(f::kVolcanoSite)) s.volcano_site = v;
        // Time and count are taken even when neither site is present.
        s.volcano_time = p->u32(f::kVolcanoTime);
        s.crater_count = p->u32(f::kCraterCount);
    }
    if (const auto p = in.record_at<f::kHouseTimers + 4 * 16>(0)) {
        // Filled apart and assigned whole, so the state never holds half a set of timers.
        HouseTimers t;
        for (std::size_t i = 0; i < 16; ++i) {
            t.phases[i] = p->u8(f::kHousePhases + i) & 7;
            t.timers[i] = p->u32(f::kHouseTimers + 4 * i);
        }
        s.house_timers = t;
    }
    if (const auto p = in.record_at<f::kSize>(0)) {
        GrowthTimers t;
        for (std::size_t i = 0; i < 32; ++i) {
            t.phases[i] = p->u8(f::kGrowthPhases + i) & 7;
            t.timers[i] = p->u32(f::kGrowthTimers + 4 * i);
        }
        s.growth_timers = t;
    }
}

// One step of the fixed reading order: every chunk of one kind into its list.
template <std::size_t N, typename Record, typename Decode>
hc::Result<hc::Ok> read_all(const ChunkFile& file, const char* name, Decode decode,
                            std::vector<Record>& out) {
    // The caller names only N; the record type follows from the list passed in.
    return for_each_record<N>(file, name, [&](hc::ByteRecord<N> p) { out.push_back(decode(p)); });
}

// Shipyards, military buildings and growing fields mark unused records with 255.
template <std::size_t N, typename Record, typename Decode>
hc::Result<hc::Ok> read_used(const ChunkFile& file, const char* name, Decode decode,
                             std::vector<Record>& out) {
    return for_each_record<N>(file, name, [&](hc::ByteRecord<N> p) {
        // Skipped records leave no gap: of three with the middle one unused, the list holds two,
        // so an index in it is not the record's place in the chunk.
        if (p.u8(0) != 255) out.push_back(decode(p));
    });
}

}  // namespace

hc::Result<GameState> load_game_state(const ChunkFile& file) {
    // The steps capture this object by reference and fill it directly. When one fails, the lists
    // read so far are discarded and the caller gets only the error.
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
    // A file without TIMERS still loads, with the timer fields at their defaults.
    if (const Chunk* timers = file.find("TIMERS")) read_timers(file.payload(*timers), s);
    return s;
}

}  // namespace tavro::assets
